// The storage contracts and the package-storage bills on the demo account set, driven through
// their named widgets: a rented-storage contract that the loose-storage inbound bill then picks
// with its client and prices, a package-storage contract with its rent, and goods moved in and
// out under it.
#include "billengine/TDBOperation.h"
#include "documents/ColdStorageDriver.h"
#include "documents/DocumentWindows.h"
#include "documents/TFormBCCKBILL.h"
#include "documents/TFormBCHYBILL.h"
#include "documents/TFormBCRKBILL.h"
#include "documents/TFormQGDBILL.h"
#include "documents/TFormZCHYBILL.h"
#include "foundation/TFrmMain.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/WindowDriver.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "foundation/LookupCache.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using namespace TemplateFixture;
using namespace ColdStorageDriver;

namespace {
const QString kMeatPlant = QStringLiteral("00000002");   // 江苏肉联厂, no contract in the demo
const QString kSlot7 = QStringLiteral("0100000007");     // 一号冷冻库 2行-2列-1层
const QString kSlot8 = QStringLiteral("0100000008");     // 一号冷冻库 2行-2列-2层

// Chooses the entry of the head's drop-down list, as a user does.
void chooseInCombo(QWidget* w, const char* name, const QString& text)
{
    auto* combo = child<QComboBox>(w, name);
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, name);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

void setDate(QWidget* w, const char* name, const QDate& date)
{
    child<QDateEdit>(w, name)->setDate(date);
}

// The window opened on one bill, as a report row opens it.
template<class W>
std::unique_ptr<W> reopen(const QString& name, const QString& billId)
{
    TDBOperation engine;
    auto* w = qobject_cast<W*>(engine.OpenFormByName(name, billId, 1));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<W>(w);
}
} // namespace

class TestContracts : public QObject, DemoAccountSet
{
    Q_OBJECT

    // The bill printed through its toolbar button, as text.
    QString print(QWidget* w, const QString& name)
    {
        const QString pdf = dataDir.filePath(name + QStringLiteral(".pdf"));
        previewToPdf(pdf);
        click(w, QStringLiteral("ToolButtonPRINT"));
        keepPdf(pdf, name);
        return pdfText(pdf);
    }

private slots:
    void initTestCase() { openDemo(); }
    void cleanupTestCase() { closeDemo(); }

    // A rented-storage contract for a client without one: tariff lines priced from their
    // category and then by hand, a fee item at its list price and then the contract's; saved
    // (the empty fee line goes), posted (the client's current contract), printed and reopened.
    // A loose-storage inbound bill for that client then picks the contract with the client,
    // copies its fee items and prices its goods by it.
    void rentedStorageContract()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormZCHYBILL>(QStringLiteral("FormZCHYBILL"));
        QCOMPARE(w->windowTitle(), QStringLiteral("租仓合约(零仓)"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        Dataset* head = w->qryMaster;
        QCOMPARE(head->value(QStringLiteral("BILLTYPE")).toInt(), 31);
        QVERIFY(head->value(QStringLiteral("CODE")).toString().contains(QStringLiteral("ZC")));
        QCOMPARE(head->value(QStringLiteral("HeTongBH")), head->value(QStringLiteral("CODE")));
        QCOMPARE(head->value(QStringLiteral("BeginDate")).toDate(), SysInfo.SysDate);
        QCOMPARE(head->value(QStringLiteral("EndDate")).toDate(), SysInfo.SysDate);
        QCOMPARE(w->qryDetail->value(QStringLiteral("GOODSID")).toString(), QStringLiteral("00000001"));

        // the client from the lookup combo; the picker chooses it too and loads no fee items
        chooseInCombo(w.get(), "wwDBLookupClient", QStringLiteral("江苏肉联厂"));
        QCOMPARE(head->value(QStringLiteral("CLIENTID")).toString(), kMeatPlant);
        QCOMPARE(head->value(QStringLiteral("ClientFlag")).toInt(), 1);
        const int feeLines = w->qrySDetail->recordCount();
        pickClient(w.get(), kMeatPlant);
        QCOMPARE(w->qrySDetail->recordCount(), feeLines);
        QCOMPARE(comboDlg(w.get(), "wwDBComboDlg1")->text(), QStringLiteral("江苏肉联厂"));
        setDate(w.get(), "wwDBDateTimeEND", SysInfo.SysDate.addYears(1));
        type(w.get(), "wwDBEdit9", QStringLiteral("HT-JS-01"));

        // tariff line: the category's prices, then the contract's own
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("GoodsTypeDJID"), QStringLiteral("00000002")));
        QCOMPARE(rows(w->qryDetail, {"GoodsTypeDJName", "JifeiSuanFaName", "JiJiaShuLiang", "UNITPRICE", "ChaoQiPrice"}),
                 (QStringList{"肉类冷冻|按月周期计费不足一月按一月计费|按件数|8|0"}));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITPRICE"), 6.5));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("ChaoQiPrice"), 0.5));
        // fee lines: 搬运费 at its list price, then the contract's; an empty one left at the end
        QVERIFY(typeCell(w->wwDBGrid2, 0, QStringLiteral("ZaFeiDJID"), QStringLiteral("00000002")));
        QCOMPARE(rows(w->qrySDetail, {"XuHao", "ZaFeiDJName", "UNITPRICE", "UNIT"}), (QStringList{"1|搬运费|15|吨"}));
        QVERIFY(typeCell(w->wwDBGrid2, 0, QStringLiteral("UNITPRICE"), 10));
        click(w.get(), QStringLiteral("Button4"));
        pictures(w.get());

        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        const QString id = head->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT clientid || ' ' || clientflag || ' ' || hetongbh || ' ' || sumqty || ' ' "
                                         "|| sumamt::float8 || ' ' || enddate - begindate FROM storezchym WHERE billid = ?"),
                     {id}),
                 QStringLiteral("00000002 1 HT-JS-01 1.000 0 ") + QString::number(SysInfo.SysDate.daysTo(SysInfo.SysDate.addYears(1))));
        // the category's terms are shown from the category, not stored on the line
        QCOMPARE(sql(*db, QStringLiteral("SELECT goodstypedjid || ' ' || goodsid || ' ' || unitprice::float8 || ' ' || "
                                         "chaoqiprice::float8 || ' ' || coalesce(jijiashuliang, '-') FROM storezchyd WHERE billid = ?"),
                     {id}),
                 QStringLiteral("00000002 00000001 6.5 0.5 -"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(zafeidjid || ' ' || unitprice::float8, ',') FROM storezchys "
                                         "WHERE billid = ?"), {id}),
                 QStringLiteral("00000002 10"));

        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT hetongbh || ' ' || hetongbillid FROM client WHERE clientid = ?"), {kMeatPlant}),
                 QStringLiteral("HT-JS-01 ") + id);
        QVERIFY(w->toolButton(QStringLiteral("ToolButtonDataTo"))->isVisible());
        click(w.get(), QStringLiteral("ToolButtonDataTo"));
        QCOMPARE(boxes.last(), QStringLiteral("此单据已经记账，不能生成"));

        const QString text = print(w.get(), QStringLiteral("STOREZCHYM"));
        for (const char* expected : {"租仓合约(零仓)", "江苏肉联厂", "HT-JS-01", "肉类冷冻", "按件数", "6.50", "搬运费"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + QStringLiteral(" in ") + text));

        auto one = reopen<TFormZCHYBILL>(QStringLiteral("FormZCHYBILL"), id);
        QCOMPARE(one->qryMaster->recordCount(), 1);
        QCOMPARE(rows(one->qryDetail, {"GoodsTypeDJName", "UNITPRICE"}), (QStringList{"肉类冷冻|6.5"}));
        QCOMPARE(rows(one->qrySDetail, {"ZaFeiDJName", "UNITPRICE"}), (QStringList{"搬运费|10"}));
        QCOMPARE(one->qryMaster->value(QStringLiteral("FLAGPOSTNAME")).toString(), QStringLiteral("已记账"));
        // the vendor of the same key is not shown for the client
        QCOMPARE(one->wwDBLookupClient->currentText(), QStringLiteral("江苏肉联厂"));

        // the loose-storage inbound bill of that client picks the contract and its prices
        dm->Lookups->RefreshLookups();
        auto in = openWindow<TFormQGDBILL>(QStringLiteral("FormQGDBILL"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        pickClient(in.get(), kMeatPlant);
        QCOMPARE(in->qryMaster->value(QStringLiteral("HeTongBH")).toString(), QStringLiteral("HT-JS-01"));
        QCOMPARE(in->qryMaster->value(QStringLiteral("HeTongBILLID")).toString(), id);
        QCOMPARE(rows(in->qrySDetail, {"ZaFeiDJName", "UNITPRICE"}), (QStringList{"搬运费|10"}));
        pickGoods(in.get(), QStringLiteral("020001"));
        QCOMPARE(rows(in->qryDetail, {"GOODSNAME", "UNITPRICE", "ChaoQiPrice"}), (QStringList{"冻猪后腿肉|6.5|0.5"}));
        click(in.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // Beyond 200 parties the contract's client combo lists the clients holding the typed text,
    // asked of the server, and shows the head's party by key and flag: a vendor may carry a
    // client's key.
    void longClientListByKeyAndText()
    {
        db->exec(QStringLiteral("INSERT INTO vendor (vendorid, code, name) VALUES ('L7', 'V-L7', '同号供应商')"));
        const auto vendorGone = qScopeGuard([this] { db->exec(QStringLiteral("DELETE FROM vendor WHERE vendorid = 'L7'")); });
        const auto clientsGone = withManyClients(*db, *dm);
        MessageRecorder boxes;
        auto w = openWindow<TFormZCHYBILL>(QStringLiteral("FormZCHYBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        QComboBox* clients = w->wwDBLookupClient;
        QVERIFY(clients->isEditable());
        QVERIFY(clients->count() <= 200);
        Dataset* head = w->qryMaster;
        for (int flag : {1, 0}) {
            head->setValue(QStringLiteral("ClientFlag"), flag);
            head->setValue(QStringLiteral("CLIENTID"), QStringLiteral("L7"));
            QCOMPARE(clients->currentText(), flag ? QStringLiteral("冷库客户7") : QStringLiteral("同号供应商"));
        }
        clients->lineEdit()->setText(QStringLiteral("客户249"));
        emit clients->lineEdit()->textEdited(clients->lineEdit()->text());
        QCOMPARE(clients->count(), 1);
        emit clients->lineEdit()->editingFinished();
        QCOMPARE(head->value(QStringLiteral("CLIENTID")).toString(), QStringLiteral("L249"));
        QCOMPARE(head->value(QStringLiteral("ClientFlag")).toInt(), 1);
        // a client renamed and saved elsewhere: the client window makes the list read it again
        db->exec(QStringLiteral("UPDATE client SET name = '改名客户249' WHERE clientid = 'L249'"));
        dm->Lookups->Reload(dm->Lookups->LOOK_VIEWCLIENT);
        QCOMPARE(clients->currentText(), QStringLiteral("改名客户249"));
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // The contract amounts: the monthly rent, and the rent for each 30 of the whole days
    // between the dates (either way round), unrounded; they follow every edit at once.
    void contractAmounts_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<double>("total");
        QTest::newRow("90 days") << QDate(2024, 3, 1) << QDate(2024, 5, 30) << 1500.0;
        QTest::newRow("91 days") << QDate(2024, 3, 1) << QDate(2024, 5, 31) << 500.0 * 91 / 30;
        QTest::newRow("end before begin") << QDate(2024, 5, 30) << QDate(2024, 3, 1) << 1500.0;
        QTest::newRow("one day") << QDate(2024, 3, 1) << QDate(2024, 3, 2) << 500.0 / 30;
    }
    void contractAmounts()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(double, total);
        MessageRecorder boxes;
        auto w = openWindow<TFormBCHYBILL>(QStringLiteral("FormBCHYBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        setDate(w.get(), "wwDBDateTimeBegin", begin);
        setDate(w.get(), "wwDBDateTimeEND", end);
        type(w.get(), "wwDBEdit4", QStringLiteral("40"));
        type(w.get(), "wwDBEdit8", QStringLiteral("10"));
        QCOMPARE(w->qryMaster->fieldByName(QStringLiteral("YueZuAMT")).asFloat(), 400.0);
        type(w.get(), "wwDBEdit8", QStringLiteral("12.5"));   // a later price change reaches both
        QCOMPARE(w->qryMaster->fieldByName(QStringLiteral("YueZuAMT")).asFloat(), 500.0);
        QCOMPARE(w->qryMaster->fieldByName(QStringLiteral("ZongAMT")).asFloat(), total);
        QCOMPARE(child<QLineEdit>(w.get(), "wwDBEdit6")->text().toDouble(), 500.0);
        QVERIFY(!child<QLineEdit>(w.get(), "wwDBEdit7")->isEnabled());
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    }

    // A package-storage contract over two slots, saved with its total, posted and printed;
    // then goods brought onto one of its slots under it, with its fee items, and taken out again.
    void packageStorage()
    {
        MessageRecorder boxes;
        auto c = openWindow<TFormBCHYBILL>(QStringLiteral("FormBCHYBILL"));
        QCOMPARE(c->windowTitle(), QStringLiteral("包仓合约"));
        click(c.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(c->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 31);
        QVERIFY(c->qryMaster->value(QStringLiteral("CODE")).toString().contains(QStringLiteral("BY")));
        QTest::mouseClick(c->wwDBComboDlgHuoJia->button(), Qt::LeftButton);
        QCOMPARE(boxes.last(), QStringLiteral("先选择客户"));
        pickClient(c.get(), kMeatPlant);
        chooseInCombo(c.get(), "wwDBComboBox3", QStringLiteral("包面积"));
        type(c.get(), "wwDBEdit8", QStringLiteral("12.5"));
        type(c.get(), "wwDBEdit4", QStringLiteral("40"));
        setDate(c.get(), "wwDBDateTimeEND", SysInfo.SysDate.addDays(90));
        type(c.get(), "wwDBEdit9", QStringLiteral("BC-JS-01"));
        withShelfDialog(c.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot7); });
        click(c.get(), QStringLiteral("ButtonADD"));
        withShelfDialog(c.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot8); });
        QVERIFY(typeCell(c->wwDBGrid2, 0, QStringLiteral("ZaFeiDJID"), QStringLiteral("00000004")));
        QCOMPARE(rows(c->qrySDetail, {"ZaFeiDJName", "UNITPRICE"}), (QStringList{"包装费|50"}));
        QVERIFY(typeCell(c->wwDBGrid2, 0, QStringLiteral("UNITPRICE"), 45));
        pictures(c.get());
        click(c.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(boxes.texts().size() == 1, qPrintable(boxes.texts().join(QLatin1Char(124))));
        const QString contractId = c->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT zucangtype || ' ' || sumqty || ' ' || sumamt::float8 || ' ' || hetongbh "
                                         "FROM storebchym WHERE billid = ?"), {contractId}),
                 QStringLiteral("2 2.000 1500 BC-JS-01"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(storeid, ',' ORDER BY storeid) FROM storebchyd WHERE billid = ?"),
                     {contractId}),
                 kSlot7 + QStringLiteral(",") + kSlot8);
        click(c.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        const QString contractText = print(c.get(), QStringLiteral("STOREBCHYM"));
        for (const char* expected : {"包仓合约", "江苏肉联厂", "BC-JS-01", "包面积", "1,500.00", "2行-2列-1层", "包装费"})
            QVERIFY2(contractText.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + QStringLiteral(" in ") + contractText));
        auto one = reopen<TFormBCHYBILL>(QStringLiteral("FormBCHYBILL"), contractId);
        QCOMPARE(one->qryMaster->recordCount(), 1);
        QCOMPARE(one->qryMaster->fieldByName(QStringLiteral("ZongAMT")).asFloat(), 1500.0);
        QCOMPARE(one->qryDetail->recordCount(), 2);

        // a rented-storage contract under the same key, whose prices package storage must not take
        db->exec(QStringLiteral("INSERT INTO storezchym (billid, code, billtype, clientid) SELECT ?, 'ZC-CLASH', 31, "
                                "'00000001' WHERE NOT EXISTS (SELECT 1 FROM storezchym WHERE billid = ?)"),
                 {contractId, contractId});
        db->exec(QStringLiteral("INSERT INTO storezchyd (itemno, billid, goodstypedjid, unitprice, chaoqiprice, goodsid) "
                                "SELECT 'CLASH001', billid, '00000002', 99, 0, '00000001' FROM storezchym "
                                "WHERE billid = ? AND code = 'ZC-CLASH'"), {contractId});
        // a contract that ends the day after tomorrow is not offered
        db->exec(QStringLiteral("INSERT INTO storebchym (billid, code, billtype, billdate, yyyymm, clientid, begindate, "
                                "enddate, hetongbh, flagpost) VALUES ('SOON0001', 'BY-SOON', 31, current_date, kv_period(), "
                                "'00000001', current_date, current_date + 2, 'BC-SOON', 1)"));

        // inbound under the contract: its fee items, its slots, the goods' tariff
        auto in = openWindow<TFormBCRKBILL>(QStringLiteral("FormBCRKBILL"));
        QCOMPARE(in->windowTitle(), QStringLiteral("包仓入库单"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(in->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 32);
        QStringList offered;
        whenModal([&offered](QWidget* d) {
            offered = rows(d->findChild<DBGrid*>(QStringLiteral("wwDBGrid1"))->dataset(), {"HeTongBH"});
            pickRow(d, QStringLiteral("HeTongBH"), QStringLiteral("BC-JS-01"));
        });
        QTest::mouseClick(comboDlg(in.get(), "wwDBComboDlg1")->button(), Qt::LeftButton);
        QVERIFY(offered.contains(QStringLiteral("BC-JS-01")));
        QVERIFY(!offered.contains(QStringLiteral("BC-SOON")));
        QCOMPARE(in->qryMaster->value(QStringLiteral("HeTongBILLID")).toString(), contractId);
        QCOMPARE(rows(in->qrySDetail, {"ZaFeiDJName", "UNITPRICE"}), (QStringList{"包装费|45"}));
        pickGoods(in.get(), QStringLiteral("020001"));
        QStringList shelves;
        withShelfDialog(in.get(), [&shelves](QWidget* d) {
            shelves = rows(d->findChild<DBGrid*>(QStringLiteral("wwDBGrid1"))->dataset(), {"STOREIDHUOJIAID"});
            confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot7);
        });
        QCOMPARE(shelves, (QStringList{kSlot7, kSlot8}));
        QVERIFY(typeCell(in->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 10));
        QVERIFY(typeCell(in->wwDBGrid2, 0, QStringLiteral("UNITQTY"), 2));
        QCOMPARE(rows(in->qryDetail, {"STOREID", "GOODSNAME", "UNITQTY", "JifeiSuanFa", "UNITPRICE", "ZongZhong"}),
                 (QStringList{kSlot7 + QStringLiteral("|冻猪后腿肉|10|3|8|250")}));
        pictures(in.get());
        click(in.get(), QStringLiteral("ToolButtonPOST"));
        click(in.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        const QString inId = in->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT sumqty || ' ' || sumamt || ' ' || hetongbh FROM storebcrkm WHERE billid = ?"),
                     {inId}),
                 QStringLiteral("10.000 90.00 BC-JS-01"));
        const QString inText = print(in.get(), QStringLiteral("STOREBCRKM"));
        for (const char* expected : {"包仓入库单", "江苏肉联厂", "BC-JS-01", "2行-2列-1层", "冻猪后腿肉", "包装费", "90.00"})
            QVERIFY2(inText.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(reopen<TFormBCRKBILL>(QStringLiteral("FormBCRKBILL"), inId)->qryDetail->recordCount(), 1);

        // outbound: a line from the client's stock on the slot, the contract's fee items
        auto out = openWindow<TFormBCCKBILL>(QStringLiteral("FormBCCKBILL"));
        QCOMPARE(out->windowTitle(), QStringLiteral("包仓出库单"));
        click(out.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(out->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 33);
        QCOMPARE(out->qryMaster->value(QStringLiteral("INVOICEDATE")).toDate(), SysInfo.SysDate);
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("HeTongBH"), QStringLiteral("BC-JS-01")); });
        QTest::mouseClick(comboDlg(out.get(), "wwDBComboDlg1")->button(), Qt::LeftButton);
        QCOMPARE(rows(out->qrySDetail, {"ZaFeiDJName", "UNITPRICE"}), (QStringList{"包装费|45"}));
        withShelfDialog(out.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot7); });
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 4));
        QCOMPARE(rows(out->qryDetail, {"STOREID", "GOODSNAME", "UNITQTY", "UNITPRICE"}),
                 (QStringList{kSlot7 + QStringLiteral("|冻猪后腿肉|4|8")}));
        QVERIFY(typeCell(out->wwDBGrid2, 0, QStringLiteral("UNITQTY"), 1));
        click(out.get(), QStringLiteral("ToolButtonPOST"));
        click(out.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        const QString outId = out->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT sumqty || ' ' || sumamt FROM storebcckm WHERE billid = ?"), {outId}),
                 QStringLiteral("4.000 45.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT sum(eqty) FROM detailbillflow WHERE inoutflag = 1 AND clientid = ? "
                                         "AND storeidhuojiaid = ?"), {kMeatPlant, kSlot7}),
                 QStringLiteral("6.000"));
        const QString outText = print(out.get(), QStringLiteral("STOREBCCKM"));
        for (const char* expected : {"包仓出库单", "江苏肉联厂", "2行-2列-1层", "冻猪后腿肉", "45.00"})
            QVERIFY2(outText.contains(QString::fromUtf8(expected)), expected);
    }

    // The main menu opens each window by its name.
    void theMenuOpensEachWindow()
    {
        MessageRecorder boxes;
        std::unique_ptr<TFrmMain> main;
        TSystemInfo login = SysInfo;
        login.UserID = QStringLiteral("0001");
        showMainWindow(main, *dm, *db, login);
        const struct
        {
            const char* item;
            const char* window;
            const char* caption;
        } items[] = {{"N43", "FormZCHYBILL", "租仓合约(零仓)"},
                     {"N16", "FormBCHYBILL", "包仓合约"},
                     {"N36", "FormBCRKBILL", "包仓入库单"},
                     {"N40", "FormBCCKBILL", "包仓出库单"}};
        for (const auto& item : items) {
            main->MenuItem(QString::fromLatin1(item.item))->trigger();
            QWidget* opened = nullptr;
            for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
                if (sub->widget() && sub->widget()->objectName() == QLatin1String(item.window))
                    opened = sub->widget();
            QVERIFY2(opened, item.window);
            QCOMPARE(opened->windowTitle(), QString::fromUtf8(item.caption));
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        main.reset();
        settle();
    }

    // "生成材料表" on a saved contract: the server adds the fee items the contract lacks at
    // their list prices and the fee lines show them; a second run adds nothing and says so; when the
    // server call fails the window says so and the lines stay as they were.
    void materialList()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormZCHYBILL>(QStringLiteral("FormZCHYBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        chooseInCombo(w.get(), "wwDBLookupClient", QStringLiteral("江苏肉联厂"));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        const QString feeItems = sql(*db, QStringLiteral("SELECT count(*) FROM zafeidj"));
        const QString stored = QStringLiteral("SELECT count(*) FROM storezchys WHERE billid = ?");
        QVERIFY(feeItems.toInt() > 0);

        const struct
        {
            const char* step;
            const char* sqlBefore;
            const char* answer;
        } runs[] = {{"first run", nullptr, "生成完毕！"},
                    {"second run", nullptr, "没有可以增加的材料，材料表没有改变"},
                    {"server fails", "ALTER FUNCTION creat_qgd(text) RENAME TO creat_qgd_gone", "生成失败！"}};
        for (const auto& run : runs) {
            if (run.sqlBefore)
                db->exec(QString::fromLatin1(run.sqlBefore));
            boxes.answer(QMessageBox::Yes);
            click(w.get(), QStringLiteral("ToolButtonDataTo"));
            QVERIFY2(boxes.last() == QString::fromUtf8(run.answer), run.step);
            QCOMPARE(sql(*db, stored, {id}), feeItems);
            QCOMPARE(QString::number(w->qrySDetail->recordCount()), feeItems);
        }
        db->exec(QStringLiteral("ALTER FUNCTION creat_qgd_gone(text) RENAME TO creat_qgd"));
        QCOMPARE(boxes.boxes().at(0).text, QStringLiteral("生成此") + w->qryMaster->value(QStringLiteral("CODE")).toString()
                                                + QStringLiteral("单据的材料表吗？"));
    }
};

QTEST_MAIN(TestContracts)
#include "tst_contracts.moc"
