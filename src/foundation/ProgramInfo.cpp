/*
 * Derives the version and build texts from the running program's own version string and file time.
 */
#include "foundation/ProgramInfo.h"

#include "platform/AppInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

QString GetAppVersion()
{
    QStringList parts = AppInfo::version().split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(QLatin1Char('.'));
}

QString GetBuildStamp()
{
    const QDateTime modified = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    return QStringLiteral(" [") + modified.toString(QStringLiteral("yyyyMMddHH:mm")) + QStringLiteral("]");
}
