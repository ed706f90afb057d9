#include "foundation/ServerPeriods.h"

#include "foundation/SettingsReaders.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"

namespace {
bool stale = false;
} // namespace

bool PeriodsStale() { return stale; }

void FollowServerPeriods()
{
    // stale until both are read: a read that throws leaves the mark for the next user
    stale = true;
    const QString stock = GetOptionYYYYMM();
    const QString finance = GetOptionCWYYYYMM();
    SysInfo.StockPeriod = stock;
    SysInfo.FinancePeriod = finance;
    stale = false;
    if (FrmMain) {
        FrmMain->ShowStockPeriod(stock);
        FrmMain->ShowFinancePeriod(finance);
    }
}

QString StockPeriodNow()
{
    if (stale)
        FollowServerPeriods();
    return SysInfo.StockPeriod;
}

QString FinancePeriodNow()
{
    if (stale)
        FollowServerPeriods();
    return SysInfo.FinancePeriod;
}
