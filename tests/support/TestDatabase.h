#pragma once
// A database of its own for one test program, copied from the account-set templates that the
// run's private cluster holds; dropped again when the object goes.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

class TestDatabase
{
public:
    enum Template { Schema, Demo };

    // Creates the database and opens it as the default connection (QSqlDatabase::database()),
    // which the program uses as its shared connection.
    explicit TestDatabase(Template from = Schema);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_name; }
    // Folder of the cluster's Unix socket: the "server name" of a connection to it.
    static QString socketDir();
    static QString superUser() { return QStringLiteral("postgres"); }

    // A further connection to this database under the given connection name (a second
    // workstation). Closed and removed by the destructor.
    QSqlDatabase open(const QString& connectionName);
    // Connection parameters of a database on the test cluster.
    static QSqlDatabase addConnection(const QString& connectionName, const QString& database);

    // Runs a statement (with positional '?' values) on the default connection; a failure
    // throws std::runtime_error with the server's text.
    void exec(const QString& sql, const QVariantList& args = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& args = {}) const;

private:
    QString m_name;
    QStringList m_connections;
};
