#pragma once
// The Excel sheet of the tree-list export, written record by record in the BIFF format:
// BOF, one LABEL, RK or NUMBER record per cell, EOF (little-endian records of a 16-bit type,
// a 16-bit length and the data). Integers go in RK records, other numbers in NUMBER records,
// everything else in LABEL records with the text in the Chinese Windows code page (GBK).
#include "platform/GridExport.h"

#include <QByteArray>
#include <QString>

namespace BiffSheet {

// The sheet: with captions, the titles fill row 0 and the rows follow. The footer of the
// table is not written. False with the reason in *error when the sheet cannot hold the table
// (more than 65536 rows or 256 columns).
bool build(const ExportTable& table, bool withCaptions, QByteArray* out, QString* error);

// Builds the sheet and writes it whole or not at all.
bool write(const QString& path, const ExportTable& table, bool withCaptions, QString* error);

} // namespace BiffSheet
