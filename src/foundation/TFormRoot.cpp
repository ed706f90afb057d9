/*
 * Ties a child window's life to the main window's bar and to the user's rights. Construction adds
 * the bar item and destruction removes it, showing applies the rights through FormShow(), and
 * closing passes through the question about unsaved edits.
 */
#include "foundation/TFormRoot.h"

#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/BillTexts.h"
#include "foundation/TFrmMain.h"
#include "foundation/TWindowBar.h"
#include "foundation/TZentakADOSecurity.h"

#include <QCloseEvent>
#include <QShowEvent>

TFormRoot::TFormRoot(const WindowServices& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    if (FrmMain)
        FrmMain->WindowBar()->AddItem(this);
}

TFormRoot::~TFormRoot()
{
    // The derived part is already destroyed here, so virtual calls made on this window during
    // removal reach only the base versions.
    if (FrmMain)
        FrmMain->WindowBar()->RemoveItem(this);
}

void TFormRoot::FormActivate()
{
    if (FrmMain)
        FrmMain->WindowBar()->SelectItem(this);
}

void TFormRoot::FormShow()
{
    if (security())
        security()->ApplySecurity(this);
}

void TFormRoot::requireRight(const QStringList& components) const
{
    if (!security())
        return;
    // Rights are looked up by object name, so a derived window must have set its name before this
    // is called.
    const QSet<QString> denied = security()->DeniedComponents(objectName());
    for (const QString& c : components)
        if (denied.contains(c)) {
            TAccessDialog::WarningBox(BillTexts::noRight());
            Abort();
        }
}

void TFormRoot::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, such as restoring a minimised window, and do
    // not apply the rights again.
    if (!e->spontaneous())
        FormShow();
}

void TFormRoot::closeEvent(QCloseEvent* e)
{
    if (HasUnsavedEdits()) {
        switch (TAccessDialog::AskYesNoCancel(QStringLiteral("当前数据资料已被修改，是否需要保存？"))) {
        case 0:  // Yes: save; a failed save keeps the window and its edits
            if (!SaveUnsavedEdits()) {
                e->ignore();
                return;
            }
            break;
        case 1:  // No: the edits are dropped with the window
            break;
        default:
            e->ignore();
            return;
        }
    }
    e->accept();
}
