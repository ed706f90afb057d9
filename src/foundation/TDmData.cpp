#include "foundation/TDmData.h"

#include "data/SqlError.h"
#include "foundation/TZentakADOSecurity.h"

TDmData* DmData = nullptr;

namespace {
// Command and connection time-outs of the shared connection, in seconds.
constexpr int kTimeout = 6000;
} // namespace

TDmData::TDmData(QObject* parent) : QObject(parent), ZentakADOSecurity1(new TZentakADOSecurity(this))
{
    setObjectName(QStringLiteral("DmData"));
    DmData = this;
}

TDmData::~TDmData()
{
    if (DmData == this)
        DmData = nullptr;
}

void TDmData::ConnectDatabase()
{
    const QString name = QLatin1String(QSqlDatabase::defaultConnection);
    QString error;
    if (!ZentakADOSecurity1->LinkStr.open(name, kTimeout, kTimeout)
        && !ZentakADOSecurity1->LinkStr.open(name, kTimeout, kTimeout, &error))
        throw SqlError(error);
    RefreshLookups();
}

void TDmData::RefreshLookups()
{
}
