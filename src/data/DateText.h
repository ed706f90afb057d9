#pragma once
// Dates as users type them: year, month and day in that order, apart by "-", "/", "." or the
// words 年 月 日, or eight digits together; a time of day may follow (hours and minutes,
// seconds too). A text that is no such date is no date at all: it is never read as some other
// day.
#include <QDateTime>
#include <QString>

namespace DateText {
// The date and time the text names; invalid when it names none (an empty text included).
QDateTime parse(const QString& text);
// How a date of a cell shows and is typed: the day, and the time where the value has one.
QString format(const QDateTime& value);
} // namespace DateText
