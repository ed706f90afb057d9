#include "documents/TFormQTCKBILL.h"

#include "foundation/StoragePickers.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"

namespace {
const TFormColdStorageBill::Kind kKind{"FormQTCKBILL", "出库单(零仓)", "STOREQTCKM", "STOREQTCKD", "STOREQTCKS", "CK", -1, 202, 1};
} // namespace

TFormQTCKBILL::TFormQTCKBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(kKind, args, parent) {}

TFormQTCKBILL::TFormQTCKBILL(const Kind& kind, const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(kind, args, parent) {}

void TFormQTCKBILL::SetUpWindow()
{
    DefineStorageFields();
    for (const char* f : {"GoodsDate", "JiJiaShuLiang", "ZhongLiangDanWei", "DanZhong", "danTiji"})
        defineBillFields(*qryDetail, {{f, nullptr, Field::Unknown, BillField::ReadOnly}});
    AddHeadEditors({{"wwDBComboDlg1", "客户名称：", "CLIENTNAME", HeadEditor::ComboDlg},
                    {"wwDBDateTimePickerVOICEDATE", "出库日期：", "INVOICEDATE", HeadEditor::Date},
                    {"wwDBEdit8", "出库总件数：", "SUMQTY"},
                    {"wwDBEdit6", "费用总金额：", "SUMAMT", HeadEditor::ReadOnly},
                    {"wwDBEdit5", "备注：", "MEMO", HeadEditor::Memo},
                    {"wwDBEdit2", "制单人：", "MAKEMAN", HeadEditor::ReadOnly},
                    {"wwDBEdit3", "审核：", "POSTMAN", HeadEditor::ReadOnly}});
    PlaceShelfEditor();
    SetGoodsColumns({"STORENAME", "GoodsCode", "GOODSNAME", "SPECNAME", "GoodsDate", "UNIT", "JiJiaShuLiang",
                     "ZhongLiangDanWei", "DanZhong", "UNITQTY", "ZongZhong", "BanShu", "TiJiDanWei", "danTiji", "ZongTiJi"});
    SetFeeAndListColumns("杂费单价", "计算数量");
}

void TFormQTCKBILL::NewBillOwnDefaults(Dataset& head)
{
    head.setValue(QStringLiteral("INVOICEDATE"), SysInfo.SysDate);
}

void TFormQTCKBILL::wwDBComboDlgHuoJiaCustomDlg()
{
    if (headText("CLIENTID").isEmpty())
        RefuseWithoutClient();
    SelectShelfStock(*qryDetail, *qryMaster);
}

void TFormQTCKBILL::wwDBGrid1FieldChanged(const QString& field)
{
    TFormThreeTableMB::wwDBGrid1FieldChanged(field);
    if (field.compare(QLatin1String("GOODSID"), Qt::CaseInsensitive) == 0 && MasterEditing() && DmData)
        DmData->FillFeesFromShelf(*qryMaster, *qryDetail);
}
