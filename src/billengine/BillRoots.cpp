#include "billengine/BillRoots.h"

#include "foundation/TDmData.h"

namespace {

constexpr auto C = BillField::Calc;
constexpr auto S = Field::String;
constexpr auto M = Field::Money;
constexpr auto F = Field::Float;
constexpr auto I = Field::Integer;

// Head fields of the roots, in their order: the money roots take the first 21.
void defineHeadFields(Dataset& head, bool all)
{
    defineBillFields(head, {{"BILLID"}, {"BUMENID"}, {"BUMENNAME", "部门名称", S, C}, {"MAKEMAN", "制单人"},
                            {"POSTMAN", "记帐人"}, {"BILLDATE", "单据日期"}, {"CODE", "单据号"}, {"MEMO", "备注"},
                            {"VENDORID"}, {"VENDORName", "供应商", S, C}, {"OLDBILLCODE", "原始单号"}, {"EMPID"},
                            {"EMPNAME", "业务员", S, C}, {"FLAGPOST"}, {"FLAGPOSTNAME", "记帐状态", S, C}, {"YYYYMM"},
                            {"CLIENTID"}, {"CLIENTNAME", "客户", S, C}, {"SFLAG"}, {"REFERBILLCODE"}, {"BILLTYPE"}});
    if (all)
        defineBillFields(head, {{"BANKID"}, {"PAYTYPEID"}, {"INVOICEDATE", "发票日期"}, {"INVOICECODE", "发票号"},
                                {"INVOICEFLAG"}, {"INVOICENAME", "发票类型", S, C}, {"BANKNAME", "银行帐号", S, C}});
}

// Goods-line fields of the goods-line roots; the three-table root reads the price limits as
// DMAXPPRICE and DMINSPRICE and carries the weight and pack fields too.
void defineGoodsLineFields(Dataset& lines, bool three)
{
    defineBillFields(lines, {{"BILLID"}, {"GOODSID"}, {"ITEMNO"}, {"GoodsCode", "配件编码", S, C}, {"PRICE", "单价"},
                             {"QUANTITY", "数量", Field::Unknown, BillField::Data, 3}, {"STOREID"}, {"APRICE", "成本价格"}, {"MEMO", "备注"},
                             {"AMT", "货款金额", M, C, 2}, {"GOODSNAME", "配件名称", S, C}, {"SPECNAME", "规格", S, C},
                             {"UNIT", "单位", S, C}, {"INF_COSTINGTYPEID", nullptr, I, C},
                             {"STORENAME", "仓库名称", S, C}, {"DETAILBILLFLOWID"}, {"REDETAILBILLFLOWID"},
                             {"TAXRATE", "税率"}, {"TAXAMT", "价税合计", M, C, 2}, {"TAXJIN", "税金", M, C, 2}});
    if (three)
        defineBillFields(lines, {{"DMAXPPRICE", "最高采购价格", F, C}, {"DMINSPRICE", "最低销售价格", F, C}});
    else
        defineBillFields(lines, {{"MAXPPRICE", "最高采购价格", F, C}, {"MINSPRICE", "最低销售价格", F, C}});
    defineBillFields(lines, {{"MODELNAME", "型号", S, C}, {"MAKEAREA", "产地", S, C}, {"USERNAME1", nullptr, S, C},
                             {"USERNAME2", nullptr, S, C}, {"PRICETYPE"}, {"PRICETYPENAME", nullptr, S, C},
                             {"ChangDu", nullptr, S, C}});
    if (three)
        defineBillFields(lines, {{"MAXRate", nullptr, F, C}, {"MINRate", nullptr, F, C}, {"CaiZhi"}, {"ChanDi"}, {"DISC"},
                                 {"UNITPRICE"}, {"UNITQTY", nullptr, Field::Unknown, BillField::Data, 2}, {"MQTYMINSPRICE", nullptr, F, C},
                                 {"MQTYMAXPPRICE", nullptr, F, C}, {"LSRATE", nullptr, F, C},
                                 {"LLZhongLiang", "理论重量", F, C, 3}});
}

} // namespace

TFormDoubleTableROOT::TFormDoubleTableROOT(QWidget* parent) : TFormBillROOT({.caption = "双表模板"}, parent) {}

void TFormDoubleTableROOT::CalcLineFields(Dataset& lines)
{
    if (!lines.findField(QStringLiteral("PRICETYPENAME")))
        return;
    const QVariant type = lines.value(QStringLiteral("PRICETYPE"));
    QString name;
    if (!type.isNull() && type.toInt() == 1)
        name = QStringLiteral("重量");
    else if (!type.isNull() && type.toInt() == 0)
        name = QStringLiteral("数量");
    lines.setValue(QStringLiteral("PRICETYPENAME"), name);
}

void TFormDoubleTableROOT::FormCreate()
{
    defineHeadFields(*qryMaster, true);
    defineGoodsLineFields(*qryDetail, false);
    TFormBillROOT::FormCreate();
    // in-grid editors: goods, store
    if (DmData) {
        wwDBGrid1->setLookupColumn(QStringLiteral("GOODSID"), DmData->Ready(DmData->LOOK_GOODSDanJu), QStringLiteral("GOODSID"),
                                   {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("SPECNAME")},
                                   QStringLiteral("wwDBLookupCombo1"));
        wwDBGrid1->setLookupColumn(QStringLiteral("STOREID"), DmData->Look_stock, QStringLiteral("STOREID"),
                                   {QStringLiteral("CODE"), QStringLiteral("STORENAME")},
                                   QStringLiteral("wwDBLookupCombo2"));
    }
}

TFormThreeTableROOT::TFormThreeTableROOT(QWidget* parent)
    : TFormBillROOT({.caption = "三表模板", .feeLines = true, .postWord = "记账",
                     .confirmPost = "请认真审核数据，审核后将不能修改。确定审核吗？"},
                    parent)
{
}

void TFormThreeTableROOT::FormCreate()
{
    defineHeadFields(*qryMaster, true);
    defineBillFields(*qryMaster, {{"VendorCONTATOR", nullptr, S, C}, {"VendorPHONE", nullptr, S, C},
                                  {"ClientPHONE", nullptr, S, C}, {"ClientCONTATOR", nullptr, S, C}});
    defineGoodsLineFields(*qryDetail, true);
    defineBillFields(*qrySDetail, {{"BILLID"}, {"ITEMNO"}, {"AMT", "货款金额", M, C, 2}, {"UNITPRICE", "单价"},
                                   {"UNITQTY", "数量", Field::Unknown, BillField::Data, 2}, {"MEMO", "备注"}, {"ZaFeiDJID"}, {"ZaFeiDJName", "费用名称", S, C},
                                   {"UNIT", "单位", S, C}, {"ZaFeiDJCode", "费用编码", S, C}});
    TFormBillROOT::FormCreate();
}

namespace {
// Reopens a list the root keeps: refreshed when open, opened otherwise.
void reopen(Dataset* ds)
{
    if (ds->isOpen())
        ds->refresh();
    else
        ds->open();
}

Dataset* rootList(QObject* owner, const char* name, const char* sql)
{
    auto* ds = new Dataset(owner);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setSql(QString::fromLatin1(sql));
    ds->setReadOnly(true);
    return ds;
}
} // namespace

TFormDoubleROOT::TFormDoubleROOT(QWidget* parent)
    : TFormBillROOT({.caption = "双表模板", .goodsToolbar = false, .listPanel = "Panel3", .stateField = "BILLID"}, parent),
      LookGoodsADQry(rootList(this, "LookGoodsADQry", "select * from PAYTYPE order by code")),
      LookStoreADQry(rootList(this, "LookStoreADQry", "select * from bank order by Code")),
      LookLEIBIEADQry(rootList(this, "LookLEIBIEADQry",
                               "select * from INTYPE\nWHERE LCODE NOT IN (SELECT PREVNO FROM INTYPE)\norder by LCODE"))
{
}

void TFormDoubleROOT::FormCreate()
{
    defineHeadFields(*qryMaster, false);
    defineBillFields(*qryDetail, {{"STOREID", "费用类别"}, {"STORENAME", nullptr, S, C}, {"BILLID"}, {"ITEMNO"},
                                  {"MEMO", "摘要"}, {"QUANTITY", "金额"}});
    TFormBillROOT::FormCreate();
    for (Dataset* ds : {LookGoodsADQry, LookStoreADQry, LookLEIBIEADQry})
        reopen(ds);
}

TFormSingleBILLROOT::TFormSingleBILLROOT(QWidget* parent)
    : TFormBillROOT({.caption = "单表单据模板Root", .lines = false, .goodsToolbar = false, .recordBar = true,
                     .stateField = "BILLID"},
                    parent),
      LookGoodsADQry(rootList(this, "LookGoodsADQry", "select * from PAYTYPE order by code")),
      LookStoreADQry(rootList(this, "LookStoreADQry", "select * from BANK order by Code"))
{
}

void TFormSingleBILLROOT::FormCreate()
{
    defineBillFields(*qryMaster, {{"BILLDATE", "单据日期", Field::DateTime}});
    defineHeadFields(*qryMaster, false);
    defineBillFields(*qryMaster, {{"BANKID"}});
    TFormBillROOT::FormCreate();
    for (Dataset* ds : {LookGoodsADQry, LookStoreADQry})
        reopen(ds);
}
