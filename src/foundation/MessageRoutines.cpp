#include "foundation/MessageRoutines.h"

#include "data/TGlobal.h"
#include "foundation/ProgramInfo.h"
#include "foundation/TSystemInfo.h"
#include "platform/AppInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringConverter>

QString GetMessageText(int no)
{
    const QChar cr(13);
    switch (no) {
    case 0: return QStringLiteral("非法登录。系统终止！");
    case 1:
        return QStringLiteral("连接服务器的数据库失败。") + cr + QStringLiteral("请检查网络连接或数据库连接配置！") + cr
             + QStringLiteral("系统终止！");
    case 2: return QStringLiteral("打开表出错！");
    case 3: return QStringLiteral("建立MDI窗体出错！");
    case 4: return QStringLiteral("程序内部错误！数据源为空！");
    case 5: return QStringLiteral("数据保存出错！");
    case 6: return QStringLiteral("用户名或密码错误！");
    case 7: return QStringLiteral("程序内部错误。请终止程序重新运行。");
    case 8:
        return QStringLiteral("该帐号用户已经登录，不允许使用同一帐号多次登录。") + cr + QStringLiteral("请与系统管理员联系。");
    case 9: return QStringLiteral("建立数据连接失败!");
    case 11: return QStringLiteral("供应商和上级类别不能相同!");
    case 12: return QStringLiteral("请重新输入上级编号!");
    case 20: return QStringLiteral("建立参数文件");
    case 21: return QStringLiteral("检查数据连接设置...");
    case 22: return QStringLiteral("建立窗体...");
    case 23: return QStringLiteral("开始登录...");
    case 24: return QStringLiteral("建立数据窗体...");
    case 25: return QStringLiteral("请先保存当前数据, 再进行其它操作!");
    case 26: return QStringLiteral("数据库发生并发, 编号已被占用, 是否重试?");
    default: return QStringLiteral("未知的信息号！");
    }
}

QString GetInfoByKey(const QString& key)
{
    if (key == QLatin1String("AppName"))
        return AppInfo::title();
    if (key == QLatin1String("MemInfo"))
        return QStringLiteral("Window 物理内存为 128 MB");
    if (key == QLatin1String("MachineName"))
        return TGlobal::ComputerName();
    if (key == QLatin1String("LoginUserName"))
        return SysInfo.UserName;
    return {};
}

namespace {
// Date and time as the log writes them; the time is left out at exactly midnight.
QString logStamp(const QDateTime& now)
{
    QString s = QLocale::system().toString(now.date(), QLocale::ShortFormat);
    if (now.time() != QTime(0, 0))
        s += QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm:ss"));
    return s;
}

// The log is kept in GB18030 (a superset of GBK), so files of the older program stay readable.
const char* kLogEncoding = "GB18030";

} // namespace

void WriteErrorLog(const QString& message)
{
    try {
        const QString name = ErrorLogFileName();
        const QChar cr(13);
        const QDateTime now = QDateTime::currentDateTime();
        // A log at its limit becomes the one older copy (replacing the one before) and a new
        // log begins; entries are only ever appended, never read back.
        QFileInfo info(name);
        if (info.isFile() && info.size() >= ErrorLogLimit()) {
            QFile::remove(ErrorLogOldFileName());
            QFile::rename(name, ErrorLogOldFileName());
            info.refresh();
        }
        QString text;
        if (!info.exists())
            text = QStringLiteral("系统异常记录") + cr + cr + QStringLiteral("开始于") + logStamp(now) + cr
                 + QString(19, QLatin1Char('=')) + QStringLiteral("\r\n");
        text += logStamp(now) + QStringLiteral(" 系统：") + GetInfoByKey(QStringLiteral("AppName"))
              + QStringLiteral(" 登录用户：") + GetInfoByKey(QStringLiteral("LoginUserName")) + cr + QStringLiteral("错误信息:")
              + message + QStringLiteral("\r\n\r\n");
        QFile out(name);
        if (!out.open(QIODevice::ReadWrite | QIODevice::Append))
            return;
        // an entry always starts on a line of its own
        if (out.size() > 0 && out.seek(out.size() - 1)) {
            char last = 0;
            if (out.getChar(&last) && last != '\n' && last != '\r')
                text.prepend(QStringLiteral("\r\n"));
        }
        QStringEncoder encode(kLogEncoding);
        out.write(encode(text));
    } catch (...) {
        // The log never interrupts the caller.
    }
}

QString AddBackslash(const QString& path)
{
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

QString GetAppDir()
{
    return AddBackslash(AppInfo::programDir());
}

QString GetFileVersion(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isReadable())
        return QStringLiteral("-1");
    // Only the program file carries version information on this platform.
    if (info.canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return GetAppVersion();
    return {};
}
