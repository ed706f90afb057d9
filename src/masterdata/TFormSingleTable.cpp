/*
 * Provides a window for maintaining one table: a tool bar, a list of records and a panel with the
 * bound editors. Buttons and shortcuts go through run, which settles saves of unknown outcome
 * before it calls the handler; the handlers leave the writing to DBOperation1. State changes of
 * the dataset come back through OnRecordStateChanged, which enables the controls to match.
 * setSingleDataset has to be called before FormShow, which otherwise reports an error and opens
 * nothing.
 */
#include "masterdata/TFormSingleTable.h"

#include "foundation/BillTexts.h"
#include "foundation/GridExportDialog.h"
#include "billengine/TDBOperation.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/FieldLink.h"
#include "data/ServerAction.h"
#include "data/TGlobal.h"
#include "data/UnsettledSave.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/ToolButtons.h"
#include "foundation/MessageRoutines.h"
#include "foundation/LookupCache.h"
#include "foundation/TZentakADOSecurity.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The bar must already have its layout. A button given an action takes its text, tool tip and
// click from that action; one without needs its own text and its own connection to clicked.
QToolButton* toolButton(QFrame* bar, const char* name, QAction* action, const QString& text = {})
{
    auto* b = newToolButton(bar, QString::fromLatin1(name), text);
    if (action)
        b->setDefaultAction(action);
    bar->layout()->addWidget(b);
    return b;
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
} // namespace

TFormSingleTable::TFormSingleTable(const WindowArgs& args, QWidget* parent) : TFormRoot(args.services, parent)
{
    // Created before the rest because the handlers reach the database through it; it gets this
    // window and its security object here.
    DBOperation1 = new TDBOperation(this);
    DBOperation1->setObjectName(QStringLiteral("DBOperation1"));
    DBOperation1->ProgName = QStringLiteral("KELVORA");
    DBOperation1->FORMCOM = this;
    DBOperation1->Security = security();
    DBOperation1->accessDB().FSubject = ChangeWords::Record;

    // Builds an action for this window: an empty hint falls back to the text, and a null shortcut
    // leaves the action without one.
    auto action = [this](const char* name, const QString& text, const QString& hint, const char* shortcut) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.isEmpty() ? text : hint);
        if (shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        // The shortcut works only while the focus is in this window or one of its children, so
        // several open windows can use the same keys. That needs addAction on the window as well.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    ActionNew = action("ActionNew", QStringLiteral("新增"), {}, "Ctrl+N");
    ActionEdit = action("ActionEdit", QStringLiteral("修改"), QStringLiteral("编辑单据"), "Ctrl+E");
    ActionDelete = action("ActionDelete", QStringLiteral("删除"), QStringLiteral("删除单据"), "Ctrl+D");
    ActionCancel = action("ActionCancel", QStringLiteral("取消"), QStringLiteral("取消单据修改"), "Ctrl+C");
    ActionPost = action("ActionPost", QStringLiteral("保存"), QStringLiteral("保存单据"), "Ctrl+S");
    ActionClose = action("ActionClose", QStringLiteral("关闭"), {}, "Ctrl+X");
    ActionPrint = action("ActionPrint", QStringLiteral("打印"), {}, "Ctrl+P");

    auto* main = new QVBoxLayout(this);
    // a plain row of buttons: rights and windows hide them one by one
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* bl = new QHBoxLayout(ToolBar1);
    bl->setContentsMargins(0, 0, 0, 0);
    ToolButtonNEW = toolButton(ToolBar1, "ToolButtonNEW", ActionNew);
    ToolButtonEDIT = toolButton(ToolBar1, "ToolButtonEDIT", ActionEdit);
    ToolButtonDELETE = toolButton(ToolBar1, "ToolButtonDELETE", ActionDelete);
    ToolButtonCANCEL = toolButton(ToolBar1, "ToolButtonCANCEL", ActionCancel);
    ToolButtonPOST = toolButton(ToolBar1, "ToolButtonPOST", ActionPost);
    ToolButtonRefresh = toolButton(ToolBar1, "ToolButtonRefresh", nullptr, QStringLiteral("刷新"));
    ToolButtonPRINT = toolButton(ToolBar1, "ToolButtonPRINT", nullptr, QStringLiteral("打印"));
    ToolButtonDataTo = toolButton(ToolBar1, "ToolButtonDataTo", nullptr, QStringLiteral("导出"));
    ToolButtonPrintStyle = toolButton(ToolBar1, "ToolButtonPrintStyle", nullptr, QStringLiteral("打印格式"));
    ToolButtonSearch = toolButton(ToolBar1, "ToolButtonSearch", nullptr, QStringLiteral("查找"));
    ToolButtonClose = toolButton(ToolBar1, "ToolButtonClose", nullptr, QStringLiteral("关闭"));
    bl->addStretch();
    main->addWidget(ToolBar1);

    auto* split = new QSplitter(this);
    cxDBTreeList = new DBGrid(split);
    cxDBTreeList->setObjectName(QStringLiteral("cxDBTreeList"));
    // The list is for choosing a row only; values are changed in the editors of the panel.
    cxDBTreeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBTreeList->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxDBTreeList->setSelectionMode(QAbstractItemView::SingleSelection);
    split->addWidget(cxDBTreeList);

    auto* record = new QWidget(split);
    auto* rl = new QVBoxLayout(record);
    auto* titleRow = new QHBoxLayout;
    fcLabel7 = label(record, "fcLabel7", QStringLiteral("入 库 单"));
    QFont big = fcLabel7->font();
    big.setPixelSize(20);
    big.setBold(true);
    fcLabel7->setFont(big);
    ShapeState = new QFrame(record);
    ShapeState->setObjectName(QStringLiteral("ShapeState"));
    ShapeState->setFixedSize(14, 14);
    // Needed for the frame to paint the palette colour that OnRecordStateChanged sets on it.
    ShapeState->setAutoFillBackground(true);
    ShapeState->hide();
    titleRow->addWidget(fcLabel7);
    titleRow->addWidget(ShapeState);
    titleRow->addStretch();
    rl->addLayout(titleRow);
    fcLabel8 = label(record, "fcLabel8", QStringLiteral("==================="));
    rl->addWidget(fcLabel8);
    m_fields = new QFormLayout;
    fcLabel1 = label(record, "fcLabel1", QStringLiteral("编    码"));
    fcLabel2 = label(record, "fcLabel2", QStringLiteral("名    称"));
    fcLabel3 = label(record, "fcLabel3", QStringLiteral("备    注"));
    wwDBEdit1 = lineEdit(record, "wwDBEdit1");
    wwDBEdit8 = lineEdit(record, "wwDBEdit8");
    wwDBEdit2 = lineEdit(record, "wwDBEdit2");
    m_fields->addRow(fcLabel1, wwDBEdit1);
    m_fields->addRow(fcLabel2, wwDBEdit8);
    m_fields->addRow(fcLabel3, wwDBEdit2);
    DBCheckBox1 = new QCheckBox(QStringLiteral(" 禁止修改"), record);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox2 = new QCheckBox(QStringLiteral(" 注销"), record);
    DBCheckBox2->setObjectName(QStringLiteral("DBCheckBox2"));
    // Both boxes start hidden but are bound to their fields by setSingleDataset all the same, so
    // showing one is enough to use it.
    DBCheckBox1->hide();
    DBCheckBox2->hide();
    m_fields->addRow(DBCheckBox1);
    m_fields->addRow(DBCheckBox2);
    rl->addLayout(m_fields);
    rl->addStretch();
    split->addWidget(record);
    // Spare width is shared two to three between list and panel: of 500 extra pixels, 200 go to
    // the list.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    main->addWidget(split, 1);   // the lists take the height, the tool bar keeps its own

    // A second, hidden grid over the same dataset. exportList passes this one on, so its columns
    // and not those of the visible list go into the export.
    wwDBGrid1 = new DBGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->hide();

    // Handlers are passed as member pointers because run compares them to decide what has to be
    // settled first. A handler called directly would skip that.
    connect(ActionNew, &QAction::triggered, this, [this] { run(&TFormSingleTable::AddRecord); });
    connect(ActionEdit, &QAction::triggered, this, [this] { run(&TFormSingleTable::EditRecord); });
    connect(ActionDelete, &QAction::triggered, this, [this] { run(&TFormSingleTable::DeleteRecord); });
    connect(ActionCancel, &QAction::triggered, this, [this] { run(&TFormSingleTable::CancelEdits); });
    connect(ActionPost, &QAction::triggered, this, [this] { run(&TFormSingleTable::SaveRecord); });
    connect(ToolButtonRefresh, &QToolButton::clicked, this, [this] { run(&TFormSingleTable::RefreshList); });
    connect(ToolButtonClose, &QToolButton::clicked, this, [this] { run(&TFormSingleTable::CloseWindow); });
    connect(ToolButtonDataTo, &QToolButton::clicked, this, [this] { run(&TFormSingleTable::ExportRows); });
    connect(ToolButtonPrintStyle, &QToolButton::clicked, this,
            [this] { run(&TFormSingleTable::DesignPrintLayout); });
    connect(ToolButtonPRINT, &QToolButton::clicked, this, [this] { run(&TFormSingleTable::PrintList); });
    connect(cxDBTreeList, &QAbstractItemView::clicked, this, [this] { run(&TFormSingleTable::OnListRowClicked); });
    connect(cxDBTreeList, &QAbstractItemView::doubleClicked, this,
            [this] { run(&TFormSingleTable::OnListRowClicked); });
}

TFormSingleTable::~TFormSingleTable() = default;

namespace {
// The window's own save whose answer was lost, or one of the shared saves of master data,
// settled for the step about to run.
void settleLostSavesFor(TAccessDB& own, SettleStep step)
{
    // Both the window's own access and the shared one are asked. If an outcome stays unknown or
    // was forgotten, the step ends here, before its handler could work on rows whose state is in
    // doubt.
    for (TAccessDB* access : {&own, &Global().FAccessDB})
        if (HasUnsettledSave(*access))
            if (const SaveOutcome o = SettleUnsettledSave(*access, step); o == SaveOutcome::Unknown || o == SaveOutcome::Forgotten)
                Abort();
}
} // namespace

void TFormSingleTable::run(void (TFormSingleTable::*handler)())
{
    runGuarded([&] {
        // Cancelling and saving each settle a lost save under their own step, and everything else
        // counts as Other. A new handler that writes rows also has to be added to the list below,
        // or it will not wait for open server actions.
        if (handler == &TFormSingleTable::CancelEdits)
            settleLostSavesFor(DBOperation1->accessDB(), SettleStep::Cancel);
        else
            settleLostSaves(handler == &TFormSingleTable::SaveRecord);
        // a change of several statements (an operator with its rights) is settled before the
        // steps that write or read rows: found done, its rows are not written once more
        const bool touchesRows = handler == &TFormSingleTable::SaveRecord || handler == &TFormSingleTable::DeleteRecord
                                 || handler == &TFormSingleTable::AddRecord || handler == &TFormSingleTable::EditRecord
                                 || handler == &TFormSingleTable::OnListRowClicked || handler == &TFormSingleTable::RefreshList;
        // Cancelling, closing, exporting and printing are not held up by an unsettled server
        // action; only steps that touch rows end here when it cannot be settled.
        if (touchesRows && HasUnsettledServerAction() && !SettleServerActions())
            Abort();
        (this->*handler)();
    });
}

void TFormSingleTable::settleLostSaves(bool beforeSave)
{
    settleLostSavesFor(DBOperation1->accessDB(), beforeSave ? SettleStep::Save : SettleStep::Other);
}

// The dataset must not be null, and it need not be open yet, since FormShow opens it. Calling this
// a second time would leave the first dataset's signal connected too.
void TFormSingleTable::setSingleDataset(Dataset* ds, const QString& nameField, const QString& codeField)
{
    m_ds = ds;
    // Typing in a bound editor is not to start a change by itself; that is left to AddRecord and
    // EditRecord, which ask for the right first.
    ds->setAutoEdit(false);
    cxDBTreeList->setDataset(ds);
    wwDBGrid1->setDataset(ds);
    FieldLink::bind(wwDBEdit1, ds, codeField);
    FieldLink::bind(wwDBEdit8, ds, nameField);
    FieldLink::bind(wwDBEdit2, ds, QStringLiteral("REMARK"));
    FieldLink::bind(DBCheckBox1, ds, QStringLiteral("flag_modify"));
    FieldLink::bind(DBCheckBox2, ds, QStringLiteral("flag_active"));
    // A handler that changes the state, such as SaveRecord, therefore enters run again while it is
    // still running.
    connect(ds, &Dataset::stateChanged, this, [this] { run(&TFormSingleTable::OnRecordStateChanged); });
}

// Without a label the control takes the full width of the form row.
void TFormSingleTable::addField(QLabel* l, QWidget* control)
{
    if (l)
        m_fields->addRow(l, control);
    else
        m_fields->addRow(control);
}

bool TFormSingleTable::HasUnsavedEdits() const
{
    // a row written at once whose outcome is not known yet is asked about as closing saves
    return (m_ds && (m_ds->isEditing() || m_ds->hasUnsettledWrite())) || HasUnsettledSave(DBOperation1->accessDB());
}

// SaveRecord reports no result, so success is read from the state afterwards. False means that the
// row is still being edited, for example after a refused editor, or that the outcome of a write is
// not known.
bool TFormSingleTable::SaveUnsavedEdits()
{
    run(&TFormSingleTable::SaveRecord);
    return !HasUnsavedEdits();
}

void TFormSingleTable::FormShow()
{
    runGuarded([this] {
        TFormRoot::FormShow();
        m_caption = windowTitle();
        // Without a dataset the user gets a message and the window stays without data; the
        // handlers that read or write rows test m_ds for this case.
        if (!m_ds) {
            TAccessDialog::ErrorBox(GetMessageText(4));
            return;
        }
        openShown(m_ds);
        // Called directly, because a dataset that was already open changes no state here and the
        // buttons would keep the state they were created with.
        OnRecordStateChanged();
    });
}

void TFormSingleTable::openShown(Dataset* ds)
{
    // A failed opening is shown and logged but not passed on. The window stays up with a closed
    // dataset, which is why the handlers test isOpen.
    try {
        if (!ds->isOpen())
            ds->open();
    } catch (const std::exception&) {
        TAccessDialog::ErrorBox(GetMessageText(2));
        WriteErrorLog(QStringLiteral("打开") + windowTitle() + QStringLiteral("出错!"));
    }
}

void TFormSingleTable::AddRecord()
{
    // Asked in the handler and not left to the button, because the shortcut triggers the action
    // even when the button is disabled or hidden.
    requireRight({QStringLiteral("ToolButtonNEW"), QStringLiteral("ActionNew")});
    if (!m_ds || !m_ds->isOpen()) {
        TAccessDialog::WarningBox(QStringLiteral("单据数据资料表还没打开,不能新增单据记录！"));
        return;
    }
    // A repeated shortcut must not start another row while one is still being edited.
    if (m_ds->isEditing())
        return;
    // Comes before the focus is set: the insert changes the state, which enables wwDBEdit1, and a
    // disabled editor cannot take the focus. If the code editor is still disabled, the name editor
    // gets it.
    DBOperation1->DataSetInsert(m_ds);
    (wwDBEdit1->isEnabled() ? wwDBEdit1 : wwDBEdit8)->setFocus();
}

void TFormSingleTable::EditRecord()
{
    requireRight({QStringLiteral("ToolButtonEDIT"), QStringLiteral("ActionEdit")});
    if (!m_ds || !m_ds->isOpen()) {
        TAccessDialog::WarningBox(QStringLiteral("单据数据资料表还没打开,不能修改单据记录！"));
        return;
    }
    // An empty table has no row to change, and a row already being edited is left as it is.
    if (m_ds->isEmpty() || m_ds->isEditing())
        return;
    DBOperation1->DataSetEdit(m_ds);
    (wwDBEdit1->isEnabled() ? wwDBEdit1 : wwDBEdit8)->setFocus();
}

void TFormSingleTable::DeleteRecord()
{
    requireRight({QStringLiteral("ToolButtonDELETE"), QStringLiteral("ActionDelete")});
    if (!m_ds || !m_ds->isOpen()) {
        TAccessDialog::WarningBox(QStringLiteral("单据数据资料表还没打开,不能删除单据记录！"));
        return;
    }
    if (m_ds->isEditing() || m_ds->isEmpty())
        return;
    // The question comes after the right and the state have been tested, so it appears only when
    // there is a row to delete.
    if (!TAccessDialog::AskYesNo(QStringLiteral("如果删除, 记录不能恢复,  是否继续?")))
        return;
    DBOperation1->DataSetDelete(m_ds);
}

void TFormSingleTable::CancelEdits()
{
    // Needs no right, as it only gives up a change that is already open.
    if (m_ds && m_ds->isEditing())
        DBOperation1->DataSetCancel(m_ds);
}

void TFormSingleTable::SaveRecord()
{
    if (!m_ds)
        return;
    // The right to save matters only when a row is being edited; in other states the step goes on
    // to DataSetPost without it.
    if (m_ds->isEditing())
        requireRight({QStringLiteral("ToolButtonPOST"), QStringLiteral("ActionPost")});
    // what is typed in an editor that still has the focus belongs to the row; a refused one
    // keeps the row in editing (its box tells why)
    if (!FieldLink::commitEditors(this, true))
        return;
    DBOperation1->DataSetPost(m_ds);
}

void TFormSingleTable::RefreshList()
{
    // Refreshing during a change could lose what was typed, so it is ignored until the row is
    // saved or cancelled.
    if (!m_ds || m_ds->isEditing())
        return;
    // When the refresh answers false, the whole query is run again by closing and opening.
    if (!DBOperation1->DataSetRefresh(m_ds)) {
        m_ds->close();
        m_ds->open();
    }
}

void TFormSingleTable::OnRecordStateChanged()
{
    UpdateToolButtons();
    const bool editing = m_ds && m_ds->isEditing();
    wwDBEdit1->setEnabled(editing);
    wwDBEdit2->setEnabled(editing);
    QPalette p = ShapeState->palette();
    // Red while a row is being edited, blue in every other state; it is seen only once ShapeState
    // has been shown.
    p.setColor(QPalette::Window, editing ? Qt::red : Qt::blue);
    ShapeState->setPalette(p);
}

void TFormSingleTable::UpdateToolButtons()
{
    // The two flags are not opposites: without a dataset both are false and all these buttons are
    // disabled. Only the buttons are switched, not their actions, so the handlers have to test the
    // state themselves.
    const bool browse = m_ds && m_ds->state() == Dataset::Browse;
    const bool editing = m_ds && m_ds->isEditing();
    for (QToolButton* b : {ToolButtonNEW, ToolButtonEDIT, ToolButtonDELETE, ToolButtonRefresh, ToolButtonPRINT,
                           ToolButtonDataTo, ToolButtonPrintStyle, ToolButtonSearch, ToolButtonClose})
        b->setEnabled(browse);
    ToolButtonPOST->setEnabled(editing);
    ToolButtonCANCEL->setEnabled(editing);
    // Locked during a change, so that a click cannot move to another row under the open editors.
    cxDBTreeList->setEnabled(!editing);
}

void TFormSingleTable::OnListRowClicked()
{
    if (!m_ds || !m_ds->isOpen() || m_ds->isEmpty() || m_ds->isEditing())
        return;
    // The post follows at once, so a click does not leave the row in editing, and it is skipped
    // when the edit was refused. A row already being edited never gets here.
    if (DBOperation1->DataSetEdit(m_ds))
        DBOperation1->DataSetPost(m_ds);
}

void TFormSingleTable::CloseWindow()
{
    // Goes through closeEvent, as closing by the window frame does, so both ways end alike.
    close();
}

// Reloads the shared lookups, so that choices in other windows include what was changed here.
void TFormSingleTable::FormClose()
{
    if (lookups())
        lookups()->RefreshLookups();
}

void TFormSingleTable::closeEvent(QCloseEvent* e)
{
    // The base class decides first and may refuse to close. Only an accepted event runs FormClose,
    // so a window that stays open reloads nothing.
    TFormRoot::closeEvent(e);
    if (e->isAccepted())
        runGuarded([this] { FormClose(); });
}

void TFormSingleTable::reopenLookups(const QStringList& names) const
{
    // a row that did not reach the server (or may not have) changes no lookup yet
    if (!lookups() || (m_ds && (m_ds->isEditing() || m_ds->hasUnsettledWrite())))
        return;
    // Names the cache does not know give null and are passed over.
    for (const QString& name : names)
        if (Dataset* l = lookups()->lookup(name))
            lookups()->Reload(l);
}

void TFormSingleTable::exportList(const QString& word)
{
    // The export right is asked before the dialog for the file is opened.
    DBOperation1->CheckRight(TDBOperation::rtExport);
    GridExportDialog::exportGrid(this, wwDBGrid1, word, GridExportDialog::Format::Sylk);
}
