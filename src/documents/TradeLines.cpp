/*
 * Computes the money of a trade bill: line amounts from price, discount and tax, and the freight
 * on the head with its spread over the lines. The functions keep no state; they read and write the
 * head and lines datasets handed in. AllocateFreight and FreightSaveRefusal both bring the totals
 * up to date through ApplyFreightTotals first and both measure the freight with FreightAt, so a
 * spread agrees with the save check until a weight or price changes.
 */
#include "documents/TradeLines.h"

#include "billengine/BillFields.h"
#include "data/Dataset.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/SettingsReaders.h"
#include "foundation/LookupCache.h"

namespace {

Decimal dec(Dataset& ds, const char* field)
{
    return ds.fieldByName(QString::fromLatin1(field)).asDecimal();
}

Decimal cents(const Decimal& x)
{
    return RoundMoneyPlaces(x, 2);
}

// The quantity a line is priced over; false for a price type that is neither.
bool pricedQuantity(Dataset& lines, Decimal& q)
{
    // PRICETYPE 1 prices by QUANTITY, the weight, and 0 by UNITQTY, the pieces. Null is tested
    // first so that an unset type cannot be mistaken for 0.
    const Field& type = lines.fieldByName(QStringLiteral("PRICETYPE"));
    if (type.isNull())
        return false;
    if (type.asInteger() == 1)
        q = dec(lines, "QUANTITY");
    else if (type.asInteger() == 0)
        q = dec(lines, "UNITQTY");
    else
        return false;
    return true;
}

// Walks every line, leaving the current one current again.
template<class F>
void forEachLine(Dataset& lines, F f)
{
    // An open edit is posted first, so that f sees the typed values. f must leave the cursor on
    // its row, since next() goes on from there.
    if (lines.isEditing())
        lines.post();
    const int at = lines.recNo();
    for (lines.first(); !lines.eof(); lines.next())
        f();
    if (at >= 0 && at < lines.recordCount())
        lines.moveTo(at);
}

} // namespace

void TradeLineDefaults(Dataset& lines)
{
    // The line money multiplies by DISC times 0.01, so 100 means full price and 0 would make every
    // amount 0.
    lines.setValue(QStringLiteral("DISC"), 100);
    lines.setValue(QStringLiteral("UNITQTY"), 1);
    lines.setValue(QStringLiteral("TAXRATE"), GetAccCGTaxRate(lines.database()));
}

void DefineTradeLineFields(Dataset& lines)
{
    constexpr auto C = BillField::Calc;
    defineBillFields(lines, {
        {.name = "DISC", .label = "折扣比率"},
        {.name = "TAXRATE", .label = "税率"},
        {.name = "YunFeiFT", .label = "运费分摊", .type = Field::Unknown, .flags = BillField::Data, .decimals = 2},
        {.name = "Amt", .label = "货款金额", .type = Field::Float, .flags = C, .decimals = 2},
        {.name = "TAXAMT", .label = "价税合计", .type = Field::Float, .flags = C, .decimals = 2},
        {.name = "TAXJIN", .label = "税金", .type = Field::Float, .flags = C, .decimals = 2},
        {.name = "DunPrice", .label = "吨价", .type = Field::Float, .flags = C, .decimals = 4},
    });
}

// With DISC 90, UNITPRICE 10, QUANTITY 100, TAXRATE 13 and PRICETYPE 1 the base is 9, Amt 900,
// TAXJIN 117 and TAXAMT 1017. A line without a usable price type is left before any field is set.
void CalcTradeLineMoney(Dataset& lines, TradeSide side)
{
    Decimal q;
    if (!pricedQuantity(lines, q))
        return;
    const Decimal base = dec(lines, "DISC") * Decimal::fromString(QStringLiteral("0.01")) * dec(lines, "UNITPRICE");
    const Decimal rate = dec(lines, "TAXRATE");
    lines.setValue(QStringLiteral("Amt"), cents(base * q).toVariant());
    // Each amount is rounded from the unrounded product, so Amt plus TAXJIN can miss TAXAMT by a
    // cent: 1.004 at 50 percent gives 1.00, 0.50 and 1.51.
    lines.setValue(QStringLiteral("TAXAMT"), cents(base * q * (rate + Decimal(100)) * Decimal::fromString(QStringLiteral("0.01"))).toVariant());
    lines.setValue(QStringLiteral("TAXJIN"), cents(base * q * rate * Decimal::fromString(QStringLiteral("0.01"))).toVariant());
    if (side == TradeSide::Sales) {
        // A base of 9 at 13 percent gives 10.17, which stands for a price per weight. A price per
        // piece is scaled on by LSRate * 0.001, so LSRate 500 makes it 5.085; no cent rounding is
        // done here.
        Decimal perTon = base * (rate + Decimal(100)) * Decimal::fromString(QStringLiteral("0.01"));
        if (lines.fieldByName(QStringLiteral("PRICETYPE")).asInteger() == 0)
            perTon = perTon * dec(lines, "LSRate") * Decimal::fromString(QStringLiteral("0.001"));
        lines.setValue(QStringLiteral("DunPrice"), perTon.toVariant());
    }
}

void CalcPlainLineAmount(Dataset& lines)
{
    Decimal q;
    if (pricedQuantity(lines, q))
        lines.setValue(QStringLiteral("Amt"), cents(q * dec(lines, "UNITPRICE")).toVariant());
}

// ---------------------------------------------------------------- freight

QString CompanyPaysFreight()
{
    // The text is also the value compared with the head's YunFeiZhiFuFX, so changing it would turn
    // bills that hold the old text into the other direction.
    return QStringLiteral("我方支付运费");
}

QStringList FreightDirections(TradeSide side)
{
    return {CompanyPaysFreight(), side == TradeSide::Purchase ? QStringLiteral("厂方垫付运费") : QStringLiteral("我方垫付运费")};
}

void DefineFreightFields(Dataset& head)
{
    constexpr auto C = BillField::Calc;
    constexpr auto S = Field::String;
    constexpr auto F = Field::Float;
    defineBillFields(head, {
        {.name = "ChaCheSName", .label = "叉车商", .type = S, .flags = C},
        {.name = "PanYunSName", .label = "盘运商", .type = S, .flags = C},
        {.name = "ChaCheSum", .label = "叉车总计", .type = F, .flags = C, .decimals = 2},
        {.name = "PanYunSum", .label = "盘运总计", .type = F, .flags = C, .decimals = 2},
        {.name = "YunFeiSum", .label = "运费总计", .type = F, .flags = C, .decimals = 2},
        {.name = "VendorHKSum", .label = nullptr, .type = Field::Unknown, .flags = BillField::Data, .decimals = 2},
        {.name = "GeXiangFYSum", .label = nullptr, .type = Field::Unknown, .flags = BillField::Data, .decimals = 2},
    });
}

Decimal FreightAt(Dataset& head, const Decimal& weight)
{
    // The two contractors are rounded apart, as ChaCheSum and PanYunSum are, so the total matches
    // what the head shows: weight 3.3 at 1.01 each gives 3.33 + 3.33 = 6.66, not 6.67.
    return cents(weight * dec(head, "ChaChePrice")) + cents(weight * dec(head, "PanYunPrice"));
}

void CalcFreightHead(Dataset& head, LookupCache* lookups)
{
    // The weight is the head's stored SumQuantity, not a fresh sum of the lines, so a changed line
    // counts here once ApplyFreightTotals has written the new total.
    const Decimal weight = dec(head, "SumQuantity");
    const Decimal forklift = cents(weight * dec(head, "ChaChePrice"));
    const Decimal haulage = cents(weight * dec(head, "PanYunPrice"));
    head.setValue(QStringLiteral("ChaCheSum"), forklift.toVariant());
    head.setValue(QStringLiteral("PanYunSum"), haulage.toVariant());
    head.setValue(QStringLiteral("YunFeiSum"), (forklift + haulage).toVariant());
    if (lookups) {
        head.setValue(QStringLiteral("ChaCheSName"), lookups->GetTransportUnitName(head.value(QStringLiteral("ChaCheSID")).toString()));
        head.setValue(QStringLiteral("PanYunSName"), lookups->GetTransportUnitName(head.value(QStringLiteral("PanYunSID")).toString()));
    }
}

void ApplyFreightTotals(Dataset& head, Dataset& lines)
{
    if (!head.isEditing())
        return;
    if (lines.isEditing())
        lines.post();
    const Decimal weight = SumQuantity(lines);
    head.setValue(QStringLiteral("SumQuantity"), weight.toVariant());
    Decimal goods = SumTaxAmt(lines) + dec(head, "QiTaFeiYong");
    const Decimal all = FreightAt(head, weight) + goods;
    // Lines of 1000 with tax, other costs 50 and freight 30 give GeXiangFYSum 1080 either way;
    // VendorHKSum is 1050 when the company pays and 1080 for any other direction text, an empty
    // one included.
    if (head.value(QStringLiteral("YunFeiZhiFuFX")).toString() != CompanyPaysFreight())
        goods = all;
    head.setValue(QStringLiteral("VendorHKSum"), goods.toVariant());
    head.setValue(QStringLiteral("GeXiangFYSum"), all.toVariant());
}

void AllocateFreight(Dataset& head, Dataset& lines, TradeSide side)
{
    ApplyFreightTotals(head, lines);
    if (side == TradeSide::Sales && head.value(QStringLiteral("YunFeiZhiFuFX")).toString() != CompanyPaysFreight()) {
        forEachLine(lines, [&] {
            lines.edit();
            lines.setValue(QStringLiteral("YunFeiFT"), 0);
            lines.post();
        });
        return;
    }
    const Decimal weight = SumQuantity(lines);
    const Decimal freight = cents(FreightAt(head, weight));
    if (freight.isZero() || weight.isZero())
        return;
    // From the first line each weighed line takes its share of the freight, rounded to the
    // cent, until what would be left is under 0.1: that line takes all that is left. The last
    // weighed line takes the rest in any case (rounding over many lines may leave more), and
    // the lines after the one that took the rest, or without weight, take none.
    int last = -1;
    forEachLine(lines, [&] {
        if (!dec(lines, "QUANTITY").isZero())
            last = lines.recNo();
    });
    const Decimal tenCents = Decimal::fromString(QStringLiteral("0.1"));
    Decimal left = freight;
    bool done = false;
    forEachLine(lines, [&] {
        Decimal share;
        const Decimal q = dec(lines, "QUANTITY");
        if (!done && !q.isZero()) {
            share = cents(q / weight * freight);
            // Freight 100 over three equal weights gives 33.33, 33.33 and, since only 0.01 would
            // be left, 33.34. Freight 10 over weights 1000 and 1 gives the first line all 10.00,
            // because its 9.99 would leave 0.01.
            if (left - share < tenCents || lines.recNo() == last) {
                share = left;
                done = true;
            }
            left = left - share;
        }
        lines.edit();
        lines.setValue(QStringLiteral("YunFeiFT"), share.toVariant());
        lines.post();
    });
}

QString FreightSaveRefusal(Dataset& head, Dataset& lines, TradeSide side)
{
    ApplyFreightTotals(head, lines);
    Decimal shares;
    forEachLine(lines, [&] { shares = shares + dec(lines, "YunFeiFT"); });
    shares = RoundMoneyPlaces(shares, 2);
    // Freight and shares are both whole cents by now, so 0.003 lets only equal sums pass and a
    // difference of a single cent is refused.
    const Decimal limit = Decimal::fromString(QStringLiteral("0.003"));
    if (side == TradeSide::Sales && head.value(QStringLiteral("YunFeiZhiFuFX")).toString() != CompanyPaysFreight()) {
        if (shares.abs() > limit)
            return QStringLiteral("当我方垫付运费的时候，不能分摊运费。不能保存单据");
        return {};
    }
    if ((FreightAt(head, SumQuantity(lines)) - shares).abs() > limit)
        return QStringLiteral("运费总额和分摊明细项总金额不相等。不能保存单据");
    return {};
}
