#include "documents/TFormXSCKBILL.h"

#include "foundation/Pickers.h"
#include "foundation/TDmData.h"

TFormXSCKBILL::TFormXSCKBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormXSCKBILL>(), args, parent) {}

void TFormXSCKBILL::SetUpWindow()
{
    DefineStorageFields();
    for (const char* f : {"GoodsDate", "ZhongLiangDanWei", "DanZhong"})
        defineBillFields(*qryDetail, {{f, nullptr, Field::Unknown, BillField::ReadOnly}});
    defineBillFields(*qryMaster, {{"NEWCLIENTNAME", "客户名称", Field::String, BillField::Calc}});
    AddHeadEditors({{"wwDBComboDlg1", "客户名称：", "NEWCLIENTNAME", HeadEditor::ComboDlg},
                    {"wwDBDateTimePickerVOICEDATE", "出库日期：", "INVOICEDATE", HeadEditor::Date},
                    {"wwDBEdit4", "出库总件数：", "SUMQTY", HeadEditor::ReadOnly},
                    {"wwDBEdit6", "应收款总金额：", "SUMAMT", HeadEditor::ReadOnly},
                    {"wwDBEdit5", "备注：", "MEMO", HeadEditor::Memo},
                    {"wwDBEdit2", "制单人：", "MAKEMAN", HeadEditor::ReadOnly},
                    {"wwDBEdit3", "审核：", "POSTMAN", HeadEditor::ReadOnly}});
    PlaceShelfEditor();
    PlacePricingEditor();
    SetGoodsColumns({{"STORENAME", "仓库名称与货架号", 24}, {"GoodsCode", "货品编码", 10}, {"GOODSNAME", "货品名称", 14},
                     {"SPECNAME", "规格", 12}, {"GoodsDate", "存放日期", 16}, {"UNIT", "单位", 4},
                     {"ZhongLiangDanWei", "重量单位", 6}, {"DanZhong", "单重", 8}, {"UNITQTY", "件数", 8},
                     {"ZongZhong", "总重量", 10}, {"PRICETYPENAME", "计价类别", 8}, {"UNITPRICE", "单价", 10},
                     {"AMT", "货款金额", 12}});
    SetFeeAndListColumns("杂费单价", "计算数量");
}

void TFormXSCKBILL::PickParty()
{
    SelectClient(qryMaster, QStringLiteral("NewCLIENTID"));
}

void TFormXSCKBILL::CalcHeadFields(Dataset& head)
{
    TFormColdStorageBill::CalcHeadFields(head);
    if (!DmData)
        return;
    // the customer is this window's own; the head's VENDORID names a store on this bill
    head.setValue(QStringLiteral("NEWCLIENTNAME"), DmData->GetClientName(head.value(QStringLiteral("NEWCLIENTID")).toString()));
    head.setValue(QStringLiteral("VendorNAME"), DmData->GetStoreName(head.value(QStringLiteral("VENDORID")).toString()));
}
