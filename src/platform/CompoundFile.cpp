/*
 * Converts between a byte stream and the sectors of a compound file. build() settles the sector
 * numbers before it writes a byte, because the header quotes sectors that come much later, and
 * then appends everything in sector order. StreamReader::open() loads the allocation table, looks
 * the stream up in the directory and keeps either its sector list or, for a small stream, its
 * bytes. read() works from that state, so it needs a successful open() first.
 */
#include "platform/CompoundFile.h"

#include "platform/LittleEndian.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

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
    // An entry comes to 128 bytes, so the four that build() appends fill one sector. Cutting the
    // name to 31 characters leaves room for a terminating zero in the 64-byte field, and the
    // stored length counts that zero in bytes: "Workbook" gives (8 + 1) * 2 = 18.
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
    // The allocation table also describes its own sectors and the extension sectors, so it grows
    // until it covers them too. With dirSector 126 one sector is enough (126 + 1 + 1 = 128
    // entries); with 127 it would need 129, so a second is added.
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
    // The header has room for the first 109 table sectors. These entries end it at exactly 512
    // bytes, so the data appended next is sector 0; any further table sectors are listed in the
    // extension sectors at the end.
    for (int i = 0; i < HeaderFatEntries; ++i)
        put32(out, i < fatSectors ? quint32(firstFat + i) : FreeSect);

    // the stream itself, or the mini stream with the stream in 64-byte pieces
    out.append(stream);
    // Pads in two steps, first to a whole number of mini sectors, then to a whole sector. A
    // 100-byte stream takes two mini sectors, so 28 zeros bring it to 128 and 384 more to 512; for
    // a large stream the first step adds nothing.
    const qint64 dataBytes = mini ? qint64(miniSectors) * MiniSectorSize : size;
    out.append(QByteArray(int(dataBytes - size), '\0'));
    out.append(QByteArray(int(qint64(dataSectors) * SectorSize - dataBytes), '\0'));

    if (miniFatSectors) {
        // The largest small stream, 4095 bytes, takes 64 mini sectors, which fits the 128 entries
        // of this one sector; unused entries stay free.
        QList<quint32> miniFat(EntriesPerSector, FreeSect);
        chain(miniFat, 0, miniSectors);
        for (quint32 v : miniFat)
            put32(out, v);
    }

    // Start 0 has two meanings: mini sector 0 inside the mini stream, or file sector 0. The root
    // entry locates the mini stream itself, and its child 1 is the index of the stream's entry,
    // appended right after it.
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

namespace {
quint16 u16at(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32at(const char* p) { return qFromLittleEndian<quint32>(p); }
constexpr int DirEntrySize = 128;
constexpr quint8 StreamEntry = 2;
constexpr quint8 RootEntry = 5;
} // namespace

// Sector n begins at (n + 1) * m_sectorSize, because the header takes up one whole sector whatever
// that size is. The caller's buffer must hold m_sectorSize bytes.
bool StreamReader::readSector(quint32 sector, char* out)
{
    if (sector >= m_sectorCount || !m_file.seek((qint64(sector) + 1) * m_sectorSize))
        return false;
    const qint64 n = m_file.read(out, m_sectorSize);
    if (n < 0)
        return false;
    // the last sector of a file may be cut short
    std::memset(out + n, 0, size_t(m_sectorSize - n));
    return true;
}

bool StreamReader::chainOf(quint32 first, qint64 least, qint64 limit, std::vector<quint32>* out) const
{
    out->clear();
    // Follows the table until the end mark or the limit, so links that run in a circle cannot keep
    // it going. The free, table and extension marks are larger than m_sectorCount can be and are
    // refused like any number outside the file.
    for (quint32 s = first; s != EndOfChain && qint64(out->size()) < limit;) {
        if (s >= m_sectorCount || s >= m_fat.size() || out->size() >= m_sectorCount)
            return false;
        out->push_back(s);
        s = m_fat[s];
    }
    return qint64(out->size()) >= least;
}

bool StreamReader::open(const QString& path, const QStringList& names)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    char header[512];
    if (m_file.read(header, sizeof header) != sizeof header
        || QByteArray(header, 8) != QByteArray::fromHex("D0CF11E0A1B11AE1") || u16at(header + 0x1C) != 0xFFFE)
        return false;
    const quint16 major = u16at(header + 0x1A);
    const quint16 shift = u16at(header + 0x1E);
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || u16at(header + 0x20) != 6)
        return false;
    m_sectorSize = 1 << shift;
    const qint64 fileSize = m_file.size();
    // Counts a partial last sector as one, matching readSector(), which fills the rest with zeros:
    // 1300 bytes with 512-byte sectors give 3 - 1 = 2. The cap keeps real sector numbers below the
    // special marks.
    m_sectorCount = quint32(std::min<qint64>((fileSize + m_sectorSize - 1) / m_sectorSize - 1, 0x7FFFFFFF));
    if (fileSize <= m_sectorSize)
        return false;
    const quint32 fatSectors = u32at(header + 0x2C);
    const quint32 firstDir = u32at(header + 0x30);
    const quint32 cutoff = u32at(header + 0x38);
    const quint32 firstMiniFat = u32at(header + 0x3C);
    const quint32 miniFatSectors = u32at(header + 0x40);
    quint32 difat = u32at(header + 0x44);
    const quint32 difatSectors = u32at(header + 0x48);
    if (cutoff != MiniStreamCutoff || fatSectors == 0 || fatSectors > m_sectorCount || difatSectors > m_sectorCount || miniFatSectors > m_sectorCount)
        return false;

    // the allocation table, from the sectors the header and the extension sectors list
    const int perSector = m_sectorSize / 4;
    std::vector<quint32> fatAt;
    for (int i = 0; i < HeaderFatEntries && fatAt.size() < fatSectors; ++i)
        fatAt.push_back(u32at(header + 0x4C + 4 * i));
    QByteArray buffer(m_sectorSize, '\0');
    // Entered only when the header's 109 entries were not enough; the last entry of each extension
    // sector leads to the next.
    for (quint32 d = 0; fatAt.size() < fatSectors; ++d) {
        if (d >= difatSectors || !readSector(difat, buffer.data()))
            return false;
        for (int i = 0; i < perSector - 1 && fatAt.size() < fatSectors; ++i)
            fatAt.push_back(u32at(buffer.constData() + 4 * i));
        difat = u32at(buffer.constData() + 4 * (perSector - 1));
    }
    m_fat.clear();
    m_fat.reserve(size_t(std::min<qint64>(qint64(fatSectors) * perSector, m_sectorCount)));
    for (quint32 s : fatAt) {
        if (!readSector(s, buffer.data()))
            return false;
        for (int i = 0; i < perSector && m_fat.size() < m_sectorCount; ++i)
            m_fat.push_back(u32at(buffer.constData() + 4 * i));
    }

    // the directory, one sector at a time: the root (the mini stream) and the stream asked for
    std::vector<quint32> dir;
    if (!chainOf(firstDir, 1, m_sectorCount, &dir))
        return false;
    quint32 miniStart = EndOfChain, found = EndOfChain;
    qint64 miniSize = 0, size = 0;
    // The best match so far as an index into names, with names.size() meaning none. Only names
    // before it are still compared, so a preferred one replaces the find, while a second stream of
    // the same name does not.
    int rank = int(names.size());
    for (size_t d = 0; d < dir.size(); ++d) {
        if (!readSector(dir[d], buffer.data()))
            return false;
        // Goes through the entries in stored order without following sibling or child links, so a
        // stream is found at whatever depth it lies.
        for (int e = 0; e < m_sectorSize / DirEntrySize; ++e) {
            const char* entry = buffer.constData() + e * DirEntrySize;
            const quint8 type = quint8(entry[0x42]);
            const quint32 start = u32at(entry + 0x74);
            // version 3 files may leave garbage in the high half of the size
            const qint64 bytes = major == 3 ? qint64(u32at(entry + 0x78)) : qFromLittleEndian<qint64>(entry + 0x78);
            if (d == 0 && e == 0) {
                if (type != RootEntry)
                    return false;
                miniStart = start;
                miniSize = bytes;
                continue;
            }
            // The stored length counts bytes including the terminating zero: 18 gives 8
            // characters. A length of 0 would give -1, which the clamp turns into 0 and the next
            // test skips.
            const int chars = std::clamp(int(u16at(entry + 0x40)) / 2 - 1, 0, 31);
            if (type != StreamEntry || chars == 0)
                continue;
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(entry), chars);
            for (int i = 0; i < rank; ++i)
                if (name.compare(names[i], Qt::CaseInsensitive) == 0) {
                    rank = i;
                    found = start;
                    size = bytes;
                }
        }
    }
    if (rank == names.size() || size < 0 || size > fileSize)
        return false;
    m_size = size;
    if (size >= MiniStreamCutoff) {
        // a large stream: its sectors in order
        const qint64 sectors = (size + m_sectorSize - 1) / m_sectorSize;
        // Passing the same number as least and limit means that a chain ending early fails and
        // surplus sectors are ignored.
        return chainOf(found, sectors, sectors, &m_sectors);
    }
    // a small stream lives in 64-byte pieces of the mini stream, itself a chain of sectors
    std::vector<quint32> miniFatChain, miniChain;
    if (miniSize < 0 || miniSize > fileSize || !chainOf(firstMiniFat, 1, miniFatSectors, &miniFatChain)
        || !chainOf(miniStart, (miniSize + m_sectorSize - 1) / m_sectorSize, m_sectorCount, &miniChain))
        return false;
    std::vector<quint32> miniFat;
    for (quint32 s : miniFatChain) {
        if (!readSector(s, buffer.data()))
            return false;
        for (int i = 0; i < perSector; ++i)
            miniFat.push_back(u32at(buffer.constData() + 4 * i));
    }
    m_small.clear();
    // The size ends this loop; meeting the end mark earlier fails, as that number lies beyond the
    // mini table. Both sector sizes are multiples of 64, so a piece never straddles two sectors:
    // with 512-byte sectors, mini sector 9 starts at 576, offset 64 in the mini stream's second
    // sector.
    for (quint32 m = found; m_small.size() < size;) {
        const qint64 at = qint64(m) * MiniSectorSize;
        if (m >= miniFat.size() || at + MiniSectorSize > miniSize || !readSector(miniChain[size_t(at / m_sectorSize)], buffer.data()))
            return false;
        m_small.append(buffer.constData() + at % m_sectorSize, MiniSectorSize);
        m = miniFat[m];
    }
    m_small.truncate(size);
    return true;
}

bool StreamReader::read(qint64 pos, char* out, qint64 len)
{
    if (pos < 0 || len < 0 || pos + len > m_size)
        return false;
    // open() fills m_sectors only for a large stream, so an empty list means that the bytes are in
    // m_small.
    if (m_sectors.empty()) {
        std::memcpy(out, m_small.constData() + pos, size_t(len));
        return true;
    }
    while (len > 0) {
        const quint32 sector = m_sectors[size_t(pos / m_sectorSize)];
        if (sector != m_cached) {
            m_sector.resize(m_sectorSize);
            if (!readSector(sector, m_sector.data()))
                return false;
            m_cached = sector;
        }
        // Takes what the current sector still holds, then goes on in the next. With 512-byte
        // sectors, 100 bytes at 1000 come as 24 from offset 488 of the stream's second sector and
        // 76 from the start of its third.
        const qint64 at = pos % m_sectorSize;
        const qint64 n = std::min(len, m_sectorSize - at);
        std::memcpy(out, m_sector.constData() + at, size_t(n));
        out += n;
        pos += n;
        len -= n;
    }
    return true;
}

} // namespace CompoundFile
