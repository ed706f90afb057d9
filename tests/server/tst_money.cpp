// Money bills on the server: receipts and payments settle their source bills, invoice registers
// mark them invoiced, and the cash and bank bills move money between accounts.
#include "ServerFixture.h"

#include <QtTest>

using namespace kvtest;

namespace {
// A posted sale to C2 of 650 (5 pieces of the company's G3 at 130 a piece).
void postedSale(const TestDatabase& db, const QString& billid)
{
    // The purchase carries the sale's id plus "P" and brings 5 pieces of G3 into place 01H1, the
    // same goods and place the sale below takes them from. Callers should keep that derived id
    // free for their own purchases.
    head(db, QStringLiteral("storecgrkm"), billid + QStringLiteral("P"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
    line(db, QStringLiteral("storecgrkd"), billid + QStringLiteral("P"), billid + QStringLiteral("P-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 5},
          {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 5}});
    // Posting answers code 2 when it went through. A failed QCOMPARE by default returns from this
    // helper alone, so the calling test goes on and its later checks may fail for a reason that
    // lies here.
    QCOMPARE(post(QStringLiteral("storecgrkm"), billid + QStringLiteral("P")).code, 2);
    head(db, QStringLiteral("storexsckm"), billid, {{QStringLiteral("newclientid"), QStringLiteral("C2")}, {QStringLiteral("yaopiaoflag"), 1}});
    // With pricetype 0 the amount comes from the pieces: 5 x 130 = 650. The danzhong of 20 does
    // not enter into it.
    line(db, QStringLiteral("storexsckd"), billid, billid + QStringLiteral("-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 5},
          {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 130}, {QStringLiteral("pricetype"), 0}});
    QCOMPARE(post(QStringLiteral("storexsckm"), billid).code, 2);
}

// Adds one line that settles part of an earlier bill or balance. The type must match the source: 1
// goes with a purchase id, 2 with a sale id, and -3 with the client's own id to settle its opening
// balance. The server may refuse the line while it is being saved, which reaches the caller as
// std::runtime_error.
void settleLine(const TestDatabase& db, const QString& table, const QString& billid, const QString& itemno,
                const QString& source, int type, double amt)
{
    line(db, table, billid, itemno, {{QStringLiteral("rebillid"), source}, {QStringLiteral("rebilltype"), type},
                                     {QStringLiteral("rebillcode"), source}, {QStringLiteral("amt"), amt}});
}
} // namespace

// Each slot builds and seeds its own TestDatabase, which is why ids such as S1, R1 and P1 come
// back in several slots and why many checks read a whole table without a filter. Bills follow one
// order: save the head, save its lines, post, then compare the flows and the settled amounts.
// Result code 2 means done; code 0 is a refusal whose text is compared word for word.
class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    // Follows one receipt through its whole life: it settles a sale and part of an opening
    // balance, blocks the sale from being un-posted, and on un-posting leaves no trace in the
    // amounts.
    void receiptsSettleOpenBillsAndOpeningBalances()
    {
        TestDatabase db;
        seedColdStore(db);
        // The opening balance has to cover the 370 that the receipt's second line settles against
        // it.
        db.exec(QStringLiteral("UPDATE client SET beginamount = 1200 WHERE clientid = 'C2'"));
        postedSale(db, QStringLiteral("S1"));
        // the open bills the receipt window loads
        QCOMPARE(num(db, QStringLiteral("SELECT SUMAMT-coalesce(DISCAMT,0) FROM VIEWXSCKM_ZFDM WHERE CLIENTID = 'C2' and flagpost=1")), 650.0);

        // The money and the waived amount together must equal the lines: 1000 + 20 = 650 + 370 =
        // 1020. Changing one figure here means changing the lines and the checks below as well.
        head(db, QStringLiteral("storexsskm"), QStringLiteral("R1"),
             {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")}, {QStringLiteral("sfktype"), 4}, {QStringLiteral("amt"), 1000},
              {QStringLiteral("mianamt"), 20}, {QStringLiteral("bankid"), QStringLiteral("B1")}});
        settleLine(db, QStringLiteral("storexsskd"), QStringLiteral("R1"), QStringLiteral("R1-1"), QStringLiteral("S1"), 2, 650);
        // No bill stands behind this line: type -3 with the client's id as source points at the
        // opening balance.
        settleLine(db, QStringLiteral("storexsskd"), QStringLiteral("R1"), QStringLiteral("R1-2"), QStringLiteral("C2"), -3, 370);
        QCOMPARE(post(QStringLiteral("storexsskm"), QStringLiteral("R1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT discamt FROM storexsckm WHERE billid = 'S1'")), 650.0);
        // suramt holds the settled part of the opening balance and beginamount is not what is
        // checked here, so 1200 - 370 = 830 would still be open.
        QCOMPARE(num(db, QStringLiteral("SELECT suramt FROM client WHERE clientid = 'C2'")), 370.0);
        // The client's debt falls by the waived 20 too, hence 1020 here, while the account in the
        // next check receives just the 1000 actually paid.
        QCOMPARE(num(db, QStringLiteral("SELECT sum(outamount) FROM clientbillflow WHERE clientid = 'C2'")), 1020.0);
        QCOMPARE(num(db, QStringLiteral("SELECT inamount FROM bankbillflow WHERE bankid = 'B1'")), 1000.0);

        // a settled bill stays posted; a second receipt cannot settle it beyond its amount
        QCOMPARE(unpost(QStringLiteral("storexsckm"), QStringLiteral("S1")), (Result{0, QStringLiteral("此单据已经收付款，不能取消记帐")}));
        // S1 has 650 - 650 = 0 left to settle, so even an amount of 1 is too much.
        head(db, QStringLiteral("storexsskm"), QStringLiteral("R2"), {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")},
                                                                     {QStringLiteral("sfktype"), 4}, {QStringLiteral("amt"), 1},
                                                                     {QStringLiteral("bankid"), QStringLiteral("B1")}});
        // refused already when the line is saved (posting checks again under its locks)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 settleLine(db, QStringLiteral("storexsskd"), QStringLiteral("R2"), QStringLiteral("R2-1"),
                                            QStringLiteral("S1"), 2, 1));
        // The refused line must not have touched the settled amount.
        QCOMPARE(num(db, QStringLiteral("SELECT discamt FROM storexsckm WHERE billid = 'S1'")), 650.0);

        // un-posting the receipt gives everything back
        QCOMPARE(unpost(QStringLiteral("storexsskm"), QStringLiteral("R1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT discamt FROM storexsckm WHERE billid = 'S1'")), 0.0);
        QCOMPARE(num(db, QStringLiteral("SELECT suramt FROM client WHERE clientid = 'C2'")), 0.0);
        // The account's flow is removed, not balanced by a counter entry: a reversal row would
        // also sum to zero but would fail this count.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM bankbillflow")).toInt(), 0);
        // The same call was refused while the receipt stood. It works now because the settled
        // amount is back at 0, so it has to come after the receipt's un-posting.
        QCOMPARE(unpost(QStringLiteral("storexsckm"), QStringLiteral("S1")).code, 2);
    }

    // Money reaches the account with the advance (sfktype 5); setting it against a sale (sfktype
    // 6) marks the sale settled without booking the money a second time.
    void advancesAndOffsetsMoveMoneyOnlyOnce()
    {
        TestDatabase db;
        seedColdStore(db);
        postedSale(db, QStringLiteral("S1"));
        // an advance of 800 comes in, then is set against the sale
        head(db, QStringLiteral("storexsskm"), QStringLiteral("R1"), {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")},
                                                                     {QStringLiteral("sfktype"), 5}, {QStringLiteral("amt"), 800},
                                                                     {QStringLiteral("bankid"), QStringLiteral("B1")}});
        QCOMPARE(post(QStringLiteral("storexsskm"), QStringLiteral("R1")).code, 2);
        // An offset names no bankid, since no money comes in with it.
        head(db, QStringLiteral("storexsskm"), QStringLiteral("R2"), {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")},
                                                                     {QStringLiteral("sfktype"), 6}, {QStringLiteral("amt"), 650}});
        settleLine(db, QStringLiteral("storexsskd"), QStringLiteral("R2"), QStringLiteral("R2-1"), QStringLiteral("S1"), 2, 650);
        QCOMPARE(post(QStringLiteral("storexsskm"), QStringLiteral("R2")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT discamt FROM storexsckm WHERE billid = 'S1'")), 650.0);
        // The sale adds 650 and the advance takes off 800, leaving 150 in the client's favour. Had
        // the offset booked its 650 as well, the sum would be -800.
        QCOMPARE(num(db, QStringLiteral("SELECT sum(inamount - outamount) FROM clientbillflow WHERE clientid = 'C2'")), -150.0);
        QCOMPARE(num(db, QStringLiteral("SELECT sum(inamount) FROM bankbillflow")), 800.0);
    }

    // Invoiced and paid amounts of a purchase are kept apart: a full invoice leaves the purchase
    // open for payment, and a part payment reduces what is open.
    void paymentsAndInvoicesOfPurchases()
    {
        TestDatabase db;
        seedColdStore(db);
        head(db, QStringLiteral("storecgrkm"), QStringLiteral("P1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("yaopiaoflag"), 1}});
        // The price applies to quantity, not to unitqty: 2 x 100 = 200, and 13 percent tax makes
        // 226. The two quantities differ so that a mix-up would show.
        line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 10},
              {QStringLiteral("quantity"), 2}, {QStringLiteral("unitprice"), 100}, {QStringLiteral("taxrate"), 13}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT sumamt FROM storecgrkm")), 226.0);   // with tax

        head(db, QStringLiteral("storecgfpm"), QStringLiteral("F1"), {{QStringLiteral("vendor_client_id"), QStringLiteral("V1")},
                                                                     {QStringLiteral("invoicecode"), QStringLiteral("No.1")}, {QStringLiteral("amt"), 226}});
        settleLine(db, QStringLiteral("storecgfpd"), QStringLiteral("F1"), QStringLiteral("F1-1"), QStringLiteral("P1"), 1, 226);
        QCOMPARE(post(QStringLiteral("storecgfpm"), QStringLiteral("F1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT fapiaoamt FROM storecgrkm")), 226.0);
        // Tried before any payment exists, so the invoice alone can be the cause of the refusal
        // and the expected text is unambiguous.
        QCOMPARE(unpost(QStringLiteral("storecgrkm"), QStringLiteral("P1")), (Result{0, QStringLiteral("此单据已经开票，不能取消记帐")}));

        head(db, QStringLiteral("storecgfkm"), QStringLiteral("K1"), {{QStringLiteral("vendor_client_id"), QStringLiteral("V1")},
                                                                     {QStringLiteral("sfktype"), 1}, {QStringLiteral("amt"), 200},
                                                                     {QStringLiteral("bankid"), QStringLiteral("B1")}});
        settleLine(db, QStringLiteral("storecgfkd"), QStringLiteral("K1"), QStringLiteral("K1-1"), QStringLiteral("P1"), 1, 200);
        QCOMPARE(post(QStringLiteral("storecgfkm"), QStringLiteral("K1")).code, 2);
        // 226 - 200 = 26 is still open; the invoice of 226 does not count as a settlement.
        QCOMPARE(num(db, QStringLiteral("SELECT SUMAMT-coalesce(DISCAMT,0) FROM VIEWCGRKM_ZFDM WHERE VENDORID = 'V1'")), 26.0);
        // The vendor's flows give the same 26, which also shows that the invoice register added
        // nothing to what is owed.
        QCOMPARE(num(db, QStringLiteral("SELECT sum(inamount - outamount) FROM vendorbillflow")), 26.0);
        QCOMPARE(num(db, QStringLiteral("SELECT outamount FROM bankbillflow")), 200.0);
        // a payment without account is refused
        head(db, QStringLiteral("storecgfkm"), QStringLiteral("K2"), {{QStringLiteral("vendor_client_id"), QStringLiteral("V1")},
                                                                     {QStringLiteral("sfktype"), 2}, {QStringLiteral("amt"), 10}});
        QCOMPARE(post(QStringLiteral("storecgfkm"), QStringLiteral("K2")), (Result{0, QStringLiteral("请选择付款来源的帐户，再记帐")}));
    }

    void cashAndBankBills()
    {
        TestDatabase db;
        seedColdStore(db);
        // Net movement of one account, without its opening balance; coalesce turns an account with
        // no flows into 0 rather than null.
        const auto account = [&](const QString& bank) {
            return num(db, QStringLiteral("SELECT coalesce(sum(inamount - outamount), 0) FROM bankbillflow WHERE bankid = ?"), {bank});
        };
        // the income and expense categories the lines name
        db.exec(QStringLiteral("INSERT INTO intype (lcode, name, prevno) VALUES ('0001', '租金', '0000'), ('0002', '利息', '0000')"));
        // Code 0002 exists in both category tables under different names, interest as income and
        // utilities as expense.
        db.exec(QStringLiteral("INSERT INTO outtype (lcode, name, prevno) VALUES ('0002', '水电费', '0000')"));
        head(db, QStringLiteral("storeqtsrm"), QStringLiteral("I1"), {{QStringLiteral("vendorid"), QStringLiteral("B1")}});
        // On these bills the line's storeid carries the category code and its quantity the amount
        // of money, while the head's vendorid names the account.
        line(db, QStringLiteral("storeqtsrd"), QStringLiteral("I1"), QStringLiteral("I1-1"), {{QStringLiteral("storeid"), QStringLiteral("0001")}, {QStringLiteral("quantity"), 120.5}});
        line(db, QStringLiteral("storeqtsrd"), QStringLiteral("I1"), QStringLiteral("I1-2"), {{QStringLiteral("storeid"), QStringLiteral("0002")}, {QStringLiteral("quantity"), 79.5}});
        QCOMPARE(post(QStringLiteral("storeqtsrm"), QStringLiteral("I1")).code, 2);
        head(db, QStringLiteral("storefykzm"), QStringLiteral("E1"), {{QStringLiteral("vendorid"), QStringLiteral("B1")}});
        line(db, QStringLiteral("storefykzd"), QStringLiteral("E1"), QStringLiteral("E1-1"), {{QStringLiteral("storeid"), QStringLiteral("0002")}, {QStringLiteral("quantity"), 50}});
        QCOMPARE(post(QStringLiteral("storefykzm"), QStringLiteral("E1")).code, 2);
        // The money leaves the account in vendorid and enters the one in bumenid; discamt is the
        // amount moved.
        head(db, QStringLiteral("storemovem"), QStringLiteral("M1"), {{QStringLiteral("vendorid"), QStringLiteral("B1")}, {QStringLiteral("bumenid"), QStringLiteral("B2")},
                                                                     {QStringLiteral("discamt"), 30}});
        QCOMPARE(post(QStringLiteral("storemovem"), QStringLiteral("M1")).code, 2);
        // 120.5 + 79.5 income, less 50 expense and 30 moved to B2, gives 120.
        QCOMPARE(account(QStringLiteral("B1")), 120.0);
        QCOMPARE(account(QStringLiteral("B2")), 30.0);
        head(db, QStringLiteral("storemovem"), QStringLiteral("M2"), {{QStringLiteral("vendorid"), QStringLiteral("B1")}, {QStringLiteral("bumenid"), QStringLiteral("B1")},
                                                                     {QStringLiteral("discamt"), 30}});
        QCOMPARE(post(QStringLiteral("storemovem"), QStringLiteral("M2")), (Result{0, QStringLiteral("转出帐户与转入帐户不能相同")}));

        // a carrier is owed freight by a purchase, and paid with a levelling amount
        head(db, QStringLiteral("storecgrkm"), QStringLiteral("P1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("chachesid"), QStringLiteral("Y1")},
                                                                     {QStringLiteral("chacheprice"), 12.5}, {QStringLiteral("yunfeizhifufx"), QStringLiteral("我方支付运费")}});
        // Freight owed is 12.5 x 4 = 50. unitqty and quantity are both 4, so this case does not
        // tell which of them the freight is reckoned on.
        line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 4},
              {QStringLiteral("quantity"), 4}, {QStringLiteral("unitprice"), 10}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        // Y1 is both this bill's id and, in vendorid, the carrier's. The 45 paid and the levelling
        // 5 together clear the 50 owed.
        head(db, QStringLiteral("storeyunfeifkm"), QStringLiteral("Y1"), {{QStringLiteral("vendorid"), QStringLiteral("Y1")}, {QStringLiteral("bankid"), QStringLiteral("B1")},
                                                                         {QStringLiteral("discamt"), 45}, {QStringLiteral("sumamt"), 5}});
        QCOMPARE(post(QStringLiteral("storeyunfeifkm"), QStringLiteral("Y1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT sum(inamount - outamount) FROM yunshudwbillflow WHERE yunshudwid = 'Y1'")), 0.0);
        // Only the 45 leaves the account: 120 - 45 = 75. The levelling amount settles debt without
        // moving money.
        QCOMPARE(account(QStringLiteral("B1")), 75.0);
    }

    // One bill books a debt to the vendor at the purchase price and a claim on the client at the
    // sales price.
    void directShipmentOwesBothWays()
    {
        TestDatabase db;
        seedColdStore(db);
        head(db, QStringLiteral("storezfdm"), QStringLiteral("Z1"), {{QStringLiteral("clientid"), QStringLiteral("C2")}, {QStringLiteral("vendorid"), QStringLiteral("V1")},
                                                                    {QStringLiteral("qitafeiyong"), 10}, {QStringLiteral("panyunsid"), QStringLiteral("Y1")},
                                                                    {QStringLiteral("panyunprice"), 5}, {QStringLiteral("yunfeizhifufx"), QStringLiteral("我方垫付运费")}});
        // Both prices apply to the quantity of 3, not to the 2 pieces: 3 x 90 = 270 for the vendor
        // and 3 x 100 = 300 for the client. The freight of 5 is multiplied by 3 as well.
        line(db, QStringLiteral("storezfdd"), QStringLiteral("Z1"), QStringLiteral("Z1-L1"),
             {{QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 2}, {QStringLiteral("quantity"), 3},
              {QStringLiteral("cgunitprice"), 90}, {QStringLiteral("unitprice"), 100}});
        QCOMPARE(post(QStringLiteral("storezfdm"), QStringLiteral("Z1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT inamount FROM vendorbillflow")), 270.0);
        // goods 300, other costs 10, the freight the company advanced 15
        QCOMPARE(num(db, QStringLiteral("SELECT inamount FROM clientbillflow")), 325.0);
        // Although the head names carrier Y1, advanced freight is charged to the client and leaves
        // no debt to the carrier.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM yunshudwbillflow")).toInt(), 0);
        // The line names no storeid, and posting writes nothing to detailbillflow.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow")).toInt(), 0);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
