/*
 * Hands a help file to the desktop, checking first that it exists so that the two failures get
 * different warnings.
 */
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
        TAccessDialog::WarningBox(QStringLiteral("帮助文件没有安装。"));
        return false;
    }
    // A local file URL keeps a drive letter from being read as a scheme.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        TAccessDialog::WarningBox(QStringLiteral("无法打开帮助文件。"));
        return false;
    }
    return true;
}
