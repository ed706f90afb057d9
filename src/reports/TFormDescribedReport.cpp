/*
 * Builds a report window from one descriptor row: two static tables supply the defaults for
 * filters and ledger parties, and the constructor turns the row into filter controls, a dataset,
 * grid columns and, where asked for, a tree. The controls are kept in m_controls, which value(),
 * ticked(), Statement() and SetFilterVariables() read back by filter kind. Query() first sets the
 * print variables, refuses a party ledger with no party picked, then has Statement() collect the
 * conditions and bound values and opens either a server function or a SELECT. Once the data is
 * open it sets decimals, writes the footer and fills the tree. Descriptor rows are held by
 * reference throughout, so they must outlive the factory entries and the windows made from them.
 */
#include "reports/TFormDescribedReport.h"

#include "foundation/ServerPeriods.h"
#include "foundation/WindowFactory.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/Reconnect.h"
#include "data/SilentAbort.h"
#include "foundation/FigurePlaces.h"
#include "foundation/Pickers.h"
#include "foundation/LineFills.h"
#include "foundation/LookupCache.h"
#include "foundation/TSystemInfo.h"
#include "data/TAccessDialog.h"
#include "reports/ReportTreeList.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>

using namespace Reports;

namespace {
// A null descriptor text becomes a null QString, so optional fields can be passed on without a
// test. The literals hold Chinese text, hence the UTF-8 decoding.
QString u(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The carrier list writes the carrier's car number too; the report keeps only the id.
bool pickCarrier(const WindowServices& services, Dataset* ds, const QString& column)
{
    // SelectTransportUnit takes a fourth argument, so this wrapper gives it the three-argument
    // shape that the picker pointers in kKinds and kParties need.
    return SelectTransportUnit(services, ds, column, QStringLiteral("GOODSID"));
}

// The row's pieces as packs and rest ("3箱4件"), by the pack its goods come in: the source
// answers the pieces (UNITQTY), the pieces a pack (RATE1) and the pack's and the piece's units.
void CalcAuxQuantity(Dataset& ds)
{
    const auto text = [&ds](const char* f) { return ds.fieldByName(f).asString(); };
    // Runs as the calc function of FuZhuQTY and writes that field alone. The query has to return
    // UNITQTY, RATE1, UNIT1 and UNIT for it to work from.
    ds.fieldByName("FuZhuQTY").setValue(LineFills::AuxQuantityText(ds.fieldByName("UNITQTY").asDecimal(),
                                                                   ds.fieldByName("RATE1").asDecimal(), text("UNIT1"),
                                                                   text("UNIT")));
}

// What each filter kind brings when its descriptor row does not say otherwise.
struct Kind
{
    // The key kindOf() searches by.
    Filter kind;
    const char* caption;
    // Null for kinds that compare no single column: the flags, whose condition is complete in
    // itself, and the kinds that only feed function parameters.
    const char* column;
    // Print variable that receives the picked name or typed text; null where the kind prints none.
    // A spec's own variable goes before it.
    const char* variable;
    // Object names are defaults and several kinds share them: Client and Vendor both use
    // CheckBox4, Edit4, Edit8 and Button5. A descriptor that shows two such kinds together has to
    // name the controls in its specs if they are to differ.
    const char* box;
    const char* code;
    // Also decides the layout in addFilter(): with a name the id edit is hidden behind a picked
    // name, without one the user types into the code edit.
    const char* name;    // nullptr: a typed filter
    const char* button;
    bool (*picker)(const WindowServices&, Dataset*, const QString&);
    QString (LookupCache::*lookup)(const QString&);
    // Null means the filter adds nothing to a WHERE clause and its value can only reach a server
    // function through param().
    const char* condition;  // %1 the column, %2 the placeholder
};

// Static storage matters here: the picker buttons' handlers keep references to these rows for as
// long as their windows live. The goods filters share kv_goods_matching and differ in which of its
// four arguments gets the value, the other three being NULL.
const Kind kKinds[] = {
    {.kind = Filter::Store, .caption = "仓  库", .column = "STOREID", .variable = "仓库", .box = "CheckBox2",
     .code = "Edit2", .name = "Edit6", .button = "Button3", .picker = &SelectStore, .lookup = &LookupCache::GetStoreName,
     .condition = "%1 = %2"},
    {.kind = Filter::OutStore, .caption = "调出仓库", .column = "OUTSTOREID", .variable = "调出仓库", .box = "CheckBox2",
     .code = "Edit2", .name = "Edit6", .button = "Button3", .picker = &SelectStore, .lookup = &LookupCache::GetStoreName,
     .condition = "%1 = %2"},
    {.kind = Filter::InStore, .caption = "调入仓库", .column = "INSTOREID", .variable = "调入仓库", .box = "CheckBox4",
     .code = "Edit4", .name = "Edit8", .button = "Button5", .picker = &SelectStore, .lookup = &LookupCache::GetStoreName,
     .condition = "%1 = %2"},
    {.kind = Filter::Client, .caption = "客 户", .column = "NEWCLIENTID", .variable = "客户", .box = "CheckBox4",
     .code = "Edit4", .name = "Edit8", .button = "Button5", .picker = &SelectClientForReport,
     .lookup = &LookupCache::GetClientName, .condition = "%1 = %2"},
    {.kind = Filter::Vendor, .caption = "供应商", .column = "VENDORID", .variable = "供应商", .box = "CheckBox4",
     .code = "Edit4", .name = "Edit8", .button = "Button5", .picker = &SelectVendor, .lookup = &LookupCache::GetVendorName,
     .condition = "%1 = %2"},
    {.kind = Filter::Employee, .caption = "业务员", .column = "EMPID", .variable = "业务员", .box = "CheckBox1",
     .code = "Edit1", .name = "Edit3", .button = "Button1", .picker = &SelectSalesman,
     .lookup = &LookupCache::GetEmployeeName, .condition = "%1 = %2"},
    {.kind = Filter::Department, .caption = "部  门", .column = "BUMENID", .variable = "部门", .box = "CheckBoxBUMEN",
     .code = "EditBUMENID", .name = "EditBUMENNAME", .button = "ButtonBUMEN", .picker = &SelectDepartment,
     .lookup = &LookupCache::GetDepartmentName, .condition = "%1 = %2"},
    {.kind = Filter::GoodsCode, .caption = "钢材编号", .column = "GOODSID", .variable = "钢材编码",
     .box = "CheckBoxGOODSCODE", .code = "EditGOODSCODE", .name = nullptr, .button = nullptr, .picker = nullptr,
     .lookup = nullptr, .condition = "%1 IN (SELECT m.goodsid FROM kv_goods_matching(%2, NULL, NULL, NULL) m)"},
    {.kind = Filter::GoodsName, .caption = "货品名称", .column = "GOODSID", .variable = "货品名称",
     .box = "CheckBoxGOODSNAME", .code = "EditGOODSNAME", .name = nullptr, .button = nullptr, .picker = nullptr,
     .lookup = nullptr, .condition = "%1 IN (SELECT m.goodsid FROM kv_goods_matching(NULL, NULL, NULL, %2) m)"},
    {.kind = Filter::GoodsType, .caption = "钢材类别", .column = "GOODSID", .variable = "钢材类别",
     .box = "CheckBoxGOODSTYPE", .code = "EditGOODSTYPECODE", .name = "EditGOODSTYPENAME", .button = "Button4",
     .picker = &SelectGoodsType, .lookup = &LookupCache::GetGoodsTypeOrTariffName,
     .condition = "%1 IN (SELECT m.goodsid FROM kv_goods_matching(NULL, %2, NULL, NULL) m)"},
    {.kind = Filter::Material, .caption = "钢材材质", .column = "GOODSID", .variable = "钢材材质", .box = "CheckBoxGCCZ",
     .code = "EditGCCZ", .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr,
     .condition = "%1 IN (SELECT m.goodsid FROM kv_goods_matching(NULL, NULL, %2, NULL) m)"},
    {.kind = Filter::ReceiptType, .caption = "入库类别", .column = "CLIENTID", .variable = nullptr,
     .box = "CheckBoxchukutype", .code = nullptr, .name = nullptr, .button = nullptr, .picker = nullptr,
     .lookup = nullptr, .condition = "%1 IN (SELECT t.rukutypeid FROM rukutype t WHERE t.name = %2)"},
    {.kind = Filter::OutboundType, .caption = "出库类别", .column = "CLIENTID", .variable = nullptr,
     .box = "CheckBoxchukutype", .code = nullptr, .name = nullptr, .button = nullptr, .picker = nullptr,
     .lookup = nullptr, .condition = "%1 IN (SELECT t.chukutypeid FROM chukutype t WHERE t.name = %2)"},
    {.kind = Filter::HideDone, .caption = "不显示订单已经完成的", .column = nullptr, .variable = nullptr,
     .box = "CheckBoxFlag", .code = nullptr, .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr,
     .condition = "UNITQTY <> WCUNITQTY"},
    {.kind = Filter::HideStopped, .caption = "不显示终止执行的订单", .column = nullptr, .variable = nullptr,
     .box = "CheckBoxSFLAG", .code = nullptr, .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr,
     .condition = "SFLAG <> 1"},
    {.kind = Filter::Transfers, .caption = "含同价调拨", .column = nullptr, .variable = nullptr, .box = "CheckBox2",
     .code = nullptr, .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr, .condition = nullptr},
    {.kind = Filter::AreaCode, .caption = "区域编码", .column = nullptr, .variable = "区域编码", .box = "CheckBox3",
     .code = "Edit7", .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr, .condition = nullptr},
    {.kind = Filter::PartyCode, .caption = "客户编码", .column = nullptr, .variable = "客户编码", .box = "CheckBox1",
     .code = "Edit1", .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr, .condition = nullptr},
    {.kind = Filter::PartyName, .caption = "客户名称", .column = nullptr, .variable = "客户名称", .box = "CheckBox4",
     .code = "Edit2", .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr, .condition = nullptr},
    {.kind = Filter::ShowZero, .caption = "显示期末结存为0的", .column = nullptr, .variable = nullptr, .box = "CheckBox2",
     .code = nullptr, .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr, .condition = nullptr},
    {.kind = Filter::InvoiceState, .caption = nullptr, .column = "KPFLAG", .variable = nullptr, .box = "RadioGroup1",
     .code = nullptr, .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr, .condition = "%1 = %2"},
    {.kind = Filter::InvoiceDates, .caption = "发票日期", .column = "INVOICEDATE", .variable = nullptr, .box = "CheckBox1",
     .code = nullptr, .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr,
     .condition = "%1 >= %2 AND %1 <= %3"},
    {.kind = Filter::Carrier, .caption = "运输单位", .column = "YUNSHUDWID", .variable = "运输单位", .box = "CheckBox2",
     .code = "Edit2", .name = "Edit6", .button = "Button3", .picker = &pickCarrier,
     .lookup = &LookupCache::GetTransportUnitName, .condition = "%1 = %2"},
    {.kind = Filter::Shelf, .caption = nullptr, .column = "HUOJIAID", .variable = nullptr, .box = nullptr,
     .code = nullptr, .name = nullptr, .button = nullptr, .picker = nullptr, .lookup = nullptr,
     .condition = "%1 IN (SELECT h.huojiaid FROM huojia h WHERE kv_text_has(h.code, %2))"},
};

// What a ledger's party brings: its label, picker, name lookup and the refusal without one.
struct PartyKind
{
    Ledger ledger;
    const char* label;
    // Shown by Query() when the party's id is still blank.
    const char* refusal;
    bool (*picker)(const WindowServices&, Dataset*, const QString&);
    QString (LookupCache::*lookup)(const QString&);
};

// Only ledgers kept per party have a row. The bank ledger has none and gets an account list in the
// constructor instead.
const PartyKind kParties[] = {
    {.ledger = Ledger::Client, .label = "客户名称", .refusal = "请选择客户", .picker = &SelectClient,
     .lookup = &LookupCache::GetClientName},
    {.ledger = Ledger::Vendor, .label = "供应商", .refusal = "请选择供应商", .picker = &SelectVendor,
     .lookup = &LookupCache::GetVendorName},
    {.ledger = Ledger::Carrier, .label = "运输单位", .refusal = "请选择运输单位", .picker = &pickCarrier,
     .lookup = &LookupCache::GetTransportUnitName},
};

// Null tells the constructor that the ledger has no party to pick. Query() can use the result
// without a test because m_partyId is created only where a row was found.
const PartyKind* partyOf(Ledger l)
{
    for (const PartyKind& p : kParties)
        if (p.ledger == l)
            return &p;
    return nullptr;
}

// A kind without a row falls back to the first one, Store, so a new Filter value needs its own row
// or it would show and filter as a warehouse.
const Kind& kindOf(Filter f)
{
    for (const Kind& k : kKinds)
        if (k.kind == f)
            return k;
    return kKinds[0];
}

// Flags are a bare check box with no edit, so value() yields null for them even when ticked.
// Statement() therefore has to handle them apart, and param() reads them through ticked().
bool isFlag(Filter f)
{
    return f == Filter::HideDone || f == Filter::HideStopped || f == Filter::Transfers || f == Filter::ShowZero;
}
// Choices pick a type name from a combo box; their condition turns the name into type ids with a
// subquery.
bool isChoice(Filter f) { return f == Filter::ReceiptType || f == Filter::OutboundType; }

// Starts at today. The quoted parts of the format are literal text, so 5 March 2024 shows as
// 2024年3月5日.
QDateTimeEdit* invoiceDatePicker(QWidget* parent, const char* name)
{
    auto* d = new QDateTimeEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    d->setCalendarPopup(true);
    return d;
}

// Translates the descriptor into the base form's setup. Without a template name of its own a
// report uses its window name, and the date caption depends on whether the user can switch the
// range off.
TFormReportRoot::Setup setupOf(const ReportDescriptor& d)
{
    return {.caption = u(d.caption),
            .queryCaption = u(d.queryCaption),
            .settingsKey = u(d.settingsKey),
            .applyColumnSettings = d.applySettings,
            .templateName = d.templateName ? u(d.templateName) : u(d.window),
            .datasetName = u(d.datasetName),
            .exportWord = u(d.exportWord),
            .exportFormat = d.html ? GridExportDialog::Format::Html : GridExportDialog::Format::Sylk,
            .printGuard = u(d.printGuard),
            .drillDown = d.drill == Drill::Button,
            .dateRange = true,
            .dateCaption = d.dateBox ? QStringLiteral("制单日期") : QStringLiteral("起止日期")};
}

// Any value not listed, including None, maps to AllStoresFirst; the constructor does not call this
// for None.
TFormReportRoot::StoreList storeListOf(Stores s)
{
    switch (s) {
    case Stores::AllFirstLocked: return TFormReportRoot::StoreList::AllStoresFirstLocked;
    case Stores::PerStoreCosting: return TFormReportRoot::StoreList::PerStoreCosting;
    default: return TFormReportRoot::StoreList::AllStoresFirst;
    }
}
} // namespace

// m_d is a reference, not a copy, so the descriptor row must live at least as long as the window.
TFormDescribedReport::TFormDescribedReport(const ReportDescriptor& d, const WindowArgs& args, QWidget* parent)
    : TFormReportRoot(setupOf(d), args, parent), m_d(d)
{
    setObjectName(u(d.window));
    // Statement(), param() and SetFilterVariables() all test CheckBox20, so ticking it before
    // hiding it applies the range without a special case in any of them.
    if (!d.dateBox) {
        // the range always applies: the box stays ticked and hidden
        CheckBox20->setChecked(true);
        CheckBox20->hide();
    }
    // Row 0 is filled from column 3 on with the store list, then the party or the accounts, then
    // the costing method. The descriptor's filters start in row 1.
    int column = 3;
    if (d.stores != Stores::None) {
        filterLayout()->addWidget(new QLabel(QStringLiteral("仓库"), Panel1), 0, column++);
        addStoreList(storeListOf(d.stores), 0, column++);
    }
    if (const PartyKind* p = partyOf(d.ledger)) {
        filterLayout()->addWidget(new QLabel(u(p->label), Panel1), 0, column++);
        // The id and the name share one grid cell: column moves on only after the name is added.
        // The id edit is the hidden one.
        m_partyId = addEdit("Edit2", 0, column, false);
        m_partyName = addEdit("Edit8", 0, column++);
        // Disabled so that the name changes only through the picker and keeps matching the hidden
        // id.
        m_partyName->setEnabled(false);
        QToolButton* button = addPicker("Button5", 0, column++);
        // p is captured by value and points into the static kParties, so it stays valid after the
        // constructor ends. The lookup is a pointer to a LookupCache member, and an empty name
        // results when there is no cache.
        connect(button, &QToolButton::clicked, this, [this, p] {
            runGuarded([this, p] {
                Pick(p->picker, QStringLiteral("VENDORID"), m_partyId, m_partyName,
                     [this, p](const QString& id) { return lookups() ? (lookups()->*p->lookup)(id) : QString(); });
            });
        });
    } else if (d.ledger == Ledger::Bank) {
        // one item per account: id, four blanks, name; the id travels whole in the item's data
        filterLayout()->addWidget(new QLabel(QStringLiteral("帐户名称"), Panel1), 0, column++);
        m_accounts = new QComboBox(Panel1);
        m_accounts->setObjectName(QStringLiteral("ComboBox1"));
        QSqlQuery q(Reconnect::connection());
        // Code sets the order and bankid breaks ties, so accounts with equal codes keep a steady
        // place in the list.
        q.exec(QStringLiteral("SELECT bankid, bankname FROM bank ORDER BY code, bankid"));
        while (q.next())
            m_accounts->addItem(q.value(0).toString() + QStringLiteral("    ") + q.value(1).toString(), q.value(0));
        filterLayout()->addWidget(m_accounts, 0, column++);
    }
    if (d.costing) {
        filterLayout()->addWidget(new QLabel(QStringLiteral("成本价核算方式"), Panel1), 0, column++);
        ComboBox2 = new QComboBox(Panel1);
        ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
        // param() takes the method from the first character of the item, not from its index: the
        // third item yields 3, not 2. Each item therefore has to begin with its one-digit number.
        ComboBox2->addItems({QStringLiteral("0   全部核算方式"), QStringLiteral("1   移动加权法"),
                             QStringLiteral("3   全月一次加权平均法")});
        filterLayout()->addWidget(ComboBox2, 0, column++);
    }
    int row = 1;
    column = 0;
    for (const FilterSpec& f : d.filters) {
        // The wrap is tested before a filter is added, so no filter is split over two rows. Four
        // picked filters of three cells each fill columns 0 to 11 and the fifth starts a new row;
        // a filter that starts at column 11 simply runs past 12.
        if (column >= 12) {
            ++row;
            column = 0;
        }
        // column goes in by reference and comes back moved on by the number of cells the filter
        // took.
        addFilter(f, row, column);
    }
    if (!d.orderChoices.empty()) {
        auto* frame = new QFrame(Panel1);
        frame->setObjectName(QStringLiteral("RadioGroup1"));
        auto* l = new QHBoxLayout(frame);
        // Button ids run from 0 in the order of orderChoices, because Statement() uses the checked
        // id as an index into that list.
        RadioGroup1 = new QButtonGroup(this);
        int i = 0;
        for (const OrderChoice& c : d.orderChoices) {
            auto* b = new QRadioButton(u(c.caption), frame);
            b->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
            RadioGroup1->addButton(b, i++);
            l->addWidget(b);
        }
        // One choice is checked from the start, so a window with order choices sorts by its first
        // until the user picks another.
        RadioGroup1->button(0)->setChecked(true);
        filterLayout()->addWidget(frame, row + 1, 0, 1, 6);
    }

    m_data = new Dataset(this);
    m_data->setObjectName(d.function ? QStringLiteral("ADOStoredProc1") : QStringLiteral("AQrySum"));
    // The field is added only where the report has such a column, since its calculation reads
    // quantity, rate and unit fields that other reports need not return. The name is compared
    // without regard to case.
    for (const Column& c : d.columns)
        if (qstricmp(c.field, "FuZhuQTY") == 0)
            m_data->addCalcField(QStringLiteral("FuZhuQTY"), Field::String, &CalcAuxQuantity);
    QList<GridColumn> columns;
    for (const Column& c : d.columns)
        columns << GridColumn{u(c.field), u(c.title), c.width, u(c.group)};
    // Comes after the calc field is added, so the dataset already knows FuZhuQTY when the columns
    // are attached.
    setResult(m_data, columns);
    if (d.tree) {
        // the rows as a tree; the grid stays hidden and serves the export
        m_tree = new ReportTreeList(this);
        // Puts the tree at the grid's own place with stretch 1. This relies on the form's top
        // layout being a box layout that holds DetailGrid directly.
        static_cast<QBoxLayout*>(layout())->insertWidget(layout()->indexOf(DetailGrid), m_tree, 1);
        DetailGrid->setObjectName(QStringLiteral("wwDBGrid1"));
        DetailGrid->hide();
        DetailGrid->footerBar()->hide();
    }
}

// Creates one filter's controls and records them in m_controls in descriptor order, the order in
// which Statement() adds conditions. InvoiceState and Shelf return early and have no check box, so
// code that reads c.box must deal with null for those two.
void TFormDescribedReport::addFilter(const FilterSpec& spec, int row, int& column)
{
    const Kind& k = kindOf(spec.kind);
    Controls c{.spec = spec};
    // A name or caption in the spec wins over the kind's default.
    auto name = [](const char* own, const char* fallback) { return own ? own : fallback; };
    if (spec.kind == Filter::InvoiceState) {
        // three choices in a row; the first lists every bill
        auto* frame = new QFrame(Panel1);
        frame->setObjectName(QString::fromLatin1(k.box));
        auto* l = new QHBoxLayout(frame);
        c.radio = new QButtonGroup(this);
        int i = 0;
        for (const char* item : {"全部", "已开发票", "未开发票"}) {
            auto* b = new QRadioButton(u(item), frame);
            b->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
            // The ids 0, 1 and 2 follow the order of the texts above, and value() translates them;
            // changing the order means changing it there too.
            c.radio->addButton(b, i++);
            l->addWidget(b);
        }
        c.radio->button(0)->setChecked(true);
        filterLayout()->addWidget(frame, row, column, 1, 3);
        column += 3;
        m_controls.push_back(c);
        return;
    }
    if (spec.kind == Filter::Shelf) {
        // The order is fixed: value() hands the five edits to ShelfCode() by index as row, column,
        // layer, zone and number. Edit and label pairs take ten cells in all.
        for (auto [edit, word] : {std::pair{"EditH", "行"}, std::pair{"EditL", "列"}, std::pair{"EditC", "层"},
                                  std::pair{"EditQ", "区"}, std::pair{"EditHao", "号"}}) {
            c.shelf << addEdit(edit, row, column++);
            filterLayout()->addWidget(new QLabel(u(word), Panel1), row, column++);
        }
        m_controls.push_back(c);
        return;
    }
    c.box = addCheck(name(spec.box, k.box), u(name(spec.caption, k.caption)), row, column++);
    if (spec.kind == Filter::InvoiceDates) {
        c.from = invoiceDatePicker(Panel1, "DateTimePicker1");
        c.to = invoiceDatePicker(Panel1, "DateTimePicker2");
        filterLayout()->addWidget(c.from, row, column++);
        filterLayout()->addWidget(c.to, row, column++);
    } else if (isFlag(spec.kind)) {
        // HideDone, HideStopped and Transfers start ticked; ShowZero starts clear.
        c.box->setChecked(spec.kind != Filter::ShowZero);
    } else if (isChoice(spec.kind)) {
        c.choice = new QComboBox(Panel1);
        c.choice->setObjectName(QStringLiteral("wwDBLookupCombo3"));
        QSqlQuery q(Reconnect::connection());
        q.exec(spec.kind == Filter::ReceiptType ? QStringLiteral("SELECT name FROM rukutype ORDER BY code")
                                                : QStringLiteral("SELECT name FROM chukutype ORDER BY code"));
        // The blank first item is the one selected at the start, so no type is preselected for the
        // user.
        c.choice->addItem(QString());
        while (q.next())
            c.choice->addItem(q.value(0).toString());
        filterLayout()->addWidget(c.choice, row, column++);
    } else if (!k.name) {
        c.code = addEdit(name(spec.code, k.code), row, column++);
    } else {
        // The hidden id edit goes into the cell of the name edit, so column is not advanced here.
        // value() reads the id, while the print variable takes the name.
        c.code = addEdit(name(spec.code, k.code), row, column, false);
        c.name = addEdit(name(spec.name, k.name), row, column++);
        c.name->setEnabled(false);
        QToolButton* button = addPicker(name(spec.button, k.button), row, column++);
        // The handler captures the edits themselves rather than c, which is a local copied into
        // m_controls and gone when this method returns.
        QLineEdit* code = c.code;
        QLineEdit* shown = c.name;
        connect(button, &QToolButton::clicked, this, [this, &k, code, shown] {
            runGuarded([this, &k, code, shown] {
                Pick(k.picker, QStringLiteral("VENDORID"), code, shown,
                     [this, &k](const QString& id) { return lookups() ? (lookups()->*k.lookup)(id) : QString(); });
            });
        });
    }
    m_controls.push_back(c);
}

// Returns the first match, and value() and ticked() go through here, so a descriptor should list a
// kind once: a second entry would be read with the first one's controls. Null means the window
// does not have the filter.
const TFormDescribedReport::Controls* TFormDescribedReport::controls(Filter kind) const
{
    for (const Controls& c : m_controls)
        if (c.spec.kind == kind)
            return &c;
    return nullptr;
}

// False also when the filter is absent or has no box, so a function parameter can be asked for
// whether or not the window shows its flag.
bool TFormDescribedReport::ticked(Filter kind) const
{
    const Controls* c = controls(kind);
    return c && c->box && c->box->isChecked();
}

// Null is the sign for no restriction. The radio and shelf cases have to come first, because they
// have no check box and the later test reads c->box.
QVariant TFormDescribedReport::value(Filter kind) const
{
    const Controls* c = controls(kind);
    if (c && c->radio) {
        // 已开发票 keeps issued invoices, 未开发票 the others, 全部 every bill
        const int choice = c->radio->checkedId();
        return choice == 1 ? QVariant(1) : choice == 2 ? QVariant(0) : QVariant();
    }
    if (c && !c->shelf.isEmpty()) {
        const QString code = ShelfCode(c->shelf[0]->text(), c->shelf[1]->text(), c->shelf[2]->text(),
                                       c->shelf[3]->text(), c->shelf[4]->text());
        // ShelfCode() answers GGGG when all five edits are blank, which here means no shelf
        // filter.
        return code == QLatin1String("GGGG") ? QVariant() : QVariant(code);
    }
    if (!c || !c->box->isChecked())
        return {};
    if (c->choice)
        return c->choice->currentText();  // compared even when nothing is chosen
    // Trimming serves the blank test only; the text itself is returned as typed, outer blanks
    // included.
    if (!c->code || c->code->text().trimmed().isEmpty())
        return {};
    return c->code->text();
}

// Works out one argument of a server function from the controls. Filters that are absent, unticked
// or blank pass GGGG, whereas Statement() leaves their condition out.
QVariant TFormDescribedReport::param(Param p) const
{
    const auto text = [this](Filter f) {
        const QVariant v = value(f);
        return v.isNull() ? QVariant(QStringLiteral("GGGG")) : v;
    };
    const bool dates = CheckBox20->isChecked();
    switch (p) {
    // With the range switched off the argument is still sent, as a null that carries the date
    // type. FromText and ToText below give the pickers' dates whether or not the box is ticked.
    case Param::From: return dates ? QVariant(DateTimePicker21->date()) : QVariant(QMetaType::fromType<QDate>());
    case Param::To: return dates ? QVariant(DateTimePicker22->date()) : QVariant(QMetaType::fromType<QDate>());
    case Param::FromText: return DateTimePicker21->date().toString(QStringLiteral("yyyy-MM-dd"));
    case Param::ToText: return DateTimePicker22->date().toString(QStringLiteral("yyyy-MM-dd"));
    case Param::StoreCode: {
        // "0000" all stores; the single item "全部仓库" (stores not costed apart) passes "全部"
        const QString code = StoreCode();
        // A store code of 01 passes unchanged, an empty one becomes 0000, and one that begins with
        // 全部 is cut down to 全部.
        return code.isEmpty() ? QStringLiteral("0000") : code.startsWith(QStringLiteral("全部")) ? QStringLiteral("全部") : code;
    }
    case Param::Period: return StockPeriodNow();
    case Param::Costing: return ComboBox2 ? ComboBox2->currentText().left(1).toInt() : 0;
    // A transfer report's outgoing warehouse stands in for the store when the window has that
    // filter.
    case Param::Store: return controls(Filter::OutStore) ? text(Filter::OutStore) : text(Filter::Store);
    case Param::Client: return text(Filter::Client);
    case Param::Vendor: return text(Filter::Vendor);
    case Param::Employee: return text(Filter::Employee);
    case Param::Department: return text(Filter::Department);
    case Param::GoodsCode: return text(Filter::GoodsCode);
    case Param::GoodsType: return text(Filter::GoodsType);
    case Param::Material: return text(Filter::Material);
    case Param::GoodsName: return text(Filter::GoodsName);
    case Param::HideDone: return ticked(Filter::HideDone) ? 1 : 0;
    case Param::HideStopped: return ticked(Filter::HideStopped) ? 1 : 0;
    case Param::Transfers: return ticked(Filter::Transfers) ? 1 : 0;
    case Param::AreaCode: return text(Filter::AreaCode);
    case Param::PartyCode: return text(Filter::PartyCode);
    case Param::PartyName: return text(Filter::PartyName);
    // Reversed compared with the other flags: ticked, to show zero balances, passes 0, and
    // unticked or absent passes 1.
    case Param::ZeroFlag: return ticked(Filter::ShowZero) ? 0 : 1;
    case Param::Party:
        // The account's id comes from the item's data, because the item's text also holds the
        // name.
        if (m_accounts)
            return m_accounts->currentData().toString();
        return m_partyId ? m_partyId->text() : QString();
    }
    return {};
}

// Builds the SQL and fills params with the values to bind; user input goes into params and never
// into the text. It reads the controls without changing them, so it can be called without running
// the query.
QString TFormDescribedReport::Statement(QVariantMap* params) const
{
    if (m_d.function) {
        QStringList marks;
        for (size_t i = 0; i < m_d.params.size(); ++i) {
            marks << QStringLiteral(":p%1").arg(i + 1);
            // Query() finds the values again by these names, so both loops must number them alike
            // from 1. Two parameters give a call ending in (:p1, :p2).
            params->insert(QStringLiteral("p%1").arg(i + 1), param(m_d.params[i]));
        }
        return QStringLiteral("SELECT * FROM %1(%2)").arg(u(m_d.function), marks.join(QStringLiteral(", ")));
    }
    // The fixed 1 = 1 keeps the WHERE clause valid when the report has no head condition and no
    // filter is set.
    QStringList where{m_d.head ? u(m_d.head) : QStringLiteral("1 = 1")};
    if (CheckBox20->isChecked()) {
        where << QStringLiteral("BILLDATE >= :d1 AND BILLDATE <= :d2");
        params->insert(QStringLiteral("d1"), DateTimePicker21->date());
        params->insert(QStringLiteral("d2"), DateTimePicker22->date());
    }
    // Runs on across filters so that each mark is unique, even where one filter takes two.
    int n = 0;
    for (const Controls& c : m_controls) {
        const Kind& k = kindOf(c.spec.kind);
        if (!k.condition)
            continue;
        // Must come before the call of value(), which would return null for a flag and drop its
        // condition.
        if (isFlag(c.spec.kind)) {
            if (c.box->isChecked())
                where << u(k.condition);
            continue;
        }
        if (c.from) {
            if (c.box->isChecked()) {
                // As the first filter in use this gives INVOICEDATE >= :f1 AND INVOICEDATE <= :f2,
                // with both end days included, and the next filter continues at f3.
                const QString a = QStringLiteral("f%1").arg(++n), b = QStringLiteral("f%1").arg(++n);
                params->insert(a, c.from->date());
                params->insert(b, c.to->date());
                where << u(k.condition).arg(u(k.column), QLatin1Char(':') + a, QLatin1Char(':') + b);
            }
            continue;
        }
        const QVariant v = value(c.spec.kind);
        if (v.isNull())
            continue;
        // The mark takes the place of %2 and the spec's column, or else the kind's, that of %1. A
        // ticked store filter that comes first gives STOREID = :f1, and a goods code after it
        // binds :f2 inside its subquery.
        const QString mark = QStringLiteral("f%1").arg(++n);
        params->insert(mark, v);
        where << u(k.condition).arg(c.spec.column ? u(c.spec.column) : u(k.column), QLatin1Char(':') + mark);
    }
    // The three texts are filled in by one arg() call, so a percent sign inside one of them is not
    // taken for a placeholder.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(u(m_d.select), u(m_d.view), where.join(QStringLiteral(" AND ")));
    if (m_d.groupBy)
        sql += QStringLiteral(" GROUP BY ") + u(m_d.groupBy);
    const char* order = m_d.orderBy;
    // The checked choice replaces the descriptor's default order entirely; the two are not
    // combined.
    if (RadioGroup1 && RadioGroup1->checkedId() >= 0)
        order = m_d.orderChoices[RadioGroup1->checkedId()].orderBy;
    if (order)
        sql += QStringLiteral(" ORDER BY ") + u(order);
    return sql;
}

// Variables are cleared before they are set because the report object keeps its values between
// runs; otherwise an unticked filter would still print its earlier text.
void TFormDescribedReport::SetFilterVariables()
{
    // empty first, then each ticked filter's name or typed text
    AcReport1.setVariable(u(m_d.fromVariable), QString());
    AcReport1.setVariable(QStringLiteral("截止日期"), QString());
    if (CheckBox20->isChecked()) {
        AcReport1.setVariable(u(m_d.fromVariable), DateTimePicker21->date().toString(QStringLiteral("yyyy-MM-dd")));
        AcReport1.setVariable(QStringLiteral("截止日期"), DateTimePicker22->date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    if (ComboBox1)
        AcReport1.setVariable(QStringLiteral("仓库"), ComboBox1->currentText());
    if (ComboBox2)
        AcReport1.setVariable(QStringLiteral("成本价核算方式"), ComboBox2->currentText());
    if (m_partyName)  // the party's name under this name for clients, vendors and carriers alike
        AcReport1.setVariable(QStringLiteral("客户名称"), m_partyName->text());
    if (m_accounts)
        AcReport1.setVariable(QStringLiteral("帐户名称"), m_accounts->currentText());
    for (const Controls& c : m_controls) {
        const Kind& k = kindOf(c.spec.kind);
        if (c.spec.kind == Filter::Transfers)
            AcReport1.setVariable(u(k.caption), c.box->isChecked() ? QStringLiteral("√") : QString());
        const char* variable = c.spec.variable ? c.spec.variable : k.variable;
        // Outside the query step a spec may direct the text to a different variable,
        // printVariable.
        if (!m_querying && c.spec.printVariable)
            variable = c.spec.printVariable;
        // Leaves out the kinds that print nothing and those without a check box, namely the
        // invoice state and the shelf.
        if (!variable || !c.box)
            continue;
        AcReport1.setVariable(u(variable), QString());
        // The picked name is preferred, then the typed code; a filter with neither sets an empty
        // text.
        if (c.box->isChecked())
            AcReport1.setVariable(u(variable), c.name ? c.name->text() : c.code ? c.code->text() : QString());
    }
}

void TFormDescribedReport::Query()
{
    if (ToolButton8)
        ToolButton8->setEnabled(true);
    // Makes SetFilterVariables() below use the ordinary variable names instead of printVariable.
    m_querying = true;
    SetFilterVariables();
    // Only client, vendor and carrier ledgers have m_partyId. Without a picked party the step ends
    // here, before a statement is built or opened.
    if (m_partyId && m_partyId->text().trimmed().isEmpty()) {
        TAccessDialog::WarningBox(u(partyOf(m_d.ledger)->refusal));
        return;
    }
    m_querying = false;
    // the invoice dates are set by the query alone; the print step keeps them
    for (const Controls& c : m_controls)
        if (c.from && c.box->isChecked()) {
            AcReport1.setVariable(QStringLiteral("发票开始日期"), c.from->date().toString(QStringLiteral("yyyy-MM-dd")));
            AcReport1.setVariable(QStringLiteral("发票截止日期"), c.to->date().toString(QStringLiteral("yyyy-MM-dd")));
        }
    QVariantMap params;
    const QString sql = Statement(&params);
    if (m_d.function) {
        QVariantList args;
        // Turns the named values back into a list in descriptor order, since OpenProc receives
        // them by position. The SQL text is used only in the other branch.
        for (size_t i = 0; i < m_d.params.size(); ++i)
            args << params.value(QStringLiteral("p%1").arg(i + 1));
        OpenProc(u(m_d.function), args);
    } else {
        OpenSql(sql, params);
    }
    // the account set's places, read afresh: a changed setting shows at the next query
    const FigurePlaces places = FigurePlaces::read(m_data->database());
    QHash<QString, int> figurePlaces;   // by lower-case field: the places a total of it takes
    for (const Column& c : m_d.columns) {
        // Fields are looked up after the result is open, and a column that the result does not
        // contain is passed over.
        Field* f = m_data->findField(u(c.field));
        if (!f)
            continue;
        const bool number = f->type() == Field::Money || f->type() == Field::Float;
        // For a money or float field the kind of figure decides the places and the column's own
        // decimals are ignored. Otherwise decimals apply, and a negative number leaves the field
        // as it is.
        if (c.figure && number) {
            // a report's prices are worked out (an amount over a weight): the places of a price,
            // not as many as the division left
            f->setDecimals(places.of(*c.figure));
            // Keyed in lower case because the field's name and the sum's field may be spelled with
            // different case.
            figurePlaces.insert(f->name().toLower(), places.of(*c.figure));
        } else if (c.decimals >= 0) {
            f->setDecimals(c.decimals);
        }
        if (c.zeroShownEmpty)
            f->setZeroShownEmpty(true);
    }
    QList<FooterSum> sums;
    // A sum takes the places of its column when that was set by figure, so the total matches the
    // rows above it; other sums use their own decimals.
    for (const SumSpec& s : m_d.sums)
        sums << FooterSum{u(s.field), s.sum, figurePlaces.value(u(s.field).toLower(), s.decimals), u(s.variable)};
    if (!sums.isEmpty() || m_d.totalField)  // a window without sums and total caption shows no footer
        WriteFooter(sums);
    if (m_d.totalField && DetailGrid->showsField(u(m_d.totalField)))
        DetailGrid->setFooter(u(m_d.totalField), TotalCaption());
    // Comes last, so the tree is filled from the opened data after its fields have their places
    // set.
    if (m_tree)
        m_tree->fill(*m_data);
}

// Joins the parts as row, column, layer, zone, number: 3, 2, 1, A, 5 gives 3行-2列-1层A区-5号. Every
// part but row and zone brings a leading dash, and a blank part drops out with its dash, so column
// 2 alone gives -2列. All blank gives GGGG, which value() takes as no filter.
QString Reports::ShelfCode(const QString& row, const QString& column, const QString& layer, const QString& zone,
                          const QString& number)
{
    const QString h = row.trimmed(), l = column.trimmed(), c = layer.trimmed(), q = zone.trimmed(), n = number.trimmed();
    if ((h + l + c + q + n).isEmpty())
        return QStringLiteral("GGGG");
    QString code;
    if (!h.isEmpty())
        code += h + QStringLiteral("行");
    if (!l.isEmpty())
        code += QStringLiteral("-") + l + QStringLiteral("列");
    if (!c.isEmpty())
        code += QStringLiteral("-") + c + QStringLiteral("层");
    if (!q.isEmpty())
        code += q + QStringLiteral("区");
    if (!n.isEmpty())
        code += QStringLiteral("-") + n + QStringLiteral("号");
    return code;
}

// Each entry keeps a reference to its row, so Catalogue() must hand out rows that last as long as
// the factory can open windows. Every opening builds a new window without a parent, which leaves
// its ownership to the caller.
void RegisterDescribedReports()
{
    for (const ReportDescriptor& d : Catalogue())
        WindowFactory::registerWindow(u(d.window), [&d](const WindowArgs& args) -> QWidget* { return new TFormDescribedReport(d, args); });
}
