#include "foundation/MoneyRoutines.h"

#include "data/Dataset.h"

#include <cmath>
#include <limits>

qint64 RoundMoney(const Decimal& x)
{
    qint64 n = x.toInt64Truncated();
    if (x.fraction() >= Decimal::fromString(QStringLiteral("0.49")))
        ++n;
    return n;
}

qint64 RoundMoney(double x)
{
    if (!std::isfinite(x))
        return 0;
    constexpr double limit = 9.2e18;
    if (x >= limit)
        return std::numeric_limits<qint64>::max();
    if (x <= -limit)
        return std::numeric_limits<qint64>::min();
    const double whole = std::trunc(x);
    const double frac = x - whole;  // exact for doubles
    qint64 n = static_cast<qint64>(whole);
    // The threshold is the value nearest 0.49 at 64-bit mantissa, a hair above 0.49. No double
    // lies between 0.49 and it, and the double nearest 0.49 lies below 0.49, so "above the
    // double 0.49" is the same test for every double fraction.
    if (frac > 0.49)
        ++n;
    return n;
}

namespace {
Decimal pow10(int places)
{
    qint64 p = 1;
    for (int i = 0; i < places; ++i)
        p *= 10;
    return Decimal(p);
}
} // namespace

Decimal RoundMoneyPlaces(const Decimal& x, int places)
{
    const Decimal scale = pow10(places);
    return Decimal(RoundMoney(x * scale)) / scale;
}

QString AmountToChineseCapital(const Decimal& amount)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("分角圆拾佰仟万拾佰仟亿拾佰仟万拾佰仟万");
    const QChar zero = digits.at(0);

    const QString sign = amount.isNegative() ? QStringLiteral("负") : QString();
    const QString s = QString::number(RoundMoney(amount.abs() * Decimal(100)));

    // Digit and unit pairs, leading digit first.
    QString t;
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < n; ++i) {
        const int k = n - 1 - i;  // position from the right
        const QChar d = digits.at(s.at(i).digitValue());
        const QChar u = k < units.size() ? units.at(k) : units.at(units.size() - 1);
        if (d != zero) {
            t += d;
            t += u;
        } else if (i > 0) {
            if (u == QChar(u'圆') || u == QChar(u'亿') || u == QChar(u'万')) {
                if (t.endsWith(zero))
                    t[t.size() - 1] = u;
                else
                    t += u;
            } else if (!t.endsWith(zero)) {
                t += zero;
            }
        }
    }

    if (t.endsWith(QStringLiteral("圆零")))
        t = t.chopped(2) + QStringLiteral("圆整");
    else if (t.endsWith(QStringLiteral("角零")))
        t = t.chopped(2) + QStringLiteral("角整");
    else if (t.endsWith(zero))
        t = t.chopped(1) + QStringLiteral("整");
    else if (t.isEmpty())
        t = QStringLiteral("零圆整");

    QString result = sign + t;
    const int pos = static_cast<int>(result.indexOf(QStringLiteral("亿万")));
    if (pos >= 0)
        result.remove(pos + 1, 1);
    return result;
}

Decimal SumShownValues(const Dataset& ds, const QString& field)
{
    Decimal sum;
    const int index = ds.fieldIndex(field);
    if (!ds.isOpen() || index < 0)
        return sum;
    for (int row = 0; row < ds.recordCount(); ++row)
        sum += Decimal::fromVariant(ds.valueAt(row, index));
    return sum;
}

Decimal SumFieldValues(Dataset& ds, const QString& field)
{
    if (!ds.isOpen())
        return {};
    if (ds.isEditing())
        ds.post();
    const int index = ds.fieldIndex(field);
    if (index < 0)
        ds.fieldByName(field);  // throws, naming the dataset and the field
    Decimal sum;
    // Rows are read in place: the current row and the bound views stay as they are.
    const int count = ds.recordCount();
    for (int row = 0; row < count; ++row)
        sum += Decimal::fromVariant(ds.valueAt(row, index));
    return sum;
}

Decimal SumFieldRounded4(Dataset& ds, const QString& field)
{
    return RoundMoneyPlaces(SumFieldValues(ds, field), 4);
}
