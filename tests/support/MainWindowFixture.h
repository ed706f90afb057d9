#pragma once
// A logged-in main window for tests: the login values and the rights component as a login
// leaves them, then the main window shown and its start-of-day work waited for.
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <memory>

inline TFrmMain* showMainWindow(std::unique_ptr<TFrmMain>& main, TDmData& dm, const TestDatabase& db,
                                const TSystemInfo& loginValues)
{
    main.reset();
    SysInfo = loginValues;
    TZentakADOSecurity& sec = *dm.ZentakADOSecurity1;
    sec.UserID = loginValues.UserID;
    sec.LinkStr = ConnectionLink{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), db.name()};
    sec.DatabaseConnection = QString::fromLatin1(QSqlDatabase::defaultConnection);
    main = std::make_unique<TFrmMain>();
    QSignalSpy done(main.get(), &TFrmMain::FormShowDone);
    main->show();
    if (done.isEmpty())
        done.wait(kvtest::kNoTimeLimitMs);
    return main.get();
}

// Runs the menu item (or, for a handler without an item, its command, as the navigation map
// does) in the main window, shown first for the administrator; answers the child window of
// that name it opened, or null.
inline QWidget* openFromMenu(std::unique_ptr<TFrmMain>& main, TDmData& dm, const TestDatabase& db, const QString& item,
                             const QString& window)
{
    if (!main) {
        TSystemInfo login = SysInfo;
        login.UserID = QStringLiteral("0001");
        showMainWindow(main, dm, db, login);
    }
    if (QAction* a = main->MenuItem(item))
        a->trigger();
    else
        main->RunCommand(item);
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == window)
            return sub->widget();
    return nullptr;
}
