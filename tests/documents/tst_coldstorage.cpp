// The loose-storage inbound and outbound bills on the demo account set, driven through their
// named widgets: the whole story of goods stored on shelf slots and taken out again, and the
// behaviour of the handler set the cold-storage windows share.
#include "billengine/TDBOperation.h"
#include "documents/ColdStorageDriver.h"
#include "documents/DocumentWindows.h"
#include "documents/TFormQGDBILL.h"
#include "documents/TFormQTCKBILL.h"
#include "foundation/LookupCache.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/WindowDriver.h"
#include "masterdata/ShelfDialogs.h"
#include "support/MessageRecorder.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QtTest>

using namespace TemplateFixture;
using namespace ColdStorageDriver;

namespace {
const QString kClient = QStringLiteral("00000001");   // 上海海鲜批发有限公司, contract HT-2024-001
const QString kShrimp = QStringLiteral("00000001");   // 冻南美白虾, tariff 水产冷冻 (by the day)
const QString kPork = QStringLiteral("00000003");     // 冻猪后腿肉, tariff 肉类冷冻 (by the month)
const QString kSlot3 = QStringLiteral("0100000003");  // 一号冷冻库 1行-2列-1层
const QString kSlot4 = QStringLiteral("0100000004");  // 一号冷冻库 1行-2列-2层
} // namespace

class TestColdStorage : public QObject, DemoAccountSet
{
    Q_OBJECT

private slots:
    void initTestCase() { openDemo(); }
    void cleanupTestCase() { closeDemo(); }

    // What a new user meets first, before any bill is saved: a window without a bill shows
    // no dates; a goods line shows the goods' code and its storage day; the footers follow
    // the cells as they are typed (pieces and weight with the account set's places, the fee
    // amounts in cents); a word typed as a number is refused in Chinese, naming the column,
    // and the line keeps its value.
    void firstImpressions()
    {
        MessageRecorder boxes;
        auto empty = openWindow<TFormQTCKBILL>(QStringLiteral("FormQTCKBILL"));
        QVERIFY(empty->qryMaster->isEmpty());   // the demo has no outbound bill
        for (const char* name : {"wwDBDateTimePicker1", "wwDBDateTimePickerVOICEDATE"})
            QCOMPARE(child<QDateTimeEdit>(empty.get(), name)->text().trimmed(), QString());
        empty->resize(1280, 760);
        screenshot(empty.get(), QStringLiteral("empty-bill"));

        auto in = openWindow<TFormQGDBILL>(QStringLiteral("FormQGDBILL"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(child<QDateTimeEdit>(in.get(), "wwDBDateTimePicker1")->date(), SysInfo.SysDate);
        pickClient(in.get(), kClient);
        pickGoods(in.get(), QStringLiteral("01.010001"));
        const int line = in->qryDetail->recNo();
        QCOMPARE(cell(in->wwDBGrid1, line, QStringLiteral("GOODSID")), QStringLiteral("01.010001"));
        QCOMPARE(cell(in->wwDBGrid1, line, QStringLiteral("GoodsDate")), SysInfo.SysDate.toString(Qt::ISODate));

        struct Typed
        {
            DBGrid* grid;
            int row;
            const char* field;
            QVariant value;
            const char* footerField;
            const char* footer;
        };
        const int loading = rowOf(in->qrySDetail, QStringLiteral("ZaFeiDJID"), QStringLiteral("00000001"));   // 0.4 each
        for (const Typed& t : {Typed{in->wwDBGrid1, line, "UNITQTY", 50, "UNITQTY", "50.00"},
                               Typed{in->wwDBGrid1, line, "UNITQTY", 1200, "ZongZhong", "12,000.000"},
                               Typed{in->wwDBGrid2, loading, "UNITQTY", 80, "AMT", "32.00"}}) {
            QVERIFY(typeCell(t.grid, t.row, QString::fromLatin1(t.field), t.value));
            KV_TRY_COMPARE(t.grid->footer(QString::fromLatin1(t.footerField)), QString::fromUtf8(t.footer));
        }

        in->resize(1280, 760);
        screenshot(in.get(), QStringLiteral("bill-mid-entry"));
        QVERIFY(!typeCell(in->wwDBGrid1, line, QStringLiteral("UNITQTY"), QStringLiteral("abc")));
        QCOMPARE(boxes.last(), QStringLiteral("“abc”不是有效的数字，请重新输入“件数”。"));
        QCOMPARE(in->qryDetail->valueAt(line, QStringLiteral("UNITQTY")).value<Decimal>().toString(), QStringLiteral("1200"));
        click(in.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // Inbound bill with two goods on two slots and the contract's fee lines, saved, posted and
    // printed; the stock-by-slot list shows them; an outbound bill takes one batch with the
    // tariff it came in with; the slot shows what is left; taking more is refused by the
    // server; the inbound bill cannot be un-posted once stock from it has gone out.
    void storyOnShelfSlots()
    {
        MessageRecorder boxes;
        auto in = openWindow<TFormQGDBILL>(QStringLiteral("FormQGDBILL"));
        QCOMPARE(in->windowTitle(), QStringLiteral("入库单(零仓)"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(in->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 201);
        QVERIFY(in->qryMaster->value(QStringLiteral("CODE")).toString().contains(QStringLiteral("QG")));

        pickClient(in.get(), kClient);
        QCOMPARE(in->qryMaster->value(QStringLiteral("HeTongBH")).toString(), QStringLiteral("HT-2024-001"));
        QCOMPARE(comboDlg(in.get(), "wwDBComboDlg1")->text(), QStringLiteral("上海海鲜批发有限公司"));
        // the new bill's empty fee line made way for the contract's fee items at its prices
        QCOMPARE(rows(in->qrySDetail, {"ZaFeiDJName", "UNITPRICE"}), (QStringList{"装卸费|0.4", "搬运费|12"}));

        // shrimp on slot 3, pork on slot 4: each line gets its goods' tariff at the contract's price
        pickGoods(in.get(), QStringLiteral("01.010001"));
        withShelfDialog(in.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot3); });
        QVERIFY(typeCell(in->wwDBGrid1, in->qryDetail->recNo(), QStringLiteral("UNITQTY"), 50));
        const int shrimpRow = in->qryDetail->recNo();
        click(in.get(), QStringLiteral("ButtonADD"));
        // "增加明细" inserts the new line before the current one, and the grid's cursor is on it,
        // so what is typed next goes into the new line
        QCOMPARE(in->qryDetail->recNo(), shrimpRow);
        QCOMPARE(in->wwDBGrid1->currentIndex().row(), in->qryDetail->recNo());
        QCOMPARE(in->qryDetail->value(QStringLiteral("GOODSID")).toString(), QString());
        QCOMPARE(in->qryDetail->valueAt(shrimpRow + 1, QStringLiteral("UNITQTY")).toString(), QStringLiteral("50"));
        pickGoods(in.get(), QStringLiteral("020001"));
        withShelfDialog(in.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot4); });
        QVERIFY(typeCell(in->wwDBGrid1, in->qryDetail->recNo(), QStringLiteral("UNITQTY"), 30));
        QVERIFY(typeCell(in->wwDBGrid2, rowOf(in->qrySDetail, QStringLiteral("ZaFeiDJID"), QStringLiteral("00000002")),
                         QStringLiteral("UNITQTY"), 2));
        QVERIFY(typeCell(in->wwDBGrid2, rowOf(in->qrySDetail, QStringLiteral("ZaFeiDJID"), QStringLiteral("00000001")),
                         QStringLiteral("UNITQTY"), 80));
        const QStringList lineColumns{"STORENAME", "GOODSNAME", "UNITQTY", "JifeiSuanFaName", "UNITPRICE", "ZongZhong"};
        const QStringList inLines{"一号冷冻库(-18℃)   1行-2列-1层|冻南美白虾|50|按天周期计费|0.015|500",
                                  "一号冷冻库(-18℃)   1行-2列-2层|冻猪后腿肉|30|按月周期计费不足一月按一月计费|7.5|750"};
        QStringList shown = rows(in->qryDetail, lineColumns);
        shown.removeAll(QStringLiteral("|||||0"));   // the new bill's first line, left without goods
        shown.sort();   // "增加明细" inserts at the cursor
        QCOMPARE(shown, inLines);
        // the storage prices with the places of their column: two, and the third one has
        QStringList prices{cell(in->wwDBGrid1, shrimpRow + 1, QStringLiteral("UNITPRICE")),
                           cell(in->wwDBGrid1, shrimpRow, QStringLiteral("UNITPRICE"))};
        QCOMPARE(prices, (QStringList{"0.015", "7.500"}));
        pictures(in.get());

        click(in.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        const QString inId = in->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT clientid || ' ' || hetongbh || ' ' || sumqty || ' ' || sumamt "
                                         "FROM storeqgdm WHERE billid = ?"), {inId}),
                 QStringLiteral("00000001 HT-2024-001 80.000 56.00"));
        shown = rows(in->qryDetail, lineColumns);
        shown.sort();
        QCOMPARE(shown, inLines);
        QCOMPARE(comboDlg(in.get(), "wwDBComboDlg1")->isEnabled(), false);

        click(in.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(in->fcLabel4->text(), QStringLiteral("已记账"));

        const QString inPdf = dataDir.filePath(QStringLiteral("in.pdf"));
        // the print dialog offers the PDF under the bill's caption and number
        QString offered;
        previewToPdf(inPdf, [&offered](QPrintPreviewDialog* preview) { offered = preview->printer()->docName(); });
        click(in.get(), QStringLiteral("ToolButtonPRINT"));
        QCOMPARE(offered, in->windowTitle() + QLatin1Char('_') + in->qryMaster->value(QStringLiteral("CODE")).toString());
        const QString inText = pdfText(inPdf);
        keepPdf(inPdf, QStringLiteral("STOREQGDM"));
        // (a slot's shelf code may go on the next line after its store's name); the sizes stay
        // readable, and the total weight stands beside the total pieces
        for (const char* expected : {"入库单(零仓)", "上海海鲜批发有限公司", "HT-2024-001", "行-2列-1层", "行-2列-2层",
                                     "冻南美白虾", "冻猪后腿肉", "按天周期计费", "装卸费", "搬运费", "56.00",
                                     "25公斤/件", "80.00 1,250.000"})
            QVERIFY2(inText.contains(QString::fromUtf8(expected)), expected);

        // The shrimp's tariff category changes later: its stock keeps the tariff it came in with.
        db->exec(QStringLiteral("UPDATE goods SET goodstypedjid = '00000004' WHERE goodsid = ?"), {kShrimp});
        dm->Lookups->RefreshLookups();

        auto out = openWindow<TFormQTCKBILL>(QStringLiteral("FormQTCKBILL"));
        click(out.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(out->qryMaster->value(QStringLiteral("INVOICEDATE")).toDate(), SysInfo.SysDate);
        pickClient(out.get(), kClient);
        QStringList stock;
        withShelfDialog(out.get(), [&stock](QWidget* d) {
            auto* list = d->findChild<DBGrid*>(QStringLiteral("wwDBGrid1"))->dataset();
            stock = rows(list, {"STORENAME", "GOODSNAME", "EQTY"});
            confirmRow(d, QStringLiteral("GOODSID"), kShrimp);
        });
        QCOMPARE(stock, (QStringList{"一号冷冻库(-18℃)   1行-2列-1层|冻南美白虾|50", "一号冷冻库(-18℃)   1行-2列-2层|冻猪后腿肉|30"}));
        const QString batch = sql(*db, QStringLiteral("SELECT f.id::text FROM detailbillflow f JOIN storeqgdd d ON "
                                                      "d.itemno = f.itemno WHERE f.billid = ? AND d.goodsid = ?"),
                                  {inId, kShrimp});
        QCOMPARE(rows(out->qryDetail, {"STOREID", "BATCHREFID", "GOODSNAME", "UNITQTY", "JifeiSuanFa", "UNITPRICE"}),
                 (QStringList{kSlot3 + QStringLiteral("|") + batch + QStringLiteral("|冻南美白虾|50|1|0.015")}));
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 20));
        QVERIFY(typeCell(out->wwDBGrid2, rowOf(out->qrySDetail, QStringLiteral("ZaFeiDJID"), QStringLiteral("00000001")),
                         QStringLiteral("UNITQTY"), 20));
        pictures(out.get());
        click(out.get(), QStringLiteral("ToolButtonPOST"));
        // the list says what the bill waits for
        QCOMPARE(out->qryMaster->value(QStringLiteral("FLAGPOSTNAME")).toString(), QStringLiteral("未记账"));
        click(out.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(out->qryMaster->value(QStringLiteral("FLAGPOSTNAME")).toString(), QStringLiteral("已记账"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT sumqty || ' ' || sumamt || ' ' || billtype FROM storeqtckm WHERE billid = ?"),
                     {out->qryMaster->value(QStringLiteral("BILLID"))}),
                 QStringLiteral("20.000 8.00 202"));

        const QString outPdf = dataDir.filePath(QStringLiteral("out.pdf"));
        previewToPdf(outPdf);
        click(out.get(), QStringLiteral("ToolButtonPRINT"));
        const QString outText = pdfText(outPdf);
        keepPdf(outPdf, QStringLiteral("STOREQTCKM"));
        for (const char* expected : {"出库单(零仓)", "上海海鲜批发有限公司", "行-2列-1层", "冻南美白虾", "装卸费", "8.00", "20.00 200.000"})
            QVERIFY2(outText.contains(QString::fromUtf8(expected)), expected);

        // more than the slot still holds
        click(out.get(), QStringLiteral("ToolButtonNEW"));
        pickClient(out.get(), kClient);
        withShelfDialog(out.get(), [&stock](QWidget* d) {
            auto* list = d->findChild<DBGrid*>(QStringLiteral("wwDBGrid1"))->dataset();
            stock = rows(list, {"STORENAME", "GOODSNAME", "EQTY"});
            confirmRow(d, QStringLiteral("GOODSID"), kShrimp);
        });
        QCOMPARE(stock.value(0), QStringLiteral("一号冷冻库(-18℃)   1行-2列-1层|冻南美白虾|30"));
        QVERIFY(typeCell(out->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 40));
        click(out.get(), QStringLiteral("ToolButtonPOST"));
        click(out.get(), QStringLiteral("ToolButton1"));
        QVERIFY2(boxes.last().contains(QStringLiteral("库存不足")) && boxes.last().contains(QStringLiteral("缺少10件")),
                 qPrintable(boxes.last()));
        QCOMPARE(out->qryMaster->value(QStringLiteral("FLAGPOST")).toInt(), 0);
        QCOMPARE(sql(*db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE id = ?::bigint"), {batch}), QStringLiteral("30.000"));

        click(in.get(), QStringLiteral("ToolButton2"));
        QVERIFY2(boxes.last().contains(QStringLiteral("不能取消记帐")), qPrintable(boxes.last()));
        QCOMPARE(sql(*db, QStringLiteral("SELECT flagpost FROM storeqgdm WHERE billid = ?"), {inId}), QStringLiteral("1"));

        // opened on the one bill (as a report row opens it), the window shows it alone
        TDBOperation engine;
        std::unique_ptr<QWidget> one(engine.OpenFormByName(QStringLiteral("FormQGDBILL"), inId, 1));
        one->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* bill = qobject_cast<TFormQGDBILL*>(one.get());
        QCOMPARE(bill->qryMaster->recordCount(), 1);
        QCOMPARE((QList<int>{bill->qryDetail->recordCount(), bill->qrySDetail->recordCount()}), (QList<int>{2, 2}));
    }

    // The shared handlers on a bill of a client without contract: the shelf editor wants a
    // client first, fee amounts round at 0.49, fee lines without a fee item go wherever they
    // are, a failed save writes neither the bill nor its totals and keeps every edit, a posted
    // bill is not posted twice, and closing with unsaved edits asks first.
    void handlerSet()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormQGDBILL>(QStringLiteral("FormQGDBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        QTest::mouseClick(w->wwDBComboDlgHuoJia->button(), Qt::LeftButton);
        QCOMPARE(boxes.last(), QStringLiteral("先选择客户"));
        pickClient(w.get(), QStringLiteral("00000002"));
        QCOMPARE(w->qrySDetail->recordCount(), 0);   // no contract, no fee items

        pickGoods(w.get(), QStringLiteral("020002"));
        withShelfDialog(w.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), QStringLiteral("0100000007")); });
        // beyond the column: refused where typed, and failing the save where it got in otherwise
        QVERIFY(!typeCell(w->wwDBGrid1, w->qryDetail->recNo(), QStringLiteral("UNITQTY"), 1e16));
        w->qryDetail->edit();
        w->qryDetail->setValue(QStringLiteral("UNITQTY"), 1e16);
        // fee lines: empty, 装卸费 at 0.12495 × 1, empty, 搬运费 at 0.12995 × -1, empty
        struct Fee
        {
            const char* item;
            double price;
            int qty;
        };
        for (const Fee& f : {Fee{nullptr, 0, 0}, Fee{"00000001", 0.12495, 1}, Fee{nullptr, 0, 0},
                             Fee{"00000002", 0.12995, -1}, Fee{nullptr, 0, 0}}) {
            click(w.get(), QStringLiteral("Button4"));
            const int row = w->qrySDetail->recNo();
            if (!f.item)
                continue;
            QVERIFY(typeCell(w->wwDBGrid2, row, QStringLiteral("ZaFeiDJID"), QString::fromLatin1(f.item)));
            QVERIFY(typeCell(w->wwDBGrid2, row, QStringLiteral("UNITPRICE"), f.price));
            QVERIFY(typeCell(w->wwDBGrid2, row, QStringLiteral("UNITQTY"), f.qty));
        }
        QCOMPARE(rows(w->qrySDetail, {"ZaFeiDJName", "AMT"}),
                 (QStringList{"|0", "装卸费|0.13", "|0", "搬运费|-0.12", "|0"}));
        w->findChild<QCheckBox*>(QStringLiteral("wwCheckBox1"))->setChecked(true);
        auto* freeDays = w->findChild<QLineEdit*>(QStringLiteral("wwDBEdit8"));
        freeDays->setText(QStringLiteral("5"));
        emit freeDays->editingFinished();

        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.boxes().last().icon, QMessageBox::Critical);
        QCOMPARE(sql(*db, QStringLiteral("SELECT count(*) FROM storeqgdm WHERE billid = ?"), {id}), QStringLiteral("0"));
        QVERIFY(w->HasUnsavedEdits());
        QVERIFY(w->qryMaster->isEditing());

        QVERIFY(typeCell(w->wwDBGrid1, w->qryDetail->recNo(), QStringLiteral("UNITQTY"), 12));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY(!w->HasUnsavedEdits());
        QCOMPARE(sql(*db, QStringLiteral("SELECT sumqty || ' ' || sumamt || ' ' || bujilengcangfeiflag || ' ' || invoiceamt "
                                         "FROM storeqgdm WHERE billid = ?"), {id}),
                 QStringLiteral("12.000 0.01 1 5.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(zafeidjid, ',' ORDER BY zafeidjid) FROM storeqgds WHERE billid = ?"),
                     {id}),
                 QStringLiteral("00000001,00000002"));

        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("此单据已经记帐，不能重复记帐"));

        // unsaved edits: closing asks, Cancel keeps the window with its edits
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        boxes.answer(QMessageBox::Cancel);
        QVERIFY(!w->close());
        QCOMPARE(boxes.last(), QStringLiteral("当前数据资料已被修改，是否需要保存？"));
        QVERIFY(w->HasUnsavedEdits());
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
    }
};

QTEST_MAIN(TestColdStorage)
#include "tst_coldstorage.moc"
