// The server knows who acts: every write and every key drawn is refused to a session nobody
// logged in on, the names it records are the session's operator's whatever the client passes,
// password guesses are paused after five failures (a rolled-back try counts too), the login
// tells a right guess from a wrong one only by its answer and waits on no lock, and the
// settings change directly only where the options window writes them.
#include "ServerFixture.h"
#include "finance/ServerTx.h"

#include <QRegularExpression>
#include <QSqlError>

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
    bool login(const QSqlDatabase& c, const QString& user, const QString& password, QString* refusal = nullptr)
    {
        const ProcResult r = callProcPrivately(QStringLiteral("login_user"), {user, password}, c);
        if (refusal)
            *refusal = r.ok ? QString() : r.error;
        return r.ok && r.value(QStringLiteral("ok")).toBool();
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
            "DECLARE st text; msg text; det text; hnt text; ctx text; r boolean; BEGIN "
            "  SELECT ok INTO r FROM dbo.login_user(u, p); RETURN 'answer ' || r; "
            "EXCEPTION WHEN others THEN "
            "  GET STACKED DIAGNOSTICS st = RETURNED_SQLSTATE, msg = MESSAGE_TEXT, det = PG_EXCEPTION_DETAIL, "
            "                           hnt = PG_EXCEPTION_HINT, ctx = PG_EXCEPTION_CONTEXT; "
            "  RETURN concat_ws('|', st, msg, det, hnt, ctx); END $$"));
        return c;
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
        db->exec(QStringLiteral("INSERT INTO accoptions (optionname, optionvalue) VALUES ('LOGINPAUSE', '1')"));
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0002', 'right')"));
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
        QThread::msleep(1300);
        QVERIFY(login(c, QStringLiteral("0002"), QStringLiteral("right"), &refusal));
        for (int i = 0; i < 5; ++i)
            QVERIFY2(!login(c, QStringLiteral("0002"), QStringLiteral("wrong"), &refusal) && refusal.isEmpty(), qPrintable(refusal));
        // each further failure doubles the pause: after one second the sixth failure's pause still runs
        QThread::msleep(1300);
        QVERIFY(!login(c, QStringLiteral("0002"), QStringLiteral("wrong"), &refusal) && refusal.isEmpty());
        QThread::msleep(1300);
        QVERIFY(!login(c, QStringLiteral("0002"), QStringLiteral("right"), &refusal));
        QVERIFY2(refusal.contains(QStringLiteral("秒后再试")), qPrintable(refusal));
        // the password change with the old password counts the same way (in a session somebody
        // logged in on, as every change)
        QVERIFY(error(QSqlDatabase::database(), QStringLiteral("SELECT * FROM change_user_password('0002', 'right', 'new')"))
                    .contains(QStringLiteral("秒后再试")));
        // the plain check is the login's alone
        QVERIFY(error(c, QStringLiteral("SELECT * FROM check_user_password('0002', 'right')")).contains(QStringLiteral("permission denied")));
        QThread::msleep(1000);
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
        QVERIFY2(!seen[0].startsWith(QLatin1String("answer")), qPrintable(seen[0]));
        QCOMPARE(seen[0], seen[1]);
        QCOMPARE(failures(QStringLiteral("0003")), counted);
        QCOMPARE(rowsOf(c, QStringLiteral("SELECT kv_session_user()")), QStringList{QString()});
        // outside such a transaction only the answer differs
        resetOperator();
        QCOMPARE(loginSeen(c, QStringLiteral("0003"), QStringLiteral("wrong")), QStringLiteral("answer false"));
        QCOMPARE(loginSeen(c, QStringLiteral("0003"), QStringLiteral("right3")), QStringLiteral("answer true"));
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
        QSqlDatabase holder = session(QStringLiteral("holder"), {});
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
            QCOMPARE(seen, QStringLiteral("answer true"));
        db->signIn(QStringLiteral("guesser"), {});
        resetOperator();
    }

    // Arguments no operator has are refused before anything is looked at or counted.
    void overlongArgumentsAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("refusal");
        const QString huge(10'000'000, QLatin1Char('x'));
        const QString user = QStringLiteral("操作员代码不能超过10个字符");
        const QString password = QStringLiteral("密码不能超过256个字符");
        const QString login = QStringLiteral("SELECT * FROM login_user(?, ?)");
        QTest::newRow("user id of 10 MB") << login << QStringList{huge, QStringLiteral("x")} << user;
        QTest::newRow("user id of 11 characters") << login << QStringList{QStringLiteral("00030000000"), QStringLiteral("x")} << user;
        QTest::newRow("password of 10 MB") << login << QStringList{QStringLiteral("0003"), huge} << password;
        QTest::newRow("password of 257 characters") << login << QStringList{QStringLiteral("0003"), QString(257, QChar(0x5bc6))}
                                                    << password;
        QTest::newRow("old password of 10 MB") << QStringLiteral("SELECT * FROM change_user_password(?, ?, ?)")
                                               << QStringList{QStringLiteral("0003"), huge, QStringLiteral("x")} << password;
        QTest::newRow("new password of 10 MB") << QStringLiteral("SELECT * FROM change_user_password(?, ?, ?)")
                                               << QStringList{QStringLiteral("0003"), QStringLiteral("right3"), huge} << password;
        QTest::newRow("password set of 10 MB") << QStringLiteral("SELECT * FROM set_user_password(?, ?)")
                                               << QStringList{QStringLiteral("0003"), huge} << password;
    }
    void overlongArgumentsAreRefusedAtOnce()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, args);
        QFETCH(QString, refusal);
        resetOperator();
        QSqlDatabase c = session(QStringLiteral("long"), QStringLiteral("0001"));
        QVERIFY(QSqlQuery(c).exec(QStringLiteral("SET statement_timeout = '20s'")));
        QSqlQuery q(c);
        q.prepare(sql);
        for (const QString& a : args)
            q.addBindValue(a);
        QVERIFY(!q.exec());
        QCOMPARE(ServerTx::serverText(q.lastError()), refusal);
        QCOMPARE(failures(QStringLiteral("0003")), 0);
        QVERIFY(db->passwordMatches(QStringLiteral("0003"), QStringLiteral("right3")));
    }

    // A session nobody logged in on changes no table and draws no key or number, whatever it
    // writes to, directly or through a function.
    void writesAndDrawsRefuseASessionWithoutLogin_data()
    {
        QTest::addColumn<QString>("sql");
        const auto row = [](const char* name, const char* sql) { QTest::newRow(name) << QString::fromUtf8(sql); };
        row("a new bill", "INSERT INTO storeqgdm (billid, code, yyyymm, billdate) VALUES ('NEW1', 'NEW1', kv_period(), current_date)");
        row("a bill line", "UPDATE storeqgdd SET memo = 'x' WHERE billid = 'QN'");
        row("a bill deleted", "DELETE FROM storeqgdm WHERE billid = 'QN'");
        row("the poster of posted bills", "UPDATE storeqgdm SET postman = '某人' WHERE flagpost = 1");
        row("the stop mark of a posted bill", "UPDATE storeqgdm SET sflag = 1 WHERE flagpost = 1");
        row("a voucher's auditor", "UPDATE cw_pingzhengm SET billcheck = '某人'");
        row("a client's opening balance", "UPDATE client SET beginamount = beginamount + 1000");
        row("a bank's opening balance", "UPDATE bank SET beginamount = beginamount + 1000");
        row("goods renamed", "UPDATE goods SET name = name || 'x'");
        row("a code table row", "INSERT INTO unit (unitid, code, unitname) VALUES ('99', '99', '箱')");
        row("the scratch table", "INSERT INTO system DEFAULT VALUES");
        row("a column setting", "DELETE FROM setcol");
        row("key", "SELECT * FROM getkeyvalue('STOREQGDM')");
        row("two-character key", "SELECT * FROM getkeyvalue00('UNIT')");
        row("goods code and key", "SELECT * FROM getkeycodekeyvalue('GOODS', (SELECT min(lcode) FROM goodstype))");
        row("bill number", "SELECT * FROM get_bill_no('STOREQGDM', '2026-12-01', 'QG')");
        row("voucher number", "SELECT * FROM get_cred_code_no(1)");
        row("voucher key", "SELECT * FROM get_cwpz_billid()");
        row("password change", "SELECT * FROM change_user_password('0002', 'demo', 'other')");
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
