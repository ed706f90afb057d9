#include "platform/BiffSheet.h"

#include <QStringEncoder>
#include <QtEndian>

#include <cstring>

namespace BiffSheet {

namespace {

constexpr quint16 RecBof = 0x0809;
constexpr quint16 RecLabel = 0x0204;
constexpr quint16 RecRk = 0x027E;
constexpr quint16 RecNumber = 0x0203;
constexpr quint16 RecEof = 0x000A;

constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
// A LABEL holds at most 255 bytes of text.
constexpr int MaxLabelBytes = 255;
// An RK record keeps an integer in 30 bits.
constexpr qint64 RkMin = -(qint64(1) << 29);
constexpr qint64 RkMax = (qint64(1) << 29) - 1;

void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    put16(out, type);
    put16(out, quint16(data.size()));
    out.append(data);
}

QByteArray cellHead(int row, int column)
{
    QByteArray d;
    put16(d, quint16(row));
    put16(d, quint16(column));
    put16(d, 0); // format index
    return d;
}

// The text in GBK, cut at a character boundary when it is longer than a LABEL can hold.
QByteArray labelBytes(const QString& text)
{
    QStringEncoder gbk("GBK");
    QByteArray bytes = gbk.encode(text);
    if (bytes.size() <= MaxLabelBytes)
        return bytes;
    bytes.clear();
    int i = 0;
    while (i < text.size()) {
        const int len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QStringEncoder one("GBK");
        const QByteArray ch = one.encode(text.mid(i, len));
        if (bytes.size() + ch.size() > MaxLabelBytes)
            break;
        bytes += ch;
        i += len;
    }
    return bytes;
}

void label(QByteArray& out, int row, int column, const QString& text)
{
    const QByteArray bytes = labelBytes(text);
    QByteArray d = cellHead(row, column);
    put16(d, quint16(bytes.size()));
    d.append(bytes);
    record(out, RecLabel, d);
}

void number(QByteArray& out, int row, int column, double value)
{
    QByteArray d = cellHead(row, column);
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(d, quint32(bits & 0xffffffffu));
    put32(d, quint32(bits >> 32));
    record(out, RecNumber, d);
}

void cell(QByteArray& out, int row, int column, const QVariant& value)
{
    switch (GridExport::cellKind(value)) {
    case GridExport::CellKind::Integer: {
        bool ok = false;
        const qint64 v = value.toLongLong(&ok);
        if (ok && v >= RkMin && v <= RkMax) {
            QByteArray d = cellHead(row, column);
            put32(d, quint32(v * 4 + 2));
            record(out, RecRk, d);
        } else {
            number(out, row, column, value.toDouble());
        }
        break;
    }
    case GridExport::CellKind::Number:
        number(out, row, column, value.typeId() >= QMetaType::User ? GridExport::cellText(value).toDouble()
                                                                   : value.toDouble());
        break;
    default:
        label(out, row, column, GridExport::cellText(value));
        break;
    }
}

} // namespace

bool build(const ExportTable& table, bool withCaptions, QByteArray* out, QString* error)
{
    const int rows = int(table.rows.size()) + (withCaptions ? 1 : 0);
    int columns = withCaptions ? int(table.titles.size()) : 0;
    for (const QVariantList& r : table.rows)
        columns = std::max(columns, int(r.size()));
    if (rows > MaxRows || columns > MaxColumns) {
        if (error)
            *error = QStringLiteral("数据超出Excel工作表的范围（最多%1行、%2列）").arg(MaxRows).arg(MaxColumns);
        return false;
    }

    QByteArray sheet;
    QByteArray bof;
    put16(bof, 0);      // version
    put16(bof, 0x0010); // worksheet
    put16(bof, 0);
    put16(bof, 0);
    record(sheet, RecBof, bof);

    int row = 0;
    if (withCaptions) {
        for (int c = 0; c < table.titles.size(); ++c)
            label(sheet, row, c, table.titles[c]);
        ++row;
    }
    for (const QVariantList& values : table.rows) {
        for (int c = 0; c < values.size(); ++c)
            cell(sheet, row, c, values[c]);
        ++row;
    }
    record(sheet, RecEof, {});
    *out = sheet;
    return true;
}

bool write(const QString& path, const ExportTable& table, bool withCaptions, QString* error)
{
    QByteArray bytes;
    if (!build(table, withCaptions, &bytes, error))
        return false;
    return GridExport::writeFile(path, bytes, error);
}

} // namespace BiffSheet
