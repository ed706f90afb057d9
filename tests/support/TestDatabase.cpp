/*
 * Builds a private database by copying a template and drops it again at the end, with three roles
 * at work: the admin connection creates and drops, the owner connection prepares data and records
 * sign-ins, and the workstation connections are what the program uses. Statements go through
 * run(), which turns a failure into an exception. A sign-in is a kv_session row tied to the server
 * process behind a connection, so a connection that is opened again needs a new one; the reopen
 * step set by signIn() writes it.
 */
#include "support/TestDatabase.h"

#include "data/Reconnect.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <stdexcept>
#include <unistd.h>

namespace {
const char* kAdmin = "kv_test_admin";

// Opened on first use and then found again by name in Qt's registry. It sits in the postgres
// database because the server refuses to drop a database from a session connected to it.
QSqlDatabase admin()
{
    if (QSqlDatabase::contains(QString::fromLatin1(kAdmin)))
        return QSqlDatabase::database(QString::fromLatin1(kAdmin));
    QSqlDatabase db = TestDatabase::addConnection(QString::fromLatin1(kAdmin), QStringLiteral("postgres"),
                                                  QStringLiteral("postgres"));
    if (!db.open())
        throw std::runtime_error("cannot reach the test database cluster in " + TestDatabase::socketDir().toStdString()
                                 + " (run the tests through ctest so that db_start runs first): "
                                 + db.lastError().text().toStdString());
    return db;
}

void run(const QSqlDatabase& db, const QString& sql, const QVariantList& args, QVariant* first = nullptr)
{
    QSqlQuery q(db);
    // Numeric values arrive as text, so no digits are lost in a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Statements without values run unprepared: the server cannot prepare DDL.
    bool ok = false;
    if (args.isEmpty()) {
        ok = q.exec(sql);
    } else {
        if (!q.prepare(sql))
            throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
        for (const QVariant& a : args)
            q.addBindValue(a);
        ok = q.exec();
    }
    if (!ok)
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    // Without a row the result is an invalid QVariant, which scalar() hands on; toInt() makes 0 of
    // it.
    if (first)
        *first = q.next() ? q.value(0) : QVariant();
}
} // namespace

// KELVORA_TEST_PGDIR points the tests at another cluster (tests/support/pgcluster start DIR), so a
// second checkout's tests can run beside this one.
QString TestDatabase::socketDir()
{
    const QString dir = qEnvironmentVariable("KELVORA_TEST_PGDIR");
    // A variable that is set but empty counts as unset.
    return dir.isEmpty() ? QStringLiteral(KV_TEST_PGDIR) : dir;
}

QSqlDatabase TestDatabase::addConnection(const QString& connectionName, const QString& database, const QString& user)
{
    // An empty name means the default connection. The connection is only described here; the
    // caller opens it.
    QSqlDatabase db = connectionName.isEmpty() ? QSqlDatabase::addDatabase(QStringLiteral("QPSQL"))
                                               : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(socketDir());
    db.setUserName(user);
    db.setDatabaseName(database);
    return db;
}

TestDatabase::TestDatabase(Template from)
{
    static int counter = 0;
    QString exe = QFileInfo(QCoreApplication::applicationFilePath()).baseName().toLower();
    exe.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    // An executable "tst_Bill-Save" with pid 812 gives "t_tst_bill_save_812_1" for its first
    // database. The pid keeps programs running side by side apart, the counter the databases of
    // one program. The name goes unquoted into the SQL, hence the lower case and underscores, and
    // the cut to 40 characters keeps it within PostgreSQL's 63 bytes.
    m_name = QStringLiteral("t_%1_%2_%3").arg(exe.left(40)).arg(getpid()).arg(++counter);
    const QString tmpl = from == Demo ? QStringLiteral("kv_demo") : QStringLiteral("kv_template");
    run(admin(), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, tmpl), {});
    // The search path is a setting of the database and is not copied with the template.
    run(admin(), QStringLiteral("ALTER DATABASE %1 SET search_path = dbo, public").arg(m_name), {});
    // Until this runs the copy belongs to the admin role that created it.
    run(admin(), QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(m_name, ownerUser()), {});

    m_owner = QStringLiteral("kv_test_owner_") + m_name;
    // Opened only now because a database's search_path applies to sessions started after it was
    // set. signIn() below works through this connection, so it has to be open first.
    QSqlDatabase own = addConnection(m_owner, m_name, ownerUser());
    if (!own.open())
        throw std::runtime_error(own.lastError().text().toStdString());

    QSqlDatabase db = addConnection({}, m_name);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0001"));
}

void TestDatabase::execAsServerAdmin(const QString& sql)
{
    run(admin(), sql, {});
}

QSqlDatabase TestDatabase::owner() const
{
    return QSqlDatabase::database(m_owner);
}

namespace {
// Records the operator (nobody when empty) for the backend of connection, through owner.
void recordSignIn(const QSqlDatabase& owner, const QSqlDatabase& connection, const QString& userId)
{
    // Only the connection itself can tell its backend's pid. An older row under that pid goes
    // first, whether from an earlier sign-in or from a finished backend whose pid was used again;
    // backend_start is copied along to tell such backends apart.
    QVariant pid;
    run(connection, QStringLiteral("SELECT pg_backend_pid()"), {}, &pid);
    run(owner, QStringLiteral("DELETE FROM kv_session WHERE pid = ?"), {pid});
    if (!userId.isEmpty())
        run(owner, QStringLiteral("INSERT INTO kv_session (pid, backend_start, userid) "
                                  "SELECT pid, backend_start, ? FROM pg_stat_activity WHERE pid = ?"),
            {userId, pid});
}
} // namespace

void TestDatabase::signIn(const QString& connectionName, const QString& userId) const
{
    // The reopen step below uses signInOn() instead of owner(), since a Qt connection may be used
    // only in the thread that created it.
    recordSignIn(owner(), QSqlDatabase::database(connectionName), userId);
    // a connection the program opens like this one (a background run, a regained connection)
    // is signed in as the same operator, as the program's login arranges
    Reconnect::setReopenStep(connectionName, [userId](const QSqlDatabase& c) {
        try {
            signInOn(c, userId);
            return true;
        } catch (const std::exception&) {
            // The step reports failure by its result, so the exception ends here.
            return false;
        }
    });
}

void TestDatabase::signInOn(const QSqlDatabase& connection, const QString& userId)
{
    // The thread id in the name keeps threads signing in at the same time from replacing each
    // other's connection in Qt's registry.
    const QString name = QStringLiteral("kv_signin_%1").arg(quintptr(QThread::currentThreadId()));
    {
        // The inner block ends the handle's life before removeDatabase(), which requires that no
        // handle to the connection is left.
        QSqlDatabase own = addConnection(name, connection.databaseName(), ownerUser());
        if (!own.open())
            throw std::runtime_error(own.lastError().text().toStdString());
        recordSignIn(own, connection, userId);
        own.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TestDatabase::~TestDatabase()
{
    Reconnect::setReopenStep(QLatin1String(QSqlDatabase::defaultConnection), {});
    // The owner's connection joins the list so that the loop closes and removes it too.
    m_connections << m_owner;
    for (const QString& c : std::as_const(m_connections)) {
        Reconnect::setReopenStep(c, {});
        // With false a connection that is already closed is not opened again just to be closed.
        QSqlDatabase::database(c, false).close();
        QSqlDatabase::removeDatabase(c);
    }
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    try {
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        run(admin(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name), {});
    } catch (const std::exception&) {
        // the cluster goes away at the end of the run anyway
    }
}

QSqlDatabase TestDatabase::open(const QString& connectionName)
{
    QSqlDatabase db = addConnection(connectionName, m_name);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    // Noted before signing in, so the destructor removes the connection even if signIn() throws.
    m_connections << connectionName;
    signIn(connectionName, QStringLiteral("0001"));
    return db;
}

void TestDatabase::exec(const QString& sql, const QVariantList& args) const
{
    run(owner(), sql, args);
}

void TestDatabase::execAsPosting(const QString& sql, const QVariantList& args) const
{
    // The calls to owner() all reach the same connection, so kv_posting_begin() and the statement
    // share this transaction.
    run(owner(), QStringLiteral("BEGIN"), {});
    try {
        run(owner(), QStringLiteral("SELECT kv_posting_begin()"), {});
        run(owner(), sql, args);
    } catch (...) {
        // Run directly, not through run(), so that a failing rollback cannot replace the exception
        // being passed on.
        QSqlQuery(owner()).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    run(owner(), QStringLiteral("COMMIT"), {});
}

QVariant TestDatabase::scalar(const QString& sql, const QVariantList& args) const
{
    QVariant v;
    run(owner(), sql, args, &v);
    return v;
}

bool TestDatabase::passwordMatches(const QString& userId, const QString& password) const
{
    return scalar(QStringLiteral("SELECT ok FROM check_user_password(?, ?)"), {userId, password}).toBool();
}

bool TestDatabase::reopenShared(const QString& host) const
{
    // Fetched without opening it, as the old host may be gone. The handle shares the registered
    // connection, so the new host holds for the whole program; it takes effect at the next open,
    // hence the close first.
    QSqlDatabase c = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    c.close();
    c.setHostName(host);
    if (!c.open())
        return false;
    // The new session has another backend, for which the earlier sign-in does not count.
    signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0001"));
    return true;
}
