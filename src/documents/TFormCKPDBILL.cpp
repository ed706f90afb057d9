#include "documents/TFormCKPDBILL.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/PriceRoutines.h"

namespace {
// A difference of the count; zero shows as an empty cell.
QVariant difference(Dataset& lines, const char* counted, const char* book)
{
    const Decimal d = lines.fieldByName(QString::fromLatin1(counted)).asDecimal()
                      - lines.fieldByName(QString::fromLatin1(book)).asDecimal();
    return d.isZero() ? QVariant() : d.toVariant();
}
} // namespace

TFormCKPDBILL::TFormCKPDBILL(const WindowArgs& args, QWidget* parent) : TFormGoodsLineBill(BillKindOf<TFormCKPDBILL>(), args, parent) {}

void TFormCKPDBILL::DefineWindowFields()
{
    constexpr auto C = BillField::Calc;
    constexpr auto R = BillField::ReadOnly;
    defineBillFields(*qryDetail, {
        {.name = "UNITQTY", .label = "实盘数量", .type = Field::Unknown, .flags = BillField::Data, .decimals = 3},
        {.name = "UNITPRICE", .label = "帐面数量", .type = Field::Unknown, .flags = R, .decimals = 3},
        {.name = "QUANTITY", .label = "实盘(吨)", .type = Field::Unknown, .flags = BillField::Data, .decimals = 3},
        {.name = "PRICE", .label = "帐面(吨)", .type = Field::Unknown, .flags = R, .decimals = 3},
        {.name = "MYKQTY", .label = "盈亏数量", .type = Field::Float, .flags = C, .decimals = 3},
        {.name = "YKQTY", .label = "盈亏(吨)", .type = Field::Float, .flags = C, .decimals = 3},
    });
    wwDBGrid1->setColumns({{QStringLiteral("STOREID"), QStringLiteral("仓库名称")}, {QStringLiteral("GOODSID"), QStringLiteral("钢材编号")},
                           {QStringLiteral("GOODSNAME"), QStringLiteral("钢材名称")}, {QStringLiteral("SPECNAME"), QStringLiteral("规格")},
                           {QStringLiteral("ChangDu"), QStringLiteral("长度")}, {QStringLiteral("ChanDi"), QStringLiteral("产地")},
                           {QStringLiteral("CaiZhi"), QStringLiteral("材质")}, {QStringLiteral("MAKEAREA"), QStringLiteral("产地D")},
                           {QStringLiteral("MODELNAME"), QStringLiteral("材质D")}, {QStringLiteral("UNITQTY"), QStringLiteral("实盘数量")},
                           {QStringLiteral("UNITPRICE"), QStringLiteral("帐面数量")}, {QStringLiteral("MYKQTY"), QStringLiteral("盈亏数量")},
                           {QStringLiteral("UNIT"), QStringLiteral("单位")}, {QStringLiteral("QUANTITY"), QStringLiteral("实盘(吨)")},
                           {QStringLiteral("LSRATE"), QStringLiteral("理算系数")}, {QStringLiteral("LLZhongLiang"), QStringLiteral("理论重量(吨)")},
                           {QStringLiteral("PRICE"), QStringLiteral("帐面(吨)")}, {QStringLiteral("YKQTY"), QStringLiteral("盈亏(吨)")},
                           {QStringLiteral("MEMO"), QStringLiteral("备注")}, {QStringLiteral("USERNAME1"), QStringLiteral("自定义列1")},
                           {QStringLiteral("USERNAME2"), QStringLiteral("自定义列2")}});
}

void TFormCKPDBILL::SetUpWindow()
{
    wwDBComboDlg2 = static_cast<DBComboDlg*>(
        AddHeadEditors({
            {.name = "wwDBComboDlg2", .caption = "部门：", .field = "BUMENNAME", .kind = HeadEditor::ComboDlg},
        }).first());
    connect(wwDBComboDlg2, &DBComboDlg::customDlg, this, guarded([this] { PickDepartment(); }));
    DetailGrid->setColumns({{QStringLiteral("BILLDATE"), QStringLiteral("单据日期")}, {QStringLiteral("CODE"), QStringLiteral("单据号")},
                            {QStringLiteral("BUMENNAME"), QStringLiteral("部门名称")}, {QStringLiteral("OLDBILLCODE"), QStringLiteral("原始单号")},
                            {QStringLiteral("FLAGPOSTNAME"), QStringLiteral("单据状态")}, {QStringLiteral("EMPNAME"), QStringLiteral("业务员")},
                            {QStringLiteral("MEMO"), QStringLiteral("备注")}, {QStringLiteral("MAKEMAN"), QStringLiteral("制单人")},
                            {QStringLiteral("POSTMAN"), QStringLiteral("记帐人")}});
}

void TFormCKPDBILL::CalcLineFields(Dataset& lines)
{
    TFormGoodsLineBill::CalcLineFields(lines);
    lines.setValue(QStringLiteral("MYKQTY"), difference(lines, "UNITQTY", "UNITPRICE"));
    lines.setValue(QStringLiteral("YKQTY"), difference(lines, "QUANTITY", "PRICE"));
}

void TFormCKPDBILL::OnLineFieldChanged(const QString& field)
{
    TFormGoodsLineBill::OnLineFieldChanged(field);
    const QString f = field.toUpper();
    if ((f != QLatin1String("GOODSID") && f != QLatin1String("STOREID")) || !MasterEditing())
        return;
    if (qryDetail->fieldByName(QStringLiteral("GOODSID")).asString().trimmed().isEmpty()
        || qryDetail->fieldByName(QStringLiteral("STOREID")).asString().trimmed().isEmpty())
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    FillBookQty(*qryDetail);
    if (!qryDetail->isEditing())
        qryDetail->edit();
}

void TFormCKPDBILL::PickDepartment()
{
    SelectDepartment(qryMaster, QStringLiteral("BUMENID"));
}
