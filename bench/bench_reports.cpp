// Four reports over 1,000,000 stock flow rows, 200,000 sales lines and 1,000,000 client money
// flow rows: the client's time from opening the window to the first screen with its totals,
// beside psql's time for the same statement on the same server, and their ratio. The stock
// summary reads the stock flow; the sales by goods and the gross profit by client read the
// sales lines; the receivables summary reads the clients' money flow.
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/TSystemInfo.h"
#include "reports/TFormDescribedReport.h"
#include "support/BenchDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QProcess>
#include <QRegularExpression>

namespace {

const QString kDb = QStringLiteral("bench_reports");

// 1,000 goods in 10 types, 200 clients, 5 stores; 500,000 batches over 2024 and 500,000 issues
// from them; 20,000 posted sales bills of 10 lines each.
void data()
{
    // {batches} batches, {bills} sales bills of ten lines, {flows} client flows (a hundredth in a smoke run)
    const auto exec = [](QString sql) {
        bench::exec(sql.replace(QStringLiteral("{batches}"), QString::number(bench::sized(500000)))
                        .replace(QStringLiteral("{bills}"), QString::number(bench::sized(20000)))
                        .replace(QStringLiteral("{lines}"), QString::number(bench::sized(20000) * 10 - 1))
                        .replace(QStringLiteral("{flows}"), QString::number(bench::sized(1000000))));
    };
    exec(QStringLiteral("UPDATE accinfo SET status = 1"));
    exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202412' WHERE optionname = 'YYYYMM'"));
    exec(QStringLiteral("INSERT INTO store (storeid, code, storename) SELECT lpad(s::text, 2, '0'), lpad(s::text, 2, '0'), "
                               "'冷库' || s FROM generate_series(0, 4) s"));
    exec(QStringLiteral("INSERT INTO client (clientid, code, name) SELECT 'C' || lpad(c::text, 3, '0'), "
                               "'C' || lpad(c::text, 3, '0'), '客户' || c FROM generate_series(0, 199) c"));
    exec(QStringLiteral("INSERT INTO goodstypenew (lcode, name) SELECT lpad(t::text, 2, '0'), '类别' || t "
                               "FROM generate_series(1, 9) t ON CONFLICT DO NOTHING"));
    exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, danzhong, lcode) SELECT 'G' || lpad(g::text, 4, '0'), "
                               "'G' || lpad(g::text, 4, '0'), '货品' || g, 20, lpad((g % 10)::text, 2, '0') "
                               "FROM generate_series(0, 999) g"));
    exec(QStringLiteral(
        "INSERT INTO detailbillflow (goodsid, yyyymm, billdate, storeid, storeidhuojiaid, billtype, billid, billcode, billtable, "
        "itemno, inqty, inquantity, inamount, eqty, equantity, inoutflag, clientid) "
        "SELECT 'G' || lpad((i % 1000)::text, 4, '0'), '2024' || lpad((1 + i % 12)::text, 2, '0'), "
        "date '2024-01-01' + i % 360, lpad((i % 5)::text, 2, '0'), lpad((i % 5)::text, 2, '0'), 1, 'P' || (i / 10), "
        "'P' || (i / 10), 'storecgrkm', 'P' || i, 10, 200, 1000, 5, 100, 1, '9999' FROM generate_series(1, {batches}) i"));
    exec(QStringLiteral(
        "INSERT INTO detailbillflow (goodsid, yyyymm, billdate, storeid, storeidhuojiaid, billtype, billid, billcode, billtable, "
        "itemno, outqty, outquantity, outamount, inoutflag, clientid, batchrefid) "
        "SELECT goodsid, yyyymm, billdate + 3, storeid, storeidhuojiaid, 2, 'S' || (id / 10), 'S' || (id / 10), 'storexsckm', "
        "'S' || id, 5, 100, 500, -1, '9999', id::text FROM detailbillflow"));
    // the sales bills are written as posted, as posting leaves them
    exec(QStringLiteral("BEGIN"));
    exec(QStringLiteral("SELECT kv_posting_begin()"));
    exec(QStringLiteral(
        "INSERT INTO storexsckm (billid, code, billtype, billdate, yyyymm, clientid, newclientid, flagpost) "
        "SELECT 'X' || b, 'X' || b, 2, date '2024-01-01' + b % 360, '202412', '9999', 'C' || lpad((b % 200)::text, 3, '0'), 1 "
        "FROM generate_series(1, {bills}) b"));
    exec(QStringLiteral(
        "INSERT INTO storexsckd (billid, itemno, goodsid, storeid, unitqty, danzhong, unitprice, pricetype, taxrate, cbamt) "
        "SELECT 'X' || (i / 10 + 1), 'X' || i, 'G' || lpad((i % 1000)::text, 4, '0'), lpad((i % 5)::text, 2, '0'), 5, 20, "
        "12.5, i % 2, 13, 400 FROM generate_series(0, {lines}) i"));
    exec(QStringLiteral("COMMIT"));
    // what the clients owe: a charge and a smaller settlement every day of 2024, per client
    exec(QStringLiteral(
        "INSERT INTO clientbillflow (yyyymm, billdate, billtype, billid, billcode, billtable, inamount, outamount, clientid) "
        "SELECT '2024' || lpad((1 + i % 12)::text, 2, '0'), date '2024-01-01' + i % 360, 2, 'F' || i, 'F' || i, 'storexsckm', "
        "(i % 97) * 10, (i % 13) * 5, 'C' || lpad((i % 200)::text, 3, '0') FROM generate_series(1, {flows}) i"));
    exec(QStringLiteral("VACUUM ANALYZE"));
}

// The statement with its bound values written in, for psql.
QString literal(QString sql, const QVariantMap& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QVariant v = it.value();
        QString text;
        if (v.isNull())
            text = QStringLiteral("NULL");
        else if (v.metaType().id() == QMetaType::QDate)
            text = QStringLiteral("date '%1'").arg(v.toDate().toString(Qt::ISODate));
        else if (v.metaType().id() == QMetaType::Int)
            text = QString::number(v.toInt());
        else
            text = QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        sql.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(it.key())), text);
    }
    return sql;
}

// psql's own timing of the statement (best of three), the rows written to /dev/null.
double psqlMs(const QString& sql)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                                         qEnvironmentVariable("KV_BENCH_PGDIR"), QStringLiteral("-U"), QStringLiteral("postgres"),
                                         QStringLiteral("-d"), kDb, QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                         QStringLiteral("-c"), QStringLiteral("\\timing on"), QStringLiteral("-c"), sql});
        p.waitForFinished(-1);
        const auto m = QRegularExpression(QStringLiteral("Time: ([0-9.]+) ms")).match(QString::fromUtf8(p.readAllStandardOutput()));
        if (!m.hasMatch()) {
            std::fprintf(stderr, "psql: %s\n", p.readAllStandardError().constData());
            std::exit(2);
        }
        best = std::min(best, m.captured(1).toDouble());
    }
    return best;
}

void measure(const char* window)
{
    const Reports::ReportDescriptor* d = Reports::Find(QString::fromLatin1(window));
    QString sql;
    QVariantMap params;
    int rows = 0;
    const double client = bench::bestOf(3, [&] {
        TFormDescribedReport w(*d, WindowArgs{});
        w.DateTimePicker21->setDate(QDate(2024, 1, 1));
        w.DateTimePicker22->setDate(QDate(2024, 12, 31));
        w.CheckBox20->setChecked(true);
        w.resize(1280, 760);
        w.show();
        w.Query();
        QApplication::processEvents();
        rows = w.result()->recordCount();
        params.clear();
        sql = w.Statement(&params);
    });
    const double server = psqlMs(literal(sql, params));
    std::printf("%-36s %8d rows  client %9.1f ms  psql %9.1f ms  ratio %5.2f\n", window, rows, client, server,
                client / server);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bench::createDatabase(kDb);
    data();
    SysInfo.StockPeriod = QStringLiteral("202412");
    measure("FormSTOREHZB");
    measure("FormXSCKBILLHZTJB");
    measure("FormCLIENTXSCKMLR");
    measure("FormCLIENTYYYYMMDD");
    return 0;
}
