#include "data/Reconnect.h"

#include "data/Dataset.h"
#include "data/PgRowReader.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "data/Transaction.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <libpq-fe.h>

namespace Reconnect {

namespace {
QHash<QString, SignIn>& reopenSteps()
{
    static QHash<QString, SignIn> steps;
    return steps;
}

// While a connection is being regained (its wait window and warning show), nothing asks for
// another regain: a list painted meanwhile reads what it can.
bool g_regaining = false;
// While a sign-in step runs on this thread: its own statements pass unchecked.
thread_local bool t_signingIn = false;

// The server session each connection was last signed in on (its backend's process id).
QHash<QString, int>& signedSessions()
{
    static QHash<QString, int> sessions;
    return sessions;
}

int sessionOf(const QSqlDatabase& db)
{
    PGconn* conn = pgConnection(db);
    return conn ? PQbackendPID(conn) : 0;
}

void warnSignInFailed()
{
    TAccessDialog::WarningBox(QStringLiteral("与数据库服务器的连接已经恢复，但无法以当前操作员的身份重新登录（密码可能已被修改，"
                                             "或登录暂时被拒绝），这个连接没有使用；窗口中的修改仍然保留。请稍后再试，"
                                             "或退出系统后重新登录。"));
}
} // namespace

bool isTransient(const QString& sqlState)
{
    return sqlState == QLatin1String("40P01") || sqlState == QLatin1String("40001");
}

void pauseBeforeRepeat(int attempt)
{
    QThread::msleep(20 + 40 * attempt);
}

bool isLost(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return true;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT 1")))
        return false;
    // an aborted transaction of ours still has its connection
    return q.lastError().nativeErrorCode() != QLatin1String("25P02");
}

void setReopenStep(const QString& connectionName, SignIn step)
{
    if (!step) {
        reopenSteps().remove(connectionName);
        signedSessions().remove(connectionName);
        return;
    }
    reopenSteps().insert(connectionName, std::move(step));
    // set by whoever has just signed the connection in: its present session counts as signed
    if (QSqlDatabase::contains(connectionName))
        markSignedIn(QSqlDatabase::database(connectionName, false));
}

bool signInLike(const QString& connectionName, const QSqlDatabase& db)
{
    const SignIn step = reopenSteps().value(connectionName);
    if (!step)
        return true;
    const QScopedValueRollback signing(t_signingIn, true);
    const bool ok = step(db);
    if (ok && db.connectionName() == connectionName)
        markSignedIn(db);
    return ok;
}

void markSignedIn(const QSqlDatabase& db)
{
    signedSessions().insert(db.connectionName(), sessionOf(db));
}

bool ready(const QSqlDatabase& db)
{
    if (!db.isValid())
        return false;
    if (t_signingIn)
        return true;
    const QString name = db.connectionName();
    const bool hasStep = reopenSteps().contains(name);
    if (db.isOpen()) {
        // A session whose last statement found it broken (the server crashed or dropped it)
        // answers nothing more: regained before anything else is sent, rather than failing
        // every statement after the first. Inside a transaction its owner settles the loss.
        if (PGconn* conn = pgConnection(db); conn && PQstatus(conn) == CONNECTION_BAD && !Tx::active(db))
            return !g_regaining && regain(db);
        if (!hasStep || sessionOf(db) == signedSessions().value(name, -1))
            return true;
        // a session nobody signed in on: the driver opened it anew by itself
        if (Tx::active(db))
            return true;   // the transaction's owner finds out
        if (signInLike(name, db))
            return true;
        QSqlDatabase(db).close();
        if (!g_regaining)
            warnSignInFailed();
        return false;
    }
    if (g_regaining || Tx::active(db))
        return false;
    return regain(db);
}

QSqlDatabase connection(const QString& connectionName)
{
    const QString name = connectionName.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : connectionName;
    // never QSqlDatabase::database(name) with its implicit open: that session would have no
    // operator, and every change on it would be refused
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isValid() && !g_regaining && !Tx::active(db) && !ready(db))
        Abort();
    return db;
}

bool reopen(const QSqlDatabase& db, bool* signInFailed)
{
    if (signInFailed)
        *signInFailed = false;
    QSqlDatabase d = db;
    if (Tx::active(d))
        Tx::rollback(d);   // whatever was open went with the old connection
    d.close();
    if (!d.open() || isLost(d))
        return false;
    if (signInLike(d.connectionName(), d))
        return true;
    if (signInFailed)
        *signInFailed = !isLost(d);
    d.close();
    return false;
}

bool regain(const QSqlDatabase& db, const QString& whenUnreachable)
{
    if (g_regaining)
        return false;
    const QScopedValueRollback busy(g_regaining, true);
    QSqlDatabase d = db;
    bool signInFailed = false;
    {
        WaitScope wait(QStringLiteral("与数据库服务器的连接已中断，正在重新连接，请稍候......"));
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                QThread::msleep(1000);
            if (reopen(d, &signInFailed)) {
                // signed in again first: the lists re-read as the same operator
                Dataset::reopenUnchanged(d);
                return true;
            }
            if (signInFailed)
                break;   // the server refused the operator: once more would not change that
        }
    }
    if (signInFailed) {
        warnSignInFailed();
        return false;
    }
    const QString server = d.hostName().isEmpty() ? QStringLiteral("本机") : d.hostName();
    TAccessDialog::WarningBox(QStringLiteral("无法连接数据库服务器“%1”（帐套“%2”），").arg(server, d.databaseName())
                              + (whenUnreachable.isEmpty() ? QStringLiteral("请检查网络和服务器后再试；窗口中的修改仍然保留。")
                                                           : whenUnreachable));
    return false;
}

bool regainIfLost(const QSqlDatabase& db)
{
    if (!isLost(db))
        return false;
    regain(db);
    return true;
}

} // namespace Reconnect
