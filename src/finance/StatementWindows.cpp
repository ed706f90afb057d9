/*
 * Serves six windows, three kinds of report each as a template and as a computed statement, with
 * one window class driven by a table of descriptors. The descriptor names the head and line
 * tables, the cell fields, the grid columns and the server procedure; the code branches on the
 * role where template and statement differ. From a template, a period is asked for and the server
 * generates a statement; from a statement, the server recalculates its figures, which are then
 * read back. Head and lines are two datasets, set up in FormCreate before they are opened, and the
 * handlers afterwards work on whichever bill is current in them. Registration ties the window
 * names to the table's rows, so the table has to outlive the windows.
 */
#include "finance/StatementWindows.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/Reconnect.h"
#include "data/RefusalText.h"
#include "data/ServerAction.h"
#include "data/ServerChange.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "foundation/ServerPeriods.h"
#include "foundation/LookupCache.h"
#include "foundation/Pickers.h"
#include "foundation/PublicRoutines.h"
#include "foundation/TSystemInfo.h"
#include "foundation/WindowFactory.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace Statements {
namespace {
// The grid shows four cells of a profit line, while its dataset carries the six of kCells; E and F
// are loaded without a column here.
const std::vector<GridColumn> kProfitColumns = {
    {.field = "A", .title = "A", .width = 45},
    {.field = "B", .title = "B", .width = 4},
    {.field = "C", .title = "C", .width = 20},
    {.field = "D", .title = "D", .width = 20},
};
// One amount column fewer than the profit grid: D is still a field of the lines but is not shown.
const std::vector<GridColumn> kCashColumns = {
    {.field = "A", .title = "A", .width = 45},
    {.field = "B", .title = "B", .width = 4},
    {.field = "C", .title = "C", .width = 20},
};
const std::vector<GridColumn> kBalanceColumns = {
    {.field = "A", .title = "A", .width = 26},
    {.field = "B", .title = "B", .width = 4},
    {.field = "C", .title = "C", .width = 12},
    {.field = "D", .title = "D", .width = 12},
    {.field = "E", .title = "E", .width = 26},
    {.field = "F", .title = "F", .width = 4},
    {.field = "G", .title = "G", .width = 12},
    {.field = "H", .title = "H", .width = 12},
};
// Shared by the profit and cash flow rows. A name listed here becomes a field of the line dataset,
// whether or not the grid has a column for it.
const std::vector<const char*> kCells = {"A", "B", "C", "D", "E", "F"};

// The lists used in these rows must stay above this table, because objects in one source file are
// initialised in the order of their definition. A name in .amounts must also be in .cells:
// FormCreate looks the amounts up among the fields it has just defined from the cells. The balance
// sheet statement has no J, unlike its template, so the two cell lists are not interchangeable.
const std::vector<Descriptor> kCatalogue = {
    {.window = "FormCW_LiRunBiaoMBBILL", .caption = "利润表模板", .master = "STORECW_LRBMBM", .lines = "STORECW_LRBMBD",
     .role = Role::Template, .procedure = "CW_LRBMB_CRAET_CW_LRB", .columns = kProfitColumns, .cells = kCells},
    {.window = "FormCW_LiRunBiaoBILL", .caption = "利润表", .master = "STORECW_LRBM", .lines = "STORECW_LRBD",
     .role = Role::Statement, .procedure = "CW_LRB_JiSuan", .columns = kProfitColumns, .cells = kCells,
     .amounts = {"C", "D"}},
    {.window = "FormCW_ZiChanFZBMBBILL", .caption = "资产负债表模板", .master = "STORECW_ZCFZBMBM", .lines = "STORECW_ZCFZBMBD",
     .role = Role::Template, .procedure = "CW_ZCFZBMB_CRAET_CW_ZCFZB", .columns = kBalanceColumns,
     .cells = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"}},
    {.window = "FormCW_ZiChanFZBBILL", .caption = "资产负债表", .master = "STORECW_ZCFZBM", .lines = "STORECW_ZCFZBD",
     .role = Role::Statement, .procedure = "CW_ZCFZB_JiSuan", .columns = kBalanceColumns,
     .cells = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "K"}, .amounts = {"C", "D", "G", "H"}},
    {.window = "FormCW_XianJinLLBiaoMBBILL", .caption = "现金流量表模板", .master = "STORECW_XJLLBMBM", .lines = "STORECW_XJLLBMBD",
     .role = Role::Template, .procedure = "CW_XJLLBMB_CRAET_CW_XJLLB", .columns = kCashColumns, .cells = kCells},
    {.window = "FormCW_XianJinLLBiaoBILL", .caption = "现金流量表", .master = "STORECW_XJLLBM", .lines = "STORECW_XJLLBD",
     .role = Role::Statement, .procedure = "CW_XJLLB_JiSuan", .columns = kCashColumns, .cells = kCells,
     .amounts = {"C"}},
};

// "报表没有生成：" and the server's reason (a broken formula names its cell); its English stays out.
QString refusalText(const QString& notDone, const ProcResult& answer)
{
    // The reason found for the error text wins and is joined to notDone with a full-width colon.
    // With no such reason the global function of the same name, reached by the leading ::, words
    // the message from the error and the SQL state.
    const QString reason = SqlError::reasonFor(answer.error);
    return reason.isEmpty() ? ::refusalText(answer.error, answer.sqlState, notDone) : notDone + QStringLiteral("：") + reason;
}
} // namespace

// Hands out the table itself, not a copy, so references to its rows stay good for the run of the
// program.
const std::vector<Descriptor>& Catalogue()
{
    return kCatalogue;
}

// Returns the period as text whose length tells its kind: "2024" for the annual report, "202403"
// for March 2024, and an empty string when the dialog is cancelled. Generate passes the text on to
// the server procedure unchanged.
QString AskStatementPeriod(QWidget* parent)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("DLGFormCW_CreatBB"));
    dlg.setWindowTitle(QStringLiteral("生成报表"));
    // With CustomizeWindowHint just the listed decorations are drawn, so there is a title but no
    // close button. Escape still rejects the dialog, which counts as a cancel.
    dlg.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* year = new QSpinBox(&dlg);
    year->setObjectName(QStringLiteral("wwDBSpinEditBeginYYYY"));
    year->setRange(2000, 3000);
    // the year of the current finance period
    const QString fp = FinancePeriodNow();
    // A period such as "202405" gives 2024; a text that is not six characters long falls back to
    // 2013. The range is set beforehand, since the spin box clamps the value to the range it has
    // at that moment.
    year->setValue(fp.size() == 6 ? fp.left(4).toInt() : 2013);
    auto* box = new QGroupBox(QStringLiteral("报表类型"), &dlg);
    auto* grid = new QGridLayout(box);
    auto* annual = new QRadioButton(QStringLiteral("年报"), box);
    annual->setObjectName(QStringLiteral("RadioButtonYear"));
    // Radio buttons with the same parent exclude one another, so this default and the twelve
    // months below form one choice, and one of the thirteen is checked at any time.
    annual->setChecked(true);
    grid->addWidget(annual, 0, 0);
    QList<QRadioButton*> months;
    // The position in this array fixes the month: index 0 is month 1, and the object names and the
    // result both use index + 1.
    const char* names[] = {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"};
    for (int m = 0; m < 12; ++m) {
        auto* r = new QRadioButton(QString::fromUtf8(names[m]), box);
        r->setObjectName(QStringLiteral("RadioButton%1").arg(m + 1));
        // Row 0 belongs to the annual button, so months start in row 1, four to a row: index 0
        // lands in row 1, column 0, and index 11 in row 3, column 3.
        grid->addWidget(r, 1 + m / 4, m % 4);
        months << r;
    }
    auto* ok = new QPushButton(QStringLiteral("确认"), &dlg);
    ok->setObjectName(QStringLiteral("Button3"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dlg);
    cancel->setObjectName(QStringLiteral("Button4"));
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    auto* v = new QVBoxLayout(&dlg);
    auto* y = new QHBoxLayout;
    y->addWidget(new QLabel(QStringLiteral("年份"), &dlg));
    y->addWidget(year);
    v->addLayout(y);
    v->addWidget(box);
    auto* b = new QHBoxLayout;
    b->addWidget(ok);
    b->addWidget(cancel);
    v->addLayout(b);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    // Index 2 with the year 2024 gives "2024" + "03". The padding keeps a monthly period at six
    // characters. If no month is checked the annual button is, and the bare year is returned
    // below.
    for (int m = 0; m < 12; ++m)
        if (months[m]->isChecked())
            return QString::number(year->value()) + QString::number(m + 1).rightJustified(2, QLatin1Char('0'));
    return QString::number(year->value());
}

// Builds the parts both roles share, then gives the toolbar its meaning by role. The bill id from
// the arguments is just kept here; FormCreate uses it to choose between one bill and the whole
// list.
TFormStatement::TFormStatement(const Descriptor& row, const WindowArgs& args, QWidget* parent)
    : TFormBillROOT({.caption = "报表模板"}, args, parent), m_row(row), m_openBillId(args.billId)
{
    setObjectName(QString::fromLatin1(row.window));
    setWindowTitle(QString::fromUtf8(row.caption));
    RecordActions.use(BillRecordActions::Voucher);
    Label3->setText(QString::fromUtf8(row.caption));
    CreateActionList();
    const bool tmpl = row.role == Role::Template;
    toolButton(QStringLiteral("ToolButton1"))->setText(tmpl ? QStringLiteral("启用") : QStringLiteral("报表重算"));
    toolButton(QStringLiteral("ToolButton1"))->setToolTip(tmpl ? QString() : QStringLiteral("报表重算"));
    toolButton(QStringLiteral("ToolButton2"))->setText(QStringLiteral("取消启用"));
    // One button, two jobs: on a template it generates a statement, on a statement it searches for
    // bills. The refresh button next to it is added for statements alone.
    QToolButton* search = toolButton(QStringLiteral("ToolButtonSearch"));
    if (tmpl) {
        search->setText(QStringLiteral("生成报表"));
        search->setToolTip(QStringLiteral("生成报表"));
        connect(search, &QToolButton::clicked, this, guarded([this] { Generate(); }));
    } else {
        connect(search, &QToolButton::clicked, this, guarded([this] { FindBills(); }));
        connect(AddToolButton(QStringLiteral("ToolButtonSX"), QStringLiteral("刷新"), QStringLiteral("ToolButtonSearch")),
                &QToolButton::clicked, this, guarded([this] { ReopenStatements(); }));
    }
    SetToolButtonVisible(QStringLiteral("ToolButtonDataTo"), false);
    connect(toolButton(QStringLiteral("ToolButtonSETCOL")), &QToolButton::clicked, this,
            guarded([this] { DBOperation1->ShowColumnSettings(); }));
    connect(N1, &QAction::triggered, this, guarded([this] { PrintBill({}, qryDetail, true); }));
    connect(N2, &QAction::triggered, this, guarded([this] { DBOperation1->ShowColumnSettings(); }));
    QPushButton* add = AddLineButton(QStringLiteral("ButtonADD"), QStringLiteral("增加明细"));
    QPushButton* del = AddLineButton(QStringLiteral("ButtonDEL"), QStringLiteral("删除明细"));
    connect(add, &QPushButton::clicked, this, guarded([this] { DBOperation1->AppendDetailLine(); }));
    // BeforeDeleteLine has to run while the line is still there, so it comes ahead of the
    // deletion.
    connect(del, &QPushButton::clicked, this, guarded([this] {
        BeforeDeleteLine();
        DBOperation1->DeleteDetailLine();
    }));
    PanelBILLM->hide();
}

// Sets up the window in a fixed order: table names and fields, the base class's own set-up, the
// engine and the grid columns, the editors bound to the fields, and last the queries, which are
// opened once everything that shows their rows is in place.
void TFormStatement::FormCreate()
{
    DBOperation1->MasterTableName = QString::fromLatin1(m_row.master);
    DBOperation1->DetailTableName = QString::fromLatin1(m_row.lines);
    // SaveBill hands this prefix to GetBillNo when it has to draw a number for the head.
    DBOperation1->StrFlagDH = QStringLiteral("PL");
    DBOperation1->GetMaxKeyVSql.clear();
    // The three fields marked Calc are not read from the head table; CalcHeadFields fills them
    // from FLAGPOST with BILLTYPE, from EMPID and from BUMENID.
    defineBillFields(*qryMaster, {
        {.name = "BILLID"},
        {.name = "CODE", .label = "单据号"},
        {.name = "BILLDATE", .label = "单据日期"},
        {.name = "YYYYMM"},
        {.name = "BILLTYPE"},
        {.name = "MAKEMAN", .label = "制单人"},
        {.name = "POSTMAN", .label = "启用"},
        {.name = "FLAGPOST"},
        {.name = "MEMO", .label = "备注"},
        {.name = "DanWeiName", .label = "单位名称"},
        {.name = "REFERBILLCODE"},
        {.name = "EMPID"},
        {.name = "BUMENID"},
        {.name = "FLAGPOSTNAME", .label = nullptr, .type = Field::String, .flags = BillField::Calc},
        {.name = "EMPNAME", .label = "负责人", .type = Field::String, .flags = BillField::Calc},
        {.name = "BUMENNAME", .label = "部门", .type = Field::String, .flags = BillField::Calc},
    });
    // The line fields differ from window to window, so the fixed list is empty and the cells are
    // defined one by one from the descriptor.
    std::initializer_list<BillField> none = {};
    defineBillFields(*qryDetail, none);
    // Cells are string fields, which lets the cell edit write typed text into them as it stands.
    // They must exist before the loop over the amounts, which fetches them by name to set two
    // decimals.
    for (const char* c : m_row.cells)
        qryDetail->defineField(QString::fromLatin1(c), Field::String);
    // the amounts the server wrote show as money, on the screen and in print
    for (const char* c : m_row.amounts)
        qryDetail->fieldByName(QString::fromLatin1(c)).setDecimals(2);
    qryDetail->defineField(QStringLiteral("BILLID"), Field::String);
    qryDetail->defineField(QStringLiteral("ITEMNO"), Field::String);
    qryDetail->defineField(QStringLiteral("XuHao"), Field::Integer);
    TFormBillROOT::FormCreate();
    BindEngine(TDBOperation::bkVoucher);
    DBOperation1->INOUTFLAG = 1;
    QList<GridColumn> columns;
    for (const GridColumn& c : m_row.columns)
        columns << c;
    wwDBGrid1->setColumns(columns);

    // the head: the company name (templates: in the number edit, whose number stays; statements:
    // beside it) and, on templates, the edit of the current cell under the lines
    if (m_row.role == Role::Template) {
        // The number edit arrives already linked to another field. That link is deleted before the
        // new one is bound, or the edit would be tied to two fields at once.
        qDeleteAll(wwDBEdit1->findChildren<FieldLink*>(Qt::FindDirectChildrenOnly));
        FieldLink::bind(wwDBEdit1, qryMaster, QStringLiteral("DanWeiName"));
        // The caption is found by its text, not by an object name. If the wording of that label
        // changes where it is created, this comparison must change with it.
        for (QLabel* label : findChildren<QLabel*>())
            if (label->text() == QStringLiteral("单据号："))
                label->setText(QStringLiteral("单位名称："));
        // The same member has two roles: on a template it is a plain edit for the current grid
        // cell, on a statement the read-only company name made in the other branch. Only the
        // template's edit gets bindCellEdit, which needs both the edit and the grid to be ready.
        wwDBEditINVOICECODE = new QLineEdit(this);
        wwDBEditINVOICECODE->setObjectName(QStringLiteral("wwDBEditINVOICECODE"));
        LineButtonRow()->addWidget(new QLabel(QStringLiteral("单元格："), this));
        LineButtonRow()->addWidget(wwDBEditINVOICECODE, 1);
        bindCellEdit();
    } else {
        const QList<QWidget*> editors =
            AddHeadEditors({
                {.name = "wwDBEditINVOICECODE", .caption = "单位名称：", .field = "DanWeiName", .kind = HeadEditor::ReadOnly},
            });
        wwDBEditINVOICECODE = qobject_cast<QLineEdit*>(editors.first());
    }
    // the bottom panel: who made it, the person in charge and the department (picked), who
    // enabled it, the memo
    const QList<QWidget*> bottom = AddHeadEditors({
        {.name = "wwDBEditMAKEMAN", .caption = "制单：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBComboDlg3", .caption = "负责人：", .field = "EMPNAME", .kind = HeadEditor::ComboDlg},
        {.name = "LabelPOSTMAN", .caption = "启用：", .field = "POSTMAN", .kind = HeadEditor::Label},
        {.name = "wwDBEditMEMO", .caption = "备注：", .field = "MEMO"},
        {.name = "wwDBComboDlgbumen", .caption = "部门：", .field = "BUMENNAME", .kind = HeadEditor::ComboDlg},
    });
    // Indexes 1 and 4 are places in the list just above, counted from 0. The static_cast does not
    // check the type, so adding or moving an editor there means changing these numbers too.
    auto* person = static_cast<DBComboDlg*>(bottom[1]);
    auto* department = static_cast<DBComboDlg*>(bottom[4]);
    // The box shows EMPNAME, a calculated field, so the picker is given EMPID instead, from which
    // CalcHeadFields derives the name. Nothing happens unless the head is being edited; the
    // department works the same way through BUMENID.
    auto pickPerson = guarded([this] {
        if (MasterEditing())
            SelectSalesman(services(), qryMaster, QStringLiteral("EMPID"));
    });
    auto pickDepartment = guarded([this] {
        if (MasterEditing())
            SelectDepartment(services(), qryMaster, QStringLiteral("BUMENID"));
    });
    connect(person, &DBComboDlg::customDlg, this, pickPerson);
    connect(department, &DBComboDlg::customDlg, this, pickDepartment);
    connect(department, &DBComboDlg::clicked, this, pickDepartment);

    const QString master = QString::fromLatin1(m_row.master);
    // Opened for one bill, the window loads that head alone; otherwise it loads all heads in
    // number order. The id goes in as a parameter, while the table name, which cannot be one, is
    // put into the text from the catalogue.
    if (!m_openBillId.isEmpty()) {
        qryMaster->setSql(QStringLiteral("select * from %1 where BILLID = :openbillid").arg(master));
        qryMaster->setParam(QStringLiteral("openbillid"), m_openBillId);
    } else {
        qryMaster->setSql(QStringLiteral("select * from %1 ORDER BY CODE").arg(master));
    }
    qryDetail->setSql(QStringLiteral("select * from %1 where BILLID=:BILLID ORDER BY ITEMNO").arg(QString::fromLatin1(m_row.lines)));
    // Changes are written back to the same table each query reads, so the update table must follow
    // the descriptor along with the SQL.
    qryMaster->setUpdateTable(master);
    qryDetail->setUpdateTable(QString::fromLatin1(m_row.lines));
    qryMaster->open();
    qryDetail->open();
    DBOperation1->CURRYYYYMM = SysInfo.StockPeriod;
    DBOperation1->SetControlsState();
}

// Keeps the cell edit and the grid's current cell in step both ways. m_cellField is the shared
// state: moving in the grid sets it, and typing writes to the field it names.
void TFormStatement::bindCellEdit()
{
    if (!wwDBEditINVOICECODE)
        return;
    // the edit follows the grid's current cell; typing writes it while the head is edited
    auto show = [this] {
        // With no current cell the field name becomes empty, which blanks the edit and makes the
        // typing handler below return early. An empty line set blanks the edit too.
        const QModelIndex i = wwDBGrid1->currentIndex();
        m_cellField = i.isValid() ? wwDBGrid1->fieldOf(i.column()) : QString();
        wwDBEditINVOICECODE->setText(m_cellField.isEmpty() || qryDetail->isEmpty()
                                         ? QString()
                                         : qryDetail->fieldByName(m_cellField).asString());
    };
    // This listens to the selection model the grid has now. Giving the view another model would
    // create a new selection model, and the edit would stop following until connected again.
    connect(wwDBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, show);
    // textEdited is sent for the user's typing but not for setText, so showing another cell never
    // writes its text back into the lines. With textChanged, merely moving through the grid would
    // count as an edit.
    connect(wwDBEditINVOICECODE, &QLineEdit::textEdited, this, guarded([this](const QString& text) {
        if (m_cellField.isEmpty() || !MasterEditing() || qryDetail->isEmpty())
            return;
        // The line must be in edit mode before a value is set; later keystrokes find it already
        // there.
        if (!qryDetail->isEditing())
            qryDetail->edit();
        qryDetail->setValue(m_cellField, text);
    }));
}

void TFormStatement::OnNewBill(Dataset& head)
{
    NewBillDefaults(head);
    // Set after the general defaults so that it stands. As 711 is above 600, CalcHeadFields words
    // a posted head of this type as 已记帐, not 已启用.
    head.setValue(QStringLiteral("BILLTYPE"), 711);
}

// Fills in a missing number and leaves the saving itself to the base class. A number is drawn only
// if there is a head, its CODE is empty or blank, and there is at least one line; a head without
// lines goes on to the base class with its CODE untouched.
void TFormStatement::SaveBill()
{
    CommitEditors();
    // a head whose number could not be drawn when it was begun (the head may already be posted
    // into the pending rows while its lines are typed) draws it now
    if (!MasterEmpty() && qryMaster->fieldByName(QStringLiteral("CODE")).asString().trimmed().isEmpty()
        && !qryDetail->isEmpty()) {
        // The head may have left edit mode while the lines were typed, so it is reopened before
        // CODE is set.
        if (!qryMaster->isEditing())
            qryMaster->edit();
        qryMaster->setValue(QStringLiteral("CODE"), GetBillNo(DBOperation1->MasterTableName, SysInfo.SysDate,
                                                              DBOperation1->StrFlagDH, DBOperation1->connection()));
    }
    TFormBillROOT::SaveBill();
}

void TFormStatement::ReopenStatements()
{
    DBOperation1->ReopenBill();
    DBOperation1->SetControlsState();
}

void TFormStatement::OnNewLine(Dataset& lines)
{
    NewLineDefaults(lines, DBOperation1->DetailTableName);
}

// Derives the display fields of a head. FLAGPOST 1 gives 已启用 for a BILLTYPE up to 600 and 已记帐
// above it, so 711 gives the latter; another FLAGPOST gives six spaces. Without a lookup cache the
// two names are not set.
void TFormStatement::CalcHeadFields(Dataset& head)
{
    const bool on = head.fieldByName(QStringLiteral("FLAGPOST")).asInteger() == 1;
    const bool upTo600 = head.fieldByName(QStringLiteral("BILLTYPE")).asInteger() <= 600;
    head.setValue(QStringLiteral("FLAGPOSTNAME"),
                  on ? (upTo600 ? QStringLiteral("已启用") : QStringLiteral("已记帐")) : QStringLiteral("      "));
    if (lookups()) {
        head.setValue(QStringLiteral("EMPNAME"), lookups()->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
        head.setValue(QStringLiteral("BUMENNAME"), lookups()->GetDepartmentName(head.value(QStringLiteral("BUMENID")).toString()));
    }
}

// One command with two meanings: a statement is recalculated on the server, a template is switched
// on.
void TFormStatement::PostBill()
{
    if (m_row.role == Role::Statement)
        Recalculate();
    else
        SetEnabled(true);
}

void TFormStatement::UnpostBill() { SetEnabled(false); }

// Switches a template on or off by changing its head row and sending that row to the server. The
// checks come before the question, so the user is not asked about a change that cannot be made. No
// return follows the Refuse calls: the code relies on Refuse leaving the function.
void TFormStatement::SetEnabled(bool enabled)
{
    const QString code = qryMaster->fieldByName(QStringLiteral("CODE")).asString();
    if (MasterEmpty())
        Refuse(enabled ? QStringLiteral("没有模板可以启用") : QStringLiteral("没有模板可以取消启用"));
    // Only 1 means enabled; another value counts as not enabled in both checks.
    const int now = qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger();
    if (enabled && now == 1)
        Refuse(QStringLiteral("此") + code + QStringLiteral("模板已经启用了"));
    if (!enabled && now != 1)
        Refuse(QStringLiteral("此") + code + QStringLiteral("模板根本未启用！"));
    if (!TAccessDialog::AskYesNo((enabled ? QStringLiteral("启用此") : QStringLiteral("取消启用此")) + code + QStringLiteral("模板吗？")))
        return;
    // The change is made in the local row first and posted, then sent below. POSTMAN is written on
    // enabling only, so switching off leaves the earlier name in the head.
    qryMaster->edit();
    qryMaster->setValue(QStringLiteral("FLAGPOST"), enabled ? 1 : 0);
    if (enabled)
        qryMaster->setValue(QStringLiteral("POSTMAN"), SysInfo.UserName);
    qryMaster->post();
    // under a mark: a lost answer is settled from the server and told
    bool done = false;
    // Whether the sending throws or returns false, the pending change is dropped. Otherwise the
    // head would go on showing a flag the server did not take, and a later save could send it
    // again.
    try {
        done = applyAsServerChange(enabled ? QStringLiteral("启用模板") : QStringLiteral("取消启用模板"), *qryMaster);
    } catch (...) {
        qryMaster->cancelUpdates();
        throw;
    }
    if (!done)
        qryMaster->cancelUpdates();
    if (Reconnect::isLost(qryMaster->database()))
        return;   // out of reach: told so
    // the row as the server keeps it, for the next change
    qryMaster->refresh();
    DBOperation1->SetControlsState();
}

// Generates a statement from the current template. A caller that already has the period passes it
// in given and the dialog is skipped; an empty period, which is what a cancel returns, ends the
// call without a message.
void TFormStatement::Generate(const QString& given)
{
    if (MasterEmpty())
        Refuse(QStringLiteral("没有报表模版可以生成报表！"));
    const QString period = given.isEmpty() ? AskStatementPeriod(this) : given;
    if (period.isEmpty())
        return;
    // the statement is dated on the business date of the login, not the server's day
    const ServerActionResult r = runServerAction({.what = QStringLiteral("生成报表"),
                                                  .proc = QString::fromLatin1(m_row.procedure),
                                                  .args = {qryMaster->fieldByName(QStringLiteral("BILLID")).asString(), period,
                                                           SysInfo.SysDate.isValid() ? QVariant(SysInfo.SysDate) : QVariant()}});
    // A refusal is reported with its reason and ends here. Success is announced only on an answer;
    // for an outcome that is neither, this method shows nothing of its own.
    if (r.outcome == ServerActionResult::Refused) {
        // a broken formula names its cell; nothing was generated
        TAccessDialog::WarningBox(refusalText(QStringLiteral("报表没有生成"), r.answer));
        return;
    }
    if (r.answered())
        TAccessDialog::InfoBox(QStringLiteral("报表生成完毕"));
}

// Has the server compute the current statement anew; the bill id is the only argument, as the
// procedure works on a statement that already exists.
void TFormStatement::Recalculate()
{
    const ServerActionResult r = runServerAction({.what = QStringLiteral("重算报表"),
                                                  .proc = QString::fromLatin1(m_row.procedure),
                                                  .args = {qryMaster->fieldByName(QStringLiteral("BILLID")).asString()}});
    if (r.answered())
        TAccessDialog::InfoBox(QStringLiteral("计算完毕"));
    else if (r.outcome == ServerActionResult::Refused)
        TAccessDialog::WarningBox(refusalText(QStringLiteral("报表没有重算"), r.answer));
    // Head and lines are read again whatever the outcome, because the figures are written on the
    // server and the local rows do not change by themselves.
    qryMaster->refresh();
    qryDetail->refresh();
}

void TFormStatement::PrintCurrentBill() { PrintBill({}, qryDetail, false); }

// Registers a creator for each catalogue row under its window name; no window is built until the
// factory runs the creator. The lambda keeps a reference to the row, which is sound because the
// loop variable refers to the element in kCatalogue itself. Looping by value, or over a local
// copy, would leave that reference dangling by the time a window is opened.
void RegisterStatementWindows()
{
    for (const Descriptor& row : kCatalogue)
        WindowFactory::registerWindow(QString::fromLatin1(row.window),
                                      [&row](const WindowArgs& args) -> QWidget* { return new TFormStatement(row, args); });
}

} // namespace Statements
