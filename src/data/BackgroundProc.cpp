/*
 * Runs work on a worker thread with its own clone of the default connection, while the calling
 * thread spins a local event loop that keeps the wait text current. The worker opens the clone,
 * signs it in, sets the optional time limit, runs the work and removes the connection. Results
 * come back through shared objects, read only after the worker has ended.
 */
#include "data/BackgroundProc.h"

#include "data/ConnectFailure.h"
#include "data/Reconnect.h"
#include "data/Tdlgbox.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {
QAtomicInteger<int> g_runs;

// The whole run inside the worker: the connection lives and dies in this thread.
bool runOnOwnConnection(const QString& connection, const std::function<void(const QSqlDatabase&)>& work,
                        int timeoutSeconds, ProcResult* failure)
{
    bool ran = false;
    {
        // The inner block ends the life of db and of the query on it before removeDatabase, which
        // needs the connection no longer in use.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), connection);
        if (!db.open()) {
            failure->error = ConnectFailure::text(db.lastError(), db.databaseName());
            failure->sqlState = db.lastError().nativeErrorCode();
        } else if (!Reconnect::signInLike(QLatin1String(QSqlDatabase::defaultConnection), db)) {
            // the session must know who runs it, as the shared one does: unsigned, it is not used
            failure->error = QStringLiteral("无法以当前操作员的身份登录数据库服务器，没有执行。请稍后再试，或退出系统后重新登录。");
            db.close();
        } else {
            QSqlQuery limit(db);
            // The setting is in milliseconds: 90 seconds become 90000, and the 64-bit product
            // keeps large values from overflowing. Zero or less leaves the session's limit as it
            // is.
            if (timeoutSeconds > 0
                && !limit.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(timeoutSeconds) * 1000))) {
                failure->error = limit.lastError().text();
            } else {
                work(db);
                ran = true;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ran;
}
} // namespace

bool runInBackground(const std::function<void(const QSqlDatabase&)>& work, const QString& waitText, int timeoutSeconds,
                     ProcResult* failure)
{
    // Each run draws a new number, so overlapping runs get different connection names.
    const QString connection = QStringLiteral("kv_background_%1").arg(g_runs.fetchAndAddRelaxed(1));
    auto ran = std::make_shared<bool>(false);
    auto failed = std::make_shared<ProcResult>();
    std::unique_ptr<QThread> worker(QThread::create(
        [=] { *ran = runOnOwnConnection(connection, work, timeoutSeconds, failed.get()); }));

    WaitScope wait(waitText, true);
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        wait.setText(QStringLiteral("%1（已用时 %2 秒）").arg(waitText).arg(clock.elapsed() / 1000));
    });
    tick.start(1000);
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished is emitted just before the thread ends; wait() sees it out, so the flag and failure
    // can be read and the QThread destroyed.
    worker->wait();
    if (!*ran && failure)
        *failure = *failed;
    return *ran;
}

ProcResult callProcInBackground(const QString& name, const QVariantList& args, const QString& waitText,
                                int timeoutSeconds)
{
    auto result = std::make_shared<ProcResult>();
    ProcResult failure;
    // True says only that the work ran; how the procedure itself fared is in *result.
    if (!runInBackground([=](const QSqlDatabase& db) { *result = callProc(name, args, db); }, waitText, timeoutSeconds,
                         &failure))
        return failure;
    return *result;
}
