#include "foundation/ConnectionLink.h"

#include <QSqlError>
#include <QStringList>

bool ConnectionLink::open(const QString& connectionName, int connectTimeout, int commandTimeout, QString* error) const
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.close();
    QString host = server.trimmed();
    int port = -1;
    if (!host.startsWith(QLatin1Char('/'))) {
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int p = colon > 0 ? host.mid(colon + 1).toInt(&ok) : 0;
        if (ok) {
            port = p;
            host = host.left(colon);
        }
    }
    db.setHostName(host);
    db.setPort(port);
    db.setUserName(user.trimmed());
    db.setPassword(password);
    db.setDatabaseName(database);
    QStringList options{QStringLiteral("connect_timeout=%1").arg(qMax(1, connectTimeout))};
    if (commandTimeout > 0)
        options << QStringLiteral("options='-c statement_timeout=%1'").arg(qint64(commandTimeout) * 1000);
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (db.open())
        return true;
    if (error) {
        const QSqlError e = db.lastError();
        *error = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    }
    return false;
}

void dropConnection(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}
