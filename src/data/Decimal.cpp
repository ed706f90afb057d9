/*
 * Turns doubles, text and variants into a whole count of 1e-8 units, and that count back into text
 * or a double. The readers take a short integer path for common input and hand the rest to
 * fromString, which sets the rules for what counts as a number. Rounding to fewer places,
 * multiplying and dividing share one helper, so halves go away from zero in all of them. Powers of
 * ten come from a table built at compile time.
 */
#include "data/Decimal.h"

#include <QLocale>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {
// Powers of ten up to 10^38, the most an __int128 holds.
struct Powers
{
    __int128 p[39];
    constexpr Powers() : p()
    {
        p[0] = 1;
        for (int i = 1; i < 39; ++i)
            p[i] = p[i - 1] * 10;
    }
};
constexpr Powers kPowers;

// n must be from 0 to 38, the indexes of the table.
__int128 pow10(int n)
{
    return kPowers.p[n];
}

// Divides rounding half away from zero.
__int128 divRound(__int128 a, __int128 b)
{
    // Integer division cuts toward zero, so the rounding works on magnitudes and the sign returns
    // at the end: -25 / 10 gives 2 with remainder 5, the doubled remainder reaches 10, and the
    // result is -3.
    const bool neg = (a < 0) != (b < 0);
    __int128 ua = a < 0 ? -a : a, ub = b < 0 ? -b : b;
    __int128 q = ua / ub, r = ua % ub;
    if (r * 2 >= ub)
        ++q;
    return neg ? -q : q;
}

// Writes the digits of v (at least minDigits of them) so that they end at `end`; answers where
// they start. Values that fit 64 bits take the quick division.
char16_t* putDigits(char16_t* end, unsigned __int128 v, int minDigits)
{
    // Digits come out lowest first, hence the backward writing. minDigits pads with zeros: 5 with
    // eight digits gives 00000005, and 0 with one digit gives 0 instead of nothing.
    char16_t* p = end;
    if (v <= std::numeric_limits<quint64>::max()) {
        quint64 w = static_cast<quint64>(v);
        while (w > 0 || end - p < minDigits) {
            *--p = static_cast<char16_t>(u'0' + w % 10);
            w /= 10;
        }
        return p;
    }
    while (v > 0 || end - p < minDigits) {
        *--p = static_cast<char16_t>(u'0' + static_cast<int>(v % 10));
        v /= 10;
    }
    return p;
}

// The value of the digit at i, -1 for none (any script's decimal digits count).
int digitAt(const QString& s, qsizetype i)
{
    const char16_t c = s[i].unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    return c >= 0x80 && s[i].isDigit() ? s[i].digitValue() : -1;
}

// Other layers (printing, export) read a Decimal through its exact text.
const bool kRegistered = [] {
    qRegisterMetaType<Decimal>("Decimal");
    QMetaType::registerConverter<Decimal, QString>([](const Decimal& d) { return d.toString(); });
    QMetaType::registerConverter<Decimal, double>([](const Decimal& d) { return d.toDouble(); });
    return true;
}();
} // namespace

Decimal Decimal::fromDouble(double v)
{
    Decimal d;
    // NaN and the infinities become 0.
    if (!std::isfinite(v))
        return d;
    d.m_units = static_cast<__int128>(std::llround(v * 1e8));
    // 9e10 is 9e18 units, just under the 64-bit limit of about 9.22e18.
    if (std::fabs(v) >= 9e10) // beyond llround's exact range: go through text
        d = fromString(QString::number(v, 'f', 8));
    return d;
}

Decimal Decimal::fromString(const QString& text, bool* ok)
{
    Decimal d;
    // Set first, so that each early return below reports failure along with a zero.
    if (ok)
        *ok = false;
    QString s = text.trimmed();
    if (s.isEmpty())
        return d;
    bool neg = false;
    int i = 0;
    if (s[0] == u'-' || s[0] == u'+') {
        neg = s[0] == u'-';
        ++i;
    }
    __int128 intPart = 0, frac = 0;
    int fracDigits = 0, nDigits = 0, exp = 0;
    bool roundUp = false;
    for (int v; i < s.size() && (v = digitAt(s, i)) >= 0; ++i, ++nDigits) {
        intPart = intPart * 10 + v;
        if (intPart > pow10(30))
            return d;
    }
    if (i < s.size() && s[i] == u'.') {
        for (int v; ++i < s.size() && (v = digitAt(s, i)) >= 0; ++nDigits) {
            // Sixteen places are kept, eight more than are stored, to round from. Later digits are
            // still read and counted, but add nothing.
            if (fracDigits < Scale + 8) {
                frac = frac * 10 + v;
                ++fracDigits;
            }
        }
    }
    // Refuses a lone sign or point, while ".5" and "5." pass with one digit.
    if (nDigits == 0)
        return d;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        bool eok = false;
        exp = s.mid(i + 1).toInt(&eok);
        // This range keeps the shift below inside the table of powers: 8 - 30 - 16 is -38, and 8 +
        // 30 is 38.
        if (!eok || exp > 30 || exp < -30)
            return d;
        i = s.size();
    }
    if (i != s.size())
        return d;
    // value = (intPart * 10^fracDigits + frac) * 10^(exp - fracDigits), in units of 1e-8
    __int128 mant = intPart * pow10(fracDigits) + frac;
    // "12.5" gives mant 125 with one place, so shift is 7 and the result 1250000000 units.
    // "0.123456785" has nine places, so shift is -1: 123456785 / 10 leaves 5, which rounds the
    // units up to 12345679.
    int shift = Scale + exp - fracDigits;
    if (shift >= 0) {
        d.m_units = mant * pow10(shift);
    } else {
        const __int128 p = pow10(-shift);
        d.m_units = mant / p;
        roundUp = (mant % p) * 2 >= p;
        if (roundUp)
            ++d.m_units;
    }
    // The sign comes after the rounding, so a negative half also moves away from zero.
    if (neg)
        d.m_units = -d.m_units;
    if (ok)
        *ok = true;
    return d;
}

Decimal Decimal::fromVariant(const QVariant& v, bool* ok)
{
    // Only the text branch at the end can turn this to false; a null value counts as a good 0.
    if (ok)
        *ok = true;
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return Decimal(v.toLongLong());
    case QMetaType::ULongLong: {
        Decimal d;
        // Widened straight from unsigned, since a value above the qint64 maximum would turn
        // negative through toLongLong().
        d.m_units = static_cast<__int128>(v.toULongLong()) * unit();
        return d;
    }
    case QMetaType::Double: case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::Bool:
        return Decimal(v.toBool() ? 1 : 0);
    default:
        return fromString(v.toString(), ok);
    }
}

Decimal Decimal::fromAscii(const char* text, int length, bool* ok)
{
    // plain "-digits.digits" with at most eight places (zeros after them aside) and eighteen
    // digits in all; "12." reads as 12
    Decimal d;
    int i = 0;
    const bool neg = length > 0 && text[0] == '-';
    if (neg)
        ++i;
    // the server writes quotients with twenty places and more, mostly zeros at the end
    if (length - i > 10 && std::memchr(text + i, '.', size_t(length - i)))
        while (text[length - 1] == '0')
            --length;
    // The cut above stops at the point at the latest, so "100.00000000000" is now "100." and keeps
    // its whole digits.
    qint64 units = 0;
    // places stays -1 until the point is met, which also makes a second point end the loop.
    int digits = 0, places = -1;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            units = units * 10 + (c - '0');
            ++digits;
            if (places >= 0)
                ++places;
        } else if (c == '.' && places < 0) {
            places = 0;
        } else {
            break;
        }
    }
    // Blanks, a plus sign, an exponent or too many digits are left to fromString, which also
    // decides whether the text is a number at all.
    if (i != length || digits == 0 || digits > 18 || places > Scale)
        return fromString(QString::fromLatin1(text, length), ok);
    // Indexed by the places read: "-123.45" gives units 12345 and places 2, so it is multiplied by
    // 1000000 to 12345000000 and then negated.
    static constexpr qint64 scale[] = {100000000, 10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};
    d.m_units = static_cast<__int128>(units) * scale[places < 0 ? 0 : places];
    if (neg)
        d.m_units = -d.m_units;
    if (ok)
        *ok = true;
    return d;
}

double Decimal::toDouble() const
{
    // Both operands are exact doubles below 2^53, and a division rounds correctly: the same
    // double as the exact text would give.
    constexpr __int128 exact = __int128(1) << 53;
    if (m_units < exact && m_units > -exact)
        return static_cast<double>(static_cast<qint64>(m_units)) / 1e8;
    // 2^53 units is a value of about 90 million; from there on the double is read from the exact
    // text.
    return toString().toDouble();
}

QString Decimal::toString(int decimals) const
{
    __int128 u = m_units;
    int places = Scale;
    if (decimals >= 0 && decimals < Scale) {
        // 2.345 at two places: 234500000 units / 10^6 rounds to 235, which is then split by 100
        // into 2 and 35.
        u = divRound(u, pow10(Scale - decimals));
        places = decimals;
    }
    // Taken after the rounding, so -0.001 at two places reads "0.00" without a minus.
    const bool neg = u < 0;
    if (neg)
        u = -u;
    const __int128 p = pow10(places);
    // sign and whole digits end at the point; the places follow it, built in one buffer
    char16_t buf[48 + 1 + Scale];
    // The 48 characters before the point hold the longest 128-bit number, 39 digits, and its sign.
    char16_t* const point = buf + 48;
    char16_t* at = putDigits(point, static_cast<unsigned __int128>(u / p), 1);
    if (neg)
        *--at = u'-';
    char16_t* end = point;
    if (places > 0) {
        char16_t* placesEnd = point + 1 + places;
        putDigits(placesEnd, static_cast<unsigned __int128>(u % p), places);
        if (decimals < 0)
            while (placesEnd > point + 1 && placesEnd[-1] == u'0')
                --placesEnd;
        // When the trimming has removed all the places, the point is left out too: 12 reads "12",
        // not "12.".
        if (placesEnd > point + 1) {
            *point = u'.';
            end = placesEnd;
        }
    }
    QString s(reinterpret_cast<const QChar*>(at), end - at);
    // Only eight places are stored, so further ones are filled with zeros.
    if (decimals > Scale)
        s += QString(decimals - Scale, u'0');
    return s;
}

QString Decimal::toGroupedString(int decimals) const
{
    QString s = toString(decimals);
    // The sign is set aside for the grouping, or -123 would become "-,123".
    const bool neg = s.startsWith(u'-');
    if (neg)
        s.remove(0, 1);
    const int dot = s.indexOf(u'.');
    QString ip = dot < 0 ? s : s.left(dot);
    const QString fp = dot < 0 ? QString() : s.mid(dot);
    // Works from the right, so an inserted comma does not move the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (int i = ip.size() - 3; i > 0; i -= 3)
        ip.insert(i, u',');
    return (neg ? QStringLiteral("-") : QString()) + ip + fp;
}

Decimal Decimal::rounded(int decimals) const
{
    if (decimals >= Scale)
        return *this;
    const __int128 p = pow10(Scale - decimals);
    Decimal d;
    d.m_units = divRound(m_units, p) * p;
    return d;
}

Decimal Decimal::truncated(int decimals) const
{
    if (decimals >= Scale)
        return *this;
    const __int128 p = pow10(Scale - decimals);
    Decimal d;
    // Integer division drops the rest toward zero: -1.29 at one place becomes -1.2.
    d.m_units = m_units / p * p;
    return d;
}

Decimal Decimal::operator*(const Decimal& o) const
{
    Decimal d;
    // The raw product counts units of 1e-16, so one division by 10^8 brings it back to 1e-8.
    d.m_units = divRound(m_units * o.m_units, unit());
    return d;
}

Decimal Decimal::operator/(const Decimal& o) const
{
    if (o.m_units == 0)
        throw std::domain_error("division by zero");
    Decimal d;
    // Scaled up before dividing to keep eight places: 1 / 3 is 10^16 / (3 * 10^8), which gives
    // 33333333 units.
    d.m_units = divRound(m_units * unit(), o.m_units);
    return d;
}
