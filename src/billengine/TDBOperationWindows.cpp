// The bill engine: function windows opened by name and the find dialogs.
#include "billengine/TDBOperation.h"

#include "billengine/BillEngineTexts.h"
#include "billengine/WindowFactory.h"
#include "data/ServerProc.h"
#include "data/TAccessDialog.h"
#include "data/TGlobal.h"

#include <QWidget>

namespace {
TDBOperation::FindDialog& findDialog()
{
    static TDBOperation::FindDialog fn;
    return fn;
}
} // namespace

QWidget* TDBOperation::OpenFormByName(const QString& name, const QString& billId, int mode)
{
    if (!WindowFactory::contains(name)) {
        TAccessDialog::WarningBox(BillTexts::notAvailable());
        return nullptr;
    }
    // The window shows this bill when it is created: a key it binds, never SQL text.
    if (mode == 1)
        Global().SetOpenBill(billId);
    else
        Global().ClearOpenBill();
    MdiHost* host = fcButtonGroupMain;
    // One window per name: the open one is asked to close (it may refuse and stay).
    if (host)
        if (QWidget* open = host->findChild(name))
            host->closeChild(open);
    QWidget* w = WindowFactory::create(name);
    if (!w)
        return nullptr;
    if (host) {
        host->showChild(w);
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->showMaximized();
    }
    SetChildCaption(w, w->windowTitle());
    return w;
}

QWidget* TDBOperation::OpenThreeTableFormByName(const QString& name, const QString& billId, int mode)
{
    // the window binds its fee lines to the same bill key
    return OpenFormByName(name, billId, mode);
}

void TDBOperation::SetChildCaption(QWidget* form, const QString& caption)
{
    if (!form)
        return;
    if (fcButtonGroupMain)
        fcButtonGroupMain->setChildCaption(form, caption);
    else
        form->setWindowTitle(caption);
}

void TDBOperation::setFindDialog(FindDialog dialog)
{
    findDialog() = std::move(dialog);
}

bool TDBOperation::FindBill() { return runFind(fkBill); }
bool TDBOperation::FindBillSFK() { return runFind(fkReceiptPaymentInvoice); }

bool TDBOperation::runFind(TFindKind kind)
{
    if (!findDialog() || !findDialog()(*this, kind))
        return false;
    if (isSqlIdentifier(DetailTableName))
        qryDetailSQLFIND = QStringLiteral(" select * from  ") + DetailTableName
                           + QStringLiteral(" where BILLID=:BILLID ORDER BY ITEMNO");
    return true;
}
