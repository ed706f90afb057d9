#pragma once
// Exact decimal numbers for money, weights and prices: a 128-bit integer of units of 1e-8.
// Values from the server's numeric columns convert once into it; arithmetic stays exact for
// addition, subtraction and multiplication (within 1e29), division rounds half away from zero
// at eight places.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <limits>
#include <type_traits>

class Decimal
{
public:
    static constexpr int Scale = 8;

    constexpr Decimal() = default;
    Decimal(int v) : m_units(static_cast<__int128>(v) * unit()) {}
    Decimal(qint64 v) : m_units(static_cast<__int128>(v) * unit()) {}
    // Nearest value at eight places; use only for values that were doubles already.
    static Decimal fromDouble(double v);
    // Parses "-1234.5678", "1e3", " 12 " (blanks trimmed); ok=false (and 0) on other text.
    static Decimal fromString(const QString& text, bool* ok = nullptr);
    // Decimal, int, double, numeric text; null or invalid gives 0.
    static Decimal fromVariant(const QVariant& v, bool* ok = nullptr);
    // The same as fromString for the server's text of a number, without building a QString
    // for the plain forms ("-123.45").
    static Decimal fromAscii(const char* text, int length, bool* ok = nullptr);
    // Units of 1e-8 held in 64 bits: compact storage of the values that fit.
    static Decimal fromUnits(qint64 units) { Decimal d; d.m_units = units; return d; }
    bool toUnits64(qint64* units) const
    {
        if (m_units > std::numeric_limits<qint64>::max() || m_units < std::numeric_limits<qint64>::min())
            return false;
        *units = static_cast<qint64>(m_units);
        return true;
    }

    double toDouble() const;
    // Plain text with exactly `decimals` places (rounded half away from zero); negative
    // decimals give the shortest text without trailing zeros.
    QString toString(int decimals = -1) const;
    // With thousands separators, e.g. "12,345.60".
    QString toGroupedString(int decimals) const;
    qint64 toInt64Truncated() const { return static_cast<qint64>(m_units / unit()); }

    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }
    Decimal abs() const { Decimal d; d.m_units = m_units < 0 ? -m_units : m_units; return d; }

    // Rounds half away from zero to the given places.
    Decimal rounded(int decimals) const;
    // Cuts toward zero at the given places.
    Decimal truncated(int decimals) const;
    // The part after the decimal point, with the sign of the value.
    Decimal fraction() const { Decimal d; d.m_units = m_units % unit(); return d; }

    Decimal operator-() const { Decimal d; d.m_units = -m_units; return d; }
    Decimal operator+(const Decimal& o) const { Decimal d; d.m_units = m_units + o.m_units; return d; }
    Decimal operator-(const Decimal& o) const { Decimal d; d.m_units = m_units - o.m_units; return d; }
    Decimal operator*(const Decimal& o) const;
    // Throws std::domain_error on division by zero.
    Decimal operator/(const Decimal& o) const;
    Decimal& operator+=(const Decimal& o) { m_units += o.m_units; return *this; }
    Decimal& operator-=(const Decimal& o) { m_units -= o.m_units; return *this; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    Decimal& operator/=(const Decimal& o) { return *this = *this / o; }

    bool operator==(const Decimal& o) const { return m_units == o.m_units; }
    std::strong_ordering operator<=>(const Decimal& o) const
    {
        return m_units < o.m_units ? std::strong_ordering::less
             : m_units > o.m_units ? std::strong_ordering::greater : std::strong_ordering::equal;
    }

    QVariant toVariant() const { return QVariant::fromValue(*this); }

private:
    static constexpr __int128 unit() { return 100000000; }
    // Eight-byte aligned, so a QVariant holds the value in place instead of on the heap.
    typedef __int128 Units __attribute__((aligned(8)));
    Units m_units = 0;
};

Q_DECLARE_METATYPE(Decimal)
static_assert(sizeof(Decimal) == 16 && alignof(Decimal) <= alignof(double) && std::is_trivially_copyable_v<Decimal>,
              "a Decimal must fit a QVariant's own space");
