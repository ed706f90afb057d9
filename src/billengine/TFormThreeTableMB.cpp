/*
 * Runs a bill window over three datasets: the head in qryMaster, goods lines in qryDetail and fee
 * lines in qrySDetail. The constructor hooks up the fee grid and the buttons, FormCreate declares
 * fields before the base and the engine use them, and FormShow settles decimals and writes the
 * first totals. Line edits and head scrolling both lead back to WriteFooters, and printing takes
 * its weight total from the footer text, so screen and paper share one figure.
 */
#include "billengine/TFormThreeTableMB.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/LookupCache.h"
#include "foundation/TSystemInfo.h"
#include "platform/AppInfo.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
int lineNumber(const Dataset& ds)
{
    // Record numbers start at 0 and a negative one means no position yet: 0 gives 1, 4 gives 5,
    // and -1 gives 1.
    const int row = ds.activeRecNo();
    return row < 0 ? 1 : row + 1;
}
} // namespace

TFormThreeTableMB::TFormThreeTableMB(const WindowArgs& args, QWidget* parent) : TFormThreeTableROOT(args, parent)
{
    setWindowTitle(QStringLiteral("FormThreeTableMB"));
    RecordActions.use(BillRecordActions::ThreeTable);
    // The fee lines get their hooks by assignment, whereas the goods lines are handled through the
    // overrides OnNewLine and CalcLineFields. The lambdas call virtual methods, so a derived
    // window's version runs.
    qrySDetail->afterInsert = [this](Dataset& ds) { OnNewFeeLine(ds); };
    qrySDetail->onCalcFields = [this](Dataset& ds) { CalcFeeLineFields(ds); };

    wwDBGrid2 = new DBGrid(this);
    wwDBGrid2->setObjectName(QStringLiteral("wwDBGrid2"));
    wwDBGrid2->setDataset(qrySDetail);
    wwDBGrid2->setColumns({{.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位")}, {.field = QStringLiteral("AMT"), .title = QStringLiteral("金额")},
                           {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注")}});
    // Positions 0 and 1 put the grid and its footer bar ahead of whatever the page already holds.
    FeeLinesPage()->insertWidget(0, wwDBGrid2, 1);
    FeeLinesPage()->insertWidget(1, wwDBGrid2->footerBar());
    wwDBGrid2->setFooterVisible(true);
    connect(wwDBGrid2, &DBGrid::fieldChanged, this, guarded([this](const QString& f) { OnLineFieldChanged(f); }));
    // Both line datasets lead to the same WriteFooters, since it writes the goods and the fee
    // totals together.
    for (Dataset* lines : {qryDetail, qrySDetail})
        FollowLineEdits(lines, [this] { WriteFooters(); });

    AddToolButton(QStringLiteral("ToolButton10"), QStringLiteral("刷新"), QStringLiteral("ToolButtonSearch"));
    SetToolButtonVisible(QStringLiteral("ToolButtonTxtInToBill"), false);

    using T = TFormThreeTableMB;
    // AddLine, DeleteLine, ReopenBills and PrintCurrentBill are virtual, and a call through a
    // member pointer still reaches a derived window's override. The bindings therefore needn't be
    // repeated there.
    BindClicks<T>(this, {
        {.button = "ToolButton6", .handler = &T::GoFirstBill},
        {.button = "ToolButton4", .handler = &T::GoPriorBill},
        {.button = "ToolButton5", .handler = &T::GoNextBill},
        {.button = "ToolButton8", .handler = &T::GoLastBill},
        {.button = "ToolButtonNEW", .handler = &T::NewBill},
        {.button = "ToolButtonEDIT", .handler = &T::EditBill},
        {.button = "ToolButtonDELETE", .handler = &T::DeleteBill},
        {.button = "ToolButtonCANCEL", .handler = &T::CancelEdits},
        {.button = "ToolButtonPOST", .handler = &T::SaveBillAsked},
        {.button = "ToolButtonPRINT", .handler = &T::PrintCurrentBill},
        {.button = "ToolButton10", .handler = &T::ReopenBills},
        {.button = "ButtonADD", .handler = &T::AddLine},
        {.button = "ButtonDEL", .handler = &T::DeleteLine},
    });
    connect(N1, &QAction::triggered, this, guarded([this] { DesignPrintLayout(); }));
    // N2 "设置单据列" has no handler here

    DetailGrid->setColumns({{.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期")}, {.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号")},
                            {.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("货品编号")}, {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("货品名称")},
                            {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格")}, {.field = QStringLiteral("MODELNAME"), .title = QStringLiteral("型号")},
                            {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位")}, {.field = QStringLiteral("FLAGPOSTNAME"), .title = QStringLiteral("单据状态")},
                            {.field = QStringLiteral("MAKEMAN"), .title = QStringLiteral("制单人")}, {.field = QStringLiteral("POSTMAN"), .title = QStringLiteral("审核人")}});
}

void TFormThreeTableMB::FormCreate()
{
    // the head's total is money, shown as the footers show amounts
    defineBillFields(*qryMaster, {{.name = "SumAMT", .label = "合计金额", .type = Field::Unknown, .flags = BillField::Data, .decimals = 2}});
    // XuHao is a calculated field on both line datasets, filled by CalcLineFields and
    // CalcFeeLineFields from the row's position.
    defineBillFields(*qryDetail, {
        {.name = "XuHao", .label = "序号", .type = Field::Integer, .flags = BillField::Calc},
    });
    defineBillFields(*qrySDetail, {
        {.name = "XuHao", .label = "序号", .type = Field::Integer, .flags = BillField::Calc},
    });
    TFormThreeTableROOT::FormCreate();
    BindEngine(TDBOperation::bkThreeTable);
    // Both branches set wwDBComboDlgHuoJia, so a derived FormCreate can use it once this one has
    // returned. The flag has to be changed before this point, as it isn't looked at again here.
    if (HuoJiaEditorOnHead) {
        wwDBComboDlgHuoJia = static_cast<DBComboDlg*>(
            AddHeadEditors({
                {.name = "wwDBComboDlgHuoJia", .caption = "叉车：", .field = "ChaCheSName", .kind = HeadEditor::ComboDlg},
            }).value(0));
    } else {
        wwDBComboDlgHuoJia = new DBComboDlg(this);
        wwDBComboDlgHuoJia->setObjectName(QStringLiteral("wwDBComboDlgHuoJia"));
    }
    // The drop-down columns need the shared lookups; without them the grids keep their ordinary
    // columns. The goods list is picked by code, name or specification, the fee list also shows
    // unit and unit price.
    if (lookups()) {
        wwDBGrid1->setLookupColumn(QStringLiteral("GOODSID"), lookups()->Goods,
                                   {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("SPECNAME")},
                                   QStringLiteral("wwDBLookupComboGoodsID"));
        wwDBGrid2->setLookupColumn(QStringLiteral("ZaFeiDJID"), lookups()->LOOK_ZaFeiDJDanJu, QStringLiteral("ZaFeiDJID"),
                                   {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("UNIT"),
                                    QStringLiteral("UNITPrice")},
                                   QStringLiteral("wwDBLookupComboZaFeiDJID"));
    }
}

void TFormThreeTableMB::FormShow()
{
    TFormThreeTableROOT::FormShow();
    // Both page controls go back to their first page when the window is shown.
    PageControl1->setCurrentIndex(0);
    PageControl2->setCurrentIndex(0);
    // Decimals are settled before WriteFooters sums the values. SUMQTY is looked up with findField
    // because a window's head may not have it.
    ApplyBillDecimals(*qryDetail);
    // the head's piece total shows as the pieces' footer does
    if (Field* pieces = qryMaster->findField(QStringLiteral("SUMQTY")))
        pieces->setDecimals(PiecesDecimals);
    WriteFooters();
    DBOperation1->SetControlsState();
}

// ---------------------------------------------------------------- actions

void TFormThreeTableMB::AddLine() { DBOperation1->AppendDetailLine(); }
// no hook: the goods lines of the three-table bills are deleted as they are
void TFormThreeTableMB::DeleteLine() { DBOperation1->DeleteDetailLine(); }
void TFormThreeTableMB::ReopenBills() { DBOperation1->ReopenBillThree(); }

void TFormThreeTableMB::PrintCurrentBill()
{
    // The fee lines go in as the report's lines and the goods lines as the extra dataset.
    // DesignPrintLayout passes them in the same order, so a layout is designed against the data it
    // will print.
    PrintBill(PrintVariables(false), qrySDetail, false, qryDetail);
}

void TFormThreeTableMB::DesignPrintLayout()
{
    PrintBill(PrintVariables(true), qrySDetail, true, qryDetail);
}

QMap<QString, QString> TFormThreeTableMB::PrintVariables(bool design)
{
    // The weight total is added to the base's variables; insert replaces an entry that already has
    // this name. The text comes from the grid's footer, so WriteFooters must have run for the
    // current bill.
    QMap<QString, QString> v = GoodsLinePrintVariables(design);
    // the goods lines' weight total, as their footer shows it
    v.insert(QStringLiteral("总重量合计"), FooterText(wwDBGrid1, QStringLiteral("ZongZhong")));
    return v;
}

// ---------------------------------------------------------------- datasets

void TFormThreeTableMB::OnNewBill(Dataset& head)
{
    NewBillDefaults(head);
}

void TFormThreeTableMB::OnNewLine(Dataset& lines)
{
    // The table name tells NewLineDefaults which of the two line tables the row belongs to;
    // OnNewFeeLine passes the other one.
    NewLineDefaults(lines, DBOperation1->DetailTableName);
}

void TFormThreeTableMB::OnNewFeeLine(Dataset& feeLines)
{
    NewLineDefaults(feeLines, DBOperation1->SDetailTableName);
}

void TFormThreeTableMB::CalcHeadFields(Dataset& head)
{
    // Without lookups the method ends here, so the posting state's name isn't filled either.
    if (!lookups())
        return;
    head.setValue(QStringLiteral("EMPNAME"), lookups()->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
    // only windows with stores on the head define these
    if (head.findField(QStringLiteral("INSTORENAME")) && head.findField(QStringLiteral("instoreID")))
        head.setValue(QStringLiteral("INSTORENAME"), lookups()->GetStoreName(head.value(QStringLiteral("instoreID")).toString()));
    // Name and id are both checked, since the name is written and the id is read.
    if (head.findField(QStringLiteral("outSTORENAME")) && head.findField(QStringLiteral("outstoreID")))
        head.setValue(QStringLiteral("outSTORENAME"),
                      lookups()->GetStoreName(head.value(QStringLiteral("outstoreID")).toString()));
    head.setValue(QStringLiteral("BUMENNAME"), lookups()->GetDepartmentName(head.value(QStringLiteral("BUMENID")).toString()));
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head, QStringLiteral("已审核")));
}

void TFormThreeTableMB::CalcLineFields(Dataset& lines)
{
    lines.setValue(QStringLiteral("XuHao"), lineNumber(lines));
}

void TFormThreeTableMB::CalcFeeLineFields(Dataset& feeLines)
{
    feeLines.setValue(QStringLiteral("XuHao"), lineNumber(feeLines));
}

void TFormThreeTableMB::WriteFooters()
{
    // Head scrolling and line edits also lead here, so closed goods lines end the method before
    // anything is summed.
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
    // Each entry names a grid, its dataset, a field and the decimals for its total. Fee lines of
    // 12.50 and 7.25, for example, put 19.75 under AMT with two decimals. A further total needs
    // just another entry.
    for (const Total& t : {Total{wwDBGrid1, qryDetail, "UNITQTY", PiecesDecimals},
                           Total{wwDBGrid1, qryDetail, "ZongZhong", WeightDecimals},
                           Total{wwDBGrid1, qryDetail, "ZongTiJi", 4}, Total{wwDBGrid2, qrySDetail, "AMT", 2}})
        SetFooterSum(t.grid, QString::fromLatin1(t.field), SumShownValues(*t.lines, QString::fromLatin1(t.field)),
                     t.decimals);
}

void TFormThreeTableMB::OnHeadScrolled(Dataset&)
{
    // Another head brings other lines, so the totals of the previous bill have to be replaced.
    WriteFooters();
}
