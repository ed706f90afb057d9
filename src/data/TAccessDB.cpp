#include "data/TAccessDB.h"

#include "data/LostAnswer.h"
#include "data/OverflowText.h"
#include "data/Reconnect.h"
#include "data/SaveMark.h"
#include "data/ServerProc.h"
#include "data/SqlUtil.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/UnsettledSave.h"
#include "data/Tdlgbox.h"
#include "data/Transaction.h"

#include <QHash>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace {
const char* kSavepoint = "kv_apply";

// Held failure of a save whose COMMIT had been sent: only such a save may be stored.
const QString kCommitFailure = QStringLiteral("ECommit");

// The mark of each TAccessDB's save whose outcome is not known yet, with the datasets it
// saved, what it sent of each and the words of what it did: once the datasets are gone (their
// window closed), so is the question.
struct Unsettled
{
    QString token;
    QList<QPointer<Dataset>> sets;
    QList<std::shared_ptr<const Dataset::SentChanges>> sent;
    ChangeWords words;
};
QHash<const TAccessDB*, Unsettled>& unsettledSaves()
{
    static QHash<const TAccessDB*, Unsettled> all;
    return all;
}

QString unsettledToken(const TAccessDB* access)
{
    auto& all = unsettledSaves();
    const auto it = all.find(access);
    if (it == all.end())
        return {};
    for (const QPointer<Dataset>& ds : std::as_const(it->sets))
        if (!ds) {
            all.erase(it);
            return {};
        }
    return it->token;
}

ChangeWords unsettledWords(const TAccessDB* access)
{
    return unsettledSaves().value(access).words;
}

// The save that sent the pending changes of sets as they are now.
Unsettled sentNow(const QString& token, const std::vector<Dataset*>& sets, ChangeWords words)
{
    Unsettled u{.token = token, .sets = {}, .sent = {}, .words = words};
    for (Dataset* ds : sets) {
        u.sets << QPointer<Dataset>(ds);
        u.sent << ds->sentChanges();
    }
    return u;
}

// Keeps the mark of the save that just sent the pending changes of sets; a mark kept already
// stays with the datasets and changes of its own save.
void setUnsettled(const TAccessDB* access, const QString& token, const std::vector<Dataset*>& sets, ChangeWords words = {})
{
    if (token.isEmpty()) {
        unsettledSaves().remove(access);
        return;
    }
    if (unsettledSaves().value(access).token == token)
        return;
    unsettledSaves().insert(access, sentNow(token, sets, words));
}

// The datasets of that save still there, each with what it sent.
std::vector<std::pair<Dataset*, const Dataset::SentChanges*>> sentBy(const Unsettled& u)
{
    std::vector<std::pair<Dataset*, const Dataset::SentChanges*>> out;
    for (qsizetype i = 0; i < u.sets.size(); ++i)
        if (u.sets[i] && i < u.sent.size() && u.sent[i])
            out.emplace_back(u.sets[i].data(), u.sent[i].get());
    return out;
}

bool changesLeft(const std::vector<Dataset*>& sets)
{
    return std::any_of(sets.begin(), sets.end(), [](const Dataset* ds) { return ds->hasPendingUpdates() || ds->editChangesRow(); });
}

// The kept edits go, and the rows are read again as the server holds them.
void dropEdits(TAccessDB& access, const std::vector<Dataset*>& sets)
{
    for (Dataset* ds : sets)
        if (ds->isOpen())
            runGuarded([&] {
                ds->cancelUpdates();
                ds->refresh();   // a new row the server holds shows up too
            });
    access.ClearLastError();
}
} // namespace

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
    // what the focused editor holds belongs to the row, also where no edit has started yet
    bool taken = true;
    if (!guarded([&] { taken = ds->takeTyped(); }) || !taken) {
        FLastErrorCode = -1;
        return false;
    }
    if (!ds->isEditing() && !ds->hasUnsettledWrite())
        return true;
    return guarded([&] {
        try {
            ds->post();
        } catch (const ApplyError& e) {
            // a row written at once that the server refused: told in Chinese, as a refused save
            reportApplyFailure(e.text(), e.sqlState(), {ds});
            Abort();
        }
    });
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
    } catch (const ApplyError& e) {
        // a row deleted on the server at once that the server refused (still in use, say):
        // the user is told why, as for a refused save; the row stays
        reportApplyFailure(e.text(), e.sqlState(), {ds});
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
        QString failure, state;
        try {
            Tx::savepoint(db, kSavepoint);
            ds->applyUpdates();
            Tx::release(db, kSavepoint);
            ClearLastError();
            return true;
        } catch (const ApplyError& e) {
            failure = e.text();
            state = e.sqlState();
            try {
                Tx::rollbackTo(db, kSavepoint);
            } catch (const SqlError&) {
                state.clear();   // the transaction is lost (connection gone): no repeat
            }
        } catch (const DatasetError& e) {
            failure = e.text();
        } catch (const SqlError& e) {
            failure = e.text();
        }
        // Only a bill number another bill holds is drawn afresh; any other collision (a key
        // already stored, whoever stored it) would only collide again.
        bool fresh = false;
        if (state == QLatin1String("23505") && onDuplicateKey)
            runGuarded([&] { fresh = onDuplicateKey(*ds); });
        if (!fresh) {
            if (FInApply)
                holdFailure(failure, QStringLiteral("EDatabaseError"), state);
            else
                reportApplyFailure(failure, state, {ds});
            return false;
        }
        if (FRetriesLeft > 0) {
            --FRetriesLeft;
        } else if (!TAccessDialog::AskRetryCancel(QStringLiteral("此单据号已被其他用户站用，是否继续存盘"),
                                                  QStringLiteral("多用户操作"))) {
            FLastErrorCode = -1;
            FLastErrorMessage = failure;
            return false;
        }
    }
}

void TAccessDB::holdFailure(const QString& message, const QString& className, const QString& sqlState)
{
    FHeld = {.held = true, .message = message, .className = className, .sqlState = sqlState};
    FLastErrorCode = -1;
    FLastErrorMessage = message;
}

void TAccessDB::reportApplyFailure(const QString& message, const QString& sqlState, const std::vector<Dataset*>& sets)
{
    QString lead;
    bool detail = true;
    // a delete is told as a delete, not as a save
    const bool deleting = FWords.action == ChangeWords::Delete;
    if (sqlState == QLatin1String("23505")) {
        lead = QStringLiteral("服务器上已有关键字相同的其他数据，没有保存。");
        detail = false;
    } else if (Reconnect::isTransient(sqlState)) {
        lead = deleting ? QStringLiteral("数据正被其他用户同时修改，没有删除。") : QStringLiteral("数据正被其他用户同时修改，没有保存。");
    } else if (sqlState == QLatin1String("23503")) {
        // the server's own reason names the data, who uses it and what was not done
        if (const QString reason = SqlError::reasonFor(message); !reason.isEmpty()) {
            lead = reason;
            detail = false;
        } else {
            lead = deleting ? QStringLiteral("数据仍被其他数据引用，没有删除。")
                            : QStringLiteral("数据引用的资料不存在，或仍被其他数据引用，没有保存。");
        }
    } else if (sqlState == QLatin1String("23502")) {
        lead = QStringLiteral("有必须填写的内容没有填写，没有保存。");
    } else if (OverflowText::isOverflow(sqlState)) {
        // the server's English names no column: the field and its limit, worked out here
        lead = OverflowText::forSave(sets, message);
        detail = false;
    } else {
        lead = deleting ? QStringLiteral("数据删除出错！") : QStringLiteral("数据保存出错！");
    }
    TAccessDialog::ErrorBox(FQuietErrors ? QStringLiteral("应用程序异常错误！")
                                         : detail && !message.isEmpty() ? lead + QLatin1Char('\n') + message : lead);
    FLastErrorCode = sqlState.isEmpty() ? -1 : sqlState.toInt();
    FLastErrorMessage = message;
}

TAccessDB::Outcome TAccessDB::outcomeOf(const QSqlDatabase& db, const QString& token)
{
    switch (askOutcome(db, token)) {
    case SaveOutcome::Stored: return Outcome::Committed;
    case SaveOutcome::NotStored: return Outcome::NotCommitted;
    case SaveOutcome::Forgotten: return Outcome::Forgotten;
    case SaveOutcome::Unknown: break;
    }
    return Outcome::Unknown;
}

TAccessDB::Outcome TAccessDB::settleLost(const std::vector<Dataset*>& sets, const QSqlDatabase& db, const QString& token,
                                         bool earlier)
{
    // the save asked about: an earlier one kept its datasets, what it sent and its words; the
    // one just lost sent what sets hold now
    const Unsettled lost = earlier ? unsettledSaves().value(this) : sentNow(token, sets, FWords);
    const ChangeWords words = lost.words;
    const Outcome outcome = outcomeOf(db, token);
    if (outcome == Outcome::Unknown) {
        setUnsettled(this, token, sets, words);
        TAccessDialog::ErrorBox(LostAnswer::unknownStillOpen(words));
        return outcome;
    }
    setUnsettled(this, {}, {});
    std::vector<Dataset*> lostSets;
    for (const auto& [ds, sent] : sentBy(lost))
        lostSets.push_back(ds);
    if (outcome == Outcome::Forgotten) {
        // sent once more, they might be stored twice: the window shows what the server holds
        dropEdits(*this, lostSets);
        TAccessDialog::WarningBox(LostAnswer::forgotten(words));
        return outcome;
    }
    if (outcome == Outcome::NotCommitted)
        return outcome;
    // what that save sent is stored, whatever was changed since; the rest is saved as usual
    for (const auto& [ds, sent] : sentBy(lost))
        ds->markStored(*sent);
    if (changesLeft(sets)) {
        TAccessDialog::InfoBox(LostAnswer::doneEarlierMoreToSave(words));
        return Outcome::NotCommitted;
    }
    // the stored rows as the server holds them
    for (Dataset* ds : lostSets)
        if (!ds->isEditing())
            SafeRefreshRow(ds);
    ClearLastError();
    TAccessDialog::InfoBox(earlier ? LostAnswer::doneEarlier(words) : LostAnswer::doneNow(words));
    return Outcome::Committed;
}

bool HasUnsettledSave(const TAccessDB& access)
{
    return !unsettledToken(&access).isEmpty();
}

bool HasChangesLeft(const std::vector<Dataset*>& sets)
{
    return changesLeft(sets);
}

SaveOutcome SettleUnsettledSave(TAccessDB& access, const std::vector<Dataset*>& sets, const QSqlDatabase& db, SettleStep step)
{
    const QString token = unsettledToken(&access);
    if (token.isEmpty())
        return SaveOutcome::NotStored;
    if (Tx::active(db))
        return SaveOutcome::Unknown;
    const ChangeWords words = unsettledWords(&access);
    if (Reconnect::isLost(db) && !Reconnect::regain(db, LostAnswer::unknownWhileUnreachable(words)))
        return SaveOutcome::Unknown;
    const SaveOutcome outcome = askOutcome(db, token);
    if (outcome == SaveOutcome::Unknown) {
        TAccessDialog::ErrorBox(LostAnswer::unknownStillOpen(words));
        return outcome;
    }
    const Unsettled lost = unsettledSaves().value(&access);
    setUnsettled(&access, {}, {});
    if (outcome == SaveOutcome::Forgotten) {
        // sent once more, they might be stored twice: the window shows what the server holds
        dropEdits(access, sets);
        TAccessDialog::WarningBox(LostAnswer::forgotten(words));
    } else if (outcome == SaveOutcome::Stored) {
        // what that save sent is stored; what was changed since is still to be saved
        for (const auto& [ds, sent] : sentBy(lost))
            ds->markStored(*sent);
        if (step != SettleStep::Cancel && changesLeft(sets)) {
            access.ClearLastError();
            TAccessDialog::InfoBox(step == SettleStep::Save ? LostAnswer::doneEarlierMoreToSave(words)
                                                            : LostAnswer::doneEarlierEditsKept(words));
            return outcome;
        }
        if (changesLeft(sets)) {
            dropEdits(access, sets);   // cancelled: the rows as the server holds them
        } else {
            for (Dataset* ds : sets)
                access.SafePost(ds);
            for (Dataset* ds : sets)
                ds->commitUpdates();
            for (Dataset* ds : sets)
                words.action == ChangeWords::Delete ? access.SafeRefresh(ds) : access.SafeRefreshRow(ds);
        }
        access.ClearLastError();
        TAccessDialog::InfoBox(LostAnswer::doneEarlier(words));
    } else {
        // a delete kept for the answer did not happen: the rows are shown again as stored
        if (words.action == ChangeWords::Delete)
            for (Dataset* ds : sets)
                ds->cancelUpdates();
        if (step == SettleStep::Cancel && words.action != ChangeWords::Delete)
            TAccessDialog::InfoBox(LostAnswer::notDoneEarlierCancelled(words));   // the cancel drops the edits
        else if (step != SettleStep::Save || words.action == ChangeWords::Delete)
            TAccessDialog::InfoBox(LostAnswer::notDoneEarlier(words));
    }
    return outcome;
}

SaveOutcome SettleUnsettledSave(TAccessDB& access, SettleStep step)
{
    std::vector<Dataset*> sets;
    const QList<QPointer<Dataset>> saved = unsettledSaves().value(&access).sets;
    for (const QPointer<Dataset>& ds : saved)
        if (ds)
            sets.push_back(ds);
    if (sets.empty() || unsettledToken(&access).isEmpty())
        return SaveOutcome::NotStored;
    return SettleUnsettledSave(access, sets, sets.front()->database(), step);
}

bool TAccessDB::ApplyInTransaction(const std::vector<Dataset*>& sets, const QSqlDatabase& db,
                                   const BeforeApply& beforeApply)
{
    // one transaction at a time on a connection: refused without a box
    if (Tx::active(db))
        return false;
    // what is being typed goes with the save; a refusal is told before anything is sent
    for (Dataset* ds : sets) {
        bool taken = true;
        if (!guarded([&] { taken = ds->takeTyped(); }) || !taken)
            return false;
    }
    if (FRetryCount <= 0)
        FRetryCount = 3;
    FRetriesLeft = FRetryCount;
    for (Dataset* ds : sets)
        ds->disableControls();
    const auto words = [&] {
        return ChangeWords{.action = !sets.empty() && sets.front()->pendingDeletesOnly() ? ChangeWords::Delete : ChangeWords::Save,
                           .subject = FSubject};
    };
    FWords = words();
    bool ok = false;
    bool savedAgain = false;
    // An earlier save whose outcome is still open (the server was out of reach after its
    // connection broke) is settled first: the same edits sent again could be stored twice.
    Outcome earlier = Outcome::NotCommitted;
    if (const QString pending = unsettledToken(this); !pending.isEmpty() && !Reconnect::isLost(db)) {
        earlier = settleLost(sets, db, pending, true);
        FWords = words();   // what is left to save
    }
    FInApply = earlier == Outcome::NotCommitted;
    ok = earlier == Outcome::Committed;
    for (int attempt = 0; FInApply; ++attempt) {
        FHeld = {};
        ok = applyOnce(sets, db, beforeApply);
        if (ok || !FHeld.held)
            break;
        if (Reconnect::isLost(db)) {
            // The server may have committed before the connection went: ask it on the
            // regained connection before anything is sent again.
            const QString pending = unsettledToken(this);
            const bool fromEarlier = FToken.isEmpty() && !pending.isEmpty();
            const QString token = fromEarlier ? pending : FToken;
            // A save whose COMMIT never left cannot be stored; one whose COMMIT was sent may be,
            // and nobody can tell until the server answers again: the user is told which.
            const bool mayBeStored = fromEarlier || FHeld.className == kCommitFailure;
            if (!Reconnect::regain(db, mayBeStored ? LostAnswer::unknownWhileUnreachable(FWords) : QString())) {
                setUnsettled(this, mayBeStored ? token : QString(), sets, FWords);   // the warning said so; the edits stay
                break;
            }
            FInApply = false;
            const Outcome outcome = settleLost(sets, db, token, fromEarlier);
            ok = outcome == Outcome::Committed;
            if (outcome == Outcome::NotCommitted && !savedAgain) {
                savedAgain = true;   // the kept edits, once more on the regained connection
                FInApply = true;
                continue;
            }
            if (outcome == Outcome::NotCommitted)
                TAccessDialog::ErrorBox(LostAnswer::notDoneAgain(FWords));
            break;
        }
        if (Reconnect::isTransient(FHeld.sqlState) && attempt < Reconnect::kRepeats) {
            Reconnect::pauseBeforeRepeat(attempt);
            continue;
        }
        FInApply = false;
        reportApplyFailure(FHeld.message, FHeld.sqlState, sets);
        break;
    }
    FInApply = false;
    FToken.clear();
    FRetriesLeft = FRetryCount;
    for (auto it = sets.rbegin(); it != sets.rend(); ++it)
        (*it)->enableControls();
    return ok;
}

// One attempt: begin, the attempt's mark, the hook, every dataset, commit; on failure
// everything rolled back (the transaction guard's destructor) and the failure held for
// ApplyInTransaction.
bool TAccessDB::applyOnce(const std::vector<Dataset*>& sets, const QSqlDatabase& db, const BeforeApply& beforeApply)
{
    bool ok = false;
    FToken.clear();
    {
        std::optional<Transaction> tx;
        try {
            tx.emplace(db);
        } catch (const SqlError& e) {
            holdFailure(e.text(), QStringLiteral("EDatabaseError"), e.sqlState().isEmpty() ? db.lastError().nativeErrorCode() : e.sqlState());
            return false;
        }
        // known before it is sent: whatever breaks from here on, the server can be asked
        FToken = newSaveMark();
        const ProcResult mark = writeSaveMark(db, FToken);
        if (!mark.ok) {
            holdFailure(mark.error, QStringLiteral("EDatabaseError"), mark.sqlState);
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
                holdFailure(e.text(), kCommitFailure, db.lastError().nativeErrorCode());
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
