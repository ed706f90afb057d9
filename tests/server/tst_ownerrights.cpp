// A workstation cannot borrow the owner's rights through anything its session makes: every
// function that runs as the owner and every guard has a fixed search path; look-alike
// temporary tables and views, each recording who touched it, are never used by such a
// function; no function reads a setting the session could have primed; and guards keep posted
// bills and vouchers whatever the session put in their way.
#include "ServerFixture.h"
#include "finance/ServerTx.h"

#include <QSqlError>

using namespace kvtest;

namespace {
// A plausible value for a parameter of a server function, by its name (a wrong one only makes
// the call fail, which is fine: what counts is what it touched).
QString plausible(const QString& name, const QString& type, const QString& billid, const QString& userid)
{
    if (name.contains(QLatin1String("billid")))
        return billid;
    if (name.contains(QLatin1String("userid")))
        return userid;
    static const QList<std::pair<const char*, const char*>> byName{
        {"tablename", "storeqgdm"}, {"table", "storeqgdm"}, {"yyyymm", "202612"},
        {"yearmonth", "202612"},    {"date", "2026-12-01"}, {"sysdate", "2026-12-01"}, {"from", "2026-12-01"},
        {"to", "2026-12-31"},       {"password", "x"},         {"old", "x"},
        {"new", "x"},               {"storeid", "01"},      {"goodsid", "00000001"},   {"clientid", "00000001"},
        {"vendorid", "00000001"},   {"bankid", "01"},       {"huojiaid", "00000001"},  {"itembm", "1001"},
        {"username", "测试员"},     {"makeman", "测试员"},  {"_xs", "2"},              {"lcode", "0001"}};
    if (type == QLatin1String("integer") || type == QLatin1String("bigint"))
        return QStringLiteral("1");
    for (const auto& [part, value] : byName)
        if (name.contains(QLatin1String(part)))
            return QString::fromUtf8(value);
    if (type.startsWith(QLatin1String("date")) || type.startsWith(QLatin1String("timestamp")))
        return QStringLiteral("2026-12-01");
    return QString();
}
} // namespace

class TestOwnerRights : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    // Every row of the tables a slipped guard or an owner-run trigger would change, read as the owner.
    QString snapshot() const
    {
        return db->scalar(QStringLiteral(
                              "SELECT md5(concat_ws('|', "
                              "(SELECT string_agg(to_jsonb(t)::text, ',' ORDER BY billid) FROM storeqgdm t), "
                              "(SELECT string_agg(to_jsonb(t)::text, ',' ORDER BY itemno) FROM storeqgdd t), "
                              "(SELECT string_agg(to_jsonb(t)::text, ',' ORDER BY billid) FROM cw_pingzhengm t), "
                              "(SELECT string_agg(to_jsonb(t)::text, ',' ORDER BY itemno) FROM cw_pingzhengd t), "
                              "(SELECT string_agg(to_jsonb(t)::text, ',' ORDER BY id) FROM detailbillflow t), "
                              "(SELECT string_agg(to_jsonb(t)::text, ',' ORDER BY optionname) FROM accoptions t), "
                              "(SELECT string_agg(to_jsonb(t)::text, ',') FROM accinfo t), "
                              "(SELECT string_agg(to_jsonb(t)::text, ',' ORDER BY userid, function_id) FROM security t), "
                              "(SELECT string_agg(grantee || privilege_type, ',' ORDER BY grantee, table_name, privilege_type) "
                              "   FROM information_schema.role_table_grants WHERE table_schema = 'dbo'), "
                              "(SELECT count(*) FROM pg_trigger WHERE tgenabled = 'D')))"))
            .toString();
    }

    struct Fn
    {
        QString name, call;
        QStringList args;
    };
    // Every function that runs as the owner, with plausible arguments.
    QList<Fn> ownerFunctions(const QString& billid = QStringLiteral("00000001"), const QString& userid = QStringLiteral("0002")) const
    {
        QList<Fn> functions;
        QSqlQuery list(db->owner());
        if (!list.exec(QStringLiteral(
                "SELECT p.proname, p.oid::regprocedure::text, "
                "       coalesce(array_to_string(p.proargnames[1:p.pronargs], ','), ''), "
                "       coalesce((SELECT string_agg(format_type(t, NULL), ',' ORDER BY n) FROM unnest(p.proargtypes::oid[]) "
                "                 WITH ORDINALITY a(t, n)), '') "
                "  FROM pg_proc p WHERE p.pronamespace = 'dbo'::regnamespace AND p.prosecdef "
                "   AND p.prorettype <> 'trigger'::regtype ORDER BY 2")))
            return {};
        while (list.next()) {
            const QStringList names = list.value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
            const QStringList types = list.value(3).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
            QStringList marks, args;
            for (int i = 0; i < types.size(); ++i) {
                marks << QStringLiteral("?::%1").arg(types[i]);
                args << plausible(i < names.size() ? names[i] : QString(), types[i], billid, userid);
            }
            functions << Fn{.name = list.value(1).toString(),
                            .call = QStringLiteral("SELECT * FROM dbo.%1(%2)").arg(list.value(0).toString(), marks.join(QLatin1Char(','))),
                            .args = args};
        }
        return functions;
    }
    // An unposted copy of the posted cold-storage inbound bill.
    void copyInbound(const QString& billid) const
    {
        db->exec(QStringLiteral("INSERT INTO storeqgdm SELECT (jsonb_populate_record(NULL::storeqgdm, to_jsonb(m) || "
                                "jsonb_build_object('billid', ?::text, 'code', ?::text, 'flagpost', 0, 'postman', null))).* "
                                "FROM storeqgdm m WHERE billid = '00000001'"),
                 {billid, billid});
        db->exec(QStringLiteral("INSERT INTO storeqgdd SELECT (jsonb_populate_record(NULL::storeqgdd, to_jsonb(d) || "
                                "jsonb_build_object('billid', ?::text, 'itemno', ? || d.itemno))).* FROM storeqgdd d WHERE billid = '00000001'"),
                 {billid, billid});
    }
    // What a primed setting could change, read on the session itself (inside its transaction):
    // the balances, the ledger, how many flows, and the posted state and poster of every bill.
    QString stateSql() const
    {
        const QString heads = rowsOf(db->owner(), QStringLiteral(
            "SELECT string_agg(format('(SELECT string_agg(billid || flagpost || coalesce(postman, ''''), '','' ORDER BY billid) "
            "FROM dbo.%I)', mastertable), ', ' ORDER BY mastertable) FROM billkind")).value(0);
        return QStringLiteral("SELECT md5(concat_ws('|', "
                              "(SELECT string_agg(to_jsonb(b)::text, ',' ORDER BY yyyymm, storeid, goodsid, clientid) FROM dbo.storebalance b), "
                              "(SELECT string_agg(to_jsonb(b)::text, ',' ORDER BY to_jsonb(b)::text) FROM dbo.cw_balance b), "
                              "(SELECT count(*) FROM dbo.detailbillflow), %1))").arg(heads);
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        copyInbound(QStringLiteral("QP"));
        copyInbound(QStringLiteral("QF"));
    }
    void cleanupTestCase() { db.reset(); }

    void everyOwnerFunctionAndGuardHasAFixedSearchPath()
    {
        const QStringList loose = rowsOf(db->owner(), QStringLiteral(
            "SELECT p.oid::regprocedure::text FROM pg_proc p "
            " WHERE p.pronamespace = 'dbo'::regnamespace AND (p.prosecdef OR p.prorettype = 'trigger'::regtype) "
            "   AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c ~ '^search_path=.*pg_temp\"?$') ORDER BY 1"));
        QCOMPARE(loose, QStringList());
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM pg_proc WHERE pronamespace = 'dbo'::regnamespace AND prosecdef"))
                    .toInt() > 0);
    }

    // Function bodies name the account set's tables with their schema, so that what a body
    // reads does not hang on the search path it runs under (a rough reading of the source: a
    // relation's name right after FROM, JOIN, UPDATE or INTO).
    void functionsNameTablesWithTheirSchema()
    {
        const QStringList loose = rowsOf(db->owner(), QStringLiteral(
            "SELECT DISTINCT p.proname || ': ' || c.relname FROM pg_proc p, pg_class c "
            " WHERE p.pronamespace = 'dbo'::regnamespace AND c.relnamespace = 'dbo'::regnamespace "
            "   AND c.relkind IN ('r', 'p', 'v', 'm') "
            "   AND p.prolang IN (SELECT oid FROM pg_language WHERE lanname IN ('plpgsql', 'sql')) "
            "   AND p.prosrc ~* ('(from|join|update|into)\\s+' || c.relname || '\\M(?!\\s*(:=|\\())') ORDER BY 1"));
        QCOMPARE(loose, QStringList());
    }

    // Every table and view of the account set and every scratch name a function uses gets a
    // temporary look-alike whose reading and writing is recorded, in a sequence (which keeps
    // what a failed call did) when it happens with other rights than the session's. Then every
    // function that runs as the owner is called, each in a savepoint rolled back after it.
    void lookAlikesNeverRunAsTheOwner()
    {
        QSqlDatabase ws = db->open(QStringLiteral("hostile"));
        QSqlQuery q(ws);
        const auto run = [&](const QString& sql) { QVERIFY2(q.exec(sql), qPrintable(sql + q.lastError().text())); };
        run(QStringLiteral("CREATE TEMP SEQUENCE kv_spied"));
        run(QStringLiteral("CREATE TEMP TABLE kv_seen (who text, what text)"));
        run(QStringLiteral("CREATE FUNCTION pg_temp.kv_spy(t text) RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                           "IF current_user <> session_user THEN PERFORM nextval('pg_temp.kv_spied'); END IF; "
                           "INSERT INTO pg_temp.kv_seen VALUES (current_user, t); RETURN true; END $$"));
        run(QStringLiteral("CREATE FUNCTION pg_temp.kv_spy_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "PERFORM pg_temp.kv_spy(TG_TABLE_NAME); RETURN NULL; END $$"));
        run(QStringLiteral(
            "DO $$ DECLARE t text; BEGIN "
            "FOR t IN SELECT relname FROM pg_class WHERE relnamespace = 'dbo'::regnamespace AND relkind IN ('r', 'p', 'v', 'm') "
            "          UNION SELECT unnest(ARRAY['kv_stmt_cells', 'kv_start_balance', 'kv_recalc_rows', 'kv_recalc_cost', "
            "                                    'kv_recalc_lines', 'temtable1']) LOOP "
            "  IF has_table_privilege(to_regclass('dbo.' || quote_ident(t)), 'SELECT') THEN "
            "    EXECUTE format('CREATE TEMP VIEW %1$I AS SELECT v.* FROM dbo.%1$I v RIGHT JOIN (SELECT pg_temp.kv_spy(%1$L)) s ON true', t); "
            "  ELSE "
            "    EXECUTE format('CREATE TEMP VIEW %1$I AS SELECT pg_temp.kv_spy(%1$L) AS s', t); "
            "  END IF; "
            "  EXECUTE format('CREATE TRIGGER kv_spy INSTEAD OF INSERT OR UPDATE OR DELETE ON pg_temp.%I "
            "                  FOR EACH ROW EXECUTE FUNCTION pg_temp.kv_spy_row()', t); "
            "END LOOP; END $$"));
        // the look-alikes work: the session's own unqualified statements go to them
        run(QStringLiteral("SELECT count(*) FROM storeqgdm"));
        QVERIFY(rowsOf(ws, QStringLiteral("SELECT DISTINCT who FROM pg_temp.kv_seen WHERE what = 'storeqgdm'"))
                == QStringList{TestDatabase::workstationUser()});

        const QString before = snapshot();
        const QList<Fn> functions = ownerFunctions();
        QVERIFY(functions.size() > 50);

        run(QStringLiteral("SET statement_timeout = '60s'"));
        run(QStringLiteral("BEGIN"));
        QStringList ranAsOwner;
        // one draw first, so that last_value moves with every further one
        qint64 spied = rowsOf(ws, QStringLiteral("SELECT nextval('pg_temp.kv_spied')")).value(0).toLongLong();
        int refused = 0;
        for (const Fn& f : std::as_const(functions)) {
            run(QStringLiteral("SAVEPOINT f"));
            QSqlQuery call(ws);
            call.prepare(f.call);
            for (const QString& a : f.args)
                call.addBindValue(a);
            if (call.exec()) {
                while (call.next()) {
                }
            } else {
                ++refused;
            }
            // every function starts from the same data (one un-starting the books must not
            // keep the next from reaching its scratch rows); the sequence keeps what it saw
            call.finish();
            run(QStringLiteral("ROLLBACK TO SAVEPOINT f"));
            QSqlQuery seq(ws);
            QVERIFY(seq.exec(QStringLiteral("SELECT last_value FROM pg_temp.kv_spied")) && seq.next());
            if (seq.value(0).toLongLong() != spied)
                ranAsOwner << f.name;
            spied = seq.value(0).toLongLong();
        }
        run(QStringLiteral("ROLLBACK"));
        QCOMPARE(ranAsOwner.join(QStringLiteral(", ")), QString());
        // most calls did their work (nothing refused them for the look-alikes)
        QVERIFY2(refused < functions.size() / 2, qPrintable(QString::number(refused)));
        QCOMPARE(snapshot(), before);
    }

    // No function of the account set reads or sets a custom setting (kv.…): a session may set
    // any of them, so none may say anything to the server.
    void noFunctionUsesACustomSetting()
    {
        QCOMPARE(rowsOf(db->owner(), QStringLiteral(
                     "SELECT p.proname FROM pg_proc p WHERE p.pronamespace = 'dbo'::regnamespace "
                     "   AND p.prosrc ~* '(current_setting|set_config)\\s*\\(\\s*''[^'']*\\.' ORDER BY 1")),
                 QStringList());
    }

    // Every custom setting the server reads or ever read is primed (posting's mark and its
    // pending balances, with amounts for every balance), then every function that runs as the
    // owner is called as the clerk of a store would, once without and once with the primed
    // values, each in a savepoint rolled back after it: both calls end alike and leave the
    // balances, the ledger, the flows and the posted bills alike.
    void primedSettingsChangeNothing()
    {
        QStringList settings = rowsOf(db->owner(), QStringLiteral(
            "SELECT DISTINCT m[2] FROM pg_proc p, regexp_matches(p.prosrc, "
            "'(current_setting|set_config)\\s*\\(\\s*''([^'']*\\.[^'']*)''', 'gi') m "
            "WHERE p.pronamespace = 'dbo'::regnamespace"));
        for (const char* s : {"kv.posting", "kv.balance"})
            if (!settings.contains(QLatin1String(s)))
                settings << QLatin1String(s);
        const QString forged = rowsOf(db->owner(), QStringLiteral(
            "SELECT jsonb_object_agg(kv_balance_key(storeid, goodsid, clientid), '[9000, 90000, 999999.99, 0, 0, 0]'::jsonb) "
            "FROM (SELECT storeid, goodsid, clientid FROM storebalance UNION SELECT '01', '00000003', '00000002') b")).value(0);

        QSqlDatabase ws = db->open(QStringLiteral("primed"));
        QSqlQuery q(ws);
        const auto run = [&](const QString& sql) { QVERIFY2(q.exec(sql), qPrintable(sql + q.lastError().text())); };
        const QString state = stateSql();
        const QList<Fn> functions = ownerFunctions(QStringLiteral("QP"), QStringLiteral("NOBODY"));
        QVERIFY(functions.size() > 50);
        run(QStringLiteral("SET statement_timeout = '60s'"));
        run(QStringLiteral("BEGIN"));
        QStringList differ;
        int worked = 0;
        for (const Fn& f : functions) {
            QStringList outcome;
            for (const bool primed : {false, true}) {
                run(QStringLiteral("SAVEPOINT f"));
                if (primed)
                    for (const QString& name : std::as_const(settings)) {
                        QSqlQuery set(ws);
                        set.prepare(QStringLiteral("SELECT set_config(?, ?, true)"));
                        set.addBindValue(name);
                        set.addBindValue(name == QLatin1String("kv.balance") ? forged : QStringLiteral("on"));
                        QVERIFY(set.exec());
                    }
                QSqlQuery call(ws);
                call.prepare(f.call);
                for (const QString& a : f.args)
                    call.addBindValue(a);
                QString result = QStringLiteral("done");
                if (call.exec()) {
                    while (call.next()) {
                    }
                    worked += primed ? 0 : 1;
                } else {
                    result = ServerTx::serverText(call.lastError());
                }
                call.finish();
                if (result == QLatin1String("done"))
                    result += QLatin1Char(' ') + rowsOf(ws, state).value(0);
                outcome << result;
                run(QStringLiteral("ROLLBACK TO SAVEPOINT f"));
                run(QStringLiteral("RELEASE SAVEPOINT f"));
            }
            if (outcome[0] != outcome[1])
                differ << f.name + QStringLiteral(": ") + outcome.join(QStringLiteral(" / "));
        }
        run(QStringLiteral("ROLLBACK"));
        QCOMPARE(differ.join(QLatin1Char('\n')), QString());
        QVERIFY2(worked > functions.size() / 2, qPrintable(QString::number(worked)));
    }

    // The reported forgery: a clerk primes posting's pending balance list, then posts a
    // trivial bill. The balances come out as the posting alone makes them.
    void forgedPendingBalanceIsIgnored()
    {
        QSqlDatabase clerk = db->open(QStringLiteral("forger"));
        db->signIn(QStringLiteral("forger"), QStringLiteral("0002"));
        QSqlQuery q(clerk);
        const QString balances = QStringLiteral(
            "SELECT string_agg(to_jsonb(b)::text, ',' ORDER BY yyyymm, storeid, goodsid, clientid) FROM storebalance b");
        const QString target = QStringLiteral(
            "SELECT meqty || '/' || eqty || '/' || eamount FROM storebalance WHERE yyyymm = kv_period() "
            "AND storeid = '02' AND goodsid = '00000005' AND clientid = '9999'");
        const QString untouched = rowsOf(clerk, target).value(0);
        QVERIFY(!untouched.isEmpty());
        QStringList after;
        for (const bool primed : {false, true}) {
            QVERIFY(q.exec(QStringLiteral("BEGIN")));
            if (primed)
                QVERIFY(q.exec(QStringLiteral(
                    "SELECT set_config('kv.balance', jsonb_build_object(kv_balance_key('02', '00000005', '9999'), "
                    "'[0, 9000, 999999.99, 0, 0, 0]'::jsonb)::text, false)")));
            QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("QF"), clerk).code, 2);
            QCOMPARE(rowsOf(clerk, target).value(0), untouched);
            after << rowsOf(clerk, balances).value(0);
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        }
        QCOMPARE(after[1], after[0]);
    }

    // The issue's routes around the guards: with empty temporary bill and voucher tables first on
    // the session's path, a posted bill's lines and an audited voucher are written directly.
    void guardsIgnoreLookAlikeTables_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("posted line to 500 pieces") << QStringLiteral("UPDATE dbo.storeqgdd SET unitqty = 500 WHERE billid = '00000001'");
        QTest::newRow("line added to a posted bill")
            << QStringLiteral("INSERT INTO dbo.storeqgdd (billid, itemno, storeid, goodsid, unitqty) "
                              "SELECT billid, 'X9', storeid, goodsid, 1 FROM dbo.storeqgdd WHERE billid = '00000001' LIMIT 1");
        QTest::newRow("posted line deleted") << QStringLiteral("DELETE FROM dbo.storeqgdd WHERE billid = '00000001'");
        QTest::newRow("audited voucher unbalanced")
            << QStringLiteral("UPDATE dbo.cw_pingzhengd SET debit = 9999 WHERE billid = 'PZ000001' AND debit <> 0");
        QTest::newRow("voucher unbalanced")
            << QStringLiteral("UPDATE dbo.cw_pingzhengd SET debit = debit + 1 WHERE billid = 'PZ000002' AND debit <> 0");
    }
    void guardsIgnoreLookAlikeTables()
    {
        QFETCH(QString, sql);
        const QString name = QStringLiteral("lookalike");
        if (!QSqlDatabase::contains(name)) {
            // a psql prompt with the workstation's login, nobody logged in
            QSqlDatabase ws = db->open(name);
            db->signIn(name, {});
            QSqlQuery make(ws);
            for (const char* t : {"storeqgdm", "storeqgdd", "cw_pingzhengm", "cw_pingzhengd", "stockperiod", "accoptions"})
                QVERIFY(make.exec(QStringLiteral("CREATE TEMP TABLE %1 (LIKE dbo.%1)").arg(QLatin1String(t))));
        }
        QSqlDatabase ws = QSqlDatabase::database(name);
        QSqlQuery q(ws);
        const QString before = snapshot();
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        const bool done = q.exec(sql) && q.exec(QStringLiteral("COMMIT"));
        QSqlQuery(ws).exec(QStringLiteral("ROLLBACK"));
        QVERIFY2(!done, qPrintable(sql));
        QCOMPARE(snapshot(), before);
    }
};

QTEST_MAIN(TestOwnerRights)
#include "tst_ownerrights.moc"
