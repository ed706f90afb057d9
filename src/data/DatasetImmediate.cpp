// Rows written at once, each under a mark of its own, and the settling of a write whose answer
// was lost.
#include "data/Dataset.h"
#include "data/DatasetWriter.h"
#include "data/Reconnect.h"
#include "data/SaveMark.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/Transaction.h"
#include "data/UnsettledSave.h"

#include <QScopedValueRollback>
#include <algorithm>

namespace {
const QString kAskingText = QStringLiteral("正在向数据库服务器确认上次的操作是否已经完成，请稍候......");
}

void Dataset::writeNow(ChangeWords::Action action, const std::function<void(Writer&)>& write)
{
    // Writing before the connection is made ready: a session found broken earlier is regained
    // here, and the regain re-reads the lists without changes, which must not be this one
    // while the caller holds the row it writes (a delete's row is not in editing).
    const QScopedValueRollback busy(m_writing, true);
    const QSqlDatabase db = database();
    if (Tx::active(db)) {
        // part of the caller's transaction: its owner settles a loss
        Writer w(*this);
        write(w);
        return;
    }
    const ChangeWords words{.action = action, .subject = ChangeWords::Record};
    for (bool again = false;; again = true) {
        QString mark = newSaveMark();
        bool commitSent = false;
        std::exception_ptr failure;
        try {
            Transaction tx(db);
            const ProcResult marked = writeSaveMark(db, mark);
            if (!marked.ok)
                throw ApplyError(marked.error, marked.sqlState);
            Writer w(*this);
            write(w);
            commitSent = true;
            tx.commit();
            return;
        } catch (const SilentAbort&) {
            throw;
        } catch (const SqlError& e) {
            // begin or commit refused (a guard checked at commit): told as a refused write
            failure = std::make_exception_ptr(ApplyError(e.text(), e.sqlState()));
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (!Reconnect::isLost(db))
            std::rethrow_exception(failure);   // refused by the server: the caller tells why
        // The server may have done it before the connection went: asked on the regained
        // connection before anything is sent again. A write whose COMMIT never left is not done.
        if (!Reconnect::regain(db, commitSent ? LostAnswer::unknownWhileUnreachable(words)
                                              : LostAnswer::notDoneWhileUnreachable(words))) {
            if (commitSent) {
                m_unsettledMark = mark;
                m_unsettledAction = action;
            }
            Abort();
        }
        switch (askOutcome(db, mark, kAskingText)) {
        case SaveOutcome::Stored:
            TAccessDialog::InfoBox(LostAnswer::doneNow(words));
            return;
        case SaveOutcome::Unknown:
        case SaveOutcome::Forgotten:   // dropped at once: the next step tells and reads the row again
            m_unsettledMark = mark;
            m_unsettledAction = action;
            TAccessDialog::ErrorBox(LostAnswer::unknownStillOpen(words));
            Abort();
        case SaveOutcome::NotStored:
            break;
        }
        if (again) {
            TAccessDialog::ErrorBox(LostAnswer::notDoneAgain(words));
            Abort();
        }
    }
}

void Dataset::settleWrite(bool beforePost)
{
    const SettleStep step = beforePost ? SettleStep::Save : lostWrites().cancelling ? SettleStep::Cancel : SettleStep::Other;
    if (m_unsettledMark.isEmpty() || m_writing)
        return;
    const QSqlDatabase db = database();
    if (Tx::active(db))
        return;   // asked outside any transaction, by the next step
    const ChangeWords words{.action = m_unsettledAction, .subject = ChangeWords::Record};
    if (Reconnect::isLost(db) && !Reconnect::regain(db, LostAnswer::unknownWhileUnreachable(words)))
        Abort();
    const SaveOutcome outcome = askOutcome(db, m_unsettledMark, kAskingText);
    if (outcome == SaveOutcome::Unknown) {
        TAccessDialog::ErrorBox(LostAnswer::unknownStillOpen(words));
        Abort();
    }
    m_unsettledMark.clear();
    const DatasetCells sent = lostWrites().sent.take(this);
    if (outcome == SaveOutcome::Forgotten) {
        // written once more, it might be stored twice: the row as the server holds it, and the
        // step that asked does not run
        if (isEditing())
            cancel();
        refresh();
        TAccessDialog::WarningBox(LostAnswer::forgotten(words));
        Abort();
    }
    if (outcome == SaveOutcome::NotStored) {
        // the row is as it was before that step: an edit still in editing, a deleted row shown
        if (step != SettleStep::Save || words.action == ChangeWords::Delete)
            TAccessDialog::InfoBox(LostAnswer::notDoneEarlier(words));
        return;
    }
    if (words.action == ChangeWords::Delete) {
        refresh();   // the row is gone
        TAccessDialog::InfoBox(LostAnswer::doneEarlier(words));
        return;
    }
    if (!isEditing()) {
        refreshRow();
        TAccessDialog::InfoBox(LostAnswer::doneEarlier(words));
        return;
    }
    Row* r = activeRow();
    // the stored fields the user changed since that write
    const bool changedSince = step != SettleStep::Cancel && sent.size() == r->v.size()
                              && std::any_of(m_fieldList.begin(), m_fieldList.end(), [&](const Field* f) {
                                     return f->m_kind == Field::Data && f->m_index >= 0 && f->m_index < sent.size()
                                            && !sameValue(r->v[f->m_index], sent[f->m_index]);
                                 });
    // what the server stored is that write's row
    r->status = Unchanged;
    r->orig.clear();
    if (changedSince) {
        // the edits made since are an edit of the stored row: the post writes them over it
        m_editBackup = sent;
        m_modified = true;
        if (m_state == Insert)
            setState(Edit);
        TAccessDialog::InfoBox(step == SettleStep::Save ? LostAnswer::doneEarlierMoreToSave(words)
                                                        : LostAnswer::doneEarlierEditsKept(words));
        return;
    }
    // no longer edited, read as stored
    m_modified = false;
    m_editBackup.clear();
    setState(Browse);
    if (notify())
        emit rowChanged(m_cur);
    refreshRow();
    TAccessDialog::InfoBox(LostAnswer::doneEarlier(words));
}
