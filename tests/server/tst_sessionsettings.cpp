// A workstation's session settings change nothing the server computes: the text of a literal
// (standard_conforming_strings), how dates, intervals, numbers and bytes read as text, arrays
// read from text, `= NULL`, and quoted names. Each setting is set for the
// session, or as a default the shared login gives itself (which every workstation's next
// session takes, and which the administrator's notice names); then the balance sheet is
// generated, a date out of range is refused, a bill is posted and reports read dates from
// text, and each outcome and what it wrote match the same calls under the usual settings.
#include "ServerFixture.h"

#include "foundation/SettingsReaders.h"

#include <QSqlError>

using namespace kvtest;

namespace {
struct Step
{
    const char* call;    // run as the operator; its rows are kept in a temporary table
    const char* wrote;   // what the call wrote, read after it
};

// The balance sheet of the demo set, a date the server refuses with the date in its message, a
// posting, and reports that read their dates from text (an ISO date, and one whose order only
// the server's own date style settles).
const QList<Step>& steps()
{
    static const QList<Step> all{
        {"SELECT count(*) FROM cw_zcfzbmb_craet_cw_zcfzb((SELECT min(billid) FROM storecw_zcfzbmbm), '202612')",
         "SELECT count(*) || ':' || md5(string_agg((to_jsonb(line_row) - 'billid' - 'itemno')::text, ',' ORDER BY line_row.xuhao, line_row.itemno)) "
         "  FROM dbo.storecw_zcfzbd line_row WHERE line_row.billid = (SELECT max(billid) FROM dbo.storecw_zcfzbm)"},
        {"SELECT * FROM cw_zcfzbmb_craet_cw_zcfzb((SELECT min(billid) FROM storecw_zcfzbmbm), '202612', '2200-01-01')", ""},
        {"SELECT * FROM store_tally('QP', 'storeqgdm')",
         "SELECT md5(concat_ws('|', (SELECT string_agg(to_jsonb(b)::text, ',' ORDER BY yyyymm, storeid, goodsid, clientid) FROM dbo.storebalance b), "
         "  (SELECT string_agg((to_jsonb(f) - 'id' - 'batchrefid')::text, ',' ORDER BY f.billid, f.itemno, f.inoutflag) "
         "     FROM dbo.detailbillflow f WHERE f.billid = 'QP'), "
         "  (SELECT flagpost || postyyyymm FROM dbo.storeqgdm WHERE billid = 'QP')))"},
        {"SELECT * FROM storeyyyymmdd('', '2026-12-01', '2026-12-31', '', 0, '', '', '', 0, '')", ""},
        {"SELECT * FROM storeyyyymmdd('', '01/12/2026', '12/12/2026', '', 0, '', '', '', 0, '')", ""},
        {"SELECT * FROM clientyyyymmdd('2026-01-01', '2026-12-31', '', '', '', '', 0)", ""},
    };
    return all;
}

// The plain string literals of a function's text ('…', not E'…' or $$…$$) that hold a
// backslash: their meaning hangs on standard_conforming_strings.
QStringList backslashLiterals(const QString& src)
{
    QStringList found;
    const auto word = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < src.size(); ++i) {
        if (src.mid(i, 2) == QLatin1String("--")) {
            i = src.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                break;
        } else if (src[i] == QLatin1Char('$') && (i == 0 || !word(src[i - 1]))) {
            qsizetype j = i + 1;
            while (j < src.size() && word(src[j]))
                ++j;
            if (j < src.size() && src[j] == QLatin1Char('$')) {
                const QString tag = src.mid(i, j - i + 1);
                const qsizetype end = src.indexOf(tag, j + 1);
                i = end < 0 ? src.size() : end + tag.size() - 1;
            }
        } else if (src[i] == QLatin1Char('\'')) {
            const bool escaped = i > 0 && src[i - 1].toLower() == QLatin1Char('e') && (i < 2 || !word(src[i - 2]));
            qsizetype j = i + 1;
            bool backslash = false;
            for (; j < src.size(); ++j) {
                if (src[j] == QLatin1Char('\\')) {
                    backslash = true;
                    j += escaped ? 1 : 0;
                } else if (src[j] == QLatin1Char('\'')) {
                    if (j + 1 < src.size() && src[j + 1] == QLatin1Char('\''))
                        ++j;
                    else
                        break;
                }
            }
            if (backslash && !escaped)
                found << src.mid(i, j - i + 1).left(60);
            i = j;
        }
    }
    return found;
}

QString run(QSqlQuery& q, const QString& sql)
{
    return q.exec(sql) ? QString() : QStringLiteral("ERROR ") + q.lastError().databaseText();
}

// Each step in a savepoint rolled back after it: its rows and what it wrote, read under the
// usual settings (a setting of the session changes how a value reads as text, not what it is).
QStringList outcomes(const QSqlDatabase& c)
{
    QStringList all;
    QSqlQuery q(c);
    run(q, QStringLiteral("BEGIN"));
    for (const Step& s : steps()) {
        run(q, QStringLiteral("SAVEPOINT step"));
        QString outcome = run(q, QStringLiteral("CREATE TEMP TABLE kv_answer AS %1").arg(QLatin1String(s.call)));
        if (outcome.isEmpty()) {
            run(q, QStringLiteral("SET LOCAL standard_conforming_strings = on; SET LOCAL DateStyle = 'ISO, MDY'; "
                                  "SET LOCAL IntervalStyle = postgres; SET LOCAL extra_float_digits = 1; SET LOCAL bytea_output = hex; "
                                  "SET LOCAL quote_all_identifiers = off"));
            outcome = rowsOf(c, QStringLiteral("SELECT count(*) || ':' || coalesce(md5(string_agg(to_jsonb(answer_row)::text, ',' ORDER BY to_jsonb(answer_row)::text)), '') "
                                               "  FROM kv_answer answer_row"))
                          .join(QLatin1Char('\n'));
            if (*s.wrote)
                outcome += QLatin1Char(' ') + rowsOf(c, QLatin1String(s.wrote)).join(QLatin1Char('\n'));
        }
        all << QStringLiteral("%1 → %2").arg(QLatin1String(s.call).left(60), outcome);
        run(q, QStringLiteral("ROLLBACK TO SAVEPOINT step"));
    }
    run(q, QStringLiteral("ROLLBACK"));
    return all;
}
} // namespace

class TestSessionSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    QStringList usual;

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        // an unposted copy of the posted cold-storage inbound bill
        db->exec(QStringLiteral("INSERT INTO storeqgdm SELECT (jsonb_populate_record(NULL::storeqgdm, to_jsonb(m) || "
                                "jsonb_build_object('billid', 'QP', 'code', 'QP', 'flagpost', 0, 'postman', null))).* "
                                "FROM storeqgdm m WHERE billid = '00000001'"));
        db->exec(QStringLiteral("INSERT INTO storeqgdd SELECT (jsonb_populate_record(NULL::storeqgdd, to_jsonb(src_line) || "
                                "jsonb_build_object('billid', 'QP', 'itemno', 'QP' || src_line.itemno))).* FROM storeqgdd src_line WHERE billid = '00000001'"));
        usual = outcomes(db->open(QStringLiteral("usual")));
        // the calls do their work under the usual settings: 31 lines of the balance sheet, a
        // refusal that names the date, a posting
        QVERIFY2(usual[0].contains(QStringLiteral("→ 1:")) && usual[0].contains(QStringLiteral(" 31:")), qPrintable(usual[0]));
        QVERIFY2(usual[1].contains(QStringLiteral("2200-01-01")), qPrintable(usual[1]));
        QVERIFY2(!usual[2].contains(QStringLiteral("ERROR")), qPrintable(usual[2]));
    }
    void cleanupTestCase() { db.reset(); }

    // Every function fixes the settings its text depends on, the owner's and the guards as they
    // run, and the helpers (which run as their caller) have no text a literal setting changes: a
    // session that first compiles a helper under its own setting keeps that reading for the
    // session, also where the owner's function calls the helper after it.
    void functionsFixWhatTheirTextDependsOn()
    {
        const QStringList loose = rowsOf(db->owner(), QStringLiteral(
            "SELECT p.oid::regprocedure::text FROM pg_proc p "
            " WHERE p.pronamespace = 'dbo'::regnamespace AND (p.prosecdef OR p.prorettype = 'trigger'::regtype) "
            "   AND NOT p.proconfig @> ARRAY['standard_conforming_strings=on', 'DateStyle=ISO, MDY', 'IntervalStyle=postgres', "
            "       'extra_float_digits=1', 'bytea_output=hex', 'array_nulls=on', 'transform_null_equals=off', "
            "       'quote_all_identifiers=off'] ORDER BY 1"));
        QCOMPARE(loose, QStringList());
        QStringList literals;
        QSqlQuery q(db->owner());
        QVERIFY(q.exec(QStringLiteral("SELECT p.oid::regprocedure::text, p.prosrc FROM pg_proc p WHERE p.pronamespace = 'dbo'::regnamespace")));
        while (q.next())
            for (const QString& l : backslashLiterals(q.value(1).toString()))
                literals << q.value(0).toString() + QStringLiteral(": ") + l;
        QCOMPARE(literals, QStringList());
    }

    void aSessionSettingChangesNothingTheServerComputes_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("forTheLogin");
        const QList<std::pair<const char*, const char*>> settings{
            {"standard_conforming_strings", "off"}, {"DateStyle", "SQL, DMY"},       {"DateStyle", "German"},
            {"DateStyle", "Postgres, YMD"},         {"IntervalStyle", "sql_standard"}, {"IntervalStyle", "iso_8601"},
            {"extra_float_digits", "-15"},          {"bytea_output", "escape"},       {"array_nulls", "off"},
            {"transform_null_equals", "on"},        {"quote_all_identifiers", "on"},
        };
        for (const auto& [setting, value] : settings) {
            QTest::addRow("%s = %s, the session's", setting, value) << QString::fromLatin1(setting) << QString::fromLatin1(value) << false;
            // the driver sets its own date style and byte output on every connection
            if (qstrcmp(setting, "DateStyle") != 0 && qstrcmp(setting, "bytea_output") != 0)
                QTest::addRow("%s = %s, the login's", setting, value) << QString::fromLatin1(setting) << QString::fromLatin1(value) << true;
        }
    }
    void aSessionSettingChangesNothingTheServerComputes()
    {
        QFETCH(QString, setting);
        QFETCH(QString, value);
        QFETCH(bool, forTheLogin);
        // a session of its own for each row
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QSqlDatabase clerk = db->open(tag);
        QSqlQuery q(clerk);
        QSqlDatabase odd = clerk;
        auto reset = qScopeGuard([&] {
            if (forTheLogin)
                run(q, QStringLiteral("ALTER ROLE kv_workstation IN DATABASE \"%1\" RESET %2").arg(db->name(), setting));
        });
        if (forTheLogin) {
            // what any holder of the shared login may do (PL/pgSQL's settings once it is loaded)
            QCOMPARE(run(q, QStringLiteral("DO $$ BEGIN END $$")), QString());
            QCOMPARE(run(q, QStringLiteral("ALTER ROLE kv_workstation IN DATABASE \"%1\" SET %2 = '%3'").arg(db->name(), setting, value)),
                     QString());
            odd = db->open(tag + QStringLiteral(", next"));
            // the administrator's notice names it
            QVERIFY2(GetWorkstationLoginSettings(odd).contains(QStringLiteral("%1=%2").arg(setting, value), Qt::CaseInsensitive),
                     qPrintable(GetWorkstationLoginSettings(odd)));
        } else {
            QCOMPARE(run(q, QStringLiteral("SET %1 = '%2'").arg(setting, value)), QString());
        }
        const QString now = rowsOf(odd, QStringLiteral("SELECT current_setting(?)"), {setting}).value(0);
        QVERIFY2(now.startsWith(value, Qt::CaseInsensitive), qPrintable(now));
        QCOMPARE(outcomes(odd).join(QLatin1Char('\n')), usual.join(QLatin1Char('\n')));
    }
};

QTEST_MAIN(TestSessionSettings)
#include "tst_sessionsettings.moc"
