#include "platform/CompoundFile.h"

#include "platform/LittleEndian.h"

#include <QList>

namespace CompoundFile {

namespace {

using namespace LittleEndian;

constexpr int SectorSize = 512;
constexpr int MiniSectorSize = 64;
constexpr int MiniStreamCutoff = 4096;
constexpr int EntriesPerSector = SectorSize / 4;
constexpr int HeaderFatEntries = 109;

constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

int sectorsFor(qint64 bytes, int size)
{
    return int((bytes + size - 1) / size);
}

// Links `count` sectors from `first` into one chain of the table.
void chain(QList<quint32>& table, int first, int count)
{
    for (int i = 0; i < count; ++i)
        table[first + i] = i + 1 < count ? quint32(first + i + 1) : EndOfChain;
}

QByteArray entry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e;
    for (QChar c : name.left(31))
        put16(e, c.unicode());
    e.append(QByteArray(64 - e.size(), '\0'));
    put16(e, quint16(name.isEmpty() ? 0 : (qMin(int(name.size()), 31) + 1) * 2));
    e.append(char(type));
    e.append(char(name.isEmpty() ? 0 : 1)); // black in the (one-node) red-black tree
    put32(e, NoStream);                     // left sibling
    put32(e, NoStream);                     // right sibling
    put32(e, child);
    e.append(QByteArray(16 + 4 + 8 + 8, '\0')); // class id, state bits, creation and change times
    put32(e, start);
    put32(e, size);
    put32(e, 0);                            // high half of the size
    return e;
}

} // namespace

QByteArray build(const QString& name, const QByteArray& stream)
{
    const qint64 size = stream.size();
    const bool mini = size < MiniStreamCutoff;
    const int miniSectors = mini ? sectorsFor(size, MiniSectorSize) : 0;
    // Sectors in file order: the stream (or the mini stream holding it), the mini allocation
    // table, the directory, the allocation table, its extension sectors.
    const int dataSectors = mini ? sectorsFor(qint64(miniSectors) * MiniSectorSize, SectorSize) : sectorsFor(size, SectorSize);
    const int miniFatSectors = miniSectors > 0 ? 1 : 0; // fewer than 64 mini sectors: one sector holds them
    const int dirSector = dataSectors + miniFatSectors;
    int fatSectors = 1;
    int difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors > HeaderFatEntries
                           ? sectorsFor(fatSectors - HeaderFatEntries, EntriesPerSector - 1)
                           : 0;
        if (qint64(fatSectors) * EntriesPerSector >= dirSector + 1 + fatSectors + difatSectors)
            break;
        ++fatSectors;
    }
    const int firstFat = dirSector + 1;
    const int firstDifat = firstFat + fatSectors;

    QList<quint32> fat(fatSectors * EntriesPerSector, FreeSect);
    chain(fat, 0, dataSectors);
    chain(fat, dataSectors, miniFatSectors);
    chain(fat, dirSector, 1);
    for (int i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = FatSect;
    for (int i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = DifSect;

    QByteArray out;
    out.reserve((firstDifat + difatSectors + 1) * SectorSize);
    out.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    out.append(QByteArray(16, '\0'));
    put16(out, 0x003E);    // minor version
    put16(out, 0x0003);    // major version 3: 512-byte sectors
    put16(out, 0xFFFE);    // little-endian
    put16(out, 9);         // sector size 2^9
    put16(out, 6);         // mini sector size 2^6
    out.append(QByteArray(6, '\0'));
    put32(out, 0);         // directory sectors (always 0 in version 3)
    put32(out, quint32(fatSectors));
    put32(out, quint32(dirSector));
    put32(out, 0);         // transaction signature
    put32(out, MiniStreamCutoff);
    put32(out, miniFatSectors ? quint32(dataSectors) : EndOfChain);
    put32(out, quint32(miniFatSectors));
    put32(out, difatSectors ? quint32(firstDifat) : EndOfChain);
    put32(out, quint32(difatSectors));
    for (int i = 0; i < HeaderFatEntries; ++i)
        put32(out, i < fatSectors ? quint32(firstFat + i) : FreeSect);

    // the stream itself, or the mini stream with the stream in 64-byte pieces
    out.append(stream);
    const qint64 dataBytes = mini ? qint64(miniSectors) * MiniSectorSize : size;
    out.append(QByteArray(int(dataBytes - size), '\0'));
    out.append(QByteArray(int(qint64(dataSectors) * SectorSize - dataBytes), '\0'));

    if (miniFatSectors) {
        QList<quint32> miniFat(EntriesPerSector, FreeSect);
        chain(miniFat, 0, miniSectors);
        for (quint32 v : miniFat)
            put32(out, v);
    }

    const quint32 streamStart = (mini ? miniSectors : dataSectors) > 0 ? 0 : EndOfChain;
    out.append(entry(QStringLiteral("Root Entry"), 5, 1, mini && miniSectors ? 0 : EndOfChain,
                     quint32(mini ? miniSectors * MiniSectorSize : 0)));
    out.append(entry(name, 2, NoStream, streamStart, quint32(size)));
    out.append(entry(QString(), 0, NoStream, 0, 0));
    out.append(entry(QString(), 0, NoStream, 0, 0));

    for (quint32 v : fat)
        put32(out, v);

    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < EntriesPerSector - 1; ++i) {
            const int fatIndex = HeaderFatEntries + d * (EntriesPerSector - 1) + i;
            put32(out, fatIndex < fatSectors ? quint32(firstFat + fatIndex) : FreeSect);
        }
        put32(out, d + 1 < difatSectors ? quint32(firstDifat + d + 1) : EndOfChain);
    }
    return out;
}

} // namespace CompoundFile
