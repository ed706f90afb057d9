#pragma once
// Guarded dataset steps, transactions and the save of a bill in one transaction. Every step
// catches its error, shows it in an error box, remembers it and answers success, so callers
// never see an exception from a failed step.
//
// A duplicate key is repeated only where the caller's onDuplicateKey finds the bill number held
// by another bill and draws a fresh one into the pending rows; after three repeats the user is
// asked "此单据号已被其他用户站用，是否继续存盘" (Retry/Cancel). Any other duplicate is refused
// with a message of its own.
//
// A save whose connection is lost (also after the server committed, when only its answer was
// lost, or when the server crashed) is settled on the regained connection: every save writes a
// mark of its own (a random token) in its transaction, and the server tells whether that mark
// is stored. Stored: what the save sent becomes the saved state (edits made since are saved
// after it), the stored rows are read again and the user is told. Not stored: the kept edits
// are saved once more. When the server stays out of reach, the next save asks first. A mark
// the server no longer keeps cannot tell: the edits are dropped rather than stored twice.
#include "data/Dataset.h"
#include "data/LostAnswer.h"

#include <QSqlDatabase>
#include <functional>

class TAccessDB
{
public:
    TAccessDB() = default;
    // What its datasets hold, for the words of a lost answer.
    explicit TAccessDB(ChangeWords::Subject subject) : FSubject(subject) {}

    // What its datasets hold, for the words of a lost answer.
    ChangeWords::Subject FSubject = ChangeWords::Bill;
    int FRetryCount = 0;
    int FRetriesLeft = 0;
    bool FQuietErrors = false;
    int FLastErrorCode = 0;
    QString FLastErrorMessage;

    // Called when an apply failed on a duplicate key, with the dataset whose rows collided:
    // answers true when the colliding value is a bill number that another bill holds and it
    // has written a fresh number into the pending rows (the apply is then repeated); false for
    // any other collision.
    std::function<bool(Dataset&)> onDuplicateKey;
    // Statements that must commit or roll back together with the datasets of an apply: run
    // inside its transaction before the datasets are written. A throw fails the apply.
    using BeforeApply = std::function<void(const QSqlDatabase&)>;

    void ClearLastError();
    // Error box "message class" (or "应用程序异常错误！" when quiet) and the last error.
    void ReportException(const QString& message, const QString& className, int code = -1);

    void MoveFirst(Dataset* ds);
    void MovePrior(Dataset* ds);
    void MoveNext(Dataset* ds);
    void MoveLast(Dataset* ds);
    bool IsEof(Dataset* ds) const { return ds->eof(); }

    bool SafeAppend(Dataset* ds);
    bool SafeInsert(Dataset* ds);
    bool SafeEdit(Dataset* ds);
    bool SafeRefresh(Dataset* ds);
    bool SafeRefreshRow(Dataset* ds);
    bool SafePost(Dataset* ds);
    bool SafeCancel(Dataset* ds);
    bool SafeOpen(Dataset* ds);
    bool SafeClose(Dataset* ds);
    bool SafeDelete(Dataset* ds);
    // Deletes the current row; a failed delete answers false without a box.
    bool DoDelete(Dataset* ds);
    // Every line row, then the master row; false (master kept) when a line cannot go.
    bool DeleteWithDetail(Dataset* master, Dataset* detail);
    // As DeleteWithDetail; the fee lines stay (the fee-lines dataset only moves to its first row).
    bool DeleteWithDetailAndSub(Dataset* master, Dataset* detail, Dataset* subDetail);

    // False when a transaction is already open on the connection (no box) or begin fails.
    bool BeginTransaction(const QSqlDatabase& db);
    bool CommitTransaction(const QSqlDatabase& db);
    bool RollbackTransaction(const QSqlDatabase& db);

    // The datasets' pending changes in the order given (master, lines, fee lines), after
    // beforeApply, in one transaction on db. False without a box while another transaction is
    // open on db; on any failure everything is rolled back and every pending edit stays; on
    // success the edits become the saved state.
    bool ApplyInTransaction(const std::vector<Dataset*>& sets, const QSqlDatabase& db,
                            const BeforeApply& beforeApply = {});
    // One dataset in a transaction of its own.
    bool ApplySingleDataSet(Dataset* ds, const QSqlDatabase& db) { return ApplyInTransaction({ds}, db); }
    // One dataset's pending changes inside the open transaction on db, with the duplicate-key
    // repeats.
    bool ApplyBatchWithRetry(Dataset* ds, const QSqlDatabase& db);

private:
    bool guarded(const std::function<void()>& step);
    bool applyOnce(const std::vector<Dataset*>& sets, const QSqlDatabase& db, const BeforeApply& beforeApply);
    // Inside ApplyInTransaction a failure is kept here, unshown, until it knows whether to repeat
    // the transaction (deadlock, serialization failure), regain the connection or show it.
    void holdFailure(const QString& message, const QString& className, const QString& sqlState);
    // The box for a failed apply of the datasets: what went wrong in Chinese, the server's text
    // below it where it tells more; the last error keeps the server's text.
    void reportApplyFailure(const QString& message, const QString& sqlState, const std::vector<Dataset*>& sets);
    // After the connection was regained: the outcome of the lost attempt's transaction, read
    // from its mark (a transaction id would not do: one that never reached the server's log
    // is handed out again after a crash).
    // Forgotten: the server no longer keeps the mark.
    enum class Outcome { Committed, NotCommitted, Unknown, Forgotten };
    static Outcome outcomeOf(const QSqlDatabase& db, const QString& token);
    // Learns on db how the lost save with this mark ended (earlier: a save before this one) and
    // tells the user where it ended stored, or cannot be known yet or any more. Stored, what
    // that save sent becomes the saved state: Committed when nothing is left to save in sets,
    // NotCommitted (after telling so) when edits made since are to be saved now. Forgotten, the
    // edits of that save are dropped and its rows read again as the server holds them.
    Outcome settleLost(const std::vector<Dataset*>& sets, const QSqlDatabase& db, const QString& token, bool earlier);

    struct Failure
    {
        bool held = false;
        QString message, className, sqlState;
    };
    // What the apply under way does (a save, or a delete when the head only deletes).
    ChangeWords FWords;
    bool FInApply = false;
    Failure FHeld;
    // Mark of the attempt under way.
    QString FToken;
    // The mark of a lost save whose outcome the server could not tell yet: settled before the
    // next save.
    QString FUnsettledToken;
};
