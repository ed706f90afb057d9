#include "billengine/BillEngineWindows.h"
#include "data/Reconnect.h"

#include "billengine/TDlgFrmTxtInToDBSETCOL.h"
#include "billengine/TFORMSETFunctionM.h"
#include "billengine/TformDatainto.h"
#include "foundation/WindowFactory.h"
#include "platform/AppInfo.h"

#include <QSqlDatabase>

void RegisterBillEngineWindows()
{
    // the column settings import of the system menu, under the program's key
    WindowFactory::registerWindow(QStringLiteral("DlgFrmTxtInToDBSETCOL"), []() -> QWidget* {
        return new TDlgFrmTxtInToDBSETCOL(QString::fromLatin1(AppInfo::ProgName), Reconnect::connection());
    });
    // the administrator's rights catalogue of the program's key, from the system menu
    WindowFactory::registerWindow(QStringLiteral("FORMSETFunctionM"), []() -> QWidget* {
        return new TFORMSETFunctionM(QString::fromLatin1(AppInfo::ProgName), Reconnect::connection());
    });
    // the administrator's Excel import of goods, vendors and clients, from the system menu
    WindowFactory::registerWindow(QStringLiteral("formDatainto"), []() -> QWidget* {
        return new TformDatainto(Reconnect::connection());
    });
}
