// The purchase inbound, sales outbound and store transfer bills on the demo account set, driven
// through their named widgets: goods bought onto shelf slots, sold from them at their cost,
// moved to another slot, each saved, posted, printed and opened again; the menu opens them.
#include "billengine/FindBillDialog.h"
#include "billengine/TDBOperation.h"
#include "foundation/WindowFactory.h"
#include "documents/ColdStorageDriver.h"
#include "documents/TFormCGRKBILL.h"
#include "documents/TFormCKDBBILL.h"
#include "documents/TFormXSCKBILL.h"
#include "reports/ReportWindows.h"
#include "reports/TFormDescribedReport.h"
#include "billengine/TFormDoubleTableSFK.h"
#include "foundation/TFrmMain.h"
#include "masterdata/WindowDriver.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QMessageBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include "data/LookupList.h"
#include "foundation/LookupCache.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QtTest>

using namespace TemplateFixture;
using namespace ColdStorageDriver;

namespace {
const QString kVendor = QStringLiteral("00000001");   // 舟山水产有限公司
const QString kCustomer = QStringLiteral("00000001"); // 上海海鲜批发有限公司
const QString kMeatClient = QStringLiteral("00000002"); // 江苏肉联厂, 80 pieces of 冻猪后腿肉 on slot 1
const QString kShrimp = QStringLiteral("00000001");
const QString kSlot3 = QStringLiteral("0100000003");   // 一号冷冻库 1行-2列-1层
const QString kSlot4 = QStringLiteral("0100000004");   // 一号冷冻库 1行-2列-2层
const QString kSlot5 = QStringLiteral("0100000005");   // 一号冷冻库 2行-1列-1层
const QString kCorn = QStringLiteral("00000005");      // 速冻玉米粒, 15 kg a box; 100 boxes of the company's own
const QString kPork = QStringLiteral("00000003");      // 冻猪后腿肉, never bought; its tariff 肉类冷冻 charges 8

// 库存汇总表 over this month: the goods' row as "pieces|tons" opening, in, out and closing.
QString stockSummaryRow(const QString& goods)
{
    auto w = openWindow<TFormDescribedReport>(QStringLiteral("FormSTOREHZB"));
    w->show();
    w->findChild<QCheckBox*>(QStringLiteral("CheckBox20"))->setChecked(true);
    const QDate today = QDate::currentDate();
    w->findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker21"))->setDate(QDate(today.year(), today.month(), 1));
    w->findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker22"))->setDate(today);
    click(w.get(), QStringLiteral("ToolButton5"));
    screenshot(w.get(), QStringLiteral("FormSTOREHZB"));
    const int r = rowOf(w->result(), QStringLiteral("GOODSID"), goods);
    if (r < 0)
        return QString();
    QStringList parts;
    for (const char* f : {"MBQTY", "BQTY", "MINQTY", "INQTY", "MOUTQTY", "OUTQTY", "MEQTY", "EQTY"})
        parts << QString::number(w->result()->valueAt(r, QString::fromLatin1(f)).toDouble());
    return parts.join(QLatin1Char('|'));
}

// The vendor or customer picked through the head's button field.
void pickParty(TFormColdStorageBill* w, const QString& code)
{
    whenModal([code](QWidget* d) { pickRow(d, QStringLiteral("CODE"), code); });
    QTest::mouseClick(comboDlg(w, "wwDBComboDlg1")->button(), Qt::LeftButton);
}

void clickEditorButton(QWidget* w, const char* name)
{
    auto* editor = comboDlg(w, name);
    QVERIFY2(editor && editor->isEnabled(), name);
    QTest::mouseClick(editor->button(), Qt::LeftButton);
}

QString printed(TFormColdStorageBill* w, const QString& dir, const QString& name)
{
    const QString pdf = QDir(dir).filePath(name + QStringLiteral(".pdf"));
    previewToPdf(pdf);
    click(w, QStringLiteral("ToolButtonPRINT"));
    keepPdf(pdf, name);
    return pdfText(pdf);
}

void expectPrinted(const QString& text, std::initializer_list<const char*> expected)
{
    for (const char* e : expected)
        QVERIFY2(text.contains(QString::fromUtf8(e)), e);
}
} // namespace

class TestTradeBills : public QObject, DemoAccountSet
{
    Q_OBJECT
    std::unique_ptr<TFrmMain> main;

private slots:
    void initTestCase()
    {
        openDemo();
        RegisterReportWindows();
    }
    void cleanupTestCase()
    {
        main.reset();
        closeDemo();
    }

    // Bought: shrimp per weight and pork per piece onto two slots with a fee line; saved with its
    // totals, posted (the stock is there, the vendor is owed), printed and opened again. Sold:
    // part of the shrimp batch to a customer at its cost; selling more than is left is refused
    // with the server's text.
    void purchaseThenSale()
    {
        MessageRecorder boxes;
        auto in = openWindow<TFormCGRKBILL>(QStringLiteral("FormCGRKBILL"));
        QCOMPARE(in->windowTitle(), QStringLiteral("采购入库单"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(in->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 1);
        QCOMPARE(in->qryMaster->value(QStringLiteral("CLIENTID")).toString(), QStringLiteral("9999"));
        QVERIFY(in->qryMaster->value(QStringLiteral("CODE")).toString().contains(QStringLiteral("RK")));

        clickEditorButton(in.get(), "wwDBComboDlgHuoJia");
        QCOMPARE(boxes.last(), QStringLiteral("先选择供应商"));
        pickParty(in.get(), kVendor);
        QCOMPARE(comboDlg(in.get(), "wwDBComboDlg1")->text(), QStringLiteral("舟山水产有限公司"));

        // shrimp per weight: 4 pieces of 25 at 3.2
        pickGoods(in.get(), QStringLiteral("01.010001"));
        QCOMPARE(in->qryDetail->value(QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("重量"));
        QCOMPARE(in->qryDetail->value(QStringLiteral("JifeiSuanFaName")).toString(), QStringLiteral("按天周期计费"));
        withShelfDialog(in.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot3); });
        const int shrimp = in->qryDetail->recNo();
        QVERIFY(typeCell(in->wwDBGrid1, shrimp, QStringLiteral("DanZhong"), 25));
        QVERIFY(typeCell(in->wwDBGrid1, shrimp, QStringLiteral("UNITQTY"), 4));
        QVERIFY(typeCell(in->wwDBGrid1, shrimp, QStringLiteral("UNITPRICE"), 3.2));
        QCOMPARE(in->qryDetail->valueAt(shrimp, QStringLiteral("AMT")).value<Decimal>().toString(2), QStringLiteral("320.00"));
        // pork per piece: 10 at 18
        click(in.get(), QStringLiteral("ButtonADD"));
        pickGoods(in.get(), QStringLiteral("020001"));
        withShelfDialog(in.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot4); });
        clickEditorButton(in.get(), "wwDBComboDlgGOODSUNIT");
        const int pork = in->qryDetail->recNo();
        QVERIFY(typeCell(in->wwDBGrid1, pork, QStringLiteral("UNITQTY"), 10));
        QVERIFY(typeCell(in->wwDBGrid1, pork, QStringLiteral("UNITPRICE"), 18));
        QCOMPARE(in->qryDetail->valueAt(pork, QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("数量"));
        QCOMPARE(in->qryDetail->valueAt(pork, QStringLiteral("AMT")).value<Decimal>().toString(2), QStringLiteral("180.00"));
        // the new bill's fee line: 2 × 15 of 搬运费
        QVERIFY(typeCell(in->wwDBGrid2, 0, QStringLiteral("ZaFeiDJID"), QStringLiteral("00000002")));
        QVERIFY(typeCell(in->wwDBGrid2, 0, QStringLiteral("UNITPRICE"), 15));
        QVERIFY(typeCell(in->wwDBGrid2, 0, QStringLiteral("UNITQTY"), 2));
        pictures(in.get());

        click(in.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(boxes.texts().size() == 1, qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        const QString inId = in->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT vendorid || ' ' || clientid || ' ' || sumqty || ' ' || sumamt "
                                         "FROM storecgrkm WHERE billid = ?"), {inId}),
                 QStringLiteral("00000001 9999 14.000 530.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT count(*) FROM storecgrkd WHERE billid = ?"), {inId}), QStringLiteral("2"));

        click(in.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(storeidhuojiaid || ':' || clientid || ':' || eqty || ':' || inamount, "
                                         "',' ORDER BY storeidhuojiaid) FROM detailbillflow WHERE billid = ? AND lower(billtable) = 'storecgrkm'"), {inId}),
                 QStringLiteral("0100000003:9999:4.000:320.00,0100000004:9999:10.000:180.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT sum(inamount) FROM vendorbillflow WHERE billid = ? AND vendorid = ?"),
                     {inId, kVendor}),
                 QStringLiteral("530.00"));
        expectPrinted(printed(in.get(), dataDir.path(), QStringLiteral("STORECGRKM")),
                      {"采购入库单", "舟山水产有限公司", "1行-2列-1层", "冻南美白虾", "冻猪后腿肉", "320.00", "180.00",
                       "搬运费", "530.00"});

        // opened again on that bill, as a report row opens it
        TDBOperation engine;
        std::unique_ptr<QWidget> one(engine.OpenFormByName(QStringLiteral("FormCGRKBILL"), inId, 1));
        one->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* again = qobject_cast<TFormCGRKBILL*>(one.get());
        QCOMPARE(again->qryMaster->recordCount(), 1);
        QCOMPARE(again->fcLabel4->text(), QStringLiteral("已记账"));
        QStringList lines = rows(again->qryDetail, {"STORENAME", "GOODSNAME", "PRICETYPENAME", "AMT"});
        lines.sort();
        QCOMPARE(lines, (QStringList{"一号冷冻库(-18℃)   1行-2列-1层|冻南美白虾|重量|320",
                                     "一号冷冻库(-18℃)   1行-2列-2层|冻猪后腿肉|数量|180"}));

        // sold: 3 of the 4 pieces of shrimp, priced per weight at first, the pricing toggled
        auto out = openWindow<TFormXSCKBILL>(QStringLiteral("FormXSCKBILL"));
        QCOMPARE(out->windowTitle(), QStringLiteral("销售出库单"));
        click(out.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(out->qryMaster->value(QStringLiteral("INVOICEDATE")).toDate(), SysInfo.SysDate);
        QCOMPARE(out->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 2);
        pickParty(out.get(), kCustomer);
        QCOMPARE(out->qryMaster->value(QStringLiteral("NEWCLIENTID")).toString(), kCustomer);
        QCOMPARE(comboDlg(out.get(), "wwDBComboDlg1")->text(), QStringLiteral("上海海鲜批发有限公司"));
        QStringList stock;
        withShelfDialog(out.get(), [&stock](QWidget* d) {
            stock = rows(d->findChild<DBGrid*>(QStringLiteral("wwDBGrid1"))->dataset(), {"STOREIDHUOJIAID", "GOODSID", "EQTY"});
            confirmRow(d, QStringLiteral("GOODSID"), kShrimp);
        });
        QVERIFY2(stock.contains(kSlot3 + QStringLiteral("|") + kShrimp + QStringLiteral("|4")), qPrintable(stock.join(',')));
        QCOMPARE(rows(out->qryDetail, {"STOREID", "GOODSNAME", "UNITQTY", "DanZhong", "PRICETYPENAME"}),
                 (QStringList{kSlot3 + QStringLiteral("|冻南美白虾|4|25|重量")}));
        QStringList pricing;
        for (int i = 0; i < 2; ++i) {
            clickEditorButton(out.get(), "wwDBComboDlgGOODSUNIT");
            pricing << out->qryDetail->value(QStringLiteral("PRICETYPE")).toString();
        }
        QCOMPARE(pricing, (QStringList{"0", "1"}));
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 3));
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITPRICE"), 40));
        QCOMPARE(out->qryDetail->valueAt(0, QStringLiteral("AMT")).value<Decimal>().toString(2), QStringLiteral("3000.00"));
        click(out.get(), QStringLiteral("ToolButtonPOST"));
        const QString outId = out->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT sumqty || ' ' || sumamt || ' ' || (SELECT count(*) FROM storexscks s "
                                         "WHERE s.billid = m.billid) FROM storexsckm m WHERE billid = ?"), {outId}),
                 QStringLiteral("3.000 3000.00 0"));
        QCOMPARE(rows(out->qryMaster, {"CLIENTNAME"}).value(out->qryMaster->recNo()), QStringLiteral("自营业务"));
        click(out.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE inoutflag = 1 AND billid = ? AND goodsid = ? "
                                         "AND lower(billtable) = 'storecgrkm'"),
                     {inId, kShrimp}),
                 QStringLiteral("1.000"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT sum(inamount) FROM clientbillflow WHERE billid = ? AND clientid = ? "
                                         "AND lower(billtable) = 'storexsckm'"),
                     {outId, kCustomer}),
                 QStringLiteral("3000.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT cbamt FROM storexsckd WHERE billid = ?"), {outId}), QStringLiteral("240.00"));
        expectPrinted(printed(out.get(), dataDir.path(), QStringLiteral("STOREXSCKM")),
                      {"销售出库单", "上海海鲜批发有限公司", "1行-2列-1层", "冻南美白虾", "重量", "3,000.00"});

        // more than the batch still holds
        click(out.get(), QStringLiteral("ToolButtonNEW"));
        withShelfDialog(out.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("GOODSID"), kShrimp); });
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 2));
        click(out.get(), QStringLiteral("ToolButtonPOST"));
        click(out.get(), QStringLiteral("ToolButton1"));
        QVERIFY2(boxes.last().contains(QStringLiteral("库存不足")) && boxes.last().contains(QStringLiteral("缺少1件")),
                 qPrintable(boxes.last()));
        QCOMPARE(out->qryMaster->value(QStringLiteral("FLAGPOST")).toInt(), 0);
        QCOMPARE(sql(*db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE inoutflag = 1 AND billid = ? AND goodsid = ? "
                                         "AND lower(billtable) = 'storecgrkm'"),
                     {inId, kShrimp}),
                 QStringLiteral("1.000"));
    }

    // The company's own sweet corn, 100 boxes of 15 kg: the stock summary weighs it in tons; a
    // sales line picked from that stock carries the weight per box and is priced per weight; the
    // 60 boxes sold leave 0.6 t. A purchase line takes the goods' last purchase price, never the
    // storage tariff of its goods type.
    void ownStockWeighsAndPrices()
    {
        MessageRecorder boxes;
        QCOMPARE(stockSummaryRow(kCorn), QStringLiteral("0|0|100|1.5|0|0|100|1.5"));

        auto out = openWindow<TFormXSCKBILL>(QStringLiteral("FormXSCKBILL"));
        click(out.get(), QStringLiteral("ToolButtonNEW"));
        pickParty(out.get(), kCustomer);
        withShelfDialog(out.get(), [](QWidget* d) {
            // the corn lies in the cool room, the second store
            d->findChild<QComboBox*>(QStringLiteral("ComboBoxStore"))->setCurrentIndex(1);
            screenshot(d, QStringLiteral("DLGFormSTORELEDGERHUOJIA"));
            confirmRow(d, QStringLiteral("GOODSID"), kCorn);
        });
        QCOMPARE(rows(out->qryDetail, {"STORENAME", "GOODSNAME", "DanZhong", "UNITQTY", "ZongZhong", "PRICETYPENAME"}),
                 (QStringList{QStringLiteral("二号冷藏库(0-4℃)   2行-2列-1层|速冻玉米粒|15|100|1500|重量")}));
        QCOMPARE(cell(out->wwDBGrid1, 0, QStringLiteral("DanZhong")).toDouble(), 15.0);
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 60));
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITPRICE"), 9));
        QCOMPARE(cell(out->wwDBGrid1, 0, QStringLiteral("ZongZhong")).toDouble(), 900.0);
        QCOMPARE(out->qryDetail->valueAt(0, QStringLiteral("AMT")).value<Decimal>().toString(2), QStringLiteral("8100.00"));
        // the footer follows the line before the first save, as it does after
        QTRY_COMPARE(out->wwDBGrid1->footer(QStringLiteral("UNITQTY")), QStringLiteral("60.00"));
        QTRY_COMPARE(out->wwDBGrid1->footer(QStringLiteral("ZongZhong")), QStringLiteral("900.000"));
        pictures(out.get());
        click(out.get(), QStringLiteral("ToolButtonPOST"));
        // the price is money as the amount beside it is
        for (const auto& [field, shown] : {std::pair{"UNITPRICE", "9.00"}, std::pair{"AMT", "8,100.00"}})
            QCOMPARE(cell(out->wwDBGrid1, 0, QString::fromLatin1(field)), QString::fromLatin1(shown));
        // and the head's totals show as the footers do: the amount as money, the pieces with their places
        for (const auto& [editor, shown] : {std::pair{"wwDBEdit6", "8,100.00"}, std::pair{"wwDBEdit4", "60.00"}})
            QCOMPARE(out->findChild<QLineEdit*>(QString::fromLatin1(editor))->text(), QString::fromLatin1(shown));
        screenshot(out.get(), QStringLiteral("FormXSCKBILL-saved"));
        const QString outId = out->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT d.danzhong || ' ' || d.unitqty || ' ' || d.pricetype || ' ' || m.sumamt FROM storexsckd d "
                                         "JOIN storexsckm m USING (billid) WHERE billid = ?"), {outId}),
                 QStringLiteral("15.0000 60.000 1 8100.00"));
        click(out.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT outqty || ' ' || outquantity FROM detailbillflow WHERE billid = ? "
                                         "AND lower(billtable) = 'storexsckm'"), {outId}),
                 QStringLiteral("60.000 900.000"));
        QCOMPARE(stockSummaryRow(kCorn), QStringLiteral("0|0|100|1.5|60|0.9|40|0.6"));
        {
            // a window opened on the bill shows its head totals so at once, not after moving on
            // (whichever bill of the list it opens on)
            auto again = openWindow<TFormXSCKBILL>(QStringLiteral("FormXSCKBILL"));
            const QString shownId = again->qryMaster->value(QStringLiteral("BILLID")).toString();
            QCOMPARE(again->findChild<QLineEdit*>(QStringLiteral("wwDBEdit6"))->text(),
                     sql(*db, QStringLiteral("SELECT to_char(sumamt, 'FM999,999,990.00') FROM storexsckm WHERE billid = ?"), {shownId}));
        }

        // bought again: the price of the last purchase per weight, 8 a kilogram; goods never
        // bought get no price, not their tariff's storage charge
        auto in = openWindow<TFormCGRKBILL>(QStringLiteral("FormCGRKBILL"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        pickParty(in.get(), kVendor);
        pickGoods(in.get(), QStringLiteral("030001"));
        QCOMPARE(rows(in->qryDetail, {"GOODSID", "DanZhong", "PRICETYPENAME", "UNITPRICE"}),
                 (QStringList{kCorn + QStringLiteral("|15|重量|8")}));
        QCOMPARE(cell(in->wwDBGrid1, 0, QStringLiteral("UNITPRICE")), QStringLiteral("8.00"));
        click(in.get(), QStringLiteral("ButtonADD"));
        pickGoods(in.get(), QStringLiteral("020001"));
        const int pork = rowOf(in->qryDetail, QStringLiteral("GOODSID"), kPork);
        QVERIFY(in->qryDetail->valueAt(pork, QStringLiteral("UNITPRICE")).isNull());
        // the tariff's terms still come with the goods
        QCOMPARE(rows(in->qryDetail, {"ZhongLiangDanWei", "DanZhong"}).value(pork), QStringLiteral("公斤|25"));
        click(in.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // A client's pork moved from slot 1 to slot 5: the client chosen in the drop-down brings its
    // flag, both slot picks want the client first, the totals are the pieces and the fee lines,
    // posting forms the new batch with the storage date and tariff of the old.
    void transfer()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormCKDBBILL>(QStringLiteral("FormCKDBBILL"));
        QCOMPARE(w->windowTitle(), QStringLiteral("转仓单"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(w->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 5);
        QCOMPARE(w->qryMaster->value(QStringLiteral("INVOICEDATE")).toDate(), SysInfo.SysDate);
        QVERIFY(w->qryMaster->value(QStringLiteral("CLIENTID")).isNull());
        for (const char* pick : {"wwDBComboDlgHuoJia", "wwDBComboDlgINHuoJia"}) {
            clickEditorButton(w.get(), pick);
            QCOMPARE(boxes.last(), QStringLiteral("先选择客户"));
        }

        QComboBox* clients = w->wwDBLookupComboCLIENT;
        QVERIFY(clients && clients->isEnabled());
        int row = -1;
        for (int r = 0; r < clients->count(); ++r)
            if (clients->itemData(r).toString() == kMeatClient && clients->itemData(r, LookupList::TagRole).toInt() == 1)
                row = r;
        QVERIFY(row >= 0);
        // a change of the choice alone (as the arrow keys make it) brings the client and its flag
        clients->setCurrentIndex(row);
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTID")).toString(), kMeatClient);
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTFLAG")).toInt(), 1);
        QCOMPARE(comboDlg(w.get(), "wwDBComboDlg1")->text(), QStringLiteral("江苏肉联厂"));

        withShelfDialog(w.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), QStringLiteral("0100000001")); });
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 30));
        whenModal([](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot5); });
        clickEditorButton(w.get(), "wwDBComboDlgINHuoJia");
        QCOMPARE(rows(w->qryDetail, {"STORENAME", "GOODSNAME", "UNITQTY", "ZongZhong", "INSTORENAME"}),
                 (QStringList{QStringLiteral("一号冷冻库(-18℃)   1行-1列-1层|冻猪后腿肉|30|750|一号冷冻库(-18℃)   2行-1列-1层")}));
        QVERIFY(typeCell(w->wwDBGrid2, 0, QStringLiteral("ZaFeiDJID"), QStringLiteral("00000002")));
        QVERIFY(typeCell(w->wwDBGrid2, 0, QStringLiteral("UNITQTY"), 3));
        pictures(w.get());

        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY(!clients->isEnabled());
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        // the fee line's amount alone
        QCOMPARE(sql(*db, QStringLiteral("SELECT clientid || ' ' || clientflag || ' ' || sumqty || ' ' || (sumamt > 0 AND "
                                         "sumamt = (SELECT sum(round(s.unitqty * s.unitprice, 2)) FROM storeckdbs s "
                                         "WHERE s.billid = m.billid)) FROM storeckdbm m WHERE billid = ?"), {id}),
                 QStringLiteral("00000002 1 30.000 true"));
        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(storeidhuojiaid || ':' || eqty || ':' || goodsdate::date::text, ',' "
                                         "ORDER BY storeidhuojiaid) FROM detailbillflow WHERE inoutflag = 1 AND clientid = ? "
                                         "AND goodsid = '00000003'"), {kMeatClient}),
                 QStringLiteral("0100000001:50.000:%1,0100000005:30.000:%1").arg(QDate::currentDate().toString(Qt::ISODate)));
        expectPrinted(printed(w.get(), dataDir.path(), QStringLiteral("STORECKDBM")),
                      {"转仓单", "江苏肉联厂", "一号冷冻库", "750.000", "搬运费", "45.00"});

        // opened again, the saved bill names its client, read by key: one client row
        w.reset();
        dm->Lookups->RefreshLookups();
        auto again = openWindow<TFormCKDBBILL>(QStringLiteral("FormCKDBBILL"));
        QVERIFY(again->qryMaster->locate(QStringLiteral("BILLID"), id));
        QCOMPARE(comboDlg(again.get(), "wwDBComboDlg1")->text(), QStringLiteral("江苏肉联厂"));
        QCOMPARE(again->wwDBLookupComboCLIENT->currentData().toString(), kMeatClient);
        QCOMPARE(dm->Lookups->Look_CLIENT->recordCount(), 1);
    }

    // Beyond 200 parties the client combo lists those holding what the user types, asked of the
    // server; the choice brings the client with its flag, and a client beyond the first rows
    // listed shows by its key.
    void longClientListIsSearched()
    {
        const auto clientsGone = withManyClients(*db, *dm);
        MessageRecorder boxes;
        auto w = openWindow<TFormCKDBBILL>(QStringLiteral("FormCKDBBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        QComboBox* clients = w->wwDBLookupComboCLIENT;
        QVERIFY(clients->isEditable());
        QVERIFY(clients->count() <= 201);
        for (const QChar c : QStringLiteral("客户249")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(clients->lineEdit(), &press);
        }
        QCOMPARE(clients->count(), 1);
        QCOMPARE(clients->itemText(0), QStringLiteral("冷库客户249"));
        emit clients->lineEdit()->editingFinished();
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTID")).toString(), QStringLiteral("L249"));
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTFLAG")).toInt(), 1);
        QCOMPARE(comboDlg(w.get(), "wwDBComboDlg1")->text(), QStringLiteral("冷库客户249"));
        // text no client holds changes nothing, and the user is told
        clients->lineEdit()->setText(QStringLiteral("没有这个客户"));
        emit clients->lineEdit()->editingFinished();
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTID")).toString(), QStringLiteral("L249"));
        KV_TRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("没有与“没有这个客户”相符的“客户”，请重新输入。")});

        // a key written by the picker: the combo reads that client by key
        clients->lineEdit()->clear();
        emit clients->lineEdit()->textEdited(QString());
        w->qryMaster->setValue(QStringLiteral("CLIENTID"), QStringLiteral("L250"));
        QCOMPARE(clients->currentText(), QStringLiteral("冷库客户250"));
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // 查找单据 on the sales outbound bill: 客户名称 and 客户编码 are the buyer's (the goods of the
    // demo sales are the company's own, sold to 江苏肉联厂); a search that finds nothing says so.
    void findsSalesByTheBuyer_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("finds");
        QTest::newRow("buyer's name") << "客户名称" << "江苏" << true;
        QTest::newRow("buyer's code") << "客户编码" << kMeatClient << true;
        QTest::newRow("the owner's name is not the buyer's") << "客户名称" << "自营" << false;
        QTest::newRow("a client who bought nothing") << "客户名称" << "绿野" << false;
    }
    void findsSalesByTheBuyer()
    {
        QFETCH(QString, criterion);
        QFETCH(QString, entry);
        QFETCH(bool, finds);
        MessageRecorder boxes;
        auto w = openWindow<TFormXSCKBILL>(QStringLiteral("FormXSCKBILL"));
        w->show();
        whenModal<TDLGFrmFINDBILL>([&](TDLGFrmFINDBILL& d) {
            const auto items = d.ListBox1->findItems(criterion, Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            QTest::mouseClick(d.ListBox1->viewport(), Qt::LeftButton, {},
                              d.ListBox1->visualItemRect(items.first()).center());
            d.PageControl1->currentWidget()->findChild<QLineEdit*>(QStringLiteral("Edit"))->setText(entry);
            QTest::mouseClick(d.ButtonFind, Qt::LeftButton);
        });
        click(w.get(), QStringLiteral("ToolButtonSearch"));
        Dataset* heads = w->qryMaster;
        if (!finds) {
            QCOMPARE(heads->recordCount(), 0);
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有找到符合条件的单据。")});
            return;
        }
        QVERIFY(heads->recordCount() >= 2);
        for (int r = 0; r < heads->recordCount(); ++r)
            QCOMPARE(heads->valueAt(r, QStringLiteral("NEWCLIENTID")).toString(), kMeatClient);
        QCOMPARE(boxes.count(), 0);
    }

    // A purchase inbound and a sales outbound bill that want an invoice (要票 ticked on the
    // head), posted, are what the purchase and the sales invoice register offer for their
    // vendor and customer.
    void invoiceWantedBillsReachTheirRegisters()
    {
        MessageRecorder boxes;
        auto in = openWindow<TFormCGRKBILL>(QStringLiteral("FormCGRKBILL"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        pickParty(in.get(), kVendor);
        pickGoods(in.get(), QStringLiteral("01.010001"));
        withShelfDialog(in.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot3); });
        QVERIFY(typeCell(in->wwDBGrid1, 0, QStringLiteral("DanZhong"), 10));
        QVERIFY(typeCell(in->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 2));
        QVERIFY(typeCell(in->wwDBGrid1, 0, QStringLiteral("UNITPRICE"), 5));
        auto* wanted = in->findChild<QCheckBox*>(QStringLiteral("wwCheckBoxYaoPiao"));
        QVERIFY(wanted && wanted->isEnabled());
        QCOMPARE(wanted->text(), QStringLiteral("要  票："));
        wanted->click();
        click(in.get(), QStringLiteral("ToolButtonPOST"));
        click(in.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        const QString inId = in->qryMaster->value(QStringLiteral("BILLID")).toString();
        const QString inCode = in->qryMaster->value(QStringLiteral("CODE")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT yaopiaoflag || ' ' || flagpost || ' ' || sumamt FROM storecgrkm WHERE billid = ?"), {inId}),
                 QStringLiteral("1 1 100.00"));

        auto out = openWindow<TFormXSCKBILL>(QStringLiteral("FormXSCKBILL"));
        click(out.get(), QStringLiteral("ToolButtonNEW"));
        pickParty(out.get(), kCustomer);
        withShelfDialog(out.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("GOODSID"), kShrimp); });
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 1));
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITPRICE"), 40));
        out->findChild<QCheckBox*>(QStringLiteral("wwCheckBoxYaoPiao"))->click();
        click(out.get(), QStringLiteral("ToolButtonPOST"));
        click(out.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        const QString outId = out->qryMaster->value(QStringLiteral("BILLID")).toString();
        const QString outCode = out->qryMaster->value(QStringLiteral("CODE")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT yaopiaoflag || ' ' || flagpost FROM storexsckm WHERE billid = ?"), {outId}),
                 QStringLiteral("1 1"));

        const struct
        {
            const char* window;
            QString party;
            QString code;
        } registers[] = {{.window = "FormCGFPBILL", .party = kVendor, .code = inCode},
                         {.window = "FormXSFPBILL", .party = kCustomer, .code = outCode}};
        for (const auto& r : registers) {
            auto reg = openWindow<TFormDoubleTableSFK>(QString::fromLatin1(r.window));
            click(reg.get(), QStringLiteral("ToolButtonNEW"));
            whenModal([party = r.party](QWidget* d) { pickRow(d, QStringLiteral("CODE"), party); });
            QTest::mouseClick(comboDlg(reg.get(), "wwDBComboDlg1")->button(), Qt::LeftButton);
            const QStringList offered = rows(reg->qryDetail, {"REBILLCODE"});
            QVERIFY2(offered.contains(r.code), qPrintable(QString::fromLatin1(r.window) + QLatin1Char(':') + offered.join(',')));
            click(reg.get(), QStringLiteral("ToolButtonCANCEL"));
        }
    }

    // 生成材料表 on a transfer takes the fee items of the client's rented-storage contract at
    // the contract's prices, counted on the pieces moved; without a contract it says so, and
    // with nothing left to add it says that, never "生成完毕！".
    void transferMaterialList()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormCKDBBILL>(QStringLiteral("FormCKDBBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        QVERIFY(chooseParty(w->wwDBLookupComboCLIENT, kMeatClient));
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTID")).toString(), kMeatClient);
        withShelfDialog(w.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), QStringLiteral("0100000001")); });
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 6));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(!w->qryMaster->isEditing(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        const QString feeLines = QStringLiteral("SELECT coalesce(string_agg(zafeidjid || ':' || unitprice::float8 || ':' || unitqty::float8, ',' "
                                                "ORDER BY zafeidjid), '') FROM storeckdbs WHERE billid = ?");
        QCOMPARE(sql(*db, feeLines, {id}), QString());

        // the client has no contract yet
        boxes.answer(QMessageBox::Yes);
        click(w.get(), QStringLiteral("ToolButtonDataTo"));
        QCOMPARE(boxes.last(), QStringLiteral("此客户没有租仓合约，不能生成材料表，请先为客户签订租仓合约并记账"));
        QCOMPARE(sql(*db, feeLines, {id}), QString());

        // the client's contract is the demo's rented-storage contract
        const QString contract = sql(*db, QStringLiteral("SELECT billid FROM storezchym WHERE clientid = '00000001'"));
        db->exec(QStringLiteral("UPDATE client SET hetongbillid = ? WHERE clientid = ?"), {contract, kMeatClient});
        const QString expected = sql(*db, QStringLiteral("SELECT string_agg(zafeidjid || ':' || unitprice::float8 || ':6', ',' ORDER BY zafeidjid) "
                                                         "FROM storezchys WHERE billid = ?"),
                                     {contract});
        QCOMPARE(expected, QStringLiteral("00000001:0.4:6,00000002:12:6"));
        const struct
        {
            const char* step;
            const char* answer;
        } runs[] = {{.step = "first", .answer = "生成完毕！"}, {.step = "again", .answer = "没有可以增加的材料，材料表没有改变"}};
        for (const auto& run : runs) {
            boxes.answer(QMessageBox::Yes);
            click(w.get(), QStringLiteral("ToolButtonDataTo"));
            QVERIFY2(boxes.last() == QString::fromUtf8(run.answer), run.step);
            QCOMPARE(sql(*db, feeLines, {id}), expected);
            QCOMPARE(w->qrySDetail->recordCount(), 2);
        }
        db->exec(QStringLiteral("UPDATE client SET hetongbillid = NULL WHERE clientid = ?"), {kMeatClient});
    }

    // The main menu opens each window by its name.
    void theMenuOpensThem_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("purchase") << "N52" << "FormCGRKBILL" << "采购入库单";
        QTest::newRow("sales") << "N65" << "FormXSCKBILL" << "销售出库单";
        QTest::newRow("transfer") << "N61" << "FormCKDBBILL" << "转仓单";
    }
    void theMenuOpensThem()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        MessageRecorder boxes;
        QWidget* form = openFromMenu(main, *dm, *db, item, window);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), caption);
        QVERIFY(qobject_cast<TFormColdStorageBill*>(form)->qryMaster->isOpen());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestTradeBills)
#include "tst_tradebills.moc"
