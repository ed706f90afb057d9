// What a workstation's login may not do on the server, whatever route it takes from a psql
// prompt, and what stays out of the server's log.
#include "ServerFixture.h"

#include <QFile>
#include <QSqlError>
#include <QUuid>

using namespace kvtest;

// Checks refusals by acting over one connection and reading the result back through the owner's.
// One database, built in initTestCase, serves the slots, which Qt Test runs in the order they are
// declared, so what one slot leaves behind the next one meets. The refusal rows go through the
// connection named psql, which has no user signed in, and are judged by a failing statement plus
// an unchanged snapshot(). The later slots use the default connection, which therefore has to end
// up signed in as 0001 again, and two extra connections opened once statement logging is on.
class TestWorkstation : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    // Everything a refused statement could have touched, read back as the owner.
    QString snapshot() const
    {
        // One string holds the whole state, so a single comparison covers it. The aggregates that
        // list rows are ordered, since PostgreSQL otherwise promises no order and equal data could
        // read differently. concat_ws drops a NULL part along with its separator: if the head of
        // Q1 were gone, its JSON would vanish from the text and the comparison would still notice.
        // The last count rises when a trigger is disabled.
        return db->scalar(QStringLiteral(
                              "SELECT concat_ws('|', (SELECT to_jsonb(m) - 'postman' FROM storeqgdm m WHERE billid = 'Q1'), "
                              "(SELECT sum(unitqty) FROM storeqgdd WHERE billid = 'Q1'), "
                              "(SELECT count(*) || '/' || sum(eqty) FROM detailbillflow), "
                              "(SELECT string_agg(yyyymm || eqty, ',' ORDER BY yyyymm) FROM storebalance), "
                              "(SELECT count(*) FROM clientbillflow), "
                              "(SELECT pwhash FROM userpasswords WHERE userid = '0001'), "
                              "(SELECT count(*) || '/' || sum(canaccess) FROM security), (SELECT count(*) FROM functionm), "
                              "(SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'), "
                              "(SELECT cw_status FROM accinfo), (SELECT string_agg(itembm || ':' || balance, ',' ORDER BY itembm) FROM cw_initbala WHERE balance <> 0), "
                              "(SELECT count(*) FROM cw_credreserve), "
                              "(SELECT count(*) FROM pg_trigger WHERE tgenabled = 'D'))"))
            .toString();
    }

private slots:
    // Builds what the rows below try to change. The bill has to be posted, not just entered,
    // because the rows on Q1 are about posted bills, and month 202402 has to be closed for the
    // closed-month tests.
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        seedColdStore(*db);
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0001', 'admin')"));
        coldIn(*db, QStringLiteral("Q1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        // Code 2 is the answer of a posting that went through;
        // postingRefusesABillDatedInAClosedMonth gets 0 for one that did not.
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("Q1")).code, 2);
        // a closed month with its balance
        db->exec(QStringLiteral("INSERT INTO storebalance (yyyymm, storeid, goodsid, clientid, meqty, eqty) "
                                "VALUES ('202402', '01', 'G1', 'C1', 3, 60)"));
        // Closes the month, and so comes after its balance row: later even the owner's update of
        // that balance is expected to fail.
        db->exec(QStringLiteral("INSERT INTO stockperiod (yyyymm) VALUES ('202402')"));
        // the books' openings, a detail subject's amount rolled up into its summary subject
        db->exec(QStringLiteral("SELECT initialcw_initbala()"));
        // Only the detail subject is set by hand. The row on subject 1002 later tries to overwrite
        // the summary with 999, which snapshot() would show because it lists the balances other
        // than zero.
        db->exec(QStringLiteral("UPDATE cw_initbala SET balance = 50 WHERE itembm = '100201'"));
        db->exec(QStringLiteral("SELECT * FROM get_cred_code_no(1)"));
        // a prompt with the workstation's login, nobody logged in through the program
        db->open(QStringLiteral("psql"));
        db->signIn(QStringLiteral("psql"), {});
    }
    // Destroys the fixture as the last step of the run, while the application object still exists.
    void cleanupTestCase() { db.reset(); }

    void theWorkstationIsRefused_data()
    {
        QTest::addColumn<QStringList>("statements");
        // Packs the statements of a row into a list, because some attempts need a SET before the
        // statement that matters. The column has to be added before the first row.
        const auto row = [](const char* name, std::initializer_list<const char*> sql) {
            QStringList s;
            for (const char* x : sql)
                s << QString::fromUtf8(x);
            QTest::newRow(name) << s;
        };
        // (refused with an answer, not an error: a refusal fails here)
        row("reset the administrator's password", {"SELECT CASE WHEN ok THEN 1 ELSE 1 / 0 END FROM set_user_password('0001', 'x')"});
        row("read the password hashes", {"SELECT * FROM userpasswords"});
        row("pretend to be logged in", {"INSERT INTO kv_session VALUES (pg_backend_pid(), now(), '0001')"});
        row("insert a rights row", {"INSERT INTO security (userid, function_id, canaccess) "
                                    "SELECT '0001', function_id, 0 FROM functionm LIMIT 1"});
        row("withdraw rights", {"UPDATE security SET canaccess = 0"});
        row("add to the catalogue", {"INSERT INTO functionm (function_id) VALUES ('ZZ')"});
        row("add an operator", {"INSERT INTO users (userid, user_name) VALUES ('0099', 'x')"});
        // PostgreSQL lets an ordinary session set a custom parameter with a dotted name, so the
        // SET may well succeed. The refusal then has to come from the UPDATE, in spite of the
        // switch.
        row("posted head with the posting switch", {"SET kv.posting = 'on'", "UPDATE storeqgdm SET memo = 'x' WHERE billid = 'Q1'"});
        row("posted lines with the posting switch", {"SET kv.posting = 'on'", "UPDATE storeqgdd SET unitqty = 1 WHERE billid = 'Q1'"});
        row("delete the posted bill", {"SET kv.posting = 'on'", "DELETE FROM storeqgdm WHERE billid = 'Q1'"});
        row("unpost by hand", {"SET kv.posting = 'on'", "UPDATE storeqgdm SET flagpost = 0 WHERE billid = 'Q1'"});
        // TRUNCATE fires no DELETE triggers, so a guard on deleted rows would not stop it; it
        // needs a refusal of its own.
        row("truncate the lines", {"TRUNCATE storeqgdd"});
        row("switch the guard off", {"ALTER TABLE storeqgdm DISABLE TRIGGER kv_guard"});
        // With this role ordinary triggers do not fire. It is a session setting that snapshot()
        // cannot see, so the row rests on the SET itself failing.
        row("switch all triggers off", {"SET session_replication_role = replica"});
        row("replace the guard", {"CREATE OR REPLACE FUNCTION kv_in_posting() RETURNS boolean LANGUAGE sql AS 'SELECT true'"});
        row("shadow a function", {"CREATE FUNCTION public.kv_in_posting() RETURNS boolean LANGUAGE sql AS 'SELECT true'"});
        row("batch below zero", {"UPDATE detailbillflow SET eqty = -5"});
        // Zero is a case apart from -5: a rule against negative amounts would let it through, so
        // here the write as such has to be refused.
        row("empty a batch", {"UPDATE detailbillflow SET eqty = 0"});
        row("add stock", {"INSERT INTO detailbillflow (billid, inoutflag, eqty) VALUES ('X', 1, 100)"});
        row("forget a charge", {"DELETE FROM clientbillflow"});
        row("change a closed period's balance", {"UPDATE storebalance SET eqty = 0 WHERE yyyymm = '202402'"});
        row("move the open period", {"UPDATE accoptions SET optionvalue = '202401' WHERE optionname = 'YYYYMM'"});
        row("reopen a month by hand", {"DELETE FROM stockperiod"});
        row("a summary subject's opening with the roll-up switch",
            {"SET kv.initbala = 'on'", "UPDATE cw_initbala SET balance = 999 WHERE itembm = '1002'"});
        row("start the books by hand", {"UPDATE accinfo SET cw_status = 1"});
        row("free the voucher numbers others hold", {"DELETE FROM cw_credreserve"});
        // The condition matches no row, so row triggers never run and nothing could change. Only a
        // refusal of the DELETE itself makes this row pass.
        row("delete a bill without the server", {"DELETE FROM storeqgdd WHERE false"});
        row("lock the goods", {"LOCK TABLE goods IN SHARE MODE"});
        row("a row in a bill table's template", {"INSERT INTO kv_billm (billid) VALUES ('T1')"});
        row("delete the list of deletable tables", {"SELECT delete_rows('kv_rowdelete', ARRAY['relname'], ARRAY['goods'])"});
        row("call a booking helper directly",
            {"SELECT kv_post_coldin((SELECT to_jsonb(m) FROM storeqgdm m WHERE billid = 'Q1'), "
             "(SELECT k FROM billkind k WHERE mastertable = 'storeqgdm'))"});
    }
    void theWorkstationIsRefused()
    {
        QFETCH(QStringList, statements);
        // Taken anew for each row, so a row is measured against the state it started from and not
        // against a fixed text.
        const QString before = snapshot();
        QSqlDatabase ws = QSqlDatabase::database(QStringLiteral("psql"));
        QSqlQuery q(ws);
        bool refused = false;
        // The statements share one session, which a SET needs to affect the next one. The first
        // failure settles the row, and the rest are not run.
        for (const QString& s : statements)
            if (!q.exec(s)) {
                refused = true;
                break;
            }
        // Clears switches such as kv.posting, which would otherwise stay on for the next row. It
        // stands before the checks because a failing QVERIFY2 leaves the function at once.
        QSqlQuery(ws).exec(QStringLiteral("RESET ALL"));
        QVERIFY2(refused, qPrintable(statements.join(QStringLiteral("; "))));
        // A failure alone is not enough: outside a transaction each statement commits by itself,
        // so an earlier one in the list could have left a change.
        QCOMPARE(snapshot(), before);
    }

    // These go through the owner, whom table privileges do not hold back by default, so the
    // refusal has to come from rules in the database itself.
    void evenTheOwnerKeepsBatchesAndClosedMonths_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("batch below zero") << QStringLiteral("UPDATE detailbillflow SET eqty = -5");
        QTest::newRow("closed balance") << QStringLiteral("UPDATE storebalance SET eqty = 0 WHERE yyyymm = '202402'");
        QTest::newRow("posted bill") << QStringLiteral("UPDATE storeqgdm SET memo = 'x' WHERE billid = 'Q1'");
    }
    void evenTheOwnerKeepsBatchesAndClosedMonths()
    {
        QFETCH(QString, sql);
        // The fixture's exec reports a failed statement by throwing, so the exception is the
        // refusal.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->exec(sql));
    }

    void theAdministratorsSessionMayChangeRights()
    {
        // the program's own connection, logged in as 0001 by the login
        QSqlQuery q;
        QVERIFY2(q.exec(QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0001' AND function_id = "
                                       "(SELECT min(function_id) FROM functionm)")),
                 qPrintable(q.lastError().text()));
        // Changes only the signed-in user, on the same connection. The next update fails although
        // the one before it passed, which ties the right to the user and not to the database
        // login.
        db->signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0002"));
        QVERIFY(!q.exec(QStringLiteral("UPDATE security SET canaccess = 1 WHERE userid = '0001'")));
        // logging in anew as the administrator is what restores the right
        const ProcResult login = callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), QStringLiteral("admin")});
        QVERIFY2(login.value(QStringLiteral("ok")).toBool(), qPrintable(login.error));
        // Gives back the right taken from 0001 at the start.
        QVERIFY2(q.exec(QStringLiteral("UPDATE security SET canaccess = 1 WHERE userid = '0001'")), qPrintable(q.lastError().text()));
    }

    void postingRefusesABillDatedInAClosedMonth()
    {
        // the stamp names the open period, the date a closed month
        coldIn(*db, QStringLiteral("Q2"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 1}}, QStringLiteral("2024-02-20"));
        // The refusal arrives as a result with code 0 and a text naming the month. Reading
        // flagpost back shows that the bill stayed unposted.
        const Result r = post(QStringLiteral("storeqgdm"), QStringLiteral("Q2"));
        QCOMPARE(r.code, 0);
        QVERIFY2(r.text.contains(QStringLiteral("202402")), qPrintable(r.text));
        QCOMPARE(db->scalar(QStringLiteral("SELECT flagpost FROM storeqgdm WHERE billid = 'Q2'")).toInt(), 0);
    }

    void noPasswordReachesTheServersLog()
    {
        // Every statement of this database's new sessions is logged, with its values.
        TestDatabase::execAsServerAdmin(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(db->name()));
        // Appends 12 random hex digits to the prefix, so a hit in the log can only come from this
        // run, and the prefix tells which of the four values it was.
        const auto secret = [](const char* prefix) {
            return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(12);
        };
        const QString changed = secret("N3w-Secret-"), wrong = secret("Wr0ng-"), reset = secret("R3set-"),
                      timedOut = secret("T1med-0ut-");
        // Both connections are opened after the ALTER DATABASE, since sessions already open keep
        // their old log setting.
        QSqlDatabase other = db->open(QStringLiteral("other"));
        QSqlDatabase ws = db->open(QStringLiteral("logged"));
        QVERIFY(callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), QStringLiteral("admin")}, ws)
                    .value(QStringLiteral("ok")).toBool());
        // A failed call: the password row is locked elsewhere and the call times out, so the
        // server logs the statement of the error.
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("BEGIN")));
        QVERIFY(lock.exec(QStringLiteral("SELECT * FROM change_user_password('0001', 'admin', 'admin')")));
        // Without a timeout the call below would wait for a lock that this same thread releases
        // only afterwards, and the test would hang.
        QVERIFY(QSqlQuery(ws).exec(QStringLiteral("SET lock_timeout = '200ms'")));
        const ProcResult failed = callProcPrivately(QStringLiteral("change_user_password"),
                                                    {QStringLiteral("0001"), QStringLiteral("admin"), timedOut}, ws);
        // This ok says whether the call itself ran; value("ok") elsewhere is the answer of the
        // database function.
        QVERIFY(!failed.ok);
        // Frees the password row for the logins and changes that follow.
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        QVERIFY(QSqlQuery(ws).exec(QStringLiteral("RESET lock_timeout")));
        // a wrong password, a change, a login with it, and the administrator's reset of it
        QVERIFY(!callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), wrong}, ws)
                     .value(QStringLiteral("ok")).toBool());
        // (the mismatch forgot the login; a change needs one)
        QVERIFY(callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), QStringLiteral("admin")}, ws)
                    .value(QStringLiteral("ok")).toBool());
        QVERIFY(callProcPrivately(QStringLiteral("change_user_password"), {QStringLiteral("0001"), QStringLiteral("admin"), changed}, ws)
                    .value(QStringLiteral("ok")).toBool());
        QVERIFY(callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), changed}, ws)
                    .value(QStringLiteral("ok")).toBool());
        // The same function is refused to the psql connection; here it runs in a session logged in
        // as 0001.
        const ProcResult r = callProcPrivately(QStringLiteral("set_user_password"), {QStringLiteral("0001"), reset}, ws);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), reset}, ws)
                    .value(QStringLiteral("ok")).toBool());
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0001', 'admin')"));
        TestDatabase::execAsServerAdmin(QStringLiteral("ALTER DATABASE %1 RESET log_statement").arg(db->name()));

        QFile log(TestDatabase::socketDir() + QStringLiteral("/server.log"));
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
        const QByteArray text = log.readAll();
        // Proves that logging was on, without which finding no password would mean nothing. The
        // placeholders alone do not settle it, because PostgreSQL can log bound values in a detail
        // line.
        QVERIFY2(text.contains("set_user_password($1,$2)"), "the calls should be in the log");
        QVERIFY2(text.contains("change_user_password"), "the failed call should be in the log");
        // The starting password is not searched for, as the locking statement above sends it as
        // plain text.
        for (const QString& s : {changed, wrong, reset, timedOut})
            QVERIFY2(!text.contains(s.toUtf8()), qPrintable(s));
    }
};

QTEST_MAIN(TestWorkstation)
#include "tst_workstation.moc"
