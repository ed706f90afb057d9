#include "platform/BiffSheet.h"

#include "platform/CompoundFile.h"
#include "platform/LittleEndian.h"

#include <QHash>
#include <QtEndian>

#include <cstring>

namespace BiffSheet {

namespace {

using namespace LittleEndian;

constexpr quint16 RecBof = 0x0809;
constexpr quint16 RecEof = 0x000A;
constexpr quint16 RecCodepage = 0x0042;
constexpr quint16 RecWindow1 = 0x003D;
constexpr quint16 RecFont = 0x0031;
constexpr quint16 RecXf = 0x00E0;
constexpr quint16 RecStyle = 0x0293;
constexpr quint16 RecBoundSheet = 0x0085;
constexpr quint16 RecSst = 0x00FC;
constexpr quint16 RecContinue = 0x003C;
constexpr quint16 RecExtSst = 0x00FF;
constexpr quint16 RecDimensions = 0x0200;
constexpr quint16 RecWindow2 = 0x023E;
constexpr quint16 RecLabelSst = 0x00FD;
constexpr quint16 RecBlank = 0x0201;
constexpr quint16 RecRk = 0x027E;
constexpr quint16 RecNumber = 0x0203;

constexpr quint16 CodepageUtf16 = 1200;
// Records hold at most this many bytes of data; the string table goes on in CONTINUE records.
constexpr int MaxRecordData = 8224;
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
// The cell format: the first cell XF after the fifteen style XFs.
constexpr quint16 CellXf = 15;
// An RK record keeps an integer in 30 bits.
constexpr qint64 RkMin = -(qint64(1) << 29);
constexpr qint64 RkMax = (qint64(1) << 29) - 1;

void putUtf16(QByteArray& out, QStringView text)
{
    for (QChar c : text)
        put16(out, c.unicode());
}

void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    put16(out, type);
    put16(out, quint16(data.size()));
    out.append(data);
}

QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600);   // BIFF8
    put16(d, kind);
    put16(d, 0x0DBB);   // build
    put16(d, 0x07CC);   // year
    put32(d, 0);        // history flags
    put32(d, 0x0006);   // lowest version that can read the file: BIFF8
    return d;
}

QByteArray cellHead(int row, int column)
{
    QByteArray d;
    put16(d, quint16(row));
    put16(d, quint16(column));
    put16(d, CellXf);
    return d;
}

// The text as a cell keeps it: whole up to MaxCellChars, else cut (never inside a surrogate
// pair) and marked.
QString cellString(const QString& text)
{
    if (text.size() <= MaxCellChars)
        return text;
    const QString mark = QString::fromUtf8(TruncatedMark);
    qsizetype keep = MaxCellChars - mark.size();
    if (text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep) + mark;
}

// The shared strings in order of first use, each kept once.
struct StringTable
{
    QStringList strings;
    QHash<QString, quint32> index;
    quint32 uses = 0;

    quint32 add(const QString& s)
    {
        ++uses;
        const auto it = index.constFind(s);
        if (it != index.constEnd())
            return *it;
        const quint32 i = quint32(strings.size());
        index.insert(s, i);
        strings << s;
        return i;
    }
};

// SST and its CONTINUE records appended to the globals, and the EXTSST that indexes them.
// A string's header never splits; its characters may go on in the next record, which then
// starts with the option byte again.
void writeStrings(QByteArray& globals, const StringTable& table)
{
    const int count = int(table.strings.size());
    const int perBucket = qMax(8, (count + 127) / 128);
    QByteArray extsst;
    put16(extsst, quint16(perBucket));

    quint16 type = RecSst;
    QByteArray data;
    put32(data, table.uses);
    put32(data, quint32(count));
    const auto flush = [&] {
        record(globals, type, data);
        type = RecContinue;
        data.clear();
    };
    for (int i = 0; i < count; ++i) {
        const QString& s = table.strings[i];
        // a string spans at most two records (FreeXL, our own import, reads no further): one
        // that would reach into a third starts a record of its own
        const qsizetype bytes = 3 + 2 * s.size();
        if (data.size() + 3 + 2 > MaxRecordData || data.size() + bytes > 2 * MaxRecordData - 1)
            flush();
        if (i % perBucket == 0) {
            // where the string starts: in the stream, and from its record's header
            put32(extsst, quint32(globals.size() + 4 + data.size()));
            put16(extsst, quint16(4 + data.size()));
            put16(extsst, 0);
        }
        put16(data, quint16(s.size()));
        put8(data, 0x01); // UTF-16 characters
        qsizetype at = 0;
        while (at < s.size()) {
            qsizetype room = (MaxRecordData - data.size()) / 2;
            if (room == 0) {
                flush();
                put8(data, 0x01);
                room = (MaxRecordData - 1) / 2;
            }
            const qsizetype n = qMin(room, s.size() - at);
            putUtf16(data, QStringView(s).mid(at, n));
            at += n;
        }
    }
    flush();
    record(globals, RecExtSst, extsst);
}

void font(QByteArray& globals)
{
    static const QString name = QStringLiteral("宋体");
    QByteArray d;
    put16(d, 200);      // 10 points
    put16(d, 0);        // plain
    put16(d, 0x7FFF);   // automatic colour
    put16(d, 400);      // normal weight
    put16(d, 0);        // no super- or subscript
    put8(d, 0);         // no underline
    put8(d, 0);         // family
    put8(d, 134);       // Chinese character set
    put8(d, 0);
    put8(d, quint8(name.size()));
    put8(d, 0x01);
    putUtf16(d, name);
    record(globals, RecFont, d);
}

void xf(QByteArray& globals, bool style)
{
    QByteArray d;
    put16(d, 0);                          // font
    put16(d, 0);                          // number format: General
    put16(d, style ? 0xFFF5 : 0x0001);    // locked; a style XF has no parent
    put8(d, 0x20);                        // aligned at the bottom
    put8(d, 0);
    put8(d, 0);
    put8(d, style ? 0xF4 : 0x00);         // which attributes a style leaves to the cell
    put32(d, 0);                          // no borders
    put32(d, 0);
    put16(d, 0x20C0);                     // automatic pattern colours
    record(globals, RecXf, d);
}

void number(QByteArray& sheet, int row, int column, double value)
{
    QByteArray d = cellHead(row, column);
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(d, quint32(bits & 0xffffffffu));
    put32(d, quint32(bits >> 32));
    record(sheet, RecNumber, d);
}

void text(QByteArray& sheet, StringTable& strings, int row, int column, const QString& value)
{
    if (value.isEmpty()) {
        record(sheet, RecBlank, cellHead(row, column));
        return;
    }
    QByteArray d = cellHead(row, column);
    put32(d, strings.add(cellString(value)));
    record(sheet, RecLabelSst, d);
}

void cell(QByteArray& sheet, StringTable& strings, int row, int column, const QVariant& value)
{
    switch (GridExport::cellKind(value)) {
    case GridExport::CellKind::Integer: {
        bool ok = false;
        const qint64 v = value.toLongLong(&ok);
        if (ok && v >= RkMin && v <= RkMax) {
            QByteArray d = cellHead(row, column);
            put32(d, quint32(v * 4 + 2));
            record(sheet, RecRk, d);
        } else {
            number(sheet, row, column, value.toDouble());
        }
        break;
    }
    case GridExport::CellKind::Number:
        number(sheet, row, column, value.typeId() >= QMetaType::User ? GridExport::cellText(value).toDouble()
                                                                    : value.toDouble());
        break;
    default:
        text(sheet, strings, row, column, GridExport::cellText(value));
        break;
    }
}

} // namespace

bool buildStream(const ExportTable& table, bool withCaptions, QByteArray* out, QString* error)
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

    // the sheet first: its cells fill the string table
    StringTable strings;
    QByteArray sheet;
    record(sheet, RecBof, bof(0x0010));
    QByteArray dim;
    put32(dim, 0);
    put32(dim, quint32(columns ? rows : 0));
    put16(dim, 0);
    put16(dim, quint16(rows ? columns : 0));
    put16(dim, 0);
    record(sheet, RecDimensions, dim);
    QByteArray window2;
    put16(window2, 0x06B6);  // grid lines, headers, zeros, selected sheet
    put16(window2, 0);       // top row
    put16(window2, 0);       // left column
    put32(window2, 0x40);    // automatic grid colour
    put16(window2, 0);
    put16(window2, 0);
    put32(window2, 0);
    record(sheet, RecWindow2, window2);
    int row = 0;
    if (withCaptions) {
        for (int c = 0; c < table.titles.size(); ++c)
            text(sheet, strings, row, c, table.titles[c]);
        ++row;
    }
    for (const QVariantList& values : table.rows) {
        for (int c = 0; c < values.size(); ++c)
            cell(sheet, strings, row, c, values[c]);
        ++row;
    }
    record(sheet, RecEof, {});

    QByteArray globals;
    record(globals, RecBof, bof(0x0005));
    QByteArray codepage;
    put16(codepage, CodepageUtf16);
    record(globals, RecCodepage, codepage);
    QByteArray window1;
    put16(window1, 0);
    put16(window1, 0);
    put16(window1, 0x4000);
    put16(window1, 0x2000);
    put16(window1, 0x0038);  // scroll bars and sheet tabs shown
    put16(window1, 0);       // active sheet
    put16(window1, 0);       // first tab shown
    put16(window1, 1);       // sheets selected
    put16(window1, 0x0258);  // tab bar width
    record(globals, RecWindow1, window1);
    for (int i = 0; i < 4; ++i)
        font(globals);
    for (int i = 0; i < 15; ++i)
        xf(globals, true);
    xf(globals, false);
    QByteArray style;
    put16(style, 0x8000);    // built-in style on XF 0
    put8(style, 0);          // Normal
    put8(style, 0xFF);
    record(globals, RecStyle, style);
    const int sheetOffsetAt = int(globals.size()) + 4;
    QByteArray boundSheet;
    put32(boundSheet, 0);    // the sheet's offset, set below
    put8(boundSheet, 0);     // visible
    put8(boundSheet, 0);     // worksheet
    const QString sheetName = QStringLiteral("Sheet1");
    put8(boundSheet, quint8(sheetName.size()));
    put8(boundSheet, 0x01);
    putUtf16(boundSheet, sheetName);
    record(globals, RecBoundSheet, boundSheet);
    writeStrings(globals, strings);
    record(globals, RecEof, {});
    qToLittleEndian(quint32(globals.size()), globals.data() + sheetOffsetAt);

    *out = globals + sheet;
    return true;
}

bool build(const ExportTable& table, bool withCaptions, QByteArray* out, QString* error)
{
    QByteArray stream;
    if (!buildStream(table, withCaptions, &stream, error))
        return false;
    *out = CompoundFile::build(QStringLiteral("Workbook"), stream);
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
