// What the receipt, payment and invoice windows ask of the server besides posting: the open and
// invoiceable bills of one partner, the allocation checked when it is saved and, under two
// workstations at once, when it is posted; the receivables alarm; an invoice issued once.
#include "ServerFixture.h"
#include "support/WaitFor.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <thread>

using namespace kvtest;
using Allocation = QList<std::pair<QString, double>>;

namespace {
// A posted sale to C2 of 650, bought from V1 first (a posted purchase of 500 that wants an invoice).
void postedSale(const TestDatabase& db, const QString& billid, const QString& date = QStringLiteral("2024-03-01"))
{
    // The purchase's id is the sale's with a P added, so S1 brings S1P, which the expected rows
    // for vendor V1 name. The helper returns void because QCOMPARE leaves its function with a bare
    // return.
    const QString buy = billid + QStringLiteral("P");
    // The invoice flag is set on both heads: the invoiceable lists and issue_invoice depend on it,
    // and bill P2 in invoiceIssuedOnce is refused for lack of it.
    head(db, QStringLiteral("storecgrkm"), buy, {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("yaopiaoflag"), 1},
                                                 {QStringLiteral("billdate"), date}});
    // The amount is unitqty times unitprice, 5 × 100 = 500; danzhong does not enter into it.
    line(db, QStringLiteral("storecgrkd"), buy, buy + QStringLiteral("-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 5},
          {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 100}, {QStringLiteral("pricetype"), 0}});
    QCOMPARE(post(QStringLiteral("storecgrkm"), buy).code, 2);
    head(db, QStringLiteral("storexsckm"), billid, {{QStringLiteral("newclientid"), QStringLiteral("C2")}, {QStringLiteral("yaopiaoflag"), 1},
                                                    {QStringLiteral("billdate"), date}});
    // The same goods, place and quantity as the purchase, at 5 × 130 = 650. The allocation, alarm
    // and settlement rows are all worked out from this 650, so a new price here means new figures
    // there.
    line(db, QStringLiteral("storexsckd"), billid, billid + QStringLiteral("-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 5},
          {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 130}, {QStringLiteral("pricetype"), 0}});
    QCOMPARE(post(QStringLiteral("storexsckm"), billid).code, 2);
}

// A receipt of C2 into B1 with lines (source bill, amount), saved as the window saves it.
void receipt(const TestDatabase& db, const QString& billid, const QList<std::pair<QString, double>>& lines)
{
    // The head carries the sum of its lines, so lines of 300 and 300 give a receipt of 600.
    double total = 0;
    for (const auto& l : lines)
        total += l.second;
    head(db, QStringLiteral("storexsskm"), billid, {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")}, {QStringLiteral("sfktype"), 4},
                                                    {QStringLiteral("amt"), total}, {QStringLiteral("bankid"), QStringLiteral("B1")}});
    // Lines are numbered in the order given (R1-1, R1-2), which is what lets two receipts name the
    // same bills in opposite orders.
    int n = 0;
    // Type 2 marks the source as a sale, as in the second column of the open bills. The receipt is
    // left unposted; a line taking more than its source has open is refused already here.
    for (const auto& [source, amt] : lines)
        line(db, QStringLiteral("storexsskd"), billid, billid + QStringLiteral("-%1").arg(++n),
             {{QStringLiteral("rebillid"), source}, {QStringLiteral("rebilltype"), 2}, {QStringLiteral("rebillcode"), source},
              {QStringLiteral("amt"), amt}});
}

} // namespace

// Each test function builds and seeds its own TestDatabase, again for each data row, so no case
// sees another's postings and one can be run alone. The class itself keeps no state.
class TestSettlement : public QObject
{
    Q_OBJECT

private slots:
    // The open bills come with the partner's opening balance first, dated the account set's
    // start, each for its own side; a
    // partner text that tries to widen the query matches nobody.
    void openAndInvoiceableBills_data()
    {
        // An expected row reads: id, type, amount, settled so far, code, date. Types -3 and -2 are
        // the opening balances of a client and a vendor, 2 a sale, 1 a purchase. The query is
        // SELECT *, so a column added to or moved in the server function changes these texts.
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("client: opening, then the sale")
            << "load_open_bills" << 1 << "C2"
            << QStringList{"C2|-3|1200.00|200.00|期初应收款|2024-02-01", "S1|2|650.00|0.00|S1|2024-03-01"};
        QTest::newRow("vendor: opening, then the purchase")
            << "load_open_bills" << 0 << "V1"
            << QStringList{"V1|-2|300.00|0.00|期初应付款|2024-02-01", "S1P|1|500.00|0.00|S1P|2024-03-01"};
        // C2 is a client, so asking for it on side 0, the vendors', finds nothing although it has
        // open bills on side 1.
        QTest::newRow("sides do not mix") << "load_open_bills" << 0 << "C2" << QStringList{};
        QTest::newRow("quoted text binds as a name") << "load_open_bills" << 1 << "C2' OR '1'='1" << QStringList{};
        QTest::newRow("invoiceable sales, no opening balance")
            << "load_invoiceable_bills" << 1 << "C2" << QStringList{"S1|2|650.00|0.00|S1|2024-03-01"};
        QTest::newRow("invoiceable purchases")
            << "load_invoiceable_bills" << 0 << "V1" << QStringList{"S1P|1|500.00|0.00|S1P|2024-03-01"};
    }
    void openAndInvoiceableBills()
    {
        QFETCH(QString, function);
        QFETCH(int, side);
        QFETCH(QString, partner);
        QFETCH(QStringList, expected);
        TestDatabase db;
        seedColdStore(db);
        db.exec(QStringLiteral("UPDATE client SET beginamount = 1200, suramt = 200 WHERE clientid = 'C2'"));
        db.exec(QStringLiteral("UPDATE vendor SET beginamount = 300 WHERE vendorid = 'V1'"));
        // The opening rows take this date, 2024-02-01, which lies before the default 2024-03-01 of
        // the sale and purchase.
        db.exec(QStringLiteral("UPDATE accinfo SET startdate = '2024-02-01' WHERE guid = '0001'"));
        postedSale(db, QStringLiteral("S1"));
        // an unposted sale and one that wants no invoice are not offered
        head(db, QStringLiteral("storexsckm"), QStringLiteral("S9"), {{QStringLiteral("newclientid"), QStringLiteral("C2")},
                                                                     {QStringLiteral("sumamt"), 99}});
        // Only the function's name is pasted into the SQL, since a name cannot be bound, and it
        // comes from the fixed rows above; side and partner are bound. The result is compared in
        // the order the server returns it, so the opening balance has to come first.
        QCOMPARE(rowsOf(QSqlDatabase::database(), QStringLiteral("SELECT * FROM %1(?, ?)").arg(function), {side, partner}), expected);
    }

    // A saved line may not take more than its source has open; the opening balance counts too.
    void allocationCheckedWhenSaved_data()
    {
        // An empty refusal means the line has to be saved; otherwise it is text the error must
        // contain.
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("amt");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("whole open amount") << "S1" << 2 << 650.0 << "";
        QTest::newRow("a cent more") << "S1" << 2 << 650.01 << "单据S1的本次金额超过了未结金额";
        // For type -3 the source id is the client's own. 1200 at the start less 200 settled leaves
        // 1000 open, so 1000 passes and 1000.5 does not.
        QTest::newRow("opening balance, all of it") << "C2" << -3 << 1000.0 << "";
        QTest::newRow("opening balance, beyond it") << "C2" << -3 << 1000.5 << "单据C2的本次金额超过了未结金额";
        QTest::newRow("unposted source") << "S9" << 2 << 1.0 << "单据S9不存在或没有记帐";
    }
    void allocationCheckedWhenSaved()
    {
        QFETCH(QString, source);
        QFETCH(int, type);
        QFETCH(double, amt);
        QFETCH(QString, refusal);
        TestDatabase db;
        seedColdStore(db);
        db.exec(QStringLiteral("UPDATE client SET beginamount = 1200, suramt = 200 WHERE clientid = 'C2'"));
        postedSale(db, QStringLiteral("S1"));
        head(db, QStringLiteral("storexsckm"), QStringLiteral("S9"), {{QStringLiteral("newclientid"), QStringLiteral("C2")}});
        // The heads are saved outside the try, so an error there cannot pass for the refusal
        // expected of the line.
        head(db, QStringLiteral("storexsskm"), QStringLiteral("R1"), {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")}});
        try {
            line(db, QStringLiteral("storexsskd"), QStringLiteral("R1"), QStringLiteral("R1-1"),
                 {{QStringLiteral("rebillid"), source}, {QStringLiteral("rebilltype"), type}, {QStringLiteral("rebillcode"), source},
                  {QStringLiteral("amt"), amt}});
            // Getting this far means the server took the line, which is right only for rows that
            // expect no refusal.
            QVERIFY2(refusal.isEmpty(), "saved");
        } catch (const std::exception& e) {
            QVERIFY2(!refusal.isEmpty(), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(refusal), e.what());
        }
    }

    // Two workstations post receipts against the same open bills at once: the second waits for
    // the first, and together they never settle more than a bill holds; receipts whose lines
    // name the bills in opposite orders do not deadlock.
    void twoWorkstationsSettleOneBill_data()
    {
        QTest::addColumn<Allocation>("first");
        QTest::addColumn<Allocation>("second");
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<double>("settledS1");
        QTest::addColumn<double>("settledS2");
        using L = Allocation;
        // Code 2 is a posted receipt, 0 a refused one. The second finds nothing open once the
        // first commits, so S1 ends at 650 and not 1300.
        QTest::newRow("both take all of S1") << L{{"S1", 650}} << L{{"S1", 650}} << QList<int>{2, 0} << 650.0 << 0.0;
        // Each bill gets 300 + 300 = 600, within its 650, so both receipts post. The opposite line
        // orders are the point: locks taken in line order could leave each receipt waiting for the
        // other.
        QTest::newRow("both take part, crosswise") << L{{"S1", 300}, {"S2", 300}} << L{{"S2", 300}, {"S1", 300}}
                                                   << QList<int>{2, 2} << 600.0 << 600.0;
        // 400 + 250.01 = 650.01, one cent over 650. The second receipt is refused whole, so S1
        // stays at 400.
        QTest::newRow("second takes the cent too many") << L{{"S1", 400}} << L{{"S1", 250.01}} << QList<int>{2, 0} << 400.0 << 0.0;
    }
    void twoWorkstationsSettleOneBill()
    {
        // The alias Allocation is needed here: written out, the comma inside std::pair would split
        // the macro's arguments.
        QFETCH(Allocation, first);
        QFETCH(Allocation, second);
        QFETCH(QList<int>, results);
        QFETCH(double, settledS1);
        QFETCH(double, settledS2);
        TestDatabase db;
        seedColdStore(db);
        postedSale(db, QStringLiteral("S1"));
        postedSale(db, QStringLiteral("S2"));
        // both saved while nothing is settled yet
        receipt(db, QStringLiteral("R1"), first);
        // Saved after R1 was posted, this line could be refused at once; saving both first leaves
        // the decision to the check made at posting.
        receipt(db, QStringLiteral("R2"), second);

        QSqlDatabase ws1 = db.open(QStringLiteral("ws1"));
        // The open transaction keeps the locks of R1's posting until the COMMIT below. Without it
        // the posting would commit by itself and the second workstation would have nothing to wait
        // for.
        QSqlQuery(ws1).exec(QStringLiteral("BEGIN"));
        const int a = post(QStringLiteral("storexsskm"), QStringLiteral("R1"), ws1).code;
        // Stays -1 if the second connection does not open, which matches neither result code.
        int b = -1;
        std::atomic<bool> done{false};
        std::thread other([&] {
            {
                // Qt allows a connection to be used only in the thread that created it, so this
                // one is made here. The inner block destroys the handle before removeDatabase,
                // which must not run while a handle still exists.
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("ws2"), db.name());
                if (c.open()) {
                    TestDatabase::signInOn(c);
                    b = post(QStringLiteral("storexsskm"), QStringLiteral("R2"), c).code;
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("ws2"));
            done = true;
        });
        // R1 is committed only after this wait, so that the second posting meets the first one's
        // lock; an earlier commit would merely run the two in turn.
        kvtest::waitForLockWaiter(db, done);
        QSqlQuery(ws1).exec(QStringLiteral("COMMIT"));
        // The join comes before b is read and before any QCOMPARE: a failed check returns, and
        // destroying a thread not yet joined ends the whole program.
        other.join();
        ws1.close();

        // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE((QList<int>{a, b}), results);
        QCOMPARE(num(db, QStringLiteral("SELECT discamt FROM storexsckm WHERE billid = 'S1'")), settledS1);
        QCOMPARE(num(db, QStringLiteral("SELECT discamt FROM storexsckm WHERE billid = 'S2'")), settledS2);
        // what the client paid equals what its bills show settled
        QCOMPARE(num(db, QStringLiteral("SELECT coalesce(sum(outamount), 0) FROM clientbillflow WHERE clientid = 'C2'")),
                 settledS1 + settledS2);
    }

    // The alarm lists a client once it owes beyond its credit or past its reminder days.
    void receivablesAlarm_data()
    {
        // The limits are QVariant so that a row can leave one unset; an empty one is bound as
        // NULL.
        QTest::addColumn<QVariant>("credit");
        QTest::addColumn<QVariant>("days");
        QTest::addColumn<QString>("paidOn");     // a receipt of 100 on that day; empty: none
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("no limits") << QVariant() << QVariant() << "" << QStringList{};
        // From the sale on 1 March to the alarm's date, 10 April, is 40 days, beyond the 30
        // allowed. The empty field in the expected row is the unset credit.
        QTest::newRow("30 days, none paid since the sale 40 days ago") << QVariant() << QVariant(30) << ""
                                                                     << QStringList{"C2|肉联厂|650.00||30"};
        // The receipt of 1 April starts the count afresh, so the client is not listed although 550
        // is still owed.
        QTest::newRow("30 days, paid 10 days ago") << QVariant() << QVariant(30) << "2024-04-01" << QStringList{};
        QTest::newRow("50 days not yet run out") << QVariant() << QVariant(50) << "" << QStringList{};
        QTest::newRow("credit 500 exceeded") << QVariant(500) << QVariant() << "" << QStringList{"C2|肉联厂|650.00|500.00|"};
        // 650 less the 100 paid is 550, within the credit of 600.
        QTest::newRow("credit 600 kept after a payment") << QVariant(600) << QVariant() << "2024-04-01" << QStringList{};
        // Were 0 a real limit, the 650 owed would exceed it; the 50 days have not run out either,
        // so nothing lists the client.
        QTest::newRow("credit 0 is no limit") << QVariant(0) << QVariant(50) << "" << QStringList{};
        QTest::newRow("credit kept, 30 days run out") << QVariant(1000) << QVariant(30) << ""
                                                      << QStringList{"C2|肉联厂|650.00|1000.00|30"};
    }
    void receivablesAlarm()
    {
        QFETCH(QVariant, credit);
        QFETCH(QVariant, days);
        QFETCH(QString, paidOn);
        QFETCH(QStringList, listed);
        TestDatabase db;
        seedColdStore(db);
        postedSale(db, QStringLiteral("S1"), QStringLiteral("2024-03-01"));
        db.exec(QStringLiteral("UPDATE client SET credit = ?, qixiandays = ? WHERE clientid = 'C2'"), {credit, days});
        if (!paidOn.isEmpty()) {
            receipt(db, QStringLiteral("R1"), {{QStringLiteral("S1"), 100}});
            // The date is set between saving and posting, so that the posting already sees it.
            db.exec(QStringLiteral("UPDATE storexsskm SET billdate = ? WHERE billid = 'R1'"), {paidOn});
            QCOMPARE(post(QStringLiteral("storexsskm"), QStringLiteral("R1")).code, 2);
        }
        const QStringList got = rowsOf(QSqlDatabase::database(), QStringLiteral("SELECT code, name, eamount, credit, qixiandays FROM clientyyyymmdd_bj(?, ?, ?)"),
                                 {QStringLiteral("2024-04-10"), QStringLiteral("2024-04-10"), QStringLiteral("202403")});
        QCOMPARE(got, listed);
    }

    // An invoice is issued for a posted bill that wants one, once.
    void invoiceIssuedOnce()
    {
        TestDatabase db;
        seedColdStore(db);
        postedSale(db, QStringLiteral("S1"));
        head(db, QStringLiteral("storexsckm"), QStringLiteral("S9"), {{QStringLiteral("newclientid"), QStringLiteral("C2")}});
        // Returns an empty text on success and the server's message on refusal, so both can be
        // checked in one expression.
        auto issue = [&](const QString& table, const QString& billid) -> QString {
            try {
                db.exec(QStringLiteral("SELECT issue_invoice(?, ?, ?, ?, ?)"),
                        {table, billid, QStringLiteral("No.7"), QStringLiteral("2024-03-05"), 3});
                return QString();
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        };
        // Capitals here and small letters for storecgrkm below: the table's name is accepted in
        // either case.
        QCOMPARE(issue(QStringLiteral("STOREXSCKM"), QStringLiteral("S1")), QString());
        QCOMPARE(db.scalar(QStringLiteral("SELECT invoicecode || '|' || invoicedate || '|' || invoiceflag || '|' || status "
                                          "FROM storexsckm WHERE billid = 'S1'")).toString(),
                 QStringLiteral("No.7|2024-03-05|3|1"));
        QVERIFY(issue(QStringLiteral("STOREXSCKM"), QStringLiteral("S1")).contains(QStringLiteral("单据已经开具发票！不能重复开具！")));
        QVERIFY(issue(QStringLiteral("STOREXSCKM"), QStringLiteral("S9")).contains(QStringLiteral("单据未记帐,不能开具发票！")));
        // P2 has no invoice flag. It is posted first, so that the refusal is about the flag and
        // not about an unposted bill.
        head(db, QStringLiteral("storecgrkm"), QStringLiteral("P2"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
        line(db, QStringLiteral("storecgrkd"), QStringLiteral("P2"), QStringLiteral("P2-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 1}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 10}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P2")).code, 2);
        QVERIFY(issue(QStringLiteral("storecgrkm"), QStringLiteral("P2")).contains(QStringLiteral("此单据不要票！不能开具！")));
        // The name has to match a known bill table as a whole; one that merely begins with
        // storexsckm is refused.
        QVERIFY(issue(QStringLiteral("storexsckm; drop table client"), QStringLiteral("S1")).contains(QStringLiteral("不认识的单据表")));
    }
};

// No window is opened, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestSettlement)
#include "tst_settlement.moc"
