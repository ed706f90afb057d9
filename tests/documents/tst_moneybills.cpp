// The receipt, payment and invoice windows on the demo account set, driven through their named
// widgets: a client's open bills and opening balance settled by a sales receipt, the receivables
// alarm before and after, an invoice issued once and registered, a vendor paid; each bill saved,
// posted, printed and un-posted with the server's flows read back.
#include "billengine/TDBOperation.h"
#include "billengine/TFormBillROOT.h"
#include "documents/ColdStorageDriver.h"
#include "documents/TFormInvoiceRegister.h"
#include "documents/TFormReceiptPayment.h"
#include "masterdata/TDLGFormCLIENTYYYYMMDD_BJ.h"
#include "masterdata/TDLGFormKJFP.h"
#include "masterdata/WindowDriver.h"
#include "support/MessageRecorder.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QtTest>
#include <functional>

using namespace TemplateFixture;
using namespace ColdStorageDriver;

namespace {
const QString kCustomer = QStringLiteral("00000001");   // 上海海鲜批发有限公司, reminder after 30 days
const QString kVendor = QStringLiteral("00000002");     // 南通冷冻食品厂, opening payable 3000
const QString kSlot = QStringLiteral("0100000003");

// Whether an editor of the head takes no typing.
bool isReadOnly(QWidget* e)
{
    if (auto* line = qobject_cast<QLineEdit*>(e))
        return line->isReadOnly() || !line->isEnabled();
    if (auto* box = qobject_cast<QAbstractSpinBox*>(e))
        return box->isReadOnly() || !box->isEnabled();
    return !e->isEnabled();
}

// A line edit of the head typed into and left, as a user does.
void typeHead(QWidget* w, const char* name, const QString& text)
{
    auto* edit = w->findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(edit && edit->isEnabled(), name);
    edit->setFocus();
    edit->setText(text);
    emit edit->editingFinished();
}

void pickPartner(QWidget* w, const QString& code)
{
    whenModal([code](QWidget* d) { pickRow(d, QStringLiteral("CODE"), code); });
    QTest::mouseClick(comboDlg(w, "wwDBComboDlg1")->button(), Qt::LeftButton);
}

// The bill printed through its template into a PDF; its text. The money-line and head-only
// bills print from ToolButton28.
QString printed(QWidget* w, const QString& dir, const QString& name, const char* button = "ToolButtonPRINT")
{
    const QString pdf = QDir(dir).filePath(name + QStringLiteral(".pdf"));
    previewToPdf(pdf);
    click(w, QString::fromLatin1(button));
    keepPdf(pdf, name);
    return pdfText(pdf);
}
} // namespace

class TestMoneyBills : public QObject, DemoAccountSet
{
    Q_OBJECT

    // A posted purchase of the company's own goods (pieces × price, per piece) dated days ago.
    QString postedBill(const char* master, const char* lines, const QString& party, int daysAgo, int pieces, int price)
    {
        const QString table = QString::fromLatin1(master);
        const QString id = sql(*db, QStringLiteral("SELECT r_keyvalue FROM getkeyvalue(?)"), {table});
        const bool sale = table == QLatin1String("storexsckm");
        db->exec(QStringLiteral("INSERT INTO %1 (billid, code, billdate, yyyymm, %2, yaopiaoflag) "
                                "VALUES (?, ?, current_date - ?::integer, kv_period(), ?, 1)")
                     .arg(table, sale ? QStringLiteral("newclientid") : QStringLiteral("vendorid")),
                 {id, table.mid(5, 4).toUpper() + id, daysAgo, party});
        db->exec(QStringLiteral("INSERT INTO %1 (billid, itemno, storeid, goodsid, unitqty, danzhong, unitprice, pricetype) "
                                "VALUES (?, ?, ?, '00000005', ?, 15, ?, 0)").arg(QString::fromLatin1(lines)),
                 {id, id + QStringLiteral("-1"), kSlot, pieces, price});
        const QString result = sql(*db, QStringLiteral("SELECT flagreturn00 || returnstring00 FROM store_tally(?, ?)"), {id, table});
        if (!result.startsWith(QLatin1Char('2')))
            qFatal("demo bill not posted: %s", qPrintable(result));
        return id;
    }

private slots:
    void initTestCase() { openDemo(); }
    void cleanupTestCase() { closeDemo(); }

    // Sold twice to a client with an opening receivable; the alarm lists it once the first sale
    // is overdue; a receipt settles the opening balance and part of that sale; an invoice is
    // issued for the sale once and registered.
    void salesReceiptSettlesOpenBills()
    {
        try {
            salesReceipt();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    void purchasePaymentSettlesPurchases()
    {
        try {
            purchasePayment();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    // Expense and other income on the money-line template: a line without a category is dropped,
    // the account's flow is the lines' sum, un-posting takes it back.
    void moneyLineBills_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("capital");
        QTest::newRow("expense") << "FormStoreFYKZBILL" << "storefykzm" << "现金" << "01 0.00 200.00" << "贰佰圆整";
        QTest::newRow("other income") << "FormStoreDouble2005" << "storeqtsrm" << "工商银行" << "02 200.00 0.00" << "贰佰圆整";
    }
    void moneyLineBills()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, account);
        QFETCH(QString, flow);
        QFETCH(QString, capital);
        MessageRecorder boxes;
        auto w = openWindow<TFormBillROOT>(window);
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        chooseText(w.get(), "wwDBLookupCombo5", account);
        chooseText(w.get(), "wwDBLookupCombo2", QStringLiteral("现金"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("STOREID"), QStringLiteral("0002")));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("QUANTITY"), QStringLiteral("120.5")));
        click(w.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("STOREID"), QStringLiteral("0003")));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("MEMO"), QStringLiteral("十二月")));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("QUANTITY"), QStringLiteral("79.5")));
        // the footer follows the lines while they are typed
        KV_TRY_COMPARE(w->wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("200.00"));
        click(w.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(w->wwDBGrid1, 2, QStringLiteral("QUANTITY"), 5));
        KV_TRY_COMPARE(w->wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("205.00"));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(!w->DBOperation1->NeedSaveFlag, qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT count(*) || ' ' || sum(quantity) FROM %1 WHERE billid = ?").arg(table.chopped(1) + u'd'), {id}),
                 QStringLiteral("2 200.00"));
        QCOMPARE(w->wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("200.00"));
        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT bankid || ' ' || inamount || ' ' || outamount FROM bankbillflow "
                                         "WHERE billid = ? AND billtable = ?"), {id, table}), flow);
        const QString text = printed(w.get(), dataDir.path(), table.toUpper(), "ToolButton28");
        QVERIFY2(text.contains(capital) && text.contains(QStringLiteral("十二月")), qPrintable(text));
        screenshot(w.get(), window);
        click(w.get(), QStringLiteral("ToolButton2"));
        QCOMPARE(boxes.last(), QStringLiteral("本次取消记帐成功"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT count(*) FROM bankbillflow WHERE billid = ? AND billtable = ?"), {id, table}),
                 QStringLiteral("0"));
    }

    // The head-only cash and bank bills: a client's receipt, a transfer between accounts and a
    // carrier's freight payment, each with the flows it writes and takes back.
    void cashBills()
    {
        MessageRecorder boxes;
        struct Case
        {
            const char* window;
            const char* table;
            std::function<void(TFormBillROOT*)> fill;
            QString flows;   // party flows and bank flows of the bill
            const char* capital;
            const char* amount;   // the printed amount beside its capital characters
        };
        const Case cases[] = {
            {"FormSKDBILL", "storeskdm",
             [](TFormBillROOT* w) {
                 pickPartner(w, QStringLiteral("00000002"));
                 typeHead(w, "wwDBEditSUMAMT", QStringLiteral("500"));
                 chooseText(w, "wwDBLookupComboBANK", QStringLiteral("工商银行"));
                 chooseText(w, "wwDBLookupComboPAYTYPE", QStringLiteral("银行转账"));
             },
             QStringLiteral("client 00000002 0.00 500.00|bank 02 500.00 0.00"), "伍佰圆整", "收款金额：500.00"},
            {"FormMOVEBILL", "storemovem",
             [](TFormBillROOT* w) {
                 typeHead(w, "wwDBEditDISCAMT", QStringLiteral("1000"));
                 chooseText(w, "wwDBLookupComboVENDOR", QStringLiteral("工商银行"));
                 chooseText(w, "wwDBLookupComboBUMEN", QStringLiteral("现金"));
             },
             QStringLiteral("|bank 01 1000.00 0.00,bank 02 0.00 1000.00"), "壹仟圆整", "金额：1,000.00"},
            {"FormYunFeiFKBILL", "storeyunfeifkm",
             [](TFormBillROOT* w) {
                 whenModal([](QWidget* d) { pickRow(d, QStringLiteral("CODE"), QStringLiteral("02")); });
                 QTest::mouseClick(comboDlg(w, "wwDBComboDlg1")->button(), Qt::LeftButton);
                 QCOMPARE(w->qryMaster->value(QStringLiteral("BUMENID")).toString(), QStringLiteral("苏E67890"));
                 QCOMPARE(comboDlg(w, "wwDBComboDlg1")->text(), QStringLiteral("安捷物流"));
                 typeHead(w, "wwDBEditDISCAMT", QStringLiteral("800"));
                 typeHead(w, "wwDBEditSUMAMT", QStringLiteral("50"));
                 chooseText(w, "wwDBLookupComboBANK", QStringLiteral("现金"));
                 chooseText(w, "wwDBLookupComboPAYTYPE", QStringLiteral("现金"));
             },
             QStringLiteral("carrier 02 0.00 850.00|bank 01 0.00 800.00"), "捌佰圆整", "付款金额：800.00"},
        };
        for (const Case& c : cases) {
            const QString table = QString::fromLatin1(c.table);
            auto w = openWindow<TFormBillROOT>(QString::fromLatin1(c.window));
            click(w.get(), QStringLiteral("ToolButtonNEW"));
            c.fill(w.get());
            click(w.get(), QStringLiteral("ToolButtonPOST"));
            QVERIFY2(!w->DBOperation1->NeedSaveFlag, qPrintable(boxes.texts().join(QLatin1Char('\n'))));
            const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
            // saved, the head is shown, not edited: amount, date and 票号 take no typing
            for (const char* name : {"wwDBDateTimePicker1", "wwDBEdit3", "wwDBEditSUMAMT", "wwDBEditDISCAMT"})
                if (auto* e = w->findChild<QWidget*>(QString::fromLatin1(name)))
                    QVERIFY2(isReadOnly(e), name);
            // 收款单 draws SK like the demo's 销售收款 of this month, yet never that bill's number
            if (table == QLatin1String("storeskdm"))
                QCOMPARE(sql(*db, QStringLiteral("SELECT count(*) FILTER (WHERE r.code = k.code) || ' ' || (count(*) > 0) "
                                                 "FROM storexsskm r, storeskdm k WHERE k.billid = ? "
                                                 "AND left(r.code, length(r.code) - 4) = left(k.code, length(k.code) - 4)"),
                             {id}),
                         QStringLiteral("0 true"));
            // the state label shows the posting state, as on every bill: what an unposted one waits for
            QCOMPARE(w->fcLabel4->text(), QStringLiteral("未记帐"));
            click(w.get(), QStringLiteral("ToolButton1"));
            QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
            QCOMPARE(w->fcLabel4->text(), QStringLiteral("已记帐"));
            // party flows, then bank flows, each sorted
            const QString flows = QStringLiteral(
                "WITH a AS (SELECT ?::text AS id, ?::text AS t) "
                "SELECT coalesce((SELECT string_agg(p, ',' ORDER BY p) FROM ("
                "  SELECT 'client ' || clientid || ' ' || inamount || ' ' || outamount p FROM clientbillflow, a "
                "   WHERE billid = a.id AND billtable = a.t"
                "  UNION ALL SELECT 'carrier ' || yunshudwid || ' ' || inamount || ' ' || outamount FROM yunshudwbillflow, a "
                "   WHERE billid = a.id AND billtable = a.t) x), '') || '|' || "
                "coalesce((SELECT string_agg('bank ' || bankid || ' ' || inamount || ' ' || outamount, ',' ORDER BY bankid) "
                "  FROM bankbillflow, a WHERE billid = a.id AND billtable = a.t), '') FROM a");
            QCOMPARE(sql(*db, flows, {id, table}), c.flows);
            const QString text = printed(w.get(), dataDir.path(), table.toUpper(), "ToolButton28");
            QVERIFY2(text.contains(QString::fromUtf8(c.capital)), qPrintable(text));
            // the amount the capital characters spell is printed beside them, as money
            QVERIFY2(text.contains(QString::fromUtf8(c.amount)), qPrintable(text));
            w->resize(1024, 600);
            screenshot(w.get(), QString::fromLatin1(c.window));
            click(w.get(), QStringLiteral("ToolButton2"));
            QCOMPARE(boxes.last(), QStringLiteral("本次取消记帐成功"));
            QCOMPARE(sql(*db, QStringLiteral("SELECT count(*) FROM bankbillflow WHERE billid = ? AND billtable = ?"), {id, table}),
                     QStringLiteral("0"));
        }
    }

private:
    void salesReceipt()
    {
        MessageRecorder boxes;
        // a credit of 500 (the reminder days are the server test's: bills of a closed month cannot be posted here)
        db->exec(QStringLiteral("UPDATE client SET beginamount = 200, credit = 500, qixiandays = NULL WHERE clientid = ?"), {kCustomer});
        postedBill("storecgrkm", "storecgrkd", QStringLiteral("00000001"), 0, 20, 100);
        const QString old = postedBill("storexsckm", "storexsckd", kCustomer, 0, 5, 130);    // 650
        const QString recent = postedBill("storexsckm", "storexsckd", kCustomer, 0, 5, 70);   // 350

        {
            // owing 1200 beyond the credit of 500: listed once
            TDLGFormCLIENTYYYYMMDD_BJ alarm({.services = dm->services()});
            alarm.show();
            QCOMPARE(rows(alarm.list(), {"CODE", "NAME", "EAMOUNT"}), (QStringList{"00000001|上海海鲜批发有限公司|1200"}));
            QVERIFY(alarm.testAttribute(Qt::WA_DeleteOnClose));
            QVERIFY(alarm.windowFlags() & Qt::WindowStaysOnTopHint);
            alarm.setAttribute(Qt::WA_DeleteOnClose, false);
            screenshot(&alarm, QStringLiteral("DLGFormCLIENTYYYYMMDD_BJ"));
            QTest::qWait(1);
            QVERIFY(alarm.isVisible());
            // "打印": the list through its template
            const QString pdf = QDir(dataDir.path()).filePath(QStringLiteral("DLGFormCLIENTYYYYMMDD_BJ.pdf"));
            previewToPdf(pdf);
            click(&alarm, QStringLiteral("Button1"));
            const QString text = pdfText(pdf);
            for (const char* e : {"应收账款报警", "00000001", "上海海鲜批发有限公司", "1,200.00", "500.00"})
                QVERIFY2(text.contains(QString::fromUtf8(e)), qPrintable(QString::fromUtf8(e) + QStringLiteral(" in\n") + text));
        }

        auto w = openWindow<TFormXSSKBILL>(QStringLiteral("FormXSSKBILL"));
        QCOMPARE(w->windowTitle(), QStringLiteral("销售收款"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        QCOMPARE(w->qryMaster->value(QStringLiteral("BILLTYPE")).toInt(), 4);
        chooseText(w.get(), "wwDBLookupComboSFKTYPE", QStringLiteral("应收帐款"));
        pickPartner(w.get(), kCustomer);
        QCOMPARE(comboDlg(w.get(), "wwDBComboDlg1")->text(), QStringLiteral("上海海鲜批发有限公司"));
        // the opening balance first, then the bills by date
        QCOMPARE(rows(w->qryDetail, {"REBILLID", "REBILLTYPE", "REBILLCODE", "REBILL_WS_AMT"}),
                 (QStringList{kCustomer + QStringLiteral("|-3|期初应收款|200"), old + QStringLiteral("|2|XSCK") + old + QStringLiteral("|650"),
                              recent + QStringLiteral("|2|XSCK") + recent + QStringLiteral("|350")}));
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("REBILLTYPENAME")), QString());
        QCOMPARE(cell(w->wwDBGrid1, 1, QStringLiteral("REBILLTYPENAME")), QStringLiteral("销售出库"));
        // the opening balance is dated the account set's start, not a made-up day
        QCOMPARE(w->qryDetail->valueAt(0, QStringLiteral("REBILLDATE")).toDate(),
                 db->scalar(QStringLiteral("SELECT startdate FROM accinfo WHERE guid = '0001'")).toDate());

        // 700 received with 0 waived: the opening 200, then 500 of the old sale; nothing is left
        // to allocate at once, not only after the save
        typeHead(w.get(), "wwDBEditAMT", QStringLiteral("700"));
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("wwDBEditWFPAMT"))->text(), QStringLiteral("700.00"));
        click(w.get(), QStringLiteral("ButtonSelectMB"));
        QCOMPARE(rows(w->qryDetail, {"AMT"}), (QStringList{"200", "500", ""}));
        QCOMPARE(w->wwDBGrid1->footer(QStringLiteral("AMT")), QStringLiteral("700.00"));
        QCOMPARE(w->qryMaster->value(QStringLiteral("WFPAMT")).value<Decimal>().toString(2), QStringLiteral("0.00"));
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("wwDBEditWFPAMT"))->text(), QStringLiteral("0.00"));

        // a save without pay type is refused with the bill still in editing
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.last(), QStringLiteral("收款方式不能为空。"));
        QVERIFY(w->qryMaster->isEditing());
        chooseText(w.get(), "wwDBLookupComboPAYTYPE", QStringLiteral("银行转账"));
        chooseText(w.get(), "wwDBLookupComboBANK", QStringLiteral("工商银行"));
        // a line typed one cent short leaves 0.01 unallocated
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("AMT"), QStringLiteral("499.99")));
        QCOMPARE(w->qryMaster->value(QStringLiteral("WFPAMT")).value<Decimal>().toString(2), QStringLiteral("0.01"));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.last(), QStringLiteral("收款金额和收款明细项总金额不相等。"));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("AMT"), 500));
        w->resize(1280, 760);
        screenshot(w.get(), QStringLiteral("FormXSSKBILL"));
        const int before = boxes.texts().size();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(boxes.texts().size() == before, qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QVERIFY(!w->DBOperation1->NeedSaveFlag);
        const QString receipt = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT vendor_client_id || ' ' || amt || ' ' || wfpamt || ' ' || bankid || ' ' || paytypeid "
                                         "FROM storexsskm WHERE billid = ?"), {receipt}),
                 kCustomer + QStringLiteral(" 700.00 0.00 02 02"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(rebillid || ':' || coalesce(amt::text, '-'), ',' ORDER BY itemno) "
                                         "FROM storexsskd WHERE billid = ?"), {receipt}),
                 kCustomer + QStringLiteral(":200.00,") + old + QStringLiteral(":500.00,") + recent + QStringLiteral(":-"));

        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        // the lines show what is received and open now
        QCOMPARE(rows(w->qryDetail, {"REBILLSUMAMT", "REBILLDISCAMT", "REBILL_WS_AMT"}),
                 (QStringList{"200|200|0", "650|500|150", "350|0|350"}));
        // exactly what was allocated: the opening balance, the old sale; the recent one untouched
        QCOMPARE(sql(*db, QStringLiteral("SELECT suramt FROM client WHERE clientid = ?"), {kCustomer}), QStringLiteral("200.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(billid || ':' || discamt, ',' ORDER BY billid) FROM storexsckm "
                                         "WHERE newclientid = ?"), {kCustomer}),
                 old + QStringLiteral(":500.00,") + recent + QStringLiteral(":0.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT sum(outamount) FROM clientbillflow WHERE billid = ? AND billtable = 'storexsskm'"), {receipt}), QStringLiteral("700.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT bankid || ' ' || inamount FROM bankbillflow WHERE billid = ? AND billtable = 'storexsskm'"), {receipt}),
                 QStringLiteral("02 700.00"));
        // a posted receipt keeps the allocation the server booked: 自动收款 is refused as any
        // change of a posted bill, and the print shows what was booked
        const QStringList booked = rows(w->qryDetail, {"AMT"});
        QCOMPARE(booked.mid(0, 2), (QStringList{"200", "500"}));
        click(w.get(), QStringLiteral("ButtonSelectMB"));
        QCOMPARE(boxes.last(), QStringLiteral("此单据已经记帐不能修改！"));
        QCOMPARE(rows(w->qryDetail, {"AMT"}), booked);
        QVERIFY(!w->qryDetail->isEditing() && !w->qryMaster->isEditing());
        const QString text = printed(w.get(), dataDir.path(), QStringLiteral("STOREXSSKM"));
        for (const char* e : {"销售收款", "上海海鲜批发有限公司", "期初应收款", "500.00", "700.00", "柒佰圆整", "工商银行"})
            QVERIFY2(text.contains(QString::fromUtf8(e)), e);

        {
            // 700 paid leaves 500, within the credit: no longer listed, and an empty alarm closes itself
            TDLGFormCLIENTYYYYMMDD_BJ alarm({.services = dm->services()});
            alarm.setAttribute(Qt::WA_DeleteOnClose, false);
            alarm.show();
            QVERIFY(alarm.list()->isEmpty());
            KV_TRY_VERIFY(!alarm.isVisible());
        }

        // an invoice for the old sale, once
        auto sales = std::make_unique<Dataset>();
        sales->setSql(QStringLiteral("SELECT * FROM storexsckm WHERE billid = :billid"));
        sales->setParam(QStringLiteral("billid"), old);
        sales->setUpdateTable(QStringLiteral("storexsckm"));
        sales->open();
        auto issue = [&] {
            whenModal([](QWidget* d) {
                auto* kjfp = static_cast<TDLGFormKJFP*>(d);
                QVERIFY(kjfp->fcLabel3->text().startsWith(QStringLiteral("单  号：  XSCK")));
                kjfp->wwDBEditINVOICECODE->setText(QStringLiteral("No.0001"));
                kjfp->wwDBLookupCombo3->setCurrentText(QStringLiteral("增值税发票"));
                click(d, QStringLiteral("Button3"));
            });
            return IssueInvoice(dm->services(), sales.get(), nullptr, 0);
        };
        QVERIFY(issue());
        QCOMPARE(sql(*db, QStringLiteral("SELECT status || ' ' || invoiceflag || ' ' || invoicecode FROM storexsckm WHERE billid = ?"), {old}),
                 QStringLiteral("1 3 No.0001"));
        QVERIFY(!issue());
        QCOMPARE(boxes.last(), QStringLiteral("单据已经开具发票！不能重复开具！"));

        // the sales invoice register takes the sale's 650
        auto reg = openWindow<TFormXSFPBILL>(QStringLiteral("FormXSFPBILL"));
        click(reg.get(), QStringLiteral("ToolButtonNEW"));
        pickPartner(reg.get(), kCustomer);
        QCOMPARE(rows(reg->qryDetail, {"REBILLID", "REBILL_WS_AMT"}),
                 (QStringList{old + QStringLiteral("|650"), recent + QStringLiteral("|350")}));
        typeHead(reg.get(), "wwDBEditAMT", QStringLiteral("650"));
        click(reg.get(), QStringLiteral("ButtonSelectMB"));
        QCOMPARE(rows(reg->qryDetail, {"AMT"}), (QStringList{"650", "0"}));
        click(reg.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.last(), QStringLiteral("发票日期不能为空。"));
        reg->findChild<QDateEdit*>(QStringLiteral("wwDBDateTimePickerINVOICEDATE"))->setDate(QDate::currentDate());
        click(reg.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.last(), QStringLiteral("发票号不能为空。"));
        typeHead(reg.get(), "wwDBEditINVOICECODE", QStringLiteral("No.0001"));
        chooseText(reg.get(), "wwDBLookupComboINVOICEFLAG", QStringLiteral("增值税发票"));
        click(reg.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY(!reg->DBOperation1->NeedSaveFlag);
        click(reg.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT fapiaoamt FROM storexsckm WHERE billid = ?"), {old}), QStringLiteral("650.00"));
        // the lines show what is invoiced now
        QCOMPARE(rows(reg->qryDetail, {"REBILLSUMAMT", "REBILLDISCAMT", "REBILL_WS_AMT"}), (QStringList{"650|650|0", "350|0|350"}));
        QCOMPARE(rows(reg->qryMaster, {"INVOICECODE", "INVOICENAME", "AMT", "FLAGPOSTNAME"}).last(),
                 QStringLiteral("No.0001|增值税发票|650|已记帐"));
        click(reg.get(), QStringLiteral("ButtonSelectMB"));
        QCOMPARE(boxes.last(), QStringLiteral("此单据已经记帐不能修改！"));
        QCOMPARE(rows(reg->qryDetail, {"AMT"}), (QStringList{"650", "0"}));
        // a second register finds only the recent sale
        click(reg.get(), QStringLiteral("ToolButtonNEW"));
        pickPartner(reg.get(), kCustomer);
        QCOMPARE(rows(reg->qryDetail, {"REBILLID"}), (QStringList{recent}));
        click(reg.get(), QStringLiteral("ToolButtonCANCEL"));
        const QString regText = printed(reg.get(), dataDir.path(), QStringLiteral("STOREXSFPM"));
        for (const char* e : {"销售发票登记", "No.0001", "陆佰伍拾圆整"})
            QVERIFY2(regText.contains(QString::fromUtf8(e)), e);

        // un-posting the receipt gives everything back
        click(w.get(), QStringLiteral("ToolButton2"));
        QCOMPARE(boxes.last(), QStringLiteral("本次取消记帐成功"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT suramt FROM client WHERE clientid = ?"), {kCustomer}), QStringLiteral("0.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT discamt FROM storexsckm WHERE billid = ?"), {old}), QStringLiteral("0.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT count(*) FROM bankbillflow WHERE billid = ? AND billtable = 'storexsskm'"), {receipt}), QStringLiteral("0"));
    }

    // A vendor with an opening payable paid in part; an advance loads no bills.
    void purchasePayment()
    {
        MessageRecorder boxes;
        const QString bought = postedBill("storecgrkm", "storecgrkd", kVendor, 0, 10, 80);   // 800
        auto w = openWindow<TFormCGFKBILL>(QStringLiteral("FormCGFKBILL"));
        QCOMPARE(w->ButtonSelectMB->text(), QStringLiteral("自动付款"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        chooseText(w.get(), "wwDBLookupComboSFKTYPE", QStringLiteral("预付帐款"));
        pickPartner(w.get(), kVendor);
        QVERIFY(w->qryDetail->isEmpty());
        chooseText(w.get(), "wwDBLookupComboSFKTYPE", QStringLiteral("应付帐款"));
        QCOMPARE(rows(w->qryDetail, {"REBILLID", "REBILLCODE", "REBILL_WS_AMT"}),
                 (QStringList{kVendor + QStringLiteral("|期初应付款|3000"), bought + QStringLiteral("|CGRK") + bought + QStringLiteral("|800")}));
        // 3500 paid, 100 waived: the opening 3000 and 600 of the purchase
        typeHead(w.get(), "wwDBEditAMT", QStringLiteral("3500"));
        typeHead(w.get(), "wwDBEditMIANAMT", QStringLiteral("100"));
        click(w.get(), QStringLiteral("ButtonSelectMB"));
        QCOMPARE(rows(w->qryDetail, {"AMT"}), (QStringList{"3000", "600"}));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.last(), QStringLiteral("付款方式不能为空。"));
        chooseText(w.get(), "wwDBLookupComboPAYTYPE", QStringLiteral("现金"));
        chooseText(w.get(), "wwDBLookupComboBANK", QStringLiteral("现金"));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(!w->DBOperation1->NeedSaveFlag, qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        const QString payment = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT suramt FROM vendor WHERE vendorid = ?"), {kVendor}), QStringLiteral("3000.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT discamt FROM storecgrkm WHERE billid = ?"), {bought}), QStringLiteral("600.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT sum(outamount) FROM vendorbillflow WHERE billid = ? AND billtable = 'storecgfkm'"), {payment}),
                 QStringLiteral("3600.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT bankid || ' ' || outamount FROM bankbillflow WHERE billid = ? AND billtable = 'storecgfkm'"), {payment}),
                 QStringLiteral("01 3500.00"));
        // the lines show their sources as the server holds them now: 已付 and 未付 after this
        // payment, in this window and in one opened on the bill afterwards
        const QStringList paid{"3000|3000|0", "800|600|200"};
        QCOMPARE(rows(w->qryDetail, {"REBILLSUMAMT", "REBILLDISCAMT", "REBILL_WS_AMT"}), paid);
        QCOMPARE(cell(w->wwDBGrid1, 1, QStringLiteral("REBILLDISCAMT")) + QLatin1Char('/') + cell(w->wwDBGrid1, 1, QStringLiteral("REBILL_WS_AMT")),
                 QStringLiteral("600.00/200.00"));
        {
            TDBOperation engine;
            std::unique_ptr<QWidget> one(engine.OpenFormByName(QStringLiteral("FormCGFKBILL"), payment, 1));
            one->setAttribute(Qt::WA_DeleteOnClose, false);
            QCOMPARE(rows(qobject_cast<TFormCGFKBILL*>(one.get())->qryDetail, {"REBILLSUMAMT", "REBILLDISCAMT", "REBILL_WS_AMT"}), paid);
        }
        // 自动付款 on the posted payment changes nothing; its amounts show as money, in the
        // editors as in the print
        click(w.get(), QStringLiteral("ButtonSelectMB"));
        QCOMPARE(boxes.last(), QStringLiteral("此单据已经记帐不能修改！"));
        QCOMPARE(rows(w->qryDetail, {"AMT"}), (QStringList{"3000", "600"}));
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("wwDBEditAMT"))->text(), QStringLiteral("3,500.00"));
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("wwDBEditWFPAMT"))->text(), QStringLiteral("0.00"));
        const QString text = printed(w.get(), dataDir.path(), QStringLiteral("STORECGFKM"));
        for (const char* e : {"采购付款", "南通冷冻食品厂", "期初应付款", "3,000.00", "600.00", "3,500.00", "叁仟伍佰圆整"})
            QVERIFY2(text.contains(QString::fromUtf8(e)), qPrintable(QString::fromUtf8(e) + QStringLiteral(" in\n") + text));
        click(w.get(), QStringLiteral("ToolButton2"));
        QCOMPARE(boxes.last(), QStringLiteral("本次取消记帐成功"));
        QCOMPARE(rows(w->qryDetail, {"REBILLSUMAMT", "REBILLDISCAMT", "REBILL_WS_AMT"}), (QStringList{"3000|0|3000", "800|0|800"}));
        // shown, not edited, the open payment keeps its lines too; no box
        const int shown = boxes.texts().size();
        click(w.get(), QStringLiteral("ButtonSelectMB"));
        QCOMPARE(boxes.texts().size(), shown);
        QCOMPARE(rows(w->qryDetail, {"AMT"}), (QStringList{"3000", "600"}));
        // once edited it is spread again
        click(w.get(), QStringLiteral("ToolButtonEDIT"));
        QVERIFY(w->qryMaster->isEditing());
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("wwDBEditAMT"))->text(), QStringLiteral("3500.00"));
        click(w.get(), QStringLiteral("ButtonSelectMB"));
        QCOMPARE(rows(w->qryDetail, {"AMT"}), (QStringList{"3000", "600"}));
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT suramt FROM vendor WHERE vendorid = ?"), {kVendor}), QStringLiteral("0.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT count(*) FROM vendorbillflow WHERE billid = ? AND billtable = 'storecgfkm'"), {payment}),
                 QStringLiteral("0"));
    }
};

QTEST_MAIN(TestMoneyBills)
#include "tst_moneybills.moc"
