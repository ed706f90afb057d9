#pragma once
// A compound file (the container of .xls workbooks) holding one stream: 512-byte sectors, the
// allocation table with its extension sectors for large streams, and the mini stream for
// streams under 4096 bytes, as spreadsheet programs expect of a stream that small.
#include <QByteArray>
#include <QString>

namespace CompoundFile {

// The file bytes with `stream` stored under `name` (at most 31 characters) below the root.
QByteArray build(const QString& name, const QByteArray& stream);

} // namespace CompoundFile
