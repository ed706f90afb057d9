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
