#include "documents/TFormCGRKBILL.h"

#include "foundation/Pickers.h"
#include "foundation/StoragePickers.h"
#include "foundation/TDmData.h"

TFormCGRKBILL::TFormCGRKBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormCGRKBILL>(), args, parent) {}

void TFormCGRKBILL::SetUpWindow()
{
    DefineStorageFields();
    for (const char* f : {"UNIT", "ZhongLiangDanWei"})
        defineBillFields(*qryDetail, {{f, nullptr, Field::Unknown, BillField::ReadOnly}});
    AddHeadEditors({{"wwDBComboDlg1", "供应商：", "VENDORName", HeadEditor::ComboDlg},
                    {"wwDBEdit4", "入库总件数：", "SUMQTY", HeadEditor::ReadOnly},
                    {"wwDBEdit6", "应付款总金额：", "SUMAMT", HeadEditor::ReadOnly},
                    {"wwDBEdit5", "备注：", "MEMO", HeadEditor::Memo},
                    {"wwDBEdit2", "制单人：", "MAKEMAN", HeadEditor::ReadOnly},
                    {"wwDBEdit3", "审核：", "POSTMAN", HeadEditor::ReadOnly}});
    PlaceShelfEditor();
    PlacePricingEditor();
    SetGoodsColumns({{"STORENAME", "仓库名称与货架号", 24}, {"GOODSID", "货品编码", 10}, {"GOODSNAME", "货品名称", 14},
                     {"SPECNAME", "规格", 12}, {"UNIT", "单位", 4}, {"ZhongLiangDanWei", "重量单位", 6},
                     {"DanZhong", "单重", 8}, {"UNITQTY", "件数", 8}, {"ZongZhong", "总重量", 10},
                     {"PRICETYPENAME", "计价类别", 8}, {"UNITPRICE", "单价", 10}, {"AMT", "货款金额", 12}});
    SetFeeAndListColumns("单价", "计费数量");
}

void TFormCGRKBILL::PickParty()
{
    SelectVendor2011(qryMaster, QStringLiteral("VENDORID"));
}

void TFormCGRKBILL::PickSlot()
{
    if (headText("VENDORID").isEmpty())
        Refuse(QStringLiteral("先选择供应商"));
    SelectClientShelf(*qryDetail, headText("CLIENTID"));
}

void TFormCGRKBILL::CalcHeadFields(Dataset& head)
{
    TFormColdStorageBill::CalcHeadFields(head);
    if (DmData)
        head.setValue(QStringLiteral("VendorNAME"), DmData->GetVendorName(head.value(QStringLiteral("VENDORID")).toString()));
}
