#include "foundation/TDmData.h"

#include "data/Dataset.h"
#include "data/Reconnect.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "foundation/LineFills.h"
#include "foundation/LookupCache.h"
#include "foundation/TZentakADOSecurity.h"
#include "foundation/WindowFactory.h"

TDmData* DmData = nullptr;

namespace {
// Command and connection time-outs of the shared connection, in seconds.
constexpr int kTimeout = 6000;

} // namespace

TDmData::TDmData(QObject* parent)
    : QObject(parent), ZentakADOSecurity1(new TZentakADOSecurity(this)), Lookups(new LookupCache(this)),
      Fills(new LineFills(*Lookups))
{
    setObjectName(QStringLiteral("DmData"));
    DmData = this;
    for (Dataset* ds : {Lookups->AQryGOODS, Lookups->LOOK_GOODSDanJu})
        ds->afterInsert = [this](Dataset& d) { Fills->AQryGOODSAfterInsert(d); };
    WindowFactory::setServices(services());
}

TDmData::~TDmData()
{
    if (DmData == this)
        DmData = nullptr;
    if (WindowFactory::services().lookups == Lookups)
        WindowFactory::setServices({});
    delete Fills;
    Reconnect::setReopenStep(QLatin1String(QSqlDatabase::defaultConnection), {});
}

void TDmData::ConnectDatabase()
{
    const QString name = QLatin1String(QSqlDatabase::defaultConnection);
    QString error;
    if (!ZentakADOSecurity1->LinkStr.open(name, kTimeout, kTimeout)
        && !ZentakADOSecurity1->LinkStr.open(name, kTimeout, kTimeout, &error))
        throw SqlError(error);
    SignIn();
    Lookups->RefreshLookups();
}

void TDmData::SignIn()
{
    // The server learns who works on this connection; the administrator's rights depend on it.
    const TZentakADOSecurity& sec = *ZentakADOSecurity1;
    if (sec.UserID.isEmpty())
        return;
    const ProcResult r = callProcPrivately(QStringLiteral("login_user"),
                                           {sec.UserID, sec.PassWordOption.DecryptPassWord}, cntRemote());
    if (!r.ok)
        throw SqlError(r.error);
    if (const QString refusal = r.text(QStringLiteral("refusal")); !refusal.isEmpty())
        throw SqlError(refusal);
    if (!r.value(QStringLiteral("ok")).toBool())
        throw SqlError(QStringLiteral("无法以操作员“%1”的身份登录数据库服务器，请重新登录。").arg(sec.UserID));
    // The one sign-in of every connection the program opens or reopens: the shared one each
    // time it is regained (a new server session), the further ones (rights, background runs,
    // the password window) like it. A connection it cannot sign in is not used.
    Reconnect::setReopenStep(QLatin1String(QSqlDatabase::defaultConnection), [this](const QSqlDatabase& db) {
        // a password change whose answer was lost decides which password holds
        return SignInSettlingChanges(db, [this, db] {
            const TZentakADOSecurity& s = *ZentakADOSecurity1;
            const ProcResult again = callProcPrivately(QStringLiteral("login_user"), {s.UserID, s.PassWordOption.DecryptPassWord}, db);
            return again.ok && again.value(QStringLiteral("ok")).toBool();
        });
    });
    Reconnect::markSignedIn(cntRemote());
}
