/*
 * Settles a target path first and only then reads the grid and writes it, so a cancelled dialog or
 * a refused replace costs nothing. The path comes from the prompt set through setPrompt or, when
 * that is empty, from the real dialog; either way it passes the same replace question. An empty
 * path means stop at each stage.
 */
#include "foundation/GridExportDialog.h"

#include "data/DatasetRows.h"
#include "data/TAccessDialog.h"
#include "platform/GridExport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTableView>

namespace GridExportDialog {

namespace {
QString realPrompt(QWidget* parent, const QString& proposedName, const QString& filter, const QString& suffix)
{
    QFileDialog dlg(parent, QString::fromUtf8(GridExport::SaveDialogTitle), proposedName, filter);
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // the replace question is the export's own
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    QString path = dlg.selectedFiles().first();
    // a name typed without an extension takes the one of the chosen filter
    if (QFileInfo(path).suffix().isEmpty()) {
        // The first extension in the filter text counts: "[*.html] (*.html)" turns "stock" into
        // "stock.html". A filter such as "*.*" has no match, so the suffix is used.
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch m = pattern.match(dlg.selectedNameFilter());
        path += QLatin1Char('.') + (m.hasMatch() ? m.captured(1) : suffix);
    }
    return path;
}

Prompt& prompt()
{
    // Starts empty, which selects the real dialog in askTarget.
    static Prompt p;
    return p;
}
} // namespace

Format formatOf(const QString& path, Format fallback)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return Format::Html;
    if (suffix == QLatin1String("xls") || suffix == QLatin1String("slk"))
        return Format::Sylk;
    return fallback;
}

Prompt setPrompt(Prompt p)
{
    // Copied before the move below, so the caller can put it back later.
    Prompt previous = prompt();
    prompt() = std::move(p);
    return previous;
}

QString askTarget(QWidget* parent, const QString& word, const QString& filter, const QString& suffix)
{
    const QString proposed = GridExport::proposedFileName(word) + QLatin1Char('.') + suffix;
    // A replaced prompt is not given the suffix, and its path is used as answered, with no
    // extension added.
    const QString path = prompt() ? prompt()(parent, proposed, filter) : realPrompt(parent, proposed, filter, suffix);
    if (path.isEmpty())
        return {};
    if (!GridExport::prepareTarget(path, [](const QString& q) { return TAccessDialog::AskYesNo(q); },
                                   [](const QString& m) { TAccessDialog::InfoBox(m); }))
        return {};
    return path;
}

bool exportGrid(QWidget* parent, const QTableView* grid, const QString& word, Format format, const QString& filter)
{
    const QString path = askTarget(parent, word, filter);
    if (path.isEmpty())
        return false;
    const ExportTable table = gridExportTable(grid);
    QString error;
    // The extension outranks the caller's format: "stock.xls" is written as SYLK even when Html
    // was asked for.
    const bool ok = formatOf(path, format) == Format::Sylk ? GridExport::writeSylk(path, table, &error)
                                                           : GridExport::writeHtml(path, table, &error, word);
    if (!ok)
        TAccessDialog::ErrorBox(error);
    return ok;
}

} // namespace GridExportDialog
