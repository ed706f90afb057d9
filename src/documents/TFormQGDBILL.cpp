#include "documents/TFormQGDBILL.h"

TFormQGDBILL::TFormQGDBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormQGDBILL>(), args, parent) {}

void TFormQGDBILL::SetUpWindow()
{
    DefineStorageFields();
    defineBillFields(*qryDetail, {{"JiJiaShuLiang", nullptr, Field::Unknown, BillField::ReadOnly},
                                  {"TiJiDanWei", nullptr, Field::Unknown, BillField::ReadOnly}});
    AddHeadEditors({{"wwDBComboDlg1", "客户名称：", "CLIENTNAME", HeadEditor::ComboDlg},
                    {"wwDBEdit9", "合同编号：", "HeTongBH", HeadEditor::ReadOnly},
                    {"wwDBEdit4", "入库总件数：", "SUMQTY", HeadEditor::ReadOnly},
                    {"wwDBEdit8", "免收天数：", "INVOICEAMT"},
                    {"wwCheckBox1", "不计冷藏费", "BuJiLengCangFeiFlag", HeadEditor::CheckBox},
                    {"wwDBEdit6", "费用总金额：", "SUMAMT", HeadEditor::ReadOnly},
                    {"wwDBEdit5", "备注：", "MEMO", HeadEditor::Memo},
                    {"wwDBEdit2", "制单人：", "MAKEMAN", HeadEditor::ReadOnly},
                    {"wwDBEdit3", "审核：", "POSTMAN", HeadEditor::ReadOnly}});
    PlaceShelfEditor();
    SetGoodsColumns({"STORENAME", "GOODSID", "GOODSNAME", "SPECNAME", "GoodsDate", "UNIT", "JiJiaShuLiang",
                     "ZhongLiangDanWei", "DanZhong", "UNITQTY", "ZongZhong", "BanShu", "JifeiSuanFaName", "UNITPRICE",
                     "TiJiDanWei", "danTiji", "ZongTiJi"});
    SetFeeAndListColumns("单价", "计费数量");
}

QStringList TFormQGDBILL::EditOnlyControls() const
{
    return TFormColdStorageBill::EditOnlyControls() << QStringLiteral("wwCheckBox1") << QStringLiteral("wwDBEdit8");
}
