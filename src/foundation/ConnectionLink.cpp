#include "foundation/ConnectionLink.h"

#include "data/ConnectFailure.h"

#include <QSqlError>
#include <QStringList>

namespace {
// The session settings the program relies on, as server start-up options.
QStringList sessionSettings(int commandTimeout)
{
    // Sent with the connection request, so they outrank what a login set for itself with
    // ALTER ROLE ... SET: the shared workstation login could otherwise lock every workstation
    // out (a 1 ms statement time-out, read-only transactions, a library that does not load).
    // Backslash-space is a space inside one value, doubled for the connection string.
    const qint64 statementTimeout = commandTimeout > 0 ? qint64(commandTimeout) * 1000 : 0;
    return {QStringLiteral("-c statement_timeout=%1").arg(statementTimeout),
            QStringLiteral("-c lock_timeout=0"),
            QStringLiteral("-c idle_in_transaction_session_timeout=0"),
            QStringLiteral("-c idle_session_timeout=0"),
            QStringLiteral("-c default_transaction_read_only=off"),
            QStringLiteral("-c default_transaction_isolation=read\\\\ committed"),
            QStringLiteral("-c default_transaction_deferrable=off"),
            QStringLiteral("-c search_path=dbo,public"),
            // the program's own statements write a backslash as it is (LIKE … ESCAPE '\')
            QStringLiteral("-c standard_conforming_strings=on"),
            QStringLiteral("-c exit_on_error=off"),
            QStringLiteral("-c local_preload_libraries="),
            // a commit reported is on disk (asynchronous commits lose the last saves in a crash)
            QStringLiteral("-c synchronous_commit=on"),
            // no password in the log: neither a failing call's values nor a printed plan
            QStringLiteral("-c log_parameter_max_length_on_error=0"),
            QStringLiteral("-c debug_print_plan=off")};
}
} // namespace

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
    const QStringList options{QStringLiteral("connect_timeout=%1").arg(qMax(1, connectTimeout)),
                              QStringLiteral("options='%1'").arg(sessionSettings(commandTimeout).join(QLatin1Char(' ')))};
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (db.open())
        return true;
    if (error)
        *error = ConnectFailure::text(db.lastError(), database);
    return false;
}

void dropConnection(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}
