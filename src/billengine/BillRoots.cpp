/*
 * Declares the dataset fields and layout options of the four bill window roots. Each constructor
 * passes its options to TFormBillROOT, and each FormCreate declares fields on the head and line
 * datasets first, runs the base FormCreate next, and only then attaches grid lookups or opens the
 * root's own lists. Two helpers hold the field tables the roots share, with a flag choosing the
 * variant. Lists built by rootList() belong to the window and hold no rows until reopen() reads
 * them at the end of FormCreate.
 */
#include "billengine/BillRoots.h"

#include "foundation/LookupCache.h"

namespace {

// Rows flagged C always state their type, while rows flagged Data leave it Unknown and set only
// the decimals.
constexpr auto C = BillField::Calc;
constexpr auto S = Field::String;
constexpr auto M = Field::Money;
constexpr auto F = Field::Float;
constexpr auto I = Field::Integer;

// Head fields of the roots, in their order: the money roots take the first 21.
void defineHeadFields(Dataset& head, bool all)
{
    // Designated initializers must follow the member order of the row type (name, label, type,
    // flags, decimals): a row may leave members out but cannot swap them.
    defineBillFields(head, {
        {.name = "BILLID"},
        {.name = "BUMENID"},
        {.name = "BUMENNAME", .label = "部门名称", .type = S, .flags = C},
        {.name = "MAKEMAN", .label = "制单人"},
        {.name = "POSTMAN", .label = "记帐人"},
        {.name = "BILLDATE", .label = "单据日期"},
        {.name = "CODE", .label = "单据号"},
        {.name = "MEMO", .label = "备注"},
        {.name = "VENDORID"},
        {.name = "VENDORName", .label = "供应商", .type = S, .flags = C},
        {.name = "OLDBILLCODE", .label = "原始单号"},
        {.name = "EMPID"},
        {.name = "EMPNAME", .label = "业务员", .type = S, .flags = C},
        {.name = "FLAGPOST"},
        {.name = "FLAGPOSTNAME", .label = "记帐状态", .type = S, .flags = C},
        {.name = "YYYYMM"},
        {.name = "CLIENTID"},
        {.name = "CLIENTNAME", .label = "客户", .type = S, .flags = C},
        {.name = "SFLAG"},
        {.name = "REFERBILLCODE"},
        {.name = "BILLTYPE"},
    });
    // The two goods roots pass true and get these seven as well, 28 in all. The money-line and
    // head-only roots pass false, and the head-only one adds BANKID itself.
    if (all)
        defineBillFields(head, {
            {.name = "BANKID"},
            {.name = "PAYTYPEID"},
            {.name = "INVOICEDATE", .label = "发票日期"},
            {.name = "INVOICECODE", .label = "发票号"},
            {.name = "INVOICEFLAG"},
            {.name = "INVOICENAME", .label = "发票类型", .type = S, .flags = C},
            {.name = "BANKNAME", .label = "银行帐号", .type = S, .flags = C},
        });
}

// Goods-line fields of the goods-line roots; the three-table root reads the price limits as
// DMAXPPRICE and DMINSPRICE and carries the weight and pack fields too.
void defineGoodsLineFields(Dataset& lines, bool three)
{
    // Twenty fields common to both variants. With the price limits, the seven that follow and the
    // eleven extra ones of the three-table root, the total is 29 or 40.
    defineBillFields(lines, {
        {.name = "BILLID"},
        {.name = "GOODSID"},
        {.name = "ITEMNO"},
        {.name = "GoodsCode", .label = "配件编码", .type = S, .flags = C},
        {.name = "PRICE", .label = "单价"},
        {.name = "QUANTITY", .label = "数量", .type = Field::Unknown, .flags = BillField::Data, .decimals = 3},
        {.name = "STOREID"},
        {.name = "APRICE", .label = "成本价格"},
        {.name = "MEMO", .label = "备注"},
        {.name = "AMT", .label = "货款金额", .type = M, .flags = C, .decimals = 2},
        {.name = "GOODSNAME", .label = "配件名称", .type = S, .flags = C},
        {.name = "SPECNAME", .label = "规格", .type = S, .flags = C},
        {.name = "UNIT", .label = "单位", .type = S, .flags = C},
        {.name = "INF_COSTINGTYPEID", .label = nullptr, .type = I, .flags = C},
        {.name = "STORENAME", .label = "仓库名称", .type = S, .flags = C},
        {.name = "DETAILBILLFLOWID"},
        {.name = "REDETAILBILLFLOWID"},
        {.name = "TAXRATE", .label = "税率"},
        {.name = "TAXAMT", .label = "价税合计", .type = M, .flags = C, .decimals = 2},
        {.name = "TAXJIN", .label = "税金", .type = M, .flags = C, .decimals = 2},
    });
    // The limits are declared 21st and 22nd in both variants and differ only in name, so code that
    // reads them by name has to know which root it runs under.
    if (three)
        defineBillFields(lines, {
            {.name = "DMAXPPRICE", .label = "最高采购价格", .type = F, .flags = C},
            {.name = "DMINSPRICE", .label = "最低销售价格", .type = F, .flags = C},
        });
    else
        defineBillFields(lines, {
            {.name = "MAXPPRICE", .label = "最高采购价格", .type = F, .flags = C},
            {.name = "MINSPRICE", .label = "最低销售价格", .type = F, .flags = C},
        });
    defineBillFields(lines, {
        {.name = "MODELNAME", .label = "型号", .type = S, .flags = C},
        {.name = "MAKEAREA", .label = "产地", .type = S, .flags = C},
        {.name = "USERNAME1", .label = nullptr, .type = S, .flags = C},
        {.name = "USERNAME2", .label = nullptr, .type = S, .flags = C},
        {.name = "PRICETYPE"},
        {.name = "PRICETYPENAME", .label = nullptr, .type = S, .flags = C},
        {.name = "ChangDu", .label = nullptr, .type = S, .flags = C},
    });
    // UNITQTY has two decimals here, while QUANTITY above has three; the two are separate fields
    // and a goods line of this root carries both.
    if (three)
        defineBillFields(lines, {
            {.name = "MAXRate", .label = nullptr, .type = F, .flags = C},
            {.name = "MINRate", .label = nullptr, .type = F, .flags = C},
            {.name = "CaiZhi"},
            {.name = "ChanDi"},
            {.name = "DISC"},
            {.name = "UNITPRICE"},
            {.name = "UNITQTY", .label = nullptr, .type = Field::Unknown, .flags = BillField::Data, .decimals = 2},
            {.name = "MQTYMINSPRICE", .label = nullptr, .type = F, .flags = C},
            {.name = "MQTYMAXPPRICE", .label = nullptr, .type = F, .flags = C},
            {.name = "LSRATE", .label = nullptr, .type = F, .flags = C},
            {.name = "LLZhongLiang", .label = "理论重量", .type = F, .flags = C, .decimals = 3},
        });
}

} // namespace

TFormDoubleTableROOT::TFormDoubleTableROOT(const WindowArgs& args, QWidget* parent) : TFormBillROOT({.caption = "双表模板"}, args, parent) {}

void TFormDoubleTableROOT::CalcLineFields(Dataset& lines)
{
    // Leaves a lines dataset alone when it does not declare the field, so the handler can be
    // called for any lines.
    if (!lines.findField(QStringLiteral("PRICETYPENAME")))
        return;
    // Null is tested apart from the number because toInt() of a null value gives 0, which would
    // label a line without a price type 数量.
    const QVariant type = lines.value(QStringLiteral("PRICETYPE"));
    QString name;
    if (!type.isNull() && type.toInt() == 1)
        name = QStringLiteral("重量");
    else if (!type.isNull() && type.toInt() == 0)
        name = QStringLiteral("数量");
    // Written in every case: a null type, or a number such as 2, stores an empty name and so
    // clears what the line showed before.
    lines.setValue(QStringLiteral("PRICETYPENAME"), name);
}

void TFormDoubleTableROOT::FormCreate()
{
    // The fields are declared before the base step, so whatever that step does with the two
    // datasets already finds them.
    defineHeadFields(*qryMaster, true);
    defineGoodsLineFields(*qryDetail, false);
    TFormBillROOT::FormCreate();
    // in-grid editors: goods, store
    if (lookups()) {
        // Done after the base step and only when there is a lookup cache; without one the two id
        // columns get no lookup editor. The goods call names no key column, the store call names
        // STOREID.
        wwDBGrid1->setLookupColumn(QStringLiteral("GOODSID"), lookups()->Goods,
                                   {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("SPECNAME")},
                                   QStringLiteral("wwDBLookupCombo1"));
        wwDBGrid1->setLookupColumn(QStringLiteral("STOREID"), lookups()->Look_stock, QStringLiteral("STOREID"),
                                   {QStringLiteral("CODE"), QStringLiteral("STORENAME")},
                                   QStringLiteral("wwDBLookupCombo2"));
    }
}

// The one root with fee lines, which also brings its own word for posting and its own question
// before it. Options not named here keep the defaults of the options type.
TFormThreeTableROOT::TFormThreeTableROOT(const WindowArgs& args, QWidget* parent)
    : TFormBillROOT({.caption = "三表模板", .feeLines = true, .postWord = "记账",
                     .confirmPost = "请认真审核数据，审核后将不能修改。确定审核吗？"},
                    args, parent)
{
}

void TFormThreeTableROOT::FormCreate()
{
    defineHeadFields(*qryMaster, true);
    // Four contact fields on top of the full head table, which makes 32 head fields for this root.
    defineBillFields(*qryMaster, {
        {.name = "VendorCONTATOR", .label = nullptr, .type = S, .flags = C},
        {.name = "VendorPHONE", .label = nullptr, .type = S, .flags = C},
        {.name = "ClientPHONE", .label = nullptr, .type = S, .flags = C},
        {.name = "ClientCONTATOR", .label = nullptr, .type = S, .flags = C},
    });
    defineGoodsLineFields(*qryDetail, true);
    // Fee lines go by BILLID and ITEMNO as goods lines do, but count in UNITQTY. Their AMT is a
    // Calc field, like the AMT of the goods lines.
    defineBillFields(*qrySDetail, {
        {.name = "BILLID"},
        {.name = "ITEMNO"},
        {.name = "AMT", .label = "货款金额", .type = M, .flags = C, .decimals = 2},
        {.name = "UNITPRICE", .label = "单价"},
        {.name = "UNITQTY", .label = "数量", .type = Field::Unknown, .flags = BillField::Data, .decimals = 2},
        {.name = "MEMO", .label = "备注"},
        {.name = "ZaFeiDJID"},
        {.name = "ZaFeiDJName", .label = "费用名称", .type = S, .flags = C},
        {.name = "UNIT", .label = "单位", .type = S, .flags = C},
        {.name = "ZaFeiDJCode", .label = "费用编码", .type = S, .flags = C},
    });
    TFormBillROOT::FormCreate();
}

namespace {
// Reopens a list the root keeps: refreshed when open, opened otherwise.
void reopen(Dataset* ds)
{
    // Both branches leave the list open with rows read just now, so it does not matter whether
    // something opened it earlier.
    if (ds->isOpen())
        ds->refresh();
    else
        ds->open();
}

// Creates a read-only list without reading it. The owner frees it as its Qt parent, so callers
// keep a plain pointer and must not delete it.
Dataset* rootList(QObject* owner, const char* name, const char* sql)
{
    auto* ds = new Dataset(owner);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setSql(QString::fromLatin1(sql));
    ds->setReadOnly(true);
    return ds;
}
} // namespace

// The base class is built before the members, so `this` can already own the lists. The category
// query keeps leaves only: a row whose LCODE is the PREVNO of another row is dropped, so with 01
// above 0101 just 0101 is listed. It counts on PREVNO being filled in every row, because NOT IN
// matches nothing once the inner select returns a NULL.
TFormDoubleROOT::TFormDoubleROOT(const WindowArgs& args, QWidget* parent)
    : TFormBillROOT({.caption = "双表模板", .goodsToolbar = false, .listPanel = "Panel3", .stateField = "BILLID"}, args, parent),
      LookGoodsADQry(rootList(this, "LookGoodsADQry", "select * from PAYTYPE order by code")),
      LookStoreADQry(rootList(this, "LookStoreADQry", "select * from bank order by Code")),
      LookLEIBIEADQry(rootList(this, "LookLEIBIEADQry",
                               "select * from INTYPE\nWHERE LCODE NOT IN (SELECT PREVNO FROM INTYPE)\norder by LCODE"))
{
}

void TFormDoubleROOT::FormCreate()
{
    defineHeadFields(*qryMaster, false);
    // Money lines reuse the goods-line names: STOREID holds the category and QUANTITY the amount,
    // as their labels say. A sum over QUANTITY is therefore money here, and STOREID is not a
    // store.
    defineBillFields(*qryDetail, {
        {.name = "STOREID", .label = "费用类别"},
        {.name = "STORENAME", .label = nullptr, .type = S, .flags = C},
        {.name = "BILLID"},
        {.name = "ITEMNO"},
        {.name = "MEMO", .label = "摘要"},
        {.name = "QUANTITY", .label = "金额"},
    });
    TFormBillROOT::FormCreate();
    // Runs after the base step, so the lists are read each time the window is created and not when
    // it is constructed.
    for (Dataset* ds : {LookGoodsADQry, LookStoreADQry, LookLEIBIEADQry})
        reopen(ds);
}

// Without lines there is no category to choose, so this root keeps just the pay-type and account
// lists.
TFormSingleBILLROOT::TFormSingleBILLROOT(const WindowArgs& args, QWidget* parent)
    : TFormBillROOT({.caption = "单表单据模板Root", .lines = false, .goodsToolbar = false, .recordBar = true,
                     .stateField = "BILLID"},
                    args, parent),
      LookGoodsADQry(rootList(this, "LookGoodsADQry", "select * from PAYTYPE order by code")),
      LookStoreADQry(rootList(this, "LookStoreADQry", "select * from BANK order by Code"))
{
}

void TFormSingleBILLROOT::FormCreate()
{
    // The shared head table has a BILLDATE row too, but without a type; this root states DateTime
    // for it before that table is applied.
    defineBillFields(*qryMaster, {{.name = "BILLDATE", .label = "单据日期", .type = Field::DateTime}});
    defineHeadFields(*qryMaster, false);
    // The short head table stops before BANKID, so it is added here for the account.
    defineBillFields(*qryMaster, {{.name = "BANKID"}});
    TFormBillROOT::FormCreate();
    for (Dataset* ds : {LookGoodsADQry, LookStoreADQry})
        reopen(ds);
}
