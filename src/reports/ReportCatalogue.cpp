// The descriptor rows of the stock, bill, sales and purchase report windows.
#include "reports/ReportDescriptor.h"

namespace Reports {
namespace {
using S = TFormReportRoot::Sum;

// The goods' own columns of a total per goods code: names, length, the user columns and the pack
// the pieces are written in.
#define KV_GOODS_OF_CODE                                                                                       \
    "GOODSCODE, min(GOODSNAME) AS GOODSNAME, min(SPECNAME) AS SPECNAME, min(UNIT) AS UNIT, "                 \
    "min(MODELNAME) AS MODELNAME, min(MAKEAREA) AS MAKEAREA, min(CHANGDU) AS CHANGDU, "                       \
    "min(USERNAME1) AS USERNAME1, min(USERNAME2) AS USERNAME2, min(RATE1) AS RATE1, min(UNIT1) AS UNIT1, "
// Totals per goods code over a line view.
constexpr const char* kGoodsTotals =
    KV_GOODS_OF_CODE "sum(UNITQTY) AS UNITQTY, sum(QUANTITY) AS QUANTITY, sum(AMT) AS AMT, sum(TAXAMT) AS TAXAMT";
// Totals per goods over a line view (pieces, total weight, amount).
constexpr const char* kGoodsSums =
    "GOODSID, min(GOODSCODE) AS GOODSCODE, min(GOODSNAME) AS GOODSNAME, min(SPECNAME) AS SPECNAME, "
    "min(UNIT) AS UNIT, sum(UNITQTY) AS UNITQTY, sum(WEIGHT) AS ZONGZHONG, sum(AMT) AS AMT";
constexpr const char* kSales = "BILLTABLE IN ('storexsckm', 'storezfdm')";

// Joins two lists into a new one, so that the reports below can be put together from shared parts:
// kBillColumns + kGoodsNamed() + kLineMadeOf + kMadeOf + kStockTakeColumns gives 2 + 4 + 2 + 2 + 9
// = 19 columns. T is deduced from both sides, so they must hold the same type, and a bare braced
// list cannot be an operand; this is why the literal parts are spelled std::vector<Column>{...} or
// std::vector<FilterSpec>{...}.
template<class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b)
{
    // a is this function's own copy, so the shared list on the left of a + is not changed. For the
    // same reason a list may be added to itself: b's iterators point into another vector than the
    // one that grows. An empty b leaves a as it was. The result keeps the order of the operands,
    // so moving a part within a chain moves its columns or filters.
    a.insert(a.end(), b.begin(), b.end());
    // A parameter taken by value is moved out on return, so in a chain the growing list is handed
    // to the next + without being copied again.
    return a;
}

// The columns every goods report names the same: the pieces as packs and rest, the goods'
// length and the two columns the users name themselves.
const Column kAuxQuantity{.field = "FuZhuQTY", .title = "辅助数量", .width = 16, .figure = Figure::Pieces};
// Set apart because kGoodsNamed() copies it into each list it returns. It has to stay above the
// first constant built through that function, kGoodsTotalColumns, since the constants of one file
// are initialised in the order they stand. The field is written ChangDu while the grouped select
// returns CHANGDU, so the two match only when case is ignored; the same goes for GoodsCode and
// GOODSCODE. No figure is given, so the length keeps the default of Column.
const Column kLength{.field = "ChangDu", .title = "长度", .width = 10};
// Added as a whole at the end of the shared lists below. The client sales detail and the vendor
// supply detail take kUserColumns[0] and kUserColumns[1] one by one inside a braced list, so there
// must stay at least two entries here: the index is not checked, and the access happens while the
// program starts. The stock summary and the freight list spell these two columns themselves (the
// freight list with width 12), so a new title or width here does not reach them.
const std::vector<Column> kUserColumns = {
    {.field = "USERNAME1", .title = "自定义列1", .width = 20},
    {.field = "USERNAME2", .title = "自定义列2", .width = 20},
};

// The goods of a row: code, name, size (规格) and length.
std::vector<Column> kGoodsNamed(const char* codeTitle = "钢材编号", const char* specTitle = "规格")
{
    // The titles of the code and the size are parameters because the reports word them
    // differently: the trade totals pass 钢材编码 and 钢材规格, the vendor supply detail 钢材编号 and 钢材规格,
    // and a call without arguments gives 钢材编号 and 规格. The name is always titled 钢材名称, so the
    // reports that speak of 货品 have lists of their own. Each call returns a new vector of four
    // columns, which the callers extend with +. The query of such a report must return all four
    // fields.
    return {
        {.field = "GoodsCode", .title = codeTitle, .width = 10},
        {.field = "GOODSNAME", .title = "钢材名称", .width = 20},
        {.field = "SPECNAME", .title = specTitle, .width = 12},
        kLength,
    };
}
// The goods' origin and material, and a line's own.
const std::vector<Column> kMadeOf = {
    {.field = "MAKEAREA", .title = "产地D", .width = 10},
    {.field = "MODELNAME", .title = "材质D", .width = 10},
};
// A line's own origin and material stand beside those of the goods, so both pairs can appear in
// one row; the D at the end of the titles in kMadeOf tells the goods' pair from this one. The
// lists that show lines add this part directly before kMadeOf. The totals per goods code leave it
// out: their select returns one row for many lines and has no ChanDi or CaiZhi, so adding it there
// would name fields the query does not return.
const std::vector<Column> kLineMadeOf = {
    {.field = "ChanDi", .title = "产地", .width = 10},
    {.field = "CaiZhi", .title = "材质", .width = 10},
};
// Number and date of a bill for the line reports that read the receipt, stocktaking and transfer
// views, where the number is called CODE. The database functions in the catalogue return the bill
// number as BILLCODE instead, so the reports that call them spell out their own columns; this list
// would not find the number there. In the party summaries further down CODE is something else
// again, the code of a client, vendor or carrier.
const std::vector<Column> kBillColumns = {
    {.field = "CODE", .title = "单据号", .width = 20},
    {.field = "BILLDATE", .title = "单据日期", .width = 10},
};
// Totals per goods code: the stock bills' (amount "金额") and the trade's (goods amount and
// amount with tax).
std::vector<Column> kGoodsCodeTotals(const char* codeTitle, const char* specTitle, const std::vector<Column>& amounts)
{
    // Four columns for the goods, two for origin and material, four for pieces, unit, packs and
    // weight, then the amounts of the caller and the two user columns: 12 columns plus the
    // amounts. The fields are the aliases of KV_GOODS_OF_CODE and the sums beside it, so a column
    // added here needs its alias in each select used with this list. FuZhuQTY is the exception:
    // the selects do not return it but bring RATE1 and UNIT1, the pack, along with the pieces.
    return kGoodsNamed(codeTitle, specTitle) + kMadeOf + std::vector<Column>{
        {.field = "UNITQTY", .title = "数量", .width = 10, .figure = Figure::Pieces},
        {.field = "UNIT", .title = "单位", .width = 4},
        kAuxQuantity,
        {.field = "QUANTITY", .title = "重量(吨)", .width = 12, .figure = Figure::Weight},
    } + amounts + kUserColumns;
}
// For the receipt, outbound and transfer summaries: 13 columns, with one amount. Their select,
// kGoodsTotals, also sums TAXAMT, which these reports do not show. The call runs when the program
// starts and reads kMadeOf, kAuxQuantity and kUserColumns, so all of them must be defined above
// this line; moved higher up, it would read vectors that are not constructed yet. The outer braces
// make the list of amounts, the inner ones its single column.
const std::vector<Column> kGoodsTotalColumns =
    kGoodsCodeTotals("钢材编号", "规格", {{.field = "AMT", .title = "金额", .width = 12, .figure = Figure::Money}});
// For the sales summary and the purchase summary per goods code: 14 columns, one more than the
// stock bills have, because goods amount and amount with tax are both shown. The purchase view
// keeps its goods amount in PAMT, and that report's select returns sum(PAMT) AS AMT so that this
// list fits both sides. The sales summary lets the user choose the order; by weight or amount it
// runs from the largest down, with GOODSCODE settling ties.
const std::vector<Column> kTradeTotalColumns =
    kGoodsCodeTotals("钢材编码", "钢材规格", {{.field = "AMT", .title = "货款金额", .width = 12, .figure = Figure::Money},
                                             {.field = "TAXAMT", .title = "价税合计", .width = 12, .figure = Figure::Money}});
// The goods and money of a stock bill's line, after the bill's own columns.
std::vector<Column> kLineGoodsColumns(int weightWidth, int pricingWidth)
{
    // Gives 17 columns: 4 for the goods, 2 + 2 for origin and material, 7 for quantity, pricing
    // and money, and 2 user columns. The two widths are parameters because the receipt detail
    // wants 12 and 6 and the transfer detail 10 and 8; apart from them the two reports share the
    // whole list. Both read their view without a select of their own, so the fields here are
    // column names of the views themselves, and UNITPRICE and AMT are those of the single line.
    return kGoodsNamed() + kLineMadeOf + kMadeOf + std::vector<Column>{
        {.field = "UNITQTY", .title = "数量", .width = 10, .figure = Figure::Pieces},
        {.field = "UNIT", .title = "单位", .width = 4},
        kAuxQuantity,
        {.field = "QUANTITY", .title = "重量(吨)", .width = weightWidth, .figure = Figure::Weight},
        {.field = "PRICETYPENAME", .title = "计价类别", .width = pricingWidth},
        {.field = "UNITPRICE", .title = "单价", .width = 10, .figure = Figure::Price},
        {.field = "AMT", .title = "金额", .width = 12, .figure = Figure::Money},
    } + kUserColumns;
}
// The stocktaking's counted and book pieces and weights with their differences.
const std::vector<Column> kStockTakeColumns = std::vector<Column>{
    {.field = "UNITQTY", .title = "实际数量", .width = 10, .figure = Figure::Pieces},
    {.field = "UNITPRICE", .title = "帐面数量", .width = 10, .figure = Figure::Pieces},
    {.field = "MYKQTY", .title = "盈亏数量", .width = 10, .figure = Figure::Pieces},
    {.field = "UNIT", .title = "单位", .width = 4},
    {.field = "QUANTITY", .title = "实际重量(吨)", .width = 10, .figure = Figure::Weight},
    {.field = "PRICE", .title = "帐面重量(吨)", .width = 10, .figure = Figure::Weight},
    {.field = "YKQTY", .title = "盈亏重量(吨)", .width = 10, .figure = Figure::Weight},
} + kUserColumns;
// The lines of the cold-storage bills, with the bill's party (client or vendor).
std::vector<Column> kColdLineColumns(const char* party, const char* partyTitle)
{
    // The party comes third, after date and number; its field and title are passed in because one
    // list serves both sides. The sales detail passes CLIENTNAME over viewxsck, the purchase
    // detail VENDORName over viewcgrk. AMT is fixed, so the purchase report has to select PAMT AS
    // AMT to fill it. The total weight of a line is the field WEIGHT here, while the grouped
    // reports over the same views return it as ZONGZHONG. Goods are called 货品 in these titles,
    // which is why kGoodsNamed() is not used.
    return {
        {.field = "BILLDATE", .title = "单据日期", .width = 10},
        {.field = "CODE", .title = "单据号", .width = 20},
        {.field = party, .title = partyTitle, .width = 20},
        {.field = "STORENAME", .title = "仓库名称与货架号", .width = 20},
        {.field = "GoodsCode", .title = "货品编码", .width = 10},
        {.field = "GOODSNAME", .title = "货品名称", .width = 20},
        {.field = "SPECNAME", .title = "规格", .width = 12},
        {.field = "GoodsDate", .title = "存放日期", .width = 10},
        {.field = "UNIT", .title = "单位", .width = 4},
        {.field = "ZhongLiangDanWei", .title = "重量单位", .width = 8},
        {.field = "DanZhong", .title = "单重", .width = 8, .figure = Figure::Weight},
        {.field = "UNITQTY", .title = "件数", .width = 8, .figure = Figure::Pieces},
        {.field = "WEIGHT", .title = "总重量", .width = 10, .figure = Figure::Weight},
        {.field = "PRICETYPENAME", .title = "计价类别", .width = 6},
        {.field = "UNITPRICE", .title = "单价", .width = 10, .figure = Figure::Price},
        {.field = "AMT", .title = "货款金额", .width = 12, .figure = Figure::Money},
    };
}
// Columns for the sales and purchase summaries per goods. ZongZhong is the alias of sum(WEIGHT),
// not a column of the views. The rows are grouped by GOODSID, which the selects return but this
// list does not show: two goods that share a code stay two rows here, while the reports grouped by
// GOODSCODE would add them into one. Name, size and unit go through min() in the select because a
// grouped query needs one value for each column it does not group by.
const std::vector<Column> kGoodsSumColumns = {
    {.field = "GoodsCode", .title = "货品编码", .width = 10},
    {.field = "GOODSNAME", .title = "货品名称", .width = 20},
    {.field = "SPECNAME", .title = "规格", .width = 12},
    {.field = "UNIT", .title = "单位", .width = 4},
    {.field = "UNITQTY", .title = "件数", .width = 10, .figure = Figure::Pieces},
    {.field = "ZongZhong", .title = "总重量", .width = 12, .figure = Figure::Weight},
    {.field = "AMT", .title = "货款金额", .width = 12, .figure = Figure::Money},
};
// Four groups (ordered, carried out, stopped, still open) of pieces, weight and amount, 12 columns
// in all. The titles repeat from group to group, so .group is what tells them apart, and a group's
// three columns have to stay next to each other. The amounts and weights blank a zero, except the
// stopped weight; the pieces do not. The sales order reports per client and per goods and the
// purchase order report append this list to their own columns, so their three functions must
// return these same field names.
const std::vector<Column> kOrderColumns = {
    {.field = "UNITQTY", .title = "数量", .width = 8, .group = "订货", .figure = Figure::Pieces},
    {.field = "QUANTITY", .title = "重量", .width = 10, .group = "订货", .zeroShownEmpty = true, .figure = Figure::Weight},
    {.field = "TAXAMT", .title = "金额", .width = 12, .group = "订货", .zeroShownEmpty = true, .figure = Figure::Money},
    {.field = "WCunitqty", .title = "数量", .width = 8, .group = "已执行", .figure = Figure::Pieces},
    {.field = "WCquantity", .title = "重量", .width = 10, .group = "已执行", .zeroShownEmpty = true, .figure = Figure::Weight},
    {.field = "WCTAXAMT", .title = "金额", .width = 12, .group = "已执行", .zeroShownEmpty = true, .figure = Figure::Money},
    {.field = "zzunitqty", .title = "数量", .width = 8, .group = "终止", .figure = Figure::Pieces},
    {.field = "zzquantity", .title = "重量", .width = 10, .group = "终止", .figure = Figure::Weight},
    {.field = "ZhongZhiTaxAMT", .title = "金额", .width = 12, .group = "终止", .zeroShownEmpty = true, .figure = Figure::Money},
    {.field = "WEIunitqty", .title = "数量", .width = 8, .group = "未执行", .figure = Figure::Pieces},
    {.field = "WEIquantity", .title = "重量", .width = 10, .group = "未执行", .zeroShownEmpty = true, .figure = Figure::Weight},
    {.field = "WEITAXAMT", .title = "金额", .width = 12, .group = "未执行", .zeroShownEmpty = true, .figure = Figure::Money},
};

// The invoice lists of both sides: one row per bill with its invoice state and amounts.
std::vector<Column> kInvoiceColumns(const char* party, const char* partyTitle, const char* openTitle)
{
    // Ten columns for one bill. Party field and title differ between sales and purchases, and so
    // does the title of the open amount: 未开发票金额 for sales, 未开票金额 for purchases. Go by the titles
    // and not by the field names here: SUMQTY holds money, the amount already invoiced, and is
    // marked as Figure::Money for that reason, while SUMAMT is the amount of the bill. Both
    // invoice views have to return the same names for everything but the party.
    return {
        {.field = "BILLDATE", .title = "开单日期", .width = 10},
        {.field = "CODE", .title = "单据号", .width = 20},
        {.field = party, .title = partyTitle, .width = 30},
        {.field = "STATUS", .title = "已开发票", .width = 8},
        {.field = "invoiceName", .title = "发票类型", .width = 10},
        {.field = "invoiceDate", .title = "发票日期", .width = 10},
        {.field = "invoiceCode", .title = "发票号", .width = 16},
        {.field = "SUMAMT", .title = "单据金额", .width = 14, .figure = Figure::Money},
        {.field = "SUMQTY", .title = "已开发票金额", .width = 14, .figure = Figure::Money},
        {.field = "WeiKaiPiao", .title = openTitle, .width = 14},
    };
}
// Totals under the invoice lists of both sides. They use TwoPlaces, as the two reports of open
// bills do, where the other money totals of the catalogue use Values. The totals are named 已开票金额合计
// and 未开票金额合计 on both sides, though the sales list titles the columns 已开发票金额 and 未开发票金额. The
// fields are those of kInvoiceColumns(), so renaming a field there means renaming it here as well.
const std::vector<SumSpec> kInvoiceSums = {
    {.field = "SUMAMT", .sum = S::TwoPlaces, .decimals = 2, .variable = "单据金额合计"},
    {.field = "SUMQTY", .sum = S::TwoPlaces, .decimals = 2, .variable = "已开票金额合计"},
    {.field = "WeiKaiPiao", .sum = S::TwoPlaces, .decimals = 2, .variable = "未开票金额合计"},
};

// Totals of the receipt, outbound and transfer summaries. 数量合计 is the total of QUANTITY, the
// weight in tons, not of the pieces: UNITQTY has no total in these reports. kLineSums gives the
// same name to the total of the pieces, so the name alone does not tell which figure is meant;
// look at the field. The weight is summed with FourPlaces but has three decimals, the amount uses
// Values with two.
const std::vector<SumSpec> kWeightAmount = {
    {.field = "QUANTITY", .sum = S::FourPlaces, .decimals = 3, .variable = "数量合计"},
    {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "金额合计"},
};
// Totals of the sales summary per goods code, for the two amounts and the weight. As in
// kWeightAmount, 数量合计 stands for the weight. The purchase summary shows the same columns but has
// its own list of totals, because it calls the weight total 重量合计 and sums it with Values instead
// of FourPlaces; replacing that list by this one would change both the name and the way of adding
// up.
const std::vector<SumSpec> kTradeSums = {
    {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "货款合计"},
    {.field = "TAXAMT", .sum = S::Values, .decimals = 2, .variable = "价税合计"},
    {.field = "QUANTITY", .sum = S::FourPlaces, .decimals = 3, .variable = "数量合计"},
};
// Here 数量合计 is the total of the pieces, and the weight has none. The list serves the receipt and
// transfer details and also the sales and purchase reports on cold-storage goods, both the details
// and the summaries. It works for the grouped ones too, because their selects return sum(UNITQTY)
// and the summed amount under the plain names UNITQTY and AMT; adding up the grouped rows gives
// the same total as adding up the lines.
const std::vector<SumSpec> kLineSums = {
    {.field = "UNITQTY", .sum = S::Values, .decimals = 3, .variable = "数量合计"},
    {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "金额合计"},
};

// Common part for the receipt and outbound reports. The receipt summary and the receipt detail
// append Filter::ReceiptType, the outbound summary Filter::OutboundType, so the kind of bill comes
// seventh and last. Summary and detail of the receipts read the same view with the same filters,
// which lets the same choices pick the same lines in both; a filter added here reaches all three
// reports. Entries with nothing but a kind keep the defaults of FilterSpec for caption and
// controls.
const std::vector<FilterSpec> kStockBillFilters = {{.kind = Filter::Store},     {.kind = Filter::Department},
                                                   {.kind = Filter::Employee},  {.kind = Filter::GoodsCode, .caption = "钢材编码"},
                                                   {.kind = Filter::GoodsType}, {.kind = Filter::Material}};
// Shared by the stocktaking summary and detail, which read the same view, so with equal choices
// the detail's lines of a goods code add up to its row in the summary. Take two lines counted 60
// and 38 against 60 and 40 in the books: the detail shows differences of 0 and -2, the summary 98
// against 100 and -2. A filter added for one of the two alone would let them drift apart.
const std::vector<FilterSpec> kStockTakeFilters = {{.kind = Filter::Store}, {.kind = Filter::GoodsCode},
                                                   {.kind = Filter::GoodsType}};
// The transfer summary calls its employee 经手人, the transfer detail 业务员.
std::vector<FilterSpec> kTransferFilters(const char* employee)
{
    // A transfer has two stores, the one the goods leave and the one they go to, so there are two
    // store filters in place of Filter::Store. The word for the employee goes into both .caption
    // and .variable, which keeps the label on the window and the name of the value equal; changing
    // one of them alone would part them. The goods type names its button explicitly, as the stock
    // summary and detail do. Both transfer reports read the same view.
    return {{.kind = Filter::OutStore},
            {.kind = Filter::InStore},
            {.kind = Filter::Employee, .caption = employee, .variable = employee},
            {.kind = Filter::GoodsCode},
            {.kind = Filter::GoodsType, .button = "Button2"}};
}
// For the sales summary per goods code and the sales detail per goods. The first reads a view and
// the second calls the function goodsxsckmxb with LineParams, so a filter added here concerns two
// ways of querying: look at the parameters of the function as well as at the columns of the view.
// The client sales detail does not use this list, since it also filters by department and names
// the controls of its client filter itself.
const std::vector<FilterSpec> kSalesFilters = {{.kind = Filter::Store},     {.kind = Filter::Client},
                                               {.kind = Filter::Employee},  {.kind = Filter::GoodsCode},
                                               {.kind = Filter::GoodsType}, {.kind = Filter::Material}};
// The purchase side of kSalesFilters, with the vendor in the client's place and the rest in the
// same order. The purchase summary per goods code uses it over a view, the vendor supply detail
// with the function vendorcgrkmxb. The purchase detail per goods has a shorter list of its own
// (store, vendor, employee), so a change here does not reach that window.
const std::vector<FilterSpec> kPurchaseFilters = {{.kind = Filter::Store},     {.kind = Filter::Vendor},
                                                  {.kind = Filter::Employee},  {.kind = Filter::GoodsCode},
                                                  {.kind = Filter::GoodsType}, {.kind = Filter::Material}};
// Shared by the sales detail and the sales summary over viewxsck, so equal choices cover the same
// lines in both. The controls are named one by one where they differ from the defaults of
// FilterSpec. The goods name has a check box and one edit but names neither a second edit nor a
// button, while the client has all four. The goods code sets the caption and the variable to the
// same word, 货品编码.
const std::vector<FilterSpec> kClientGoodsFilters = {
    {.kind = Filter::Client, .caption = "客户名称", .box = "CheckBoxClient", .code = "EditClientID", .name = "EditClientName",
     .button = "ButtonClient"},
    {.kind = Filter::GoodsCode, .caption = "货品编码", .variable = "货品编码"},
    {.kind = Filter::GoodsName, .caption = "货品名称", .box = "CheckBoxGCCZ", .code = "EditGCCZ"}};
// The same as kClientGoodsFilters for the purchase detail and summary over viewcgrk. The vendor
// sits in controls called CheckBoxClient, EditClientID, EditClientName and ButtonClient; what is
// filtered is told by .kind, not by these names. They are strings, so the compiler does not notice
// when one is renamed on one side only.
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
// For the two sales order reports, per client and per goods. The store names its column, STOREID,
// instead of relying on the default. The goods code is labelled 货品编号 while its variable is 货品编码,
// so the two have to be looked up by different words. The purchase order report repeats these
// filters with the vendor in place of the client and without the column for the store; a change
// that should hold for all order reports has to be made there too.
const std::vector<FilterSpec> kOrderFilters = {
    {.kind = Filter::Store, .column = "STOREID"}, {.kind = Filter::Client, .caption = "客户"},
    {.kind = Filter::Employee}, {.kind = Filter::GoodsCode, .caption = "货品编号", .variable = "货品编码"},
    {.kind = Filter::HideDone}, {.kind = Filter::HideStopped}};

// The money reports.
const std::vector<FilterSpec> kHandlerFilter = {{.kind = Filter::Employee, .caption = "经手人", .variable = "经手人"}};
// The field names come from a common shape of bill and do not say what the column holds: STORENAME
// is the kind of income, CLIENTNAME the way it was paid, VENDORNAME where the money went, and
// QUANTITY an amount of money, hence Figure::Money. Go by the titles. The report reads viewqtsr
// without a select, so the names have to stay as that view gives them. It lists no sums.
const std::vector<Column> kIncomeColumns = {
    {.field = "BILLDATE", .title = "单据日期", .width = 10},
    {.field = "CODE", .title = "单据号", .width = 20},
    {.field = "STORENAME", .title = "收入类别", .width = 16},
    {.field = "ZHAIYAO", .title = "摘要", .width = 30},
    {.field = "QUANTITY", .title = "金额", .width = 12, .figure = Figure::Money},
    {.field = "CLIENTNAME", .title = "收款方式", .width = 12},
    {.field = "VENDORNAME", .title = "收款去向", .width = 16},
    {.field = "EMPNAME", .title = "经手人", .width = 10},
};
// Field for field the same as kIncomeColumns, with the same widths; just three titles differ, for
// the kind of expense, the way of paying and where the money came from. viewfykz therefore has to
// offer the same field names as viewqtsr. Again STORENAME, CLIENTNAME and VENDORNAME are not a
// store, a client and a vendor here, and QUANTITY is money.
const std::vector<Column> kExpenseColumns = {
    {.field = "BILLDATE", .title = "单据日期", .width = 10},
    {.field = "CODE", .title = "单据号", .width = 20},
    {.field = "STORENAME", .title = "费用类别", .width = 16},
    {.field = "ZHAIYAO", .title = "摘要", .width = 30},
    {.field = "QUANTITY", .title = "金额", .width = 12, .figure = Figure::Money},
    {.field = "CLIENTNAME", .title = "付款方式", .width = 12},
    {.field = "VENDORNAME", .title = "付款来源", .width = 16},
    {.field = "EMPNAME", .title = "经手人", .width = 10},
};
// The hidden grid of the tree reports, which the export writes.
const std::vector<Column> kTreeColumns = {
    {.field = "LCODE", .title = "编码", .width = 20},
    {.field = "NAME", .title = "名称", .width = 36},
    {.field = "UNIT", .title = "单位", .width = 10},
    {.field = "QUANTITY", .title = "数量", .width = 20, .figure = Figure::Weight},
    {.field = "AMT", .title = "金额", .width = 20, .figure = Figure::Money},
};
// For the functions qtsrbilltree and fykzbilltree, the income and expense summaries shown as
// trees. Param::Employee goes with the single filter of these reports, kHandlerFilter, where the
// employee is called 经手人. One list serves both, so the two functions have to take the same
// parameters.
const std::vector<Param> kTreeParams = {Param::From, Param::To, Param::Employee};
// For the four running accounts: bank, client, vendor and carrier. Param::Party means a different
// thing in each of them, and .ledger in the entry says which. None of the four has filters, so the
// party does not come from a filter as it does in the summaries, and all of them set dateBox to
// false. A fifth account needs its own Ledger value besides this list.
const std::vector<Param> kLedgerParams = {Param::Party, Param::From, Param::To};
// For the client and vendor summaries. The last four parameters pair with the four filters of
// these reports: AreaCode, PartyCode and PartyName with those of the same name, ZeroFlag with
// ShowZero, the choice to list parties whose closing balance is 0. From, To and Period belong to
// the dates and have no filter. The carrier summary lists its own five parameters, without area
// and zero flag, because it has no filters for them; parameters and filters have to be changed
// together.
const std::vector<Param> kPartySumParams = {Param::From,      Param::To,        Param::Period,  Param::AreaCode,
                                            Param::PartyCode, Param::PartyName, Param::ZeroFlag};
// Shared by the vendor and carrier summaries: opening balance, increase, payments and closing
// balance, each added up on its own over the rows. The client summary has the same four fields but
// names the totals after receivables (期初应收款 and so on), so it keeps a list of its own. The bank
// summary uses these fields as well, with names for cash. A field renamed in one of those
// functions therefore has to be followed in more than one list.
const std::vector<SumSpec> kPayableSums = {
    {.field = "BAMOUNT", .sum = S::Values, .decimals = 2, .variable = "期初应付款"},
    {.field = "INAMOUNT", .sum = S::Values, .decimals = 2, .variable = "本期增加应付款"},
    {.field = "OUTAMOUNT", .sum = S::Values, .decimals = 2, .variable = "本期承付应付款"},
    {.field = "EAMOUNT", .sum = S::Values, .decimals = 2, .variable = "期末结存应付款"},
};
// For the vendor and carrier accounts. A line of such an account usually moves one side, so a zero
// is left blank: a payment of 500 with INAMOUNT 0 shows an empty 本期发生 and 500 under 本期付款. The
// closing balance follows the same rule, so an account that is paid up shows an empty cell there,
// not 0. The client account has similar columns with other titles and adds the goods, so it is
// written out in its own entry.
const std::vector<Column> kPayableLedgerColumns = {
    {.field = "BILLTYPENAME", .title = "业务类型", .width = 16},
    {.field = "BILLCODE", .title = "单据号", .width = 30},
    {.field = "BILLDATE", .title = "开单日期", .width = 10},
    {.field = "INAMOUNT", .title = "本期发生", .width = 10, .zeroShownEmpty = true, .figure = Figure::Money},
    {.field = "OUTAMOUNT", .title = "本期付款", .width = 10, .zeroShownEmpty = true, .figure = Figure::Money},
    {.field = "EAMOUNT", .title = "期末应付", .width = 10, .zeroShownEmpty = true, .figure = Figure::Money},
};

// One entry for each report window, as plain data. An entry reads a .view, shaped by .select,
// .groupBy and .orderBy, or calls a .function with .params; none does both. Designators must
// follow the member order of ReportDescriptor, and members left out take their defaults. Column
// and sum fields name what the query returns, which can differ from what the name says: the
// stocktaking summary returns the book pieces as UNITPRICE and the book weight as PRICE. The
// entries copy the lists above when the program starts, so this table has to stay below them.
const std::vector<ReportDescriptor> kCatalogue = {
    // ---- stock over a date range
    {.window = "FormSTOREHZB", .caption = "库存汇总表", .queryCaption = "汇总", .settingsKey = "FormSTOREHZB",
     .datasetName = "库存汇总表", .exportWord = "库存汇总表", .function = "storeyyyymmdd",
     .params = {Param::StoreCode, Param::FromText, Param::ToText, Param::Period, Param::Transfers, Param::GoodsType,
                Param::GoodsCode, Param::GoodsName, Param::Costing, Param::Material},
     .dateBox = false, .stores = Stores::AllFirstLocked, .costing = true,
     .filters = kStockGoodsFilters + std::vector<FilterSpec>{{.kind = Filter::Transfers}},
     .columns = {
         {.field = "GoodsCode", .title = "钢材编号", .width = 16},
         {.field = "GOODSNAME", .title = "钢材名称", .width = 20},
         {.field = "SPECNAME", .title = "钢材规格", .width = 10},
         {.field = "MODELNAME", .title = "材质", .width = 10},
         {.field = "MAKEAREA", .title = "产地", .width = 10},
         {.field = "UNIT", .title = "单位", .width = 4},
         {.field = "MBQTY", .title = "数量", .width = 10, .group = "上期结存", .figure = Figure::Pieces},
         {.field = "BQTY", .title = "重量(吨)", .width = 10, .group = "上期结存", .figure = Figure::Weight},
         {.field = "BAMOUNT", .title = "金额", .width = 10, .group = "上期结存", .figure = Figure::Money},
         {.field = "MINQTY", .title = "数量", .width = 10, .group = "本期收入", .figure = Figure::Pieces},
         {.field = "INQTY", .title = "重量(吨)", .width = 10, .group = "本期收入", .figure = Figure::Weight},
         {.field = "INAMOUNT", .title = "金额", .width = 10, .group = "本期收入", .figure = Figure::Money},
         {.field = "MOUTQTY", .title = "数量", .width = 10, .group = "本期发出", .figure = Figure::Pieces},
         {.field = "OUTQTY", .title = "重量(吨)", .width = 10, .group = "本期发出", .figure = Figure::Weight},
         {.field = "OUTAMOUNT", .title = "金额", .width = 10, .group = "本期发出", .figure = Figure::Money},
         {.field = "MEQTY", .title = "数量", .width = 10, .group = "本期结存", .figure = Figure::Pieces},
         {.field = "EQTY", .title = "重量(吨)", .width = 10, .group = "本期结存", .figure = Figure::Weight},
         {.field = "EAMOUNT", .title = "金额", .width = 10, .group = "本期结存", .figure = Figure::Money},
         {.field = "USERNAME1", .title = "自定义列1", .width = 20},
         {.field = "USERNAME2", .title = "自定义列2", .width = 20},
         {.field = "DSPRICETax", .title = "销售价含税(吨)", .width = 16, .figure = Figure::Price},
         {.field = "MQTYSPRICE", .title = "销售价(每数量单位)", .width = 21, .figure = Figure::Price},
     },
     .sums = {
         {.field = "MBQTY", .sum = S::Values, .decimals = 3},
         {.field = "BQTY", .sum = S::FourPlaces, .decimals = 3, .variable = "上期结存数量"},
         {.field = "BAMOUNT", .sum = S::Values, .decimals = 2, .variable = "上期结存金额"},
         {.field = "MINQTY", .sum = S::Values, .decimals = 3},
         {.field = "INQTY", .sum = S::FourPlaces, .decimals = 3, .variable = "本期收入数量"},
         {.field = "INAMOUNT", .sum = S::Values, .decimals = 2, .variable = "本期收入金额"},
         {.field = "MOUTQTY", .sum = S::Values, .decimals = 3},
         {.field = "OUTQTY", .sum = S::FourPlaces, .decimals = 3, .variable = "本期发出数量"},
         {.field = "OUTAMOUNT", .sum = S::Values, .decimals = 2, .variable = "本期发出金额"},
         {.field = "MEQTY", .sum = S::Values, .decimals = 3},
         {.field = "EQTY", .sum = S::FourPlaces, .decimals = 3, .variable = "本期结存数量"},
         {.field = "EAMOUNT", .sum = S::Values, .decimals = 2, .variable = "本期结存金额"},
     }},
    {.window = "FormSTOREMXB", .caption = "库存明细表", .queryCaption = "汇总", .settingsKey = "FormSTOREMXB",
     .datasetName = "库存明细表", .exportWord = "库存明细表", .function = "storeinoutmxbrep",
     .params = {Param::StoreCode, Param::FromText, Param::ToText, Param::GoodsType, Param::GoodsCode, Param::GoodsName,
                Param::Costing, Param::Material},
     .dateBox = false, .stores = Stores::PerStoreCosting, .costing = true, .filters = kStockGoodsFilters,
     .columns = {
         {.field = "BILLCODE", .title = "单据号", .width = 20},
         {.field = "GOODSNAME", .title = "钢材名称", .width = 20},
         {.field = "SPECNAME", .title = "规格", .width = 20},
         {.field = "BILLDATE", .title = "开单日期", .width = 10},
         {.field = "BILLTYPENAME", .title = "业务类型", .width = 10},
         {.field = "UNIT", .title = "单位", .width = 4},
         {.field = "MINQTY", .title = "数量", .width = 10, .group = "本期收入", .figure = Figure::Pieces},
         {.field = "MINPRICE", .title = "数量单价", .width = 10, .group = "本期收入", .figure = Figure::Price},
         {.field = "INQTY", .title = "重量(吨)", .width = 10, .group = "本期收入", .figure = Figure::Weight},
         {.field = "INPRICE", .title = "单价", .width = 10, .group = "本期收入", .figure = Figure::Price},
         {.field = "INAMOUNT", .title = "金额", .width = 10, .group = "本期收入", .figure = Figure::Money},
         {.field = "MOUTQTY", .title = "数量", .width = 10, .group = "本期发出", .figure = Figure::Pieces},
         {.field = "MOUTPRICE", .title = "数量单价", .width = 10, .group = "本期发出", .figure = Figure::Price},
         {.field = "OUTQTY", .title = "重量(吨)", .width = 10, .group = "本期发出", .figure = Figure::Weight},
         {.field = "OUTPRICE", .title = "单价", .width = 10, .group = "本期发出", .figure = Figure::Price},
         {.field = "OUTAMOUNT", .title = "金额", .width = 10, .group = "本期发出", .figure = Figure::Money},
         {.field = "MEQTY", .title = "数量", .width = 10, .group = "结存", .figure = Figure::Pieces},
         {.field = "MEPRICE", .title = "数量单价", .width = 10, .group = "结存", .figure = Figure::Price},
         {.field = "EQTY", .title = "重量(吨)", .width = 10, .group = "结存", .figure = Figure::Weight},
         {.field = "EPRICE", .title = "单价", .width = 10, .group = "结存", .figure = Figure::Price},
         {.field = "EAMOUNT", .title = "金额", .width = 10, .group = "结存", .figure = Figure::Money},
         {.field = "GoodsCode", .title = "钢材编码", .width = 10},
         {.field = "MAKEAREA", .title = "产地D", .width = 10},
         {.field = "MODELNAME", .title = "材质D", .width = 10},
         {.field = "SPECNAMED", .title = "规格D", .width = 20},
     },
     .drill = Drill::Button},
    {.window = "FormCRKMXB", .caption = "出入库明细表", .settingsKey = "FormCKMXB", .applySettings = false,
     .templateName = "FormCKMXB", .datasetName = "商品采购汇总表", .exportWord = "入库管理明细表",
     .printGuard = "请先进行汇总！", .view = "viewcrkmx", .orderBy = "STOREIDHUOJIAID, BILLDATE, ID",
     .filters = {{.kind = Filter::Store}, {.kind = Filter::GoodsCode, .caption = "货品编码", .variable = "货品编码"},
                 {.kind = Filter::Client, .caption = "客户", .column = "CLIENTID", .box = "CheckBoxClient",
                  .code = "EditClientID", .name = "EditClientName", .button = "ButtonClient"},
                 {.kind = Filter::GoodsName, .caption = "货品名称", .box = "CheckBoxGCCZ", .code = "EditGCCZ"},
                 {.kind = Filter::Shelf}},
     .columns = {
         {.field = "BILLDATE", .title = "单据日期", .width = 12},
         {.field = "BILLCODE", .title = "单据号", .width = 20},
         {.field = "INOUTFlagName", .title = "出入库方向", .width = 10},
         {.field = "ClientName", .title = "客户名称", .width = 30},
         {.field = "STORENAME", .title = "仓库名称--货架号", .width = 26},
         {.field = "GoodsDate", .title = "存放日期", .width = 12},
         {.field = "GoodsCode", .title = "货品编码", .width = 16},
         {.field = "GOODSNAME", .title = "货品名称", .width = 26},
         {.field = "SPECNAME", .title = "规格", .width = 16},
         {.field = "UNIT", .title = "单位", .width = 8},
         {.field = "PIECES", .title = "件数", .width = 10, .figure = Figure::Pieces},
         {.field = "ZhongLiangDanWei", .title = "重量单位", .width = 10},
         {.field = "DanZhong", .title = "单重", .width = 9, .figure = Figure::Weight},
         {.field = "ZongZhong", .title = "总重", .width = 9, .figure = Figure::Weight},
         {.field = "BanShu", .title = "板数", .width = 8, .figure = Figure::Pieces},
         {.field = "TiJiDanWei", .title = "体积(或面积)", .width = 12},
         {.field = "DanTiJi", .title = "单体积(或面积)", .width = 14},
         {.field = "ZongTiJi", .title = "总体积(或面积)", .width = 14},
         {.field = "JiJiaShuLiang", .title = "计价数量属性", .width = 13},
         {.field = "JifeiSuanFaName", .title = "冷藏计费算法", .width = 33},
         {.field = "UNITPRICE", .title = "冷藏单价", .width = 10, .figure = Figure::Price},
         {.field = "ChaoQiPrice", .title = "超期单价", .width = 11, .figure = Figure::Price},
         {.field = "GuDingDayS", .title = "固定天数", .width = 10},
         {.field = "NDays", .title = "N天", .width = 6},
     }},

    // ---- stock bills
    {.window = "FormRKHZTJB", .caption = "入库单汇总表", .settingsKey = "FormRKHZTJB", .datasetName = "入库管理汇总",
     .exportWord = "入库管理汇总表", .printGuard = "请先进行汇总！", .view = "viewqtrkgoodscode", .select = kGoodsTotals,
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE",
     .filters = kStockBillFilters + std::vector<FilterSpec>{{.kind = Filter::ReceiptType}},
     .columns = kGoodsTotalColumns, .sums = kWeightAmount},
    {.window = "FormRKMXB", .caption = "入库单明细表", .settingsKey = "FormRKMXB", .datasetName = "商品采购汇总表",
     .exportWord = "入库管理明细表", .printGuard = "请先进行汇总！", .view = "viewqtrkgoodscode", .orderBy = "CODE, ITEMNO",
     .filters = kStockBillFilters + std::vector<FilterSpec>{{.kind = Filter::ReceiptType}},
     .columns = std::vector<Column>{
         {.field = "EMPNAME", .title = "业务员", .width = 6},
         {.field = "STORENAME", .title = "仓库名称", .width = 8},
     } + kBillColumns + std::vector<Column>{
         {.field = "OLDBILLCODE", .title = "原始单号", .width = 10},
     } + kLineGoodsColumns(12, 6),
     .sums = kLineSums, .drill = Drill::Button},
    {.window = "FormCKHZTJB", .caption = "出库单汇总表", .settingsKey = "FormCKHZTJB", .datasetName = "入库管理汇总",
     .exportWord = "入库管理汇总表", .printGuard = "请先进行汇总！", .view = "viewqtckgoodscode", .select = kGoodsTotals,
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE",
     .filters = kStockBillFilters + std::vector<FilterSpec>{{.kind = Filter::OutboundType}},
     .columns = kGoodsTotalColumns, .sums = kWeightAmount},
    {.window = "FormPDHZTJB", .caption = "盘点开单汇总表", .settingsKey = "FormPDHZTJB", .datasetName = "商品采购汇总表",
     .exportWord = "盘点开单汇总", .printGuard = "请先进行汇总", .view = "viewckpdgoodscode",
     .select = KV_GOODS_OF_CODE
               "sum(UNITQTY) AS UNITQTY, sum(BOOKUNITQTY) AS UNITPRICE, sum(UNITQTY - BOOKUNITQTY) AS MYKQTY, "
               "sum(QUANTITY) AS QUANTITY, sum(BOOKQUANTITY) AS PRICE, sum(QUANTITY - BOOKQUANTITY) AS YKQTY",
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE", .filters = kStockTakeFilters,
     .columns = kGoodsNamed() + kMadeOf + kStockTakeColumns,
     .sums = {
         {.field = "QUANTITY", .sum = S::FourPlaces, .decimals = 3, .variable = "实际数量合计"},
         {.field = "PRICE", .sum = S::FourPlaces, .decimals = 3, .variable = "帐面数量合计"},
         {.field = "YKQTY", .sum = S::FourPlaces, .decimals = 3, .variable = "盈亏数量合计"},
     }},
    {.window = "FormPDMXB", .caption = "盘点开单明细表", .settingsKey = "FormPDMXB", .datasetName = "盘点开单明细表",
     .exportWord = "盘点开单明细", .printGuard = "请先进行汇总！", .view = "viewckpdgoodscode",
     .select = "*, UNITQTY - BOOKUNITQTY AS MYKQTY, QUANTITY - BOOKQUANTITY AS YKQTY", .orderBy = "GOODSCODE, CODE",
     .filters = kStockTakeFilters,
     .columns = kBillColumns + kGoodsNamed() + kLineMadeOf + kMadeOf + kStockTakeColumns,
     .drill = Drill::Button},
    {.window = "FormDBHZTJB", .caption = "转仓汇总表", .settingsKey = "FormDBHZTJB", .datasetName = "转仓汇总表",
     .exportWord = "转仓汇总表", .printGuard = "请先进行汇总", .view = "viewckdbgoodscode", .select = kGoodsTotals,
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE", .filters = kTransferFilters("经手人"), .columns = kGoodsTotalColumns,
     .sums = kWeightAmount},
    {.window = "FormDBMXB", .caption = "转仓明细表", .settingsKey = "FormDBMXB", .datasetName = "转仓明细表",
     .exportWord = "转仓明细表", .printGuard = "请先进行查询！", .view = "viewckdbgoodscode", .orderBy = "CODE, ITEMNO",
     .filters = kTransferFilters("业务员"), .columns = kBillColumns + kLineGoodsColumns(10, 8),
     .sums = kLineSums, .drill = Drill::Button},

    // ---- sales
    {.window = "FormXSCKBILLHZTJB", .caption = "商品销售汇总表", .queryCaption = "汇总", .settingsKey = "FormXSCKBILLHZTJB",
     .datasetName = "商品销售汇总表", .exportWord = "商品销售汇总表", .printGuard = "请先进行汇总", .view = "viewxsckgoodscode",
     .select = kGoodsTotals, .groupBy = "GOODSCODE",
     .orderChoices = {
         {.caption = "钢材编码", .orderBy = "GOODSCODE"},
         {.caption = "钢材重量", .orderBy = "QUANTITY DESC, GOODSCODE"},
         {.caption = "货款金额", .orderBy = "AMT DESC, GOODSCODE"},
     },
     .filters = kSalesFilters, .columns = kTradeTotalColumns, .sums = kTradeSums},
    {.window = "FormXSMXB", .caption = "销售明细表", .settingsKey = "FormXSMXB", .applySettings = false,
     .datasetName = "商品采购汇总表", .exportWord = "销售明细表", .printGuard = "请先进行汇总！", .view = "viewxsck",
     .orderBy = "CODE, ITEMNO", .filters = kClientGoodsFilters, .columns = kColdLineColumns("CLIENTNAME", "客户名称"), .sums = kLineSums,
     .drill = Drill::Button},
    {.window = "FormXSHZB", .caption = "销售汇总表", .datasetName = "商品采购汇总表", .exportWord = "销售汇总表",
     .printGuard = "请先进行汇总！", .view = "viewxsck", .select = kGoodsSums, .groupBy = "GOODSID", .orderBy = "GOODSID",
     .filters = kClientGoodsFilters, .columns = kGoodsSumColumns, .sums = kLineSums},
    {.window = "FormXSCKBILLMXB", .caption = "商品销售明细表", .datasetName = "商品销售明细表", .exportWord = "商品销售明细表",
     .function = "goodsxsckmxb", .params = LineParams, .filters = kSalesFilters,
     .columns = {
         {.field = "GoodsCode", .title = "钢材编号", .width = 10},
         {.field = "GOODSNAME", .title = "钢材名称", .width = 20},
         {.field = "BILLCODE", .title = "单号", .width = 20},
         {.field = "CLIENTNAME", .title = "客户名称", .width = 20},
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
         {.field = "UNIT", .title = "单位", .width = 4},
         {.field = "QUANTITY", .title = "数量", .width = 10, .figure = Figure::Weight},
         kAuxQuantity,
         {.field = "DunQTY", .title = "重量(吨)", .width = 10, .figure = Figure::Weight},
         {.field = "PRICETYPENAME", .title = "计价类别", .width = 6},
         {.field = "PRICE", .title = "单价", .width = 10, .figure = Figure::Price},
         {.field = "TAXRATE", .title = "税率", .width = 6},
         {.field = "AMT", .title = "货款金额", .width = 12, .figure = Figure::Money},
         {.field = "TAXAMT", .title = "价税合计", .width = 12, .figure = Figure::Money},
     },
     .sums = {
         {.field = "DunQTY", .sum = S::FourPlaces, .decimals = 3, .variable = "数量合计"},
         {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "货款合计"},
         {.field = "TAXAMT", .sum = S::Values, .decimals = 2, .variable = "价税合计"},
     },
     .drill = Drill::Button},
    {.window = "FormCLIENTXSCKMXB", .caption = "客户销售明细表", .settingsKey = "FormCLIENTXSCKMXB",
     .datasetName = "客户销售明细表", .exportWord = "客户销售明细表", .function = "clientxsckmxb", .params = LineParams,
     .filters = {{.kind = Filter::Store}, {.kind = Filter::Department},
                 {.kind = Filter::Client, .caption = "客户", .box = "CheckBoxClient", .code = "EditClientID",
                  .name = "EditClientName", .button = "ButtonClient"},
                 {.kind = Filter::Employee}, {.kind = Filter::GoodsCode}, {.kind = Filter::GoodsType},
                 {.kind = Filter::Material}},
     .columns = std::vector<Column>{
         {.field = "CLIENTNAME", .title = "客户名称", .width = 20},
         {.field = "BILLCODE", .title = "单号", .width = 20},
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
     } + kGoodsNamed() + kLineMadeOf + kMadeOf + std::vector<Column>{
         {.field = "UNIT", .title = "单位", .width = 4},
         kAuxQuantity,
         {.field = "QUANTITY", .title = "数量/重量(吨)", .width = 12, .figure = Figure::Weight},
         {.field = "PRICETYPENAME", .title = "计价类别", .width = 6},
         {.field = "PRICE", .title = "单价", .width = 10, .figure = Figure::Price},
         {.field = "TAXRATE", .title = "税率", .width = 6},
         {.field = "AMT", .title = "货款金额", .width = 12, .figure = Figure::Money},
         {.field = "TAXAMT", .title = "价税合计", .width = 12, .figure = Figure::Money},
         kUserColumns[0],
         kUserColumns[1],
         {.field = "SpecNameD", .title = "规格D", .width = 12},
     },
     .sums = {
         {.field = "QUANTITY", .sum = S::FourPlaces, .decimals = 3, .variable = "数量合计"},
         {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "货款合计"},
         {.field = "TAXAMT", .sum = S::Values, .decimals = 2, .variable = "价税合计"},
     },
     .drill = Drill::Button},
    {.window = "FormCLIENTXSCKHZTJB", .caption = "客户销售汇总表", .queryCaption = "汇总", .datasetName = "客户销售汇总表",
     .exportWord = "客户销售汇总表", .printGuard = "请先进行汇总！", .view = "viewxsck_2014",
     .select = "NEWCLIENTID AS CLIENTID, min(CLIENTNAME) AS CLIENTNAME, sum(AMT) AS AMT, sum(VENDORHKSUM) AS VENDORHKSUM, "
               "sum(TAXAMT) AS TAXAMT",
     .groupBy = "NEWCLIENTID", .orderBy = "NEWCLIENTID",
     .filters = {{.kind = Filter::Client, .caption = "客户"}, {.kind = Filter::Employee}},
     .columns = {
         {.field = "CLIENTNAME", .title = "客户名称", .width = 30},
         {.field = "AMT", .title = "货款金额", .width = 14, .figure = Figure::Money},
         {.field = "TAXAMT", .title = "价税合计", .width = 14, .figure = Figure::Money},
         {.field = "VendorHKSum", .title = "应收客户货款总计", .width = 16, .figure = Figure::Money},
     },
     .sums = {
         {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "货款合计"},
         {.field = "TAXAMT", .sum = S::Values, .decimals = 2, .variable = "价税合计"},
         {.field = "VendorHKSum", .sum = S::Values, .decimals = 2, .variable = "应收客户货款总计合计"},
     },
     .totalField = "clientname"},
    {.window = "FormCLIENTXSCKMLR", .caption = "销售毛利汇总表(按客户、不含税价)", .queryCaption = "汇总",
     .datasetName = "销售毛利汇总表（按客户、不含税价）", .exportWord = "销售毛利汇总表(按客户、不含税价)",
     .printGuard = "请先进行汇总！", .view = "viewxsck_2011",
     .select = "NEWCLIENTID AS CLIENTID, min(CLIENTNAME) AS CLIENTNAME, sum(CBAMT) AS XSCBAMT, sum(AMT) AS XSAMT, "
               "sum(AMT - CBAMT) AS MLRAMT, CASE WHEN sum(AMT) <> 0 THEN round(sum(AMT - CBAMT) * 100 / sum(AMT), 2) END AS MLV",
     .groupBy = "NEWCLIENTID", .orderBy = "NEWCLIENTID", .filters = {{.kind = Filter::Client, .caption = "客户"}},
     .columns = {
         {.field = "CLIENTNAME", .title = "客户名称", .width = 30},
         {.field = "XSAMT", .title = "销售金额", .width = 14, .figure = Figure::Money},
         {.field = "XSCBAMT", .title = "销售成本", .width = 14, .figure = Figure::Money},
         {.field = "MLRAMT", .title = "销售毛利润", .width = 14, .figure = Figure::Money},
         {.field = "MLV", .title = "销售毛利率", .width = 10},
     },
     .sums = {
         {.field = "XSAMT", .sum = S::Values, .decimals = 2, .variable = "销售金额合计"},
         {.field = "XSCBAMT", .sum = S::Values, .decimals = 2, .variable = "销售成本合计"},
         {.field = "MLRAMT", .sum = S::Values, .decimals = 2, .variable = "销售毛利润合计"},
     },
     .totalField = "clientname"},
    {.window = "FormXSCKMonthBB", .caption = "销售月报表", .queryCaption = "汇总", .datasetName = "客户销售汇总表",
     .exportWord = "销售月报表", .printGuard = "请先进行汇总！", .view = "viewxsck_2011",
     .select = "to_char(BILLDATE, 'YYYY-MM') AS BILLDATE, sum(QUANTITY) AS QUANTITY, sum(UNITQTY) AS UNITQTY, "
               "sum(AMT) AS AMT, sum(TAXAMT) AS TAXAMT",
     .groupBy = "to_char(BILLDATE, 'YYYY-MM')", .orderBy = "1", .filters = {{.kind = Filter::Client, .caption = "客户"}},
     .columns = {
         {.field = "BillDate", .title = "月份", .width = 10},
         {.field = "QUANTITY", .title = "重量(吨)", .width = 12, .figure = Figure::Weight},
         {.field = "UNITQTY", .title = "数量", .width = 10, .figure = Figure::Pieces},
         {.field = "AMT", .title = "货款金额", .width = 14, .figure = Figure::Money},
         {.field = "TAXAMT", .title = "价税合计", .width = 14, .figure = Figure::Money},
     },
     .sums = {
         {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "货款合计"},
         {.field = "TAXAMT", .sum = S::Values, .decimals = 2, .variable = "价税合计"},
     },
     .totalField = "BillDate"},
    {.window = "FormCLIENTXSDDMXB", .caption = "客户销售订单细表", .settingsKey = "FormCLIENTXSDDMXB", .applySettings = false,
     .datasetName = "供应商采购订单明细表", .exportWord = "客户销售订单细表", .function = "clientxsddmxb",
     .params = LineParams, .filters = kOrderFilters,
     .columns = std::vector<Column>{
         {.field = "BILLCODE", .title = "单号", .width = 20},
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
         {.field = "CLIENTNAME", .title = "客户", .width = 20},
         {.field = "GOODSCODE", .title = "钢材编号", .width = 10},
         {.field = "GOODSNAME", .title = "钢材名称", .width = 20},
         {.field = "SPECNAME", .title = "规格", .width = 12},
         {.field = "MODELNAME", .title = "材质", .width = 10},
         {.field = "UNIT", .title = "单位", .width = 4},
     } + kOrderColumns},
    {.window = "FormGOODSXSDDMXB", .caption = "商品销售订单明细表", .settingsKey = "FormGOODSXSDDMXB", .applySettings = false,
     .datasetName = "供应商采购订单明细表", .exportWord = "商品销售订单明细表", .function = "goodsxsddmxb",
     .params = LineParams, .filters = kOrderFilters,
     .columns = std::vector<Column>{
         {.field = "GOODSCODE", .title = "钢材编号", .width = 10},
         {.field = "GOODSNAME", .title = "钢材名称", .width = 20},
         {.field = "BILLCODE", .title = "单号", .width = 20},
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
         {.field = "CLIENTNAME", .title = "客户", .width = 20},
         {.field = "UNIT", .title = "单位", .width = 4},
     }
                + kOrderColumns},

    // ---- purchases
    {.window = "FormStoreDoubleHZTJB", .caption = "商品采购汇总表", .queryCaption = "汇总",
     .settingsKey = "FormStoreDoubleHZTJB", .datasetName = "商品采购汇总表", .exportWord = "商品采购汇总表",
     .view = "viewcgrkgoodscode",
     .select = KV_GOODS_OF_CODE "sum(UNITQTY) AS UNITQTY, sum(QUANTITY) AS QUANTITY, sum(PAMT) AS AMT, sum(TAXAMT) AS TAXAMT",
     .groupBy = "GOODSCODE", .orderBy = "GOODSCODE", .filters = kPurchaseFilters, .columns = kTradeTotalColumns,
     .sums = {
         {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "货款合计"},
         {.field = "TAXAMT", .sum = S::Values, .decimals = 2, .variable = "价税合计"},
         {.field = "QUANTITY", .sum = S::Values, .decimals = 3, .variable = "重量合计"},
     }},
    {.window = "FormCGMXB", .caption = "采购明细表", .settingsKey = "FormCGMXB", .applySettings = false,
     .datasetName = "商品采购汇总表", .exportWord = "采购明细表", .printGuard = "请先进行汇总！", .view = "viewcgrk",
     .select = "*, PAMT AS AMT", .orderBy = "CODE, ITEMNO", .filters = kVendorGoodsFilters,
     .columns = kColdLineColumns("VENDORName", "供应商"),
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
     .columns = {
         {.field = "GoodsCode", .title = "钢材编号", .width = 10},
         {.field = "GOODSNAME", .title = "钢材名称", .width = 20},
         {.field = "BILLCODE", .title = "单号", .width = 20},
         {.field = "VENDORNAME", .title = "供应商", .width = 20},
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
         {.field = "UNIT", .title = "单位", .width = 4},
         {.field = "QUANTITY", .title = "数量", .width = 10, .figure = Figure::Weight},
         kAuxQuantity,
         {.field = "DunQTY", .title = "重量(吨)", .width = 10, .figure = Figure::Weight},
         {.field = "PRICETYPENAME", .title = "计价类别", .width = 6},
         {.field = "PRICE", .title = "单价", .width = 10, .figure = Figure::Price},
         {.field = "TAXRATE", .title = "税率", .width = 6},
         {.field = "AMT", .title = "货款金额", .width = 12, .figure = Figure::Money},
         {.field = "TAXAMT", .title = "价税合计", .width = 12, .figure = Figure::Money},
     },
     .sums = {
         {.field = "DunQTY", .sum = S::FourPlaces, .decimals = 3, .variable = "重量合计"},
         {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "货款合计"},
         {.field = "TAXAMT", .sum = S::Values, .decimals = 2, .variable = "价税合计"},
     },
     .drill = Drill::Button},
    {.window = "FormVENDORCGRKMXB", .caption = "供应商供货明细表", .settingsKey = "FormVENDORCGRKMXB",
     .datasetName = "供应商供货明细表", .exportWord = "供应商供货明细表", .function = "vendorcgrkmxb", .params = LineParams,
     .filters = kPurchaseFilters,
     .columns = std::vector<Column>{
         {.field = "VENDORNAME", .title = "供应商", .width = 20},
         {.field = "BILLCODE", .title = "单号", .width = 20},
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
     } + kGoodsNamed("钢材编号", "钢材规格") + kLineMadeOf + kMadeOf + std::vector<Column>{
         {.field = "UNIT", .title = "单位", .width = 4},
         kAuxQuantity,
         {.field = "QUANTITY", .title = "数量/重量(吨)", .width = 12, .figure = Figure::Weight},
         {.field = "PRICETYPENAME", .title = "计价类别", .width = 6},
         {.field = "PRICE", .title = "单价", .width = 10, .figure = Figure::Price},
         {.field = "TAXRATE", .title = "税率", .width = 6},
         {.field = "AMT", .title = "货款金额", .width = 12, .figure = Figure::Money},
         {.field = "TAXAMT", .title = "价税合计", .width = 12, .figure = Figure::Money},
         kUserColumns[0],
         kUserColumns[1],
     },
     .sums = {
         {.field = "QUANTITY", .sum = S::FourPlaces, .decimals = 3, .variable = "重量合计"},
         {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "货款合计"},
         {.field = "TAXAMT", .sum = S::Values, .decimals = 2, .variable = "价税合计"},
     },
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
     .columns = {
         {.field = "BANKNAME", .title = "帐户名称", .width = 32},
         {.field = "BAMOUNT", .title = "期初结存金额", .width = 20, .figure = Figure::Money},
         {.field = "INAMOUNT", .title = "本期收入金额", .width = 20, .figure = Figure::Money},
         {.field = "OUTAMOUNT", .title = "本期发出金额", .width = 20, .figure = Figure::Money},
         {.field = "EAMOUNT", .title = "期末结存金额", .width = 20, .figure = Figure::Money},
     },
     .sums = {
         {.field = "BAMOUNT", .sum = S::Values, .decimals = 2, .variable = "期初结存金额"},
         {.field = "INAMOUNT", .sum = S::Values, .decimals = 2, .variable = "本期收入金额"},
         {.field = "OUTAMOUNT", .sum = S::Values, .decimals = 2, .variable = "本期发出金额"},
         {.field = "EAMOUNT", .sum = S::Values, .decimals = 2, .variable = "期末结存金额"},
     },
     .html = true},
    {.window = "FormBANKINOUTMXBREP", .caption = "现金银行明细帐", .queryCaption = "汇总", .datasetName = "现金银行明细表",
     .exportWord = "现金银行明细帐", .printGuard = "请先进行汇总！", .function = "bankinoutmxbrep", .params = kLedgerParams,
     .dateBox = false,
     .columns = {
         {.field = "BILLTYPENAME", .title = "业务类型", .width = 16},
         {.field = "BILLCODE", .title = "单据号", .width = 20},
         {.field = "BILLDATE", .title = "开单日期", .width = 10},
         {.field = "INAMOUNT", .title = "本期收入", .width = 10, .figure = Figure::Money},
         {.field = "OUTAMOUNT", .title = "本期支出", .width = 10, .figure = Figure::Money},
         {.field = "EAMOUNT", .title = "期末结存", .width = 10, .figure = Figure::Money},
     },
     .totalField = nullptr, .drill = Drill::Button, .html = true, .ledger = Ledger::Bank},
    {.window = "FormCLIENTYYYYMMDD", .caption = "应收帐款汇总表", .queryCaption = "汇总", .datasetName = "应收帐款汇总表",
     .exportWord = "应收帐款汇总表", .printGuard = "请先进行汇总！", .function = "clientyyyymmdd", .params = kPartySumParams,
     .dateBox = false,
     .filters = {{.kind = Filter::AreaCode}, {.kind = Filter::PartyCode},
                 {.kind = Filter::PartyName},
                 {.kind = Filter::ShowZero, .caption = "显示期末结存应收款为0的客户"}},
     .columns = {
         {.field = "CODE", .title = "客户编码", .width = 16},
         {.field = "NAME", .title = "客户名称", .width = 36},
         {.field = "BAMOUNT", .title = "期初应收款", .width = 20, .figure = Figure::Money},
         {.field = "INAMOUNT", .title = "本期增加应收款", .width = 20, .figure = Figure::Money},
         {.field = "OUTAMOUNT", .title = "本期承收应收款", .width = 20, .figure = Figure::Money},
         {.field = "EAMOUNT", .title = "期末结存应收款", .width = 20, .figure = Figure::Money},
     },
     .sums = {
         {.field = "BAMOUNT", .sum = S::Values, .decimals = 2, .variable = "期初应收款"},
         {.field = "INAMOUNT", .sum = S::Values, .decimals = 2, .variable = "本期增加应收款"},
         {.field = "OUTAMOUNT", .sum = S::Values, .decimals = 2, .variable = "本期承收应收款"},
         {.field = "EAMOUNT", .sum = S::Values, .decimals = 2, .variable = "期末结存应收款"},
     }},
    {.window = "FormVENDORYYYYMMDD", .caption = "应付帐款汇总表", .queryCaption = "汇总", .datasetName = "应付帐款汇总表",
     .exportWord = "应付帐款汇总表", .printGuard = "请先进行汇总！", .function = "vendoryyyymmdd", .params = kPartySumParams,
     .dateBox = false,
     .filters = {{.kind = Filter::AreaCode}, {.kind = Filter::PartyCode, .caption = "供应商编码", .variable = "供应商编码"},
                 {.kind = Filter::PartyName, .caption = "供应商", .variable = "供应商"},
                 {.kind = Filter::ShowZero, .caption = "显示期末结存应付款为0的供应商"}},
     .columns = {
         {.field = "CODE", .title = "供应商编码", .width = 16},
         {.field = "NAME", .title = "供应商名称", .width = 30},
         {.field = "BAMOUNT", .title = "期初应付款", .width = 16, .figure = Figure::Money},
         {.field = "INAMOUNT", .title = "本期增加应付款", .width = 20, .figure = Figure::Money},
         {.field = "OUTAMOUNT", .title = "本期承付应付款", .width = 20, .figure = Figure::Money},
         {.field = "EAMOUNT", .title = "期末结存应付款", .width = 20, .figure = Figure::Money},
     },
     .sums = kPayableSums},
    {.window = "FormCLIENTINOUTMXBREP", .caption = "应收帐款明细帐", .queryCaption = "汇总", .datasetName = "应收帐款明细帐",
     .exportWord = "应收帐款明细帐", .printGuard = "请先进行汇总！", .function = "clientinoutmxbrep", .params = kLedgerParams,
     .dateBox = false,
     .columns = {
         {.field = "BILLTYPENAME", .title = "业务类型", .width = 16},
         {.field = "BILLCODE", .title = "单据号", .width = 20},
         {.field = "BILLDATE", .title = "开单日期", .width = 10},
         {.field = "INAMOUNT", .title = "本期发生", .width = 10, .zeroShownEmpty = true, .figure = Figure::Money},
         {.field = "OUTAMOUNT", .title = "本期收款", .width = 10, .zeroShownEmpty = true, .figure = Figure::Money},
         {.field = "EAMOUNT", .title = "期末应收", .width = 10, .zeroShownEmpty = true, .figure = Figure::Money},
         {.field = "GoodsCode", .title = "货品编码", .width = 16},
         {.field = "GOODSNAME", .title = "货品名称", .width = 26},
         {.field = "SPECNAME", .title = "规格", .width = 16},
         {.field = "UNIT", .title = "单位", .width = 6},
         {.field = "EQTY", .title = "件数", .width = 10, .figure = Figure::Pieces},
         {.field = "EZongZhong", .title = "重量", .width = 10, .figure = Figure::Weight},
         {.field = "EBanShu", .title = "板数", .width = 10, .figure = Figure::Pieces},
         {.field = "EZongTiJi", .title = "体积(或面积)", .width = 10},
     },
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
     .columns = {
         {.field = "CODE", .title = "运输单位编码", .width = 16},
         {.field = "NAME", .title = "运输单位名称", .width = 30},
         {.field = "BAMOUNT", .title = "期初应付款", .width = 20, .figure = Figure::Money},
         {.field = "INAMOUNT", .title = "本期增加应付款", .width = 20, .figure = Figure::Money},
         {.field = "OUTAMOUNT", .title = "本期承付应付款", .width = 20, .figure = Figure::Money},
         {.field = "EAMOUNT", .title = "期末结存应付款", .width = 20, .figure = Figure::Money},
     },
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
     .columns = std::vector<Column>{
         {.field = "BILLCODE", .title = "单号", .width = 30},
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
         {.field = "VENDORNAME", .title = "供应商", .width = 20},
         {.field = "UNIT", .title = "单位", .width = 4},
     } + kOrderColumns},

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
     .columns = {
         {.field = "CLIENTNAME", .title = "客户", .width = 30},
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
         {.field = "CODE", .title = "销售单号", .width = 20},
         {.field = "EMPNAME", .title = "业务员", .width = 10},
         {.field = "INVOICENAME", .title = "发票类型", .width = 10},
         {.field = "SUMAMT", .title = "开单金额", .width = 14, .figure = Figure::Money},
         {.field = "DISCAMT", .title = "已收金额", .width = 14, .figure = Figure::Money},
         {.field = "QKAMT", .title = "未收金额", .width = 14, .figure = Figure::Money},
     },
     .sums = {
         {.field = "SUMAMT", .sum = S::TwoPlaces, .decimals = 2, .variable = "开票金额"},
         {.field = "DISCAMT", .sum = S::TwoPlaces, .decimals = 2, .variable = "已收金额"},
         {.field = "QKAMT", .sum = S::TwoPlaces, .decimals = 2, .variable = "未收金额"},
     },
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
     .columns = {
         {.field = "VendorName", .title = "供应商", .width = 30},
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
         {.field = "CODE", .title = "采购单号", .width = 20},
         {.field = "EMPNAME", .title = "业务员", .width = 10},
         {.field = "INVOICENAME", .title = "发票类型", .width = 10},
         {.field = "SUMAMT", .title = "开单金额", .width = 14, .figure = Figure::Money},
         {.field = "DISCAMT", .title = "已付金额", .width = 14, .figure = Figure::Money},
         {.field = "QKAMT", .title = "未付金额", .width = 14, .figure = Figure::Money},
     },
     .sums = {
         {.field = "SUMAMT", .sum = S::TwoPlaces, .decimals = 2, .variable = "开票金额"},
         {.field = "DISCAMT", .sum = S::TwoPlaces, .decimals = 2, .variable = "已付金额"},
         {.field = "QKAMT", .sum = S::TwoPlaces, .decimals = 2, .variable = "未付金额"},
     },
     .drill = Drill::Button},
    {.window = "FormYunShuQingDan", .caption = "运输清单", .settingsKey = "FormYunShuQingDan",
     .datasetName = "商品采购汇总表", .exportWord = "运输清单", .printGuard = "请先进行汇总！", .view = "viewyunfeimxb",
     .orderBy = "BILLDATE, CODE, ITEMNO, YUNSHUDWID",
     .filters = {{.kind = Filter::Carrier}, {.kind = Filter::GoodsCode, .caption = "钢材编码"}, {.kind = Filter::Material}},
     .columns = {
         {.field = "BILLDATE", .title = "单据日期", .width = 10},
         {.field = "YunShuDWName", .title = "运输单位", .width = 20},
         {.field = "CarNO", .title = "车号", .width = 10},
         {.field = "GoodsCode", .title = "钢材编号", .width = 10},
         {.field = "GOODSNAME", .title = "钢材名称", .width = 20},
         {.field = "SPECNAME", .title = "规格", .width = 12},
         {.field = "MODELNAME", .title = "材质", .width = 10},
         {.field = "MAKEAREA", .title = "产地", .width = 10},
         {.field = "UNIT", .title = "单位", .width = 4},
         {.field = "QUANTITY", .title = "运输数量", .width = 12, .figure = Figure::Weight},
         {.field = "YunFeiPrice", .title = "运输单价", .width = 10, .figure = Figure::Price},
         {.field = "AMT", .title = "运输金额", .width = 12, .figure = Figure::Money},
         {.field = "BILLTYPEName", .title = "业务类型", .width = 10},
         {.field = "OLDBILLCODE", .title = "原始单号", .width = 14},
         {.field = "CODE", .title = "单据号", .width = 20},
         {.field = "USERNAME1", .title = "自定义列1", .width = 12},
         {.field = "USERNAME2", .title = "自定义列2", .width = 12},
         {.field = "ClientName", .title = "客户名称", .width = 20},
         {.field = "VendorName", .title = "供应商名称", .width = 20},
     },
     .sums = {
         {.field = "QUANTITY", .sum = S::FourPlaces, .decimals = 3, .variable = "运输数量合计"},
         {.field = "AMT", .sum = S::Values, .decimals = 2, .variable = "运输金额合计"},
     },
     .drill = Drill::Button},
};
} // namespace

// Hands out the table itself, not a copy. It is const and lives until the program ends, so
// references and pointers into it stay valid and can be kept. It is filled while the constants of
// this file are initialised, and the order between files is not fixed: code that runs in another
// file's static initialisers must not call this or Find(), as it could meet a table that is not
// built yet.
const std::vector<ReportDescriptor>& Catalogue()
{
    return kCatalogue;
}

// Looks a report up by the name of its window, ignoring case, so formcgmxb finds FormCGMXB. The
// names are searched from the top and the first match wins; a second entry with the same name, or
// one that differs in case alone, would never be reached, so .window has to stay unique. The
// pointer leads into the shared table: the caller does not own it and must not delete it.
const ReportDescriptor* Find(const QString& window)
{
    // d has to be a reference. The function returns its address, and a copy made for the loop
    // would be gone by the time the caller used the pointer. The search is linear and converts
    // each name on the way, which is cheap for a table of a few dozen entries that is asked when a
    // window is wanted.
    for (const ReportDescriptor& d : kCatalogue)
        if (window.compare(QString::fromUtf8(d.window), Qt::CaseInsensitive) == 0)
            return &d;
    // No entry has that name. An empty name ends here too, since all the entries have one. Callers
    // have to test for null before they use the result.
    return nullptr;
}

} // namespace Reports
