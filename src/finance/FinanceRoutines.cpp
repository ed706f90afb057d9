/*
 * Calls the server procedures for subject codes, voucher keys, voucher numbers and audit runs, and
 * turns their answer rows into plain values. The code, key and number routines answer a failed
 * call with a fallback or an empty result, while the audit pair throws SqlError when a run is
 * refused without an answer row. Both audit directions go through one helper that takes the
 * caption, the procedure and the column counting the vouchers done; oneRefusal and summary then
 * word its counts. Period handling needs no server: DaysOfPeriod parses the text, and the date
 * refusal is built on it.
 */
#include "finance/FinanceRoutines.h"

#include "data/Dataset.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"

#include <QRegularExpression>
#include <QSqlQuery>

PeriodDays DaysOfPeriod(const QString& period)
{
    // The month part is held to 01 to 12, so "201313" and "2013" both give invalid dates, for
    // which contains() is false.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}(0[1-9]|1[0-2])$"));
    if (!shape.match(period.trimmed()).hasMatch())
        return {};
    const QDate first(period.left(4).toInt(), period.mid(4, 2).toInt(), 1);
    // The last day is the day before the next month's first: for "201302", 2013-03-01 less one day
    // is 2013-02-28, so month lengths and leap years need no table.
    return {.first = first, .last = first.addMonths(1).addDays(-1)};
}

// For period 201302, 2013-03-05 becomes 2013-02-28, while 2013-01-20 and an invalid date become
// 2013-02-01. With an invalid period the date comes back unchanged, so the result is then no proof
// of a match.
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
    // Builds the text without testing the date, so the caller checks contains() first. The texts
    // go in through one arg call, which does not search inserted text for further markers.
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

// A length of zero or less counts as a failure too, since a code part needs at least one
// character.
int GetNextSubjectCodeLength(const QString& parent, const QSqlDatabase& db)
{
    const ProcResult r = callProc(QStringLiteral("CW_GET_Next_Item_len"), {parent}, db);
    const int len = r.ok ? r.toInt(QStringLiteral("nextitembmlen")) : 0;
    return len > 0 ? len : 4;
}

QString GetVoucherBillId(const QSqlDatabase& db)
{
    const ProcResult r = callProcAgainIfBroken(QStringLiteral("GET_CWPZ_BILLID"), {}, db);
    const QString id = r.ok ? r.text(QStringLiteral("r_keyvalue")) : QString();
    return id.isEmpty() ? QStringLiteral("00000001") : id;
}

// On failure both numbers keep their default 0, which FillVoucherNumber takes as the sign to stop.
// The reason is filled from the error when there is an SQL state, and stays empty without one.
VoucherNumbers NextVoucherNumbers(int credTypeId, const QSqlDatabase& db)
{
    const ProcResult r = callProcAgainIfBroken(QStringLiteral("GET_Cred_Code_NO"), {credTypeId}, db);
    if (!r.ok || !r.hasRow())
        return {.reason = r.sqlState.isEmpty() ? QString() : SqlError::reasonFor(r.error)};
    return {.credNo = r.value(QStringLiteral("credno")).toLongLong(), .credCode = r.value(QStringLiteral("credcode")).toLongLong()};
}

// CredTypeID must be set in the row beforehand. The refusal reason is dropped here; a window that
// wants to show it calls NextVoucherNumbers itself.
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
    const ProcResult r = callProcAgainIfBroken(QStringLiteral("Check_Cred_Code_NO"),
                                  {voucher.value(QStringLiteral("BILLID")).toString(),
                                   voucher.value(QStringLiteral("CredTypeID")).toInt(),
                                   voucher.value(QStringLiteral("CredNO")).toLongLong(),
                                   voucher.value(QStringLiteral("CredCode")).toLongLong()},
                                  db);
    if (!r.ok || !r.hasRow())
        return {};
    return {.credNoTaken = r.toInt(QStringLiteral("crednocf")) == 1, .credCodeTaken = r.toInt(QStringLiteral("credcodecf")) == 1};
}

// False also stands for a failed call, so it does not prove that the code is missing. A blank code
// is answered without asking the server.
bool LookupSubject(const QString& code, const QSqlDatabase& db)
{
    if (code.trimmed().isEmpty())
        return false;
    const ProcResult r = callProc(QStringLiteral("kv_subject_by_code"), {code.trimmed()}, db);
    return r.ok && r.hasRow() && r.toInt(QStringLiteral("detailflag")) == 1;
}

namespace {
VoucherAuditOutcome auditCall(const QString& what, const QString& function, const QString& doneColumn, const QStringList& billIds,
                              const QSqlDatabase& db)
{
    // none of the vouchers done (each refused): nothing changed, so nothing is committed and a
    // lost answer cannot pass for the vouchers done; the answer row is told as before
    const ServerActionResult a = runServerAction(
        {.what = what,
         .proc = function,
         .args = {pgArrayText(billIds)},
         .refusalIn = [what, doneColumn](const ProcResult& r) {
             return r.toInt(doneColumn) == 0 ? QStringLiteral("%1没有完成").arg(what) : QString();
         }},
        db);
    // Refused with an answer row is the case raised by refusalIn: the procedure ran but did no
    // voucher, and its counts still tell why. Refused without a row has no counts to show and
    // becomes an exception.
    const bool noneDone = a.outcome == ServerActionResult::Refused && a.answer.hasRow();
    if (a.outcome == ServerActionResult::Refused && !noneDone)
        throw SqlError(a.refusal().isEmpty() ? QStringLiteral("%1没有完成，请稍后再试。").arg(what) : a.refusal());
    if (!a.answered() && !noneDone)
        return {.told = true, .reachable = a.reachable};
    const ProcResult& r = a.answer;
    VoucherAuditOutcome o{.done = r.toInt(doneColumn), .booked = r.toInt(QStringLiteral("booked")),
                          .closed = r.toInt(QStringLiteral("closed")), .refused = r.toInt(QStringLiteral("refused")),
                          .refusal = r.text(QStringLiteral("refusal"))};
    // What the server neither did nor skipped was in the wanted state before: 10 sent, 6 done, 1
    // booked and 1 closed leave 2. The lower bound of 0 keeps a mismatch from showing a negative
    // count.
    o.already = qMax(0, int(billIds.size()) - o.done - o.skipped());
    return o;
}
} // namespace

VoucherAuditOutcome AuditVouchers(const QStringList& billIds, const QSqlDatabase& db)
{
    return auditCall(QStringLiteral("凭证审核"), QStringLiteral("cw_pingzheng_shenhe"), QStringLiteral("audited"), billIds, db);
}

VoucherAuditOutcome UnauditVouchers(const QStringList& billIds, const QSqlDatabase& db)
{
    return auditCall(QStringLiteral("凭证反审核"), QStringLiteral("cw_pingzheng_fanshenhe"), QStringLiteral("unaudited"), billIds, db);
}

// Meant for a run over one voucher. With several reasons counted, booked wins over closed, and
// closed over the server's own text.
QString VoucherAuditOutcome::oneRefusal(bool audit) const
{
    if (booked > 0)
        return audit ? QStringLiteral("此凭证已经登帐，不能审核") : QStringLiteral("此凭证已经登帐，不能反审核");
    if (closed > 0)
        return audit ? QStringLiteral("此凭证所在的会计期间已经结账，不能审核") : QStringLiteral("此凭证所在的会计期间已经结账，不能反审核");
    return refused > 0 ? refusal : QString();
}

// With 3 done, 1 booked and 2 already audited, the text reads 已审核3张凭证，跳过1张（已登帐1张），另有2张原已审核。
QString VoucherAuditOutcome::summary(bool audit) const
{
    const QString verb = audit ? QStringLiteral("审核") : QStringLiteral("反审核");
    QString text = QStringLiteral("已%1%2张凭证").arg(verb).arg(done);
    if (skipped() > 0) {
        QStringList why;
        if (booked > 0)
            why << QStringLiteral("已登帐%1张").arg(booked);
        if (closed > 0)
            why << QStringLiteral("所在会计期间已结账%1张").arg(closed);
        if (refused > 0)
            why << QStringLiteral("%1张：%2").arg(refused).arg(refusal);
        // The joined reasons go in last because they can hold the server's free text, where a "%1"
        // would otherwise be filled by a later arg.
        text += QStringLiteral("，跳过%1张（%2）").arg(skipped()).arg(why.join(QStringLiteral("；")));
    }
    // vouchers that were so before are no work of this run
    if (already > 0)
        text += (audit ? QStringLiteral("，另有%1张原已审核") : QStringLiteral("，另有%1张原未审核")).arg(already);
    return text + QStringLiteral("。");
}
