#pragma once
// A database of its own for one test program, copied from the account-set templates that the
// run's private cluster holds; dropped again when the object goes. The program's connections
// log in with the workstation role, as the ini makes them, and are signed in as operator 0001;
// exec() and scalar() prepare data with the owner role, which may write what a workstation
// may not.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

class TestDatabase
{
public:
    enum Template { Schema, Demo };

    // Creates the database and opens it as the default connection (QSqlDatabase::database()),
    // which the program uses as its shared connection, with the workstation role.
    explicit TestDatabase(Template from = Schema);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_name; }
    // Folder of the cluster's Unix socket: the "server name" of a connection to it.
    static QString socketDir();
    // The login of every workstation, and the account set's owner.
    static QString workstationUser() { return QStringLiteral("kv_workstation"); }
    static QString ownerUser() { return QStringLiteral("kv_owner"); }

    // A further connection to this database under the given connection name (a second
    // workstation, signed in as 0001). Closed and removed by the destructor.
    QSqlDatabase open(const QString& connectionName);
    // Connection parameters of a database on the test cluster, with the workstation role
    // unless another is named.
    static QSqlDatabase addConnection(const QString& connectionName, const QString& database,
                                      const QString& user = workstationUser());
    // Records operator userId as logged in on the named connection (what the login does),
    // or nobody when userId is empty.
    void signIn(const QString& connectionName, const QString& userId) const;
    // The same for a connection of any thread (a second workstation racing the first): the
    // server functions that change data refuse a session nobody logged in on.
    static void signInOn(const QSqlDatabase& connection, const QString& userId = QStringLiteral("0001"));
    // Opens the default (shared) connection again to the server at host, signed in as 0001:
    // the program's own connection, pointed through a relay. False when it does not open.
    bool reopenShared(const QString& host) const;

    // True when the operator's stored password is this one (asked as the owner: a
    // workstation checks passwords only by logging in).
    bool passwordMatches(const QString& userId, const QString& password) const;

    // Runs a statement (with positional '?' values) as the owner; a failure throws
    // std::runtime_error with the server's text.
    void exec(const QString& sql, const QVariantList& args = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& args = {}) const;
    // The same in a transaction of its own as the server's posting writes: what the guards keep
    // for posting and the period runs (posted bills, closed balances) may change.
    void execAsPosting(const QString& sql, const QVariantList& args = {}) const;
    // Runs a statement as the cluster's superuser, for what only it may set (a database's
    // log settings, say).
    static void execAsServerAdmin(const QString& sql);
    // The owner's connection to this database.
    QSqlDatabase owner() const;

private:
    QString m_name;
    QString m_owner;
    QStringList m_connections;
};
