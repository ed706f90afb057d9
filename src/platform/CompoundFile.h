#pragma once
// A compound file (the container of .xls workbooks). build() writes one holding one stream:
// 512-byte sectors, the allocation table with its extension sectors for large streams, and the
// mini stream for streams under 4096 bytes, as spreadsheet programs expect of a stream that
// small. StreamReader reads one stream of such a file a piece at a time.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

namespace CompoundFile {

// The file bytes with `stream` stored under `name` (at most 31 characters) below the root.
QByteArray build(const QString& name, const QByteArray& stream);

// One stream of a compound file, read where it is asked for: the header, the allocation
// tables and the directory are checked against the file's size, so a damaged or hostile file
// is refused before anything its size does not hold is reserved. Besides the allocation table
// (4 bytes per sector of the file) it holds one sector at a time.
class StreamReader
{
public:
    // Opens the first stream of `names` (compared without case) the file has; false when the
    // file is no compound file we can read or holds none of them.
    bool open(const QString& path, const QStringList& names);
    qint64 size() const { return m_size; }
    // `len` bytes of the stream at `pos`; false when they pass its end or cannot be read.
    bool read(qint64 pos, char* out, qint64 len);

private:
    bool readSector(quint32 sector, char* out);
    // The sectors of the chain from `first`, at most `limit` of them; false for a chain that
    // leaves the file, loops, or ends before `least` sectors.
    bool chainOf(quint32 first, qint64 least, qint64 limit, std::vector<quint32>* out) const;

    QFile m_file;
    int m_sectorSize = 512;
    quint32 m_sectorCount = 0;          // sectors the file holds after its header
    std::vector<quint32> m_fat;         // the allocation table
    std::vector<quint32> m_sectors;     // the stream's sectors, in order (a large stream)
    QByteArray m_small;                 // the whole stream, when it lives in the mini stream
    qint64 m_size = 0;
    quint32 m_cached = 0xFFFFFFFF;      // the sector in m_sector
    QByteArray m_sector;
};

} // namespace CompoundFile
