/*
 * Supplies the program's title and version and works out its two folders, each from an environment
 * variable first and from Qt's own answer otherwise; the folders are worked out again on each
 * call.
 */
#include "platform/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace AppInfo {

QString title()
{
    return QStringLiteral("【岚舟冷库管理系统-标准版】");
}

QString programDir()
{
    const QByteArray env = qgetenv("KELVORA_PROGRAM_DIR");
    // A variable that is set but empty counts as unset.
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    return QCoreApplication::applicationDirPath();
}

QString dataDir()
{
    const QByteArray env = qgetenv("KELVORA_DATA_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share");
    return dir + QStringLiteral("/kelvora");
}

QString version()
{
    return QStringLiteral(KELVORA_VERSION);
}

} // namespace AppInfo
