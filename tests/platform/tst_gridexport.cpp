// Grid exports: SYLK read back by a parser and by LibreOffice, HTML escaping, the Excel
// workbook of the tree lists read back by our import and by LibreOffice, the proposed file name
// and the replace step.
#include "platform/BiffSheet.h"
#include "platform/GridExport.h"
#include "platform/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

// A number type of another layer (like the data layer's Decimal), known here only by its
// registered conversion to text.
struct Amount
{
    // The number as text. The exports see it through the converter registered in initTestCase():
    // "1234.56" has to be written as a number, "n/a" as a text.
    QString text;
};
// Makes the type usable in a QVariant. It has to stand at file level, outside the unnamed
// namespace, and before the first fromValue() or test column that uses the type.
Q_DECLARE_METATYPE(Amount)
Q_DECLARE_METATYPE(ExportTable)

namespace {

// The table every format test exports: Chinese text, numbers, a digit code, separators,
// quotes, a line break and an empty cell.
ExportTable sampleTable()
{
    ExportTable t;
    t.titles = {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("重量"), QStringLiteral("件数")};
    // The codes are strings with leading zeros, which a writer that guesses numbers would lose.
    // The semicolon in the first row is the full-width Chinese one and plain text; the ones in the
    // second row are the separators of SYLK and have to be escaped. The last cell is an empty
    // variant, not an empty string.
    t.rows = {
        {QStringLiteral("0001"), QStringLiteral("冻带鱼段；特级"), 1234.5, 12},
        {QStringLiteral("0002"), QStringLiteral("虾仁; \"大\";号;"), -0.125, -3},
        {QStringLiteral("0003"), QStringLiteral("两行\n说明"), 12345678.901, QVariant()},
    };
    return t;
}

// The cells a spreadsheet should show for sampleTable(), row by row.
QList<QStringList> sampleCells()
{
    // Numbers stand here in the shortest form without grouping, and the empty variant becomes an
    // empty string. A change to sampleTable() has to be repeated here.
    return {
        {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("重量"), QStringLiteral("件数")},
        {QStringLiteral("0001"), QStringLiteral("冻带鱼段；特级"), QStringLiteral("1234.5"), QStringLiteral("12")},
        {QStringLiteral("0002"), QStringLiteral("虾仁; \"大\";号;"), QStringLiteral("-0.125"), QStringLiteral("-3")},
        {QStringLiteral("0003"), QStringLiteral("两行\n说明"), QStringLiteral("12345678.901"), QString()},
    };
}

// A small SYLK reader: C records with Y/X and K values (quoted text with doubled semicolons
// and ESC " :" line breaks, or a bare number); reports whether each cell was text.
struct SylkCell
{
    QString value;
    // Tells a quoted value from a bare one, so a code that was written as a number is noticed even
    // if its digits look right.
    bool text = false;
};

// Returns the cells by row and column, counted from 1 as in the file. The flag becomes true only
// if the closing E record is reached; on a malformed line the cells read so far come back with the
// flag still false.
QMap<QPair<int, int>, SylkCell> parseSylk(const QString& file, bool* ok)
{
    QMap<QPair<int, int>, SylkCell> cells;
    *ok = false;
    const QStringList lines = file.split(QStringLiteral("\r\n"));
    if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("ID;P")))
        return cells;
    bool ended = false;
    // Row and column live outside the loop because a record may leave out the one that has not
    // changed since the record before.
    int y = 0;
    int x = 0;
    for (const QString& line : lines.mid(1)) {
        if (line == QLatin1String("E")) {
            ended = true;
            break;
        }
        // Strict on purpose of the check: between the ID line and the E line only cell records are
        // accepted.
        if (!line.startsWith(QLatin1String("C;")))
            return cells;
        // Fields are split at single semicolons; ";;" belongs to the text.
        int i = 2;
        // Each round reads one field, a letter and its value, and leaves i behind the semicolon
        // that follows it. Counting starts at 2, behind "C;".
        while (i < line.size()) {
            const QChar kind = line[i];
            if (kind == QLatin1Char('K')) {
                SylkCell cell;
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    // The text runs to the quote that ends the line or stands before a single ';'.
                    int j = i + 2;
                    QString raw;
                    while (j < line.size()) {
                        // Quotes inside a text are not doubled, so a quote closes it only at the
                        // end of the line or before a single semicolon. In "虾仁;; "大";;号;;" the
                        // quote after 大 is followed by two semicolons and belongs to the text; the
                        // last one ends the line and closes it.
                        if (line[j] == QLatin1Char('"') && (j + 1 == line.size()
                                                            || (line[j + 1] == QLatin1Char(';') && (j + 2 == line.size() || line[j + 2] != QLatin1Char(';')))))
                            break;
                        if (line[j] == QLatin1Char(';')) {
                            // Of two semicolons the first is skipped here and the second is added
                            // below, so the pair gives one.
                            if (j + 1 < line.size() && line[j + 1] == QLatin1Char(';'))
                                ++j;
                            else
                                return cells; // a lone semicolon inside a text
                        }
                        raw += line[j++];
                    }
                    // Done after the text has been cut out. The escape stands for a line break,
                    // since a real one would end the record.
                    raw.replace(QStringLiteral("\x1b :"), QStringLiteral("\n"));
                    cell.value = raw;
                    cell.text = true;
                    // j is at the closing quote; two further is behind the semicolon that follows.
                    i = j + 2;
                } else {
                    int j = line.indexOf(QLatin1Char(';'), i);
                    if (j < 0)
                        j = line.size();
                    cell.value = line.mid(i + 1, j - i - 1);
                    i = j + 1;
                }
                cells.insert({y, x}, cell);
            } else {
                int j = line.indexOf(QLatin1Char(';'), i);
                if (j < 0)
                    j = line.size();
                const int n = line.mid(i + 1, j - i - 1).toInt();
                // Fields of other kinds are passed over without an error.
                if (kind == QLatin1Char('Y'))
                    y = n;
                else if (kind == QLatin1Char('X'))
                    x = n;
                i = j + 1;
            }
        }
    }
    *ok = ended;
    return cells;
}

// RFC 4180 reading of LibreOffice's CSV output.
QList<QStringList> parseCsv(const QString& text)
{
    // Goes through the text character by character with one flag, whether it is inside quotes.
    // Commas and line breaks count as separators only outside them, which the cell with the line
    // break in sampleTable() needs.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one; the second is skipped so that it
                // does not close the field.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // Takes in a last line without a line break. After a final line break both are empty and no
    // extra row is added.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

// The sheet LibreOffice reads from a file, through its CSV conversion; false with the reason
// when it cannot convert, and a skip when it is not installed.
bool officeCells(const QString& path, QList<QStringList>* rows, QString* why)
{
    // The caller cannot tell a missing program from a failed conversion by the result alone, so
    // the tests look for the program again before they choose between skipping and failing.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        *why = QStringLiteral("LibreOffice is not installed");
        return false;
    }
    // Holds both the profile and the converted file and is deleted on return, so the CSV is read
    // completely before that.
    QTemporaryDir dir;
    QProcess lo;
    lo.setProgram(office);
    // A profile of its own keeps the run apart from a LibreOffice the user may have open. In the
    // filter options 44 and 34 are the character codes of the comma and the double quote that
    // parseCsv() expects, and 76 selects UTF-8, as which the file is read below.
    lo.setArguments({QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                     dir.path(), path});
    lo.start();
    // Waits without a time limit, as a first start with a new profile can be slow. It also returns
    // false if the program did not start.
    if (!lo.waitForFinished(-1)) {
        *why = QStringLiteral("LibreOffice did not finish");
        return false;
    }
    QFile csv(dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
    // The missing output file is the sign of a failed conversion; the program's error output is
    // given as the reason.
    if (!csv.open(QIODevice::ReadOnly)) {
        *why = QString::fromLocal8Bit(lo.readAllStandardError());
        return false;
    }
    *rows = parseCsv(QString::fromUtf8(csv.readAll()));
    return true;
}

// The records of a BIFF stream in order: type and data.
QList<QPair<quint16, QByteArray>> biffRecords(const QByteArray& stream)
{
    // A record is a 16-bit type, a 16-bit size and that many bytes of data, so the next one starts
    // 4 + size further on. A rest too short for a header ends the loop.
    QList<QPair<quint16, QByteArray>> records;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        records.append({type, stream.mid(at + 4, size)});
        at += 4 + size;
    }
    return records;
}

// Reads little-endian at a byte offset, which need not be aligned. The offset is not checked
// against the length; the caller has to know the record's layout.
quint16 u16at(const QByteArray& data, int at) { return qFromLittleEndian<quint16>(data.constData() + at); }
quint32 u32at(const QByteArray& data, int at) { return qFromLittleEndian<quint32>(data.constData() + at); }

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The registration holds for the whole process, so once before the first test is enough.
        // Without it an Amount could not be turned into text.
        QMetaType::registerConverter<Amount, QString>([](const Amount& a) { return a.text; });
    }

    void proposedFileName_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        // Month and day are appended without leading zeros: 2024, 7 and 5 give 202475.
        QTest::newRow("one-digit month and day") << QStringLiteral("库存报警") << QDate(2024, 7, 5) << QStringLiteral("库存报警202475");
        QTest::newRow("two-digit day") << QStringLiteral("库存汇总表") << QDate(2013, 7, 15) << QStringLiteral("库存汇总表2013715");
        QTest::newRow("first of December") << QStringLiteral("杂费资料与定价") << QDate(2023, 12, 1) << QStringLiteral("杂费资料与定价2023121");
    }
    void proposedFileName()
    {
        QFETCH(QString, word);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(GridExport::proposedFileName(word, date), expected);
    }

    // Question and message are passed in as functions, so the test can collect the texts and give
    // the answers without a dialog.
    void replaceStep()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("库存报警202475.xls"));
        QStringList asked;
        QStringList told;
        bool answer = false;
        // Captures the answer by reference, so setting it to true further down changes what the
        // same function replies.
        const auto ask = [&](const QString& q) { asked << q; return answer; };
        const auto inform = [&](const QString& m) { told << m; };

        // No file yet: nothing is asked.
        QVERIFY(GridExport::prepareTarget(path, ask, inform));
        QVERIFY(asked.isEmpty());

        // An existing file and the answer No: the file stays as it was.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        QVERIFY(!GridExport::prepareTarget(path, ask, inform));
        QCOMPARE(asked.value(0), QDir::toNativeSeparators(path) + QStringLiteral("已经存在\n确认要替换吗？"));
        QVERIFY(QFile::exists(path));

        // Yes removes it.
        answer = true;
        // The old file is gone as soon as the step returns true, before the export has written a
        // new one.
        QVERIFY(GridExport::prepareTarget(path, ask, inform));
        QVERIFY(!QFile::exists(path));
        QVERIFY(told.isEmpty());

        // A name that cannot be removed (a folder) is reported and stops the export.
        const QString folder = dir.filePath(QStringLiteral("导出"));
        // A folder exists under the name but cannot be removed as a file, which gives the failure
        // without locking anything. The answer is still Yes, so the refusal comes from the
        // removal.
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(!GridExport::prepareTarget(folder, ask, inform));
        QCOMPARE(told, QStringList{QStringLiteral("不能对该文件操作！\n请检查该文件是否被其它程序打开或者是系统错误！")});
        QVERIFY(QFileInfo(folder).isDir());
    }

    void sylkReadsBack()
    {
        const QByteArray bytes = GridExport::toSylk(sampleTable());
        bool ok = false;
        const auto cells = parseSylk(QString::fromUtf8(bytes), &ok);
        QVERIFY2(ok, bytes.constData());
        const QList<QStringList> expected = sampleCells();
        for (int r = 0; r < expected.size(); ++r) {
            for (int c = 0; c < expected[r].size(); ++c) {
                const auto key = qMakePair(r + 1, c + 1);
                // An empty cell has no record at all, as opposed to a record with an empty text.
                if (expected[r][c].isEmpty()) {
                    QVERIFY(!cells.contains(key));
                    continue;
                }
                QCOMPARE(cells.value(key).value, expected[r][c]);
                // Codes and names stay texts; weights and counts are numbers.
                QCOMPARE(cells.value(key).text, r == 0 || c < 2);
            }
        }
    }

    void sylkOpensInLibreOffice()
    {
        QTemporaryDir dir;
        // The grid writes SYLK whatever the chosen name says.
        const QString path = dir.filePath(QStringLiteral("export.xls"));
        QString error;
        QVERIFY2(GridExport::writeSylk(path, sampleTable(), &error), qPrintable(error));
        QList<QStringList> rows;
        if (!officeCells(path, &rows, &error)) {
            // Only a missing program skips the test; with LibreOffice installed, a failed
            // conversion is a failure.
            if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
                QSKIP("LibreOffice is not installed");
            QFAIL(qPrintable(error));
        }
        QCOMPARE(rows, sampleCells());
    }

    void htmlEscapesCells()
    {
        ExportTable t;
        t.titles = {QStringLiteral("名称<b>"), QStringLiteral("金额")};
        t.rows = {{QStringLiteral("A&B <冷链> \"x\""), 12.5}};
        // Footers are texts that come already formatted: 12.50 keeps its zero, while the number
        // 12.5 in the row above is written in its shortest form and aligned to the right.
        t.footers = {QStringLiteral("合计"), QStringLiteral("12.50")};
        const QString html = QString::fromUtf8(GridExport::toHtml(t, QStringLiteral("库存<表>")));
        QVERIFY(html.contains(QStringLiteral("<th>名称&lt;b&gt;</th>")));
        QVERIFY(html.contains(QStringLiteral("<td>A&amp;B &lt;冷链&gt; &quot;x&quot;</td>")));
        QVERIFY(html.contains(QStringLiteral("<td align=\"right\">12.5</td>")));
        QVERIFY(html.contains(QStringLiteral("<title>库存&lt;表&gt;</title>")));
        QVERIFY(html.contains(QStringLiteral("<tfoot>\n<tr><td>合计</td><td>12.50</td></tr>")));
        QVERIFY(!html.contains(QStringLiteral("<b>")));
    }

    void textKeepsOneLinePerRow()
    {
        const QString text = QString::fromUtf8(GridExport::toText(sampleTable()));
        // The last line ends with a line break too, so the empty piece behind it is dropped; the
        // titles and three rows make four lines.
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        // The line break inside the cell turns into a space, and the empty last cell still leaves
        // its tab, so the number of columns stays the same.
        QCOMPARE(lines[3], QStringLiteral("0003\t两行 说明\t12345678.901\t"));
    }

    // The records of a list with three columns and two rows: captions in row 0, one cell record
    // per value, texts in the Unicode string table, an integer 5 as the RK value 22.
    void biffSheetRecords()
    {
        ExportTable t;
        t.titles = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("重量")};
        t.rows = {{QStringLiteral("0001"), 5, 12.5}, {QStringLiteral("冻虾"), -3, QVariant()}};
        QByteArray stream;
        QString error;
        QVERIFY(BiffSheet::buildStream(t, true, &stream, &error));
        const auto records = biffRecords(stream);
        QCOMPARE(records.first().first, quint16(0x0809));
        QCOMPARE(u16at(records.first().second, 2), quint16(0x0005)); // workbook globals
        const auto codepage = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.first == 0x0042; });
        QVERIFY(codepage != records.end());
        // 1200 is the code page number of UTF-16.
        QCOMPARE(u16at(codepage->second, 0), quint16(1200));

        // the shared strings as written
        QStringList strings;
        for (const auto& r : records) {
            // 0x00FC is the shared string table. Records that continue it are not read here, which
            // is enough for five short strings.
            if (r.first != 0x00FC)
                continue;
            // The first 8 bytes are two 32-bit counts. Each string then has a 16-bit length, a
            // flag byte and its characters; flag 1 means two bytes for each. 编码 therefore takes 3
            // + 2 * 2 = 7 bytes.
            for (int at = 8; at < r.second.size();) {
                const int n = u16at(r.second, at);
                QCOMPARE(int(quint8(r.second[at + 2])), 1);
                strings << QString(reinterpret_cast<const QChar*>(r.second.constData() + at + 3), n);
                at += 3 + 2 * n;
            }
        }
        // The strings are numbered in the order in which they first appear, row by row; numbers
        // and the empty cell add none.
        QCOMPARE(strings, (QStringList{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("重量"),
                                       QStringLiteral("0001"), QStringLiteral("冻虾")}));

        // the sheet: BOF, DIMENSIONS, WINDOW2, the nine cells, EOF
        const auto sheetAt = std::find_if(records.begin() + 1, records.end(), [](const auto& r) { return r.first == 0x0809; });
        QVERIFY(sheetAt != records.end());
        const QList<QPair<quint16, QByteArray>> sheet(sheetAt, records.end());
        QCOMPARE(sheet.size(), 3 + 9 + 1);
        QCOMPARE(sheet.last().first, quint16(0x000A));
        // The used range, little-endian: rows from 0 up to but not including 3 in 32 bits each,
        // columns likewise in 16 bits, then two reserved bytes.
        QCOMPARE(sheet[1].second.toHex(), QByteArray("000000000300000000000300" "0000"));
        // 0x00FD points to a shared string, 0x027E is a packed RK number, 0x0203 a full double and
        // 0x0201 a blank. So 5 and -3 are packed, 12.5 is stored as a double, and the empty cell
        // still has a record, unlike in SYLK.
        const QList<quint16> kinds{0x00FD, 0x00FD, 0x00FD, 0x00FD, 0x027E, 0x0203, 0x00FD, 0x027E, 0x0201};
        for (int i = 0; i < 9; ++i) {
            const auto& [type, data] = sheet[3 + i];
            QCOMPARE(type, kinds[i]);
            QCOMPARE(u16at(data, 0), quint16(i / 3)); // row
            QCOMPARE(u16at(data, 2), quint16(i % 3)); // column
        }
        // The value follows row, column and format index, two bytes each, hence offset 6. An RK
        // integer is shifted left by two bits with bit 1 set: 5 * 4 + 2 = 22.
        QCOMPARE(u32at(sheet[3 + 4].second, 6), quint32(22));
        // Read as signed: -3 * 4 + 2 = -10.
        QCOMPARE(qint32(u32at(sheet[3 + 7].second, 6)), -10);
        QCOMPARE(u32at(sheet[3 + 6].second, 6), quint32(4)); // 冻虾, the fifth string
        double weight = 0;
        // Copied out byte by byte, since the value does not have to lie at an address fit for a
        // double.
        std::memcpy(&weight, sheet[3 + 5].second.constData() + 6, sizeof weight);
        QCOMPARE(weight, 12.5);
    }

    // The workbook read back by our own import (FreeXL) and by LibreOffice: Chinese titles and
    // texts, characters outside the Chinese code page, texts longer than 255 bytes, numbers;
    // small (the mini stream), with long strings (continued records) and large (an allocation
    // table past its header's 109 sectors). A text past the cell's length ends with the mark.
    void biffWorkbookReadsBack_data()
    {
        QTest::addColumn<ExportTable>("table");
        QTest::addColumn<QList<QStringList>>("cells");

        ExportTable sample = sampleTable();
        QTest::newRow("small") << sample << sampleCells();

        const QString name320 = QString(320, QChar(0x51b7)); // 冷 × 320: 640 bytes in GBK
        // The fish and 𠀀 lie beyond the 16-bit range and take two UTF-16 units each, so a length
        // counted in characters instead of units would cut the text.
        const QString rare = QStringLiteral("鲑鱼🐟𠀀€ɑ");
        const QString huge = QString(20000, QChar(0x957f)) + QString(20000, QLatin1Char('x'));
        const QString mark = QString::fromUtf8(BiffSheet::TruncatedMark);
        ExportTable longTexts;
        longTexts.titles = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("数量")};
        // 2 to the power of 40 does not fit the 30 bits of a packed RK integer, so it must be
        // stored in another way without losing digits.
        longTexts.rows = {{QStringLiteral("0001"), name320, 5},
                          {QStringLiteral("0002"), rare, qint64(1) << 40},
                          {QStringLiteral("0003"), huge, -0.125},
                          {QStringLiteral("0004"), QVariant::fromValue(Amount{QStringLiteral("1234.56")}), 12345678.901}};
        // The mark counts towards the limit: the text is cut by the length of the mark, so the
        // result is exactly MaxCellChars long.
        const QString cut = huge.left(BiffSheet::MaxCellChars - mark.size()) + mark;
        QTest::newRow("long and rare texts")
            << longTexts
            << QList<QStringList>{{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("数量")},
                                  {QStringLiteral("0001"), name320, QStringLiteral("5")},
                                  {QStringLiteral("0002"), rare, QStringLiteral("1099511627776")},
                                  {QStringLiteral("0003"), cut, QStringLiteral("-0.125")},
                                  {QStringLiteral("0004"), QStringLiteral("1234.56"), QStringLiteral("12345678.901")}};

        ExportTable many;
        many.titles = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("重量"), QStringLiteral("件数")};
        QList<QStringList> manyCells{many.titles};
        // With the title row this stays below the 65536 rows of a sheet. The number in each code
        // and name makes every text different, so sharing equal strings cannot keep the file
        // small.
        for (int i = 0; i < 60000; ++i) {
            const QString code = QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'));
            const QString goods = QStringLiteral("冷冻带鱼段（特级，产地舟山）第%1号批次说明文字").arg(i).repeated(2);
            // Adding 0.5 gives each weight a fraction, which makes the expected text simply the
            // number followed by ".5".
            many.rows << QVariantList{code, goods, i + 0.5, i};
            manyCells << QStringList{code, goods, QString::number(i) + QStringLiteral(".5"), QString::number(i)};
        }
        QTest::newRow("many rows") << many << manyCells;
    }
    void biffWorkbookReadsBack()
    {
        QFETCH(ExportTable, table);
        QFETCH(QList<QStringList>, cells);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("钢材档案资料2024705.xls"));
        QString error;
        QVERIFY2(BiffSheet::write(path, table, true, &error), qPrintable(error));

        SheetTable read;
        QVERIFY2(SheetReader::readFirstSheet(path, &read, &error), qPrintable(error));
        QCOMPARE(read.titles, cells.first());
        // The reader hands out the first row as titles, so it returns one row less than the
        // expected cells.
        QCOMPARE(read.rows.size(), cells.size() - 1);
        for (int r = 1; r < cells.size(); ++r) {
            QStringList row = read.rows[r - 1];
            // The reader may return a row shorter when its last cells are empty, so it is filled
            // up before the comparison. Extra cells are not cut off and would fail.
            while (row.size() < cells[r].size())
                row << QString();
            QCOMPARE(row, cells[r]);
        }

        QList<QStringList> rows;
        // Comes after the check with our own import, so that one runs even where LibreOffice is
        // missing.
        if (!officeCells(path, &rows, &error)) {
            if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
                QSKIP("LibreOffice is not installed");
            QFAIL(qPrintable(error));
        }
        QCOMPARE(rows, cells);
    }

    void numbersOfOtherLayers()
    {
        ExportTable t;
        t.rows = {{QVariant::fromValue(Amount{QStringLiteral("1234.56")}), QVariant::fromValue(Amount{QStringLiteral("n/a")})}};
        const QString sylk = QString::fromUtf8(GridExport::toSylk(t));
        // Without titles the data begins in row 1. The text that reads as a number is written
        // bare, the other one in quotes.
        QVERIFY(sylk.contains(QStringLiteral("C;Y1;X1;K1234.56\r\n")));
        QVERIFY(sylk.contains(QStringLiteral("C;Y1;X2;K\"n/a\"\r\n")));

        QByteArray stream;
        QString error;
        QVERIFY(BiffSheet::buildStream(t, false, &stream, &error));
        const auto records = biffRecords(stream);
        // The first full number record must be the Amount, as "n/a" goes into the string table.
        const auto cell = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.first == 0x0203; });
        QVERIFY(cell != records.end());
        double value = 0;
        std::memcpy(&value, cell->second.constData() + 6, sizeof value);
        QCOMPARE(value, 1234.56);
    }

    void biffSheetLimits()
    {
        // A sheet holds at most 65536 rows.
        ExportTable tooMany;
        // One row more than fits, with the caption row switched off below, so the data alone goes
        // over the limit.
        tooMany.rows = QList<QVariantList>(65537, QVariantList{1});
        QByteArray bytes;
        QString error;
        // Such a table is refused with an error text instead of being cut short.
        QVERIFY(!BiffSheet::build(tooMany, false, &bytes, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
