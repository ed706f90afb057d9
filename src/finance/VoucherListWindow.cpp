/*
 * Finds vouchers by a filter panel and lists their lines, either for auditing (Review) or for
 * searching with more filters (Query). The constructor builds the controls for one kind, and
 * FindVouchers turns their state into a single query with bound values. Auditing, showing and
 * printing then work on the rows that search left in AQryMaster, so a search has to come first.
 * After an audit that reached the server the same query is refreshed. Some filter controls exist
 * in one kind only, so m_kind has to be tested before they are read.
 */
#include "finance/VoucherListWindow.h"

#include "foundation/ServerPeriods.h"
#include "foundation/GridExportDialog.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/DatasetRows.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/ToolButtons.h"
#include "finance/FinanceRoutines.h"
#include "foundation/BillTypes.h"
#include "foundation/TSystemInfo.h"
#include "platform/ReportPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The range is set before the value: a new spin box allows 0 to 99, so a year such as 2024 set
// first would be cut to 99.
QSpinBox* spin(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// Both ends of the date range start at today, so ticking the date filter without changing them
// finds a single day.
QDateEdit* date(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

QComboBox* choice(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// Hands the widget back, so it can be created, named and stored in one expression.
template<class W>
W* withName(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The comparison of an amount filter, from its fixed list.
QString comparison(const QComboBox* c)
{
    // An operator cannot be bound as a parameter and goes into the SQL text, so it is taken from
    // this list by position and not from the combo box text. The order has to match the items of
    // RadioGroupDebit and RadioGroupCredit: index 2 gives ">", and -1, when nothing is chosen,
    // falls back to "=".
    static const QStringList ops{QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")};
    return ops.value(c->currentIndex(), ops.first());
}
} // namespace

TFormVoucherList::TFormVoucherList(Kind kind, const WindowArgs& args, QWidget* parent)
    : TFormRoot(args.services, parent), AQryMaster(new Dataset(this)), DetailGrid(new DBGrid(this)), m_kind(kind)
{
    const bool review = kind == Review;
    // prepareReport uses this object name as the print template name, so changing it would
    // separate the window from its templates.
    setObjectName(review ? QStringLiteral("FormCW_PingZhengSH") : QStringLiteral("FormCW_PingZhengCZ"));
    setWindowTitle(review ? QStringLiteral("凭证审核") : QStringLiteral("凭证查找"));
    // its rights are those of a report's toolbar: print, print layout, export
    setProperty("reportWindow", true);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // With a null method the button is left unconnected. The close button needs that, because
    // QWidget::close returns bool and does not fit the method type taken here.
    auto add = [this, bar](const char* name, const QString& caption, void (TFormVoucherList::*run)()) {
        QToolButton* b = newToolButton(this, QString::fromLatin1(name), caption);
        bar->addWidget(b);
        if (run)
            connect(b, &QToolButton::clicked, this, guarded([this, run] { (this->*run)(); }));
        return b;
    };
    add("ToolButton5", QStringLiteral("查找"), &TFormVoucherList::FindVouchers);
    if (review) {
        // ToolButton4 is the batch audit in this kind but shows the voucher in the other. AuditAll
        // checks its right under this button name, so name and check have to change together.
        guardedBy(add("ToolButton4", QStringLiteral("成批审核"), &TFormVoucherList::AuditAll), "J");
        guardedBy(add("ToolButton6", QStringLiteral("单个审核"), &TFormVoucherList::AuditOne), "J");
        add("ToolButton12", QStringLiteral("显示凭证"), &TFormVoucherList::ShowVoucher);
    } else {
        add("ToolButton4", QStringLiteral("显示凭证"), &TFormVoucherList::ShowVoucher);
    }
    add("ToolButton3", QStringLiteral("导出数据"), &TFormVoucherList::ExportRows);
    // Stays disabled until FindVouchers looks it up by name and enables it.
    add("ToolButton8", QStringLiteral("打印"), &TFormVoucherList::PrintList)->setEnabled(false);
    add("ToolButton2", QStringLiteral("打印格式"), &TFormVoucherList::DesignPrintLayout);
    QToolButton* close = add("ToolButton1", QStringLiteral("关闭"), nullptr);
    connect(close, &QToolButton::clicked, this, &QWidget::close);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* g = new QGridLayout(panel);
    const QString fp = FinancePeriodNow();
    // The period text is split by position: "202403" gives year 2024 and month 3. Text that is no
    // number converts to 0, and then today's year or month is used.
    wwDBSpinEditBeginYYYY = spin(panel, "wwDBSpinEditBeginYYYY", 2000, 3000, fp.left(4).toInt() ? fp.left(4).toInt() : QDate::currentDate().year());
    wwDBSpinBeginMM = spin(panel, "wwDBSpinBeginMM", 1, 12, fp.mid(4, 2).toInt() ? fp.mid(4, 2).toInt() : QDate::currentDate().month());
    CheckBox20 = withName(new QCheckBox(QStringLiteral("凭证日期"), panel), "CheckBox20");
    DateTimePicker21 = date(panel, "DateTimePicker21");
    DateTimePicker22 = date(panel, "DateTimePicker22");
    CheckBoxCredNO = withName(new QCheckBox(QStringLiteral("凭证序号"), panel), "CheckBoxCredNO");
    wwDBSpinEdit1 = spin(panel, "wwDBSpinEdit1", 1, 30000, 1);
    wwDBSpinEdit2 = spin(panel, "wwDBSpinEdit2", 1, 999999, 9999);
    g->addWidget(new QLabel(QStringLiteral("会计年度"), panel), 0, 0);
    g->addWidget(wwDBSpinEditBeginYYYY, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("会计期间"), panel), 0, 2);
    g->addWidget(wwDBSpinBeginMM, 0, 3);
    g->addWidget(CheckBox20, 1, 0);
    g->addWidget(DateTimePicker21, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), panel), 1, 2);
    g->addWidget(DateTimePicker22, 1, 3);
    g->addWidget(CheckBoxCredNO, 2, 0);
    g->addWidget(wwDBSpinEdit1, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), panel), 2, 2);
    g->addWidget(wwDBSpinEdit2, 2, 3);
    if (review) {
        CheckBoxFlagCheck = withName(new QCheckBox(QStringLiteral("包含已审核凭证"), panel), "CheckBoxFlagCheck");
        g->addWidget(CheckBoxFlagCheck, 0, 4);
    } else {
        // FindVouchers goes by the position of these items: 0 adds no condition, 1 wants the flag
        // set, 2 wants it not set. New entries have to keep that order.
        RadioGroupFlagCheck = choice(panel, "RadioGroupFlagCheck", {QStringLiteral("全部凭证"), QStringLiteral("已审核"), QStringLiteral("未审核")});
        RadioGroupFlagPost = choice(panel, "RadioGroupFlagPost", {QStringLiteral("全部凭证"), QStringLiteral("已登帐"), QStringLiteral("未登帐")});
        CheckBoxItembm = withName(new QCheckBox(QStringLiteral("会计科目"), panel), "CheckBoxItembm");
        cxButtonEdit1 = withName(new QLineEdit(panel), "cxButtonEdit1");
        cxButtonEdit2 = withName(new QLineEdit(panel), "cxButtonEdit2");
        CheckBoxDebit = withName(new QCheckBox(QStringLiteral("借方金额"), panel), "CheckBoxDebit");
        RadioGroupDebit = choice(panel, "RadioGroupDebit", {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")});
        cxCurrencyEditDebit = withName(new QLineEdit(panel), "cxCurrencyEditDebit");
        CheckBoxCredit = withName(new QCheckBox(QStringLiteral("贷方金额"), panel), "CheckBoxCredit");
        RadioGroupCredit = choice(panel, "RadioGroupCredit", {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")});
        cxCurrencyEditCredit = withName(new QLineEdit(panel), "cxCurrencyEditCredit");
        // Accepts an optional minus, up to 15 digits and up to two decimals: "-12.50" passes,
        // "1.234" does not. An empty field passes too, and the search takes it as 0.
        for (QLineEdit* e : {cxCurrencyEditDebit, cxCurrencyEditCredit})
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?\\d{0,15}(\\.\\d{0,2})?$")), e));
        g->addWidget(new QLabel(QStringLiteral("审核"), panel), 0, 4);
        g->addWidget(RadioGroupFlagCheck, 0, 5);
        g->addWidget(new QLabel(QStringLiteral("登帐"), panel), 0, 6);
        g->addWidget(RadioGroupFlagPost, 0, 7);
        g->addWidget(CheckBoxItembm, 1, 4);
        g->addWidget(cxButtonEdit1, 1, 5);
        g->addWidget(new QLabel(QStringLiteral("终止科目"), panel), 1, 6);
        g->addWidget(cxButtonEdit2, 1, 7);
        g->addWidget(CheckBoxDebit, 2, 4);
        g->addWidget(RadioGroupDebit, 2, 5);
        g->addWidget(cxCurrencyEditDebit, 2, 6, 1, 2);
        g->addWidget(CheckBoxCredit, 3, 4);
        g->addWidget(RadioGroupCredit, 3, 5);
        g->addWidget(cxCurrencyEditCredit, 3, 6, 1, 2);
        // a click on a subject field picks from the chart of accounts
        for (QLineEdit* e : {cxButtonEdit1, cxButtonEdit2}) {
            QAction* pick = e->addAction(QIcon(), QLineEdit::TrailingPosition);
            pick->setText(QStringLiteral("…"));
            pick->setObjectName(e->objectName() + QStringLiteral("Button"));
            // The field pointer is captured by value, so each action fills its own field; a
            // reference to the loop variable would no longer be valid when the action is
            // triggered.
            connect(pick, &QAction::triggered, this, guarded([this, e] { e->setText(ShowChartOfAccounts(services(), 3, this).code); }));
        }
    }
    // Columns 0 to 7 hold the filters; the empty column 8 takes the spare width and keeps them
    // together on the left.
    g->setColumnStretch(8, 1);

    AQryMaster->setObjectName(QStringLiteral("AQryMaster"));
    AQryMaster->setReadOnly(true);
    // the voucher's flags show as check boxes
    AQryMaster->defineField(QStringLiteral("FlagCheck"), Field::Boolean);
    AQryMaster->defineField(QStringLiteral("FlagPost"), Field::Boolean);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetailGrid->setDataset(AQryMaster);
    // NewCredCode and ItemName are no table columns but aliases made by the query in FindVouchers,
    // so they have to be renamed in both places.
    DetailGrid->setColumns({{.field = QStringLiteral("CredNo"), .title = QStringLiteral("凭证序号"), .width = 8}, {.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("凭证日期"), .width = 11},
                            {.field = QStringLiteral("NewCredCode"), .title = QStringLiteral("凭证字"), .width = 8}, {.field = QStringLiteral("FlagCheck"), .title = QStringLiteral("审核"), .width = 5},
                            {.field = QStringLiteral("FlagPost"), .title = QStringLiteral("登帐"), .width = 5}, {.field = QStringLiteral("ItemName"), .title = QStringLiteral("会计科目"), .width = 36},
                            {.field = QStringLiteral("Brief"), .title = QStringLiteral("摘要"), .width = 30}, {.field = QStringLiteral("Debit"), .title = QStringLiteral("借方"), .width = 14},
                            {.field = QStringLiteral("Credit"), .title = QStringLiteral("贷方"), .width = 14}});
    // the lines of one voucher show its number, date, word and states once
    DetailGrid->setRowGroups({QStringLiteral("CredNo"), QStringLiteral("BILLID")},
                             {QStringLiteral("CredNo"), QStringLiteral("BILLDATE"), QStringLiteral("NewCredCode"),
                              QStringLiteral("FlagCheck"), QStringLiteral("FlagPost")});
    // Calls the same methods as the buttons, so the rights check inside AuditOne applies to a
    // double click as well.
    connect(DetailGrid, &QAbstractItemView::doubleClicked, this, guarded([this] {
        if (m_kind == Review)
            AuditOne();
        else
            ShowVoucher();
    }));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(bar);
    v->addWidget(panel);
    v->addWidget(DetailGrid, 1);
}

// The month is padded to two digits to match the stored YYYYMM: 2024 and 3 give "202403", where
// "20243" would find nothing.
QString TFormVoucherList::periodText() const
{
    return QString::number(wwDBSpinEditBeginYYYY->value()) + QString::number(wwDBSpinBeginMM->value()).rightJustified(2, QLatin1Char('0'));
}

// Conditions are collected in where and their values in params, under the same names. Either the
// date range or the period always comes first, which is why each later condition can start with
// AND.
void TFormVoucherList::FindVouchers()
{
    findChild<QToolButton*>(QStringLiteral("ToolButton8"))->setEnabled(true);
    QString where;
    QVariantMap params;
    // Kept in a member because prepareReport needs to know how the listed rows were found, even if
    // the check box has been changed since.
    m_dateRange = CheckBox20->isChecked();
    if (m_dateRange) {
        where = QStringLiteral(" M.BILLDATE >= :datefrom AND M.BILLDATE <= :dateto");
        // Both ends are included. The range replaces the period condition, so it can reach across
        // several periods.
        params.insert(QStringLiteral("datefrom"), DateTimePicker21->date());
        params.insert(QStringLiteral("dateto"), DateTimePicker22->date());
    } else {
        where = QStringLiteral(" M.YYYYMM = :period");
        params.insert(QStringLiteral("period"), periodText());
    }
    if (m_kind == Review) {
        // COALESCE counts a missing flag as 0, so vouchers whose flag was never written are listed
        // as not audited.
        if (!CheckBoxFlagCheck->isChecked())
            where += QStringLiteral(" AND COALESCE(M.FlagCheck,0) = 0");
    } else {
        if (RadioGroupFlagCheck->currentIndex() == 1)
            where += QStringLiteral(" AND COALESCE(M.FlagCheck,0) = 1");
        else if (RadioGroupFlagCheck->currentIndex() == 2)
            where += QStringLiteral(" AND COALESCE(M.FlagCheck,0) = 0");
        if (RadioGroupFlagPost->currentIndex() == 1)
            where += QStringLiteral(" AND COALESCE(M.FlagPost,0) = 1");
        else if (RadioGroupFlagPost->currentIndex() == 2)
            where += QStringLiteral(" AND COALESCE(M.FlagPost,0) = 0");
    }
    if (CheckBoxCredNO->isChecked()) {
        where += QStringLiteral(" AND M.CredNO >= :credfrom AND M.CredNO <= :credto");
        params.insert(QStringLiteral("credfrom"), wwDBSpinEdit1->value());
        params.insert(QStringLiteral("credto"), wwDBSpinEdit2->value());
    }
    if (m_kind == Query) {
        // The subquery selects vouchers, not lines: one line within the subject range is enough to
        // list the voucher with its other lines too.
        if (CheckBoxItembm->isChecked()) {
            where += QStringLiteral(" AND M.BILLID IN (Select BILLID from CW_PingZhengD where ItemBM >= :itemfrom AND ItemBM <= :itemto)");
            params.insert(QStringLiteral("itemfrom"), cxButtonEdit1->text().trimmed());
            params.insert(QStringLiteral("itemto"), cxButtonEdit2->text().trimmed());
        }
        struct AmountFilter
        {
            QCheckBox* on;
            QComboBox* op;
            QLineEdit* value;
            const char* column;
        };
        // Debit and credit each get their own subquery, so different lines may satisfy them. With
        // debit > 100 and credit = 50, a voucher with debit 500, credit 450 and credit 50 is
        // found.
        for (const AmountFilter& f : {AmountFilter{CheckBoxDebit, RadioGroupDebit, cxCurrencyEditDebit, "Debit"},
                                      AmountFilter{CheckBoxCredit, RadioGroupCredit, cxCurrencyEditCredit, "Credit"}}) {
            if (!f.on->isChecked())
                continue;
            // The parameter name comes from the column, "Debit" giving "debitamount", so both
            // amount filters can be used in one search without sharing a value.
            const QString param = QString::fromLatin1(f.column).toLower() + QStringLiteral("amount");
            where += QStringLiteral(" AND M.BILLID IN (Select BILLID from CW_PingZhengD where %1 %2 CAST(:%3 AS numeric))")
                         .arg(QLatin1String(f.column), comparison(f.op), param);
            // The amount is passed as text and cast to numeric by the database, so it takes no
            // detour through a floating-point number.
            params.insert(param, f.value->text().trimmed().isEmpty() ? QStringLiteral("0") : f.value->text().trimmed());
        }
    }
    AQryMaster->close();
    // Gives one row per voucher line, so BILLID repeats. The joins drop a line whose subject is
    // not in ItemInfo or whose voucher word is not in CredType. Ordering by number and then BILLID
    // keeps the lines of one voucher together, as the row groups of the grid need.
    AQryMaster->setSql(QStringLiteral(
        "Select M.BILLID,M.CashFlag,M.FLagCheck,M.BILLCheck,M.FLagPost,CredNo,BILLDate,s.itembm||'    '||s.fullname as ItemName,"
        "T.Name||CAST(CredCode AS VARCHAR(50)) as NewCredCode, Brief,Debit,Credit "
        "From CW_PingZhengM M,CW_PingZhengD D, CredType T,ItemInfo s "
        "Where M.BILLID=D.BILLID And d.ItemBM = s.ItemBM and M.CredTypeID= T.CredTypeID And ") + where
                       + QStringLiteral(" Order By M.CredNo,M.BILLID,ItemNO"));
    // Which parameters exist depends on the ticked filters, so those of the previous search are
    // removed before the new ones are set.
    AQryMaster->clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        AQryMaster->setParam(it.key(), it.value());
    AQryMaster->open();
}

void TFormVoucherList::AuditAll()
{
    requireRight({QStringLiteral("ToolButton4")});
    if (!AQryMaster->isOpen())
        return;
    QStringList ids;
    for (int r = 0; r < AQryMaster->recordCount(); ++r) {
        const QString id = AQryMaster->valueAt(r, QStringLiteral("BILLID")).toString();
        // The list has a row per line, so a voucher with three lines would be passed three times
        // without this test. The order of the list is kept.
        if (!ids.contains(id))
            ids << id;
    }
    const VoucherAuditOutcome done = AuditVouchers(ids);
    if (done.reachable)
        AQryMaster->refresh();
    // the run says how many it audited, and why it skipped any (a lost answer has been told)
    if (!done.told)
        TAccessDialog::InfoBox(done.summary(true));
}

// Works on the voucher of the current row, whichever of its lines that is. Unlike the batch run it
// stays silent on success and speaks up only when there is a refusal to explain.
void TFormVoucherList::AuditOne()
{
    requireRight({QStringLiteral("ToolButton6")});
    if (!AQryMaster->isOpen() || AQryMaster->isEmpty())
        return;
    const VoucherAuditOutcome done = AuditVouchers({AQryMaster->value(QStringLiteral("BILLID")).toString()});
    if (done.reachable)
        AQryMaster->refresh();
    if (const QString why = done.oneRefusal(true); !why.isEmpty())
        TAccessDialog::WarningBox(why);
}

// Any line of a voucher will do, since only its BILLID is passed on; 888 is the bill type under
// which a single voucher opens.
void TFormVoucherList::ShowVoucher()
{
    if (!AQryMaster->isOpen() || AQryMaster->isEmpty())
        return;
    OpenBillByType(888, AQryMaster->value(QStringLiteral("BILLID")).toString());
}

// Shared by printing and layout design. With no search done yet the rows are simply empty, so a
// layout can be designed before anything is listed.
void TFormVoucherList::prepareReport(ReportPrinter& printer) const
{
    printer.setTemplateName(objectName());
    printer.setDocumentName(windowTitle());
    printer.setVariable(QStringLiteral("公司名称"), SysInfo.CompanyName);
    printer.setVariable(QStringLiteral("会计期间"), periodText());
    // Both dates stay empty when the search went by period, so the report does not show dates that
    // played no part in it.
    printer.setVariable(QStringLiteral("制单日期"), m_dateRange ? DateTimePicker21->date().toString(Qt::ISODate) : QString());
    printer.setVariable(QStringLiteral("截止日期"), m_dateRange ? DateTimePicker22->date().toString(Qt::ISODate) : QString());
    printer.setVariable(QStringLiteral("经手人"), QString());
    QList<QVariantMap> rows = AQryMaster->isOpen() ? datasetRows(*AQryMaster) : QList<QVariantMap>();
    // Works on copies of the rows, so the added texts do not reach the dataset or the grid. A flag
    // of 1 becomes 已审核 or 已登帐, any other value an empty text.
    for (QVariantMap& r : rows) {
        r.insert(QStringLiteral("FlagCheckName"), rowValue(r, QStringLiteral("FlagCheck")).toInt() == 1 ? QStringLiteral("已审核") : QString());
        r.insert(QStringLiteral("FlagPostName"), rowValue(r, QStringLiteral("FlagPost")).toInt() == 1 ? QStringLiteral("已登帐") : QString());
    }
    // the rows under the window's own name, which the shipped templates use, and under the
    // name older templates know
    printer.setDataset(windowTitle(), rows);
    printer.setDataset(QStringLiteral("费用开支明细表"), rows);
}

void TFormVoucherList::PrintList()
{
    requireRight({QStringLiteral("ToolButton8")});
    if (!AQryMaster->isOpen()) {
        TAccessDialog::PlainBox(QStringLiteral("请先进行汇总！"));
        return;
    }
    ReportPrinter printer;
    // Sets the template name, so it has to run before templateExists is asked.
    prepareReport(printer);
    if (!printer.templateExists())
        return;
    QString error;
    if (!printer.preview(this, &error))
        TAccessDialog::ErrorBox(error);
}

void TFormVoucherList::DesignPrintLayout()
{
    requireRight({QStringLiteral("ToolButton2")});
    ReportPrinter printer;
    prepareReport(printer);
    QString error;
    // The question box is passed in as a function, so the printer can ask the user without
    // depending on this dialog class.
    if (!printer.design(this, true, &error, [](const QString& q) { return TAccessDialog::AskYesNo(q); }))
        TAccessDialog::ErrorBox(error);
}

void TFormVoucherList::ExportRows()
{
    requireRight({QStringLiteral("ToolButton3")});
    // Exports from the grid, while the report takes its rows from the dataset; the texts added in
    // prepareReport are therefore not part of the export.
    GridExportDialog::exportGrid(this, DetailGrid, windowTitle(), GridExportDialog::Format::Sylk,
                                 QStringLiteral("execl file (*.xls);;html file (*.html)"));
}
