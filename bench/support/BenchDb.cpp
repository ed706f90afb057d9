/*
 * Builds a fresh PostgreSQL database for a benchmark, runs SQL on it and times statements through
 * an external psql process. createDatabase does its work over a temporary admin connection and
 * then opens the new database as Qt's default connection, which scalar uses without being told, so
 * it has to be called first. Failures print to stderr and end the process with status 2, so
 * callers have no error to check.
 */
#include "support/BenchDb.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>

namespace bench {
namespace {
QString socketDir()
{
    const QByteArray d = qgetenv("KV_BENCH_PGDIR");
    if (d.isEmpty()) {
        std::fprintf(stderr, "KV_BENCH_PGDIR is not set; run the benchmarks through bench/run\n");
        std::exit(2);
    }
    return QString::fromLocal8Bit(d);
}
} // namespace

bool smoke()
{
    // Read once, on the first call; changing the variable later in the process has no effect.
    static const bool on = qEnvironmentVariableIsSet("KV_BENCH_SMOKE");
    return on;
}

int sized(int n, int least)
{
    // In a smoke run 5000 becomes 50, while 30 / 100 gives 0 and is raised to `least`.
    return smoke() ? std::max(least, n / 100) : n;
}

int rounds(int n)
{
    // Taking the minimum keeps a request for 0 rounds at 0.
    return smoke() ? std::min(n, 1) : n;
}

QSqlDatabase connect(const QString& connectionName, const QString& database, const QString& user)
{
    // An empty name selects Qt's default connection.
    QSqlDatabase db = connectionName.isEmpty() ? QSqlDatabase::addDatabase(QStringLiteral("QPSQL"))
                                               : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    // libpq takes a host that begins with a slash as the folder of a Unix socket.
    db.setHostName(socketDir());
    db.setUserName(user);
    db.setDatabaseName(database);
    if (!db.open()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(db.lastError().text()));
        std::exit(2);
    }
    return db;
}

void exec(const QString& sql, const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::exit(2);
    }
}

QSqlDatabase createDatabase(const QString& name, bool demo)
{
    {
        // The block ends the life of this handle before removeDatabase, which needs the connection
        // to be out of use.
        QSqlDatabase admin = connect(QStringLiteral("bench_admin"), QStringLiteral("postgres"));
        // FORCE ends sessions still open on the old database, which would otherwise make the drop
        // fail.
        exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), admin);
        exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, demo ? QStringLiteral("kv_demo") : QStringLiteral("kv_template")), admin);
        // Stored with the database, so it applies to sessions opened later, such as the one
        // returned below.
        exec(QStringLiteral("ALTER DATABASE %1 SET search_path = dbo, public").arg(name), admin);
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
    return connect({}, name);
}

QVariant scalar(const QString& sql)
{
    QSqlQuery q;
    if (!q.exec(sql) || !q.next()) {
        std::fprintf(stderr, "%s failed\n", qPrintable(sql));
        std::exit(2);
    }
    return q.value(0);
}
double psqlMs(const QString& database, const QStringList& statements, const QStringList& after)
{
    double best = 1e300;
    for (int round = 0; round < rounds(3); ++round) {
        QProcess p;
        p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                         QStringLiteral("-h"), socketDir(), QStringLiteral("-U"), QStringLiteral("postgres"),
                                         QStringLiteral("-d"), database});
        p.waitForStarted();
        // Timing is switched on after the SET, so that the SET adds no time line to the count
        // checked below.
        QString script = QStringLiteral("SET search_path = dbo, public;\n\\timing on\n\\o /dev/null\n");
        for (const QString& s : statements)
            script += s + QStringLiteral(";\n");
        script += QStringLiteral("\\timing off\n");
        for (const QString& s : after)
            script += s + QStringLiteral(";\n");
        p.write(script.toUtf8());
        // The end of input makes psql exit; without it the unlimited wait below would not return.
        p.closeWriteChannel();
        p.waitForFinished(-1);
        static const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        double ms = 0;
        qsizetype n = 0;
        // Adds up one round: statements reporting 12.5 and 7.5 ms count as 20.0.
        for (auto it = time.globalMatch(out); it.hasNext(); ++n)
            ms += it.next().captured(1).toDouble();
        // Each list entry must yield exactly one time line; ON_ERROR_STOP makes a failing one
        // leave fewer.
        if (n != statements.size()) {
            std::fprintf(stderr, "psql: %s%s\n", qPrintable(out), qPrintable(QString::fromUtf8(p.readAllStandardError())));
            std::exit(2);
        }
        best = std::min(best, ms);
    }
    return best;
}
} // namespace bench
