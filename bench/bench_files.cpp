// Files the client writes and reads at realistic sizes: the goods list of 20,000 rows and 12
// columns exported as an Excel workbook and read back by the Excel import, and a report
// template filled with 20,000 rows; time, best of three.
// Then hostile files a user may be handed, each read in a child process of its own (its time
// and peak memory are its own): an .xlsx nested 9 million elements deep, an .xls claiming the
// whole 65,536 × 256 range, and a column-settings file of 2,000,000 lines (50 MB).
//   bench_files [sizes] [hostile]     (none: both)
#include "billengine/TDlgFrmTxtInToDBSETCOL.h"
#include "platform/BiffSheet.h"
#include "platform/PrintTemplate.h"
#include "platform/SheetReader.h"
#include "support/BenchDb.h"
#include "support/WorkbookFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

template<typename F>
void measure(const char* what, F f)
{
    bench::report(what, bench::bestOf(3, f));
}

// Peak resident memory of this process so far, in MB.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    const auto m = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+)")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}

struct Hostile
{
    const char* kind;   // how the child reads it: "sheet" or "columns"
    QString path;
};

// The hostile files, written into dir.
QList<Hostile> hostileFiles(const QTemporaryDir& dir)
{
    QList<Hostile> files;
    // 9,000,000 nested elements in the sheet's first row, each closed again: about 60 KB as
    // stored (the pieces of raw deflate data join once the end block of each but the last is cut)
    {
        const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
        QList<workbook::Part> parts = workbook::xlsxParts({{QStringLiteral("编号")}, {QStringLiteral("1")}});
        const QByteArray head = workbook::sheetXml(QStringLiteral("@")).split('@').first() + "<row r=\"1\">";
        const QByteArray tail = "</row></sheetData></worksheet>";
        constexpr qint64 depth = 9'000'000;
        for (workbook::Part& p : parts)
            if (p.name == sheet)
                p = {sheet,
                     workbook::deflateRepeated(head, 1).chopped(2) + workbook::deflateRepeated("<a>", depth).chopped(2)
                         + workbook::deflateRepeated("</a>", depth).chopped(2) + workbook::deflateRepeated(tail, 1),
                     head.size() + 7 * depth + tail.size()};
        const QString path = dir.filePath(QStringLiteral("deep.xlsx"));
        if (!workbook::writeZip(path, parts))
            qFatal("cannot write %s", qPrintable(path));
        files << Hostile{.kind = "sheet", .path = path};
    }
    // an .xls whose only sheet claims every row and column of the format
    {
        QByteArray xls = workbook::xls({{QStringLiteral("编号")}, {QStringLiteral("1")}});
        const qsizetype dim = xls.indexOf(QByteArray::fromHex("00020e00"));
        xls.replace(dim + 4, 12, QByteArray::fromHex("00000000" "00000100" "0000" "0001"));
        const QString path = dir.filePath(QStringLiteral("range.xls"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(xls) != xls.size())
            qFatal("cannot write %s", qPrintable(path));
        files << Hostile{.kind = "sheet", .path = path};
    }
    // column settings of 2,000,000 lines
    {
        const QString path = dir.filePath(QStringLiteral("STOREQGDM.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        const QByteArray lines = QByteArray("GOODSNAME\t20\t货品名称\tF\r\n").repeated(10000);
        for (int i = 0; i < 200; ++i)
            f.write(lines);
        files << Hostile{.kind = "columns", .path = path};
    }
    return files;
}

// Child: reads one hostile file as the import would; prints milliseconds, the peak memory
// before and after, and the message.
int hostileChild(const QString& kind, const QString& path)
{
    QString message;
    if (kind == QLatin1String("columns"))
        bench::createDatabase(QStringLiteral("bench_files"));
    const double before = peakMb();
    QElapsedTimer t;
    t.start();
    if (kind == QLatin1String("sheet")) {
        SheetTable table;
        message = SheetReader::readFirstSheet(path, &table, &message) ? QStringLiteral("ok, %1 rows").arg(table.rows.size()) : message;
    } else {
        try {
            message = QStringLiteral("imported %1 rows").arg(ImportColumnSettings(path, QStringLiteral("KELVORA")));
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
    }
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("%.1f %.1f %.1f %s\n", ms, before, peakMb(), qPrintable(message.simplified()));
    return 0;
}

void hostile(const char* self)
{
    QTemporaryDir dir;
    for (const Hostile& h : hostileFiles(dir)) {
        QProcess p;
        p.start(QString::fromLocal8Bit(self), {QStringLiteral("--hostile"), QString::fromLatin1(h.kind), h.path});
        p.waitForFinished(-1);
        const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (p.exitCode() != 0 || f.size() < 4) {
            std::fprintf(stderr, "hostile file child failed: %s\n", qPrintable(QString::fromUtf8(p.readAllStandardError())));
            std::exit(2);
        }
        std::printf("hostile %-34s %9.1f ms   peak %6.1f MB (+%.1f MB)\n    %s\n",
                    qPrintable(QStringLiteral("%1 (%2 KB)").arg(QFileInfo(h.path).fileName()).arg(QFileInfo(h.path).size() / 1024)),
                    f[0].toDouble(), f[2].toDouble(), f[2].toDouble() - f[1].toDouble(), qPrintable(f.mid(3).join(QLatin1Char(' '))));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--hostile"))
        return hostileChild(args.value(1), args.value(2));
    if (!args.isEmpty() && !args.contains(QStringLiteral("sizes"))) {
        if (args.contains(QStringLiteral("hostile")))
            hostile(argv[0]);
        return 0;
    }
    const int rows = bench::sized(20000);
    ExportTable goods;
    goods.titles = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                    QStringLiteral("类别编号"), QStringLiteral("产地"), QStringLiteral("材质"), QStringLiteral("单重"),
                    QStringLiteral("库存上限"), QStringLiteral("库存下限"), QStringLiteral("进价"), QStringLiteral("备注")};
    QList<QVariantMap> reportRows;
    for (int i = 0; i < rows; ++i) {
        goods.rows << QVariantList{QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("冷冻带鱼段%1号").arg(i),
                                   QStringLiteral("%1kg/箱").arg(10 + i % 20), QStringLiteral("箱"),
                                   QStringLiteral("%1").arg(i % 50, 2, 10, QLatin1Char('0')), QStringLiteral("舟山"),
                                   QStringLiteral("冻品"), 20.5 + i % 7, 1000 + i % 100, 10, 12.35 + i % 13,
                                   QStringLiteral("冷库%1区").arg(i % 9)};
        QVariantMap row;
        row.insert(QStringLiteral("goodscode"), goods.rows.last().at(0));
        row.insert(QStringLiteral("goodsname"), goods.rows.last().at(1));
        row.insert(QStringLiteral("quantity"), 10.5 * i);
        row.insert(QStringLiteral("amt"), QStringLiteral("1234.5"));
        reportRows << row;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("goods.xls"));
    QString error;
    measure("export 20,000 goods as an Excel workbook", [&] {
        if (!BiffSheet::write(path, goods, true, &error))
            qFatal("%s", qPrintable(error));
    });
    measure("read the workbook back through the Excel import", [&] {
        SheetTable table;
        if (!SheetReader::readFirstSheet(path, &table, &error) || table.rows.size() != rows)
            qFatal("%s", qPrintable(error));
    });

    ReportData data;
    data.setVariable(QStringLiteral("单据名称"), QStringLiteral("库存明细"));
    data.setDataset(QStringLiteral("单据从表"), reportRows);
    const QString source = QStringLiteral("<h1>{{单据名称}}</h1><table>{{#单据从表}}<tr><td>{{_index}}</td><td>{{goodscode}}</td>"
                                          "<td>{{goodsname}}</td><td>{{#weight}}{{quantity}}{{/weight}}</td>"
                                          "<td>{{#money}}{{amt}}{{/money}}</td></tr>{{/单据从表}}</table>");
    measure("fill a report template with 20,000 rows", [&] {
        if (!renderTemplateText(source, data, QStringLiteral("FormBENCH.html")).ok)
            qFatal("template refused");
    });
    if (args.isEmpty() || args.contains(QStringLiteral("hostile")))
        hostile(argv[0]);
    return 0;
}
