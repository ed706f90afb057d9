/*
 * Ties report window names to their classes in WindowFactory, so that a window can be created from
 * its name; two helpers register their own groups first, then four windows are added singly.
 */
#include "reports/ReportWindows.h"

#include "foundation/WindowFactory.h"
#include "reports/TFormDescribedReport.h"
#include "reports/TFormPostingLists.h"
#include "reports/TFormSTORELEDGER.h"
#include "reports/TFormTPHZB.h"

void RegisterReportWindows()
{
    RegisterDescribedReports();
    RegisterStockLedgerWindows();
    WindowFactory::registerWindow<TFormSTORELEDGERHUOJIA>(QStringLiteral("FormSTORELEDGERHUOJIA"));
    WindowFactory::registerWindow<TFormYYYYMMBILLCX>(QStringLiteral("FormYYYYMMBILLCX"));
    WindowFactory::registerWindow<TFormLengCangJiFeiLog>(QStringLiteral("FormLengCangJiFeiLog"));
    WindowFactory::registerWindow<TFormTPHZB>(QStringLiteral("FormTPHZB"));
}
