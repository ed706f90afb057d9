/*
 * Gives typed access to one column of the dataset's active row. The dataset holds the values:
 * reads and writes pass through it, and the typed getters convert whatever type the cell has at
 * that moment. Display text is built from the same value with the field's places and zero setting,
 * and a change to either makes an open dataset signal its views. Typed input is first checked
 * against the column's limit and then takes the same path as a write by code.
 */
#include "data/Dataset.h"
#include "data/DatasetError.h"
#include "data/DatasetWriter.h"

QVariant Field::value() const { return m_dataset->fieldValue(*this); }
void Field::setValue(const QVariant& v) { m_dataset->setFieldValue(*this, v); }
void Field::setFrom(const Field& from, CopyAs as) { m_dataset->setFieldFrom(*this, from, as); }
void Field::setAsDecimal(const Decimal& v) { m_dataset->setFieldDecimal(*this, v); }
bool Field::isNull() const { return value().isNull(); }

QVariant Field::oldValue() const
{
    const Dataset::Row* r = m_dataset->activeRow();
    if (!r || m_index < 0 || m_kind != Data)
        return {};
    // The original values come first when the row keeps them, then the backup of an edit in
    // progress; with neither, the current cell is the old value. Calculated and lookup fields have
    // been answered above with an invalid value.
    if (!r->orig.empty())
        return r->orig[m_index];
    if (m_dataset->m_state == Dataset::Edit && !m_dataset->m_editBackup.empty())
        return m_dataset->m_editBackup[m_index];
    return r->v[m_index];
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Written out because QVariant's own text for a date-time is the ISO form with a T in the
    // middle.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v.toString();
}

// A Decimal is cut, not rounded, on this way: 2.9 gives 2.
int Field::asInteger() const { return static_cast<int>(asLargeInt()); }

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toInt64Truncated();
    // Text must be a whole number; "12.5" or a word gives 0.
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().trimmed().toLongLong();
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toDouble();
    return v.toDouble();
}

Decimal Field::asDecimal() const { return m_dataset->fieldDecimal(*this); }
QDate Field::asDate() const { const QVariant v = value(); return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate(); }
// A plain date becomes the first moment of that day in local time.
QDateTime Field::asDateTime() const { const QVariant v = value(); return v.metaType().id() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime(); }

bool Field::asBoolean() const
{
    const QVariant v = value();
    // Only "1" and "true" count as true. QVariant's own rule would also accept any other text that
    // is not empty, "0" or "false".
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().trimmed() == QLatin1String("1") || v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return !v.value<Decimal>().isZero();
    return v.toBool();
}

void Field::setDecimals(int d)
{
    if (d == m_decimals)
        return;
    m_decimals = d;
    // nothing changed but how the values read: the views show them again
    if (m_dataset && m_dataset->isOpen() && m_dataset->notify())
        emit m_dataset->valuesChanged();
}

void Field::setZeroShownEmpty(bool empty)
{
    if (empty == m_zeroShownEmpty)
        return;
    // Stored before the signal, so views that read the field again in response already get the new
    // setting.
    m_zeroShownEmpty = empty;
    if (m_dataset && m_dataset->isOpen() && m_dataset->notify())
        emit m_dataset->valuesChanged();
}

QString Field::shownNumber(const Decimal& d, bool grouped) const
{
    // (a zero as shown: what rounds to 0.00 at the field's places is empty too)
    if (m_zeroShownEmpty && (m_decimals < 0 ? d : d.rounded(m_decimals)).isZero())
        return {};
    // Without set places only an exact zero was emptied above: 0.004 still shows here, but is
    // empty at two places.
    if (m_decimals < 0)
        return d.toString();
    return grouped ? d.toGroupedString(m_decimals) : d.toString(m_decimals);
}

QString Field::displayText(bool grouped) const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    // The type is tested as well as the value, since a money or float cell may hold something
    // other than a Decimal, which fromVariant then converts.
    if (m_type == Money || m_type == Float || v.metaType() == QMetaType::fromType<Decimal>())
        return shownNumber(Decimal::fromVariant(v), grouped);
    // Only the grouped form reformats a text; an editor asking for the plain form gets the text as
    // stored.
    if (m_type == String && m_decimals >= 0 && grouped)
        return numberText(asString(), m_decimals);
    return asString();
}


bool Field::fits(const QVariant& v) const
{
    if (v.isNull() || !v.isValid())
        return true;
    if (m_limit.length > 0) {
        // the server counts characters, and lets spaces past the end go
        const QString text = v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toString() : v.toString();
        // Counted in code points, so a character that takes two UTF-16 units counts once.
        const QList<uint> chars = text.toUcs4();
        // With a length of 3, "abc  " fits and "abc d" does not.
        for (qsizetype i = m_limit.length; i < chars.size(); ++i)
            if (chars[i] != ' ')
                return false;
        return true;
    }
    if (m_limit.precision <= 0 && m_limit.maxInteger <= 0)
        return true;
    bool ok = false;
    const Decimal d = Decimal::fromVariant(v, &ok);
    if (!ok)
        return true;   // not a number: the conversion says so
    // Only the whole part is compared, so 255.9 fits a maximum of 255. The lower bound lies one
    // further out, as in two's complement: 32767 allows -32768.
    if (m_limit.maxInteger > 0)
        return d.truncated(0) <= Decimal(m_limit.maxInteger) && d.truncated(0) >= Decimal(-m_limit.maxInteger - 1);
    // numeric(p, s): rounded to s places, less than 10^(p - s)
    const int digits = m_limit.precision - m_limit.scale;
    if (digits > 29)
        return true;
    Decimal bound(1);
    for (int i = 0; i < digits; ++i)
        bound *= Decimal(10);
    // For numeric(5, 2) the bound is 1000: 999.994 rounds to 999.99 and fits, while 999.995 rounds
    // to 1000 and does not.
    return d.rounded(std::min(m_limit.scale, Decimal::Scale)).abs() < bound;
}

QString Field::describe(const ColumnLimit& limit)
{
    // Tests the limits in the same order as fits, so that the text names the limit that refused
    // the value.
    if (limit.length > 0)
        return QStringLiteral("最多%1个字符").arg(limit.length);
    if (limit.maxInteger > 0)
        return QStringLiteral("最大%1").arg(limit.maxInteger);
    const int digits = limit.precision - limit.scale;
    if (limit.precision <= 0)
        return {};
    if (digits <= 0)
        return QStringLiteral("只能是小于1的数");
    return limit.scale > 0 ? QStringLiteral("最多%1位整数、%2位小数").arg(digits).arg(limit.scale)
                           : QStringLiteral("最多%1位整数").arg(digits);
}

void Field::setTypedValue(const QVariant& v)
{
    // Converted first, because the limit applies to the value that would be stored, not to the
    // typed text. Throwing before setValue leaves the row as it was.
    if (m_kind == Data && !fits(m_dataset->convert(*this, v)))
        throw BadValueError(v.toString(), BadValueError::TooMuch, displayLabel(), limitText());
    setValue(v);
}

QString Field::numberText(const QString& text, int decimals)
{
    bool number = false;
    const Decimal d = Decimal::fromString(text, &number);
    // At two places "1234.5" becomes "1,234.50" and "1e3" becomes "1,000.00".
    return number && !text.trimmed().isEmpty() ? d.toGroupedString(decimals) : text;
}

