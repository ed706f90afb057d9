// The bill engine: function windows opened by name and the find dialogs.
#include "billengine/TDBOperation.h"

#include "billengine/BillEngineTexts.h"
#include "billengine/FindBillDialog.h"
#include "billengine/WindowFactory.h"
#include "data/TAccessDialog.h"
#include "data/TGlobal.h"

#include <QWidget>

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
    // One window per name: the open one is asked to close; when it refuses (the user kept
    // its edits) it stays the one window of that name and no second one opens.
    if (host)
        if (QWidget* open = host->findChild(name); open && !host->closeChild(open)) {
            open->activateWindow();
            open->setFocus();
            return nullptr;
        }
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

bool TDBOperation::FindBill() { return runFind(false); }
bool TDBOperation::FindBillSFK() { return runFind(true); }

bool TDBOperation::runFind(bool receiptsPaymentsInvoices)
{
    FindBillResult found;
    const bool confirmed = receiptsPaymentsInvoices
                               ? ::FindBillSFK(MasterTableName, DetailTableName, found, connection())
                               : ::FindBill(MasterTableName, DetailTableName, found, connection());
    if (!confirmed)
        return false;
    qryMasterSQLFIND = found.master.sql;
    qryMasterFINDParams = found.master.params;
    qryDetailSQLFIND = found.detailSql;
    return true;
}
