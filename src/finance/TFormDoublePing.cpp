/*
 * Turns the general bill window into a voucher window and keeps its debit and credit totals
 * current. The root constructor arranges the buttons, the derived one connects them, and
 * FormCreate defines the fields and binds the bill engine. Changes to the line dataset lead to
 * WriteFooters, which adds up the lines through LineSum. Printing reads its totals back from those
 * footers instead of summing again, so the footers have to be written first.
 */
#include "finance/TFormDoublePing.h"

#include "billengine/ColumnSettings.h"
#include "billengine/TDBOperation.h"
#include "data/SilentAbort.h"
#include "finance/DigitCellAmount.h"
#include "finance/FinanceRoutines.h"
#include "foundation/ServerPeriods.h"
#include "foundation/LineFills.h"
#include "foundation/TSystemInfo.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {
constexpr auto C = BillField::Calc;
constexpr auto S = Field::String;
constexpr auto I = Field::Integer;
} // namespace

TFormDoublePingROOT::TFormDoublePingROOT(const WindowArgs& args, QWidget* parent)
    : TFormBillROOT({.caption = "凭证根模板"}, args, parent), sncDBCurrencyInplaceEdit(new DigitCellAmount(this))
{
    setWindowTitle(QStringLiteral("凭证根模板"));
    sncDBCurrencyInplaceEdit->setObjectName(QStringLiteral("sncDBCurrencyInplaceEdit"));
    toolButton(QStringLiteral("ToolButton1"))->setText(QStringLiteral("审核"));
    toolButton(QStringLiteral("ToolButton2"))->setText(QStringLiteral("反审核"));
    // The third argument names a button that already exists, so 借贷 has to be added before 找平,
    // which refers to it.
    AddToolButton(QStringLiteral("ToolButtonJieDai"), QStringLiteral("借贷"), QStringLiteral("ToolButtonPOST"));
    AddToolButton(QStringLiteral("ToolButtonZhaoPing"), QStringLiteral("找平"), QStringLiteral("ToolButtonJieDai"));
    SetToolButtonVisible(QStringLiteral("ToolButtonSearch"), false);
    // The derived constructor finds these two buttons by object name to connect them, so a rename
    // has to be made in both places.
    AddLineButton(QStringLiteral("ButtonADD"), QStringLiteral("增加明细"));
    AddLineButton(QStringLiteral("ButtonDEL"), QStringLiteral("删除明细"));
    // a voucher window shows one voucher at a time: no bill list under the lines
    PanelBILLM->hide();
    Label3->setText(QStringLiteral("凭证模板"));
}

// The comparison is case sensitive: "debit" is a money column, "Debit" is not and would get the
// plain cell.
bool TFormDoublePingROOT::IsMoneyColumn(const QString& field)
{
    return field == QLatin1String("credit") || field == QLatin1String("debit") || field == QLatin1String("AmountPaid");
}

TFormDoublePing::TFormDoublePing(const WindowArgs& args, QWidget* parent) : TFormDoublePingROOT(args, parent)
{
    // Runs after the root constructor, so this title replaces the one set there.
    setWindowTitle(QStringLiteral("凭证模板"));
    RecordActions.use(BillRecordActions::Voucher);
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
        {.action = "ActionPrint", .button = "ToolButtonPRINT"},
    });
    connect(toolButton(QStringLiteral("ToolButtonSETCOL")), &QToolButton::clicked, this,
            guarded([this] { DBOperation1->ShowColumnSettings(); }));
    connect(N1, &QAction::triggered, this, guarded([this] { DesignPrintLayout(); }));
    connect(N2, &QAction::triggered, this, guarded([this] { DBOperation1->ShowColumnSettings(); }));
    connect(findChild<QPushButton*>(QStringLiteral("ButtonADD")), &QPushButton::clicked, this, guarded([this] { AddLine(); }));
    connect(findChild<QPushButton*>(QStringLiteral("ButtonDEL")), &QPushButton::clicked, this, guarded([this] { DeleteLine(); }));
    wwDBGrid1->setColumns({{.field = QStringLiteral("brief"), .title = QStringLiteral("摘要"), .width = 36}, {.field = QStringLiteral("ItemBM"), .title = QStringLiteral("科目代码"), .width = 18},
                           {.field = QStringLiteral("ItemMC"), .title = QStringLiteral("科目名称"), .width = 36}, {.field = QStringLiteral("debit"), .title = QStringLiteral("借方金额"), .width = 20},
                           {.field = QStringLiteral("credit"), .title = QStringLiteral("贷方金额"), .width = 20}});
    // the money columns keep their delegate when the columns are laid out again
    auto placeAmountCells = [this] {
        // Visits the other columns too, because nullptr takes the digit cell off a column that no
        // longer shows an amount. With the columns above, debit and credit get it and the other
        // three are reset.
        for (int c = 0; c < wwDBGrid1->model()->columnCount(); ++c)
            wwDBGrid1->setItemDelegateForColumn(c, IsMoneyColumn(wwDBGrid1->fieldOf(c)) ? sncDBCurrencyInplaceEdit : nullptr);
    };
    // The view keeps delegates by column position, not by field. Without these two connections a
    // moved column would leave the digit cell on whatever field took its place.
    connect(wwDBGrid1->model(), &QAbstractItemModel::modelReset, this, placeAmountCells);
    connect(wwDBGrid1->model(), &QAbstractItemModel::layoutChanged, this, placeAmountCells);
    // The columns were set before the signals were connected, so the first placement is made by
    // hand.
    placeAmountCells();
    // Reloaded, changed and removed rows each trigger a full new sum, so there is no running total
    // that could drift from the lines.
    for (Dataset* ds : {qryDetail})
        connect(ds, &Dataset::rowsReset, this, guarded([this] { WriteFooters(); }));
    connect(qryDetail, &Dataset::rowChanged, this, guarded([this] { WriteFooters(); }));
    connect(qryDetail, &Dataset::rowRemoved, this, guarded([this] { WriteFooters(); }));
}

// Fields flagged C are calculated: FLAGPOSTNAME is filled by CalcHeadFields, INF_COSTINGTYPEID by
// CalcLineFields.
void TFormDoublePing::FormCreate()
{
    defineBillFields(*qryMaster, {
        {.name = "BILLID"},
        {.name = "MAKEMAN", .label = "制单人"},
        {.name = "POSTMAN", .label = "记帐人"},
        {.name = "BILLDATE", .label = "单据日期"},
        {.name = "CODE", .label = "单据号"},
        {.name = "MEMO", .label = "备注"},
        {.name = "FLAGPOST"},
        {.name = "FLAGPOSTNAME", .label = nullptr, .type = S, .flags = C},
        {.name = "YYYYMM"},
        {.name = "BILLTYPE"},
        {.name = "FLAGCheck"},
        {.name = "BillNumber"},
        {.name = "BillMaker"},
        {.name = "BillCheck"},
        {.name = "BillPost"},
        {.name = "CredCode"},
        {.name = "CredNO"},
        {.name = "CredTypeID"},
    });
    defineBillFields(*qryDetail, {
        {.name = "BILLID"},
        {.name = "ITEMNO"},
        {.name = "STOREID"},
        {.name = "MEMO", .label = "备注"},
        {.name = "ItemBM", .label = "科目代码"},
        {.name = "ItemMC", .label = "科目名称", .type = S, .flags = C},
        {.name = "debit", .label = "借方金额"},
        {.name = "credit", .label = "贷方金额"},
        {.name = "JHD", .label = nullptr, .type = I, .flags = C},
        {.name = "STORENAME", .label = nullptr, .type = S, .flags = C},
        {.name = "INF_COSTINGTYPEID", .label = nullptr, .type = I, .flags = C},
    });
    TFormDoublePingROOT::FormCreate();
    // Binding comes before the column settings, which take the table name, program name and
    // connection from DBOperation1.
    BindEngine(TDBOperation::bkVoucher);
    DBOperation1->INOUTFLAG = 0;
    // the line grid as the column settings of the voucher table lay it out
    runGuarded([this] {
        ApplyColumnSettings(wwDBGrid1, qryDetail, DBOperation1->MasterTableName, DBOperation1->ProgName,
                            DBOperation1->connection());
    });
}

// The engine gets the finance period at each show, not just at creation, and before
// SetControlsState runs.
void TFormDoublePing::FormShow()
{
    TFormDoublePingROOT::FormShow();
    WriteFooters();
    DBOperation1->CURRYYYYMM = SysInfo.FinancePeriod;
    DBOperation1->SetControlsState();
}

void TFormDoublePing::AddLine() { DBOperation1->AppendDetailLine(); }

void TFormDoublePing::DeleteLine()
{
    // Called while the line still exists; after the next call its values are gone.
    BeforeDeleteLine();
    DBOperation1->DeleteDetailLine();
    WriteFooters();
}

// The periods are refreshed before YYYYMM and BILLDATE are set, so both come from the same period.
// If it runs from 1 to 31 March, a business date of 5 April becomes 31 March, while 10 March
// stays.
void TFormDoublePing::OnNewBill(Dataset& head)
{
    head.setValue(QStringLiteral("BILLID"), GetVoucherBillId(DBOperation1->connection()));
    // the period the server has open now, whatever ran since the last read
    FollowServerPeriods();
    head.setValue(QStringLiteral("YYYYMM"), SysInfo.FinancePeriod);
    // the business date, or the period's day nearest to it: a voucher's date lies in its period
    head.setValue(QStringLiteral("BILLDATE"), DaysOfPeriod(SysInfo.FinancePeriod).nearest(SysInfo.SysDate));
    head.setValue(QStringLiteral("BillMaker"), SysInfo.UserName);
}

void TFormDoublePing::OnNewLine(Dataset& lines)
{
    NewLineDefaults(lines, DBOperation1->DetailTableName);
}

void TFormDoublePing::CalcHeadFields(Dataset& head)
{
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head));
}

void TFormDoublePing::CalcLineFields(Dataset& lines)
{
    // Set ahead of the lookups test, so a line has this value even when the subject fields cannot
    // be filled.
    lines.setValue(QStringLiteral("INF_COSTINGTYPEID"), 1);
    if (lookups())
        fills()->FillSubjectFields(lines);
}

void TFormDoublePing::OnHeadDataChanged()
{
    // During editing this is skipped; changed lines reach WriteFooters through the dataset's
    // rowChanged signal instead.
    if (!qryMaster->isEditing() && !qryDetail->isEditing())
        WriteFooters();
}

void TFormDoublePing::WriteFooters()
{
    wwDBGrid1->setFooter(QStringLiteral("brief"), QStringLiteral("           合     计:"));
    for (const char* f : {"debit", "credit"}) {
        const QString field = QString::fromLatin1(f);
        SetFooterSum(wwDBGrid1, field, LineSum(field), 2);
    }
}

// Reads by row index, so the current line does not move. A closed dataset gives the empty sum.
// Rounding happens once at the end: 0.004 + 0.004 gives 0.01, where rounding each line first would
// give 0.00.
Decimal TFormDoublePing::LineSum(const QString& field) const
{
    Decimal sum;
    if (!qryDetail->isOpen())
        return sum;
    for (int r = 0; r < qryDetail->recordCount(); ++r)
        sum += Decimal::fromVariant(qryDetail->valueAt(r, field));
    return sum.rounded(2);
}

// Takes the footer text as shown, so the printed totals match the screen. The keys are the names a
// print template refers to.
QMap<QString, QString> TFormDoublePing::PrintVariables()
{
    return {{QStringLiteral("借方合计"), FooterText(wwDBGrid1, QStringLiteral("debit"))},
            {QStringLiteral("贷方合计"), FooterText(wwDBGrid1, QStringLiteral("credit"))}};
}

// Printing and layout design pass the same variables and lines; only the last argument differs,
// true meaning design.
void TFormDoublePing::PrintCurrentBill() { PrintBill(PrintVariables(), qryDetail, false); }
void TFormDoublePing::DesignPrintLayout() { PrintBill(PrintVariables(), qryDetail, true); }
