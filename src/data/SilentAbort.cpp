#include "data/SilentAbort.h"

#include "data/DatasetError.h"
#include "data/SqlError.h"
#include "data/Reconnect.h"
#include "data/TAccessDialog.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QThread>

namespace {
// A statement that failed because the server went away (a restart, an ended session): the
// shared connection is regained, so that the next try works, and the user reads that in
// Chinese, not the driver's words. A failure the server answered is shown as it is.
void tellFailure(const QString& text, const QString& sqlState = {})
{
    // the driver may have closed the connection on the server's word that it ended it
    const bool endedByServer = sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("57P0"));
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && QSqlDatabase::contains()) {
        const QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        if (db.isValid() && (db.isOpen() ? Reconnect::isLost(db) : endedByServer)) {
            if (Reconnect::regain(db))
                TAccessDialog::WarningBox(QStringLiteral("与数据库服务器的连接中断，现已重新连接，请再试一次。"));
            return;   // else regain has told the user
        }
    }
    TAccessDialog::ErrorBox(text);
}
} // namespace

bool runGuarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const SilentAbort&) {
    } catch (const DatasetError& e) {
        tellFailure(e.text());
    } catch (const SqlError& e) {
        tellFailure(e.text(), e.sqlState());
    } catch (const std::exception& e) {
        TAccessDialog::ErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        TAccessDialog::ErrorBox(QStringLiteral("应用程序异常错误！"));
    }
    return false;
}
