#include "documents/TFormCKDBBILL.h"

#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/StoragePickers.h"
#include "foundation/TDmData.h"

#include <QComboBox>

TFormCKDBBILL::TFormCKDBBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormCKDBBILL>(), args, parent) {}

void TFormCKDBBILL::SetUpWindow()
{
    DefineStorageFields();
    for (const char* f : {"GoodsDate", "JiJiaShuLiang", "ZhongLiangDanWei", "DanZhong", "danTiji"})
        defineBillFields(*qryDetail, {{f, nullptr, Field::Unknown, BillField::ReadOnly}});
    defineBillFields(*qryDetail, {{"INSTORENAME", "调入仓库名称与货架号", Field::String, BillField::Calc}});
    const QList<QWidget*> editors =
        AddHeadEditors({{"wwDBComboDlg1", "客户名称：", "CLIENTNAME", HeadEditor::ComboDlg},
                        {"wwDBLookupComboCLIENT", "客户：", "CLIENTID", HeadEditor::Choice},
                        {"wwDBDateTimePickerVOICEDATE", "转仓日期：", "INVOICEDATE", HeadEditor::Date},
                        {"wwDBEdit4", "转仓总件数：", "SUMQTY", HeadEditor::ReadOnly},
                        {"wwDBEdit6", "费用总金额：", "SUMAMT", HeadEditor::ReadOnly},
                        {"wwDBEdit5", "备注：", "MEMO", HeadEditor::Memo},
                        {"wwDBEdit2", "制单人：", "MAKEMAN", HeadEditor::ReadOnly},
                        {"wwDBEdit3", "审核：", "POSTMAN", HeadEditor::ReadOnly}});
    wwDBLookupComboCLIENT = qobject_cast<QComboBox*>(editors.value(1));
    if (DmData && wwDBLookupComboCLIENT) {
        FieldLink::bindLookup(wwDBLookupComboCLIENT, qryMaster, QStringLiteral("CLIENTID"), DmData->Ready(DmData->LOOK_VIEWCLIENT),
                              QStringLiteral("CLIENTID"), QStringLiteral("NAME"));
        wwDBLookupComboCLIENT->setMaxVisibleItems(12);
        // every change of the choice while the head is edited copies the client's flag
        connect(wwDBLookupComboCLIENT, &QComboBox::currentIndexChanged, this,
                guarded([this](int row) { OnClientChosenInList(row); }));
    }

    PlaceShelfEditor();
    AddLineEditor(QStringLiteral("wwDBComboDlgINHuoJia"), QStringLiteral("调入仓库名称与货架号："),
                  QStringLiteral("INSTORENAME"),
                  static_cast<void (TFormColdStorageBill::*)()>(&TFormCKDBBILL::PickTargetSlot),
                  wwDBComboDlgHuoJia)
        ->setMinimumWidth(220);

    SetGoodsColumns({{"STORENAME", "调出仓库名称与货架号", 24}, {"GoodsCode", "货品编码", 10},
                          {"GOODSNAME", "货品名称", 14}, {"SPECNAME", "规格", 12}, {"GoodsDate", "存放日期", 16},
                          {"UNIT", "单位", 4}, {"JiJiaShuLiang", "计价数量属性", 10}, {"ZhongLiangDanWei", "重量单位", 6},
                          {"DanZhong", "单重", 8}, {"UNITQTY", "件数", 8}, {"ZongZhong", "总重量", 10},
                          {"BanShu", "板数", 6}, {"INSTORENAME", "调入仓库名称与货架号", 24},
                          {"TiJiDanWei", "体积(或面积)单位", 10}, {"danTiji", "单体积(或单面积)", 10},
                          {"ZongTiJi", "总体积(或总面积)", 10}});
    SetFeeAndListColumns("杂费单价", "计算数量");
    OfferMaterialList();
}

QStringList TFormCKDBBILL::EditOnlyControls() const
{
    return TFormColdStorageBill::EditOnlyControls() << QStringLiteral("wwDBComboDlgINHuoJia");
}

void TFormCKDBBILL::PickParty()
{
    SelectClient(qryMaster, QStringLiteral("CLIENTID"));
}

void TFormCKDBBILL::OnClientChosenInList(int row)
{
    if (!MasterEditing() || !DmData || row < 0 || row >= DmData->LOOK_VIEWCLIENT->recordCount())
        return;
    // the client goes in with its flag: writing the flag alone redraws the drop-down from the
    // head, which would drop the choice before it is stored
    Dataset* clients = DmData->LOOK_VIEWCLIENT;
    const QVariant client = clients->valueAt(row, QStringLiteral("CLIENTID"));
    if (qryMaster->value(QStringLiteral("CLIENTID")) != client)
        qryMaster->setValue(QStringLiteral("CLIENTID"), client);
    qryMaster->setValue(QStringLiteral("CLIENTFLAG"), clients->valueAt(row, QStringLiteral("CLIENTFLAG")));
}

void TFormCKDBBILL::PickTargetSlot()
{
    if (headText("CLIENTID").isEmpty())
        RefuseWithoutClient();
    SelectClientInShelf(*qryDetail, headText("CLIENTID"));
}

void TFormCKDBBILL::CalcHeadFields(Dataset& head)
{
    TFormColdStorageBill::CalcHeadFields(head);
    // the head's VENDORID names a store on this bill
    if (DmData)
        head.setValue(QStringLiteral("VendorNAME"), DmData->GetStoreName(head.value(QStringLiteral("VENDORID")).toString()));
}

void TFormCKDBBILL::CalcLineFields(Dataset& lines)
{
    TFormColdStorageBill::CalcLineFields(lines);
    if (DmData)
        lines.setValue(QStringLiteral("INSTORENAME"), DmData->GetShelfName(lines.value(QStringLiteral("INSTOREID")).toString()));
}
