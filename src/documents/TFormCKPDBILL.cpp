/*
 * Shows a stock count line by line, with the differences between the counted and the book figures.
 * A change of goods or store on a line makes OnLineFieldChanged run FillBookQty once both keys are
 * present. CalcLineFields then subtracts UNITPRICE and PRICE, which hold book pieces and book tons
 * in this bill, not prices, from the counted UNITQTY and QUANTITY. The department is the one head
 * field that this window adds to its base.
 */
#include "documents/TFormCKPDBILL.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/PriceRoutines.h"

namespace {
// A difference of the count (its field shows a zero as an empty cell).
QVariant difference(Dataset& lines, const char* counted, const char* book)
{
    // Counted minus book, so a surplus is positive and a shortage negative. The subtraction is
    // done in Decimal, which keeps three-place tonnages free of binary rounding.
    return (lines.fieldByName(QString::fromLatin1(counted)).asDecimal()
            - lines.fieldByName(QString::fromLatin1(book)).asDecimal()).toVariant();
}
} // namespace

TFormCKPDBILL::TFormCKPDBILL(const WindowArgs& args, QWidget* parent) : TFormGoodsLineBill(BillKindOf<TFormCKPDBILL>(), args, parent) {}

void TFormCKPDBILL::DefineWindowFields()
{
    constexpr auto C = BillField::Calc;
    constexpr auto R = BillField::ReadOnly;
    // The operator types the two counts; the two book figures are read-only and the two
    // differences are calculated. All six show three decimals, so pieces and tons line up in the
    // grid.
    defineBillFields(*qryDetail, {
        {.name = "UNITQTY", .label = "实盘数量", .type = Field::Unknown, .flags = BillField::Data, .decimals = 3},
        {.name = "UNITPRICE", .label = "帐面数量", .type = Field::Unknown, .flags = R, .decimals = 3},
        {.name = "QUANTITY", .label = "实盘(吨)", .type = Field::Unknown, .flags = BillField::Data, .decimals = 3},
        {.name = "PRICE", .label = "帐面(吨)", .type = Field::Unknown, .flags = R, .decimals = 3},
        {.name = "MYKQTY", .label = "盈亏数量", .type = Field::Float, .flags = C | BillField::ZeroShownEmpty, .decimals = 3},
        {.name = "YKQTY", .label = "盈亏(吨)", .type = Field::Float, .flags = C | BillField::ZeroShownEmpty, .decimals = 3},
    });
    wwDBGrid1->setColumns({{.field = QStringLiteral("STOREID"), .title = QStringLiteral("仓库名称")}, {.field = QStringLiteral("GOODSID"), .title = QStringLiteral("钢材编号")},
                           {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("钢材名称")}, {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格")},
                           {.field = QStringLiteral("ChangDu"), .title = QStringLiteral("长度")}, {.field = QStringLiteral("ChanDi"), .title = QStringLiteral("产地")},
                           {.field = QStringLiteral("CaiZhi"), .title = QStringLiteral("材质")}, {.field = QStringLiteral("MAKEAREA"), .title = QStringLiteral("产地D")},
                           {.field = QStringLiteral("MODELNAME"), .title = QStringLiteral("材质D")}, {.field = QStringLiteral("UNITQTY"), .title = QStringLiteral("实盘数量")},
                           {.field = QStringLiteral("UNITPRICE"), .title = QStringLiteral("帐面数量")}, {.field = QStringLiteral("MYKQTY"), .title = QStringLiteral("盈亏数量")},
                           {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位")}, {.field = QStringLiteral("QUANTITY"), .title = QStringLiteral("实盘(吨)")},
                           {.field = QStringLiteral("LSRATE"), .title = QStringLiteral("理算系数")}, {.field = QStringLiteral("LLZhongLiang"), .title = QStringLiteral("理论重量(吨)")},
                           {.field = QStringLiteral("PRICE"), .title = QStringLiteral("帐面(吨)")}, {.field = QStringLiteral("YKQTY"), .title = QStringLiteral("盈亏(吨)")},
                           {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注")}, {.field = QStringLiteral("USERNAME1"), .title = QStringLiteral("自定义列1")},
                           {.field = QStringLiteral("USERNAME2"), .title = QStringLiteral("自定义列2")}});
}

void TFormCKPDBILL::SetUpWindow()
{
    wwDBComboDlg2 = static_cast<DBComboDlg*>(
        AddHeadEditors({
            {.name = "wwDBComboDlg2", .caption = "部门：", .field = "BUMENNAME", .kind = HeadEditor::ComboDlg},
        }).first());
    // The lambda calls PickDepartment through the window, so an override in a derived window is
    // the one that runs.
    connect(wwDBComboDlg2, &DBComboDlg::customDlg, this, guarded([this] { PickDepartment(); }));
    DetailGrid->setColumns({{.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期")}, {.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号")},
                            {.field = QStringLiteral("BUMENNAME"), .title = QStringLiteral("部门名称")}, {.field = QStringLiteral("OLDBILLCODE"), .title = QStringLiteral("原始单号")},
                            {.field = QStringLiteral("FLAGPOSTNAME"), .title = QStringLiteral("单据状态")}, {.field = QStringLiteral("EMPNAME"), .title = QStringLiteral("业务员")},
                            {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注")}, {.field = QStringLiteral("MAKEMAN"), .title = QStringLiteral("制单人")},
                            {.field = QStringLiteral("POSTMAN"), .title = QStringLiteral("记帐人")}});
}

void TFormCKPDBILL::CalcLineFields(Dataset& lines)
{
    // The base goes first, so the differences are written on top of whatever it calculates for the
    // line.
    TFormGoodsLineBill::CalcLineFields(lines);
    // With 98 pieces counted and 100 in the book, MYKQTY becomes -2; 12.500 t counted against
    // 12.350 t gives a YKQTY of 0.150.
    lines.setValue(QStringLiteral("MYKQTY"), difference(lines, "UNITQTY", "UNITPRICE"));
    lines.setValue(QStringLiteral("YKQTY"), difference(lines, "QUANTITY", "PRICE"));
}

void TFormCKPDBILL::OnLineFieldChanged(const QString& field)
{
    TFormGoodsLineBill::OnLineFieldChanged(field);
    // Upper-cased because the field name may arrive in the dataset's own spelling.
    const QString f = field.toUpper();
    // The book stock depends on goods and store alone. Every other field leaves here, so
    // quantities written into the line cannot start another fill.
    if ((f != QLatin1String("GOODSID") && f != QLatin1String("STOREID")) || !MasterEditing())
        return;
    // Both keys are needed. If the goods are chosen while the store is still blank, nothing
    // happens yet; the later change of STOREID comes through here again and finds both.
    if (qryDetail->fieldByName(QStringLiteral("GOODSID")).asString().trimmed().isEmpty()
        || qryDetail->fieldByName(QStringLiteral("STOREID")).asString().trimmed().isEmpty())
        return;
    // The line must be in edit state before the book figures can be written into it.
    if (!qryDetail->isEditing())
        qryDetail->edit();
    FillBookQty(*qryDetail);
    // Whatever state FillBookQty leaves the line in, it is in edit again on return, so the
    // operator can go on to type the count.
    if (!qryDetail->isEditing())
        qryDetail->edit();
}

void TFormCKPDBILL::PickDepartment()
{
    // The choice is stored by its key in BUMENID, while the editor in the head shows BUMENNAME.
    SelectDepartment(services(), qryMaster, QStringLiteral("BUMENID"));
}
