// The bill engine: saving a bill in one transaction, the unsaved-edit prompt, posting and
// un-posting through the server.
#include "billengine/TDBOperation.h"

#include "billengine/LostSave.h"
#include "data/UnsettledSave.h"

#include "foundation/BillTexts.h"
#include "data/DatasetError.h"
#include "data/OverflowText.h"
#include "data/Reconnect.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "data/Transaction.h"
#include "foundation/PublicRoutines.h"

#include <QRegularExpression>
#include <optional>
#include "foundation/TSystemInfo.h"

namespace {
// Bill kinds whose lines carry no goods: they are only required to exist.
bool linesWithoutGoods(int billType)
{
    return billType == 4 || billType == 8 || billType == 21 || billType == 22;
}
} // namespace

void TDBOperation::requireLines() const
{
    requireMaster();
    if (!dDataSet)
        throw DatasetError(QStringLiteral("%1: no lines dataset bound").arg(objectName()));
}

// ---------------------------------------------------------------- unsaved-edit prompt

void TDBOperation::SaveBillByKind()
{
    switch (BillKind) {
    case bkThreeTable: SaveBillThree(); break;
    case bkMoneyLines: SaveBillByStoreID(); break;
    case bkVoucher: SaveVoucherBill(); break;
    case bkGoodsLines: SaveBill(); break;
    }
}

void TDBOperation::CancelBillByKind()
{
    if (BillKind == bkThreeTable)
        CancelBillThree();
    else
        CancelBill();
}

bool HasUnsettledSave(TDBOperation& engine)
{
    return HasUnsettledSave(engine.accessDB());
}

void SettleLostSave(TDBOperation& engine, SettleStep step)
{
    if (!HasUnsettledSave(engine.accessDB()) || !engine.mDataSet)
        return;
    std::vector<Dataset*> sets{engine.mDataSet.data()};
    for (Dataset* ds : {engine.dDataSet.data(), engine.SDataSet.data()})
        if (ds)
            sets.push_back(ds);
    // the connection as it is: a lost one is regained by the settling, whose message tells
    // what is not known
    const QSqlDatabase db = QSqlDatabase::database(
        engine.AConnection.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : engine.AConnection, false);
    const SaveOutcome outcome = SettleUnsettledSave(engine.accessDB(), sets, db, step);
    switch (outcome) {
    case SaveOutcome::Stored:
    case SaveOutcome::Forgotten:
        // the bill is on the server: a new head is new no more (its number is its own)
        engine.NewMasterFlag = false;
        engine.CurrentDeleteBillNo.clear();
        if (outcome == SaveOutcome::Stored && HasChangesLeft(sets)) {
            // the edits made since stay, to be saved
            engine.NeedSaveFlag = true;
            engine.SetControlsState();
            break;
        }
        // the bill as the server holds it, no longer being edited
        engine.NeedSaveFlag = false;
        for (Dataset* ds : {engine.dDataSet.data(), engine.SDataSet.data()})
            if (ds)
                engine.DataSetRefresh(ds);
        engine.SetControlsState();
        // not known whether stored: the user checks the bill before anything else is done
        if (outcome == SaveOutcome::Forgotten)
            Abort();
        break;
    case SaveOutcome::NotStored:
        break;
    case SaveOutcome::Unknown:
        Abort();
    }
}

void TDBOperation::AskSaveBill(bool needSave)
{
    SettleLostSave(*this);
    if (!needSave)
        return;
    switch (TAccessDialog::AskYesNoCancel(BillTexts::askSave())) {
    case 0: SaveBillByKind(); break;
    case 1: CancelBillByKind(); break;
    default: Abort();
    }
    // a save that stopped leaves the bill unsaved: the action that asked does not go on
    if (NeedSaveFlag)
        Abort();
}

void TDBOperation::AskSaveSingleBill(bool needSave)
{
    SettleLostSave(*this);
    if (!needSave)
        return;
    switch (TAccessDialog::AskYesNoCancel(BillTexts::askSave())) {
    case 0: SaveSingleBill(); break;
    case 1: CancelSingleBill(); break;
    default: Abort();
    }
    if (NeedSaveFlag)
        Abort();
}

// ---------------------------------------------------------------- saves

void TDBOperation::SaveBill()
{
    SettleLostSave(*this, SettleStep::Save);
    if (!NeedSaveFlag)
        return;
    requireLines();
    const int billType = mDataSet->fieldByName(QStringLiteral("BILLTYPE")).asInteger();
    if (!linesWithoutGoods(billType))
        dropBlankLines(dDataSet, QStringLiteral("GOODSID"), billType != 106);
    if (dDataSet->isEmpty())
        refuse(BillTexts::emptyLines());
    if (NewMasterFlag)
        renewTakenBillNo();
    finishSave(applyBill(false));
}

void TDBOperation::SaveBillThree() { saveKeepingFilledLines(QStringLiteral("GOODSID"), true); }
void TDBOperation::SaveBillByStoreID() { saveKeepingFilledLines(QStringLiteral("STOREID"), false); }

void TDBOperation::saveKeepingFilledLines(const QString& field, bool withFeeLines)
{
    SettleLostSave(*this, SettleStep::Save);
    if (!NeedSaveFlag)
        return;
    requireLines();
    dropBlankLines(dDataSet, field, false);
    if (dDataSet->isEmpty())
        refuse(BillTexts::emptyLines());
    finishSave(applyBill(withFeeLines));
}

void TDBOperation::SaveVoucherBill()
{
    SettleLostSave(*this, SettleStep::Save);
    if (!NeedSaveFlag)
        return;
    requireLines();
    const int billType = mDataSet->fieldByName(QStringLiteral("BILLTYPE")).asInteger();
    if (billType != 8 && billType != 4 && dDataSet->isEmpty())
        refuse(BillTexts::emptyLines());
    finishSave(applyBill(false));
}

void TDBOperation::SaveSingleBill()
{
    SettleLostSave(*this, SettleStep::Save);
    if (!NeedSaveFlag)
        return;
    requireMaster();
    finishSave(SaveSingleDataSet(mDataSet));
}

void TDBOperation::finishSave(bool applied)
{
    if (!applied) {
        // The error box has been shown and nothing reached the server: the bill stays in
        // editing with every edit, still unsaved, and the action that saved ends here.
        if (!masterEditing() && !masterEmpty())
            DataSetEdit(mDataSet);
        SetControlsState();
        Abort();
    }
    NewMasterFlag = false;
    CurrentDeleteBillNo.clear();
    NeedSaveFlag = false;
    SetControlsState();
}

void TDBOperation::SaveAfterDelete(bool withFeeLines)
{
    if (!NeedSaveFlag)
        return;
    const QString billId = CurrentDeleteBillNo;
    const bool applied = applyBill(withFeeLines);
    NewMasterFlag = false;
    NeedSaveFlag = false;
    CurrentDeleteBillNo.clear();
    if (!applied && !HasUnsettledSave(*this)) {
        // The server kept the bill (the error box said why): show it again as stored. A delete
        // whose outcome is not known yet stays pending until it is settled.
        std::vector<Dataset*> sets{SDataSet, dDataSet, mDataSet};
        if (!withFeeLines)
            sets.erase(sets.begin());
        dropPendingEdits(sets, billId);
    }
    SetControlsState();
}

void TDBOperation::SaveSingleAfterDelete()
{
    if (!NeedSaveFlag)
        return;
    const bool applied = SaveSingleDataSet(mDataSet);
    NewMasterFlag = false;
    NeedSaveFlag = false;
    if (!applied && !HasUnsettledSave(*this))
        dropPendingEdits({mDataSet}, {});
    SetControlsState();
}

bool TDBOperation::applyBill(bool withFeeLines)
{
    // The lines of a deleted bill go in the same transaction as its head: when the head's
    // delete is refused or rolled back, the lines stay too. They go first, so that lines
    // never loaded here do not hold the head back.
    TAccessDB::BeforeApply removeLines;
    if (!CurrentDeleteBillNo.isEmpty()) {
        QStringList tables{DetailTableName};
        if (withFeeLines)
            tables << SDetailTableName;
        const QString billId = CurrentDeleteBillNo;
        removeLines = [tables, billId](const QSqlDatabase& db) {
            for (const QString& t : tables) {
                if (t.isEmpty())
                    continue;
                if (!isSqlIdentifier(t))
                    throw SqlError(QStringLiteral("invalid table name: %1").arg(t));
                deleteRows(t, {QStringLiteral("billid")}, {billId}, db);
            }
        };
    }
    return withFeeLines ? SaveMasterDetailSub(removeLines) : SaveMasterDetail(removeLines);
}

void TDBOperation::renewTakenBillNo()
{
    Field* code = mDataSet->findField(QStringLiteral("CODE"));
    if (!code || CheckBillNo(MasterTableName, code->asString(), connection()) != 1)
        return;
    // another workstation took the number meanwhile
    const QString fresh = GetBillNo(MasterTableName, SysInfo.SysDate, StrFlagDH, connection());
    if (fresh.isEmpty())
        Abort();
    if (!masterEditing() && !DataSetEdit(mDataSet))
        Abort();
    code->setValue(fresh);
}

// The new rows of ds whose key a stored row holds get fresh keys, and the bill's rows that
// copy such a key from ds (a new head's lines) the same.
bool TDBOperation::renewTakenKeys(Dataset& ds)
{
    // A save of this bill whose answer was lost may have stored these very rows: only once its
    // mark says it stored nothing is a stored row with one of the keys another's.
    if (HasUnsettledSave(*this))
        return false;
    const QString table = &ds == mDataSet.data()   ? MasterTableName
                          : &ds == dDataSet.data() ? DetailTableName
                          : &ds == SDataSet.data() ? SDetailTableName
                                                   : QString();
    const QString key = ds.keyFields().size() == 1 ? ds.keyFields().first() : QString();
    if (!isSqlIdentifier(table) || !isSqlIdentifier(key))
        return false;
    const QSqlDatabase db = connection();
    const QString takenSql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 = ?)").arg(table.toLower(), key.toLower());
    const auto taken = [&](const QVariant& value) { return sqlScalar(takenSql, {value}, db).toBool(); };
    bool renewed = false;
    for (int row = 0; row < ds.recordCount(); ++row) {
        const QVariant old = ds.valueAt(row, key);
        if (ds.rowStatus(row) != Dataset::Inserted || !taken(old))
            continue;
        // after a crash a counter may be behind by the values its sequence logged ahead (32):
        // drawn on until a key nobody holds
        QString fresh;
        for (int draw = 0; draw < 64 && (fresh.isEmpty() || taken(fresh)); ++draw) {
            fresh = GetKeyValue(table, db);
            if (fresh == old.toString())
                return false;   // the draw failed (its fallback is the taken key)
        }
        if (taken(fresh))
            return false;
        ds.renewInsertedValue(row, key, fresh);
        renewed = true;
        // the bill's rows that carry the key as their master's take the new one
        for (Dataset* lines : {dDataSet.data(), SDataSet.data()}) {
            if (!lines || lines->master() != &ds || !lines->findField(key))
                continue;
            for (int i = 0; i < lines->recordCount(); ++i)
                if (lines->rowStatus(i) == Dataset::Inserted && lines->valueAt(i, key) == old)
                    lines->renewInsertedValue(i, key, fresh);
            lines->followMasterKey();
        }
    }
    return renewed;
}

bool TDBOperation::onDuplicateKey(Dataset& ds)
{
    // A key another row holds (drawn before a server crash, or the fixed key of a draw that
    // failed) is drawn afresh, for whichever table of the bill it is.
    if (renewTakenKeys(ds))
        return true;
    // Only a new head's number can be drawn afresh, and only when another bill holds it: a
    // head already stored under its own key (a save whose answer was lost) is no reason to
    // renumber it.
    Field* code = ds.findField(QStringLiteral("CODE"));
    if (&ds != mDataSet.data() || !NewMasterFlag || !code || !isSqlIdentifier(MasterTableName))
        return false;
    const bool heldByAnother =
        sqlScalar(QStringLiteral("SELECT count(*) FROM %1 WHERE code = ? AND billid <> ?").arg(MasterTableName.toLower()),
                  {code->asString(), ds.value(QStringLiteral("BILLID"))}, connection())
            .toInt()
        > 0;
    if (!heldByAnother)
        return false;
    const QString fresh = GetBillNo(MasterTableName, SysInfo.SysDate, StrFlagDH, connection());
    if (fresh.isEmpty())
        return false;
    ds.edit();
    ds.setValue(QStringLiteral("CODE"), fresh);
    ds.post();
    return true;
}

// ---------------------------------------------------------------- posting

void TDBOperation::PostBill() { post(false, false); }
void TDBOperation::PostSingleBill() { post(false, true); }
void TDBOperation::UnPostBill() { post(true, false); }
void TDBOperation::UnPostSingleBill() { post(true, true); }

void TDBOperation::post(bool undo, bool single)
{
    requireMaster();
    CheckRight(undo ? rtUnPost : rtPost);
    if (masterEmpty())
        refuse(undo ? BillTexts::noBillToUnPost() : BillTexts::noBillToPost());
    if (!undo && masterPosted())
        refuse(BillTexts::postedTwice());
    if (single)
        AskSaveSingleBill(NeedSaveFlag);
    else
        AskSaveBill(NeedSaveFlag);

    const QString billId = masterBillId();
    // Held once: asked for again by name, a broken connection would be reopened unsigned.
    const QSqlDatabase db = connection();
    // A call the server aborted for a deadlock runs again; any other failure says why.
    ProcResult r;
    for (int attempt = 0;; ++attempt) {
        r = callProc(undo ? QStringLiteral("STORE_Tally_DEL") : QStringLiteral("STORE_Tally"), {billId, MasterTableName}, db);
        if (r.ok || !Reconnect::isTransient(r.sqlState) || attempt == Reconnect::kRepeats)
            break;
        Reconnect::pauseBeforeRepeat(attempt);
    }
    if (!r.ok) {
        if (Reconnect::isLost(db)) {
            // the call was sent: the server may have posted before the connection went
            if (Reconnect::regain(db, undo ? BillTexts::unPostUnknownUnreachable() : BillTexts::postUnknownUnreachable()))
                settleLostPost(billId, undo, single);
        } else {
            // the server's own sentence, without the severity and the call context; a value
            // past its column's limit, which the server names only in English, in Chinese
            QString why = r.error.section(QStringLiteral("\nCONTEXT:"), 0, 0).trimmed();
            why.remove(QRegularExpression(QStringLiteral("^(ERROR|错误):\\s*")));
            if (OverflowText::isOverflow(r.sqlState))
                why = OverflowText::forPost({mDataSet.data(), dDataSet.data(), SDataSet.data()}, r.error);
            else if (SqlError::reasonFor(why).isEmpty())
                // the server's own English (a wait that timed out, say) is not for the user
                why = r.sqlState == QLatin1String("55P03") || r.sqlState == QLatin1String("57014")
                          ? QStringLiteral("等待其他用户正在进行的操作超时，请稍后再试。")
                          : QStringLiteral("服务器没有说明原因，请刷新单据后再试。");
            TAccessDialog::ErrorBox((undo ? BillTexts::unPostFailed() : BillTexts::postFailed()) + why);
        }
        return;
    }
    // Anything but a number counts as 5.
    int code = 5;
    QString text;
    if (r.hasRow()) {
        bool number = false;
        const int c = r.text(undo ? QStringLiteral("flagreturn") : QStringLiteral("flagreturn00")).trimmed().toInt(&number);
        if (number)
            code = c;
        text = r.text(QStringLiteral("returnstring00")).trimmed();
    }
    switch (code) {
    case 2:
        rereadPostedHead(billId);
        TAccessDialog::InfoBox(undo ? BillTexts::unPosted() : BillTexts::posted());
        break;
    case 1:
        TAccessDialog::InfoBox(undo ? BillTexts::notUnPosted() : BillTexts::postedTwice());
        break;
    default:
        // a refusal (a withdrawn right among them) is never silent: the server's reason, or
        // that the bill was not posted when it gives none
        TAccessDialog::InfoBox(!text.isEmpty() ? text : undo ? BillTexts::notUnPostedNoReason() : BillTexts::notPostedNoReason());
        break;
    }
}

void TDBOperation::settleLostPost(const QString& billId, bool undo, bool single)
{
    // The server may have done it before the connection went, or still be doing it on the old
    // session: the head is read under a lock that waits for a posting of it to end (posting
    // locks the head first).
    std::optional<bool> posted;
    if (isSqlIdentifier(MasterTableName)) {
        WaitScope waiting(QStringLiteral("正在向数据库服务器确认单据的记帐状态，请稍候......"));
        try {
            Transaction tx(connection());
            sqlExec(QStringLiteral("SET LOCAL lock_timeout = '5s'"), {}, connection());
            posted = sqlScalar(QStringLiteral("SELECT flagpost FROM %1 WHERE billid = ? FOR KEY SHARE").arg(MasterTableName.toLower()),
                               {billId}, connection())
                         .toInt()
                     == 1;
            tx.commit();
        } catch (const SqlError&) {
            posted.reset();
        }
    }
    if (!posted) {
        TAccessDialog::ErrorBox(undo ? BillTexts::unPostUnknown() : BillTexts::postUnknown());
    } else if (*posted == undo) {
        TAccessDialog::ErrorBox(undo ? BillTexts::unPostLost() : BillTexts::postLost());
    } else {
        // as after an answered post: the head as the server holds it, with its posting user
        rereadPostedHead(billId);
        TAccessDialog::InfoBox(undo ? BillTexts::unPostedThoughLost() : BillTexts::postedThoughLost());
    }
}

void TDBOperation::rereadPostedHead(const QString& billId)
{
    // The server wrote the head (flag, period and POSTMAN, the session's operator): show it as
    // it is now. Only the posted head is read again, not the whole list.
    const bool current = mDataSet && mDataSet->isOpen() && mDataSet->recNo() >= 0
                         && mDataSet->value(QStringLiteral("BILLID")).toString() == billId;
    if (current)
        m_db.SafeRefreshRow(mDataSet);
    else if (DataSetRefresh(mDataSet))
        mDataSet->locate(QStringLiteral("BILLID"), billId);
    // its lines as the posting left them (a settlement's lines show their sources settled)
    for (Dataset* lines : {dDataSet.data(), SDataSet.data()})
        if (lines && lines->isOpen() && lines->master() == mDataSet.data())
            m_db.SafeRefresh(lines);
}
