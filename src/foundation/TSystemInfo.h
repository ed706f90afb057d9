#pragma once
// The login values of the run: who is logged in, the business date chosen at login and the
// current stock and finance periods. Filled once after login; afterwards only the period runs
// rewrite the two periods.
#include <QDate>
#include <QString>

struct TSystemInfo
{
    QString UserID;
    QString UserName;
    QString LoginDeptID;
    QString ReservedCodeA;
    QString ReservedCodeB;
    QString ReservedCodeC;
    QString ReservedCodeD;
    QString Password;           // as typed at login; kept in memory only
    QDate SysDate;              // the business date
    QString LoginUserID;
    QString StockPeriod;        // YYYYMM
    QString FinancePeriod;      // YYYYMM
    QString AccountSetName;
    QString CompanyName;
    QString CompanyAddressPhone;
};

extern TSystemInfo SysInfo;

// Copies the fifteen values, in this order, into SysInfo.
void SetLoginInfo(const QString& userId, const QString& userName, const QString& loginDeptId,
                  const QString& codeA, const QString& codeB, const QString& codeC, const QString& codeD,
                  const QString& password, const QDate& sysDate, const QString& loginUserId,
                  const QString& stockPeriod, const QString& financePeriod, const QString& accountSetName,
                  const QString& companyName, const QString& companyAddressPhone);
