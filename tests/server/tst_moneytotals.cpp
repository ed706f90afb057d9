// The money summaries, the ledgers' opening rows and the receivables alarm read monthly totals
// kept by the flows' triggers: whatever posting, un-posting, the fee run, a reopened month or a
// direct delete did to the flows, each answers what summing the flows themselves answers, before
// and after the totals are compacted; and two workstations booking flows of one party at once
// neither wait for each other nor lose a cent.
#include "ServerFixture.h"

#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <functional>
#include <future>

using namespace kvtest;

// What a case does to the flows after the common history.
using Change = std::function<void(TestDatabase&)>;
Q_DECLARE_METATYPE(Change)

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }

// Rows as the owner reads them; numbers as doubles, so that a function's sums and the
// reference's compare whatever their scale.
QStringList ownerRows(const TestDatabase& db, const QString& sql, const QVariantList& args = {})
{
    return rowsOf(db.owner(), sql, args, QSql::LowPrecisionDouble);
}

// The windows' summaries, each as party|opening|increase|settlement|closing by party.
struct Summary
{
    const char* side;
    const char* sql;
};
const Summary kSummaries[] = {
    {"client", "SELECT clientid, bamount::float8, inamount::float8, outamount::float8, eamount::float8 "
               "FROM clientyyyymmdd(?, ?, '202403', 'GGGG', 'GGGG', 'GGGG', 0) ORDER BY 1"},
    {"vendor", "SELECT vendorid, bamount::float8, inamount::float8, outamount::float8, eamount::float8 "
               "FROM vendoryyyymmdd(?, ?, '202403', 'GGGG', 'GGGG', 'GGGG', 0) ORDER BY 1"},
    {"carrier", "SELECT yunshudwid, bamount::float8, inamount::float8, outamount::float8, eamount::float8 "
                "FROM yunshudwyyyymmdd(?, ?, '202403', 'GGGG', 'GGGG') ORDER BY 1"},
    {"bank", "SELECT bankid, bamount::float8, inamount::float8, outamount::float8, eamount::float8 "
             "FROM bankyyyymmdd(?, ?, '202403') ORDER BY 1"},
};

// What summing the flows from the first day answers (the summaries' definition).
const char* const kSummaryRef =
    "SELECT p.partyid, (p.beginamount + coalesce(sum(f.inamount - f.outamount) FILTER (WHERE f.billdate < ?::date), 0))::float8, "
    "       coalesce(sum(f.inamount) FILTER (WHERE f.billdate >= ?::date), 0)::float8, "
    "       coalesce(sum(f.outamount) FILTER (WHERE f.billdate >= ?::date), 0)::float8, "
    "       (p.beginamount + coalesce(sum(f.inamount - f.outamount), 0))::float8 "
    "  FROM kv_party p LEFT JOIN kv_partyflow f ON f.side = p.side AND f.partyid = p.partyid AND f.billdate <= ?::date "
    " WHERE p.side = ? GROUP BY p.partyid, p.beginamount ORDER BY 1";

// Each party's ledger opening row against the flows before the first day.
const char* const kOpenings =
    "SELECT p.side, p.partyid, (SELECT l.eamount::float8 FROM kv_party_ledger(p.side, p.partyid, ?::date, ?::date) l "
    "                            WHERE l.billid IS NULL) FROM kv_party p ORDER BY 1, 2";
const char* const kOpeningsRef =
    "SELECT p.side, p.partyid, (p.beginamount + coalesce((SELECT sum(f.inamount - f.outamount) FROM kv_partyflow f "
    "        WHERE f.side = p.side AND f.partyid = p.partyid AND f.billdate < ?::date), 0))::float8 "
    "  FROM kv_party p ORDER BY 1, 2";

// The alarm for a day, and the same worked out from every client flow through that day.
const char* const kAlarm = "SELECT clientid, eamount::float8, credit::float8, lastskdate, qixiandays FROM clientyyyymmdd_bj('', ?, '')";
const char* const kAlarmRef =
    "SELECT c.clientid, (c.beginowed + coalesce(f.owed, 0))::float8, c.credit::float8, f.lastpaid, c.qixiandays "
    "  FROM (SELECT c.*, coalesce(c.beginamount, 0) - coalesce(c.suramt, 0) AS beginowed FROM client c "
    "         WHERE c.credit > 0 OR c.qixiandays > 0) c "
    " CROSS JOIN LATERAL (SELECT sum(f.inamount - f.outamount) AS owed, max(f.billdate) FILTER (WHERE f.outamount > 0) AS lastpaid, "
    "                            min(f.billdate) FILTER (WHERE f.inamount > 0) AS firstowed "
    "                       FROM clientbillflow f WHERE f.clientid = c.clientid AND f.billdate <= ?::date) f "
    " WHERE c.beginowed + coalesce(f.owed, 0) > 0 "
    "   AND ((c.credit > 0 AND c.beginowed + coalesce(f.owed, 0) > c.credit) "
    "        OR (c.qixiandays > 0 AND ?::date - coalesce(f.lastpaid, f.firstowed, ?::date) > c.qixiandays)) "
    " ORDER BY c.code";

// Ranges: mid-month, a whole month from its first day, across the year's end, before any flow,
// after the last, one day, the last day of a month on, and a first day after the last.
const std::pair<const char*, const char*> kRanges[] = {
    {"2024-01-15", "2024-03-10"}, {"2024-02-01", "2024-02-29"}, {"2023-12-10", "2024-03-31"}, {"2023-01-01", "2023-06-30"},
    {"2024-05-01", "2024-06-30"}, {"2024-02-01", "2024-02-01"}, {"2023-12-31", "2024-01-31"}, {"2024-03-10", "2024-02-10"},
    {"2023-11-01", "2024-04-30"},
};

// Every summary, ledger opening and alarm against the flows summed; a message naming what differs.
QString differences(const TestDatabase& db)
{
    QStringList out;
    for (const auto& [from, to] : kRanges) {
        const QString f = s(from), t = s(to);
        for (const Summary& sum : kSummaries) {
            const QStringList got = ownerRows(db, s(sum.sql), {f, t});
            const QStringList want = ownerRows(db, s(kSummaryRef), {f, f, f, t, s(sum.side)});
            if (got != want)
                out << QStringLiteral("%1 %2..%3: %4 instead of %5").arg(s(sum.side), f, t, got.join(QLatin1Char(' ')), want.join(QLatin1Char(' ')));
        }
        const QStringList got = ownerRows(db, s(kOpenings), {f, t});
        const QStringList want = ownerRows(db, s(kOpeningsRef), {f});
        if (got != want)
            out << QStringLiteral("openings %1: %2 instead of %3").arg(f, got.join(QLatin1Char(' ')), want.join(QLatin1Char(' ')));
        for (const QString& day : {f, t}) {
            const QStringList alarm = ownerRows(db, s(kAlarm), {day});
            const QStringList alarmWant = ownerRows(db, s(kAlarmRef), {day, day, day});
            if (alarm != alarmWant)
                out << QStringLiteral("alarm %1: %2 instead of %3").arg(day, alarm.join(QLatin1Char(' ')), alarmWant.join(QLatin1Char(' ')));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// At most one row per party-month once compacted, and none that sums to nothing.
int uncompacted(const TestDatabase& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM kv_partymonth GROUP BY side, partyid, flag, month "
                                    "HAVING count(*) > 1 OR (sum(inamount) = 0 AND sum(outamount) = 0 AND sum(flows) = 0)) x"))
        .toInt();
}

void posted(const TestDatabase&, const QString& table, const QString& billid)
{
    const Result r = post(table, billid);
    if (r.code != 2)
        throw std::runtime_error(QStringLiteral("%1 %2: %3").arg(table, billid, r.text).toStdString());
}

void sale(const TestDatabase& db, const QString& billid, const QString& date, int pieces, double price, const QString& client = QStringLiteral("C2"))
{
    head(db, QStringLiteral("storexsckm"), billid, {{QStringLiteral("newclientid"), client}, {QStringLiteral("billdate"), date}});
    line(db, QStringLiteral("storexsckd"), billid, billid + QStringLiteral("-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
          {QStringLiteral("unitqty"), pieces}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), price},
          {QStringLiteral("pricetype"), 0}});
    posted(db, QStringLiteral("storexsckm"), billid);
}

// A cash receipt of a client into an account, as the receipt window saves it.
void cashReceipt(const TestDatabase& db, const QString& billid, const QString& date, double amount,
                 const QString& client = QStringLiteral("C2"))
{
    head(db, QStringLiteral("storeskdm"), billid, {{QStringLiteral("clientid"), client}, {QStringLiteral("bankid"), QStringLiteral("B1")},
                                                   {QStringLiteral("sumamt"), amount}, {QStringLiteral("billdate"), date}});
}

// Flows from December 2023 to March 2024 on every side, across the year's end, with opening
// balances, fee runs on three days, a client row naming a vendor and a vendor row naming a
// client, and clients with a credit limit and reminder days for the alarm.
void history(TestDatabase& db)
{
    seedColdStore(db);
    db.exec(QStringLiteral("INSERT INTO client (clientid, code, name, beginamount, suramt) VALUES ('C3', 'C3', '冷链公司', 80, 30)"));
    db.exec(QStringLiteral("UPDATE client SET beginamount = 1200, suramt = 200 WHERE clientid = 'C2'"));
    db.exec(QStringLiteral("UPDATE vendor SET beginamount = 300 WHERE vendorid = 'V1'"));
    db.exec(QStringLiteral("UPDATE yunshudw SET beginamount = 100"));
    db.exec(QStringLiteral("UPDATE bank SET beginamount = CASE bankid WHEN 'B1' THEN 5000 ELSE 100 END"));
    db.exec(QStringLiteral("UPDATE client SET credit = CASE clientid WHEN 'C1' THEN 5 WHEN 'C2' THEN 2000 ELSE 0 END, "
                           "qixiandays = CASE clientid WHEN 'C2' THEN 20 WHEN 'C3' THEN 10 ELSE 0 END"));

    head(db, QStringLiteral("storecgrkm"), QStringLiteral("P1"),
         {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("billdate"), QStringLiteral("2023-12-05")},
          {QStringLiteral("chachesid"), QStringLiteral("Y1")}, {QStringLiteral("chacheprice"), 0.5}});
    line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
          {QStringLiteral("unitqty"), 40}, {QStringLiteral("quantity"), 800}, {QStringLiteral("unitprice"), 5},
          {QStringLiteral("pricetype"), 1}});
    posted(db, QStringLiteral("storecgrkm"), QStringLiteral("P1"));
    sale(db, QStringLiteral("S1"), QStringLiteral("2023-12-20"), 5, 130);
    sale(db, QStringLiteral("S2"), QStringLiteral("2024-02-01"), 5, 100);
    sale(db, QStringLiteral("S3"), QStringLiteral("2024-03-31"), 2, 55.55, QStringLiteral("C3"));
    cashReceipt(db, QStringLiteral("R1"), QStringLiteral("2024-02-15"), 300);
    posted(db, QStringLiteral("storeskdm"), QStringLiteral("R1"));
    head(db, QStringLiteral("storeyunfeifkm"), QStringLiteral("F1"),
         {{QStringLiteral("vendorid"), QStringLiteral("Y1")}, {QStringLiteral("bankid"), QStringLiteral("B1")},
          {QStringLiteral("discamt"), 30}, {QStringLiteral("billdate"), QStringLiteral("2024-02-29")}});
    posted(db, QStringLiteral("storeyunfeifkm"), QStringLiteral("F1"));
    head(db, QStringLiteral("storemovem"), QStringLiteral("M1"),
         {{QStringLiteral("vendorid"), QStringLiteral("B1")}, {QStringLiteral("bumenid"), QStringLiteral("B2")},
          {QStringLiteral("discamt"), 250}, {QStringLiteral("billdate"), QStringLiteral("2024-03-01")}});
    posted(db, QStringLiteral("storemovem"), QStringLiteral("M1"));
    // storage of C1 from January, charged through three days
    coldIn(db, QStringLiteral("Q1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 10}, {QStringLiteral("02H1"), QStringLiteral("G2"), 4}},
           QStringLiteral("2024-01-10"));
    posted(db, QStringLiteral("storeqgdm"), QStringLiteral("Q1"));
    for (const char* day : {"2024-01-31", "2024-02-15", "2024-03-20"})
        db.exec(QStringLiteral("SELECT kv_fee_run(?::date)"), {s(day)});
    // a client row naming a vendor and a vendor row naming a client (left out of the summaries)
    db.exec(QStringLiteral("INSERT INTO clientbillflow (yyyymm, billdate, billtype, billid, billtable, inamount, clientid, clientflag) "
                           "VALUES ('202403', '2024-01-20', 2, 'X1', 'storexsckm', 77, 'C2', 0)"));
    db.exec(QStringLiteral("INSERT INTO vendorbillflow (yyyymm, billdate, billtype, billid, billtable, inamount, vendorid, vendorflag) "
                           "VALUES ('202403', '2024-02-20', 1, 'X2', 'storecgrkm', 66, 'V1', 0)"));
}
} // namespace

class TestMoneyTotals : public QObject
{
    Q_OBJECT

private slots:
    void summariesAnswerTheFlowsSummed_data()
    {
        QTest::addColumn<Change>("change");
        using F = Change;
        QTest::newRow("posted history") << F([](TestDatabase&) {});
        QTest::newRow("sale and receipt un-posted") << F([](TestDatabase&) {
            QCOMPARE(unpost(QStringLiteral("storexsckm"), QStringLiteral("S2")).code, 2);
            QCOMPARE(unpost(QStringLiteral("storeskdm"), QStringLiteral("R1")).code, 2);
            QCOMPARE(unpost(QStringLiteral("storemovem"), QStringLiteral("M1")).code, 2);
        });
        QTest::newRow("goods left on a charged day, credited back") << F([](TestDatabase& db) {
            coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 6, batchOf(db, QStringLiteral("Q1-L1"))}},
                    QStringLiteral("2024-02-05"));
            posted(db, QStringLiteral("storeqtckm"), QStringLiteral("O1"));
            db.exec(QStringLiteral("SELECT kv_fee_run('2024-03-25')"));
        });
        QTest::newRow("inbound un-posted with its charges") << F([](TestDatabase&) {
            QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("Q1")).code, 2);
        });
        // closing March, charging in April and reopening March moves the April charges' period
        // stamp back: no total changes, nothing is appended
        QTest::newRow("month closed and reopened") << F([](TestDatabase& db) {
            QCOMPARE(ownerRows(db, QStringLiteral("SELECT issuccess FROM sm_datatonext('202403')")), QStringList{QStringLiteral("1")});
            db.exec(QStringLiteral("SELECT kv_fee_run('2024-04-05')"));
            const int rows = db.scalar(QStringLiteral("SELECT count(*) FROM kv_partymonth")).toInt();
            QCOMPARE(ownerRows(db, QStringLiteral("SELECT issuccess FROM sm_datatonextdel('202404')")), QStringList{QStringLiteral("1")});
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clientbillflow WHERE yyyymm = '202404'")).toInt(), 0);
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM kv_partymonth")).toInt(), rows);
        });
        QTest::newRow("flows of a month deleted directly") << F([](TestDatabase& db) {
            db.exec(QStringLiteral("DELETE FROM clientbillflow WHERE billdate < '2024-02-01'"));
            db.exec(QStringLiteral("DELETE FROM bankbillflow WHERE bankid = 'B2'"));
        });
        QTest::newRow("flows moved to another day and party") << F([](TestDatabase& db) {
            db.exec(QStringLiteral("UPDATE clientbillflow SET billdate = billdate + 45, clientid = 'C3' WHERE billid = 'S1'"));
            db.exec(QStringLiteral("UPDATE vendorbillflow SET vendorflag = 1, inamount = inamount + 1 WHERE billid = 'X2'"));
            db.exec(QStringLiteral("UPDATE clientbillflow SET billdate = NULL WHERE billid = 'S3'"));
        });
        QTest::newRow("every flow deleted as the rebuild does") << F([](TestDatabase& db) {
            for (const char* t : {"vendorbillflow", "clientbillflow", "yunshudwbillflow", "bankbillflow"})
                db.exec(QStringLiteral("DELETE FROM %1").arg(s(t)));
            QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM kv_partymonth WHERE inamount <> 0 OR flows <> 0")).toInt() > 0);
        });
        QTest::newRow("flow table truncated") << F([](TestDatabase& db) { db.exec(QStringLiteral("TRUNCATE bankbillflow")); });
    }
    void summariesAnswerTheFlowsSummed()
    {
        QFETCH(Change, change);
        TestDatabase db;
        history(db);
        change(db);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(differences(db), QString());
        db.exec(QStringLiteral("SELECT kv_partymonth_compact()"));
        QCOMPARE(uncompacted(db), 0);
        QCOMPARE(differences(db), QString());
        // the same once more after further flows on top of compacted totals
        cashReceipt(db, QStringLiteral("R9"), QStringLiteral("2024-02-01"), 12.34, QStringLiteral("C3"));
        posted(db, QStringLiteral("storeskdm"), QStringLiteral("R9"));
        QCOMPARE(differences(db), QString());
    }

    // The rebuild leaves no totals; the fee run compacts what the day appended.
    void rebuildAndFeeRunCompact()
    {
        TestDatabase db;
        history(db);
        cashReceipt(db, QStringLiteral("R9"), QStringLiteral("2024-02-20"), 10);
        posted(db, QStringLiteral("storeskdm"), QStringLiteral("R9"));
        QVERIFY(uncompacted(db) > 0);
        db.exec(QStringLiteral("SELECT kv_fee_run('2024-03-21')"));
        QCOMPARE(uncompacted(db), 0);
        QCOMPARE(differences(db), QString());
        db.exec(QStringLiteral("SELECT * FROM sys_data_rebuild()"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM kv_partymonth")).toInt(), 0);
        QCOMPARE(differences(db), QString());
    }

    // Workstations read the totals but cannot write them.
    void totalsAreReadOnlyForWorkstations()
    {
        TestDatabase db;
        history(db);
        QSqlQuery q;   // the workstation's connection
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM kv_partymonth")));
        for (const char* sql : {"INSERT INTO kv_partymonth VALUES ('client', 'C2', 1, '2024-01-01', 1, 0, 1)",
                                "DELETE FROM kv_partymonth", "UPDATE kv_partymonth SET inamount = 0",
                                "SELECT kv_partymonth_compact()"})
            QVERIFY2(!q.exec(QString::fromLatin1(sql)), sql);
        QCOMPARE(differences(db), QString());
    }

    // One workstation holds an uncommitted posting for C2 and B1 while a second posts another
    // one for the same client and account and a third compacts: neither waits. Then two
    // workstations post for the same party in turn as fast as they can while a third compacts
    // over and over: no deadlock, and every total is what the flows sum to.
    void twoWorkstationsBookOneParty()
    {
        TestDatabase db;
        history(db);
        for (int i = 0; i < 42; ++i)
            cashReceipt(db, QStringLiteral("W%1").arg(i), QStringLiteral("2024-0%1-%2").arg(1 + i % 3).arg(10 + i % 15), 1 + i);

        QSqlDatabase first = db.open(QStringLiteral("ws1"));
        QSqlQuery(first).exec(QStringLiteral("BEGIN"));
        QCOMPARE(post(QStringLiteral("storeskdm"), QStringLiteral("W0"), first).code, 2);
        // a workstation posts; compacting is the owner's (the fee run's) work
        const auto other = [&db](const QString& name, const std::function<void(QSqlDatabase&)>& f, bool owner = false) {
            return std::async(std::launch::async, [&db, name, f, owner] {
                {
                    QSqlDatabase c = TestDatabase::addConnection(name, db.name(), owner ? TestDatabase::ownerUser()
                                                                                         : TestDatabase::workstationUser());
                    if (!c.open())
                        throw std::runtime_error(c.lastError().text().toStdString());
                    if (!owner)
                        TestDatabase::signInOn(c);
                    f(c);
                    c.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        };
        auto second = other(QStringLiteral("ws2"), [](QSqlDatabase& c) {
            if (post(QStringLiteral("storeskdm"), QStringLiteral("W1"), c).code != 2)
                throw std::runtime_error("W1 not posted");
        });
        auto third = other(QStringLiteral("ws3"), [](QSqlDatabase& c) {
            QSqlQuery q(c);
            if (!q.exec(QStringLiteral("SELECT kv_partymonth_compact()")))
                throw std::runtime_error(q.lastError().text().toStdString());
        }, true);
        const bool waited = second.wait_for(std::chrono::seconds(20)) != std::future_status::ready
                            || third.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
        QSqlQuery(first).exec(QStringLiteral("COMMIT"));
        second.get();
        third.get();
        QVERIFY2(!waited, "a posting or the compaction waited for the open posting");
        QCOMPARE(differences(db), QString());

        std::atomic<bool> done = false;
        const auto poster = [](int from) {
            return [from](QSqlDatabase& c) {
                for (int i = from; i < 42; i += 2)
                    if (post(QStringLiteral("storeskdm"), QStringLiteral("W%1").arg(i), c).code != 2)
                        throw std::runtime_error("receipt not posted");
            };
        };
        auto a = other(QStringLiteral("ws4"), poster(2));
        auto b = other(QStringLiteral("ws5"), poster(3));
        auto c = other(QStringLiteral("ws6"), [&done](QSqlDatabase& conn) {
            QSqlQuery q(conn);
            while (!done)
                if (!q.exec(QStringLiteral("SELECT kv_partymonth_compact()")))
                    throw std::runtime_error(q.lastError().text().toStdString());
        }, true);
        // the compaction stops however the postings end
        struct Stop
        {
            std::atomic<bool>& done;
            ~Stop() { done = true; }
        } stop{done};
        a.get();
        b.get();
        done = true;
        c.get();
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clientbillflow WHERE billid LIKE 'W%'")).toInt(), 42);
        QCOMPARE(differences(db), QString());
        db.exec(QStringLiteral("SELECT kv_partymonth_compact()"));
        QCOMPARE(uncompacted(db), 0);
        QCOMPARE(differences(db), QString());
    }
};

QTEST_GUILESS_MAIN(TestMoneyTotals)
#include "tst_moneytotals.moc"
