/*
 * Shows the levelling amounts of purchase payments, sales receipts and freight settlements in a
 * window with one tab for each. A table of specifications supplies each tab's object names,
 * caption, server view and columns, and the constructor loops over it to build identical pages.
 * The query button of a tab reads its view, optionally limited to a date range, and puts the total
 * under the amount column. The export button checks the user's right and then exports that tab's
 * grid. The tab number ties it together, as it selects both the specification and the page's
 * widgets.
 */
#include "reports/TFormTPHZB.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "data/ToolButtons.h"
#include "foundation/GridExportDialog.h"
#include "foundation/MoneyRoutines.h"
#include "platform/GridExport.h"
#include "reports/TFormReportRoot.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The object names and the view are plain Latin-1 text, while the caption is Chinese and has to be
// decoded as UTF-8. The view name goes straight into the SQL text, so it must stay a constant from
// this table.
struct TabSpec
{
    const char* sheet;
    const char* caption;
    const char* panel;
    const char* box;
    const char* from;
    const char* to;
    const char* query;
    const char* exportButton;
    const char* dataset;
    const char* grid;
    const char* view;   // the server's view of the bills with a levelling amount
    QList<GridColumn> columns;
};

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The index is not checked: it must be 0 to 2. The constructor casts the same number to
// Tab, so the rows have to stay in the order of that enumeration.
const TabSpec& specOf(int tab)
{
    static const TabSpec specs[] = {
        {.sheet = "TabSheet1", .caption = "采购付款单", .panel = "Panel2", .box = "CheckBox20", .from = "DateTimePicker21",
         .to = "DateTimePicker22", .query = "ButtonCG", .exportButton = "ButtonOUTCG", .dataset = "AQrySumCG",
         .grid = "DetailGridCG", .view = "viewtpcgfk",
         .columns = {{.field = QStringLiteral("VendorName"), .title = QStringLiteral("供应商名称"), .width = 30},
                     {.field = QStringLiteral("Code"), .title = QStringLiteral("单据号"), .width = 30},
                     {.field = QStringLiteral("SUMAMT"), .title = QStringLiteral("调平金额"), .width = 16}}},
        {.sheet = "TabSheet2", .caption = "销售收款单", .panel = "Panel1", .box = "CheckBox50", .from = "DateTimePicker51",
         .to = "DateTimePicker52", .query = "ButtonXS", .exportButton = "ButtonOUTXS", .dataset = "AQrySumXS",
         .grid = "DetailGridXS", .view = "viewtpxssk",
         .columns = {{.field = QStringLiteral("CLIENTNAME"), .title = QStringLiteral("客户名称"), .width = 30},
                     {.field = QStringLiteral("Code"), .title = QStringLiteral("单据号"), .width = 30},
                     {.field = QStringLiteral("SUMAMT"), .title = QStringLiteral("调平金额"), .width = 16}}},
        {.sheet = "TabSheet3", .caption = "运费结算单", .panel = "Panel3", .box = "CheckBox30", .from = "DateTimePicker31",
         .to = "DateTimePicker32", .query = "ButtonYF", .exportButton = "ButtonOUTYF", .dataset = "AQrySumYF",
         .grid = "DetailGridYF", .view = "viewtpyffk",
         .columns = {{.field = QStringLiteral("VendorName"), .title = QStringLiteral("运输单位名称"), .width = 30},
                     {.field = QStringLiteral("Code"), .title = QStringLiteral("单据号"), .width = 30},
                     {.field = QStringLiteral("SUMAMT"), .title = QStringLiteral("调平金额"), .width = 16}}},
    };
    return specs[tab];
}

QString l1(const char* s) { return QString::fromLatin1(s); }

// Starts at today's date. The year, month and day characters are quoted in the format so that they
// are shown literally; only the date part of the value is used by the query.
QDateTimeEdit* picker(QWidget* parent, const char* name)
{
    auto* d = new QDateTimeEdit(QDate::currentDate(), parent);
    d->setObjectName(l1(name));
    d->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    d->setCalendarPopup(true);
    return d;
}
} // namespace

TFormTPHZB::TFormTPHZB(const WindowArgs& args, QWidget* parent) : TFormRoot(args.services, parent)
{
    setObjectName(QStringLiteral("FormTPHZB"));
    setWindowTitle(QStringLiteral("调平金额明细表"));
    // its 关闭 button is not the bills' 记帐 (ToolButton1) as far as rights go
    setProperty("reportWindow", true);
    auto* main = new QVBoxLayout(this);
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 0, 0, 0);
    ToolButton1 = newToolButton(bar, QStringLiteral("ToolButton1"), QStringLiteral("关闭"));
    bl->addWidget(ToolButton1);
    bl->addStretch();
    main->addWidget(bar);
    connect(ToolButton1, &QToolButton::clicked, this, [this] { close(); });

    ADOQuery1 = new Dataset(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setSql(QStringLiteral("SELECT * from SYSTEM"));
    ADOQuery1->open();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    main->addWidget(PageControl1, 1);
    // Each turn builds one page from its specification and keeps the widgets in m_pages under the
    // same index, where Query and Export find them again.
    for (int t = 0; t < 3; ++t) {
        const TabSpec& s = specOf(t);
        Page& p = m_pages[t];
        auto* sheet = new QWidget(PageControl1);
        sheet->setObjectName(l1(s.sheet));
        auto* sl = new QVBoxLayout(sheet);
        auto* panel = new QFrame(sheet);
        panel->setObjectName(l1(s.panel));
        auto* pl = new QHBoxLayout(panel);
        p.dates = new QCheckBox(QStringLiteral("制单日期"), panel);
        p.dates->setObjectName(l1(s.box));
        p.from = picker(panel, s.from);
        p.to = picker(panel, s.to);
        p.query = new QPushButton(QStringLiteral("查询"), panel);
        p.query->setObjectName(l1(s.query));
        p.exportButton = new QPushButton(QStringLiteral("导出数据"), panel);
        // The object name does more than identify the widget: Export passes it to requireRight, so
        // renaming the button changes which right is asked for.
        guardedBy(p.exportButton, "D")->setObjectName(l1(s.exportButton));
        for (QWidget* w : std::initializer_list<QWidget*>{p.dates, p.from, p.to, p.query, p.exportButton})
            pl->addWidget(w);
        pl->addStretch();
        sl->addWidget(panel);

        p.result = new Dataset(this);
        p.result->setObjectName(l1(s.dataset));
        p.result->setReadOnly(true);
        p.grid = new DBGrid(sheet);
        p.grid->setObjectName(l1(s.grid));
        p.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        p.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        p.grid->setDataset(p.result);
        p.grid->setColumns(s.columns);
        sl->addWidget(p.grid, 1);
        // The footer bar comes from the grid but has to be placed in the layout separately,
        // directly below it, for the totals to appear under their columns.
        sl->addWidget(p.grid->footerBar());
        PageControl1->addTab(sheet, QString::fromUtf8(s.caption));

        // A copy made anew in each turn, which the lambdas capture by value. The loop counter
        // itself is gone by the time a button is clicked.
        const Tab tab = static_cast<Tab>(t);
        connect(p.query, &QPushButton::clicked, this, [this, tab] { runGuarded([this, tab] { Query(tab); }); });
        connect(p.exportButton, &QPushButton::clicked, this, [this, tab] { runGuarded([this, tab] { Export(tab); }); });
    }
    PageControl1->setCurrentIndex(0);
}

void TFormTPHZB::Query(Tab tab)
{
    // each tab stands alone: a failing query leaves the other tabs as they are
    const TabSpec& s = specOf(tab);
    Page& p = m_pages[tab];
    // Only the fixed view name is put into the text; the dates chosen by the user go in as
    // parameters.
    QString sql = QStringLiteral("SELECT * FROM %1").arg(l1(s.view));
    // The dataset is still open from the previous query, so it is closed before its parameters and
    // SQL are replaced.
    if (p.result->isOpen())
        p.result->close();
    // Drops the dates of an earlier run. If the box has been unticked since, the new SQL has no
    // :d1 and :d2 for them to belong to.
    p.result->clearParams();
    // Both bounds are inclusive, so the same day in both pickers still matches bills dated that
    // day. A start later than the end matches nothing. With the box unticked the whole view is
    // read.
    if (p.dates->isChecked()) {
        sql += QStringLiteral(" WHERE BILLDATE >= :d1 AND BILLDATE <= :d2");
        p.result->setParam(QStringLiteral("d1"), p.from->date());
        p.result->setParam(QStringLiteral("d2"), p.to->date());
    }
    // The text starts with a space because it may follow either the view name or the WHERE clause.
    // Bills of the same date are ordered by their code.
    p.result->setSql(sql + QStringLiteral(" ORDER BY BILLDATE, CODE"));
    p.result->open();
    // Clears the previous query's total before the new one is summed from the rows just opened, so
    // this has to follow open().
    p.grid->clearFooters();
    p.grid->setFooterVisible(true);
    p.grid->setFooter(QStringLiteral("SUMAMT"),
                      TFormReportRoot::FooterText(SumFieldValues(*p.result, QStringLiteral("SUMAMT")), 2));
}

// The right is checked before the export dialog is reached. What gets exported is the grid as the
// last query of that tab left it, since no new query is run here; the title is the same for the
// three tabs.
void TFormTPHZB::Export(Tab tab)
{
    requireRight({m_pages[tab].exportButton->objectName()});
    GridExportDialog::exportGrid(this, m_pages[tab].grid, QStringLiteral("调平金额汇总表"), GridExportDialog::Format::Sylk,
                                 QString::fromUtf8(GridExport::SaveFilter));
}
