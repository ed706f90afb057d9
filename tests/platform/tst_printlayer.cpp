// Printing through templates: the shipped bill template to PDF (Chinese text, many lines,
// the table header on every page), template lookup, the tags and formatters, and the
// messages for missing and broken templates.
#include "platform/PrintTemplate.h"
#include "platform/ReportPrinter.h"
#include "support/WaitFor.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// A number type of another layer (like the data layer's Decimal), known here only by its
// registered conversion to text.
struct Amount
{
    QString text;
};
// Lets an Amount be carried in a QVariant, which is how decimals_data hands one to
// ReportFormat::decimal.
Q_DECLARE_METATYPE(Amount)

namespace {

// Runs the pdftotext program and returns what it writes to standard output. Page 0 reads the whole
// document; a positive page is passed as both first and last page, so 2 gives the second page
// alone. If the program cannot start, the result is empty and the callers' text checks fail.
QString pdfText(const QString& pdf, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The options have to stand before the file name, and the closing dash sends the text to
    // standard output instead of a file.
    args << QStringLiteral("-layout") << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds sections nested to a given depth around a single x: depth 2 with "{{#a}}" and "{{/a}}"
// gives "{{#a}}{{#a}}x{{/a}}{{/a}}".
QByteArray nested(int depth, const char* open, const char* close)
{
    return QByteArray(open).repeated(depth) + "x" + QByteArray(close).repeated(depth);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The user's template folder may not exist yet, as cleanup() removes it after each test, so
    // the path is made before the file is opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY leaves the function with a plain return on failure, so this helper has to stay void.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A sales bill as a window hands it over: field names as the server gives them (lower case).
ReportPrinter sampleBill(int lines)
{
    ReportPrinter printer(QStringLiteral("BillDefault"));
    printer.setVariable(QStringLiteral("公司名称"), QStringLiteral("岚舟冷链物流有限公司"));
    printer.setVariable(QStringLiteral("单据名称"), QStringLiteral("销售出库单"));
    // The totals are finished text, not sums of the rows below, so they stay the same for any
    // number of lines.
    printer.setVariable(QStringLiteral("重量合计"), QStringLiteral("9,876.543"));
    printer.setVariable(QStringLiteral("金额合计"), QStringLiteral("123,456.78"));
    printer.setVariable(QStringLiteral("金额大写"), QStringLiteral("壹拾贰万叁仟肆佰伍拾陆元柒角捌分"));
    QVariantMap head;
    head.insert(QStringLiteral("code"), QStringLiteral("XS20240705001"));
    head.insert(QStringLiteral("billdate"), QDate(2024, 7, 5));
    // The angle brackets and the ampersand are there on purpose: they must reach the printed page
    // as characters and not be taken for HTML.
    head.insert(QStringLiteral("clientname"), QStringLiteral("海鲜<批发>&冷藏"));
    head.insert(QStringLiteral("makeman"), QStringLiteral("王小明"));
    printer.setDataset(PrintTemplates::MasterDataset, {head});
    QList<QVariantMap> rows;
    for (int i = 1; i <= lines; ++i) {
        QVariantMap row;
        row.insert(QStringLiteral("goodscode"), QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')));
        row.insert(QStringLiteral("goodsname"), QStringLiteral("冻带鱼段%1号").arg(i));
        row.insert(QStringLiteral("unit"), QStringLiteral("箱"));
        // The values mix integers, doubles and text on purpose, so that the formatters meet
        // different kinds of input. Changing the quantity, price or amt alters the figures
        // billToPdf looks for.
        row.insert(QStringLiteral("unitqty"), i);
        row.insert(QStringLiteral("quantity"), 10.5 * i);
        row.insert(QStringLiteral("price"), 12.3);
        row.insert(QStringLiteral("amt"), QStringLiteral("1234.5"));
        rows << row;
    }
    printer.setDataset(PrintTemplates::DetailDataset, rows);
    return printer;
}

} // namespace

// Qt Test runs initTestCase once before the others and cleanup after each test function and each
// of its data rows. A slot ending in _data fills the table from which the slot of the same name
// fetches its values with QFETCH, so column names and types must agree in both.
class TestPrintLayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;

private slots:
    void initTestCase()
    {
        // The user's edited templates go to a folder of this test, never the user's own.
        qputenv("KELVORA_DATA_DIR", m_data.path().toLocal8Bit());
        // Without this conversion a QVariant holding an Amount could not be read as text, and the
        // row "number type of another layer" in decimals_data would have no digits to format.
        QMetaType::registerConverter<Amount, QString>([](const Amount& a) { return a.text; });
        // A failure here makes Qt Test skip the remaining tests, so a missing template folder
        // shows up as one clear message instead of a string of print errors.
        QVERIFY2(QFile::exists(PrintTemplates::shippedFolder() + QStringLiteral("/BillDefault.html")),
                 "the build copies the shipped templates beside the program");
    }

    void cleanup()
    {
        // An edited copy takes the place of the shipped template, so one left behind would change
        // later tests: the billdefault.html of userCopyComesFirst would be what previewShowsPages
        // prints.
        QDir(PrintTemplates::userFolder()).removeRecursively();
    }

    void billToPdf()
    {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("bill.pdf"));
        QString error;
        // The error text is passed on as the failure message, so a failed print tells its reason
        // in the test log.
        QVERIFY2(sampleBill(150).printToPdf(pdf, &error), qPrintable(error));

        const QString all = pdfText(pdf);
        // The figures come from sampleBill: 10.5 times 150 is 1575, printed with three places as
        // 1,575.000; the text 1234.5 becomes 1,234.50 and the price 12.3 becomes 12.30. Finding
        // both goods 1 and 150 shows that neither end of the table was lost.
        for (const QString& text : {QStringLiteral("岚舟冷链物流有限公司"), QStringLiteral("销售出库单"),
                                    QStringLiteral("XS20240705001"), QStringLiteral("2024-07-05"),
                                    QStringLiteral("海鲜<批发>&冷藏"), QStringLiteral("冻带鱼段1号"),
                                    QStringLiteral("冻带鱼段150号"), QStringLiteral("1,575.000"),
                                    QStringLiteral("1,234.50"), QStringLiteral("12.30"),
                                    QStringLiteral("壹拾贰万叁仟肆佰伍拾陆元柒角捌分"), QStringLiteral("王小明")})
            QVERIFY2(all.contains(text), qPrintable(text));

        // 150 lines fill several pages; each later page starts its table with the header row.
        const QString page2 = pdfText(pdf, 2);
        QVERIFY2(!page2.trimmed().isEmpty(), "the bill runs onto a second page");
        // This check has to come before the comparison of positions: indexOf gives -1 for a
        // missing header, and -1 would pass as standing before the first row.
        QVERIFY(page2.contains(QStringLiteral("货品名称")));
        QVERIFY(page2.indexOf(QStringLiteral("货品名称")) < page2.indexOf(QStringLiteral("冻带鱼段")));
    }

    // A template asks for landscape pages in its head; the PDF and the preview follow it.
    void pageOrientation_data()
    {
        // The column head goes into the template's head element, and pageSize is the size in
        // points expected of an A4 page, width first. Its first number also decides the
        // orientation expected of the preview.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("pageSize");
        QTest::newRow("landscape") << QByteArray("<meta name=\"page-orientation\" content=\"landscape\">") << QStringLiteral("842 x 595");
        QTest::newRow("not asked") << QByteArray() << QStringLiteral("595 x 842");
        QTest::newRow("portrait asked") << QByteArray("<meta name=\"page-orientation\" content=\"portrait\">") << QStringLiteral("595 x 842");
    }
    void pageOrientation()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, pageSize);
        // Written as a user's template, so the printer finds it by the name FormWide without a
        // change to the shipped folder.
        writeFile(PrintTemplates::userPath(QStringLiteral("FormWide")),
                  "<html><head><meta charset=\"utf-8\">" + head + "</head><body><p>宽表</p></body></html>");
        ReportPrinter printer(QStringLiteral("FormWide"));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("wide.pdf"));
        QString error;
        QVERIFY2(printer.printToPdf(pdf, &error), qPrintable(error));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished(-1);
        // The spaces after the colon must match pdfinfo's column layout exactly. What follows the
        // size on that line, such as the unit, does not matter to contains().
        QVERIFY2(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Page size:       ") + pageSize), qPrintable(pageSize));
        // The dialog is made without a parent, so the unique_ptr is its owner and deletes it at
        // the end of the row.
        std::unique_ptr<QPrintPreviewDialog> preview(printer.createPreview(nullptr, &error));
        QVERIFY(preview);
        // The expected orientation is read from the width: a size beginning with 842 is landscape,
        // one beginning with 595 portrait.
        QCOMPARE(preview->printer()->pageLayout().orientation(),
                 pageSize.startsWith(QLatin1String("842")) ? QPageLayout::Landscape : QPageLayout::Portrait);
    }

    void userCopyComesFirst()
    {
        ReportPrinter printer(QStringLiteral("BillDefault"));
        // With the user's folder empty the lookup must end in the shipped folder; this is the
        // state the copy written below is compared with.
        QVERIFY(printer.templatePath().startsWith(PrintTemplates::shippedFolder()));

        // An edited copy in the data folder wins, whatever the case of its name.
        const QString copy = PrintTemplates::userFolder() + QStringLiteral("/billdefault.html");
        writeFile(copy, "edited {{公司名称}}");
        printer.setVariable(QStringLiteral("公司名称"), QStringLiteral("岚舟"));
        QString html;
        QString error;
        // The printer was made before the copy existed and must still use it, so the template has
        // to be looked up when it is rendered, not fixed at construction.
        QVERIFY(printer.render(&html, &error));
        QCOMPARE(html, QStringLiteral("edited 岚舟"));
        QCOMPARE(printer.templatePath(), copy);
        // The path for saving is that of the existing copy, in its own lower case, so that an edit
        // goes back into the same file instead of a second one differing in case.
        QCOMPARE(PrintTemplates::userPath(QStringLiteral("BillDefault")), copy);
    }

    // A field of a row prints only inside its dataset's section: outside it the tag finds
    // nothing and the printed bill shows an empty "收款金额：". Every shipped template keeps
    // its field tags (Latin names; report variables are Chinese) inside a dataset.
    void shippedFieldsSitInTheirDataset()
    {
        static const QRegularExpression comment(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption);
        // The first capture is the kind of tag (#, ^, / or nothing), the second its name without
        // spaces. "{{#memo}}" gives "#" and "memo"; the triple braces of "{{{clientname}}}" give
        // an empty kind and "clientname".
        static const QRegularExpression tag(QStringLiteral("\\{\\{\\{?\\s*([#^/]?)\\s*([^}]*?)\\s*\\}?\\}\\}"));
        // Anchored at both ends, so a Chinese variable name never matches and may stand outside a
        // dataset. The row number _index does match and counts as a field.
        static const QRegularExpression field(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // These sections change how their content is written and supply no row, so a field inside
        // one of them still needs a dataset around it.
        const QStringList formatters{QStringLiteral("money"), QStringLiteral("weight")};
        const QDir folder(PrintTemplates::shippedFolder());
        const QStringList files = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
        // Guards against a vacuous pass: with an empty or wrong folder the loop would check
        // nothing and find no stray tag.
        QVERIFY(files.size() > 40);
        QStringList stray;
        for (const QString& file : files) {
            QFile f(folder.filePath(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Comments are removed first, as a tag mentioned in a template's note is not printed
            // and must not count as stray.
            const QString source = QString::fromUtf8(f.readAll()).remove(comment);
            QStringList open;   // the sections around, formatters left out
            for (auto it = tag.globalMatch(source); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString kind = m.captured(1);
                const QString name = m.captured(2);
                if (kind == QLatin1String("#") || kind == QLatin1String("^")) {
                    // A section opened on a field, such as "{{#memo}}", needs a row just as a
                    // plain tag does. Once reported it is put on the list as well, so the fields
                    // inside it are not reported a second time.
                    if (open.isEmpty() && !formatters.contains(name) && field.match(name).hasMatch())
                        stray << file + QStringLiteral(": {{") + kind + name + QStringLiteral("}}");
                    if (!formatters.contains(name))
                        open << name;
                } else if (kind == QLatin1String("/")) {
                    // Formatter ends are passed over because their starts were never put on the
                    // list; removing an entry for them would close the dataset too early. The
                    // names are not compared here, as mismatched sections are the renderer's to
                    // refuse.
                    if (!formatters.contains(name) && !open.isEmpty())
                        open.removeLast();
                } else if (open.isEmpty() && field.match(name).hasMatch()) {
                    stray << file + QStringLiteral(": {{") + name + QStringLiteral("}}");
                }
            }
        }
        // The finds of the whole folder are gathered before the check, so a single run names every
        // file to correct.
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QLatin1Char('\n'))));
    }

    // What a user reads in a shipped template, in the designer as well, is Chinese: its note
    // (names of fields, datasets and formatters aside) and its printed text. The rows are
    // named after the template's own window, never another's.
    void shippedTemplatesSpeakChinese()
    {
        static const QRegularExpression comment(QStringLiteral("<!--(.*?)-->"), QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression style(QStringLiteral("<style.*?</style>"), QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression markup(QStringLiteral("<[^>]*>|\\{\\{[^}]*\\}\\}|&[a-z]+;"));
        // Needs at least two characters, so a single Latin letter in the text is let through.
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]+"));
        static const QRegularExpression tagName(QStringLiteral("\\{\\{[#^/]?\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\}\\}"));
        const QDir folder(PrintTemplates::shippedFolder());
        QStringList english;
        for (const QString& file : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
            QFile f(folder.filePath(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(f.readAll());
            // The words a note may use in Latin letters: the two formatters and whatever names
            // this same template uses in its tags. A field named in the note but not used by the
            // template is therefore reported.
            QStringList names{QStringLiteral("money"), QStringLiteral("weight")};
            for (auto it = tagName.globalMatch(source); it.hasNext();)
                names << it.next().captured(1);
            // match() stops at the first comment of the file, and that one is taken as the note.
            const QString note = comment.match(source).captured(1);
            for (auto it = word.globalMatch(note); it.hasNext();)
                if (const QString w = it.next().captured(); !names.contains(w))
                    english << file + QStringLiteral(" (note): ") + w;
            QString shown = source;
            // The order matters: the markup pattern would take away the style tags but leave the
            // CSS words between them, so comments and styles go as whole blocks first. Markup
            // becomes a space so that the words on its two sides do not run together.
            shown.remove(comment).remove(style).replace(markup, QStringLiteral(" "));
            for (auto it = word.globalMatch(shown); it.hasNext();)
                english << file + QStringLiteral(": ") + it.next().captured();
            // Row names that belong to the FormFYKZ and FormBANK templates. Finding one in a
            // template of another name points to a copy whose wording was not adapted.
            for (const char* other : {"费用开支明细表", "现金银行明细表", "入库管理汇总"})
                if (!file.startsWith(QLatin1String("FormFYKZ")) && !file.startsWith(QLatin1String("FormBANK"))
                    && source.contains(QString::fromUtf8(other)))
                    english << file + QStringLiteral(": another window's rows ") + QString::fromUtf8(other);
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
    }

    void templateNames()
    {
        // The window class loses its leading T and keeps its case; the file name is the template's
        // name with .html added.
        QCOMPARE(PrintTemplates::windowTemplateName(QStringLiteral("TFormSTORELEDGER")), QStringLiteral("FormSTORELEDGER"));
        QCOMPARE(PrintTemplates::fileName(QStringLiteral("STOREXSCKM")), QStringLiteral("STOREXSCKM.html"));
    }

    void tags_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("variable") << QStringLiteral("{{金额合计}}") << QStringLiteral("1,234.50");
        QTest::newRow("field names in any case") << QStringLiteral("{{#单据主表}}{{CODE}}/{{Code}}{{/单据主表}}") << QStringLiteral("A01/A01");
        QTest::newRow("rows with their number") << QStringLiteral("{{#单据从表}}{{_index}}:{{GOODSNAME}};{{/单据从表}}")
                                                << QStringLiteral("1:冻虾;2:带鱼;");
        // One dataset drives both parts: without rows the # section prints nothing and the ^
        // section prints its content once.
        QTest::newRow("empty dataset") << QStringLiteral("{{#空表}}x{{/空表}}{{^空表}}无数据{{/空表}}") << QStringLiteral("无数据");
        QTest::newRow("empty value is false") << QStringLiteral("{{#单据主表}}{{#memo}}有{{/memo}}{{^memo}}无{{/memo}}{{/单据主表}}")
                                              << QStringLiteral("无");
        // The same value goes through the double and the triple braces in this row and the next:
        // the first turns all five HTML characters into entities, the second leaves them as they
        // are.
        QTest::newRow("values escaped") << QStringLiteral("{{#单据主表}}{{clientname}}{{/单据主表}}")
                                        << QStringLiteral("&lt;A&amp;B&gt; &#39;x&#39; &quot;y&quot;");
        QTest::newRow("raw value") << QStringLiteral("{{#单据主表}}{{{clientname}}}{{/单据主表}}")
                                   << QStringLiteral("<A&B> 'x' \"y\"");
        // In the second row -0.005 rounds away from zero to -0.01, and 999.9996 carries over to
        // 1,000.000, which also brings in the thousands separator.
        QTest::newRow("money and weight") << QStringLiteral("{{#单据从表}}{{#money}}{{amt}}{{/money}}|{{#weight}}{{quantity}}{{/weight}};{{/单据从表}}")
                                          << QStringLiteral("1,234.50|2.500;-0.01|1,000.000;");
        // Content that is not a number passes through the formatter unchanged instead of being
        // dropped or turned into zero.
        QTest::newRow("formatter on text") << QStringLiteral("{{#money}}暂无{{/money}}") << QStringLiteral("暂无");
        // prices: two places at least, the places a tariff has kept
        QTest::newRow("price") << QStringLiteral("{{#price_places}}0.4{{/price_places}}|{{#price_places}}12{{/price_places}}|{{#price_places}}0.015{{/price_places}}|"
                                                 "{{#price_places}}12.345{{/price_places}}|{{#price_places}}1234.5{{/price_places}}")
                               << QStringLiteral("0.40|12.00|0.015|12.345|1,234.50");
        // The sum of 0.1 and 0.2 is stored as 0.30000000000000004; the printed value has to be the
        // plain 0.3.
        QTest::newRow("dates and doubles") << QStringLiteral("{{#单据主表}}{{billdate}} {{rate}}{{/单据主表}}")
                                           << QStringLiteral("2024-07-05 0.3");
    }
    void tags()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        ReportData data;
        data.setVariable(QStringLiteral("金额合计"), QStringLiteral("1,234.50"));
        QVariantMap head;
        head.insert(QStringLiteral("code"), QStringLiteral("A01"));
        head.insert(QStringLiteral("memo"), QString());
        head.insert(QStringLiteral("clientname"), QStringLiteral("<A&B> 'x' \"y\""));
        head.insert(QStringLiteral("billdate"), QDate(2024, 7, 5));
        head.insert(QStringLiteral("rate"), 0.1 + 0.2);
        data.setDataset(PrintTemplates::MasterDataset, {head});
        // The rows carry GOODSNAME in capitals while the head's names are lower case, so the
        // lookup must disregard case on the side of the data too.
        data.setDataset(PrintTemplates::DetailDataset,
                        {QVariantMap{{QStringLiteral("GOODSNAME"), QStringLiteral("冻虾")}, {QStringLiteral("amt"), 1234.5},
                                     {QStringLiteral("quantity"), QStringLiteral("2.5")}},
                         QVariantMap{{QStringLiteral("GOODSNAME"), QStringLiteral("带鱼")}, {QStringLiteral("amt"), -0.005},
                                     {QStringLiteral("quantity"), 999.9996}}});
        // The dataset is present but has no rows, which is what the row "empty dataset" relies on.
        data.setDataset(QStringLiteral("空表"), {});
        const RenderResult result = renderTemplateText(source, data, QStringLiteral("t.html"));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.html, expected);
    }

    void decimals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text half up") << QVariant(QStringLiteral("1234.565")) << 2 << QStringLiteral("1,234.57");
        // The double nearest to 2.675 lies slightly below it, so rounding the stored binary value
        // would give 2.67. The expected 2.68 follows the decimal digits as a person writes them.
        QTest::newRow("double stored below the half") << QVariant(2.675) << 2 << QStringLiteral("2.68");
        QTest::newRow("carry into a new digit") << QVariant(999.995) << 2 << QStringLiteral("1,000.00");
        QTest::newRow("negative") << QVariant(QStringLiteral("-1234567.5")) << 3 << QStringLiteral("-1,234,567.500");
        // When nothing but zeros is left after rounding, the minus sign must go as well.
        QTest::newRow("negative rounding to zero") << QVariant(-0.004) << 2 << QStringLiteral("0.00");
        // Seventeen digits before the point are more than a double holds exactly, so the text has
        // to be rounded as digits and never pass through a double.
        QTest::newRow("beyond a double") << QVariant(QStringLiteral("12345678901234567.125")) << 2
                                         << QStringLiteral("12,345,678,901,234,567.13");
        // Written as text this number usually appears with an exponent, which must not be read as
        // digits or refused.
        QTest::newRow("tiny double") << QVariant(1e-7) << 3 << QStringLiteral("0.000");
        QTest::newRow("integer") << QVariant(7) << 2 << QStringLiteral("7.00");
        QTest::newRow("number type of another layer") << QVariant::fromValue(Amount{QStringLiteral("-98765.4321")}) << 3
                                                      << QStringLiteral("-98,765.432");
        // Text without a number and a null value both give an empty result, which is distinct from
        // the 0.00 of a real zero.
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 2 << QString();
        QTest::newRow("null") << QVariant() << 2 << QString();
    }
    void decimals()
    {
        QFETCH(QVariant, value);
        QFETCH(int, places);
        QFETCH(QString, expected);
        QCOMPARE(ReportFormat::decimal(value, places), expected);
    }

    void failuresNameTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("userCopy");
        QTest::addColumn<QString>("message");
        // An empty userCopy means that no file is written, so the lookup finds nothing.
        QTest::newRow("missing") << QStringLiteral("STORENOSUCHM") << QByteArray() << QStringLiteral("找不到打印模板文件");
        QTest::newRow("unclosed section") << QStringLiteral("STOREBROKENM") << QByteArray("<p>{{#单据从表}}{{CODE}}</p>")
                                          << QStringLiteral("打印模板文件有错误");
        QTest::newRow("mismatched section") << QStringLiteral("STOREBROKENM") << QByteArray("{{#a}}{{/b}}")
                                            << QStringLiteral("打印模板文件有错误");
        QTest::newRow("nested 100000 deep") << QStringLiteral("STOREDEEPM") << nested(100000, "{{#a}}", "{{/a}}")
                                            << QStringLiteral("打印模板文件的区段嵌套超过");
        // The template first changes its delimiters and then nests inverted sections, so a depth
        // check that looked for "{{#" alone would miss them.
        QTest::newRow("nested deep behind other delimiters")
            << QStringLiteral("STOREDEEPM") << QByteArray("{{=<% %>=}}") + nested(5000, "<%^a%>", "<%/a%>")
            << QStringLiteral("打印模板文件的区段嵌套超过");
        // One character past the limit, the smallest size that must be refused. Each x is one byte
        // and one character, so the byte count equals the character count.
        QTest::newRow("too large") << QStringLiteral("STOREHUGEM") << QByteArray(kMaxTemplateChars + 1, 'x')
                                   << QStringLiteral("打印模板文件太大");
    }

    void nestingWithinTheLimitPrints()
    {
        // Exactly at the limit, the counterpart of the deep templates that are refused. The data
        // is empty, so this checks acceptance and not the text produced.
        const RenderResult r = renderTemplateText(QString::fromLatin1(nested(kMaxSectionDepth, "{{#a}}", "{{/a}}")), ReportData(),
                                                  QStringLiteral("t.html"));
        QVERIFY2(r.ok, qPrintable(r.error));
    }
    // Sections nested over a dataset of three rows: each level multiplies the rows expanded.
    // Within the budget the template prints, past it filling stops with a message naming the
    // file; either within a second.
    void nestedSectionsOverFewRows_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("prints");
        // With three rows, depth 10 expands 3 + 9 + ... + 59049 = 88572 rows, below the 100000
        // named in the message. Depth 11 has 177147 innermost rows alone, so the limit falls
        // between the two.
        for (int depth : {8, 10, 11, 12, 16, 24, 32, 48, 64})
            QTest::newRow(qPrintable(QStringLiteral("depth %1").arg(depth))) << depth << (depth <= 10);
    }
    void nestedSectionsOverFewRows()
    {
        QFETCH(int, depth);
        QFETCH(bool, prints);
        const QByteArray source = QByteArray("<p>{{单据名称}}</p>")
                                  + nested(depth, "{{#单据从表}}<i>{{_index}}</i>", "{{/单据从表}}").replace("x", "{{goodsname}}");
        // unbounded, depth 16 took over a minute: CTest's time-out stops a runaway
        const RenderResult r = renderTemplateText(QString::fromUtf8(source), sampleBill(3).data(), QStringLiteral("STOREDEEPM.html"));
        QCOMPARE(r.ok, prints);
        if (prints) {
            // The innermost level is reached 3 to the power of depth times, and a third of those
            // are the third row: at depth 8 that is 2187 of 6561.
            QCOMPARE(r.html.count(QStringLiteral("冻带鱼段3号")), int(std::pow(3, depth - 1)));
        } else {
            // the rows' budget, or the output's where the levels' own text adds up first
            QVERIFY2(r.error.startsWith(QStringLiteral("打印模板展开的数据超过100000行"))
                         || r.error.startsWith(QStringLiteral("打印模板生成的内容超过")),
                     qPrintable(r.error));
            QVERIFY(r.error.contains(QStringLiteral("已停止打印")));
            QVERIFY(r.error.contains(QStringLiteral("STOREDEEPM.html")));
            // A stopped rendering hands back no partial output, so half a report cannot be printed
            // by mistake.
            QVERIFY(r.html.isEmpty());
        }
    }

    // A report of many rows prints; one whose rows repeat kilobytes of text past the output's
    // budget stops with a message naming the file.
    void outputBudget()
    {
        ReportPrinter printer = sampleBill(20000);
        // The %1 is a place for extra text in each row: empty for the report that fits, 2000
        // characters for the one that does not.
        const QString row = QStringLiteral("{{#单据从表}}<tr><td>{{goodscode}}</td><td>{{goodsname}}</td>%1</tr>{{/单据从表}}");
        RenderResult r = renderTemplateText(row.arg(QString()), printer.data(), QStringLiteral("FormREPORT.html"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.html.count(QStringLiteral("<tr>")), 20000);
        // The filler alone comes to 20000 times 2000, or 40 million characters, while the number
        // of rows is the same as before. It is therefore the size of the output that stops it and
        // not the row count.
        r = renderTemplateText(row.arg(QString(2000, QLatin1Char('x'))), printer.data(), QStringLiteral("FormREPORT.html"));
        QVERIFY(!r.ok);
        QVERIFY2(r.error.startsWith(QStringLiteral("打印模板生成的内容超过")), qPrintable(r.error));
        QVERIFY(r.error.contains(QStringLiteral("FormREPORT.html")));
    }

    void failuresNameTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, userCopy);
        QFETCH(QString, message);
        if (!userCopy.isEmpty())
            writeFile(PrintTemplates::userFolder() + QLatin1Char('/') + PrintTemplates::fileName(name), userCopy);

        ReportPrinter printer(name);
        // A broken template still counts as existing; its content is judged when it is printed.
        QCOMPARE(printer.templateExists(), !userCopy.isEmpty());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("x.pdf"));
        QString error;
        QVERIFY(!printer.printToPdf(pdf, &error));
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QVERIFY2(error.contains(PrintTemplates::fileName(name)), qPrintable(error));
        // The failure must leave no PDF behind, not even an empty one.
        QVERIFY(!QFile::exists(pdf));

        QString previewError;
        QCOMPARE(printer.createPreview(nullptr, &previewError), nullptr);
        // Printing and preview must report the same text, so the user reads one explanation
        // whichever way was chosen.
        QCOMPARE(previewError, error);
    }

    void previewShowsPages()
    {
        QString error;
        ReportPrinter printer = sampleBill(150);
        std::unique_ptr<QPrintPreviewDialog> dialog(printer.createPreview(nullptr, &error));
        QVERIFY2(dialog, qPrintable(error));
        QCOMPARE(dialog->objectName(), QStringLiteral("PrintPreviewDialog"));
        // named after the layout without its file's extension, or after the window that prints
        QCOMPARE(dialog->windowTitle(), QStringLiteral("打印预览 - BillDefault"));
        // Declared before billPreview and so destroyed after it. In the reverse order a parent
        // window would delete its child dialog while the unique_ptr still held it.
        QWidget bill;
        bill.setWindowTitle(QStringLiteral("入库单(零仓)"));
        std::unique_ptr<QPrintPreviewDialog> billPreview(printer.createPreview(&bill, &error));
        QVERIFY2(billPreview, qPrintable(error));
        QCOMPARE(billPreview->windowTitle(), QStringLiteral("打印预览 - 入库单(零仓)"));
        // The preview paints its pages when the dialog is shown, so the page count is looked at
        // after this call.
        dialog->show();
        auto* pages = dialog->findChild<QPrintPreviewWidget*>();
        QVERIFY(pages);
        KV_TRY_VERIFY(pages->pageCount() >= 2);
    }
};

// Supplies main() with a QApplication, which the preview widgets need. The include below brings in
// the moc code, required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestPrintLayer)
#include "tst_printlayer.moc"
