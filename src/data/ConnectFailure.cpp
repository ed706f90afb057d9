/*
 * Turns a failed connection attempt into one Chinese message for the user. Each test accepts
 * either the SQLSTATE or known phrases in the error text, and the first that fits decides. When
 * none fits, the text after its last "failed:" is searched for a reason to show, and a general
 * message is the last resort.
 */
#include "data/ConnectFailure.h"

#include "data/SqlError.h"

#include <QStringList>
#include <initializer_list>

namespace {
// A connection's failure comes without the server's code: libpq gives only its text (the
// server's message after "FATAL:", or its own words when no server answered).
bool mentions(const QString& text, std::initializer_list<const char*> phrases)
{
    for (const char* p : phrases)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}
} // namespace

namespace ConnectFailure {
QString text(const QSqlError& e, const QString& database)
{
    // e.text() joins the driver's words to the database's, so it serves only when the database
    // part is empty.
    const QString said = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    const QString code = e.nativeErrorCode();
    if (code == QLatin1String("53300")
        || mentions(said, {"too many connections", "too many clients", "remaining connection slots are reserved"}))
        return QStringLiteral("数据库服务器的连接数已经达到上限，暂时不能再建立新的连接。请稍后再试；"
                              "如果经常这样，请服务器管理员检查允许的连接数。");
    // Both phrases are needed: 'role "x" does not exist' lacks the first and goes on to the login
    // test, while 'permission denied for database "x"' lacks the second and goes on to the access
    // test.
    if (code == QLatin1String("3D000") || (mentions(said, {"database \""}) && mentions(said, {"does not exist"})))
        return database.isEmpty() ? QStringLiteral("数据库服务器上没有要连接的帐套数据库。")
                                  : QStringLiteral("数据库服务器上没有帐套数据库“%1”。").arg(database);
    if (code.startsWith(QLatin1String("28"))
        || mentions(said, {"password authentication failed", "authentication failed", "no pg_hba.conf entry",
                           "no password supplied", "is not permitted to log in", "role \""}))
        return QStringLiteral("数据库服务器拒绝了登录：用户名或密码不正确，或这台计算机没有获准连接。");
    if (code == QLatin1String("42501") || code == QLatin1String("55000")
        || mentions(said, {"permission denied for database", "CONNECT privilege", "not currently accepting connections"}))
        return database.isEmpty() ? QStringLiteral("这个帐套数据库现在不允许连接，请与服务器管理员联系。")
                                  : QStringLiteral("帐套数据库“%1”现在不允许连接，请与服务器管理员联系。").arg(database);
    // The prefix takes in 57P01 to 57P03: shutdown, crash and not yet ready.
    if (code.startsWith(QLatin1String("57P"))
        || mentions(said, {"starting up", "shutting down", "in recovery mode", "not yet accepting connections",
                           "is not accepting connections"}))
        return QStringLiteral("数据库服务器正在启动、关闭或恢复，暂时不能连接。请稍后再试。");
    // the server's own words where it gave them in Chinese
    if (const QString reason = SqlError::reasonFor(said.section(QStringLiteral("failed:"), -1)); !reason.isEmpty())
        return QStringLiteral("无法连接数据库服务器：") + reason;
    // Reached by whatever text no test above recognised, not just by an unreachable server.
    return QStringLiteral("无法连接数据库服务器：服务器没有启动，或网络不通。请检查网络和服务器设置。");
}
} // namespace ConnectFailure
