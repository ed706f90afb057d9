#include "app/ProgramWindows.h"

#include "documents/DocumentWindows.h"
#include "masterdata/MasterDataWindows.h"
#include "reports/ReportWindows.h"

void RegisterProgramWindows()
{
    RegisterMasterDataWindows();
    RegisterDocumentWindows();
    RegisterReportWindows();
}
