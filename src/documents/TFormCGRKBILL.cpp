#include "documents/TFormCGRKBILL.h"

#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/StoragePickers.h"
#include "foundation/TDmData.h"

namespace {
const TFormColdStorageBill::Kind kKind{"FormCGRKBILL", "采购入库单", "STORECGRKM", "STORECGRKD", "STORECGRKS", "RK", 1, 1, 2};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TFormCGRKBILL::TFormCGRKBILL(const WindowArgs& args, QWidget* parent) : TFormXSCKBILL(kKind, args, parent) {}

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
    SetTradeGoodsColumns({{"STORENAME", "仓库名称与货架号", 24}, {"GOODSID", "货品编码", 10},
                          {"GOODSNAME", "货品名称", 14}, {"SPECNAME", "规格", 12}, {"UNIT", "单位", 4},
                          {"ZhongLiangDanWei", "重量单位", 6}, {"DanZhong", "单重", 8}, {"UNITQTY", "件数", 8},
                          {"ZongZhong", "总重量", 10}, {"PRICETYPENAME", "计价类别", 8}, {"UNITPRICE", "单价", 10},
                          {"AMT", "货款金额", 12}});
    SetFeeAndListColumns("单价", "计费数量");
    SetListTitle();
    SetToolButtonVisible(QStringLiteral("ToolButtonDataTo"), false);
}

void TFormCGRKBILL::NewBillOwnDefaults(Dataset& head)
{
    head.setValue(QStringLiteral("CLIENTID"), QStringLiteral("9999"));
}

void TFormCGRKBILL::wwDBComboDlg1CustomDlg()
{
    SelectVendor2011(qryMaster, QStringLiteral("VENDORID"));
}

void TFormCGRKBILL::wwDBComboDlgHuoJiaCustomDlg()
{
    if (headText("VENDORID").isEmpty())
        Refuse(u("先选择供应商"));
    SelectClientShelf(*qryDetail, headText("CLIENTID"));
}

void TFormCGRKBILL::wwDBGrid1FieldChanged(const QString& field)
{
    TFormThreeTableMB::wwDBGrid1FieldChanged(field);
    if (field.compare(QLatin1String("GOODSID"), Qt::CaseInsensitive) == 0 && MasterEditing() && DmData)
        DmData->FillTariffFromGoods(*qryDetail, headText("HeTongBILLID"));
}

void TFormCGRKBILL::qryMasterCalcFields(Dataset& head)
{
    TFormXSCKBILL::qryMasterCalcFields(head);
    if (DmData)
        head.setValue(QStringLiteral("VendorNAME"), DmData->GetVendorName(head.value(QStringLiteral("VENDORID")).toString()));
}

void TFormCGRKBILL::qryDetailAfterInsert(Dataset& lines)
{
    TFormXSCKBILL::qryDetailAfterInsert(lines);
    lines.setValue(QStringLiteral("PRICETYPE"), 1);
}
