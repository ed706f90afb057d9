/*
 * Prepares what a login test needs and takes its shared part away again. The constructor points
 * the environment at two temporary folders, writes the settings, gives both users passwords and
 * lists the test database in zentakdb. The destructor deletes that listing, which lives outside
 * the test database, and drops the connection.
 */
#pragma once
// A program folder with ini/System.ini pointing at the test cluster, an account set listed in
// zentakdb under a company code of its own, users 0001 (admin) and 0002 (demo), and a private
// user configuration (last user, pass phrase).
#include "foundation/ServerSettings.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

class LoginFixture
{
public:
    explicit LoginFixture(TestDatabase::Template from = TestDatabase::Schema) : db(from)
    {
        // Set before writeIni() runs, because ServerSettings::write() is given no path.
        qputenv("KELVORA_PROGRAM_DIR", programDir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit());
        qunsetenv("KELVORA_INI_PASSPHRASE");
        // The process id keeps test programs running at the same time apart: process 4321 gets
        // T4321.
        company = QStringLiteral("T%1").arg(getpid());
        writeIni(TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), company);
        db.exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '演示用户') ON CONFLICT DO NOTHING"));
        db.exec(QStringLiteral("SELECT * FROM set_user_password('0001', 'admin')"));
        db.exec(QStringLiteral("SELECT * FROM set_user_password('0002', 'demo')"));
        QSqlDatabase master = TestDatabase::addConnection(kMaster, QStringLiteral("zentakdb"), TestDatabase::ownerUser());
        if (!master.open())
            qFatal("zentakdb cannot be opened");
        QSqlQuery q(master);
        q.prepare(QStringLiteral("INSERT INTO zentak (dbname, fullname, softflag, companycode) VALUES (?, ?, 'KELVORA', ?)"));
        q.addBindValue(db.name());
        q.addBindValue(QStringLiteral("测试冷库公司"));
        q.addBindValue(company);
        if (!q.exec())
            qFatal("cannot list the account set in zentakdb: %s", qPrintable(q.lastError().text()));
    }
    ~LoginFixture()
    {
        {
            // The inner block ends the query and its database handle before removeDatabase(),
            // which warns of a connection still in use while either exists.
            QSqlQuery q(QSqlDatabase::database(kMaster));
            q.prepare(QStringLiteral("DELETE FROM zentak WHERE dbname = ?"));
            q.addBindValue(db.name());
            q.exec();
        }
        QSqlDatabase::database(kMaster).close();
        QSqlDatabase::removeDatabase(kMaster);
    }

    void writeIni(const QString& server, const QString& user, const QString& password, const QString& code)
    {
        ServerSettings s{server, user, password, code, {}};
        QVERIFY(s.write());
    }

    QTemporaryDir programDir;
    QTemporaryDir configDir;
    QString company;
    TestDatabase db;

private:
    // One fixed connection name, so only one fixture may live at a time in a process: adding the
    // name again replaces the first connection.
    static inline const QString kMaster = QStringLiteral("fixture_zentakdb");
};
