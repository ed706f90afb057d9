#include "documents/TFormBCCKBILL.h"

namespace {
const TFormColdStorageBill::Kind kKind{"FormBCCKBILL", "包仓出库单", "STOREBCCKM", "STOREBCCKD", "STOREBCCKS", "BC", -1, 33, 2};
} // namespace

TFormBCCKBILL::TFormBCCKBILL(const WindowArgs& args, QWidget* parent) : TFormQTCKBILL(kKind, args, parent) {}

void TFormBCCKBILL::SetUpWindow()
{
    TFormQTCKBILL::SetUpWindow();
    SetGoodsColumns({"STORENAME", "GoodsCode", "GOODSNAME", "SPECNAME", "GoodsDate", "UNIT", "ZhongLiangDanWei",
                     "DanZhong", "UNITQTY", "ZongZhong", "BanShu"});
}
