#include "support/BenchDb.h"

#include <QSqlError>
#include <QSqlQuery>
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

QSqlDatabase connect(const QString& connectionName, const QString& database, const QString& user)
{
    QSqlDatabase db = connectionName.isEmpty() ? QSqlDatabase::addDatabase(QStringLiteral("QPSQL"))
                                               : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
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
        QSqlDatabase admin = connect(QStringLiteral("bench_admin"), QStringLiteral("postgres"));
        exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), admin);
        exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, demo ? QStringLiteral("kv_demo") : QStringLiteral("kv_template")), admin);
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
} // namespace bench
