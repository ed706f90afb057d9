#include "documents/TFormCKPDBILL.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/PriceRoutines.h"

namespace {
const TFormGoodsLineBill::Kind kKind{"FormCKPDBILL", "仓库盘点单", "STORECKPDM", "STORECKPDD", "PD", -1, true, false};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// A difference of the count; zero shows as an empty cell.
QVariant difference(Dataset& lines, const char* counted, const char* book)
{
    const Decimal d = lines.fieldByName(QString::fromLatin1(counted)).asDecimal()
                      - lines.fieldByName(QString::fromLatin1(book)).asDecimal();
    return d.isZero() ? QVariant() : d.toVariant();
}
} // namespace

TFormCKPDBILL::TFormCKPDBILL(const WindowArgs& args, QWidget* parent) : TFormGoodsLineBill(kKind, args, parent) {}

void TFormCKPDBILL::DefineWindowFields()
{
    constexpr auto C = BillField::Calc;
    constexpr auto R = BillField::ReadOnly;
    defineBillFields(*qryDetail, {{"UNITQTY", "实盘数量", Field::Unknown, BillField::Data, 3},
                                  {"UNITPRICE", "帐面数量", Field::Unknown, R, 3},
                                  {"QUANTITY", "实盘(吨)", Field::Unknown, BillField::Data, 3},
                                  {"PRICE", "帐面(吨)", Field::Unknown, R, 3},
                                  {"MYKQTY", "盈亏数量", Field::Float, C, 3},
                                  {"YKQTY", "盈亏(吨)", Field::Float, C, 3}});
    wwDBGrid1->setColumns({{QStringLiteral("STOREID"), u("仓库名称")}, {QStringLiteral("GOODSID"), u("钢材编号")},
                           {QStringLiteral("GOODSNAME"), u("钢材名称")}, {QStringLiteral("SPECNAME"), u("规格")},
                           {QStringLiteral("ChangDu"), u("长度")}, {QStringLiteral("ChanDi"), u("产地")},
                           {QStringLiteral("CaiZhi"), u("材质")}, {QStringLiteral("MAKEAREA"), u("产地D")},
                           {QStringLiteral("MODELNAME"), u("材质D")}, {QStringLiteral("UNITQTY"), u("实盘数量")},
                           {QStringLiteral("UNITPRICE"), u("帐面数量")}, {QStringLiteral("MYKQTY"), u("盈亏数量")},
                           {QStringLiteral("UNIT"), u("单位")}, {QStringLiteral("QUANTITY"), u("实盘(吨)")},
                           {QStringLiteral("LSRATE"), u("理算系数")}, {QStringLiteral("LLZhongLiang"), u("理论重量(吨)")},
                           {QStringLiteral("PRICE"), u("帐面(吨)")}, {QStringLiteral("YKQTY"), u("盈亏(吨)")},
                           {QStringLiteral("MEMO"), u("备注")}, {QStringLiteral("USERNAME1"), u("自定义列1")},
                           {QStringLiteral("USERNAME2"), u("自定义列2")}});
}

void TFormCKPDBILL::SetUpWindow()
{
    wwDBComboDlg2 = static_cast<DBComboDlg*>(
        AddHeadEditors({{"wwDBComboDlg2", "部门：", "BUMENNAME", HeadEditor::ComboDlg}}).first());
    connect(wwDBComboDlg2, &DBComboDlg::customDlg, this, guarded([this] { wwDBComboDlg2CustomDlg(); }));
    DetailGrid->setColumns({{QStringLiteral("BILLDATE"), u("单据日期")}, {QStringLiteral("CODE"), u("单据号")},
                            {QStringLiteral("BUMENNAME"), u("部门名称")}, {QStringLiteral("OLDBILLCODE"), u("原始单号")},
                            {QStringLiteral("FLAGPOSTNAME"), u("单据状态")}, {QStringLiteral("EMPNAME"), u("业务员")},
                            {QStringLiteral("MEMO"), u("备注")}, {QStringLiteral("MAKEMAN"), u("制单人")},
                            {QStringLiteral("POSTMAN"), u("记帐人")}});
}

void TFormCKPDBILL::qryDetailCalcFields(Dataset& lines)
{
    TFormGoodsLineBill::qryDetailCalcFields(lines);
    lines.setValue(QStringLiteral("MYKQTY"), difference(lines, "UNITQTY", "UNITPRICE"));
    lines.setValue(QStringLiteral("YKQTY"), difference(lines, "QUANTITY", "PRICE"));
}

void TFormCKPDBILL::wwDBGrid1FieldChanged(const QString& field)
{
    TFormGoodsLineBill::wwDBGrid1FieldChanged(field);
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

void TFormCKPDBILL::wwDBComboDlg2CustomDlg()
{
    SelectDepartment(qryMaster, QStringLiteral("BUMENID"));
}
