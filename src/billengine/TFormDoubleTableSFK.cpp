/*
 * Keeps a receipt, payment or invoice registration in balance with the source bills its lines
 * refer to. FormCreate defines the fields and binds the bill engine, which then carries out the
 * work on bills and lines, while the handlers here keep the derived values current. A changed or
 * deleted line leads to RecalcUnallocated, which writes what is left of the head amount to WFPAMT,
 * and the footer shows the sum of the line amounts. UseSourceAmounts builds the statement that
 * lets lines show the present state of their sources instead of the stored one.
 */
#include "billengine/TFormDoubleTableSFK.h"

#include "billengine/ColumnSettings.h"
#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "foundation/BillTypes.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/TSystemInfo.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr auto C = BillField::Calc;
constexpr auto R = BillField::ReadOnly;
constexpr auto S = Field::String;
constexpr auto M = Field::Money;
const QString kAmt = QStringLiteral("AMT");
} // namespace

// ---------------------------------------------------------------- root

TFormDoubleTableSFKROOT::TFormDoubleTableSFKROOT(const WindowArgs& args, QWidget* parent) : TFormBillROOT({.caption = "双表模板00"}, args, parent) {}

void TFormDoubleTableSFKROOT::FormCreate()
{
    // WFPAMT is read-only because RecalcUnallocated computes it. The fields flagged C are
    // calculated names, most of them filled in CalcHeadFields from the ids stored beside them.
    defineBillFields(*qryMaster,
                     {
                         {.name = "BILLID"},
                         {.name = "CODE", .label = "单据号"},
                         {.name = "BILLDATE", .label = "单据日期"},
                         {.name = "YYYYMM"},
                         {.name = "BILLTYPE"},
                         {.name = "MAKEMAN", .label = "制单人"},
                         {.name = "POSTMAN", .label = "记帐人"},
                         {.name = "FLAGPOST"},
                         {.name = "MEMO", .label = "备注"},
                         {.name = "VENDOR_CLIENT_ID"},
                         {.name = "AMT", .label = nullptr, .type = M, .flags = 0, .decimals = 2},
                         {.name = "MIANAMT", .label = nullptr, .type = M, .flags = 0, .decimals = 2},
                         {.name = "WFPAMT", .label = "未分配金额", .type = M, .flags = R, .decimals = 2},
                         {.name = "SFKTYPE"},
                         {.name = "PAYTYPEID"},
                         {.name = "BANKID"},
                         {.name = "OLDBILLCODE", .label = "票号"},
                         {.name = "EMPID"},
                         {.name = "BUMENID"},
                         {.name = "SFLAG"},
                         {.name = "REFERBILLCODE"},
                         {.name = "EMPNAME", .label = "经手人", .type = S, .flags = C},
                         {.name = "BANKNAME", .label = nullptr, .type = S, .flags = C},
                         {.name = "BUMENNAME", .label = "部门", .type = S, .flags = C},
                         {.name = "PAYTYPENAME", .label = nullptr, .type = S, .flags = C},
                         {.name = "FLAGPOSTNAME", .label = "单据状态", .type = S, .flags = C},
                         {.name = "SFKTYPENAME", .label = nullptr, .type = S, .flags = C},
                         {.name = "VENDOR_CLIENT_NAME", .label = nullptr, .type = S, .flags = C},
                     });
    // The REBILL fields describe the source bill and are read-only or calculated, which leaves AMT
    // and MEMO as the entries a user makes on a line.
    defineBillFields(*qryDetail, {
        {.name = "BILLID"},
        {.name = "ITEMNO"},
        {.name = "REBILLID", .label = nullptr, .type = Field::Unknown, .flags = R},
        {.name = "REBILLTYPE", .label = nullptr, .type = Field::Unknown, .flags = R},
        {.name = "REBILLCODE", .label = "单号", .type = Field::Unknown, .flags = R},
        {.name = "REBILLDATE", .label = "单据日期", .type = Field::Unknown, .flags = R},
        {.name = "REBILLSUMAMT", .label = "总金额", .type = M, .flags = R, .decimals = 2},
        {.name = "REBILLDISCAMT", .label = nullptr, .type = M, .flags = R, .decimals = 2},
        {.name = "AMT", .label = nullptr, .type = M, .flags = 0, .decimals = 2},
        {.name = "MEMO", .label = "备注"},
        {.name = "REBILLTYPENAME", .label = "单据类型", .type = S, .flags = C},
        {.name = "REBILL_WS_AMT", .label = nullptr, .type = M, .flags = C, .decimals = 2},
    });
    TFormBillROOT::FormCreate();
}

// ---------------------------------------------------------------- template

TFormDoubleTableSFK::TFormDoubleTableSFK(const WindowArgs& args, QWidget* parent) : TFormDoubleTableSFKROOT(args, parent)
{
    setWindowTitle(QStringLiteral("双表模板00"));
    // The record actions are chosen before the action list is created, so the list is built with
    // the goods-line set already in place.
    RecordActions.use(BillRecordActions::GoodsLines);
    CreateActionList();
    ButtonDEL = AddLineButton(QStringLiteral("ButtonDEL"), QStringLiteral("删除明细"));
    ButtonSelectMB = AddLineButton(QStringLiteral("ButtonSelectMB"), QStringLiteral("使用模板"));
    ButtonXian = AddLineButton(QStringLiteral("ButtonXian"), QStringLiteral("显示/隐藏单据列表"));
    // Handlers are given as member pointers, and calling a virtual method that way still reaches
    // the override. A window that overrides UseTemplate therefore needs no new connection for its
    // button.
    BindClicks<TFormDoubleTableSFK>(this, {
        {.button = "ButtonDEL", .handler = &TFormDoubleTableSFK::DeleteLine},
        {.button = "ButtonSelectMB", .handler = &TFormDoubleTableSFK::UseTemplate},
        {.button = "ButtonXian", .handler = &TFormDoubleTableSFK::ToggleBillList},
        {.button = "ToolButtonSearch", .handler = &TFormDoubleTableSFK::SearchBills},
        {.button = "ToolButtonSETCOL", .handler = &TFormDoubleTableSFK::EditColumnSettings},
    });
    connect(N1, &QAction::triggered, this, guarded([this] { DesignPrintLayout(); }));
    connect(N2, &QAction::triggered, this, guarded([this] { EditColumnSettings(); }));
    toolButton(QStringLiteral("ToolButtonSearch"))->setToolTip(QStringLiteral("单据查找"));

    // Line edits refresh the footer through this callback, in addition to the refresh in
    // OnLineFieldChanged.
    FollowLineEdits(qryDetail, [this] { WriteFooters(); });
    DetailGrid = new DBGrid(PanelBILLM);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    // Despite its name this grid shows the heads: it is bound to qryMaster and serves as the bill
    // list, so selecting a row moves the current bill. Editing is switched off so that heads are
    // not changed from the list.
    DetailGrid->setDataset(qryMaster);
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BillListPage()->addWidget(DetailGrid);
}

void TFormDoubleTableSFK::FormCreate()
{
    TFormDoubleTableSFKROOT::FormCreate();
    // The engine is bound only after the root has defined the fields of head and lines.
    BindEngine(TDBOperation::bkGoodsLines);
}

void TFormDoubleTableSFK::AddCommonHeadEditors()
{
    const QList<QWidget*> editors = AddHeadEditors({
        {.name = "wwDBComboDlgEMP", .caption = "经手人：", .field = "EMPNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEdit3", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit5", .caption = "记帐人：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit2", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
    });
    // The employee editor is found by position, so it must stay the first entry in the list above;
    // another editor put before it would be cast to the wrong type.
    wwDBComboDlgEMP = static_cast<DBComboDlg*>(editors.first());
    connect(wwDBComboDlgEMP, &DBComboDlg::customDlg, this, guarded([this] { PickEmployee(); }));
}

void TFormDoubleTableSFK::FormShow()
{
    TFormDoubleTableSFKROOT::FormShow();
    WriteFooters();
    // The engine receives the current stock period before the controls are set, so their state is
    // worked out with that period in place.
    DBOperation1->CURRYYYYMM = SysInfo.StockPeriod;
    DBOperation1->SetControlsState();
}

void TFormDoubleTableSFK::SetLineColumns(const char* settled, const char* open, const char* thisTime)
{
    // Fields, order and widths are fixed here; just the titles of the settled, open and this-time
    // amounts vary by window. They arrive as UTF-8 text, hence the conversion.
    wwDBGrid1->setColumns({{.field = QStringLiteral("REBILLCODE"), .title = QStringLiteral("单号"), .width = 16},
                           {.field = QStringLiteral("REBILLDATE"), .title = QStringLiteral("单据日期"), .width = 12},
                           {.field = QStringLiteral("REBILLTYPENAME"), .title = QStringLiteral("单据类型"), .width = 12},
                           {.field = QStringLiteral("REBILLSUMAMT"), .title = QStringLiteral("总金额"), .width = 12},
                           {QStringLiteral("REBILLDISCAMT"), QString::fromUtf8(settled), 12},
                           {QStringLiteral("REBILL_WS_AMT"), QString::fromUtf8(open), 12},
                           {kAmt, QString::fromUtf8(thisTime), 12},
                           {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注"), .width = 24}});
}

// ---------------------------------------------------------------- record actions

void TFormDoubleTableSFK::DeleteLine()
{
    // The order matters: the hook runs while the line still exists, and the footer and WFPAMT are
    // computed once it is gone, since they would otherwise still count its amount.
    BeforeDeleteLine();
    DBOperation1->DeleteDetailLine();
    WriteFooters();
    RecalcUnallocated();
}

void TFormDoubleTableSFK::UseTemplate() { DBOperation1->AppendDetailLine(); }
void TFormDoubleTableSFK::SearchBills() { FindBills(true, true); }

QString TFormDoubleTableSFK::UseSourceAmounts(int side, const QString& doneColumn)
{
    const QString lines = DBOperation1->DetailTableName.toLower();
    // Table and column names cannot be bound as parameters and go into the statement as text, so
    // both must be plain identifiers. If either is not, the result is empty and the engine's
    // LinesSql keeps its previous value.
    if (!isSqlIdentifier(lines) || !isSqlIdentifier(doneColumn))
        return {};
    // Only side 1 means clients; any other value takes the vendor tables.
    const bool clients = side == 1;
    // the opening balance is settled, never invoiced
    const QString opening = doneColumn.compare(QLatin1String("discamt"), Qt::CaseInsensitive) == 0
                                ? QString::number(clients ? -3 : -2)
                                : QStringLiteral("NULL");
    // For invoices the opening type is NULL, so the comparison with it never holds, no opening
    // balance joins, and lines with a type look for a bill. The posted and type conditions stand
    // in the join, not in WHERE, so a line without a matching source is kept and falls back to its
    // stored amounts. If a line stored 200 as settled and the bill now has 500, the line shows
    // 500; a source with no settled amount yet counts as 0.
    const QString sql =
        QStringLiteral("SELECT d.itemno, d.billid, d.rebillid, d.rebilltype, d.rebillcode, d.rebilldate, "
                       "CASE WHEN o.%2 IS NOT NULL THEN o.beginamount WHEN b.billid IS NOT NULL THEN b.sumamt "
                       "ELSE d.rebillsumamt END AS rebillsumamt, "
                       "CASE WHEN o.%2 IS NOT NULL THEN coalesce(o.suramt, 0) WHEN b.billid IS NOT NULL THEN coalesce(b.%5, 0) "
                       "ELSE d.rebilldiscamt END AS rebilldiscamt, "
                       "d.amt, d.memo "
                       "FROM %1 d "
                       "LEFT JOIN %3 o ON d.rebilltype = %6 AND o.%2 = d.rebillid "
                       "LEFT JOIN %4 b ON d.rebilltype IS DISTINCT FROM %6 AND b.billid = d.rebillid AND b.flagpost = 1 "
                       // the view holds two tables whose keys are drawn apart: the direct shipments' type names theirs
                       "AND (b.billtype = 106) = (coalesce(d.rebilltype, 0) = 106) "
                       "WHERE d.billid = :billid ORDER BY d.itemno")
            .arg(lines, clients ? QStringLiteral("clientid") : QStringLiteral("vendorid"),
                 clients ? QStringLiteral("client") : QStringLiteral("vendor"),
                 clients ? QStringLiteral("viewxsckm_zfdm") : QStringLiteral("viewcgrkm_zfdm"), doneColumn.toLower(), opening);
    // The same text is handed to the engine and returned to the caller, so both read the lines
    // alike.
    DBOperation1->LinesSql = sql;
    return sql;
}

void TFormDoubleTableSFK::ReopenBills() { DBOperation1->ReopenBill(); }
void TFormDoubleTableSFK::ToggleBillList() { PanelBILLM->setVisible(!PanelBILLM->isVisible()); }

void TFormDoubleTableSFK::PickEmployee()
{
    // Only the id is picked; the EMPNAME shown in the editor is calculated from EMPID in
    // CalcHeadFields.
    SelectSalesman(services(), qryMaster, QStringLiteral("EMPID"));
}

void TFormDoubleTableSFK::EditColumnSettings()
{
    ShowColumnSettings(DBOperation1->MasterTableName, DBOperation1->ProgName, DBOperation1->connection(), this);
}

// ---------------------------------------------------------------- printing

namespace {
// Shared by printing and layout design, so the designer offers the same two variables that a
// printout fills. The amount is the head's AMT, not the sum of the lines.
QMap<QString, QString> amountVariables(Dataset& head)
{
    const Decimal amount = head.fieldByName(kAmt).asDecimal();
    return {{QStringLiteral("金额大写"), AmountToChineseCapital(amount)}, {QStringLiteral("金额合计"), amount.toString(2)}};
}
} // namespace

void TFormDoubleTableSFK::PrintCurrentBill()
{
    // The last argument tells printing (false) from designing the layout (true); head variables
    // and lines are the same for both.
    PrintBill(amountVariables(*qryMaster), qryDetail, false);
}

void TFormDoubleTableSFK::DesignPrintLayout()
{
    PrintBill(amountVariables(*qryMaster), qryDetail, true);
}

// ---------------------------------------------------------------- datasets

void TFormDoubleTableSFK::OnNewBill(Dataset& head)
{
    NewBillDefaults(head);
}

void TFormDoubleTableSFK::OnNewLine(Dataset& lines)
{
    NewLineDefaults(lines, DBOperation1->DetailTableName);
}

QString TFormDoubleTableSFK::KindName(int kind)
{
    static const char* const names[] = {"应付帐款", "预付帐款", "预付冲应付", "应收帐款", "预收帐款", "预收冲应收"};
    // Kinds count from 1 and the array from 0, so kind 4 reads names[3], 应收帐款. The range test
    // comes first, which keeps 0 or 7 from reading outside the array.
    return kind >= 1 && kind <= 6 ? QString::fromUtf8(names[kind - 1]) : QString();
}

void TFormDoubleTableSFK::CalcHeadFields(Dataset& head)
{
    // Without lookups the four names are left as they are; the posting state and the kind below
    // need no lookups and are still set.
    if (lookups()) {
        head.setValue(QStringLiteral("EMPNAME"), lookups()->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
        head.setValue(QStringLiteral("BANKNAME"), lookups()->GetBankName(head.value(QStringLiteral("BANKID")).toString()));
        head.setValue(QStringLiteral("BUMENNAME"), lookups()->GetDepartmentName(head.value(QStringLiteral("BUMENID")).toString()));
        head.setValue(QStringLiteral("PAYTYPENAME"), lookups()->GetPayTypeName(head.value(QStringLiteral("PAYTYPEID")).toString()));
    }
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head));
    const Field& kind = head.fieldByName(QStringLiteral("SFKTYPE"));
    const QString name = kind.isNull() ? QString() : KindName(kind.asInteger());
    // A null or unknown kind leaves SFKTYPENAME untouched instead of blanking it.
    if (!name.isEmpty())
        head.setValue(QStringLiteral("SFKTYPENAME"), name);
}

void TFormDoubleTableSFK::CalcLineFields(Dataset& lines)
{
    const Field& type = lines.fieldByName(QStringLiteral("REBILLTYPE"));
    lines.setValue(QStringLiteral("REBILLTYPENAME"), type.isNull() ? QString() : BillTypeName(type.asInteger()));
    // Open amount before this bill: a total of 1000 with 300 settled shows 700. The line's own AMT
    // is not subtracted, so the figure stays put while the user types the amount to apply.
    lines.setValue(QStringLiteral("REBILL_WS_AMT"), (lines.fieldByName(QStringLiteral("REBILLSUMAMT")).asDecimal()
                                                     - lines.fieldByName(QStringLiteral("REBILLDISCAMT")).asDecimal())
                                                        .toVariant());
}

void TFormDoubleTableSFK::WriteFooters()
{
    // The head can scroll or change before the lines are opened, and there is nothing to sum then.
    if (!qryDetail->isOpen())
        return;
    SetFooterSum(wwDBGrid1, kAmt, SumFieldValues(*qryDetail, kAmt), 2);
}

void TFormDoubleTableSFK::OnHeadScrolled(Dataset&)
{
    WriteFooters();
}

void TFormDoubleTableSFK::OnHeadDataChanged()
{
    // During an edit the footer is kept by the line handlers, so head changes refresh it only when
    // neither dataset is being edited.
    if (!qryDetail->isEditing() && !qryMaster->isEditing())
        WriteFooters();
}

void TFormDoubleTableSFK::OnHeadStateChanged()
{
    TFormDoubleTableSFKROOT::OnHeadStateChanged();
    // Once the head is in edit the lines follow, so the user can type into the grid at once. An
    // empty set is left alone, as there is no line to edit, and a line already in edit is not
    // restarted.
    if (MasterEditing() && qryDetail->isOpen() && !qryDetail->isEmpty() && !qryDetail->isEditing())
        qryDetail->edit();
    DBOperation1->SetComboDlgState();
}

void TFormDoubleTableSFK::OnLineFieldChanged(const QString& field)
{
    TFormDoubleTableSFKROOT::OnLineFieldChanged(field);
    // The footer depends on AMT alone, whereas the unallocated amount is recalculated after a
    // change to any line field.
    if (field.compare(kAmt, Qt::CaseInsensitive) == 0)
        WriteFooters();
    RecalcUnallocated();
}

void TFormDoubleTableSFK::RecalcUnallocated()
{
    // WFPAMT is a head field and can be written only while the head is edited; at other times the
    // stored value stands.
    if (!MasterEditing())
        return;
    // The pending line is posted first so that the sum is taken over settled rows; the last step
    // of this method puts the lines back into edit.
    if (qryDetail->isEditing())
        qryDetail->post();
    // With AMT 1000 and lines of 300 and 450 the rest is 250; where the waived amount counts and
    // MIANAMT is 50, it becomes 300. Lines that exceed the amount give a negative rest, which is
    // kept as it is.
    Decimal rest = qryMaster->fieldByName(kAmt).asDecimal() - SumFieldValues(*qryDetail, kAmt);
    if (WaivedCounts())
        rest += qryMaster->fieldByName(QStringLiteral("MIANAMT")).asDecimal();
    // amounts are exact to the cent; what is left below the smallest unit is nothing
    if (rest.abs() < Decimal::fromString(QStringLiteral("0.00001")))
        rest = Decimal();
    qryMaster->setValue(QStringLiteral("WFPAMT"), rest.toVariant());
    // Reopens the edit ended by the post above so that typing can go on. When the last line has
    // been deleted there is no row to edit.
    if (!qryDetail->isEmpty())
        qryDetail->edit();
}
