#include "foundation/HelpFiles.h"

#include "data/TAccessDialog.h"
#include "platform/AppInfo.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool OpenHelpFile(const QString& fileName)
{
    const QString path = QDir(AppInfo::programDir()).filePath(fileName);
    if (!QFileInfo::exists(path)) {
        TAccessDialog::WarningBox(QStringLiteral("找不到帮助文件：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        TAccessDialog::WarningBox(QStringLiteral("无法打开帮助文件：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}
