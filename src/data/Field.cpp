#include "data/Dataset.h"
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
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v.toString();
}

int Field::asInteger() const { return static_cast<int>(asLargeInt()); }

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toInt64Truncated();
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
QDateTime Field::asDateTime() const { const QVariant v = value(); return v.metaType().id() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime(); }

bool Field::asBoolean() const
{
    const QVariant v = value();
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

QString Field::displayText(bool grouped) const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (m_type == Money || m_type == Float || v.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal d = Decimal::fromVariant(v);
        if (m_decimals < 0)
            return d.toString();
        return grouped ? d.toGroupedString(m_decimals) : d.toString(m_decimals);
    }
    if (m_type == String && m_decimals >= 0 && grouped)
        return numberText(asString(), m_decimals);
    return asString();
}

QString Field::numberText(const QString& text, int decimals)
{
    bool number = false;
    const Decimal d = Decimal::fromString(text, &number);
    return number && !text.trimmed().isEmpty() ? d.toGroupedString(decimals) : text;
}

