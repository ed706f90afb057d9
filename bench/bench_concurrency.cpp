// Many workstations at once: each is a connection that sends what the client sends for a bill
// (key draws, the bill-number draw, head and lines saved in one transaction, STORE_Tally, which
// writes the poster itself) for loose-storage inbound and outbound bills of 1 to 20 lines on shared
// clients, goods and slots, while the fee run runs beside them. A transaction the server
// aborts for a deadlock or a serialization failure is repeated, as the client does.
// Prints bills per second, deadlocks, repeats, failures left to the user, p50/p99 per bill and
// the server's processor time per bill (the fee run beside included).
//
// The store is shaped as a cold store that keeps sixteen workstations busy: 60 clients, each
// dealing in 8 of 40 goods (so every goods is shared by 12 clients), stored on 20 shelf slots
// of two stores, every client holding each of its goods on 4 slots. The case "narrow" runs the
// earlier shape instead (4 clients, 6 goods, 8 slots, every client holding every goods on every
// slot), where most outbound bills queue on the same few batches; "nofee" runs no fee run beside;
// "operator" has the workstations log in as the program's do, with the workstations' role and
// signed in as operator 0001 (login_user on their own connection), so that the server checks
// the operator's login and rights on each statement and posting (else they are the cluster's
// superuser, whom nothing checks).
// Numbers among the cases pick the workstation counts (default 1 4 16).
#include "data/ServerProc.h"
#include "support/BenchDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QString kDatabase = QStringLiteral("bench_concurrency");
constexpr int kBillsPerWorkstation = 60;
constexpr int kRepeats = 3;   // what the client repeats before it shows the server's text

struct Shape
{
    int clients, goods, stores, racks, goodsPerClient, slotsPerGoods;
    int slotCount() const { return stores * racks; }
    // the j-th goods of a client and the k-th slot it holds that goods on
    int goodsOf(int c, int j) const { return (c * 3 + j) % goods; }
    int slotOf(int c, int g, int k) const { return (c * 7 + g * 5 + k * (slotCount() / slotsPerGoods)) % slotCount(); }
    QString slotKey(int s) const { return QStringLiteral("0%1H%2").arg(s / racks + 1).arg(s % racks + 1); }
};
const Shape kWide{.clients = 60, .goods = 40, .stores = 2, .racks = 10, .goodsPerClient = 8, .slotsPerGoods = 4};
const Shape kNarrow{.clients = 4, .goods = 6, .stores = 2, .racks = 4, .goodsPerClient = 6, .slotsPerGoods = 8};

struct Tally
{
    std::atomic<int> bills{0}, deadlocks{0}, repeats{0}, failed{0}, refused{0};
    std::mutex guard;
    std::vector<double> latencies;
};

bool retryable(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("40P01") || code == QLatin1String("40001");
}

// One statement with bound values; false with the error on failure.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& args, QSqlError& err)
{
    q.prepare(sql);
    for (const QVariant& a : args)
        q.addBindValue(a);
    if (q.exec())
        return true;
    err = q.lastError();
    return false;
}

// Runs a step (one transaction or one call) with the client's repeats; false when it failed
// for good.
template<typename F>
bool withRepeats(Tally& t, F step)
{
    for (int attempt = 0;; ++attempt) {
        QSqlError err;
        if (step(err))
            return true;
        if (!retryable(err) || attempt == kRepeats) {
            if (retryable(err))
                ++t.deadlocks;
            else
                std::fprintf(stderr, "%s\n", qPrintable(err.text()));
            ++t.failed;
            return false;
        }
        ++t.deadlocks;
        ++t.repeats;
    }
}

// A procedure called as the client calls it; false with the error on failure.
bool call(const QSqlDatabase& db, const QString& name, const QVariantList& args, ProcResult& r, QSqlError& err)
{
    r = callProc(name, args, db);
    if (!r.ok)
        err = QSqlError(QString(), r.error, QSqlError::StatementError, r.sqlState);
    return r.ok;
}

QString key(const QSqlDatabase& db, const QString& table)
{
    return callProc(QStringLiteral("GETKEYVALUE"), {table}, db).text(QStringLiteral("r_keyvalue"));
}

bool asOperator = false;

void workstation(const Shape& shape, int ws, int bills, Tally& t)
{
    const QString name = QStringLiteral("ws%1").arg(ws);
    {
        QSqlDatabase db = bench::connect(name, kDatabase, asOperator ? QStringLiteral("kv_workstation") : QStringLiteral("postgres"));
        QSqlQuery q(db);
        if (asOperator) {
            // the login on the workstation's own connection, as the program's; one at a time
            static std::mutex logins;
            std::lock_guard lock(logins);
            const ProcResult login = callProc(QStringLiteral("LOGIN_USER"), {QStringLiteral("0001"), QStringLiteral("")}, db);
            if (!login.ok || !login.value(QStringLiteral("ok")).toBool()) {
                std::fprintf(stderr, "%s: login refused %s\n", qPrintable(name), qPrintable(login.error));
                std::exit(2);
            }
        }
        std::mt19937 rnd(1000 + ws);
        for (int b = 0; b < bills; ++b) {
            const auto start = std::chrono::steady_clock::now();
            const bool inbound = b % 2 == 0;
            const QString master = inbound ? QStringLiteral("STOREQGDM") : QStringLiteral("STOREQTCKM");
            const int c = int(rnd() % unsigned(shape.clients));
            const QString client = QStringLiteral("C%1").arg(c);
            const QDate day = QDate::currentDate().addDays(-int(rnd() % 5));
            const int n = 1 + int(rnd() % 20);
            struct Line { QString item, slot, goods; int pieces; };
            std::vector<Line> ls;
            const QString billid = key(db, master);
            const QString code = callProc(QStringLiteral("GET_BILL_NO"),
                                          {master, day.toString(Qt::ISODate), inbound ? QStringLiteral("QG") : QStringLiteral("CK")}, db)
                                     .text(QStringLiteral("bill_no_selfd"));
            for (int i = 0; i < n; ++i) {
                // goods come in on any slot and go out from where the client holds them
                const int g = shape.goodsOf(c, int(rnd() % unsigned(shape.goodsPerClient)));
                const int s = inbound ? int(rnd() % unsigned(shape.slotCount()))
                                      : shape.slotOf(c, g, int(rnd() % unsigned(shape.slotsPerGoods)));
                ls.push_back({key(db, inbound ? QStringLiteral("STOREQGDD") : QStringLiteral("STOREQTCKD")), shape.slotKey(s),
                              QStringLiteral("G%1").arg(g), 1 + int(rnd() % 3)});
            }
            const bool saved = withRepeats(t, [&](QSqlError& e) {
                if (!db.transaction()) {
                    e = db.lastError();
                    return false;
                }
                // as the client's save: each table's rows inside a savepoint, one statement
                // prepared per table and executed for each of its rows
                auto rows = [&](const QString& sql, const std::vector<QVariantList>& values) {
                    QSqlQuery w(db);
                    bool done = q.exec(QStringLiteral("SAVEPOINT kv_rows")) && w.prepare(sql);
                    for (const QVariantList& v : values) {
                        if (!done)
                            break;
                        for (int i = 0; i < v.size(); ++i)
                            w.bindValue(i, v[i]);
                        done = w.exec();
                    }
                    if (!done)
                        e = w.lastError().isValid() ? w.lastError() : q.lastError();
                    return done && q.exec(QStringLiteral("RELEASE SAVEPOINT kv_rows"));
                };
                std::vector<QVariantList> lines;
                for (const Line& l : ls)
                    lines.push_back(inbound ? QVariantList{billid, l.item, l.slot, l.goods, l.pieces, day}
                                            : QVariantList{billid, l.item, l.slot, l.goods, 1});
                const bool ok = rows(QStringLiteral("INSERT INTO %1 (billid, code, billdate, yyyymm, clientid, invoicedate, makeman) "
                                                    "VALUES (?, ?, ?, kv_period(), ?, ?, ?)").arg(master.toLower()),
                                     {{billid, code, day, client, day, name}})
                                && rows(inbound ? QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty, "
                                                                 "goodsdate, danzhong, jijiashuliang, zhongliangdanwei, jifeisuanfa, "
                                                                 "unitprice) VALUES (?, ?, ?, ?, ?, ?, 20, '按重量', '公斤', 1, 0.02)")
                                                : QStringLiteral("INSERT INTO storeqtckd (billid, itemno, storeid, goodsid, unitqty) "
                                                                 "VALUES (?, ?, ?, ?, ?)"),
                                        lines);
                if (ok && db.commit())
                    return true;
                if (ok)
                    e = db.lastError();
                db.rollback();
                return false;
            });
            if (saved)
                withRepeats(t, [&](QSqlError& e) {
                    ProcResult r;
                    if (!call(db, QStringLiteral("STORE_Tally"), {billid, master}, r, e))
                        return false;
                    if (r.toInt(QStringLiteral("flagreturn00")) != 2) {
                        ++t.refused;   // a shortfall and the like: answered, not an error
                        std::fprintf(stderr, "%s\n", qPrintable(r.text(QStringLiteral("returnstring00"))));
                    }
                    return true;
                });
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ++t.bills;
            std::lock_guard lock(t.guard);
            t.latencies.push_back(ms);
        }
        // the query's prepared statements are freed before the connection closes
    }
    QSqlDatabase::removeDatabase(name);
}

// The fee run (the window's: a sign-in's settlement runs once a day), again and again until the
// workstations are done.
void feeRuns(std::atomic<bool>& stop, std::atomic<int>& runs, Tally& t)
{
    {
        QSqlDatabase db = bench::connect(QStringLiteral("feerun"), kDatabase);
        QSqlQuery q(db);
        while (!stop) {
            withRepeats(t, [&](QSqlError& e) { return run(q, QStringLiteral("SELECT * FROM kv_fee_run_report()"), {}, e); });
            ++runs;   // back-dated bills keep giving it batches to charge
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("feerun"));
}

// Processor milliseconds the bench cluster's server has spent so far: the postmaster, the
// backends it has reaped and those still running (Linux /proc; 0 where it cannot be read).
double serverCpuMs()
{
    QFile pidFile(qEnvironmentVariable("KV_BENCH_PGDIR") + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray postmaster = pidFile.readLine().trimmed();
    // fields after the command's closing parenthesis: [1] ppid, [11] utime, [12] stime, [13] cutime, [14] cstime
    auto fields = [](const QString& pid) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return QList<QByteArray>();
        const QByteArray s = f.readAll();
        return s.mid(s.lastIndexOf(')') + 2).split(' ');
    };
    double ticks = 0;
    const QList<QByteArray> pm = fields(QString::fromLatin1(postmaster));
    if (pm.size() < 15)
        return 0;
    for (int i = 11; i <= 14; ++i)
        ticks += pm[i].toDouble();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid[0].isDigit())
            continue;
        const QList<QByteArray> f = fields(pid);
        if (f.size() > 12 && f[1] == postmaster)
            ticks += f[11].toDouble() + f[12].toDouble();
    }
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void setUp(const Shape& shape)
{
    bench::createDatabase(kDatabase);
    bench::exec(QStringLiteral("UPDATE accinfo SET status = 1"));
    bench::exec(QStringLiteral("INSERT INTO store (storeid, code, storename) SELECT '0' || s, '0' || s, '库' || s FROM generate_series(1, %1) s")
                    .arg(shape.stores));
    bench::exec(QStringLiteral("INSERT INTO huojia (huojiaid, code) SELECT 'H' || h, h || '行-1列' FROM generate_series(1, %1) h").arg(shape.racks));
    bench::exec(QStringLiteral("SELECT kv_pair_slots(NULL, NULL)"));
    bench::exec(QStringLiteral("INSERT INTO client (clientid, code, name) SELECT 'C' || c, 'C' || c, '客户' || c FROM generate_series(0, %1) c")
                    .arg(shape.clients - 1));
    bench::exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, danzhong) SELECT 'G' || g, 'G' || g, '货品' || g, 20 "
                               "FROM generate_series(0, %1) g").arg(shape.goods - 1));
    // opening stock: every client holds plenty of each of its goods on its slots, stored a week ago
    QStringList rows;
    for (int c = 0; c < shape.clients; ++c)
        for (int j = 0; j < shape.goodsPerClient; ++j)
            for (int k = 0; k < shape.slotsPerGoods; ++k) {
                const int g = shape.goodsOf(c, j);
                rows << QStringLiteral("(%1, %2, '%3')").arg(c).arg(g).arg(shape.slotKey(shape.slotOf(c, g, k)));
            }
    bench::exec(QStringLiteral("INSERT INTO storeqgdm (billid, code, billdate, yyyymm, clientid) "
                               "SELECT 'OPEN' || c, 'OPEN' || c, current_date - 7, kv_period(), 'C' || c FROM generate_series(0, %1) c")
                    .arg(shape.clients - 1));
    bench::exec(QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty, goodsdate, danzhong, jijiashuliang, "
                               "zhongliangdanwei, jifeisuanfa, unitprice) "
                               "SELECT 'OPEN' || c, 'OPEN' || c || '-' || s || '-G' || g, s, 'G' || g, 100000, "
                               "current_date - 7, 20, '按重量', '公斤', 1, 0.02 FROM (VALUES %1) v (c, g, s)").arg(rows.join(QLatin1Char(','))));
    for (int c = 0; c < shape.clients; ++c)
        bench::exec(QStringLiteral("SELECT * FROM store_tally('OPEN%1', 'storeqgdm')").arg(c));
    // A store at work has its statistics (autovacuum analyses a table within a minute of a
    // change). Without them the planner guesses at the batch look-up's index in the first
    // seconds, and a run this short would measure those guesses rather than the posting.
    bench::exec(QStringLiteral("ANALYZE"));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList cases = app.arguments().mid(1);
    const Shape& shape = cases.contains(QStringLiteral("narrow")) ? kNarrow : kWide;
    const bool feeBeside = !cases.contains(QStringLiteral("nofee"));
    asOperator = cases.contains(QStringLiteral("operator"));
    std::vector<int> counts;
    for (const QString& c : cases)
        if (c.toInt() > 0)
            counts.push_back(c.toInt());
    if (counts.empty())
        counts = bench::smoke() ? std::vector<int>{1, 4} : std::vector<int>{1, 4, 16};
    const int bills = bench::sized(kBillsPerWorkstation, 5);
    int failed = 0;
    setUp(shape);
    std::printf("%s shape: %d clients, %d goods, %d slots, %d opening batches%s\n", &shape == &kNarrow ? "narrow" : "wide",
                shape.clients, shape.goods, shape.slotCount(), shape.clients * shape.goodsPerClient * shape.slotsPerGoods,
                asOperator ? ", workstations signed in as operator 0001" : "");
    std::printf("%-14s %8s %8s %10s %8s %8s %9s %9s %9s\n", "workstations", "bills", "bills/s", "deadlocks", "repeats", "failed",
                "p50 ms", "p99 ms", "srv ms/b");
    double one = 0;
    for (int n : counts) {
        Tally t;
        std::atomic<bool> stop{false};
        std::atomic<int> runs{0};
        const double cpuBefore = serverCpuMs();
        const auto start = std::chrono::steady_clock::now();
        std::thread fee;   // none: the workstations alone, to tell their cost from the run's
        if (feeBeside)
            fee = std::thread(feeRuns, std::ref(stop), std::ref(runs), std::ref(t));
        std::vector<std::thread> ws;
        for (int w = 0; w < n; ++w)
            ws.emplace_back(workstation, std::cref(shape), w, bills, std::ref(t));
        for (auto& w : ws)
            w.join();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stop = true;
        if (fee.joinable())
            fee.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the closed backends are reaped
        const double cpuPerBill = (serverCpuMs() - cpuBefore) / std::max(1, t.bills.load());
        const double rate = t.bills / secs;
        if (n == 1)
            one = rate;
        std::printf("%-14d %8d %8.1f %10d %8d %8d %9.1f %9.1f %9.1f   (%d fee runs beside, %d refused)\n", n, t.bills.load(),
                    rate, t.deadlocks.load(), t.repeats.load(), t.failed.load(), percentile(t.latencies, 0.5),
                    percentile(t.latencies, 0.99), cpuPerBill, runs.load(), t.refused.load());
        failed += t.failed;
        if (n == 16 && one > 0)
            std::printf("16:1 throughput ratio %.2f (goal at least 8)\n", rate / one);
        std::fflush(stdout);
    }
    // nothing lost or doubled: balances equal the batches, no negative batch
    QSqlQuery q;
    q.exec(QStringLiteral("SELECT (SELECT count(*) FROM (SELECT storeid, goodsid, clientid, sum(eqty) AS e FROM detailbillflow "
                          "WHERE inoutflag = 1 GROUP BY 1, 2, 3) f FULL JOIN storebalance b USING (storeid, goodsid, clientid) "
                          "WHERE b.meqty IS DISTINCT FROM f.e), (SELECT count(*) FROM detailbillflow WHERE eqty < 0)"));
    if (!q.next())
        return 1;
    std::printf("balances differing from batches: %d, negative batches: %d\n", q.value(0).toInt(), q.value(1).toInt());
    // a smoke run fails on a bill the server refused for good, or on stock that does not add up
    return bench::smoke() && (failed > 0 || q.value(0).toInt() > 0 || q.value(1).toInt() > 0) ? 1 : 0;
}
