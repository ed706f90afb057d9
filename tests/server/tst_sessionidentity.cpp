// Who the session is: a login counts for the session that made it and for no later backend
// that gets the same process id (its row then holds another session's token and an earlier
// backend start), the owner's tools may still record an operator for a session, and no
// workstation draws or sets the token itself.
#include "ServerFixture.h"

#include <QSqlError>

using namespace kvtest;

class TestSessionIdentity : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    // The server's message of a refused statement, without its context lines.
    static QString error(const QSqlDatabase& c, const QString& sql)
    {
        QSqlQuery q(c);
        if (q.exec(sql))
            return {};
        return q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("ERROR:  "));
    }
    static QString who(const QSqlDatabase& c) { return rowsOf(c, QStringLiteral("SELECT kv_session_user()")).value(0); }
    static QString pidOf(const QSqlDatabase& c) { return rowsOf(c, QStringLiteral("SELECT pg_backend_pid()")).value(0); }
    // A workstation connection logged in through login_user, as the program's.
    QSqlDatabase loggedIn(const QString& name)
    {
        QSqlDatabase c = QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : db->open(name);
        db->signIn(name, {});
        const ProcResult r = callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), QString()}, c);
        if (!r.ok || !r.value(QStringLiteral("ok")).toBool())
            throw std::runtime_error("login refused: " + r.error.toStdString());
        return c;
    }

private slots:
    void initTestCase() { db = std::make_unique<TestDatabase>(TestDatabase::Schema); }
    void cleanupTestCase() { db.reset(); }

    // What the owner finds in the session's row decides: rewritten as an earlier backend with
    // the same process id would have left it, the session is nobody and may neither draw a key
    // nor write; recorded for this backend by the owner's tools, it is that operator.
    void theRowCountsForTheSessionThatMadeIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("operatorSeen");
        QTest::newRow("the login") << QString() << QStringLiteral("0001");
        QTest::newRow("an earlier backend's row")
            << QStringLiteral("token = nextval('kv_session_token'), backend_start = backend_start - interval '1 hour'") << QString();
        QTest::newRow("an earlier backend's row, its token unknown")
            << QStringLiteral("token = NULL, backend_start = backend_start - interval '1 second'") << QString();
        QTest::newRow("recorded by the owner for this backend") << QStringLiteral("token = nextval('kv_session_token')")
                                                                << QStringLiteral("0001");
    }
    void theRowCountsForTheSessionThatMadeIt()
    {
        QFETCH(QString, change);
        QFETCH(QString, operatorSeen);
        const QSqlDatabase c = loggedIn(QStringLiteral("ws"));
        if (!change.isEmpty())
            db->exec(QStringLiteral("UPDATE kv_session SET %1 WHERE pid = ?").arg(change), {pidOf(c)});
        QCOMPARE(who(c), operatorSeen);
        const QString refusal = operatorSeen.isEmpty() ? QStringLiteral("尚未登录，不能修改数据，请先登录") : QString();
        QCOMPARE(error(c, QStringLiteral("SELECT * FROM getkeyvalue('UNIT')")), refusal);
        QCOMPARE(error(c, QStringLiteral("INSERT INTO unit (unitid, code, unitname) VALUES ('T1', 'T1', '箱') ON CONFLICT DO NOTHING")),
                 refusal);
    }

    // A backend that never logged in (it has drawn no token) finds a row of its process id:
    // it counts only for the backend the owner recorded it for.
    void aFreshBackendInheritsNoLogin()
    {
        const QSqlDatabase c = db->open(QStringLiteral("fresh"));
        db->signIn(QStringLiteral("fresh"), QStringLiteral("0001"));
        QCOMPARE(who(c), QStringLiteral("0001"));
        db->exec(QStringLiteral("UPDATE kv_session SET backend_start = backend_start - interval '1 hour' WHERE pid = ?"), {pidOf(c)});
        QCOMPARE(who(c), QString());
        QCOMPARE(error(c, QStringLiteral("SELECT * FROM getkeyvalue('UNIT')")), QStringLiteral("尚未登录，不能修改数据，请先登录"));
    }

    // The token is drawn only with the owner's rights.
    void aWorkstationNeitherDrawsNorSetsTheToken()
    {
        const QSqlDatabase c = loggedIn(QStringLiteral("ws"));
        for (const QString& sql : {QStringLiteral("SELECT nextval('kv_session_token')"), QStringLiteral("SELECT setval('kv_session_token', 1)"),
                                   QStringLiteral("ALTER SEQUENCE kv_session_token RESTART")})
            QVERIFY2(!error(c, sql).isEmpty(), qPrintable(sql));
        QCOMPARE(who(c), QStringLiteral("0001"));
    }
};

QTEST_GUILESS_MAIN(TestSessionIdentity)
#include "tst_sessionidentity.moc"
