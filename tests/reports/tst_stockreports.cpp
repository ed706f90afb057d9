// The current stock reports on the report window pattern, against posted bills: the stock the
// posted inbound and outbound bills left, with the filters, the footer totals, printing,
// export and opening from the main menu.
#include "foundation/GridExportDialog.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "reports/ReportFixture.h"
#include "reports/TFormSTORELEDGER.h"
#include "billengine/TDlgFrmSETCOL.h"
#include "data/DatasetModel.h"
#include "support/MessageRecorder.h"
#include "foundation/LookupCache.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

using namespace kvtest;

using ColdStorageDriver::rows;

namespace {
void tick(QWidget* w, const char* box, const char* edit = nullptr, const QString& text = {})
{
    child<QCheckBox>(w, box)->setChecked(true);
    if (edit)
        child<QLineEdit>(w, edit)->setText(text);
}
} // namespace

class TestStockReports : public QObject, ReportAccountSet
{
    Q_OBJECT

    // the body of columnSettingsListTheColumns (an error of the server surfaces as a failure)
    void columnSettingsOf()
    {
        QFETCH(QString, window);
        QFETCH(int, columns);
        QFETCH(QString, hide);
        MessageRecorder boxes;
        db->exec(QStringLiteral("DELETE FROM setcol WHERE billname = ?"), {window});
        auto w = openWindow<TFormReportRoot>(window);
        click(w.get(), "ToolButton5");   // 汇总 first: the list is the same
        const auto designed = [&w] {
            QStringList out;
            for (const GridColumn& c : w->DetailGrid->datasetModel()->columns())
                out << c.field;
            return out;
        }();
        if (columns > 0)
            QCOMPARE(designed.size(), columns);
        QStringList listed;
        TemplateFixture::whenModal([&](QWidget* d) {
            auto* dlg = qobject_cast<TDlgFrmSETCOL*>(d);
            QVERIFY(dlg);
            Dataset& rows = *dlg->ADOQuerySETCOL;
            for (int r = 0; r < rows.recordCount(); ++r)
                listed << rows.valueAt(r, QStringLiteral("FEILDNAME")).toString();
            // one column hidden
            const int aux = listed.indexOf(hide);
            if (aux < 0)
                return;
            const QModelIndex flag = dlg->wwDBGrid1->model()->index(aux, 4);
            dlg->wwDBGrid1->scrollTo(flag);
            QTest::mouseClick(dlg->wwDBGrid1->viewport(), Qt::LeftButton, {}, dlg->wwDBGrid1->visualRect(flag).center());
            QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        });
        click(w.get(), "TBsetbillcol");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(listed, designed);
        QVERIFY(listed.contains(hide));
        QVERIFY(listed.contains(QStringLiteral("USERNAME1")));
        const QString title = w->DetailGrid->datasetModel()->headerData(w->DetailGrid->datasetModel()->columnOf(hide), Qt::Horizontal).toString();
        QStringList stored{QStringLiteral("%1:1:自定义列1").arg(listed.indexOf(QStringLiteral("USERNAME1")) + 1, 2, 10, QLatin1Char('0')),
                           QStringLiteral("%1:0:%2").arg(listed.indexOf(hide) + 1, 2, 10, QLatin1Char('0')).arg(title)};
        stored.sort();
        const QString rowsStored = db->scalar(QStringLiteral("SELECT string_agg(id || ':' || showflag || ':' || chinesename, ',' ORDER BY id) "
                                                             "FROM setcol WHERE billname = ? AND feildname IN (?, 'USERNAME1')"),
                                              {window, hide}).toString();
        QCOMPARE(rowsStored, stored.join(QLatin1Char(',')));
        // the open window keeps its grid; the next one leaves the column out
        QVERIFY(w->DetailGrid->showsField(hide));
        auto next = openWindow<TFormReportRoot>(window);
        QVERIFY(!next->DetailGrid->showsField(hide));
        QVERIFY(next->DetailGrid->showsField(QStringLiteral("USERNAME1")));
        // a second 设置列 lists the stored rows again, and 恢复缺省值 shows the column again
        TemplateFixture::whenModal([&](QWidget* d) {
            auto* dlg = qobject_cast<TDlgFrmSETCOL*>(d);
            QCOMPARE(dlg->ADOQuerySETCOL->recordCount(), designed.size());
            QTest::mouseClick(dlg->BtnDefault, Qt::LeftButton);
            QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        });
        click(next.get(), "TBsetbillcol");
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM setcol WHERE billname = ? AND showflag = 1"), {window}).toInt(),
                 designed.size());
        db->exec(QStringLiteral("DELETE FROM setcol WHERE billname = ?"), {window});
    }

private slots:
    // Client C1 brought 50 shrimp (20 kg each) onto slot 01H1 and 30 pork (25 kg) onto 02H2 and
    // took 10 shrimp out again; client C2 keeps 5 fish on 01H3; the company's own shrimp in
    // store 01 cost 10 for 3 kg, its own pork in store 02 150 for 50 kg.
    void initTestCase()
    {
        seed();
        coldIn(*db, QStringLiteral("IN1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 50},
                                            {QStringLiteral("02H2"), QStringLiteral("G2"), 30}});
        QCOMPARE(post(QStringLiteral("STOREQGDM"), QStringLiteral("IN1")).code, 2);
        coldIn(*db, QStringLiteral("IN2"), {{QStringLiteral("01H3"), QStringLiteral("G3"), 5}}, QStringLiteral("2024-03-02"),
               QStringLiteral("C2"));
        QCOMPARE(post(QStringLiteral("STOREQGDM"), QStringLiteral("IN2")).code, 2);
        coldOut(*db, QStringLiteral("OUT1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10, QString()}});
        db->exec(QStringLiteral("UPDATE storeqtckd SET danzhong = 20 WHERE billid = 'OUT1'"));
        QCOMPARE(post(QStringLiteral("STOREQTCKM"), QStringLiteral("OUT1")).code, 2);
        db->exec(QStringLiteral("INSERT INTO storebalance (yyyymm, storeid, goodsid, clientid, meqty, eqty, eamount) "
                                "VALUES (kv_period(), '01', 'G1', '9999', 1, 3, 10), (kv_period(), '02', 'G2', '9999', 2, 50, 150)"));
        db->exec(QStringLiteral("UPDATE goods SET rate = 25, rate1 = 12, unit1 = '箱', unit = '件' WHERE goodsid = 'G1'"));
        open();
    }
    void cleanupTestCase() { close(); }

    // All stores: each goods' pieces and weight left, the calculated columns and the totals in
    // the footer and in the report variables.
    void stockWithAmounts()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormSTORELEDGER>(QStringLiteral("FormSTORELEDGER"));
        QCOMPARE(w->windowTitle(), QStringLiteral("当前库存表---（数量与金额样式）"));
        QCOMPARE(child<QComboBox>(w.get(), "ComboBox1")->itemText(0), QStringLiteral("0000  全部仓库"));
        QCOMPARE(child<QComboBox>(w.get(), "ComboBox1")->itemText(1), QStringLiteral("01    冷冻库"));
        QVERIFY(!w->ADOStoredProc1->isOpen());
        click(w.get(), "ToolButton5");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        // pieces, weight in tons, theoretical weight (25 kg × 0.001 × pieces), the pieces in
        // packs of 12
        QCOMPARE(rows(w->ADOStoredProc1, {"GoodsCode", "GOODSNAME", "UNITQTY", "EQTY", "LLZhongLiang", "KeYongUnitQty",
                                          "FuZhuQTY"}),
                 (QStringList{"G1|冻虾|40|0.8|1|40|3箱4件", "G2|冻肉|30|0.75|0|30|30", "G3|冻鱼|5|0.05|0|5|5"}));
        QCOMPARE(w->DetailGrid->footer(QStringLiteral("GOODSNAME")), TFormReportRoot::TotalCaption());
        QCOMPARE(w->DetailGrid->footer(QStringLiteral("EQTY")), QStringLiteral("1.600"));
        // 2,666.6667 + 2,250 + 0
        QCOMPARE(w->DetailGrid->footer(QStringLiteral("EAMOUNT")), QStringLiteral("4,916.67"));
        QCOMPARE(w->AcReport1.variable(QStringLiteral("数量合计")), QStringLiteral("1.600"));
        QCOMPARE(w->AcReport1.variable(QStringLiteral("金额合计")), QStringLiteral("4,916.67"));
        QCOMPARE(w->AcReport1.variable(QStringLiteral("理论重量合计")), QStringLiteral("1.000"));
        QCOMPARE(w->AcReport1.variable(QStringLiteral("仓库")), QStringLiteral("0000  全部仓库"));
        w->resize(1280, 760);
        TemplateFixture::screenshot(w.get(), w->objectName());
    }

    // Every row's stock is valued at the goods' cost price in the chosen stores, the clients'
    // goods as well: amount = weight × cost price to four places, the cost of a piece = amount
    // over all the pieces to cents. The price is the server's cost of a kilogram, per ton.
    void valuedAtCostPrice_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("expected");   // EQTY|EPRICE|EAMOUNT|MEPRICE
        QTest::addColumn<QString>("footer");
        // the clients' 0.8 t of shrimp at the company's 10 for 3 kg: 0.8 × 3,333.333333
        QTest::newRow("clients' goods, all stores") << "" << "G1" << "0.8|3333.333333|2666.6667|66.67" << "4,916.67";
        QTest::newRow("clients' goods, their store") << "01    冷冻库" << "G1" << "0.8|3333.333333|2666.6667|66.67"
                                                     << "2,666.67";
        QTest::newRow("company's goods beside") << "02    冷藏库" << "G2" << "0.75|3000|2250|75" << "2,250.00";
        QTest::newRow("no cost in the books") << "" << "G3" << "0.05|0|0|0" << "4,916.67";
    }
    void valuedAtCostPrice()
    {
        QFETCH(QString, store);
        QFETCH(QString, goods);
        QFETCH(QString, expected);
        QFETCH(QString, footer);
        auto w = openWindow<TFormSTORELEDGER>(QStringLiteral("FormSTORELEDGER"));
        if (!store.isEmpty())
            child<QComboBox>(w.get(), "ComboBox1")->setCurrentText(store);
        click(w.get(), "ToolButton5");
        QVERIFY(w->ADOStoredProc1->locate(QStringLiteral("GOODSID"), goods));
        QStringList row = rows(w->ADOStoredProc1, {"GOODSID", "EQTY", "EPRICE", "EAMOUNT", "MEPRICE"}).filter(goods + QLatin1Char('|'));
        QCOMPARE(row, QStringList{goods + QLatin1Char('|') + expected});
        const double serverCost = num(*db, QStringLiteral("SELECT eprice * 1000 FROM get_eprice(?, ?)"),
                                      {goods, store.isEmpty() ? QStringLiteral("0000") : store.left(2)});
        // the server's cost a kilogram has six places
        QCOMPARE(w->ADOStoredProc1->fieldByName(QStringLiteral("EPRICE")).asDecimal().rounded(2),
                 Decimal::fromDouble(serverCost).rounded(2));
        QCOMPARE(w->DetailGrid->footer(QStringLiteral("EAMOUNT")), footer);
        QCOMPARE(w->AcReport1.variable(QStringLiteral("金额合计")), footer);
    }

    // Each filter narrows the stock on the server; typed texts are values, never SQL.
    void filters_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("goods");
        QTest::newRow("store 02") << "02    冷藏库" << "" << "" << "" << QStringList{"G2"};
        QTest::newRow("code contains") << "" << "CheckBox1" << "Edit1" << "3" << QStringList{"G3"};
        QTest::newRow("name") << "" << "CheckBox4" << "Edit2" << "虾" << QStringList{"G1"};
        QTest::newRow("ticked but blank") << "" << "CheckBox4" << "Edit2" << "  " << QStringList{"G1", "G2", "G3"};
        QTest::newRow("quote") << "" << "CheckBox1" << "Edit1" << "G1' OR '1'='1" << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, store);
        QFETCH(QString, box);
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QStringList, goods);
        MessageRecorder boxes;
        auto w = openWindow<TFormSTORELEDGER>(QStringLiteral("FormSTORELEDGER_QTY"));
        QCOMPARE(w->windowTitle(), QStringLiteral("当前库存表"));
        QVERIFY(!w->ADOStoredProc1->findField(QStringLiteral("EAMOUNT")));
        if (!store.isEmpty())
            child<QComboBox>(w.get(), "ComboBox1")->setCurrentText(store);
        if (!box.isEmpty())
            tick(w.get(), qPrintable(box), qPrintable(edit), text);
        click(w.get(), "ToolButton5");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(rows(w->ADOStoredProc1, {"GOODSID"}), goods);
    }

    // The report variables of the typed filters: the three kept ones keep their text after
    // their box is unticked.
    void keptVariables()
    {
        auto w = openWindow<TFormSTORELEDGER>(QStringLiteral("FormSTORELEDGER_QTY"));
        tick(w.get(), "CheckBoxGCGG", "EditGCGG", QStringLiteral("20kg"));
        tick(w.get(), "CheckBox4", "Edit2", QStringLiteral("冻"));
        click(w.get(), "ToolButton5");
        QCOMPARE(w->AcReport1.variable(QStringLiteral("钢材规格")), QStringLiteral("20kg"));
        QCOMPARE(w->AcReport1.variable(QStringLiteral("钢材名称")), QStringLiteral("冻"));
        w->CheckBoxGCGG->setChecked(false);
        w->CheckBox4->setChecked(false);
        click(w.get(), "ToolButton5");
        QCOMPARE(w->AcReport1.variable(QStringLiteral("钢材规格")), QStringLiteral("20kg"));
        QCOMPARE(w->AcReport1.variable(QStringLiteral("钢材名称")), QString());
    }

    // The stock prints through its template and exports the grid; a second export to the same
    // file asks before replacing it, and No writes nothing.
    void printsAndExports()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormSTORELEDGER>(QStringLiteral("FormSTORELEDGER"));
        click(w.get(), "ToolButton5");
        const QString pdf = dataDir.filePath(QStringLiteral("stock.pdf"));
        TemplateFixture::previewToPdf(pdf);
        click(w.get(), "ToolButton8");
        const QString text = TemplateFixture::pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("冻虾")) && text.contains(QStringLiteral("1.600")), qPrintable(text));

        const QString file = dataDir.filePath(QStringLiteral("stock.xls"));
        QString proposed;
        GridExportDialog::setPrompt([&](QWidget*, const QString& name, const QString&) {
            proposed = name;
            return file;
        });
        click(w.get(), "ToolButton3");
        QVERIFY(proposed.startsWith(QStringLiteral("当前库存余额") + QString::number(QDate::currentDate().year())));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray sylk = f.readAll();
        f.close();
        QVERIFY(sylk.startsWith("ID;"));
        QVERIFY(sylk.contains(QStringLiteral("冻虾").toUtf8()) || sylk.contains(QStringLiteral("冻虾").toLocal8Bit()));
        const QDateTime written = QFileInfo(file).lastModified();
        boxes.answer(QMessageBox::No);
        click(w.get(), "ToolButton3");
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().first().contains(QStringLiteral("已经存在")));
        QCOMPARE(QFileInfo(file).lastModified(), written);
        GridExportDialog::setPrompt({});
    }

    // 设置列 on a report without rows of its own lists the report's columns (辅助数量 and the
    // custom columns included) and stores them; a column hidden there is gone from the next
    // window of that kind, and shows again after 恢复缺省值.
    void columnSettingsListTheColumns_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("hide");
        QTest::newRow("当前库存表 with amounts") << "FormSTORELEDGER" << 26 << "FuZhuQTY";
        QTest::newRow("当前库存表") << "FormSTORELEDGER_QTY" << 21 << "FuZhuQTY";
        // grouped columns: the groups are listed too
        QTest::newRow("库存汇总表") << "FormSTOREHZB" << -1 << "USERNAME2";
    }
    void columnSettingsListTheColumns()
    {
        try {
            columnSettingsOf();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    // Every figure of the current stock shows with its column's places: weights three, prices
    // two, in the grid and in print.
    void figuresWithTheirPlaces()
    {
        db->exec(QStringLiteral("UPDATE goods SET dsprice = 22000, dspricetax = 24860.5 WHERE goodsid = 'G1'"));
        auto w = openWindow<TFormSTORELEDGER>(QStringLiteral("FormSTORELEDGER"));
        click(w.get(), "ToolButton5");
        QVERIFY(w->ADOStoredProc1->locate(QStringLiteral("GOODSID"), QStringLiteral("G1")));
        const int r = w->ADOStoredProc1->recNo();
        const auto shown = [&](const char* field) {
            const DatasetModel* m = w->DetailGrid->datasetModel();
            return m->data(m->index(r, m->columnOf(QString::fromLatin1(field)))).toString();
        };
        QCOMPARE(shown("EQTY"), QStringLiteral("0.800"));
        QCOMPARE(shown("KeYongQuanTity"), QStringLiteral("0.800"));
        QCOMPARE(shown("LLZhongLiang"), QStringLiteral("1.000"));
        QCOMPARE(shown("DSPRICE"), QStringLiteral("22,000.00"));
        QCOMPARE(shown("DSPRICETax"), QStringLiteral("24,860.50"));
        // the cost price and the amount in the ledgers' format: G3, valued at nothing, shows
        // empty cells, not 0.000 and 0.00
        QVERIFY(w->ADOStoredProc1->locate(QStringLiteral("GOODSID"), QStringLiteral("G3")));
        const int g3 = w->ADOStoredProc1->recNo();
        const DatasetModel* m = w->DetailGrid->datasetModel();
        for (const char* field : {"EPRICE", "EAMOUNT"})
            QCOMPARE(m->data(m->index(g3, m->columnOf(QString::fromLatin1(field)))).toString(), QString());
        const QString pdf = dataDir.filePath(QStringLiteral("places.pdf"));
        TemplateFixture::previewToPdf(pdf);
        click(w.get(), "ToolButton8");
        const QString text = TemplateFixture::pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("0.800")), qPrintable(text));
        db->exec(QStringLiteral("UPDATE goods SET dsprice = NULL, dspricetax = NULL WHERE goodsid = 'G1'"));
    }

    // By shelf slot: the batches left on the slots with their client, filtered by client and
    // by the shelf code of the slot edits.
    void stockBySlot()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormSTORELEDGERHUOJIA>(QStringLiteral("FormSTORELEDGERHUOJIA"));
        QCOMPARE(w->windowTitle(), QStringLiteral("当前库存表(货架号)"));
        auto* stores = child<QComboBox>(w.get(), "ComboBox1");
        QCOMPARE(stores->itemText(0), QStringLiteral("01    冷冻库"));
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("TBsetbillcol")));
        click(w.get(), "ToolButton5");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(rows(w->ADOStoredProc1, {"STORENAME", "GoodsCode", "EQTY", "ClientName", "DunWei"}),
                 (QStringList{"冷冻库   1行-1列|G1|40|海鲜公司|800", "冷冻库   2行-1列|G3|5|肉联厂|50"}));
        QCOMPARE(w->DetailGrid->footer(QStringLiteral("EQTY")), QStringLiteral("45.00"));
        w->resize(1280, 760);
        TemplateFixture::screenshot(w.get(), w->objectName());

        w->CheckBoxClient->setChecked(true);
        w->EditClientID->setText(QStringLiteral("C2"));
        click(w.get(), "ToolButton5");
        QCOMPARE(rows(w->ADOStoredProc1, {"GoodsCode"}), QStringList{"G3"});
        w->CheckBoxClient->setChecked(false);
        w->EditH->setText(QStringLiteral("1"));
        click(w.get(), "ToolButton5");
        QCOMPARE(rows(w->ADOStoredProc1, {"GoodsCode"}), QStringList{"G1"});
    }

    // By shelf slot, weights and pieces show the places the account set gives them, in the
    // grid, in the footer and in print; the 合计 row carries the pieces and the total weight,
    // under the columns that show them.
    void figuresBySlotWithTheirPlaces_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QStringList>("shown");   // 单重, 件数, 总重, the totals of 件数 and 总重
        QTest::newRow("two and three") << 2 << 3 << QStringList{"20.000", "40.00", "800.000", "45.00", "850.000"};
        QTest::newRow("one and two") << 1 << 2 << QStringList{"20.00", "40.0", "800.00", "45.0", "850.00"};
    }
    void figuresBySlotWithTheirPlaces()
    {
        QFETCH(int, pieces);
        QFETCH(int, weight);
        QFETCH(QStringList, shown);
        db->exec(QStringLiteral("UPDATE accinfo SET danjuunitqty_xs = ?, danjuquantity_xs = ?"), {pieces, weight});
        auto w = openWindow<TFormSTORELEDGERHUOJIA>(QStringLiteral("FormSTORELEDGERHUOJIA"));
        click(w.get(), "ToolButton5");
        db->exec(QStringLiteral("UPDATE accinfo SET danjuunitqty_xs = 2, danjuquantity_xs = 3"));
        QVERIFY(w->ADOStoredProc1->locate(QStringLiteral("GOODSID"), QStringLiteral("G1")));
        const int r = w->ADOStoredProc1->recNo();
        const DatasetModel* m = w->DetailGrid->datasetModel();
        QStringList got;
        for (const char* field : {"Danzhong", "EQTY", "EZongZhong"})
            got << m->data(m->index(r, m->columnOf(QString::fromLatin1(field)))).toString();
        got << w->DetailGrid->footer(QStringLiteral("EQTY")) << w->DetailGrid->footer(QStringLiteral("EZongZhong"));
        QCOMPARE(got, shown);
        const QString pdf = dataDir.filePath(QStringLiteral("slots%1.pdf").arg(pieces));
        TemplateFixture::previewToPdf(pdf);
        click(w.get(), "ToolButton8");
        const QString text = TemplateFixture::pdfText(pdf);
        for (const QString& figure : shown)
            QVERIFY2(text.contains(figure), qPrintable(figure + QLatin1Char('\n') + text));
        // the 合计 row: the pieces' total, then the weight's
        const QStringList total = text.split(QLatin1Char('\n')).filter(QStringLiteral("合计"));
        QCOMPARE(total.size(), 1);
        QCOMPARE(total.first().simplified().split(QLatin1Char(' ')).mid(1), shown.mid(3));
    }

    // The current stock, with and without money columns: pieces and weights show the places
    // the account set gives them, in the grid, in the footer and in print, and follow a change
    // of the setting at the next query.
    void currentStockWithTheSetsPlaces_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QStringList>("shown");   // G1's 库存数量, 库存重量, 理论重量; the weight's total
        for (const char* window : {"FormSTORELEDGER", "FormSTORELEDGER_QTY"}) {
            QTest::addRow("%s, none and two", window) << QString::fromLatin1(window) << 0 << 2 << QStringList{"40", "0.80", "1.00", "1.60"};
            QTest::addRow("%s, one and four", window)
                << QString::fromLatin1(window) << 1 << 4 << QStringList{"40.0", "0.8000", "1.0000", "1.6000"};
        }
    }
    void currentStockWithTheSetsPlaces()
    {
        QFETCH(QString, window);
        QFETCH(int, pieces);
        QFETCH(int, weight);
        QFETCH(QStringList, shown);
        auto w = openWindow<TFormSTORELEDGER>(window);
        // queried once before the change: the next query follows it
        click(w.get(), "ToolButton5");
        db->exec(QStringLiteral("UPDATE accinfo SET danjuunitqty_xs = ?, danjuquantity_xs = ?"), {pieces, weight});
        const auto restore = qScopeGuard([this] { db->exec(QStringLiteral("UPDATE accinfo SET danjuunitqty_xs = 2, danjuquantity_xs = 3")); });
        click(w.get(), "ToolButton5");
        QVERIFY(w->ADOStoredProc1->locate(QStringLiteral("GOODSID"), QStringLiteral("G1")));
        const int r = w->ADOStoredProc1->recNo();
        const DatasetModel* m = w->DetailGrid->datasetModel();
        QStringList got;
        for (const char* field : {"UNITQTY", "EQTY", "LLZhongLiang"})
            got << m->data(m->index(r, m->columnOf(QString::fromLatin1(field)))).toString();
        got << w->DetailGrid->footer(QStringLiteral("EQTY"));
        QCOMPARE(got, shown);
        const QString pdf = dataDir.filePath(QStringLiteral("stock%1%2.pdf").arg(window).arg(pieces));
        TemplateFixture::previewToPdf(pdf);
        click(w.get(), "ToolButton8");
        const QStringList lines = TemplateFixture::pdfText(pdf).split(QLatin1Char('\n'));
        const QStringList g1 = lines.filter(QStringLiteral("冻虾"));
        QCOMPARE(g1.size(), 1);
        for (const QString& figure : shown.mid(0, 3))
            QVERIFY2(g1.first().simplified().split(QLatin1Char(' ')).contains(figure), qPrintable(figure + QLatin1Char('\n') + g1.first()));
        QVERIFY2(lines.filter(QStringLiteral("合计")).join(QLatin1Char(' ')).contains(shown.last()), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // The ":::" picker writes the picked type's code into the hidden edit and its name beside
    // it; the query then passes the code; a cancelled list empties both.
    void pickedGoodsType()
    {
        db->exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name) VALUES ('T9', 'K9', '空类别')"));
        dm->Lookups->RefreshLookups();
        auto w = openWindow<TFormSTORELEDGER>(QStringLiteral("FormSTORELEDGER_QTY"));
        TemplateFixture::whenModal([](QWidget* d) { TemplateFixture::pickRow(d, QStringLiteral("CODE"), QStringLiteral("T2")); });
        click(w.get(), "Button2");
        QCOMPARE(w->Edit5->text(), QStringLiteral("T2"));
        QCOMPARE(w->Edit7->text(), QStringLiteral("按月"));
        w->CheckBox3->setChecked(true);
        click(w.get(), "ToolButton5");
        QCOMPARE(rows(w->ADOStoredProc1, {"GOODSID"}), QStringList{"G2"});
        QCOMPARE(w->AcReport1.variable(QStringLiteral("钢材类别")), QStringLiteral("按月"));

        TemplateFixture::whenModal([](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); });
        click(w.get(), "Button2");
        QCOMPARE(w->Edit5->text(), QString());
        QCOMPARE(w->Edit7->text(), QString());
        QVERIFY(!w->ADOQuery1->isEditing());
        db->exec(QStringLiteral("DELETE FROM goodstypedj WHERE goodstypedjid = 'T9'"));
    }

    void shelfCode_data()
    {
        QTest::addColumn<QStringList>("parts");  // 行, 列, 层, 区, 号
        QTest::addColumn<QString>("code");
        QTest::newRow("all blank") << QStringList{"", " ", "", "", ""} << "GGGG";
        QTest::newRow("row only") << QStringList{"3", "", "", "", ""} << "3行";
        QTest::newRow("column only") << QStringList{"", "2", "", "", ""} << "-2列";
        QTest::newRow("area only") << QStringList{"", "", "", "A", ""} << "A区";
        QTest::newRow("all five") << QStringList{"3", "2", "1", "A", "5"} << "3行-2列-1层A区-5号";
    }
    void shelfCode()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, code);
        auto w = openWindow<TFormSTORELEDGERHUOJIA>(QStringLiteral("FormSTORELEDGERHUOJIA"));
        const QList<QLineEdit*> edits{w->EditH, w->EditL, w->EditC, w->EditQ, w->EditHao};
        for (int i = 0; i < 5; ++i)
            edits[i]->setText(parts[i]);
        QCOMPARE(w->ShelfCode(), code);
    }

    // "当前库存余额" opens the window with amounts for a user who may see cost prices and the
    // one without for others; the navigation map's button does the same.
    void theMenuOpensTheRightWindow()
    {
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name, cbpriceqx) VALUES ('0002', '仓管员', 0) ON CONFLICT DO NOTHING"));
        db->exec(QStringLiteral("INSERT INTO functionm (function_id, program_name, control_owner, control_name, control_type) "
                                "VALUES ('R1', 'KELVORA', 'FormSTORELEDGER_QTY', 'ToolButton3', 'E')"));
        db->exec(QStringLiteral("INSERT INTO security (userid, function_id, canaccess) VALUES ('0002', 'R1', 0)"));
        std::unique_ptr<TFrmMain> main;
        for (const auto& [user, window] : {std::pair{"0001", "FormSTORELEDGER"}, std::pair{"0002", "FormSTORELEDGER_QTY"}}) {
            MessageRecorder boxes;
            TFrmMain* m = login(main, QString::fromLatin1(user));
            m->MenuItem(QStringLiteral("N4"))->trigger();
            QWidget* opened = m->MdiArea()->activeSubWindow() ? m->MdiArea()->activeSubWindow()->widget() : nullptr;
            QVERIFY(opened);
            QCOMPARE(opened->objectName(), QString::fromLatin1(window));
            auto* report = qobject_cast<TFormSTORELEDGER*>(opened);
            QVERIFY(report);
            click(report, "ToolButton5");
            QCOMPARE(report->ADOStoredProc1->recordCount(), 3);
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        }
        // 0002 may not export the stock: the button is hidden and the step refuses where it runs
        auto* report = qobject_cast<TFormSTORELEDGER*>(main->MdiArea()->activeSubWindow()->widget());
        QVERIFY(!report->ToolButton3->isVisible());
        MessageRecorder boxes;
        bool asked = false;
        GridExportDialog::setPrompt([&](QWidget*, const QString&, const QString&) {
            asked = true;
            return QString();
        });
        runGuarded([report] { report->Export(); });
        GridExportDialog::setPrompt({});
        QVERIFY(!asked);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您无此操作权限，请对本用户进行授权")});
        main.reset();
        TemplateFixture::settle();
    }

    // Operator 0002 may not see cost prices (cbpriceqx 0): his window of the current stock
    // prints no cost price, no amount and no 成本价 column, and the server answers no cost
    // price to his session whatever window asks.
    void noCostPricesWithoutTheRight()
    {
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name, cbpriceqx) VALUES ('0002', '仓管员', 0) "
                                "ON CONFLICT (userid) DO UPDATE SET cbpriceqx = 0"));
        const QString shared = QString::fromLatin1(QSqlDatabase::defaultConnection);
        db->signIn(shared, QStringLiteral("0002"));
        const auto back = qScopeGuard([&] { db->signIn(shared, QStringLiteral("0001")); });
        MessageRecorder boxes;
        for (const char* window : {"FormSTORELEDGER_QTY", "FormSTORELEDGER"}) {
            auto w = openWindow<TFormSTORELEDGER>(QString::fromLatin1(window));
            click(w.get(), "ToolButton5");
            QVERIFY(w->ADOStoredProc1->locate(QStringLiteral("GOODSID"), QStringLiteral("G1")));
            QVERIFY(w->ADOStoredProc1->fieldByName(QStringLiteral("EPRICE")).asDecimal().isZero());
            const QString pdf = dataDir.filePath(QStringLiteral("nocost%1.pdf").arg(QString::fromLatin1(window)));
            TemplateFixture::previewToPdf(pdf);
            click(w.get(), "ToolButton8");
            const QString text = TemplateFixture::pdfText(pdf);
            QVERIFY2(text.contains(QStringLiteral("冻虾")), qPrintable(text));
            // G1's cost of a ton (3,333.33) and its amount (2,666.67) appear nowhere
            for (const QString& cost : {QStringLiteral("3,333"), QStringLiteral("3333"), QStringLiteral("2,666"), QStringLiteral("2666")})
                QVERIFY2(!text.contains(cost), qPrintable(text));
            if (QLatin1String(window) == QLatin1String("FormSTORELEDGER_QTY"))
                QVERIFY2(!text.contains(QStringLiteral("成本价")) && !text.contains(QStringLiteral("库存金额")), qPrintable(text));
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QVERIFY(num(*db, QStringLiteral("SELECT count(*) FROM users WHERE userid = '0002'")) == 1);
        QSqlQuery q(QSqlDatabase::database(shared));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FILTER (WHERE eprice IS NOT NULL) FROM storeledger('0000', kv_period(), 'GGGG', "
                                      "'GGGG', 'GGGG', 0, 'GGGG', 0, 'GGGG', 'GGGG', 0)"))
                && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
};

QTEST_MAIN(TestStockReports)
#include "tst_stockreports.moc"
