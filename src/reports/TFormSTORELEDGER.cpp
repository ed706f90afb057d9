#include "reports/TFormSTORELEDGER.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"

#include <QCheckBox>
#include <cmath>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

// The name of a picked storage tariff or goods type code: the goods type's full name, else the
// tariff's name.
QString typeName(const QString& code)
{
    if (!DmData)
        return {};
    QString name = DmData->GetGoodsTypeFullName(code);
    if (name.isEmpty() && DmData->LOOK_GoodsTypeDJ && DmData->LOOK_GoodsTypeDJ->isOpen())
        name = DmData->LOOK_GoodsTypeDJ->lookupValue({QStringLiteral("CODE")}, {code}, QStringLiteral("Name")).toString();
    return name;
}

QString tariffName(const QString& code)
{
    if (!DmData || !DmData->LOOK_GoodsTypeDJ || !DmData->LOOK_GoodsTypeDJ->isOpen())
        return {};
    return DmData->LOOK_GoodsTypeDJ->lookupValue({QStringLiteral("CODE")}, {code}, QStringLiteral("Name")).toString();
}

Decimal dec(Dataset& ds, const char* field)
{
    return ds.fieldByName(QString::fromLatin1(field)).asDecimal();
}

void setDec(Dataset& ds, const char* field, const Decimal& v)
{
    ds.setValue(QString::fromLatin1(field), QVariant::fromValue(v));
}

void calcFields(Dataset& ds, std::initializer_list<std::pair<const char*, Field::Type>> fields)
{
    for (const auto& [name, type] : fields)
        ds.addCalcField(QString::fromLatin1(name), type);
}

void dataFields(Dataset& ds, std::initializer_list<std::pair<const char*, Field::Type>> fields)
{
    for (const auto& [name, type] : fields)
        ds.defineField(QString::fromLatin1(name), type);
}
} // namespace

TFormStockReport::TFormStockReport(const Setup& setup, StoreList stores, const QString& word,
                                   const std::function<QString(const QString&)>& typeName, QWidget* parent)
    : TFormReportRoot(setup, parent)
{
    filterLayout()->addWidget(new QLabel(u("仓库"), Panel1), 0, 0);
    addStoreList(stores, 0, 1);
    CheckBox3 = addCheck("CheckBox3", word + u("类别"), 0, 2);
    Edit5 = addEdit("Edit5", 0, 0, false);
    Edit7 = addEdit("Edit7", 0, 3);
    Edit7->setEnabled(false);
    Button2 = addPicker("Button2", 0, 4);
    CheckBox1 = addCheck("CheckBox1", word + u("编码"), 0, 5);
    Edit1 = addEdit("Edit1", 0, 6);
    CheckBox4 = addCheck("CheckBox4", word + u("名称"), 0, 7);
    Edit2 = addEdit("Edit2", 0, 8);
    connect(Button2, &QToolButton::clicked, this, [this, typeName] {
        runGuarded([this, typeName] { Pick(&SelectGoodsType, u("VENDORID"), Edit5, Edit7, typeName); });
    });
    ADOStoredProc1 = new Dataset(this);
    ADOStoredProc1->setObjectName(u("ADOStoredProc1"));
}

// ---------------------------------------------------------------- stock by goods

TFormSTORELEDGER::TFormSTORELEDGER(bool withMoney, QWidget* parent)
    : TFormStockReport(Setup{withMoney ? u("当前库存表---（数量与金额样式）") : u("当前库存表"), u("汇总"),
                             withMoney ? u("FormSTORELEDGER") : u("FormSTORELEDGER_QTY"), true, u("FormSTORELEDGER"),
                             u("当前库存表"), u("当前库存余额")},
                       StoreList::AllStoresFirst, u("钢材"), &typeName, parent),
      m_money(withMoney)
{
    auto* grid = filterLayout();
    CheckBoxGCCZ = addCheck("CheckBoxGCCZ", u("钢材材质"), 1, 0);
    EditGCCZ = addEdit("EditGCCZ", 1, 1);
    CheckBoxGCGG = addCheck("CheckBoxGCGG", u("钢材规格"), 1, 2);
    EditGCGG = addEdit("EditGCGG", 1, 3);
    CheckBoxMAKEAREA = addCheck("CheckBoxMAKEAREA", u("钢材产地"), 1, 5);
    EditMAKEAREA = addEdit("EditMAKEAREA", 1, 6);
    CheckBox2 = addCheck("CheckBox2", u("显示库存重量为0的货品"), 2, 0);
    grid->addWidget(CheckBox2, 2, 0, 1, 3);
    CheckBoxStoreIDFlag = addCheck("CheckBoxStoreIDFlag", u("按全部仓库查询--剔除留货仓库与预售仓库"), 2, 3);
    grid->addWidget(CheckBoxStoreIDFlag, 2, 3, 1, 4);

    Dataset& ds = *ADOStoredProc1;
    dataFields(ds, {{"GOODSID", Field::String}, {"UNITQTY", Field::Float}, {"EQTY", Field::Float},
                    {"ZaiTuUNITQTY", Field::Float}, {"ZaiTuQuanTity", Field::Float}, {"DSPRICE", Field::Float},
                    {"DSPRICETax", Field::Float}, {"MQTYSPRICE", Field::Float}, {"COSTPRICE", Field::Money}});
    calcFields(ds, {{"GoodsCode", Field::String}, {"GOODSNAME", Field::String}, {"SPECNAME", Field::String},
                    {"UNIT", Field::String}, {"INF_COSTINGTYPEID", Field::Integer}, {"DMAXPPRICE", Field::Float},
                    {"DMINSPRICE", Field::Float}, {"MQTYMAXPPRICE", Field::Float}, {"MQTYMINSPRICE", Field::Float},
                    {"LSRATE", Field::Float}, {"USERNAME1", Field::String}, {"USERNAME2", Field::String},
                    {"MODELNAME", Field::String}, {"MAKEAREA", Field::String}, {"MAXRate", Field::Float},
                    {"MINRate", Field::Float}, {"Unit1", Field::String}, {"Rate1", Field::Float},
                    {"FuZhuQTY", Field::String}, {"LLZhongLiang", Field::Float}, {"KeYongQuanTity", Field::Float},
                    {"KeYongUnitQty", Field::Float}});
    if (m_money) {
        calcFields(ds, {{"ChangDuMi", Field::Float}, {"MiZhong", Field::Float}, {"EPRICE", Field::Float},
                        {"EAMOUNT", Field::Float}, {"ZongLen", Field::Float}, {"MEPRICE", Field::Float}});
        ds.fieldByName(u("EPRICE")).setDecimals(3);
        ds.fieldByName(u("EAMOUNT")).setDecimals(2);
    } else {
        calcFields(ds, {{"ChangDu", Field::Float}});
    }
    ds.fieldByName(u("FuZhuQTY")).setReadOnly(true);
    ds.onCalcFields = [this](Dataset& d) { CalcRow(d); };

    QList<GridColumn> columns = {{u("GoodsCode"), u("钢材编号"), 16},
                                 {u("GOODSNAME"), u("钢材名称"), 20},
                                 {u("SPECNAME"), u("规格"), 16},
                                 m_money ? GridColumn{u("ChangDuMi"), u("长度(米)"), 10} : GridColumn{u("ChangDu"), u("长度"), 10},
                                 {u("MODELNAME"), u("材质"), 10},
                                 {u("MAKEAREA"), u("产地"), 10},
                                 {u("ZaiTuUNITQTY"), u("在途数量"), 10},
                                 {u("KeYongUnitQty"), u("可用库存数量"), 15},
                                 {u("UNITQTY"), u("库存数量"), 10},
                                 {u("UNIT"), u("单位"), 4},
                                 {u("FuZhuQTY"), u("辅助数量"), 16},
                                 {u("ZaiTuQuanTity"), u("在途重量(吨)"), 10},
                                 {u("KeYongQuanTity"), u("可用库存重量(吨)"), 10},
                                 {u("EQTY"), u("库存重量(吨)"), 10}};
    if (m_money)
        columns += {{u("EPRICE"), u("成本价"), 10}, {u("EAMOUNT"), u("库存金额"), 10}};
    columns += {{u("DSPRICE"), u("销售报价(吨)"), 10},     {u("LLZhongLiang"), u("理论重量"), 10},
                {u("DSPRICETax"), u("销售报价(吨)含税"), 10}, {u("LSRATE"), u("理论系数"), 10},
                {u("MQTYSPRICE"), u("销售报价(每数量单位)"), 10}, {u("USERNAME1"), u("自定义列1"), 20},
                {u("USERNAME2"), u("自定义列2"), 20}};
    if (m_money)
        columns += {{u("MiZhong"), u("米重(公斤)"), 10}, {u("ZongLen"), u("总长度(米)"), 10}, {u("MEPRICE"), u("数量成本价"), 10}};
    setResult(ADOStoredProc1, columns);
}

void TFormSTORELEDGER::CalcRow(Dataset& ds)
{
    if (DmData) {
        if (m_money)
            DmData->FillGoodsFieldsMeter(ds);
        else
            DmData->FillGoodsFields(ds);
    }
    TDmData::CalcAuxQuantityText(ds);
    const Decimal eqty = dec(ds, "EQTY");
    const Decimal pieces = dec(ds, "UNITQTY");
    if (m_money) {
        // the company's average cost at the chosen store comes with the row
        const Decimal price = dec(ds, "COSTPRICE");
        setDec(ds, "EPRICE", price);
        const Decimal amount = (eqty * price).rounded(4);
        setDec(ds, "EAMOUNT", amount);
        const Decimal perMetre = dec(ds, "MiZhong");
        if (!perMetre.isZero())
            setDec(ds, "ZongLen", eqty / perMetre * Decimal(1000));
        if (!pieces.isZero())
            setDec(ds, "MEPRICE", Decimal(RoundMoney(amount * Decimal(100) / pieces)) / Decimal(100));
    }
    setDec(ds, "LLZhongLiang", dec(ds, "LSRATE") * Decimal::fromString(u("0.001")) * pieces);
    setDec(ds, "KeYongQuanTity", dec(ds, "ZaiTuQuanTity") + eqty);
    setDec(ds, "KeYongUnitQty", dec(ds, "ZaiTuUNITQTY") + pieces);
}

void TFormSTORELEDGER::SetFilterVariables()
{
    AcReport1.setVariable(u("仓库"), ComboBox1->currentText());
    AcReport1.setVariable(u("钢材名称"), QString());
    AcReport1.setVariable(u("钢材编码"), QString());
    AcReport1.setVariable(u("钢材类别"), QString());
    if (CheckBox3->isChecked())
        AcReport1.setVariable(u("钢材类别"), Edit7->text());
    if (CheckBox1->isChecked())
        AcReport1.setVariable(u("钢材编码"), Edit1->text());
    if (CheckBox4->isChecked())
        AcReport1.setVariable(u("钢材名称"), Edit2->text());
}

void TFormSTORELEDGER::Query()
{
    SetFilterVariables();
    // these three are set when ticked and otherwise keep their last text
    if (CheckBoxGCCZ->isChecked())
        AcReport1.setVariable(u("钢材材质"), EditGCCZ->text());
    if (CheckBoxGCGG->isChecked())
        AcReport1.setVariable(u("钢材规格"), EditGCGG->text());
    if (CheckBoxMAKEAREA->isChecked())
        AcReport1.setVariable(u("钢材产地"), EditMAKEAREA->text());
    m_storeCode = StoreCode();
    OpenProc(u("STORELEDGER"), {m_storeCode, SysInfo.StockPeriod, ProcFilter(CheckBox3, Edit5), ProcFilter(CheckBox1, Edit1),
                                ProcFilter(CheckBox4, Edit2), 0, ProcFilter(CheckBoxGCCZ, EditGCCZ),
                                CheckBox2->isChecked() ? 1 : 0, ProcFilter(CheckBoxGCGG, EditGCGG),
                                ProcFilter(CheckBoxMAKEAREA, EditMAKEAREA), CheckBoxStoreIDFlag->isChecked() ? 1 : 0});
    QList<FooterSum> sums = {{u("EQTY"), Sum::FourPlaces, 3, u("数量合计")}};
    if (m_money)
        sums << FooterSum{u("EAMOUNT"), Sum::Values, 2, u("金额合计")};
    sums << FooterSum{u("LLZhongLiang"), Sum::FourPlaces, 3, u("理论重量合计")};
    WriteFooter(sums);
}

// ---------------------------------------------------------------- stock by shelf slot

TFormSTORELEDGERHUOJIA::TFormSTORELEDGERHUOJIA(QWidget* parent)
    : TFormStockReport(Setup{u("当前库存表(货架号)"), u("汇总"), QString(), false, u("FormSTORELEDGERHUOJIA"), u("单据主表"),
                             u("当前库存余额")},
                       StoreList::StoresOnly, u("货品"), &tariffName, parent)
{
    auto* grid = filterLayout();
    CheckBoxClient = addCheck("CheckBoxClient", u("客 户"), 1, 0);
    EditClientID = addEdit("EditClientID", 0, 0, false);
    EditClientName = addEdit("EditClientName", 1, 1);
    EditClientName->setEnabled(false);
    ButtonClient = addPicker("ButtonClient", 1, 2);
    int column = 3;
    for (auto [edit, name, word] : {std::tuple{&EditH, "EditH", "行"}, std::tuple{&EditL, "EditL", "列"},
                                    std::tuple{&EditC, "EditC", "层"}, std::tuple{&EditQ, "EditQ", "区"},
                                    std::tuple{&EditHao, "EditHao", "号"}}) {
        *edit = addEdit(name, 1, column++);
        grid->addWidget(new QLabel(u(word), Panel1), 1, column++);
    }
    connect(ButtonClient, &QToolButton::clicked, this, [this] {
        runGuarded([this] {
            Pick(&SelectClientForReport, u("VENDORID"), EditClientID, EditClientName,
                 [](const QString& id) { return DmData ? DmData->GetClientName(id) : QString(); });
        });
    });

    Dataset& ds = *ADOStoredProc1;
    dataFields(ds, {{"STOREIDHUOJIAID", Field::String}, {"GOODSID", Field::String}, {"ClientID", Field::String},
                    {"EQTY", Field::Float}, {"Danzhong", Field::Float}, {"ZhongLiangDanWei", Field::String},
                    {"EZongZhong", Field::Float}, {"GoodsDate", Field::DateTime}, {"GoodsEndDate", Field::Date},
                    {"EBanShu", Field::Float}, {"DanTiJi", Field::Float}, {"EZongTiJi", Field::Float}});
    calcFields(ds, {{"GoodsCode", Field::String}, {"GOODSNAME", Field::String}, {"SPECNAME", Field::String},
                    {"UNIT", Field::String}, {"ClientName", Field::String}, {"STORENAME", Field::String},
                    {"DunWei", Field::Float}});
    ds.onCalcFields = [this](Dataset& d) { CalcRow(d); };
    setResult(ADOStoredProc1, {{u("STORENAME"), u("仓库名称--货架号"), 26}, {u("GoodsCode"), u("货品编码"), 10},
                               {u("GOODSNAME"), u("货品名称"), 22},       {u("UNIT"), u("单位"), 4},
                               {u("Danzhong"), u("单重"), 8},             {u("ZhongLiangDanWei"), u("重量单位"), 10},
                               {u("EQTY"), u("件数"), 8},                 {u("EZongZhong"), u("总重"), 10},
                               {u("GoodsDate"), u("存放日期"), 12},       {u("ClientName"), u("客户名称"), 26},
                               {u("GoodsEndDate"), u("冷藏收费截止日期"), 20}, {u("EBanShu"), u("板数"), 10},
                               {u("DanTiJi"), u("单体积(或面积)"), 16},   {u("EZongTiJi"), u("体积(或面积)"), 16}});
    AcReport1.setVariable(u("edit1"), QString());
    AcReport1.setVariable(u("edit2"), QString());
}

QString TFormSTORELEDGERHUOJIA::ShelfCode() const
{
    const QString h = EditH->text().trimmed(), l = EditL->text().trimmed(), c = EditC->text().trimmed(),
                  q = EditQ->text().trimmed(), n = EditHao->text().trimmed();
    if ((h + l + c + q + n).isEmpty())
        return u("GGGG");
    QString code;
    if (!h.isEmpty())
        code += h + u("行");
    if (!l.isEmpty())
        code += u("-") + l + u("列");
    if (!c.isEmpty())
        code += u("-") + c + u("层");
    if (!q.isEmpty())
        code += q + u("区");
    if (!n.isEmpty())
        code += u("-") + n + u("号");
    return code;
}

void TFormSTORELEDGERHUOJIA::CalcRow(Dataset& ds)
{
    if (DmData) {
        DmData->FillGoodsBasicFields(ds);
        ds.setValue(u("ClientName"), DmData->GetClientName(ds.fieldByName(u("ClientID")).asString()));
        ds.setValue(u("STORENAME"), DmData->GetShelfName(ds.fieldByName(u("STOREIDHUOJIAID")).asString()));
    }
    // two places, halves to even
    const double tons = (dec(ds, "Danzhong") * dec(ds, "EQTY")).toDouble();
    setDec(ds, "DunWei", Decimal::fromDouble(std::nearbyint(tons * 100) / 100));
}

void TFormSTORELEDGERHUOJIA::SetFilterVariables()
{
    AcReport1.setVariable(u("仓库名称"), ComboBox1->currentText());
    if (CheckBox3->isChecked())
        AcReport1.setVariable(u("货品类别"), Edit7->text());
    if (CheckBox1->isChecked())
        AcReport1.setVariable(u("货品编码"), Edit1->text());
    if (CheckBox4->isChecked())
        AcReport1.setVariable(u("货品名称"), Edit2->text());
    // the footer totals of the last query
    AcReport1.setVariable(u("件数合计"), DetailGrid->footer(u("EQTY")));
    AcReport1.setVariable(u("总重合计"), DetailGrid->footer(u("DunWei")));
}

void TFormSTORELEDGERHUOJIA::Query()
{
    OpenProc(u("STORELEDGERHUOJIA"), {StoreCode(), SysInfo.StockPeriod, ProcFilter(CheckBox3, Edit5),
                                      ProcFilter(CheckBox1, Edit1), ProcFilter(CheckBox4, Edit2),
                                      ProcFilter(CheckBoxClient, EditClientID), ShelfCode()});
    WriteFooter({{u("EQTY"), Sum::Rounded4, 3, QString()}, {u("DunWei"), Sum::Rounded4, 3, QString()}});
}
