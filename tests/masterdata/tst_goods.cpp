// The goods window with its edit dialogs and the tree-list column settings, against the test
// account set: goods are added, checked, saved, found, filtered by tariff and deleted through
// the toolbar and the dialog's buttons; a saved goods item reaches the bills' goods list.
#include "data/DatasetModel.h"
#include "billengine/TDBOperation.h"
#include "billengine/TemplateFixture.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/KeyedLookup.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "masterdata/GoodsDialogs.h"
#include "masterdata/GoodsPriceWindows.h"
#include "masterdata/GoodsWindows.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/TreeListColumnsDialog.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"
#include "WindowDriver.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// A choice made in the combo, as a user makes it.
void setCombo(QComboBox* c, const QString& text)
{
    const int i = c->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// What a user types into the edit and then leaves.
void enter(QLineEdit* e, const QString& text)
{
    e->setText(text);
    emit e->editingFinished();
}

void fill(TDLGFormGOODSEDIT& d, const QString& code, const QString& name, const QString& tariff)
{
    enter(d.EditCODE, code);
    enter(d.EditNAME, name);
    if (tariff.isEmpty())
        d.ComboGoodsTypeDJID->setCurrentIndex(-1);
    else
        setCombo(d.ComboGoodsTypeDJID, tariff);
}

// Opens the goods dialog from the window's button and runs the steps on it.
void withDialog(TFormGOODS* w, const char* button, std::function<void(TDLGFormGOODSEDIT&)> steps)
{
    bool ran = false;
    whenModal<TDLGFormGOODSEDIT>([&](TDLGFormGOODSEDIT& d) {
        ran = true;
        steps(d);
        if (d.isVisible())
            QTest::mouseClick(d.ToolButtonCANCEL, Qt::LeftButton);
    });
    click(w, button);
    QVERIFY(ran);
}

QStringList codes(Dataset* ds)
{
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, QStringLiteral("CODE")).toString();
    return out;
}
} // namespace

class TestGoods : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

    std::unique_ptr<TFormGOODS> openGoods()
    {
        auto w = openWindow<TFormGOODS>(QStringLiteral("FormGOODS"));
        w->show();
        return w;
    }
    QString serverName(const QString& code)
    {
        return db->scalar(QStringLiteral("SELECT name FROM goods WHERE code = ?"), {code}).toString();
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        db->exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name) VALUES "
                                "('T1', '01', '冻肉'), ('T2', '02', '水果'), ('T3', '03', '空类')"));
        db->exec(QStringLiteral("INSERT INTO unit (unitid, unitname) VALUES ('U1', '箱'), ('U2', '件')"));
        db->exec(QStringLiteral("INSERT INTO goodstypenew (lcode, name, prevno) VALUES ('01', '肉类', '00')"));
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, specname, goodstypedjid, lcode) VALUES "
                                "('G1', 'A01', '牛肉', '10kg', 'T1', '01'), ('G2', 'A02', '苹果', '5kg', 'T2', '01'), "
                                "('G3', 'A03', '猪肉', '20kg', 'T1', '01')"));
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        RegisterMasterDataWindows();
    }
    void cleanupTestCase()
    {
        dm.reset();
        db.reset();
    }
    void init()
    {
        // every case starts on the whole list
        dm->Lookups->AQryGOODS->close();
        dm->Lookups->AQryGOODS->clearParams();
        dm->Lookups->AQryGOODS->setSql(QStringLiteral("SELECT *  FROM dbo.GOODS order by code"));
        dm->Lookups->AQryGOODS->open();
    }

    // A user adds, changes and deletes a goods item; the bills' goods list has it at once.
    void addChangeDelete()
    {
        MessageRecorder boxes;
        auto w = openGoods();
        QCOMPARE(w->PageControl1->currentIndex(), 1);
        withDialog(w.get(), "ToolButtonNEW", [](TDLGFormGOODSEDIT& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("货品档案资料"));
            fill(d, QStringLiteral("N01"), QStringLiteral("羊肉"), QStringLiteral("冻肉"));
            setCombo(d.ComboUNIT, QStringLiteral("箱"));
            enter(d.EditDanZhong, QStringLiteral("12.5"));
            QTest::mouseClick(d.ToolButtonPOST, Qt::LeftButton);
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(serverName(QStringLiteral("N01")), QStringLiteral("羊肉"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT goodstypedjid || unit || danzhong || inf_costingtypeid FROM goods "
                                           "WHERE code = 'N01'")).toString(),
                 QStringLiteral("T1箱12.50001"));
        QVERIFY(dm->Lookups->Goods->locate(QStringLiteral("CODE"), QStringLiteral("N01")));
        QCOMPARE(dm->Lookups->AQryGOODS->state(), Dataset::Browse);
        QVERIFY(w->ToolButtonNEW->isEnabled());

        QVERIFY(dm->Lookups->AQryGOODS->locate({QStringLiteral("CODE")}, {QStringLiteral("N01")}));
        withDialog(w.get(), "ToolButtonEDIT", [](TDLGFormGOODSEDIT& d) {
            QCOMPARE(d.EditNAME->text(), QStringLiteral("羊肉"));
            enter(d.EditNAME, QStringLiteral("羔羊肉"));
            QTest::mouseClick(d.ToolButtonPOST, Qt::LeftButton);
        });
        QCOMPARE(serverName(QStringLiteral("N01")), QStringLiteral("羔羊肉"));

        QVERIFY(dm->Lookups->AQryGOODS->locate({QStringLiteral("CODE")}, {QStringLiteral("N01")}));
        boxes.answer(QMessageBox::No);
        click(w.get(), "ToolButtonDELETE");
        QCOMPARE(serverName(QStringLiteral("N01")), QStringLiteral("羔羊肉"));
        boxes.answer(QMessageBox::Yes);
        click(w.get(), "ToolButtonDELETE");
        QCOMPARE(boxes.texts(), QStringList(2, QStringLiteral("如果删除, 记录不能恢复,  是否继续?")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM goods WHERE code = 'N01'")).toInt(), 0);
        QVERIFY(!codes(dm->Lookups->AQryGOODS).contains(QStringLiteral("N01")));
    }

    // Goods a posted bill brought into stock are not deleted: after the question the server's
    // reason shows, and the goods stay on the server and in the list (the stock summary keeps
    // its row).
    void goodsInUseAreKept()
    {
        db->exec(QStringLiteral("UPDATE accinfo SET status = 1"));
        db->exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('01', '01', '冷冻库')"));
        db->exec(QStringLiteral("INSERT INTO huojia (huojiaid, code) VALUES ('H1', '1行-1列')"));
        db->exec(QStringLiteral("SELECT kv_pair_slots(NULL, NULL)"));
        db->exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('C1', 'C1', '海鲜公司')"));
        db->exec(QStringLiteral("INSERT INTO storeqgdm (billid, code, billdate, yyyymm, clientid) "
                                "VALUES ('B1', 'QG001', current_date, kv_period(), 'C1')"));
        db->exec(QStringLiteral("INSERT INTO storeqgdd (billid, itemno, goodsid, storeid, unitqty, danzhong) "
                                "VALUES ('B1', 'B1-1', 'G1', '01H1', 20, 10)"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT flagreturn00 FROM store_tally('B1', 'STOREQGDM')")).toInt(), 2);

        MessageRecorder boxes;
        auto w = openGoods();
        QVERIFY(dm->Lookups->AQryGOODS->locate({QStringLiteral("CODE")}, {QStringLiteral("A01")}));
        boxes.answer(QMessageBox::Yes);
        // while the refusal is up the row is still listed, on the grid as well
        QStringList listedWhileShown;
        boxes.whileShown([&](const TAccessDialog::Box& b) {
            if (b.icon == QMessageBox::Warning)
                listedWhileShown = codes(dm->Lookups->AQryGOODS);
        });
        click(w.get(), "ToolButtonDELETE");
        boxes.whileShown({});
        // the server's reason alone
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("如果删除, 记录不能恢复,  是否继续?"),
                                             QStringLiteral("货品【A01 牛肉】已经被入库单(零仓)QG001使用，不能删除")}));
        QCOMPARE(boxes.boxes().last().icon, QMessageBox::Warning);
        QVERIFY(listedWhileShown.contains(QStringLiteral("A01")));
        QCOMPARE(serverName(QStringLiteral("A01")), QStringLiteral("牛肉"));
        QVERIFY(codes(dm->Lookups->AQryGOODS).contains(QStringLiteral("A01")));
        QCOMPARE(dm->Lookups->AQryGOODS->state(), Dataset::Browse);
    }

    // 删除类别 on a goods type the goods use: the type stays, and the refusal is told as the
    // delete it was, in the server's words alone, not as a save of missing data.
    void aGoodsTypeInUseIsKept()
    {
        MessageRecorder boxes;
        auto w = openGoods();
        Dataset* types = dm->Lookups->Look_GoodsType;
        QVERIFY(types->locate(QStringLiteral("LCODE"), QStringLiteral("01")));
        boxes.answer(QMessageBox::Yes);
        w->findChild<QToolButton*>(QStringLiteral("ToolButton4"))->click();
        QCOMPARE(boxes.texts().size(), 2);
        const QString told = boxes.texts().last();
        QVERIFY2(told.startsWith(QStringLiteral("货品类别")) && told.endsWith(QStringLiteral("已经被货品资料使用，不能删除")),
                 qPrintable(told));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM goodstypenew WHERE lcode = '01'")).toInt(), 1);
        QVERIFY(types->locate(QStringLiteral("LCODE"), QStringLiteral("01")));
    }

    // "保存" refuses a row without code, name or tariff and leaves it in the dialog.
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tariff");
        QTest::addColumn<QString>("warning");
        QTest::newRow("blank code") << "  " << QStringLiteral("鸡肉") << QStringLiteral("冻肉") << QStringLiteral("货品编码不能为空");
        QTest::newRow("blank name") << "N02" << " " << QStringLiteral("冻肉") << QStringLiteral("货品名称不能为空");
        QTest::newRow("no tariff") << "N02" << QStringLiteral("鸡肉") << QString() << QStringLiteral("货品类别不能为空");
    }
    void saveRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, tariff);
        QFETCH(QString, warning);
        MessageRecorder boxes;
        auto w = openGoods();
        const int rows = dm->Lookups->AQryGOODS->recordCount();
        withDialog(w.get(), "ToolButtonNEW", [&](TDLGFormGOODSEDIT& d) {
            fill(d, code, name, tariff);
            QTest::mouseClick(d.ToolButtonPOST, Qt::LeftButton);
            QVERIFY(d.isVisible());
            QCOMPARE(boxes.texts(), QStringList{warning});
            QCOMPARE(dm->Lookups->AQryGOODS->state(), Dataset::Insert);
            QCOMPARE(d.EditNAME->text(), name);
        });
        QCOMPARE(dm->Lookups->AQryGOODS->state(), Dataset::Browse);
        QCOMPARE(dm->Lookups->AQryGOODS->recordCount(), rows);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM goods")).toInt(), 3);
    }

    // "保存并新增" saves, and with the copy box the new row takes the saved row's values.
    void saveAndNewCopies()
    {
        MessageRecorder boxes;
        auto w = openGoods();
        withDialog(w.get(), "ToolButtonNEW", [&](TDLGFormGOODSEDIT& d) {
            fill(d, QStringLiteral("C01"), QStringLiteral("鸭肉"), QStringLiteral("冻肉"));
            enter(d.EditSPECNAME, QStringLiteral("1kg"));
            Dataset* ds = dm->Lookups->AQryGOODS;
            ds->setValue(QStringLiteral("TOPQTY"), 5);
            ds->setValue(QStringLiteral("DOWNQty"), 8);
            QTest::mouseClick(d.ToolButtonEDIT, Qt::LeftButton);
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("最高库存不能小于最低库存")});
            ds->setValue(QStringLiteral("DOWNQty"), 2);
            d.CheckBox1->setChecked(true);
            QTest::mouseClick(d.ToolButtonEDIT, Qt::LeftButton);
            QVERIFY(d.isVisible());
            QCOMPARE(ds->state(), Dataset::Insert);
            QCOMPARE(d.EditCODE->text(), QStringLiteral("C01"));
            QCOMPARE(d.EditSPECNAME->text(), QStringLiteral("1kg"));
            QCOMPARE(ds->fieldByName(QStringLiteral("DOWNQty")).asDecimal(), Decimal(2));
            enter(d.EditCODE, QStringLiteral("C02"));
            setCombo(d.ComboGoodsTypeDJID, QStringLiteral("水果"));
            QTest::mouseClick(d.ToolButtonPOST, Qt::LeftButton);
        });
        QCOMPARE(serverName(QStringLiteral("C01")), QStringLiteral("鸭肉"));
        QCOMPARE(serverName(QStringLiteral("C02")), QStringLiteral("鸭肉"));
        db->exec(QStringLiteral("DELETE FROM goods WHERE code IN ('C01', 'C02')"));
    }

    // "取消" drops the edits of every row visited with the navigation buttons.
    void cancelDropsEveryVisitedRow()
    {
        auto w = openGoods();
        dm->Lookups->AQryGOODS->first();
        withDialog(w.get(), "ToolButtonEDIT", [&](TDLGFormGOODSEDIT& d) {
            enter(d.EditNAME, QStringLiteral("改一"));
            QTest::mouseClick(d.ToolButtonNEW, Qt::LeftButton);
            QCOMPARE(d.EditCODE->text(), QStringLiteral("A02"));
            enter(d.EditNAME, QStringLiteral("改二"));
            QTest::mouseClick(d.ToolButtonDataTo, Qt::LeftButton);
            QCOMPARE(d.EditNAME->text(), QStringLiteral("改一"));
            QTest::mouseClick(d.ToolButtonCANCEL, Qt::LeftButton);
            QVERIFY(!d.isVisible());
        });
        QVERIFY(!dm->Lookups->AQryGOODS->hasPendingUpdates());
        QCOMPARE(dm->Lookups->AQryGOODS->valueAt(0, QStringLiteral("NAME")).toString(), QStringLiteral("牛肉"));
        QCOMPARE(dm->Lookups->AQryGOODS->valueAt(1, QStringLiteral("NAME")).toString(), QStringLiteral("苹果"));
        QCOMPARE(serverName(QStringLiteral("A01")), QStringLiteral("牛肉"));
    }

    // A tariff lists its goods (none for an unused one); "全部货品" lists them all again, and
    // the bills' goods list is never filtered.
    void tariffFilterAndAllGoods()
    {
        auto w = openGoods();
        Dataset* tariffs = dm->Lookups->LOOK_GoodsTypeDJ;
        const auto pick = [&](const char* code) {
            QVERIFY(tariffs->locate({QStringLiteral("CODE")}, {QString::fromLatin1(code)}));
            QTest::mouseClick(w->cxDBTreeListDJ->viewport(), Qt::LeftButton, {},
                              w->cxDBTreeListDJ->visualRect(w->cxDBTreeListDJ->model()->index(tariffs->recNo(), 0)).center());
        };
        pick("01");
        QCOMPARE(codes(dm->Lookups->AQryGOODS), (QStringList{QStringLiteral("A01"), QStringLiteral("A03")}));
        w->PageControl1->setCurrentIndex(1);
        w->resize(1280, 760);
        TemplateFixture::screenshot(w.get(), QStringLiteral("FormGOODS-tariffs"));
        pick("03");
        QVERIFY(dm->Lookups->AQryGOODS->isOpen());
        QCOMPARE(dm->Lookups->AQryGOODS->recordCount(), 0);
        QVERIFY(dm->Lookups->Goods->locate(QStringLiteral("CODE"), QStringLiteral("A01")));
        click(w.get(), "ToolButton2");
        // by name: 牛肉, 猪肉, 苹果 in the server's collation order of the names
        QCOMPARE(dm->Lookups->AQryGOODS->recordCount(), 3);
        QVERIFY(dm->Lookups->AQryGOODS->sql().contains(QStringLiteral("order by dbo.GOODS.name")));
    }

    // The tariffs beside the goods show their prices with two places, more where a tariff of
    // the column has them.
    void tariffPricesWithTheirPlaces_data()
    {
        QTest::addColumn<QString>("secondPrice");
        QTest::addColumn<QStringList>("shown");   // 计费单价 of 冻肉 and 水果
        QTest::newRow("two places") << "1.5" << QStringList{"8.00", "1.50"};
        QTest::newRow("a third place") << "0.015" << QStringList{"8.000", "0.015"};
    }
    void tariffPricesWithTheirPlaces()
    {
        QFETCH(QString, secondPrice);
        QFETCH(QStringList, shown);
        db->exec(QStringLiteral("UPDATE goodstypedj SET unitprice = CASE code WHEN '01' THEN 8 WHEN '02' THEN ?::numeric END"),
                 {secondPrice});
        dm->Lookups->RefreshLookups();
        auto w = openGoods();
        Dataset* tariffs = dm->Lookups->LOOK_GoodsTypeDJ;
        const DatasetModel* m = w->cxDBTreeListDJ->datasetModel();
        QStringList got;
        for (const char* code : {"01", "02"}) {
            QVERIFY(tariffs->locate({QStringLiteral("CODE")}, {QString::fromLatin1(code)}));
            got << m->data(m->index(tariffs->recNo(), m->columnOf(QStringLiteral("UNITPrice")))).toString();
        }
        QCOMPARE(got, shown);
        db->exec(QStringLiteral("UPDATE goodstypedj SET unitprice = NULL"));
        dm->Lookups->RefreshLookups();
    }

    // Prices: the filter lists the goods, an edited price per ton gives the price per unit of
    // quantity, "保存" writes the edits (an empty appended row is dropped), and "批量设置"
    // raises, lowers or sets one column of every listed row.
    void goodsPrices()
    {
        db->exec(QStringLiteral("UPDATE goods SET dsprice = 100, dminsprice = 80, rate = 2"));
        MessageRecorder boxes;
        TDBOperation engine;
        std::unique_ptr<TFormGoodsPrice> w(qobject_cast<TFormGoodsPrice*>(engine.OpenFormByName(QStringLiteral("FormGoodsPrice"))));
        QVERIFY(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        Dataset* ds = w->AQrySum;
        w->CheckBox3->setChecked(true);
        w->EditNAME->setText(QStringLiteral("肉"));
        click(w.get(), "ToolButtonQuery");
        QCOMPARE(codes(ds), (QStringList{QStringLiteral("A01"), QStringLiteral("A03")}));

        QVERIFY(!w->ToolButtonPOST->isEnabled());
        click(w.get(), "ToolButtonEDIT");
        QVERIFY(w->ToolButtonPOST->isEnabled());
        ds->setValue(QStringLiteral("DSPRICE"), 150);
        QCOMPARE(ds->fieldByName(QStringLiteral("MQTYSPRICE")).asDecimal(), Decimal::fromString(QStringLiteral("0.3")));
        ds->post();
        ds->append();   // left empty
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT dsprice::text || '/' || mqtysprice::text FROM goods WHERE code = 'A01'"))
                     .toString(),
                 QStringLiteral("150.000000/0.300000"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM goods")).toInt(), 3);

        // lowering by more than a price gives a negative price; the batch leaves MQTYSPRICE
        w->RadioDown->setChecked(true);
        w->EditAmount->setText(QStringLiteral("120"));
        boxes.answer(QMessageBox::Yes);
        QTest::mouseClick(w->ButtonBatch, Qt::LeftButton);
        QCOMPARE(boxes.texts().last(), QStringLiteral("批量更新完毕"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(code || ':' || dsprice::numeric(18,0) || ':' || "
                                           "coalesce(mqtysprice, 0)::numeric(18,1), ',' ORDER BY code) FROM goods"))
                     .toString(),
                 QStringLiteral("A01:30:0.3,A02:100:0.0,A03:-20:0.0"));
        w->RadioSet->setChecked(true);
        w->RadioColumns.at(2)->setChecked(true);
        w->EditAmount->setText(QStringLiteral("66"));
        boxes.answer(QMessageBox::Yes);
        QTest::mouseClick(w->ButtonBatch, Qt::LeftButton);
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(dminsprice::numeric(18,0)::text, ',' ORDER BY code) FROM goods"))
                     .toString(),
                 QStringLiteral("66,80,66"));
        db->exec(QStringLiteral("UPDATE goods SET dsprice = NULL, dminsprice = NULL, rate = NULL, mqtysprice = NULL"));
    }

    // 保存 of the prices leaves no cell editor open (the save moves to the last row, which the
    // grid would open for typing while 保存 is greyed, and the next 修改/保存 would store what
    // was typed there), and a price cell opened and left untouched stays empty.
    void savingPricesLeavesNoEditorOpen()
    {
        db->exec(QStringLiteral("UPDATE goods SET dsprice = 100, dspricetax = NULL"));
        MessageRecorder boxes;
        TDBOperation engine;
        std::unique_ptr<TFormGoodsPrice> w(qobject_cast<TFormGoodsPrice*>(engine.OpenFormByName(QStringLiteral("FormGoodsPrice"))));
        QVERIFY(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QApplication::setActiveWindow(w.get());
        click(w.get(), "ToolButtonQuery");
        QCOMPARE(w->AQrySum->recordCount(), 3);
        click(w.get(), "ToolButtonEDIT");
        DBGrid* grid = w->DetailGrid;
        const auto at = [grid](int row, const char* field) {
            return grid->model()->index(row, grid->datasetModel()->columnOf(QString::fromLatin1(field)));
        };
        // the open cell editors of the grid
        const auto openEditors = [grid] {
            int open = 0;
            for (QWidget* e : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (e->isVisible() && (qobject_cast<QLineEdit*>(e) || qobject_cast<QAbstractSpinBox*>(e)))
                    ++open;
            return open;
        };
        // the empty price with tax of the first row opened, and left as it is
        grid->setFocus();
        grid->setCurrentIndex(at(0, "DSPRICETax"));
        QCOMPARE(openEditors(), 1);
        // the price of the first row typed, and saved without leaving its cell
        grid->setCurrentIndex(at(0, "DSPRICE"));
        auto* price = qobject_cast<QLineEdit*>(grid->indexWidget(at(0, "DSPRICE")));
        QVERIFY(price);
        price->setText(QStringLiteral("150"));
        click(w.get(), "ToolButtonPOST");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QVERIFY(!w->ToolButtonPOST->isEnabled());
        QCOMPARE(openEditors(), 0);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        const QString first = w->AQrySum->valueAt(0, QStringLiteral("CODE")).toString();
        QStringList rows;
        for (const char* code : {"A01", "A02", "A03"})
            rows << QStringLiteral("%1:%2:-").arg(QString::fromLatin1(code), first == QLatin1String(code) ? "150" : "100");
        const QString saved = rows.join(u',');
        const auto onServer = [this] {
            return db->scalar(QStringLiteral("SELECT string_agg(code || ':' || dsprice::numeric(18,0) || ':' || "
                                             "coalesce(dspricetax::text, '-'), ',' ORDER BY code) FROM goods"))
                .toString();
        };
        QCOMPARE(onServer(), saved);

        // editing again and saving without a change changes nothing
        click(w.get(), "ToolButtonEDIT");
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(openEditors(), 0);
        QCOMPARE(onServer(), saved);
        db->exec(QStringLiteral("UPDATE goods SET dsprice = NULL, mqtysprice = NULL"));
    }

    // Batch prices: the purchase batches with stock left are listed, the price per piece
    // follows the price per ton in the grid and in a batch change.
    void batchPrices()
    {
        db->exec(QStringLiteral(
            "INSERT INTO detailbillflow (goodsid, yyyymm, billdate, storeid, billtype, billid, billtable, inoutflag, "
            "inqty, inquantity, inamount, eqty, equantity) VALUES "
            "('G1', '202612', '2026-12-01', 'S1', 1, 'B1', 'STORECGRKM', 1, 10, 2, 2000, 4, 0.8), "
            "('G2', '202612', '2026-12-02', 'S1', 1, 'B2', 'STORECGRKM', 1, 5, 1, 900, 0, 0), "
            "('G3', '202612', '2026-12-03', 'S1', 2, 'B3', 'STOREXSCKM', -1, 0, 0, 0, 0, 0)"));
        MessageRecorder boxes;
        TDBOperation engine;
        std::unique_ptr<TFormGoodsPrice> w(
            qobject_cast<TFormGoodsPrice*>(engine.OpenFormByName(QStringLiteral("FormGoodsPriceBATCH"))));
        QVERIFY(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(w->windowTitle(), QStringLiteral("钢材产品定价-按采购批次"));
        Dataset* ds = w->AQrySum;
        click(w.get(), "ToolButtonQuery");
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->value(QStringLiteral("goodsCODE")).toString(), QStringLiteral("A01"));
        QCOMPARE(ds->fieldByName(QStringLiteral("CGDSPRICE")).asDecimal(), Decimal(1000));
        QCOMPARE(ds->fieldByName(QStringLiteral("LSRate")).asDecimal(), Decimal::fromString(QStringLiteral("0.2")));
        QCOMPARE(ds->fieldByName(QStringLiteral("MEQTY")).asDecimal(), Decimal(4));

        click(w.get(), "ToolButtonEDIT");
        ds->setValue(QStringLiteral("DSPRICE"), 1500);
        click(w.get(), "ToolButtonPOST");
        w->RadioSet->setChecked(true);
        w->RadioColumns.at(1)->setChecked(true);
        w->EditAmount->setText(QStringLiteral("2000"));
        boxes.answer(QMessageBox::Yes);
        QTest::mouseClick(w->ButtonBatch, Qt::LeftButton);
        QCOMPARE(boxes.texts().last(), QStringLiteral("批量更新完毕"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT concat_ws('/', dsprice::numeric(18,0), msprice::numeric(18,0), "
                                           "dspricetax::numeric(18,0), mspricetax::numeric(18,0)) FROM cgrkgoodsprice "
                                           "WHERE goodsid = 'G1'")).toString(),
                 QStringLiteral("1500/300/2000/400"));

        // a size (规格) no listed batch has
        w->CheckBox4->setChecked(true);
        w->EditSPECNAME->setText(QStringLiteral("20kg"));
        click(w.get(), "ToolButtonQuery");
        QCOMPARE(ds->recordCount(), 0);
    }

    // A new goods type starts its code under the current type; the top type leaves it empty.
    void goodsTypeStartCode_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("start");
        QTest::newRow("top") << "00" << "";
        QTest::newRow("under 01") << "01" << "01.";
    }
    void goodsTypeStartCode()
    {
        QFETCH(QString, current);
        QFETCH(QString, start);
        Dataset* types = dm->Lookups->Look_GoodsType;
        QVERIFY(types->locate({QStringLiteral("LCODE")}, {current}));
        QString shown;
        whenModal<TDLGFormGOODSTYPEEDIT>([&](TDLGFormGOODSTYPEEDIT& d) {
            shown = d.windowTitle() + QLatin1Char('|') + d.EditLCODE->text();
            QTest::mouseClick(d.Button4, Qt::LeftButton);
        });
        QVERIFY(!ShowGoodsTypeEdit(dm->services(), 1));
        QCOMPARE(shown, QStringLiteral("货品类别--新增|") + start);
        QCOMPARE(types->state(), Dataset::Browse);
        QVERIFY(!types->hasPendingUpdates());
    }

    // The column dialog moves, renames and restores the stored columns; "设置列" shows them.
    void treeColumns()
    {
        db->exec(QStringLiteral("INSERT INTO setcoldbtree (billname, feildname, dbvisible, dbindex, dbcaption, "
                                "qsdbvisible, qsdbindex, qsdbcaption) VALUES ('FormClient', 'CODE', false, 5, 'x', "
                                "true, 0, '编码')"));
        auto w = openGoods();
        const auto order = [&] {
            return db->scalar(QStringLiteral("SELECT string_agg(feildname || dbindex, ',' ORDER BY dbindex) FROM "
                                             "setcoldbtree WHERE billname = 'FormGOODS' AND dbindex < 3"))
                .toString();
        };
        whenModal<TDlgFrmSETDBTreeCol>([&](TDlgFrmSETDBTreeCol& d) {
            Dataset* ds = d.ADOQuerySETCOL;
            QCOMPARE(ds->recordCount(), 8);
            ds->first();
            QTest::mouseClick(d.BitBtnUp, Qt::LeftButton);     // the first column stays
            QCOMPARE(order(), QStringLiteral("CODE0,NAME1,SPECNAME2"));
            ds->moveTo(2);
            QTest::mouseClick(d.BitBtnUp, Qt::LeftButton);
            QTest::mouseClick(d.BitBtnUp, Qt::LeftButton);
            QCOMPARE(order(), QStringLiteral("SPECNAME0,CODE1,NAME2"));
            QCOMPARE(ds->recNo(), 0);
            QCOMPARE(ds->value(QStringLiteral("FEILDNAME")).toString(), QStringLiteral("SPECNAME"));
            ds->last();
            QTest::mouseClick(d.BitBtnDown, Qt::LeftButton);   // the last column stays
            QCOMPARE(ds->value(QStringLiteral("FEILDNAME")).toString(), QStringLiteral("MEMO"));
            // a caption edited and left with another row stays written after "取消"
            ds->moveTo(1);
            ds->edit();
            ds->setValue(QStringLiteral("DBCaption"), QStringLiteral("编号"));
            ds->next();
            QTest::mouseClick(d.Button2, Qt::LeftButton);
        });
        click(w.get(), "ToolButton6");
        QCOMPARE(db->scalar(QStringLiteral("SELECT dbcaption FROM setcoldbtree WHERE billname = 'FormGOODS' AND "
                                           "feildname = 'CODE'")).toString(),
                 QStringLiteral("编号"));
        QList<GridColumn> shown = w->columns();
        QCOMPARE(shown.at(0).field, QStringLiteral("SPECNAME"));
        QCOMPARE(shown.at(1).title, QStringLiteral("编号"));
        // a window opened again shows its designed columns
        auto again = openGoods();
        QCOMPARE(again->columns().at(0).field, QStringLiteral("CODE"));

        whenModal<TDlgFrmSETDBTreeCol>([&](TDlgFrmSETDBTreeCol& d) {
            QTest::mouseClick(d.Button3, Qt::LeftButton);
            QCOMPARE(d.ADOQuerySETCOL->value(QStringLiteral("DBCaption")).toString(), QStringLiteral("货品编码"));
            QTest::mouseClick(d.Button1, Qt::LeftButton);
        });
        ShowTreeColumnSettings(QStringLiteral("FormGOODS"));
        QCOMPARE(order(), QStringLiteral("CODE0,NAME1,SPECNAME2"));
        // another window keeps its own layout
        QCOMPARE(db->scalar(QStringLiteral("SELECT dbcaption || dbindex FROM setcoldbtree WHERE billname = "
                                           "'FormClient'")).toString(),
                 QStringLiteral("x5"));
    }
};

QTEST_MAIN(TestGoods)
#include "tst_goods.moc"
