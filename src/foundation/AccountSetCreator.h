#pragma once
// Creating an account set from the program, as db/create-accountset does from a shell: the
// database owned by kv_owner, the account-set scripts, the chosen standard's chart of accounts
// and statement templates, the ACCINFO settings and the master-list row. All of it runs on a
// connection of the server's administrator, whose password lives only in memory.
#include "foundation/ConnectionLink.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

struct NewAccountSet
{
    QString code;          // database name, checked by AccountSetCreator::codeError
    QString companyName;
    bool storeAccounting = true;     // 使用分仓核算
    bool allowNegativeStock = true;
    bool combinedWithFinance = true; // 进销存系统与账务系统结合使用
    QString standard = QStringLiteral("2006"); // 2013, 2006, 2001 or XiaoQiYe
    int levels[10] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2}; // as the shipped charts of accounts
    int credType = 1;      // 1 记; 2 收、付、转; 3 现收、现付、银收、银付、转
    // The password of the administrator (0001); empty leaves the empty password.
    QString adminPassword;
};

class AccountSetCreator
{
public:
    // server: where the master list lives; password: the owner role's; scriptsFolder holds
    // accountset/, charts/, statements/ and demo/ as db/ of the source tree.
    AccountSetCreator(const QString& server, const QString& password, const QString& scriptsFolder);
    ~AccountSetCreator();
    AccountSetCreator(const AccountSetCreator&) = delete;
    AccountSetCreator& operator=(const AccountSetCreator&) = delete;

    // The login that builds account sets: their owner role, which may create databases (the
    // roles themselves are made once by db/create-accountset).
    static QString adminUser() { return QStringLiteral("kv_owner"); }
    // The folder of the scripts beside the program.
    static QString defaultScriptsFolder();

    // The message refusing a code by its form (blank, not starting with a letter, characters a
    // database name may not have); empty when the form is fine. The code is taken trimmed and
    // in lower case.
    static QString codeError(const QString& code);
    static QString normalisedCode(const QString& code) { return code.trimmed().toLower(); }

    // Connects as the administrator; false when the password (or the server) is refused.
    bool connect(QString* error = nullptr);
    // True when a database of that name exists on the server (listed or not).
    bool databaseExists(const QString& code, QString* error = nullptr);

    // Creates the database and fills it; on any failure nothing of it is left behind. The
    // master-list row (with the company code) is written last, in the same step.
    bool create(const NewAccountSet& set, const QString& companyCode, QString* error);
    // The demo account set: the same scripts followed by the demo data.
    bool createDemo(const QString& code, const QString& companyName, const QString& companyCode, QString* error);

    // Copies the base data of source into target in one transaction of the target, replacing
    // the target's rows of those tables; opening balances of vendors, clients and bank
    // accounts become 0. Nothing changes when it fails.
    bool copyBaseData(const QString& source, const QString& target, QString* error);

    // The tables copySet copies, parents before children.
    static const QStringList& baseTables();

private:
    // Stores the administrator's password in the new set (nothing when it is empty).
    static bool storeAdminPassword(const QSqlDatabase& db, const QString& password, QString* error);
    bool createDatabase(const QString& code, const QStringList& scripts,
                        const std::function<bool(const QSqlDatabase&, QString*)>& settings,
                        const QString& fullName, const QString& companyCode, QString* error);
    QSqlDatabase openDatabase(const QString& name, const QString& connectionName, QString* error);
    void dropDatabase(const QString& code);
    // Whether the set is in the register, asked on a connection of its own: 1 yes, 0 no, -1
    // nobody can tell now.
    int registered(const QString& code);

    QString m_server;
    QString m_password;
    QString m_scripts;
    QStringList m_connections;
};
