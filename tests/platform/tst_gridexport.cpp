// Grid exports: SYLK read back by a parser and by LibreOffice, HTML escaping, the BIFF sheet
// bytes, the proposed file name and the replace step.
#include "platform/BiffSheet.h"
#include "platform/GridExport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

// A number type of another layer (like the data layer's Decimal), known here only by its
// registered conversion to text.
struct Amount
{
    QString text;
};
Q_DECLARE_METATYPE(Amount)

namespace {

// The table every format test exports: Chinese text, numbers, a digit code, separators,
// quotes, a line break and an empty cell.
ExportTable sampleTable()
{
    ExportTable t;
    t.titles = {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("重量"), QStringLiteral("件数")};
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
    bool text = false;
};

QMap<QPair<int, int>, SylkCell> parseSylk(const QString& file, bool* ok)
{
    QMap<QPair<int, int>, SylkCell> cells;
    *ok = false;
    const QStringList lines = file.split(QStringLiteral("\r\n"));
    if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("ID;P")))
        return cells;
    bool ended = false;
    int y = 0;
    int x = 0;
    for (const QString& line : lines.mid(1)) {
        if (line == QLatin1String("E")) {
            ended = true;
            break;
        }
        if (!line.startsWith(QLatin1String("C;")))
            return cells;
        // Fields are split at single semicolons; ";;" belongs to the text.
        int i = 2;
        while (i < line.size()) {
            const QChar kind = line[i];
            if (kind == QLatin1Char('K')) {
                SylkCell cell;
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    // The text runs to the quote that ends the line or stands before a single ';'.
                    int j = i + 2;
                    QString raw;
                    while (j < line.size()) {
                        if (line[j] == QLatin1Char('"') && (j + 1 == line.size()
                                                            || (line[j + 1] == QLatin1Char(';') && (j + 2 == line.size() || line[j + 2] != QLatin1Char(';')))))
                            break;
                        if (line[j] == QLatin1Char(';')) {
                            if (j + 1 < line.size() && line[j + 1] == QLatin1Char(';'))
                                ++j;
                            else
                                return cells; // a lone semicolon inside a text
                        }
                        raw += line[j++];
                    }
                    raw.replace(QStringLiteral("\x1b :"), QStringLiteral("\n"));
                    cell.value = raw;
                    cell.text = true;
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
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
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
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QMetaType::registerConverter<Amount, QString>([](const Amount& a) { return a.text; });
    }

    void proposedFileName_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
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

    void replaceStep()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("库存报警202475.xls"));
        QStringList asked;
        QStringList told;
        bool answer = false;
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
        QVERIFY(GridExport::prepareTarget(path, ask, inform));
        QVERIFY(!QFile::exists(path));
        QVERIFY(told.isEmpty());

        // A name that cannot be removed (a folder) is reported and stops the export.
        const QString folder = dir.filePath(QStringLiteral("导出"));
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
        const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (office.isEmpty())
            QSKIP("LibreOffice is not installed");
        QTemporaryDir dir;
        // The grid writes SYLK whatever the chosen name says.
        const QString path = dir.filePath(QStringLiteral("export.xls"));
        QString error;
        QVERIFY2(GridExport::writeSylk(path, sampleTable(), &error), qPrintable(error));

        QProcess lo;
        lo.setProgram(office);
        lo.setArguments({QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                         dir.path(), path});
        lo.start();
        QVERIFY(lo.waitForFinished(180000));
        QFile csv(dir.filePath(QStringLiteral("export.csv")));
        QVERIFY2(csv.open(QIODevice::ReadOnly), lo.readAllStandardError().constData());
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(csv.readAll()));
        QCOMPARE(rows, sampleCells());
    }

    void htmlEscapesCells()
    {
        ExportTable t;
        t.titles = {QStringLiteral("名称<b>"), QStringLiteral("金额")};
        t.rows = {{QStringLiteral("A&B <冷链> \"x\""), 12.5}};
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
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[3], QStringLiteral("0003\t两行 说明\t12345678.901\t"));
    }

    void biffSheetBytes()
    {
        ExportTable t;
        t.titles = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("重量")};
        t.rows = {{QStringLiteral("0001"), 5, 12.5}, {QStringLiteral("冻虾"), -3, QVariant()}};
        QByteArray bytes;
        QString error;
        QVERIFY(BiffSheet::build(t, true, &bytes, &error));
        const QByteArray expected =
            hex("0908 0800 0000 1000 0000 0000")                          // BOF
            + hex("0402 0c00 0000 0000 0000 0400 b1e0c2eb")               // row 0: 编码
            + hex("0402 0c00 0000 0100 0000 0400 c3fbb3c6")               //        名称
            + hex("0402 0c00 0000 0200 0000 0400 d6d8c1bf")               //        重量
            + hex("0402 0c00 0100 0000 0000 0400 30303031")               // row 1: "0001" stays text
            + hex("7e02 0a00 0100 0100 0000 16000000")                    //        5 as RK 22
            + hex("0302 0e00 0100 0200 0000 0000000000002940")            //        12.5
            + hex("0402 0c00 0200 0000 0000 0400 b6b3cfba")               // row 2: 冻虾
            + hex("7e02 0a00 0200 0100 0000 f6ffffff")                    //        -3 as RK -10
            + hex("0402 0800 0200 0200 0000 0000")                        //        empty cell
            + hex("0a00 0000");                                           // EOF
        QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
    }

    void numbersOfOtherLayers()
    {
        ExportTable t;
        t.rows = {{QVariant::fromValue(Amount{QStringLiteral("1234.56")}), QVariant::fromValue(Amount{QStringLiteral("n/a")})}};
        const QString sylk = QString::fromUtf8(GridExport::toSylk(t));
        QVERIFY(sylk.contains(QStringLiteral("C;Y1;X1;K1234.56\r\n")));
        QVERIFY(sylk.contains(QStringLiteral("C;Y1;X2;K\"n/a\"\r\n")));

        QByteArray bytes;
        QString error;
        QVERIFY(BiffSheet::build(t, false, &bytes, &error));
        QCOMPARE(bytes.mid(12, 4), hex("0302 0e00"));
        double value = 0;
        std::memcpy(&value, bytes.constData() + 12 + 4 + 6, sizeof value);
        QCOMPARE(value, 1234.56);
    }

    void biffSheetLimits()
    {
        // An integer beyond the RK range is kept exactly as a NUMBER.
        ExportTable big;
        big.rows = {{qint64(1) << 40}};
        QByteArray bytes;
        QString error;
        QVERIFY(BiffSheet::build(big, false, &bytes, &error));
        QCOMPARE(bytes.mid(12, 2), hex("0302"));

        // A label keeps at most 255 bytes and never splits a character.
        ExportTable longText;
        longText.rows = {{QString(200, QChar(0x51b7))}}; // 冷 × 200 = 400 bytes in GBK
        QVERIFY(BiffSheet::build(longText, false, &bytes, &error));
        QCOMPARE(bytes.mid(12 + 4 + 6, 2), hex("fe00")); // 254 bytes: 127 characters

        // A sheet holds at most 65536 rows.
        ExportTable tooMany;
        tooMany.rows = QList<QVariantList>(65537, QVariantList{1});
        QVERIFY(!BiffSheet::build(tooMany, false, &bytes, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
