#include "data/TAccessDB.h"

#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/Transaction.h"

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

void TAccessDB::PrepareMasterDetail(Dataset* master, Dataset* detail, const QSqlDatabase& db)
{
    PrepareMasterDetailSub(master, detail, nullptr, db);
}

void TAccessDB::PrepareMasterDetailSub(Dataset* master, Dataset* detail, Dataset* subDetail, const QSqlDatabase& db)
{
    FMasterDataSet = master;
    FDetailDataSet = detail;
    FSubDetailDataSet = subDetail;
    FConnection = db;
    if (FRetryCount <= 0)
        FRetryCount = 3;
    FRetriesLeft = FRetryCount;
}

bool TAccessDB::ApplyBatchWithRetry(Dataset* ds)
{
    for (;;) {
        if (!SafePost(ds))
            return false;
        if (!ds->hasPendingUpdates())
            return true;
        QString failure;
        bool duplicate = false;
        try {
            Tx::savepoint(FConnection, kSavepoint);
            ds->applyUpdates();
            Tx::release(FConnection, kSavepoint);
            ClearLastError();
            return true;
        } catch (const ApplyError& e) {
            duplicate = e.isDuplicateKey();
            failure = e.text();
            try {
                Tx::rollbackTo(FConnection, kSavepoint);
            } catch (const SqlError&) {
                duplicate = false;   // the transaction is lost (connection gone): no repeat
            }
            ReportException(e.text(), QStringLiteral("EDatabaseError"), e.sqlState().toInt());
        } catch (const DatasetError& e) {
            ReportException(e.text(), QStringLiteral("EDatabaseError"));
            return false;
        } catch (const SqlError& e) {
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

bool TAccessDB::applyAll(const std::vector<Dataset*>& sets)
{
    for (Dataset* ds : sets)
        ds->disableControls();
    bool ok = false;
    if (BeginTransaction(FConnection)) {
        ok = !beforeApply || guarded([&] { beforeApply(FConnection); });
        for (Dataset* ds : sets)
            if (ok && !ApplyBatchWithRetry(ds))
                ok = false;
        if (ok)
            ok = CommitTransaction(FConnection);
        if (!ok) {
            // the failure, not the rollback after it, stays the last error
            const int code = FLastErrorCode;
            const QString message = FLastErrorMessage;
            RollbackTransaction(FConnection);
            FLastErrorCode = code;
            FLastErrorMessage = message;
        } else {
            // only now, with the commit done, do the edits become the saved state
            for (Dataset* ds : sets)
                ds->commitUpdates();
        }
    }
    FRetriesLeft = FRetryCount;
    for (auto it = sets.rbegin(); it != sets.rend(); ++it)
        (*it)->enableControls();
    return ok;
}

bool TAccessDB::ApplySingleDataSet(Dataset* ds, const QSqlDatabase& db)
{
    PrepareMasterDetail(ds, nullptr, db);
    return applyAll({ds});
}

bool TAccessDB::ApplyMasterDetail()
{
    return applyAll({FMasterDataSet, FDetailDataSet});
}

bool TAccessDB::ApplyMasterDetailSubBatch()
{
    std::vector<Dataset*> sets{FMasterDataSet, FDetailDataSet};
    if (FSubDetailDataSet)
        sets.push_back(FSubDetailDataSet);
    return applyAll(sets);
}
