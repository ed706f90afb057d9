// Files the client writes and reads at realistic sizes: the goods list of 20,000 rows and 12
// columns exported as an Excel workbook and read back by the Excel import, and a report
// template filled with 20,000 rows; time, best of three.
#include "platform/BiffSheet.h"
#include "platform/PrintTemplate.h"
#include "platform/SheetReader.h"
#include "support/BenchDb.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

template<typename F>
void measure(const char* what, F f)
{
    bench::report(what, bench::bestOf(3, f));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int rows = 20000;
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
    return 0;
}
