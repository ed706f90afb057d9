/*
 * Builds a report window from its Setup and carries out the steps behind its tool bar. The
 * constructor creates the controls and leaves the pointers of the parts that Setup omits null,
 * which later steps test before they act. A derived window must call setResult before a query, a
 * print or a drill-down, since these work on m_result. Its Query fills that dataset through
 * OpenProc or OpenSql, and WriteFooter then totals the loaded rows into the grid's footer and the
 * report variables. Printing reads the same rows, variables and footer texts, either through the
 * window's template or through an HTML layout generated from the visible columns.
 */
#include "reports/TFormReportRoot.h"

#include "foundation/BillTexts.h"
#include "billengine/ColumnSettings.h"
#include "billengine/TDBOperation.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/DatasetError.h"
#include "data/DatasetRows.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/ToolButtons.h"
#include "foundation/BillTypes.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/SettingsReaders.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/GridExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Adds the button to the bar's layout, so the bar must have its layout before the first call. The
// order of the calls is the order of the buttons on screen.
QToolButton* toolButton(QFrame* bar, const char* name, const QString& text)
{
    auto* b = newToolButton(bar, QString::fromLatin1(name), text);
    bar->layout()->addWidget(b);
    return b;
}

// Starts at today's date. The caller still has to place the picker in a layout.
QDateTimeEdit* datePicker(QWidget* parent, const char* name)
{
    auto* d = new QDateTimeEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    d->setCalendarPopup(true);
    d->setToolTip(QStringLiteral("mkdate"));
    return d;
}
} // namespace

TFormReportRoot::TFormReportRoot(const Setup& setup, const WindowArgs& args, QWidget* parent) : TFormRoot(args.services, parent), m_setup(setup)
{
    setWindowTitle(setup.caption);

    // The bill engine object gets its settings key, form and security here; its dataset and grid
    // follow in setResult, before column settings are applied.
    DBOperation1 = new TDBOperation(this);
    DBOperation1->setObjectName(QStringLiteral("DBOperation1"));
    DBOperation1->ProgName = QStringLiteral("KELVORA");
    DBOperation1->MasterTableName = setup.settingsKey;
    DBOperation1->FORMCOM = this;
    DBOperation1->Security = security();

    auto* main = new QVBoxLayout(this);
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* bl = new QHBoxLayout(ToolBar1);
    bl->setContentsMargins(0, 0, 0, 0);
    ToolButton5 = toolButton(ToolBar1, "ToolButton5", setup.queryCaption);
    // The two print buttons are created together or not at all, so a test of ToolButton8 also
    // answers for ToolButton2 when the clicks are connected.
    if (!setup.templateName.isEmpty()) {
        ToolButton8 = toolButton(ToolBar1, "ToolButton8", QStringLiteral("打印"));
        ToolButton2 = toolButton(ToolBar1, "ToolButton2", QStringLiteral("打印格式"));
    }
    ToolButton3 = toolButton(ToolBar1, "ToolButton3", QStringLiteral("导出数据"));
    if (!setup.settingsKey.isEmpty())
        TBsetbillcol = toolButton(ToolBar1, "TBsetbillcol", QStringLiteral("设置列"));
    if (setup.drillDown)
        ToolButton4 = toolButton(ToolBar1, "ToolButton4", QStringLiteral("单据"));
    ToolButton1 = toolButton(ToolBar1, "ToolButton1", QStringLiteral("关闭"));
    bl->addStretch();
    main->addWidget(ToolBar1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    m_filters = new QGridLayout(Panel1);
    main->addWidget(Panel1);
    // The date filter takes columns 0 to 2 of row 0, so a window with a date range starts its own
    // controls beyond them.
    if (setup.dateRange) {
        CheckBox20 = addCheck("CheckBox20", setup.dateCaption, 0, 0);
        DateTimePicker21 = datePicker(Panel1, "DateTimePicker21");
        DateTimePicker22 = datePicker(Panel1, "DateTimePicker22");
        m_filters->addWidget(DateTimePicker21, 0, 1);
        m_filters->addWidget(DateTimePicker22, 0, 2);
    }

    DetailGrid = new DBGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetailGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DetailGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The stretch factor gives the grid the spare height; the footer bar below it keeps its own.
    main->addWidget(DetailGrid, 1);
    main->addWidget(DetailGrid->footerBar());

    // the scratch row of the pickers: inserted and cancelled, never saved
    ADOQuery1 = new Dataset(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setSql(QStringLiteral("SELECT * from SYSTEM"));
    ADOQuery1->setReadOnly(false);
    ADOQBumen = new Dataset(this);
    ADOQBumen->setObjectName(QStringLiteral("ADOQBumen"));
    ADOQBumen->setSql(QStringLiteral("select * from STORE   order by CODE"));
    ADOQBumen->setReadOnly(true);

    // The steps may throw, as DrillDown does on a closed result, so the clicks run them inside
    // runGuarded. Closing the window needs no such wrapper.
    connect(ToolButton5, &QToolButton::clicked, this, [this] { runGuarded([this] { Query(); }); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { runGuarded([this] { Export(); }); });
    connect(ToolButton1, &QToolButton::clicked, this, [this] { close(); });
    if (ToolButton8) {
        connect(ToolButton8, &QToolButton::clicked, this, [this] { runGuarded([this] { Print(); }); });
        connect(ToolButton2, &QToolButton::clicked, this, [this] { runGuarded([this] { PrintLayout(); }); });
    }
    if (TBsetbillcol)
        connect(TBsetbillcol, &QToolButton::clicked, this, [this] { runGuarded([this] { ColumnSettings(); }); });
    // A double click on a row is connected only along with the 单据 button and runs the same step,
    // so both ways in pass the same right check.
    if (ToolButton4) {
        connect(ToolButton4, &QToolButton::clicked, this, [this] { runGuarded([this] { OpenSourceBill(); }); });
        connect(DetailGrid, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([this] { OpenSourceBill(); }); });
    }
}

TFormReportRoot::~TFormReportRoot() = default;

// GenericLayout compares footer texts with this caption to tell the label from a real total, so
// both must take it from here. The leading blanks are part of the comparison.
QString TFormReportRoot::TotalCaption()
{
    return QStringLiteral("     合       计");
}

// The limit of 10,000,000,000 is the smallest number with 11 integer digits, and the absolute
// value applies it to negative totals too. With two decimals 9999999999.99 is still grouped, while
// 12345678901.50 becomes 1.234567890E+10, where the decimals argument plays no part.
QString TFormReportRoot::FooterText(const Decimal& value, int decimals)
{
    if (value.abs() >= Decimal(qint64(10000000000)))
        return QString::number(value.toDouble(), 'E', 9);
    return value.toGroupedString(decimals);
}

// Connects one dataset to the grid, the bill engine and the later steps. Fields come first, then
// the grid's dataset and columns, then the engine's pointers, and the stored settings last,
// because they work on what was set before. A window with a store list should call addStoreList
// earlier, so that the stores are opened here; otherwise FormShow opens them.
void TFormReportRoot::setResult(Dataset* ds, const QList<GridColumn>& columns)
{
    m_result = ds;
    // Kept as designed, apart from what the settings do to the grid, because ColumnSettings seeds
    // the dialog from this list.
    m_designed = columns;
    // the columns the server returns are known by name before the first query, so that the
    // stored column settings, which name them, apply when the window is created
    for (const GridColumn& c : columns)
        if (!ds->findField(c.field))
            ds->defineField(c.field);
    // The report rows are for display, unlike the scratch row in ADOQuery1, which the pickers must
    // be able to edit.
    ds->setReadOnly(true);
    DetailGrid->setDataset(ds);
    DetailGrid->setColumns(columns);
    DBOperation1->dDataSet = ds;
    DBOperation1->wwDBGridBill = DetailGrid;
    ADOQuery1->open();
    if (ComboBox1)
        ADOQBumen->open();
    if (!m_setup.settingsKey.isEmpty() && m_setup.applyColumnSettings)
        DBOperation1->ApplyColumnSettings();
}

QCheckBox* TFormReportRoot::addCheck(const char* name, const QString& caption, int row, int column)
{
    auto* c = new QCheckBox(caption, Panel1);
    c->setObjectName(QString::fromLatin1(name));
    m_filters->addWidget(c, row, column);
    return c;
}

// With typed set to false the row and column are not used: the edit gets no cell in the panel and
// just holds the id that Pick writes into it.
QLineEdit* TFormReportRoot::addEdit(const char* name, int row, int column, bool typed)
{
    auto* e = new QLineEdit(Panel1);
    e->setObjectName(QString::fromLatin1(name));
    if (!typed) {
        // the picked id stays hidden; its name is shown in a disabled edit beside it
        e->setEnabled(false);
        e->hide();
        return e;
    }
    m_filters->addWidget(e, row, column);
    return e;
}

// The button comes without a click handler; the window connects it, typically to a call of Pick.
QToolButton* TFormReportRoot::addPicker(const char* name, int row, int column)
{
    auto* b = new QToolButton(Panel1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral(":::"));
    m_filters->addWidget(b, row, column);
    return b;
}

// Creates the list empty. The kind is kept as a property of the combo until FormShow reads it back
// to decide on the items, so the two casts must stay in step.
QComboBox* TFormReportRoot::addStoreList(StoreList kind, int row, int column)
{
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_filters->addWidget(ComboBox1, row, column);
    ComboBox1->setProperty("storeListKind", static_cast<int>(kind));
    return ComboBox1;
}

// Fills the store list, if the window has one, after the base step has run. An override that
// leaves out this method must fill its own lists.
void TFormReportRoot::FormShow()
{
    TFormRoot::FormShow();
    if (!ComboBox1)
        return;
    const auto kind = static_cast<StoreList>(ComboBox1->property("storeListKind").toInt());
    if (!ADOQBumen->isOpen())
        ADOQBumen->open();
    // Clearing first keeps a repeated show from listing the stores twice.
    ComboBox1->clear();
    // The costing setting is read for two kinds only; for the others the list counts as apart and
    // stays enabled. With a setting other than 1, PerStoreCosting shrinks to the single item 全部仓库,
    // while AllStoresFirstLocked still lists the stores but is locked on its first item.
    const bool apart = kind == StoreList::AllStoresFirstLocked || kind == StoreList::PerStoreCosting
                           ? GetAccStoreHSFS() == 1 : true;
    if (kind == StoreList::PerStoreCosting && !apart) {
        ComboBox1->addItem(QStringLiteral("全部仓库"));
    } else {
        // The 0000 entry has the same shape as a store item, code first, so StoreCode can cut both
        // in the same way.
        if (kind != StoreList::StoresOnly && kind != StoreList::PerStoreCosting)
            ComboBox1->addItem(QStringLiteral("0000  全部仓库"));
        for (int r = 0; r < ADOQBumen->recordCount(); ++r)
            ComboBox1->addItem(ADOQBumen->valueAt(r, QStringLiteral("STOREID")).toString() + QStringLiteral("    ")
                               + ADOQBumen->valueAt(r, QStringLiteral("STOREname")).toString());
    }
    ComboBox1->setEnabled(apart);
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
}

// The item 0000  全部仓库 gives 0000, and a store id of two characters gives just these two, since the
// blanks after it are trimmed. The single item 全部仓库 is itself four characters long and comes back
// whole. A window without a store list gets an empty string.
QString TFormReportRoot::StoreCode() const
{
    return ComboBox1 ? ComboBox1->currentText().left(4).trimmed() : QString();
}

// Trimming serves the test for a blank edit; the text itself is returned as it stands in the edit.
QString TFormReportRoot::ProcFilter(const QCheckBox* box, const QLineEdit* edit)
{
    if (box->isChecked() && !edit->text().trimmed().isEmpty())
        return edit->text();
    return QStringLiteral("GGGG");
}

// Lends the picker a new row to write the chosen id into, reads the id back and throws the row
// away. The picker's return value is not used: the field's content decides, and an empty id clears
// both edits without calling the lookup.
void TFormReportRoot::Pick(bool (*picker)(const WindowServices&, Dataset*, const QString&), const QString& column, QLineEdit* code,
                           QLineEdit* name, const std::function<QString(const QString&)>& lookup)
{
    if (!ADOQuery1->isOpen())
        ADOQuery1->open();
    ADOQuery1->append();
    picker(services(), ADOQuery1, column);
    // The id is read before the cancel below, which discards the row. If the picker has already
    // ended the edit, the id counts as empty.
    const QString id = ADOQuery1->isEditing() ? ADOQuery1->fieldByName(column).asString() : QString();
    code->setText(id);
    name->setText(id.isEmpty() ? QString() : lookup(id));
    if (ADOQuery1->isEditing())
        ADOQuery1->cancel();
}

// Builds one placeholder per argument and binds the values by the same numbering: two arguments
// give SELECT * FROM proc(:p1, :p2) with p1 and p2 set. The procedure name becomes part of the SQL
// text, so it must be a name fixed in the code, while operator input belongs in the arguments.
void TFormReportRoot::OpenProc(const QString& proc, const QVariantList& args)
{
    QStringList marks;
    for (int i = 0; i < args.size(); ++i)
        marks << QStringLiteral(":p%1").arg(i + 1);
    DetailGrid->setEnabled(false);
    m_result->disableControls();
    // The destructor undoes both steps when the method is left, also when open throws. Without it
    // a failed query would leave the grid disabled and the dataset cut off from its controls.
    struct Restore
    {
        TFormReportRoot* w;
        ~Restore()
        {
            w->m_result->enableControls();
            w->DetailGrid->setEnabled(true);
        }
    } restore{this};
    // The previous result is closed before its statement is replaced, so the method can run again
    // for each query.
    if (m_result->isOpen())
        m_result->close();
    m_result->setSql(QStringLiteral("SELECT * FROM %1(%2)").arg(proc, marks.join(QStringLiteral(", "))));
    // Drops the values of the previous statement, which may have had more parameters than this
    // one.
    m_result->clearParams();
    for (int i = 0; i < args.size(); ++i)
        m_result->setParam(QStringLiteral("p%1").arg(i + 1), args.at(i));
    m_result->open();
}

// The keys of params are the placeholder names without the colon, and binding goes by name, so the
// map's sorted order does not matter. Unlike OpenProc, the grid stays enabled here.
void TFormReportRoot::OpenSql(const QString& sql, const QVariantMap& params)
{
    if (m_result->isOpen())
        m_result->close();
    m_result->setSql(sql);
    m_result->clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        m_result->setParam(it.key(), it.value());
    m_result->open();
}

// Two of the ways go through the bill engine and two through the dataset's summing functions. The
// closing return gives a default Decimal for a value outside the enum.
Decimal TFormReportRoot::sum(const FooterSum& s)
{
    switch (s.sum) {
    case Sum::Values: return SumFieldValues(*m_result, s.field);
    case Sum::TwoPlaces: return DBOperation1->SumField(m_result, s.field);
    case Sum::FourPlaces: return DBOperation1->SumFieldFourPlaces(m_result, s.field);
    case Sum::Rounded4: return SumFieldRounded4(*m_result, s.field);
    }
    return {};
}

// Call it after the result has been opened, since the totals are taken from the rows loaded at
// that moment. It replaces the whole footer, so sums must name each total the window wants to
// show.
void TFormReportRoot::WriteFooter(const QList<FooterSum>& sums)
{
    DetailGrid->clearFooters();
    DetailGrid->setFooterVisible(true);
    if (DetailGrid->showsField(QStringLiteral("Goodsname")))
        DetailGrid->setFooter(QStringLiteral("Goodsname"), TotalCaption());
    // A negative number of decimals means the field has none set yet; places set elsewhere are
    // kept. GenericLayout later picks the number format of a printed column by the same property.
    for (const FooterSum& s : sums) {
        // the column's cells show the places of its total
        if (Field* f = m_result->findField(s.field); f && f->decimals() < 0)
            f->setDecimals(s.decimals);
        // a column the settings removed gets no footer, and its variable prints empty
        QString text;
        if (DetailGrid->showsField(s.field)) {
            text = FooterText(sum(s), s.decimals);
            DetailGrid->setFooter(s.field, text);
        }
        // The variable is set even when the text is empty, so a total from an earlier query cannot
        // remain in the report after its column was removed.
        if (!s.variable.isEmpty())
            AcReport1.setVariable(s.variable, text);
    }
}

// The order matters: the filter variables must be set before GenericLayout lists them, and the
// template name before templateExists is asked. An existing template clears the fallback, so the
// generated layout of an earlier print is not left behind.
void TFormReportRoot::PreparePrint()
{
    SetFilterVariables();
    AcReport1.setTemplateName(m_setup.templateName);
    AcReport1.setDocumentName(m_setup.caption);
    AcReport1.setFallbackSource(AcReport1.templateExists() ? QString() : GenericLayout());
    SetPrintRows();
}

QList<QVariantMap> TFormReportRoot::PrintRows() const
{
    return datasetRows(*m_result);
}

// PrintRows is virtual and is called once, so both dataset names receive the same rows, with the
// same omissions if a window overrides it.
void TFormReportRoot::SetPrintRows()
{
    const QList<QVariantMap> rows = PrintRows();
    AcReport1.setDataset(m_setup.datasetName, rows);
    if (!m_setup.ownDatasetName.isEmpty())
        AcReport1.setDataset(m_setup.ownDatasetName, rows);
}

// Writes an HTML template, not finished pages: captions, filters and totals go in as escaped text,
// while the cells hold placeholders that the printer fills for each row.
QString TFormReportRoot::GenericLayout() const
{
    const auto esc = [](const QString& t) { return t.toHtmlEscaped(); };
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h2 align=\"center\">%1</h2>")
                       .arg(esc(m_setup.caption));
    // the filters as the print step set them
    QStringList filters;
    // WriteFooter stores totals among the same variables. Values that equal a footer text are left
    // out, so totals do not appear in the line of filters.
    const auto& vars = AcReport1.data().variables;
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        if (!it.value().isEmpty() && !DetailGrid->footers().values().contains(it.value()))
            filters << esc(it.key()) + QStringLiteral("：") + esc(it.value());
    if (!filters.isEmpty())
        html += QStringLiteral("<p>") + filters.join(QStringLiteral("　")) + QStringLiteral("</p>");

    // the shown columns in the grid's order, each with its group, as the grid's header shows them
    struct Column
    {
        QString field, title, group;
        const Field* f;
    };
    QList<Column> columns;
    const QHeaderView* header = DetailGrid->horizontalHeader();
    const auto* model = DetailGrid->datasetModel();
    // Walking the visual positions and translating them to logical columns keeps an order the user
    // has dragged the columns into. Hidden columns and those without a field are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (DetailGrid->isColumnHidden(c) || !model->fieldAt(c))
            continue;
        columns << Column{.field = DetailGrid->fieldOf(c), .title = model->headerData(c, Qt::Horizontal).toString(),
                          .group = model->groupOf(c), .f = model->fieldAt(c)};
    }
    const bool grouped = std::any_of(columns.cbegin(), columns.cend(), [](const Column& c) { return !c.group.isEmpty(); });

    // header: a group's caption over its run of columns, a column without a group over both rows
    QString head = QStringLiteral("<tr>");
    QString second;
    // Neighbours with the same group share one caption. For columns A, B, C, D with B and C in
    // group G, the first row holds A and D over two rows and G over two columns, and the second
    // row holds B and C. The run includes its own first column, so span is at least 1 and the loop
    // moves on.
    for (int i = 0; i < columns.size();) {
        const Column& c = columns[i];
        if (!grouped || c.group.isEmpty()) {
            head += QStringLiteral("<th%1>%2</th>").arg(grouped ? QStringLiteral(" rowspan=\"2\"") : QString(), esc(c.title));
            ++i;
            continue;
        }
        int span = 0;
        for (; i + span < columns.size() && columns[i + span].group == c.group; ++span)
            second += QStringLiteral("<th>%1</th>").arg(esc(columns[i + span].title));
        head += QStringLiteral("<th colspan=\"%1\">%2</th>").arg(span).arg(esc(c.group));
        i += span;
    }
    head += QStringLiteral("</tr>");
    if (grouped)
        head += QStringLiteral("<tr>") + second + QStringLiteral("</tr>");

    // rows: numbers right-aligned, with the places of the column's total
    QString cells;
    QStringList totals;
    bool anyTotal = false;
    for (const Column& c : columns) {
        const Field::Type type = c.f->type();
        const bool number = type == Field::Money || type == Field::Float || type == Field::Integer;
        // A numeric field AMOUNT with two places becomes {{#money}}{{AMOUNT}}{{/money}}, one with
        // three places goes into a weight section, and other numbers print as the bare
        // placeholder.
        QString value = QStringLiteral("{{%1}}").arg(c.field);
        if (number && c.f->decimals() == 2)
            value = QStringLiteral("{{#money}}%1{{/money}}").arg(value);
        else if (number && c.f->decimals() == 3)
            value = QStringLiteral("{{#weight}}%1{{/weight}}").arg(value);
        // no cell wraps: a shrunk page would squeeze a name column to two characters a line
        cells += number ? QStringLiteral("<td align=\"right\" style=\"white-space:nowrap\">%1</td>").arg(value)
                        : QStringLiteral("<td style=\"white-space:nowrap\">%1</td>").arg(value);
        const QString total = DetailGrid->footer(c.field);
        // A caption alone does not make a totals row; at least one real total is needed. That also
        // means there is at least one column, so looking at the first entry of totals below is
        // valid.
        anyTotal = anyTotal || (!total.isEmpty() && total != TotalCaption());
        totals << (total.isEmpty() || total == TotalCaption() ? QStringLiteral("<td>%1</td>").arg(esc(total.trimmed()))
                                                               : QStringLiteral("<td align=\"right\" style=\"white-space:nowrap\">%1</td>").arg(esc(total)));
    }
    // the totals row says what it is even when the goods-name column is not shown
    if (anyTotal && !DetailGrid->showsField(QStringLiteral("Goodsname")) && totals.constFirst() == QLatin1String("<td></td>"))
        totals.first() = QStringLiteral("<td>合计</td>");
    // the table takes the width of its columns, which the print fits to the page
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><thead>") + head
            + QStringLiteral("</thead><tbody>{{#%1}}<tr>").arg(m_setup.datasetName) + cells
            + QStringLiteral("</tr>{{/%1}}").arg(m_setup.datasetName);
    // Added after the row section has been closed, so the totals print once below the rows and are
    // not repeated with each of them.
    if (anyTotal)
        html += QStringLiteral("<tr>") + totals.join(QString()) + QStringLiteral("</tr>");
    html += QStringLiteral("</tbody></table>");
    return html + QStringLiteral("</body></html>");
}

// A window without a template has no print button, and the call then does nothing. A print guard
// stops the step with its message while the result is closed, so the operator queries first.
void TFormReportRoot::Print()
{
    if (!ToolButton8)
        return;
    requireRight({QStringLiteral("ToolButton8")});
    if (!m_setup.printGuard.isEmpty() && !m_result->isOpen()) {
        TAccessDialog::PlainBox(m_setup.printGuard);
        return;
    }
    PreparePrint();
    QString error;
    if (!AcReport1.preview(this, &error))
        TAccessDialog::ErrorBox(error);
}

// Prepares the report just as Print does, so the file and the preview carry the same content. The
// error pointer must not be null, because the guard branch writes through it.
bool TFormReportRoot::PrintToPdf(const QString& path, QString* error)
{
    if (!m_setup.printGuard.isEmpty() && !m_result->isOpen()) {
        *error = m_setup.printGuard;
        return false;
    }
    PreparePrint();
    return AcReport1.printToPdf(path, error);
}

void TFormReportRoot::PrintLayout()
{
    if (!ToolButton2)
        return;
    requireRight({QStringLiteral("ToolButton2")});
    // The designer gets the template name and the current rows. Filter variables and the fallback
    // source are not renewed here; PreparePrint does that when printing.
    AcReport1.setTemplateName(m_setup.templateName);
    SetPrintRows();
    QString error;
    if (!AcReport1.design(this, true, &error, [](const QString& q) { return TAccessDialog::AskYesNo(q); }))
        TAccessDialog::ErrorBox(error);
}

void TFormReportRoot::Export()
{
    requireRight({QStringLiteral("ToolButton3")});
    // The export is given the grid, not the result dataset, together with the file wording and
    // format from Setup.
    GridExportDialog::exportGrid(this, DetailGrid, m_setup.exportWord, m_setup.exportFormat,
                                 QString::fromUtf8(GridExport::SaveFilter));
}

void TFormReportRoot::ColumnSettings()
{
    if (!TBsetbillcol)
        return;
    requireRight({QStringLiteral("TBsetbillcol")});
    // a window kind without rows of its own lists its default columns, titled as the grid
    // titles them
    QList<GridColumn> designed = m_designed;
    // Works on a copy, so m_designed keeps its empty titles. A title is filled in from the field's
    // display label if the field exists; without a result or a matching field it stays empty.
    for (GridColumn& c : designed)
        if (c.title.isEmpty())
            if (const Field* f = m_result ? m_result->findField(c.field) : nullptr)
                c.title = f->displayLabel();
    // The defaults are seeded before the dialog opens, under the same key and program name that
    // DBOperation1 holds.
    SeedColumnSettings(DBOperation1->MasterTableName, DBOperation1->ProgName, designed, DBOperation1->connection());
    DBOperation1->ShowColumnSettings();
}

// Checks the button and the right, then leaves the choice of bill to DrillDown, so a window that
// overrides DrillDown keeps both checks.
void TFormReportRoot::OpenSourceBill()
{
    if (!ToolButton4)
        return;
    requireRight({QStringLiteral("ToolButton4")});
    DrillDown();
}

void TFormReportRoot::DrillDown()
{
    // a closed result raises the dataset's error, which reaches the error box
    if (!m_result->isOpen())
        throw DatasetError(QStringLiteral("%1: 数据集没有打开").arg(m_result->objectName()));
    const QString billId = m_result->fieldByName(QStringLiteral("BILLID")).asString();
    // rows naming their master table (the money ledgers) open by it: the numeric types of
    // receipts and freight payments share a code
    if (const Field* table = m_result->findField(QStringLiteral("BILLTABLE"))) {
        // An empty id opens nothing. The return below applies in either case, so rows with a
        // BILLTABLE field need no BILLTYPE.
        if (!billId.isEmpty())
            OpenBillOfTable(table->asString(), billId);
        return;
    }
    // Reached only by results without a BILLTABLE field, which therefore must carry BILLTYPE as
    // well as BILLID, whether or not the grid shows them.
    const int billType = m_result->fieldByName(QStringLiteral("BILLTYPE")).asInteger();
    OpenBillByType(billType, billId);
}
