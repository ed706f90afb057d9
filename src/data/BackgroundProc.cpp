#include "data/BackgroundProc.h"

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
ProcResult runOnOwnConnection(const QString& connection, const QString& name, const QVariantList& args,
                              int timeoutSeconds)
{
    ProcResult r;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), connection);
        if (!db.open()) {
            r.error = db.lastError().text();
            r.sqlState = db.lastError().nativeErrorCode();
        } else if (!Reconnect::signInLike(QLatin1String(QSqlDatabase::defaultConnection), db)) {
            // the session must know who runs it, as the shared one does: unsigned, it is not used
            r.error = QStringLiteral("无法以当前操作员的身份登录数据库服务器，没有执行。请稍后再试，或退出系统后重新登录。");
            db.close();
        } else {
            QSqlQuery limit(db);
            if (timeoutSeconds > 0
                && !limit.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(timeoutSeconds) * 1000))) {
                r.error = limit.lastError().text();
            } else {
                r = callProc(name, args, db);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return r;
}
} // namespace

ProcResult callProcInBackground(const QString& name, const QVariantList& args, const QString& waitText,
                                int timeoutSeconds)
{
    const QString connection = QStringLiteral("kv_background_%1").arg(g_runs.fetchAndAddRelaxed(1));
    auto result = std::make_shared<ProcResult>();
    std::unique_ptr<QThread> worker(QThread::create(
        [=] { *result = runOnOwnConnection(connection, name, args, timeoutSeconds); }));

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
    worker->wait();
    return *result;
}
