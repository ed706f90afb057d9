#pragma once
// Errors of the data layer: a misuse of a dataset (unknown field, wrong state) or a failed
// statement. The text names the dataset and, where there is one, the field.
#include <QString>
#include <stdexcept>

class DatasetError : public std::runtime_error
{
public:
    explicit DatasetError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Typed text that is not a value of the field's type, or more than its column holds (the limit
// says how much, e.g. "最多15位整数、3位小数"). The message names the field by the caption the
// user sees; a grid passes its column title.
class BadValueError : public DatasetError
{
public:
    enum Kind { Number, Integer, Date, TooMuch };
    BadValueError(const QString& typed, Kind kind, const QString& caption, const QString& limit = {})
        : DatasetError(message(typed, kind, caption, limit)), m_typed(typed), m_kind(kind), m_limit(limit) {}
    BadValueError forCaption(const QString& caption) const { return {m_typed, m_kind, caption, m_limit}; }

    static QString message(const QString& typed, Kind kind, const QString& caption, const QString& limit = {})
    {
        const QString field = caption.isEmpty() ? QString() : QStringLiteral("“%1”").arg(caption);
        if (kind == TooMuch)
            return QStringLiteral("“%1”超出了%2能保存的范围（%3），请重新输入。")
                .arg(typed.size() > 20 ? typed.left(20) + QStringLiteral("…") : typed, field, limit);
        static const char* const what[] = {"数字", "整数", "日期"};
        return QStringLiteral("“%1”不是有效的%2，请重新输入%3。").arg(typed, QString::fromUtf8(what[kind]), field);
    }

private:
    QString m_typed;
    Kind m_kind;
    QString m_limit;
};
