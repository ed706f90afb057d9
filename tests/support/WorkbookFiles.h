#pragma once
// Small Excel workbooks written by the tests themselves: an .xls (a compound file holding a
// BIFF8 workbook stream of one sheet, text cells through the shared-string table) and an .xlsx
// (the zip of XML parts). Every cell is text, as in sheets typed by hand.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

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
inline QByteArray biffStream(const QList<QStringList>& grid)
{
    QStringList strings;
    QByteArray sst;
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
    // globals: BOF, CODEPAGE, BOUNDSHEET (offset patched), SST, padding, EOF
    QByteArray g;
    record(g, 0x0809, bof(0x0005));
    QByteArray cp; u16(cp, 1200);
    record(g, 0x0042, cp);
    const int sheetOffsetAt = g.size() + 4;
    QByteArray bs; u32(bs, 0); bs.append(char(0)).append(char(0)).append(char(6)).append(char(0)).append("Sheet1");
    record(g, 0x0085, bs);
    record(g, 0x00FC, sst);
    // a stream under 4096 bytes would go to the mini stream, which this writer does not make
    if (g.size() < 4200)
        record(g, 0x1111, QByteArray(4200 - g.size(), '\0'));
    record(g, 0x000A, {});
    const quint32 sheetAt = quint32(g.size());
    qToLittleEndian(sheetAt, g.data() + sheetOffsetAt);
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
    return g;
}
} // namespace detail

// The .xls bytes: compound-file header, one FAT sector, one directory sector, the stream.
inline QByteArray xls(const QList<QStringList>& grid)
{
    using namespace detail;
    const QByteArray stream = biffStream(grid);
    const int sectors = int((stream.size() + 511) / 512);
    QByteArray h;
    h.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.append(QByteArray(16, '\0'));
    u16(h, 0x003E); u16(h, 0x0003); u16(h, 0xFFFE); u16(h, 9); u16(h, 6);
    h.append(QByteArray(6, '\0'));
    u32(h, 0); u32(h, 1); u32(h, 1); u32(h, 0); u32(h, 0x1000); u32(h, 0xFFFFFFFE); u32(h, 0); u32(h, 0xFFFFFFFE); u32(h, 0);
    u32(h, 0);                                 // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        u32(h, 0xFFFFFFFF);
    QByteArray fat;
    u32(fat, 0xFFFFFFFD);                      // sector 0: the FAT itself
    u32(fat, 0xFFFFFFFE);                      // sector 1: the directory
    for (int i = 0; i < sectors; ++i)
        u32(fat, i + 1 < sectors ? quint32(i + 3) : 0xFFFFFFFE);
    while (fat.size() < 512)
        u32(fat, 0xFFFFFFFF);
    const auto entry = [](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar c : name)
            u16(e, c.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        u16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.append(char(type)).append(char(1));
        u32(e, 0xFFFFFFFF); u32(e, 0xFFFFFFFF); u32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        u32(e, start); u32(e, size); u32(e, 0);
        return e;
    };
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0)
                     + entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, quint32(stream.size()))
                     + entry(QString(), 0, 0xFFFFFFFF, 0, 0) + entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    QByteArray body = stream;
    body.append(QByteArray(sectors * 512 - stream.size(), '\0'));
    return h + fat + dir + body;
}

inline QString xmlText(QString s)
{
    return s.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
}

// The .xlsx file: titles as shared strings, values as inline strings.
inline bool writeXlsx(const QString& path, const QList<QStringList>& grid)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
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
    const QList<QPair<QString, QString>> parts{
        {QStringLiteral("[Content_Types].xml"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>")},
        {QStringLiteral("xl/workbook.xml"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                        "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                        "Target=\"worksheets/sheet1.xml\"/></Relationships>")},
        {QStringLiteral("xl/sharedStrings.xml"), sst},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                        "<sheetData>%1</sheetData></worksheet>").arg(rows)},
    };
    for (const auto& [name, text] : parts) {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return false;
        f.write(text.toUtf8());
        f.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

} // namespace workbook
