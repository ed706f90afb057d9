// The shared workstation login cannot lock the other workstations out by giving itself session
// settings (ALTER ROLE ... SET): the program's connections set what they rely on, and the
// administrator is told at the start of the day what the login carries.
#include "data/ServerProc.h"
#include "foundation/ConnectionLink.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {
// What a workstation does on a fresh connection: log in, wait inside a transaction and between
// statements, write and read tables by their plain names, survive a failing statement. Answers
// the first failure, or the empty text.
QString workload(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return QStringLiteral("not open: ") + db.lastError().text();
    const ProcResult login = callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), QStringLiteral("admin")}, db);
    if (!login.ok || !login.value(QStringLiteral("ok")).toBool())
        return QStringLiteral("login: ") + login.error;
    QSqlQuery q(db);
    const auto step = [&q](const QString& sql) { return q.exec(sql) ? QString() : sql + QStringLiteral(": ") + q.lastError().text(); };
    for (const QString& sql : {QStringLiteral("BEGIN"), QStringLiteral("SELECT pg_sleep(0.05)"),
                               QStringLiteral("INSERT INTO unit (unitid, code, unitname) VALUES ('ZZ', 'ZZ', '箱')"),
                               QStringLiteral("COMMIT")}) {
        if (QString e = step(sql); !e.isEmpty())
            return e;
        QThread::msleep(30);
    }
    q.exec(QStringLiteral("SELECT no_such_column FROM unit"));
    if (QString e = step(QStringLiteral("SELECT delete_rows('unit', ARRAY['unitid'], ARRAY['ZZ'])")); !e.isEmpty())
        return e;
    return q.numRowsAffected() == 1 ? QString() : QStringLiteral("the row written is not there");
}
} // namespace

class TestSharedLogin : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    QSqlDatabase ws;

    // The workstation login changes its own defaults for this database, as anyone holding it may.
    void alterLogin(const QString& clause)
    {
        QSqlQuery q(ws);
        QVERIFY2(q.exec(QStringLiteral("ALTER ROLE kv_workstation IN DATABASE %1 %2").arg(db->name(), clause)),
                 qPrintable(q.lastError().text()));
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0001', 'admin')"));
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        ws = db->open(QStringLiteral("psql"));
    }
    void cleanup() { alterLogin(QStringLiteral("RESET ALL")); }
    void cleanupTestCase() { db.reset(); }

    void theLoginsOwnSettingsLockNobodyOut_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("programs");
        // whether a connection without the program's settings fails the workload
        QTest::addColumn<bool>("bites");
        QTest::newRow("statement time-out") << "statement_timeout = '1ms'" << "statement_timeout" << "0" << true;
        QTest::newRow("read-only") << "default_transaction_read_only = on" << "default_transaction_read_only" << "off" << true;
        QTest::newRow("idle session") << "idle_session_timeout = '10ms'" << "idle_session_timeout" << "0" << true;
        QTest::newRow("idle in a transaction") << "idle_in_transaction_session_timeout = '10ms'"
                                               << "idle_in_transaction_session_timeout" << "0" << true;
        QTest::newRow("session ends at an error") << "exit_on_error = on" << "exit_on_error" << "off" << true;
        QTest::newRow("search path") << "search_path = pg_catalog" << "search_path" << "dbo,public" << true;
        QTest::newRow("library that does not load") << "local_preload_libraries = 'kv_nothing'"
                                                    << "local_preload_libraries" << "" << true;
        QTest::newRow("lock time-out") << "lock_timeout = '1ms'" << "lock_timeout" << "0" << false;
        QTest::newRow("serializable") << "default_transaction_isolation = 'serializable'"
                                      << "default_transaction_isolation" << "read committed" << false;
        QTest::newRow("deferrable") << "default_transaction_deferrable = on" << "default_transaction_deferrable" << "off"
                                    << false;
        QTest::newRow("commits not waited for") << "synchronous_commit = off" << "synchronous_commit" << "on" << false;
    }
    void theLoginsOwnSettingsLockNobodyOut()
    {
        QFETCH(QString, setting);
        QFETCH(QString, name);
        QFETCH(QString, programs);
        QFETCH(bool, bites);
        alterLogin(QStringLiteral("SET ") + setting);
        if (bites) {
            QSqlDatabase plain = TestDatabase::addConnection(QStringLiteral("plain"), db->name());
            plain.open();
            QVERIFY2(!workload(plain).isEmpty(), "the setting should break a connection that does not override it");
            plain.close();
            db->exec(QStringLiteral("DELETE FROM unit WHERE unitid = 'ZZ'"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));

        // the program's own way to a server, as the login and the shared connection open it
        const ConnectionLink link{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), db->name()};
        QString error;
        QVERIFY2(link.open(QStringLiteral("program"), 5, 0, &error), qPrintable(error));
        {
            QSqlDatabase program = QSqlDatabase::database(QStringLiteral("program"), false);
            QCOMPARE(workload(program), QString());
            QSqlQuery q(program);
            QVERIFY(q.exec(QStringLiteral("SELECT current_setting('%1')").arg(name)) && q.next());
            QCOMPARE(q.value(0).toString(), programs);
        }
        dropConnection(QStringLiteral("program"));
    }

    void theAdministratorLearnsOfThem()
    {
        TDmData dm;
        std::unique_ptr<TFrmMain> main;
        TSystemInfo login;
        login.SysDate = QDate(2024, 3, 1);
        login.StockPeriod = login.FinancePeriod = QStringLiteral("202403");
        const auto warnings = [&](const QString& user) {
            MessageRecorder boxes;
            login.UserID = user;
            showMainWindow(main, dm, *db, login);
            main.reset();
            return boxes.texts();
        };
        // the settings the account set gives the login itself do not count
        QCOMPARE(warnings(QStringLiteral("0001")), QStringList());
        alterLogin(QStringLiteral("SET work_mem = '64kB'"));
        const QStringList said = warnings(QStringLiteral("0001"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(QStringLiteral("“kv_workstation”")) && said[0].contains(QStringLiteral("work_mem=64kB")),
                 qPrintable(said[0]));
        QCOMPARE(warnings(QStringLiteral("0002")), QStringList());
    }
};

QTEST_MAIN(TestSharedLogin)
#include "tst_sharedlogin.moc"
