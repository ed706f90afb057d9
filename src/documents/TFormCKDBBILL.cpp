/*
 * Builds the transfer window, where each goods line carries two slots: the one the goods leave and
 * the one they go to. The head's client comes from a picker or from a drop-down; the drop-down
 * goes through OnClientChosenInList, which keeps CLIENTID and CLIENTFLAG in step. PickTargetSlot
 * needs that client, and CalcLineFields turns the line's INSTOREID into the name shown in the
 * target editor and column.
 */
#include "documents/TFormCKDBBILL.h"

#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/StoragePickers.h"
#include "foundation/LookupCache.h"

#include <QComboBox>

TFormCKDBBILL::TFormCKDBBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormCKDBBILL>(), args, parent) {}

void TFormCKDBBILL::SetUpWindow()
{
    DefineStorageFields();
    for (const char* f : {"GoodsDate", "JiJiaShuLiang", "ZhongLiangDanWei", "DanZhong", "danTiji"})
        defineBillFields(*qryDetail, {
            {.name = f, .label = nullptr, .type = Field::Unknown, .flags = BillField::ReadOnly},
        });
    // Calculated, not entered: CalcLineFields fills it. It is defined ahead of the target editor
    // and the grid column that refer to it.
    defineBillFields(*qryDetail, {
        {.name = "INSTORENAME", .label = "调入仓库名称与货架号", .type = Field::String, .flags = BillField::Calc},
    });
    const QList<QWidget*> editors =
        AddHeadEditors({
            {.name = "wwDBComboDlg1", .caption = "客户名称：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
            {.name = "wwDBLookupComboCLIENT", .caption = "客户：", .field = "CLIENTID", .kind = HeadEditor::Choice},
            {.name = "wwDBDateTimePickerVOICEDATE", .caption = "转仓日期：", .field = "INVOICEDATE", .kind = HeadEditor::Date},
            {.name = "wwDBEdit4", .caption = "转仓总件数：", .field = "SUMQTY", .kind = HeadEditor::ReadOnly},
            {.name = "wwDBEdit6", .caption = "费用总金额：", .field = "SUMAMT", .kind = HeadEditor::ReadOnly},
            {.name = "wwDBEdit5", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
            {.name = "wwDBEdit2", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
            {.name = "wwDBEdit3", .caption = "审核：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
        });
    // Index 1 is the second entry of the list above, so an editor inserted before it shifts this
    // number. A short list or a widget of another type gives null, which the next test catches.
    wwDBLookupComboCLIENT = qobject_cast<QComboBox*>(editors.value(1));
    if (lookups() && wwDBLookupComboCLIENT) {
        // Each item carries the client's CLIENTFLAG as its tag beside the id; OnClientChosenInList
        // reads both back from the chosen item.
        FieldLink::bindLookup(wwDBLookupComboCLIENT, qryMaster, QStringLiteral("CLIENTID"),
                              LookupList::of(lookups()->ClientParties, {QStringLiteral("NAME")}, QStringLiteral("CLIENTFLAG")));
        wwDBLookupComboCLIENT->setMaxVisibleItems(12);
        // every change of the choice while the head is edited copies the client's flag; a long
        // list, which lists again as the user types, takes only what the user chose
        QComboBox* combo = wwDBLookupComboCLIENT;
        // Qt sends currentIndexChanged also when code moves the selection, but activated only for
        // a choice by the user. The isEditable test is made at each signal, so exactly one of the
        // two handlers acts even if the combo becomes editable later.
        connect(combo, &QComboBox::currentIndexChanged, this, guarded([this, combo](int row) {
            if (!combo->isEditable())
                OnClientChosenInList(row);
        }));
        connect(combo, &QComboBox::activated, this, guarded([this, combo](int row) {
            if (combo->isEditable())
                OnClientChosenInList(row);
        }));
    }

    // Comes before the target editor, which is given the shelf editor wwDBComboDlgHuoJia as its
    // last argument.
    PlaceShelfEditor();
    // The cast gives the method pointer the base-class type; calling it is valid because this
    // window really is a TFormCKDBBILL.
    const auto pickTarget = static_cast<void (TFormColdStorageBill::*)()>(&TFormCKDBBILL::PickTargetSlot);
    DBComboDlg* target = AddLineEditor(QStringLiteral("wwDBComboDlgINHuoJia"), QStringLiteral("调入仓库名称与货架号："),
                                       QStringLiteral("INSTORENAME"), pickTarget, wwDBComboDlgHuoJia);
    target->setMinimumWidth(220);
    PickOnTyping(target, QStringLiteral("INSTORENAME"), pickTarget);

    SetGoodsColumns({
        {.field = "STORENAME", .title = "调出仓库名称与货架号", .width = 24},
        {.field = "GoodsCode", .title = "货品编码", .width = 10},
        {.field = "GOODSNAME", .title = "货品名称", .width = 14},
        {.field = "SPECNAME", .title = "规格", .width = 12},
        {.field = "GoodsDate", .title = "存放日期", .width = 16},
        {.field = "UNIT", .title = "单位", .width = 4},
        {.field = "JiJiaShuLiang", .title = "计价数量属性", .width = 10},
        {.field = "ZhongLiangDanWei", .title = "重量单位", .width = 6},
        {.field = "DanZhong", .title = "单重", .width = 8},
        {.field = "UNITQTY", .title = "件数", .width = 8},
        {.field = "ZongZhong", .title = "总重量", .width = 10},
        {.field = "BanShu", .title = "板数", .width = 6},
        {.field = "INSTORENAME", .title = "调入仓库名称与货架号", .width = 24},
        {.field = "TiJiDanWei", .title = "体积(或面积)单位", .width = 10},
        {.field = "danTiji", .title = "单体积(或单面积)", .width = 10},
        {.field = "ZongTiJi", .title = "总体积(或总面积)", .width = 10},
    });
    SetFeeAndListColumns("杂费单价", "计算数量");
    OfferMaterialList();
}

QStringList TFormCKDBBILL::EditOnlyControls() const
{
    // The target slot editor joins the base's list under the same object name it was given in
    // SetUpWindow.
    return TFormColdStorageBill::EditOnlyControls() << QStringLiteral("wwDBComboDlgINHuoJia");
}

void TFormCKDBBILL::PickParty()
{
    SelectClient(services(), qryMaster, QStringLiteral("CLIENTID"));
}

void TFormCKDBBILL::OnClientChosenInList(int row)
{
    // Qt reports row -1 when the combo loses its current item, for instance on clearing, and the
    // selection can also move while the head is not being edited. Neither may touch the head.
    if (!MasterEditing() || !wwDBLookupComboCLIENT || row < 0 || row >= wwDBLookupComboCLIENT->count())
        return;
    // the client goes in with its flag: writing the flag alone redraws the drop-down from the
    // head, which would drop the choice before it is stored
    const QVariant client = wwDBLookupComboCLIENT->itemData(row);
    // Both values are read from the item before either is written, since a write to the head can
    // redraw the list. CLIENTID is written only when it differs, the flag each time, so choosing
    // the same client again still refreshes its flag.
    const QVariant flag = wwDBLookupComboCLIENT->itemData(row, LookupList::TagRole);
    if (qryMaster->value(QStringLiteral("CLIENTID")) != client)
        qryMaster->setValue(QStringLiteral("CLIENTID"), client);
    qryMaster->setValue(QStringLiteral("CLIENTFLAG"), flag);
}

void TFormCKDBBILL::PickTargetSlot()
{
    // The target slots are listed for the head's client, so an empty CLIENTID is refused first. As
    // no return follows, RefuseWithoutClient is relied on to leave the method.
    if (headText("CLIENTID").isEmpty())
        RefuseWithoutClient();
    SelectClientInShelf(*qryDetail, headText("CLIENTID"));
}

void TFormCKDBBILL::CalcHeadFields(Dataset& head)
{
    // The base runs first because the store name must replace whatever it puts into VendorNAME
    // from the same VENDORID.
    TFormColdStorageBill::CalcHeadFields(head);
    // the head's VENDORID names a store on this bill
    if (lookups())
        head.setValue(QStringLiteral("VendorNAME"), lookups()->GetStoreName(head.value(QStringLiteral("VENDORID")).toString()));
}

void TFormCKDBBILL::CalcLineFields(Dataset& lines)
{
    TFormColdStorageBill::CalcLineFields(lines);
    // The name is worked out again from INSTOREID at each calculation, so moving the target means
    // changing INSTOREID, not INSTORENAME. Without lookups the name is left untouched.
    if (lookups())
        lines.setValue(QStringLiteral("INSTORENAME"), lookups()->GetShelfName(lines.value(QStringLiteral("INSTOREID")).toString()));
}
