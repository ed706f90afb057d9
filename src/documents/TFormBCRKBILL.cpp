/*
 * Assembles the package-storage receipt window: the storage fields come first, then the head
 * editors, the shelf editor and the columns. The calculations and pickers are left to the
 * cold-storage base.
 */
#include "documents/TFormBCRKBILL.h"

TFormBCRKBILL::TFormBCRKBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormBCRKBILL>(), args, parent) {}

void TFormBCRKBILL::SetUpWindow()
{
    DefineStorageFields();
    // Both units appear among the goods columns but cannot be typed over. The null caption and the
    // unknown type mean that only the read-only flag is given here.
    defineBillFields(*qryDetail, {{"UNIT", nullptr, Field::Unknown, BillField::ReadOnly},
                                  {"ZhongLiangDanWei", nullptr, Field::Unknown, BillField::ReadOnly}});
    AddHeadEditors({{"wwDBComboDlg1", "客户名称：", "CLIENTNAME", HeadEditor::ComboDlg},
                    {"wwDBEdit9", "合同编号：", "HeTongBH", HeadEditor::ReadOnly},
                    {"wwDBEdit4", "入库总件数：", "SUMQTY", HeadEditor::ReadOnly},
                    {"wwDBEdit6", "费用总金额：", "SUMAMT", HeadEditor::ReadOnly},
                    {"wwDBEdit5", "备注：", "MEMO", HeadEditor::Memo},
                    {"wwDBEdit2", "制单人：", "MAKEMAN", HeadEditor::ReadOnly},
                    {"wwDBEdit3", "审核：", "POSTMAN", HeadEditor::ReadOnly}});
    PlaceShelfEditor();
    SetGoodsColumns({"STORENAME", "GOODSID", "GOODSNAME", "SPECNAME", "GoodsDate", "UNIT", "ZhongLiangDanWei",
                     "DanZhong", "UNITQTY", "ZongZhong", "BanShu"});
    SetFeeAndListColumns("单价", "计费数量");
}
