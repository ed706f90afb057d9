#include "platform/SheetReader.h"

#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <freexl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {
const QString kNotWorkbook = QStringLiteral("文件不是有效的Excel工作簿（.xls 或 .xlsx），或者文件已经损坏，没有导入任何数据！");

// Numbers as a person would type them: no exponent, and the shortest digits that give the same
// number back (0.1 not 0.10000000000000001, 12345678.901 not 12345678.9010000005).
QString numberText(double v)
{
    const QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Titles from the first row, values below; every row as wide as the titles.
void finish(QList<QStringList> grid, SheetTable* table)
{
    while (!grid.isEmpty() && grid.last().join(QString()).trimmed().isEmpty())
        grid.removeLast();
    table->titles = grid.isEmpty() ? QStringList() : grid.takeFirst();
    while (!table->titles.isEmpty() && table->titles.last().trimmed().isEmpty())
        table->titles.removeLast();
    for (QString& t : table->titles)
        t = t.trimmed();
    table->rows.clear();
    for (QStringList& row : grid) {
        if (row.join(QString()).trimmed().isEmpty())
            continue;
        while (row.size() < table->titles.size())
            row << QString();
        row = row.mid(0, table->titles.size());
        table->rows << row;
    }
}

bool readXls(const QString& path, QList<QStringList>* grid)
{
    const void* handle = nullptr;
    // FreeXL may answer OK without a handle for a file it gave up on
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK || !handle) {
        if (handle)
            freexl_close(handle);
        return false;
    }
    bool ok = false;
    unsigned int sheets = 0;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) == FREEXL_OK && sheets > 0
        && freexl_select_active_worksheet(handle, 0) == FREEXL_OK
        && freexl_worksheet_dimensions(handle, &rows, &cols) == FREEXL_OK) {
        ok = true;
        for (unsigned int r = 0; ok && r < rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; ok && c < cols; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
                    ok = false;
                    break;
                }
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    row << QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    row << numberText(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    row << QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    row << QString();
                }
            }
            *grid << row;
        }
    }
    freexl_close(handle);
    return ok;
}

bool readPart(QuaZip& zip, const QString& name, QByteArray* out)
{
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive))
        return false;
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    f.close();
    return f.getZipError() == UNZ_OK;
}

// Column number of a cell reference such as "AB12" (A = 0).
int columnOf(const QString& ref)
{
    int col = 0;
    int letters = 0;
    for (QChar ch : ref) {
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z'))
            break;
        col = col * 26 + (ch.unicode() - 'A' + 1);
        ++letters;
    }
    return letters ? col - 1 : -1;
}

// Text of an <si> or <is> element: its <t> parts, without the phonetic runs.
QString richText(QXmlStreamReader& x)
{
    const QString end = x.name().toString();
    QString text;
    int phonetic = 0;
    while (x.readNext() != QXmlStreamReader::Invalid) {
        if (x.isStartElement() && x.name() == QLatin1String("rPh"))
            ++phonetic;
        else if (x.isEndElement() && x.name() == QLatin1String("rPh"))
            --phonetic;
        else if (x.isStartElement() && x.name() == QLatin1String("t") && phonetic == 0)
            text += x.readElementText();
        else if (x.isEndElement() && x.name() == end)
            break;
    }
    return text;
}

bool readXlsx(const QString& path, QList<QStringList>* grid)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    QByteArray workbook;
    if (!readPart(zip, QStringLiteral("xl/workbook.xml"), &workbook))
        return false;
    // the first sheet of the workbook and the part it lives in
    QString relId;
    {
        QXmlStreamReader x(workbook);
        while (!x.atEnd() && relId.isEmpty())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        relId = a.value().toString();
        if (x.hasError() || relId.isEmpty())
            return false;
    }
    QString sheetPart;
    {
        QByteArray rels;
        if (!readPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels))
            return false;
        QXmlStreamReader x(rels);
        while (!x.atEnd() && sheetPart.isEmpty())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")
                && x.attributes().value(QStringLiteral("Id")) == relId)
                sheetPart = x.attributes().value(QStringLiteral("Target")).toString();
        if (sheetPart.isEmpty())
            return false;
        sheetPart = sheetPart.startsWith(QLatin1Char('/')) ? sheetPart.mid(1) : QStringLiteral("xl/") + sheetPart;
    }
    QStringList shared;
    {
        QByteArray strings;
        if (readPart(zip, QStringLiteral("xl/sharedStrings.xml"), &strings)) {
            QXmlStreamReader x(strings);
            while (!x.atEnd())
                if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
                    shared << richText(x);
            if (x.hasError())
                return false;
        }
    }
    QByteArray sheet;
    if (!readPart(zip, sheetPart, &sheet))
        return false;
    QXmlStreamReader x(sheet);
    QStringList* row = nullptr;
    int nextColumn = 0;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = x.attributes().value(QStringLiteral("r")).toInt(&ok);
            const int index = ok && r > 0 ? r - 1 : int(grid->size());
            if (index < grid->size() || index > 1048575)
                return false;
            while (grid->size() <= index)
                *grid << QStringList();
            row = &(*grid)[index];
            nextColumn = 0;
        } else if (x.name() == QLatin1String("c") && row) {
            const QString type = x.attributes().value(QStringLiteral("t")).toString();
            int col = columnOf(x.attributes().value(QStringLiteral("r")).toString());
            if (col < 0)
                col = nextColumn;
            if (col > 16383)
                return false;
            nextColumn = col + 1;
            QString value;
            while (x.readNext() != QXmlStreamReader::Invalid && !(x.isEndElement() && x.name() == QLatin1String("c"))) {
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("v")) {
                    const QString v = x.readElementText();
                    if (type == QLatin1String("s")) {
                        bool ok = false;
                        const int i = v.toInt(&ok);
                        if (!ok || i < 0 || i >= shared.size())
                            return false;
                        value = shared[i];
                    } else if (type.isEmpty() || type == QLatin1String("n")) {
                        bool ok = false;
                        const double d = v.toDouble(&ok);
                        value = ok ? numberText(d) : v;
                    } else {
                        value = v;
                    }
                } else if (x.name() == QLatin1String("is")) {
                    value = richText(x);
                }
            }
            while (row->size() <= col)
                *row << QString();
            (*row)[col] = value;
        }
    }
    return !x.hasError();
}
} // namespace

bool SheetReader::readFirstSheet(const QString& path, SheetTable* table, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件 %1").arg(path);
        return false;
    }
    const QByteArray head = f.read(8);
    f.close();
    QList<QStringList> grid;
    bool ok = false;
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        ok = readXls(path, &grid);
    else if (head.startsWith("PK\x03\x04"))
        ok = readXlsx(path, &grid);
    if (!ok) {
        *error = kNotWorkbook;
        return false;
    }
    finish(grid, table);
    if (table->titles.isEmpty()) {
        *error = QStringLiteral("Excel表的第一个工作表是空的，没有导入任何数据！");
        return false;
    }
    return true;
}
