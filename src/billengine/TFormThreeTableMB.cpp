#include "billengine/TFormThreeTableMB.h"

#include "billengine/BillEngineTexts.h"
#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "platform/AppInfo.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

int lineNumber(const Dataset& ds)
{
    const int row = ds.activeRecNo();
    return row < 0 ? 1 : row + 1;
}
} // namespace

TFormThreeTableMB::TFormThreeTableMB(QWidget* parent) : TFormThreeTableROOT(parent)
{
    setWindowTitle(QStringLiteral("FormThreeTableMB"));
    qrySDetail->afterInsert = [this](Dataset& ds) { qrySDetailAfterInsert(ds); };
    qrySDetail->onCalcFields = [this](Dataset& ds) { qrySDetailCalcFields(ds); };

    wwDBGrid2 = new DBGrid(this);
    wwDBGrid2->setObjectName(QStringLiteral("wwDBGrid2"));
    wwDBGrid2->setDataset(qrySDetail);
    wwDBGrid2->setColumns({{QStringLiteral("UNIT"), u("单位")}, {QStringLiteral("AMT"), u("金额")},
                           {QStringLiteral("MEMO"), u("备注")}});
    FeeLinesPage()->insertWidget(0, wwDBGrid2, 1);
    FeeLinesPage()->insertWidget(1, wwDBGrid2->footerBar());
    wwDBGrid2->setFooterVisible(true);
    connect(wwDBGrid2, &DBGrid::fieldChanged, this, guarded([this](const QString& f) { wwDBGrid1FieldChanged(f); }));
    for (Dataset* lines : {qryDetail, qrySDetail})
        FollowLineEdits(lines, [this] { WriteFooters(); });

    AddToolButton(QStringLiteral("ToolButton10"), u("刷新"), QStringLiteral("ToolButtonSearch"));
    SetToolButtonVisible(QStringLiteral("ToolButtonTxtInToBill"), false);

    struct Bind
    {
        const char* name;
        void (TFormThreeTableMB::*handler)();
    };
    const Bind tools[] = {{"ToolButton6", &TFormThreeTableMB::ToolButton6Click},
                          {"ToolButton4", &TFormThreeTableMB::ToolButton4Click},
                          {"ToolButton5", &TFormThreeTableMB::ToolButton5Click},
                          {"ToolButton8", &TFormThreeTableMB::ToolButton8Click},
                          {"ToolButtonNEW", &TFormThreeTableMB::ToolButtonNEWClick},
                          {"ToolButtonEDIT", &TFormThreeTableMB::ToolButtonEDITClick},
                          {"ToolButtonDELETE", &TFormThreeTableMB::ToolButtonDELETEClick},
                          {"ToolButtonCANCEL", &TFormThreeTableMB::ToolButtonCANCELClick},
                          {"ToolButtonPOST", &TFormThreeTableMB::ToolButtonPOSTClick},
                          {"ToolButtonPRINT", nullptr},
                          {"ToolButton10", &TFormThreeTableMB::ToolButton10Click}};
    for (const Bind& b : tools) {
        QToolButton* button = toolButton(QString::fromLatin1(b.name));
        if (!b.handler) {
            connect(button, &QToolButton::clicked, this, guarded([this] { ToolButtonPRINTClick(); }));
            continue;
        }
        auto handler = b.handler;
        connect(button, &QToolButton::clicked, this, guarded([this, handler] { (this->*handler)(); }));
    }
    connect(findChild<QPushButton*>(QStringLiteral("ButtonADD")), &QPushButton::clicked, this,
            guarded([this] { ButtonADDClick(); }));
    connect(findChild<QPushButton*>(QStringLiteral("ButtonDEL")), &QPushButton::clicked, this,
            guarded([this] { ButtonDELClick(); }));
    connect(N1, &QAction::triggered, this, guarded([this] { N1Click(); }));
    // N2 "设置单据列" has no handler here

    DetailGrid->setColumns({{QStringLiteral("BILLDATE"), u("单据日期")}, {QStringLiteral("CODE"), u("单据号")},
                            {QStringLiteral("GoodsCode"), u("货品编号")}, {QStringLiteral("GOODSNAME"), u("货品名称")},
                            {QStringLiteral("SPECNAME"), u("规格")}, {QStringLiteral("MODELNAME"), u("型号")},
                            {QStringLiteral("UNIT"), u("单位")}, {QStringLiteral("FLAGPOSTNAME"), u("单据状态")},
                            {QStringLiteral("MAKEMAN"), u("制单人")}, {QStringLiteral("POSTMAN"), u("审核人")}});
}

void TFormThreeTableMB::FormCreate()
{
    defineBillFields(*qryMaster, {{"SumAMT", "合计金额"}});
    defineBillFields(*qryDetail, {{"XuHao", "序号", Field::Integer, BillField::Calc}});
    defineBillFields(*qrySDetail, {{"XuHao", "序号", Field::Integer, BillField::Calc}});
    TFormThreeTableROOT::FormCreate();
    BindEngine(TDBOperation::bkThreeTable);
    if (HuoJiaEditorOnHead) {
        wwDBComboDlgHuoJia = static_cast<DBComboDlg*>(
            AddHeadEditors({{"wwDBComboDlgHuoJia", "叉车：", "ChaCheSName", HeadEditor::ComboDlg}}).value(0));
    } else {
        wwDBComboDlgHuoJia = new DBComboDlg(this);
        wwDBComboDlgHuoJia->setObjectName(QStringLiteral("wwDBComboDlgHuoJia"));
    }
    if (DmData) {
        wwDBGrid1->setLookupColumn(QStringLiteral("GOODSID"), DmData->LOOK_GOODSDanJu, QStringLiteral("GOODSID"),
                                   {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("SPECNAME")},
                                   QStringLiteral("wwDBLookupComboGoodsID"));
        wwDBGrid2->setLookupColumn(QStringLiteral("ZaFeiDJID"), DmData->LOOK_ZaFeiDJDanJu, QStringLiteral("ZaFeiDJID"),
                                   {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("UNIT"),
                                    QStringLiteral("UNITPrice")},
                                   QStringLiteral("wwDBLookupComboZaFeiDJID"));
    }
}

void TFormThreeTableMB::FormShow()
{
    TFormThreeTableROOT::FormShow();
    PageControl1->setCurrentIndex(0);
    PageControl2->setCurrentIndex(0);
    ApplyBillDecimals(*qryDetail);
    WriteFooters();
    DBOperation1->SetControlsState();
}

// ---------------------------------------------------------------- actions

void TFormThreeTableMB::ToolButton6Click() { DBOperation1->FirstBill(); }
void TFormThreeTableMB::ToolButton4Click() { DBOperation1->PriorBill(); }
void TFormThreeTableMB::ToolButton5Click() { DBOperation1->NextBill(); }
void TFormThreeTableMB::ToolButton8Click() { DBOperation1->LastBill(); }
void TFormThreeTableMB::ToolButtonNEWClick() { DBOperation1->NewBillThree(); }

void TFormThreeTableMB::ToolButtonEDITClick()
{
    BeforeEditBill();
    if (MasterEmpty())
        Refuse(BillTexts::noBillToEdit());
    DBOperation1->EditBillThree();
}

void TFormThreeTableMB::ToolButtonDELETEClick()
{
    BeforeDeleteBill();
    DBOperation1->DeleteBillThree();
}

void TFormThreeTableMB::ToolButtonCANCELClick() { DBOperation1->CancelBillThree(); }

void TFormThreeTableMB::ToolButtonPOSTClick()
{
    CommitEditors();
    BeforeSaveBill();
    DBOperation1->SaveBillThree();
}

void TFormThreeTableMB::ButtonADDClick() { DBOperation1->AppendDetailLine(); }
// no hook: the goods lines of the three-table bills are deleted as they are
void TFormThreeTableMB::ButtonDELClick() { DBOperation1->DeleteDetailLine(); }
void TFormThreeTableMB::ToolButton10Click() { DBOperation1->ReopenBillThree(); }

void TFormThreeTableMB::ToolButtonPRINTClick()
{
    PrintBill(GoodsLinePrintVariables(false), qrySDetail, false, qryDetail);
}

void TFormThreeTableMB::N1Click()
{
    PrintBill(GoodsLinePrintVariables(true), qrySDetail, true, qryDetail);
}

// ---------------------------------------------------------------- datasets

void TFormThreeTableMB::qryMasterAfterInsert(Dataset& head)
{
    NewBillDefaults(head);
}

void TFormThreeTableMB::qryDetailAfterInsert(Dataset& lines)
{
    NewLineDefaults(lines, DBOperation1->DetailTableName);
}

void TFormThreeTableMB::qrySDetailAfterInsert(Dataset& feeLines)
{
    NewLineDefaults(feeLines, DBOperation1->SDetailTableName);
}

void TFormThreeTableMB::qryMasterCalcFields(Dataset& head)
{
    if (!DmData)
        return;
    head.setValue(QStringLiteral("EMPNAME"), DmData->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
    // only windows with stores on the head define these
    if (head.findField(QStringLiteral("INSTORENAME")) && head.findField(QStringLiteral("instoreID")))
        head.setValue(QStringLiteral("INSTORENAME"), DmData->GetStoreName(head.value(QStringLiteral("instoreID")).toString()));
    if (head.findField(QStringLiteral("outSTORENAME")) && head.findField(QStringLiteral("outstoreID")))
        head.setValue(QStringLiteral("outSTORENAME"),
                      DmData->GetStoreName(head.value(QStringLiteral("outstoreID")).toString()));
    head.setValue(QStringLiteral("BUMENNAME"), DmData->GetDepartmentName(head.value(QStringLiteral("BUMENID")).toString()));
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head, u("已审核")));
}

void TFormThreeTableMB::qryDetailCalcFields(Dataset& lines)
{
    lines.setValue(QStringLiteral("XuHao"), lineNumber(lines));
}

void TFormThreeTableMB::qrySDetailCalcFields(Dataset& feeLines)
{
    feeLines.setValue(QStringLiteral("XuHao"), lineNumber(feeLines));
}

void TFormThreeTableMB::WriteFooters()
{
    if (!qryDetail->isOpen())
        return;
    wwDBGrid1->setFooter(QStringLiteral("GoodsNAME"), FooterCaption());
    // pieces, weight and volume of the goods lines, the fee lines' amount; as the rows stand
    struct Total
    {
        DBGrid* grid;
        Dataset* lines;
        const char* field;
        int decimals;
    };
    for (const Total& t : {Total{wwDBGrid1, qryDetail, "UNITQTY", PiecesDecimals},
                           Total{wwDBGrid1, qryDetail, "ZongZhong", WeightDecimals},
                           Total{wwDBGrid1, qryDetail, "ZongTiJi", 4}, Total{wwDBGrid2, qrySDetail, "AMT", 2}})
        SetFooterSum(t.grid, QString::fromLatin1(t.field), SumShownValues(*t.lines, QString::fromLatin1(t.field)),
                     t.decimals);
}

void TFormThreeTableMB::qryMasterAfterScroll(Dataset&)
{
    WriteFooters();
}
