#include "foundation/TDmData.h"

#include "data/Dataset.h"
#include "data/Reconnect.h"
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
    // A regained connection is a new server session: sign in on it again. Should that fail,
    // the session counts as nobody's, which only takes rights away.
    Reconnect::setReopenStep(QLatin1String(QSqlDatabase::defaultConnection), [this](const QSqlDatabase& db) {
        const TZentakADOSecurity& s = *ZentakADOSecurity1;
        callProcPrivately(QStringLiteral("login_user"), {s.UserID, s.PassWordOption.DecryptPassWord}, db);
    });
}
