// The bill engine: binding, guarded steps, bill actions, toolbar state and rights. Saving and
// posting are in TDBOperationSave.cpp, windows by name and find in TDBOperationWindows.cpp.
#include "billengine/TDBOperation.h"

#include "billengine/LostSave.h"

#include "foundation/BillTexts.h"
#include "data/DatasetError.h"
#include "data/DropTyped.h"
#include "data/FieldLink.h"
#include "data/Reconnect.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/TZentakADOSecurity.h"

#include <QSet>
#include <QTableView>
#include <QWidget>

namespace {
// Enabled only while the head is browsed / only while it is edited or inserted.
const QSet<QString>& browseControls()
{
    // Built once, on the first call. SetControlsState() tries this set before the edit set, so a
    // name must stand in only one of them; listed in both, it would follow the browse rule.
    static const QSet<QString> names{
        QStringLiteral("ToolButton4"), QStringLiteral("ToolButton5"), QStringLiteral("ToolButton6"),
        QStringLiteral("ToolButton8"), QStringLiteral("ToolButtonNEW"), QStringLiteral("ToolButtonEDIT"),
        QStringLiteral("ToolButtonDELETE"), QStringLiteral("ToolButton1"), QStringLiteral("ToolButton2"),
        QStringLiteral("ToolButtonPRINT"), QStringLiteral("ToolButtonDataTo"), QStringLiteral("ToolButtonSearch"),
        QStringLiteral("ToolButtonPrintStyle"), QStringLiteral("ToolButtonClose"), QStringLiteral("ToolButtonSETCOL")};
    return names;
}

const QSet<QString>& editControls()
{
    static const QSet<QString> names{
        QStringLiteral("ToolButtonTxtInToBill"), QStringLiteral("ButtonSELECTGJRK"), QStringLiteral("ButtonFenTan"),
        QStringLiteral("ButtonFIND"), QStringLiteral("ButtonLLJZ"), QStringLiteral("ButtonMiZhong"),
        QStringLiteral("ButtonMiChang"), QStringLiteral("ButtonLLJL"), QStringLiteral("ButtonADD"),
        QStringLiteral("ButtonSELECT"), QStringLiteral("ButtonDEL"), QStringLiteral("wwDBLookupCombo1"),
        QStringLiteral("wwDBLookupCombo2"), QStringLiteral("wwDBComboDlgGOODSUNIT"), QStringLiteral("wwDBComboDlg4"),
        QStringLiteral("ToolButtonCANCEL"), QStringLiteral("ToolButtonPOST")};
    return names;
}

// The bill list grid of the templates stays read-only whatever the head does.
const QString kListGrid = QStringLiteral("DetailGrid");

// Components whose denial forbids the action, whichever way the action is reached.
QStringList rightComponents(TDBOperation::TRight right)
{
    // Denying one of the listed names is enough to forbid the action. A right without a case falls
    // through to the empty list, and HasRight() then finds nothing to deny.
    switch (right) {
    case TDBOperation::rtPost:
        return {QStringLiteral("ToolButton1"), QStringLiteral("ActionAccount")};
    case TDBOperation::rtUnPost:
        return {QStringLiteral("ToolButton2")};
    case TDBOperation::rtDelete:
        return {QStringLiteral("ToolButtonDELETE")};
    case TDBOperation::rtPrint:
        return {QStringLiteral("ToolButtonPRINT"), QStringLiteral("ToolButton28")};
    case TDBOperation::rtExport:
        return {QStringLiteral("ToolButtonDataTo"), QStringLiteral("ToolButton29")};
    }
    return {};
}

// Only the control itself (its action follows it); the engine still checks the right before
// it acts, however the action is reached. A control the rights deny stays disabled.
void setControlEnabled(QObject* o, bool on)
{
    // The cast gives null for objects that are not widgets, so a QAction bearing a listed name is
    // passed over.
    if (auto* w = qobject_cast<QWidget*>(o))
        w->setEnabled(on && !TZentakADOSecurity::isDenied(w));
}

void setEditorEditable(QWidget* w, bool on)
{
    // Not every editor declares "readOnly". Without the test, setProperty() would add a dynamic
    // property of that name, which has no effect on the widget.
    w->setEnabled(on);
    if (w->metaObject()->indexOfProperty("readOnly") >= 0)
        w->setProperty("readOnly", !on);
}

// Detail controls stay quiet while a walk over the rows runs; one reset follows.
struct ControlsOff
{
    // The destructor pairs the two calls on every way out of the scope, an exception included, so
    // a walk that breaks off does not leave the controls disabled.
    Dataset* ds;
    explicit ControlsOff(Dataset* d) : ds(d) { ds->disableControls(); }
    ~ControlsOff() { ds->enableControls(); }
};
} // namespace

TDBOperation::TDBOperation(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DBOperation1"));
    // The component name set above appears in the errors thrown when a dataset is not bound.
    GetMaxKeyVSql = QStringLiteral(
        "select max(fhdh) from fhdm where substring(fhdh,7,8)='20000511' and substring(fhdh,3,4)='0001'");
    // The callback captures this object, so m_db must not call it after the object is gone.
    m_db.onDuplicateKey = [this](Dataset& ds) { return onDuplicateKey(ds); };
}

TDBOperation::~TDBOperation() = default;

QSqlDatabase TDBOperation::connection() const
{
    // ready and signed in: a connection the server dropped is regained, never opened bare
    return Reconnect::connection(AConnection);
}

// ---------------------------------------------------------------- guarded steps

bool TDBOperation::DataSetAppend(Dataset* ds) { return ds && m_db.SafeAppend(ds); }
bool TDBOperation::DataSetInsert(Dataset* ds) { return ds && m_db.SafeInsert(ds); }
bool TDBOperation::DataSetEdit(Dataset* ds) { return ds && m_db.SafeEdit(ds); }
// An unbound dataset counts as success here and in cancel and close, since there is nothing to
// finish. Steps that need a dataset to work on (append, insert, edit, delete, open, refresh)
// return false for null instead. That lets the shared bill actions pass a null SDataSet or fee
// set.
bool TDBOperation::DataSetPost(Dataset* ds) { return !ds || m_db.SafePost(ds); }
// A cancel, and a delete of the row, drop what is still being typed into it: neither asks for
// it to be mended first.
bool TDBOperation::DataSetCancel(Dataset* ds)
{
    if (ds)
        DropTyped(*ds);
    return !ds || m_db.SafeCancel(ds);
}
bool TDBOperation::DataSetDelete(Dataset* ds)
{
    if (ds)
        DropTyped(*ds);
    return ds && m_db.SafeDelete(ds);
}
bool TDBOperation::DataSetClose(Dataset* ds) { return !ds || m_db.SafeClose(ds); }
bool TDBOperation::DataSetOpen(Dataset* ds) { return ds && m_db.SafeOpen(ds); }
bool TDBOperation::DataSetRefresh(Dataset* ds) { return ds && m_db.SafeRefresh(ds); }
// The four moves share one signature, so navigate() can take each of them as a member pointer.
void TDBOperation::DataSetFirst(Dataset* ds) { if (ds) m_db.MoveFirst(ds); }
void TDBOperation::DataSetPrior(Dataset* ds) { if (ds) m_db.MovePrior(ds); }
void TDBOperation::DataSetNext(Dataset* ds) { if (ds) m_db.MoveNext(ds); }
void TDBOperation::DataSetLast(Dataset* ds) { if (ds) m_db.MoveLast(ds); }

bool TDBOperation::DeleteMasterDetail(Dataset* master, Dataset* detail)
{
    return master && detail && m_db.DeleteWithDetail(master, detail);
}

bool TDBOperation::DeleteMasterDetailSub(Dataset* master, Dataset* detail, Dataset* subDetail)
{
    // Only the head and the lines are checked here; subDetail is handed on even when it is null.
    return master && detail && m_db.DeleteWithDetailAndSub(master, detail, subDetail);
}

bool TDBOperation::SaveSingleDataSet(Dataset* ds)
{
    return ds && m_db.ApplySingleDataSet(ds, connection());
}

bool TDBOperation::SaveMasterDetail(const TAccessDB::BeforeApply& beforeApply)
{
    // Unlike the single steps above, an unbound dataset is an exception here and not a false
    // result, so it cannot be mistaken for a save that failed.
    requireMaster();
    if (!dDataSet)
        throw DatasetError(QStringLiteral("%1: no lines dataset bound").arg(objectName()));
    return m_db.ApplyInTransaction({mDataSet, dDataSet}, connection(), beforeApply);
}

bool TDBOperation::SaveMasterDetailSub(const TAccessDB::BeforeApply& beforeApply)
{
    // The datasets are passed as head, lines, fee lines, together with one connection, so that the
    // three are applied in a single transaction.
    requireMaster();
    if (!dDataSet || !SDataSet)
        throw DatasetError(QStringLiteral("%1: no lines or fee-lines dataset bound").arg(objectName()));
    return m_db.ApplyInTransaction({mDataSet, dDataSet, SDataSet}, connection(), beforeApply);
}

// ---------------------------------------------------------------- head state

void TDBOperation::requireMaster() const
{
    if (!mDataSet)
        throw DatasetError(QStringLiteral("%1: no head dataset bound").arg(objectName()));
}

bool TDBOperation::masterEditing() const
{
    return mDataSet && mDataSet->isEditing();
}

bool TDBOperation::masterEmpty() const
{
    // Unbound, closed and "no current row" (a negative record number) all count as empty, so
    // callers need just this one test before they read head fields.
    return !mDataSet || !mDataSet->isOpen() || mDataSet->recNo() < 0;
}

bool TDBOperation::masterPosted() const
{
    if (masterEmpty())
        return false;
    // Only the value 1 means posted. A head dataset without a FLAGPOST field counts as not posted,
    // and EditBill() and confirmDelete() then let it through.
    const Field* f = mDataSet->findField(QStringLiteral("FLAGPOST"));
    return f && f->asInteger() == 1;
}

QString TDBOperation::masterBillId() const
{
    if (masterEmpty())
        return {};
    // The empty string stands for "no bill" and for "no BILLID field" alike; callers test for it
    // before they locate a bill again.
    const Field* f = mDataSet->findField(QStringLiteral("BILLID"));
    return f ? f->asString() : QString();
}

// ---------------------------------------------------------------- new, edit, delete, cancel

void TDBOperation::newHead(bool single)
{
    // Works in three steps: settle the changes of the current bill, append a head, then post that
    // head into the local batch and reopen it for editing. If the append fails and no row is in
    // Insert state, the method returns normally with no new head, so callers must test
    // masterEditing() afterwards.
    requireMaster();
    if (single)
        AskSaveSingleBill(NeedSaveFlag);
    else
        AskSaveBill(NeedSaveFlag);
    // Read after the save question and before the append, because the append makes the new row the
    // current one.
    const QString shown = masterBillId();
    if (DataSetAppend(mDataSet)) {
        NeedSaveFlag = true;
    } else if (mDataSet->state() == Dataset::Insert) {
        // the new head could not be filled (no bill number, say; its box said so): it goes,
        // and the window shows the bill it showed, with its lines, not editing
        DataSetCancel(mDataSet);
        if (!shown.isEmpty())
            mDataSet->locate(QStringLiteral("BILLID"), shown);
        // The toolbar has to be set before Abort(), because the call further down is not reached
        // on this path.
        SetControlsState();
        Abort();
    }
    SetControlsState();
    // The filled new head goes into the local batch, then is edited further. A head that was
    // not appended leaves the current bill alone.
    if (mDataSet->state() == Dataset::Insert && DataSetPost(mDataSet)) {
        // Tells cancelBill() that this head has no stored version to go back to.
        NewMasterFlag = true;
        DataSetEdit(mDataSet);
    }
}

void TDBOperation::NewBill()
{
    newHead(false);
    // newHead() may come back without a new head; a line must not be appended to the old bill
    // then.
    if (masterEditing()) {
        DataSetAppend(dDataSet);
        NeedSaveFlag = true;
    }
    // newHead() set the toolbar before it posted and reopened the head, so the state is read once
    // more now that the head has settled.
    SetControlsState();
}

void TDBOperation::NewBillThree()
{
    NewBill();
    if (masterEditing())
        DataSetAppend(SDataSet);
}

void TDBOperation::NewSingleBill()
{
    newHead(true);
    if (masterEditing())
        NeedSaveFlag = true;
    SetControlsState();
}

void TDBOperation::EditBill()
{
    requireMaster();
    SettleLostSave(*this);
    // The refusals have no return after them: the lines below rely on refuse() not coming back.
    if (masterEmpty())
        refuse(BillTexts::noBillToEdit());
    if (masterPosted())
        refuse(BillTexts::postedNoEdit());
    DataSetEdit(mDataSet);
    SetControlsState();
    // The result of DataSetEdit() is not used; the flag goes up only if the head is in edit now.
    if (masterEditing())
        NeedSaveFlag = true;
}

void TDBOperation::DeleteBill() { deleteBill(false); }
void TDBOperation::DeleteBillThree() { deleteBill(true); }

bool TDBOperation::confirmDelete()
{
    // False means a quiet stop: there is no bill, or the user said no. A missing right or a posted
    // bill goes through refuse() instead. The right is checked first, so a user without it is told
    // so even when the list is empty.
    requireMaster();
    SettleLostSave(*this);
    CheckRight(rtDelete);
    if (masterEmpty())
        return false;
    if (masterPosted())
        refuse(BillTexts::postedNoDelete());
    if (!TAccessDialog::AskYesNo(BillTexts::askDelete()))
        return false;
    // With updates held in the local batch, the delete still has to be saved. deleteBill()
    // overwrites this flag with the outcome of the delete, except for a head in Insert state,
    // where the value set here stays.
    if (!mDataSet->immediateUpdates())
        NeedSaveFlag = true;
    return true;
}

void TDBOperation::deleteBill(bool three)
{
    if (!confirmDelete())
        return;
    // The number and the row status must be read before the cancel and the delete, which can make
    // another row current.
    const QString billId = masterBillId();
    // only a head that came from the server leaves lines there to remove
    const bool stored = mDataSet->rowStatus(mDataSet->recNo()) != Dataset::Inserted;
    Dataset* fee = three ? SDataSet.data() : nullptr;
    bool deleted = false;
    // Kept in a variable because the cancels below change the state, and the choice after them
    // depends on what it was before.
    const Dataset::State state = mDataSet->state();
    if (state == Dataset::Edit || state == Dataset::Insert) {
        // Lines are cancelled before their head. For a two-level bill fee is null, and the cancel
        // does nothing.
        DataSetCancel(fee);
        DataSetCancel(dDataSet);
        DataSetCancel(mDataSet);
    }
    // A head in Insert state is gone with its cancel; a delete now would hit whichever row became
    // current. Example: a new head that newHead() posted and reopened is in Edit with row status
    // Inserted. It is cancelled, then deleted locally, so deleted is true but stored is false, and
    // CurrentDeleteBillNo stays empty.
    if (state != Dataset::Insert) {
        deleted = three ? DeleteMasterDetailSub(mDataSet, dDataSet, fee) : DeleteMasterDetail(mDataSet, dDataSet);
        NeedSaveFlag = deleted;
    }
    // A delete that failed on screen leaves nothing to remove on the server.
    CurrentDeleteBillNo = deleted && stored ? billId : QString();
    SaveAfterDelete(three);
    SetControlsState();
}

void TDBOperation::DeleteSingleBill()
{
    if (!confirmDelete())
        return;
    const Dataset::State state = mDataSet->state();
    DataSetCancel(mDataSet);
    // As in deleteBill(), a head still in Insert state vanishes with the cancel, and no other row
    // may be deleted in its place.
    if (state != Dataset::Insert)
        NeedSaveFlag = DataSetDelete(mDataSet);
    SaveSingleAfterDelete();
    SetControlsState();
}

void TDBOperation::CancelBill() { cancelBill({dDataSet}); }
// The order of the list is the order of cancelling: fee lines, then lines; cancelBill() adds the
// head last.
void TDBOperation::CancelBillThree() { cancelBill({SDataSet, dDataSet}); }
void TDBOperation::CancelSingleBill() { cancelBill({}); }

void TDBOperation::cancelBill(std::initializer_list<Dataset*> lineSets)
{
    requireMaster();
    SettleLostSave(*this, SettleStep::Cancel);
    if (NeedSaveFlag) {
        // Empty for a new head, which makes dropPendingEdits() skip the search. For a stored bill
        // the number is taken before the cancels, while its row is still current.
        const QString keep = NewMasterFlag ? QString() : masterBillId();
        for (Dataset* ds : lineSets)
            DataSetCancel(ds);
        DataSetCancel(mDataSet);
        // Lines and heads already posted into the local batch go too: the bill shows its
        // stored values again, and a never-saved new head leaves the list.
        std::vector<Dataset*> sets(lineSets);
        sets.push_back(mDataSet);
        dropPendingEdits(sets, keep);
        NewMasterFlag = false;
    }
    SetControlsState();
    NeedSaveFlag = false;
}

void TDBOperation::dropPendingEdits(const std::vector<Dataset*>& sets, const QString& keepBillId)
{
    for (Dataset* ds : sets) {
        if (!ds || !ds->isOpen())
            continue;
        // The open edit has to end before the batch is dropped: cancelUpdates() is for changes
        // already posted, cancel() for the row still being entered.
        if (ds->isEditing())
            ds->cancel();
        ds->cancelUpdates();
    }
    // Dropping the batch can move the current row or remove rows, so the bill is looked up again
    // by its number.
    if (!keepBillId.isEmpty() && mDataSet && mDataSet->isOpen())
        mDataSet->locate(QStringLiteral("BILLID"), keepBillId);
}

// ---------------------------------------------------------------- lines

void TDBOperation::AppendDetailLine()
{
    // Lines can change only while the head is being edited; otherwise the call does nothing and
    // shows no message.
    if (!masterEditing() || !dDataSet)
        return;
    // a line still being entered is kept before the next one starts
    if (DataSetPost(dDataSet) && DataSetAppend(dDataSet))
        NeedSaveFlag = true;
}

void TDBOperation::DeleteDetailLine()
{
    if (!masterEditing() || !dDataSet)
        return;
    DataSetDelete(dDataSet);
    // Raised whether or not the delete succeeded, unlike in AppendDetailLine(), where both steps
    // must succeed.
    NeedSaveFlag = true;
}

void TDBOperation::dropBlankLines(Dataset* lines, const QString& field, bool checkStore)
{
    // The line still being entered is posted first, so that it is checked like the others; if it
    // cannot be posted, the whole action stops.
    if (!DataSetPost(lines))
        Abort();
    ControlsOff quiet(lines);
    for (int i = 0; i < lines->recordCount();) {
        lines->moveTo(i);
        if (lines->fieldByName(field).asString().trimmed().isEmpty()) {
            lines->remove();
            continue;
        }
        // moveTo() has made the failing line current, so the user is left on it after the message.
        // Blank lines before it have already been removed.
        if (checkStore && lines->fieldByName(QStringLiteral("STOREID")).asString().trimmed().isEmpty())
            refuse(BillTexts::lineWithoutStore(lines->fieldByName(QStringLiteral("GOODSNAME")).asString()));
        ++i;
    }
}

// ---------------------------------------------------------------- moving and re-reading

void TDBOperation::navigate(void (TDBOperation::*step)(Dataset*), bool single)
{
    // The save question comes before the move, because it concerns the bill that is current now.
    // The flag single only selects which question is asked.
    requireMaster();
    if (single)
        AskSaveSingleBill(NeedSaveFlag);
    else
        AskSaveBill(NeedSaveFlag);
    (this->*step)(mDataSet);
}

void TDBOperation::FirstBill() { navigate(&TDBOperation::DataSetFirst, false); }
void TDBOperation::PriorBill() { navigate(&TDBOperation::DataSetPrior, false); }
void TDBOperation::NextBill() { navigate(&TDBOperation::DataSetNext, false); }
void TDBOperation::LastBill() { navigate(&TDBOperation::DataSetLast, false); }
void TDBOperation::FirstSingleBill() { navigate(&TDBOperation::DataSetFirst, true); }
void TDBOperation::PriorSingleBill() { navigate(&TDBOperation::DataSetPrior, true); }
void TDBOperation::NextSingleBill() { navigate(&TDBOperation::DataSetNext, true); }
void TDBOperation::LastSingleBill() { navigate(&TDBOperation::DataSetLast, true); }

void TDBOperation::RefreshBill()
{
    requireMaster();
    AskSaveBill(NeedSaveFlag);
    DataSetRefresh(mDataSet);
    DataSetRefresh(dDataSet);
}

void TDBOperation::RefreshSingleBill()
{
    requireMaster();
    AskSaveSingleBill(NeedSaveFlag);
    DataSetRefresh(mDataSet);
}

void TDBOperation::ReopenBill()
{
    requireMaster();
    AskSaveBill(NeedSaveFlag);
    // Lines are closed before their head and opened after it. The list ends on its last bill, not
    // on the one shown before.
    DataSetClose(dDataSet);
    DataSetClose(mDataSet);
    DataSetOpen(mDataSet);
    DataSetOpen(dDataSet);
    DataSetLast(mDataSet);
}

void TDBOperation::ReopenBillThree()
{
    requireMaster();
    AskSaveBill(NeedSaveFlag);
    // Same nesting as in ReopenBill(), one level deeper: fee lines close first and open last.
    DataSetClose(SDataSet);
    DataSetClose(dDataSet);
    DataSetClose(mDataSet);
    DataSetOpen(mDataSet);
    DataSetOpen(dDataSet);
    DataSetOpen(SDataSet);
    DataSetLast(mDataSet);
}

void TDBOperation::ReopenSingleBill()
{
    requireMaster();
    AskSaveSingleBill(NeedSaveFlag);
    DataSetClose(mDataSet);
    DataSetOpen(mDataSet);
    DataSetLast(mDataSet);
}

// ---------------------------------------------------------------- toolbar state

void TDBOperation::SetControlsState()
{
    if (!FORMCOM)
        return;
    const bool editing = masterEditing();
    // The search is recursive and covers plain objects too, since datasets on the form are wanted
    // as well as widgets.
    const QList<QObject*> all = FORMCOM->findChildren<QObject*>();
    for (QObject* o : all) {
        const QString name = o->objectName();
        // The first match decides. Grids and datasets are reached only when their name is in
        // neither set.
        if (browseControls().contains(name)) {
            setControlEnabled(o, !editing);
        } else if (editControls().contains(name)) {
            setControlEnabled(o, editing);
        } else if (auto* grid = qobject_cast<QTableView*>(o)) {
            // Grids are switched through their edit triggers and stay enabled, so rows can still
            // be selected and scrolled while browsing.
            if (name != kListGrid)
                grid->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
        } else if (auto* ds = qobject_cast<Dataset*>(o)) {
            if (name == QLatin1String("dsDetail"))
                ds->setAutoEdit(editing);
        }
    }
    // The bound lines dataset may have another name or another owner than the form, so it is set
    // here as well.
    if (dDataSet)
        dDataSet->setAutoEdit(editing);
}

void TDBOperation::SetComboDlgState()
{
    if (!FORMCOM)
        return;
    const QList<QWidget*> all = FORMCOM->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const QString name = w->objectName();
        if (!name.startsWith(QLatin1String("wwDBComboDlg")))
            continue;
        const bool editing = masterEditing();
        if (name == QLatin1String("wwDBComboDlg4") || name == QLatin1String("wwDBComboDlgVENDOR")) {
            // Outside editing these two stay usable; only while the head is edited does the field
            // of the current row decide.
            bool on = true;
            if (editing) {
                // batch-costed goods, resp. a vendor that allows it, may pick here
                const bool costing = name == QLatin1String("wwDBComboDlg4");
                // Only a link that is a direct child counts, so one belonging to a nested widget
                // is not picked up.
                const FieldLink* link = w->findChild<FieldLink*>(QString(), Qt::FindDirectChildrenOnly);
                Dataset* ds = link ? link->dataset() : nullptr;
                const Field* f = ds && ds->isOpen() && ds->recNo() >= 0
                                     ? ds->findField(costing ? QStringLiteral("INF_COSTINGTYPEID") : QStringLiteral("vendorflag"))
                                     : nullptr;
                // Example: while editing, wwDBComboDlg4 is enabled at INF_COSTINGTYPEID 2 and
                // disabled at 1, whereas the vendor box needs vendorflag 1. No link, a closed
                // dataset, no current row or a missing field leaves f null and disables the
                // editor.
                on = f && f->asInteger() == (costing ? 2 : 1);
            }
            setEditorEditable(w, on);
        } else if (name == QLatin1String("wwDBComboDlg1") || name == QLatin1String("wwDBComboDlg2")
                   || name == QLatin1String("wwDBComboDlg3")) {
            setEditorEditable(w, editing);
        }
    }
}

// ---------------------------------------------------------------- rights

bool TDBOperation::HasRight(TRight right) const
{
    // Without a security component or a form there is no list of denials to consult, and every
    // right counts as granted.
    if (!Security || !FORMCOM)
        return true;
    // Denials are looked up by the form's object name, so renaming a form detaches it from its
    // rights.
    const QSet<QString> denied = Security->DeniedComponents(FORMCOM->objectName());
    const QStringList names = rightComponents(right);
    for (const QString& n : names)
        if (denied.contains(n))
            return false;
    return true;
}

void TDBOperation::CheckRight(TRight right) const
{
    if (!HasRight(right))
        refuse(BillTexts::noRight());
}

void TDBOperation::refuse(const QString& text)
{
    // The message must come first, since Abort() ends the action. Callers carry on straight after
    // refuse() with no test of their own, so it must not return to them.
    TAccessDialog::WarningBox(text);
    Abort();
}
