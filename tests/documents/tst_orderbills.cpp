// The trade bills on the goods-line template 2011 and the small stock bills, driven through
// their named widgets against the demo account set: a purchase order executed by two purchase
// inbound bills pulling its open lines, a sales order executed by a direct shipment with its
// freight spread by weight and then stopped, a purchase return, processing and cutting; the
// price reference and the goods filter by goods type; each bill printed.
#include "billengine/TDBOperation.h"
#include "billengine/TDLGFormSELECTGJRKBILL.h"
#include "documents/ColdStorageDriver.h"
#include "documents/StockBillWindows.h"
#include "documents/TradeBillWindows.h"
#include "foundation/OrderLineDialogs.h"
#include "foundation/TDLGFormGOODSPRICE.h"
#include "foundation/TFrmMain.h"
#include "masterdata/TDLGFormGOODSDR.h"
#include "masterdata/TDLGFormKJFP.h"
#include "masterdata/WindowDriver.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "foundation/LookupCache.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace TemplateFixture;
using namespace ColdStorageDriver;

namespace {
const QString kVendor = QStringLiteral("00000001");   // 舟山水产有限公司
const QString kClient = QStringLiteral("00000001");   // 上海海鲜批发有限公司
const QString kShrimp = QStringLiteral("00000001");   // 冻南美白虾
const QString kHairtail = QStringLiteral("00000002"); // 冻带鱼
const QString kBeef = QStringLiteral("00000004");     // 冻牛腱子
const QString kFreezer = QStringLiteral("01");
const QString kCoolRoom = QStringLiteral("02");

void chooseInCombo(QWidget* w, const char* name, const QString& text)
{
    auto* combo = w->findChild<QComboBox*>(QString::fromLatin1(name));
    QVERIFY2(combo, name);
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, name);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

void pickWith(QWidget* w, const char* editor, const QString& field, const QString& value)
{
    whenModal([field, value](QWidget* d) { pickRow(d, field, value); });
    auto* e = comboDlg(w, editor);
    QVERIFY2(e, editor);
    QTest::mouseClick(e->button(), Qt::LeftButton);
}

// A new line typed in: goods, store, pieces, weight and price.
void typeLine(TFormDoubleTable* w, const QString& goods, const QString& store, double pieces, double weight, double price)
{
    click(w, QStringLiteral("ButtonADD"));
    const int r = w->qryDetail->recNo();
    QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("GOODSID"), goods));
    if (!store.isEmpty())
        QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("STOREID"), store));
    QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("UNITQTY"), pieces));
    QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("QUANTITY"), weight));
    QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("UNITPRICE"), price));
}

QString printed(TFormDoubleTable* w, const QString& dir, const QString& name)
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
        QVERIFY2(text.contains(QString::fromUtf8(e)), qPrintable(QString::fromUtf8(e) + QStringLiteral(" in\n") + text));
}

// Saves and posts the bill in the window; answers the bill's key.
// The freight shares of the lines with goods (the new bill's first, empty line is dropped by
// the save).
QStringList weighed(Dataset* lines)
{
    QStringList out;
    for (const QString& r : rows(lines, {"GOODSID", "YunFeiFT"}))
        if (!r.startsWith(QLatin1Char('|')))
            out << r.section(QLatin1Char('|'), 1);
    return out;
}

QString saveAndPost(TFormDoubleTable* w, MessageRecorder& boxes)
{
    click(w, QStringLiteral("ToolButtonPOST"));
    if (w->qryMaster->isEditing())
        return QStringLiteral("not saved: ") + boxes.texts().join(QLatin1Char('|'));
    click(w, QStringLiteral("ToolButton1"));
    if (boxes.last() != QStringLiteral("本次记帐成功"))
        return QStringLiteral("not posted: ") + boxes.last();
    return w->qryMaster->value(QStringLiteral("BILLID")).toString();
}
} // namespace

class TestOrderBills : public QObject, DemoAccountSet
{
    Q_OBJECT
    std::unique_ptr<TFrmMain> main;

    QString executed(const QString& lines, const QString& billid)
    {
        return sql(*db, QStringLiteral("SELECT string_agg(wcunitqty::float8 || '/' || wcquantity::float8, ',' ORDER BY itemno) FROM %1 "
                                       "WHERE billid = ?").arg(lines), {billid});
    }
    QString stock(const QString& goods, const QString& store)
    {
        return sql(*db, QStringLiteral("SELECT meqty::float8 || '/' || eqty::float8 FROM get_mqty_eqty_2011(?, ?)"), {goods, store});
    }

private slots:
    void initTestCase() { openDemo(); }
    void cleanupTestCase()
    {
        main.reset();
        closeDemo();
    }

    // Ordered 10 boxes (0.1 t) of shrimp; the first inbound bill takes 4 of the open line, the
    // order shows 4 executed and 6 open; the second takes the rest and the order is complete.
    void purchaseOrderExecutedByTwoInboundBills()
    {
        MessageRecorder boxes;
        auto order = openWindow<TFormCGDDBILL>(QStringLiteral("FormCGDDBILL"));
        QCOMPARE(order->windowTitle(), QStringLiteral("采购订单"));
        click(order.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(order->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 103);
        QCOMPARE(order->qryMaster->value(QStringLiteral("YunFeiZhiFuFX")).toString(), QStringLiteral("我方支付运费"));
        QVERIFY(!order->findChild<QPushButton*>(QStringLiteral("ButtonKJFP"))->isEnabled());
        pickWith(order.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kVendor);
        typeLine(order.get(), kShrimp, kFreezer, 10, 0.1, 48000);
        QCOMPARE(order->qryDetail->fieldByName(QStringLiteral("DISC")).asInteger(), 100);
        QCOMPARE(order->qryDetail->fieldByName(QStringLiteral("AMT")).asDecimal().toString(2), QStringLiteral("4800.00"));
        const QString orderId = saveAndPost(order.get(), boxes);
        QVERIFY2(!orderId.startsWith(QStringLiteral("not")), qPrintable(orderId));
        QCOMPARE(sql(*db, QStringLiteral("SELECT vendorid || ' ' || billtype || ' ' || flagpost FROM storecgddm WHERE billid = ?"), {orderId}),
                 kVendor + QStringLiteral(" 103 1"));
        expectPrinted(printed(order.get(), dataDir.path(), QStringLiteral("STORECGDDM")), {"采购订单", "舟山水产有限公司", "4,800.00", "伍仟肆佰贰拾"});

        auto in = openWindow<TFormStoreDouble>(QStringLiteral("FormStoreDouble"));
        QCOMPARE(in->windowTitle(), QStringLiteral("采购入库"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        click(in.get(), QStringLiteral("ButtonSELECT"));
        QCOMPARE(boxes.last(), QStringLiteral("先选择供应商"));
        pickWith(in.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kVendor);
        QStringList offered;
        whenModal([&offered](QWidget* d) {
            auto* dialog = qobject_cast<TDLGFormOrderLines*>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("选择钢材"));
            offered = rows(dialog->OrderLines, {"GoodsName", "UNITQTY", "WCunitqty"});
            screenshot(dialog, QStringLiteral("DLGFormCGDDMX"));
            click(dialog, QStringLiteral("Button3"));
        });
        click(in.get(), QStringLiteral("ButtonSELECT"));
        QCOMPARE(offered, (QStringList{QStringLiteral("冻南美白虾|10|0")}));
        const int pulled = in->qryDetail->recNo();
        QCOMPARE(rows(in->qryDetail, {"GOODSID", "STOREID", "UNITQTY", "QUANTITY", "UNITPRICE"}).value(pulled),
                 kShrimp + QStringLiteral("|01|10|0.1|48000"));
        QVERIFY(typeCell(in->wwDBGrid1, pulled, QStringLiteral("UNITQTY"), 4));
        QVERIFY(typeCell(in->wwDBGrid1, pulled, QStringLiteral("QUANTITY"), 0.04));
        const QString first = saveAndPost(in.get(), boxes);
        QCOMPARE(executed(QStringLiteral("storecgddd"), orderId), QStringLiteral("4/0.04"));
        QCOMPARE(stock(kShrimp, kFreezer), QStringLiteral("4/0.04"));
        expectPrinted(printed(in.get(), dataDir.path(), QStringLiteral("STORECGRKM-goodslines")), {"冻南美白虾", "舟山水产有限公司"});

        // the order shows what was executed
        click(order.get(), QStringLiteral("ToolButton10"));
        QVERIFY(order->qryMaster->locate(QStringLiteral("BILLID"), orderId));
        QCOMPARE(rows(order->qryDetail, {"UNITQTY", "WCunitqty", "WCquantity"}), (QStringList{QStringLiteral("10|4|0.04")}));

        click(in.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(in.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kVendor);
        whenModal([](QWidget* d) { click(d, QStringLiteral("Button3")); });
        click(in.get(), QStringLiteral("ButtonSELECT"));
        QCOMPARE(rows(in->qryDetail, {"UNITQTY", "QUANTITY"}).value(in->qryDetail->recNo()), QStringLiteral("6|0.06"));
        QVERIFY(!saveAndPost(in.get(), boxes).startsWith(QStringLiteral("not")));
        QCOMPARE(executed(QStringLiteral("storecgddd"), orderId), QStringLiteral("10/0.1"));

        // complete: no open line is offered, and confirming the empty list adds nothing
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(in.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kVendor);
        whenModal([](QWidget* d) {
            QCOMPARE(qobject_cast<TDLGFormOrderLines*>(d)->Orders->recordCount(), 0);
            click(d, QStringLiteral("Button3"));
        });
        click(in.get(), QStringLiteral("ButtonSELECT"));
        QCOMPARE(rows(in->qryDetail, {"GOODSID"}).join(QString()), QString());
        click(in.get(), QStringLiteral("ToolButtonCANCEL"));
        // un-posting the first bill opens its part again
        click(in.get(), QStringLiteral("ToolButton10"));
        QVERIFY(in->qryMaster->locate(QStringLiteral("BILLID"), first));
        click(in.get(), QStringLiteral("ToolButton2"));
        QCOMPARE(executed(QStringLiteral("storecgddd"), orderId), QStringLiteral("6/0.06"));
    }

    // A sales order of 10 pieces of hairtail: a direct shipment takes 4 of them with two more
    // lines and spreads its freight by weight to the cent; then the order is stopped and offers
    // nothing more.
    void salesOrderDirectShipmentAndStop()
    {
        MessageRecorder boxes;
        auto order = openWindow<TFormXSDDBILL>(QStringLiteral("FormXSDDBILL"));
        click(order.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(order->qryMaster->value(QStringLiteral("PAYTYPEID")).toString(), kFreezer);
        QVERIFY(order->qryMaster->value(QStringLiteral("BILLTYPE")).isNull()
                || order->qryMaster->value(QStringLiteral("BILLTYPE")).toInt() == 0);
        pickWith(order.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kClient);
        typeLine(order.get(), kHairtail, kFreezer, 10, 0.2, 26000);
        // the template asks about the stock of an outbound kind's lines; the order goes on
        boxes.answer(QMessageBox::Yes);
        const QString orderId = saveAndPost(order.get(), boxes);
        QVERIFY2(!orderId.startsWith(QStringLiteral("not")), qPrintable(orderId));
        QCOMPARE(sql(*db, QStringLiteral("SELECT billtype || ' ' || clientid FROM storexsddm WHERE billid = ?"), {orderId}),
                 QStringLiteral("102 ") + kClient);

        auto ship = openWindow<TFormZFDBILL>(QStringLiteral("FormZFDBILL"));
        click(ship.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(ship->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 106);
        pickWith(ship.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kClient);
        pickWith(ship.get(), "wwDBComboDlg2", QStringLiteral("CODE"), kVendor);
        whenModal([](QWidget* d) {
            QCOMPARE(d->objectName(), QStringLiteral("DLGFormXSDDMX"));
            click(d, QStringLiteral("Button3"));
        });
        click(ship.get(), QStringLiteral("ButtonSELECT"));
        const int pulled = ship->qryDetail->recNo();
        QVERIFY(typeCell(ship->wwDBGrid1, pulled, QStringLiteral("UNITQTY"), 4));
        QVERIFY(typeCell(ship->wwDBGrid1, pulled, QStringLiteral("QUANTITY"), 0.08));
        QVERIFY(typeCell(ship->wwDBGrid1, pulled, QStringLiteral("CGUNITPRICE"), 20000));
        QCOMPARE(ship->qryDetail->fieldByName(QStringLiteral("CGAMT")).asDecimal().toString(2), QStringLiteral("1600.00"));
        typeLine(ship.get(), kHairtail, QString(), 6, 0.12, 26000);
        // 采购金额 in the ledgers' format: a line without a purchase price shows an empty cell
        QCOMPARE(TemplateFixture::cell(ship->wwDBGrid1, ship->qryDetail->recNo(), QStringLiteral("CGAMT")), QString());
        QCOMPARE(TemplateFixture::cell(ship->wwDBGrid1, pulled, QStringLiteral("CGAMT")), QStringLiteral("1,600.00"));
        typeLine(ship.get(), kShrimp, QString(), 10, 0.1, 50000);
        // forklift at 33.33 a ton over 0.3 t: 10.00 of freight
        pickWith(ship.get(), "wwDBComboDlgChaCheName", QStringLiteral("YunShuDWID"), QStringLiteral("01"));
        QCOMPARE(ship->qryMaster->value(QStringLiteral("ChaCheSCarNO")).toString(), QStringLiteral("沪A12345"));
        auto* price = ship->findChild<QLineEdit*>(QStringLiteral("wwDBEditChaChePrice"));
        price->setText(QStringLiteral("33.33"));
        emit price->editingFinished();
        click(ship.get(), QStringLiteral("ButtonFenTan"));
        QCOMPARE(ship->qryMaster->fieldByName(QStringLiteral("YunFeiSum")).asDecimal().toString(2), QStringLiteral("10.00"));
        QCOMPARE(weighed(ship->qryDetail), (QStringList{"2.67", "4", "3.33"}));
        ship->resize(1280, 800);
        screenshot(ship.get(), QStringLiteral("FormZFDBILL-freight"));
        // with stock checked by weight the template asks about the lines without a store
        for (int i = 0; i < 3; ++i)
            boxes.answer(QMessageBox::Yes);
        const QString shipId = saveAndPost(ship.get(), boxes);
        QVERIFY2(!shipId.startsWith(QStringLiteral("not")), qPrintable(shipId));
        QCOMPARE(sql(*db, QStringLiteral("SELECT sum(yunfeift) FROM storezfdd WHERE billid = ?"), {shipId}), QStringLiteral("10.00"));
        QCOMPARE(executed(QStringLiteral("storexsddd"), orderId), QStringLiteral("4/0.08"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT sumquantity || ' ' || vendorhksum FROM storezfdm WHERE billid = ?"), {shipId}),
                 QStringLiteral("0.300 11526.00"));
        expectPrinted(printed(ship.get(), dataDir.path(), QStringLiteral("STOREZFDM")), {"直发单", "冻带鱼", "上海海鲜批发有限公司"});
        // the two further formats: the client's delivery note and the purchase side
        const QString pdf = QDir(dataDir.path()).filePath(QStringLiteral("STOREZFDM02.pdf"));
        previewToPdf(pdf);
        ship->findChild<QAction*>(QStringLiteral("MenuItem2"))->trigger();
        keepPdf(pdf, QStringLiteral("STOREZFDM02"));
        expectPrinted(pdfText(pdf), {"直发单（采购）", "1,600.00"});

        // the stop: disabled while editing, then the rest is recorded as stopped
        click(order.get(), QStringLiteral("ToolButton10"));
        QVERIFY(order->qryMaster->locate(QStringLiteral("BILLID"), orderId));
        boxes.answer(QMessageBox::Yes);
        click(order.get(), QStringLiteral("Buttonzhongz"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT m.sflag || ' ' || d.zzunitqty::float8 || ' ' || d.zzquantity::float8 FROM storexsddm m "
                                         "JOIN storexsddd d USING (billid) WHERE billid = ?"), {orderId}),
                 QStringLiteral("1 6 0.12"));
        click(order.get(), QStringLiteral("Buttonzhongz"));
        QCOMPARE(boxes.last(), QStringLiteral("此") + order->qryMaster->value(QStringLiteral("CODE")).toString()
                                   + QStringLiteral("订单已经中止执行了"));
        expectPrinted(printed(order.get(), dataDir.path(), QStringLiteral("STOREXSDDM")), {"销售订单", "冻带鱼"});
        click(ship.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(ship.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kClient);
        whenModal([](QWidget* d) { QCOMPARE(qobject_cast<TDLGFormOrderLines*>(d)->OrderLines->recordCount(), 0); });
        click(ship.get(), QStringLiteral("ButtonSELECT"));
        click(ship.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // The company's beef in the freezer: 3 boxes go back to the vendor at the cost they came in
    // with; returning more than is left is refused.
    void purchaseReturn()
    {
        MessageRecorder boxes;
        auto in = openWindow<TFormStoreDouble>(QStringLiteral("FormStoreDouble"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(in.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kVendor);
        typeLine(in.get(), kBeef, kFreezer, 10, 0.25, 40000);
        QVERIFY(!saveAndPost(in.get(), boxes).startsWith(QStringLiteral("not")));

        auto back = openWindow<TFormCGTHBILL>(QStringLiteral("FormCGTHBILL"));
        QCOMPARE(back->windowTitle(), QStringLiteral("采购退货"));
        click(back.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(back->qryMaster->value(QStringLiteral("VendorFlag")).toInt(), 1);
        pickWith(back.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kVendor);
        typeLine(back.get(), kBeef, kFreezer, 30, 0.75, 45000);
        click(back.get(), QStringLiteral("ToolButtonPOST"));
        // past the workstation's stock question, the server refuses
        boxes.answer(QMessageBox::Yes);
        click(back.get(), QStringLiteral("ToolButton1"));
        QVERIFY2(boxes.last().contains(QStringLiteral("库存不足")), qPrintable(boxes.last()));
        QCOMPARE(back->qryMaster->value(QStringLiteral("FLAGPOST")).toInt(), 0);
        click(back.get(), QStringLiteral("ToolButtonEDIT"));
        QVERIFY(typeCell(back->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 3));
        QVERIFY(typeCell(back->wwDBGrid1, 0, QStringLiteral("QUANTITY"), 0.075));
        const QString id = saveAndPost(back.get(), boxes);
        QCOMPARE(sql(*db, QStringLiteral("SELECT cbamt FROM storecgthd WHERE billid = ?"), {id}), QStringLiteral("3000.00"));
        QCOMPARE(stock(kBeef, kFreezer), QStringLiteral("7/0.175"));
        expectPrinted(printed(back.get(), dataDir.path(), QStringLiteral("STORECGTHM")), {"采购退货", "冻牛腱子"});
    }

    // Processing: the client's products enter stock and the fee is owed. Cutting: 2 boxes of
    // the company's shrimp become two products in the cool room carrying its cost and the
    // processing cost.
    void processingAndCutting()
    {
        MessageRecorder boxes;
        auto job = openWindow<TFormJGDBILL>(QStringLiteral("FormJGDBILL"));
        click(job.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(job->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 201);
        pickWith(job.get(), "wwDBComboDlg2", QStringLiteral("CODE"), kClient);
        auto* fee = job->findChild<QLineEdit*>(QStringLiteral("wwDBEditINVOICEAMT"));
        fee->setText(QStringLiteral("300"));
        emit fee->editingFinished();
        typeLine(job.get(), kHairtail, kCoolRoom, 5, 0.1, 100);
        QCOMPARE(job->qryDetail->fieldByName(QStringLiteral("AMT")).asDecimal().toString(2), QStringLiteral("10.00"));
        const QString jobId = saveAndPost(job.get(), boxes);
        QVERIFY2(!jobId.startsWith(QStringLiteral("not")), qPrintable(jobId));
        QCOMPARE(sql(*db, QStringLiteral("SELECT inamount FROM clientbillflow WHERE billid = ? AND memo = '加工费'"), {jobId}), QStringLiteral("300.00"));
        expectPrinted(printed(job.get(), dataDir.path(), QStringLiteral("STOREJGDM")), {"加工单", "冻带鱼"});

        // the shrimp of the first story: 6 boxes (0.06 t) at 48000 a ton are left in the freezer
        auto cut = openWindow<TFormQGADBILL>(QStringLiteral("FormQGADBILL"));
        click(cut.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(cut->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 203);
        auto* store = cut->findChild<QComboBox*>(QStringLiteral("wwDBLookupComboStore"));
        store->setCurrentIndex(store->findText(QStringLiteral("一号冷冻库(-18℃)")));
        emit store->activated(store->currentIndex());
        QCoreApplication::processEvents();
        QCOMPARE(cut->qryMaster->value(QStringLiteral("StoreID")).toString(), kFreezer);
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("CODE"), QStringLiteral("01.010001")); });
        QTest::mouseClick(comboDlg(cut.get(), "wwDBComboDlg1")->button(), Qt::LeftButton);
        QCOMPARE(cut->qryMaster->value(QStringLiteral("GOODSNAME")).toString(), QStringLiteral("冻南美白虾"));
        for (const auto& [editor, value] : {std::pair{"wwDBEdit9", "2"}, std::pair{"wwDBEditINVOICEAMT", "0.02"}, std::pair{"wwDBEditDISCAMT", "40"}}) {
            auto* e = cut->findChild<QLineEdit*>(QString::fromLatin1(editor));
            e->setText(QString::fromLatin1(value));
            emit e->editingFinished();
        }
        typeLine(cut.get(), kShrimp, kCoolRoom, 1, 0.01, 100);
        typeLine(cut.get(), kHairtail, kCoolRoom, 1, 0.01, 300);
        const QString cutId = saveAndPost(cut.get(), boxes);
        QVERIFY2(!cutId.startsWith(QStringLiteral("not")), qPrintable(cutId));
        QCOMPARE(stock(kShrimp, kFreezer), QStringLiteral("4/0.04"));
        // 960 taken and 40 of processing, shared 1:3
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(goodsid || ':' || inamount, ',' ORDER BY goodsid) FROM detailbillflow "
                                         "WHERE billid = ? AND billtable = 'storeqgadm' AND inoutflag = 1"), {cutId}),
                 kShrimp + QStringLiteral(":250.00,") + kHairtail + QStringLiteral(":750.00"));
        expectPrinted(printed(cut.get(), dataDir.path(), QStringLiteral("STOREQGADM")), {"A型切割单"});
    }

    // Other inbound: the company's goods come in at their line amount under an inbound category.
    void otherInbound()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormQTRKBILL>(QStringLiteral("FormQTRKBILL"));
        QCOMPARE(w->windowTitle(), QStringLiteral("入库单"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        auto* kind = w->findChild<QComboBox*>(QStringLiteral("wwDBLookupCombo3"));
        kind->setCurrentIndex(kind->findText(QStringLiteral("退货入库")));
        emit kind->activated(kind->currentIndex());
        QCoreApplication::processEvents();
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTID")).toString(), QStringLiteral("02"));
        typeLine(w.get(), kBeef, kCoolRoom, 4, 2.5, 100);
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("AMT")).asDecimal().toString(2), QStringLiteral("250.00"));
        const QString id = saveAndPost(w.get(), boxes);
        QVERIFY2(!id.startsWith(QStringLiteral("not")), qPrintable(id));
        QCOMPARE(stock(kBeef, kCoolRoom), QStringLiteral("4/2.5"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT inamount FROM detailbillflow WHERE billid = ? AND billtable = 'storeqtrkm'"), {id}),
                 QStringLiteral("250.00"));
        expectPrinted(printed(w.get(), dataDir.path(), QStringLiteral("STOREQTRKM")), {"入库单", "退货入库", "250.00"});
    }

    // The price reference of shrimp: its purchases, sales and stock per store.
    void priceReference()
    {
        auto in = openWindow<TFormStoreDouble>(QStringLiteral("FormStoreDouble"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        click(in.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(in->wwDBGrid1, 0, QStringLiteral("GOODSID"), kShrimp));
        QStringList bought, stores;
        QString code, stockText;
        whenModal([&](QWidget* d) {
            auto* dialog = qobject_cast<TDLGFormGOODSPRICE*>(d);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("价格与库存信息参考"));
            bought = rows(dialog->ADOQuerySTORED, {"CODE", "UNITPRICE", "VENDORNAME"});
            stores = rows(dialog->ADOQuerySTOREDxx, {"storeNAME", "MQTY"});
            code = dialog->valueLabel(QStringLiteral("CODE"))->text();
            stockText = dialog->valueLabel(QStringLiteral("STOREMQTY"))->text();
            click(dialog, QStringLiteral("Button4"));
            QCOMPARE(dialog->PageControl1->currentIndex(), 1);
            screenshot(dialog, QStringLiteral("DLGFormGOODSPRICE"));
            click(dialog, QStringLiteral("Button3"));
        });
        click(in.get(), QStringLiteral("ButtonPRICE"));
        QCOMPARE(code, QStringLiteral("01.010001"));
        // the second inbound bill of the first story (the first was un-posted) and the direct
        // shipment's purchase side
        QCOMPARE(bought.size(), 2);
        QVERIFY2(std::any_of(bought.cbegin(), bought.cend(),
                             [](const QString& r) { return r.endsWith(QStringLiteral("|48000|舟山水产有限公司")); }),
                 qPrintable(bought.join(',')));
        QVERIFY2(stores.contains(QStringLiteral("一号冷冻库(-18℃)|4")), qPrintable(stores.join(',')));
        // all stores: the 4 boxes in the freezer and the cut box in the cool room
        QCOMPARE(stockText.toDouble(), 5.0);
        click(in.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // The goods filter by goods type lists the goods of that type and its sub-types.
    void goodsFilterByGoodsType()
    {
        TDLGFormGOODSDR dialog(dm->services());
        dialog.show();
        dialog.CheckBox3->setChecked(true);
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("LCODE"), QStringLiteral("01")); });
        click(&dialog, QStringLiteral("Button2"));
        QCOMPARE(dialog.Edit5->text(), QStringLiteral("01"));
        QCOMPARE(dialog.Edit7->text(), QStringLiteral("水产品"));
        click(&dialog, QStringLiteral("Button1"));
        QStringList names = rows(dialog.findChild<DBGrid*>(QStringLiteral("wwDBGrid1"))->dataset(), {"NAME"});
        names.sort();
        QCOMPARE(names, (QStringList{"冻南美白虾", "冻带鱼"}));
    }

    // The freight spread by weight: shares rounded to the cent; a line whose share would leave
    // less than 0.1 takes all that is left, and so does the last weighed line (rounding over
    // many lines may leave more); the lines after it take none, a share left from an earlier
    // spread included. The shares are saved with the bill, and the transport list shows the
    // same freight per line once it is posted.
    void freightSharesSumToTheCent_data()
    {
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stale");   // a share typed into the last line first
        QTest::addColumn<QStringList>("shares");
        QTest::newRow("100.00 over three equal tons") << QList<double>{1, 1, 1} << "33.3333" << "" << QStringList{"33.33", "33.33", "33.34"};
        QTest::newRow("10.00 over 9.99 and 0.01 t") << QList<double>{9.99, 0.01} << "1" << "5" << QStringList{"10", "0"};
        QTest::newRow("a line without weight takes none") << QList<double>{2, 0, 1} << "3.3333" << "" << QStringList{"6.67", "0", "3.33"};
        QTest::newRow("no freight leaves the shares") << QList<double>{1, 2} << "0" << "" << QStringList{"", ""};
        // 0.87 over 25 tons: each share 0.03 (0.0348 rounded), the last line takes 0.15
        QList<double> tons(25, 1);
        QStringList cents(24, QStringLiteral("0.03"));
        QTest::newRow("rounding over 25 lines") << tons << "0.0348" << "" << (cents << QStringLiteral("0.15"));
    }
    void freightSharesSumToTheCent()
    {
        QFETCH(QList<double>, weights);
        QFETCH(QString, price);
        QFETCH(QString, stale);
        QFETCH(QStringList, shares);
        MessageRecorder boxes;
        auto w = openWindow<TFormStoreDouble>(QStringLiteral("FormStoreDouble"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(w.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kVendor);
        pickWith(w.get(), "wwDBComboDlgChaCheName", QStringLiteral("YunShuDWID"), QStringLiteral("01"));
        for (double t : weights)
            typeLine(w.get(), kBeef, kCoolRoom, 1, t, 100);
        if (!stale.isEmpty())
            QVERIFY(typeCell(w->wwDBGrid1, w->qryDetail->recNo(), QStringLiteral("YunFeiFT"), stale));
        auto* editor = w->findChild<QLineEdit*>(QStringLiteral("wwDBEditChaChePrice"));
        editor->setText(price);
        emit editor->editingFinished();
        click(w.get(), QStringLiteral("ButtonFenTan"));
        QCOMPARE(weighed(w->qryDetail), shares);
        const QString id = saveAndPost(w.get(), boxes);
        QVERIFY2(!id.startsWith(QStringLiteral("not")), qPrintable(id));
        // the stored shares of the weighed lines are the transport list's amounts
        const QString stored = sql(*db, QStringLiteral("SELECT string_agg(coalesce(yunfeift, 0)::float8::text, ',' ORDER BY itemno) "
                                                       "FROM storecgrkd WHERE billid = ? AND quantity <> 0"), {id});
        const QString listed = sql(*db, QStringLiteral("SELECT string_agg(amt::float8::text, ',' ORDER BY itemno) FROM viewyunfeimxb "
                                                       "WHERE billid = ?"), {id});
        QCOMPARE(listed, price == QLatin1String("0") ? QString() : stored);
    }

    // Two priced carriers: the bill spreads their freight together, 0.15 + 300.00 over three
    // lines of 1 t, and the transport list gives each line the same, split between the
    // carriers so that each carrier's rows add up to its freight.
    void twoCarriersListAsTheBill()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormStoreDouble>(QStringLiteral("FormStoreDouble"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(w.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kVendor);
        pickWith(w.get(), "wwDBComboDlgChaCheName", QStringLiteral("YunShuDWID"), QStringLiteral("01"));
        pickWith(w.get(), "wwDBComboDlgPanYunName", QStringLiteral("YunShuDWID"), QStringLiteral("02"));
        for (int i = 0; i < 3; ++i)
            typeLine(w.get(), kBeef, kCoolRoom, 1, 1, 100);
        for (const auto& [editor, price] : {std::pair{"wwDBEditChaChePrice", "0.05"}, std::pair{"wwDBEditPanYunPrice", "100"}}) {
            auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(editor));
            e->setText(QString::fromLatin1(price));
            emit e->editingFinished();
        }
        click(w.get(), QStringLiteral("ButtonFenTan"));
        QCOMPARE(weighed(w->qryDetail), (QStringList{"100.05", "100.05", "100.05"}));
        const QString id = saveAndPost(w.get(), boxes);
        QVERIFY2(!id.startsWith(QStringLiteral("not")), qPrintable(id));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(yunfeift::float8::text, ',' ORDER BY itemno) FROM storecgrkd "
                                         "WHERE billid = ? AND quantity <> 0"), {id}),
                 QStringLiteral("100.05,100.05,100.05"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(s::float8::text, ',' ORDER BY itemno) FROM "
                                         "(SELECT itemno, sum(amt) AS s FROM viewyunfeimxb WHERE billid = ? GROUP BY itemno) x"), {id}),
                 QStringLiteral("100.05,100.05,100.05"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(yunshudwid || ' ' || s::float8, ',' ORDER BY yunshudwid) FROM "
                                         "(SELECT yunshudwid, sum(amt) AS s FROM viewyunfeimxb WHERE billid = ? GROUP BY yunshudwid) x"), {id}),
                 QStringLiteral("01 0.15,02 300"));
    }

    // The save compares the shares with the freight to 0.003; on the sales side freight the
    // company only advances is not spread and is added to the client's goods total.
    void freightSaveChecks()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormCGDDBILL>(QStringLiteral("FormCGDDBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(w.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kVendor);
        typeLine(w.get(), kShrimp, kFreezer, 1, 1, 100);
        auto* editor = w->findChild<QLineEdit*>(QStringLiteral("wwDBEditChaChePrice"));
        editor->setText(QStringLiteral("10"));
        emit editor->editingFinished();
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("YunFeiFT"), 9.99));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.last(), QStringLiteral("运费总额和分摊明细项总金额不相等。不能保存单据"));
        QVERIFY(w->qryMaster->isEditing());
        click(w.get(), QStringLiteral("ButtonFenTan"));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY(!w->qryMaster->isEditing());

        auto order = openWindow<TFormXSDDBILL>(QStringLiteral("FormXSDDBILL"));
        click(order.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(order.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kClient);
        typeLine(order.get(), kHairtail, kFreezer, 1, 2, 100);
        auto* price = order->findChild<QLineEdit*>(QStringLiteral("wwDBEditPanYunPrice"));
        price->setText(QStringLiteral("5"));
        emit price->editingFinished();
        order->wwRadioGroup1->setCurrentIndex(order->wwRadioGroup1->findText(QStringLiteral("我方垫付运费")));
        emit order->wwRadioGroup1->activated(order->wwRadioGroup1->currentIndex());
        QCoreApplication::processEvents();
        QCOMPARE(order->qryMaster->value(QStringLiteral("YunFeiZhiFuFX")).toString(), QStringLiteral("我方垫付运费"));
        // 2 t at 100 with tax, and 10.00 of freight advanced for the client
        const Decimal goods = order->qryMaster->fieldByName(QStringLiteral("VendorHKSum")).asDecimal();
        QCOMPARE(goods, order->qryMaster->fieldByName(QStringLiteral("GeXiangFYSum")).asDecimal());
        QCOMPARE((goods - order->qryDetail->fieldByName(QStringLiteral("TAXAMT")).asDecimal()).toString(2), QStringLiteral("10.00"));
        QVERIFY(typeCell(order->wwDBGrid1, 0, QStringLiteral("YunFeiFT"), 10));
        click(order.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.last(), QStringLiteral("当我方垫付运费的时候，不能分摊运费。不能保存单据"));
        click(order.get(), QStringLiteral("ButtonFenTan"));
        QCOMPARE(weighed(order->qryDetail), QStringList{"0"});
        click(order.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY(!order->qryMaster->isEditing());
    }

    // With the price check on, a sales line priced per weight below the goods' lowest sales
    // price is refused for any user but the administrator; priced per piece it saves.
    void salesPriceFloor()
    {
        MessageRecorder boxes;
        db->exec(QStringLiteral("UPDATE goods SET dminsprice = 30000 WHERE goodsid = ?"), {kHairtail});
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '1' WHERE optionname = 'XSPriceXZ'"));
        dm->Lookups->RefreshLookups();
        const QString user = SysInfo.UserID;
        SysInfo.UserID = QStringLiteral("0002");
        auto w = openWindow<TFormXSDDBILL>(QStringLiteral("FormXSDDBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(w.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kClient);
        typeLine(w.get(), kHairtail, kFreezer, 10, 0.2, 26000);
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.last(), QStringLiteral("此冻带鱼 销售单价不能小于最低销售价,不能保存单据"));
        QVERIFY(w->qryMaster->isEditing());
        w->TogglePricing();
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("PRICETYPE")).asInteger(), 0);
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(!w->qryMaster->isEditing(), qPrintable(boxes.last()));
        SysInfo.UserID = user;
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '0' WHERE optionname = 'XSPriceXZ'"));
        db->exec(QStringLiteral("UPDATE goods SET dminsprice = NULL WHERE goodsid = ?"), {kHairtail});
        dm->Lookups->RefreshLookups();
    }

    // Goods reaching a new sales-side line bring their sales quotes (26000 a ton, 520 a piece
    // for the hairtail), their size and a store into the line, whichever way they come: typed
    // into the grid, picked in 货品查找 or pulled from an order by 选择订单; the save stores them.
    void salesLinesTakeTheQuotes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("way");
        for (const char* way : {"typed", "finder"}) {
            QTest::addRow("sales order, %s", way) << "FormXSDDBILL" << "storexsddd" << way;
            QTest::addRow("direct shipment, %s", way) << "FormZFDBILL" << "storezfdd" << way;
        }
        QTest::addRow("direct shipment, order") << "FormZFDBILL" << "storezfdd" << "order";
    }
    void salesLinesTakeTheQuotes()
    {
        QFETCH(QString, window);
        QFETCH(QString, lines);
        QFETCH(QString, way);
        MessageRecorder boxes;
        // the goods' own store, or the store of the order line pulled
        db->exec(QStringLiteral("UPDATE goods SET storeid = ? WHERE goodsid = ?"), {kFreezer, kHairtail});
        dm->Lookups->RefreshLookups();
        QString store = kFreezer;
        QString orderId;
        if (way == QLatin1String("order")) {
            auto order = openWindow<TFormXSDDBILL>(QStringLiteral("FormXSDDBILL"));
            click(order.get(), QStringLiteral("ToolButtonNEW"));
            pickWith(order.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kClient);
            typeLine(order.get(), kHairtail, kCoolRoom, 10, 0.2, 26000);
            boxes.answer(QMessageBox::Yes);
            orderId = saveAndPost(order.get(), boxes);
            QVERIFY2(!orderId.startsWith(QStringLiteral("not")), qPrintable(orderId));
            store = kCoolRoom;
        }
        auto w = openWindow<TFormTradeBill>(window);
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        pickWith(w.get(), "wwDBComboDlg1", QStringLiteral("CODE"), kClient);
        if (window == QLatin1String("FormZFDBILL"))
            pickWith(w.get(), "wwDBComboDlg2", QStringLiteral("CODE"), kVendor);
        if (way == QLatin1String("typed")) {
            typeLine(w.get(), kHairtail, QString(), 2, 0.04, 27000);
        } else if (way == QLatin1String("finder")) {
            pickGoods(w.get(), sql(*db, QStringLiteral("SELECT code FROM goods WHERE goodsid = ?"), {kHairtail}));
            const int r = w->qryDetail->recNo();
            QCOMPARE(w->qryDetail->value(QStringLiteral("GOODSID")).toString(), kHairtail);
            QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("UNITQTY"), 2));
            QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("QUANTITY"), 0.04));
            QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("UNITPRICE"), 27000));
        } else {
            whenModal([orderId](QWidget* d) {
                auto* pick = qobject_cast<TDLGFormOrderLines*>(d);
                QVERIFY(pick && pick->Orders->locate(QStringLiteral("BILLID"), orderId));
                click(d, QStringLiteral("Button3"));
            });
            click(w.get(), QStringLiteral("ButtonSELECT"));
            QCOMPARE(w->qryDetail->value(QStringLiteral("GOODSID")).toString(), kHairtail);
        }
        QCOMPARE(w->qryDetail->value(QStringLiteral("SpecNameD")).toString(), QStringLiteral("20公斤/件"));
        for (int i = 0; i < 3; ++i)
            boxes.answer(QMessageBox::Yes);   // stock questions of an outbound kind's lines
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(!w->qryMaster->isEditing(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT dxsprice::float8 || ' ' || mxsprice::float8 || ' ' || specnamed || ' ' || storeid FROM %1 "
                                         "WHERE billid = ? AND goodsid = ?").arg(lines), {id, kHairtail}),
                 QStringLiteral("26000 520 20公斤/件 ") + store);
        db->exec(QStringLiteral("UPDATE goods SET storeid = NULL WHERE goodsid = ?"), {kHairtail});
        dm->Lookups->RefreshLookups();
    }

    // Metres and weight: 6 m of a goods item weighing 7.5 kg a metre are 0.045 t and back; an
    // item without metre weight only warns.
    void metresAndWeight()
    {
        MessageRecorder boxes;
        db->exec(QStringLiteral("UPDATE goods SET mizhong = 7.5 WHERE goodsid = ?"), {kHairtail});
        dm->Lookups->RefreshLookups();
        auto w = openWindow<TFormCGDDBILL>(QStringLiteral("FormCGDDBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        typeLine(w.get(), kShrimp, kFreezer, 1, 0.5, 100);
        click(w.get(), QStringLiteral("ButtonMiZhong"));
        QCOMPARE(boxes.last(), QStringLiteral("钢材:【冻南美白虾】没有定义米重，不可以进行从总米数→重量的换算"));
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("QUANTITY")).asDecimal().toString(3), QStringLiteral("0.500"));
        typeLine(w.get(), kHairtail, kFreezer, 1, 0, 100);
        const int r = w->qryDetail->recNo();
        QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("ZongLen"), 6));
        click(w.get(), QStringLiteral("ButtonMiZhong"));
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("QUANTITY")).asDecimal().toString(3), QStringLiteral("0.045"));
        QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("ZongLen"), 0));
        click(w.get(), QStringLiteral("ButtonMiChang"));
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("ZongLen")).asDecimal().toString(3), QStringLiteral("6.000"));
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
        db->exec(QStringLiteral("UPDATE goods SET mizhong = NULL WHERE goodsid = ?"), {kHairtail});
        dm->Lookups->RefreshLookups();
    }

    // The purchase inbound bill on goods lines takes its vendor from the lookup combo; its
    // "开具发票" refuses a bill that wants no invoice and one not posted, issues the invoice
    // once after posting and refuses the second. The direct shipment's combos take a client and
    // a vendor that share one key, each with its own flag.
    void invoiceOnceAndPartyCombos()
    {
        MessageRecorder boxes;
        auto in = openWindow<TFormStoreDouble>(QStringLiteral("FormStoreDouble"));
        auto* issue = in->findChild<QPushButton*>(QStringLiteral("ButtonKJFP"));
        QVERIFY(issue);
        QCOMPARE(issue->text(), QStringLiteral("开具发票"));
        auto newBill = [&](bool wanted) {
            click(in.get(), QStringLiteral("ToolButtonNEW"));
            QVERIFY(!issue->isEnabled());
            chooseInCombo(in.get(), "wwDBLookupVendor", QStringLiteral("舟山水产有限公司"));
            QCOMPARE(in->qryMaster->value(QStringLiteral("VENDORID")).toString(), kVendor);
            QCOMPARE(in->qryMaster->value(QStringLiteral("VendorFlag")).toInt(), 1);
            if (wanted)
                QTest::mouseClick(in->findChild<QCheckBox*>(QStringLiteral("wwCheckBoxYaoPiao")), Qt::LeftButton);
            typeLine(in.get(), kHairtail, kCoolRoom, 2, 0.04, 20000);
            // the footers follow the line being typed, the weight with the account set's places
            KV_TRY_COMPARE(in->wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("0.040"));
            KV_TRY_COMPARE(in->wwDBGrid1->footer(QStringLiteral("AMT")), QStringLiteral("800.00"));
            click(in.get(), QStringLiteral("ToolButtonPOST"));
            QVERIFY2(!in->qryMaster->isEditing(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        };
        newBill(false);
        click(in.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        click(in.get(), QStringLiteral("ButtonKJFP"));
        QCOMPARE(boxes.last(), QStringLiteral("此单据不要票！不能开具！"));

        newBill(true);
        const QString billId = in->qryMaster->value(QStringLiteral("BILLID")).toString();
        click(in.get(), QStringLiteral("ButtonKJFP"));
        QCOMPARE(boxes.last(), QStringLiteral("单据未记帐,不能开具发票！"));
        click(in.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QString party;
        whenModal([&party](QWidget* d) {
            auto* kjfp = qobject_cast<TDLGFormKJFP*>(d);
            QVERIFY(kjfp);
            party = kjfp->fcLabel2->text();
            kjfp->wwDBEditINVOICECODE->setText(QStringLiteral("RK-0001"));
            kjfp->wwDBLookupCombo3->setCurrentText(QStringLiteral("增值税发票"));
            click(d, QStringLiteral("Button3"));
        });
        click(in.get(), QStringLiteral("ButtonKJFP"));
        QCOMPARE(party, QStringLiteral("供应商：  舟山水产有限公司"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT status || ' ' || invoiceflag || ' ' || invoicecode FROM storecgrkm WHERE billid = ?"), {billId}),
                 QStringLiteral("1 3 RK-0001"));
        QCOMPARE(in->qryMaster->value(QStringLiteral("INVOICENAME")).toString(), QStringLiteral("增值税发票"));
        click(in.get(), QStringLiteral("ButtonKJFP"));
        QCOMPARE(boxes.last(), QStringLiteral("单据已经开具发票！不能重复开具！"));
        // browsing: the combo shows the bill's vendor
        QCOMPARE(in->findChild<QComboBox*>(QStringLiteral("wwDBLookupVendor"))->currentText(), QStringLiteral("舟山水产有限公司"));

        auto ship = openWindow<TFormZFDBILL>(QStringLiteral("FormZFDBILL"));
        QVERIFY(ship->findChild<QPushButton*>(QStringLiteral("ButtonKJFP")));
        click(ship.get(), QStringLiteral("ToolButtonNEW"));
        chooseInCombo(ship.get(), "wwDBLookupClient", QStringLiteral("上海海鲜批发有限公司"));
        chooseInCombo(ship.get(), "wwDBLookupVendor", QStringLiteral("舟山水产有限公司"));
        QCOMPARE(rows(ship->qryMaster, {"CLIENTID", "ClientFlag", "VENDORID", "VendorFlag"}).value(ship->qryMaster->recNo()),
                 kClient + QStringLiteral("|1|") + kVendor + QStringLiteral("|1"));
        click(ship.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // The purchase return's vendor and the processing bill's client are chosen in drop-downs
    // beside their pickers; the party's key and flag (a vendor in the client list is 0) are what
    // the server keeps, and the drop-down shows the party's name when the bill is shown again.
    void partyCombosOnStockBills_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("stored");
        QTest::newRow("return, vendor") << "FormCGTHBILL" << "wwDBLookupVendor" << "舟山水产有限公司" << "vendorid || '|' || vendorflag"
                                        << kVendor + QStringLiteral("|1");
        QTest::newRow("processing, client") << "FormJGDBILL" << "wwDBLookupClient" << "上海海鲜批发有限公司"
                                            << "clientid || '|' || clientflag" << kClient + QStringLiteral("|1");
        QTest::newRow("processing, vendor") << "FormJGDBILL" << "wwDBLookupClient" << "舟山水产有限公司"
                                            << "clientid || '|' || clientflag" << kVendor + QStringLiteral("|0");
    }
    void partyCombosOnStockBills()
    {
        QFETCH(QString, window);
        QFETCH(QString, combo);
        QFETCH(QString, name);
        QFETCH(QString, columns);
        QFETCH(QString, stored);
        MessageRecorder boxes;
        auto w = openWindow<TFormDoubleTable>(window);
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        chooseInCombo(w.get(), qPrintable(combo), name);
        typeLine(w.get(), kHairtail, kCoolRoom, 1, 0.02, 100);
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(!w->qryMaster->isEditing(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT %1 FROM %2 WHERE billid = ?").arg(columns, QString::fromLatin1(FindBillKind(window)->master)), {id}),
                 stored);
        w.reset();
        auto again = openWindow<TFormDoubleTable>(window);
        QVERIFY(again->qryMaster->locate(QStringLiteral("BILLID"), id));
        QCOMPARE(again->findChild<QComboBox*>(combo)->currentText(), name);
        again->resize(1360, 860);
        QCoreApplication::processEvents();
        screenshot(again.get(), window);
    }

    // The cutting bill's head: a new bill has no pricing until the pricing editor's button or a
    // double-click toggles it (weight first, then pieces), stored as chosen; its goods picker,
    // run while the bill is only shown, starts a new bill on the goods picked.
    void cuttingHeadPricingAndPick()
    {
        MessageRecorder boxes;
        auto cut = openWindow<TFormQGADBILL>(QStringLiteral("FormQGADBILL"));
        click(cut.get(), QStringLiteral("ToolButtonNEW"));
        QVERIFY(cut->qryMaster->value(QStringLiteral("PRICETYPE")).isNull());
        auto* pricing = comboDlg(cut.get(), "wwDBComboDlg2");
        QCOMPARE(pricing->text(), QString());
        QTest::mouseDClick(pricing, Qt::LeftButton);
        QCOMPARE(pricing->text(), QStringLiteral("重量"));
        QTest::mouseDClick(pricing, Qt::LeftButton);
        QCOMPARE(pricing->text(), QStringLiteral("数量"));
        QTest::mouseClick(pricing->button(), Qt::LeftButton);
        QTest::mouseDClick(pricing, Qt::LeftButton);
        QCOMPARE(cut->qryMaster->value(QStringLiteral("PRICETYPE")).toInt(), 0);
        typeLine(cut.get(), kShrimp, kCoolRoom, 1, 0.01, 100);
        click(cut.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(!cut->qryMaster->isEditing(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        const QString first = cut->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT pricetype FROM storeqgadm WHERE billid = ?"), {first}), QStringLiteral("0"));

        // shown, not edited: the editor waits for 修改, the picker starts a new bill
        QVERIFY(!comboDlg(cut.get(), "wwDBComboDlg1")->isEnabled());
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("CODE"), QStringLiteral("01.020001")); });
        runGuarded([&] { cut->PickSourceGoods(); });
        QVERIFY(cut->qryMaster->isEditing());
        QVERIFY(cut->qryMaster->value(QStringLiteral("BILLID")).toString() != first);
        QCOMPARE(cut->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 203);
        QCOMPARE(cut->qryMaster->value(QStringLiteral("GOODSID")).toString(), kHairtail);
        QCOMPARE(comboDlg(cut.get(), "wwDBComboDlg1")->text(), QStringLiteral("01.020001"));
        cut->resize(1360, 860);
        QCoreApplication::processEvents();
        screenshot(cut.get(), QStringLiteral("FormQGADBILL_picked"));
        QVERIFY(cut->findChild<QAbstractButton*>(QStringLiteral("ToolButtonPOST"))->isEnabled());
        click(cut.get(), QStringLiteral("ToolButtonCANCEL"));
        QVERIFY(!cut->qryMaster->isEditing());
        QCOMPARE(cut->qryMaster->value(QStringLiteral("BILLID")).toString(), first);
    }

    // The source-bill operation: a vendor's posted valuation-inbound bill with a line partly
    // returned gives the rest of its weight; the vendor key is compared as it is, so '%' finds
    // no bill.
    void sourceBillLines()
    {
        db->exec(QStringLiteral("INSERT INTO storegjrkm (billid, code, billtype, billdate, vendorid, flagpost, status, makeman) VALUES "
                                "('GJ1', 'GJ-001', 213, current_date, ?, 1, 0, '演示'), "
                                "('GJ2', 'GJ-002', 213, current_date, ?, 0, 0, '演示')"),
                 {kVendor, kVendor});
        db->exec(QStringLiteral("INSERT INTO storegjrkd (itemno, billid, goodsid, storeid, unitprice, unitqty, quantity, returnqty, disc, taxrate) "
                                "VALUES ('GJD1', 'GJ1', ?, ?, 20000, 10, 10, 4, 100, 13), ('GJD2', 'GJ1', ?, ?, 100, 1, 1, 1, 100, 13), "
                                "('GJD3', 'GJ2', ?, ?, 100, 1, 1, 0, 100, 13)"),
                 {kHairtail, kCoolRoom, kShrimp, kCoolRoom, kShrimp, kCoolRoom});
        auto in = openWindow<TFormStoreDouble>(QStringLiteral("FormStoreDouble"));
        click(in.get(), QStringLiteral("ToolButtonNEW"));
        for (const QString& partner : {QStringLiteral("%"), QStringLiteral("0000000_")}) {
            whenModal([](QWidget* d) {
                auto* pick = qobject_cast<TDLGFormSELECTGJRKBILL*>(d);
                QVERIFY(pick);
                QCOMPARE(pick->qryMaster->recordCount(), 0);
                click(d, QStringLiteral("Button1"));
            });
            QVERIFY(!in->DBOperation1->SelectSourceBill(in->qryDetail, partner, 0));
        }
        QStringList offered;
        whenModal([&offered](QWidget* d) {
            auto* pick = qobject_cast<TDLGFormSELECTGJRKBILL*>(d);
            QCOMPARE(pick->windowTitle(), QStringLiteral("选择估价入库单"));
            offered = rows(pick->qryMaster, {"CODE"}) + rows(pick->qryDetail, {"ITEMNO"});
            click(d, QStringLiteral("Button1"));
        });
        QVERIFY(in->DBOperation1->SelectSourceBill(in->qryDetail, kVendor, 0));
        QCOMPARE(offered, (QStringList{"GJ-001", "GJD1"}));
        QCOMPARE(rows(in->qryDetail, {"GOODSID", "STOREID", "UNITQTY", "QUANTITY", "UNITPRICE", "REGJRKCODE", "REGJRKITEMNO"})
                     .value(in->qryDetail->recNo()),
                 kHairtail + QStringLiteral("|") + kCoolRoom + QStringLiteral("|10|6|20000|GJ-001|GJD1"));
        click(in.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // The main menu opens each window by its name.
    void theMenuOpensThem_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("purchase order") << "N114" << "FormCGDDBILL" << "采购订单";
        QTest::newRow("direct shipment") << "N230" << "FormZFDBILL" << "直发单";
        QTest::newRow("processing") << "N164" << "FormJGDBILL" << "加工单";
        QTest::newRow("purchase return") << "N168" << "FormCGTHBILL" << "采购退货";
        QTest::newRow("cutting") << "A1" << "FormQGADBILL" << "A型切割单";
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
        QVERIFY(qobject_cast<TFormDoubleTable*>(form)->qryMaster->isOpen());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestOrderBills)
#include "tst_orderbills.moc"
