// The operator's rights hold whatever the session arranges around its writes: a write its own
// trigger (on a temporary table of its own, at any depth, deferred to the end of the
// transaction or to its commit) or its own function makes is the session's write, refused as
// the plain statement is. The server's own writes that carry a checked write on (a cash-flow
// item's parent mark, a voucher's cash-flow mark) still need no further right. On a fresh copy
// of the demo account set, operator 0002 works from a workstation's own connection.
#include "ServerFixture.h"

#include <QSqlError>

using namespace kvtest;

namespace {
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");

struct Outcome
{
    bool failed = false;
    QString text;
    bool refused() const { return text.contains(kNoRight); }
};

// The statements in one transaction, committed (keep) or rolled back; a failure of any
// statement or of the commit is the outcome's text.
Outcome runAll(const QSqlDatabase& conn, const QStringList& statements, bool keep)
{
    QSqlQuery q(conn);
    q.exec(QStringLiteral("BEGIN"));
    Outcome out;
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            out.failed = true;
            out.text = q.lastError().databaseText();
            break;
        }
    }
    if (out.failed || !keep) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else if (!q.exec(QStringLiteral("COMMIT"))) {
        out.failed = true;
        out.text = q.lastError().databaseText();
    }
    return out;
}

QString literal(QString s)
{
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The ways the session runs a statement through objects of its own: the statements that do it,
// and whether the transaction must commit for it to run.
struct Path
{
    const char* name;
    std::function<QStringList(const QString&)> statements;
    bool atCommit = false;
};

const QList<Path>& paths()
{
    static const QList<Path> all{
        {.name = "its own trigger", .statements = [](const QString& s) { return QStringList{QStringLiteral("INSERT INTO pg_temp.kick VALUES (%1)").arg(literal(s))}; }},
        {.name = "a trigger its trigger sets off",
         .statements = [](const QString& s) {
             return QStringList{QStringLiteral("INSERT INTO pg_temp.kick VALUES (%1)").arg(literal(QStringLiteral("INSERT INTO pg_temp.kick VALUES (%1)").arg(literal(s))))};
         }},
        {.name = "its own function", .statements = [](const QString& s) { return QStringList{QStringLiteral("SELECT pg_temp.kick_run(%1)").arg(literal(s))}; }},
        {.name = "its deferred trigger, fired when it says",
         .statements = [](const QString& s) {
             return QStringList{QStringLiteral("INSERT INTO pg_temp.kick_late VALUES (%1)").arg(literal(s)), QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE")};
         }},
        {.name = "its deferred trigger, fired at commit",
         .statements = [](const QString& s) { return QStringList{QStringLiteral("INSERT INTO pg_temp.kick_late VALUES (%1)").arg(literal(s))}; },
         .atCommit = true},
    };
    return all;
}
} // namespace

class TestTriggerRights : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    QSqlDatabase clerk() const { return QSqlDatabase::database(QStringLiteral("ws0002")); }
    void setAllRights(bool granted) const
    {
        db->exec(QStringLiteral("UPDATE security SET canaccess = ? WHERE userid = '0002'"), {granted ? 1 : 0});
    }
    // These rights (window.component) of the clerk withdrawn, all others granted.
    void withdraw(const QStringList& rights) const
    {
        setAllRights(true);
        for (const QString& r : rights)
            db->exec(QStringLiteral("UPDATE security s SET canaccess = 0 FROM functionm f WHERE f.function_id = s.function_id "
                                    "AND s.userid = '0002' AND f.control_owner = ? AND f.control_name = ?"),
                     {r.section(QLatin1Char('.'), 0, 0), r.section(QLatin1Char('.'), 1)});
    }
    // Everything the examples below could change, as one value.
    QString snapshot() const
    {
        QStringList parts;
        for (const char* t : {"goods", "client", "employ", "storexsckm", "storeqgdm", "storeqgdd", "storexsddm", "storexsddd",
                              "cw_pingzhengm", "cw_pingzhengd", "storecw_lrbmbm", "cw_initbala", "cw_cash"})
            parts << db->scalar(QStringLiteral("SELECT md5(coalesce(string_agg(to_jsonb(t)::text, ',' ORDER BY to_jsonb(t)::text), '')) FROM %1 t")
                                    .arg(QLatin1String(t)))
                         .toString();
        return parts.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        db->open(QStringLiteral("ws0002"));
        db->signIn(QStringLiteral("ws0002"), QStringLiteral("0002"));
        // an open loose-storage inbound bill and an open sales order of client 00000001
        head(*db, QStringLiteral("storeqgdm"), QStringLiteral("R0"), {{QStringLiteral("clientid"), QStringLiteral("00000001")}});
        line(*db, QStringLiteral("storeqgdd"), QStringLiteral("R0"), QStringLiteral("R0-1"),
             {{QStringLiteral("storeid"), QStringLiteral("0100000001")}, {QStringLiteral("goodsid"), QStringLiteral("00000001")},
              {QStringLiteral("unitqty"), 2}});
        head(*db, QStringLiteral("storexsddm"), QStringLiteral("SO1"), {{QStringLiteral("clientid"), QStringLiteral("00000001")}});
        // the session's own objects: a trigger that runs the statement a row carries, at once or
        // deferred, and a function that runs it
        QSqlQuery q(clerk());
        for (const char* sql : {"CREATE TEMP TABLE kick (sql text)",
                                "CREATE FUNCTION pg_temp.kick() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN EXECUTE new.sql; RETURN NULL; END $$",
                                "CREATE TRIGGER kick AFTER INSERT ON pg_temp.kick FOR EACH ROW EXECUTE FUNCTION pg_temp.kick()",
                                "CREATE TEMP TABLE kick_late (sql text)",
                                "CREATE CONSTRAINT TRIGGER kick_late AFTER INSERT ON pg_temp.kick_late DEFERRABLE INITIALLY DEFERRED "
                                "FOR EACH ROW EXECUTE FUNCTION pg_temp.kick()",
                                "CREATE FUNCTION pg_temp.kick_run(s text) RETURNS void LANGUAGE plpgsql AS $$ BEGIN EXECUTE s; END $$"})
            QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(q.lastError().text()));
    }
    void cleanupTestCase() { db.reset(); }

    // Every write the map guards (a table's new, edit and delete, every write of a bill's
    // lines), made through each of the session's own objects: refused with every right
    // withdrawn, let through once they are back.
    void everyGuardedWriteByEveryPathOfTheSession()
    {
        const QStringList writes = rowsOf(db->owner(), QStringLiteral(
                                                           "SELECT target || '|' || string_agg(DISTINCT action, ',') FROM kv_rightmap "
                                                           "WHERE to_regclass('dbo.' || target) IS NOT NULL AND action IN ('new', 'edit', 'delete') "
                                                           "GROUP BY target "
                                                           "UNION SELECT kv_right_lines_of(t) || '|delete,edit,new' "
                                                           "FROM (SELECT DISTINCT target AS t FROM kv_rightmap) m ORDER BY 1"));
        QVERIFY(writes.size() > 60);
        QVERIFY(writes.contains(QStringLiteral("cw_initbala|delete,edit,new")));
        QStringList probes;
        for (const QString& w : writes) {
            const QString t = w.section(QLatin1Char('|'), 0, 0);
            if (t == QLatin1String("users"))
                continue;   // the administrator's alone, before any right
            const QStringList kinds = w.section(QLatin1Char('|'), 1).split(QLatin1Char(','));
            const QString col = db->scalar(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = ?::regclass "
                                                          "AND attnum > 0 AND NOT attisdropped AND attidentity = '' "
                                                          "AND attgenerated = '' ORDER BY attnum LIMIT 1"),
                                           {QStringLiteral("dbo.") + t})
                                    .toString();
            if (kinds.contains(QLatin1String("new")))
                probes << QStringLiteral("INSERT INTO dbo.%1 (%2) SELECT %2 FROM dbo.%1 WHERE false").arg(t, col);
            if (kinds.contains(QLatin1String("edit")))
                probes << QStringLiteral("UPDATE dbo.%1 SET %2 = %2 WHERE false").arg(t, col);
            if (kinds.contains(QLatin1String("delete")))
                probes << QStringLiteral("SELECT dbo.delete_rows('%1', ARRAY['%2'], ARRAY[NULL])").arg(t, col);
        }
        QStringList wrong;
        for (bool granted : {false, true}) {
            setAllRights(granted);
            for (const Path& p : paths())
                for (const QString& sql : std::as_const(probes)) {
                    // the probes touch no row, so a commit keeps nothing
                    const Outcome o = runAll(clerk(), p.statements(sql), p.atCommit);
                    if (o.refused() == granted || (granted && o.failed))
                        wrong << QStringLiteral("%1, %2 %3: %4").arg(granted ? QStringLiteral("granted") : QStringLiteral("withdrawn"),
                                                                    QLatin1String(p.name), sql, o.text);
                }
        }
        setAllRights(true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(QLatin1Char('\n'))));
    }

    // What a clerk without any right tried through his own trigger: each refused, nothing
    // changed, committed or not.
    void whatAClerkWithoutRightsTried_data()
    {
        QTest::addColumn<QString>("sql");
        const auto row = [](const char* name, const char* sql) { QTest::newRow(name) << QString::fromUtf8(sql); };
        row("rename goods", "UPDATE dbo.goods SET name = name || 'x' WHERE goodsid = '00000001'");
        row("rename clients", "UPDATE dbo.client SET name = name || 'x'");
        row("add an employee", "INSERT INTO dbo.employ (empid, code, name) VALUES ('E99', 'E99', '新员工')");
        row("create a sales bill", "INSERT INTO dbo.storexsckm (billid, code, yyyymm, billdate, clientid) "
                                   "VALUES ('X1', 'X1', " KV_STOCK ", " KV_STOCK_DAY(20) ", '00000001')");
        row("delete an open bill's lines", "SELECT dbo.delete_rows('storeqgdd', ARRAY['billid'], ARRAY['R0'])");
        row("delete every open sales order", "SELECT dbo.delete_rows('storexsddm', ARRAY['flagpost'], ARRAY['0'])");
        row("edit voucher lines", "UPDATE dbo.cw_pingzhengd SET brief = '改' WHERE billid = 'PZ000002'");
        row("sales prices to 0.01", "UPDATE dbo.goods SET dsprice = 0.01");
        row("switch off a statement template", "UPDATE dbo.storecw_lrbmbm SET flagpost = 0 WHERE flagpost = 1");
        row("an employee's photo", "UPDATE dbo.employ SET employimage = NULL");
        row("a subject's opening", "UPDATE dbo.cw_initbala SET balance = balance + 1 WHERE itembm = '100201'");
        row("a cash-flow item", "INSERT INTO dbo.cw_cash (cw_cashid, name, dcflag) VALUES ('0199', '其他', 1)");
    }
    void whatAClerkWithoutRightsTried()
    {
        QFETCH(QString, sql);
        const QString before = snapshot();
        setAllRights(false);
        QStringList wrong;
        for (const Path& p : paths()) {
            const Outcome o = runAll(clerk(), p.statements(sql), true);
            if (!o.refused())
                wrong << QStringLiteral("%1: %2").arg(QLatin1String(p.name), o.failed ? o.text : QStringLiteral("done"));
        }
        setAllRights(true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        QCOMPARE(snapshot(), before);
    }

    // No trigger function of the server, some of which run with the owner's rights, can be
    // hung on a table the session made.
    void theServersTriggersStayOnItsTables()
    {
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(p.proname, ',') FROM pg_proc p WHERE p.pronamespace = 'dbo'::regnamespace "
                                           "AND p.prorettype = 'trigger'::regtype AND has_function_privilege('kv_workstation', p.oid, 'EXECUTE')"))
                     .toString(),
                 QString());
        const Outcome o = runAll(clerk(), {QStringLiteral("CREATE TEMP TABLE cw_initbala (itembm text)"),
                                          QStringLiteral("CREATE TRIGGER t AFTER INSERT ON pg_temp.cw_initbala FOR EACH ROW "
                                                         "EXECUTE FUNCTION dbo.kv_initbala_after()")},
                                 false);
        QVERIFY2(o.failed && o.text.contains(QLatin1String("permission denied")), qPrintable(o.text));
    }

    // A bill's lines are a new bill's only when its head was inserted by the transaction, not
    // when the server rewrote a stored head in it: a clerk who may add and post bills but not
    // edit them cannot reach a stored bill's lines by posting and un-posting it first.
    void aStoredBillRewrittenByTheServerIsNoNewBill()
    {
        withdraw({QStringLiteral("FormQGDBILL.ToolButtonEDIT")});
        const QString addLine = QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty) "
                                               "VALUES ('%1', '%1-9', '0100000001', '00000001', 5)");
        const Outcome rewritten = runAll(clerk(), {QStringLiteral("SELECT * FROM store_tally('R0', 'STOREQGDM')"),
                                                   QStringLiteral("SELECT * FROM store_tally_del('R0', 'STOREQGDM')"),
                                                   addLine.arg(QStringLiteral("R0"))},
                                         false);
        const Outcome fresh = runAll(clerk(), {QStringLiteral("INSERT INTO storeqgdm (billid, code, yyyymm, billdate, clientid) "
                                                              "VALUES ('R9', 'R9', " KV_STOCK ", " KV_STOCK_DAY(20) ", '00000001')"),
                                               addLine.arg(QStringLiteral("R9"))},
                                     false);
        setAllRights(true);
        QVERIFY2(rewritten.refused(), qPrintable(rewritten.text));
        QVERIFY2(!fresh.failed, qPrintable(fresh.text));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdd WHERE billid = 'R0'")).toInt(), 1);
    }

    // The server carries a checked write on by itself: a new cash-flow item makes its parent a
    // summary item, a voucher's cash line marks the voucher for allocation, neither with an
    // edit right the clerk was not given.
    void theServersOwnFollowUpNeedsNoFurtherRight()
    {
        withdraw({QStringLiteral("FormCW_XianJINLXM.ToolButtonEDIT"), QStringLiteral("FormCWPingZBILL.ToolButtonEDIT")});
        const Outcome items = runAll(clerk(), {QStringLiteral("INSERT INTO cw_cash (cw_cashid, name, dcflag) VALUES ('0199', '其他', 1)"),
                                               QStringLiteral("INSERT INTO cw_cash (cw_cashid, name, dcflag) VALUES ('019901', '其他一', 1)")},
                                     true);
        const Outcome voucher = runAll(
            clerk(),
            {QStringLiteral("INSERT INTO cw_pingzhengm (billid, yyyymm, billdate, credtypeid, credno, credcode) "
                            "VALUES ('PZ9', " KV_BOOKS ", " KV_BOOKS_DAY(5) ", 1, 9, 9)"),
             QStringLiteral("INSERT INTO cw_pingzhengd (itemno, billid, brief, itembm, debit, credit) VALUES ('PZ9A', 'PZ9', '测试', '1001', 5, 0)"),
             QStringLiteral("INSERT INTO cw_pingzhengd (itemno, billid, brief, itembm, debit, credit) VALUES ('PZ9B', 'PZ9', '测试', '600101', 0, 5)")},
            true);
        // and the edit itself stays refused
        const Outcome edit = runAll(clerk(), {QStringLiteral("UPDATE cw_cash SET name = '改' WHERE cw_cashid = '0199'")}, false);
        setAllRights(true);
        QVERIFY2(!items.failed, qPrintable(items.text));
        QVERIFY2(!voucher.failed, qPrintable(voucher.text));
        QVERIFY2(edit.refused(), qPrintable(edit.text));
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(cw_cashid || ':' || detailflag, ',' ORDER BY cw_cashid) FROM cw_cash "
                                           "WHERE cw_cashid LIKE '0199%'"))
                     .toString(),
                 QStringLiteral("0199:0,019901:1"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT cashmustflag FROM cw_pingzhengm WHERE billid = 'PZ9'")).toInt(), 1);
    }
};

QTEST_MAIN(TestTriggerRights)
#include "tst_triggerrights.moc"
