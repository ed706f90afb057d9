#include "documents/TFormQGDBILL.h"

namespace {
const TFormColdStorageBill::Kind kKind{"FormQGDBILL", "入库单(零仓)", "STOREQGDM", "STOREQGDD", "STOREQGDS", "QG", 1, 201, 1};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TFormQGDBILL::TFormQGDBILL(QWidget* parent) : TFormColdStorageBill(kKind, parent) {}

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
    wwDBGrid1->setColumns({{QStringLiteral("STORENAME"), u("仓库名称与货架号"), 24},
                           {QStringLiteral("GOODSID"), u("货品编码"), 10},
                           {QStringLiteral("GOODSNAME"), u("货品名称"), 14},
                           {QStringLiteral("SPECNAME"), u("规格"), 12},
                           {QStringLiteral("GoodsDate"), u("存放日期"), 16},
                           {QStringLiteral("UNIT"), u("单位"), 4},
                           {QStringLiteral("JiJiaShuLiang"), u("计价数量属性"), 10},
                           {QStringLiteral("ZhongLiangDanWei"), u("重量单位"), 6},
                           {QStringLiteral("DanZhong"), u("单重"), 8},
                           {QStringLiteral("UNITQTY"), u("件数"), 8},
                           {QStringLiteral("ZongZhong"), u("总重量"), 10},
                           {QStringLiteral("BanShu"), u("板数"), 6},
                           {QStringLiteral("JifeiSuanFaName"), u("计费算法"), 24},
                           {QStringLiteral("UNITPRICE"), u("计费单价"), 8},
                           {QStringLiteral("TiJiDanWei"), u("体积(或面积)单位"), 10},
                           {QStringLiteral("danTiji"), u("单体积(或单面积)"), 10},
                           {QStringLiteral("ZongTiJi"), u("总体积(或总面积)"), 10}});
    wwDBGrid2->setColumns({{QStringLiteral("ZaFeiDJID"), u("杂费编码"), 16},
                           {QStringLiteral("ZaFeiDJName"), u("杂费名称"), 16},
                           {QStringLiteral("UNITPRICE"), u("单价"), 10},
                           {QStringLiteral("UNIT"), u("单位"), 6},
                           {QStringLiteral("UNITQTY"), u("计费数量"), 10},
                           {QStringLiteral("AMT"), u("杂费金额"), 12},
                           {QStringLiteral("MEMO"), u("备注"), 30}});
    DetailGrid->setColumns({{QStringLiteral("BILLDATE"), u("单据日期")}, {QStringLiteral("CODE"), u("单据号")},
                            {QStringLiteral("CLIENTNAME"), u("客户")}, {QStringLiteral("FLAGPOSTNAME"), u("单据状态")},
                            {QStringLiteral("MAKEMAN"), u("制单人")}, {QStringLiteral("POSTMAN"), u("审核人")}});
}

QStringList TFormQGDBILL::EditOnlyControls() const
{
    return TFormColdStorageBill::EditOnlyControls() << QStringLiteral("wwCheckBox1") << QStringLiteral("wwDBEdit8");
}
