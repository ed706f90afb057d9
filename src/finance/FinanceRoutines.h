#pragma once
// The finance routines the books' windows share: subject codes and voucher keys and numbers
// from the server (never throwing; a failed call gives the fallback named), whether a code is a
// detail subject, and the pickers of a subject and a summary phrase.
#include "foundation/WindowServices.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Dataset;
class QWidget;

// Next free own code part below the parent ("0000": the first level); "00000001" on failure.
QString GetNextSubjectCode(const QString& parent, const QSqlDatabase& db = QSqlDatabase::database());
// Length of the code part of the level below the parent; 4 on failure.
int GetNextSubjectCodeLength(const QString& parent, const QSqlDatabase& db = QSqlDatabase::database());
// A new voucher key; "00000001" on failure.
QString GetVoucherBillId(const QSqlDatabase& db = QSqlDatabase::database());
struct VoucherNumbers
{
    qint64 credNo = 0;     // sequence number within the finance period
    qint64 credCode = 0;   // voucher number within the period and voucher word
    QString reason;        // the server's own words when it refused them (none for a lost connection)
};
// The next numbers of the finance period for the voucher word (0 and 0 when the call fails).
// The server keeps the numbers it handed to this workstation until they are saved. A session
// found broken under the call is regained and the call made once more, as a key draw is.
VoucherNumbers NextVoucherNumbers(int credTypeId, const QSqlDatabase& db = QSqlDatabase::database());
// The next numbers for the row's CredTypeID written into its CredNO and CredCode; a failure
// changes nothing.
void FillVoucherNumber(Dataset& voucher, const QSqlDatabase& db = QSqlDatabase::database());
struct VoucherNumberCheck
{
    bool credNoTaken = false;
    bool credCodeTaken = false;
};
// Whether another voucher of the period holds the row's numbers (false, false on failure).
VoucherNumberCheck CheckVoucherNumber(Dataset& voucher, const QSqlDatabase& db = QSqlDatabase::database());
// True when the code names an existing detail subject (one voucher lines may use).
bool LookupSubject(const QString& code, const QSqlDatabase& db = QSqlDatabase::database());

// What the server did with a list of vouchers to audit or un-audit: it writes the audit state
// under the session's operator and skips what may no longer change.
struct VoucherAuditOutcome
{
    int done = 0;      // audited, or un-audited
    int booked = 0;    // skipped: booked to the ledger
    int closed = 0;    // skipped: their period is closed
    int refused = 0;   // skipped: refused by the server for another reason
    QString refusal{};   // the first such reason
    int already = 0;   // left: in that state before this run
    // The answer was lost with the connection: the user has been told what became of the run,
    // and the counts are not known.
    bool told = false;
    // False when the server could not be reached again: nothing is to be read from it now.
    bool reachable = true;
    int skipped() const { return booked + closed + refused; }
    // Why one voucher was skipped (empty when it was not), for the windows that act on one.
    QString oneRefusal(bool audit) const;
    // The vouchers done and skipped with the reasons, for the windows that act on a list.
    QString summary(bool audit) const;
};
// cw_pingzheng_shenhe / cw_pingzheng_fanshenhe, run so that a lost answer is settled; a refused
// call throws SqlError with the server's reason.
VoucherAuditOutcome AuditVouchers(const QStringList& billIds, const QSqlDatabase& db = QSqlDatabase::database());
VoucherAuditOutcome UnauditVouchers(const QStringList& billIds, const QSqlDatabase& db = QSqlDatabase::database());

// The days of a finance period 'YYYYMM' (both invalid when the text is no period). A voucher's
// date lies in its period.
struct PeriodDays
{
    QDate first;
    QDate last;
    bool contains(const QDate& date) const { return date.isValid() && first.isValid() && date >= first && date <= last; }
    // The date itself when it lies in the period, else the period's day nearest to it.
    QDate nearest(const QDate& date) const;
};
PeriodDays DaysOfPeriod(const QString& period);
// The refusal of a voucher date outside its period (the server's words).
QString VoucherDateRefusal(const QDate& date, const QString& period);

struct ChosenSubject
{
    QString code;   // empty when the chart was cancelled
    QString name;
};
// The chart of accounts, modal, in the mode given (1 from the main menu, 3 to pick a subject).
ChosenSubject ShowChartOfAccounts(const WindowServices& services, int mode, QWidget* parent = nullptr);
// The subject edit dialog: 1 add beside the current subject, 2 add below it, 3 change it; class
// is the subject class 1 to 5; `current` is the chart's current subject row.
void ShowSubjectEdit(const WindowServices& services, int mode, int subjectClass, Dataset& subjects,
                     QWidget* parent = nullptr);
// The summary phrase list; on OK the phrase's text goes into the field of the rows (which are
// being edited), and an empty phrase cancels their edit.
void SelectVoucherSummary(const WindowServices& services, Dataset& rows, const QString& field, QWidget* parent = nullptr);
// The cash-flow item list; on OK the item's code (CW_CashID) goes into the field of the rows
// (which are being edited), and an empty list cancels their edit.
void SelectCashFlowItem(const WindowServices& services, Dataset& rows, const QString& field, QWidget* parent = nullptr);
