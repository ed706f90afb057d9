/*
 * Reads a typed date with one pattern for the day and optional time, and writes it back in a form
 * that parse accepts again. A text outside the pattern gets one more try as an ISO date.
 */
#include "data/DateText.h"

#include <QRegularExpression>

namespace DateText {

QDateTime parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})(?:[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?|(\\d{2})(\\d{2}))"
        "(?:(?:\\s+|T)(\\d{1,2})[:：](\\d{2})(?:[:：](\\d{2})(?:\\.\\d{1,9})?)?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);   // with its offset from UTC
    const auto number = [&m](int group) { return m.captured(group).toInt(); };
    const bool apart = !m.captured(2).isEmpty();
    const QDate day(number(1), number(apart ? 2 : 4), number(apart ? 3 : 5));
    // 2024-02-30 fits the pattern but names no day, so it ends here as invalid instead of going on
    // to the ISO reading.
    if (!day.isValid())
        return {};
    QTime time(0, 0);
    if (!m.captured(6).isEmpty()) {
        time = QTime(number(6), number(7), m.captured(8).isEmpty() ? 0 : number(8));
        if (!time.isValid())
            return {};
    }
    return QDateTime(day, time);
}

QString format(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // A day typed alone is stored as midnight, so midnight shows without a time.
    return value.toString(value.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace DateText
