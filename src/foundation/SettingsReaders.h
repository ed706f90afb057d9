#pragma once
// Readers of the account-set settings (the ACCINFO row '0001', accoptions, DanWei). Nothing
// is cached: every call asks the server, so a change made elsewhere is seen at the next read.
// A missing row or an empty column gives 0, false or the empty text; a database error throws
// SqlError to the caller.
#include <QSqlDatabase>
#include <QString>

int GetAccStatus(const QSqlDatabase& db = QSqlDatabase::database());
bool GetAccJisuanAprice(const QSqlDatabase& db = QSqlDatabase::database());
int GetAccStoreHSFS(const QSqlDatabase& db = QSqlDatabase::database());
QString GetOptionYYYYMM(const QSqlDatabase& db = QSqlDatabase::database());
QString GetOptionBillNoFlag(const QSqlDatabase& db = QSqlDatabase::database());
// "DANWEINAME", "ADDRESSPHONE", "cGroupID", "cGroupName" (exact case); any other key answers
// two blanks.
QString GetUnitInfo(const QString& key, const QSqlDatabase& db = QSqlDatabase::database());
QString GetAccVersion(const QSqlDatabase& db = QSqlDatabase::database());
double GetAccCGTaxRate(const QSqlDatabase& db = QSqlDatabase::database());
double GetAccXSPriceN(const QSqlDatabase& db = QSqlDatabase::database());
QString GetOptionMainPicture(const QSqlDatabase& db = QSqlDatabase::database());
QString GetOptionZhongLiangXZ(const QSqlDatabase& db = QSqlDatabase::database());
QString GetOptionXSPriceXZ(const QSqlDatabase& db = QSqlDatabase::database());
QString GetOptionFuKuCunOUTQty(const QSqlDatabase& db = QSqlDatabase::database());
QString GetOptionCWYYYYMM(const QSqlDatabase& db = QSqlDatabase::database());
int GetAccCWStatus(const QSqlDatabase& db = QSqlDatabase::database());
// Places of pieces and of weights shown on bills (ACCINFO.DanJuUNITQTY_XS, DanJuQUANTITY_XS).
int GetAccBillPiecesDecimals(const QSqlDatabase& db = QSqlDatabase::database());
int GetAccBillWeightDecimals(const QSqlDatabase& db = QSqlDatabase::database());
// Users.CBPriceQX of the user: 1 may see cost prices.
int GetCostPriceRight(const QString& userId, const QSqlDatabase& db = QSqlDatabase::database());
// The session settings the shared workstation login kv_workstation carries of its own (ALTER
// ROLE ... SET, for every database or this one), as "name=value" joined by "，"; empty when
// none. The two that keep parameters out of the server's log, set with the account set, do not
// count.
QString GetWorkstationLoginSettings(const QSqlDatabase& db = QSqlDatabase::database());
