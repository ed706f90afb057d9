/*
 * Writes the rows of a dataset to an Excel, text or HTML file. ExportTreeList asks for the target
 * and picks the writer, and all three formats take their data from listTable, which turns the
 * chosen columns into titles and typed values. A cancelled file dialog ends quietly, while a
 * failed write shows its reason in an error box.
 */
#include "foundation/ExportRoutines.h"

#include "foundation/GridExportDialog.h"
#include "data/Dataset.h"
#include "data/TAccessDialog.h"
#include "platform/BiffSheet.h"
#include "platform/GridExport.h"

namespace {
// The list as the sheet sees it: values typed by their fields.
ExportTable listTable(Dataset& ds, const QList<GridColumn>& columns)
{
    ExportTable table;
    std::vector<const Field*> fields;
    for (const GridColumn& c : columns) {
        table.titles << (c.title.isEmpty() ? c.field : c.title);
        fields.push_back(&ds.fieldByName(c.field));
    }
    // A closed dataset still yields the titles, so the export has headings and no rows.
    if (!ds.isOpen())
        return table;
    for (int row = 0; row < ds.recordCount(); ++row) {
        QVariantList values;
        for (const Field* f : fields) {
            const QVariant v = ds.valueAt(row, f->name());
            // Nulls are taken out before the switch; toLongLong would turn an empty integer into
            // 0.
            if (v.isNull()) {
                values << QVariant();
                continue;
            }
            switch (f->type()) {
            case Field::Integer: values << v.toLongLong(); break;
            case Field::Float:
            // Amounts are passed on as Decimal instead of text, so the writers receive a number.
            case Field::Money: values << QVariant::fromValue(Decimal::fromVariant(v)); break;
            default: values << GridExport::cellText(v); break;
            }
        }
        table.rows << values;
    }
    return table;
}
} // namespace

bool ExportTreeListToXls(const QString& fileName, bool withCaptions, Dataset& ds, const QList<GridColumn>& columns,
                         QString* error)
{
    return BiffSheet::write(fileName, listTable(ds, columns), withCaptions, error);
}

void ExportTreeList(Dataset& ds, const QList<GridColumn>& columns, TreeListExportKind kind, const QString& prefix,
                    QWidget* parent)
{
    // Both arrays are indexed by kind and must keep the order of the TreeListExportKind values.
    static const char* const filters[] = {"EXCEL文件 (*.xls)", "文本文件 (*.TXT)", "HTML文件 (*.HTML)"};
    static const char* const suffixes[] = {"xls", "txt", "html"};
    const QString path = GridExportDialog::askTarget(parent, prefix, QString::fromUtf8(filters[kind]),
                                                     QString::fromLatin1(suffixes[kind]));
    if (path.isEmpty())
        return;
    QString error;
    bool ok = false;
    switch (kind) {
    case ExportXls: ok = ExportTreeListToXls(path, true, ds, columns, &error); break;
    case ExportText: ok = GridExport::writeText(path, listTable(ds, columns), &error); break;
    case ExportHtml: ok = GridExport::writeHtml(path, listTable(ds, columns), &error, prefix); break;
    }
    if (!ok)
        TAccessDialog::ErrorBox(error);
}
