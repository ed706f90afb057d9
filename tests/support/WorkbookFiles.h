#pragma once
// Small Excel workbooks written by the tests themselves: an .xls (a compound file holding a
// BIFF8 workbook stream of one sheet or more, text cells through the shared-string table) and an .xlsx
// (the zip of XML parts, which a test may change part by part). Every cell is text, as in
// sheets typed by hand.
#include "platform/CompoundFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <zlib.h>

namespace workbook {

namespace detail {
inline void u16(QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
inline void u32(QByteArray& b, quint32 v) { u16(b, quint16(v & 0xffff)); u16(b, quint16(v >> 16)); }
inline void record(QByteArray& b, quint16 type, const QByteArray& data)
{
    u16(b, type);
    u16(b, quint16(data.size()));
    b.append(data);
}
inline QByteArray bof(quint16 kind)
{
    QByteArray d;
    u16(d, 0x0600); u16(d, kind); u16(d, 0x0DBB); u16(d, 0x07CC); u32(d, 0); u32(d, 0x06);
    return d;
}
inline QByteArray biffStream(const QList<QList<QStringList>>& sheets)
{
    QStringList strings;
    QByteArray sst;
    for (const QList<QStringList>& grid : sheets)
        for (const QStringList& row : grid)
            for (const QString& s : row)
                if (!s.isEmpty() && !strings.contains(s))
                    strings << s;
    u32(sst, quint32(strings.size() * 2));
    u32(sst, quint32(strings.size()));
    for (const QString& s : strings) {
        u16(sst, quint16(s.size()));
        sst.append(char(1));
        for (QChar c : s)
            u16(sst, c.unicode());
    }
    // globals: BOF, CODEPAGE, a BOUNDSHEET per sheet (offset patched), SST, EOF
    QByteArray g;
    record(g, 0x0809, bof(0x0005));
    QByteArray cp; u16(cp, 1200);
    record(g, 0x0042, cp);
    QList<int> sheetOffsetAt;
    for (int i = 0; i < sheets.size(); ++i) {
        sheetOffsetAt << g.size() + 4;
        QByteArray bs; u32(bs, 0); bs.append(char(0)).append(char(0)).append(char(6)).append(char(0)).append("Sheet" + QByteArray::number(i + 1));
        record(g, 0x0085, bs);
    }
    record(g, 0x00FC, sst);
    record(g, 0x000A, {});
    for (int i = 0; i < sheets.size(); ++i) {
        const QList<QStringList>& grid = sheets[i];
        const quint32 sheetAt = quint32(g.size());
        qToLittleEndian(sheetAt, g.data() + sheetOffsetAt[i]);
        int cols = 0;
        for (const QStringList& row : grid)
            cols = qMax(cols, int(row.size()));
        record(g, 0x0809, bof(0x0010));
        QByteArray dim; u32(dim, 0); u32(dim, quint32(grid.size())); u16(dim, 0); u16(dim, quint16(cols)); u16(dim, 0);
        record(g, 0x0200, dim);
        for (int r = 0; r < grid.size(); ++r)
            for (int c = 0; c < grid[r].size(); ++c) {
                if (grid[r][c].isEmpty())
                    continue;
                QByteArray cell; u16(cell, quint16(r)); u16(cell, quint16(c)); u16(cell, 0);
                u32(cell, quint32(strings.indexOf(grid[r][c])));
                record(g, 0x00FD, cell);
            }
        record(g, 0x000A, {});
    }
    return g;
}
} // namespace detail

// The .xls bytes: the stream in a compound file, one sheet per grid.
inline QByteArray xlsSheets(const QList<QList<QStringList>>& sheets)
{
    return CompoundFile::build(QStringLiteral("Workbook"), detail::biffStream(sheets));
}
inline QByteArray xls(const QList<QStringList>& grid)
{
    return xlsSheets({grid});
}

inline QString xmlText(QString s)
{
    return s.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
}

// A worksheet part around the XML of its rows.
inline QByteArray sheetXml(const QString& rows)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                          "<sheetData>%1</sheetData></worksheet>").arg(rows).toUtf8();
}

// One part of a zip: its bytes, or (with inflatedSize set) raw deflate data stored as it is
// with that size declared.
struct Part
{
    QString name;
    QByteArray data;
    qint64 inflatedSize = -1;
};

inline bool writeZip(const QString& path, const QList<Part>& parts)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Part& p : parts) {
        QuaZipFile f(&zip);
        QuaZipNewInfo info(p.name);
        const bool raw = p.inflatedSize >= 0;
        if (raw)
            info.uncompressedSize = ulong(p.inflatedSize);
        if (!f.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION, raw))
            return false;
        f.write(p.data);
        f.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

// Raw deflate data that inflates to `copies` times `unit`, made without holding what it inflates
// to: one compressed run of copies, repeated.
inline QByteArray deflateRepeated(const QByteArray& unit, qint64 copies)
{
    const qint64 perRun = qMax<qint64>(1, (1 << 20) / unit.size());
    const QByteArray run = unit.repeated(int(qMin(perRun, copies)));
    const auto compress = [](const QByteArray& in, int flush) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        QByteArray out(int(deflateBound(&z, uLong(in.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.truncate(int(z.total_out));
        deflateEnd(&z);
        return out;
    };
    // a full flush ends each run on a byte boundary with nothing referring back past it
    const QByteArray packed = compress(run, Z_FULL_FLUSH);
    QByteArray out;
    qint64 left = copies;
    while (left >= perRun) {
        out += packed;
        left -= perRun;
    }
    if (left > 0)
        out += compress(unit.repeated(int(left)), Z_FULL_FLUSH);
    return out + compress(QByteArray(), Z_FINISH);
}

// The parts of an .xlsx: titles as shared strings, values as inline strings.
inline QList<Part> xlsxParts(const QList<QStringList>& grid)
{
    QStringList shared;
    QString rows;
    for (int r = 0; r < grid.size(); ++r) {
        rows += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < grid[r].size(); ++c) {
            const QString ref = QString(QChar('A' + c)) + QString::number(r + 1);
            if (r == 0) {
                rows += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(shared.size());
                shared << grid[r][c];
            } else if (!grid[r][c].isEmpty()) {
                rows += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, xmlText(grid[r][c]));
            }
        }
        rows += QStringLiteral("</row>");
    }
    QString sst = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    for (const QString& s : shared)
        sst += QStringLiteral("<si><t>%1</t></si>").arg(xmlText(s));
    sst += QStringLiteral("</sst>");
    return {
        {QStringLiteral("[Content_Types].xml"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>").toUtf8()},
        {QStringLiteral("xl/workbook.xml"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                        "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>").toUtf8()},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                        "Target=\"worksheets/sheet1.xml\"/></Relationships>").toUtf8()},
        {QStringLiteral("xl/sharedStrings.xml"), sst.toUtf8()},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(rows)},
    };
}

inline bool writeXlsx(const QString& path, const QList<QStringList>& grid)
{
    return writeZip(path, xlsxParts(grid));
}

} // namespace workbook
