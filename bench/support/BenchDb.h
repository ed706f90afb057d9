#pragma once
// A fresh account-set database for one benchmark on the cluster whose socket folder is in
// KV_BENCH_PGDIR (bench/run sets it), opened as the default connection.
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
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

// Milliseconds of the best of n runs of f.
template<typename F>
double bestOf(int n, F f)
{
    double best = 1e300;
    for (int i = 0; i < n; ++i) {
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
