#pragma once
// Appending little-endian integers to a byte array, for the binary file formats we write.
#include <QByteArray>
#include <QtEndian>

namespace LittleEndian {

inline void put8(QByteArray& out, quint8 v) { out.append(char(v)); }

inline void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace LittleEndian
