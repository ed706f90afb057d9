#include "billengine/TFormSingleBILL.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/SilentAbort.h"
#include "foundation/BillTexts.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"

#include <QToolButton>
#include <QVBoxLayout>

TFormSingleBILL::TFormSingleBILL(QWidget* parent) : TFormSingleBILLROOT(parent)
{
    setWindowTitle(QStringLiteral("单表单据模板"));
    CreateActionList({{"ActionFirst", "ToolButton14"}, {"ActionPrior", "ToolButton15"}, {"ActionNew", "ToolButtonNEW"},
                      {"ActionEdit", "ToolButtonEDIT"}, {"ActionDelete", "ToolButtonDELETE"},
                      {"ActionCancel", "ToolButtonCANCEL"}, {"ActionPost", "ToolButtonPOST"},
                      {"ActionAccount", "ToolButton1"}, {"ActionAccountCANCEL", "ToolButton2"}});
    AddToolButton(QStringLiteral("ToolButtonSX"), QStringLiteral("刷新"), QStringLiteral("ToolButton32"));
    BindClicks<TFormSingleBILL>(this, {{"ToolButton16", &TFormSingleBILL::GoNextBill},
                                       {"ToolButton17", &TFormSingleBILL::GoLastBill},
                                       {"ToolButton28", &TFormSingleBILL::PrintCurrentBill},
                                       {"ToolButton30", &TFormSingleBILL::DesignPrintLayout},
                                       {"ToolButton32", &TFormSingleBILL::SearchBills},
                                       {"ToolButtonSX", &TFormSingleBILL::ReopenBills}});
    DetailGrid = new DBGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setDataset(qryMaster);
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    static_cast<QVBoxLayout*>(layout())->addWidget(DetailGrid, 3);
}

void TFormSingleBILL::FormCreate()
{
    defineBillFields(*qryMaster, {{"DISCAMT", nullptr, Field::Money, BillField::Data, 2},
                                  {"bankname", nullptr, Field::String, BillField::Calc},
                                  {"SUMAMT", nullptr, Field::Money, BillField::Data, 2}});
    TFormSingleBILLROOT::FormCreate();
    BindEngine(TDBOperation::bkGoodsLines);
    wwDBComboDlg2 = static_cast<DBComboDlg*>(
        AddHeadEditors({{"wwDBComboDlg2", "经手人：", "EMPNAME", HeadEditor::ComboDlg}}).first());
    connect(wwDBComboDlg2, &DBComboDlg::customDlg, this, guarded([this] { PickEmployee(); }));
}

void TFormSingleBILL::FormShow()
{
    TFormSingleBILLROOT::FormShow();
    DBOperation1->CURRYYYYMM = SysInfo.StockPeriod;
    DBOperation1->SetControlsState();
}

void TFormSingleBILL::GoFirstBill() { DBOperation1->FirstSingleBill(); }
void TFormSingleBILL::GoPriorBill() { DBOperation1->PriorSingleBill(); }
void TFormSingleBILL::GoNextBill() { DBOperation1->NextSingleBill(); }
void TFormSingleBILL::GoLastBill() { DBOperation1->LastSingleBill(); }
void TFormSingleBILL::NewBill() { DBOperation1->NewSingleBill(); }

void TFormSingleBILL::EditBill()
{
    BeforeEditBill();
    if (MasterEmpty())
        Refuse(BillTexts::noBillToEdit());
    DBOperation1->EditSingleBill();
}

void TFormSingleBILL::DeleteBill()
{
    BeforeDeleteBill();
    DBOperation1->DeleteSingleBill();
}

void TFormSingleBILL::CancelEdits() { DBOperation1->CancelSingleBill(); }

void TFormSingleBILL::SaveBill()
{
    CommitEditors();
    BeforeSaveBill();
    DBOperation1->SaveSingleBill();
    if (DBOperation1->NeedSaveFlag)
        return;
    DBOperation1->RefreshSingleBill();
}

void TFormSingleBILL::PostBill()
{
    RequirePostable();
    DBOperation1->PostSingleBill();
}

void TFormSingleBILL::UnpostBill()
{
    if (MasterEmpty())
        Refuse(BillTexts::noBillToUnPost());
    DBOperation1->UnPostSingleBill();
}

void TFormSingleBILL::PrintCurrentBill()
{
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
    if (MasterEditing())
        SelectSalesman(qryMaster, QStringLiteral("EMPID"));
}

void TFormSingleBILL::OnNewBill(Dataset& head) { NewBillDefaults(head); }

void TFormSingleBILL::CalcHeadFields(Dataset& head)
{
    if (DmData) {
        head.setValue(QStringLiteral("bankNAME"), DmData->GetBankName(head.value(QStringLiteral("BANKID")).toString()));
        head.setValue(QStringLiteral("EMPNAME"), DmData->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
    }
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head));
}

void TFormSingleBILL::OnHeadStateChanged()
{
    TFormSingleBILLROOT::OnHeadStateChanged();
    DBOperation1->SetComboDlgState();
}
