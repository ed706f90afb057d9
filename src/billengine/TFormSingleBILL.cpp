/*
 * Runs a bill window in which one dataset, qryMaster, feeds both the head editors and the grid of
 * bills. The constructor wires toolbar and grid; FormCreate declares the fields, lets the base set
 * up, then binds the engine; FormShow gives the engine the stock period. From then on the clicks
 * go to DBOperation1 or to base helpers, while CalcHeadFields turns stored ids into names for
 * display.
 */
#include "billengine/TFormSingleBILL.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/SilentAbort.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/TSystemInfo.h"

#include <QToolButton>
#include <QVBoxLayout>

TFormSingleBILL::TFormSingleBILL(const WindowArgs& args, QWidget* parent) : TFormSingleBILLROOT(args, parent)
{
    setWindowTitle(QStringLiteral("单表单据模板"));
    ShowPostingState();
    RecordActions.use(BillRecordActions::SingleTable);
    CreateActionList({
        {.action = "ActionFirst", .button = "ToolButton14"},
        {.action = "ActionPrior", .button = "ToolButton15"},
        {.action = "ActionNew", .button = "ToolButtonNEW"},
        {.action = "ActionEdit", .button = "ToolButtonEDIT"},
        {.action = "ActionDelete", .button = "ToolButtonDELETE"},
        {.action = "ActionCancel", .button = "ToolButtonCANCEL"},
        {.action = "ActionPost", .button = "ToolButtonPOST"},
        {.action = "ActionAccount", .button = "ToolButton1"},
        {.action = "ActionAccountCANCEL", .button = "ToolButton2"},
    });
    // ToolButtonSX is made here, ahead of BindClicks, because the bindings refer to buttons by
    // name.
    AddToolButton(QStringLiteral("ToolButtonSX"), QStringLiteral("刷新"), QStringLiteral("ToolButton32"));
    BindClicks<TFormSingleBILL>(this, {
        {.button = "ToolButton16", .handler = &TFormSingleBILL::GoNextBill},
        {.button = "ToolButton17", .handler = &TFormSingleBILL::GoLastBill},
        {.button = "ToolButton28", .handler = &TFormSingleBILL::PrintCurrentBill},
        {.button = "ToolButton30", .handler = &TFormSingleBILL::DesignPrintLayout},
        {.button = "ToolButton32", .handler = &TFormSingleBILL::SearchBills},
        {.button = "ToolButtonSX", .handler = &TFormSingleBILL::ReopenBills},
    });
    DetailGrid = new DBGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    // The grid sits on the head's own dataset, so moving to another row makes another bill the
    // current one.
    DetailGrid->setDataset(qryMaster);
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    static_cast<QVBoxLayout*>(layout())->addWidget(DetailGrid, 3);
}

void TFormSingleBILL::FormCreate()
{
    // The fields are declared before the base FormCreate and the engine binding. bankname is
    // calculated, and CalcHeadFields writes it as bankNAME, which relies on field names matching
    // regardless of case.
    defineBillFields(*qryMaster, {
        {.name = "DISCAMT", .label = nullptr, .type = Field::Money, .flags = BillField::Data, .decimals = 2},
        {.name = "bankname", .label = nullptr, .type = Field::String, .flags = BillField::Calc},
        {.name = "SUMAMT", .label = nullptr, .type = Field::Money, .flags = BillField::Data, .decimals = 2},
    });
    TFormSingleBILLROOT::FormCreate();
    BindEngine(TDBOperation::bkGoodsLines);
    // first() needs a non-empty list, and the cast holds because the one editor asked for is of
    // the ComboDlg kind.
    wwDBComboDlg2 = static_cast<DBComboDlg*>(
        AddHeadEditors({
            {.name = "wwDBComboDlg2", .caption = "经手人：", .field = "EMPNAME", .kind = HeadEditor::ComboDlg},
        }).first());
    for (const auto gesture : {&DBComboDlg::customDlg, &DBComboDlg::clicked})
        connect(wwDBComboDlg2, gesture, this, guarded([this] { PickEmployee(); }));
}

void TFormSingleBILL::FormShow()
{
    TFormSingleBILLROOT::FormShow();
    DBOperation1->CURRYYYYMM = SysInfo.StockPeriod;
    DBOperation1->SetControlsState();
}

void TFormSingleBILL::PrintCurrentBill()
{
    // AmountField() is virtual, so a window that overrides it changes the amount in print and in
    // layout design alike.
    PrintBill({{QStringLiteral("金额大写"), AmountToChineseCapital(qryMaster->fieldByName(AmountField()).asDecimal())}}, nullptr, false);
}

void TFormSingleBILL::DesignPrintLayout()
{
    PrintBill({{QStringLiteral("金额大写"), AmountToChineseCapital(qryMaster->fieldByName(AmountField()).asDecimal())}}, nullptr, true);
}

void TFormSingleBILL::SearchBills() { FindBills(false); }
void TFormSingleBILL::ReopenBills() { DBOperation1->ReopenSingleBill(); }

void TFormSingleBILL::PickEmployee()
{
    // Outside editing the click does nothing, so browsing bills can't change their employee.
    if (MasterEditing())
        SelectSalesman(services(), qryMaster, QStringLiteral("EMPID"));
}

void TFormSingleBILL::OnNewBill(Dataset& head) { NewBillDefaults(head); }

void TFormSingleBILL::CalcHeadFields(Dataset& head)
{
    // Without lookups the bank and employee names are left alone, but the posting state below is
    // still filled.
    if (lookups()) {
        head.setValue(QStringLiteral("bankNAME"), lookups()->GetBankName(head.value(QStringLiteral("BANKID")).toString()));
        head.setValue(QStringLiteral("EMPNAME"), lookups()->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
    }
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head));
}

void TFormSingleBILL::OnHeadStateChanged()
{
    TFormSingleBILLROOT::OnHeadStateChanged();
    DBOperation1->SetComboDlgState();
}
