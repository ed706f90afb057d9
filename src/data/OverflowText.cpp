#include "data/OverflowText.h"

#include "data/DBGrid.h"
#include "data/FieldLink.h"

#include <QApplication>
#include <QRegularExpression>

namespace OverflowText {

namespace {
// What the server's text says of the column: "A field with precision 18, scale 3 must round
// to …", "value too long for type character varying(60)", "integer out of range".
Field::ColumnLimit serverLimit(const QString& text)
{
    static const QRegularExpression numeric(QStringLiteral("precision (\\d+), scale (\\d+)"));
    static const QRegularExpression chars(QStringLiteral("character(?: varying)?\\((\\d+)\\)"));
    if (const auto m = numeric.match(text); m.hasMatch())
        return {.precision = m.captured(1).toInt(), .scale = m.captured(2).toInt()};
    if (const auto m = chars.match(text); m.hasMatch())
        return {.length = m.captured(1).toInt()};
    if (text.contains(QLatin1String("smallint out of range")))
        return {.maxInteger = 32767};
    if (text.contains(QLatin1String("integer out of range")))
        return {.maxInteger = 2147483647};
    return {};
}

bool sameLimit(const Field::ColumnLimit& a, const Field::ColumnLimit& b)
{
    return a.precision == b.precision && a.scale == b.scale && a.length == b.length && a.maxInteger == b.maxInteger;
}

bool isText(const Field& f) { return f.columnLimit().length > 0; }

// The value as the message shows it: numbers plainly, long texts cut.
QString shown(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    const QString text = v.toString();
    return text.size() > 20 ? text.left(20) + QStringLiteral("…") : text;
}

// "第3行" for a row of lines; nothing for a bill's head (the first of several datasets, whose
// other rows are other bills) or a dataset of one row.
QString rowText(const std::vector<Dataset*>& sets, const Dataset& ds, int row)
{
    const bool lines = (&ds != sets.front() || sets.size() == 1) && ds.recordCount() > 1;
    return lines ? QStringLiteral("第%1行").arg(row + 1) : QString();
}

// "（最多15位整数、3位小数）", or nothing when the limit is not known.
QString limitNote(const Field::ColumnLimit& limit)
{
    const QString text = Field::describe(limit);
    return text.isEmpty() ? QString() : QStringLiteral("（%1）").arg(text);
}
} // namespace

bool isOverflow(const QString& sqlState)
{
    return sqlState == QLatin1String("22003") || sqlState == QLatin1String("22001");
}

QString captionOf(const Dataset& ds, const Field& f)
{
    // an editor's label first: a head's fields are also columns of its list of bills
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
        if (auto* link = w->findChild<FieldLink*>(QString(), Qt::FindDirectChildrenOnly);
            link && link->dataset() == &ds && link->fieldName().compare(f.name(), Qt::CaseInsensitive) == 0)
            if (const QString caption = link->caption(); !caption.isEmpty())
                return caption;
    for (QWidget* w : widgets)
        if (auto* grid = qobject_cast<DBGrid*>(w); grid && grid->dataset() == &ds)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (!grid->isColumnHidden(c) && grid->fieldOf(c).compare(f.name(), Qt::CaseInsensitive) == 0)
                    if (const QString title = grid->model()->headerData(c, Qt::Horizontal).toString(); !title.isEmpty())
                        return title;
    return f.displayLabel();
}

QString forSave(const std::vector<Dataset*>& sets, const QString& serverText)
{
    const QString kept = QStringLiteral("没有保存。窗口中的修改仍然保留，请改正后再保存。");
    for (Dataset* ds : sets) {
        if (!ds || !ds->isOpen())
            continue;
        for (int row = 0; row < ds->recordCount(); ++row) {
            if (ds->rowStatus(row) == Dataset::Unchanged)
                continue;
            for (Field* f : ds->fields()) {
                if (f->kind() != Field::Data)
                    continue;
                const QVariant v = ds->valueAt(row, f->name());
                if (f->fits(v))
                    continue;
                return QStringLiteral("%1“%2”的%3“%4”超出了能保存的%5（%6），")
                           .arg(rowText(sets, *ds, row), captionOf(*ds, *f), isText(*f) ? QStringLiteral("内容") : QStringLiteral("值"),
                                shown(v), isText(*f) ? QStringLiteral("长度") : QStringLiteral("范围"), f->limitText())
                       + kept;
            }
        }
    }
    const Field::ColumnLimit limit = serverLimit(serverText);
    return (limit.length > 0 ? QStringLiteral("保存时有文字超出了能保存的长度%1，") : QStringLiteral("保存时有数值超出了能保存的范围%1，"))
               .arg(limitNote(limit))
           + kept;
}

QString forPost(const std::vector<Dataset*>& sets, const QString& serverText)
{
    const Field::ColumnLimit limit = serverLimit(serverText);
    const bool text = limit.length > 0;
    // the bill's field of that column type with the largest value (the longest text)
    const Dataset* bestSet = nullptr;
    const Field* best = nullptr;
    int bestRow = -1;
    Decimal largest;
    // lines first: of two fields holding the same value, a line's is where it came from
    std::vector<Dataset*> order(sets.begin() + (sets.empty() ? 0 : 1), sets.end());
    if (!sets.empty())
        order.push_back(sets.front());
    for (Dataset* ds : order) {
        if (!ds || !ds->isOpen() || ds->recNo() < 0)
            continue;
        // of the head only the bill's own row
        const int first = ds == sets.front() ? ds->recNo() : 0;
        const int last = ds == sets.front() ? ds->recNo() : ds->recordCount() - 1;
        for (Field* f : ds->fields()) {
            if (f->kind() != Field::Data || !sameLimit(f->columnLimit(), limit) || f->columnLimit().precision + f->columnLimit().length + f->columnLimit().maxInteger == 0)
                continue;
            for (int row = first; row <= last; ++row) {
                const QVariant v = ds->valueAt(row, f->name());
                const Decimal size = text ? Decimal(qint64(v.toString().size())) : Decimal::fromVariant(v).abs();
                if (!best || size > largest) {
                    best = f;
                    bestSet = ds;
                    bestRow = row;
                    largest = size;
                }
            }
        }
    }
    const QString where = best ? QStringLiteral("由%1“%2”").arg(rowText(sets, *bestSet, bestRow), captionOf(*bestSet, *best)) : QString();
    return (text ? QStringLiteral("记帐时%1生成的文字超出了能保存的长度%2，单据没有记帐。")
                 : QStringLiteral("记帐时%1算出的数值超出了能保存的范围%2，单据没有记帐。请检查单据中的数值。"))
        .arg(where, limitNote(limit));
}

} // namespace OverflowText
