/*
 * Sets up the window for goods entering loose storage by giving TFormColdStorageBill its head
 * editors, extra line fields and column lists, with the remaining behaviour left to that base
 * class.
 */
#include "documents/TFormQGDBILL.h"

TFormQGDBILL::TFormQGDBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormQGDBILL>(), args, parent) {}

void TFormQGDBILL::SetUpWindow()
{
    DefineStorageFields();
    // These two fields are declared only to make them read-only; no label or type is stated for
    // them.
    defineBillFields(*qryDetail, {
        {.name = "JiJiaShuLiang", .label = nullptr, .type = Field::Unknown, .flags = BillField::ReadOnly},
        {.name = "TiJiDanWei", .label = nullptr, .type = Field::Unknown, .flags = BillField::ReadOnly},
    });
    // The free days are kept in INVOICEAMT, so in this bill that field holds a count of days and
    // not an invoice amount.
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "客户名称：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEdit9", .caption = "合同编号：", .field = "HeTongBH", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit4", .caption = "入库总件数：", .field = "SUMQTY", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit8", .caption = "免收天数：", .field = "INVOICEAMT"},
        {.name = "wwCheckBox1", .caption = "不计冷藏费", .field = "BuJiLengCangFeiFlag", .kind = HeadEditor::CheckBox},
        {.name = "wwDBEdit6", .caption = "费用总金额：", .field = "SUMAMT", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit5", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
        {.name = "wwDBEdit2", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit3", .caption = "审核：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
    });
    PlaceShelfEditor();
    SetGoodsColumns({"STORENAME", "GOODSID", "GOODSNAME", "SPECNAME", "GoodsDate", "UNIT", "JiJiaShuLiang",
                     "ZhongLiangDanWei", "DanZhong", "UNITQTY", "ZongZhong", "BanShu", "JifeiSuanFaName", "UNITPRICE",
                     "TiJiDanWei", "danTiji", "ZongTiJi"});
    SetFeeAndListColumns("单价", "计费数量");
}

// Adds to the base list instead of replacing it, so the base's own controls stay covered. The two
// names must match those given to AddHeadEditors in SetUpWindow.
QStringList TFormQGDBILL::EditOnlyControls() const
{
    return TFormColdStorageBill::EditOnlyControls() << QStringLiteral("wwCheckBox1") << QStringLiteral("wwDBEdit8");
}
