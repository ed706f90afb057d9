/*
 * Puts together a bill window from a head dataset and a line dataset, and passes line work and
 * reopening to the engine in DBOperation1. The constructor makes the buttons and the bill list,
 * FormCreate declares the fields, binds the engine and adds the head editors, and FormShow hands
 * the engine its period and draws the first footer. Line edits, head scrolling and head changes
 * lead to WriteFooters, which totals the amounts. Names shown beside stored ids are calculated
 * from the lookup cache when there is one.
 */
#include "billengine/TFormDouble.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TSystemInfo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr auto C = BillField::Calc;
constexpr auto S = Field::String;
// The money of a line is kept in the field QUANTITY. The grid column and the footer sum both go
// through this constant, so they cannot drift apart.
const QString kAmount = QStringLiteral("QUANTITY");
} // namespace

TFormDouble::TFormDouble(const WindowArgs& args, QWidget* parent) : TFormDoubleROOT(args, parent)
{
    setWindowTitle(QStringLiteral("双表模板00"));
    ShowPostingState();
    RecordActions.use(BillRecordActions::MoneyLines);
    CreateActionList({
        {.action = "ActionFirst", .button = "ToolButton14"},
        {.action = "ActionPrior", .button = "ToolButton15"},
        {.action = "ActionNext", .button = "ToolButton16"},
        {.action = "ActionLast", .button = "ToolButton17"},
        {.action = "ActionNew", .button = "ToolButtonNEW"},
        {.action = "ActionEdit", .button = "ToolButtonEDIT"},
        {.action = "ActionDelete", .button = "ToolButtonDELETE"},
        {.action = "ActionCancel", .button = "ToolButtonCANCEL"},
        {.action = "ActionPost", .button = "ToolButtonPOST"},
        {.action = "ActionAccount", .button = "ToolButton1"},
        {.action = "ActionAccountCANCEL", .button = "ToolButton2"},
    });
    AddToolButton(QStringLiteral("ToolButton5"), QStringLiteral("刷新"), QStringLiteral("ToolButton32"));
    AddLineButton(QStringLiteral("ButtonADD"), QStringLiteral("增加明细"));
    AddLineButton(QStringLiteral("ButtonDEL"), QStringLiteral("删除明细"));
    ButtonXian = AddLineButton(QStringLiteral("ButtonXian"), QStringLiteral("显示/隐藏单据列表"));
    // The handlers are pointers to virtual members, so a click reaches the override of a derived
    // window. Printing and layout design rely on this, as both bodies are empty in this class.
    BindClicks<TFormDouble>(this, {
        {.button = "ButtonADD", .handler = &TFormDouble::AddLine},
        {.button = "ButtonDEL", .handler = &TFormDouble::DeleteLine},
        {.button = "ButtonXian", .handler = &TFormDouble::ToggleBillList},
        {.button = "ToolButton5", .handler = &TFormDouble::ReopenBills},
        {.button = "ToolButton28", .handler = &TFormDouble::PrintCurrentBill},
        {.button = "ToolButton30", .handler = &TFormDouble::DesignPrintLayout},
        {.button = "ToolButton32", .handler = &TFormDouble::SearchBills},
    });
    FollowLineEdits(qryDetail, [this] { WriteFooters(); });
    DetailGrid = new DBGrid(PanelBILLM);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    // Despite its name this grid lists the bills, one row for each head. The lines of the current
    // bill are in wwDBGrid1.
    DetailGrid->setDataset(qryMaster);
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BillListPage()->addWidget(DetailGrid);
}

void TFormDouble::FormCreate()
{
    defineBillFields(*qryMaster, {
        {.name = "ClientPHONE", .label = nullptr, .type = S, .flags = C},
        {.name = "ClientCONTATOR", .label = nullptr, .type = S, .flags = C},
        {.name = "PAYTYPEID"},
        {.name = "ClientFlag"},
        {.name = "PAYTYPENAME", .label = nullptr, .type = S, .flags = C},
        {.name = "DISCAMT"},
    });
    // QUANTITY is redeclared here as money with two decimals and labelled as an amount, since
    // these lines count no goods.
    defineBillFields(*qryDetail, {
        {.name = "QUANTITY", .label = "金额", .type = Field::Money, .flags = BillField::Data, .decimals = 2},
    });
    TFormDoubleROOT::FormCreate();
    BindEngine(TDBOperation::bkMoneyLines);
    const QList<QWidget*> e = AddHeadEditors({
        {.name = "wwDBLookupCombo5", .caption = "现金银行：", .field = "VENDORID", .kind = HeadEditor::Choice},
        {.name = "wwDBComboDlg3", .caption = "经手人：", .field = "EMPNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEdit3", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit5", .caption = "记帐人：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit2", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
    });
    // The casts go by position in the list above: 0 is the Choice editor and 1 the ComboDlg. An
    // editor inserted before them would make static_cast yield a pointer of the wrong type without
    // any error.
    wwDBLookupCombo5 = static_cast<QComboBox*>(e[0]);
    // VENDORID holds a BANKID in these bills, and the combo shows the matching BANKNAME.
    // CalcHeadFields resolves the same id with GetBankName.
    FieldLink::bindLookup(wwDBLookupCombo5, qryMaster, QStringLiteral("VENDORID"), LookStoreADQry, QStringLiteral("BANKID"),
                          QStringLiteral("BANKNAME"));
    wwDBComboDlg3 = static_cast<DBComboDlg*>(e[1]);
    connect(wwDBComboDlg3, &DBComboDlg::customDlg, this, guarded([this] { PickEmployee(); }));
    wwDBGrid1->setColumns({{.field = QStringLiteral("STOREID"), .title = QStringLiteral("费用类别"), .width = 20}, {.field = QStringLiteral("MEMO"), .title = QStringLiteral("摘要"), .width = 40},
                           {kAmount, QStringLiteral("金额"), 14}});
}

void TFormDouble::FormShow()
{
    TFormDoubleROOT::FormShow();
    WriteFooters();
    // The period is set before SetControlsState, so the engine already has it when it works out
    // the state of the controls.
    DBOperation1->CURRYYYYMM = SysInfo.StockPeriod;
    DBOperation1->SetControlsState();
}

void TFormDouble::AddLine() { DBOperation1->AppendDetailLine(); }

void TFormDouble::DeleteLine()
{
    // Runs ahead of the removal, while the line is still there.
    BeforeDeleteLine();
    DBOperation1->DeleteDetailLine();
}

void TFormDouble::ReopenBills() { DBOperation1->ReopenBill(); }
void TFormDouble::SearchBills() { FindBills(true); }
void TFormDouble::ToggleBillList() { PanelBILLM->setVisible(!PanelBILLM->isVisible()); }

void TFormDouble::PickEmployee()
{
    SelectSalesman(services(), qryMaster, QStringLiteral("EMPID"));
}

void TFormDouble::OnNewBill(Dataset& head) { NewBillDefaults(head); }
void TFormDouble::OnNewLine(Dataset& lines) { NewLineDefaults(lines, DBOperation1->DetailTableName); }

void TFormDouble::CalcHeadFields(Dataset& head)
{
    // Without a lookup cache the names stay as they are, but FLAGPOSTNAME below is still written
    // because it needs only the head row.
    if (lookups()) {
        head.setValue(QStringLiteral("VENDORNAME"), lookups()->GetBankName(head.value(QStringLiteral("VENDORID")).toString()));
        fills()->FillClientFields(head);
        head.setValue(QStringLiteral("PAYTYPENAME"), lookups()->GetPayTypeName(head.value(QStringLiteral("PAYTYPEID")).toString()));
        head.setValue(QStringLiteral("BUMENNAME"), lookups()->GetDepartmentName(head.value(QStringLiteral("BUMENID")).toString()));
        head.setValue(QStringLiteral("EMPNAME"), lookups()->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
    }
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head));
}

void TFormDouble::CalcLineFields(Dataset& lines)
{
    if (lookups())
        lines.setValue(QStringLiteral("STORENAME"), lookups()->GetStoreName(lines.value(QStringLiteral("STOREID")).toString()));
}

void TFormDouble::WriteFooters()
{
    // The head events can arrive before the lines are open, and then there is nothing to sum.
    // Otherwise lines of 100.50 and 20.25 give 120.75, rounded to four places first and shown with
    // two.
    if (!qryDetail->isOpen())
        return;
    // as the rows stand, a line being typed included (summing posts nothing)
    SetFooterSum(wwDBGrid1, kAmount, RoundMoneyPlaces(SumShownValues(*qryDetail, kAmount), 4), 2);
}

void TFormDouble::OnHeadScrolled(Dataset&) { WriteFooters(); }

void TFormDouble::OnHeadDataChanged()
{
    // While the head or a line is being edited this does nothing; typing in a line reaches the
    // footer through FollowLineEdits instead.
    if (!qryDetail->isEditing() && !qryMaster->isEditing())
        WriteFooters();
}

void TFormDouble::OnHeadStateChanged()
{
    TFormDoubleROOT::OnHeadStateChanged();
    DBOperation1->SetComboDlgState();
}
