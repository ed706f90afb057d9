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

// Typed text that is not a value of the field's type. The message names the field by the
// caption the user sees; a grid passes its column title.
class BadValueError : public DatasetError
{
public:
    enum Kind { Number, Integer, Date };
    BadValueError(const QString& typed, Kind kind, const QString& caption)
        : DatasetError(message(typed, kind, caption)), m_typed(typed), m_kind(kind) {}
    BadValueError forCaption(const QString& caption) const { return {m_typed, m_kind, caption}; }

    static QString message(const QString& typed, Kind kind, const QString& caption)
    {
        static const char* const what[] = {"数字", "整数", "日期"};
        return QStringLiteral("“%1”不是有效的%2，请重新输入%3。")
            .arg(typed, QString::fromUtf8(what[kind]), caption.isEmpty() ? QString() : QStringLiteral("“%1”").arg(caption));
    }

private:
    QString m_typed;
    Kind m_kind;
};
