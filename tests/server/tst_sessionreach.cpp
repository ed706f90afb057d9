// What one workstation's session can do to another's with the shared login, and what it can make
// the server keep: no signal to another backend and no advisory lock, from any database of the
// cluster; no reach into another session's scratch rows; no key counter, bill-number counter or
// voucher-number reservation beyond what the account set knows.
#include "ServerFixture.h"

#include <QSqlError>

using namespace kvtest;

namespace {
// Runs the statements on the connection; the first failure's SQLSTATE, or the rows affected by
// the last one as "rows n" (its first value for a read).
QString outcome(const QSqlDatabase& c, const QStringList& statements)
{
    QSqlQuery q(c);
    for (const QString& s : statements)
        if (!q.exec(s))
            return q.lastError().nativeErrorCode();
    if (q.isSelect())
        return q.next() ? q.value(0).toString() : QString();
    return QStringLiteral("rows %1").arg(q.numRowsAffected());
}
} // namespace

class TestSessionReach : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    static int pidOf(const QSqlDatabase& c) { return rowsOf(c, QStringLiteral("SELECT pg_backend_pid()")).value(0).toInt(); }

    // Withdraws the operator's rights of the catalogue rows that map to the target's action.
    void withdraw(const QString& user, const QString& target, const QString& action)
    {
        db->exec(QStringLiteral("INSERT INTO security (userid, function_id, canaccess) SELECT DISTINCT ?, function_id, 0 "
                                "FROM kv_rightmap WHERE target = ? AND action = ? "
                                "ON CONFLICT (userid, function_id) DO UPDATE SET canaccess = 0"),
                 {user, target, action});
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        withdraw(QStringLiteral("0002"), QStringLiteral("storeqgdm"), QStringLiteral("new"));
        withdraw(QStringLiteral("0002"), QStringLiteral("cashflow"), QStringLiteral("opening"));
        withdraw(QStringLiteral("0002"), QStringLiteral("cashflow"), QStringLiteral("allocate"));
        db->open(QStringLiteral("victim"));
        db->open(QStringLiteral("clerk"));
        db->signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
    }
    void cleanupTestCase() { db.reset(); }

    // A workstation, signed in as the administrator even, neither signals another workstation's
    // backend nor takes an advisory lock (a session lock outlives COMMIT), from the account set
    // or from any other database the login may enter.
    void noSignalAndNoAdvisoryLock_data()
    {
        QTest::addColumn<QString>("database");   // empty: the account set
        QTest::addColumn<QString>("statement");  // %1: the other workstation's backend
        QTest::newRow("cancel its statement") << QString() << QStringLiteral("SELECT pg_cancel_backend(%1)");
        QTest::newRow("end its session") << QString() << QStringLiteral("SELECT pg_terminate_backend(%1)");
        QTest::newRow("end it from the cluster's postgres") << QStringLiteral("postgres") << QStringLiteral("SELECT pg_terminate_backend(%1)");
        // (the test cluster's master list is made after the account sets, as a copy of template1)
        QTest::newRow("end it from the master list") << QStringLiteral("zentakdb") << QStringLiteral("SELECT pg_terminate_backend(%1)");
        QTest::newRow("cancel it from the cluster's postgres") << QStringLiteral("postgres") << QStringLiteral("SELECT pg_cancel_backend(%1)");
        QTest::newRow("session lock on the stock period") << QString() << QStringLiteral("SELECT pg_advisory_lock(kv_lock_class('stockperiod'), 0)");
        QTest::newRow("shared session lock on the stock period")
            << QString() << QStringLiteral("SELECT pg_advisory_lock_shared(kv_lock_class('stockperiod'), 0)");
        QTest::newRow("try for the fee run's lock") << QString() << QStringLiteral("SELECT pg_try_advisory_lock(kv_lock_class('feerun'), 0)");
        QTest::newRow("transaction lock on the books") << QString() << QStringLiteral("SELECT pg_advisory_xact_lock(kv_lock_class('books'), 0)");
        QTest::newRow("the one-key form") << QString() << QStringLiteral("SELECT pg_advisory_lock(hashtext('kv.stockperiod'))");
    }
    void noSignalAndNoAdvisoryLock()
    {
        QFETCH(QString, database);
        QFETCH(QString, statement);
        QSqlDatabase victim = QSqlDatabase::database(QStringLiteral("victim"));
        const int pid = pidOf(victim);
        QString got;
        if (database.isEmpty()) {
            got = outcome(QSqlDatabase::database(), {QString(statement).replace(QStringLiteral("%1"), QString::number(pid))});
        } else {
            {
                QSqlDatabase other = TestDatabase::addConnection(QStringLiteral("elsewhere"), database);
                QVERIFY2(other.open(), qPrintable(other.lastError().text()));
                got = outcome(other, {QString(statement).replace(QStringLiteral("%1"), QString::number(pid))});
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
        }
        QCOMPARE(got, QStringLiteral("42501"));
        // the other session lives on, and nobody holds an advisory lock
        QCOMPARE(pidOf(QSqlDatabase::database(QStringLiteral("victim"))), pid);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                           "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"))
                     .toInt(),
                 0);
    }

    // The owner still ends a workstation's session (the threat model tells him to), and the
    // server's guards still take their locks for a workstation: a voucher save meets the books'
    // and the voucher numbers' locks and goes through.
    void theOwnerAndTheServerKeepThem()
    {
        QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("doomed"), db->name());
        QVERIFY(c.open());
        const int pid = pidOf(c);
        QCOMPARE(rowsOf(db->owner(), QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}), QStringList{QStringLiteral("true")});
        for (int i = 0; i < 100 && db->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"), {pid}).toInt() > 0; ++i)
            QThread::msleep(50);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"), {pid}).toInt(), 0);
        c.close();
        QSqlDatabase::removeDatabase(QStringLiteral("doomed"));

        const QSqlDatabase ws = QSqlDatabase::database();
        const QString saved = outcome(ws, {QStringLiteral("BEGIN"), QStringLiteral("SELECT * FROM get_cred_code_no(1)"),
                              QStringLiteral("INSERT INTO cw_pingzhengm (billid, code, yyyymm, credtypeid, credno, credcode, billdate) "
                                             "VALUES ('LOCKS1', 'LOCKS1', kv_finance_period(), 1, 901, 901, current_date)"),
                              QStringLiteral("COMMIT")});
        QVERIFY2(saved.startsWith(QLatin1String("rows")), qPrintable(saved));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE billid = 'LOCKS1'")).toInt(), 1);
    }

    // The cash-flow dialogs' scratch rows of the administrator's session, while his dialog is
    // open: a clerk without the cash-flow rights neither sees nor changes them, and the
    // administrator's save stores his own split.
    void scratchRowsOfAnotherSessionAreOutOfReach_data()
    {
        QTest::addColumn<QStringList>("statements");   // %1: the administrator's backend
        QTest::addColumn<QString>("outcome");
        QTest::newRow("read them") << QStringList{QStringLiteral("SELECT count(*) FROM cw_cashitemtmp WHERE pid = %1")} << QStringLiteral("0");
        QTest::newRow("read every session's") << QStringList{QStringLiteral("SELECT count(*) FROM cw_cashitemtmp")} << QStringLiteral("0");
        QTest::newRow("rewrite the split") << QStringList{QStringLiteral("UPDATE cw_cashitemtmp SET debit = 999 WHERE pid = %1")}
                                           << QStringLiteral("rows 0");
        QTest::newRow("add a row to it") << QStringList{QStringLiteral("INSERT INTO cw_cashitemtmp (pid, billid, cw_cashid, debit) "
                                                                       "VALUES (%1, '11111111', '0102', 5)")}
                                         << QStringLiteral("42501");
        QTest::newRow("remove it") << QStringList{QStringLiteral("DELETE FROM cw_cashitemtmp WHERE pid = %1")} << QStringLiteral("42501");
        QTest::newRow("move rows into it") << QStringList{QStringLiteral("UPDATE cw_cashitemtmp SET pid = %1")} << QStringLiteral("42501");
        QTest::newRow("empty the table") << QStringList{QStringLiteral("TRUNCATE cw_cashitemtmp")} << QStringLiteral("42501");
        QTest::newRow("prepare them itself") << QStringList{QStringLiteral("SELECT cw_cashflow_prepare('11111111')")}
                                             << QStringLiteral("42501");
    }
    void scratchRowsOfAnotherSessionAreOutOfReach()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, outcome);
        const QSqlDatabase admin = QSqlDatabase::database();
        const int pid = pidOf(admin);
        rowsOf(admin, QStringLiteral("SELECT cw_cashflow_prepare('11111111')"));
        QCOMPARE(::outcome(admin, {QStringLiteral("UPDATE cw_cashitemtmp SET debit = 120 WHERE pid = pg_backend_pid() AND cw_cashid = '0101'")}),
                 QStringLiteral("rows 1"));
        const QString split = QStringLiteral("SELECT string_agg(cw_cashid || ':' || debit || ':' || credit, ',' ORDER BY cw_cashid) "
                                             "FROM cw_cashitemtmp WHERE pid = ? AND (debit <> 0 OR credit <> 0)");
        const QString before = db->scalar(split, {pid}).toString();
        QCOMPARE(before, QStringLiteral("0101:120.00:0.00"));

        QStringList sql;
        for (const QString& s : statements)
            sql << s.arg(pid);
        QCOMPARE(::outcome(QSqlDatabase::database(QStringLiteral("clerk")), sql), outcome);
        QCOMPARE(db->scalar(split, {pid}).toString(), before);
        rowsOf(admin, QStringLiteral("SELECT cw_cashflow_opening_save()"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(cw_cashid || ':' || debit, ',') FROM cw_cashitem WHERE billid = '11111111'"))
                     .toString(),
                 QStringLiteral("0101:120.00"));
    }

    // Counters a logged-in clerk's draws may make: keys of the account set's tables (and goods
    // codes of the goods types there are), bill numbers only under the right to add the bills,
    // voucher numbers only of voucher words there are. Anything else is refused and leaves
    // nothing behind.
    void drawsMakeNoCounterTheSetDoesNotKnow_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("outcome");   // the SQLSTATE of a refusal, else empty
        QTest::newRow("a table's key") << QStringLiteral("SELECT * FROM getkeyvalue('storeqgdm')") << QString();
        QTest::newRow("a code table's two-character key") << QStringLiteral("SELECT * FROM getkeyvalue00('UNIT')") << QString();
        QTest::newRow("a goods code of a goods type") << QStringLiteral("SELECT * FROM getkeycodekeyvalue('GOODS', '00')") << QString();
        QTest::newRow("a made-up name") << QStringLiteral("SELECT * FROM getkeyvalue('FLOOD00001')") << QStringLiteral("42P01");
        QTest::newRow("a made-up two-character counter") << QStringLiteral("SELECT * FROM getkeyvalue00('FLOOD00001')") << QStringLiteral("42P01");
        QTest::newRow("a goods type there is not") << QStringLiteral("SELECT * FROM getkeycodekeyvalue('GOODS', 'FLOOD1')")
                                                 << QStringLiteral("42P01");
        QTest::newRow("a table's name with more") << QStringLiteral("SELECT * FROM getkeyvalue('STOREQGDM:1')") << QStringLiteral("42P01");
        QTest::newRow("a bill number without the right to add the bills")
            << QStringLiteral("SELECT * FROM get_bill_no('storeqgdm', '2031-01-02', 'QG')") << QStringLiteral("42501");
        QTest::newRow("a voucher number of no voucher word") << QStringLiteral("SELECT * FROM get_cred_code_no(7777)") << QStringLiteral("P0001");
        QTest::newRow("a voucher number") << QStringLiteral("SELECT * FROM get_cred_code_no(1)") << QString();
    }
    void drawsMakeNoCounterTheSetDoesNotKnow()
    {
        QFETCH(QString, call);
        QFETCH(QString, outcome);
        const QString counters = QStringLiteral("SELECT (SELECT count(*) FROM kv_keyseq) || '/' || "
                                                "(SELECT count(*) FROM pg_class WHERE relkind = 'S') || '/' || "
                                                "(SELECT count(*) FROM billno_counter) || '/' || (SELECT count(*) FROM cw_credreserve)");
        const QString before = db->scalar(counters).toString();
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("clerk")));
        QCOMPARE(q.exec(call) ? QString() : q.lastError().nativeErrorCode(), outcome);
        if (!outcome.isEmpty())
            QCOMPARE(db->scalar(counters).toString(), before);
    }

    // Nothing a clerk without rights makes outlives his transaction: no large object (one
    // outlives the session too), from the account set or another database of the cluster, and
    // no line without its head (refused as it is written, with nothing left to check later).
    void nothingOutlivesTheTransaction_data()
    {
        QTest::addColumn<QString>("database");   // empty: the account set, on the clerk's connection
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("refused");    // SQLSTATE, empty: goes through
        QTest::newRow("a large object") << QString() << QStringList{QStringLiteral("SELECT lo_from_bytea(0, 'x')")} << QStringLiteral("42501");
        QTest::newRow("an empty large object") << QString() << QStringList{QStringLiteral("SELECT lo_create(0)")} << QStringLiteral("42501");
        QTest::newRow("a large object, the old call") << QString() << QStringList{QStringLiteral("SELECT lo_creat(-1)")} << QStringLiteral("42501");
        QTest::newRow("a large object in the cluster's postgres")
            << QStringLiteral("postgres") << QStringList{QStringLiteral("SELECT lo_create(0)")} << QStringLiteral("42501");
        QTest::newRow("lines without their head")
            << QString()
            << QStringList{QStringLiteral("BEGIN"),
                           QStringLiteral("INSERT INTO storeqgdd (billid, itemno) SELECT 'FLOOD' || i, 'FLOOD' || i FROM generate_series(1, 300) i")}
            << QStringLiteral("23503");
    }
    void nothingOutlivesTheTransaction()
    {
        QFETCH(QString, database);
        QFETCH(QStringList, statements);
        QFETCH(QString, refused);
        const QString objects = QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata");
        QString got;
        if (database.isEmpty()) {
            const int before = db->scalar(objects).toInt();
            got = outcome(QSqlDatabase::database(QStringLiteral("clerk")), statements);
            QSqlQuery(QSqlDatabase::database(QStringLiteral("clerk"))).exec(QStringLiteral("ROLLBACK"));
            QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdd WHERE billid LIKE 'FLOOD%'")).toInt(), 0);
            QCOMPARE(db->scalar(objects).toInt(), before);
        } else {
            {
                QSqlDatabase other = TestDatabase::addConnection(QStringLiteral("elsewhere"), database);
                QVERIFY2(other.open(), qPrintable(other.lastError().text()));
                const QStringList before = rowsOf(other, objects);
                got = outcome(other, statements);
                QCOMPARE(rowsOf(other, objects), before);
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
        }
        if (refused.isEmpty())
            QVERIFY2(got.startsWith(QLatin1String("rows")), qPrintable(got));
        else
            QCOMPARE(got, refused);
    }

    // A flood of new names, as a loop at a prompt would send them, makes nothing; a session's
    // voucher numbers stay one per word however often it asks.
    void aFloodLeavesNothing()
    {
        const QString counters = QStringLiteral("SELECT (SELECT count(*) FROM kv_keyseq) || '/' || "
                                                "(SELECT count(*) FROM pg_class WHERE relkind = 'S')");
        const QString before = db->scalar(counters).toString();
        QSqlDatabase clerk = QSqlDatabase::database(QStringLiteral("clerk"));
        int refused = 0;
        for (int i = 0; i < 300; ++i) {
            QSqlQuery q(clerk);
            refused += q.exec(QStringLiteral("SELECT * FROM getkeyvalue('FLOOD%1')").arg(i)) ? 0 : 1;
        }
        QCOMPARE(refused, 300);
        QCOMPARE(db->scalar(counters).toString(), before);
        const int words = db->scalar(QStringLiteral("SELECT count(*) FROM credtype")).toInt();
        for (int round = 0; round < 3; ++round)
            for (int word = 1; word <= words; ++word)
                rowsOf(clerk, QStringLiteral("SELECT * FROM get_cred_code_no(?)"), {word});
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cw_credreserve WHERE pid = ?"), {pidOf(clerk)}).toInt(), words + 1);
    }
};

QTEST_MAIN(TestSessionReach)
#include "tst_sessionreach.moc"
