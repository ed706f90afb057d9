// A cold store at real size (bench/run generates kv_large: 100,000 goods, 20,000 of them in
// stock, 10,000 clients, 1,000,000 flow rows over 24 months, 55,000 inbound bills; and kv_tenth,
// one tenth of it): the real windows driven offscreen beside the same statements in psql.
//   bench_largeset [stock] [postlist] [open] [save] [startup] [recalc] [memory] [money] [inuse]     (none: all)
// money makes kv_money once (kv_large with two years of daily storage charges, about 10 million
// client flows) and keeps it in the cluster as the other sets.
// Start-up and memory run in a child process each, so their peak memory is their own.
#include "billengine/TDBOperation.h"
#include "data/Dataset.h"
#include "data/KeyedLookup.h"
#include "data/PgRowReader.h"
#include "data/DBGrid.h"
#include "data/ServerProc.h"
#include "data/TAccessDialog.h"
#include "documents/TFormQGDBILL.h"
#include "documents/TradeBillWindows.h"
#include "masterdata/MasterDataWindows.h"
#include "foundation/LookupCache.h"
#include "foundation/StartUp.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"
#include "foundation/WindowFactory.h"
#include "reports/ReportWindows.h"
#include "reports/TFormPostingLists.h"
#include "reports/TFormReportRoot.h"
#include "reports/TFormSTORELEDGER.h"
#include "support/BenchDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <sched.h>
#include <unistd.h>
#include <functional>

namespace {
QString pgDir() { return qEnvironmentVariable("KV_BENCH_PGDIR"); }

// Peak resident memory of this process so far, in MB.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    const QString s = QString::fromLatin1(f.readAll());
    const auto m = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+)")).match(s);
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}

// A working copy of a generated set, opened as the default connection.
void openCopy(const QString& name, const QString& from)
{
    {
        QSqlDatabase admin = bench::connect(QStringLiteral("bench_admin"), QStringLiteral("postgres"));
        bench::exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), admin);
        bench::exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, from), admin);
        bench::exec(QStringLiteral("ALTER DATABASE %1 SET search_path = dbo, public").arg(name), admin);
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        QSqlDatabase::database().close();
    bench::connect({}, name);
}

// The dataset's statement with its parameters written in, as psql gets it.
QString statementOf(const Dataset& ds)
{
    QString sql = ds.sql();
    static const QRegularExpression mark(QStringLiteral(":([A-Za-z_]\\w*)"));
    QString out;
    qsizetype at = 0;
    for (auto it = mark.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        out += sql.mid(at, m.capturedStart() - at);
        const QVariant v = ds.param(m.captured(1));
        out += v.typeId() == QMetaType::Int ? v.toString() : QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        at = m.capturedEnd();
    }
    return out + sql.mid(at);
}

using bench::psqlMs;

// One psql session kept open, as the client keeps its connection: its statements are timed in
// turn with the client's rounds, on a backend that ran them before, as the client's did.
class PsqlSession
{
public:
    explicit PsqlSession(const QString& database)
    {
        m_p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                           QStringLiteral("-h"), pgDir(), QStringLiteral("-U"), QStringLiteral("postgres"),
                                           QStringLiteral("-d"), database});
        m_p.waitForStarted();
        m_p.write("SET search_path = dbo, public;\nSELECT 'backend ' || pg_backend_pid();\n\\timing on\n\\o /dev/null\n");
        static const QRegularExpression pid(QStringLiteral("backend ([0-9]+)"));
        while (m_backend == 0 && (m_p.canReadLine() || m_p.waitForReadyRead(60000)))
            if (const auto m = pid.match(QString::fromUtf8(m_p.readLine())); m.hasMatch())
                m_backend = m.captured(1).toLongLong();
    }
    // The server process of this session.
    qint64 backend() const { return m_backend; }
    ~PsqlSession()
    {
        m_p.closeWriteChannel();
        m_p.waitForFinished(-1);
    }
    // Milliseconds psql reports for the statements.
    double run(const QStringList& statements)
    {
        QString script;
        for (const QString& s : statements)
            script += s + QStringLiteral(";\n");
        m_p.write(script.toUtf8());
        static const QRegularExpression time(QStringLiteral("Time: ([0-9.]+) ms"));
        double ms = 0;
        for (qsizetype n = 0; n < statements.size();) {
            if (!m_p.canReadLine() && !m_p.waitForReadyRead(600000)) {
                std::fprintf(stderr, "psql: %s\n", qPrintable(QString::fromUtf8(m_p.readAllStandardError())));
                std::exit(2);
            }
            while (m_p.canReadLine()) {
                const auto m = time.match(QString::fromUtf8(m_p.readLine()));
                if (m.hasMatch()) {
                    ms += m.captured(1).toDouble();
                    ++n;
                }
            }
        }
        return ms;
    }

private:
    QProcess m_p;
    qint64 m_backend = 0;
};

double median(std::vector<double> v);

void side(const char* what, double client, double psql, const char* goal)
{
    std::printf("%-46s client %9.1f ms   psql %9.1f ms   ratio %5.2f  (goal %s)\n", what, client, psql, client / psql, goal);
    std::fflush(stdout);
}

void click(QWidget* w, const char* name)
{
    w->findChild<QToolButton*>(QString::fromLatin1(name))->click();
}

// Shows the window at a screen's size and waits until it has painted.
void paint(QWidget* w)
{
    w->resize(1280, 760);
    w->show();
    w->grab();
    QApplication::processEvents();
}

std::unique_ptr<TDmData> dataModule(const QString& database)
{
    auto dm = std::make_unique<TDmData>();
    dm->ZentakADOSecurity1->LinkStr = ConnectionLink{pgDir(), QStringLiteral("postgres"), QString(), database};
    dm->ConnectDatabase();
    SysInfo.UserID = SysInfo.LoginUserID = QStringLiteral("0001");
    SysInfo.UserName = QStringLiteral("系统管理员");
    SysInfo.SysDate = QDate::currentDate();
    SysInfo.StockPeriod = bench::scalar(QStringLiteral("SELECT kv_period()")).toString();
    return dm;
}

// Minor page faults and processor milliseconds (user, system) of a process so far.
struct ProcCost
{
    long long faults = 0;
    double userMs = 0, systemMs = 0;
};
ProcCost procCost(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray s = f.readAll();
    const QList<QByteArray> v = s.mid(s.lastIndexOf(')') + 2).split(' ');   // from field 3 on
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    return {.faults = v.value(7).toLongLong(), .userMs = v.value(11).toDouble() * tick, .systemMs = v.value(12).toDouble() * tick};
}
// Keeps processes on one processor. The processors of a virtual machine run the same statement
// at different speeds (here 240 ms on some, 350-400 ms on others, for hours); a server process
// stays on its processor, so two sessions compared on their own processors compare the
// processors. Both sides of a comparison are put on the one processor the first is on.
int processorOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    return s.mid(s.lastIndexOf(')') + 2).split(' ').value(36).toInt();   // field 39
}
void pin(std::initializer_list<qint64> pids, int processor)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    for (qint64 pid : pids)
        if (sched_setaffinity(pid_t(pid), sizeof set, &set) != 0)
            std::fprintf(stderr, "could not keep process %lld on processor %d\n", pid, processor);
}
QString costText(const ProcCost& a, const ProcCost& b)
{
    return QStringLiteral("%1 faults, %2+%3 ms").arg(b.faults - a.faults).arg(b.userMs - a.userMs, 0, 'f', 0).arg(b.systemMs - a.systemMs, 0, 'f', 0);
}

// The dataset's statement read again on its connection, its rows only walked: milliseconds to
// the first row and to the last.
std::pair<double, double> rawRead(const Dataset& ds)
{
    QVariantMap params;
    for (int i = 1; ds.param(QStringLiteral("p%1").arg(i)).isValid(); ++i)
        params.insert(QStringLiteral("p%1").arg(i), ds.param(QStringLiteral("p%1").arg(i)));
    QElapsedTimer t;
    t.start();
    auto r = PgRowReader::start(ds.database(), ds.sql(), params);
    if (!r || !r->next())
        return {0, 0};
    const double first = t.nsecsElapsed() / 1e6;
    while (r->next()) {
    }
    return {first, t.nsecsElapsed() / 1e6};
}

// The window registered under the name, as W. A window that is not there (its kind not
// registered, or of another class) ends the benchmark with a message, not a crash.
template<class W>
std::unique_ptr<W> windowNamed(const QString& name, const WindowArgs& args)
{
    QWidget* made = WindowFactory::create(name, args);
    std::unique_ptr<W> w(qobject_cast<W*>(made));
    if (!w) {
        delete made;
        std::fprintf(stderr, "no window %s of the class the benchmark drives: %s\n", qPrintable(name),
                     made ? "another class" : "not registered");
        std::exit(2);
    }
    return w;
}

// ---------------------------------------------------------------- cases

QString largeLookupsRead(LookupCache& c);

void stockReports()
{
    openCopy(QStringLiteral("bench_large"), QStringLiteral("kv_large"));
    auto dm = dataModule(QStringLiteral("bench_large"));
    WindowFactory::clear();
    RegisterReportWindows();
    PsqlSession session(QStringLiteral("bench_large"));
    for (bool money : {false, true}) {
        QString statement, total;
        int rows = 0;
        QStringList phases;
        std::vector<double> client, psql;
        int cpu = -1;
        // client and psql in turn and on one processor, so both meet the machine in the same state
        for (int round = 0; round < bench::rounds(5); ++round) {
            QElapsedTimer whole;
            whole.start();
            const WindowArgs args{.services = dm->services()};
            std::unique_ptr<TFormSTORELEDGER> w = windowNamed<TFormSTORELEDGER>(
                money ? QStringLiteral("FormSTORELEDGER") : QStringLiteral("FormSTORELEDGER_QTY"), args);
            paint(w.get());
            // where the time of the click goes: the statement's read (rows stored), the row
            // calculations and footer sums after it, and the paint
            QElapsedTimer t;
            qint64 opening = 0, opened = 0;
            w->ADOStoredProc1->beforeOpen = [&](Dataset&) { opening = t.nsecsElapsed(); };
            w->ADOStoredProc1->afterOpen = [&](Dataset&) { opened = t.nsecsElapsed(); };
            const double shown = whole.nsecsElapsed() / 1e6;
            QSqlQuery pidQuery(w->ADOStoredProc1->database());
            pidQuery.exec(QStringLiteral("SELECT pg_backend_pid()"));
            pidQuery.next();
            const qint64 backend = pidQuery.value(0).toLongLong();
            pidQuery.finish();
            if (round == 0) {
                cpu = processorOf(backend);
                pin({backend, session.backend()}, cpu);
            }
            const ProcCost clientBefore = procCost(QCoreApplication::applicationPid()), serverBefore = procCost(backend);
            t.start();
            click(w.get(), "ToolButton5");
            const qint64 clicked = t.nsecsElapsed();
            const ProcCost clientAfter = procCost(QCoreApplication::applicationPid()), serverAfter = procCost(backend);
            w->grab();
            const qint64 painted = t.nsecsElapsed();
            client.push_back(whole.nsecsElapsed() / 1e6);
            rows = w->ADOStoredProc1->recordCount();
            total = w->DetailGrid->footer(money ? QStringLiteral("EAMOUNT") : QStringLiteral("EQTY"));
            statement = statementOf(*w->ADOStoredProc1);
            const auto [first, all] = rawRead(*w->ADOStoredProc1);
            phases << QStringLiteral("window %1 + click %2 = read %3 + rows %4 + paint %5 (raw: first row %6, all %7)")
                          .arg(shown, 0, 'f', 1).arg(painted / 1e6, 0, 'f', 1).arg((opened - opening) / 1e6, 0, 'f', 1)
                          .arg((clicked - opened) / 1e6, 0, 'f', 1).arg((painted - clicked) / 1e6, 0, 'f', 1)
                          .arg(first, 0, 'f', 1).arg(all, 0, 'f', 1)
                      + QStringLiteral("; click: client %1, server %2").arg(costText(clientBefore, clientAfter), costText(serverBefore, serverAfter));
            psql.push_back(session.run({statement}));
        }
        std::printf("    %d goods in stock, total %s; both server processes on processor %d\n", rows, qPrintable(total), cpu);
        for (size_t i = 0; i < size_t(phases.size()); ++i)
            std::printf("    round %zu: client %.1f, psql %.1f, ratio %.2f; client %s ms\n", i + 1, client[i], psql[i],
                        client[i] / psql[i], qPrintable(phases[qsizetype(i)]));
        std::printf("    medians: client %.1f ms, psql %.1f ms, ratio %.2f; psql in a new session each time (best of 3): %.1f ms\n",
                    median(client), median(psql), median(client) / median(psql), psqlMs(QStringLiteral("bench_large"), {statement}));
        side(money ? "current stock, amount view" : "current stock, quantity view", *std::min_element(client.begin(), client.end()),
             *std::min_element(psql.begin(), psql.end()), "<= 1.2");
    }

    QString periods, list;
    int rows = 0;
    const auto openList = [&] {
        TFormYYYYMMBILLCX w({.services = dm->services()});
        paint(&w);
        w.ComboBox1Periods->setCurrentIndex(1);   // last month, complete
        click(&w, "ToolButton5");
        w.grab();
        rows = w.ADOStoredProc1->recordCount();
        list = statementOf(*w.ADOStoredProc1);
    };
    // the first opening also reads the names of the list's clients and vendors
    QElapsedTimer first;
    first.start();
    openList();
    const double firstMs = first.nsecsElapsed() / 1e6;
    const double client = bench::bestOf(3, openList);
    const double psql = psqlMs(QStringLiteral("bench_large"), {QStringLiteral("SELECT yyyymm FROM kv_flow_periods()"), list});
    std::printf("    %d bills posted last month; first opening %.1f ms, large lookups read then: %s\n", rows, firstMs,
                qPrintable(largeLookupsRead(*dm->Lookups)));
    side("posting-order list (open, last month)", client, psql, "<= 1.2");
    std::printf("    psql, the periods as read before: %.1f ms; the list with a text period: %.1f ms\n",
                psqlMs(QStringLiteral("bench_large"), {QStringLiteral("SELECT distinct yyyymm from DETAILBILLFLOW order by yyyymm DESC")}),
                psqlMs(QStringLiteral("bench_large"),
                       {QStringLiteral("SELECT count(*) FROM storeqgdm WHERE flagpost = 1 AND postyyyymm::text = to_char(current_date - 31, 'YYYYMM')")}));
}

void recalc()
{
    struct Figures
    {
        double catchUp = 0, nextDay = 0, costs = 0;
        long long stock = 0, moved = 0, charged = 0, written = 0, inPlace = 0, flows = 0;
    } f[2];
    int i = 0;
    for (const char* set : {"kv_tenth", "kv_large"}) {
        Figures& x = f[i++];
        openCopy(QStringLiteral("bench_recalc"), QString::fromLatin1(set));
        // the run of the day before yesterday brings every batch up to date; the program's run
        // the next day (through yesterday) is what a normal start of the day costs
        x.catchUp = bench::bestOf(1, [] { bench::exec(QStringLiteral("SELECT kv_fee_run(current_date - 2)")); });
        x.stock = bench::scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE inoutflag = 1 AND eqty > 0")).toLongLong();
        x.moved = bench::scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE billdate = current_date - 1")).toLongLong();
        bench::exec(QStringLiteral("VACUUM ANALYZE detailbillflow"));   // what a day's autovacuum does between the runs
        // the batch rows the run rewrites on their own page, touching no index (heap-only updates)
        const auto hotUpdates = [] {
            bench::exec(QStringLiteral("SELECT pg_stat_force_next_flush()"));
            return bench::scalar(QStringLiteral("SELECT n_tup_hot_upd FROM pg_stat_user_tables WHERE relid = 'detailbillflow'::regclass"))
                .toLongLong();
        };
        const long long hotBefore = hotUpdates();
        x.nextDay = bench::bestOf(1, [] { bench::exec(QStringLiteral("SELECT lengcangjiesuanroot()")); });
        x.inPlace = hotUpdates() - hotBefore;
        x.charged = bench::scalar(QStringLiteral("SELECT count(*) FROM clientbillflow WHERE runid = (SELECT max(runid) FROM clientbillflow)"))
                        .toLongLong();
        // the batches the next day's run wrote (the run before charged every batch through the day before)
        x.written = bench::scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE inoutflag = 1 AND goodsenddate = current_date - 1"))
                        .toLongLong();
        x.flows = bench::scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE yyyymm = kv_period()")).toLongLong();
        const QString period = bench::scalar(QStringLiteral("SELECT kv_period()")).toString();
        x.costs = bench::bestOf(1, [&] {
            const ProcResult r = callProc(QStringLiteral("STORE_Calculate_Aprice"), {period});
            if (!r.ok || r.toInt(QStringLiteral("flagreturn")) != 2) {
                std::fprintf(stderr, "recalculation failed: %s\n", qPrintable(r.error));
                std::exit(2);
            }
        });
    }
    for (const Figures& x : f)
        std::printf("    %lld batches in stock, %lld flow rows dated yesterday, %lld charges and %lld batches written in the next day's run "
                    "(%lld of them in place, no index touched)\n",
                    x.stock, x.moved, x.charged, x.written, x.inPlace);
    std::printf("fee run bringing every batch up to date: one tenth %.1f ms, large %.1f ms, %.2fx\n", f[0].catchUp,
                f[1].catchUp, f[1].catchUp / f[0].catchUp);
    std::printf("fee run of the next day: one tenth %.1f ms, large %.1f ms, %.2fx (goal: what the day's changes cost)\n",
                f[0].nextDay, f[1].nextDay, f[1].nextDay / f[0].nextDay);
    std::printf("    per charge: one tenth %.1f us, large %.1f us, %.2fx\n", 1000 * f[0].nextDay / f[0].charged,
                1000 * f[1].nextDay / f[1].charged, (f[1].nextDay / f[1].charged) / (f[0].nextDay / f[0].charged));
    std::printf("cost recalculation of the open month: one tenth %.1f ms (%lld rows), large %.1f ms (%lld rows), %.2fx\n",
                f[0].costs, f[0].flows, f[1].costs, f[1].flows, f[1].costs / f[0].costs);
}

// The statements the server ran for this program's connection while f ran, in order, with their
// parameters written in: the cluster's log (kept in its folder) with every statement logged
// meanwhile, those of other sessions (the tests' beside a smoke run) left out.
QStringList statementsDuring(const std::function<void()>& f)
{
    const auto logAll = [](bool on) {
        bench::exec(on ? QStringLiteral("ALTER SYSTEM SET log_statement = 'all'") : QStringLiteral("ALTER SYSTEM RESET log_statement"));
        bench::exec(QStringLiteral("SELECT pg_reload_conf()"));
        QThread::msleep(300);   // every backend has taken the new setting
    };
    QFile log(pgDir() + QStringLiteral("/server.log"));
    const QString backend = bench::scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
    logAll(true);
    const qint64 from = QFileInfo(log.fileName()).size();
    f();
    logAll(false);
    log.open(QIODevice::ReadOnly);
    log.seek(from);
    // "<time> [pid] LOG:  statement: …" or "… LOG:  execute name: …" then "… DETAIL:  parameters:
    // $1 = '…', …"; the lines of a long statement follow with a tab
    static const QRegularExpression head(QStringLiteral("^\\S+ \\S+ \\S+ \\[(\\d+)\\] ([A-Z]+):  (.*)$"));
    static const QRegularExpression param(QStringLiteral("\\$(\\d+) = (NULL|'(?:[^']|'')*')"));
    QStringList out;
    QString* last = nullptr;
    bool params = false;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'))) {
        const auto m = head.match(line);
        if (!m.hasMatch()) {
            if (last && line.startsWith(QLatin1Char('\t')))
                *(params ? &out.last() : last) += QLatin1Char('\n') + line.mid(1);
            continue;
        }
        // another session's lines, or a message of this one (an error, a warning, their context
        // lines): none of it belongs to a statement
        if (m.captured(1) != backend || (m.captured(2) != QLatin1String("LOG") && m.captured(2) != QLatin1String("DETAIL"))) {
            last = nullptr;
            continue;
        }
        const QString text = m.captured(3);
        params = false;
        if (m.captured(2) == QLatin1String("DETAIL")) {
            if (!last || !text.startsWith(QStringLiteral("parameters: ")))
                continue;
            QString& s = *last;
            std::vector<std::pair<int, QString>> values;
            for (auto it = param.globalMatch(text); it.hasNext();) {
                const auto p = it.next();
                values.emplace_back(p.captured(1).toInt(), p.captured(2));
            }
            std::sort(values.begin(), values.end(), [](auto& a, auto& b) { return a.first > b.first; });
            for (const auto& [n, v] : values)
                s.replace(QStringLiteral("$%1").arg(n), v);
            continue;
        }
        static const QRegularExpression stmt(QStringLiteral("^(statement|execute [^:]+): (.*)$"));
        const auto sm = stmt.match(text);
        last = nullptr;
        if (!sm.hasMatch())
            continue;
        const QString sql = sm.captured(2);
        if (sql.contains(QStringLiteral("log_statement")) || sql.contains(QStringLiteral("pg_reload_conf"))
            || sql.startsWith(QStringLiteral("DEALLOCATE")))
            continue;
        out << sql;
        last = &out.last();
    }
    return out;
}

// The lookups that may hold every goods item or client (by name: some share one dataset).
const char* const kLargeLookups[] = {"Look_goods", "LOOK_GOODSDanJu", "AQryGOODS", "Look_VIEWGoods_GoodsTypeDJ", "Look_CLIENT",
                                     "LOOK_VIEWCLIENT", "Look_VIEWVENDOR"};

// A new inbound bill of 200 goods lines on the cold-storage window, entered as a user would
// leave it before saving.
void enterBill(TFormQGDBILL& w, int round)
{
    click(&w, "ToolButtonNEW");
    w.qryMaster->setValue(QStringLiteral("CLIENTID"), QStringLiteral("C00001"));
    for (int i = 0; i < 200; ++i) {
        if (i > 0)
            w.findChild<QAbstractButton*>(QStringLiteral("ButtonADD"))->click();
        const int g = (round * 200 + i) * 5 + 1;   // goods kept by client C00001 are 1, 10,001, … ; any will do
        Dataset& l = *w.qryDetail;
        l.setValue(QStringLiteral("GOODSID"), QStringLiteral("G%1").arg(g % bench::sized(100000), 6, 10, QLatin1Char('0')));
        l.setValue(QStringLiteral("STOREID"), QStringLiteral("0%1H%2").arg(i % 5).arg(i % 200, 3, 10, QLatin1Char('0')));
        l.setValue(QStringLiteral("UNITQTY"), 10 + i % 20);
        l.setValue(QStringLiteral("DANZHONG"), 20);
        l.setValue(QStringLiteral("JifeiSuanFa"), 1);
        l.setValue(QStringLiteral("JIJIASHULIANG"), QStringLiteral("按件数"));
        l.setValue(QStringLiteral("UNITPRICE"), 0.05);
        l.post();
    }
}

void save()
{
    openCopy(QStringLiteral("bench_save"), QStringLiteral("kv_large"));
    auto dm = dataModule(QStringLiteral("bench_save"));
    QStringList boxes;
    TAccessDialog::setInterceptor([&boxes](const TAccessDialog::Box& b) {
        boxes << b.text;
        return QMessageBox::Yes;
    });
    const int heads = bench::scalar(QStringLiteral("SELECT count(*) FROM storeqgdm")).toInt();
    if (qEnvironmentVariableIsSet("KV_BENCH_DIAG"))
        for (const char* name : kLargeLookups) {
            Dataset* d = dm->Lookups->lookup(QString::fromLatin1(name));
            if (!d)
                continue;
            QElapsedTimer t;
            t.start();
            dm->Lookups->Ready(d);
            std::printf("    %s: %d rows in %.1f ms\n", name, d->recordCount(), t.nsecsElapsed() / 1e6);
        }
    QElapsedTimer open;
    open.start();
    TFormQGDBILL w({.services = dm->services()});
    paint(&w);
    const double openMs = open.nsecsElapsed() / 1e6;
    const int listed = w.qryMaster->recordCount();
    int round = 0;
    const auto saveAndPost = [&] {
        click(&w, "ToolButtonPOST");
        click(&w, "ToolButton1");
        w.grab();
    };
    const auto posted = [&] {
        if (boxes.value(boxes.size() - 1) != QStringLiteral("本次记帐成功") || w.DBOperation1->NeedSaveFlag) {
            std::fprintf(stderr, "save and post failed: %s\n", qPrintable(boxes.join(QLatin1Char('\n'))));
            std::exit(2);
        }
        boxes.clear();
    };
    // once with every statement logged, for psql; then timed
    enterBill(w, round++);
    const QStringList statements = statementsDuring(saveAndPost);
    posted();
    const QString billId = w.qryMaster->value(QStringLiteral("BILLID")).toString();
    double client = 1e300;
    for (int i = 0; i < bench::rounds(3); ++i) {
        enterBill(w, round++);
        QElapsedTimer t;
        t.start();
        saveAndPost();
        client = std::min(client, t.nsecsElapsed() / 1e6);
        posted();
    }
    // psql sends the same statements for the first bill, taken back and removed between rounds
    const QString id = QLatin1Char('\'') + billId + QLatin1Char('\'');
    const QStringList takeBack{QStringLiteral("SELECT * FROM store_tally_del(%1, 'STOREQGDM')").arg(id),
                               QStringLiteral("DELETE FROM storeqgds WHERE billid = %1").arg(id),
                               QStringLiteral("DELETE FROM storeqgdd WHERE billid = %1").arg(id),
                               QStringLiteral("DELETE FROM storeqgdm WHERE billid = %1").arg(id),
                               // the save's mark, so that its token can be written again
                               QStringLiteral("DELETE FROM kv_savemark")};
    for (const QString& s : takeBack)
        bench::exec(s);
    const double psql = psqlMs(QStringLiteral("bench_save"), statements, takeBack);
    std::printf("    %d bill heads, %d in the window's list, opened in %.1f ms; %lld statements for a save and post\n",
                heads, listed, openMs, static_cast<long long>(statements.size()));
    side("save and post of a 200-line bill", client, psql, "<= 1.5");
    if (qEnvironmentVariableIsSet("KV_BENCH_SHOW_STATEMENTS"))
        for (const QString& s : statements)
            std::printf("      %s\n", qPrintable(s.left(160)));
    TAccessDialog::setInterceptor({});
}

// Resident memory of this process now, in MB.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    const auto m = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}

// The large lookups read so far, with their rows.
QString largeLookupsRead(LookupCache& c)
{
    QStringList out;
    for (const char* name : kLargeLookups)
        if (Dataset* d = c.lookup(QString::fromLatin1(name)); d && d->isOpen())
            out << QStringLiteral("%1 %2").arg(QString::fromLatin1(name)).arg(d->recordCount());
    return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
}

// Child: the first and the second opening of a cold-storage and a goods-lines bill window on
// the large set, the goods editor of a new line, and the memory after them.
template<class W>
void openTwice(const char* what, TDmData& dm)
{
    double ms[2] = {};
    double editorMs = 0;
    QString goodsName;
    // the last goods of the set
    const QString lastGoods = QStringLiteral("G%1").arg(bench::sized(100000) - 1, 6, 10, QLatin1Char('0'));
    for (double& t : ms) {
        QElapsedTimer timer;
        timer.start();
        const WindowArgs args{.services = dm.services()};
        auto w = std::make_unique<W>(args);
        paint(w.get());
        t = timer.nsecsElapsed() / 1e6;
        if (&t == &ms[1]) {
            // a new line: the goods editor opened on its goods cell, a goods far down the list
            click(w.get(), "ToolButtonNEW");
            auto* grid = w->template findChild<DBGrid*>(QStringLiteral("wwDBGrid1"));
            const auto columnOf = [&](const char* field) {
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    if (grid->fieldOf(c).compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                        return c;
                return -1;
            };
            const int column = columnOf("GOODSID");
            timer.restart();
            grid->setCurrentIndex(grid->model()->index(0, column));
            grid->edit(grid->currentIndex());
            QApplication::processEvents();
            editorMs = timer.nsecsElapsed() / 1e6;
            grid->commitEdit();
            w->qryDetail->setValue(QStringLiteral("GOODSID"), lastGoods);
            goodsName = grid->model()->index(0, columnOf("GOODSNAME")).data().toString();
            click(w.get(), "ToolButtonCANCEL");
        }
    }
    std::printf("    %-26s first opening %7.1f ms, second %6.1f ms; goods editor of a new line %6.1f ms (%s shows \"%s\"); "
                "memory now %.0f MB, peak %.0f MB\n",
                what, ms[0], ms[1], editorMs, qPrintable(lastGoods), qPrintable(goodsName), residentMb(), peakMb());
    std::printf("      large lookups read: %s\n", qPrintable(largeLookupsRead(*dm.Lookups)));
    std::fflush(stdout);
}

int openChild()
{
    openCopy(QStringLiteral("bench_open"), QStringLiteral("kv_large"));
    TAccessDialog::setInterceptor([](const TAccessDialog::Box&) { return QMessageBox::Yes; });
    auto dm = dataModule(QStringLiteral("bench_open"));
    std::printf("    after the data module: memory %.0f MB\n", residentMb());
    openTwice<TFormQGDBILL>("loose-storage inbound", *dm);
    openTwice<TFormStoreDouble>("purchase inbound (lines)", *dm);
    // the goods editor's list for typed text, read from the server (best of three)
    int rows = 0;
    const double client = bench::bestOf(3, [&] {
        rows = int(dm->Lookups->Goods->search(QStringLiteral("9999"), {QStringLiteral("CODE"), QStringLiteral("NAME")}, 200).size());
    });
    std::printf("    goods holding \"9999\" as typed, %d rows: %.1f ms\n", rows, client);
    return 0;
}

void openWindows(const char* self)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QString::fromLocal8Bit(self), {QStringLiteral("--child-open")});
    p.waitForFinished(-1);
}

// The set a start-up starts from: the generated one as on a normal day, its batches charged by
// the fee run through the day before yesterday (so the start-of-day run charges one day) and
// vacuumed, as a day's autovacuum leaves it.
QString dayOf(const QString& set) { return set + QStringLiteral("_day"); }

// Child: start-up to the painted main window and the receivables alarm on a copy of one set,
// written out first so that no checkpoint works on it meanwhile.
int startupChild(const QString& from)
{
    openCopy(QStringLiteral("bench_startup"), dayOf(from));
    bench::exec(QStringLiteral("CHECKPOINT"));
    RegisterMasterDataWindows();
    QElapsedTimer t;
    t.start();
    auto dm = dataModule(QStringLiteral("bench_startup"));
    TZentakADOSecurity& sec = *dm->ZentakADOSecurity1;
    sec.UserID = SysInfo.UserID;
    sec.DatabaseConnection = QString::fromLatin1(QSqlDatabase::defaultConnection);
    const double lookups = t.nsecsElapsed() / 1e6;
    auto main = std::make_unique<TFrmMain>();
    QSignalSpy done(main.get(), &TFrmMain::FormShowDone);
    // painted before the start-of-day calls, which are queued behind the first paint; the
    // alarm is filled as it shows, before the loop paints the main window
    main->resize(1280, 760);
    main->show();
    ShowReceivablesAlarm(main.get());
    main->grab();
    const double shown = t.nsecsElapsed() / 1e6;
    if (done.isEmpty())
        done.wait(600000);
    const double day = t.nsecsElapsed() / 1e6;
    std::printf("%.1f %.1f %.1f %.1f\n", lookups, shown, day, peakMb());
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Start-ups on the empty and the large set in turn, each in a child of its own; medians of the
// rounds.
void startup(const char* self)
{
    const char* sets[] = {"kv_template", "kv_large"};
    for (const char* set : sets) {
        openCopy(dayOf(QString::fromLatin1(set)), QString::fromLatin1(set));
        bench::exec(QStringLiteral("SELECT kv_fee_run(current_date - 2)"));
        bench::exec(QStringLiteral("VACUUM ANALYZE"));
    }
    QSqlDatabase::database().close();
    bench::connect({}, QStringLiteral("postgres"));
    const int rounds = bench::rounds(5);
    std::vector<double> v[2][4], ratio;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            QProcess p;
            p.start(QString::fromLocal8Bit(self), {QStringLiteral("--child-startup"), QString::fromLatin1(sets[i])});
            p.waitForFinished(-1);
            const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
            if (f.size() != 4) {
                std::fprintf(stderr, "start-up child failed: %s\n", qPrintable(QString::fromUtf8(p.readAllStandardError())));
                std::exit(2);
            }
            for (int k = 0; k < 4; ++k)
                v[i][k].push_back(f[k].toDouble());
        }
        ratio.push_back(v[1][1].back() / v[0][1].back());
    }
    const auto [low, high] = std::minmax_element(ratio.begin(), ratio.end());
    std::printf("start-up, medians of %d rounds taken in turn; lookups loaded: empty %.1f ms, large %.1f ms\n", rounds,
                median(v[0][0]), median(v[1][0]));
    std::printf("start-up to the painted main window: empty %.1f ms, large %.1f ms; ratio %.2fx (goal <= 1.5; median of the rounds, which gave %.2f-%.2fx)\n",
                median(v[0][1]), median(v[1][1]), median(ratio), *low, *high);
    std::printf("    with the start-of-day server calls (the day's first fee run, behind the wait window): empty %.1f ms, large %.1f ms\n", median(v[0][2]), median(v[1][2]));
    std::printf("    peak memory: empty %.0f MB, large %.0f MB (goal < 200 MB)\n", median(v[0][3]), median(v[1][3]));
}

// ---------------------------------------------------------------- money summaries

// kv_large with what two years of daily fee runs book: 14,000 batches of clients charged every
// day for 730 days (about 10.2 million clientbillflow rows, one statement per month so that the
// flows' triggers keep the monthly totals as the fee run would), and each client's receipt of
// the month's charges on the 10th of the next month. {batches} and {days} are filled in (a smoke
// run takes a hundredth of each).
const char* const kMoneySet = R"(
CREATE TEMP TABLE b AS
SELECT id, clientid, goodsid, billid, billcode, eqty FROM detailbillflow
 WHERE inoutflag = 1 AND clientid <> '9999' ORDER BY id DESC LIMIT {batches};
DO $$
DECLARE
    m date;
BEGIN
    FOR m IN SELECT generate_series(kv_month(current_date - {days}), current_date - 1, interval '1 month')::date LOOP
        INSERT INTO clientbillflow (yyyymm, billdate, billtype, billid, billcode, billtable, clientid, clientflag, inamount,
                                    memo, batchid, goodsid, eqty, feefrom, feeto, runid)
        SELECT to_char(d.d, 'YYYYMM'), d.d, 301, b.billid, b.billcode, 'storeqgdm', b.clientid, 1, round(0.3 + (b.id % 29) * 0.17, 2),
               '冷藏费', b.id, b.goodsid, b.eqty, d.d, d.d, d.d - DATE '2000-01-01'
          FROM (SELECT g::date AS d FROM generate_series(greatest(m, current_date - {days}),
                                                          least((m + interval '1 month' - interval '1 day')::date, current_date - 1),
                                                          interval '1 day') g) d
         CROSS JOIN b;
    END LOOP;
END $$;
INSERT INTO clientbillflow (yyyymm, billdate, billtype, billid, billcode, billtable, clientid, clientflag, outamount, memo)
SELECT to_char(r.day, 'YYYYMM'), r.day, 14, 'SKB' || row_number() OVER (), 'SKB', 'storeskdm', r.clientid, 1, r.amt, '收款'
  FROM (SELECT clientid, (kv_month(billdate) + interval '1 month 9 days')::date AS day, sum(inamount) AS amt
          FROM clientbillflow WHERE billtype = 301 GROUP BY 1, 2) r
 WHERE r.day < current_date;
SELECT kv_partymonth_compact();
)";

// The summary and the alarm as they were before the monthly totals: every flow summed from the
// first day. Kept only here, to be timed on the same data.
const char* const kOldMoneySql = R"(
CREATE FUNCTION bench_old_party_summary(p_side text, p_from date, p_to date)
RETURNS TABLE (partyid varchar, code varchar, name varchar, areaid varchar,
               bamount numeric, inamount numeric, outamount numeric, eamount numeric)
LANGUAGE sql STABLE AS $$
    WITH f AS (
        SELECT f.partyid,
               coalesce(sum(f.inamount - f.outamount) FILTER (WHERE f.billdate < p_from), 0) AS b,
               coalesce(sum(f.inamount) FILTER (WHERE f.billdate >= p_from), 0) AS i,
               coalesce(sum(f.outamount) FILTER (WHERE f.billdate >= p_from), 0) AS o
          FROM kv_partyflow f
         WHERE f.side = p_side AND f.billdate <= p_to
         GROUP BY f.partyid)
    SELECT p.partyid, p.code, p.name, p.areaid, p.beginamount + coalesce(f.b, 0), coalesce(f.i, 0), coalesce(f.o, 0),
           p.beginamount + coalesce(f.b, 0) + coalesce(f.i, 0) - coalesce(f.o, 0)
      FROM kv_party p LEFT JOIN f ON f.partyid = p.partyid
     WHERE p.side = p_side
$$;
CREATE FUNCTION bench_old_clientyyyymmdd(p_begin_date date, p_end_date date, p_yyyymm text, p_lcode text,
                                         p_clientcode text, p_clientname text, p_zeroflag integer)
RETURNS TABLE (clientid varchar, code varchar, name varchar,
               bamount numeric, inamount numeric, outamount numeric, eamount numeric)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = dbo, public, pg_temp AS $$
    SELECT s.partyid, s.code, s.name, s.bamount, s.inamount, s.outamount, s.eamount
      FROM bench_old_party_summary('client', p_begin_date, p_end_date) s
     WHERE kv_text_has(s.code, p_clientcode) AND kv_text_has(s.name, p_clientname)
       AND (kv_unset(p_lcode) OR s.areaid = trim(p_lcode)
            OR EXISTS (SELECT 1 FROM areatree a WHERE a.indirect_no = trim(p_lcode) AND a.self_no = s.areaid))
       AND (coalesce(p_zeroflag, 0) = 0 OR s.eamount <> 0)
     ORDER BY s.code, s.partyid
$$;
CREATE FUNCTION bench_old_clientyyyymmdd_bj(p_begin_date text, p_end_date text, p_yyyymm text)
RETURNS TABLE (clientid varchar, code varchar, name varchar, eamount numeric, credit numeric,
               lastskdate date, qixiandays integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = dbo, public, pg_temp AS $$
    SELECT c.clientid, c.code, c.name, c.beginowed + coalesce(f.owed, 0), c.credit, f.lastpaid, c.qixiandays
      FROM (SELECT c.clientid, c.code, c.name, c.credit, c.qixiandays,
                   coalesce(c.beginamount, 0) - coalesce(c.suramt, 0) AS beginowed
              FROM client c
             WHERE c.credit > 0 OR c.qixiandays > 0) c
     CROSS JOIN LATERAL (
            SELECT sum(f.inamount - f.outamount) AS owed,
                   max(f.billdate) FILTER (WHERE f.outamount > 0) AS lastpaid,
                   min(f.billdate) FILTER (WHERE f.inamount > 0) AS firstowed
              FROM clientbillflow f
             WHERE f.clientid = c.clientid AND f.billdate <= p_end_date::date) f
     WHERE c.beginowed + coalesce(f.owed, 0) > 0
       AND ((c.credit > 0 AND c.beginowed + coalesce(f.owed, 0) > c.credit)
            OR (c.qixiandays > 0
                AND p_end_date::date - coalesce(f.lastpaid, f.firstowed, p_end_date::date) > c.qixiandays))
     ORDER BY c.code
$$;
)";

// Makes kv_money from kv_large unless the cluster holds it already.
void moneySet()
{
    {
        QSqlDatabase admin = bench::connect(QStringLiteral("bench_admin"), QStringLiteral("postgres"));
        bool have = false;
        {
            QSqlQuery q(admin);
            have = q.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = 'kv_money'")) && q.next();
        }
        if (!have) {
            std::printf("    generating kv_money (10 million client flows) ...\n");
            std::fflush(stdout);
            QElapsedTimer t;
            t.start();
            bench::exec(QStringLiteral("DROP DATABASE IF EXISTS kv_money_make WITH (FORCE)"), admin);
            bench::exec(QStringLiteral("CREATE DATABASE kv_money_make TEMPLATE kv_large"), admin);
            {
                QSqlDatabase make = bench::connect(QStringLiteral("bench_make"), QStringLiteral("kv_money_make"));
                bench::exec(QStringLiteral("SET search_path = dbo, public"), make);
                bench::exec(QString::fromUtf8(kMoneySet)
                                .replace(QStringLiteral("{batches}"), QString::number(bench::sized(14000)))
                                .replace(QStringLiteral("{days}"), QString::number(bench::sized(730, 7))),
                            make);
                bench::exec(QStringLiteral("VACUUM ANALYZE"), make);
                make.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("bench_make"));
            bench::exec(QStringLiteral("ALTER DATABASE kv_money_make RENAME TO kv_money"), admin);
            bench::exec(QStringLiteral("ALTER DATABASE kv_money IS_TEMPLATE true"), admin);
            std::printf("    kv_money ready in %.0f s\n", t.nsecsElapsed() / 1e9);
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
}

// The receivables summary window and the alarm on two years of daily charges, side by side with
// their statements in one psql session (best of 5 each), and the functions they replaced.
void moneyReports()
{
    moneySet();
    openCopy(QStringLiteral("bench_money"), QStringLiteral("kv_money"));
    bench::exec(QString::fromUtf8(kOldMoneySql));
    auto dm = dataModule(QStringLiteral("bench_money"));
    WindowFactory::clear();
    RegisterReportWindows();
    std::printf("    %lld client flows, %lld rows of monthly totals, %lld clients\n",
                bench::scalar(QStringLiteral("SELECT count(*) FROM clientbillflow")).toLongLong(),
                bench::scalar(QStringLiteral("SELECT count(*) FROM kv_partymonth")).toLongLong(),
                bench::scalar(QStringLiteral("SELECT count(*) FROM client")).toLongLong());
    PsqlSession session(QStringLiteral("bench_money"));
    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    const struct
    {
        const char* what;
        QDate from, to;
    } ranges[] = {
        {"receivables summary, this month", monthStart, today},
        {"receivables summary, mid-month a year ago to today", monthStart.addYears(-1).addDays(14), today},
    };
    int cpu = -1;
    for (const auto& r : ranges) {
        QString statement;
        int rows = 0;
        double client = 1e300, psql = 1e300;
        for (int round = 0; round < bench::rounds(5); ++round) {
            std::unique_ptr<TFormReportRoot> w = windowNamed<TFormReportRoot>(QStringLiteral("FormCLIENTYYYYMMDD"), {.services = dm->services()});
            paint(w.get());
            if (cpu < 0) {
                QSqlQuery pidQuery(w->result()->database());
                pidQuery.exec(QStringLiteral("SELECT pg_backend_pid()"));
                pidQuery.next();
                const qint64 backend = pidQuery.value(0).toLongLong();
                cpu = processorOf(backend);
                pin({backend, session.backend()}, cpu);
                std::printf("    both server processes on processor %d\n", cpu);
            }
            w->DateTimePicker21->setDate(r.from);
            w->DateTimePicker22->setDate(r.to);
            QElapsedTimer t;
            t.start();
            click(w.get(), "ToolButton5");
            client = std::min(client, t.nsecsElapsed() / 1e6);
            rows = w->result()->recordCount();
            statement = statementOf(*w->result());
            psql = std::min(psql, session.run({statement}));
        }
        QString old = statement;
        old.replace(QStringLiteral("clientyyyymmdd("), QStringLiteral("bench_old_clientyyyymmdd("), Qt::CaseInsensitive);
        const double before = session.run({old});
        const bool same = bench::scalar(QStringLiteral("SELECT count(*) FROM ((%1) EXCEPT ALL (%2)) x").arg(statement, old)).toInt() == 0;
        std::printf("    %d clients listed; the old function %.1f ms, answers %s\n", rows, before, same ? "the same" : "DIFFERENT");
        side(r.what, client, psql, "<= 1.2");
    }
    for (bool limited : {true, false}) {
        bench::exec(limited ? QStringLiteral("UPDATE client SET credit = 1, qixiandays = 30")
                            : QStringLiteral("UPDATE client SET credit = 0, qixiandays = 0"));
        bench::exec(QStringLiteral("ANALYZE client"));
        const QString sql = QStringLiteral("SELECT * FROM clientyyyymmdd_bj(:begin_date, :end_date, :yyyymm)");
        const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
        Dataset ds;
        ds.setSql(sql);
        ds.setParam(QStringLiteral("begin_date"), day);
        ds.setParam(QStringLiteral("end_date"), day);
        ds.setParam(QStringLiteral("yyyymm"), SysInfo.StockPeriod);
        double client = 1e300, psql = 1e300;
        const QString statement = statementOf(ds);
        for (int round = 0; round < bench::rounds(5); ++round) {
            ds.close();
            QElapsedTimer t;
            t.start();
            ds.open();
            client = std::min(client, t.nsecsElapsed() / 1e6);
            psql = std::min(psql, session.run({statement}));
        }
        QString old = statement;
        old.replace(QStringLiteral("clientyyyymmdd_bj("), QStringLiteral("bench_old_clientyyyymmdd_bj("));
        const double before = session.run({old});
        const bool same = bench::scalar(QStringLiteral("SELECT count(*) FROM ((%1) EXCEPT ALL (%2)) x").arg(statement, old)).toInt() == 0
                          && bench::scalar(QStringLiteral("SELECT count(*) FROM ((%2) EXCEPT ALL (%1)) x").arg(statement, old)).toInt() == 0;
        std::printf("    %d clients listed; the old function %.1f ms, answers %s\n", ds.recordCount(), before,
                    same ? "the same" : "DIFFERENT");
        side(limited ? "receivables alarm, every client limited" : "receivables alarm, no client limited", client, psql, "<= 1.2");
    }
    WindowFactory::clear();
}

const QString kReportSql = QStringLiteral("SELECT id, goodsid, billdate, clientid, storeidhuojiaid, billcode, inqty, inquantity, "
                                          "inamount, outqty, outquantity, outamount FROM detailbillflow ORDER BY id");

// Child: a report of 1,000,000 rows read into a dataset.
int memoryChild()
{
    QSqlDatabase::database().close();
    bench::connect({}, QStringLiteral("kv_large"));
    // the generated set is a template: its database settings did not come with it
    bench::exec(QStringLiteral("SET search_path = dbo, public"));
    const double before = peakMb();
    const QString sql = kReportSql;
    const double bytes = bench::scalar(QStringLiteral("SELECT sum(pg_column_size(t)) FROM (%1) t").arg(sql)).toDouble();
    QElapsedTimer t;
    t.start();
    Dataset ds;
    ds.setSql(sql);
    ds.open();
    const double ms = t.nsecsElapsed() / 1e6;
    const double peak = peakMb();
    std::printf("%d %.1f %.1f %.1f %.1f\n", ds.recordCount(), ms, before, peak, bytes / 1024 / 1024);
    return 0;
}

void memory(const char* self)
{
    QProcess p;
    p.start(QString::fromLocal8Bit(self), {QStringLiteral("--child-memory")});
    p.waitForFinished(-1);
    const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (f.size() != 5) {
        std::fprintf(stderr, "memory child failed: %s\n", qPrintable(QString::fromUtf8(p.readAllStandardError())));
        std::exit(2);
    }
    const double rows = f[0].toDouble(), grown = f[3].toDouble() - f[2].toDouble();
    side("1,000,000-row report read into a dataset", f[1].toDouble(), psqlMs(QStringLiteral("kv_large"), {kReportSql}), "-");
    std::printf("report of %.0f rows (12 columns, %.0f MB as stored): read in %.0f ms, peak memory %.0f MB "
                "(+%.0f MB, %.0f bytes a row)\n",
                rows, f[4].toDouble(), f[1].toDouble(), f[3].toDouble(), grown, grown * 1024 * 1024 / rows);
}
// The guard that keeps master data in use, on the large set: deleting goods, a client and a
// shelf slot that bills and the stock flow use (refused) and ones nothing uses (allowed, rolled
// back), from the program's connection beside the same statements in psql; and the look-up of
// every use alone.
void inUse()
{
    openCopy(QStringLiteral("bench_inuse"), QStringLiteral("kv_large"));
    bench::exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('CFREE', 'CFREE', '新客户')"));
    bench::exec(QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES ('GFREE', 'GFREE', '新货品')"));
    bench::exec(QStringLiteral("INSERT INTO huojia (huojiaid, code) VALUES ('HFREE', '99行-1列')"));
    bench::exec(QStringLiteral("SELECT kv_pair_slots(NULL, 'HFREE')"));
    // the first key the query finds; none (a small set may hold no such row): the case is left out
    const auto key = [](const char* sql) {
        QSqlQuery q;
        return q.exec(QString::fromLatin1(sql)) && q.next() ? q.value(0).toString() : QString();
    };
    struct Case
    {
        const char* what;
        QString sql;
        bool refused;
    };
    const Case cases[] = {
        {"goods in stock (refused)", QStringLiteral("DELETE FROM goods WHERE goodsid = '%1'")
                                         .arg(key("SELECT goodsid FROM detailbillflow WHERE inoutflag = 1 ORDER BY id DESC LIMIT 1")), true},
        {"goods never stored (deleted)",
         QStringLiteral("DELETE FROM goods WHERE goodsid = 'GFREE'"), false},
        {"client with stock (refused)", QStringLiteral("DELETE FROM client WHERE clientid = '%1'")
                                            .arg(key("SELECT clientid FROM storeqgdm ORDER BY billid DESC LIMIT 1")), true},
        {"client without bills (deleted)", QStringLiteral("DELETE FROM client WHERE clientid = 'CFREE'"), false},
        {"slot of bills, emptied (refused)",
         QStringLiteral("DELETE FROM storehuojia WHERE storeidhuojiaid = '%1'")
             .arg(key("SELECT s.storeidhuojiaid FROM storehuojia s WHERE NOT EXISTS (SELECT 1 FROM detailbillflow f "
                      "WHERE f.storeidhuojiaid = s.storeidhuojiaid AND f.inoutflag = 1 AND f.eqty > 0) "
                      "AND EXISTS (SELECT 1 FROM storeqgdd d WHERE d.storeid = s.storeidhuojiaid) LIMIT 1")), true},
        {"slot never used (deleted)", QStringLiteral("DELETE FROM storehuojia WHERE storeidhuojiaid = '00HFREE'"), false},
    };
    for (const Case& c : cases) {
        if (c.sql.contains(QLatin1String("= ''"))) {
            std::printf("    %s: no such row in this set\n", c.what);
            continue;
        }
        const double client = bench::bestOf(5, [&] {
            QSqlQuery q;
            q.exec(QStringLiteral("BEGIN"));
            const bool done = q.exec(c.sql);
            QSqlQuery(QStringLiteral("ROLLBACK"));
            if (done == c.refused) {
                std::fprintf(stderr, "%s: %s\n", c.what, qPrintable(done ? QStringLiteral("not refused") : q.lastError().text()));
                std::exit(2);
            }
        });
        // psql stops at an error: a refused delete is caught in a block of its own
        const QString sql = c.refused ? QStringLiteral("DO $$BEGIN %1; EXCEPTION WHEN others THEN NULL; END$$").arg(c.sql) : c.sql;
        side(c.what, client, psqlMs(QStringLiteral("bench_inuse"), {QStringLiteral("BEGIN"), sql, QStringLiteral("ROLLBACK")}), "-");
    }
    std::printf("    the look-up of every use of goods never stored, alone: %.1f ms\n",
                psqlMs(QStringLiteral("bench_inuse"),
                       {QStringLiteral("SELECT kv_used_by('goods', 'GFREE')")}));
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--child-startup"))
        return startupChild(args.value(1));
    if (args.value(0) == QLatin1String("--child-open")) {
        bench::connect({}, QStringLiteral("postgres"));
        return openChild();
    }
    if (args.value(0) == QLatin1String("--child-memory")) {
        bench::connect({}, QStringLiteral("postgres"));
        return memoryChild();
    }
    bench::connect({}, QStringLiteral("postgres"));
    const auto want = [&](const char* c) { return args.isEmpty() || args.contains(QString::fromLatin1(c)); };
    if (want("stock") || want("postlist"))
        stockReports();
    if (want("open"))
        openWindows(argv[0]);
    if (want("save"))
        save();
    if (want("startup"))
        startup(argv[0]);
    if (want("recalc"))
        recalc();
    if (want("memory"))
        memory(argv[0]);
    if (want("money"))
        moneyReports();
    if (want("inuse"))
        inUse();
    return 0;
}
