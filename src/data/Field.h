#pragma once
// One field of a dataset: a column of its query, a calculated field or a lookup field. Values
// are read and written on the dataset's active row (the current row, or the row being
// calculated inside the calculated-fields handler).
#include "data/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Dataset;

class Field
{
public:
    enum Kind { Data, Calculated, Lookup };
    enum Type { String, Integer, Float, Money, Date, DateTime, Boolean, Bytes, Unknown };

    const QString& name() const { return m_name; }
    Kind kind() const { return m_kind; }
    Type type() const { return m_type; }
    Dataset& dataset() const { return *m_dataset; }
    bool isCalculated() const { return m_kind != Data; }

    QVariant value() const;
    // Writes the value on the active row. Needs the dataset in edit or insert state (or a
    // calculated field inside the calculated-fields handler); throws DatasetError otherwise.
    void setValue(const QVariant& v);
    bool isNull() const;
    void clear() { setValue(QVariant()); }

    // Value as loaded from the server (or as of the last applied save).
    QVariant oldValue() const;

    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    Decimal asDecimal() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;
    void setAsString(const QString& v) { setValue(v); }
    // setValue(from.asString()), setValue(from.asDecimal()) or setValue(from.asInteger()). A
    // calculated field takes a stored value of another dataset's row straight from its cell (a
    // text is shared, not copied), as lookup fills do for every row of a report.
    enum class CopyAs { Text, Number, Integer };
    void setFrom(const Field& from, CopyAs as);
    // setValue(QVariant::fromValue(v)), straight into a calculated Float field.
    void setAsDecimal(const Decimal& v);

    // What the field's column on the server holds, as the query's column type gives it (0: no
    // limit known): digits in all and after the point of a numeric column, characters of a
    // text column, the largest value of an integer column.
    struct ColumnLimit
    {
        int precision = 0;
        int scale = 0;
        int length = 0;
        qint64 maxInteger = 0;
    };
    const ColumnLimit& columnLimit() const { return m_limit; }
    // Whether the column holds the value as setValue would convert it (numbers as the server
    // rounds them to the column's places); true where no limit is known.
    bool fits(const QVariant& v) const;
    // The column's limit as users read it: "最多15位整数、3位小数", "最多60个字符".
    QString limitText() const { return describe(m_limit); }
    static QString describe(const ColumnLimit& limit);
    // setValue for what a user typed: a value the column cannot hold is refused with
    // BadValueError naming the field and the column's limit, before anything is saved.
    void setTypedValue(const QVariant& v);

    // Display properties used by grids and editors.
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& l) { m_label = l; }
    int displayWidth() const { return m_width; }
    void setDisplayWidth(int chars) { m_width = chars; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    bool isReadOnly() const { return m_readOnly || m_kind != Data; }
    void setReadOnly(bool r) { m_readOnly = r; }
    // Places shown for numbers (-1: as stored); a text field shows a number it holds (a
    // statement's amount cell) with these places too. A change shows at once in the grids and
    // editors on the dataset, also when the window sets it after the first row is shown.
    int decimals() const { return m_decimals; }
    void setDecimals(int d);
    // The ledgers' money format ("##,###.00;-##,###.00;#;#"): a zero shows as an empty cell in
    // the grids, the editors and the prints; other numbers as their places say.
    bool zeroShownEmpty() const { return m_zeroShownEmpty; }
    void setZeroShownEmpty(bool empty);
    // How a number of this field reads: its places (grouped with thousands separators or
    // plain), or empty for a zero where zeros show empty.
    QString shownNumber(const Decimal& d, bool grouped) const;
    // Text shown in editors. Grouped: with thousands separators where the field has its places,
    // as grids and boxes that only show it write it.
    QString displayText(bool grouped = false) const;
    // A text that holds a number, with the places and separators; any other text as it is.
    static QString numberText(const QString& text, int decimals);

    // Called after the value changed (also for writes by code).
    std::function<void(Field&)> onChange;

    // Lookup fields: the value is the lookup dataset's result field of the row whose key fields
    // equal this dataset's key fields.
    struct LookupDef
    {
        Dataset* dataset = nullptr;
        QStringList keyFields;      // in this dataset
        QStringList lookupKeyFields;
        QString resultField;
    };
    const LookupDef& lookup() const { return m_lookupDef; }

private:
    friend class Dataset;
    Field(Dataset* ds, const QString& name, Kind kind, Type type)
        : m_dataset(ds), m_name(name), m_kind(kind), m_type(type) {}

    Dataset* m_dataset;
    QString m_name;
    Kind m_kind;
    Type m_type;
    int m_index = -1;       // slot in the row's value vector
    bool m_fromQuery = false; // a column of the current query (written by applyUpdates)
    QString m_label;
    int m_width = 10;
    bool m_visible = true;
    bool m_readOnly = false;
    int m_decimals = -1;
    bool m_zeroShownEmpty = false;
    ColumnLimit m_limit;
    LookupDef m_lookupDef;
    std::function<void(Dataset&)> m_ownCalc;   // a calculated field computed on its own
};
