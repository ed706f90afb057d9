// The workbook reader of the Excel import against hostile files: parts that inflate far beyond
// their size, rows reaching column XFD, more rows or strings than a sheet holds, damaged zips,
// parts of the wrong type, an .xls claiming the largest range. Each is refused with a message naming the
// file and without a large allocation (the bench times them); sparse but sound sheets still read.
#include "platform/BiffSheet.h"
#include "platform/SheetReader.h"
#include "support/PeakMemory.h"
#include "support/WorkbookFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rows first to last, each with the cell given ({r} stands for the row number).
QString rowsXml(int first, int last, const QString& cell)
{
    QString xml;
    for (int r = first; r <= last; ++r)
        xml += QStringLiteral("<row r=\"%1\">%2</row>").arg(r).arg(QString(cell).replace(QStringLiteral("{r}"), QString::number(r)));
    return xml;
}

using workbook::Part;

// A sound workbook with one part replaced.
QList<Part> withPart(const QString& name, const Part& part)
{
    QList<Part> parts = workbook::xlsxParts({{QStringLiteral("编号"), QStringLiteral("名称")}, {QStringLiteral("1"), QStringLiteral("冻虾")}});
    for (Part& p : parts)
        if (p.name == name)
            p = part;
    return parts;
}

const QString kSheet = QStringLiteral("xl/worksheets/sheet1.xml");
const QString kTypes = QStringLiteral("[Content_Types].xml");

QByteArray contentTypes(const char* workbookType, const char* sheetType)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"%1\"/>"
                          "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"%2\"/></Types>")
        .arg(QLatin1String(workbookType), QLatin1String(sheetType))
        .toUtf8();
}

} // namespace

class TestSheetReader : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString zipFile(const QString& name, const QList<Part>& parts)
    {
        const QString path = dir.filePath(name);
        if (!workbook::writeZip(path, parts))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QString bytesFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void hostileWorkbooksAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("maxMb");

        const QByteArray head = workbook::sheetXml(QStringLiteral("@")).split('@').first();
        // 1 GiB of rows, declared as such: refused from the zip's directory
        const QByteArray row = "<row><c t=\"inlineStr\"><is><t>冷库冷库冷库冷库冷库</t></is></c></row>";
        const qint64 gib = qint64(1) << 30;
        QTest::newRow("sheet inflating to 1 GiB")
            << zipFile(QStringLiteral("bomb.xlsx"), withPart(kSheet, {kSheet, workbook::deflateRepeated(row, gib / row.size()), gib}))
            << QStringLiteral("解压后超过64MB") << 100;
        // the same size of empty cells declared as 4 KB: the zip library stops at 4 KB
        const QByteArray empty = "<c r=\"A2\"/>";
        QByteArray lying = workbook::deflateRepeated(empty, gib / empty.size());
        QTest::newRow("sheet inflating past its declared size")
            << zipFile(QStringLiteral("liar.xlsx"),
                       withPart(kSheet, {kSheet, workbook::deflateRepeated(head + "<row r=\"2\">", 1).chopped(2) + lying, 4096}))
            << QStringLiteral("不是有效的Excel工作簿") << 100;
        QTest::newRow("text of 1 GiB without markup")
            << zipFile(QStringLiteral("gap.xlsx"),
                       withPart(kSheet, {kSheet, workbook::deflateRepeated(head + "<row r=\"1\"><c t=\"inlineStr\"><is><t>", 1).chopped(2)
                                                   + workbook::deflateRepeated("x", gib), 4096}))
            << QStringLiteral("不是有效的Excel工作簿") << 100;
        QTest::newRow("2,000 rows with a cell in column XFD")
            << zipFile(QStringLiteral("xfd.xlsx"),
                       withPart(kSheet, {kSheet, workbook::sheetXml(rowsXml(1, 2000, QStringLiteral("<c r=\"XFD{r}\"><v>1</v></c>")))}))
            << QStringLiteral("第一行超过256列") << 100;
        const QString strings = QStringLiteral("xl/sharedStrings.xml");
        QTest::newRow("600,000 empty shared strings")
            << zipFile(QStringLiteral("strings.xlsx"),
                       withPart(strings, {strings, QByteArray("<sst>") + QByteArray("<si/>").repeated(600000) + "</sst>"}))
            << QStringLiteral("中的文字超过500000条") << 100;
        QTest::newRow("70,000 rows")
            << zipFile(QStringLiteral("tall.xlsx"),
                       withPart(kSheet, {kSheet, workbook::sheetXml(rowsXml(1, 70000, QStringLiteral("<c r=\"A{r}\"><v>{r}</v></c>")))}))
            << QStringLiteral("超过65536行") << 100;
        QTest::newRow("cell beyond column XFD")
            << zipFile(QStringLiteral("wide.xlsx"),
                       withPart(kSheet, {kSheet, workbook::sheetXml(QStringLiteral("<row r=\"1\"><c r=\"AAAAAAAAAAAAAAA1\"><v>1</v></c></row>"))}))
            << QStringLiteral("不是有效的Excel工作簿") << 100;

        QByteArray sound;
        {
            const QString path = zipFile(QStringLiteral("sound.xlsx"),
                                         withPart(kSheet, {kSheet, workbook::sheetXml(rowsXml(1, 3000, QStringLiteral("<c r=\"A{r}\" t=\"inlineStr\"><is><t>第{r}行的文字</t></is></c>")))}));
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            sound = f.readAll();
        }
        QTest::newRow("zip cut in half") << bytesFile(QStringLiteral("cut.xlsx"), sound.left(sound.size() / 2))
                                         << QStringLiteral("不是有效的Excel工作簿") << 100;
        QByteArray garbled = sound;
        const qsizetype sheetData = garbled.indexOf(kSheet.toUtf8()) + kSheet.size() + 200;
        for (int i = 0; i < 64; ++i)
            garbled[sheetData + i] = char(garbled[sheetData + i] ^ 0x5a);
        QTest::newRow("sheet data garbled") << bytesFile(QStringLiteral("garbled.xlsx"), garbled)
                                            << QStringLiteral("不是有效的Excel工作簿") << 100;

        const char* main = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
        const char* sheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
        QTest::newRow("workbook typed as a document")
            << zipFile(QStringLiteral("doc.xlsx"),
                       withPart(kTypes, {kTypes, contentTypes("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", sheet)}))
            << QStringLiteral("内容不是Excel工作表") << 100;
        QTest::newRow("first sheet typed as a chart sheet")
            << zipFile(QStringLiteral("chart.xlsx"),
                       withPart(kTypes, {kTypes, contentTypes(main, "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml")}))
            << QStringLiteral("内容不是Excel工作表") << 100;
        QTest::newRow("no content types")
            << zipFile(QStringLiteral("notypes.xlsx"), withPart(kTypes, {QStringLiteral("docProps/app.xml"), "<Properties/>"}))
            << QStringLiteral("不是有效的Excel工作簿") << 100;

        // 9,000,000 elements nested in the sheet's first row, each closed again (62 KB as
        // stored): the pieces of raw deflate data join once the end block of each but the last
        // is cut
        const QByteArray rowHead = head + "<row r=\"1\">";
        const QByteArray tail = "</row></sheetData></worksheet>";
        QTest::newRow("xlsx nested 9,000,000 deep")
            << zipFile(QStringLiteral("deep.xlsx"),
                       withPart(kSheet, {kSheet,
                                         workbook::deflateRepeated(rowHead, 1).chopped(2) + workbook::deflateRepeated("<a>", 9000000).chopped(2)
                                             + workbook::deflateRepeated("</a>", 9000000).chopped(2) + workbook::deflateRepeated(tail, 1),
                                         rowHead.size() + 7 * qint64(9000000) + tail.size()}))
            << QStringLiteral("中的XML元素嵌套超过100层") << 64;

        // an .xls whose sheet claims all 65536 rows and 256 columns: FreeXL holds a cell for each
        // position of every sheet's range (about 270 MB here) as it opens the file
        const auto claiming = [](QByteArray xls, int sheet, const char* range) {
            qsizetype dim = -1;
            for (int i = 0; i <= sheet; ++i)
                dim = xls.indexOf(QByteArray::fromHex("00020e00"), dim + 1);
            return xls.replace(dim + 4, 12, QByteArray::fromHex(range));
        };
        QTest::newRow("xls claiming the largest range")
            << bytesFile(QStringLiteral("range.xls"), claiming(workbook::xls({{"编号"}, {"1"}}), 0, "00000000" "00000100" "0000" "0001"))
            << QStringLiteral("共超过2000000个单元格") << 64;
        // the same on a second sheet, and two sheets of 1,999,872 cells each
        const QList<QStringList> small{{QStringLiteral("编号")}, {QStringLiteral("1")}};
        QTest::newRow("xls whose second sheet claims the largest range")
            << bytesFile(QStringLiteral("second.xls"), claiming(workbook::xlsSheets({small, small}), 1, "00000000" "00000100" "0000" "0001"))
            << QStringLiteral("共超过2000000个单元格") << 64;
        QTest::newRow("xls of two sheets claiming 1,999,872 cells each")
            << bytesFile(QStringLiteral("twice.xls"),
                         claiming(claiming(workbook::xlsSheets({small, small}), 0, "00000000" "841e0000" "0000" "0001"), 1,
                                  "00000000" "841e0000" "0000" "0001"))
            << QStringLiteral("共超过2000000个单元格") << 64;
        QTest::newRow("xls of 70,000 rows")
            << bytesFile(QStringLiteral("tallrange.xls"), claiming(workbook::xls(small), 0, "00000000" "70110100" "0000" "0100"))
            << QStringLiteral("超过65536行") << 64;
    }
    void hostileWorkbooksAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(int, maxMb);
        const qint64 before = kvtest::peakKb(true);
        SheetTable table;
        QString error;
        QVERIFY(!SheetReader::readFirstSheet(path, &table, &error));
        const qint64 grownKb = kvtest::peakKb(false) - before;
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral("没有导入任何数据！")), qPrintable(error));
        QVERIFY2(grownKb < maxMb * 1024, qPrintable(QStringLiteral("%1 KB").arg(grownKb)));
    }

    // Values right of the last title, empty rows far down and cells without a value cost
    // nothing and change nothing.
    void sparseSheetsRead()
    {
        const QString path = zipFile(QStringLiteral("sparse.xlsx"),
                                     withPart(kSheet, {kSheet, workbook::sheetXml(
                                                                   QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t> 编号 </t></is></c>"
                                                                                  "<c r=\"B1\" t=\"inlineStr\"><is><t>名称</t></is></c><c r=\"C1\"/></row>")
                                                                   + rowsXml(2, 2001, QStringLiteral("<c r=\"A{r}\"><v>{r}</v></c><c r=\"XFD{r}\"><v>7</v></c>"))
                                                                   + QStringLiteral("<row r=\"1048576\"><c r=\"B1048576\"><v>0.1</v></c></row>"))}));
        SheetTable table;
        QString error;
        QVERIFY2(SheetReader::readFirstSheet(path, &table, &error), qPrintable(error));
        QCOMPARE(table.titles, (QStringList{QStringLiteral("编号"), QStringLiteral("名称")}));
        QCOMPARE(table.rows.size(), 2001);
        QCOMPARE(table.rows[1], QStringList{QStringLiteral("3")});
        QCOMPARE(table.rows.last(), (QStringList{QString(), QStringLiteral("0.1")}));
    }

    // A workbook of more than 7 MB, as the tree-list export writes it: its allocation table
    // goes on in extension sectors, which the check of its ranges follows as FreeXL does.
    void largeExportReadsBack()
    {
        ExportTable t;
        t.titles = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("备注")};
        for (int r = 0; r < 65000; ++r)
            t.rows << QVariantList{QStringLiteral("G%1").arg(r), QStringLiteral("冷冻带鱼段%1号").arg(r),
                                   QStringLiteral("%1kg/箱").arg(r), QStringLiteral("冷库%1区第%1排").arg(r)};
        const QString path = dir.filePath(QStringLiteral("export.xls"));
        QString error;
        QVERIFY2(BiffSheet::write(path, t, true, &error), qPrintable(error));
        QVERIFY(QFileInfo(path).size() > 7 * 1024 * 1024);
        SheetTable table;
        QVERIFY2(SheetReader::readFirstSheet(path, &table, &error), qPrintable(error));
        QCOMPARE(table.titles, t.titles);
        QCOMPARE(table.rows.size(), 65000);
        QCOMPARE(table.rows.last(), (QStringList{QStringLiteral("G64999"), QStringLiteral("冷冻带鱼段64999号"),
                                                 QStringLiteral("64999kg/箱"), QStringLiteral("冷库64999区第64999排")}));
    }

    // An .xls of several sheets within the limits reads its first sheet, from the mini stream
    // (a few rows) as from sectors of their own (hundreds; the texts repeat, as the test's
    // writer keeps the string table in one record).
    void xlsOfSeveralSheetsReadsTheFirst_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("a few rows") << 3;
        QTest::newRow("400 rows") << 400;
    }
    void xlsOfSeveralSheetsReadsTheFirst()
    {
        QFETCH(int, rows);
        QList<QStringList> first{{QStringLiteral("编号"), QStringLiteral("名称")}};
        for (int r = 1; r < rows; ++r)
            first << QStringList{QString::number(r % 200), QStringLiteral("冻虾%1").arg(r % 100)};
        const QString path = bytesFile(QStringLiteral("sheets%1.xls").arg(rows),
                                       workbook::xlsSheets({first, {{QStringLiteral("别的")}, {QStringLiteral("x")}}}));
        SheetTable table;
        QString error;
        QVERIFY2(SheetReader::readFirstSheet(path, &table, &error), qPrintable(error));
        QCOMPARE(table.titles, (QStringList{QStringLiteral("编号"), QStringLiteral("名称")}));
        QCOMPARE(table.rows.size(), rows - 1);
        QCOMPARE(table.rows.last(), (QStringList{QString::number((rows - 1) % 200), QStringLiteral("冻虾%1").arg((rows - 1) % 100)}));
    }
};

QTEST_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
