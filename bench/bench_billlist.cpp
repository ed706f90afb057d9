// A bill window's list of every bill of its table: the loose-storage inbound window opened on
// N posted heads (two lines each, over two years), its first page shown, the list scrolled to
// its end, and the same list read whole; beside the same statements in psql.
//   bench_billlist [heads]        (default 50000; a small number runs it in seconds)
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "documents/TFormQGDBILL.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"
#include "support/BenchDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <cstdio>

namespace {

const QString kDb = QStringLiteral("bench_billlist");
const QString kList = QStringLiteral("SELECT * FROM storeqgdm ORDER BY code");

// N posted heads of client C1 over the two years before today, with two lines each.
void data(int heads)
{
    bench::exec(QStringLiteral("UPDATE accinfo SET status = 1"));
    bench::exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('01', '01', '冷库')"));
    bench::exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('C1', 'C1', '客户')"));
    bench::exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, danzhong) SELECT 'G' || g, 'G' || g, '货品' || g, 20 "
                               "FROM generate_series(1, 100) g"));
    // written as posting leaves them: the guards of open bills do not apply
    bench::exec(QStringLiteral("SET session_replication_role = replica"));
    bench::exec(QStringLiteral(
        "INSERT INTO storeqgdm (billid, code, billtype, billdate, yyyymm, clientid, storeid, makeman, postman, flagpost, "
        "postdate, postyyyymm, postseq, invoicedate, memo) "
        "SELECT 'B' || lpad(i::text, 8, '0'), 'QG' || to_char(d, 'YYYYMMDD') || lpad(i::text, 8, '0'), 201, d, "
        "to_char(d, 'YYYYMM'), 'C1', '01', '系统管理员', '系统管理员', 1, d, to_char(d, 'YYYYMM'), i, d, '入库' || i "
        "FROM generate_series(1, %1) i CROSS JOIN LATERAL (SELECT current_date - 730 + (i::bigint * 729 / %1)::integer AS d) x")
                    .arg(heads));
    bench::exec(QStringLiteral(
        "INSERT INTO storeqgdd (billid, itemno, goodsid, storeid, unitqty, danzhong) "
        "SELECT 'B' || lpad(i::text, 8, '0'), 'B' || lpad(i::text, 8, '0') || '-' || n, 'G' || (1 + (i + n) % 100), '01', 10, 20 "
        "FROM generate_series(1, %1) i CROSS JOIN generate_series(1, 2) n")
                    .arg(heads));
    bench::exec(QStringLiteral("SET session_replication_role = origin"));
    bench::exec(QStringLiteral("VACUUM ANALYZE"));
}

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    const auto m = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}

void side(const char* what, double client, double psql)
{
    std::printf("%-48s client %9.1f ms   psql %9.1f ms   ratio %5.2f\n", what, client, psql, client / psql);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int heads = argc > 1 ? std::max(1, std::atoi(argv[1])) : bench::sized(50000);
    bench::createDatabase(kDb);
    data(heads);

    auto dm = std::make_unique<TDmData>();
    dm->ZentakADOSecurity1->LinkStr = ConnectionLink{qEnvironmentVariable("KV_BENCH_PGDIR"), QStringLiteral("postgres"), QString(), kDb};
    dm->ConnectDatabase();
    SysInfo.UserID = SysInfo.LoginUserID = QStringLiteral("0001");
    SysInfo.UserName = QStringLiteral("系统管理员");
    SysInfo.SysDate = QDate::currentDate();
    SysInfo.StockPeriod = bench::scalar(QStringLiteral("SELECT kv_period()")).toString();
    std::printf("%d heads of loose-storage inbound bills, two lines each\n", heads);

    // the window on the whole table: its first page on the screen, then the list to its end
    int firstRows = 0, allRows = 0;
    double opened = 1e300, scrolled = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        TFormQGDBILL w(WindowArgs{.services = dm->services()});
        w.resize(1280, 760);
        w.show();
        w.grab();
        QApplication::processEvents();
        opened = std::min(opened, t.nsecsElapsed() / 1e6);
        firstRows = w.qryMaster->recordCount();
        t.restart();
        w.qryMaster->fetchAll();
        auto* list = w.findChild<DBGrid*>(QStringLiteral("DetailGrid"));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        w.grab();
        scrolled = std::min(scrolled, t.nsecsElapsed() / 1e6);
        allRows = w.qryMaster->recordCount();
    }
    std::printf("window shows %d of them at first, %d once scrolled to the end; memory now %.0f MB\n", firstRows, allRows,
                residentMb());

    // the data layer alone: the first page, and the list read whole as before
    const double firstPage = bench::bestOf(3, [&] {
        Dataset ds;
        ds.setSql(kList);
        ds.setPageRows(200);
        ds.open();
    });
    const double whole = bench::bestOf(3, [&] {
        Dataset ds;
        ds.setSql(kList);
        ds.open();
    });
    const QString declare = QStringLiteral("DECLARE c NO SCROLL CURSOR WITH HOLD FOR ") + kList;
    const QString page = QStringLiteral("FETCH FORWARD 200 FROM c");
    const double psqlFirst = bench::psqlMs(kDb, {declare, page}, {QStringLiteral("CLOSE c")});
    const double psqlWhole = bench::psqlMs(kDb, {kList});
    side("bill window opened on every head (first page)", opened, psqlFirst);
    side("  its list scrolled to the end (the rest)", scrolled,
         bench::psqlMs(kDb, {declare, page, QStringLiteral("FETCH ALL FROM c")}, {QStringLiteral("CLOSE c")}) - psqlFirst);
    side("first page read (cursor + 200 rows)", firstPage, psqlFirst);
    side("the list read whole in one statement", whole, psqlWhole);
    return 0;
}
