// The books over two years: 1,000,000 booked voucher lines in 24 periods (500,000 two-line
// vouchers over 40 detail subjects), each period booked and closed through the server
// functions. Prints the time to book and close a period, and the trial balance and the subject
// balance summary of the first and the last period as the window reads them, beside psql
// running the same query on the same server (its \timing), with the ratio.
#include "data/ServerProc.h"
#include "support/BenchDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cstdlib>

namespace {
constexpr int kPeriods = 24;
// 1,000,032 lines (a hundredth in a smoke run)
int vouchersPerPeriod() { return bench::sized(500000) / kPeriods + 1; }

void mustCall(const char* proc, const QVariantList& args, const char* okField = nullptr, int okValue = 0)
{
    const ProcResult r = callProc(QString::fromLatin1(proc), args);
    if (!r.ok || (okField && r.toInt(QString::fromLatin1(okField)) != okValue)) {
        std::fprintf(stderr, "%s: %s\n", proc, qPrintable(r.ok ? r.row.value(0).toString() : r.error));
        std::exit(2);
    }
}

// Every row of the query as the report window reads it (the first screen is the whole result:
// one row per subject).
int readAll(const QString& sql)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s failed\n", qPrintable(sql));
        std::exit(2);
    }
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

// The best server time psql reports for the statement over n runs.
double psqlBest(const QString& database, const QString& sql, int n)
{
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), qEnvironmentVariable("KV_BENCH_PGDIR"),
                     QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database,
                     QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-c"), QStringLiteral("\\timing on")};
    for (int i = 0; i < bench::rounds(n); ++i)
        args << QStringLiteral("-c") << sql;
    QProcess p;
    p.start(QStringLiteral("psql"), args);
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    double best = 1e300;
    const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
    for (auto it = time.globalMatch(out); it.hasNext();)
        best = std::min(best, it.next().captured(1).toDouble());
    if (best > 1e299) {
        std::fprintf(stderr, "psql gave no timing: %s\n", qPrintable(QString::fromUtf8(p.readAllStandardError())));
        std::exit(2);
    }
    return best;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString name = QStringLiteral("bench_books");
    bench::createDatabase(name);
    const QDate first = QDate::currentDate().addMonths(-kPeriods + 1);
    const QString start = first.toString(QStringLiteral("yyyyMM"));
    mustCall("cw_data_start", {start, QDateTime(QDate(first.year(), first.month(), 1), QTime())}, "issuccess", 1);

    // 40 detail subjects of the chart; voucher v debits one and credits another
    bench::exec(QStringLiteral("CREATE TABLE bench_subject AS SELECT row_number() OVER (ORDER BY itembm) - 1 AS n, itembm "
                               "FROM iteminfo WHERE detailflag = 1 ORDER BY itembm LIMIT 40"));
    double bookMs = 0;
    double closeMs = 0;
    for (int p = 0; p < kPeriods; ++p) {
        const QString period = first.addMonths(p).toString(QStringLiteral("yyyyMM"));
        // loaded as the books' own rows (the voucher triggers are checked by the tests)
        bench::exec(QStringLiteral("SET session_replication_role = replica"));
        bench::exec(QStringLiteral("INSERT INTO cw_pingzhengm (billid, code, billtype, billdate, yyyymm, credtypeid, credno, credcode, "
                                   "flagcheck, flagpost) SELECT 'B%1' || lpad(v::text, 6, '0'), 'B%1' || v, 888, to_date('%1' || '01', 'YYYYMMDD'), "
                                   "'%1', 1, v, v, 1, 0 FROM generate_series(1, %2) v")
                        .arg(period).arg(vouchersPerPeriod()));
        bench::exec(QStringLiteral("INSERT INTO cw_pingzhengd (itemno, billid, brief, itembm, debit, credit) "
                                   "SELECT 'B%1' || lpad(v::text, 6, '0') || s, 'B%1' || lpad(v::text, 6, '0'), '摘要', "
                                   "(SELECT itembm FROM bench_subject WHERE n = (v * 7 + s * 13) % 40), "
                                   "CASE WHEN s = 0 THEN (v % 997) + 0.5 ELSE 0 END, CASE WHEN s = 1 THEN (v % 997) + 0.5 ELSE 0 END "
                                   "FROM generate_series(1, %2) v, generate_series(0, 1) s")
                        .arg(period).arg(vouchersPerPeriod()));
        bench::exec(QStringLiteral("SET session_replication_role = DEFAULT"));
        bench::exec(QStringLiteral("ANALYZE cw_pingzhengm"));
        bench::exec(QStringLiteral("ANALYZE cw_pingzhengd"));
        QElapsedTimer t;
        t.start();
        mustCall("cw_dengzhang", {QStringLiteral("bench")});
        bookMs += t.nsecsElapsed() / 1e6;
        if (p + 1 < kPeriods) {
            t.restart();
            mustCall("cw_datatonext", {}, "issuccess", 1);
            closeMs += t.nsecsElapsed() / 1e6;
        }
    }
    bench::exec(QStringLiteral("ANALYZE cw_balance"));
    std::printf("%d booked voucher lines in %d periods\n",
                bench::scalar(QStringLiteral("SELECT count(*) FROM cw_pingzhengd")).toInt(), kPeriods);
    bench::report("booking one period (41,668 lines), average", bookMs / kPeriods);
    bench::report("closing one period, average", closeMs / (kPeriods - 1));

    const QString last = first.addMonths(kPeriods - 1).toString(QStringLiteral("yyyyMM"));
    for (const QString& p : {start, last}) {
        const QString trial = QStringLiteral("SELECT * FROM cw_shisuanphb('%1', '%1', 0)").arg(p);
        const QString summary = QStringLiteral("SELECT * FROM cw_kemuyuehzb('1001', '9999', '%1', '%1', 0)").arg(p);
        const QString year = QStringLiteral("SELECT * FROM cw_shisuanphb('%1', '%2', 1)").arg(start, last);
        for (const auto& [what, sql] : {std::pair{QStringLiteral("trial balance, period "), trial},
                                        std::pair{QStringLiteral("subject balance summary, period "), summary}}) {
            const double client = bench::bestOf(5, [&] { readAll(sql); });
            const double psql = psqlBest(name, sql, 5);
            bench::report(qPrintable(what + p + QStringLiteral(" (psql)")), psql);
            bench::report(qPrintable(what + p), client, psql);
        }
        if (p == last) {
            const double client = bench::bestOf(5, [&] { readAll(year); });
            const double psql = psqlBest(name, year, 5);
            bench::report("trial balance, all 24 periods, level 1 (psql)", psql);
            bench::report("trial balance, all 24 periods, level 1", client, psql);
        }
    }
    return 0;
}
