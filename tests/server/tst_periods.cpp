// The stock periods: starting the account set, closing a month and reopening it, and the cost
// recalculation from the last closed month.
#include "ServerFixture.h"

#include <QtTest>

using namespace kvtest;

namespace {
// Returns the issuccess column as a number: the tests read 1 as closed and 0 as refused.
int closeMonth(const QString& period)
{
    return callProc(QStringLiteral("SM_DataToNext"), {period, 0}).toInt(QStringLiteral("issuccess"));
}

// Hands back the whole result, since one test also reads returnstring. The period passed is the
// month being given up, not the one that opens again: reopen of 202404 makes 202403 the open
// period.
ProcResult reopen(const QString& period)
{
    return callProc(QStringLiteral("SM_DataToNextDel"), {period, QString(), QStringLiteral("0")});
}

// A purchase of the company's goods G3 into store 01: pieces of 20 at a price per weight unit.
void purchase(const TestDatabase& db, const QString& billid, int pieces, double price, const QString& slot = QStringLiteral("01H1"))
{
    // The head has to be saved before the line, because the database refuses a line whose bill has
    // no head yet.
    head(db, QStringLiteral("storecgrkm"), billid, {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
    // The price counts per weight unit, so 10 pieces of 20 at 5 are booked as 200 for 1000. The
    // slot 01H1 is store 01 with rack H1.
    line(db, QStringLiteral("storecgrkd"), billid, billid + QStringLiteral("-L1"),
         {{QStringLiteral("storeid"), slot}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), pieces},
          {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), price}});
    // A failing QCOMPARE returns from this helper only. The failure is recorded, but the calling
    // test runs on, so later mismatches in the same test can be mere consequences of this one.
    QCOMPARE(post(QStringLiteral("storecgrkm"), billid).code, 2);
}

// Saves and posts a sale to C2 that names no batch, so it draws on the stock of the given slot.
// The selling price of 10 has no effect on what these tests compare, because they read cost and
// quantity columns and not the client's debt.
void sale(const TestDatabase& db, const QString& billid, int pieces, const QString& slot = QStringLiteral("01H1"))
{
    head(db, QStringLiteral("storexsckm"), billid, {{QStringLiteral("newclientid"), QStringLiteral("C2")}});
    line(db, QStringLiteral("storexsckd"), billid, billid + QStringLiteral("-L1"),
         {{QStringLiteral("storeid"), slot}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), pieces},
          {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 10}});
    QCOMPARE(post(QStringLiteral("storexsckm"), billid).code, 2);
}
} // namespace

// Each test function builds and seeds its own TestDatabase, so the functions do not depend on the
// order they run in. Qt Test calls the private slots itself; the one ending in _data supplies rows
// to the slot of the same name.
class TestPeriods : public QObject
{
    Q_OBJECT

private slots:
    void closingAMonthCarriesItsStockIntoTheNext()
    {
        TestDatabase db;
        seedColdStore(db);
        // The purchase helper also posts its bill, so P1 does not stand in the way of closing the
        // month.
        purchase(db, QStringLiteral("P1"), 10, 5);
        // coldIn saves the bill and leaves it unposted, which makes B1 the one open bill that the
        // next checks are about.
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});

        // an open bill of the month keeps it from being closed, and is listed
        QCOMPARE(closeMonth(QStringLiteral("202403")), 0);
        const ProcResult open = callProc(QStringLiteral("GET_CURR_YYYYMM_FlagPost"));
        QCOMPARE(open.text(QStringLiteral("code")), QStringLiteral("B1"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        QVERIFY(!callProc(QStringLiteral("GET_CURR_YYYYMM_FlagPost")).hasRow());
        // only the open period can be closed
        QCOMPARE(closeMonth(QStringLiteral("202402")), 0);

        // The two refused attempts must have left the period untouched, otherwise this third call
        // could not succeed.
        QCOMPARE(closeMonth(QStringLiteral("202403")), 1);
        QCOMPARE(period(db), QStringLiteral("202404"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT closed FROM stockperiod WHERE yyyymm = '202403'")).toBool(), true);
        // Pieces, weight and money appear as the opening figures of the new month: 10 pieces, 10 ×
        // 20 = 200 and 200 × 5 = 1000. The text comparison also pins the decimals, three for
        // quantities and two for money.
        QCOMPARE(db.scalar(QStringLiteral("SELECT mbqty || '/' || bqty || '/' || bamount FROM storebalance "
                                          "WHERE yyyymm = '202404' AND goodsid = 'G3'")).toString(), QStringLiteral("10.000/200.000/1000.00"));
        // The new month's row has its closing quantity filled at once, before any movement of its
        // own, so later postings can count on from it.
        QCOMPARE(num(db, QStringLiteral("SELECT meqty FROM storebalance WHERE yyyymm = '202404' AND goodsid = 'G1'")), 7.0);

        // the closed month takes no more postings; the new one does, and its stock continues
        coldIn(db, QStringLiteral("B2"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 1}});
        // B2 is still open, so its head may be edited. Writing the closed period into it makes the
        // period the reason for the refusal.
        db.exec(QStringLiteral("UPDATE storeqgdm SET yyyymm = '202403' WHERE billid = 'B2'"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B2")).code, 0);
        // Un-posting in a closed month answers 1, unlike the 0 that a refused posting gives. In
        // both cases the bill stays as it was.
        QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 1);
        sale(db, QStringLiteral("S1"), 4);
        // The sale was given no period, so its flow row shows which one posting chose: the open
        // one.
        QCOMPARE(db.scalar(QStringLiteral("SELECT yyyymm FROM detailbillflow WHERE billid = 'S1'")).toString(), QStringLiteral("202404"));
        // 10 pieces carried over minus 4 sold. The row of 202403 must keep its 10, because a
        // posting in the new month may not reach back.
        QCOMPARE(num(db, QStringLiteral("SELECT meqty FROM storebalance WHERE yyyymm = '202404' AND goodsid = 'G3'")), 6.0);
        QCOMPARE(num(db, QStringLiteral("SELECT meqty FROM storebalance WHERE yyyymm = '202403' AND goodsid = 'G3'")), 10.0);
    }

    void reopeningAMonthNeedsAnEmptyNextMonth()
    {
        TestDatabase db;
        seedColdStore(db);
        purchase(db, QStringLiteral("P1"), 10, 5);
        // nothing closed before: nothing to reopen
        ProcResult r = reopen(QStringLiteral("202403"));
        QCOMPARE(r.text(QStringLiteral("issuccess")), QStringLiteral("0"));
        // Only the presence of a reason is checked here; the exact wording is compared in the next
        // refusal.
        QVERIFY(!r.text(QStringLiteral("returnstring")).isEmpty());

        QCOMPARE(closeMonth(QStringLiteral("202403")), 1);
        // One posted bill in the new month is enough to block reopening. The sale draws on the
        // carried stock, so dropping the month underneath it would leave its flow without an
        // opening balance.
        sale(db, QStringLiteral("S1"), 2);
        r = reopen(QStringLiteral("202404"));
        QCOMPARE(r.text(QStringLiteral("issuccess")), QStringLiteral("0"));
        QCOMPARE(r.text(QStringLiteral("returnstring")), QStringLiteral("本会计期间已有记帐的单据，请先取消记帐，再取消结帐"));

        // Once the sale is undone, 202404 holds nothing but carried figures, and the same call
        // that was just refused has to go through.
        QCOMPARE(unpost(QStringLiteral("storexsckm"), QStringLiteral("S1")).code, 2);
        r = reopen(QStringLiteral("202404"));
        QCOMPARE(r.text(QStringLiteral("issuccess")), QStringLiteral("1"));
        QCOMPARE(period(db), QStringLiteral("202403"));
        // Reopening removes the carried balance rows instead of zeroing them, and also deletes the
        // period's record, so a later close can write both afresh.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storebalance WHERE yyyymm = '202404'")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM stockperiod")).toInt(), 0);
        // the bills of the reopened month can be undone again
        QCOMPARE(unpost(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
    }

    void costIsRecalculatedFromTheLastClosedMonth()
    {
        TestDatabase db;
        seedColdStore(db);
        purchase(db, QStringLiteral("P1"), 10, 5);            // 200 at 5: 1000
        // Closing fixes the starting point for the recalculation: 202404 opens with 200 at a total
        // of 1000, an average of 5.
        QCOMPARE(closeMonth(QStringLiteral("202403")), 1);
        // Another slot but the same store. The cost average is kept per store, so this receipt
        // mixes with P1: (1000 + 1600) / 400 = 6.5.
        purchase(db, QStringLiteral("P2"), 10, 8, QStringLiteral("01H2"));   // 200 at 8: 1600
        sale(db, QStringLiteral("S1"), 5);                    // 100 at the average 6.5 when posted
        // 5 pieces of 20 are 100 weight units, and 100 × 6.5 = 650. The query needs no filter,
        // since S1 has the only sales line in this database.
        QCOMPARE(num(db, QStringLiteral("SELECT cbamt FROM storexsckd")), 650.0);
        // the later purchase goes again: the sale's cost is stale until recalculated
        QCOMPARE(unpost(QStringLiteral("storecgrkm"), QStringLiteral("P2")).code, 2);
        // 2600 − 650 − 1600 = 350 for the remaining 100 units. Un-posting takes out the purchase
        // at its own amount and leaves the cost of the sale alone, so the balance is off until the
        // recalculation.
        QCOMPARE(num(db, QStringLiteral("SELECT eamount FROM storebalance WHERE yyyymm = '202404'")), 350.0);

        // A closed month is refused with 0; the open one answers 2.
        const ProcResult wrong = callProc(QStringLiteral("STORE_Calculate_Aprice"), {QStringLiteral("202403")});
        QCOMPARE(wrong.toInt(QStringLiteral("flagreturn")), 0);
        const ProcResult r = callProc(QStringLiteral("STORE_Calculate_Aprice"), {QStringLiteral("202404")});
        QCOMPARE(r.toInt(QStringLiteral("flagreturn")), 2);
        // Without P2 the average is the opening 1000 / 200 = 5, so the sale costs 100 × 5 = 500.
        // The sales line, the flow row and the month's balance must all take the new figure, or
        // they would contradict each other.
        QCOMPARE(num(db, QStringLiteral("SELECT cbamt FROM storexsckd")), 500.0);
        QCOMPARE(num(db, QStringLiteral("SELECT outamount FROM detailbillflow WHERE billid = 'S1'")), 500.0);
        QCOMPARE(num(db, QStringLiteral("SELECT eamount FROM storebalance WHERE yyyymm = '202404'")), 500.0);
        // the closed month is left as it was
        QCOMPARE(num(db, QStringLiteral("SELECT eamount FROM storebalance WHERE yyyymm = '202403'")), 1000.0);
    }

    void monthlyAverageGoodsAreCostedAtTheMonthsAverage()
    {
        TestDatabase db;
        seedColdStore(db);
        // Changes how G3 is costed before anything is booked; the other tests keep the seeded
        // setting, which costs at the moving average.
        db.exec(QStringLiteral("UPDATE goods SET inf_costingtypeid = 3 WHERE goodsid = 'G3'"));
        purchase(db, QStringLiteral("P1"), 10, 5);            // 1000 for 200
        // The sale stands between the two purchases on purpose. If it came last, both methods
        // would see the same 2600 for 400 and the test could not tell them apart.
        sale(db, QStringLiteral("S1"), 5);                    // moving average would say 500
        purchase(db, QStringLiteral("P2"), 10, 8, QStringLiteral("01H2"));   // 1600 for 200
        // No month has been closed here, so the recalculation must also work for a first period
        // that has no closed predecessor.
        QCOMPARE(callProc(QStringLiteral("STORE_Calculate_Aprice"), {QStringLiteral("202403")}).toInt(QStringLiteral("flagreturn")), 2);
        QCOMPARE(num(db, QStringLiteral("SELECT cbamt FROM storexsckd")), 650.0);   // 100 × 2600 / 400
    }

    void transfersCarryTheirRecalculatedCost()
    {
        TestDatabase db;
        seedColdStore(db);
        purchase(db, QStringLiteral("P1"), 10, 5);
        purchase(db, QStringLiteral("P2"), 10, 8, QStringLiteral("01H2"));
        head(db, QStringLiteral("storeckdbm"), QStringLiteral("T1"), {{QStringLiteral("clientid"), QStringLiteral("9999")}});
        // storeid is the slot the goods leave and instoreid the one they enter. The 10 pieces
        // empty slot 01H1, which is P1's stock, so P2's batch on 01H2 stays whole and can be
        // un-posted later.
        line(db, QStringLiteral("storeckdbd"), QStringLiteral("T1"), QStringLiteral("T1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("02H1")},
              {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 10}, {QStringLiteral("danzhong"), 20}});
        QCOMPARE(post(QStringLiteral("storeckdbm"), QStringLiteral("T1")).code, 2);
        // The transfer moves 200 at the average of store 01, 2600 / 400 = 6.5, which makes 1300.
        QCOMPARE(num(db, QStringLiteral("SELECT eamount FROM storebalance WHERE storeid = '02'")), 1300.0);
        // the dearer purchase goes: what store 01 held was the cheaper one, and the moved goods carry that
        QCOMPARE(unpost(QStringLiteral("storecgrkm"), QStringLiteral("P2")).code, 2);
        QCOMPARE(callProc(QStringLiteral("STORE_Calculate_Aprice"), {QStringLiteral("202403")}).toInt(QStringLiteral("flagreturn")), 2);
        // With P1 alone, store 01 received 200 for 1000 and passed on all of it. The new cost has
        // to follow the goods into store 02, leaving 1000 there and nothing in store 01.
        QCOMPARE(num(db, QStringLiteral("SELECT eamount FROM storebalance WHERE storeid = '02'")), 1000.0);
        QCOMPARE(num(db, QStringLiteral("SELECT eamount FROM storebalance WHERE storeid = '01'")), 0.0);
        // inoutflag 1 picks the receiving row of the transfer, as one transfer line writes both an
        // issue and a receipt.
        QCOMPARE(num(db, QStringLiteral("SELECT inamount FROM detailbillflow WHERE billid = 'T1' AND inoutflag = 1")), 1000.0);
    }

    // Recalculating flows that nothing changed since they were posted finds the figures that
    // posting wrote: odd amounts, issues that take part of a store or all of it, a transfer.
    void recalculationKeepsWhatPostingWrote()
    {
        TestDatabase db;
        seedColdStore(db);
        // Prices are uneven so that averages do not come out even: 7 × 20 × 5.13 = 718.20, P2
        // brings 484.20 and P3 1520.20.
        purchase(db, QStringLiteral("P1"), 7, 5.13);
        purchase(db, QStringLiteral("P2"), 3, 8.07, QStringLiteral("01H2"));
        sale(db, QStringLiteral("S1"), 4);
        purchase(db, QStringLiteral("P3"), 11, 6.91);
        sale(db, QStringLiteral("S2"), 6);
        head(db, QStringLiteral("storeckdbm"), QStringLiteral("T1"), {{QStringLiteral("clientid"), QStringLiteral("9999")}});
        line(db, QStringLiteral("storeckdbd"), QStringLiteral("T1"), QStringLiteral("T1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("02H1")},
              {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 5}, {QStringLiteral("danzhong"), 20}});
        QCOMPARE(post(QStringLiteral("storeckdbm"), QStringLiteral("T1")).code, 2);
        // Slot 01H1 is now empty: 7 − 4 + 11 − 6 − 5 − 3 = 0. The next sale clears 01H2, so
        // rounding remainders in store 01 have nowhere to hide.
        sale(db, QStringLiteral("S3"), 3);
        sale(db, QStringLiteral("S4"), 3, QStringLiteral("01H2"));      // the last of store 01
        sale(db, QStringLiteral("S5"), 2, QStringLiteral("02H1"));

        // Joins flows, balances and sales costs into one text, each part in a fixed order, so that
        // a single comparison covers them. If one part had no rows, the joined result would be
        // NULL and come back as an empty text.
        const auto figures = [&] {
            return db.scalar(QStringLiteral(
                       "SELECT (SELECT string_agg(billid || ':' || inamount || '/' || outamount, ',' ORDER BY id) FROM detailbillflow)"
                       " || ';' || (SELECT string_agg(storeid || ':' || minqty || '/' || inamount || '/' || moutqty || '/' || outamount"
                       "                              || '/' || eqty || '/' || eamount, ',' ORDER BY storeid)"
                       "              FROM storebalance WHERE yyyymm = '202403')"
                       " || ';' || (SELECT string_agg(itemno || ':' || cbamt, ',' ORDER BY itemno) FROM storexsckd)"))
                .toString();
        };
        const QString posted = figures();
        // Guards the comparison below against matching two empty texts. 7 + 3 + 11 = 21 pieces
        // came in, worth 2722.60, hence the amount starting with 2.
        QVERIFY(posted.contains(QStringLiteral("01:21.000/2")));   // every receipt of store 01 counted
        QCOMPARE(callProc(QStringLiteral("STORE_Calculate_Aprice"), {QStringLiteral("202403")}).toInt(QStringLiteral("flagreturn")), 2);
        QCOMPARE(figures(), posted);
        // The store is sold out, so no amount may remain without pieces.
        QCOMPARE(num(db, QStringLiteral("SELECT eamount FROM storebalance WHERE yyyymm = '202403' AND storeid = '01'")), 0.0);
    }

    void startingTheAccountSetTakesTheOpeningStock()
    {
        TestDatabase db;
        seedColdStore(db);
        // Puts the seeded set back to not started, since SM_Data_START refuses one that is already
        // running.
        db.exec(QStringLiteral("UPDATE accinfo SET status = 0"));
        // Saves an opening bill without posting it. The line names store 01 without a rack and is
        // priced by weight: 10 pieces are 200 units at 4, so 800.
        const auto opening = [&](const QString& id, int pieces) {
            head(db, QStringLiteral("storecshm"), id, {{QStringLiteral("billdate"), QStringLiteral("1999-12-12")}});
            line(db, QStringLiteral("storecshd"), id, id + QStringLiteral("-L1"),
                 {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
                  {QStringLiteral("unitqty"), pieces}, {QStringLiteral("quantity"), pieces * 20}, {QStringLiteral("unitprice"), 4},
                  {QStringLiteral("pricetype"), 1}});
        };
        opening(QStringLiteral("CS1"), 10);
        opening(QStringLiteral("CS2"), 5);
        // Opening bills can be posted while the set is not started, the state in which ordinary
        // bills are refused.
        QCOMPARE(post(QStringLiteral("storecshm"), QStringLiteral("CS1")).code, 2);
        const auto start = [](const QString& p) {
            return callProc(QStringLiteral("SM_Data_START"), {p, QDateTime(QDate(2024, 5, 2), QTime())}).toInt(QStringLiteral("issuccess"));
        };
        QCOMPARE(start(QStringLiteral("202405")), 0);                 // CS2 is not posted
        QCOMPARE(post(QStringLiteral("storecshm"), QStringLiteral("CS2")).code, 2);
        // Both opening bills are posted by now, so the malformed period is what causes this
        // refusal.
        QCOMPARE(start(QStringLiteral("2024-5")), 0);
        QCOMPARE(start(QStringLiteral("202405")), 1);
        QCOMPARE(start(QStringLiteral("202405")), 0);                 // started already
        QCOMPARE(db.scalar(QStringLiteral("SELECT status FROM accinfo")).toInt(), 1);
        QCOMPARE(period(db), QStringLiteral("202405"));
        // The opening stock is booked in the month before the first period, whatever the bills'
        // date of 1999. That way it reaches 202405 as a carried balance: 15 pieces, 300 × 4 =
        // 1200.
        QCOMPARE(db.scalar(QStringLiteral("SELECT DISTINCT yyyymm FROM detailbillflow")).toString(), QStringLiteral("202404"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT mbqty || '/' || bamount FROM storebalance WHERE yyyymm = '202405'")).toString(),
                 QStringLiteral("15.000/1200.00"));
        // opening bills belong before the start; the month before it is not reopened
        QCOMPARE(unpost(QStringLiteral("storecshm"), QStringLiteral("CS1")).code, 1);
        opening(QStringLiteral("CS3"), 1);
        QCOMPARE(post(QStringLiteral("storecshm"), QStringLiteral("CS3")), (Result{0, QStringLiteral("帐套已经启用，不能再输入仓库库存初始化单据")}));
        // Nothing is posted in 202405, so this refusal is not about bills in the month; the start
        // of the books is a limit that reopening does not cross.
        QCOMPARE(reopen(QStringLiteral("202405")).text(QStringLiteral("issuccess")), QStringLiteral("0"));
    }

    // Nothing is booked on a day before the books began (started at 202403): neither a bill
    // dated before the first period nor goods leaving before it, whatever the batch's storage
    // date allows. Paperwork that comes late for a closed month after the start is booked in
    // the open period, as every day.
    void nothingIsBookedBeforeTheBooksBegan_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("billdate");
        QTest::addColumn<QString>("moved");   // storage date of an inbound, outbound date of an outbound
        QTest::addColumn<QString>("refusal"); // empty: posted
        const QString in = QStringLiteral("storeqgdm"), out = QStringLiteral("storeqtckm");
        QTest::newRow("inbound dated before the start") << in << "2024-01-15" << "2024-01-15"
                                                        << "单据日期2024-01-15早于进销存启用期间202403，帐套启用以前的业务不能记帐";
        // The month directly before the start is refused as closed, with another text than
        // January, which lies before the start altogether.
        QTest::newRow("inbound dated in the month before the start") << in << "2024-02-20" << "2024-02-20"
                                                                     << "单据日期所在月份202402已经结帐，不能记帐";
        // This date also precedes the storage date of the stock, 2024-02-10. The expected text
        // shows that the bill date is judged first.
        QTest::newRow("outbound dated before the start") << out << "2023-12-31" << "2023-12-31"
                                                         << "单据日期2023-12-31早于进销存启用期间202403，帐套启用以前的业务不能记帐";
        QTest::newRow("goods leaving before the start") << out << "2024-04-03" << "2024-02-20"
                                                        << "出库日期2024-02-20早于进销存启用期间202403，帐套启用以前的业务不能记帐";
        // Together with the row for 2024-03-01 this pins the limit to the day: 29 February is
        // refused and 1 March is accepted.
        QTest::newRow("goods leaving the day before the start") << out << "2024-04-03" << "2024-02-29"
                                                                << "出库日期2024-02-29早于进销存启用期间202403，帐套启用以前的业务不能记帐";
        QTest::newRow("goods stored late in a closed month") << in << "2024-04-02" << "2024-03-20" << "";
        QTest::newRow("goods leaving late in a closed month") << out << "2024-04-03" << "2024-03-25" << "";
        QTest::newRow("goods leaving on the first day") << out << "2024-04-03" << "2024-03-01" << "";
    }
    void nothingIsBookedBeforeTheBooksBegan()
    {
        QFETCH(QString, table);
        QFETCH(QString, billdate);
        QFETCH(QString, moved);
        QFETCH(QString, refusal);
        TestDatabase db;
        seedColdStore(db);
        db.exec(QStringLiteral("UPDATE accinfo SET status = 0"));
        // Starts the books through the real procedure, so that the start period the refusals quote
        // is recorded the way it is in use.
        QCOMPARE(callProc(QStringLiteral("SM_Data_START"), {QStringLiteral("202403"), QDateTime(QDate(2024, 3, 1), QTime())})
                     .toInt(QStringLiteral("issuccess")), 1);
        // stock stored before the start, its paperwork in the first period
        coldIn(db, QStringLiteral("IN1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}}, QStringLiteral("2024-02-10"));
        // Only the paperwork date moves to March. The goods keep their storage date of 10
        // February, so the outbound rows dated from 20 February on cannot fail for leaving before
        // they were stored.
        db.exec(QStringLiteral("UPDATE storeqgdm SET billdate = '2024-03-01' WHERE billid = 'IN1'"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("IN1")).code, 2);
        // Closing March makes it a closed month after the start, which the rows with late
        // paperwork need.
        QCOMPARE(closeMonth(QStringLiteral("202403")), 1);
        QCOMPARE(period(db), QStringLiteral("202404"));

        if (table == QLatin1String("storeqgdm"))
            coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 4}}, moved);
        else
            coldOut(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 4, QString()}}, moved);
        // The table name has to go into the statement text, because SQL cannot bind a name as a
        // parameter; the date is bound.
        db.exec(QStringLiteral("UPDATE %1 SET billdate = ? WHERE billid = 'B1'").arg(table), {billdate});
        const Result r = post(table, QStringLiteral("B1"));
        QCOMPARE(r, (Result{refusal.isEmpty() ? 2 : 0, refusal.isEmpty() ? QStringLiteral("本次记帐成功") : refusal}));
        // read back: a refused bill stays unposted and leaves no flow; a posted one's flows are
        // dated on its day or the goods' day, in the open period
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM %1 WHERE billid = 'B1'").arg(table)).toInt(), refusal.isEmpty() ? 1 : 0);
        // DISTINCT folds the rows into one value, and coalesce turns the absence of flows into an
        // empty text. An inbound flow carries the bill date, an outbound flow the day the goods
        // left, for example 202404 2024-03-25.
        QCOMPARE(db.scalar(QStringLiteral("SELECT coalesce(string_agg(DISTINCT yyyymm || ' ' || billdate, ','), '') "
                                          "FROM detailbillflow WHERE billid = 'B1'")).toString(),
                 refusal.isEmpty() ? QStringLiteral("202404 %1").arg(table == QLatin1String("storeqgdm") ? billdate : moved) : QString());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE billdate < '2024-03-01' AND billid <> 'IN1'")).toInt(), 0);
    }
};

// Provides main with a core application only, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPeriods)
#include "tst_periods.moc"
