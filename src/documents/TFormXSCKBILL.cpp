/*
 * Sets up a sales outbound bill on the cold-storage base and keeps its customer apart from the
 * goods' owner. PickParty hands the client picker the customer's id field, and CalcHeadFields
 * turns that id into the name shown by the head editor and the bill list. The name is therefore
 * never entered as data of its own.
 */
#include "documents/TFormXSCKBILL.h"

#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"

TFormXSCKBILL::TFormXSCKBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormXSCKBILL>(), args, parent) {}

void TFormXSCKBILL::SetUpWindow()
{
    // The storage fields come first, then this window's changes to them, then the editors and
    // columns that refer to both.
    DefineStorageFields();
    for (const char* f : {"GoodsDate", "ZhongLiangDanWei", "DanZhong"})
        defineBillFields(*qryDetail, {
            {.name = f, .label = nullptr, .type = Field::Unknown, .flags = BillField::ReadOnly},
        });
    // the template's price is a goods price here: money, two places as the amounts beside it
    qryDetail->fieldByName(QStringLiteral("UNITPRICE")).setDecimals(2);
    // Calculated, so it holds no customer by itself: CalcHeadFields fills it from NEWCLIENTID.
    defineBillFields(*qryMaster, {
        {.name = "NEWCLIENTNAME", .label = "客户名称", .type = Field::String, .flags = BillField::Calc},
    });
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "客户名称：", .field = "NEWCLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBDateTimePickerVOICEDATE", .caption = "出库日期：", .field = "INVOICEDATE", .kind = HeadEditor::Date},
        {.name = "wwDBEdit4", .caption = "出库总件数：", .field = "SUMQTY", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit6", .caption = "应收款总金额：", .field = "SUMAMT", .kind = HeadEditor::ReadOnly},
        // whether the bill wants an invoice: the invoice register lists only such posted bills
        {.name = "wwCheckBoxYaoPiao", .caption = "要  票：", .field = "YaoPiaoFlag", .kind = HeadEditor::CheckBox},
        {.name = "wwDBEdit5", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
        {.name = "wwDBEdit2", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit3", .caption = "审核：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
    });
    PlaceShelfEditor();
    PlacePricingEditor();
    SetGoodsColumns({
        {.field = "STORENAME", .title = "仓库名称与货架号", .width = 24},
        {.field = "GoodsCode", .title = "货品编码", .width = 10},
        {.field = "GOODSNAME", .title = "货品名称", .width = 14},
        {.field = "SPECNAME", .title = "规格", .width = 12},
        {.field = "GoodsDate", .title = "存放日期", .width = 16},
        {.field = "UNIT", .title = "单位", .width = 4},
        {.field = "ZhongLiangDanWei", .title = "重量单位", .width = 6},
        {.field = "DanZhong", .title = "单重", .width = 8},
        {.field = "UNITQTY", .title = "件数", .width = 8},
        {.field = "ZongZhong", .title = "总重量", .width = 10},
        {.field = "PRICETYPENAME", .title = "计价类别", .width = 8},
        {.field = "UNITPRICE", .title = "单价", .width = 10},
        {.field = "AMT", .title = "货款金额", .width = 12},
    });
    // the list names the buyer; the goods' owner (most often the company's own business) beside it
    SetFeeAndListColumns("杂费单价", "计算数量",
                         {{.field = "NEWCLIENTNAME", .title = "客户", .width = 0}, {.field = "CLIENTNAME", .title = "货主", .width = 0}});
}

void TFormXSCKBILL::PickParty()
{
    // The picker's result needs no follow-up here, because the shown name is derived from the id.
    // The id is spelled NewCLIENTID here and NEWCLIENTID in CalcHeadFields, so the code relies on
    // field names matching regardless of case.
    SelectClient(services(), qryMaster, QStringLiteral("NewCLIENTID"));
}

void TFormXSCKBILL::CalcHeadFields(Dataset& head)
{
    TFormColdStorageBill::CalcHeadFields(head);
    // Without the lookup cache both names stay as the base call left them.
    if (!lookups())
        return;
    // the customer is this window's own; the head's VENDORID names a store on this bill
    head.setValue(QStringLiteral("NEWCLIENTNAME"), lookups()->GetClientNameOfRow(head, QStringLiteral("NEWCLIENTID")));
    // Written after the base call, so the store's name replaces whatever the base put in
    // VendorNAME for the same id.
    head.setValue(QStringLiteral("VendorNAME"), lookups()->GetStoreName(head.value(QStringLiteral("VENDORID")).toString()));
}
