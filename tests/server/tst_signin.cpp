// The server knows who acts: every function that changes data refuses a session nobody logged
// in on, the names it records are the session's operator's whatever the client passes,
// password guesses are paused after five failures (a rolled-back try counts too), and the
// settings change directly only where the options window writes them.
#include "ServerFixture.h"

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

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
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
            const QString seq = QStringLiteral("dbo.") + db->scalar(QStringLiteral("SELECT kv_login_seq('0002')")).toString();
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
        // the password change with the old password counts the same way
        QVERIFY(error(c, QStringLiteral("SELECT * FROM change_user_password('0002', 'right', 'new')")).contains(QStringLiteral("秒后再试")));
        // the plain check is the login's alone
        QVERIFY(error(c, QStringLiteral("SELECT * FROM check_user_password('0002', 'right')")).contains(QStringLiteral("permission denied")));
        later(60);
        QVERIFY2(login(c, QStringLiteral("0002"), QStringLiteral("right"), &refusal), qPrintable(refusal));
        db->signIn(QStringLiteral("nobody"), {});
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
