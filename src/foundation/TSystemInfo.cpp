/*
 * Holds the program-wide SysInfo and replaces it as a whole at login, so no value of an earlier
 * login survives.
 */
#include "foundation/TSystemInfo.h"

TSystemInfo SysInfo;

void SetLoginInfo(const QString& userId, const QString& userName, const QString& loginDeptId,
                  const QString& codeA, const QString& codeB, const QString& codeC, const QString& codeD,
                  const QString& password, const QDate& sysDate, const QString& loginUserId,
                  const QString& stockPeriod, const QString& financePeriod, const QString& accountSetName,
                  const QString& companyName, const QString& companyAddressPhone)
{
    // Values are matched to the fields by position. Nearly all are QString, so swapping two, such
    // as the two periods, would still compile.
    SysInfo = TSystemInfo{userId,   userName,    loginDeptId,   codeA,          codeB,
                          codeC,    codeD,       password,      sysDate,        loginUserId,
                          stockPeriod, financePeriod, accountSetName, companyName, companyAddressPhone};
}
