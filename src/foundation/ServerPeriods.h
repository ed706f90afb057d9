#pragma once
// The program's stock and finance periods (the login values) follow the server's. They are read
// again after every period run and before every action that stores or runs for a period; a read
// that failed (the connection lost right after a run) leaves them marked stale, and whoever needs
// a period next reads them first. The main window's status bar shows what was read.
#include <QString>

// Reads both periods from the server into the login values and the status bar. Throws when the
// server cannot be read; the periods then stay marked stale.
void FollowServerPeriods();
// The periods as the server has them: read again first when the last read failed.
QString StockPeriodNow();
QString FinancePeriodNow();
// Whether the last read failed (the periods of the login values may be behind the server's).
bool PeriodsStale();
