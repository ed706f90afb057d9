/*
 * Lays out the stock-out window of package storage from shared cold-storage helpers, adding only
 * its own goods columns and two column titles.
 */
#include "documents/TFormBCCKBILL.h"

TFormBCCKBILL::TFormBCCKBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormBCCKBILL>(), args, parent) {}

void TFormBCCKBILL::SetUpWindow()
{
    SetUpStockOut();
    SetGoodsColumns({"STORENAME", "GoodsCode", "GOODSNAME", "SPECNAME", "GoodsDate", "UNIT", "ZhongLiangDanWei",
                     "DanZhong", "UNITQTY", "ZongZhong", "BanShu"});
    SetFeeAndListColumns("杂费单价", "计算数量");
}
