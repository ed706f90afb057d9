#pragma once
// Reads the first worksheet of an Excel workbook as text: .xls (BIFF, through FreeXL) and .xlsx
// (a zip of XML parts). The first row gives the column titles, the rows below the values; empty
// trailing rows are dropped. The format is told by the file's contents, not its name.
#include <QList>
#include <QString>
#include <QStringList>

struct SheetTable
{
    QStringList titles;
    QList<QStringList> rows;   // as many cells as titles
};

namespace SheetReader {

// False with a message for the user in *error when the file is not a workbook we can read
// (damaged, another kind of file, protected by a password, no sheet).
bool readFirstSheet(const QString& path, SheetTable* table, QString* error);

} // namespace SheetReader
