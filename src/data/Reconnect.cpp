#include "data/Reconnect.h"

#include "data/Dataset.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "data/Transaction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace Reconnect {

namespace {
QHash<QString, std::function<void(const QSqlDatabase&)>>& reopenSteps()
{
    static QHash<QString, std::function<void(const QSqlDatabase&)>> steps;
    return steps;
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

void setReopenStep(const QString& connectionName, std::function<void(const QSqlDatabase&)> step)
{
    if (step)
        reopenSteps().insert(connectionName, std::move(step));
    else
        reopenSteps().remove(connectionName);
}

void signInLike(const QString& connectionName, const QSqlDatabase& db)
{
    if (const auto step = reopenSteps().value(connectionName))
        step(db);
}

bool regain(const QSqlDatabase& db)
{
    QSqlDatabase d = db;
    {
        WaitScope wait(QStringLiteral("与数据库服务器的连接已中断，正在重新连接，请稍候......"));
        Tx::rollback(d);   // whatever was open went with the old connection
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                QThread::msleep(1000);
            d.close();
            if (d.open() && !isLost(d)) {
                // signed in again first: the lists re-read as the same operator
                if (const auto step = reopenSteps().value(d.connectionName()))
                    step(d);
                Dataset::reopenUnchanged(d);
                return true;
            }
        }
    }
    const QString server = d.hostName().isEmpty() ? QStringLiteral("本机") : d.hostName();
    TAccessDialog::WarningBox(QStringLiteral("无法连接数据库服务器“%1”（帐套“%2”），请检查网络和服务器后再试；窗口中的修改仍然保留。")
                                  .arg(server, d.databaseName()));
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
