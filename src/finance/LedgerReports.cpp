/*
 * Builds the ledger reports from a table of descriptors: a row names the server function, its
 * parameters, the answer's fields and the grid columns, and one window class shapes its filter bar
 * and dataset from it. Query turns the parameter list into arguments, and calculated fields then
 * add subject names, the side of a balance and its amount without sign. The subsidiary ledger
 * instead loads a subject list through a filter dialog and reruns the query for the subject it
 * steps to. The summary of vouchers by subject is a class of its own that composes its SQL from
 * the controls.
 */
#include "finance/LedgerReports.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "finance/FinanceRoutines.h"
#include "foundation/ServerPeriods.h"
#include "foundation/BillTypes.h"
#include "foundation/LineFills.h"
#include "foundation/TSystemInfo.h"
#include "foundation/WindowFactory.h"

#include <QButtonGroup>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace Ledger {
namespace {
using F = Field::Type;

// Answer fields shared by the journal, the subsidiary ledger and the general ledger, which append
// their own. It must stay above kCatalogue: objects of one source file are initialised in the
// order they are defined, and the catalogue copies from this vector while it is being built.
const std::vector<FieldSpec> kLedgerFields = {
    {.name = "ID"},
    {.name = "BILLID"},
    {.name = "BILLTYPE", .type = F::Integer},
    {.name = "BILLCODE"},
    {.name = "BILLDATE", .type = F::Date},
    {.name = "BILLTYPENAME"},
    {.name = "zhaiyao"},
    {.name = "EAMOUNT", .type = F::Money},
    {.name = "Memo"},
    {.name = "Debit", .type = F::Money},
    {.name = "Credit", .type = F::Money},
};

// Takes the left vector by value, so appending a report's own fields leaves the shared
// kLedgerFields as it is.
template<class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The order in .params is the order of the arguments sent to .function. Columns may name fields
// that the server does not send: ItemMC needs .fillSubjects, and FangXiang, NewEAMOUNT and their
// opening counterparts need the matching .direction. The journal reads its side from JHD_1 because
// JHD is there a calculated field added by .fillSubjects. The window name also serves as object
// name and template name, so renaming it touches all three.
const std::vector<Descriptor> kCatalogue = {
    {.window = "FormCW_RJZINOUTMXB", .caption = "日记账", .kind = Kind::Journal, .function = "CW_RJZINOUTMXB",
     .params = {Param::Account, Param::BeginPeriod, Param::EndPeriod},
     .fields = kLedgerFields + std::vector<FieldSpec>{{.name = "ItemBM"}, {.name = "JHD_1", .type = F::Integer}},
     .columns = {
         {.field = "BILLDATE", .title = "凭证日期", .width = 12},
         {.field = "BILLCODE", .title = "凭证字号", .width = 12},
         {.field = "zhaiyao", .title = "摘要", .width = 40},
         {.field = "ItemMC", .title = "对方科目", .width = 30},
         {.field = "Debit", .title = "借方", .width = 16},
         {.field = "Credit", .title = "贷方", .width = 16},
         {.field = "FangXiang", .title = "方向", .width = 6},
         {.field = "NewEAMOUNT", .title = "余额", .width = 16},
     },
     .exportWord = "日记账", .direction = Direction::Closing, .sideField = "JHD_1", .fillSubjects = true,
     .drill = Drill::Voucher},
    {.window = "FormCW_INOUTMXB", .caption = "明细分类账", .kind = Kind::Subsidiary, .function = "CW_INOUTMXB",
     .params = {Param::Subject, Param::BeginPeriod, Param::EndPeriod},
     .fields = kLedgerFields + std::vector<FieldSpec>{{.name = "JHD", .type = F::Integer}},
     .columns = {
         {.field = "BILLDATE", .title = "凭证日期", .width = 12},
         {.field = "BILLCODE", .title = "凭证字号", .width = 12},
         {.field = "zhaiyao", .title = "摘要", .width = 50},
         {.field = "Debit", .title = "借方", .width = 16},
         {.field = "Credit", .title = "贷方", .width = 16},
         {.field = "FangXiang", .title = "方向", .width = 6},
         {.field = "NewEAMOUNT", .title = "余额", .width = 16},
     },
     .exportWord = "明细分类帐", .direction = Direction::Closing, .drill = Drill::Voucher},
    {.window = "FormCW_ZongFenLeiZhang", .caption = "总分类账", .kind = Kind::Subjects, .function = "CW_ZongFenLeiZhang",
     .params = {Param::BeginSubject, Param::EndSubject, Param::BeginPeriod, Param::EndPeriod, Param::Level},
     .fields = kLedgerFields + std::vector<FieldSpec>{
         {.name = "NewYYYYMM"},
         {.name = "ItemBM"},
         {.name = "JHD", .type = F::Integer},
     },
     .columns = {
         {.field = "ItemBM", .title = "科目代码", .width = 30},
         {.field = "BILLCODE", .title = "科目名称", .width = 30},
         {.field = "NewYYYYMM", .title = "期间", .width = 16},
         {.field = "zhaiyao", .title = "摘要", .width = 16},
         {.field = "Debit", .title = "借方", .width = 16},
         {.field = "Credit", .title = "贷方", .width = 16},
         {.field = "FangXiang", .title = "方向", .width = 6},
         {.field = "NewEAMOUNT", .title = "余额", .width = 16},
     },
     .exportWord = "总分类帐", .direction = Direction::Closing, .drill = Drill::RowType},
    {.window = "FormCW_KeMuYuEHZB", .caption = "科目余额汇总表", .kind = Kind::Subjects, .function = "CW_KeMuYuEHZB",
     .params = {Param::BeginSubject, Param::EndSubject, Param::BeginPeriod, Param::EndPeriod, Param::Level},
     .fields = {
         {.name = "ItemBM"},
         {.name = "Bamount", .type = F::Money},
         {.name = "Debit", .type = F::Money},
         {.name = "Credit", .type = F::Money},
         {.name = "EAMOUNT", .type = F::Money},
         {.name = "LeiJiDebit", .type = F::Money},
         {.name = "LeiJiCredit", .type = F::Money},
     },
     .columns = {
         {.field = "ItemBM", .title = "科目代码", .width = 20},
         {.field = "ItemMC", .title = "科目名称", .width = 30},
         {.field = "BFangXiang", .title = "方向", .width = 6},
         {.field = "NewBAMOUNT", .title = "期初余额", .width = 16},
         {.field = "Debit", .title = "本期发生借方", .width = 16},
         {.field = "Credit", .title = "本期发生贷方", .width = 16},
         {.field = "EFangXiang", .title = "方向", .width = 6},
         {.field = "NewEAMOUNT", .title = "期末余额", .width = 16},
         {.field = "LeiJiDebit", .title = "本年累计借方", .width = 16},
         {.field = "LeiJiCredit", .title = "本年累计贷方", .width = 16},
     },
     .exportWord = "科目余额汇总表", .direction = Direction::OpeningClosing, .fillSubjects = true},
    {.window = "FormCW_ShiSuanPHB", .caption = "试算平衡表", .kind = Kind::Periods, .function = "CW_ShiSuanPHB",
     .params = {Param::BeginPeriod, Param::EndPeriod, Param::Level},
     .fields = {
         {.name = "ItemBM"},
         {.name = "FullName"},
         {.name = "bdebit", .type = F::Money},
         {.name = "bcredit", .type = F::Money},
         {.name = "Debit", .type = F::Money},
         {.name = "Credit", .type = F::Money},
         {.name = "edebit", .type = F::Money},
         {.name = "ecredit", .type = F::Money},
         {.name = "ydebit", .type = F::Money},
         {.name = "ycredit", .type = F::Money},
     },
     .columns = {
         {.field = "ItemBM", .title = "科目代码", .width = 20},
         {.field = "FullName", .title = "科目名称", .width = 30},
         {.field = "bdebit", .title = "借方", .width = 16, .group = "期初余额"},
         {.field = "bcredit", .title = "贷方", .width = 16, .group = "期初余额"},
         {.field = "Debit", .title = "借方", .width = 16, .group = "本期发生额"},
         {.field = "Credit", .title = "贷方", .width = 16, .group = "本期发生额"},
         {.field = "edebit", .title = "借方", .width = 16, .group = "期末余额"},
         {.field = "ecredit", .title = "贷方", .width = 16, .group = "期末余额"},
         {.field = "ydebit", .title = "借方", .width = 16, .group = "本年累计"},
         {.field = "ycredit", .title = "贷方", .width = 16, .group = "本年累计"},
     },
     .exportWord = "试算平衡表"},
};

QSpinBox* spin(QWidget* parent, const char* name, int from, int to, int value)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The range has to come before the value: a new spin box runs from 0 to 99 and would cut the
    // year 2013 to 99. A value outside the range given is pulled to its nearer end, so a year 1999
    // would show as 2000.
    s->setRange(from, to);
    s->setValue(value);
    return s;
}

// A subject edit whose click (its button) picks a subject from the chart.
QLineEdit* subjectEdit(const WindowServices& services, QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    QAction* pick = e->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    pick->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    // Mode 3 lets the user pick just subjects without sub-subjects. Cancelling the chart gives an
    // empty code, which clears the edit. The services are captured by copy because the reference
    // passed in may be gone by the time of the click, and the edit as context object ends the
    // connection with it.
    QObject::connect(pick, &QAction::triggered, e, guarded([e, services] { e->setText(ShowChartOfAccounts(services, 3, e->window()).code); }));
    return e;
}

// 过滤条件 of the subsidiary ledger.
class TDLGFormCW_MXFLZGuoLv : public QDialog
{
public:
    // Both ends of the range start at the month passed in, so accepting at once filters a single
    // month. The dialog stores nothing itself: the caller reads the public controls after exec and
    // before the dialog goes out of scope.
    TDLGFormCW_MXFLZGuoLv(int year, int month, const WindowServices& services, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("DLGFormCW_MXFLZGuoLv"));
        setWindowTitle(QStringLiteral("过滤条件"));
        // The custom hint with a title alone drops the system menu and the close button from the
        // frame, which leaves the dialog to its own two buttons and the keyboard.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        BeginYear = spin(this, "wwDBSpinEditBeginYYYY", 2000, 3000, year);
        BeginMonth = spin(this, "wwDBSpinBeginMM", 1, 12, month);
        EndYear = spin(this, "wwDBSpinEditENDYYYY", 2000, 3000, year);
        EndMonth = spin(this, "wwDBSpinENDMM", 1, 12, month);
        BeginSubject = subjectEdit(services, this, "cxButtonEdit1");
        EndSubject = subjectEdit(services, this, "cxButtonEdit2");
        auto* form = new QFormLayout(this);
        auto* b = new QHBoxLayout;
        b->addWidget(BeginYear);
        b->addWidget(BeginMonth);
        auto* e = new QHBoxLayout;
        e->addWidget(EndYear);
        e->addWidget(EndMonth);
        form->addRow(QStringLiteral("起始期间"), b);
        form->addRow(QStringLiteral("结束期间"), e);
        form->addRow(QStringLiteral("起始科目"), BeginSubject);
        form->addRow(QStringLiteral("终止科目"), EndSubject);
        auto* ok = new QPushButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("Button3"));
        auto* cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("Button4"));
        auto* row = new QHBoxLayout;
        row->addWidget(ok);
        row->addWidget(cancel);
        form->addRow(row);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QSpinBox* BeginYear;
    QSpinBox* BeginMonth;
    QSpinBox* EndYear;
    QSpinBox* EndMonth;
    QLineEdit* BeginSubject;
    QLineEdit* EndSubject;
};

const QString kMonth = QStringLiteral("月");
} // namespace

const std::vector<Descriptor>& Catalogue()
{
    return kCatalogue;
}

// The padding keeps periods at six characters: 2013 and 8 give "201308", the form DaysOfPeriod
// parses. Without it the text would be "20138", and comparing periods as text would no longer
// follow the calendar.
QString TFormLedgerReport::PeriodText(int year, int month)
{
    return QString::number(year) + QString::number(month).rightJustified(2, QLatin1Char('0'));
}

// The side carries the sign that turns a balance into a debit view. A balance of 100 shows 借 with
// side 1 and 贷 with side -1, and -100 with side -1 is 借 again. A product of zero shows 平, whether
// the balance or the side is zero.
QString TFormLedgerReport::DirectionText(int side, const Decimal& balance)
{
    const Decimal v = balance * Decimal(side);
    if (v > Decimal())
        return QStringLiteral("借");
    if (v.isZero())
        return QStringLiteral("平");
    return QStringLiteral("贷");
}

TFormLedgerReport::TFormLedgerReport(const Descriptor& row, const WindowArgs& args, QWidget* parent)
    : TFormReportRoot(Setup{.caption = QString::fromUtf8(row.caption),
                            .queryCaption = QStringLiteral("汇总"),
                            .templateName = QString::fromLatin1(row.window),
                            .datasetName = QStringLiteral("现金银行明细表"),
                            .ownDatasetName = QString::fromUtf8(row.caption),
                            .exportWord = QString::fromUtf8(row.exportWord),
                            .exportFormat = GridExportDialog::Format::Html,
                            .printGuard = QStringLiteral("请先进行汇总！"),
                            .drillDown = row.drill == Drill::Voucher},
                      args, parent),
      m_row(row)
{
    // The kind decides which filter controls are made below. Later code tells the kinds apart by
    // testing these pointers: FormShow looks at ComboBoxAccount, paramValue at EditBegin, EditEnd
    // and CheckBoxItembm. A control made for a further kind therefore changes what those methods
    // do.
    setObjectName(QString::fromLatin1(row.window));
    // Where the base made no drill button, a double click on the grid opens the bill instead. The
    // handler is connected even for reports that have nothing to open; DrillDown decides that
    // itself.
    if (ToolButton4)
        ToolButton4->setText(QStringLiteral("显示凭证"));
    else
        connect(DetailGrid, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([this] { DrillDown(); }); });

    QGridLayout* g = filterLayout();
    int col = 0;
    // The column counter is shared by reference, so widgets line up in row 0 in the order of the
    // calls below. The stretch set after the last one falls on the first free column and keeps the
    // controls packed to the left.
    auto add = [&](QWidget* w) { g->addWidget(w, 0, col++); };
    auto label = [&](const QString& text) { add(new QLabel(text, Panel1)); };
    if (row.kind == Kind::Journal) {
        label(QStringLiteral("科目名称"));
        // Stays empty here: the constructor just sets the query for its rows, and FormShow runs it
        // and fills the list.
        ComboBoxAccount = new QComboBox(Panel1);
        ComboBoxAccount->setObjectName(QStringLiteral("ComboBox1"));
        ComboBoxAccount->setMinimumContentsLength(30);
        add(ComboBoxAccount);
        // the cash and bank subjects, the code padded to 30 characters
        ADOQBumen->setSql(QStringLiteral("select rpad(itembm, 30) as itembm, fullname from ItemInfo "
                                         "where itembm like '1001%' or itembm like '1002%' order by itembm"));
    }
    if (row.kind == Kind::Subsidiary) {
        ToolButton5->hide();
        auto tool = [&](const char* name, const QString& text) {
            auto* b = new QToolButton(ToolBar1);
            b->setObjectName(QString::fromLatin1(name));
            b->setText(text);
            ToolBar1->layout()->addWidget(b);
            return b;
        };
        ToolButton22 = tool("ToolButton22", QStringLiteral("过滤"));
        ToolButton13 = tool("ToolButton13", QStringLiteral("最前一个"));
        ToolButton14 = tool("ToolButton14", QStringLiteral("向前"));
        ToolButton15 = tool("ToolButton15", QStringLiteral("向后"));
        ToolButton16 = tool("ToolButton16", QStringLiteral("最后一个"));
        // There is no subject list to step through until a filter has been run; from then on
        // StepSubject sets these states.
        for (QToolButton* b : {ToolButton13, ToolButton14, ToolButton15, ToolButton16})
            b->setEnabled(false);
        connect(ToolButton22, &QToolButton::clicked, this, guarded([this] { Filter(); }));
        connect(ToolButton13, &QToolButton::clicked, this, guarded([this] { StepSubject(Step::First); }));
        connect(ToolButton14, &QToolButton::clicked, this, guarded([this] { StepSubject(Step::Prior); }));
        connect(ToolButton15, &QToolButton::clicked, this, guarded([this] { StepSubject(Step::Next); }));
        connect(ToolButton16, &QToolButton::clicked, this, guarded([this] { StepSubject(Step::Last); }));
        // Hidden edits that remember the filter between runs: paramValue reads the two periods
        // from them, and Filter reads the two subject bounds. The loop goes over the addresses of
        // the members because it assigns the pointers themselves.
        for (QLineEdit** e : {&EditBegin, &EditEnd, &EditBeginKemu, &EditEndKemu}) {
            *e = new QLineEdit(Panel1);
            (*e)->hide();
        }
        EditBegin->setObjectName(QStringLiteral("EditBegin"));
        EditEnd->setObjectName(QStringLiteral("EditEnd"));
        EditBeginKemu->setObjectName(QStringLiteral("EditBeginKemu"));
        EditEndKemu->setObjectName(QStringLiteral("EditEndKemu"));
        label(QStringLiteral("科目代码"));
        wwDBEdit1 = new QLineEdit(Panel1);
        wwDBEdit1->setObjectName(QStringLiteral("wwDBEdit1"));
        wwDBEdit1->setEnabled(false);
        add(wwDBEdit1);
        label(QStringLiteral("科目名称"));
        wwDBEdit2 = new QLineEdit(Panel1);
        wwDBEdit2->setObjectName(QStringLiteral("wwDBEdit2"));
        wwDBEdit2->setEnabled(false);
        add(wwDBEdit2);
        LabelYYYYMM = new QLabel(Panel1);
        LabelYYYYMM->setObjectName(QStringLiteral("LabelYYYYMM"));
        add(LabelYYYYMM);
        // Holds the subjects the step buttons walk through. Its current row is the subject being
        // shown, which is why paramValue reads the subject from here rather than from the disabled
        // edit.
        m_subjects = new Dataset(this);
        m_subjects->setObjectName(QStringLiteral("ADOQBumen"));
        m_subjects->setReadOnly(true);
    } else {
        // Both periods start at the current finance period: a fixed start would open every
        // ledger on a month the books may not even have.
        const QString period = FinancePeriodNow();
        // A period such as "202405" splits into 2024 and 5. Text of another length gives 2013 and
        // 8, so the spin boxes hold a usable month even then.
        const int year = period.size() == 6 ? period.left(4).toInt() : 2013;
        const int month = period.size() == 6 ? period.mid(4, 2).toInt() : 8;
        label(QStringLiteral("起始期间"));
        wwDBSpinEditBeginYYYY = spin(Panel1, "wwDBSpinEditBeginYYYY", 2000, 3000, year);
        add(wwDBSpinEditBeginYYYY);
        wwDBSpinBeginMM = spin(Panel1, "wwDBSpinBeginMM", 1, 12, month);
        add(wwDBSpinBeginMM);
        label(QStringLiteral("结束期间"));
        wwDBSpinEditENDYYYY = spin(Panel1, "wwDBSpinEditENDYYYY", 2000, 3000, year);
        add(wwDBSpinEditENDYYYY);
        wwDBSpinENDMM = spin(Panel1, "wwDBSpinENDMM", 1, 12, month);
        add(wwDBSpinENDMM);
    }
    // With the box unticked the two edits are ignored and paramValue sends a fixed range instead,
    // so text left in them does no harm to a query over the whole chart.
    if (row.kind == Kind::Subjects) {
        CheckBoxItembm = new QCheckBox(QStringLiteral("会计科目"), Panel1);
        CheckBoxItembm->setObjectName(QStringLiteral("CheckBoxItembm"));
        add(CheckBoxItembm);
        cxButtonEdit1 = subjectEdit(services(), Panel1, "cxButtonEdit1");
        add(cxButtonEdit1);
        label(QStringLiteral("终止科目"));
        cxButtonEdit2 = subjectEdit(services(), Panel1, "cxButtonEdit2");
        add(cxButtonEdit2);
    }
    if (row.kind == Kind::Subjects || row.kind == Kind::Periods) {
        label(QStringLiteral("科目级别"));
        wwDBSpinEdit1 = spin(Panel1, "wwDBSpinEdit1", 0, 10, 1);
        add(wwDBSpinEdit1);
    }
    g->setColumnStretch(col, 1);

    ADOStoredProc1 = new Dataset(this);
    ADOStoredProc1->setObjectName(QStringLiteral("ADOStoredProc1"));
    // the ledgers' money format: two places, an empty cell for zero
    const auto ledgerMoney = [](Field& field) {
        field.setDecimals(2);
        field.setZeroShownEmpty(true);
    };
    // The fields are declared up front, so the grid knows the names and types before a query has
    // run. Money fields get the same two-place format here as the calculated ones below, which
    // keeps a ledger's amounts alike.
    for (const FieldSpec& f : row.fields) {
        Field& field = ADOStoredProc1->defineField(QString::fromLatin1(f.name), f.type);
        if (f.type == F::Money)
            ledgerMoney(field);
    }
    // The calculated fields have to exist before setResult at the end, because the columns passed
    // there refer to them by name.
    if (row.fillSubjects) {
        ADOStoredProc1->addCalcField(QStringLiteral("ItemMC"), F::String);
        ADOStoredProc1->addCalcField(QStringLiteral("JHD"), F::Integer);
    }
    auto money = [&](const char* name) { ledgerMoney(ADOStoredProc1->addCalcField(QString::fromLatin1(name), F::Money)); };
    // The names added here are the ones calcDirections writes for the same direction, so the two
    // places change together. A report with neither direction, such as the trial balance, gets no
    // such field, and calcDirections leaves its rows alone.
    if (row.direction == Direction::Closing) {
        ADOStoredProc1->addCalcField(QStringLiteral("FangXiang"), F::String);
        money("NewEAMOUNT");
    } else if (row.direction == Direction::OpeningClosing) {
        ADOStoredProc1->addCalcField(QStringLiteral("BFangXiang"), F::String);
        ADOStoredProc1->addCalcField(QStringLiteral("EFangXiang"), F::String);
        money("NewBAMOUNT");
        money("NewEAMOUNT");
    }
    // The subject fields are filled first: in the balance summary the side comes from JHD, a
    // calculated field that calcDirections reads straight afterwards. Without the lookups that
    // step is skipped, and the balances are still worked out from whatever side the row has.
    ADOStoredProc1->onCalcFields = [this](Dataset& d) {
        if (m_row.fillSubjects && lookups())
            fills()->FillSubjectFields(d);
        calcDirections(d);
    };
    QList<GridColumn> columns;
    for (const GridColumn& c : row.columns)
        columns << c;
    setResult(ADOStoredProc1, columns);
}

// Splits a signed balance into a side and an amount: -50 with side 1 becomes 贷 and 50. Runs as
// part of the dataset's calculation of fields and writes calculated fields alone, so the server's
// values stay as they came.
void TFormLedgerReport::calcDirections(Dataset& d) const
{
    auto setBalance = [&d](const char* direction, const char* amount, const Decimal& value, int side) {
        d.setValue(QString::fromLatin1(direction), DirectionText(side, value));
        // the balance without sign (its field shows a zero as an empty cell)
        d.setValue(QString::fromLatin1(amount), QVariant::fromValue(value.abs()));
    };
    if (m_row.direction == Direction::Closing) {
        const int side = d.fieldByName(QString::fromLatin1(m_row.sideField)).asInteger();
        setBalance("FangXiang", "NewEAMOUNT", d.fieldByName(QStringLiteral("EAMOUNT")).asDecimal(), side);
        // The year-to-date row keeps its amount but shows no side. The clearing has to follow
        // setBalance, which has just written one.
        if (d.fieldByName(QStringLiteral("zhaiyao")).asString() == QStringLiteral("本年累计"))
            d.setValue(QStringLiteral("FangXiang"), QStringLiteral(""));
    } else if (m_row.direction == Direction::OpeningClosing) {
        // One side serves both balances of the row, since it belongs to the subject and not to the
        // amount. With side 1, an opening balance of 30 and a closing balance of -20 show as 借 30
        // and 贷 20.
        const int side = d.fieldByName(QStringLiteral("JHD")).asInteger();
        setBalance("BFangXiang", "NewBAMOUNT", d.fieldByName(QStringLiteral("Bamount")).asDecimal(), side);
        setBalance("EFangXiang", "NewEAMOUNT", d.fieldByName(QStringLiteral("EAMOUNT")).asDecimal(), side);
    }
}

void TFormLedgerReport::FormShow()
{
    TFormReportRoot::FormShow();
    // Just the journal has an account list to fill; the other kinds are done once the base has
    // shown the form.
    if (!ComboBoxAccount)
        return;
    // The subjects are read from the server when the query is not open yet. A later show refills
    // the list from the rows already loaded and puts the choice back on the first account.
    if (!ADOQBumen->isOpen())
        ADOQBumen->open();
    ComboBoxAccount->clear();
    for (int r = 0; r < ADOQBumen->recordCount(); ++r)
        ComboBoxAccount->addItem(ADOQBumen->valueAt(r, QStringLiteral("itembm")).toString() + QStringLiteral("    ")
                                 + ADOQBumen->valueAt(r, QStringLiteral("fullname")).toString());
    if (ComboBoxAccount->count() > 0)
        ComboBoxAccount->setCurrentIndex(0);
}

// Reads the control behind a parameter. Most cases use their control without a test, so a
// descriptor may list a parameter just where its kind creates that control: Account needs the
// journal, Level the subject or period kinds.
QVariant TFormLedgerReport::paramValue(Param p) const
{
    const bool range = CheckBoxItembm && CheckBoxItembm->isChecked();
    switch (p) {
    case Param::Account:
        // Takes the code back out of the display text. The query pads it to 30 characters and the
        // name starts after four more blanks, so the first 28 hold code and padding alone: "1001"
        // with its blanks trims to "1001". Padding and cut have to change together.
        return ComboBoxAccount->currentText().left(28).trimmed();
    case Param::Subject:
        // An unopened or empty list gives an empty subject, so a step through an empty list does
        // not read a field without a row.
        return m_subjects && m_subjects->isOpen() && m_subjects->recordCount() > 0
                   ? m_subjects->fieldByName(QStringLiteral("itembm")).asString()
                   : QString();
    case Param::BeginSubject:
        // Without the tick the range runs from "1001" to "9999"; with it the edits are sent as
        // typed, an empty one included.
        return range ? cxButtonEdit1->text() : QStringLiteral("1001");
    case Param::EndSubject:
        return range ? cxButtonEdit2->text() : QStringLiteral("9999");
    case Param::BeginPeriod:
        // The subsidiary ledger has no spin boxes and keeps its periods in the hidden edits. The
        // edit must be tested first, since the spin boxes are not made for that kind.
        return EditBegin ? EditBegin->text() : PeriodText(wwDBSpinEditBeginYYYY->value(), wwDBSpinBeginMM->value());
    case Param::EndPeriod:
        return EditEnd ? EditEnd->text() : PeriodText(wwDBSpinEditENDYYYY->value(), wwDBSpinENDMM->value());
    case Param::Level:
        return wwDBSpinEdit1->value();
    }
    return {};
}

// The arguments go out by position, in the order of the descriptor's list, so a swapped pair there
// would reach the server as swapped values. The print variables are set from the same controls
// just before, so page heading and rows describe the same filter.
void TFormLedgerReport::Query()
{
    SetFilterVariables();
    QVariantList args;
    for (Param p : m_row.params)
        args << paramValue(p);
    OpenProc(QString::fromLatin1(m_row.function), args);
}

void TFormLedgerReport::SetFilterVariables()
{
    if (ComboBoxAccount)
        AcReport1.setVariable(QStringLiteral("帐户名称"), ComboBoxAccount->currentText());
    // whose books and which months a printed page shows
    AcReport1.setVariable(QStringLiteral("公司名称"), SysInfo.CompanyName);
    const auto has = [this](Param p) { return std::find(m_row.params.begin(), m_row.params.end(), p) != m_row.params.end(); };
    // Both tests are needed because paramValue may be asked just for parameters that the report
    // has.
    if (has(Param::BeginPeriod) && has(Param::EndPeriod)) {
        // Turns "201308" into 2013年08月. Equal ends are shown as one month; 201301 and 201303 give
        // 2013年01月至2013年03月.
        const auto shown = [](const QString& p) { return p.left(4) + QStringLiteral("年") + p.mid(4, 2) + QStringLiteral("月"); };
        const QString from = paramValue(Param::BeginPeriod).toString();
        const QString to = paramValue(Param::EndPeriod).toString();
        AcReport1.setVariable(QStringLiteral("会计期间"), from == to ? shown(from) : shown(from) + QStringLiteral("至") + shown(to));
    }
}

void TFormLedgerReport::DrillDown()
{
    Dataset* ds = result();
    if (!ds->isOpen() || ds->recordCount() == 0)
        return;
    const QString billId = ds->fieldByName(QStringLiteral("BILLID")).asString();
    // subject rows and total rows carry no voucher
    if (billId.isEmpty() || m_row.drill == Drill::None)
        return;
    // A voucher ledger passes the fixed type 888. With Drill::RowType the type comes from the
    // row's own BILLTYPE, so rows of one report can lead to different kinds of bill.
    OpenBillByType(m_row.drill == Drill::Voucher ? 888 : ds->fieldByName(QStringLiteral("BILLTYPE")).asInteger(), billId);
}

void TFormLedgerReport::Filter()
{
    const QString fp = FinancePeriodNow();
    // The dialog opens on the finance period. When that text is empty, the year falls back to
    // today's and the month to 1, because an empty part converts to 0.
    TDLGFormCW_MXFLZGuoLv dlg(fp.left(4).toInt() > 0 ? fp.left(4).toInt() : QDate::currentDate().year(),
                              qMax(1, fp.mid(4, 2).toInt()), services(), this);
    if (dlg.exec() == QDialog::Accepted) {
        EditBegin->setText(PeriodText(dlg.BeginYear->value(), dlg.BeginMonth->value()));
        EditEnd->setText(PeriodText(dlg.EndYear->value(), dlg.EndMonth->value()));
        // An edit left empty keeps the bound stored by an earlier filter, whereas the two periods
        // are replaced on each OK.
        if (!dlg.BeginSubject->text().isEmpty())
            EditBeginKemu->setText(dlg.BeginSubject->text());
        if (!dlg.EndSubject->text().isEmpty())
            EditEndKemu->setText(dlg.EndSubject->text());
        // An arg call fills the lowest marker left, wherever it occurs, so the single kMonth fills
        // both %3. With 2013, 1 and 2013, 3 the label reads 会计期间:2013年1月  至  2013年3月.
        LabelYYYYMM->setText(QStringLiteral("会计期间:%1年%2%3  至  %4年%5%3")
                                 .arg(dlg.BeginYear->value()).arg(dlg.BeginMonth->value()).arg(kMonth)
                                 .arg(dlg.EndYear->value()).arg(dlg.EndMonth->value()));
    }
    m_subjects->close();
    // Both bounds are needed; with one of them empty the whole chart is listed. Codes compare as
    // text, so the range "1001" to "1002" takes in "100101" but not "100201": to include the
    // sub-subjects of the last subject, the end code has to be longer.
    if (!EditBeginKemu->text().isEmpty() && !EditEndKemu->text().isEmpty()) {
        m_subjects->setSql(QStringLiteral("Select itembm, fullname from ItemInfo Where itembm >= :b AND itembm <= :e order by itembm"));
        m_subjects->setParam(QStringLiteral("b"), EditBeginKemu->text());
        m_subjects->setParam(QStringLiteral("e"), EditEndKemu->text());
    } else {
        // The parameters b and e of an earlier range are cleared because this statement does not
        // use them.
        m_subjects->setSql(QStringLiteral("Select itembm, fullname from ItemInfo order by itembm"));
        m_subjects->clearParams();
    }
    m_subjects->open();
    // Opening the list shows nothing by itself. Stepping to the first subject sets the buttons and
    // the two edits and runs the query for it.
    StepSubject(Step::First);
}

// Moves the list's cursor first and does the rest from the new position. A step before the first
// filter does nothing, as the list is not open.
void TFormLedgerReport::StepSubject(Step step)
{
    if (!m_subjects->isOpen())
        return;
    // First and Last know their end from the request, Prior and Next ask the dataset after moving.
    // The flag of the other end stays false, so a step towards one end enables the buttons leading
    // to the other.
    bool atStart = false;
    bool atEnd = false;
    switch (step) {
    case Step::First:
        m_subjects->first();
        atStart = true;
        break;
    case Step::Prior:
        m_subjects->prior();
        atStart = m_subjects->bof();
        break;
    case Step::Next:
        m_subjects->next();
        atEnd = m_subjects->eof();
        break;
    case Step::Last:
        m_subjects->last();
        atEnd = true;
        break;
    }
    ToolButton13->setEnabled(!atStart);
    ToolButton14->setEnabled(!atStart);
    ToolButton15->setEnabled(!atEnd);
    ToolButton16->setEnabled(!atEnd);
    // With no subject in the range both edits are emptied, and the query still runs with an empty
    // subject, which replaces the rows of the subject shown before.
    const bool any = m_subjects->recordCount() > 0;
    wwDBEdit1->setText(any ? m_subjects->fieldByName(QStringLiteral("itembm")).asString() : QString());
    wwDBEdit2->setText(any ? m_subjects->fieldByName(QStringLiteral("fullname")).asString() : QString());
    // Must come after the move: the query takes its subject from the current row of the list, not
    // from an argument.
    Query();
}

// ---------------------------------------------------------------- subject summary

TFormCW_KeMuHZB::TFormCW_KeMuHZB(const WindowArgs& args, QWidget* parent)
    : TFormReportRoot(Setup{.caption = QStringLiteral("科目汇总表"),
                            .queryCaption = QStringLiteral("汇总"),
                            // its own key: the inbound summary's would tie their columns together
                            .settingsKey = QStringLiteral("FormCW_KeMuHZB"),
                            .applyColumnSettings = false,
                            .templateName = QStringLiteral("FormCW_KeMuHZB"),
                            .datasetName = QStringLiteral("入库管理汇总"),
                            .ownDatasetName = QStringLiteral("科目汇总表"),
                            .exportWord = QStringLiteral("科目汇总表"),
                            .exportFormat = GridExportDialog::Format::Sylk,
                            .printGuard = QStringLiteral("请先进行汇总！"),
                            .dateRange = true,
                            .dateCaption = QStringLiteral("凭证日期")},
                      args, parent)
{
    setObjectName(QStringLiteral("FormCW_KeMuHZB"));
    // the first finance period's month
    const QString fp = FinancePeriodNow();
    // The date range starts as the whole finance month: "201302" gives 2013-02-01 to 2013-02-28. A
    // period that is too short, or whose month does not exist, gives an invalid date and leaves
    // the pickers as the base set them.
    const QDate first = fp.size() >= 6 ? QDate(fp.left(4).toInt(), fp.mid(4, 2).toInt(), 1) : QDate();
    if (first.isValid()) {
        DateTimePicker21->setDate(first);
        DateTimePicker22->setDate(first.addMonths(1).addDays(-1));
    }
    QGridLayout* g = filterLayout();
    auto* box = new QGroupBox(Panel1);
    box->setObjectName(QStringLiteral("RadioGroupFlagPost"));
    auto* bl = new QHBoxLayout(box);
    RadioAll = new QRadioButton(QStringLiteral("全部凭证"), box);
    RadioPosted = new QRadioButton(QStringLiteral("已登帐"), box);
    RadioUnposted = new QRadioButton(QStringLiteral("未登帐"), box);
    RadioAll->setChecked(true);
    // The three buttons share the group box as parent, which makes them exclude one another. With
    // the first one checked above, one is checked from the start.
    for (QRadioButton* r : {RadioAll, RadioPosted, RadioUnposted})
        bl->addWidget(r);
    g->addWidget(box, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("凭 证 字"), Panel1), 1, 0);
    wwDBLookupCredtype = new QComboBox(Panel1);
    wwDBLookupCredtype->setObjectName(QStringLiteral("wwDBLookupCredtype"));
    g->addWidget(wwDBLookupCredtype, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("凭 证 号"), Panel1), 1, 2);
    wwDBSpinEdit1 = spin(Panel1, "wwDBSpinEdit1", 1, 30000, 1);
    g->addWidget(wwDBSpinEdit1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("至"), Panel1), 1, 4);
    wwDBSpinEdit2 = spin(Panel1, "wwDBSpinEdit2", 1, 999999, 9999);
    g->addWidget(wwDBSpinEdit2, 1, 5);
    g->setColumnStretch(6, 1);
    ADOQBumen->setSql(QStringLiteral("select * from Credtype where currSet=1 order by CredTypeID"));
    ADOQBumen->open();
    // The name is what the user sees, the id behind it is what Query sends. The first item added
    // to an empty combo box becomes the current one, so the report filters by a voucher word from
    // the start unless the list has no rows.
    for (int r = 0; r < ADOQBumen->recordCount(); ++r)
        wwDBLookupCredtype->addItem(ADOQBumen->valueAt(r, QStringLiteral("name")).toString(),
                                    ADOQBumen->valueAt(r, QStringLiteral("credtypeid")));

    AQrySum = new Dataset(this);
    AQrySum->setObjectName(QStringLiteral("AQrySum"));
    // The names match the columns of the SELECT in Query, where ItemBMCODE is renamed to ItemBM.
    // ItemMC and JHD are the pair the catalogue's reports also add for FillSubjectFields; JHD has
    // no column in this grid.
    AQrySum->defineField(QStringLiteral("ItemBM"), F::String);
    AQrySum->defineField(QStringLiteral("debit"), F::Money).setDecimals(2);
    AQrySum->defineField(QStringLiteral("Credit"), F::Money).setDecimals(2);
    AQrySum->addCalcField(QStringLiteral("ItemMC"), F::String);
    AQrySum->addCalcField(QStringLiteral("JHD"), F::Integer);
    AQrySum->onCalcFields = [this](Dataset& d) {
        if (lookups())
            fills()->FillSubjectFields(d);
    };
    setResult(AQrySum, {{.field = QStringLiteral("ItemBM"), .title = QStringLiteral("科目代码"), .width = 30}, {.field = QStringLiteral("ItemMC"), .title = QStringLiteral("科目名称"), .width = 60},
                        {.field = QStringLiteral("debit"), .title = QStringLiteral("借方"), .width = 20}, {.field = QStringLiteral("Credit"), .title = QStringLiteral("贷方"), .width = 20}});
}

void TFormCW_KeMuHZB::Query()
{
    // Emptied before the query as well as in SetFilterVariables after it: if the query fails with
    // an exception, the printed heading does not keep the dates of the run before.
    for (const char* v : {"开始日期", "截止日期", "仓库", "业务员", "货品编码", "货品类别"})
        AcReport1.setVariable(QString::fromUtf8(v), QString());
    // The condition that is true for all rows lets the parts below start with AND, whichever of
    // them apply. Their values travel as named parameters and are not pasted into the text.
    QString where = QStringLiteral("  where  1 = 1");
    QVariantMap params;
    // The dates count just while their box is ticked, and both end days belong to the range.
    if (CheckBox20->isChecked()) {
        where += QStringLiteral(" AND BILLDATE >= :from AND BILLDATE <= :to");
        params.insert(QStringLiteral("from"), DateTimePicker21->date());
        params.insert(QStringLiteral("to"), DateTimePicker22->date());
    }
    // A missing posting flag counts as 0, so such vouchers are listed as not yet booked. With 全部凭证
    // checked neither condition is added.
    if (RadioPosted->isChecked())
        where += QStringLiteral(" AND COALESCE(FlagPost,0) = 1");
    else if (RadioUnposted->isChecked())
        where += QStringLiteral(" AND COALESCE(FlagPost,0) = 0");
    // no voucher word chosen (no word set): every word
    if (wwDBLookupCredtype->currentIndex() >= 0) {
        where += QStringLiteral(" AND CredTypeID = :word");
        params.insert(QStringLiteral("word"), wwDBLookupCredtype->currentData());
    }
    where += QStringLiteral(" AND CredCode >= :fromno AND CredCode <= :tono");
    // The number range has no box to switch it off. With its starting values of 1 and 9999, a
    // voucher numbered 10000 is left out until the upper box is raised.
    params.insert(QStringLiteral("fromno"), wwDBSpinEdit1->value());
    params.insert(QStringLiteral("tono"), wwDBSpinEdit2->value());
    // The blank before GROUP BY is needed because the condition ends directly with a parameter
    // name. Grouping by the subject code gives one row for a subject, with its debit and credit
    // summed over the vouchers that pass the filter.
    OpenSql(QStringLiteral("SELECT ItemBMCODE as ItemBM, sum(debit) AS debit, sum(Credit) AS Credit From VIEW_CW_PingZheng_Code4")
                + where + QStringLiteral(" GROUP BY ItemBMCODE ORDER BY ItemBMCODE"),
            params);
    SetFilterVariables();
    // Comes after the query because it totals the rows just loaded. The two sums also go to the
    // print template, under the names 借方合计 and 贷方合计.
    WriteFooter({{.field = QStringLiteral("debit"), .sum = Sum::FourPlaces, .decimals = 2, .variable = QStringLiteral("借方合计")},
                 {.field = QStringLiteral("Credit"), .sum = Sum::Values, .decimals = 2, .variable = QStringLiteral("贷方合计")}});
}

void TFormCW_KeMuHZB::SetFilterVariables()
{
    // Some of these names, such as 仓库 and 业务员, have no control in this window. They are set to
    // empty text so that a template mentioning them prints a blank.
    for (const char* v : {"开始日期", "截止日期", "仓库", "业务员", "货品编码", "货品类别"})
        AcReport1.setVariable(QString::fromUtf8(v), QString());
    // The heading names dates just when the query was limited by them; without the tick both stay
    // empty.
    if (CheckBox20->isChecked()) {
        AcReport1.setVariable(QStringLiteral("开始日期"), DateTimePicker21->date().toString(QStringLiteral("yyyy-MM-dd")));
        AcReport1.setVariable(QStringLiteral("截止日期"), DateTimePicker22->date().toString(QStringLiteral("yyyy-MM-dd")));
    }
}

void RegisterLedgerReports()
{
    // The lambda keeps a reference to the catalogue row, not a copy. That holds because kCatalogue
    // is a constant at namespace scope, which outlives the loop; rows from a local vector would be
    // gone when a window is opened later. A report added to the catalogue is registered here
    // without further code.
    for (const Descriptor& row : kCatalogue)
        WindowFactory::registerWindow(QString::fromLatin1(row.window), [&row](const WindowArgs& args) -> QWidget* { return new TFormLedgerReport(row, args); });
    WindowFactory::registerWindow<TFormCW_KeMuHZB>(QStringLiteral("FormCW_KeMuHZB"));
}

} // namespace Ledger
