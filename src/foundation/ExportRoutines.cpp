#include "foundation/ExportRoutines.h"

#include "data/Dataset.h"
#include "data/DatasetRows.h"
#include "data/TAccessDialog.h"
#include "platform/BiffSheet.h"
#include "platform/GridExport.h"

#include <QFileDialog>

namespace {
// The save dialog (not the platform's own, so that it behaves alike everywhere); empty when
// cancelled.
QString askSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
                    const QString& proposed)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // the replace question is the export's own
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// The replace step with its two information boxes.
bool mayWrite(const QString& path)
{
    return GridExport::prepareTarget(
        path,
        [](const QString& question) {
            TAccessDialog::Box box;
            box.text = question;
            box.icon = QMessageBox::Information;
            box.buttons = QMessageBox::Yes | QMessageBox::No;
            box.defaultButton = QMessageBox::Yes;
            box.escapeButton = QMessageBox::No;
            return TAccessDialog::show(box) == QMessageBox::Yes;
        },
        [](const QString& message) { TAccessDialog::InfoBox(message); });
}

// The list as the sheet sees it: values typed by their fields.
ExportTable listTable(Dataset& ds, const QList<GridColumn>& columns)
{
    ExportTable table;
    std::vector<const Field*> fields;
    for (const GridColumn& c : columns) {
        table.titles << (c.title.isEmpty() ? c.field : c.title);
        fields.push_back(&ds.fieldByName(c.field));
    }
    if (!ds.isOpen())
        return table;
    for (int row = 0; row < ds.recordCount(); ++row) {
        QVariantList values;
        for (const Field* f : fields) {
            const QVariant v = ds.valueAt(row, f->name());
            if (v.isNull()) {
                values << QVariant();
                continue;
            }
            switch (f->type()) {
            case Field::Integer: values << v.toLongLong(); break;
            case Field::Float:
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
    static const char* const filters[] = {"EXCEL文件 (*.xls)", "文本文件 (*.TXT)", "HTML文件 (*.HTML)"};
    static const char* const suffixes[] = {"xls", "txt", "html"};
    const QString path = askSaveFile(parent, QString(), QString::fromUtf8(filters[kind]),
                                     QString::fromLatin1(suffixes[kind]), GridExport::proposedFileName(prefix));
    if (path.isEmpty() || !mayWrite(path))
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

void ExportGridToFile(QTableView* grid, const QString& prefix, QWidget* parent)
{
    const QString path = askSaveFile(parent, QString::fromUtf8(GridExport::SaveDialogTitle),
                                     QString::fromUtf8(GridExport::SaveFilter),
                                     QString::fromLatin1(GridExport::DefaultSuffix), GridExport::proposedFileName(prefix));
    if (path.isEmpty() || !mayWrite(path))
        return;
    QString error;
    if (!GridExport::writeSylk(path, gridExportTable(grid), &error))
        TAccessDialog::ErrorBox(error);
}
