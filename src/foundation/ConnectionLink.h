#pragma once
// Where one connection goes: server, login and database. The server is a host name (with an
// optional ":port") or the folder of the server's Unix socket; an empty user means the
// operating-system user (integrated security). The password lives only in memory.
#include <QSqlDatabase>
#include <QString>

struct ConnectionLink
{
    QString server;
    QString user;
    QString password;
    QString database;

    bool integratedSecurity() const { return user.trimmed().isEmpty(); }

    // Closes the named connection (creating it when missing), points it here and opens it.
    // Time-outs in seconds; a command time-out of 0 means none. On failure answers false and
    // sets *error to why, in the user's words (ConnectFailure).
    bool open(const QString& connectionName, int connectTimeout, int commandTimeout, QString* error = nullptr) const;
};

// Closes and removes a named connection; harmless when it does not exist.
void dropConnection(const QString& connectionName);
