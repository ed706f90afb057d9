/*
 * Ties three window names to the code that creates them, for WindowFactory to look up; the upgrade
 * window's lambda hands the WindowArgs to its constructor.
 */
#include "foundation/AdminWindows.h"

#include "foundation/TFORMCGWSET.h"
#include "foundation/TFORMSTART.h"
#include "foundation/TFormUpgradeDB.h"
#include "foundation/WindowFactory.h"

void RegisterAdminWindows()
{
    WindowFactory::registerWindow<TFORMCGWSET>(QStringLiteral("FORMCGWSET"));
    WindowFactory::registerWindow<TFORMSTART>(QStringLiteral("FORMSTART"));
    WindowFactory::registerWindow(QStringLiteral("FormUpgradeDB"), [](const WindowArgs& args) -> QWidget* { return new TFormUpgradeDB(args); });
}
