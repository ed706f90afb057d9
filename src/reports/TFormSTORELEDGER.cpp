/*
 * Builds the current-stock report windows on one shared base: the base lays out the store list,
 * the goods filters and the result dataset, and the derived constructors add their own filters,
 * fields and grid columns. Stock by goods is one class opened from two definition rows, where a
 * single flag decides whether cost prices and amounts exist in the fields, columns, footers and
 * print. A query sets the decimal places, runs a server procedure with the filter values in a
 * fixed order, then totals the rows into the footer. Per-row callbacks fill in what the server
 * does not send, such as names, available stock and theoretical weight. The second window lists
 * stock by shelf slot and client, and prints the totals it finds in its footer.
 */
#include "reports/TFormSTORELEDGER.h"

#include "foundation/ServerPeriods.h"
#include "foundation/FigurePlaces.h"
#include "foundation/WindowFactory.h"

#include "reports/ReportDescriptor.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TSystemInfo.h"

#include <QCheckBox>
#include <cmath>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The name of a picked storage tariff or goods type code: the goods type's full name, else the
// tariff's name.
QString typeName(LookupCache* lookups, const QString& code)
{
    // Without a lookup cache the picked code simply gets an empty name; the code itself is still
    // usable as a filter.
    if (!lookups)
        return {};
    // The goods type is asked first, so a code known to both sources takes the goods type's name.
    // The tariff table is consulted only when that name is empty and the table exists and is open.
    QString name = lookups->GetGoodsTypeFullName(code);
    if (name.isEmpty() && lookups->LOOK_GoodsTypeDJ && lookups->LOOK_GoodsTypeDJ->isOpen())
        name = lookups->LOOK_GoodsTypeDJ->lookupValue({QStringLiteral("CODE")}, {code}, QStringLiteral("Name")).toString();
    return name;
}

// Names a code from the tariff table alone, without the goods type step that typeName takes first.
// The shelf window passes this function to the base, the goods window passes typeName, so one code
// can be named differently in the two windows.
QString tariffName(LookupCache* lookups, const QString& code)
{
    if (!lookups || !lookups->LOOK_GoodsTypeDJ || !lookups->LOOK_GoodsTypeDJ->isOpen())
        return {};
    return lookups->LOOK_GoodsTypeDJ->lookupValue({QStringLiteral("CODE")}, {code}, QStringLiteral("Name")).toString();
}

Decimal dec(Dataset& ds, const char* field)
{
    return ds.fieldByName(field).asDecimal();
}

void setDec(Dataset& ds, const char* field, const Decimal& v)
{
    ds.fieldByName(field).setAsDecimal(v);
}

// Adds calculated fields that have no callback of their own; their values must be set by the
// dataset's onCalcFields handler, here the CalcRow of each window. Fields needing a callback are
// added directly with addCalcField instead.
void calcFields(Dataset& ds, std::initializer_list<std::pair<const char*, Field::Type>> fields)
{
    for (const auto& [name, type] : fields)
        ds.addCalcField(QString::fromLatin1(name), type);
}

// Declares the fields expected in the procedure's answer before any query has run, so that
// constructors can already set decimals on them and bind grid columns to them.
void dataFields(Dataset& ds, std::initializer_list<std::pair<const char*, Field::Type>> fields)
{
    for (const auto& [name, type] : fields)
        ds.defineField(QString::fromLatin1(name), type);
}
} // namespace

// Fills grid row 0 and creates the dataset, leaving the rows below to the derived windows. Being
// the base constructor, it finishes before their bodies run, which is why they can use
// filterLayout() and ADOStoredProc1 straight away.
TFormStockReport::TFormStockReport(const Setup& setup, StoreList stores, const QString& word,
                                   TypeName typeName, const WindowArgs& args, QWidget* parent)
    : TFormReportRoot(setup, args, parent)
{
    filterLayout()->addWidget(new QLabel(QStringLiteral("仓库"), Panel1), 0, 0);
    addStoreList(stores, 0, 1);
    CheckBox3 = addCheck("CheckBox3", word + QStringLiteral("类别"), 0, 2);
    // The picked code lives in this hidden edit and is what the query sends; Edit7 beside it only
    // shows the name. Being hidden, it can share cell 0, 0 with the label.
    Edit5 = addEdit("Edit5", 0, 0, false);
    Edit7 = addEdit("Edit7", 0, 3);
    // Disabled so that the name cannot be typed over: it would then no longer match the code held
    // in Edit5.
    Edit7->setEnabled(false);
    Button2 = addPicker("Button2", 0, 4);
    CheckBox1 = addCheck("CheckBox1", word + QStringLiteral("编码"), 0, 5);
    Edit1 = addEdit("Edit1", 0, 6);
    CheckBox4 = addCheck("CheckBox4", word + QStringLiteral("名称"), 0, 7);
    Edit2 = addEdit("Edit2", 0, 8);
    // The click comes long after the constructor has returned, so typeName, a parameter, is
    // captured by value. The lookup cache is asked for at the moment of the pick, not remembered
    // from construction.
    connect(Button2, &QToolButton::clicked, this, [this, typeName] {
        runGuarded([this, typeName] { Pick(&SelectGoodsType, QStringLiteral("VENDORID"), Edit5, Edit7,
                                   [this, typeName](const QString& code) { return typeName(lookups(), code); }); });
    });
    // Owned by the window as its Qt parent, so nobody deletes it by hand. It starts without
    // fields; each derived constructor declares its own set.
    ADOStoredProc1 = new Dataset(this);
    ADOStoredProc1->setObjectName(QStringLiteral("ADOStoredProc1"));
}

// ---------------------------------------------------------------- stock by goods

namespace {
// The registration below hands the addresses of these rows to the window factory, so they are
// constants of static lifetime rather than locals. formName also becomes the window's object name
// and its settings key, so changing it detaches the settings stored under the former key.
const StockLedgerDef kLedgerWithMoney{.formName = "FormSTORELEDGER", .caption = "当前库存表---（数量与金额样式）", .withMoney = true};
const StockLedgerDef kLedgerQuantities{.formName = "FormSTORELEDGER_QTY", .caption = "当前库存表", .withMoney = false};
} // namespace

void RegisterStockLedgerWindows()
{
    WindowFactory::registerRows<TFormSTORELEDGER, StockLedgerDef>({&kLedgerWithMoney, &kLedgerQuantities});
}

TFormSTORELEDGER::TFormSTORELEDGER(const WindowArgs& args, QWidget* parent) : TFormSTORELEDGER(kLedgerWithMoney, args, parent) {}

// The two rows differ in settings key but share one print template, so each window has its own
// column settings while a change to the template reaches both. The base is built before m_money is
// set, so its Setup can draw only on def.
TFormSTORELEDGER::TFormSTORELEDGER(const StockLedgerDef& def, const WindowArgs& args, QWidget* parent)
    : TFormStockReport(Setup{.caption = QString::fromUtf8(def.caption),
                             .queryCaption = QStringLiteral("汇总"),
                             .settingsKey = QString::fromLatin1(def.formName),
                             .applyColumnSettings = true,
                             .templateName = QStringLiteral("FormSTORELEDGER"),
                             .datasetName = QStringLiteral("当前库存表"),
                             .exportWord = QStringLiteral("当前库存余额")},
                       StoreList::AllStoresFirst, QStringLiteral("钢材"), &typeName, args, parent),
      m_money(def.withMoney)
{
    setObjectName(QString::fromLatin1(def.formName));
    auto* grid = filterLayout();
    CheckBoxGCCZ = addCheck("CheckBoxGCCZ", QStringLiteral("钢材材质"), 1, 0);
    EditGCCZ = addEdit("EditGCCZ", 1, 1);
    CheckBoxGCGG = addCheck("CheckBoxGCGG", QStringLiteral("钢材规格"), 1, 2);
    EditGCGG = addEdit("EditGCGG", 1, 3);
    CheckBoxMAKEAREA = addCheck("CheckBoxMAKEAREA", QStringLiteral("钢材产地"), 1, 5);
    EditMAKEAREA = addEdit("EditMAKEAREA", 1, 6);
    CheckBox2 = addCheck("CheckBox2", QStringLiteral("显示库存重量为0的货品"), 2, 0);
    // Laying the box out again with a span gives its long caption columns 0 to 2 of row 2; the
    // next box therefore starts at column 3 and spans four.
    grid->addWidget(CheckBox2, 2, 0, 1, 3);
    CheckBoxStoreIDFlag = addCheck("CheckBoxStoreIDFlag", QStringLiteral("按全部仓库查询--剔除留货仓库与预售仓库"), 2, 3);
    grid->addWidget(CheckBoxStoreIDFlag, 2, 3, 1, 4);

    // These names must match the columns the STORELEDGER procedure answers with, as they are the
    // raw figures that the calculated fields below start from.
    Dataset& ds = *ADOStoredProc1;
    dataFields(ds, {{"GOODSID", Field::String}, {"UNITQTY", Field::Float}, {"EQTY", Field::Float},
                    {"ZaiTuUNITQTY", Field::Float}, {"ZaiTuQuanTity", Field::Float}, {"DSPRICE", Field::Float},
                    {"DSPRICETax", Field::Float}, {"MQTYSPRICE", Field::Float}});
    // EPRICE and EAMOUNT exist only in the money window. Code that touches them by name has to sit
    // behind the same flag, as the formats, columns and footer further down do.
    if (m_money) {
        dataFields(ds, {{"EPRICE", Field::Float}});
        // the footer totals it over every row, so it is computed on its own
        ds.addCalcField(QStringLiteral("EAMOUNT"), Field::Float, [](Dataset& d) { CalcAmount(d); });
    }
    // Apart from the fields with callbacks, the row's values come from CalcRow, which passes the
    // dataset to the shared goods fills. Those fills address fields by name, so a renamed field
    // here would no longer line up with them.
    calcFields(ds, {{"GoodsCode", Field::String}, {"GOODSNAME", Field::String}, {"SPECNAME", Field::String},
                    {"UNIT", Field::String}, {"INF_COSTINGTYPEID", Field::Integer}, {"DMAXPPRICE", Field::Float},
                    {"DMINSPRICE", Field::Float}, {"MQTYMAXPPRICE", Field::Float}, {"MQTYMINSPRICE", Field::Float},
                    {"LSRATE", Field::Float}, {"USERNAME1", Field::String}, {"USERNAME2", Field::String},
                    {"MODELNAME", Field::String}, {"MAKEAREA", Field::String}, {"MAXRate", Field::Float},
                    {"MINRate", Field::Float}, {"Unit1", Field::String}, {"Rate1", Field::Float}});
    // shown by itself, it reads the goods without the row's fills
    ds.addCalcField(QStringLiteral("FuZhuQTY"), Field::String, [this](Dataset& d) { CalcAuxQuantity(d); });
    // the footer totals it over every row, so it is computed on its own, without the row's fills
    ds.addCalcField(QStringLiteral("LLZhongLiang"), Field::Float, [this](Dataset& d) { CalcTheoreticalWeight(d); });
    calcFields(ds, {{"KeYongQuanTity", Field::Float}, {"KeYongUnitQty", Field::Float}});
    // The length field goes with the flag: ChangDuMi with money, ChangDu without. The same choice
    // is made in the column list and in CalcRow's fill method, so the three have to change
    // together.
    if (m_money) {
        calcFields(ds, {{"ChangDuMi", Field::Float}, {"MiZhong", Field::Float}, {"ZongLen", Field::Float},
                        {"MEPRICE", Field::Float}});
        // cost price and amount in the ledgers' format: a zero shows as an empty cell
        ds.fieldByName(QStringLiteral("EPRICE")).setDecimals(3);
        // Only the format has two places; CalcAmount keeps four, so the amounts behind the cells
        // are finer than what is shown.
        ds.fieldByName(QStringLiteral("EAMOUNT")).setDecimals(2);
        for (const char* f : {"EPRICE", "EAMOUNT"})
            ds.fieldByName(QString::fromLatin1(f)).setZeroShownEmpty(true);
    } else {
        calcFields(ds, {{"ChangDu", Field::Float}});
    }
    ds.fieldByName(QStringLiteral("FuZhuQTY")).setReadOnly(true);
    // prices with two places; pieces and weights take the account set's places at each query
    for (const char* f : {"DSPRICE", "DSPRICETax", "MQTYSPRICE", "DMAXPPRICE", "DMINSPRICE", "MQTYMAXPPRICE", "MQTYMINSPRICE"})
        ds.fieldByName(QString::fromLatin1(f)).setDecimals(2);
    if (m_money)
        ds.fieldByName(QStringLiteral("MEPRICE")).setDecimals(2);
    // Serves the fields without a callback. EAMOUNT, FuZhuQTY and LLZhongLiang are left to their
    // own callbacks, which do not rely on this handler having run.
    ds.onCalcFields = [this](Dataset& d) { CalcRow(d); };

    // The list is assembled in stages because the order of appending is the order of the columns:
    // the money columns have to land in the middle and at the end without disturbing the common
    // ones.
    QList<GridColumn> columns = {{.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("钢材编号"), .width = 16},
                                 {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("钢材名称"), .width = 20},
                                 {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格"), .width = 16},
                                 m_money ? GridColumn{.field = QStringLiteral("ChangDuMi"), .title = QStringLiteral("长度(米)"), .width = 10} : GridColumn{.field = QStringLiteral("ChangDu"), .title = QStringLiteral("长度"), .width = 10},
                                 {.field = QStringLiteral("MODELNAME"), .title = QStringLiteral("材质"), .width = 10},
                                 {.field = QStringLiteral("MAKEAREA"), .title = QStringLiteral("产地"), .width = 10},
                                 {.field = QStringLiteral("ZaiTuUNITQTY"), .title = QStringLiteral("在途数量"), .width = 10},
                                 {.field = QStringLiteral("KeYongUnitQty"), .title = QStringLiteral("可用库存数量"), .width = 15},
                                 {.field = QStringLiteral("UNITQTY"), .title = QStringLiteral("库存数量"), .width = 10},
                                 {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 4},
                                 {.field = QStringLiteral("FuZhuQTY"), .title = QStringLiteral("辅助数量"), .width = 16},
                                 {.field = QStringLiteral("ZaiTuQuanTity"), .title = QStringLiteral("在途重量(吨)"), .width = 10},
                                 {.field = QStringLiteral("KeYongQuanTity"), .title = QStringLiteral("可用库存重量(吨)"), .width = 10},
                                 {.field = QStringLiteral("EQTY"), .title = QStringLiteral("库存重量(吨)"), .width = 10}};
    // Cost price and amount follow directly after the stock weight they are based on, ahead of the
    // sales quotations.
    if (m_money)
        columns += {{QStringLiteral("EPRICE"), QStringLiteral("成本价"), 10}, {QStringLiteral("EAMOUNT"), QStringLiteral("库存金额"), 10}};
    columns += {{QStringLiteral("DSPRICE"), QStringLiteral("销售报价(吨)"), 10},     {QStringLiteral("LLZhongLiang"), QStringLiteral("理论重量"), 10},
                {QStringLiteral("DSPRICETax"), QStringLiteral("销售报价(吨)含税"), 10}, {QStringLiteral("LSRATE"), QStringLiteral("理论系数"), 10},
                {QStringLiteral("MQTYSPRICE"), QStringLiteral("销售报价(每数量单位)"), 10}, {QStringLiteral("USERNAME1"), QStringLiteral("自定义列1"), 20},
                {QStringLiteral("USERNAME2"), QStringLiteral("自定义列2"), 20}};
    if (m_money)
        columns += {{QStringLiteral("MiZhong"), QStringLiteral("米重(公斤)"), 10}, {QStringLiteral("ZongLen"), QStringLiteral("总长度(米)"), 10}, {QStringLiteral("MEPRICE"), QStringLiteral("数量成本价"), 10}};
    setResult(ADOStoredProc1, columns);
}

// Works in two stages: the goods fills first, then figures derived from the row. The order matters
// because the weight per metre read below is a calculated field that the fills supply.
void TFormSTORELEDGER::CalcRow(Dataset& ds)
{
    // Without a lookup cache the goods columns stay unfilled, but the available stock at the end
    // is still worked out, since it needs only the server's figures.
    if (lookups()) {
        if (m_money)
            fills()->FillGoodsFieldsMeter(ds);
        else
            fills()->FillGoodsFields(ds);
    }
    const Decimal eqty = dec(ds, "EQTY");
    const Decimal pieces = dec(ds, "UNITQTY");
    // The cost per piece is scaled by 100 before RoundMoney and divided by 100 after, so that
    // rounding to a whole number falls on the cents: an amount of 1000 over 3 pieces gives
    // 33333.33..., then 33333, then 333.33. With zero pieces the field is left unset, as there is
    // nothing to divide by.
    if (m_money) {
        const Decimal perMetre = dec(ds, "MiZhong");
        // Stock is in tons and MiZhong in kilograms per metre, hence the factor 1000: 2.5 tons at
        // 5 kilograms per metre make 2.5 / 5 * 1000 = 500 metres. Goods without a weight per metre
        // get no total length, which also avoids dividing by zero.
        if (!perMetre.isZero())
            setDec(ds, "ZongLen", eqty / perMetre * Decimal(1000));
        // the cost of a piece, to cents by the 0.49 rule
        if (!pieces.isZero())
            setDec(ds, "MEPRICE", Decimal(RoundMoney(dec(ds, "EAMOUNT") * Decimal(100) / pieces)) / Decimal(100));
    }
    // Available stock counts goods still in transit as well as those in store: 3 tons on the way
    // and 12.5 in store show as 15.5. The pieces on the next line are added the same way.
    setDec(ds, "KeYongQuanTity", dec(ds, "ZaiTuQuanTity") + eqty);
    setDec(ds, "KeYongUnitQty", dec(ds, "ZaiTuUNITQTY") + pieces);
}

// Needs nothing but two fields of the row, so it can be static and run without the goods fills.
// For example, 1.2345 tons at 3456.78 is 4267.39491 and is stored as 4267.3949. The piece cost in
// CalcRow starts from this rounded amount, not from the raw product.
void TFormSTORELEDGER::CalcAmount(Dataset& ds)
{
    // every row's stock, the clients' goods too, at the company's cost price, to four places
    setDec(ds, "EAMOUNT", (dec(ds, "EQTY") * dec(ds, "EPRICE")).rounded(4));
}

// With lookups, the fills look up the goods and write the text into the row themselves. Without
// them the text is built from the pieces alone, with the three goods-dependent arguments left
// empty, so the field is set on both paths.
void TFormSTORELEDGER::CalcAuxQuantity(Dataset& ds)
{
    if (lookups())
        fills()->CalcAuxQuantityText(ds);
    else
        ds.fieldByName("FuZhuQTY").setValue(LineFills::AuxQuantityText(dec(ds, "UNITQTY"), {}, {}, {}));
}

// Asks the fills for the goods' RATE directly instead of reading LSRATE, because LSRATE is filled
// by CalcRow and may not be there when only this field is computed. A factor of 25.5 kilograms and
// 12 pieces give 25.5 * 0.001 * 12 = 0.306 tons.
void TFormSTORELEDGER::CalcTheoreticalWeight(Dataset& ds)
{
    // tons from the goods' factor in kilograms a piece, the factor as the row's LSRATE holds it
    Decimal rate;
    // A null value, whether from missing lookups or from goods without a factor, leaves rate at
    // its default. The detour through double gives the factor the same precision as a Float field,
    // so this weight agrees with one worked out from the LSRATE column.
    if (const QVariant v = lookups() ? fills()->GoodsValue(ds, "RATE") : QVariant(); !v.isNull())
        rate = Decimal::fromDouble(Decimal::fromVariant(v).toDouble());
    // Parsed from text because 0.001 has no exact binary form; static so that the parsing happens
    // once and not for each row.
    static const Decimal perMille = Decimal::fromString(QStringLiteral("0.001"));
    setDec(ds, "LLZhongLiang", rate * perMille * dec(ds, "UNITQTY"));
}

// Takes the base's rows and, in the window without money, strips the three cost keys before they
// reach the report. The rows are copies, so the dataset keeps its values. Erasing yields the next
// iterator, which is why the loop header has no increment: stepping there too would skip the key
// after a removed one. A new cost field has to be added to this list.
QList<QVariantMap> TFormSTORELEDGER::PrintRows() const
{
    QList<QVariantMap> rows = TFormStockReport::PrintRows();
    if (m_money)
        return rows;
    // the window without money columns is the one of operators who may not see cost prices:
    // what the server answers of them stays out of the print as it stays off the screen
    for (QVariantMap& row : rows)
        for (auto it = row.begin(); it != row.end();)
            if (it.key().compare(QLatin1String("EPRICE"), Qt::CaseInsensitive) == 0
                || it.key().compare(QLatin1String("EAMOUNT"), Qt::CaseInsensitive) == 0
                || it.key().compare(QLatin1String("MEPRICE"), Qt::CaseInsensitive) == 0)
                it = row.erase(it);
            else
                ++it;
    return rows;
}

// Hands the filter captions to the report. Query calls it before fetching, so the printed captions
// describe the filters that the rows were fetched with.
void TFormSTORELEDGER::SetFilterVariables()
{
    AcReport1.setVariable(QStringLiteral("仓库"), ComboBox1->currentText());
    // the cost columns of the shared template print only where the window shows them
    AcReport1.setVariable(QStringLiteral("显示成本价"), m_money ? QStringLiteral("1") : QString());
    // Only the money window's footer fills this total, so here it is explicitly blanked for the
    // template that both windows share.
    if (!m_money)
        AcReport1.setVariable(QStringLiteral("金额合计"), QString());
    // The three goods captions are blanked first and then set only for ticked boxes. Without this
    // step, a filter unticked since the last query would still be printed.
    AcReport1.setVariable(QStringLiteral("钢材名称"), QString());
    AcReport1.setVariable(QStringLiteral("钢材编码"), QString());
    AcReport1.setVariable(QStringLiteral("钢材类别"), QString());
    // Prints the type's name from Edit7, whereas the query sends its code from Edit5.
    if (CheckBox3->isChecked())
        AcReport1.setVariable(QStringLiteral("钢材类别"), Edit7->text());
    if (CheckBox1->isChecked())
        AcReport1.setVariable(QStringLiteral("钢材编码"), Edit1->text());
    if (CheckBox4->isChecked())
        AcReport1.setVariable(QStringLiteral("钢材名称"), Edit2->text());
}

// The steps build on each other: report variables, decimal places, the procedure call, and last
// the footer, which needs the rows just fetched. Places are read anew on each run, so a changed
// setting takes effect without reopening the window.
void TFormSTORELEDGER::Query()
{
    SetFilterVariables();
    // these three are set when ticked and otherwise keep their last text
    if (CheckBoxGCCZ->isChecked())
        AcReport1.setVariable(QStringLiteral("钢材材质"), EditGCCZ->text());
    if (CheckBoxGCGG->isChecked())
        AcReport1.setVariable(QStringLiteral("钢材规格"), EditGCGG->text());
    if (CheckBoxMAKEAREA->isChecked())
        AcReport1.setVariable(QStringLiteral("钢材产地"), EditMAKEAREA->text());
    // pieces and weights with the account set's places, on screen, in the footers and in print
    const FigurePlaces places = FigurePlaces::read();
    ApplyFigurePlaces(*ADOStoredProc1,
                      {{.field = "UNITQTY", .figure = Figure::Pieces}, {.field = "ZaiTuUNITQTY", .figure = Figure::Pieces},
                       {.field = "KeYongUnitQty", .figure = Figure::Pieces}, {.field = "EQTY", .figure = Figure::Weight},
                       {.field = "ZaiTuQuanTity", .figure = Figure::Weight}, {.field = "KeYongQuanTity", .figure = Figure::Weight},
                       {.field = "LLZhongLiang", .figure = Figure::Weight}},
                      places);
    // The arguments go by position, so their order is a contract with the STORELEDGER procedure:
    // inserting or moving one shifts the meaning of those after it. ProcFilter pairs each check
    // box with its edit, the two plain options go as 1 or 0, and the constant 0 keeps its place
    // between the name and material filters.
    OpenProc(QStringLiteral("STORELEDGER"), {StoreCode(), StockPeriodNow(), ProcFilter(CheckBox3, Edit5), ProcFilter(CheckBox1, Edit1),
                                ProcFilter(CheckBox4, Edit2), 0, ProcFilter(CheckBoxGCCZ, EditGCCZ),
                                CheckBox2->isChecked() ? 1 : 0, ProcFilter(CheckBoxGCGG, EditGCGG),
                                ProcFilter(CheckBoxMAKEAREA, EditMAKEAREA), CheckBoxStoreIDFlag->isChecked() ? 1 : 0});
    // Each entry names the field to total, how to sum it, the places to show and the report
    // variable that receives the result, so screen and print get the same total from one
    // definition.
    QList<FooterSum> sums = {{.field = QStringLiteral("EQTY"), .sum = Sum::FourPlaces, .decimals = places.weight, .variable = QStringLiteral("数量合计")}};
    // EAMOUNT is summed with Sum::Values and shown with two places, unlike the weights, which use
    // Sum::FourPlaces and the account set's places. Without money the field does not exist, so the
    // entry must be left out.
    if (m_money)
        sums << FooterSum{.field = QStringLiteral("EAMOUNT"), .sum = Sum::Values, .decimals = 2, .variable = QStringLiteral("金额合计")};
    sums << FooterSum{.field = QStringLiteral("LLZhongLiang"), .sum = Sum::FourPlaces, .decimals = places.weight,
                      .variable = QStringLiteral("理论重量合计")};
    WriteFooter(sums);
}

// ---------------------------------------------------------------- stock by shelf slot

TFormSTORELEDGERHUOJIA::TFormSTORELEDGERHUOJIA(const WindowArgs& args, QWidget* parent)
    : TFormStockReport(Setup{.caption = QStringLiteral("当前库存表(货架号)"),
                             .queryCaption = QStringLiteral("汇总"),
                             .applyColumnSettings = false,
                             .templateName = QStringLiteral("FormSTORELEDGERHUOJIA"),
                             .datasetName = QStringLiteral("单据主表"),
                             .exportWord = QStringLiteral("当前库存余额")},
                       StoreList::StoresOnly, QStringLiteral("货品"), &tariffName, args, parent)
{
    // The base has used row 0; the client and shelf slot filters share row 1.
    auto* grid = filterLayout();
    CheckBoxClient = addCheck("CheckBoxClient", QStringLiteral("客 户"), 1, 0);
    // As with the goods type, the client's code sits in a hidden edit for the query, and the
    // disabled edit next to it shows the name.
    EditClientID = addEdit("EditClientID", 0, 0, false);
    EditClientName = addEdit("EditClientName", 1, 1);
    EditClientName->setEnabled(false);
    ButtonClient = addPicker("ButtonClient", 1, 2);
    // The counter advances twice per turn, once for the edit and once for its label: EditH takes
    // column 3 and its word column 4, and so on until EditHao in column 11 and its word in column
    // 12. The tuples hold the addresses of the members, so the loop assigns the members
    // themselves.
    int column = 3;
    for (auto [edit, name, word] : {std::tuple{&EditH, "EditH", "行"}, std::tuple{&EditL, "EditL", "列"},
                                    std::tuple{&EditC, "EditC", "层"}, std::tuple{&EditQ, "EditQ", "区"},
                                    std::tuple{&EditHao, "EditHao", "号"}}) {
        *edit = addEdit(name, 1, column++);
        grid->addWidget(new QLabel(QString::fromUtf8(word), Panel1), 1, column++);
    }
    // The picked code is named through the lookup cache; without one the name is empty and only
    // the code is kept.
    connect(ButtonClient, &QToolButton::clicked, this, [this] {
        runGuarded([this] {
            Pick(&SelectClientForReport, QStringLiteral("VENDORID"), EditClientID, EditClientName,
                 [this](const QString& id) { return lookups() ? lookups()->GetClientName(id) : QString(); });
        });
    });

    Dataset& ds = *ADOStoredProc1;
    dataFields(ds, {{"STOREIDHUOJIAID", Field::String}, {"GOODSID", Field::String}, {"ClientID", Field::String},
                    {"EQTY", Field::Float}, {"Danzhong", Field::Float}, {"ZhongLiangDanWei", Field::String},
                    {"EZongZhong", Field::Float}, {"GoodsDate", Field::DateTime}, {"GoodsEndDate", Field::Date},
                    {"EBanShu", Field::Float}, {"DanTiJi", Field::Float}, {"EZongTiJi", Field::Float}});
    // These are not in the server's answer. CalcRow gets the goods, client and shelf names from
    // the lookups and computes DunWei from the weight of one piece and the number of pieces.
    calcFields(ds, {{"GoodsCode", Field::String}, {"GOODSNAME", Field::String}, {"SPECNAME", Field::String},
                    {"UNIT", Field::String}, {"ClientName", Field::String}, {"STORENAME", Field::String},
                    {"DunWei", Field::Float}});
    ds.onCalcFields = [this](Dataset& d) { CalcRow(d); };
    setResult(ADOStoredProc1, {{.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称--货架号"), .width = 26}, {.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("货品编码"), .width = 10},
                               {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("货品名称"), .width = 22},       {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 4},
                               {.field = QStringLiteral("Danzhong"), .title = QStringLiteral("单重"), .width = 8},             {.field = QStringLiteral("ZhongLiangDanWei"), .title = QStringLiteral("重量单位"), .width = 10},
                               {.field = QStringLiteral("EQTY"), .title = QStringLiteral("件数"), .width = 8},                 {.field = QStringLiteral("EZongZhong"), .title = QStringLiteral("总重"), .width = 10},
                               {.field = QStringLiteral("GoodsDate"), .title = QStringLiteral("存放日期"), .width = 12},       {.field = QStringLiteral("ClientName"), .title = QStringLiteral("客户名称"), .width = 26},
                               {.field = QStringLiteral("GoodsEndDate"), .title = QStringLiteral("冷藏收费截止日期"), .width = 20}, {.field = QStringLiteral("EBanShu"), .title = QStringLiteral("板数"), .width = 10},
                               {.field = QStringLiteral("DanTiJi"), .title = QStringLiteral("单体积(或面积)"), .width = 16},   {.field = QStringLiteral("EZongTiJi"), .title = QStringLiteral("体积(或面积)"), .width = 16}});
    AcReport1.setVariable(QStringLiteral("edit1"), QString());
    AcReport1.setVariable(QStringLiteral("edit2"), QString());
}

// The edits are passed in the order row, column, layer, area, number, and swapping two would ask
// for another slot. The Reports:: qualifier is needed because inside this method the plain name
// finds the member, which takes no arguments.
QString TFormSTORELEDGERHUOJIA::ShelfCode() const
{
    return Reports::ShelfCode(EditH->text(), EditL->text(), EditC->text(), EditQ->text(), EditHao->text());
}

// The names depend on the lookup cache, but the weight does not, so DunWei is set for each row
// even without it.
void TFormSTORELEDGERHUOJIA::CalcRow(Dataset& ds)
{
    if (lookups()) {
        fills()->FillGoodsBasicFields(ds);
        ds.setValue(QStringLiteral("ClientName"), lookups()->GetClientNameOfRow(ds, QStringLiteral("ClientID")));
        ds.setValue(QStringLiteral("STORENAME"), lookups()->GetShelfName(ds.fieldByName(QStringLiteral("STOREIDHUOJIAID")).asString()));
    }
    // two places, halves to even
    const double tons = (dec(ds, "Danzhong") * dec(ds, "EQTY")).toDouble();
    // Scaling by 100 makes the rounding fall on the second decimal. nearbyint follows the current
    // rounding mode, by default halves to even: 0.125 becomes 12.5, then 12, so 0.12, while 0.375
    // becomes 37.5, then 38, so 0.38.
    setDec(ds, "DunWei", Decimal::fromDouble(std::nearbyint(tons * 100) / 100));
}

// Query in this window does not call this method, and the totals are read back as footer text, so
// it has to run after a query has written the footer. The totals then print exactly as they appear
// on screen.
void TFormSTORELEDGERHUOJIA::SetFilterVariables()
{
    AcReport1.setVariable(QStringLiteral("仓库名称"), ComboBox1->currentText());
    if (CheckBox3->isChecked())
        AcReport1.setVariable(QStringLiteral("货品类别"), Edit7->text());
    if (CheckBox1->isChecked())
        AcReport1.setVariable(QStringLiteral("货品编码"), Edit1->text());
    if (CheckBox4->isChecked())
        AcReport1.setVariable(QStringLiteral("货品名称"), Edit2->text());
    // the footer totals of the last query: the total weight under the column that shows it
    // (总重, or the pieces times the weight of one where the settings show that instead)
    AcReport1.setVariable(QStringLiteral("件数合计"), DetailGrid->footer(QStringLiteral("EQTY")));
    // The test is for an empty text, not for zero: a total weight of zero is still printed, and
    // only a footer with no text at all gives way to the one under DunWei.
    const QString weight = DetailGrid->footer(QStringLiteral("EZongZhong"));
    AcReport1.setVariable(QStringLiteral("总重合计"), weight.isEmpty() ? DetailGrid->footer(QStringLiteral("DunWei")) : weight);
}

// Sets the places first, then runs the procedure, then writes the footer from the new rows.
void TFormSTORELEDGERHUOJIA::Query()
{
    // pieces and weights with the account set's places, on screen, in the footers and in print
    const FigurePlaces places = FigurePlaces::read();
    ApplyFigurePlaces(*ADOStoredProc1, {{.field = "EQTY", .figure = Figure::Pieces}, {.field = "EBanShu", .figure = Figure::Pieces},
                                        {.field = "Danzhong", .figure = Figure::Weight}, {.field = "EZongZhong", .figure = Figure::Weight},
                                        {.field = "DunWei", .figure = Figure::Weight}},
                      places);
    // Positional like the goods window's call, but with its own list: the client's hidden code and
    // the combined shelf code come last.
    OpenProc(QStringLiteral("STORELEDGERHUOJIA"), {StoreCode(), StockPeriodNow(), ProcFilter(CheckBox3, Edit5),
                                      ProcFilter(CheckBox1, Edit1), ProcFilter(CheckBox4, Edit2),
                                      ProcFilter(CheckBoxClient, EditClientID), ShelfCode()});
    // No report variables are named here, unlike in the goods window; SetFilterVariables picks the
    // totals up from the footer. That is why DunWei is totalled as well: it serves as the fallback
    // for the total weight.
    WriteFooter({{.field = QStringLiteral("EQTY"), .sum = Sum::Rounded4, .decimals = places.pieces},
                 {.field = QStringLiteral("EZongZhong"), .sum = Sum::Rounded4, .decimals = places.weight},
                 {.field = QStringLiteral("DunWei"), .sum = Sum::Rounded4, .decimals = places.weight}});
}
