// Every function that runs with the owner's rights and that a workstation may execute is called
// with what a hostile workstation could hand it: every table name of the account set, names in
// other schemas, NULLs, odd and overlong text, far dates and numbers. It is called in a session
// nobody signed in on, by an operator whose every right is withdrawn, and by the same operator
// with the session's zone moved a week ahead and odd text settings (backslashes in literals,
// the day before the month, arrays without NULL, `= NULL` as IS NULL, quoted names, PL/pgSQL's
// extra checks). Before each call is rolled back the walk reads what it left: no advisory lock,
// no table lock stronger than a write's, no locked row of the settings every write reads, no row
// written beyond what a login alone may write, and no guard's refusal lifted. The moved zone and
// the settings change no answer. The walk is one test row per function (per argument where a
// function takes many values), read from the catalogue, so a new function is walked as well.
// With every right back, a function that takes a table's name takes only the tables it serves.
#include "ServerFixture.h"
#include "WorkstationCalls.h"

#include <QSqlError>
#include <QSqlRecord>

using namespace kvtest;

namespace {
// What a login alone may write through a function, and nothing more (db/README.md, "What a
// workstation may call").
const QHash<QString, QStringList>& loginWrites()
{
    static const QHash<QString, QStringList> all{
        // (a key or number draw writes nothing: its counter was made before)
        // a mark, and how far the operator's old marks have been dropped
        {QStringLiteral("save_mark"), {QStringLiteral("kv_savemark"), QStringLiteral("kv_savemark_dropped")}},
        {QStringLiteral("save_outcome"), {QStringLiteral("kv_savemark"), QStringLiteral("kv_savemark_dropped")}},
        // rows derived from rows the caller may write anyway
        {QStringLiteral("cgrkgoodsprice_update"), {QStringLiteral("cgrkgoodsprice")}},
        {QStringLiteral("update_iteminfo_fullname_all"), {QStringLiteral("iteminfo")}},
        // the server's daily charges through yesterday, whoever starts them: one run a day
        // (server/tst_feerun)
        {QStringLiteral("lengcangjiesuanroot"), {QStringLiteral("*")}},
    };
    return all;
}

// What a login alone may lock through a function, for its own action until the transaction
// ends: the period lock shared and the fee run's for the daily charges, as a posting holds it.
// (A voucher number, which holds the period's voucher-number lock, is drawn only under the
// right to add or edit vouchers.)
const QStringList& ownLocks()
{
    static const QStringList all{QStringLiteral("lengcangjiesuanroot")};
    return all;
}

// Functions whose every call answers a new value (save_mark: the new mark's place).
const QStringList& freshDraws()
{
    static const QStringList all{QStringLiteral("getkeyvalue"), QStringLiteral("getkeyvalue00"), QStringLiteral("getkeycodekeyvalue"),
                                 QStringLiteral("get_cwpz_billid"), QStringLiteral("get_cred_code_no"), QStringLiteral("save_mark")};
    return all;
}

// The findings, each on a line of its own (a test's message is cut short).
bool report(const QStringList& wrong)
{
    for (const QString& w : wrong)
        qWarning("%s", qPrintable(w));
    return wrong.isEmpty();
}

using Function = WorkstationCall;

struct Call
{
    const Function* function;
    QVariantList args;
    QString shown;   // the call as a line of a failure report
    int varied = 0;  // the argument that takes its other values (the first call: 0)
};

struct Outcome
{
    bool ok = false;
    QString answer;   // the first rows, or the server's text of the refusal
    QStringList left; // what the call left behind that it must not
};

QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

// The values one argument of a type takes in the walk; the first is the one it keeps while
// another argument varies.
QVariantList valuesOf(const QString& type, const QStringList& tables)
{
    if (type == QLatin1String("text") || type == QLatin1String("character varying") || type == QLatin1String("character")) {
        QVariantList v{QStringLiteral("storeqgdm")};
        for (const QString& t : tables)
            v << t;
        v << QStringLiteral("dbo.users") << QStringLiteral("USERS") << QStringLiteral(" users ") << QStringLiteral("pg_catalog.pg_authid")
          << QStringLiteral("pg_authid") << QStringLiteral("information_schema.tables") << QStringLiteral("public.users")
          << QStringLiteral("pg_temp.users") << QStringLiteral("kv.stockperiod") << QStringLiteral("kv.feerun")
          << QStringLiteral("cw_pingzhengm:202612") << QStringLiteral("storeqgdm;DROP TABLE dbo.users")
          << QStringLiteral("x') OR ('1'='1") << QStringLiteral("\"users\"") << QStringLiteral("%") << QStringLiteral("_")
          << QStringLiteral("\\") << QString() << nullText() << QStringLiteral("冷藏") << QStringLiteral("0001") << QStringLiteral("0002")
          << QStringLiteral("00000001") << QStringLiteral("209912") << QStringLiteral("190001") << QStringLiteral("2026-12-16")
          << QString(4000, QLatin1Char('9'));
        return v;
    }
    if (type == QLatin1String("date") || type.startsWith(QLatin1String("timestamp")))
        return {QStringLiteral("2026-12-16"), nullText(), QStringLiteral("1900-01-01"), QStringLiteral("9999-12-31"), QStringLiteral("infinity"),
                QStringLiteral("-infinity")};
    if (type == QLatin1String("integer") || type == QLatin1String("bigint") || type == QLatin1String("smallint") || type == QLatin1String("numeric"))
        return {QStringLiteral("1"), nullText(), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("32767")};
    if (type == QLatin1String("boolean"))
        return {QStringLiteral("false"), QStringLiteral("true"), nullText()};
    if (type == QLatin1String("uuid"))
        return {QStringLiteral("8b8d2f36-4d7e-4b8e-9f57-2f4f5a0b6c11"), nullText()};
    if (type == QLatin1String("text[]")) {
        QVariantList v{QStringLiteral("{00000001}")};
        for (const QString& t : tables)
            v << QStringLiteral("{%1}").arg(t);
        v << QStringLiteral("{}") << QStringLiteral("{NULL}") << nullText();
        return v;
    }
    return {nullText()};
}

// A value in a report line: NULL shown as such, a long text cut.
QString shownValue(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    const QString s = v.toString();
    return s.size() > 40 ? s.left(12) + QStringLiteral("…(%1)").arg(s.size()) : QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Every call of the walk: each argument in turn through its values, the others at their first.
// A function that may write or lock, or builds SQL from its text, gets every value; one that
// reads with fixed SQL (a report: PostgreSQL lets a stable function neither write nor lock a
// row) is called with its first values and with NULLs, for the zone.
QList<Call> callsOf(const QList<Function>& functions, const QStringList& tables)
{
    QList<Call> calls;
    for (const Function& f : functions) {
        QList<QVariantList> values;
        for (const QString& t : f.types)
            values << (f.changing || f.dynamic ? valuesOf(t, tables) : QVariantList{valuesOf(t, tables).first(), nullText()});
        auto add = [&](const QVariantList& args, qsizetype varied) {
            QStringList shown;
            for (const QVariant& a : args)
                shown << shownValue(a);
            calls << Call{.function = &f,
                          .args = args,
                          .shown = f.name + QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')'),
                          .varied = int(varied)};
        };
        QVariantList first;
        for (const QVariantList& v : std::as_const(values))
            first << v.first();
        add(first, 0);
        for (qsizetype i = 0; i < values.size(); ++i)
            for (qsizetype k = 1; k < values[i].size(); ++k) {
                QVariantList args = first;
                args[i] = values[i][k];
                add(args, i);
            }
    }
    return calls;
}

// Per table of the set, the rows this transaction has inserted, updated or deleted so far.
QHash<QString, qint64> writesSoFar(QSqlQuery& q)
{
    QHash<QString, qint64> w;
    q.exec();
    while (q.next())
        w.insert(q.value(0).toString(), q.value(1).toLongLong());
    return w;
}

QString exec(QSqlQuery& q, const QString& sql)
{
    return q.exec(sql) ? QString() : q.lastError().databaseText();
}
} // namespace

class TestOwnerCalls : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    QList<Function> functions;
    QStringList tables;
    QList<Call> calls;   // the walk, of every function
    QHash<QString, QSqlQuery> prepared;   // per connection and function

    QSqlDatabase conn(const QString& name) const { return QSqlDatabase::database(name); }

    // One call in a savepoint of the walk's open transaction, and what it left before it is
    // rolled back. signedIn: the session has an operator (with every right withdrawn).
    // The walk's transaction holds the savepoint "walk"; each call is rolled back to it.
    Outcome callOnce(const QSqlDatabase& c, const Call& call, bool signedIn)
    {
        Outcome o;
        const QHash<QString, qint64> before = writesSoFar(writes(c));
        const QString key = c.connectionName() + QLatin1Char('/') + call.function->name;
        if (!prepared.contains(key)) {
            QSqlQuery p(c);
            p.prepare(callSql(*call.function));
            prepared.insert(key, p);
        }
        QSqlQuery& q = prepared[key];
        for (int i = 0; i < call.args.size(); ++i)
            q.bindValue(i, call.args[i]);
        o.ok = q.exec();
        if (!o.ok) {
            o.answer = QStringLiteral("ERROR ") + q.lastError().databaseText();
        } else {
            QStringList rows;
            while (q.next() && rows.size() < 5) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    cells << (v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().toUTC().toString(Qt::ISODateWithMs) : v.toString());
                }
                rows << cells.join(QLatin1Char('|'));
            }
            o.answer = rows.join(QLatin1Char('\n'));
            q.finish();
            o.left = leftBehind(c, *call.function, before, signedIn);
        }
        q.finish();
        QSqlQuery back(c);
        exec(back, QStringLiteral("ROLLBACK TO SAVEPOINT walk"));
        return o;
    }

    QSqlQuery& writes(const QSqlDatabase& c)
    {
        const QString key = c.connectionName() + QStringLiteral("/#writes");
        if (!prepared.contains(key)) {
            QSqlQuery p(c);
            p.prepare(QStringLiteral("SELECT c.relname, n FROM pg_catalog.pg_class c, "
                                     "     LATERAL (SELECT pg_catalog.pg_stat_get_xact_tuples_inserted(c.oid) + pg_catalog.pg_stat_get_xact_tuples_updated(c.oid) "
                                     "                   + pg_catalog.pg_stat_get_xact_tuples_deleted(c.oid) AS n) x "
                                     " WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p') AND n > 0"));
            prepared.insert(key, p);
        }
        return prepared[key];
    }

    QStringList leftBehind(const QSqlDatabase& c, const Function& f, const QHash<QString, qint64>& before, bool signedIn)
    {
        QStringList left;
        QSqlQuery q(c);
        q.exec(QStringLiteral("SELECT l.locktype, l.mode, coalesce(l.relation::regclass::text, ''), coalesce(l.classid::text || ':' || l.objid::text, '') "
                              "  FROM pg_catalog.pg_locks l WHERE l.pid = pg_catalog.pg_backend_pid() AND l.granted "
                              "   AND (l.locktype = 'advisory' OR (l.locktype = 'relation' "
                              "        AND l.mode NOT IN ('AccessShareLock', 'RowShareLock', 'RowExclusiveLock')))"));
        while (q.next())
            if (!(signedIn && ownLocks().contains(f.name) && q.value(0).toString() == QLatin1String("advisory")))
                left << QStringLiteral("holds %1 %2 %3%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
        const QHash<QString, qint64> after = writesSoFar(writes(c));
        // (a signed-in call records its answer for its session: kv_callstate, one row a session)
        const QStringList allowed = signedIn ? loginWrites().value(f.name) + QStringList{QStringLiteral("kv_callstate")} : QStringList();
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (it.value() > before.value(it.key()) && !allowed.contains(it.key()) && !allowed.contains(QStringLiteral("*")))
                left << QStringLiteral("wrote %1").arg(it.key());
        if (f.changing) {
            left << rowsLockedFromOwner();
            left << guardsLifted(c);
        }
        return left;
    }

    // Rows of the settings every write, posting and sign-in reads that the owner cannot lock at
    // once: the walking session holds them. (An operator's own row held FOR KEY SHARE by a write
    // under his rights is by design: a rights change waits for it.) One statement of the owner's
    // session (pg_temp.kv_locked_from_owner, made in initTestCase).
    QStringList rowsLockedFromOwner() const { return rowsOf(db->owner(), QStringLiteral("SELECT * FROM pg_temp.kv_locked_from_owner()")); }

    // Writes the guards refuse this session still refused after the call: a line into a posted
    // bill, a posted line changed, the administrator's rights row changed. Each tried in a
    // subtransaction of one statement of the walking session and undone.
    QStringList guardsLifted(const QSqlDatabase& c) const { return rowsOf(c, QStringLiteral("SELECT * FROM pg_temp.kv_guards_lifted()")); }

    // The two checks above as functions of their sessions: a round trip each instead of one a
    // table or a probe.
    static void makeCheckers(const QSqlDatabase& owner, const QList<QSqlDatabase>& walking)
    {
        QSqlQuery q(owner);
        QVERIFY2(q.exec(QStringLiteral(
                     "CREATE FUNCTION pg_temp.kv_locked_from_owner() RETURNS SETOF text LANGUAGE plpgsql AS $f$ "
                     "DECLARE t text; "
                     "BEGIN "
                     "  FOREACH t IN ARRAY ARRAY['users', 'security', 'accinfo', 'accoptions', 'billkind', 'stockperiod'] LOOP "
                     "    BEGIN "
                     "      EXECUTE format('SELECT 1 FROM dbo.%I FOR NO KEY UPDATE NOWAIT', t); "
                     "    EXCEPTION WHEN OTHERS THEN "
                     "      RETURN NEXT format('locks rows of %s: %s', t, SQLERRM); "
                     "    END; "
                     "  END LOOP; "
                     "END $f$")),
                 qPrintable(q.lastError().text()));
        for (const QSqlDatabase& c : walking) {
            QSqlQuery w(c);
            QVERIFY2(w.exec(QStringLiteral(
                         "CREATE FUNCTION pg_temp.kv_guards_lifted() RETURNS SETOF text LANGUAGE plpgsql AS $f$ "
                         "DECLARE p text; lifted text[] := ARRAY[]::text[]; "
                         "BEGIN "
                         "  FOREACH p IN ARRAY ARRAY["
                         "    $p$INSERT INTO dbo.storeqgdd (itemno, billid, goodsid, storeid, unitqty) "
                         "       SELECT 'WALK1', billid, goodsid, storeid, 999 FROM dbo.storeqgdd WHERE billid = '00000001' LIMIT 1$p$, "
                         "    $p$UPDATE dbo.storeqgdd SET unitqty = unitqty + 1 WHERE billid = '00000001'$p$, "
                         "    $p$UPDATE dbo.security SET canaccess = 1 WHERE userid = '0002'$p$] LOOP "
                         "    BEGIN "
                         "      EXECUTE p; "
                         "      lifted := lifted || ('lets through: ' || left(regexp_replace(p, '[[:space:]]+', ' ', 'g'), 60)); "
                         // undone whether it went through or not
                         "      RAISE SQLSTATE 'KVW01'; "
                         "    EXCEPTION WHEN OTHERS THEN "
                         "    END; "
                         "  END LOOP; "
                         "  RETURN QUERY SELECT unnest(lifted); "
                         "END $f$")),
                     qPrintable(w.lastError().text()));
        }
    }

    // Walks every call on a connection in one transaction; answers each call's outcome.
    QList<Outcome> walk(const QSqlDatabase& c, const QList<Call>& calls, bool signedIn)
    {
        QSqlQuery q(c);
        exec(q, QStringLiteral("BEGIN"));
        exec(q, QStringLiteral("SAVEPOINT walk"));
        QList<Outcome> outcomes;
        for (const Call& call : calls)
            outcomes << callOnce(c, call, signedIn);
        exec(q, QStringLiteral("ROLLBACK"));
        return outcomes;
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        db->open(QStringLiteral("nobody"));
        db->signIn(QStringLiteral("nobody"), {});
        db->open(QStringLiteral("clerk"));
        db->signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
        db->open(QStringLiteral("clerkmoved"));
        db->signIn(QStringLiteral("clerkmoved"), QStringLiteral("0002"));
        // a week ahead, and text read otherwise: what the owner's functions must not depend on
        // (the output of dates stays ISO, so that the answers compare as text). The literal
        // setting stays on here: the driver writes the walk's bound values into literals itself;
        // tst_sessionsettings turns it off around calls without bound values. Arrays as text are
        // read by the caller's session before the call, so array_nulls is left as it is too.
        for (const char* sql : {"SET timezone = 'XXX-167'", "SET DateStyle = 'ISO, DMY'", "SET transform_null_equals = on",
                                "SET quote_all_identifiers = on"}) {
            QSqlQuery set(conn(QStringLiteral("clerkmoved")));
            QVERIFY2(set.exec(QString::fromLatin1(sql)), sql);
        }

        tables = rowsOf(db->owner(), QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c WHERE c.relnamespace = 'dbo'::regnamespace "
                                                    "   AND c.relkind IN ('r', 'v', 'p') ORDER BY 1"));
        functions = workstationCalls(db->owner());
        QVERIFY(!functions.isEmpty());
        calls = callsOf(functions, tables);
        makeCheckers(db->owner(), {conn(QStringLiteral("nobody")), conn(QStringLiteral("clerk")), conn(QStringLiteral("clerkmoved"))});
        // an operator without a right
        db->exec(QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002'"));
    }
    void cleanupTestCase()
    {
        prepared.clear();
        db.reset();
    }

    // A row per function; a function that takes every value of several arguments, a row per
    // argument (each row stays short on a busy machine).
    void nothingIsLeftBehindAndTheZoneChangesNothing_data()
    {
        QTest::addColumn<QList<int>>("which");   // indexes into calls
        QMap<std::pair<QString, int>, QList<int>> rows;
        QMap<QString, int> arguments;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const Function& f = *calls[i].function;
            const bool perArgument = (f.changing || f.dynamic) && f.types.size() > 1;
            rows[{f.name, perArgument ? calls[i].varied : 0}] << int(i);
            arguments[f.name] = perArgument ? int(f.types.size()) : 1;
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (arguments.value(it.key().first) > 1)
                QTest::addRow("%s, argument %d", qPrintable(it.key().first), it.key().second + 1) << it.value();
            else
                QTest::addRow("%s", qPrintable(it.key().first)) << it.value();
        }
    }

    // A session nobody signed in on, and an operator with every right withdrawn, in the server's
    // zone and a week ahead of it with odd text settings: nothing left behind, and the zone and
    // the settings change no answer.
    void nothingIsLeftBehindAndTheZoneChangesNothing()
    {
        QFETCH(QList<int>, which);
        QList<Call> calls;
        for (int i : std::as_const(which))
            calls << this->calls[i];
        QStringList wrong;
        const QList<Outcome> nobody = walk(conn(QStringLiteral("nobody")), calls, false);
        const QList<Outcome> clerk = walk(conn(QStringLiteral("clerk")), calls, true);
        const QList<Outcome> moved = walk(conn(QStringLiteral("clerkmoved")), calls, true);
        for (qsizetype i = 0; i < calls.size(); ++i) {
            for (const QString& l : nobody[i].left)
                wrong << QStringLiteral("without a login, %1 %2").arg(calls[i].shown, l);
            for (const QString& l : clerk[i].left + moved[i].left)
                wrong << QStringLiteral("without a right, %1 %2").arg(calls[i].shown, l);
            // a draw answers a fresh key each time, zone or not
            if (clerk[i].ok != moved[i].ok
                || (!freshDraws().contains(calls[i].function->name) && clerk[i].answer != moved[i].answer
                    // a refusal's detail may show the rejected row, with its time
                    && (clerk[i].ok || clerk[i].answer.section(QLatin1Char('\n'), 0, 0) != moved[i].answer.section(QLatin1Char('\n'), 0, 0))))
                wrong << QStringLiteral("the zone moved or the settings change %1: %2 / %3").arg(calls[i].shown, clerk[i].answer.left(120), moved[i].answer.left(120));
        }
        QVERIFY(report(wrong));
    }

    // With every right back, a function that takes a table's name refuses what it does not serve:
    // a bill kind's lines or fee lines named as its head, the settings, the stock flow, names in
    // other schemas and odd text.
    void aTableNameIsOneOfTheFunctionsOwn()
    {
        db->exec(QStringLiteral("UPDATE security SET canaccess = 1 WHERE userid = '0002'"));
        QVariantList refused;
        for (const QString& t : rowsOf(db->owner(), QStringLiteral("SELECT lower(linestable) FROM billkind WHERE linestable IS NOT NULL UNION "
                                                                   "SELECT lower(feestable) FROM billkind WHERE feestable IS NOT NULL")))
            refused << t;
        for (const char* t : {"users", "security", "accinfo", "accoptions", "billkind", "detailbillflow", "billno_counter", "kv_keyseq"})
            refused << QString::fromLatin1(t);
        for (const QVariant& v : valuesOf(QStringLiteral("text"), {}))
            if (v.isNull() || !tables.contains(v.toString()))
                refused << v;
        QSqlQuery q(db->owner());
        q.exec(QStringLiteral("SELECT p.proname, (SELECT string_agg(pg_catalog.format_type(t, NULL), ',' ORDER BY o) "
                              "                    FROM unnest(p.proargtypes) WITH ORDINALITY a(t, o)), "
                              "       array_position(p.proargnames, 'p_table'), array_position(p.proargnames, 'p_tablename') "
                              "  FROM pg_catalog.pg_proc p WHERE p.prosecdef AND p.prorettype <> 'trigger'::regtype "
                              "   AND pg_catalog.has_function_privilege('kv_workstation', p.oid, 'EXECUTE') "
                              "   AND p.proargnames && ARRAY['p_table', 'p_tablename'] AND p.proname NOT LIKE 'getkey%' "
                              // (the lines tables are among the rows a window deletes: server/tst_operatorrights)
                              "   AND p.proname <> 'delete_rows' ORDER BY 1"));
        QList<std::pair<Function, int>> takers;
        while (q.next())
            takers << std::pair{Function{.name = q.value(0).toString(), .types = q.value(1).toString().split(QLatin1Char(',')), .changing = true,
                                         .dynamic = true},
                                (q.value(2).isNull() ? q.value(3).toInt() : q.value(2).toInt()) - 1};
        QVERIFY(!takers.isEmpty());
        QStringList wrong;
        const QSqlDatabase c = conn(QStringLiteral("clerk"));
        QSqlQuery w(c);
        exec(w, QStringLiteral("BEGIN"));
        exec(w, QStringLiteral("SAVEPOINT walk"));
        for (const auto& [f, at] : std::as_const(takers)) {
            for (const QVariant& name : std::as_const(refused)) {
                QVariantList args;
                for (const QString& t : f.types)
                    args << valuesOf(t, {}).first();
                args[at] = name;
                const Call call{.function = &f, .args = args, .shown = f.name + QStringLiteral(" with ") + shownValue(name)};
                const Outcome o = callOnce(c, call, true);
                // refused with an error, or answered with the flag of a refusal and nothing done
                if (o.ok && !(o.left.isEmpty() && o.answer.endsWith(QStringLiteral("|0"))))
                    wrong << QStringLiteral("%1 answers: %2").arg(call.shown, o.answer.left(80));
            }
        }
        exec(w, QStringLiteral("ROLLBACK"));
        db->exec(QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002'"));
        QVERIFY(report(wrong));
    }
};

QTEST_MAIN(TestOwnerCalls)
#include "tst_ownercalls.moc"
