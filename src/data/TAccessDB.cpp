#include "data/TAccessDB.h"

#include "data/Reconnect.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/Transaction.h"

#include <QSqlError>
#include <optional>

namespace {
const char* kSavepoint = "kv_apply";
}

void TAccessDB::ClearLastError()
{
    FLastErrorCode = 0;
    FLastErrorMessage.clear();
}

void TAccessDB::ReportException(const QString& message, const QString& className, int code)
{
    TAccessDialog::ErrorBox(FQuietErrors ? QStringLiteral("应用程序异常错误！") : message + QLatin1Char(' ') + className);
    FLastErrorCode = code;
    FLastErrorMessage = message;
}

bool TAccessDB::guarded(const std::function<void()>& step)
{
    try {
        step();
        ClearLastError();
        return true;
    } catch (const SilentAbort&) {
        // a hook refused after its own box
        FLastErrorCode = -1;
        FLastErrorMessage.clear();
    } catch (const ApplyError& e) {
        ReportException(e.text(), QStringLiteral("EDatabaseError"), e.sqlState().toInt());
    } catch (const DatasetError& e) {
        ReportException(e.text(), QStringLiteral("EDatabaseError"));
    } catch (const SqlError& e) {
        ReportException(e.text(), QStringLiteral("EDatabaseError"));
    } catch (const std::exception& e) {
        ReportException(QString::fromUtf8(e.what()), QStringLiteral("Exception"));
    }
    return false;
}

void TAccessDB::MoveFirst(Dataset* ds) { if (ds->isOpen()) guarded([&] { ds->first(); }); }
void TAccessDB::MovePrior(Dataset* ds) { if (ds->isOpen()) guarded([&] { ds->prior(); }); }
void TAccessDB::MoveNext(Dataset* ds) { if (ds->isOpen()) guarded([&] { ds->next(); }); }
void TAccessDB::MoveLast(Dataset* ds) { if (ds->isOpen()) guarded([&] { ds->last(); }); }

bool TAccessDB::SafeAppend(Dataset* ds)
{
    if (!ds->isOpen() || ds->isEditing())
        return false;
    return guarded([&] { ds->append(); });
}

bool TAccessDB::SafeInsert(Dataset* ds)
{
    if (!ds->isOpen() || ds->isEditing())
        return false;
    return guarded([&] { ds->insert(); });
}

bool TAccessDB::SafeEdit(Dataset* ds)
{
    if (!ds->isOpen() || ds->isEditing())
        return false;
    return guarded([&] { ds->edit(); });
}

bool TAccessDB::SafeRefresh(Dataset* ds)
{
    if (!ds->isOpen() || ds->isEditing())
        return false;
    return guarded([&] { ds->refresh(); });
}

bool TAccessDB::SafeRefreshRow(Dataset* ds)
{
    if (!ds->isOpen() || ds->isEditing())
        return false;
    return guarded([&] { ds->refreshRow(); });
}

bool TAccessDB::SafePost(Dataset* ds)
{
    if (!ds->isEditing())
        return true;
    return guarded([&] { ds->post(); });
}

bool TAccessDB::SafeCancel(Dataset* ds)
{
    if (!ds->isEditing())
        return true;
    return guarded([&] { ds->cancel(); });
}

bool TAccessDB::SafeOpen(Dataset* ds)
{
    if (ds->isOpen())
        return true;
    return guarded([&] { ds->open(); });
}

bool TAccessDB::SafeClose(Dataset* ds)
{
    if (!ds->isOpen())
        return true;
    return guarded([&] { ds->close(); });
}

bool TAccessDB::SafeDelete(Dataset* ds)
{
    bool result = false;
    guarded([&] { result = DoDelete(ds); });
    return result;
}

bool TAccessDB::DoDelete(Dataset* ds)
{
    if (!ds->isOpen() || ds->recordCount() <= 0)
        return false;
    try {
        ds->remove();
        return true;
    } catch (const SilentAbort&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool TAccessDB::DeleteWithDetail(Dataset* master, Dataset* detail)
{
    return DeleteWithDetailAndSub(master, detail, nullptr);
}

bool TAccessDB::DeleteWithDetailAndSub(Dataset* master, Dataset* detail, Dataset* subDetail)
{
    master->disableControls();
    detail->disableControls();
    if (subDetail)
        subDetail->disableControls();
    bool ok = true;
    if (detail->isOpen()) {
        MoveFirst(detail);
        while (detail->recordCount() > 0) {
            if (!SafeDelete(detail)) {
                ok = false;
                break;
            }
        }
    }
    if (ok && subDetail)
        MoveFirst(subDetail);
    if (ok)
        ok = SafeDelete(master);
    if (subDetail)
        subDetail->enableControls();
    detail->enableControls();
    master->enableControls();
    return ok;
}

bool TAccessDB::BeginTransaction(const QSqlDatabase& db)
{
    if (Tx::active(db))
        return false;
    bool ok = false;
    guarded([&] {
        if (!Tx::begin(db))
            throw SqlError(db.lastError(), QStringLiteral("begin transaction"));
        ok = true;
    });
    return ok;
}

bool TAccessDB::CommitTransaction(const QSqlDatabase& db)
{
    if (!Tx::active(db))
        return false;
    bool ok = false;
    guarded([&] {
        if (!Tx::commit(db))
            throw SqlError(db.lastError(), QStringLiteral("commit"));
        ok = true;
    });
    return ok;
}

bool TAccessDB::RollbackTransaction(const QSqlDatabase& db)
{
    if (!Tx::active(db))
        return false;
    bool ok = false;
    guarded([&] {
        if (!Tx::rollback(db))
            throw SqlError(db.lastError(), QStringLiteral("rollback"));
        ok = true;
    });
    return ok;
}

bool TAccessDB::ApplyBatchWithRetry(Dataset* ds, const QSqlDatabase& db)
{
    for (;;) {
        if (!SafePost(ds))
            return false;
        if (!ds->hasPendingUpdates())
            return true;
        QString failure;
        bool duplicate = false;
        try {
            Tx::savepoint(db, kSavepoint);
            ds->applyUpdates();
            Tx::release(db, kSavepoint);
            ClearLastError();
            return true;
        } catch (const ApplyError& e) {
            duplicate = e.isDuplicateKey();
            failure = e.text();
            try {
                Tx::rollbackTo(db, kSavepoint);
            } catch (const SqlError&) {
                duplicate = false;   // the transaction is lost (connection gone): no repeat
            }
            if (!duplicate && FInApply) {
                holdFailure(e.text(), QStringLiteral("EDatabaseError"), e.sqlState());
                return false;
            }
            ReportException(e.text(), QStringLiteral("EDatabaseError"), e.sqlState().toInt());
        } catch (const DatasetError& e) {
            if (FInApply)
                holdFailure(e.text(), QStringLiteral("EDatabaseError"), {});
            else
                ReportException(e.text(), QStringLiteral("EDatabaseError"));
            return false;
        } catch (const SqlError& e) {
            if (FInApply)
                holdFailure(e.text(), QStringLiteral("EDatabaseError"), {});
            else
                ReportException(e.text(), QStringLiteral("EDatabaseError"));
            return false;
        }
        if (!duplicate)
            return false;
        if (FRetriesLeft > 0) {
            --FRetriesLeft;
        } else if (!TAccessDialog::AskRetryCancel(QStringLiteral("此单据号已被其他用户站用，是否继续存盘"),
                                                  QStringLiteral("多用户操作"))) {
            return false;
        }
        // A repeat with the same keys would collide again: the caller draws fresh ones.
        if (onDuplicateKey && !runGuarded([&] { onDuplicateKey(*ds); }))
            return false;
    }
}

void TAccessDB::holdFailure(const QString& message, const QString& className, const QString& sqlState)
{
    FHeld = {.held = true, .message = message, .className = className, .sqlState = sqlState};
    FLastErrorCode = -1;
    FLastErrorMessage = message;
}

bool TAccessDB::ApplyInTransaction(const std::vector<Dataset*>& sets, const QSqlDatabase& db,
                                   const BeforeApply& beforeApply)
{
    // one transaction at a time on a connection: refused without a box
    if (Tx::active(db))
        return false;
    if (FRetryCount <= 0)
        FRetryCount = 3;
    FRetriesLeft = FRetryCount;
    for (Dataset* ds : sets)
        ds->disableControls();
    bool ok = false;
    FInApply = true;
    for (int attempt = 0;; ++attempt) {
        FHeld = {};
        ok = applyOnce(sets, db, beforeApply);
        if (ok || !FHeld.held)
            break;
        if (Reconnect::isLost(db)) {
            // nothing was saved; the edits stay for the next save on the regained connection
            if (Reconnect::regain(db))
                TAccessDialog::ErrorBox(QStringLiteral("与数据库服务器的连接中断，单据没有保存。连接已经恢复，请再保存一次。"));
            break;
        }
        if (Reconnect::isTransient(FHeld.sqlState) && attempt < Reconnect::kRepeats) {
            Reconnect::pauseBeforeRepeat(attempt);
            continue;
        }
        FInApply = false;
        ReportException(FHeld.message, FHeld.className, FHeld.sqlState.toInt());
        break;
    }
    FInApply = false;
    FRetriesLeft = FRetryCount;
    for (auto it = sets.rbegin(); it != sets.rend(); ++it)
        (*it)->enableControls();
    return ok;
}

// One attempt: begin, the hook, every dataset, commit; on failure everything rolled back (the
// transaction guard's destructor) and the failure held for ApplyInTransaction.
bool TAccessDB::applyOnce(const std::vector<Dataset*>& sets, const QSqlDatabase& db, const BeforeApply& beforeApply)
{
    bool ok = false;
    {
        std::optional<Transaction> tx;
        try {
            tx.emplace(db);
        } catch (const SqlError& e) {
            holdFailure(e.text(), QStringLiteral("EDatabaseError"), db.lastError().nativeErrorCode());
            return false;
        }
        ok = !beforeApply || guarded([&] {
            try {
                beforeApply(db);
            } catch (const SqlError& e) {
                holdFailure(e.text(), QStringLiteral("EDatabaseError"), e.sqlState());
                Abort();
            }
        });
        for (Dataset* ds : sets)
            if (ok && !ApplyBatchWithRetry(ds, db))
                ok = false;
        if (ok) {
            try {
                tx->commit();
            } catch (const SqlError& e) {
                holdFailure(e.text(), QStringLiteral("EDatabaseError"), db.lastError().nativeErrorCode());
                ok = false;
            }
        }
        if (!ok) {
            // the failure, not the rollback after it, stays the last error
            const int code = FLastErrorCode;
            const QString message = FLastErrorMessage;
            tx.reset();
            FLastErrorCode = code;
            FLastErrorMessage = message;
            return false;
        }
    }
    // only now, with the commit done, do the edits become the saved state
    for (Dataset* ds : sets)
        ds->commitUpdates();
    ClearLastError();
    return true;
}
