/*
 * Lays out a rented-storage contract whose goods lines are tariff categories instead of goods. A
 * line keeps the category's id, and CalcLineFields derives the category's terms from it for
 * display. Choosing a category also reaches the inherited OnLineFieldChanged, which fills the
 * line's prices while the bill is being edited.
 */
#include "documents/TFormZCHYBILL.h"

#include "data/DBComboDlg.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"

#include <QToolButton>

TFormZCHYBILL::TFormZCHYBILL(const WindowArgs& args, QWidget* parent) : TFormStorageContract(BillKindOf<TFormZCHYBILL>(), args, parent)
{
    OfferMaterialList();
}

void TFormZCHYBILL::SetUpWindow()
{
    constexpr auto C = BillField::Calc;
    // the tariff's terms are shown from the category, never stored on the contract line
    defineBillFields(*qryDetail, {
        {.name = "GoodsTypeDJID", .label = "定价类别编码"},
        {.name = "GoodsTypeDJCODE", .label = nullptr, .type = Field::String, .flags = C},
        {.name = "GoodsTypeDJName", .label = "定价类别名称", .type = Field::String, .flags = C},
        {.name = "JiJiaShuLiang", .label = "计价数量属性", .type = Field::String, .flags = C},
        {.name = "ZhongLiangDanWei", .label = "计价重量单位", .type = Field::String, .flags = C},
        {.name = "TiJiDanWei", .label = "计价体积(面积)单位", .type = Field::String, .flags = C},
        {.name = "JiFeiSuanFa", .label = nullptr, .type = Field::Integer, .flags = C},
        {.name = "NDays", .label = "不足N天", .type = Field::Integer, .flags = C},
        {.name = "GuDingDayS", .label = "固定周期(天数)", .type = Field::Integer, .flags = C},
    });
    DefineStorageFields();
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "客户名称：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBDateTimeBegin", .caption = "租仓开始日期：", .field = "BeginDate", .kind = HeadEditor::Date},
        {.name = "wwDBDateTimeEND", .caption = "租仓结束日期：", .field = "EndDate", .kind = HeadEditor::Date},
        {.name = "wwDBEdit9", .caption = "合同编号：", .field = "HeTongBH"},
        {.name = "wwDBEdit5", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
        {.name = "wwDBEdit2", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit3", .caption = "审核：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
    });
    // Has to follow AddHeadEditors, because it finds wwDBComboDlg1 by name and builds the client
    // lookup on it.
    SetUpClientAndFees();
    wwDBComboDlgHuoJia->hide();   // tariff lines stand on no shelf
    // The terms of the category stand beside two prices, UNITPRICE and ChaoQiPrice, which are not
    // among the calculated fields defined above.
    wwDBGrid1->setColumns({{.field = QStringLiteral("XuHao"), .title = QStringLiteral("序号"), .width = 4},
                           {.field = QStringLiteral("GoodsTypeDJID"), .title = QStringLiteral("定价类别编码"), .width = 12},
                           {.field = QStringLiteral("GoodsTypeDJName"), .title = QStringLiteral("定价类别名称"), .width = 14},
                           {.field = QStringLiteral("JifeiSuanFaName"), .title = QStringLiteral("计费算法"), .width = 24},
                           {.field = QStringLiteral("JiJiaShuLiang"), .title = QStringLiteral("计价数量属性"), .width = 10},
                           {.field = QStringLiteral("ZhongLiangDanWei"), .title = QStringLiteral("计价重量单位"), .width = 8},
                           {.field = QStringLiteral("TiJiDanWei"), .title = QStringLiteral("计价体积(面积)单位"), .width = 10},
                           {.field = QStringLiteral("NDays"), .title = QStringLiteral("不足N天"), .width = 6},
                           {.field = QStringLiteral("GuDingDayS"), .title = QStringLiteral("固定周期(天数)"), .width = 8},
                           {.field = QStringLiteral("UNITPRICE"), .title = QStringLiteral("计费单价"), .width = 8},
                           {.field = QStringLiteral("ChaoQiPrice"), .title = QStringLiteral("超期单价"), .width = 8}});
    // The drop-down shows code and name but is keyed by the category id. Without the lookup cache
    // the column has no list to choose from and stays a plain one.
    if (lookups())
        wwDBGrid1->setLookupColumn(QStringLiteral("GoodsTypeDJID"), lookups()->LOOK_GoodsTypeDJ_DanJu,
                                   QStringLiteral("GOODSTYPEDJID"), {QStringLiteral("CODE"), QStringLiteral("NAME")},
                                   QStringLiteral("wwDBLookupGoodsTypeDJ"));
}

void TFormZCHYBILL::CalcLineFields(Dataset& lines)
{
    // Names TFormThreeTableMB directly, so line calculations that TFormColdStorageBill or
    // TFormStorageContract might add are passed over for tariff lines.
    TFormThreeTableMB::CalcLineFields(lines);
    if (lookups())
        fills()->FillTariffFields(lines);
    // Static, so it needs no lookup cache and runs even when the tariff terms could not be filled.
    // It comes after FillTariffFields so that it works on the line with its terms already in
    // place.
    LookupCache::SetFeeMethodName(lines);
}
