// The stocktaking and opening-stock bills on the goods-line template, driven through their named
// widgets against the real server: book stock filled per goods and store, the differences, the
// posting of the count; the opening stock dated before everything, its amounts, the bulk fill
// from the goods filter and the refusals once the account set is started.
#include "billengine/TDBOperation.h"
#include "billengine/TemplateFixture.h"
#include "data/DBComboDlg.h"
#include "data/SilentAbort.h"
#include "documents/DocumentWindows.h"
#include "documents/TFormCKPDBILL.h"
#include "documents/TFormCSHBILL.h"
#include "masterdata/TDLGFormGOODSDR.h"
#include "server/ServerFixture.h"
#include "support/MessageRecorder.h"
#include "foundation/LookupCache.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace kvtest;
using namespace TemplateFixture;

class TestStocktaking : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

    void openAccountSet()
    {
        db = std::make_unique<TestDatabase>();
        seedColdStore(*db);      // started, stock period 202403
        db->exec(QStringLiteral("INSERT INTO bumen (bumenid, code, bumenname) VALUES ('D1', 'D1', '仓储部')"));
        loginValues();
        SysInfo.SysDate = QDate(2024, 3, 20);
        SysInfo.StockPeriod = QStringLiteral("202403");
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
    }

    template<class W>
    W* openWindow(const QString& billId = {})
    {
        auto* w = new W({.billId = billId, .services = dm->services()});
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(1200, 760);
        w->show();
        return w;
    }

    QVariant stock(const QString& column, const QString& store, const QString& goods)
    {
        return db->scalar(QStringLiteral("SELECT %1 FROM get_mqty_eqty_2011(?, ?)").arg(column), {goods, store});
    }

private slots:
    void initTestCase() { RegisterDocumentWindows(); }

    void cleanup()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TFormGoodsLineBill*>(top))
                windows << top;
        qDeleteAll(windows);
        settle();
        dm.reset();
        db.reset();
    }

    void countIsPostedAgainstTheBooks()
    {
        openAccountSet();
        // 100 pieces of 20 kg in store 01 bought for the company
        head(*db, QStringLiteral("storecgrkm"), QStringLiteral("P1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
        line(*db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 100}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 5}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        // a count of an earlier period is not listed
        head(*db, QStringLiteral("storeckpdm"), QStringLiteral("OLD"), {{QStringLiteral("yyyymm"), QStringLiteral("202402")}});

        auto* w = openWindow<TFormCKPDBILL>();
        QCOMPARE(w->qryMaster->recordCount(), 0);
        QCOMPARE(w->DBOperation1->StrFlagDH, QStringLiteral("PD"));
        click(w, QStringLiteral("ToolButtonNEW"));
        QVERIFY(w->qryMaster->value(QStringLiteral("CODE")).toString().contains(QStringLiteral("PD")));
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("CODE"), QStringLiteral("D1")); });
        QTest::mouseClick(w->wwDBComboDlg2->button(), Qt::LeftButton);
        QCOMPARE(w->qryMaster->value(QStringLiteral("BUMENID")).toString(), QStringLiteral("D1"));

        click(w, QStringLiteral("ButtonADD"));
        // goods without a store: no book stock yet
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("GOODSID"), QStringLiteral("G3")));
        QVERIFY(w->qryDetail->value(QStringLiteral("UNITPRICE")).isNull());
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("STOREID"), QStringLiteral("01")));
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("UNITPRICE")).asDecimal().toString(3), QStringLiteral("100.000"));
        // the book weight in tons: 100 pieces of 20 kg
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("PRICE")).asDecimal().toString(3), QStringLiteral("2.000"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 95));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("QUANTITY"), 2));
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("MYKQTY")), QStringLiteral("-5.000"));
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("YKQTY")), QString());
        // the book columns only show what the server said
        QVERIFY(!typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITPRICE"), 1));

        MessageRecorder boxes;
        boxes.answer(QMessageBox::Yes);
        click(w, QStringLiteral("ToolButtonPOST"));
        QVERIFY2(!w->qryMaster->isEditing(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        click(w, QStringLiteral("ToolButton1"));
        QCOMPARE(w->qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger(), 1);
        QCOMPARE(stock(QStringLiteral("meqty"), QStringLiteral("01"), QStringLiteral("G3")).toDouble(), 95.0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT billtype FROM storeckpdm WHERE billid <> 'OLD'")).toInt(), 6);
    }

    void openingStockBeforeTheStart()
    {
        openAccountSet();
        db->exec(QStringLiteral("UPDATE accinfo SET status = 0"));
        head(*db, QStringLiteral("storecshm"), QStringLiteral("CS0"), {{QStringLiteral("yyyymm"), QStringLiteral("202001")}});
        // opened on one bill, the window still lists every opening bill
        auto* w = openWindow<TFormCSHBILL>(QStringLiteral("NOSUCH"));
        QCOMPARE(w->qryMaster->recordCount(), 1);
        QVERIFY(!w->wwDBDateTimePicker1->isEnabled());

        click(w, QStringLiteral("ToolButtonNEW"));
        QCOMPARE(w->qryMaster->fieldByName(QStringLiteral("BILLDATE")).asDate(), QDate(1999, 12, 12));
        QCOMPARE(w->qryMaster->value(QStringLiteral("CODE")).toString().left(11), QStringLiteral("CS-2024-03-"));
        QVERIFY(!w->wwDBDateTimePicker1->isEnabled());

        // the bulk fill: store 02, goods whose name holds "冻虾" and whose code holds "g1"; the list as last filtered counts
        QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("ButtonFIND"))->text(), QStringLiteral("从货品资料导入单据"));
        whenModal([](QWidget* d) {
            auto* dlg = qobject_cast<TDLGFormGOODSDR*>(d);
            QVERIFY(dlg);
            dlg->ComboBox1->setCurrentIndex(dlg->ComboBox1->findData(QStringLiteral("02")));
            dlg->CheckBox4->setChecked(true);
            dlg->Edit2->setText(QStringLiteral("冻虾"));
            // a code typed in another case matches too
            dlg->CheckBox1->setChecked(true);
            dlg->Edit1->setText(QStringLiteral("g1"));
            dlg->Button1->click();
            QCOMPARE(dlg->list()->recordCount(), 1);
            dlg->Button3->click();
        });
        click(w, QStringLiteral("ButtonFIND"));
        // after the empty line every new bill starts with
        QCOMPARE(w->qryDetail->recordCount(), 2);
        QCOMPARE(w->qryDetail->value(QStringLiteral("GOODSID")).toString(), QStringLiteral("G1"));
        QCOMPARE(w->qryDetail->value(QStringLiteral("STOREID")).toString(), QStringLiteral("02"));
        // cancelled: nothing is added
        whenModal([](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("Button4"))->click(); });
        click(w, QStringLiteral("ButtonFIND"));
        QCOMPARE(w->qryDetail->recordCount(), 2);

        // amounts by the pricing kind, rounded at 0.49 of a cent
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("QUANTITY"), 1));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("UNITPRICE"), QStringLiteral("4.99495")));
        QCOMPARE(cell(w->wwDBGrid1, 1, QStringLiteral("PRICETYPENAME")), QStringLiteral("重量"));
        QCOMPARE(cell(w->wwDBGrid1, 1, QStringLiteral("AMT")), QStringLiteral("5.00"));
        emit w->wwDBGrid1->cellDoubleClicked(QStringLiteral("PRICETYPENAME"));
        QCOMPARE(w->qryDetail->value(QStringLiteral("PRICETYPE")).toInt(), 0);
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("UNITQTY"), 2));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("UNITPRICE"), QStringLiteral("4.992")));
        QCOMPARE(cell(w->wwDBGrid1, 1, QStringLiteral("AMT")), QStringLiteral("9.98"));

        MessageRecorder boxes;
        boxes.answer(QMessageBox::Yes);
        click(w, QStringLiteral("ToolButtonPOST"));
        QVERIFY2(!w->qryMaster->isEditing(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(db->scalar(QStringLiteral("SELECT billdate FROM storecshm WHERE billid <> 'CS0'")).toDate(), QDate(1999, 12, 12));
        click(w, QStringLiteral("ToolButton1"));
        QCOMPARE(w->qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger(), 1);

        // once the account set is started: new, post and un-post are refused alike
        db->exec(QStringLiteral("UPDATE accinfo SET status = 1"));
        const QString refusal = QStringLiteral("帐套已经启用，不能再输入仓库库存初始化单据");
        const std::function<void()> actions[] = {[w] { w->NewBill(); }, [w] { w->UnpostBill(); },
                                                 [w] { w->PostBill(); }};
        for (const auto& action : actions) {
            boxes.clear();
            QVERIFY(!runGuarded(action));
            QCOMPARE(boxes.texts(), QStringList{refusal});
            QVERIFY(!w->qryMaster->isEditing());
        }
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storecshm WHERE flagpost = 1")).toInt(), 1);
    }
};

QTEST_MAIN(TestStocktaking)
#include "tst_stocktaking.moc"
