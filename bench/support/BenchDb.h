#pragma once
// A fresh account-set database for one benchmark on the cluster whose socket folder is in
// KV_BENCH_PGDIR (bench/run sets it), opened as the default connection.
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdio>

namespace bench {
// Creates the database from the schema template (or the demo template) and opens it.
QSqlDatabase createDatabase(const QString& name, bool demo = false);
// A second connection to the same database, as the cluster's superuser or the given role.
QSqlDatabase connect(const QString& connectionName, const QString& database, const QString& user = QStringLiteral("postgres"));
// Runs a statement; exits with a message on failure.
void exec(const QString& sql, const QSqlDatabase& db = QSqlDatabase::database());
// The first value a statement answers; exits with a message on failure.
QVariant scalar(const QString& sql);

// A smoke run (KV_BENCH_SMOKE set, as the CI test runs the benchmarks): every case once on
// sets a hundredth of their size, to show that it runs to its end, not how fast.
bool smoke();
// n, or in a smoke run n / 100 (at least `least`).
int sized(int n, int least = 1);
// n rounds, or one in a smoke run.
int rounds(int n);

// Milliseconds psql reports for the statements in one session (best of three, one in a smoke
// run), their rows sent to /dev/null; `after` runs untimed after each round. Exits with a
// message on failure.
double psqlMs(const QString& database, const QStringList& statements, const QStringList& after = {});

// Milliseconds of the best of n runs of f (one in a smoke run).
template<typename F>
double bestOf(int n, F f)
{
    double best = 1e300;
    for (int i = 0; i < rounds(n); ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

inline void report(const char* what, double ms, double baselineMs = 0)
{
    if (baselineMs > 0)
        std::printf("%-52s %10.1f ms   %5.2fx the baseline\n", what, ms, ms / baselineMs);
    else
        std::printf("%-52s %10.1f ms\n", what, ms);
    std::fflush(stdout);
}
} // namespace bench
