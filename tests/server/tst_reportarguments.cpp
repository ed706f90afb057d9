// The server's reads that windows call (reports, ledgers, look-ups: every function of the account
// set a workstation may run that changes nothing) answer an odd text argument with a result or a
// Chinese refusal naming the argument, never with PostgreSQL's English words. The functions and
// their arguments are read from the catalogue, so a read added later is walked too; each text
// argument is given each hostile value in turn, the others sensible ones.
#include "ServerFixture.h"

#include <QtTest>

using namespace kvtest;

namespace {
// One function's walk, run on the server in one go (a round trip a call would take minutes on a
// busy machine): each text argument gets each odd value, the others a value they are meant to
// get (today, the open period, no filter, 0); a call refused in anything but Chinese (once the
// value given is left out of its message) is listed in the error the block ends with.
const char* const kWalk = R"(
DO $walk$
DECLARE
    f record;
    i int;
    h text;
    nm text;
    args text[];
    msg text;
    english text[] := '{}';
    hostile text[] := ARRAY['abc', '2026-13-45', '2026-02-30', '0000-00-00', '99999999999999999999', '-2147483649',
                            '12.5', '1e999', 'NaN', 'infinity', 'epoch', 'today', '二〇二六年', '-1', NULL, '', ' ',
                            'GGGG', '0000', '''; --', '202613', '2026ab', '20261', '9999-12-31', '5874897-12-31',
                            repeat('x', 300)];
BEGIN
    SELECT p.proname, p.proargtypes::oid[] AS types, p.pronargs, p.proargnames INTO f
      FROM pg_proc p WHERE p.pronamespace = 'dbo'::regnamespace AND p.proname = '%1';
    FOR i IN 1 .. f.pronargs LOOP
        CONTINUE WHEN f.types[i - 1] <> 'text'::regtype;
        FOREACH h IN ARRAY hostile LOOP
            args := '{}';
            FOR j IN 1 .. f.pronargs LOOP
                nm := coalesce(f.proargnames[j], '');
                args := args || CASE WHEN j = i THEN quote_nullable(h) || '::text'
                                     WHEN f.types[j - 1] = 'date'::regtype THEN 'current_date'
                                     WHEN f.types[j - 1] = 'text'::regtype AND nm ~ 'date' THEN 'current_date::text'
                                     WHEN f.types[j - 1] = 'text'::regtype AND nm ~ 'yyyymm|yearmonth' THEN 'kv_period()::text'
                                     WHEN f.types[j - 1] = 'text'::regtype THEN '''GGGG''::text'
                                     WHEN f.types[j - 1] = 'boolean'::regtype THEN 'false'
                                     WHEN f.types[j - 1] IN ('integer'::regtype, 'bigint'::regtype, 'smallint'::regtype,
                                                             'numeric'::regtype) THEN format('0::%s', f.types[j - 1]::regtype)
                                     ELSE format('NULL::%s', f.types[j - 1]::regtype) END;
            END LOOP;
            BEGIN
                EXECUTE format('SELECT count(*) FROM %I(%s)', f.proname, array_to_string(args, ', '));
            EXCEPTION WHEN OTHERS THEN
                GET STACKED DIAGNOSTICS msg = MESSAGE_TEXT;
                -- the values given left out: the odd one and the filters' 'GGGG'
                msg := replace(CASE WHEN coalesce(trim(h), '') = '' THEN msg ELSE replace(msg, left(h, 40), '') END, 'GGGG', '');
                IF msg !~ '[一-龥]' OR msg ~ '[A-Za-z]{4,}' THEN
                    english := english || format('%s = %L: %s', f.proargnames[i], left(h, 20), msg);
                END IF;
            END;
        END LOOP;
    END LOOP;
    IF cardinality(english) > 0 THEN
        RAISE EXCEPTION 'ENGLISH %', array_to_string(english, ' | ');
    END IF;
END $walk$)";

// The message of the server's error, without its severity and context lines.
QString primary(const QString& databaseText)
{
    return databaseText.section(u'\n', 0, 0).remove(QStringLiteral("ERROR:  "));
}
} // namespace

class TestReportArguments : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

private slots:
    void initTestCase() { db = std::make_unique<TestDatabase>(TestDatabase::Demo); }
    void cleanupTestCase() { db.reset(); }

    // Every read with a text argument, as the workstation role may call it.
    void noEnglishForAnOddArgument_data()
    {
        QTest::addColumn<QString>("function");
        const QStringList reads = rowsOf(QSqlDatabase::database(),
                                         QStringLiteral("SELECT DISTINCT p.proname FROM pg_proc p "
                                                        "WHERE p.pronamespace = 'dbo'::regnamespace AND p.proname !~ '^kv_' "
                                                        "AND p.provolatile IN ('s', 'i') AND p.prokind = 'f' "
                                                        "AND p.prorettype <> 'trigger'::regtype AND 'text'::regtype = ANY (p.proargtypes) "
                                                        "AND has_function_privilege(p.oid, 'EXECUTE') ORDER BY 1"));
        QVERIFY(reads.size() > 40);
        for (const QString& f : reads)
            QTest::newRow(qPrintable(f)) << f;
    }
    void noEnglishForAnOddArgument()
    {
        QFETCH(QString, function);
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY2(q.exec(QString::fromUtf8(kWalk).arg(function)), qPrintable(primary(q.lastError().databaseText())));
    }

    // The refusal names the argument as its window calls the field; the sentinels of the
    // filters ("GGGG", "0000": every store) and blanks keep answering.
    void theRefusalNamesTheArgument_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        const QString date = QStringLiteral("%1“%2”不是有效的日期（年-月-日），请重新输入");
        const QString period = QStringLiteral("%1“%2”不是有效的会计期间（六位年月，如202601），请重新输入");
        QTest::newRow("stock summary, first day")
            << "SELECT count(*) FROM storeyyyymmdd('0000', '2026-02-30', current_date::text, kv_period(), 0, 'GGGG', 'GGGG', 'GGGG', 0, 'GGGG')"
            << date.arg(QStringLiteral("开始日期"), QStringLiteral("2026-02-30"));
        QTest::newRow("stock summary, last day")
            << "SELECT count(*) FROM storeyyyymmdd('0000', '2026-01-01', 'abc', kv_period(), 0, 'GGGG', 'GGGG', 'GGGG', 0, 'GGGG')"
            << date.arg(QStringLiteral("结束日期"), QStringLiteral("abc"));
        QTest::newRow("stock detail, last day")
            << "SELECT count(*) FROM storeinoutmxbrep('GGGG', '2026-01-01', '二〇二六年', 'GGGG', 'GGGG', 'GGGG', 0, 'GGGG')"
            << date.arg(QStringLiteral("结束日期"), QStringLiteral("二〇二六年"));
        QTest::newRow("receivables alarm, day")
            << "SELECT count(*) FROM clientyyyymmdd_bj(NULL, '2026-13-45', NULL)" << date.arg(QStringLiteral("结束日期"), QStringLiteral("2026-13-45"));
        QTest::newRow("subject summary, first period")
            << "SELECT count(*) FROM cw_kemuyuehzb(NULL, NULL, '2026ab', kv_finance_period(), 0)"
            << period.arg(QStringLiteral("开始期间"), QStringLiteral("2026ab"));
        QTest::newRow("trial balance, last period")
            << "SELECT count(*) FROM cw_shisuanphb(kv_finance_period(), '202613', 0)" << period.arg(QStringLiteral("结束期间"), QStringLiteral("202613"));
        QTest::newRow("every store") << "SELECT count(*) FROM storeyyyymmdd('0000', '2000-01-01', current_date::text, kv_period(), 0, 'GGGG', 'GGGG', 'GGGG', 0, 'GGGG')"
                                     << QString();
        QTest::newRow("no filter") << "SELECT count(*) FROM storeinoutmxbrep('GGGG', '2000-01-01', current_date::text, 'GGGG', 'GGGG', 'GGGG', 0, 'GGGG')"
                                   << QString();
        QTest::newRow("blank periods") << "SELECT count(*) FROM cw_kemuyuehzb('', '', '', 'GGGG', 0)" << QString();
    }
    void theRefusalNamesTheArgument()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        QSqlQuery q(QSqlDatabase::database());
        const bool ok = q.exec(sql);
        QCOMPARE(ok ? QString() : primary(q.lastError().databaseText()), refusal);
        if (ok)
            QVERIFY(q.next());
    }

    // The sentinels answer what a blank filter answers: every store's stock, every subject.
    void sentinelsAnswerAsBefore()
    {
        const QString all = QStringLiteral("SELECT count(*) || '|' || coalesce(sum(eqty), 0) FROM storeyyyymmdd(%1, '2000-01-01', current_date::text, "
                                           "kv_period(), 0, 'GGGG', 'GGGG', 'GGGG', 0, 'GGGG')");
        const QStringList blank = rowsOf(QSqlDatabase::database(), all.arg(QStringLiteral("''")));
        QVERIFY(blank.first() != QLatin1String("0|0"));   // the demo set has stock
        QCOMPARE(rowsOf(QSqlDatabase::database(), all.arg(QStringLiteral("'0000'"))), blank);
        QCOMPARE(rowsOf(QSqlDatabase::database(), all.arg(QStringLiteral("'GGGG'"))), blank);
        const QString subjects = QStringLiteral("SELECT count(*) FROM cw_kemuyuehzb(NULL, NULL, %1, kv_finance_period(), 0)");
        QCOMPARE(rowsOf(QSqlDatabase::database(), subjects.arg(QStringLiteral("'GGGG'"))),
                 rowsOf(QSqlDatabase::database(), subjects.arg(QStringLiteral("kv_books_start()"))));
    }
};

QTEST_MAIN(TestReportArguments)
#include "tst_reportarguments.moc"
