#pragma once
// A window's export of a grid to a file: the save dialog proposes the window's word followed by
// the date, an existing file is replaced only after the question, and the file is written in
// the format its extension names (the chosen filter's when none is typed); the window's own
// format serves other extensions.
#include "platform/GridExport.h"

#include <QString>
#include <functional>

class QTableView;
class QWidget;

namespace GridExportDialog {

enum class Format { Sylk, Html };

// The save dialog's filter of the list exports.
inline constexpr const char* ListFilter = "[*.xls] (*.xls);;[*.html] (*.html)";

// The format a file name asks for: .html/.htm HTML, .xls/.slk SYLK, else the fallback.
Format formatOf(const QString& path, Format fallback);

// Runs the export of the grid's shown columns. False when the user cancelled, kept an
// existing file, or the file could not be replaced or written (a box says why).
bool exportGrid(QWidget* parent, const QTableView* grid, const QString& word, Format format,
                const QString& filter = QString::fromLatin1(ListFilter));

// The save dialog and the replace question of an export: the path to write, proposing the word
// followed by the date with the suffix; empty when the user cancelled, kept an existing file or
// it could not be removed (a box says why).
QString askTarget(QWidget* parent, const QString& word, const QString& filter,
                  const QString& suffix = QString::fromLatin1(GridExport::DefaultSuffix));

// The save dialog: answers the chosen path, empty when cancelled. Replaceable (tests answer
// it); setPrompt answers the previous one, an empty function restores the real dialog.
using Prompt = std::function<QString(QWidget* parent, const QString& proposedName, const QString& filter)>;
Prompt setPrompt(Prompt prompt);

} // namespace GridExportDialog
