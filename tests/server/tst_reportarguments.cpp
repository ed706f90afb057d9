// The server's reads that windows call (reports, ledgers, look-ups: every function of the account
// set a workstation may run that changes nothing) answer an odd text argument with a result or a
// Chinese refusal naming the argument, never with PostgreSQL's English words. The functions and
// their arguments are read from the catalogue, so a read added later is walked too; each text
// argument is given each hostile value in turn, the others sensible ones.
#include "ServerFixture.h"

#include <QRegularExpression>
#include <QtTest>

using namespace kvtest;

namespace {
const QStringList kHostile{
    QStringLiteral("abc"), QStringLiteral("2026-13-45"), QStringLiteral("2026-02-30"), QStringLiteral("0000-00-00"),
    QStringLiteral("99999999999999999999"), QStringLiteral("-2147483649"), QStringLiteral("12.5"), QStringLiteral("1e999"),
    QStringLiteral("NaN"), QStringLiteral("infinity"), QStringLiteral("epoch"), QStringLiteral("today"),
    QStringLiteral("二〇二六年"), QStringLiteral("-1"), QString(), QStringLiteral(" "), QStringLiteral("GGGG"),
    QStringLiteral("0000"), QStringLiteral("'; --"), QStringLiteral("202613"), QStringLiteral("2026ab"),
    QStringLiteral("20261"), QStringLiteral("9999-12-31"), QStringLiteral("5874897-12-31"), QString(300, QLatin1Char('x'))};

struct Argument
{
    QString name;
    QString type;
};

// The function's input arguments from the catalogue, in order.
QList<Argument> argumentsOf(const QString& function)
{
    QList<Argument> out;
    for (const QString& r : rowsOf(QSqlDatabase::database(),
                                   QStringLiteral("SELECT coalesce(p.proargnames[a.n], ''), format_type(a.t, NULL) "
                                                  "FROM pg_proc p, unnest(p.proargtypes::oid[]) WITH ORDINALITY a(t, n) "
                                                  "WHERE p.pronamespace = 'dbo'::regnamespace AND p.proname = ? ORDER BY a.n"),
                                   {function})) {
        const QStringList c = r.split(u'|');
        out.append({.name = c[0], .type = c[1]});
    }
    return out;
}

// A value the argument is meant to get: today's date, the open period, no filter, 0.
QString sensible(const Argument& a)
{
    if (a.type == QLatin1String("date"))
        return QStringLiteral("current_date");
    if (a.type == QLatin1String("text") && a.name.contains(QLatin1String("date")))
        return QStringLiteral("current_date::text");
    if (a.type == QLatin1String("text") && (a.name.contains(QLatin1String("yyyymm")) || a.name.contains(QLatin1String("yearmonth"))))
        return QStringLiteral("kv_period()::text");
    if (a.type == QLatin1String("text"))
        return QStringLiteral("'GGGG'::text");
    if (a.type == QLatin1String("boolean"))
        return QStringLiteral("false");
    if (QStringList{QStringLiteral("integer"), QStringLiteral("bigint"), QStringLiteral("smallint"), QStringLiteral("numeric")}.contains(a.type))
        return QStringLiteral("0::") + a.type;
    return QStringLiteral("NULL::") + a.type;
}

// The server's words of a failed call, with the value given left out; empty when it answered.
QString call(const QString& function, const QList<Argument>& args, int hostile, const QString& value)
{
    QStringList list;
    for (int i = 0; i < args.size(); ++i)
        list << (i == hostile ? QStringLiteral("?::text") : sensible(args[i]));
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT count(*) FROM %1(%2)").arg(function, list.join(QStringLiteral(", "))));
    q.addBindValue(value);
    if (q.exec())
        return QString();
    QString text = q.lastError().databaseText();
    if (!value.trimmed().isEmpty())
        text.remove(value.left(40));
    return text.isEmpty() ? QStringLiteral("(no text)") : text;
}

bool chinese(const QString& text)
{
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{4,}"));
    return text.contains(han) && !text.contains(word);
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
        const QList<Argument> args = argumentsOf(function);
        QStringList english;
        for (int i = 0; i < args.size(); ++i) {
            if (args[i].type != QLatin1String("text"))
                continue;
            for (const QString& value : kHostile) {
                const QString error = call(function, args, i, value);
                if (!error.isEmpty() && !chinese(error))
                    english << QStringLiteral("%1 = '%2': %3").arg(args[i].name, value.left(20), error);
            }
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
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
        QCOMPARE(ok ? QString() : q.lastError().databaseText(), refusal);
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
