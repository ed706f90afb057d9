#include "platform/SheetReader.h"

#include "platform/CompoundFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <QtEndian>
#include <freexl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cstring>

using namespace SheetReader;

namespace {

// Why a workbook is refused.
enum class Refusal {
    None, NotWorkbook, ContentTypes, PartTooLarge, TooDeep, TooManyRows, TooManyColumns, TooManyCells, TooManyStrings, Empty
};

QString refusalMessage(Refusal refusal, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (refusal) {
    case Refusal::ContentTypes:
        return QStringLiteral("文件“%1”的内容不是Excel工作表（可能是其他程序的文件改了扩展名），没有导入任何数据！").arg(file);
    case Refusal::PartTooLarge:
        return QStringLiteral("文件“%1”中的工作表数据解压后超过%2MB，不能导入，没有导入任何数据！")
            .arg(file).arg(MaxPartBytes / (1024 * 1024));
    case Refusal::TooDeep:
        return QStringLiteral("文件“%1”中的XML元素嵌套超过%2层，不是有效的Excel工作表，没有导入任何数据！").arg(file).arg(MaxXmlDepth);
    case Refusal::TooManyRows:
        return QStringLiteral("文件“%1”的工作表超过%2行，不能导入，请分成几个文件导入。没有导入任何数据！").arg(file).arg(MaxRows);
    case Refusal::TooManyColumns:
        return QStringLiteral("文件“%1”的工作表第一行超过%2列，不能导入，没有导入任何数据！").arg(file).arg(MaxColumns);
    case Refusal::TooManyCells:
        return QStringLiteral("文件“%1”的工作表共超过%2个单元格，不能导入，请分成几个文件导入。没有导入任何数据！").arg(file).arg(MaxCells);
    case Refusal::TooManyStrings:
        return QStringLiteral("文件“%1”中的文字超过%2条，不能导入，请分成几个文件导入。没有导入任何数据！").arg(file).arg(MaxStrings);
    case Refusal::Empty:
        return QStringLiteral("文件“%1”的第一个工作表是空的，没有导入任何数据！").arg(file);
    default:
        return QStringLiteral("文件“%1”不是有效的Excel工作簿（.xls 或 .xlsx），或者文件已经损坏，没有导入任何数据！").arg(file);
    }
}

// Numbers as a person would type them: no exponent, and the shortest digits that give the same
// number back (0.1 not 0.10000000000000001, 12345678.901 not 12345678.9010000005).
QString numberText(double v)
{
    const QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// The table as the cells arrive, row by row: the first row's values become the titles, later
// rows keep only the values under a title, and empty cells and rows cost nothing.
class Grid
{
public:
    // The value of the cell at row and column (from 0); rows come in ascending order.
    bool add(int row, int column, const QString& value)
    {
        if (row < m_row)
            return refuse(Refusal::NotWorkbook);
        if (row != m_row) {
            if (!endRow())
                return false;
            m_row = row;
        }
        if (value.isEmpty())
            return true;
        if (row > 0 && column >= m_table.titles.size())
            return true;
        if (column >= MaxColumns)
            return refuse(Refusal::TooManyColumns);
        if (++m_values > MaxCells)
            return refuse(Refusal::TooManyCells);
        while (m_cells.size() <= column)
            m_cells << QString();
        m_cells[column] = value;
        return true;
    }

    bool finish(SheetTable* table)
    {
        if (!endRow())
            return false;
        if (m_table.titles.isEmpty())
            return refuse(Refusal::Empty);
        *table = m_table;
        return true;
    }

    bool refuse(Refusal why)
    {
        refusal = why;
        return false;
    }

    Refusal refusal = Refusal::None;

private:
    bool endRow()
    {
        if (m_row == 0) {
            for (QString& t : m_cells)
                t = t.trimmed();
            while (!m_cells.isEmpty() && m_cells.last().isEmpty())
                m_cells.removeLast();
            m_table.titles = m_cells;
        } else if (!m_cells.join(QString()).trimmed().isEmpty()) {
            if (m_table.rows.size() + 2 > MaxRows)
                return refuse(Refusal::TooManyRows);
            m_table.rows << m_cells;
        }
        m_cells.clear();
        return true;
    }

    int m_row = -1;
    QStringList m_cells;
    SheetTable m_table;
    qint64 m_values = 0;
};

// FreeXL reserves a cell for every position of each sheet's range as its DIMENSIONS record
// claims it (last row × last column, every sheet of the workbook at once) while it opens the
// file. The claims are added up here first, through our own compound-file code, and a workbook
// claiming more than the limits is refused before FreeXL sees it.
Refusal checkXlsRanges(const QString& path)
{
    constexpr quint16 RecDimensions = 0x0200;
    CompoundFile::StreamReader stream;
    if (!stream.open(path, {QStringLiteral("Workbook"), QStringLiteral("Book")}))
        return Refusal::NotWorkbook;
    qint64 cells = 0;
    char head[4];
    for (qint64 at = 0; at + 4 <= stream.size(); ) {
        if (!stream.read(at, head, 4))
            return Refusal::NotWorkbook;
        const quint16 type = qFromLittleEndian<quint16>(head);
        const quint16 length = qFromLittleEndian<quint16>(head + 2);
        at += 4;
        if (type == RecDimensions && length >= 10) {
            // BIFF8: first and last row + 1 in 32 bits, then the columns in 16; BIFF5: all in 16
            char d[14] = {};
            if (!stream.read(at, d, std::min<qint64>(length, 14)))
                return Refusal::NotWorkbook;
            const bool biff8 = length >= 14;
            const qint64 rows = biff8 ? qFromLittleEndian<quint32>(d + 4) : qFromLittleEndian<quint16>(d + 2);
            const qint64 columns = qFromLittleEndian<quint16>(d + (biff8 ? 10 : 6));
            if (rows > MaxRows)
                return Refusal::TooManyRows;
            if (columns > MaxColumns)
                return Refusal::TooManyColumns;
            cells += rows * columns;
            if (cells > MaxCells)
                return Refusal::TooManyCells;
        }
        at += length;
    }
    return Refusal::None;
}

Refusal readXls(const QString& path, Grid& grid)
{
    if (const Refusal claimed = checkXlsRanges(path); claimed != Refusal::None)
        return claimed;
    const QByteArray file = QFile::encodeName(path);
    const void* handle = nullptr;
    unsigned int rows = 0;
    unsigned short cols = 0;
    unsigned int sheets = 0;
    // FreeXL may answer OK without a handle for a file it gave up on
    if (freexl_open(file.constData(), &handle) != FREEXL_OK || !handle) {
        if (handle)
            freexl_close(handle);
        return Refusal::NotWorkbook;
    }
    Refusal result = Refusal::None;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0
        || freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        result = Refusal::NotWorkbook;
    else if (qint64(rows) * cols > MaxCells)
        result = Refusal::TooManyCells;
    for (unsigned int r = 0; result == Refusal::None && r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
                result = Refusal::NotWorkbook;
                break;
            }
            QString value;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                value = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                value = numberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                value = QString::fromUtf8(cell.value.text_value);
                break;
            default:
                break;
            }
            if (!grid.add(int(r), c, value)) {
                result = grid.refusal;
                break;
            }
        }
    }
    freexl_close(handle);
    return result;
}

// One XML part of the zip as a stream: refused when its declared size passes MaxPartBytes (the
// zip library stops at the declared size; what it gives is counted all the same), or when it
// runs on for MaxRunBytes without markup (a text or gap the XML reader would hold whole).
class PartStream : public QIODevice
{
public:
    static constexpr qint64 MaxRunBytes = 1024 * 1024;

    explicit PartStream(QuaZip& zip) : m_file(&zip) {}

    // Opens the part; false when it is missing (refusal None), too large or unreadable.
    bool openPart(const QString& name)
    {
        if (!m_file.getZip()->setCurrentFile(name, QuaZip::csInsensitive))
            return false;
        QuaZipFileInfo64 info;
        if (!m_file.getZip()->getCurrentFileInfo(&info))
            return fail(Refusal::NotWorkbook);
        if (qint64(info.uncompressedSize) > MaxPartBytes)
            return fail(Refusal::PartTooLarge);
        if (!m_file.open(QIODevice::ReadOnly))
            return fail(Refusal::NotWorkbook);
        return open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // After the XML reader stopped: reads what is left and checks the part's checksum.
    Refusal finish()
    {
        char rest[16384];
        while (m_refusal == Refusal::None && read(rest, sizeof rest) > 0) {
        }
        m_file.close();
        if (m_refusal == Refusal::None && m_file.getZipError() != UNZ_OK)
            m_refusal = Refusal::NotWorkbook;
        close();
        return m_refusal;
    }

    Refusal refusal() const { return m_refusal; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (m_refusal != Refusal::None)
            return -1;
        const qint64 n = m_file.read(data, max);
        if (n < 0)
            return fail(Refusal::NotWorkbook), -1;
        m_total += n;
        if (m_total > MaxPartBytes)
            return fail(Refusal::PartTooLarge), -1;
        // the run of bytes since the last '<' or '>'
        const char* lt = static_cast<const char*>(memrchr(data, '<', size_t(n)));
        const char* gt = static_cast<const char*>(memrchr(data, '>', size_t(n)));
        const char* last = std::max(lt, gt);
        m_run = last ? n - (last - data) - 1 : m_run + n;
        if (m_run > MaxRunBytes)
            return fail(Refusal::NotWorkbook), -1;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool fail(Refusal why)
    {
        m_refusal = why;
        return false;
    }

    QuaZipFile m_file;
    Refusal m_refusal = Refusal::None;
    qint64 m_total = 0;
    qint64 m_run = 0;
};

// The XML reader of one part, the elements open at once counted: a part nested deeper than
// MaxXmlDepth is refused before the reader's stack of open elements grows with it.
class PartXml
{
public:
    explicit PartXml(QIODevice* part) : x(part) {}

    QXmlStreamReader::TokenType next()
    {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::StartElement && ++m_depth > MaxXmlDepth) {
            tooDeep = true;
            x.raiseError();
            return QXmlStreamReader::Invalid;
        }
        if (token == QXmlStreamReader::EndElement)
            --m_depth;
        return token;
    }
    // The text of the element just started, up to its end (an element inside it is an error).
    QString elementText()
    {
        --m_depth;
        return x.readElementText();
    }

    QXmlStreamReader x;
    bool tooDeep = false;

private:
    int m_depth = 0;
};

// Column number of a cell reference such as "AB12" (A = 0); past the last column when the
// letters go on too long.
int columnOf(const QString& ref)
{
    int col = 0;
    int letters = 0;
    for (QChar ch : ref) {
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z'))
            break;
        if (++letters > 3)
            return 1 << 20;
        col = col * 26 + (ch.unicode() - 'A' + 1);
    }
    return letters ? col - 1 : -1;
}

// Text of an <si> or <is> element: its <t> parts, without the phonetic runs.
QString richText(PartXml& xml)
{
    QXmlStreamReader& x = xml.x;
    // nested elements are counted: the one that ends at depth 0 is the <si> or <is> itself
    QString text;
    int depth = 0;
    int phonetic = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.next();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (x.name() == QLatin1String("t") && phonetic == 0) {
                text += xml.elementText();
                continue;
            }
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth-- == 0)
                break;
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    return text;
}

// Reads a part with `handle` called at every start element; false stops. A missing part is
// `missing`; a damaged or oversized one its refusal.
Refusal readPart(QuaZip& zip, const QString& name, Refusal missing,
                 const std::function<bool(PartXml&)>& handle)
{
    PartStream part(zip);
    if (!part.openPart(name))
        return part.refusal() == Refusal::None ? missing : part.refusal();
    PartXml xml(&part);
    bool stopped = false;
    while (!xml.x.atEnd() && !stopped)
        if (xml.next() == QXmlStreamReader::StartElement)
            stopped = !handle(xml);
    if (part.refusal() != Refusal::None)
        return part.refusal();
    if (xml.tooDeep)
        return Refusal::TooDeep;
    if (xml.x.hasError())
        return Refusal::NotWorkbook;
    return stopped ? Refusal::None : part.finish();
}

const QStringList kWorkbookTypes{
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"),
    QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml"),
    QStringLiteral("application/vnd.ms-excel.template.macroEnabled.main+xml"),
};
const QString kWorksheetType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");

Refusal readXlsx(const QString& path, Grid& grid)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return Refusal::NotWorkbook;

    // what the package says its parts are
    QHash<QString, QString> defaults;
    QHash<QString, QString> overrides;
    Refusal r = readPart(zip, QStringLiteral("[Content_Types].xml"), Refusal::NotWorkbook, [&](PartXml& xml) {
        QXmlStreamReader& x = xml.x;
        const QXmlStreamAttributes a = x.attributes();
        if (x.name() == QLatin1String("Default"))
            defaults.insert(a.value(QStringLiteral("Extension")).toString().toLower(), a.value(QStringLiteral("ContentType")).toString());
        else if (x.name() == QLatin1String("Override"))
            overrides.insert(a.value(QStringLiteral("PartName")).toString().toLower(), a.value(QStringLiteral("ContentType")).toString());
        return true;
    });
    if (r != Refusal::None)
        return r;
    const auto typeOf = [&](const QString& part) {
        const QString name = QLatin1Char('/') + part.toLower();
        return overrides.contains(name) ? overrides.value(name) : defaults.value(name.section(QLatin1Char('.'), -1));
    };
    const QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (!zip.setCurrentFile(workbookPart, QuaZip::csInsensitive))
        return Refusal::NotWorkbook;
    if (!kWorkbookTypes.contains(typeOf(workbookPart)))
        return Refusal::ContentTypes;

    // the first sheet of the workbook and the part it lives in
    QString relId;
    r = readPart(zip, workbookPart, Refusal::NotWorkbook, [&](PartXml& xml) {
        QXmlStreamReader& x = xml.x;
        if (x.name() != QLatin1String("sheet"))
            return true;
        for (const QXmlStreamAttribute& a : x.attributes())
            if (a.name() == QLatin1String("id"))
                relId = a.value().toString();
        return relId.isEmpty();
    });
    if (r != Refusal::None)
        return r;
    if (relId.isEmpty())
        return Refusal::NotWorkbook;
    QString sheetPart;
    r = readPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), Refusal::NotWorkbook, [&](PartXml& xml) {
        QXmlStreamReader& x = xml.x;
        if (x.name() == QLatin1String("Relationship") && x.attributes().value(QStringLiteral("Id")) == relId)
            sheetPart = x.attributes().value(QStringLiteral("Target")).toString();
        return sheetPart.isEmpty();
    });
    if (r != Refusal::None)
        return r;
    if (sheetPart.isEmpty())
        return Refusal::NotWorkbook;
    sheetPart = sheetPart.startsWith(QLatin1Char('/')) ? sheetPart.mid(1) : QStringLiteral("xl/") + sheetPart;
    if (!zip.setCurrentFile(sheetPart, QuaZip::csInsensitive))
        return Refusal::NotWorkbook;
    if (typeOf(sheetPart) != kWorksheetType)
        return Refusal::ContentTypes;

    QStringList shared;
    // every string of the workbook is kept, as a cell of the first sheet may use any of them
    r = readPart(zip, QStringLiteral("xl/sharedStrings.xml"), Refusal::None, [&](PartXml& xml) {
        QXmlStreamReader& x = xml.x;
        if (x.name() != QLatin1String("si"))
            return true;
        if (shared.size() >= MaxStrings)
            return grid.refuse(Refusal::TooManyStrings);
        shared << richText(xml);
        return true;
    });
    if (grid.refusal != Refusal::None)
        return grid.refusal;
    if (r != Refusal::None)
        return r;

    int row = -1;
    int nextColumn = 0;
    r = readPart(zip, sheetPart, Refusal::NotWorkbook, [&](PartXml& xml) {
        QXmlStreamReader& x = xml.x;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const int n = x.attributes().value(QLatin1String("r")).toInt(&ok);
            const int index = ok && n > 0 ? n - 1 : row + 1;
            if (index <= row || index > 1048575)
                return grid.refuse(Refusal::NotWorkbook);
            row = index;
            nextColumn = 0;
            return true;
        }
        if (x.name() != QLatin1String("c") || row < 0)
            return true;
        const QXmlStreamAttributes attributes = x.attributes();
        const QString type = attributes.value(QLatin1String("t")).toString();
        int col = columnOf(attributes.value(QLatin1String("r")).toString());
        if (col < 0)
            col = nextColumn;
        if (col > 16383)
            return grid.refuse(Refusal::NotWorkbook);
        nextColumn = col + 1;
        QString value;
        while (xml.next() != QXmlStreamReader::Invalid && !(x.isEndElement() && x.name() == QLatin1String("c"))) {
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("v")) {
                const QString v = xml.elementText();
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int i = v.toInt(&ok);
                    if (!ok || i < 0 || i >= shared.size())
                        return grid.refuse(Refusal::NotWorkbook);
                    value = shared[i];
                } else if (type.isEmpty() || type == QLatin1String("n")) {
                    bool ok = false;
                    const double d = v.toDouble(&ok);
                    value = ok ? numberText(d) : v;
                } else {
                    value = v;
                }
            } else if (x.name() == QLatin1String("is")) {
                value = richText(xml);
            }
        }
        return grid.add(row, col, value);
    });
    return grid.refusal != Refusal::None ? grid.refusal : r;
}
} // namespace

bool SheetReader::readFirstSheet(const QString& path, SheetTable* table, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray head = f.read(8);
    f.close();
    Grid grid;
    Refusal refusal = Refusal::NotWorkbook;
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        refusal = readXls(path, grid);
    else if (head.startsWith("PK\x03\x04"))
        refusal = readXlsx(path, grid);
    if (refusal == Refusal::None && !grid.finish(table))
        refusal = grid.refusal;
    if (refusal != Refusal::None) {
        *error = refusalMessage(refusal, path);
        return false;
    }
    return true;
}
