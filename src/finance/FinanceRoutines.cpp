#include "finance/FinanceRoutines.h"

#include "data/Dataset.h"
#include "data/ServerProc.h"

#include <QRegularExpression>
#include <QSqlQuery>

PeriodDays DaysOfPeriod(const QString& period)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}(0[1-9]|1[0-2])$"));
    if (!shape.match(period.trimmed()).hasMatch())
        return {};
    const QDate first(period.left(4).toInt(), period.mid(4, 2).toInt(), 1);
    return {.first = first, .last = first.addMonths(1).addDays(-1)};
}

QDate PeriodDays::nearest(const QDate& date) const
{
    if (!first.isValid() || contains(date))
        return date;
    return date.isValid() && date > last ? last : first;
}

QString VoucherDateRefusal(const QDate& date, const QString& period)
{
    const PeriodDays days = DaysOfPeriod(period);
    const QString iso = QStringLiteral("yyyy-MM-dd");
    return QStringLiteral("凭证日期%1不在会计期间%2内，请输入%3至%4之间的日期")
        .arg(date.isValid() ? date.toString(iso) : QStringLiteral("（空）"), period.trimmed(), days.first.toString(iso),
             days.last.toString(iso));
}

QString GetNextSubjectCode(const QString& parent, const QSqlDatabase& db)
{
    const ProcResult r = callProc(QStringLiteral("GET_ItemInfo_ItemBM"), {parent}, db);
    const QString code = r.ok ? r.text(QStringLiteral("bill_no_selfd")) : QString();
    return code.isEmpty() ? QStringLiteral("00000001") : code;
}

int GetNextSubjectCodeLength(const QString& parent, const QSqlDatabase& db)
{
    const ProcResult r = callProc(QStringLiteral("CW_GET_Next_Item_len"), {parent}, db);
    const int len = r.ok ? r.toInt(QStringLiteral("nextitembmlen")) : 0;
    return len > 0 ? len : 4;
}

QString GetVoucherBillId(const QSqlDatabase& db)
{
    const ProcResult r = callProc(QStringLiteral("GET_CWPZ_BILLID"), {}, db);
    const QString id = r.ok ? r.text(QStringLiteral("r_keyvalue")) : QString();
    return id.isEmpty() ? QStringLiteral("00000001") : id;
}

VoucherNumbers NextVoucherNumbers(int credTypeId, const QSqlDatabase& db)
{
    const ProcResult r = callProc(QStringLiteral("GET_Cred_Code_NO"), {credTypeId}, db);
    if (!r.ok || !r.hasRow())
        return {};
    return {.credNo = r.value(QStringLiteral("credno")).toLongLong(), .credCode = r.value(QStringLiteral("credcode")).toLongLong()};
}

void FillVoucherNumber(Dataset& voucher, const QSqlDatabase& db)
{
    const VoucherNumbers n = NextVoucherNumbers(voucher.value(QStringLiteral("CredTypeID")).toInt(), db);
    if (n.credNo <= 0)
        return;
    voucher.setValue(QStringLiteral("CredNO"), n.credNo);
    voucher.setValue(QStringLiteral("CredCode"), n.credCode);
}

VoucherNumberCheck CheckVoucherNumber(Dataset& voucher, const QSqlDatabase& db)
{
    const ProcResult r = callProc(QStringLiteral("Check_Cred_Code_NO"),
                                  {voucher.value(QStringLiteral("BILLID")).toString(),
                                   voucher.value(QStringLiteral("CredTypeID")).toInt(),
                                   voucher.value(QStringLiteral("CredNO")).toLongLong(),
                                   voucher.value(QStringLiteral("CredCode")).toLongLong()},
                                  db);
    if (!r.ok || !r.hasRow())
        return {};
    return {.credNoTaken = r.toInt(QStringLiteral("crednocf")) == 1, .credCodeTaken = r.toInt(QStringLiteral("credcodecf")) == 1};
}

bool LookupSubject(const QString& code, const QSqlDatabase& db)
{
    if (code.trimmed().isEmpty())
        return false;
    const ProcResult r = callProc(QStringLiteral("kv_subject_by_code"), {code.trimmed()}, db);
    return r.ok && r.hasRow() && r.toInt(QStringLiteral("detailflag")) == 1;
}
