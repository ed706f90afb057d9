#pragma once
// The cluster's superuser on a crash test's own copy of a cluster (its socket folder), opened
// afresh whenever a crash took the last connection: up to `tries` attempts 100 ms apart, each
// one open and answering.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>

inline QSqlDatabase crashAdmin(const QString& dir, const QString& database, const QString& name = QStringLiteral("crash_admin"),
                               int tries = 200)
{
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (db.isOpen() && QSqlQuery(db).exec(QStringLiteral("SELECT 1")))
        return db;
    db.close();
    db.setHostName(dir);
    db.setUserName(QStringLiteral("postgres"));
    db.setDatabaseName(database);
    for (int i = 0; i < tries && !(db.open() && QSqlQuery(db).exec(QStringLiteral("SELECT 1"))); ++i) {
        db.close();
        QThread::msleep(100);
    }
    return db;
}
