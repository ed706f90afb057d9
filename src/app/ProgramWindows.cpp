/*
 * Fills the window registry by calling each module's registration function in turn, which must
 * happen before a window is opened by name.
 */
#include "app/ProgramWindows.h"

#include "billengine/BillEngineWindows.h"
#include "documents/DocumentWindows.h"
#include "finance/FinanceWindows.h"
#include "foundation/AdminWindows.h"
#include "masterdata/MasterDataWindows.h"
#include "reports/ReportWindows.h"

void RegisterProgramWindows()
{
    RegisterBillEngineWindows();
    RegisterMasterDataWindows();
    RegisterDocumentWindows();
    RegisterReportWindows();
    RegisterFinanceWindows();
    RegisterAdminWindows();
}
