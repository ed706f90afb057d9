/*
 * Sets up the window for goods leaving loose storage: SetUpStockOut does the shared preparation,
 * then this class names its goods columns and fee titles.
 */
#include "documents/TFormQTCKBILL.h"

TFormQTCKBILL::TFormQTCKBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormQTCKBILL>(), args, parent) {}

void TFormQTCKBILL::SetUpWindow()
{
    SetUpStockOut();
    SetGoodsColumns({"STORENAME", "GoodsCode", "GOODSNAME", "SPECNAME", "GoodsDate", "UNIT", "JiJiaShuLiang",
                     "ZhongLiangDanWei", "DanZhong", "UNITQTY", "ZongZhong", "BanShu", "TiJiDanWei", "danTiji", "ZongTiJi"});
    SetFeeAndListColumns("杂费单价", "计算数量");
}
