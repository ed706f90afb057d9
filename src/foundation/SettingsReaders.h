#pragma once
// Readers of the account-set settings (the ACCINFO row '0001', accoptions, DanWei). Nothing
// is cached: every call asks the server, so a change made elsewhere is seen at the next read.
// A missing row or an empty column gives 0, false or the empty text; a database error throws
// SqlError to the caller.
#include "data/Reconnect.h"
#include <QSqlDatabase>
#include <QString>

int GetAccStatus(const QSqlDatabase& db = Reconnect::connection());
bool GetAccJisuanAprice(const QSqlDatabase& db = Reconnect::connection());
int GetAccStoreHSFS(const QSqlDatabase& db = Reconnect::connection());
QString GetOptionYYYYMM(const QSqlDatabase& db = Reconnect::connection());
QString GetOptionBillNoFlag(const QSqlDatabase& db = Reconnect::connection());
// "DANWEINAME", "ADDRESSPHONE", "cGroupID", "cGroupName" (exact case); any other key answers
// two blanks.
QString GetUnitInfo(const QString& key, const QSqlDatabase& db = Reconnect::connection());
QString GetAccVersion(const QSqlDatabase& db = Reconnect::connection());
double GetAccCGTaxRate(const QSqlDatabase& db = Reconnect::connection());
double GetAccXSPriceN(const QSqlDatabase& db = Reconnect::connection());
QString GetOptionMainPicture(const QSqlDatabase& db = Reconnect::connection());
QString GetOptionZhongLiangXZ(const QSqlDatabase& db = Reconnect::connection());
QString GetOptionXSPriceXZ(const QSqlDatabase& db = Reconnect::connection());
QString GetOptionFuKuCunOUTQty(const QSqlDatabase& db = Reconnect::connection());
QString GetOptionCWYYYYMM(const QSqlDatabase& db = Reconnect::connection());
int GetAccCWStatus(const QSqlDatabase& db = Reconnect::connection());
// Places of pieces and of weights shown on bills (ACCINFO.DanJuUNITQTY_XS, DanJuQUANTITY_XS).
int GetAccBillPiecesDecimals(const QSqlDatabase& db = Reconnect::connection());
int GetAccBillWeightDecimals(const QSqlDatabase& db = Reconnect::connection());
// Users.CBPriceQX of the user: 1 may see cost prices.
int GetCostPriceRight(const QString& userId, const QSqlDatabase& db = Reconnect::connection());
// The session settings the shared workstation login kv_workstation carries of its own (ALTER
// ROLE ... SET, for every database or this one), as "name=value" joined by "，"; empty when
// none. The two that keep parameters out of the server's log, set with the account set, do not
// count.
QString GetWorkstationLoginSettings(const QSqlDatabase& db = Reconnect::connection());
