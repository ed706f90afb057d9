#include "documents/DocumentWindows.h"

#include "foundation/WindowFactory.h"
#include "documents/PeriodRunWindows.h"
#include "documents/TFormBCCKBILL.h"
#include "documents/TFormBCHYBILL.h"
#include "documents/TFormBCRKBILL.h"
#include "documents/TFormCGRKBILL.h"
#include "documents/TFormCKDBBILL.h"
#include "documents/TFormCKPDBILL.h"
#include "documents/TFormCSHBILL.h"
#include "documents/TFormQGDBILL.h"
#include "documents/TFormQTCKBILL.h"
#include "documents/TFormXSCKBILL.h"
#include "documents/TFormZCHYBILL.h"

void RegisterDocumentWindows()
{
    WindowFactory::registerWindow<TFormQGDBILL>(QStringLiteral("FormQGDBILL"));
    WindowFactory::registerWindow<TFormQTCKBILL>(QStringLiteral("FormQTCKBILL"));
    WindowFactory::registerWindow<TFormZCHYBILL>(QStringLiteral("FormZCHYBILL"));
    WindowFactory::registerWindow<TFormBCHYBILL>(QStringLiteral("FormBCHYBILL"));
    WindowFactory::registerWindow<TFormBCRKBILL>(QStringLiteral("FormBCRKBILL"));
    WindowFactory::registerWindow<TFormBCCKBILL>(QStringLiteral("FormBCCKBILL"));
    WindowFactory::registerWindow<TFormCGRKBILL>(QStringLiteral("FormCGRKBILL"));
    WindowFactory::registerWindow<TFormXSCKBILL>(QStringLiteral("FormXSCKBILL"));
    WindowFactory::registerWindow<TFormCKDBBILL>(QStringLiteral("FormCKDBBILL"));
    WindowFactory::registerWindow<TFormCKPDBILL>(QStringLiteral("FormCKPDBILL"));
    WindowFactory::registerWindow<TFormCSHBILL>(QStringLiteral("FormCSHBILL"));
    RegisterPeriodRunWindows();
}
