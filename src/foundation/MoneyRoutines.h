#pragma once
// The one rounding rule of the system (up from a fraction of 0.49, negative amounts only cut
// toward zero), amounts in Chinese capital characters, and column sums over a dataset.
#include "data/Decimal.h"

#include <QString>

class Dataset;

// Integer part toward zero, plus one when the fractional part is at least 0.49. Exact: the
// amount's decimal value is what is compared, so 1234.49 gives 1235 and 0.49 gives 1. A
// negative amount is only cut toward zero.
qint64 RoundMoney(const Decimal& x);
// The same rule on a binary double as it is stored: the fraction of the double nearest 0.49
// lies below 0.49, so RoundMoney(0.49) is 0 while RoundMoney(1234.49) is 1235.
qint64 RoundMoney(double x);
// RoundMoney(x * 10^places) / 10^places: amounts to cents with places 2, sums with 4.
Decimal RoundMoneyPlaces(const Decimal& x, int places);

// The amount in capital characters, rounded to fen by RoundMoney; "负" before a negative one.
// 123.45 gives "壹佰贰拾叁圆肆角伍分", 0 "零圆整".
QString AmountToChineseCapital(const Decimal& amount);

// Sums of one field over all rows of the dataset (a null counts as 0). A closed dataset gives
// 0; a pending edit is posted first (a failing post throws); the current row stays.
Decimal SumFieldValues(Dataset& ds, const QString& field);
// The same sum read as the rows stand, a row being edited included, with nothing posted:
// for totals shown while lines are typed.
Decimal SumShownValues(const Dataset& ds, const QString& field);
// SumFieldValues rounded to four places by RoundMoney.
Decimal SumFieldRounded4(Dataset& ds, const QString& field);
inline Decimal SumAmt(Dataset& ds) { return SumFieldValues(ds, QStringLiteral("Amt")); }
inline Decimal SumTaxJin(Dataset& ds) { return SumFieldValues(ds, QStringLiteral("taxjin")); }
inline Decimal SumQuantity(Dataset& ds) { return SumFieldValues(ds, QStringLiteral("QUANTITY")); }
inline Decimal SumTaxAmt(Dataset& ds) { return SumFieldValues(ds, QStringLiteral("TAXAMT")); }
inline Decimal SumUnitQty(Dataset& ds) { return SumFieldValues(ds, QStringLiteral("UNITQTY")); }
