#include "documents/TFormQTCKBILL.h"

TFormQTCKBILL::TFormQTCKBILL(QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormQTCKBILL>(), parent) {}

void TFormQTCKBILL::SetUpWindow()
{
    SetUpStockOut();
    SetGoodsColumns({"STORENAME", "GoodsCode", "GOODSNAME", "SPECNAME", "GoodsDate", "UNIT", "JiJiaShuLiang",
                     "ZhongLiangDanWei", "DanZhong", "UNITQTY", "ZongZhong", "BanShu", "TiJiDanWei", "danTiji", "ZongTiJi"});
    SetFeeAndListColumns("杂费单价", "计算数量");
}
