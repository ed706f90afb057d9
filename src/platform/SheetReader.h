#pragma once
// Reads the first worksheet of an Excel workbook as text: .xls (BIFF, through FreeXL) and .xlsx
// (a zip of XML parts). The first row gives the column titles, the rows below the values; empty
// rows are dropped. The format is told by the file's contents, not its name.
//
// Reading costs what the cells hold: the parts of an .xlsx are read as streams, never inflated
// whole, empty cells cost nothing, and a workbook beyond the limits below is refused with a
// message naming the file before it takes more.
#include <QList>
#include <QString>
#include <QStringList>

struct SheetTable
{
    QStringList titles;
    // At most as many cells as titles; cells missing at the end of a row are empty (use value()).
    QList<QStringList> rows;
};

namespace SheetReader {

// Rows with values, the titles' row included (an Excel 97 sheet's rows).
inline constexpr int MaxRows = 65536;
// Columns of the titles' row (an Excel 97 sheet's columns); values right of the last title have
// no column to go to and are not read.
inline constexpr int MaxColumns = 256;
// Cells: values read from an .xlsx, or rows × columns of the sheets of an .xls.
inline constexpr qint64 MaxCells = 2'000'000;
// Texts in the string table of an .xlsx (all its sheets share it).
inline constexpr qint64 MaxStrings = 500'000;
// Inflated size of one XML part of an .xlsx.
inline constexpr qint64 MaxPartBytes = 64 * 1024 * 1024;
// Elements open at once in an XML part of an .xlsx (a sheet nests about ten deep).
inline constexpr int MaxXmlDepth = 100;

// False with a message for the user in *error, naming the file, when the file is not a workbook
// we can read (damaged, another kind of file, protected by a password, no sheet) or exceeds the
// limits.
bool readFirstSheet(const QString& path, SheetTable* table, QString* error);

} // namespace SheetReader
