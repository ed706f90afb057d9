/*
 * Extends the goods-line bill with steel sold by the metre: FormCreate adds the line fields and a
 * department editor, the line calculation fills in the metre weight, and two buttons convert
 * between total metres and weight through one shared routine. Bill type 106 switches the rest: it
 * adds the purchase amount to the footer and to the print variables and drops the stock check by
 * pieces. The printed purchase total is read back from the footer, so the footer has to be written
 * before printing.
 */
#include "billengine/TFormDoubleTable2011.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/LineFills.h"

#include <QPushButton>

TFormDoubleTable2011::TFormDoubleTable2011(const WindowArgs& args, QWidget* parent) : TFormDoubleTable(args, parent)
{
    setWindowTitle(QStringLiteral("双表模板2011"));
    QPushButton* byMetres = AddLineButton(QStringLiteral("ButtonMiZhong"), QStringLiteral("以米计重"));
    QPushButton* byWeight = AddLineButton(QStringLiteral("ButtonMiChang"), QStringLiteral("以重计米"));
    connect(byMetres, &QPushButton::clicked, this, guarded([this] { WeighByMetres(); }));
    connect(byWeight, &QPushButton::clicked, this, guarded([this] { MeasureByWeight(); }));
}

void TFormDoubleTable2011::FormCreate()
{
    defineBillFields(*qryMaster, {{.name = "VendorHKSum", .label = nullptr, .type = Field::Float}});
    defineBillFields(*qryDetail, {
        {.name = "SpecNameD", .label = "规格D"},
        {.name = "MiZhong", .label = "米重(公斤)", .type = Field::Float, .flags = BillField::Calc},
        {.name = "ChangDuMi", .label = "长度(米)", .type = Field::Float, .flags = BillField::Calc},
        {.name = "ZongLen", .label = "总长度(米)"},
        {.name = "DXSPrice", .label = "销售价(吨)"},
        {.name = "MXSPrice", .label = "销售价(数量)"},
    });
    // The extra fields are defined before this call and the department editor is added after it,
    // so the editor follows those the base puts on the head.
    TFormDoubleTable::FormCreate();
    wwDBComboDlgBuMen = static_cast<DBComboDlg*>(
        AddHeadEditors({
            {.name = "wwDBComboDlgBuMen", .caption = "部门：", .field = "BUMENNAME", .kind = HeadEditor::ComboDlg},
        }).first());
    connect(wwDBComboDlgBuMen, &DBComboDlg::customDlg, this, guarded([this] { PickDepartment(); }));
    // A plain click opens the picker only while the head is being edited, so clicking the editor
    // on a bill that is merely shown changes nothing.
    connect(wwDBComboDlgBuMen, &DBComboDlg::clicked, this, guarded([this] {
        if (MasterEditing())
            PickDepartment();
    }));
}

// The full goods fill with the metre weight, so that the theoretical weight, the packs and
// the four conversions have their rates.
void TFormDoubleTable2011::CalcLineFields(Dataset& lines)
{
    TFormDoubleTable::CalcLineFields(lines);
    // Runs after the base calculation. Without lookups the fill is skipped and MiZhong is not set
    // here; a line whose metre weight is zero cannot be converted.
    if (lookups())
        fills()->FillGoodsFieldsMeter(lines);
}

void TFormDoubleTable2011::PickDepartment()
{
    SelectDepartment(services(), qryMaster, QStringLiteral("BUMENID"));
}

namespace {
// The metre weight is in kilograms and the quantity in tonnes, hence the factor of a thousand
// between them.
const Decimal kKilo = Decimal::fromString(QStringLiteral("0.001"));
}

// Weight from the total metres, or the total metres from the weight, by the metre weight.
void TFormDoubleTable2011::ConvertByMetreWeight(bool toWeight)
{
    // With a metre weight of 2.5, 120 metres give 120 * 2.5 * 0.001 = 0.3 as quantity, and 0.3 *
    // 1000 / 2.5 gives the 120 metres back.
    const Decimal perMetre = qryDetail->fieldByName(QStringLiteral("MiZhong")).asDecimal();
    // Checked before anything is written: a zero rate would turn the weight into 0 and would be
    // the divisor in the other direction.
    if (perMetre.isZero())
        Refuse(QStringLiteral("钢材:【") + qryDetail->value(QStringLiteral("goodsname")).toString()
               + (toWeight ? QStringLiteral("】没有定义米重，不可以进行从总米数→重量的换算")
                           : QStringLiteral("】没有定义米重，不可以进行从重量→总米数的换算")));
    if (MasterEditing() && !qryDetail->isEditing())
        qryDetail->edit();
    if (toWeight)
        qryDetail->setValue(QStringLiteral("quantity"),
                            (qryDetail->fieldByName(QStringLiteral("Zonglen")).asDecimal() * perMetre * kKilo).toVariant());
    else
        qryDetail->setValue(QStringLiteral("Zonglen"),
                            (qryDetail->fieldByName(QStringLiteral("quantity")).asDecimal() * Decimal(1000) / perMetre).toVariant());
}

void TFormDoubleTable2011::WeighByMetres()
{
    ConvertByMetreWeight(true);
}

void TFormDoubleTable2011::MeasureByWeight()
{
    ConvertByMetreWeight(false);
}

bool TFormDoubleTable2011::IsDirectShipment() const
{
    return qryMaster->fieldByName(QStringLiteral("BILLTYPE")).asInteger() == 106;
}

void TFormDoubleTable2011::WriteFooters()
{
    TFormDoubleTable::WriteFooters();
    // The purchase amount is summed only for type 106 and only when the grid has the column, since
    // the footer belongs to that column.
    if (qryDetail->isOpen() && IsDirectShipment() && wwDBGrid1->showsField(QStringLiteral("CGAmt")))
        SetFooterSum(wwDBGrid1, QStringLiteral("CGAmt"),
                     RoundMoneyPlaces(SumShownValues(*qryDetail, QStringLiteral("CGAmt")), 4), 2);
}

QMap<QString, QString> TFormDoubleTable2011::PrintVariables(bool design)
{
    QMap<QString, QString> v = TFormDoubleTable::PrintVariables(design);
    // Taken from the footer text instead of being summed again, so the printout agrees with the
    // grid.
    if (IsDirectShipment())
        v.insert(QStringLiteral("采购金额合计"), FooterText(wwDBGrid1, QStringLiteral("CGamt")));
    // Unlike the purchase amount, the goods-payment total comes from the head and is supplied for
    // every bill type, in figures and in capitals.
    const Decimal goods = qryMaster->fieldByName(QStringLiteral("VendorHKSum")).asDecimal();
    v.insert(QStringLiteral("货款总计"), goods.toString());
    v.insert(QStringLiteral("货款总计大写"), AmountToChineseCapital(goods));
    return v;
}

bool TFormDoubleTable2011::SkipsStockCheck(int billType, bool byPieces) const
{
    // Types 6 and 12 skip the check both ways; 106 skips it by pieces but is still asked when
    // stock is checked by weight.
    return billType == 6 || billType == 12 || (byPieces && billType == 106);
}

QString TFormDoubleTable2011::StockQuestion() const
{
    return qryDetail->value(QStringLiteral("GoodsCode")).toString() + QStringLiteral("  ")
           + qryDetail->value(QStringLiteral("GOODSNAME")).toString() + QStringLiteral("不够出库的！是否继续记帐?");
}
