#include "documents/TFormZCHYBILL.h"

#include "data/DBComboDlg.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TDmData.h"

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
    SetUpClientAndFees();
    wwDBComboDlgHuoJia->hide();   // tariff lines stand on no shelf
    wwDBGrid1->setColumns({{QStringLiteral("XuHao"), QStringLiteral("序号"), 4},
                           {QStringLiteral("GoodsTypeDJID"), QStringLiteral("定价类别编码"), 12},
                           {QStringLiteral("GoodsTypeDJName"), QStringLiteral("定价类别名称"), 14},
                           {QStringLiteral("JifeiSuanFaName"), QStringLiteral("计费算法"), 24},
                           {QStringLiteral("JiJiaShuLiang"), QStringLiteral("计价数量属性"), 10},
                           {QStringLiteral("ZhongLiangDanWei"), QStringLiteral("计价重量单位"), 8},
                           {QStringLiteral("TiJiDanWei"), QStringLiteral("计价体积(面积)单位"), 10},
                           {QStringLiteral("NDays"), QStringLiteral("不足N天"), 6},
                           {QStringLiteral("GuDingDayS"), QStringLiteral("固定周期(天数)"), 8},
                           {QStringLiteral("UNITPRICE"), QStringLiteral("计费单价"), 8},
                           {QStringLiteral("ChaoQiPrice"), QStringLiteral("超期单价"), 8}});
    if (DmData)
        wwDBGrid1->setLookupColumn(QStringLiteral("GoodsTypeDJID"), DmData->Lookups->LOOK_GoodsTypeDJ_DanJu,
                                   QStringLiteral("GOODSTYPEDJID"), {QStringLiteral("CODE"), QStringLiteral("NAME")},
                                   QStringLiteral("wwDBLookupGoodsTypeDJ"));
}

void TFormZCHYBILL::CalcLineFields(Dataset& lines)
{
    TFormThreeTableMB::CalcLineFields(lines);
    if (DmData)
        DmData->Fills->FillTariffFields(lines);
    LookupCache::SetFeeMethodName(lines);
}
