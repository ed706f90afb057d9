#pragma once
// The Excel workbook of the tree-list export: an Excel 97 (BIFF8) workbook of one sheet in a
// compound file, the .xls that Excel, other spreadsheet programs and our own import read.
// Texts are Unicode (code page 1200) in the shared-string table, integers go in RK cells when
// they fit, other numbers in NUMBER cells, empty values in BLANK cells.
#include "platform/GridExport.h"

#include <QByteArray>
#include <QString>

namespace BiffSheet {

// A cell keeps at most this many UTF-16 characters (a name or memo of the lists is far
// shorter): FreeXL, which our import reads .xls files with, reads a string across at most two
// records. A longer text is cut and ends with TruncatedMark, so the sheet says that it was cut.
inline constexpr int MaxCellChars = 8000;
inline constexpr const char* TruncatedMark = "……（超长已截断）";

// The workbook: with captions, the titles fill row 0 and the rows follow. The footer of the
// table is not written. False with the reason in *error when the sheet cannot hold the table
// (more than 65536 rows or 256 columns).
bool build(const ExportTable& table, bool withCaptions, QByteArray* out, QString* error);

// The BIFF8 workbook stream alone, as the compound file stores it under "Workbook".
bool buildStream(const ExportTable& table, bool withCaptions, QByteArray* out, QString* error);

// Builds the workbook and writes it whole or not at all.
bool write(const QString& path, const ExportTable& table, bool withCaptions, QString* error);

} // namespace BiffSheet
