// The bill engine: function windows opened by name and the find dialogs.
#include "billengine/TDBOperation.h"

#include "billengine/LostSave.h"

#include "billengine/FindBillDialog.h"
#include "foundation/WindowFactory.h"

QWidget* TDBOperation::OpenFormByName(const QString& name, const QString& billId, int mode)
{
    // The bill key goes along only in mode 1; any other mode opens the window with an empty key.
    return WindowFactory::open(fcButtonGroupMain, name, {.billId = mode == 1 ? billId : QString()});
}

QWidget* TDBOperation::OpenThreeTableFormByName(const QString& name, const QString& billId, int mode)
{
    // the window binds its fee lines to the same bill key
    return OpenFormByName(name, billId, mode);
}

void TDBOperation::SetChildCaption(QWidget* form, const QString& caption)
{
    WindowFactory::setCaption(fcButtonGroupMain, form, caption);
}

bool TDBOperation::FindBill() { return runFind(false); }
bool TDBOperation::FindBillSFK() { return runFind(true); }

// Settles a lost save first, then asks for the search. A cancelled dialog returns before the
// assignments, so the previous search stays in force.
bool TDBOperation::runFind(bool receiptsPaymentsInvoices)
{
    SettleLostSave(*this);
    FindBillResult found;
    // The :: picks the free functions; without it the members of the same names would be found.
    const bool confirmed = receiptsPaymentsInvoices
                               ? ::FindBillSFK(MasterTableName, DetailTableName, found, connection())
                               : ::FindBill(MasterTableName, DetailTableName, found, connection());
    if (!confirmed)
        return false;
    qryMasterSQLFIND = found.master.sql;
    qryMasterFINDParams = found.master.params;
    // LinesSql replaces the found lines query only when both are non-empty; an empty detailSql
    // stays empty.
    qryDetailSQLFIND = LinesSql.isEmpty() || found.detailSql.isEmpty() ? found.detailSql : LinesSql;
    return true;
}
