#include "documents/DocumentWindows.h"

#include "billengine/WindowFactory.h"
#include "documents/TFormQGDBILL.h"
#include "documents/TFormQTCKBILL.h"

void RegisterDocumentWindows()
{
    WindowFactory::registerWindow<TFormQGDBILL>(QStringLiteral("FormQGDBILL"));
    WindowFactory::registerWindow<TFormQTCKBILL>(QStringLiteral("FormQTCKBILL"));
}
