// The administrative commands the main window does itself: backup and restore of the account
// set, the system data rebuild, undoing the start of the books and the web site.
#include "foundation/TFrmMain.h"

#include "data/Reconnect.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "foundation/DatabaseArchive.h"
#include "foundation/OwnerSignIn.h"
#include "platform/AppInfo.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {
const QString kHint = QStringLiteral("提示");

void hintBox(const QString& text)
{
    TAccessDialog::show({.caption = kHint, .text = text, .icon = QMessageBox::Information});
}

// Where backups are written and looked for: the user's documents, never the program folder.
QString archiveFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return folder;
}

// The archive file through the program's file dialog; empty when cancelled.
QString chooseArchive(QWidget* parent, bool save, const QString& proposed = {})
{
    QFileDialog dlg(parent, save ? QStringLiteral("备份数据库") : QStringLiteral("恢复数据库"), archiveFolder());
    dlg.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dlg.setNameFilter(QStringLiteral("*.zt (*.zt)"));
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("zt"));
        // The replacement question is the program's own.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        dlg.selectFile(proposed);
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}
} // namespace

bool TFrmMain::runAdminCommand(const QString& item)
{
    if (item == QLatin1String("N37"))
        BackupDatabase();
    else if (item == QLatin1String("N70"))
        RestoreDatabase();
    else if (item == QLatin1String("N19"))
        RebuildSystemData();
    else if (item == QLatin1String("N82") || item == QLatin1String("N208"))
        UndoFinanceStart();
    else if (item == QLatin1String("N38"))
        QDesktopServices::openUrl(QUrl(QSettings().value(QStringLiteral("Program/WebSite"), QStringLiteral("https://www.kelvora.example")).toString()));
    else
        return false;
    return true;
}

bool TFrmMain::CloseDataWindows()
{
    // the child windows but the map, and the run dialogs (never this window or a box shown)
    const auto open = [this] {
        QList<QWidget*> out;
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (!sub->widget() || sub->widget()->objectName() != QLatin1String("FrmJieMian"))
                out << sub;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && !w->isModal() && w->windowType() == Qt::Window)
                out << w;
        return out;
    };
    for (QWidget* w : open())
        w->close();
    return open().isEmpty();
}

void TFrmMain::BackupDatabase()
{
    if (!TAccessDialog::AskOkCancel(QStringLiteral("在备份数据库之前请关闭所有的子窗！是否继续？"), kHint)
        || !CloseDataWindows())
        return;
    const QString name = Reconnect::connection().databaseName();
    const QString file = chooseArchive(this, true, name + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".zt"));
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file)
        && TAccessDialog::show({.caption = AppInfo::title(), .text = file + QStringLiteral("已经存在\r确认要替换吗？"),
                                .icon = QMessageBox::Information, .buttons = QMessageBox::Yes | QMessageBox::No,
                                .defaultButton = QMessageBox::No, .escapeButton = QMessageBox::No})
               != QMessageBox::Yes)
        return;
    std::unique_ptr<OwnerSignIn> owner = OwnerSignIn::ask();
    if (!owner)
        return;
    QString error;
    if (!DatabaseArchive::backup(*owner, file, &error)) {
        TAccessDialog::PlainBox(QStringLiteral("操作失败\n") + error);
        return;
    }
    hintBox(QStringLiteral("备份完成。"));
}

void TFrmMain::RestoreDatabase()
{
    // no window may stay on the data the restore replaces
    if (!TAccessDialog::AskOkCancel(QStringLiteral("在恢复数据库之前请关闭所有的子窗！是否继续？"), kHint)
        || !CloseDataWindows())
        return;
    if (DatabaseArchive::otherSessions(Reconnect::connection()) > 0) {
        hintBox(QStringLiteral("数据库正在使用中，造成数据恢复失败。可能是由于其他用户没有退出，请确认推出然后重试！"));
        return;
    }
    const QString file = chooseArchive(this, false);
    if (file.isEmpty())
        return;
    // what the restore does to the data in use, said before it is done
    if (!TAccessDialog::AskYesNo(QStringLiteral("恢复将用备份文件“%1”中的数据替换帐套“%2”中现有的全部数据，"
                                                 "备份以后录入的单据和资料都将丢失，并且不能撤销。确定要恢复吗？")
                                     .arg(QDir::toNativeSeparators(file), Reconnect::connection().databaseName())))
        return;
    std::unique_ptr<OwnerSignIn> owner = OwnerSignIn::ask();
    if (!owner)
        return;
    QString error;
    if (!DatabaseArchive::restore(*owner, file, &error)) {
        TAccessDialog::PlainBox(QStringLiteral("恢复失败！\n") + error);
        return;
    }
    owner.reset();
    // the box belongs to this window, in front of it: the wait window that went may have left
    // no window active, and a box behind the main window leaves the program looking frozen
    activateWindow();
    hintBox(QStringLiteral("恢复完成。并退出！"));
    // the program ends: its login values and caches belong to the replaced database
    m_endWithoutAsking = true;
    close();
}

void TFrmMain::RebuildSystemData()
{
    if (!TAccessDialog::AskYesNo(QStringLiteral("确定要删除系统中所有的单据和帐目吗？")))
        return;
    std::unique_ptr<OwnerSignIn> owner = OwnerSignIn::ask();
    if (!owner)
        return;
    const ServerActionResult r = runServerAction({.what = QStringLiteral("系统数据重建"),
                                                  .proc = QStringLiteral("sys_data_rebuild"),
                                                  .waitText = QStringLiteral("正在进行系统数据重建，请稍候......")},
                                                 owner->db());
    if (r.outcome == ServerActionResult::Refused)
        throw SqlError(r.refusal().isEmpty() ? QStringLiteral("系统数据重建没有完成，请稍后再试。") : r.refusal());
    if (r.answered())
        TAccessDialog::InfoBox(QStringLiteral("系统数据重建完毕"));
}

void TFrmMain::UndoFinanceStart()
{
    // the operator's right is the server's to check, as for starting the books; refused in its
    // answer (a voucher booked, a row another workstation holds): rolled back
    const ServerActionResult a = runServerAction(
        {.what = QStringLiteral("反启用财务帐套"),
         .proc = QStringLiteral("CW_Data_START_DEL"),
         .refusalIn = refusedOnZero(QStringLiteral("issuccess"), QStringLiteral("已经有凭证登帐，不能反启用帐套！"))});
    if (a.done()) {
        if (a.answered())
            TAccessDialog::InfoBox(QStringLiteral("反启用帐套成功"));
        return;   // a lost answer found done: told
    }
    if (a.outcome != ServerActionResult::Refused)
        return;   // a lost answer: told
    const ProcResult& r = a.answer;
    if (r.hasRow()) {
        TAccessDialog::InfoBox(r.error);   // the reason its answer gave
        return;
    }
    // the server's refusal in the program's words, never its own text
    TAccessDialog::WarningBox(r.sqlState == QLatin1String("42501") ? QStringLiteral("尚未登录，不能修改数据，请先登录")
                                                                    : QStringLiteral("反启用财务帐套失败！"));
}
