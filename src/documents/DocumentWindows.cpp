/*
 * Registers the bill kinds, then the windows of the period runs.
 */
#include "documents/DocumentWindows.h"

#include "documents/BillKinds.h"
#include "documents/PeriodRunWindows.h"

void RegisterDocumentWindows()
{
    RegisterBillKinds();
    RegisterPeriodRunWindows();
}
