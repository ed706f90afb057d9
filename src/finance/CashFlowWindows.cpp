/*
 * Keeps the list of cash-flow items and splits the cash amounts of vouchers over them. The voucher
 * list queries into AQryMaster and shows the saved split of the current voucher from CW_CashItem.
 * Its Allocate has the server prepare the split, opens the dialog on the working rows in
 * CW_CashItemTMP and reads the lists again afterwards. The dialog edits those rows in place and
 * Confirm calls a server procedure to finish; in its other mode it edits the opening figures. The
 * working rows are tied to the database session, so preparing, editing and confirming must share
 * one connection.
 */
#include "finance/CashFlowWindows.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/FieldLink.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/ServerChange.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/WindowFactory.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace CashFlow {
namespace {
const QString kOpening = QStringLiteral("11111111");

} // namespace

// ---------------------------------------------------------------- items

TFormCW_XianJINLXM::TFormCW_XianJINLXM(const WindowArgs& args, QWidget* parent) : TFormSingleTable(args, parent)
{
    setObjectName(QStringLiteral("FormCW_XianJINLXM"));
    setWindowTitle(QStringLiteral("现金流量代码设置"));
    fcLabel7->setText(QStringLiteral("现金流量代码设置"));
    fcLabel1->setText(QStringLiteral("编码"));
    fcLabel2->setText(QStringLiteral("名称"));
    fcLabel8->setText(QStringLiteral("说明：现金流科目编码级数2-2-2-3-3  最多5级编码"));
    ToolButtonSearch->hide();
    ToolButtonPRINT->hide();
    ToolButtonPrintStyle->hide();
    ADQrySingle = new Dataset(this);
    ADQrySingle->setObjectName(QStringLiteral("ADQrySingle"));
    ADQrySingle->setSql(QStringLiteral("SELECT * FROM CW_Cash ORDER BY CW_CashID"));
    ADQrySingle->setUpdateTable(QStringLiteral("cw_cash"));
    ADQrySingle->setKeyFields({QStringLiteral("CW_CashID")});
    ADQrySingle->setImmediateUpdates(true);
    ADQrySingle->defineField(QStringLiteral("DCFlag"), Field::Integer);
    ADQrySingle->addCalcField(QStringLiteral("DCFlagName"), Field::String);
    // DCFlag 1 reads as inflow and -1 as outflow; another value shows an empty direction.
    ADQrySingle->onCalcFields = [](Dataset& d) {
        const int f = d.fieldByName(QStringLiteral("DCFlag")).asInteger();
        d.setValue(QStringLiteral("DCFlagName"), f == 1 ? QStringLiteral("流入") : f == -1 ? QStringLiteral("流出") : QStringLiteral(""));
    };
    ADQrySingle->afterInsert = [](Dataset& d) { d.setValue(QStringLiteral("DCFlag"), 1); };
    setSingleDataset(ADQrySingle, QStringLiteral("Name"), QStringLiteral("CW_CashID"));
    // 流动方向
    auto* directions = new Dataset(this);
    directions->setSql(QStringLiteral("SELECT 1 AS dcflag, '流入' AS name UNION ALL SELECT -1, '流出'"));
    directions->setReadOnly(true);
    directions->open();
    DCFlagBox = new QComboBox(this);
    DCFlagBox->setObjectName(QStringLiteral("RadioGroup1"));
    FieldLink::bindLookup(DCFlagBox, ADQrySingle, QStringLiteral("DCFlag"), directions, QStringLiteral("dcflag"), QStringLiteral("name"));
    // The direction box goes beside wwDBEdit8, whose layout the template decides: in a box layout
    // it is appended, in a grid it gets a new row at the bottom.
    if (auto* row = qobject_cast<QBoxLayout*>(wwDBEdit8->parentWidget()->layout())) {
        row->addWidget(new QLabel(QStringLiteral("流动方向"), this));
        row->addWidget(DCFlagBox);
    } else if (auto* grid = qobject_cast<QGridLayout*>(wwDBEdit8->parentWidget()->layout())) {
        // Read once before adding, since the label would raise rowCount and the box would land one
        // row below it.
        const int r = grid->rowCount();
        grid->addWidget(new QLabel(QStringLiteral("流动方向"), this), r, 0);
        grid->addWidget(DCFlagBox, r, 1);
    }
    cxDBTreeList->setColumns({{.field = QStringLiteral("CW_CashID"), .title = QStringLiteral("编码"), .width = 12},
                              {.field = QStringLiteral("Name"), .title = QStringLiteral("名称"), .width = 40},
                              {.field = QStringLiteral("DCFlagName"), .title = QStringLiteral("方向"), .width = 6}});
    wwDBGrid1->setColumns({{.field = QStringLiteral("CW_CashID"), .title = QStringLiteral("编码"), .width = 12},
                           {.field = QStringLiteral("Name"), .title = QStringLiteral("名称"), .width = 40},
                           {.field = QStringLiteral("DCFlagName"), .title = QStringLiteral("方向"), .width = 6},
                           {.field = QStringLiteral("Remark"), .title = QStringLiteral("备注"), .width = 20}});
}

void TFormCW_XianJINLXM::ExportRows()
{
    exportList(QStringLiteral("现金流量代码资料"));
}

void TFormCW_XianJINLXM::closeEvent(QCloseEvent* e)
{
    // the subjects' full names rebuilt, as every closing of the item list did
    callProc(QStringLiteral("Update_Iteminfo_fullname_ALL"));
    TFormSingleTable::closeEvent(e);
}

// ---------------------------------------------------------------- the two dialogs

TDLGFormCW_XianJinLLFP::TDLGFormCW_XianJinLLFP(Mode mode, QWidget* parent) : QDialog(parent), m_mode(mode)
{
    // Both modes share the rows, grid and buttons; the mode changes the names, the text before
    // Label3, what showEvent puts in Label3 and the procedure Confirm calls.
    const bool opening = mode == Mode::Opening;
    setObjectName(opening ? QStringLiteral("DLGFormCW_XianJinLLCSSJ") : QStringLiteral("DLGFormCW_XianJinLLFP"));
    setWindowTitle(opening ? QStringLiteral("现金流量初始数据") : QStringLiteral("现金流量金额分配"));
    // With only the title hint the dialog has no close button, so the user leaves it by 确定, 取消 or
    // Esc, which QDialog treats as a reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(700, 500);
    ADOQuery1 = new Dataset(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    // pg_backend_pid() is the process id of this connection's server process, so a session sees
    // only its own working rows. The left join keeps a row whose code has no match in CW_Cash,
    // with an empty name.
    ADOQuery1->setSql(QStringLiteral("select c.pid, c.CW_CASHID, c.BILLID, c.DEBIT, c.CREDIT, f.name as CW_CashName "
                                     "from CW_CashItemTMP c left join CW_Cash f on (c.CW_CashID = f.CW_CashID) "
                                     "where c.pid = pg_backend_pid() order by c.CW_CASHID"));
    // The query is a join, so the table to write to is named, and pid, BILLID and CW_CASHID
    // together pick out the row; all three must therefore stay in the select list.
    ADOQuery1->setUpdateTable(QStringLiteral("cw_cashitemtmp"));
    ADOQuery1->setKeyFields({QStringLiteral("pid"), QStringLiteral("BILLID"), QStringLiteral("CW_CASHID")});
    // A posted row goes to the server at once. Confirm relies on this, as it hands its procedures
    // no amounts.
    ADOQuery1->setImmediateUpdates(true);
    ADOQuery1->setReadOnly(false);
    ADOQuery1->defineField(QStringLiteral("DEBIT"), Field::Money).setDecimals(2);
    ADOQuery1->defineField(QStringLiteral("CREDIT"), Field::Money).setDecimals(2);
    wwDBGrid1 = new DBGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setDataset(ADOQuery1);
    wwDBGrid1->setColumns({{.field = QStringLiteral("CW_CASHID"), .title = QStringLiteral("现金流量代码"), .width = 14},
                           {.field = QStringLiteral("CW_CashName"), .title = QStringLiteral("现金流量名称"), .width = 40},
                           {.field = QStringLiteral("DEBIT"), .title = QStringLiteral("流入"), .width = 14},
                           {.field = QStringLiteral("CREDIT"), .title = QStringLiteral("流出"), .width = 14}});
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Button3"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Button4"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    if (!opening)
        top->addWidget(new QLabel(QStringLiteral("凭证中现金流量科目借方、贷方差额为："), this));
    top->addWidget(Label3);
    top->addStretch();
    v->addLayout(top);
    v->addWidget(wwDBGrid1, 1);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(ok);
    b->addWidget(cancel);
    v->addLayout(b);
    // Not wired to accept directly, because Confirm may keep the dialog open; 取消 only closes it
    // and calls no procedure.
    connect(ok, &QPushButton::clicked, this, guarded([this] { Confirm(); }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDLGFormCW_XianJinLLFP::showEvent(QShowEvent* e)
{
    runGuarded([this] {
        ADOQuery1->close();
        ADOQuery1->open();
        // This leaves DEBIT and CREDIT as the columns to type in. The code and the ids form the
        // row's key, and the name comes from the joined table.
        for (const char* ro : {"CW_CASHID", "CW_CashName", "BILLID", "pid"})
            ADOQuery1->fieldByName(QString::fromLatin1(ro)).setReadOnly(true);
        if (m_mode == Mode::Opening) {
            Label3->setText(QStringLiteral("启用财务帐套的会计期间：") + m_periodText);
        } else if (!ADOQuery1->isEmpty()) {
            // The dialog is not told the voucher, so the id is read from the first row; the rows
            // are expected to belong to one voucher. With no rows the label is not touched.
            const QString billId = ADOQuery1->valueAt(0, QStringLiteral("BILLID")).toString();
            const ProcResult r = callProc(QStringLiteral("cw_cashflow_difference"), {billId});
            // The first column of the answer is shown as it comes; a failed call blanks the label
            // rather than leaving an old difference there.
            Label3->setText(r.ok ? r.row.value(0).toString() : QString());
        }
    });
    QDialog::showEvent(e);
}

void TDLGFormCW_XianJinLLFP::Confirm()
{
    // The cell being typed in goes to the dataset first, then the row to the table; without this
    // the server would work on the amounts from before the last entry. A cell the grid will not
    // commit keeps the dialog open.
    if (!wwDBGrid1->commitEdit())
        return;
    if (ADOQuery1->isEditing())
        ADOQuery1->post();
    const auto accepted = [this] { accept(); };
    if (m_mode == Mode::Opening) {
        const QString what = QStringLiteral("保存现金流量初始数据");
        runServerAction({.what = what, .proc = QStringLiteral("cw_cashflow_opening_save")}).answerOrEnd(what, accepted);
        accept();
        return;
    }
    // Without rows there is no BILLID to pass on, so the dialog closes as if cancelled and the
    // server is not asked.
    if (ADOQuery1->isEmpty())
        return reject();
    const QString what = QStringLiteral("现金流量金额分配");
    // flagreturn 0: the amounts do not come to the cash subjects' difference; rolled back, and
    // the dialog stays for them to be mended
    const ServerActionResult r = runServerAction({.what = what,
                                                  .proc = QStringLiteral("CW_XianJinLLFP"),
                                                  .args = {ADOQuery1->fieldByName(QStringLiteral("BILLID")).asString()},
                                                  .refusalIn = refusedOnZero(QStringLiteral("flagreturn"), QStringLiteral("现金流量金额分配没有完成"))});
    // Only a refusal that brought a row has a returnstring to show; one without a row goes on to
    // answerOrEnd with the other outcomes.
    if (r.outcome == ServerActionResult::Refused && r.answer.hasRow()) {
        TAccessDialog::WarningBox(r.answer.text(QStringLiteral("returnstring")));
        return;
    }
    r.answerOrEnd(what, accepted);
    accept();
}

// ---------------------------------------------------------------- the voucher list

TFormCW_XianJIN::TFormCW_XianJIN(const WindowArgs& args, QWidget* parent)
    : TFormReportRoot(Setup{.caption = QStringLiteral("现金流量金额分配"),
                            .queryCaption = QStringLiteral("查询"),
                            .templateName = QStringLiteral("FormCW_XianJIN"),
                            .datasetName = QStringLiteral("费用开支明细表"),
                            .exportWord = QStringLiteral("现金流量金额分配"),
                            .exportFormat = GridExportDialog::Format::Sylk,
                            .printGuard = QStringLiteral("请先进行汇总！"),
                            .dateRange = true},
                      args, parent)
{
    setObjectName(QStringLiteral("FormCW_XianJIN"));
    auto* allocate = new QToolButton(ToolBar1);
    allocate->setObjectName(QStringLiteral("ToolButton4"));
    allocate->setText(QStringLiteral("现金流量"));
    // The button goes in as the second item. The cast is unchecked, so ToolBar1 must keep a
    // QHBoxLayout.
    static_cast<QHBoxLayout*>(ToolBar1->layout())->insertWidget(1, allocate);
    connect(allocate, &QToolButton::clicked, this, guarded([this] { Allocate(); }));
    CheckBox1 = addCheck("CheckBox1", QStringLiteral("经手人"), 0, 3);
    Edit3 = addEdit("Edit3", 0, 4);
    // Edit3 shows the person's name and cannot be typed in; the hidden edit is there for the id,
    // and the picker below is handed both.
    Edit3->setReadOnly(true);
    auto* hidden = addEdit("Edit1", 0, 0, false);
    QToolButton* pick = addPicker("Button1", 0, 5);
    connect(pick, &QToolButton::clicked, this, guarded([this, hidden] {
        Pick(&SelectSalesman, QStringLiteral("VENDORID"), hidden, Edit3,
             [this](const QString& id) { return lookups() ? lookups()->GetEmployeeName(id) : QString(); });
    }));
    filterLayout()->setColumnStretch(6, 1);

    // No statement is set here: Query passes it through OpenSql. Until then there are no vouchers
    // to work on, which ShowAllocation and Allocate test for.
    AQryMaster = new Dataset(this);
    AQryMaster->setObjectName(QStringLiteral("AQryMaster"));
    AQryMaster->defineField(QStringLiteral("CashFlag"), Field::Boolean);
    AQryMaster->defineField(QStringLiteral("Debit"), Field::Money).setDecimals(2);
    AQryMaster->defineField(QStringLiteral("Credit"), Field::Money).setDecimals(2);
    setResult(AQryMaster, {{.field = QStringLiteral("CredNo"), .title = QStringLiteral("凭证号"), .width = 8}, {.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("凭证日期"), .width = 10},
                           {.field = QStringLiteral("NewCredCode"), .title = QStringLiteral("凭证字"), .width = 8}, {.field = QStringLiteral("CashFlag"), .title = QStringLiteral("流量处理"), .width = 6},
                           {.field = QStringLiteral("ItemName"), .title = QStringLiteral("会计科目"), .width = 30}, {.field = QStringLiteral("Brief"), .title = QStringLiteral("摘要"), .width = 30},
                           {.field = QStringLiteral("Debit"), .title = QStringLiteral("借方"), .width = 14}, {.field = QStringLiteral("Credit"), .title = QStringLiteral("贷方"), .width = 14}});
    AQryItems = new Dataset(this);
    AQryItems->setObjectName(QStringLiteral("AQryItems"));
    AQryItems->setReadOnly(true);
    AQryItems->defineField(QStringLiteral("Debit"), Field::Money).setDecimals(2);
    AQryItems->defineField(QStringLiteral("Credit"), Field::Money).setDecimals(2);
    wwDBGrid1 = new DBGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setDataset(AQryItems);
    wwDBGrid1->setColumns({{.field = QStringLiteral("CW_CashID"), .title = QStringLiteral("现金流量代码"), .width = 14},
                           {.field = QStringLiteral("CW_CashName"), .title = QStringLiteral("现金流量名称"), .width = 40},
                           {.field = QStringLiteral("Debit"), .title = QStringLiteral("流入"), .width = 14},
                           {.field = QStringLiteral("Credit"), .title = QStringLiteral("流出"), .width = 14}});
    layout()->addWidget(wwDBGrid1);
    // Qt sends pressed after the view has moved its current index, and for mouse presses only;
    // moving through the rows by keyboard does not come through here.
    connect(DetailGrid, &QAbstractItemView::pressed, this, guarded([this] { ShowAllocation(); }));
}

void TFormCW_XianJIN::SetFilterVariables()
{
    // All three are emptied first, so that a filter unticked since the last query does not print
    // its old value.
    for (const char* v : {"制单日期", "截止日期", "经手人"})
        AcReport1.setVariable(QString::fromUtf8(v), QString());
    if (CheckBox20->isChecked()) {
        AcReport1.setVariable(QStringLiteral("制单日期"), DateTimePicker21->date().toString(QStringLiteral("yyyy-MM-dd")));
        AcReport1.setVariable(QStringLiteral("截止日期"), DateTimePicker22->date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    if (CheckBox1->isChecked())
        AcReport1.setVariable(QStringLiteral("经手人"), Edit3->text());
}

void TFormCW_XianJIN::Query()
{
    SetFilterVariables();
    // the date range when ticked; the vouchers carry no handler, so 经手人 only labels the print
    QString where;
    QVariantMap params;
    // Either branch yields a full condition, since the statement puts And on both sides of it; 1 =
    // 1 stands for no date limit. Both end dates belong to the range.
    if (CheckBox20->isChecked()) {
        where = QStringLiteral(" M.BILLDATE >= :from And M.BILLDATE <= :to ");
        params.insert(QStringLiteral("from"), DateTimePicker21->date());
        params.insert(QStringLiteral("to"), DateTimePicker22->date());
    } else {
        where = QStringLiteral(" 1 = 1 ");
    }
    // This gives one row per voucher line, so a BILLID can repeat, and the order keeps a voucher's
    // lines together. The joins are inner: a line whose subject or voucher type is not found drops
    // out.
    OpenSql(QStringLiteral("Select M.BILLID, M.CashFlag, CredNo, BILLDate, s.itembm || '    ' || s.fullname as ItemName, "
                           "T.Name || CAST(CredCode AS VARCHAR(50)) as NewCredCode, Brief, Debit, Credit "
                           "From CW_PingZhengM M, CW_PingZhengD D, CredType T, ItemInfo s "
                           "Where M.BILLID = D.BILLID And d.ItemBM = s.ItemBM and M.CredTypeID = T.CredTypeID And ")
                + where + QStringLiteral(" And M.CashMustFlag = 1 Order By M.BILLID, ItemNO"),
            params);
    ShowAllocation();
}

void TFormCW_XianJIN::ShowAllocation()
{
    // Closed before the test, so that an empty voucher list also empties the lower grid.
    AQryItems->close();
    if (!AQryMaster->isOpen() || AQryMaster->isEmpty())
        return;
    // This reads the saved split in CW_CashItem, not the working table the dialog edits.
    AQryItems->setSql(QStringLiteral("SELECT i.*, c.Name as CW_CashName FROM CW_Cash c INNER JOIN CW_CashItem i "
                                     "ON c.CW_CashID = i.CW_CashID where BILLID = :billid ORDER BY i.CW_CashID"));
    AQryItems->setParam(QStringLiteral("billid"), AQryMaster->fieldByName(QStringLiteral("BILLID")).asString());
    AQryItems->open();
}

void TFormCW_XianJIN::Allocate()
{
    if (!AQryMaster->isOpen() || AQryMaster->isEmpty())
        return;
    // Kept before the refresh, which may move the current row.
    const QString billId = AQryMaster->fieldByName(QStringLiteral("BILLID")).asString();
    // Must come before the dialog, whose query finds only the working rows of this session.
    rebuildOnServer(QStringLiteral("准备现金流量分配"), QStringLiteral("cw_cashflow_prepare"), {billId});
    TDLGFormCW_XianJinLLFP dialog(TDLGFormCW_XianJinLLFP::Mode::Allocation, this);
    dialog.exec();
    // Done after a cancel too, as the dialog's result is not looked at. It is enough for locate to
    // hit some line of the voucher, since the split is looked up by BILLID.
    AQryMaster->refresh();
    AQryMaster->locate(QStringLiteral("BILLID"), billId);
    ShowAllocation();
}

void RegisterCashFlowWindows()
{
    WindowFactory::registerWindow<TFormCW_XianJINLXM>(QStringLiteral("FormCW_XianJINLXM"));
    WindowFactory::registerWindow<TFormCW_XianJIN>(QStringLiteral("FormCW_XianJIN"));
    // The lambda form is used because this constructor wants a mode instead of WindowArgs. The
    // allocation mode is not registered: it needs prepared rows, so Allocate opens it itself.
    WindowFactory::registerWindow(QStringLiteral("DLGFormCW_XianJinLLCSSJ"), [] {
        return new TDLGFormCW_XianJinLLFP(TDLGFormCW_XianJinLLFP::Mode::Opening);
    });
}

} // namespace CashFlow
