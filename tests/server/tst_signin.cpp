// The server knows who acts: every write and every key drawn is refused to a session nobody
// logged in on, the names it records are the session's operator's whatever the client passes,
// password guesses are paused after five failures (a rolled-back try counts too) while right
// passwords given at once all go through, the login tells a right guess from a wrong one only by
// its answer and waits on no lock, every refusal of the password functions is an answer (no
// error carries a password into the log), the sessions' records stay as many as the sessions,
// and the settings change directly only where the options window writes them.
#include "ServerFixture.h"
#include "finance/ServerTx.h"
#include "data/PgRowReader.h"
#include "foundation/ConnectionLink.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QUuid>
#include <atomic>
#include <libpq-fe.h>

using namespace kvtest;

class TestSignIn : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    // A digest of every table of the account set, read as the owner.
    QString everything() const
    {
        const QStringList tables = rowsOf(db->owner(), QStringLiteral(
            "SELECT relname FROM pg_class WHERE relnamespace = 'dbo'::regnamespace AND relkind = 'r' ORDER BY 1"));
        QStringList parts;
        for (const QString& t : tables)
            parts << QStringLiteral("SELECT '%1' || md5(coalesce(string_agg(x::text, ',' ORDER BY x::text), '')) FROM dbo.%1 x").arg(t);
        return rowsOf(db->owner(), QStringLiteral("SELECT * FROM (%1) t ORDER BY 1").arg(parts.join(QStringLiteral(" UNION ALL "))))
            .join(QLatin1Char('|'));
    }
    // A further workstation connection, logged in as the operator (nobody when empty).
    QSqlDatabase session(const QString& name, const QString& user)
    {
        QSqlDatabase c = QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : db->open(name);
        db->signIn(name, user);
        return c;
    }
    QSqlDatabase nobody() { return session(QStringLiteral("nobody"), {}); }
    static QString error(const QSqlDatabase& c, const QString& sql, const QVariantList& args = {})
    {
        QSqlQuery q(c);
        if (args.isEmpty())
            return q.exec(sql) ? QString() : q.lastError().databaseText();
        q.prepare(sql);
        for (const QVariant& a : args)
            q.addBindValue(a);
        return q.exec() ? QString() : q.lastError().databaseText();
    }
    // The login's answer; *refusal is the reason when it was refused (or could not be sent).
    static bool login(const QSqlDatabase& c, const QString& user, const QString& password, QString* refusal = nullptr)
    {
        const ProcResult r = callProcPrivately(QStringLiteral("login_user"), {user, password}, c);
        if (refusal)
            *refusal = r.ok ? r.text(QStringLiteral("refusal")) : r.error;
        return r.ok && r.value(QStringLiteral("ok")).toBool();
    }
    // Everything the server sends back for a failing statement (message, detail, context
    // lines), its values bound; empty when it succeeds.
    static QString errorSent(const QSqlDatabase& c, const QString& sql, const QStringList& args)
    {
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        for (const QString& a : args)
            values.push_back(a.toUtf8());
        for (const QByteArray& v : values)
            pointers.push_back(v.constData());
        PGresult* r = PQexecParams(pgConnection(c), sql.toUtf8().constData(), int(pointers.size()), nullptr, pointers.data(),
                                   nullptr, nullptr, 0);
        const QString text = PQresultStatus(r) == PGRES_TUPLES_OK ? QString() : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return text;
    }
    // A statement's one row as "ok|refusal", or the error.
    static QString answer(const QSqlDatabase& c, const QString& sql, const QStringList& args = {})
    {
        QSqlQuery q(c);
        q.prepare(sql);
        for (const QString& a : args)
            q.addBindValue(a);
        if (!q.exec())
            return QStringLiteral("error ") + q.lastError().text();
        if (!q.next())
            return QStringLiteral("no row");
        return q.value(QStringLiteral("ok")).toString() + QLatin1Char('|') + q.value(QStringLiteral("refusal")).toString();
    }

    // Failed tries counted for the operator, read as the owner.
    int failures(const QString& user) const
    {
        return db->scalar(QStringLiteral("SELECT coalesce(pg_sequence_last_value(('dbo.' || kv_login_seq(?))::regclass), 0)"), {user})
            .toInt();
    }
    // A login on the connection as the caller sees it: the answer, or everything the error
    // carries (state, message, detail, hint and the context lines).
    static QString loginSeen(const QSqlDatabase& c, const QString& user, const QString& password)
    {
        QSqlQuery q(c);
        q.prepare(QStringLiteral("SELECT pg_temp.kv_login_seen(?, ?)"));
        q.addBindValue(user);
        q.addBindValue(password);
        if (!q.exec() || !q.next())
            return q.lastError().text();
        // the seconds a pause has left run on between two tries
        return q.value(0).toString().replace(QRegularExpression(QStringLiteral("请\\d+秒")), QStringLiteral("请…秒"));
    }
    QSqlDatabase guesser()
    {
        const QString name = QStringLiteral("guesser");
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name);
        QSqlDatabase c = session(name, {});
        QSqlQuery(c).exec(QStringLiteral(
            "CREATE FUNCTION pg_temp.kv_login_seen(u text, p text) RETURNS text LANGUAGE plpgsql AS $$ "
            "DECLARE st text; msg text; det text; hnt text; ctx text; r boolean; why text; BEGIN "
            "  SELECT ok, refusal INTO r, why FROM dbo.login_user(u, p); RETURN 'answer ' || r || '|' || coalesce(why, ''); "
            "EXCEPTION WHEN others THEN "
            "  GET STACKED DIAGNOSTICS st = RETURNED_SQLSTATE, msg = MESSAGE_TEXT, det = PG_EXCEPTION_DETAIL, "
            "                           hnt = PG_EXCEPTION_HINT, ctx = PG_EXCEPTION_CONTEXT; "
            "  RETURN concat_ws('|', st, msg, det, hnt, ctx); END $$"));
        return c;
    }
    // Runs fn on n connections of their own, all started before any of them runs it, and
    // answers what each returned.
    QStringList together(int n, const std::function<QString(const QSqlDatabase&)>& fn) const
    {
        std::vector<QString> results(static_cast<size_t>(n));
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        const QString database = db->name();
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                const QString name = QStringLiteral("together%1").arg(i);
                {
                    QSqlDatabase c = TestDatabase::addConnection(name, database);
                    const bool open = c.open();
                    ++ready;
                    while (ready.load() < n)
                        std::this_thread::yield();
                    results[size_t(i)] = open ? fn(c) : QStringLiteral("no connection: ") + c.lastError().text();
                    c.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        for (std::thread& t : threads)
            t.join();
        return QStringList(results.begin(), results.end());
    }
    // Records of sessions whose server process has ended, read as the owner.
    int endedSessions() const
    {
        return db->scalar(QStringLiteral("SELECT count(*) FROM kv_session s WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a "
                                         "WHERE a.pid = s.pid AND a.backend_start = s.backend_start)")).toInt();
    }

    // Operator 0003 with the password "right3", no failures and the given pause in seconds.
    void resetOperator(int pause = 600)
    {
        db->exec(QStringLiteral("SELECT setval(('dbo.' || kv_login_seq('0003'))::regclass, 0)"));
        db->exec(QStringLiteral("INSERT INTO accoptions (optionname, optionvalue) VALUES ('LOGINPAUSE', ?) "
                                "ON CONFLICT (optionname) DO UPDATE SET optionvalue = excluded.optionvalue"),
                 {QString::number(pause)});
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0003', '测试员')"));
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0003', 'right3')"));
        // an unposted cold-storage inbound bill of the open period, copied from the posted one
        db->exec(QStringLiteral("INSERT INTO storeqgdm SELECT (jsonb_populate_record(NULL::storeqgdm, to_jsonb(m) || "
                                "'{\"billid\": \"QN\", \"code\": \"QN\", \"flagpost\": 0, \"postman\": null}')).* "
                                "FROM storeqgdm m WHERE billid = '00000001'"));
        db->exec(QStringLiteral("INSERT INTO storeqgdd SELECT (jsonb_populate_record(NULL::storeqgdd, to_jsonb(d) || "
                                "jsonb_build_object('billid', 'QN', 'itemno', 'QN' || d.itemno))).* "
                                "FROM storeqgdd d WHERE billid = '00000001'"));
        db->exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员' WHERE flagcheck = 0"));
    }
    void cleanupTestCase() { db.reset(); }

    void changingFunctionsRefuseASessionWithoutLogin_data()
    {
        QTest::addColumn<QString>("sql");
        const auto row = [](const char* name, const char* sql) { QTest::newRow(name) << QString::fromUtf8(sql); };
        row("post", "SELECT * FROM store_tally('QN', 'storeqgdm')");
        row("unpost a sales outbound bill", "SELECT * FROM store_tally_del('00000002', 'storexsckm')");
        row("book vouchers", "SELECT * FROM cw_dengzhang('系统管理员')");
        row("carry profit and loss forward", "SELECT * FROM cw_jiezhuansy(1, 1, '系统管理员')");
        row("recalculate costs", "SELECT * FROM store_calculate_aprice(kv_period())");
        row("fee settlement", "SELECT * FROM lengcangjiesuanroot()");
        row("hold a voucher number", "SELECT * FROM get_cred_code_no(1)");
        row("draw a bill number", "SELECT * FROM get_bill_no('STORECGDDM', '2026-12-01', 'CD')");
        row("statement", "SELECT * FROM cw_lrbmb_craet_cw_lrb((SELECT min(billid) FROM storecw_lrbmbm), kv_finance_period())");
        row("stock alarm order", "SELECT * FROM storeledger_bj_creat_cgdd(kv_period(), '2026-12-01', '系统管理员')");
        row("rights rows", "SELECT * FROM inserttosecurity('0002')");
        row("pair store slots", "SELECT * FROM pro_store_ins_storehuojia((SELECT min(storeid) FROM store))");
        row("goods type path", "SELECT * FROM bs_update_goodstypetree((SELECT min(lcode) FROM goodstype))");
        row("cash flow scratch rows", "SELECT * FROM cw_cashflow_prepare('PZ000001')");
        row("purchase prices", "SELECT * FROM cgrkgoodsprice_update()");
    }
    void changingFunctionsRefuseASessionWithoutLogin()
    {
        QFETCH(QString, sql);
        const QString before = everything();
        const QString refusal = error(nobody(), sql);
        QVERIFY2(refusal.contains(QStringLiteral("请先登录")), qPrintable(sql + QStringLiteral(": ") + refusal));
        QCOMPARE(everything(), before);
    }

    void bookingAndPostingRecordTheSessionsOperator()
    {
        QSqlDatabase clerk = session(QStringLiteral("clerk"), QStringLiteral("0002"));
        const QString name = QStringLiteral("演示操作员");
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("QN"), clerk).code, 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT postman FROM storeqgdm WHERE billid = 'QN'")).toString(), name);

        QCOMPARE(error(clerk, QStringLiteral("SELECT * FROM cw_dengzhang('系统管理员')")), QString());
        QCOMPARE(rowsOf(db->owner(), QStringLiteral("SELECT DISTINCT billpost FROM cw_pingzhengm WHERE flagpost = 1")), QStringList{name});

        QCOMPARE(rowsOf(clerk, QStringLiteral("SELECT flagreturn FROM cw_jiezhuansy(1, 1, '系统管理员')")), QStringList{QStringLiteral("2")});
        QCOMPARE(rowsOf(db->owner(), QStringLiteral("SELECT makeman || '|' || billmaker || '|' || billcheck || '|' || billpost "
                                                    "FROM cw_pingzhengm WHERE jzsyflag = 1")),
                 QStringList{QStringList(4, name).join(QLatin1Char('|'))});
    }

    void failedLoginsArePaused()
    {
        // a pause no busy machine outlasts between two tries; the time since the last failure
        // is moved on by setting the clock of the operator's count back
        db->exec(QStringLiteral("INSERT INTO accoptions (optionname, optionvalue) VALUES ('LOGINPAUSE', '60')"));
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0002', 'right')"));
        const auto later = [this](int seconds) {
            const QString seq = QStringLiteral("dbo.") + db->scalar(QStringLiteral("SELECT kv_login_clock('0002')")).toString();
            db->exec(QStringLiteral("SELECT setval('%1', last_value - %2) FROM %1").arg(seq).arg(qint64(seconds) * 1000));
        };
        QSqlDatabase c = nobody();
        QString refusal;
        // four failures, and a fifth in a transaction the guesser rolls back
        for (int i = 0; i < 4; ++i)
            QVERIFY(!login(c, QStringLiteral("0002"), QStringLiteral("wrong%1").arg(i)));
        QVERIFY(QSqlQuery(c).exec(QStringLiteral("BEGIN")));
        QVERIFY(!login(c, QStringLiteral("0002"), QStringLiteral("wrong4")));
        QVERIFY(QSqlQuery(c).exec(QStringLiteral("ROLLBACK")));
        // the sixth quick try is refused even with the right password
        QVERIFY(!login(c, QStringLiteral("0002"), QStringLiteral("right"), &refusal));
        QVERIFY2(refusal.contains(QStringLiteral("秒后再试")), qPrintable(refusal));
        QCOMPARE(rowsOf(c, QStringLiteral("SELECT kv_session_user()")), QStringList{QString()});
        // after the pause it goes through, and a match clears the count
        later(61);
        QVERIFY(login(c, QStringLiteral("0002"), QStringLiteral("right"), &refusal));
        for (int i = 0; i < 5; ++i)
            QVERIFY2(!login(c, QStringLiteral("0002"), QStringLiteral("wrong"), &refusal) && refusal.isEmpty(), qPrintable(refusal));
        // each further failure doubles the pause: after a minute the sixth failure's pause still runs
        later(61);
        QVERIFY(!login(c, QStringLiteral("0002"), QStringLiteral("wrong"), &refusal) && refusal.isEmpty());
        later(61);
        QVERIFY(!login(c, QStringLiteral("0002"), QStringLiteral("right"), &refusal));
        QVERIFY2(refusal.contains(QStringLiteral("秒后再试")), qPrintable(refusal));
        // the password change with the old password counts the same way (in a session somebody
        // logged in on, as every change)
        QVERIFY(answer(QSqlDatabase::database(), QStringLiteral("SELECT * FROM change_user_password('0002', 'right', 'new')"))
                    .contains(QStringLiteral("秒后再试")));
        // the plain check is the login's alone
        QVERIFY(error(c, QStringLiteral("SELECT * FROM check_user_password('0002', 'right')")).contains(QStringLiteral("permission denied")));
        later(60);
        QVERIFY2(login(c, QStringLiteral("0002"), QStringLiteral("right"), &refusal), qPrintable(refusal));
        db->signIn(QStringLiteral("nobody"), {});
    }

    // Whatever stops a login before its answer stops a right and a wrong guess alike, down to the
    // error's context lines, and leaves the count as it was (refused before any password work).
    void loginIsNoOracle_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("pauseAfter");   // failures made first (5: the operator is paused)
        QTest::newRow("read-only transaction") << QStringLiteral("BEGIN READ ONLY") << 0;
        QTest::newRow("read-only by default") << QStringLiteral("BEGIN; SET TRANSACTION READ ONLY") << 0;
        QTest::newRow("paused operator") << QStringLiteral("BEGIN") << 5;
    }
    void loginIsNoOracle()
    {
        QFETCH(QString, before);
        QFETCH(int, pauseAfter);
        resetOperator();
        QSqlDatabase c = guesser();
        for (int i = 0; i < pauseAfter; ++i)
            QVERIFY(!login(c, QStringLiteral("0003"), QStringLiteral("wrong")));
        const int counted = failures(QStringLiteral("0003"));
        QCOMPARE(counted, pauseAfter);
        QStringList seen;
        for (const QString& guess : {QStringLiteral("right3"), QStringLiteral("wrong")}) {
            for (const QString& s : before.split(QLatin1Char(';')))
                QVERIFY(QSqlQuery(c).exec(s));
            seen << loginSeen(c, QStringLiteral("0003"), guess);
            QVERIFY(QSqlQuery(c).exec(QStringLiteral("ROLLBACK")));
        }
        // refused with its reason, as an answer and not an error (which would carry the
        // password in its context where a session asked for that)
        QVERIFY2(seen[0].startsWith(QLatin1String("answer false|")) && !seen[0].endsWith(QLatin1Char('|')), qPrintable(seen[0]));
        QCOMPARE(seen[0], seen[1]);
        QCOMPARE(failures(QStringLiteral("0003")), counted);
        QCOMPARE(rowsOf(c, QStringLiteral("SELECT kv_session_user()")), QStringList{QString()});
        // outside such a transaction only the answer differs
        resetOperator();
        QCOMPARE(loginSeen(c, QStringLiteral("0003"), QStringLiteral("wrong")), QStringLiteral("answer false|"));
        QCOMPARE(loginSeen(c, QStringLiteral("0003"), QStringLiteral("right3")), QStringLiteral("answer true|"));
        db->signIn(QStringLiteral("guesser"), {});
    }

    // No lock any other session can hold keeps a login waiting: the locks the login used to take,
    // the tables it reads, an open transaction that tried the same operator. The statement
    // time-out only ends a login that waits after all.
    void loginWaitsOnNoLock_data()
    {
        QTest::addColumn<QStringList>("hold");
        QTest::addColumn<bool>("paused");
        const auto row = [](const char* name, QStringList hold, bool paused) { QTest::newRow(name) << hold << paused; };
        row("the old login lock", {QStringLiteral("SELECT pg_advisory_lock(hashtext('kv.login.0003'))")}, false);
        row("the old login lock in a transaction",
            {QStringLiteral("BEGIN"), QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('kv.login.0003'))")}, false);
        row("a try of the operator left open", {QStringLiteral("BEGIN"), QStringLiteral("SELECT * FROM login_user('0003', 'wrong')")},
            false);
        row("the operators locked", {QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE dbo.users IN ACCESS EXCLUSIVE MODE")}, false);
        row("the options locked, operator paused",
            {QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE dbo.accoptions IN ACCESS EXCLUSIVE MODE")}, true);
        row("the options locked", {QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE dbo.accoptions IN ACCESS EXCLUSIVE MODE")}, false);
    }
    void loginWaitsOnNoLock()
    {
        QFETCH(QStringList, hold);
        QFETCH(bool, paused);
        resetOperator(paused ? 600 : 30);
        // (only the owner takes an advisory lock or locks the tables the login reads)
        const QString held = hold.join(QLatin1Char(' '));
        QSqlDatabase holder = held.contains(QLatin1String("advisory")) || held.contains(QLatin1String("LOCK TABLE"))
                                  ? db->owner()
                                  : session(QStringLiteral("holder"), {});
        QSqlDatabase c = guesser();
        for (int i = 0; i < (paused ? 5 : 0); ++i)
            QVERIFY(!login(c, QStringLiteral("0003"), QStringLiteral("wrong")));
        for (const QString& s : hold)
            QVERIFY2(QSqlQuery(holder).exec(s), qPrintable(s));
        QVERIFY(QSqlQuery(c).exec(QStringLiteral("SET statement_timeout = '20s'")));
        const QString seen = loginSeen(c, QStringLiteral("0003"), QStringLiteral("right3"));
        QSqlQuery(c).exec(QStringLiteral("RESET statement_timeout"));
        QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
        QSqlQuery(holder).exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        if (paused)
            QVERIFY2(seen.contains(QStringLiteral("秒后再试")), qPrintable(seen));
        else
            QCOMPARE(seen, QStringLiteral("answer true|"));
        db->signIn(QStringLiteral("guesser"), {});
        resetOperator();
    }

    // Workstations sign in together after a server restart (every reconnect signs in), and small
    // stores share one clerk's code: right passwords given at once all go through, each on a
    // connection of its own. Wrong guesses given at once are still checked no more often than
    // the allowed failures, and five wrong ones pause the right password after them.
    void workstationsSignInTogether()
    {
        resetOperator();
        const QStringList right = together(32, [](const QSqlDatabase& c) {
            QString refusal;
            if (!login(c, QStringLiteral("0003"), QStringLiteral("right3"), &refusal))
                return QStringLiteral("refused: ") + refusal;
            return QStringLiteral("signed in as ") + rowsOf(c, QStringLiteral("SELECT kv_session_user()")).join(QString());
        });
        QCOMPARE(right, QStringList(32, QStringLiteral("signed in as 0003")));
        QCOMPARE(failures(QStringLiteral("0003")), 0);

        const QStringList wrong = together(20, [](const QSqlDatabase& c) {
            QString refusal;
            if (login(c, QStringLiteral("0003"), QStringLiteral("wrong"), &refusal))
                return QStringLiteral("matched");
            return refusal.contains(QStringLiteral("秒后再试")) ? QStringLiteral("paused") : QStringLiteral("checked: ") + refusal;
        });
        QVERIFY2(wrong.count(QStringLiteral("checked: ")) <= 5, qPrintable(wrong.join(QLatin1Char(','))));
        QCOMPARE(wrong.count(QStringLiteral("checked: ")) + wrong.count(QStringLiteral("paused")), 20);
        QString refusal;
        QVERIFY(!login(guesser(), QStringLiteral("0003"), QStringLiteral("right3"), &refusal));
        QVERIFY2(refusal.contains(QStringLiteral("秒后再试")), qPrintable(refusal));

        resetOperator();
        for (int i = 0; i < 5; ++i)
            QVERIFY(!login(guesser(), QStringLiteral("0003"), QStringLiteral("wrong%1").arg(i), &refusal) && refusal.isEmpty());
        QVERIFY(!login(guesser(), QStringLiteral("0003"), QStringLiteral("right3"), &refusal));
        QVERIFY2(refusal.contains(QStringLiteral("操作员0003的密码已连续输错5次")), qPrintable(refusal));
        QCOMPARE(rowsOf(guesser(), QStringLiteral("SELECT kv_session_user()")), QStringList{QString()});
        resetOperator();
    }

    // A login removes the records of server processes that have ended: the sessions' table holds
    // no more rows than there are sessions, and a live session keeps its operator.
    void endedSessionsLeaveNoRecord()
    {
        resetOperator();
        QSqlDatabase stays = session(QStringLiteral("stays"), QStringLiteral("0002"));
        const QStringList ended = together(20, [](const QSqlDatabase& c) {
            return login(c, QStringLiteral("0003"), QStringLiteral("right3")) ? rowsOf(c, QStringLiteral("SELECT pg_backend_pid()")).join(QString())
                                                                              : QStringLiteral("refused");
        });
        QVERIFY(!ended.contains(QStringLiteral("refused")));
        // their server processes end a moment after the connections close
        KV_TRY_COMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid::text = ANY (?)"),
                                  {QStringLiteral("{%1}").arg(ended.join(QLatin1Char(',')))}).toInt(),
                       0);
        QVERIFY(endedSessions() > 0);
        QVERIFY(login(guesser(), QStringLiteral("0003"), QStringLiteral("right3")));
        QCOMPARE(endedSessions(), 0);
        QCOMPARE(rowsOf(stays, QStringLiteral("SELECT kv_session_user()")), QStringList{QStringLiteral("0002")});
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM kv_session")).toInt()
                <= db->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()")).toInt());
        db->signIn(QStringLiteral("guesser"), {});
    }

    // No password reaches the server's log or an error's context, whatever the workstation's
    // login or a session sets. Any login may ask for a failing call's values in the log and the
    // error (log_parameter_max_length_on_error, for its sessions or its login, even in one
    // database) or for the plans, values in (debug_print_plan): the program's connections send
    // both off, the program sends no password where they are on, and the password functions
    // answer every refusal instead of failing.
    void noPasswordInTheLogWhateverTheSessionSets()
    {
        const auto secret = [](const char* prefix) {
            return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(12);
        };
        const QString right = secret("R1ght-"), changed = secret("Ch4nged-"), sent = secret("S3nt-"), canary = secret("C4nary-");
        QStringList wrong;
        for (int i = 0; i < 5; ++i)
            wrong << secret("Wr0ng-");
        resetOperator();
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0003', ?)"), {right});
        const auto restore = qScopeGuard([this] {
            db->exec(QStringLiteral("SELECT * FROM set_user_password('0003', 'right3')"));
            resetOperator();
        });

        // the shared login asks for the values of failing calls, in this database
        QSqlDatabase ws = session(QStringLiteral("settings"), {});
        QVERIFY(QSqlQuery(ws).exec(QStringLiteral("ALTER ROLE kv_workstation IN DATABASE %1 SET log_parameter_max_length_on_error = -1")
                                       .arg(db->name())));
        const auto resetRole = qScopeGuard([ws, this] {
            QSqlQuery(ws).exec(QStringLiteral("ALTER ROLE kv_workstation IN DATABASE %1 RESET log_parameter_max_length_on_error")
                                   .arg(db->name()));
        });
        {
            // a connection without the program's settings takes it: a failing call logs its values
            QSqlDatabase plain = TestDatabase::addConnection(QStringLiteral("plain"), db->name());
            QVERIFY(plain.open());
            TestDatabase::signInOn(plain, QStringLiteral("0001"));
            QCOMPARE(rowsOf(plain, QStringLiteral("SELECT current_setting('log_parameter_max_length_on_error')")), QStringList{QStringLiteral("-1")});
            const QString failed = errorSent(plain, QStringLiteral("SELECT 1 / 0 FROM (SELECT $1::text) t"), {canary});
            QVERIFY2(failed.contains(canary), qPrintable(failed));
            // the program sends no password there
            QString refusal;
            QVERIFY(!login(plain, QStringLiteral("0003"), sent, &refusal));
            QVERIFY2(refusal.contains(QStringLiteral("log_parameter_max_length_on_error")) && refusal.contains(QStringLiteral("密码没有发送")),
                     qPrintable(refusal));
            // and the server, sent them all the same (five wrong, then one in what would be the
            // pause), answers without an error
            const QString logged = QStringLiteral("false|数据库会话的日志设置会把密码写入服务器日志，密码没有使用；请系统管理员检查工作站登录的会话设置");
            for (const QString& w : wrong)
                QCOMPARE(answer(plain, QStringLiteral("SELECT * FROM login_user(?, ?)"), {QStringLiteral("0003"), w}), logged);
            QCOMPARE(answer(plain, QStringLiteral("SELECT * FROM login_user(?, ?)"), {QStringLiteral("0003"), sent}), logged);
            QCOMPARE(answer(plain, QStringLiteral("SELECT * FROM set_user_password(?, ?)"), {QStringLiteral("0003"), sent}), logged);
            QCOMPARE(failures(QStringLiteral("0003")), 0);
            plain.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));

        // the program's own connection outranks what the login set
        const ConnectionLink link{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), db->name()};
        QVERIFY(link.open(QStringLiteral("linked"), 10, 0));
        QSqlDatabase linked = QSqlDatabase::database(QStringLiteral("linked"));
        QCOMPARE(rowsOf(linked, QStringLiteral("SELECT current_setting('log_parameter_max_length_on_error')")), QStringList{QStringLiteral("0")});
        QString refusal;
        QVERIFY2(login(linked, QStringLiteral("0003"), right, &refusal), qPrintable(refusal));
        // a change that fails after the passwords were bound: the password row is held elsewhere
        {
            QSqlDatabase holder = TestDatabase::addConnection(QStringLiteral("rowholder"), db->name(), TestDatabase::ownerUser());
            QVERIFY(holder.open());
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN")));
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("SELECT 1 FROM dbo.userpasswords WHERE userid = '0003' FOR UPDATE")));
            QVERIFY(QSqlQuery(linked).exec(QStringLiteral("SET lock_timeout = '200ms'")));
            const QString failed = errorSent(linked, QStringLiteral("SELECT * FROM change_user_password($1, $2, $3)"),
                                             {QStringLiteral("0003"), right, changed});
            QVERIFY2(failed.contains(QStringLiteral("change_user_password")), qPrintable(failed));
            for (const QString& s : {right, changed})
                QVERIFY2(!failed.contains(s), qPrintable(failed));
            QVERIFY(QSqlQuery(linked).exec(QStringLiteral("RESET lock_timeout")));
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
            holder.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rowholder"));
        // five wrong passwords, then the pause is an answer too
        for (const QString& w : wrong)
            QVERIFY(!login(linked, QStringLiteral("0003"), w, &refusal) && refusal.isEmpty());
        QVERIFY(!login(linked, QStringLiteral("0003"), right, &refusal));
        QVERIFY2(refusal.contains(QStringLiteral("秒后再试")), qPrintable(refusal));
        // what a session sets for itself keeps the program from sending
        for (const QString& setting : {QStringLiteral("log_parameter_max_length_on_error = -1"), QStringLiteral("debug_print_plan = on")}) {
            QVERIFY(QSqlQuery(linked).exec(QStringLiteral("SET ") + setting));
            QVERIFY(!login(linked, QStringLiteral("0003"), sent, &refusal));
            QVERIFY2(refusal.contains(setting.section(QLatin1Char(' '), 0, 0)), qPrintable(refusal));
            QVERIFY(QSqlQuery(linked).exec(QStringLiteral("RESET ALL")));
        }
        linked = QSqlDatabase();
        dropConnection(QStringLiteral("linked"));

        QFile log(TestDatabase::socketDir() + QStringLiteral("/server.log"));
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains(canary.toUtf8()), "a failing call's values should be in the log");
        for (const QString& s : QStringList{right, changed, sent} + wrong)
            QVERIFY2(!text.contains(s.toUtf8()), qPrintable(s));
    }

    // Arguments no operator has, a change without a login and a password set outside the
    // administrator's session are refused before anything is looked at or counted, and every
    // refusal is the function's answer, not an error: an error carries the call's values into
    // its context (and the server's log) wherever a session asked for that.
    void passwordFunctionsAnswerTheirRefusals_data()
    {
        QTest::addColumn<QString>("operatorId");   // logged in on the session, nobody when empty
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("refusal");
        const QString huge(10'000'000, QLatin1Char('x'));
        const QString user = QStringLiteral("操作员代码不能超过10个字符");
        const QString password = QStringLiteral("密码不能超过256个字符");
        const QString login = QStringLiteral("SELECT * FROM login_user(?, ?)");
        const QString change = QStringLiteral("SELECT * FROM change_user_password(?, ?, ?)");
        const QString set = QStringLiteral("SELECT * FROM set_user_password(?, ?)");
        const QString admin = QStringLiteral("0001");
        QTest::newRow("user id of 10 MB") << admin << login << QStringList{huge, QStringLiteral("x")} << user;
        QTest::newRow("user id of 11 characters") << admin << login << QStringList{QStringLiteral("00030000000"), QStringLiteral("x")} << user;
        QTest::newRow("password of 10 MB") << admin << login << QStringList{QStringLiteral("0003"), huge} << password;
        QTest::newRow("password of 257 characters") << admin << login << QStringList{QStringLiteral("0003"), QString(257, QChar(0x5bc6))}
                                                    << password;
        QTest::newRow("old password of 10 MB") << admin << change << QStringList{QStringLiteral("0003"), huge, QStringLiteral("x")} << password;
        QTest::newRow("new password of 10 MB") << admin << change << QStringList{QStringLiteral("0003"), QStringLiteral("right3"), huge}
                                               << password;
        QTest::newRow("password set of 10 MB") << admin << set << QStringList{QStringLiteral("0003"), huge} << password;
        QTest::newRow("change without a login") << QString() << change
                                                << QStringList{QStringLiteral("0003"), QStringLiteral("right3"), QStringLiteral("new")}
                                                << QStringLiteral("尚未登录，不能修改数据，请先登录");
        QTest::newRow("set by a clerk") << QStringLiteral("0002") << set << QStringList{QStringLiteral("0003"), QStringLiteral("new")}
                                        << QStringLiteral("只有系统管理员才能设置操作员密码");
    }
    void passwordFunctionsAnswerTheirRefusals()
    {
        QFETCH(QString, operatorId);
        QFETCH(QString, sql);
        QFETCH(QStringList, args);
        QFETCH(QString, refusal);
        resetOperator();
        QSqlDatabase c = session(QStringLiteral("long"), operatorId);
        const QString before = everything();
        QVERIFY(QSqlQuery(c).exec(QStringLiteral("SET statement_timeout = '20s'")));
        QCOMPARE(answer(c, sql, args), QStringLiteral("false|") + refusal);
        QCOMPARE(failures(QStringLiteral("0003")), 0);
        QVERIFY(db->passwordMatches(QStringLiteral("0003"), QStringLiteral("right3")));
        QCOMPARE(everything(), before);
    }

    // A session nobody logged in on changes no table and draws no key or number, whatever it
    // writes to, directly or through a function.
    void writesAndDrawsRefuseASessionWithoutLogin_data()
    {
        QTest::addColumn<QString>("sql");
        const auto row = [](const char* name, const char* sql) { QTest::newRow(name) << QString::fromUtf8(sql); };
        row("a new bill", "INSERT INTO storeqgdm (billid, code, yyyymm, billdate) VALUES ('NEW1', 'NEW1', kv_period(), current_date)");
        row("a bill line", "UPDATE storeqgdd SET memo = 'x' WHERE billid = 'QN'");
        row("a bill deleted", "SELECT delete_rows('storeqgdm', ARRAY['billid'], ARRAY['QN'])");
        row("the poster of posted bills", "UPDATE storeqgdm SET postman = '某人' WHERE flagpost = 1");
        row("the stop mark of a posted bill", "UPDATE storeqgdm SET sflag = 1 WHERE flagpost = 1");
        row("a voucher's auditor", "UPDATE cw_pingzhengm SET billcheck = '某人'");
        row("a client's opening balance", "UPDATE client SET beginamount = beginamount + 1000");
        row("a bank's opening balance", "UPDATE bank SET beginamount = beginamount + 1000");
        row("goods renamed", "UPDATE goods SET name = name || 'x'");
        row("a code table row", "INSERT INTO unit (unitid, code, unitname) VALUES ('99', '99', '箱')");
        row("the scratch table", "INSERT INTO system DEFAULT VALUES");
        row("a column setting", "SELECT delete_rows('setcol', ARRAY['showflag'], ARRAY['1'])");
        row("key", "SELECT * FROM getkeyvalue('STOREQGDM')");
        row("two-character key", "SELECT * FROM getkeyvalue00('UNIT')");
        row("goods code and key", "SELECT * FROM getkeycodekeyvalue('GOODS', (SELECT min(lcode) FROM goodstype))");
        row("bill number", "SELECT * FROM get_bill_no('STOREQGDM', '2026-12-01', 'QG')");
        row("voucher number", "SELECT * FROM get_cred_code_no(1)");
        row("voucher key", "SELECT * FROM get_cwpz_billid()");
    }
    void writesAndDrawsRefuseASessionWithoutLogin()
    {
        QFETCH(QString, sql);
        const QString before = everything();
        const QString keys = rowsOf(db->owner(), QStringLiteral("SELECT string_agg(tablename || lastvalue, ',' ORDER BY tablename) FROM keyvalue"))
                                 .join(QString());
        QSqlQuery q(nobody());
        QVERIFY2(!q.exec(sql), qPrintable(sql));
        QCOMPARE(ServerTx::serverText(q.lastError()), QStringLiteral("尚未登录，不能修改数据，请先登录"));
        QCOMPARE(everything(), before);
        QCOMPARE(rowsOf(db->owner(), QStringLiteral("SELECT string_agg(tablename || lastvalue, ',' ORDER BY tablename) FROM keyvalue"))
                     .join(QString()),
                 keys);
    }

    // Sequences are read, never drawn directly: keys and numbers come through the functions.
    void sequencesAreNotDrawnDirectly()
    {
        QSqlDatabase clerk = session(QStringLiteral("clerk"), QStringLiteral("0002"));
        const QStringList drawable = rowsOf(clerk, QStringLiteral(
            "SELECT relname FROM (SELECT oid, relname FROM pg_class WHERE relnamespace = 'dbo'::regnamespace AND relkind = 'S' "
            "OFFSET 0) s WHERE has_sequence_privilege(oid, 'USAGE') ORDER BY 1"));
        QCOMPARE(drawable, QStringList{QStringLiteral("system_id_seq")});
        // and that one has no end a workstation could draw it to
        QCOMPARE(rowsOf(clerk, QStringLiteral("SELECT max_value::text || cycle::text FROM pg_sequences WHERE sequencename = 'system_id_seq'")),
                 QStringList{QStringLiteral("9223372036854775807false")});
        QVERIFY(!error(clerk, QStringLiteral("SELECT nextval('dbo.kv_postseq')")).isEmpty());
    }

    void settingsChangeOnlyThroughTheirFunctions_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        const auto row = [](const char* name, const char* sql, bool allowed) { QTest::newRow(name) << QString::fromUtf8(sql) << allowed; };
        row("start period moved back", "UPDATE accoptions SET optionvalue = '200001' WHERE optionname = 'STARTYYYYMM'", false);
        row("open period", "UPDATE accoptions SET optionvalue = '200001' WHERE optionname = 'YYYYMM'", false);
        row("a new option", "INSERT INTO accoptions (optionname, optionvalue) VALUES ('ANYOPTION', '0')", false);
        row("an option deleted", "DELETE FROM accoptions WHERE optionname = 'STARTYYYYMM'", false);
        row("options emptied", "TRUNCATE accoptions", false);
        row("bill decimals", "UPDATE accinfo SET danjuunitqty_xs = 0", false);
        row("subject code lengths", "UPDATE accinfo SET step0 = 6", false);
        row("books' start", "UPDATE accinfo SET cw_startyyyymm = '200001'", false);
        row("status", "UPDATE accinfo SET status = 0", false);
        row("second settings row", "INSERT INTO accinfo (guid) VALUES ('0002')", false);
        row("area pairs", "DELETE FROM areatree", false);
        row("the import's field list", "UPDATE sys_dicttable SET chinesename = 'x'", false);
        row("the options window's company name", "UPDATE accinfo SET danweiname = '新公司' WHERE guid = '0001'", true);
        row("the options window's bill number option",
            "INSERT INTO accoptions (optionname, optionvalue) VALUES ('BILLNOFLAG', '0') "
            "ON CONFLICT (optionname) DO UPDATE SET optionvalue = excluded.optionvalue",
            true);
    }
    void settingsChangeOnlyThroughTheirFunctions()
    {
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        QSqlDatabase admin = QSqlDatabase::database();
        QSqlDatabase clerk = session(QStringLiteral("clerk"), QStringLiteral("0002"));
        const QString before = everything();
        QVERIFY(QSqlQuery(admin).exec(QStringLiteral("BEGIN")));
        const QString refusal = error(admin, sql);
        QSqlQuery(admin).exec(QStringLiteral("ROLLBACK"));
        QVERIFY2(refusal.isEmpty() == allowed, qPrintable(refusal));
        // what the administrator may write, a clerk may not
        QVERIFY(!error(clerk, sql).isEmpty());
        QCOMPARE(everything(), before);
    }

    void settingsFunctionsStillWork()
    {
        QCOMPARE(error(QSqlDatabase::database(), QStringLiteral("SELECT * FROM danjuxiaoshu_set('4', '2')")), QString());
        QCOMPARE(rowsOf(db->owner(), QStringLiteral("SELECT danjuunitqty_xs || '/' || danjuquantity_xs FROM accinfo")),
                 QStringList{QStringLiteral("4/2")});
    }
};

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
