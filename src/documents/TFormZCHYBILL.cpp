#include "documents/TFormZCHYBILL.h"

#include "data/DBComboDlg.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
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
    defineBillFields(*qryDetail, {{"GoodsTypeDJID", "定价类别编码"}, {"GoodsTypeDJCODE", nullptr, Field::String, C},
                                  {"GoodsTypeDJName", "定价类别名称", Field::String, C},
                                  {"JiJiaShuLiang", "计价数量属性", Field::String, C},
                                  {"ZhongLiangDanWei", "计价重量单位", Field::String, C},
                                  {"TiJiDanWei", "计价体积(面积)单位", Field::String, C},
                                  {"JiFeiSuanFa", nullptr, Field::Integer, C}, {"NDays", "不足N天", Field::Integer, C},
                                  {"GuDingDayS", "固定周期(天数)", Field::Integer, C}});
    DefineStorageFields();
    AddHeadEditors({{"wwDBComboDlg1", "客户名称：", "CLIENTNAME", HeadEditor::ComboDlg},
                    {"wwDBDateTimeBegin", "租仓开始日期：", "BeginDate", HeadEditor::Date},
                    {"wwDBDateTimeEND", "租仓结束日期：", "EndDate", HeadEditor::Date},
                    {"wwDBEdit9", "合同编号：", "HeTongBH"},
                    {"wwDBEdit5", "备注：", "MEMO", HeadEditor::Memo},
                    {"wwDBEdit2", "制单人：", "MAKEMAN", HeadEditor::ReadOnly},
                    {"wwDBEdit3", "审核：", "POSTMAN", HeadEditor::ReadOnly}});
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
        wwDBGrid1->setLookupColumn(QStringLiteral("GoodsTypeDJID"), DmData->LOOK_GoodsTypeDJ_DanJu,
                                   QStringLiteral("GOODSTYPEDJID"), {QStringLiteral("CODE"), QStringLiteral("NAME")},
                                   QStringLiteral("wwDBLookupGoodsTypeDJ"));
}

void TFormZCHYBILL::CalcLineFields(Dataset& lines)
{
    TFormThreeTableMB::CalcLineFields(lines);
    if (DmData)
        DmData->FillTariffFields(lines);
    TDmData::SetFeeMethodName(lines);
}
