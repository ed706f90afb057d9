// Sign-ins across a crash of the server, on a cluster of the test's own (a crash ends every
// session of a cluster): an operator's count of failed tries never comes back higher than the
// tries made, so a crash locks out no operator, and the pause still holds afterwards.
#include "CrashCluster.h"

#include "support/CrashAdmin.h"

#include <QTemporaryDir>
#include <csignal>

using namespace kvtest;

namespace {
const QString kDatabase = QStringLiteral("kv_template");
const QString kRight = QStringLiteral("冷库2024");
const QString kWrong = QStringLiteral("冷库2025");
} // namespace

class TestSignInCrash : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp;
    QString dir;

    QSqlDatabase admin() { return crashAdmin(dir, kDatabase); }

    // A workstation's connection, opened afresh (a crash took the last one).
    QSqlDatabase workstation()
    {
        QSqlDatabase ws = QSqlDatabase::contains(QStringLiteral("ws")) ? QSqlDatabase::database(QStringLiteral("ws"), false)
                                                                         : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("ws"));
        if (!ws.isOpen()) {
            ws.setHostName(dir);
            ws.setUserName(TestDatabase::workstationUser());
            ws.setDatabaseName(kDatabase);
            ws.open();
        }
        return ws;
    }

    // The login's answer: "ok", "wrong", or the refusal.
    QString signIn(const QString& user, const QString& password)
    {
        const ProcResult r = callProcPrivately(QStringLiteral("login_user"), {user, password}, workstation());
        if (!r.ok)
            return QStringLiteral("error: ") + r.error;
        if (!r.text(QStringLiteral("refusal")).isEmpty())
            return r.text(QStringLiteral("refusal"));
        return r.value(QStringLiteral("ok")).toBool() ? QStringLiteral("ok") : QStringLiteral("wrong");
    }

    // The operator's count of failed tries as the server holds it.
    int failures(const QString& user)
    {
        return rowsOf(admin(), QStringLiteral("SELECT coalesce(pg_sequence_last_value(('dbo.' || kv_login_seq(?))::regclass), 0)"), {user})
            .value(0)
            .toInt();
    }

    // Crashes the server: "restart" stops it at once and starts it again; "kill" ends the
    // workstation's server process (kill -9), and the server restarts every process by itself.
    void crash(const QString& how)
    {
        if (how == QLatin1String("restart")) {
            const Run r = onCluster(dir, crashClusterRestartNow());
            QVERIFY2(r.code == 0, qPrintable(r.output));
        } else {
            const int pid = rowsOf(workstation(), QStringLiteral("SELECT pg_backend_pid()")).value(0).toInt();
            QSqlDatabase before = admin();
            QVERIFY(pid > 0 && ::kill(pid, SIGKILL) == 0);
            // every session ends when the server restarts its processes
            while (QSqlQuery(before).exec(QStringLiteral("SELECT 1")))
                QThread::msleep(20);
        }
        QSqlDatabase::database(QStringLiteral("ws"), false).close();
        QVERIFY(admin().isOpen());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        Run r;
        dir = copyRunCluster(tmp.path(), r);
        QVERIFY2(r.code == 0, qPrintable(r.output));
        QSqlQuery q(admin());
        QVERIFY2(q.exec(QStringLiteral("ALTER DATABASE kv_template IS_TEMPLATE false")), qPrintable(q.lastError().text()));
    }
    void cleanupTestCase()
    {
        for (const QString& c : QSqlDatabase::connectionNames()) {
            QSqlDatabase::database(c, false).close();
            QSqlDatabase::removeDatabase(c);
        }
        onCluster(dir, QStringLiteral("pg_cluster_stop \"$d\""));
    }

    // An operator signs in many times (the counters move on, their log ahead of them), types
    // the wrong password some times, and the server crashes. Afterwards the count holds no more
    // failures than were typed, the right password goes through at the first try, five wrong
    // ones in a row are told as wrong, and the next try meets the pause.
    void countSurvivesCrash_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("typedWrong");
        for (const char* how : {"restart", "kill"})
            for (int wrong : {0, 1, 4})
                QTest::addRow("%s, %d wrong before", how, wrong) << QString::fromLatin1(how) << wrong;
    }
    void countSurvivesCrash()
    {
        QFETCH(QString, how);
        QFETCH(int, typedWrong);
        static int cases = 0;
        const QString user = QStringLiteral("CR%1").arg(++cases);
        rowsOf(admin(), QStringLiteral("INSERT INTO users (userid, user_name) VALUES (?, '冷库管理员') RETURNING 1"), {user});
        QCOMPARE(rowsOf(admin(), QStringLiteral("SELECT ok FROM set_user_password(?, ?)"), {user, kRight}).value(0), QStringLiteral("true"));

        for (int i = 0; i < 40; ++i)
            QCOMPARE(signIn(user, kRight), QStringLiteral("ok"));
        for (int i = 0; i < typedWrong; ++i)
            QCOMPARE(signIn(user, kWrong), QStringLiteral("wrong"));
        QCOMPARE(failures(user), typedWrong);
        // everything logged so far reaches the disk: a commit that holds a transaction id
        rowsOf(admin(), QStringLiteral("SELECT set_config('synchronous_commit', 'on', false)"));
        rowsOf(admin(), QStringLiteral("SELECT pg_current_xact_id()"));

        crash(how);
        if (QTest::currentTestFailed())
            return;

        const int counted = failures(user);
        QCOMPARE(signIn(user, kRight), QStringLiteral("ok"));
        QVERIFY2(counted <= typedWrong, qPrintable(QString::number(counted)));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(signIn(user, kWrong), QStringLiteral("wrong"));
        const QString paused = signIn(user, kRight);
        QVERIFY2(paused.startsWith(QStringLiteral("操作员%1的密码已连续输错5次，请").arg(user)), qPrintable(paused));
    }
};

QTEST_MAIN(TestSignInCrash)
#include "tst_signincrash.moc"
