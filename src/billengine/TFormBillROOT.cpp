/*
 * Builds the common frame of the bill windows from a RootShape: the head dataset with optional
 * goods and fee lines, the toolbars, the head editors, the grids and the actions with their
 * shortcuts. The constructor wires dataset events to handler methods and lays out the widgets;
 * FormCreate waits for the first show, and BindEngine hands datasets and grid to DBOperation1,
 * which carries the bill's state. Whether the head is being edited decides if any dataset may
 * start an edit. Handlers run guarded, and a step that must not go on ends in Abort. The remaining
 * methods supply defaults, searching, checks and printing.
 */
#include "billengine/TFormBillROOT.h"

#include "billengine/LostSave.h"

#include "foundation/ServerPeriods.h"
#include "foundation/BillTexts.h"
#include "billengine/ColumnSettings.h"
#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/DatasetRows.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/ToolButtons.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/PublicRoutines.h"
#include "foundation/SettingsReaders.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/AppInfo.h"
#include "platform/ReportPrinter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A save nobody could tell the outcome of is settled before the window closes; still unknown,
// the user decides knowing that the bill may be stored.
class UnsettledSaveCloseGuard : public QObject
{
public:
    // The window is also the parent, so the filter lives exactly as long as the window it watches.
    UnsettledSaveCloseGuard(QWidget* window, TDBOperation* engine) : QObject(window), m_window(window), m_engine(engine) {}

    // Returning false lets the close event go on to the window, returning true keeps it there.
    // Events of other objects, other events and a close with no unsettled save pass straight
    // through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != QEvent::Close || !HasUnsettledSave(*m_engine))
            return false;
        // Settling may fail again, for example while the connection is still down, so it runs
        // guarded and the engine is asked afterwards whether the save is still open.
        runGuarded([this] { SettleLostSave(*m_engine); });
        if (!HasUnsettledSave(*m_engine))
            return false;   // settled: closing goes on as usual
        if (TAccessDialog::AskYesNo(QStringLiteral("本窗口上次保存单据时与数据库服务器的连接中断，至今无法确定单据是否已经保存。"
                                                   "关闭窗口后，窗口中的修改将不再保留；请在单据列表中查看这张单据是否已经保存，"
                                                   "不要重复录入。确定要关闭窗口吗？"))) {
            m_engine->NeedSaveFlag = false;   // the edits go with the window, as the question said
            return false;
        }
        // Both steps are needed: the ignored event tells Qt that the window stays open, and true
        // keeps the window's own close handling from running.
        event->ignore();
        return true;
    }

private:
    QWidget* m_window;
    TDBOperation* m_engine;
};


// The action list of the bill templates: name, caption, hint, category, shortcut, and the
// handler it runs (the close action has none: its shortcut does nothing).
struct ActionDef
{
    const char* name;
    const char* caption;
    const char* hint;
    const char* category;
    const char* shortcut;
    // Stays null for an action without a handler; CreateActionList then makes the action but
    // connects nothing to it.
    void (TFormBillROOT::*handler)() = nullptr;
};
const ActionDef kActions[] = {
    {.name = "ActionNew", .caption = "新增", .hint = "", .category = "文件", .shortcut = "Ctrl+N",
     .handler = &TFormBillROOT::NewBill},
    {.name = "ActionEdit", .caption = "修改", .hint = "编辑单据", .category = "文件", .shortcut = "Ctrl+E",
     .handler = &TFormBillROOT::EditBill},
    {.name = "ActionDelete", .caption = "删除", .hint = "删除单据", .category = "文件", .shortcut = "Ctrl+D",
     .handler = &TFormBillROOT::DeleteBill},
    {.name = "ActionCancel", .caption = "取消", .hint = "取消单据修改", .category = "文件", .shortcut = "Ctrl+C",
     .handler = &TFormBillROOT::CancelEdits},
    {.name = "ActionPost", .caption = "保存", .hint = "保存单据", .category = "文件", .shortcut = "Ctrl+S",
     .handler = &TFormBillROOT::SaveBillAsked},
    {.name = "ActionFirst", .caption = "第一单", .hint = "第一张单据", .category = "查找", .shortcut = "Ctrl+F5",
     .handler = &TFormBillROOT::GoFirstBill},
    {.name = "ActionPrior", .caption = "前单", .hint = "前一张单据", .category = "查找", .shortcut = "F6",
     .handler = &TFormBillROOT::GoPriorBill},
    {.name = "ActionNext", .caption = "后单", .hint = "下一张单据", .category = "查找", .shortcut = "F7",
     .handler = &TFormBillROOT::GoNextBill},
    {.name = "ActionLast", .caption = "最后单", .hint = "最后一张单据", .category = "查找", .shortcut = "F8",
     .handler = &TFormBillROOT::GoLastBill},
    {.name = "ActionAccountCANCEL", .caption = "取消记帐", .hint = "取消记帐", .category = "执行", .shortcut = "Ctrl+Q",
     .handler = &TFormBillROOT::UnpostBill},
    {.name = "ActionAccount", .caption = "记帐", .hint = "记帐", .category = "执行", .shortcut = "Ctrl+J",
     .handler = &TFormBillROOT::PostBill},
    {.name = "ActionClose", .caption = "关闭", .hint = "关闭", .category = "文件", .shortcut = "Ctrl+X"},
    {.name = "ActionPrint", .caption = "打印", .hint = "打印", .category = "文件", .shortcut = "Ctrl+P",
     .handler = &TFormBillROOT::PrintCurrentBill},
};

// An action follows the enabled state of the button that uses it, so that its shortcut is
// refused exactly while the button is. A changed action writes its own text and hint into its
// button, so it first takes the button's: a window that recaptions the button (报表重算 for
// 记帐) keeps its caption whatever state the engine sets.
class FollowButton : public QObject
{
public:
    // The button owns the follower. The first call of follow brings the action to the button's
    // present state, and later calls come from changes of the button's enabled state.
    FollowButton(QToolButton* button, QAction* action) : QObject(button), m_action(action)
    {
        button->installEventFilter(this);
        follow(button);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The action can be gone before the button while the window is being destroyed; the
        // QPointer is then null and the event is passed over.
        if (e->type() == QEvent::EnabledChange && m_action)
            follow(static_cast<QToolButton*>(watched));
        return false;
    }

private:
    void follow(QToolButton* button)
    {
        // each change of the action sets the button's text, hint and state from the action
        const QString text = button->text(), tip = button->toolTip();
        // Text and hint were read first because this line already makes the button take over the
        // action's own. With a button captioned 报表重算 on the action 记帐, the button briefly reads
        // 记帐, and the next line puts 报表重算 back through the icon text, which is what a tool button
        // shows.
        m_action->setEnabled(button->isEnabled());
        m_action->setIconText(text);
        m_action->setToolTip(tip);
    }

    QPointer<QAction> m_action;
};

// A font some points larger; the child windows' font is set in pixels (no point size).
void enlarge(QFont& font, int points)
{
    // A font set in pixels answers -1 for its point size. One point is 4/3 pixels at 96 dots per
    // inch, so 6 points add 8 pixels; the division is whole, so 2 points add 2.
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + points);
    else
        font.setPixelSize(font.pixelSize() + points * 4 / 3);
}

} // namespace

// The order matters: datasets and the fixed head widgets come first, because buildToolbar and
// buildBody place or bind them, and the colour and edit state are set last. FormCreate is left for
// the first show, when the concrete window is complete and its own version can run.
TFormBillROOT::TFormBillROOT(const RootShape& shape, const WindowArgs& args, QWidget* parent)
    : TFormRoot(args.services, parent), qryMaster(new Dataset(this)), DBOperation1(new TDBOperation(this)), m_shape(shape),
      m_stateField(shape.stateField)
{
    setWindowTitle(QString::fromUtf8(shape.caption));
    installEventFilter(new UnsettledSaveCloseGuard(this, DBOperation1));
    qryMaster->setObjectName(QStringLiteral("qryMaster"));
    qryMaster->setKeyFields({QStringLiteral("BILLID")});
    // Without lines the pointer is tested wherever the shape is not known, so a window with a head
    // alone uses the same code.
    if (shape.lines) {
        qryDetail = new Dataset(this);
        qryDetail->setObjectName(QStringLiteral("qryDetail"));
        qryDetail->setKeyFields({QStringLiteral("ITEMNO")});
        // The lines follow the head by BILLID: they belong to the bill that is current in
        // qryMaster.
        qryDetail->setMaster(qryMaster, {QStringLiteral("BILLID")});
    }
    if (shape.feeLines) {
        qrySDetail = new Dataset(this);
        qrySDetail->setObjectName(QStringLiteral("qrySDetail"));
        qrySDetail->setKeyFields({QStringLiteral("ITEMNO")});
        qrySDetail->setMaster(qryMaster, {QStringLiteral("BILLID")});
    }

    // the datasets' events reach the handlers of the concrete window
    qryMaster->afterInsert = [this](Dataset& ds) { OnNewBill(ds); };
    qryMaster->onCalcFields = [this](Dataset& ds) { CalcHeadFields(ds); };
    qryMaster->afterScroll = [this](Dataset& ds) { OnHeadScrolled(ds); };
    connect(qryMaster, &Dataset::stateChanged, this, guarded([this] { OnHeadStateChanged(); }));
    // The first signal tells of a move to another row, the second of a change within the row; what
    // is shown for the head has to follow both.
    for (auto signal : {&Dataset::currentRowChanged, &Dataset::rowChanged})
        connect(qryMaster, signal, this, guarded([this] { OnHeadDataChanged(); }));
    connect(qryMaster, &Dataset::rowsReset, this, guarded([this] {
        // a refresh is a scroll to the row shown
        OnHeadScrolled(*qryMaster);
        OnHeadDataChanged();
    }));
    if (qryDetail) {
        qryDetail->afterInsert = [this](Dataset& ds) { OnNewLine(ds); };
        qryDetail->onCalcFields = [this](Dataset& ds) { CalcLineFields(ds); };
    }
    // Typing starts no edit until the head is being edited; OnHeadStateChanged turns this on and
    // off for all the datasets together.
    for (Dataset* ds : {qryMaster, qryDetail, qrySDetail})
        if (ds)
            ds->setAutoEdit(false);

    Label3 = new QLabel(QStringLiteral("单据类别"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont title = Label3->font();
    enlarge(title, 6);
    title.setBold(true);
    Label3->setFont(title);
    Label3->setAlignment(Qt::AlignCenter);
    fcLabel4 = new QLabel(this);
    fcLabel4->setObjectName(QStringLiteral("fcLabel4"));
    QFont state = fcLabel4->font();
    state.setBold(true);
    enlarge(state, 2);
    fcLabel4->setFont(state);
    fcLabel4->setStyleSheet(QStringLiteral("color: red;"));
    // Room for six characters is reserved in the enlarged bold font, so that a state text of usual
    // length does not shift the title beside it.
    fcLabel4->setMinimumWidth(QFontMetrics(state).horizontalAdvance(QStringLiteral("已记帐已记帐")));
    wwDBEdit1 = new QLineEdit(this);
    wwDBEdit1->setObjectName(QStringLiteral("wwDBEdit1"));
    wwDBDateTimePicker1 = new QDateEdit(this);
    wwDBDateTimePicker1->setObjectName(QStringLiteral("wwDBDateTimePicker1"));
    wwDBDateTimePicker1->setCalendarPopup(true);
    wwDBDateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));

    // The toolbars must exist before buildBody, which puts them into the layout.
    buildToolbar();
    buildBody();
    // Called from a constructor, this runs the version of this class and not an override in a
    // concrete window.
    OnHeadStateChanged();
}

TFormBillROOT::~TFormBillROOT() = default;

// The name is the key under which the button is found again, for actions, visibility and placing.
// A second button of the same name would replace the first in the map.
QToolButton* TFormBillROOT::makeButton(const QString& name, const QString& caption)
{
    auto* b = newToolButton(this, name, caption);
    m_buttons.insert(name, b);
    return b;
}

void TFormBillROOT::buildToolbar()
{
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    struct Def
    {
        const char* name;
        const char* caption;
    };
    // Appends buttons in the order of the list; an entry with a null name becomes a separator.
    auto add = [this](QToolBar* bar, std::initializer_list<Def> defs) {
        for (const Def& d : defs) {
            if (!d.name) {
                bar->addSeparator();
                continue;
            }
            bar->addWidget(makeButton(QString::fromLatin1(d.name), QString::fromUtf8(d.caption)));
        }
    };
    // The two layouts use partly different button names. The standard action list fits this first
    // one; a window with the other layout has to name its own navigation and print buttons.
    if (m_shape.goodsToolbar) {
        add(ToolBar2, {
            {.name = "ToolButton6", .caption = "第一单"},
            {.name = "ToolButton4", .caption = "前单"},
            {.name = "ToolButton5", .caption = "后单"},
            {.name = "ToolButton8", .caption = "最后单"},
            {.name = nullptr, .caption = nullptr},
            {.name = "ToolButtonNEW", .caption = "新增"},
            {.name = "ToolButtonEDIT", .caption = "修改"},
            {.name = "ToolButtonDELETE", .caption = "删除"},
            {.name = "ToolButtonCANCEL", .caption = "取消"},
            {.name = "ToolButtonPOST", .caption = "保存"},
            {.name = nullptr, .caption = nullptr},
            {.name = "ToolButton1", .caption = m_shape.postWord},
            {.name = "ToolButton2", .caption = nullptr},
            {.name = nullptr, .caption = nullptr},
            {.name = "ToolButtonPRINT", .caption = "打印"},
            {.name = "ToolButtonSETCOL", .caption = "设置"},
        });
        // The entry above has no caption because it is put together here: the posting word 记帐
        // gives 取消记帐, 审核 gives 取消审核.
        toolButton(QStringLiteral("ToolButton2"))->setText(QStringLiteral("取消") + QString::fromUtf8(m_shape.postWord));
        if (m_shape.feeLines)
            add(ToolBar2, {{.name = "ToolButtonTxtInToBill", .caption = "导入明细"}});
        add(ToolBar2, {
            {.name = "ToolButtonDataTo", .caption = "导出"},
            {.name = "ToolButtonSearch", .caption = "查找"},
            {.name = nullptr, .caption = nullptr},
            {.name = "ToolButtonClose", .caption = "关闭"},
        });
        PopupMenu1 = new QMenu(this);
        PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
        N1 = PopupMenu1->addAction(QStringLiteral("设置打印格式"));
        // N1 is among the component names that PrintBill looks for in the user's denied ones
        // before it opens the print layout.
        guardedBy(N1, "X")->setObjectName(QStringLiteral("N1"));
        N2 = PopupMenu1->addAction(QStringLiteral("设置单据列"));
        N2->setObjectName(QStringLiteral("N2"));
        QToolButton* set = toolButton(QStringLiteral("ToolButtonSETCOL"));
        set->setMenu(PopupMenu1);
        // A press opens the menu at once, and the button has no action of its own.
        set->setPopupMode(QToolButton::InstantPopup);
    } else {
        // The record buttons go to a bar of their own if the shape asks for one, otherwise into
        // ToolBar2. In that case the order of the three calls below gives the order on the bar:
        // navigation, records, printing.
        QToolBar* records = ToolBar2;
        if (m_shape.recordBar) {
            ToolBar1 = new QToolBar(this);
            ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
            records = ToolBar1;
        }
        add(ToolBar2, {
            {.name = "ToolButton14", .caption = "第一单"},
            {.name = "ToolButton15", .caption = "前单"},
            {.name = "ToolButton16", .caption = "后单"},
            {.name = "ToolButton17", .caption = "最后单"},
            {.name = nullptr, .caption = nullptr},
        });
        add(records, {
            {.name = "ToolButtonNEW", .caption = "新增"},
            {.name = "ToolButtonEDIT", .caption = "修改"},
            {.name = "ToolButtonDELETE", .caption = "删除"},
            {.name = "ToolButtonCANCEL", .caption = "取消"},
            {.name = "ToolButtonPOST", .caption = "保存"},
            {.name = nullptr, .caption = nullptr},
            {.name = "ToolButton1", .caption = "记帐"},
            {.name = "ToolButton2", .caption = "取消记帐"},
        });
        add(ToolBar2, {
            {.name = nullptr, .caption = nullptr},
            {.name = "ToolButton28", .caption = "打印"},
            {.name = "ToolButton29", .caption = "导出"},
            {.name = "ToolButton30", .caption = "打印格式"},
            {.name = "ToolButton32", .caption = "查找"},
            {.name = nullptr, .caption = nullptr},
            {.name = "ToolButton34", .caption = "关闭"},
        });
    }
    // Each layout has just one of the two names; the call for the other finds no button and
    // changes nothing.
    for (const char* hidden : {"ToolButtonDataTo", "ToolButton29"})
        SetToolButtonVisible(QString::fromLatin1(hidden), false);
    // The close button is connected directly, since ActionClose carries no handler. Only the name
    // used by the chosen layout is found.
    for (const char* close : {"ToolButtonClose", "ToolButton34"})
        if (QToolButton* b = toolButton(QString::fromLatin1(close)))
            connect(b, &QToolButton::clicked, this, guarded([this] { CloseWindow(); }));
}

// Makes the title row and the grid of head editors, and leaves the grid's cursor where
// AddHeadEditors goes on.
QWidget* TFormBillROOT::buildHeadArea()
{
    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("PanelHead"));
    auto* v = new QVBoxLayout(head);
    v->setContentsMargins(4, 4, 4, 4);
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    titleRow->addWidget(Label3, 2);
    titleRow->addWidget(fcLabel4, 1, Qt::AlignRight | Qt::AlignVCenter);
    v->addLayout(titleRow);
    m_head = new QGridLayout;
    m_head->setHorizontalSpacing(8);
    // Columns 1, 3 and 5 hold the editors and share the spare width; the label columns between
    // them stay as narrow as their text.
    for (int c = 1; c < 6; c += 2)
        m_head->setColumnStretch(c, 1);
    v->addLayout(m_head);
    m_headEditors.insert(wwDBEdit1->objectName(), wwDBEdit1);
    m_headEditors.insert(wwDBDateTimePicker1->objectName(), wwDBDateTimePicker1);
    m_head->addWidget(new QLabel(QStringLiteral("单据号："), head), 0, 0, Qt::AlignRight);
    m_head->addWidget(wwDBEdit1, 0, 1);
    m_head->addWidget(new QLabel(QStringLiteral("单据日期："), head), 0, 2, Qt::AlignRight);
    m_head->addWidget(wwDBDateTimePicker1, 0, 3);
    // Number and date fill the first two pairs, columns 0 to 3, so the next editor gets its label
    // in column 4 and its field in column 5 of the same row.
    m_headRow = 0;
    m_headCol = 4;
    return head;
}

// Lays out one of three forms: tabs with goods, fees and a bill list when there are fee lines, a
// head above a splitter when there are goods lines only, or the head alone. Grids and pages that a
// form lacks are not made, so code shared by the forms has to test them for null.
void TFormBillROOT::buildBody()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (ToolBar1)
        layout->addWidget(ToolBar1);
    layout->addWidget(ToolBar2);

    auto makeGrid = [this](const QString& name, Dataset* ds) {
        auto* grid = new DBGrid(this);
        grid->setObjectName(name);
        grid->setDataset(ds);
        return grid;
    };
    // Puts a grid, its footer and a row of buttons into one box. The row is handed back through
    // the reference, because AddLineButton adds to it later.
    auto linesBox = [this](DBGrid* grid, QHBoxLayout*& buttons) {
        auto* box = new QWidget(this);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(grid, 1);
        v->addWidget(grid->footerBar());
        grid->setFooterVisible(true);
        buttons = new QHBoxLayout;
        buttons->setContentsMargins(4, 4, 4, 4);
        // This stretch must remain the last item of the row: AddLineButton inserts in front of it,
        // which keeps the buttons together at the left.
        buttons->addStretch(1);
        v->addLayout(buttons);
        return box;
    };

    if (m_shape.feeLines) {
        PageControl1 = new QTabWidget(this);
        PageControl1->setObjectName(QStringLiteral("PageControl1"));
        auto* fill = new QWidget(PageControl1);
        fill->setObjectName(QStringLiteral("TabSheet1"));
        auto* fv = new QVBoxLayout(fill);
        fv->addWidget(buildHeadArea());
        PageControl2 = new QTabWidget(fill);
        PageControl2->setObjectName(QStringLiteral("PageControl2"));
        wwDBGrid1 = makeGrid(QStringLiteral("wwDBGrid1"), qryDetail);
        QWidget* goods = linesBox(wwDBGrid1, m_lineButtons);
        goods->setObjectName(QStringLiteral("TabSheet3"));
        PageControl2->addTab(goods, QStringLiteral("货品明细"));
        auto* fees = new QWidget(PageControl2);
        fees->setObjectName(QStringLiteral("TabSheet4"));
        // Only the row of buttons is made here. The page's layout is kept in m_feePage, so that a
        // grid for the fee lines can be added to it.
        m_feePage = new QVBoxLayout(fees);
        m_feePage->setContentsMargins(0, 0, 0, 0);
        m_feeButtons = new QHBoxLayout;
        m_feeButtons->setContentsMargins(4, 4, 4, 4);
        m_feeButtons->addStretch(1);
        m_feePage->addLayout(m_feeButtons);
        PageControl2->addTab(fees, QStringLiteral("费用明细"));
        fv->addWidget(PageControl2, 1);
        PageControl1->addTab(fill, QStringLiteral("填制单据"));
        auto* list = new QWidget(PageControl1);
        list->setObjectName(QStringLiteral("TabSheet2"));
        m_listPage = new QVBoxLayout(list);
        auto* label1 = new QLabel(QStringLiteral("单据类别"), list);
        label1->setObjectName(QStringLiteral("Label1"));
        label1->setFont(Label3->font());
        label1->setAlignment(Qt::AlignCenter);
        m_listPage->addWidget(label1);
        // This grid lists bills, not lines: its dataset is the head, so choosing a row in it
        // changes the current bill of the whole window.
        DetailGrid = makeGrid(QStringLiteral("DetailGrid"), qryMaster);
        m_listPage->addWidget(DetailGrid, 1);
        PageControl1->addTab(list, QStringLiteral("单据列表"));
        layout->addWidget(PageControl1, 1);
        // The buttons can only be added now, when both rows exist; the last three go to the fee
        // row.
        AddLineButton(QStringLiteral("ButtonADD"), QStringLiteral("增加明细"));
        AddLineButton(QStringLiteral("ButtonDEL"), QStringLiteral("删除明细"));
        AddLineButton(QStringLiteral("ButtonFIND"), QStringLiteral("货品查找"));
        AddLineButton(QStringLiteral("Button4"), QStringLiteral("增加明细"), true);
        AddLineButton(QStringLiteral("Button5"), QStringLiteral("删除明细"), true);
        AddLineButton(QStringLiteral("Button6"), QStringLiteral("货品查找"), true);
    } else {
        layout->addWidget(buildHeadArea());
        if (!m_shape.lines) {
            layout->addStretch(1);
        } else {
            auto* split = new QSplitter(Qt::Vertical, this);
            wwDBGrid1 = makeGrid(QStringLiteral("wwDBGrid1"), qryDetail);
            split->addWidget(linesBox(wwDBGrid1, m_lineButtons));
            PanelBILLM = new QWidget(split);
            // The panel's name comes from the shape. It stays empty here apart from its layout,
            // m_listPage, which can take the list.
            PanelBILLM->setObjectName(QString::fromLatin1(m_shape.listPanel));
            m_listPage = new QVBoxLayout(PanelBILLM);
            m_listPage->setContentsMargins(0, 0, 0, 0);
            split->addWidget(PanelBILLM);
            // Goods lines and list panel share the spare height three to two.
            split->setStretchFactor(0, 3);
            split->setStretchFactor(1, 2);
            layout->addWidget(split, 1);
        }
    }
    // Bills are chosen in the list but never changed there, even while the head is being edited.
    if (DetailGrid)
        DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (wwDBGrid1)
        connect(wwDBGrid1, &DBGrid::fieldChanged, this, guarded([this](const QString& f) { OnLineFieldChanged(f); }));
}

// Creates the editors in the order given, binds them to the head's fields, places them in the grid
// and returns them in the same order. The name serves as key for the editor and for its label.
QList<QWidget*> TFormBillROOT::AddHeadEditors(std::initializer_list<HeadEditor> editors)
{
    QList<QWidget*> made;
    QWidget* headPanel = m_head->parentWidget();
    for (const HeadEditor& e : editors) {
        const QString name = QString::fromLatin1(e.name);
        const QString field = QString::fromLatin1(e.field);
        QWidget* w = nullptr;
        switch (e.kind) {
        case HeadEditor::Date: {
            auto* d = new QDateEdit(headPanel);
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            w = d;
            break;
        }
        case HeadEditor::ComboDlg:
            w = new DBComboDlg(headPanel);
            break;
        case HeadEditor::Label:
            w = new QLabel(headPanel);
            break;
        case HeadEditor::CheckBox:
            w = new QCheckBox(QString::fromUtf8(e.caption), headPanel);
            break;
        case HeadEditor::Choice:
            w = new QComboBox(headPanel);
            break;
        case HeadEditor::ReadOnly: {
            auto* l = new QLineEdit(headPanel);
            l->setReadOnly(true);
            w = l;
            break;
        }
        // Kinds without a case of their own, Memo among them, get a plain line edit.
        default:
            w = new QLineEdit(headPanel);
            break;
        }
        w->setObjectName(name);
        // A Choice box is not bound to its field here, so whoever asks for one has to move the
        // value both ways.
        if (e.kind != HeadEditor::Choice)
            FieldLink::bind(w, qryMaster, field);
        // The field itself is closed as well, not just the widget, so a grid cannot change it
        // either. This takes effect only if the dataset already knows the field at this moment.
        if (e.kind == HeadEditor::ReadOnly)
            if (Field* f = qryMaster->findField(field))
                f->setReadOnly(true);
        // label and editor pairs, three to a row; a memo takes a row of its own
        const bool wide = e.kind == HeadEditor::Memo;
        // Columns count 0, 2, 4 for the three pairs, and 6 means that the row is full. After
        // number and date the first editor takes column 4, the second finds 6 and starts row 1. A
        // memo starts a new row unless the current one is still empty.
        if (m_headCol >= 6 || (wide && m_headCol > 0)) {
            ++m_headRow;
            m_headCol = 0;
        }
        // A check box carries its caption itself. Its label column stays empty, so that the box
        // lines up with the other editors.
        if (e.kind != HeadEditor::CheckBox) {
            auto* label = new QLabel(QString::fromUtf8(e.caption), headPanel);
            label->setBuddy(w);
            m_headLabels.insert(name, label);
            m_head->addWidget(label, m_headRow, m_headCol, Qt::AlignRight);
        }
        if (wide) {
            // The memo spans the five columns after its label, and the 6 set next sends the
            // following editor to a new row.
            m_head->addWidget(w, m_headRow, 1, 1, 5);
            m_headCol = 6;
        } else {
            m_head->addWidget(w, m_headRow, m_headCol + 1);
            m_headCol += 2;
        }
        m_headEditors.insert(name, w);
        made << w;
    }
    return made;
}

// Places the new button right behind the one named by the last argument, on whichever bar holds
// that one. If no such button is found, the new one goes to the end of ToolBar2.
QToolButton* TFormBillROOT::AddToolButton(const QString& name, const QString& caption, const QString& after)
{
    QToolButton* b = makeButton(name, caption);
    QToolBar* bar = ToolBar2;
    QAction* before = nullptr;
    if (QToolButton* prev = toolButton(after)) {
        for (QToolBar* t : {ToolBar1, ToolBar2}) {
            if (!t)
                continue;
            const QList<QAction*> acts = t->actions();
            for (int i = 0; i < acts.size(); ++i)
                if (t->widgetForAction(acts[i]) == prev) {
                    bar = t;
                    // Behind the last button value gives null instead of reading past the list,
                    // and the button is then appended to the bar that was found.
                    before = acts.value(i + 1);
                }
        }
    }
    if (before)
        bar->insertWidget(before, b);
    else
        bar->addWidget(b);
    return b;
}

// A widget on a toolbar is shown and hidden through the action that wraps it; hiding the button
// itself would not work. An unknown name changes nothing.
void TFormBillROOT::SetToolButtonVisible(const QString& name, bool visible)
{
    QToolButton* b = toolButton(name);
    for (QToolBar* bar : {ToolBar1, ToolBar2})
        if (bar)
            for (QAction* a : bar->actions())
                if (b && bar->widgetForAction(a) == b)
                    a->setVisible(visible);
}

// Adds a button to the goods or the fee row, which buildBody must have made before. The delete
// button is recognised by its caption, so another wording would lose the special focus rule below.
QPushButton* TFormBillROOT::AddLineButton(const QString& name, const QString& caption, bool feeLines)
{
    QHBoxLayout* row = feeLines ? m_feeButtons : m_lineButtons;
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // In a dialog, Enter in an editor could otherwise press one of these buttons.
    b->setAutoDefault(false);
    // a click on 删除明细 leaves the focus in the line's open cell, as the toolbar's buttons do:
    // the delete drops what is typed there, where leaving the cell would first ask for it to be
    // mended
    if (caption == QStringLiteral("删除明细"))
        b->setFocusPolicy(Qt::TabFocus);
    // The last item is the stretch: with one item in the row the button goes to position 0, the
    // next one to position 1, and so on in the order of the calls.
    row->insertWidget(row->count() - 1, b);
    return b;
}

// Makes every action of the table, then ties the named ones to their buttons. An action that no
// button uses follows no enabled state, so its shortcut works at any time and the handler itself
// must check whether it may run.
void TFormBillROOT::CreateActionList(std::initializer_list<ActionUse> uses)
{
    for (const ActionDef& d : kActions) {
        auto* a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        // With an empty hint the tool tip is left alone, and Qt then offers the caption as the
        // hint.
        if (*d.hint)
            a->setToolTip(QString::fromUtf8(d.hint));
        a->setProperty("category", QString::fromUtf8(d.category));
        a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        // The shortcut works only while the focus is inside this window. Several bill windows open
        // in one main window would otherwise claim the same keys, and Qt runs none of them when a
        // key is ambiguous.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        m_actions.insert(a->objectName(), a);
        if (auto handler = d.handler)
            connect(a, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }));
    }
    for (const ActionUse& use : uses) {
        QToolButton* button = toolButton(QString::fromLatin1(use.button));
        QAction* a = action(QString::fromLatin1(use.action));
        // A use naming a button that this layout lacks is skipped, so one list can serve different
        // toolbars.
        if (!button || !a)
            continue;
        // setDefaultAction writes the action's text into the button, so the window's own caption
        // is kept and put back before the follower reads it.
        const QString caption = button->text();
        button->setDefaultAction(a);
        button->setText(caption);
        new FollowButton(button, a);
    }
}

// The usual pairs for the goods toolbar. On the other layout just the buttons with the same names
// are tied.
void TFormBillROOT::CreateActionList()
{
    CreateActionList({
        {.action = "ActionFirst", .button = "ToolButton6"},
        {.action = "ActionPrior", .button = "ToolButton4"},
        {.action = "ActionNext", .button = "ToolButton5"},
        {.action = "ActionLast", .button = "ToolButton8"},
        {.action = "ActionNew", .button = "ToolButtonNEW"},
        {.action = "ActionEdit", .button = "ToolButtonEDIT"},
        {.action = "ActionDelete", .button = "ToolButtonDELETE"},
        {.action = "ActionCancel", .button = "ToolButtonCANCEL"},
        {.action = "ActionPost", .button = "ToolButtonPOST"},
        {.action = "ActionAccount", .button = "ToolButton1"},
        {.action = "ActionAccountCANCEL", .button = "ToolButton2"},
        {.action = "ActionPrint", .button = "ToolButtonPRINT"},
    });
}

void TFormBillROOT::ensureCreated()
{
    if (m_created)
        return;
    // Set before the call, so that FormCreate runs once even if it shows the window itself or ends
    // in an error; a failed creation is not tried again.
    m_created = true;
    runGuarded([this] { FormCreate(); });
}

void TFormBillROOT::showEvent(QShowEvent* e)
{
    // The window is set up before the base class handles the show, so what the user first sees is
    // already bound.
    ensureCreated();
    TFormRoot::showEvent(e);
}

// ---------------------------------------------------------------- handlers

void TFormBillROOT::ConfirmPostBill()
{
    // A refusal ends the posting quietly through Abort; the method returns normally only if the
    // user agreed.
    if (!TAccessDialog::AskYesNo(QString::fromUtf8(m_shape.confirmPost), AppInfo::title()))
        Abort();
}

// Gives the engine its window, the rights and the user name, then reads the decimal places. The
// window's constructor has finished by then, as ensureCreated calls this at the first show.
void TFormBillROOT::FormCreate()
{
    DBOperation1->FORMCOM = this;
    DBOperation1->Security = security();
    DBOperation1->USERNAME = SysInfo.UserName;
    // the number and the state label show the head
    FieldLink::bind(fcLabel4, qryMaster, QString::fromLatin1(m_stateField));
    // Guarded on its own: a failed read of the decimals is reported here, and the rest of a
    // concrete window's creation can still go on.
    runGuarded([this] {
        const QSqlDatabase db = DBOperation1->connection();
        PiecesDecimals = GetAccBillPiecesDecimals(db);
        WeightDecimals = GetAccBillWeightDecimals(db);
    });
}

// Runs write once after a burst of changes to the lines. The signals only start a timer of zero
// length, so fifty changes made in one go lead to one call when control is back in the event loop.
// Until then, figures derived by write are still the old ones. If write changes the lines itself,
// the timer starts again, so it should change nothing once the figures agree.
void TFormBillROOT::FollowLineEdits(Dataset* lines, const std::function<void()>& write)
{
    if (!lines)
        return;
    auto* pending = new QTimer(this);
    pending->setSingleShot(true);
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, this, guarded(write));
    auto later = [pending] { pending->start(); };
    connect(lines, &Dataset::rowChanged, pending, later);
    connect(lines, &Dataset::rowInserted, pending, later);
    connect(lines, &Dataset::rowRemoved, pending, later);
    connect(lines, &Dataset::rowsReset, pending, later);
    connect(lines, &Dataset::valuesChanged, pending, later);
}

// Sets the decimals shown for the usual quantity fields: UNITQTY takes those for pieces, the other
// four those for weights. Fields the dataset lacks are skipped. FormCreate must have read the two
// numbers before.
void TFormBillROOT::ApplyBillDecimals(Dataset& lines) const
{
    struct Places
    {
        const char* field;
        bool weight;
    };
    static const Places places[] = {{.field = "UNITQTY", .weight = false},
                                    {.field = "ZongZhong", .weight = true},
                                    {.field = "QUANTITY", .weight = true},
                                    {.field = "LLZhongLiang", .weight = true},
                                    {.field = "DanZhong", .weight = true}};
    for (const Places& p : places)
        if (Field* f = lines.findField(QString::fromLatin1(p.field)))
            f->setDecimals(p.weight ? WeightDecimals : PiecesDecimals);
}

void TFormBillROOT::CloseWindow()
{
    // This sends a close event, so the question about an unsettled save applies here as it does to
    // the window's own close button.
    close();
}

// One state governs all the datasets: lines can be edited exactly while the head is. The bill's
// title turns red during an edit and blue otherwise.
void TFormBillROOT::OnHeadStateChanged()
{
    const bool editing = MasterEditing();
    for (Dataset* ds : {qryMaster, qryDetail, qrySDetail})
        if (ds)
            ds->setAutoEdit(editing);
    Label3->setStyleSheet(editing ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
}

void TFormBillROOT::OpenDateSettings()
{
    // The program runs on its own and only a failure to start is noticed; what it does afterwards
    // is not followed.
    if (!QProcess::startDetached(QStringLiteral("rundll32.exe"),
                                 {QStringLiteral("shell32.dll,Control_RunDLL"), QStringLiteral("timedate.cpl")}))
        TAccessDialog::WarningBox(QStringLiteral("你的操作系统有错误!"));
}

void TFormBillROOT::OpenCalculator()
{
    // Without the WINDIR variable the path becomes /Calc.exe, which is normally not found, and the
    // first message appears.
    const QString calc = qEnvironmentVariable("WINDIR") + QStringLiteral("/Calc.exe");
    if (!QFileInfo::exists(calc)) {
        TAccessDialog::WarningBox(QStringLiteral("你的操作系统没有安装完全!"));
        return;
    }
    if (!QProcess::startDetached(calc, {}))
        TAccessDialog::WarningBox(QStringLiteral("你的操作系统有错误!"));
}

void TFormBillROOT::SaveBillAsked()
{
    // An earlier save whose outcome is unknown is settled first; saving again without that could
    // store the same bill twice.
    SettleLostSave(*DBOperation1, SettleStep::Save);
    SaveBill();
}

bool TFormBillROOT::HasUnsavedEdits() const
{
    return DBOperation1->NeedSaveFlag;
}

bool TFormBillROOT::SaveUnsavedEdits()
{
    // the template's save, with its checks and hooks
    runGuarded([this] { SaveBillForClose(); });
    return !DBOperation1->NeedSaveFlag;
}

// ---------------------------------------------------------------- shared behaviour

void TFormBillROOT::BindEngine(int billKind)
{
    // Lends the engine this window's datasets and grid; those the shape does not have are passed
    // as null. The fields that the method uses for the number and the date are the same for every
    // bill kind.
    DBOperation1->mDataSet = qryMaster;
    DBOperation1->dDataSet = qryDetail;
    DBOperation1->SDataSet = qrySDetail;
    DBOperation1->mKeyFieldName = QStringLiteral("BILLID");
    DBOperation1->PrintCount = 0;
    DBOperation1->ProgName = QString::fromLatin1(AppInfo::ProgName);
    DBOperation1->wwDBGridBill = wwDBGrid1;
    // The kind arrives as a plain number and is cast unchecked, so it has to be a value of
    // TBillKind.
    DBOperation1->BillKind = static_cast<TDBOperation::TBillKind>(billKind);
    FieldLink::bind(wwDBEdit1, qryMaster, QStringLiteral("CODE"));
    FieldLink::bind(wwDBDateTimePicker1, qryMaster, QStringLiteral("BILLDATE"));
}

// Fills the head of a new bill. The engine's MasterTableName has to be set before, since both the
// key and the number are drawn for that table. With drawNumber false, CODE is left for the caller.
void TFormBillROOT::NewBillDefaults(Dataset& head, bool drawNumber)
{
    const QSqlDatabase db = DBOperation1->connection();
    const QString table = DBOperation1->MasterTableName;
    head.setValue(QStringLiteral("BILLID"), GetKeyValue(table, db));
    // the period the server has open now, whatever ran since the last read
    FollowServerPeriods();
    // The period is taken from SysInfo after the refresh above; read earlier, it could be one that
    // the server has closed meanwhile.
    head.setValue(QStringLiteral("YYYYMM"), SysInfo.StockPeriod);
    if (drawNumber) {
        const QString number = GetBillNo(table, SysInfo.SysDate, DBOperation1->StrFlagDH, db);
        // no number (its box said so): no new bill either
        if (number.isEmpty())
            Abort();
        head.setValue(QStringLiteral("CODE"), number);
    }
    head.setValue(QStringLiteral("BILLDATE"), SysInfo.SysDate);
    head.setValue(QStringLiteral("MAKEMAN"), SysInfo.UserName);
}

// Gives a new line its own key and the BILLID of the current head, which is what ties it to the
// bill. The head must therefore have its BILLID already.
void TFormBillROOT::NewLineDefaults(Dataset& lines, const QString& table)
{
    lines.setValue(QStringLiteral("ITEMNO"), GetKeyValue(table, DBOperation1->connection()));
    lines.setValue(QStringLiteral("BILLID"), qryMaster->value(QStringLiteral("BILLID")));
}

// Turns the posted flag into a word for display. A posted text that does not begin with 已 has no
// opposite to derive, so an unposted bill then shows nothing.
QString TFormBillROOT::FlagPostName(Dataset& head, const QString& postedText)
{
    if (head.fieldByName(QStringLiteral("FLAGPOST")).asInteger() == 1)
        return postedText;
    // a list says what an unposted bill waits for: 未记帐 beside 已记帐, 未审核 beside 已审核
    return postedText.startsWith(QStringLiteral("已")) ? QStringLiteral("未") + postedText.mid(1) : QString();
}

// A missing grid or a column not shown is passed over, so callers can set sums without knowing
// which columns this user sees.
void TFormBillROOT::SetFooterSum(DBGrid* grid, const QString& field, const Decimal& sum, int decimals)
{
    if (grid && grid->showsField(field))
        grid->setFooter(field, sum.toGroupedString(decimals));
}

// Returns the text as the footer shows it, or an empty string if the grid or the column is
// missing.
QString TFormBillROOT::FooterText(DBGrid* grid, const QString& field)
{
    return grid && grid->showsField(field) ? grid->footer(field) : QString();
}

// Asks for the conditions through the engine and reopens the head, and the lines if wanted, with
// the queries it prepared. If the engine's search answers false, the present list stays as it is.
void TFormBillROOT::FindBills(bool withLines, bool sfk)
{
    if (!(sfk ? DBOperation1->FindBillSFK() : DBOperation1->FindBill()))
        return;
    Dataset* lines = withLines ? qryDetail : nullptr;
    qryMaster->disableControls();
    if (lines)
        lines->disableControls();
    // Declared right after the controls are switched off, so that they come back on every way out,
    // also when a query fails.
    const auto enable = qScopeGuard([&] {
        qryMaster->enableControls();
        if (lines)
            lines->enableControls();
    });
    qryMaster->setSql(DBOperation1->qryMasterSQLFIND);
    // Parameters of the previous search must go first, since the new query may use other names.
    qryMaster->clearParams();
    for (auto it = DBOperation1->qryMasterFINDParams.cbegin(); it != DBOperation1->qryMasterFINDParams.cend(); ++it)
        qryMaster->setParam(it.key(), it.value());
    if (lines)
        lines->setSql(DBOperation1->qryDetailSQLFIND);
    // The head opens before the lines, because they are chosen by the BILLID of its current row.
    qryMaster->open();
    if (lines)
        lines->open();
    DBOperation1->SetControlsState();
    // an empty list would leave a blank bill without a word
    if (qryMaster->isEmpty())
        TAccessDialog::InfoBox(QStringLiteral("没有找到符合条件的单据。"));
}

void TFormBillROOT::CommitEditors()
{
    // a refused cell or head editor stops the save: its box tells why, and the bill waits
    if (!FieldLink::commitEditors(this, false))
        Abort();
}

// The warning is shown before Abort, which then ends the step quietly. Callers rely on not getting
// control back and go on without a return.
void TFormBillROOT::Refuse(const QString& text)
{
    TAccessDialog::WarningBox(text);
    Abort();
}

bool TFormBillROOT::MasterEmpty() const
{
    // A dataset that is not open counts as empty; it is tested first, so that isEmpty is asked
    // only of an open one.
    return !qryMaster->isOpen() || qryMaster->isEmpty();
}

void TFormBillROOT::RequirePostable()
{
    // The empty case comes first, because the next check reads a field of the current row.
    if (MasterEmpty())
        Refuse(BillTexts::noBillToPost());
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger() == 1)
        Refuse(BillTexts::postedTwice());
}

bool TFormBillROOT::MasterEditing() const
{
    return qryMaster->isEditing();
}

// Collects the totals printed below the goods lines. The plain totals are the footer texts, so
// they match the screen and are blank for hidden columns, while the amounts in capitals are added
// up from the rows. The window must have goods lines, as qryDetail is used without a test.
QMap<QString, QString> TFormBillROOT::GoodsLinePrintVariables(bool design)
{
    QMap<QString, QString> v;
    v.insert(QStringLiteral("数量合计"), FooterText(wwDBGrid1, QStringLiteral("unitqty")));
    v.insert(QStringLiteral("理论重量合计"), FooterText(wwDBGrid1, QStringLiteral("LLZhongLiang")));
    v.insert(QStringLiteral("金额合计"), FooterText(wwDBGrid1, QStringLiteral("amt")));
    v.insert(QStringLiteral("价税合计"), FooterText(wwDBGrid1, QStringLiteral("taxamt")));
    // The weight total is given for a printout only, not when the layout is being designed.
    if (!design)
        v.insert(QStringLiteral("重量合计"), FooterText(wwDBGrid1, QStringLiteral("QUANTITY")));
    v.insert(QStringLiteral("税金合计"), FooterText(wwDBGrid1, QStringLiteral("taxjin")));
    v.insert(QStringLiteral("价税合计大写"), AmountToChineseCapital(SumTaxAmt(*qryDetail)));
    v.insert(QStringLiteral("金额大写"), AmountToChineseCapital(SumField(*qryDetail, QStringLiteral("amt"))));
    return v;
}

// Prints or designs the current bill: it hands over the variables, the one head row and the rows
// of the line datasets, then opens the layout or the preview. Rights are checked after the data is
// collected but before anything opens.
void TFormBillROOT::PrintBill(const QMap<QString, QString>& variables, Dataset* lines, bool design, Dataset* goodsLines)
{
    ReportPrinter printer(PrintTemplateName.isEmpty() ? DBOperation1->MasterTableName : PrintTemplateName);
    // the company and the bill kind head every bill's page
    printer.setVariable(QStringLiteral("公司名称"), SysInfo.CompanyName);
    printer.setVariable(QStringLiteral("单据名称"), Label3->text());
    // the PDF is offered under the bill's caption and number, not the table's name
    const Field* code = qryMaster->findField(QStringLiteral("CODE"));
    // The field is read only if there is a row. Without a number, or with one of blanks, the
    // document is named by the window title alone; otherwise number and title are joined by an
    // underscore.
    const QString number = code && qryMaster->recordCount() > 0 ? code->asString().trimmed() : QString();
    printer.setDocumentName(number.isEmpty() ? windowTitle() : windowTitle() + QLatin1Char('_') + number);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        printer.setVariable(it.key(), it.value());
    printer.setDataset(QString::fromUtf8(PrintTemplates::MasterDataset), currentDatasetRow(*qryMaster));
    if (lines)
        printer.setDataset(QString::fromUtf8(PrintTemplates::DetailDataset), datasetRows(*lines));
    if (goodsLines)
        printer.setDataset(QString::fromUtf8(PrintTemplates::GoodsLinesDataset), datasetRows(*goodsLines));
    QString error;
    bool ok;
    if (design) {
        // the print layout is the right of its component, checked here as well
        TZentakADOSecurity* rights = security();
        if (rights) {
            // The rights are kept by window, under its object name. The three names stand for the
            // layout command on the different toolbars, and one denied name is enough to refuse.
            const QSet<QString> denied = rights->DeniedComponents(objectName());
            for (const char* c : {"N1", "ToolButton30", "ToolButtonPrintStyle"})
                if (denied.contains(QString::fromLatin1(c)))
                    Refuse(BillTexts::noRight());
        }
        ok = printer.design(this, true, &error, [](const QString& question) { return TAccessDialog::AskYesNo(question); });
    } else {
        // This check comes before the preview, so a user without the print right does not get to
        // see the page.
        DBOperation1->CheckRight(TDBOperation::rtPrint);
        ok = printer.preview(this, &error);
    }
    if (!ok)
        TAccessDialog::ErrorBox(error);
}
