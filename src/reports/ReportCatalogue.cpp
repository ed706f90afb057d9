// The descriptor rows of the stock, bill, sales and purchase report windows.
#include "reports/ReportDescriptor.h"

namespace Reports {
namespace {
using S = TFormReportRoot::Sum;

// Totals per goods code over a line view.
constexpr const char* kGoodsTotals =
    "GOODSCODE, min(GOODSNAME) AS GOODSNAME, min(SPECNAME) AS SPECNAME, min(UNIT) AS UNIT, "
    "min(MODELNAME) AS MODELNAME, min(MAKEAREA) AS MAKEAREA, sum(UNITQTY) AS UNITQTY, sum(QUANTITY) AS QUANTITY, "
    "sum(AMT) AS AMT, sum(TAXAMT) AS TAXAMT";
// Totals per goods over a line view (pieces, total weight, amount).
constexpr const char* kGoodsSums =
    "GOODSID, min(GOODSCODE) AS GOODSCODE, min(GOODSNAME) AS GOODSNAME, min(SPECNAME) AS SPECNAME, "
    "min(UNIT) AS UNIT, sum(UNITQTY) AS UNITQTY, sum(WEIGHT) AS ZONGZHONG, sum(AMT) AS AMT";
constexpr const char* kSales = "BILLTABLE IN ('storexsckm', 'storezfdm')";

const std::vector<Column> kGoodsTotalColumns = {
    {"GoodsCode", "钢材编号", 10}, {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "规格", 12},
    {"MAKEAREA", "产地D", 10},     {"MODELNAME", "材质D", 10},   {"UNITQTY", "数量", 10},
    {"UNIT", "单位", 4},           {"QUANTITY", "重量(吨)", 12}, {"AMT", "金额", 12}};
const std::vector<Column> kTradeTotalColumns = {
    {"GoodsCode", "钢材编码", 10}, {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "钢材规格", 12},
    {"MAKEAREA", "产地D", 10},     {"MODELNAME", "材质D", 10},   {"UNITQTY", "数量", 10},
    {"UNIT", "单位", 4},           {"QUANTITY", "重量(吨)", 12}, {"AMT", "货款金额", 12},
    {"TAXAMT", "价税合计", 12}};
const std::vector<Column> kLineColumns = {
    {"CODE", "单据号", 20},         {"BILLDATE", "单据日期", 10},  {"GoodsCode", "钢材编号", 10},
    {"GOODSNAME", "钢材名称", 20},  {"SPECNAME", "规格", 12},      {"CHANDI", "产地", 10},
    {"CAIZHI", "材质", 10},         {"UNITQTY", "数量", 10},       {"UNIT", "单位", 4},
    {"QUANTITY", "重量(吨)", 12},   {"PRICETYPENAME", "计价类别", 6}, {"UNITPRICE", "单价", 10},
    {"AMT", "金额", 12}};
const std::vector<Column> kColdLineColumns = {
    {"BILLDATE", "单据日期", 10},   {"CODE", "单据号", 20},        {"CLIENTNAME", "客户名称", 20},
    {"STORENAME", "仓库名称与货架号", 20}, {"GoodsCode", "货品编码", 10}, {"GOODSNAME", "货品名称", 20},
    {"SPECNAME", "规格", 12},       {"GoodsDate", "存放日期", 10}, {"UNIT", "单位", 4},
    {"ZhongLiangDanWei", "重量单位", 8}, {"DanZhong", "单重", 8},  {"UNITQTY", "件数", 8},
    {"WEIGHT", "总重量", 10},       {"PRICETYPENAME", "计价类别", 6}, {"UNITPRICE", "单价", 10},
    {"AMT", "货款金额", 12}};
const std::vector<Column> kGoodsSumColumns = {
    {"GoodsCode", "货品编码", 10}, {"GOODSNAME", "货品名称", 20}, {"SPECNAME", "规格", 12},
    {"UNIT", "单位", 4},           {"UNITQTY", "件数", 10},      {"ZongZhong", "总重量", 12},
    {"AMT", "货款金额", 12}};
const std::vector<Column> kOrderColumns = {
    {"UNITQTY", "数量", 8, "订货"},       {"QUANTITY", "重量", 10, "订货"},     {"TAXAMT", "金额", 12, "订货"},
    {"WCunitqty", "数量", 8, "已执行"},   {"WCquantity", "重量", 10, "已执行"}, {"WCTAXAMT", "金额", 12, "已执行"},
    {"zzunitqty", "数量", 8, "终止"},     {"zzquantity", "重量", 10, "终止"},   {"ZhongZhiTaxAMT", "金额", 12, "终止"},
    {"WEIunitqty", "数量", 8, "未执行"},  {"WEIquantity", "重量", 10, "未执行"}, {"WEITAXAMT", "金额", 12, "未执行"}};

// The invoice lists of both sides: one row per bill with its invoice state and amounts.
std::vector<Column> kInvoiceColumns(const char* party, const char* partyTitle, const char* openTitle)
{
    return {{"BILLDATE", "开单日期", 10}, {"CODE", "单据号", 20},         {party, partyTitle, 30},
            {"STATUS", "已开发票", 8},   {"invoiceName", "发票类型", 10}, {"invoiceDate", "发票日期", 10},
            {"invoiceCode", "发票号", 16}, {"SUMAMT", "单据金额", 14},   {"SUMQTY", "已开发票金额", 14},
            {"WeiKaiPiao", openTitle, 14}};
}
const std::vector<SumSpec> kInvoiceSums = {{"SUMAMT", S::TwoPlaces, 2, "单据金额合计"},
                                           {"SUMQTY", S::TwoPlaces, 2, "已开票金额合计"},
                                           {"WeiKaiPiao", S::TwoPlaces, 2, "未开票金额合计"}};

template<class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<SumSpec> kWeightAmount = {{"QUANTITY", S::FourPlaces, 3, "数量合计"}, {"AMT", S::Values, 2, "金额合计"}};
const std::vector<SumSpec> kTradeSums = {{"AMT", S::Values, 2, "货款合计"},
                                          {"TAXAMT", S::Values, 2, "价税合计"},
                                          {"QUANTITY", S::FourPlaces, 3, "数量合计"}};
const std::vector<SumSpec> kLineSums = {{"UNITQTY", S::Values, 3, "数量合计"}, {"AMT", S::Values, 2, "金额合计"}};

const std::vector<FilterSpec> kStockBillFilters = {{.kind = Filter::Store},     {.kind = Filter::Department},
                                                   {.kind = Filter::Employee},  {.kind = Filter::GoodsCode, .caption = "钢材编码"},
                                                   {.kind = Filter::GoodsType}, {.kind = Filter::Material}};
const std::vector<FilterSpec> kStockTakeFilters = {{.kind = Filter::Store}, {.kind = Filter::GoodsCode},
                                                   {.kind = Filter::GoodsType}};
const std::vector<FilterSpec> kTransferFilters = {{.kind = Filter::OutStore},
                                                  {.kind = Filter::InStore},
                                                  {.kind = Filter::Employee, .caption = "经手人", .variable = "经手人"},
                                                  {.kind = Filter::GoodsCode},
                                                  {.kind = Filter::GoodsType, .button = "Button2"}};
const std::vector<FilterSpec> kSalesFilters = {{.kind = Filter::Store},     {.kind = Filter::Client},
                                               {.kind = Filter::Employee},  {.kind = Filter::GoodsCode},
                                               {.kind = Filter::GoodsType}, {.kind = Filter::Material}};
const std::vector<FilterSpec> kPurchaseFilters = {{.kind = Filter::Store},     {.kind = Filter::Vendor},
                                                  {.kind = Filter::Employee},  {.kind = Filter::GoodsCode},
                                                  {.kind = Filter::GoodsType}, {.kind = Filter::Material}};
const std::vector<FilterSpec> kClientGoodsFilters = {
    {.kind = Filter::Client, .caption = "客户名称", .box = "CheckBoxClient", .code = "EditClientID", .name = "EditClientName",
     .button = "ButtonClient"},
    {.kind = Filter::GoodsCode, .caption = "货品编码", .variable = "货品编码"},
    {.kind = Filter::GoodsName, .caption = "货品名称", .box = "CheckBoxGCCZ", .code = "EditGCCZ"}};
const std::vector<FilterSpec> kVendorGoodsFilters = {
    {.kind = Filter::Vendor, .caption = "供应商", .box = "CheckBoxClient", .code = "EditClientID", .name = "EditClientName",
     .button = "ButtonClient"},
    {.kind = Filter::GoodsCode, .caption = "货品编码", .variable = "货品编码"},
    {.kind = Filter::GoodsName, .caption = "货品名称", .box = "CheckBoxGCCZ", .code = "EditGCCZ"}};
// The goods filters of the stock summary and detail.
const std::vector<FilterSpec> kStockGoodsFilters = {
    {.kind = Filter::GoodsType, .box = "CheckBox3", .code = "Edit5", .name = "Edit7", .button = "Button2"},
    {.kind = Filter::GoodsCode, .box = "CheckBox1", .code = "Edit1"},
    {.kind = Filter::GoodsName, .caption = "钢材名称", .variable = "钢材名称", .box = "CheckBox4", .code = "Edit2"},
    {.kind = Filter::Material}};
const std::vector<FilterSpec> kOrderFilters = {
    {.kind = Filter::Store, .column = "STOREID"}, {.kind = Filter::Client, .caption = "客户"},
    {.kind = Filter::Employee}, {.kind = Filter::GoodsCode, .caption = "货品编号", .variable = "货品编码"},
    {.kind = Filter::HideDone}, {.kind = Filter::HideStopped}};

// The money reports.
const std::vector<FilterSpec> kHandlerFilter = {{.kind = Filter::Employee, .caption = "经手人", .variable = "经手人"}};
const std::vector<Column> kIncomeColumns = {
    {"BILLDATE", "单据日期", 10}, {"CODE", "单据号", 20},     {"STORENAME", "收入类别", 16}, {"ZHAIYAO", "摘要", 30},
    {"QUANTITY", "金额", 12},     {"CLIENTNAME", "收款方式", 12}, {"VENDORNAME", "收款去向", 16}, {"EMPNAME", "经手人", 10}};
const std::vector<Column> kExpenseColumns = {
    {"BILLDATE", "单据日期", 10}, {"CODE", "单据号", 20},     {"STORENAME", "费用类别", 16}, {"ZHAIYAO", "摘要", 30},
    {"QUANTITY", "金额", 12},     {"CLIENTNAME", "付款方式", 12}, {"VENDORNAME", "付款来源", 16}, {"EMPNAME", "经手人", 10}};
// The hidden grid of the tree reports, which the export writes.
const std::vector<Column> kTreeColumns = {
    {"LCODE", "编码", 20}, {"NAME", "名称", 36}, {"UNIT", "单位", 10}, {"QUANTITY", "数量", 20}, {"AMT", "金额", 20}};
const std::vector<Param> kTreeParams = {Param::From, Param::To, Param::Employee};
const std::vector<Param> kLedgerParams = {Param::Party, Param::From, Param::To};
const std::vector<Param> kPartySumParams = {Param::From,      Param::To,        Param::Period,  Param::AreaCode,
                                            Param::PartyCode, Param::PartyName, Param::ZeroFlag};
const std::vector<SumSpec> kPayableSums = {{"BAMOUNT", S::Values, 2, "期初应付款"}, {"INAMOUNT", S::Values, 2, "本期增加应付款"},
                                           {"OUTAMOUNT", S::Values, 2, "本期承付应付款"}, {"EAMOUNT", S::Values, 2, "期末结存应付款"}};
const std::vector<Column> kPayableLedgerColumns = {
    {"BILLTYPENAME", "业务类型", 16}, {"BILLCODE", "单据号", 30}, {"BILLDATE", "开单日期", 10},
    {"INAMOUNT", "本期发生", 10},     {"OUTAMOUNT", "本期付款", 10}, {"EAMOUNT", "期末应付", 10}};

const std::vector<ReportDescriptor> kCatalogue = {
    // ---- stock over a date range
    {.window = "FormSTOREHZB", .caption = "库存汇总表", .queryCaption = "汇总", .settingsKey = "FormSTOREHZB",
     .datasetName = "库存汇总表", .exportWord = "库存汇总表", .function = "storeyyyymmdd",
     .params = {Param::StoreCode, Param::FromText, Param::ToText, Param::Period, Param::Transfers, Param::GoodsType,
                Param::GoodsCode, Param::GoodsName, Param::Costing, Param::Material},
     .dateBox = false, .stores = Stores::AllFirstLocked, .costing = true,
     .filters = kStockGoodsFilters + std::vector<FilterSpec>{{.kind = Filter::Transfers}},
     .columns = {{"GoodsCode", "钢材编号", 16}, {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "钢材规格", 10},
                 {"MODELNAME", "材质", 10}, {"MAKEAREA", "产地", 10}, {"UNIT", "单位", 4},
                 {"MBQTY", "数量", 10, "上期结存"}, {"BQTY", "重量(吨)", 10, "上期结存"}, {"BAMOUNT", "金额", 10, "上期结存"},
                 {"MINQTY", "数量", 10, "本期收入"}, {"INQTY", "重量(吨)", 10, "本期收入"}, {"INAMOUNT", "金额", 10, "本期收入"},
                 {"MOUTQTY", "数量", 10, "本期发出"}, {"OUTQTY", "重量(吨)", 10, "本期发出"}, {"OUTAMOUNT", "金额", 10, "本期发出"},
                 {"MEQTY", "数量", 10, "本期结存"}, {"EQTY", "重量(吨)", 10, "本期结存"}, {"EAMOUNT", "金额", 10, "本期结存"},
                 {"USERNAME1", "自定义列1", 20}, {"USERNAME2", "自定义列2", 20},
                 {"DSPRICETax", "销售价含税(吨)", 16}, {"MQTYSPRICE", "销售价(每数量单位)", 21}},
     .sums = {{"MBQTY", S::Values, 3}, {"BQTY", S::FourPlaces, 3, "上期结存数量"}, {"BAMOUNT", S::Values, 2, "上期结存金额"},
              {"MINQTY", S::Values, 3}, {"INQTY", S::FourPlaces, 3, "本期收入数量"}, {"INAMOUNT", S::Values, 2, "本期收入金额"},
              {"MOUTQTY", S::Values, 3}, {"OUTQTY", S::FourPlaces, 3, "本期发出数量"}, {"OUTAMOUNT", S::Values, 2, "本期发出金额"},
              {"MEQTY", S::Values, 3}, {"EQTY", S::FourPlaces, 3, "本期结存数量"}, {"EAMOUNT", S::Values, 2, "本期结存金额"}}},
    {.window = "FormSTOREMXB", .caption = "库存明细表", .queryCaption = "汇总", .settingsKey = "FormSTOREMXB",
     .datasetName = "库存明细表", .exportWord = "库存明细表", .function = "storeinoutmxbrep",
     .params = {Param::StoreCode, Param::FromText, Param::ToText, Param::GoodsType, Param::GoodsCode, Param::GoodsName,
                Param::Costing, Param::Material},
     .dateBox = false, .stores = Stores::PerStoreCosting, .costing = true, .filters = kStockGoodsFilters,
     .columns = {{"BILLCODE", "单据号", 20}, {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "规格", 20},
                 {"BILLDATE", "开单日期", 10}, {"BILLTYPENAME", "业务类型", 10}, {"UNIT", "单位", 4},
                 {"MINQTY", "数量", 10, "本期收入"}, {"MINPRICE", "数量单价", 10, "本期收入"}, {"INQTY", "重量(吨)", 10, "本期收入"},
                 {"INPRICE", "单价", 10, "本期收入"}, {"INAMOUNT", "金额", 10, "本期收入"},
                 {"MOUTQTY", "数量", 10, "本期发出"}, {"MOUTPRICE", "数量单价", 10, "本期发出"}, {"OUTQTY", "重量(吨)", 10, "本期发出"},
                 {"OUTPRICE", "单价", 10, "本期发出"}, {"OUTAMOUNT", "金额", 10, "本期发出"},
                 {"MEQTY", "数量", 10, "结存"}, {"MEPRICE", "数量单价", 10, "结存"}, {"EQTY", "重量(吨)", 10, "结存"},
                 {"EPRICE", "单价", 10, "结存"}, {"EAMOUNT", "金额", 10, "结存"},
                 {"GoodsCode", "钢材编码", 10}, {"MAKEAREA", "产地D", 10}, {"MODELNAME", "材质D", 10},
                 {"SPECNAMED", "规格D", 20}},
     .drill = Drill::Button},
    {.window = "FormCRKMXB", .caption = "出入库明细表", .settingsKey = "FormCKMXB", .applySettings = false,
     .templateName = "FormCKMXB", .datasetName = "商品采购汇总表", .exportWord = "入库管理明细表",
     .printGuard = "请先进行汇总！", .view = "viewcrkmx", .orderBy = "STOREIDHUOJIAID, BILLDATE, ID",
     .filters = {{.kind = Filter::Store}, {.kind = Filter::GoodsCode, .caption = "货品编码", .variable = "货品编码"},
                 {.kind = Filter::Client, .caption = "客户", .column = "CLIENTID", .box = "CheckBoxClient",
                  .code = "EditClientID", .name = "EditClientName", .button = "ButtonClient"},
                 {.kind = Filter::GoodsName, .caption = "货品名称", .box = "CheckBoxGCCZ", .code = "EditGCCZ"},
                 {.kind = Filter::Shelf}},
     .columns = {{"BILLDATE", "单据日期", 12}, {"BILLCODE", "单据号", 20}, {"INOUTFlagName", "出入库方向", 10},
                 {"ClientName", "客户名称", 30}, {"STORENAME", "仓库名称--货架号", 26}, {"GoodsDate", "存放日期", 12},
                 {"GoodsCode", "货品编码", 16}, {"GOODSNAME", "货品名称", 26}, {"SPECNAME", "规格", 16},
                 {"UNIT", "单位", 8}, {"PIECES", "件数", 10}, {"ZhongLiangDanWei", "重量单位", 10},
                 {"DanZhong", "单重", 9}, {"ZongZhong", "总重", 9}, {"BanShu", "板数", 8},
                 {"TiJiDanWei", "体积(或面积)", 12}, {"DanTiJi", "单体积(或面积)", 14}, {"ZongTiJi", "总体积(或面积)", 14},
                 {"JiJiaShuLiang", "计价数量属性", 13}, {"UNITPRICE", "冷藏单价", 10}, {"ChaoQiPrice", "超期单价", 11},
                 {"GuDingDayS", "固定天数", 10}, {"NDays", "N天", 6}}},

    // ---- stock bills
    {.window = "FormRKHZTJB", .caption = "入库单汇总表", .settingsKey = "FormRKHZTJB", .datasetName = "入库管理汇总",
     .exportWord = "入库管理汇总表", .printGuard = "请先进行汇总！", .view = "viewqtrkgoodscode", .select = kGoodsTotals,
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE",
     .filters = kStockBillFilters + std::vector<FilterSpec>{{.kind = Filter::ReceiptType}},
     .columns = kGoodsTotalColumns, .sums = kWeightAmount},
    {.window = "FormRKMXB", .caption = "入库单明细表", .settingsKey = "FormRKMXB", .datasetName = "商品采购汇总表",
     .exportWord = "入库管理明细表", .printGuard = "请先进行汇总！", .view = "viewqtrkgoodscode", .orderBy = "CODE, ITEMNO",
     .filters = kStockBillFilters + std::vector<FilterSpec>{{.kind = Filter::ReceiptType}},
     .columns = std::vector<Column>{{"STORENAME", "仓库名称", 8}, {"OLDBILLCODE", "原始单号", 10}} + kLineColumns,
     .sums = kLineSums, .drill = Drill::Button},
    {.window = "FormCKHZTJB", .caption = "出库单汇总表", .settingsKey = "FormCKHZTJB", .datasetName = "入库管理汇总",
     .exportWord = "入库管理汇总表", .printGuard = "请先进行汇总！", .view = "viewqtckgoodscode", .select = kGoodsTotals,
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE",
     .filters = kStockBillFilters + std::vector<FilterSpec>{{.kind = Filter::OutboundType}},
     .columns = kGoodsTotalColumns, .sums = kWeightAmount},
    {.window = "FormPDHZTJB", .caption = "盘点开单汇总表", .settingsKey = "FormPDHZTJB", .datasetName = "商品采购汇总表",
     .exportWord = "盘点开单汇总", .printGuard = "请先进行汇总", .view = "viewckpdgoodscode",
     .select = "GOODSCODE, min(GOODSNAME) AS GOODSNAME, min(SPECNAME) AS SPECNAME, min(UNIT) AS UNIT, "
               "sum(UNITQTY) AS UNITQTY, sum(BOOKUNITQTY) AS UNITPRICE, sum(UNITQTY - BOOKUNITQTY) AS MYKQTY, "
               "sum(QUANTITY) AS QUANTITY, sum(BOOKQUANTITY) AS PRICE, sum(QUANTITY - BOOKQUANTITY) AS YKQTY",
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE", .filters = kStockTakeFilters,
     .columns = {{"GoodsCode", "钢材编号", 10}, {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "规格", 12},
                 {"UNITQTY", "实际数量", 10}, {"UNITPRICE", "帐面数量", 10}, {"MYKQTY", "盈亏数量", 10},
                 {"UNIT", "单位", 4}, {"QUANTITY", "实际重量(吨)", 10}, {"PRICE", "帐面重量(吨)", 10},
                 {"YKQTY", "盈亏重量(吨)", 10}},
     .sums = {{"QUANTITY", S::FourPlaces, 3, "实际数量合计"}, {"PRICE", S::FourPlaces, 3, "帐面数量合计"},
              {"YKQTY", S::FourPlaces, 3, "盈亏数量合计"}}},
    {.window = "FormPDMXB", .caption = "盘点开单明细表", .settingsKey = "FormPDMXB", .datasetName = "盘点开单明细表",
     .exportWord = "盘点开单明细", .printGuard = "请先进行汇总！", .view = "viewckpdgoodscode",
     .select = "*, UNITQTY - BOOKUNITQTY AS MYKQTY, QUANTITY - BOOKQUANTITY AS YKQTY", .orderBy = "GOODSCODE, CODE",
     .filters = kStockTakeFilters,
     .columns = {{"CODE", "单据号", 20}, {"BILLDATE", "单据日期", 10}, {"GoodsCode", "钢材编号", 10},
                 {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "规格", 12}, {"UNITQTY", "实际数量", 10},
                 {"BOOKUNITQTY", "帐面数量", 10}, {"MYKQTY", "盈亏数量", 10}, {"UNIT", "单位", 4},
                 {"QUANTITY", "实际重量(吨)", 10}, {"BOOKQUANTITY", "帐面重量(吨)", 10}, {"YKQTY", "盈亏重量(吨)", 10}},
     .drill = Drill::Button},
    {.window = "FormDBHZTJB", .caption = "转仓汇总表", .settingsKey = "FormDBHZTJB", .datasetName = "转仓汇总表",
     .exportWord = "转仓汇总表", .printGuard = "请先进行汇总", .view = "viewckdbgoodscode", .select = kGoodsTotals,
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE", .filters = kTransferFilters, .columns = kGoodsTotalColumns,
     .sums = kWeightAmount},
    {.window = "FormDBMXB", .caption = "转仓明细表", .settingsKey = "FormDBMXB", .datasetName = "转仓明细表",
     .exportWord = "转仓明细表", .printGuard = "请先进行查询！", .view = "viewckdbgoodscode", .orderBy = "CODE, ITEMNO",
     .filters = kTransferFilters, .columns = kLineColumns, .sums = kLineSums, .drill = Drill::Button},

    // ---- sales
    {.window = "FormXSCKBILLHZTJB", .caption = "商品销售汇总表", .queryCaption = "汇总", .settingsKey = "FormXSCKBILLHZTJB",
     .datasetName = "商品销售汇总表", .exportWord = "商品销售汇总表", .printGuard = "请先进行汇总", .view = "viewxsckgoodscode",
     .select = kGoodsTotals, .groupBy = "GOODSCODE",
     .orderChoices = {{"钢材编码", "GOODSCODE"}, {"钢材重量", "QUANTITY DESC, GOODSCODE"}, {"货款金额", "AMT DESC, GOODSCODE"}},
     .filters = kSalesFilters, .columns = kTradeTotalColumns, .sums = kTradeSums},
    {.window = "FormXSMXB", .caption = "销售明细表", .settingsKey = "FormXSMXB", .applySettings = false,
     .datasetName = "商品采购汇总表", .exportWord = "销售明细表", .printGuard = "请先进行汇总！", .view = "viewxsck",
     .orderBy = "CODE, ITEMNO", .filters = kClientGoodsFilters, .columns = kColdLineColumns, .sums = kLineSums,
     .drill = Drill::Button},
    {.window = "FormXSHZB", .caption = "销售汇总表", .datasetName = "商品采购汇总表", .exportWord = "销售汇总表",
     .printGuard = "请先进行汇总！", .view = "viewxsck", .select = kGoodsSums, .groupBy = "GOODSID", .orderBy = "GOODSID",
     .filters = kClientGoodsFilters, .columns = kGoodsSumColumns, .sums = kLineSums},
    {.window = "FormXSCKBILLMXB", .caption = "商品销售明细表", .datasetName = "商品销售明细表", .exportWord = "商品销售明细表",
     .function = "goodsxsckmxb", .params = LineParams, .filters = kSalesFilters,
     .columns = {{"GoodsCode", "钢材编号", 10}, {"GOODSNAME", "钢材名称", 20}, {"BILLCODE", "单号", 20},
                 {"CLIENTNAME", "客户名称", 20}, {"BILLDATE", "单据日期", 10}, {"UNIT", "单位", 4},
                 {"QUANTITY", "数量", 10}, {"DunQTY", "重量(吨)", 10}, {"PRICETYPENAME", "计价类别", 6},
                 {"PRICE", "单价", 10}, {"TAXRATE", "税率", 6}, {"AMT", "货款金额", 12}, {"TAXAMT", "价税合计", 12}},
     .sums = {{"DunQTY", S::FourPlaces, 3, "数量合计"}, {"AMT", S::Values, 2, "货款合计"}, {"TAXAMT", S::Values, 2, "价税合计"}},
     .drill = Drill::Button},
    {.window = "FormCLIENTXSCKMXB", .caption = "客户销售明细表", .settingsKey = "FormCLIENTXSCKMXB",
     .datasetName = "客户销售明细表", .exportWord = "客户销售明细表", .function = "clientxsckmxb", .params = LineParams,
     .filters = {{.kind = Filter::Store}, {.kind = Filter::Department},
                 {.kind = Filter::Client, .caption = "客户", .box = "CheckBoxClient", .code = "EditClientID",
                  .name = "EditClientName", .button = "ButtonClient"},
                 {.kind = Filter::Employee}, {.kind = Filter::GoodsCode}, {.kind = Filter::GoodsType},
                 {.kind = Filter::Material}},
     .columns = {{"CLIENTNAME", "客户名称", 20}, {"BILLCODE", "单号", 20}, {"BILLDATE", "单据日期", 10},
                 {"GOODSCODE", "钢材编号", 10}, {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "规格", 12},
                 {"ChanDi", "产地", 10}, {"CaiZhi", "材质", 10}, {"MAKEAREA", "产地D", 10}, {"MODELNAME", "材质D", 10},
                 {"UNIT", "单位", 4}, {"QUANTITY", "数量/重量(吨)", 12}, {"PRICETYPENAME", "计价类别", 6},
                 {"PRICE", "单价", 10}, {"TAXRATE", "税率", 6}, {"AMT", "货款金额", 12}, {"TAXAMT", "价税合计", 12},
                 {"SpecNameD", "规格D", 12}},
     .sums = {{"QUANTITY", S::FourPlaces, 3, "数量合计"}, {"AMT", S::Values, 2, "货款合计"}, {"TAXAMT", S::Values, 2, "价税合计"}},
     .drill = Drill::Button},
    {.window = "FormCLIENTXSCKHZTJB", .caption = "客户销售汇总表", .queryCaption = "汇总", .datasetName = "客户销售汇总表",
     .exportWord = "客户销售汇总表", .printGuard = "请先进行汇总！", .view = "viewxsck_2014",
     .select = "NEWCLIENTID AS CLIENTID, min(CLIENTNAME) AS CLIENTNAME, sum(AMT) AS AMT, sum(VENDORHKSUM) AS VENDORHKSUM, "
               "sum(TAXAMT) AS TAXAMT",
     .groupBy = "NEWCLIENTID", .orderBy = "NEWCLIENTID",
     .filters = {{.kind = Filter::Client, .caption = "客户"}, {.kind = Filter::Employee}},
     .columns = {{"CLIENTNAME", "客户名称", 30}, {"AMT", "货款金额", 14}, {"TAXAMT", "价税合计", 14},
                 {"VendorHKSum", "应收客户货款总计", 16}},
     .sums = {{"AMT", S::Values, 2, "货款合计"}, {"TAXAMT", S::Values, 2, "价税合计"},
              {"VendorHKSum", S::Values, 2, "应收客户货款总计合计"}},
     .totalField = "clientname"},
    {.window = "FormCLIENTXSCKMLR", .caption = "销售毛利汇总表(按客户、不含税价)", .queryCaption = "汇总",
     .datasetName = "销售毛利汇总表（按客户、不含税价）", .exportWord = "销售毛利汇总表(按客户、不含税价)",
     .printGuard = "请先进行汇总！", .view = "viewxsck_2011",
     .select = "NEWCLIENTID AS CLIENTID, min(CLIENTNAME) AS CLIENTNAME, sum(CBAMT) AS XSCBAMT, sum(AMT) AS XSAMT, "
               "sum(AMT - CBAMT) AS MLRAMT, CASE WHEN sum(AMT) <> 0 THEN round(sum(AMT - CBAMT) * 100 / sum(AMT), 2) END AS MLV",
     .groupBy = "NEWCLIENTID", .orderBy = "NEWCLIENTID", .filters = {{.kind = Filter::Client, .caption = "客户"}},
     .columns = {{"CLIENTNAME", "客户名称", 30}, {"XSAMT", "销售金额", 14}, {"XSCBAMT", "销售成本", 14},
                 {"MLRAMT", "销售毛利润", 14}, {"MLV", "销售毛利率", 10}},
     .sums = {{"XSAMT", S::Values, 2, "销售金额合计"}, {"XSCBAMT", S::Values, 2, "销售成本合计"},
              {"MLRAMT", S::Values, 2, "销售毛利润合计"}},
     .totalField = "clientname"},
    {.window = "FormXSCKMonthBB", .caption = "销售月报表", .queryCaption = "汇总", .datasetName = "客户销售汇总表",
     .exportWord = "销售月报表", .printGuard = "请先进行汇总！", .view = "viewxsck_2011",
     .select = "to_char(BILLDATE, 'YYYY-MM') AS BILLDATE, sum(QUANTITY) AS QUANTITY, sum(UNITQTY) AS UNITQTY, "
               "sum(AMT) AS AMT, sum(TAXAMT) AS TAXAMT",
     .groupBy = "to_char(BILLDATE, 'YYYY-MM')", .orderBy = "1", .filters = {{.kind = Filter::Client, .caption = "客户"}},
     .columns = {{"BillDate", "月份", 10}, {"QUANTITY", "重量(吨)", 12}, {"UNITQTY", "数量", 10}, {"AMT", "货款金额", 14},
                 {"TAXAMT", "价税合计", 14}},
     .sums = {{"AMT", S::Values, 2, "货款合计"}, {"TAXAMT", S::Values, 2, "价税合计"}},
     .totalField = "BillDate"},
    {.window = "FormCLIENTXSDDMXB", .caption = "客户销售订单细表", .settingsKey = "FormCLIENTXSDDMXB", .applySettings = false,
     .datasetName = "供应商采购订单明细表", .exportWord = "客户销售订单细表", .function = "clientxsddmxb",
     .params = LineParams, .filters = kOrderFilters,
     .columns = std::vector<Column>{{"BILLCODE", "单号", 20}, {"BILLDATE", "单据日期", 10}, {"CLIENTNAME", "客户", 20},
                                    {"GOODSCODE", "钢材编号", 10}, {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "规格", 12},
                                    {"MODELNAME", "材质", 10}, {"UNIT", "单位", 4}} + kOrderColumns},
    {.window = "FormGOODSXSDDMXB", .caption = "商品销售订单明细表", .settingsKey = "FormGOODSXSDDMXB", .applySettings = false,
     .datasetName = "供应商采购订单明细表", .exportWord = "商品销售订单明细表", .function = "goodsxsddmxb",
     .params = LineParams, .filters = kOrderFilters,
     .columns = std::vector<Column>{{"GOODSCODE", "钢材编号", 10}, {"GOODSNAME", "钢材名称", 20}, {"BILLCODE", "单号", 20},
                                    {"BILLDATE", "单据日期", 10}, {"CLIENTNAME", "客户", 20}, {"UNIT", "单位", 4}}
                + kOrderColumns},

    // ---- purchases
    {.window = "FormStoreDoubleHZTJB", .caption = "商品采购汇总表", .queryCaption = "汇总",
     .settingsKey = "FormStoreDoubleHZTJB", .datasetName = "商品采购汇总表", .exportWord = "商品采购汇总表",
     .view = "viewcgrkgoodscode",
     .select = "GOODSCODE, min(GOODSNAME) AS GOODSNAME, min(SPECNAME) AS SPECNAME, min(UNIT) AS UNIT, "
               "min(MODELNAME) AS MODELNAME, min(MAKEAREA) AS MAKEAREA, sum(UNITQTY) AS UNITQTY, sum(QUANTITY) AS QUANTITY, "
               "sum(PAMT) AS AMT, sum(TAXAMT) AS TAXAMT",
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE", .filters = kPurchaseFilters, .columns = kTradeTotalColumns,
     .sums = {{"AMT", S::Values, 2, "货款合计"}, {"TAXAMT", S::Values, 2, "价税合计"}, {"QUANTITY", S::Values, 3, "重量合计"}}},
    {.window = "FormCGMXB", .caption = "采购明细表", .settingsKey = "FormCGMXB", .applySettings = false,
     .datasetName = "商品采购汇总表", .exportWord = "采购明细表", .printGuard = "请先进行汇总！", .view = "viewcgrk",
     .select = "*, PAMT AS AMT", .orderBy = "CODE, ITEMNO", .filters = kVendorGoodsFilters,
     .columns = {{"BILLDATE", "单据日期", 10}, {"CODE", "单据号", 20}, {"VENDORName", "供应商", 20},
                 {"STORENAME", "仓库名称与货架号", 20}, {"GoodsCode", "货品编码", 10}, {"GOODSNAME", "货品名称", 20},
                 {"SPECNAME", "规格", 12}, {"GoodsDate", "存放日期", 10}, {"UNIT", "单位", 4},
                 {"ZhongLiangDanWei", "重量单位", 8}, {"DanZhong", "单重", 8}, {"UNITQTY", "件数", 8},
                 {"WEIGHT", "总重量", 10}, {"PRICETYPENAME", "计价类别", 6}, {"UNITPRICE", "单价", 10},
                 {"AMT", "货款金额", 12}},
     .sums = kLineSums, .drill = Drill::Button},
    {.window = "FormCGHZB", .caption = "采购汇总表", .datasetName = "商品采购汇总表", .exportWord = "采购汇总表",
     .printGuard = "请先进行汇总！", .view = "viewcgrk",
     .select = "GOODSID, min(GOODSCODE) AS GOODSCODE, min(GOODSNAME) AS GOODSNAME, min(SPECNAME) AS SPECNAME, "
               "min(UNIT) AS UNIT, sum(UNITQTY) AS UNITQTY, sum(WEIGHT) AS ZONGZHONG, sum(PAMT) AS AMT",
     .groupBy = "GOODSID", .orderBy = "GOODSID", .filters = kVendorGoodsFilters, .columns = kGoodsSumColumns,
     .sums = kLineSums},
    {.window = "FormStoreDoubleMXB", .caption = "商品采购明细表", .datasetName = "商品采购明细表",
     .exportWord = "商品采购明细表", .function = "goodscgrkmxb", .params = LineParams,
     .filters = {{.kind = Filter::Store}, {.kind = Filter::Vendor}, {.kind = Filter::Employee}},
     .columns = {{"GoodsCode", "钢材编号", 10}, {"GOODSNAME", "钢材名称", 20}, {"BILLCODE", "单号", 20},
                 {"VENDORNAME", "供应商", 20}, {"BILLDATE", "单据日期", 10}, {"UNIT", "单位", 4},
                 {"QUANTITY", "数量", 10}, {"DunQTY", "重量(吨)", 10}, {"PRICETYPENAME", "计价类别", 6},
                 {"PRICE", "单价", 10}, {"TAXRATE", "税率", 6}, {"AMT", "货款金额", 12}, {"TAXAMT", "价税合计", 12}},
     .sums = {{"DunQTY", S::FourPlaces, 3, "重量合计"}, {"AMT", S::Values, 2, "货款合计"}, {"TAXAMT", S::Values, 2, "价税合计"}},
     .drill = Drill::Button},
    {.window = "FormVENDORCGRKMXB", .caption = "供应商供货明细表", .settingsKey = "FormVENDORCGRKMXB",
     .datasetName = "供应商供货明细表", .exportWord = "供应商供货明细表", .function = "vendorcgrkmxb", .params = LineParams,
     .filters = kPurchaseFilters,
     .columns = {{"VENDORNAME", "供应商", 20}, {"BILLCODE", "单号", 20}, {"BILLDATE", "单据日期", 10},
                 {"GOODSCODE", "钢材编号", 10}, {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "钢材规格", 12},
                 {"ChanDi", "产地", 10}, {"CaiZhi", "材质", 10}, {"MAKEAREA", "产地D", 10}, {"MODELNAME", "材质D", 10},
                 {"UNIT", "单位", 4}, {"QUANTITY", "数量/重量(吨)", 12}, {"PRICETYPENAME", "计价类别", 6},
                 {"PRICE", "单价", 10}, {"TAXRATE", "税率", 6}, {"AMT", "货款金额", 12}, {"TAXAMT", "价税合计", 12}},
     .sums = {{"QUANTITY", S::FourPlaces, 3, "重量合计"}, {"AMT", S::Values, 2, "货款合计"}, {"TAXAMT", S::Values, 2, "价税合计"}},
     .drill = Drill::Button},
    // ---- money: other income and expense, cash and bank, receivables and payables, carriers
    {.window = "FormQTSRMXB", .caption = "其他收入明细表", .datasetName = "其他收入明细表", .exportWord = "其他收入明细表",
     .printGuard = "请先进行汇总！", .view = "viewqtsr", .orderBy = "CODE", .filters = kHandlerFilter,
     .columns = kIncomeColumns, .totalField = nullptr},
    {.window = "FormFYKZMXB", .caption = "费用开支明细表", .datasetName = "费用开支明细表", .exportWord = "费用开支明细表",
     .printGuard = "请先进行汇总！", .view = "viewfykz", .orderBy = "CODE", .filters = kHandlerFilter,
     .columns = kExpenseColumns, .totalField = nullptr, .fromVariable = "制单日期"},
    {.window = "FormQTSRBILLTREE", .caption = "其他收入汇总表", .queryCaption = "汇总", .datasetName = "其他收入汇总表",
     .exportWord = "其他收入汇总表", .function = "qtsrbilltree", .params = kTreeParams, .filters = kHandlerFilter,
     .columns = kTreeColumns, .totalField = nullptr, .fromVariable = "制单日期", .tree = true},
    {.window = "FormFYKZBILLTREE", .caption = "费用开支汇总表", .queryCaption = "汇总", .datasetName = "费用开支汇总表",
     .exportWord = "费用开支汇总表", .function = "fykzbilltree", .params = kTreeParams, .filters = kHandlerFilter,
     .columns = kTreeColumns, .totalField = nullptr, .fromVariable = "制单日期", .tree = true},
    {.window = "FormBANKYYYYMMDD", .caption = "现金银行汇总表", .queryCaption = "汇总", .datasetName = "现金银行汇总表",
     .exportWord = "现金银行汇总表", .printGuard = "请先进行汇总！", .function = "bankyyyymmdd",
     .params = {Param::From, Param::To, Param::Period}, .dateBox = false,
     .columns = {{"BANKNAME", "帐户名称", 32}, {"BAMOUNT", "期初结存金额", 20}, {"INAMOUNT", "本期收入金额", 20},
                 {"OUTAMOUNT", "本期发出金额", 20}, {"EAMOUNT", "期末结存金额", 20}},
     .sums = {{"BAMOUNT", S::Values, 2, "期初结存金额"}, {"INAMOUNT", S::Values, 2, "本期收入金额"},
              {"OUTAMOUNT", S::Values, 2, "本期发出金额"}, {"EAMOUNT", S::Values, 2, "期末结存金额"}},
     .html = true},
    {.window = "FormBANKINOUTMXBREP", .caption = "现金银行明细帐", .queryCaption = "汇总", .datasetName = "现金银行明细表",
     .exportWord = "现金银行明细帐", .printGuard = "请先进行汇总！", .function = "bankinoutmxbrep", .params = kLedgerParams,
     .dateBox = false,
     .columns = {{"BILLTYPENAME", "业务类型", 16}, {"BILLCODE", "单据号", 20}, {"BILLDATE", "开单日期", 10},
                 {"INAMOUNT", "本期收入", 10}, {"OUTAMOUNT", "本期支出", 10}, {"EAMOUNT", "期末结存", 10}},
     .totalField = nullptr, .drill = Drill::Button, .html = true, .ledger = Ledger::Bank},
    {.window = "FormCLIENTYYYYMMDD", .caption = "应收帐款汇总表", .queryCaption = "汇总", .datasetName = "应收帐款汇总表",
     .exportWord = "应收帐款汇总表", .printGuard = "请先进行汇总！", .function = "clientyyyymmdd", .params = kPartySumParams,
     .dateBox = false,
     .filters = {{.kind = Filter::AreaCode}, {.kind = Filter::PartyCode},
                 {.kind = Filter::PartyName},
                 {.kind = Filter::ShowZero, .caption = "显示期末结存应收款为0的客户"}},
     .columns = {{"CODE", "客户编码", 16}, {"NAME", "客户名称", 36}, {"BAMOUNT", "期初应收款", 20},
                 {"INAMOUNT", "本期增加应收款", 20}, {"OUTAMOUNT", "本期承收应收款", 20}, {"EAMOUNT", "期末结存应收款", 20}},
     .sums = {{"BAMOUNT", S::Values, 2, "期初应收款"}, {"INAMOUNT", S::Values, 2, "本期增加应收款"},
              {"OUTAMOUNT", S::Values, 2, "本期承收应收款"}, {"EAMOUNT", S::Values, 2, "期末结存应收款"}}},
    {.window = "FormVENDORYYYYMMDD", .caption = "应付帐款汇总表", .queryCaption = "汇总", .datasetName = "应付帐款汇总表",
     .exportWord = "应付帐款汇总表", .printGuard = "请先进行汇总！", .function = "vendoryyyymmdd", .params = kPartySumParams,
     .dateBox = false,
     .filters = {{.kind = Filter::AreaCode}, {.kind = Filter::PartyCode, .caption = "供应商编码", .variable = "供应商编码"},
                 {.kind = Filter::PartyName, .caption = "供应商", .variable = "供应商"},
                 {.kind = Filter::ShowZero, .caption = "显示期末结存应付款为0的供应商"}},
     .columns = {{"CODE", "供应商编码", 16}, {"NAME", "供应商名称", 30}, {"BAMOUNT", "期初应付款", 16},
                 {"INAMOUNT", "本期增加应付款", 20}, {"OUTAMOUNT", "本期承付应付款", 20}, {"EAMOUNT", "期末结存应付款", 20}},
     .sums = kPayableSums},
    {.window = "FormCLIENTINOUTMXBREP", .caption = "应收帐款明细帐", .queryCaption = "汇总", .datasetName = "应收帐款明细帐",
     .exportWord = "应收帐款明细帐", .printGuard = "请先进行汇总！", .function = "clientinoutmxbrep", .params = kLedgerParams,
     .dateBox = false,
     .columns = {{"BILLTYPENAME", "业务类型", 16}, {"BILLCODE", "单据号", 20}, {"BILLDATE", "开单日期", 10},
                 {"INAMOUNT", "本期发生", 10}, {"OUTAMOUNT", "本期收款", 10}, {"EAMOUNT", "期末应收", 10},
                 {"GoodsCode", "货品编码", 16}, {"GOODSNAME", "货品名称", 26}, {"SPECNAME", "规格", 16},
                 {"UNIT", "单位", 6}, {"EQTY", "件数", 10}, {"EZongZhong", "重量", 10}, {"EBanShu", "板数", 10},
                 {"EZongTiJi", "体积(或面积)", 10}},
     .totalField = nullptr, .drill = Drill::Button, .ledger = Ledger::Client},
    {.window = "FormVENDORINOUTMXBREP", .caption = "应付帐款明细帐", .queryCaption = "汇总", .datasetName = "应付帐款明细表",
     .exportWord = "应付帐款明细帐", .printGuard = "请先进行汇总！", .function = "vendorinoutmxbrep", .params = kLedgerParams,
     .dateBox = false, .columns = kPayableLedgerColumns, .totalField = nullptr, .drill = Drill::Button, .ledger = Ledger::Vendor},
    {.window = "FormYunShuDWYYYYMMDD", .caption = "运输单位应付帐款汇总表", .queryCaption = "汇总",
     .datasetName = "应付帐款汇总表", .exportWord = "应付帐款汇总表", .printGuard = "请先进行汇总！",
     .function = "yunshudwyyyymmdd", .params = {Param::From, Param::To, Param::Period, Param::PartyCode, Param::PartyName},
     .dateBox = false,
     .filters = {{.kind = Filter::PartyCode, .caption = "运输单位编码", .variable = "运输单位编码"},
                 {.kind = Filter::PartyName, .caption = "运输单位", .variable = "运输单位"}},
     .columns = {{"CODE", "运输单位编码", 16}, {"NAME", "运输单位名称", 30}, {"BAMOUNT", "期初应付款", 20},
                 {"INAMOUNT", "本期增加应付款", 20}, {"OUTAMOUNT", "本期承付应付款", 20}, {"EAMOUNT", "期末结存应付款", 20}},
     .sums = kPayableSums, .html = true},
    {.window = "FormYunShuDWINOUTMXBREP", .caption = "运输单位应付帐款明细帐", .queryCaption = "汇总",
     .datasetName = "应付帐款明细表", .exportWord = "应付帐款明细帐", .printGuard = "请先进行汇总！",
     .function = "yunshudwinoutmxbrep", .params = kLedgerParams, .dateBox = false, .columns = kPayableLedgerColumns,
     .drill = Drill::Button, .html = true, .ledger = Ledger::Carrier},
    {.window = "FormGOODSCGDDMXB", .caption = "商品采购订单明细表", .settingsKey = "FormGOODSCGDDMXB", .applySettings = false,
     .datasetName = "供应商采购订单明细表", .exportWord = "供应商采购订单明细表", .function = "goodscgddmxb",
     .params = LineParams,
     .filters = {{.kind = Filter::Store}, {.kind = Filter::Vendor}, {.kind = Filter::Employee},
                 {.kind = Filter::GoodsCode, .caption = "货品编号", .variable = "货品编码"},
                 {.kind = Filter::HideDone}, {.kind = Filter::HideStopped}},
     .columns = std::vector<Column>{{"BILLCODE", "单号", 30}, {"BILLDATE", "单据日期", 10}, {"VENDORNAME", "供应商", 20},
                                    {"UNIT", "单位", 4}} + kOrderColumns},

    // ---- invoices, open bills and freight
    {.window = "FormXSFaPiaoTJB", .caption = "销售发票清单报表", .queryCaption = "汇总",
     .datasetName = "销售按单毛利计算（不含税价）", .exportWord = "销售发票清单报表", .printGuard = "请先进行汇总！",
     .view = "viewxsfapiaotjb", .orderBy = "BILLDATE, CODE",
     .filters = {{.kind = Filter::InvoiceState}, {.kind = Filter::InvoiceDates},
                 {.kind = Filter::Client, .caption = "客户", .column = "CLIENTID"}},
     .columns = kInvoiceColumns("CLIENTNAME", "客户名称", "未开发票金额"), .sums = kInvoiceSums, .totalField = "clientname",
     .drill = Drill::Button},
    {.window = "FormXSWSBILL", .caption = "销售未收款单据报表", .queryCaption = "汇总", .datasetName = "商品采购汇总表",
     .exportWord = "销售未收单据报表", .view = "viewxswsbill", .head = "QKAMT <> 0", .orderBy = "BILLDATE, CODE",
     .filters = {{.kind = Filter::Client, .caption = "客  户", .column = "CLIENTID", .variable = "供应商"},
                 {.kind = Filter::Employee}, {.kind = Filter::Department}},
     .columns = {{"CLIENTNAME", "客户", 30}, {"BILLDATE", "单据日期", 10}, {"CODE", "销售单号", 20},
                 {"EMPNAME", "业务员", 10}, {"INVOICENAME", "发票类型", 10}, {"SUMAMT", "开单金额", 14},
                 {"DISCAMT", "已收金额", 14}, {"QKAMT", "未收金额", 14}},
     .sums = {{"SUMAMT", S::TwoPlaces, 2, "开票金额"}, {"DISCAMT", S::TwoPlaces, 2, "已收金额"},
              {"QKAMT", S::TwoPlaces, 2, "未收金额"}},
     .drill = Drill::Button},
    {.window = "FormCGFaPiaoTJB", .caption = "采购发票清单报表", .queryCaption = "汇总",
     .datasetName = "销售按单毛利计算（不含税价）", .exportWord = "采购发票清单报表", .printGuard = "请先进行汇总！",
     .view = "viewcgfapiaotjb", .orderBy = "BILLDATE, CODE",
     .filters = {{.kind = Filter::InvoiceState}, {.kind = Filter::InvoiceDates},
                 {.kind = Filter::Vendor, .printVariable = "客户"}},
     .columns = kInvoiceColumns("VENDORNAME", "供应商", "未开票金额"), .sums = kInvoiceSums, .totalField = "Vendorname",
     .drill = Drill::Button},
    {.window = "FormCGWFBILL", .caption = "采购未付款单据报表", .queryCaption = "汇总", .datasetName = "商品采购汇总表",
     .exportWord = "采购未付单据报表", .view = "viewcgwfbill", .head = "QKAMT <> 0", .orderBy = "BILLDATE, CODE",
     .filters = {{.kind = Filter::Vendor}, {.kind = Filter::Employee}, {.kind = Filter::Department}},
     .columns = {{"VendorName", "供应商", 30}, {"BILLDATE", "单据日期", 10}, {"CODE", "采购单号", 20},
                 {"EMPNAME", "业务员", 10}, {"INVOICENAME", "发票类型", 10}, {"SUMAMT", "开单金额", 14},
                 {"DISCAMT", "已付金额", 14}, {"QKAMT", "未付金额", 14}},
     .sums = {{"SUMAMT", S::TwoPlaces, 2, "开票金额"}, {"DISCAMT", S::TwoPlaces, 2, "已付金额"},
              {"QKAMT", S::TwoPlaces, 2, "未付金额"}},
     .drill = Drill::Button},
    {.window = "FormYunShuQingDan", .caption = "运输清单", .settingsKey = "FormYunShuQingDan",
     .datasetName = "商品采购汇总表", .exportWord = "运输清单", .printGuard = "请先进行汇总！", .view = "viewyunfeimxb",
     .orderBy = "BILLDATE, CODE, ITEMNO, YUNSHUDWID",
     .filters = {{.kind = Filter::Carrier}, {.kind = Filter::GoodsCode, .caption = "钢材编码"}, {.kind = Filter::Material}},
     .columns = {{"BILLDATE", "单据日期", 10}, {"YunShuDWName", "运输单位", 20}, {"CarNO", "车号", 10},
                 {"GoodsCode", "钢材编号", 10}, {"GOODSNAME", "钢材名称", 20}, {"SPECNAME", "规格", 12},
                 {"MODELNAME", "材质", 10}, {"MAKEAREA", "产地", 10}, {"UNIT", "单位", 4},
                 {"QUANTITY", "运输数量", 12}, {"YunFeiPrice", "运输单价", 10}, {"AMT", "运输金额", 12},
                 {"BILLTYPEName", "业务类型", 10}, {"OLDBILLCODE", "原始单号", 14}, {"CODE", "单据号", 20},
                 {"USERNAME1", "自定义列1", 12}, {"USERNAME2", "自定义列2", 12}, {"ClientName", "客户名称", 20},
                 {"VendorName", "供应商名称", 20}},
     .sums = {{"QUANTITY", S::FourPlaces, 3, "运输数量合计"}, {"AMT", S::Values, 2, "运输金额合计"}},
     .drill = Drill::Button},
};
} // namespace

const std::vector<ReportDescriptor>& Catalogue()
{
    return kCatalogue;
}

const ReportDescriptor* Find(const QString& window)
{
    for (const ReportDescriptor& d : kCatalogue)
        if (window.compare(QString::fromUtf8(d.window), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

} // namespace Reports
