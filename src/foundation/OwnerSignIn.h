#pragma once
// Owner powers for the administrative commands (backup, restore, data rebuild, upgrade): a
// small dialog asks for the password of the account set's owner role and a connection of its
// own is opened with it. The password lives only in this object while the command runs; it is
// never written to a file, a setting or a log, and child processes get it in their
// environment only.
#include "foundation/ConnectionLink.h"

#include <QDialog>
#include <QSqlDatabase>
#include <memory>

class QLineEdit;

// The password prompt ("EditPassword", buttons "ButtonOK" and "ButtonCancel").
class TDlgOwnerPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgOwnerPassword(const QString& role, QWidget* parent = nullptr);
    QString password() const;

    QLineEdit* EditPassword;
};

class OwnerSignIn
{
public:
    // The owner role of every account set.
    static QString ownerRole() { return QStringLiteral("kv_owner"); }

    // Asks for the owner's password and opens the owner's connection to the database of the
    // given connection (the shared one by default). Null when the user cancels or the
    // connection fails (the reason is shown in an error box).
    static std::unique_ptr<OwnerSignIn> ask(const QSqlDatabase& from = QSqlDatabase::database());
    ~OwnerSignIn();
    OwnerSignIn(const OwnerSignIn&) = delete;
    OwnerSignIn& operator=(const OwnerSignIn&) = delete;

    // The owner's connection to the account set.
    QSqlDatabase db() const;
    // Where the owner's connection goes (server, role, password, database).
    const ConnectionLink& link() const { return m_link; }
    // Opens a further owner connection to another database of the same server (the restore
    // works from the maintenance database); false with the reason in *error.
    bool openOther(const QString& connectionName, const QString& database, QString* error) const;
    // Closes the owner's connection to the account set (the restore swaps the database).
    void closeAccountSet();

    // The server text of a connection ("host:port" or the socket folder).
    static QString serverOf(const QSqlDatabase& db);

private:
    OwnerSignIn() = default;
    ConnectionLink m_link;
    QString m_connection;
    QStringList m_others;
};
