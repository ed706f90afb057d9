/*
 * Turns dataset rows into name-to-value maps for printing and a grid's shown columns into an
 * export table. datasetRows() and currentDatasetRow() both build on datasetRow(), which formats
 * numbers as their fields show them. gridExportTable() goes another way: it takes order,
 * visibility and headings from the grid and its model, but the cell values unformatted from the
 * dataset.
 */
#include "data/DatasetRows.h"

#include "data/DBGrid.h"
#include "data/DatasetModel.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>

namespace {
// A footer as the export writes it: a total shown with thousands separators ("3,600.00") is
// the number; a caption stays text.
QVariant footerValue(const QString& text)
{
    static const QRegularExpression grouped(QStringLiteral("^\\s*-?\\d{1,3}(,\\d{3})*(\\.\\d+)?\\s*$"));
    static const QRegularExpression plain(QStringLiteral("^\\s*-?\\d+(\\.\\d+)?\\s*$"));
    // "3,600.00" passes the first pattern and "3600.5" the second, while "12,34" passes neither
    // and stays text.
    if (!grouped.match(text).hasMatch() && !plain.match(text).hasMatch())
        return text;
    bool ok = false;
    const Decimal d = Decimal::fromString(QString(text).remove(QLatin1Char(',')).trimmed(), &ok);
    return ok ? QVariant::fromValue(d) : QVariant(text);
}
} // namespace

QVariantMap datasetRow(const Dataset& ds, int row)
{
    QVariantMap values;
    const auto& fields = ds.fields();
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const Field& f = *fields[i];
        // The row is not checked here; callers pass one below recordCount().
        QVariant v = ds.valueAt(row, i);
        // a number prints as its field shows it on the screen: its places, with separators, and
        // nothing for a zero where the field shows zeros empty
        if ((f.decimals() >= 0 || f.zeroShownEmpty()) && !v.isNull()
            && (f.type() == Field::Money || f.type() == Field::Float || v.metaType() == QMetaType::fromType<Decimal>()))
            v = f.shownNumber(Decimal::fromVariant(v), true);
        else if (f.decimals() >= 0 && f.type() == Field::String && !v.isNull())
            v = Field::numberText(v.toString(), f.decimals());
        values.insert(f.name(), v);
    }
    return values;
}

QList<QVariantMap> datasetRows(const Dataset& ds)
{
    QList<QVariantMap> rows;
    if (!ds.isOpen())
        return rows;
    const int n = ds.recordCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r)
        rows << datasetRow(ds, r);
    return rows;
}

QVariant rowValue(const QVariantMap& row, const QString& field)
{
    // The exact name is tried first because it is a direct map search. The scan after it ignores
    // case and takes the first match in key order; a missing field gives an invalid QVariant.
    if (const auto it = row.constFind(field); it != row.cend())
        return it.value();
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QList<QVariantMap> currentDatasetRow(const Dataset& ds)
{
    // recNo() is negative when there is no current row.
    if (!ds.isOpen() || ds.recNo() < 0 || ds.recNo() >= ds.recordCount())
        return {};
    return {datasetRow(ds, ds.recNo())};
}

ExportTable gridExportTable(const QTableView* grid)
{
    ExportTable table;
    const auto* model = qobject_cast<const DatasetModel*>(grid->model());
    if (!model)
        return table;
    const Dataset* ds = model->dataset();
    const QHeaderView* header = grid->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walking the visual positions keeps the order the user dragged the columns into; the
        // model itself knows only logical columns.
        const int c = header->logicalIndex(visual);
        if (!grid->isColumnHidden(c) && model->fieldAt(c))
            columns << c;
    }
    const auto* dbGrid = qobject_cast<const DBGrid*>(grid);
    const bool footers = dbGrid && dbGrid->footerVisible();
    bool grouped = false;
    for (int c : columns) {
        table.titles << model->headerData(c, Qt::Horizontal).toString();
        // One entry is added for each column, even an empty one, so groups stay in step with
        // titles. The list is cleared below when no column has a group.
        table.groups << model->groupOf(c);
        grouped = grouped || !table.groups.constLast().isEmpty();
        // Without a visible footer the list stays empty rather than holding blanks.
        if (footers)
            table.footers << footerValue(dbGrid->footer(model->fieldAt(c)->name()));
    }
    if (!grouped)
        table.groups.clear();
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantList row;
        // Values are read by field, not through the model's data(), so numbers keep their type and
        // a display lookup's text is not used.
        for (int c : columns)
            row << ds->valueAt(r, model->fieldAt(c)->name());
        table.rows << row;
    }
    return table;
}
