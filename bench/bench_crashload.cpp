// Sixteen workstations save and post loose-storage inbound bills through the program's own bill
// engine (TDBOperation: the bill window's save with its save mark, its regain and sign-in, its
// settling of a save whose outcome was lost, its posting) while the server under them crashes:
// one busy server process killed (kill -9, the server then restarts by itself) or the server
// restarted at once (pg_ctl -m immediate), back within the client's reconnect window or only
// after it, each at a moment when a workstation's transaction is open.
//
// Every workstation is a process of its own (as the program runs one per desk) and keeps per
// bill what its user was told: saved, failed (the user then drops the bill and enters it again)
// or not known (the user's next action settles it). A quarter of the bills are edited once
// saved. At the end, with the server up again, each workstation saves and posts one more bill,
// and the server is asked what it holds:
//   told saved:           stored exactly once, with its lines (else "saved, not stored")
//   told failed:          not stored (else "failed but stored", which must be 0)
//   doubled:              one bill stored more than once (must be 0)
//   told posted:          posted (else "posted, not posted")
//   unable to save:       workstations whose last bill could not be saved and posted (must be 0)
//   English:              boxes with English text shown to a user
//
// Between bills each workstation does the other things that change data, each as its window
// does it, and keeps what its user was told: done, not done, or not known and then settled by
// the next action. A saved bill is now and then deleted instead of posted, a posted one
// un-posted; clients are entered, renamed and deleted through the client window's list (rows
// written at once under a mark); sales orders are stopped through the server-action path. Per
// kind of action the figures count each outcome told, and what the server contradicts: told
// done but not so on the server, told not done but done, done twice (all must be 0).
//
// Workstation 0 also closes the month now and then and undoes the closing at once (the
// month-end windows of the main menu) while the others hold back their postings for a few
// seconds (one posted into the new month has the undoing refused, and the month after is
// closed next), and saves the account set's options through their window. Every workstation
// enters vouchers through the voucher window's engine, audits and un-audits one, and now and
// then audits all of its own in a batch, which says how many it audited. These rows only their
// own workstation changes: it reads what the server holds of them just before the action and
// once it was settled, and the figures check that against what the user was told (and a
// batch's count against the vouchers it found not audited). A workstation that crashes is
// counted (must be 0); its frames are on the standard error.
//
// The crashes end every session of a cluster, so the benchmark takes a copy of the cluster it is
// given (KV_BENCH_PGDIR) and crashes only that copy; the given cluster is never touched but read.
// Cases: "workstations=N", "kills=N", "restarts=N" (half of them back only after the window).
// The smoke run (KV_BENCH_SMOKE): 4 workstations, one kill and two restarts.
#include "billengine/LostSave.h"
#include "billengine/TDBOperation.h"
#include "data/Dataset.h"
#include "data/Reconnect.h"
#include "data/ServerProc.h"
#include "data/ServerAction.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/Transaction.h"
#include "documents/PeriodRunWindows.h"
#include "finance/FinanceRoutines.h"
#include "foundation/BillTexts.h"
#include "foundation/PublicRoutines.h"
#include "foundation/TFORMCGWSET.h"
#include "foundation/TSystemInfo.h"
#include "support/BenchDb.h"
#include "support/CrashAdmin.h"
#include "support/LooseBill.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <execinfo.h>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace {

const QString kDatabase = QStringLiteral("bench_crashload");
const QString kSource = QStringLiteral(KV_SOURCE_DIR);
const QString kUnknown = QStringLiteral("无法确定单据是否已经保存");
constexpr int kClients = 20, kGoods = 20, kStores = 2, kRacks = 5;

// Runs a script with the cluster routines of scripts/lib/pg.sh, the copy's folder in $d and the
// given cluster's in $r. Answers its exit code.
int onCluster(const QString& dir, const QString& script, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$1/scripts/lib/pg.sh\" && d=$2 r=$3 && ") + script,
                                     QStringLiteral("crashload"), kSource, dir, qEnvironmentVariable("KV_BENCH_PGDIR")});
    p.waitForFinished(-1);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Started as a store's server (a commit answered once its log is written), except that nothing
// is flushed to disk: a crash loses what the server's processes held, never what the system has.
const QString kStart = QStringLiteral("pg_cluster_start \"$d\" '' '-c fsync=off -c max_connections=100'");
const QString kRestartNow = QStringLiteral("pg_as_owner \"$(pg_bindir)/pg_ctl\" -D \"$d/data\" -l \"$d/server.log\" "
                                           "-m immediate -w -t 60 restart >/dev/null");
const QString kStopNow = QStringLiteral("pg_as_owner \"$(pg_bindir)/pg_ctl\" -D \"$d/data\" -m immediate -w stop >/dev/null");

// ------------------------------------------------------------------ a workstation

// One line per bill the workstation entered: token, what, told, then, billid, lines, posted,
// boxes (tab-separated; the boxes joined by " ¦ ", line breaks as "⏎").
struct Record
{
    QString token{}, what{}, told{}, then{}, billId{};
    int lines = 0;
    QString posted{};
    QStringList boxes{};
    QString line() const
    {
        QString b = boxes.join(QStringLiteral(" ¦ "));
        b.replace(QLatin1Char('\n'), QStringLiteral("⏎")).replace(QLatin1Char('\t'), QLatin1Char(' '));
        return QStringList{token, what, told, then, billId, QString::number(lines), posted, b}.join(QLatin1Char('\t'));
    }
};

// One line per other changing action: kind, key, token, told, then, seen, boxes (as above). told
// and then are "done", "not done" or "unknown": what the user was told at once and, where that
// was not known, once the next action settled it. seen is "before>after": what the server held
// of the action's row just before it and once it was settled, for the actions whose row only
// their own workstation changes.
struct Act
{
    QString kind{}, key{}, token{}, told{}, then{}, seen{};
    QStringList boxes{};
    QString line() const
    {
        QString b = boxes.join(QStringLiteral(" ¦ "));
        b.replace(QLatin1Char('\n'), QStringLiteral("⏎")).replace(QLatin1Char('\t'), QLatin1Char(' '));
        return QStringList{kind, key, token, told, then, seen, b}.join(QLatin1Char('\t'));
    }
    QString before() const { return seen.section(QLatin1Char('>'), 0, 0); }
    QString after() const { return seen.section(QLatin1Char('>'), 1); }
    // What the user holds in the end: done, not done, or unknown when never settled.
    QString outcome() const { return told == QLatin1String("unknown") ? then : told; }
};

// The changing actions besides a bill's save and posting, by the name the figures give them.
const QStringList kActKinds{QStringLiteral("client new"),    QStringLiteral("client edit"),     QStringLiteral("client delete"),
                            QStringLiteral("bill delete"),   QStringLiteral("bill unpost"),     QStringLiteral("order stop"),
                            QStringLiteral("month end"),     QStringLiteral("month undo"),      QStringLiteral("options"),
                            QStringLiteral("voucher new"),   QStringLiteral("voucher audit"),   QStringLiteral("voucher unaudit"),
                            QStringLiteral("voucher batch")};

// The month after (or before) a period 'YYYYMM'.
QString shiftPeriod(const QString& period, int months)
{
    return QDate::fromString(period + QStringLiteral("01"), QStringLiteral("yyyyMMdd")).addMonths(months).toString(QStringLiteral("yyyyMM"));
}

// What the boxes of a server action told its user at once: done (doneText, or a lost answer
// found done), unknown (a lost answer the server could not tell yet) or not done.
QString toldByBoxes(const QStringList& said, const QString& doneText = {})
{
    const QString all = said.join(QLatin1Char('\n'));
    if (all.contains(QStringLiteral("还不能确定上次执行")))
        return QStringLiteral("not done");   // an earlier one still unknown: this one did not run
    if (all.contains(QStringLiteral("暂时无法确定")) || all.contains(QStringLiteral("最后一步已经发出")))
        return QStringLiteral("unknown");
    if (all.contains(QStringLiteral("已经完成，请不要重复执行")) || (!doneText.isEmpty() && all.contains(doneText)))
        return QStringLiteral("done");
    return QStringLiteral("not done");
}

// The tables and flags a bill window gives its engine.
struct BillTables
{
    QString master{}, detail{}, flag{};
    int inOut = 0;
};

// The engine bound to a window's head and lines, as the window binds it.
void bindEngine(TDBOperation& engine, Dataset& head, Dataset& lines, const BillTables& t)
{
    engine.mDataSet = &head;
    engine.dDataSet = &lines;
    engine.mKeyFieldName = QStringLiteral("BILLID");
    engine.MasterTableName = t.master;
    engine.DetailTableName = t.detail;
    engine.StrFlagDH = t.flag;
    engine.INOUTFLAG = t.inOut;
}

int workstation(int ws, const QString& socketDir, const QString& outFile, const QString& stopFile)
{
    QFile out(outFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    QTextStream os(&out);
    QStringList boxes;
    QString phase;   // the action whose boxes are recorded
    // the offscreen platform's notes on the wait windows are noise here
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    TAccessDialog::setInterceptor([&](const TAccessDialog::Box& b) {
        boxes << QStringLiteral("[%1] %2").arg(phase, b.text);
        // a question is answered as a careful user would: the edits of a bill he was told
        // were not saved he dropped already (不保存); anything else not now
        if (b.text.contains(QStringLiteral("是否需要保存")) && (b.buttons & QMessageBox::No))
            return QMessageBox::No;
        // a delete is asked for by the user who chose it
        if (b.text == BillTexts::askDelete() && (b.buttons & QMessageBox::Yes))
            return QMessageBox::Yes;
        if (b.buttons & QMessageBox::Cancel)
            return QMessageBox::Cancel;
        if (b.buttons & QMessageBox::No)
            return QMessageBox::No;
        return b.defaultButton != QMessageBox::NoButton ? b.defaultButton : QMessageBox::Ok;
    });

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    db.setHostName(socketDir);
    db.setUserName(QStringLiteral("kv_workstation"));
    db.setDatabaseName(kDatabase);
    for (int i = 0; i < 100 && !db.open(); ++i)
        QThread::msleep(100);
    // signed in as the program signs in (TDmData::SignIn): now, and on every reopened session
    const auto signIn = [](const QSqlDatabase& c) {
        const ProcResult r = callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), QString()}, c);
        return r.ok && r.value(QStringLiteral("ok")).toBool();
    };
    if (!db.isOpen() || !signIn(db)) {
        std::fprintf(stderr, "workstation %d: cannot sign in: %s\n", ws, qPrintable(db.lastError().text()));
        return 2;
    }
    Reconnect::setReopenStep(QLatin1String(QSqlDatabase::defaultConnection), signIn);
    Reconnect::markSignedIn(db);
    SysInfo.SysDate = QDate::currentDate();
    SysInfo.UserName = QStringLiteral("ws%1").arg(ws);
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT kv_period()"));
        SysInfo.StockPeriod = q.next() ? q.value(0).toString() : QDate::currentDate().toString(QStringLiteral("yyyyMM"));
        q.exec(QStringLiteral("SELECT kv_finance_period()"));
        SysInfo.FinancePeriod = q.next() ? q.value(0).toString() : SysInfo.StockPeriod;
    }

    // the window's datasets and engine, as a loose-storage inbound window binds them
    Dataset head, lines;
    kvtest::bindLooseBill(head, lines, QStringLiteral("makeman = '%1'").arg(SysInfo.UserName));
    TDBOperation engine;
    bindEngine(engine, head, lines, {.master = QStringLiteral("STOREQGDM"), .detail = QStringLiteral("STOREQGDD"), .flag = QStringLiteral("QG"), .inOut = 1});
    // the window's new-record defaults (TFormBillROOT::NewBillDefaults, NewLineDefaults)
    head.onNewRecord = [&](Dataset& h) {
        const QSqlDatabase c = engine.connection();
        h.setValue(QStringLiteral("BILLID"), GetKeyValue(engine.MasterTableName, c));
        h.setValue(QStringLiteral("YYYYMM"), SysInfo.StockPeriod);
        const QString number = GetBillNo(engine.MasterTableName, SysInfo.SysDate, engine.StrFlagDH, c);
        if (number.isEmpty())
            Abort();
        h.setValue(QStringLiteral("CODE"), number);
        h.setValue(QStringLiteral("BILLDATE"), SysInfo.SysDate);
        h.setValue(QStringLiteral("MAKEMAN"), SysInfo.UserName);
    };
    lines.onNewRecord = [&](Dataset& l) {
        l.setValue(QStringLiteral("ITEMNO"), GetKeyValue(engine.DetailTableName, engine.connection()));
        l.setValue(QStringLiteral("BILLID"), head.value(QStringLiteral("BILLID")));
    };
    if (!runGuarded([&] {
            head.open();
            lines.open();
        })) {
        std::fprintf(stderr, "workstation %d: cannot open its bills\n", ws);
        return 2;
    }

    std::mt19937 rnd(7919u * unsigned(ws) + 17u);
    const auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
    // Saves (the window's 保存); answers what the user was told, settling a save whose outcome is
    // not known as the user would: the next action after a while, until it is known.
    const auto save = [&](Record& r) {
        phase = QStringLiteral("save");
        boxes.clear();
        const bool ok = runGuarded([&] { engine.SaveBill(); }) && !engine.NeedSaveFlag;
        r.boxes << boxes;
        // the key it is stored under: one drawn while the server was away is drawn afresh
        const auto storedKey = [&] { r.billId = head.value(QStringLiteral("BILLID")).toString(); };
        if (ok) {
            r.told = QStringLiteral("saved");
            storedKey();
            return true;
        }
        r.told = HasUnsettledSave(engine) ? QStringLiteral("unknown") : QStringLiteral("failed");
        if (r.boxes.join(QString()).contains(QStringLiteral("关键字相同"))) {
            // which of the bill's keys the server holds already, and for which bill
            QStringList items;
            for (lines.first(); !lines.eof(); lines.next())
                items << lines.value(QStringLiteral("ITEMNO")).toString();
            QSqlQuery q(QSqlDatabase::database());
            q.prepare(QStringLiteral("SELECT 'head ' || billid || ' ' || code || ' ' || coalesce(memo, '') FROM storeqgdm WHERE billid = ? OR code = ? "
                                     "UNION ALL SELECT 'line ' || d.itemno || ' of ' || d.billid || ' ' || coalesce(m.memo, '') "
                                     "FROM storeqgdd d LEFT JOIN storeqgdm m USING (billid) WHERE d.itemno = ANY (string_to_array(?, ','))"));
            q.addBindValue(head.value(QStringLiteral("BILLID")));
            q.addBindValue(head.value(QStringLiteral("CODE")));
            q.addBindValue(items.join(QLatin1Char(',')));
            QStringList held;
            if (q.exec())
                while (q.next())
                    held << q.value(0).toString();
            r.boxes << QStringLiteral("(held: %1; this %2 %3 lines %4)").arg(held.join(QStringLiteral("; ")), head.value(QStringLiteral("BILLID")).toString(),
                                                                          head.value(QStringLiteral("CODE")).toString(), items.join(QLatin1Char(',')));
        }
        if (!engine.accessDB().FLastErrorMessage.isEmpty())
            r.boxes << QStringLiteral("(server: %1)").arg(engine.accessDB().FLastErrorMessage.left(300));
        for (int i = 0; i < 120 && HasUnsettledSave(engine); ++i) {
            QThread::msleep(1000);
            phase = QStringLiteral("settle");
            boxes.clear();
            const bool settled = runGuarded([&] { engine.SaveBill(); }) && !engine.NeedSaveFlag;
            r.boxes << boxes;
            if (settled) {
                r.then = QStringLiteral("saved");
                storedKey();
            }
        }
        if (r.told == QLatin1String("unknown") && r.then.isEmpty())
            r.then = HasUnsettledSave(engine) ? QStringLiteral("unknown") : QStringLiteral("failed");
        if (r.told == QLatin1String("failed") || r.then != QLatin1String("saved")) {
            // told that it failed: the user drops the bill (and enters it again as a new one)
            phase = QStringLiteral("cancel");
            boxes.clear();
            runGuarded([&] { engine.CancelBill(); });
            r.boxes << boxes;
            return false;
        }
        return true;
    };
    const auto post = [&](Record& r) {
        phase = QStringLiteral("post");
        boxes.clear();
        runGuarded([&] { engine.PostBill(); });
        r.boxes << boxes;
        const QString said = boxes.isEmpty() ? QString() : boxes.last();
        r.posted = said.contains(QStringLiteral("记帐成功")) || said.contains(QStringLiteral("已经在服务器上记帐")) ? QStringLiteral("posted")
                   : said.contains(QStringLiteral("无法确定单据是否已经记帐"))                                   ? QStringLiteral("unknown")
                   : boxes.isEmpty()                                                                         ? QStringLiteral("silent")
                                                                                                              : QStringLiteral("not posted");
        return r.posted == QLatin1String("posted");
    };
    // Enters a new bill of 1 to 6 lines (the window's 新增), its token in the memo.
    const auto enter = [&](Record& r) {
        phase = QStringLiteral("new");
        boxes.clear();
        const bool ok = runGuarded([&] {
            engine.NewBill();
            if (!head.isEditing())
                Abort();
            head.setValue(QStringLiteral("CLIENTID"), QStringLiteral("C%1").arg(pick(kClients)));
            head.setValue(QStringLiteral("INVOICEDATE"), SysInfo.SysDate);
            head.setValue(QStringLiteral("MEMO"), r.token);
            r.billId = head.value(QStringLiteral("BILLID")).toString();
            r.lines = 1 + pick(6);
            for (int i = 0; i < r.lines; ++i) {
                if (i > 0)
                    lines.append();
                lines.setValue(QStringLiteral("STOREID"), QStringLiteral("0%1H%2").arg(1 + pick(kStores)).arg(1 + pick(kRacks)));
                lines.setValue(QStringLiteral("GOODSID"), QStringLiteral("G%1").arg(pick(kGoods)));
                lines.setValue(QStringLiteral("UNITQTY"), 1 + pick(5));
                lines.setValue(QStringLiteral("GOODSDATE"), SysInfo.SysDate);
                lines.setValue(QStringLiteral("DANZHONG"), 20);
                lines.setValue(QStringLiteral("JIJIASHULIANG"), QStringLiteral("按重量"));
                lines.setValue(QStringLiteral("ZHONGLIANGDANWEI"), QStringLiteral("公斤"));
                lines.setValue(QStringLiteral("JIFEISUANFA"), 1);
                lines.setValue(QStringLiteral("UNITPRICE"), 0.02);
                lines.post();
            }
        });
        r.boxes << boxes;
        if (!ok)
            runGuarded([&] { engine.CancelBill(); });
        return ok;
    };
    const auto write = [&](Record r) {
        if (Tx::active(db))
            r.boxes << QStringLiteral("(transaction left open)");
        os << r.line() << '\n';
        os.flush();
    };

    // The other changing actions, each as its window runs it.
    QFile actOut(outFile + QStringLiteral(".act"));
    if (!actOut.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    QTextStream as(&actOut);
    const auto writeAct = [&](Act a) {
        // every action ends with its transaction: one left open would hold what it told done
        if (Tx::active(db))
            a.boxes << QStringLiteral("(transaction left open)");
        as << a.line() << '\n';
        as.flush();
    };
    // The client window's list and its engine (TFormClientGong: rows written at once when posted).
    Dataset clients;
    clients.setSql(QStringLiteral("select * from Client WHERE memo = 'ws%1' ORDER BY CODE").arg(ws));
    clients.setUpdateTable(QStringLiteral("client"));
    clients.setKeyFields({QStringLiteral("CLIENTID")});
    clients.setImmediateUpdates(true);
    clients.afterInsert = [&](Dataset& c) {
        const QString key = GetKeyValue(QStringLiteral("CLIENT"));
        c.setValue(QStringLiteral("CLIENTID"), key);
        c.setValue(QStringLiteral("CODE"), key);
        c.setValue(QStringLiteral("AREAID"), QStringLiteral("0001"));
        c.setValue(QStringLiteral("MEMO"), QStringLiteral("ws%1").arg(ws));
    };
    TDBOperation clientOps;
    runGuarded([&] { clients.open(); });
    // The orders this workstation stops, one after another.
    QStringList orders;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT billid FROM storexsddm WHERE memo = 'ws%1' ORDER BY billid").arg(ws));
        while (q.next())
            orders << q.value(0).toString();
    }
    const auto startAct = [&](Act& a) {
        phase = a.kind.section(QLatin1Char(' '), 1);
        boxes.clear();
    };
    // Settles an action told "not known" as the user would: the next action after a while (each
    // try a step that asks the server first), until it is known; the words of its box say how.
    const auto settle = [&](Act& a, const std::function<bool()>& unknown, const std::function<void()>& next,
                            const std::function<QString()> outcome) {
        a.boxes << boxes;
        if (a.told != QLatin1String("unknown"))
            return;
        for (int i = 0; i < 120 && unknown(); ++i) {
            QThread::msleep(1000);
            phase = QStringLiteral("settle");
            boxes.clear();
            runGuarded(next);
            a.boxes << boxes;
        }
        a.then = unknown() ? QStringLiteral("unknown") : outcome();
    };
    const auto doneOr = [](bool done) { return done ? QStringLiteral("done") : QStringLiteral("not done"); };
    // A server action told "not known", settled as the next action settles it first.
    const auto settleServerAct = [&](Act& a) {
        QString settled;
        settle(
            a, [] { return HasUnsettledServerAction(); },
            [&] {
                SettleServerActions(engine.connection());
                for (const QString& b : boxes)
                    if (b.contains(QStringLiteral("当时已经完成")))
                        settled = QStringLiteral("done");
                    else if (b.contains(QStringLiteral("当时没有执行")))
                        settled = QStringLiteral("not done");
            },
            [&] { return settled; });
    };
    // A client saved (new, or its name changed), as the window's 保存: the row written at once.
    const auto saveClient = [&](Act& a) {
        const bool ok = clientOps.DataSetPost(&clients) && !clients.isEditing();
        a.told = ok ? QStringLiteral("done") : clients.hasUnsettledWrite() ? QStringLiteral("unknown") : QStringLiteral("not done");
        // the next step is the save again: it asks first, then saves what is still unsaved
        settle(
            a, [&] { return clients.hasUnsettledWrite(); }, [&] { clientOps.DataSetPost(&clients); },
            [&] { return doneOr(!clients.isEditing()); });
        if (clients.isEditing()) {
            // told that it was not saved: the user drops the edits
            phase = QStringLiteral("cancel");
            boxes.clear();
            clientOps.DataSetCancel(&clients);
            a.boxes << boxes;
        }
        writeAct(a);
        return a.outcome() == QLatin1String("done");
    };
    const auto clientWork = [&](int n) {
        Act a{.kind = QStringLiteral("client new"), .token = QStringLiteral("K%1-%2").arg(ws).arg(n)};
        startAct(a);
        if (!clientOps.DataSetInsert(&clients)) {
            a.told = QStringLiteral("not entered");
            a.boxes << boxes;
            writeAct(a);
            return;
        }
        a.key = clients.value(QStringLiteral("CLIENTID")).toString();
        clients.setValue(QStringLiteral("NAME"), a.token);
        if (!saveClient(a))
            return;
        const QString key = a.key;
        if (pick(2) == 0) {
            Act e{.kind = QStringLiteral("client edit"), .key = key, .token = a.token + QStringLiteral("e")};
            startAct(e);
            if (!clients.locate(QStringLiteral("CLIENTID"), key) || !clientOps.DataSetEdit(&clients)) {
                e.told = QStringLiteral("not entered");
                e.boxes << boxes;
                writeAct(e);
                return;
            }
            clients.setValue(QStringLiteral("NAME"), e.token);
            saveClient(e);
        }
        if (pick(3) == 0) {
            Act d{.kind = QStringLiteral("client delete"), .key = key, .token = clients.locate(QStringLiteral("CLIENTID"), key) ? clients.value(QStringLiteral("NAME")).toString() : QString()};
            startAct(d);
            if (!clients.locate(QStringLiteral("CLIENTID"), key)) {
                d.told = QStringLiteral("not entered");
                writeAct(d);
                return;
            }
            const bool ok = clientOps.DataSetDelete(&clients);
            d.told = ok ? QStringLiteral("done") : clients.hasUnsettledWrite() ? QStringLiteral("unknown") : QStringLiteral("not done");
            // the next step is the list's 刷新: it asks first
            settle(
                d, [&] { return clients.hasUnsettledWrite(); }, [&] { clientOps.DataSetRefresh(&clients); },
                [&] { return doneOr(!clients.locate(QStringLiteral("CLIENTID"), key)); });
            writeAct(d);
        }
    };
    // The bill on screen deleted (the window's 删除, asked and answered yes).
    const auto deleteBill = [&](const Record& r) {
        Act a{.kind = QStringLiteral("bill delete"), .key = r.billId, .token = r.token};
        startAct(a);
        runGuarded([&] { engine.DeleteBill(); });
        const auto gone = [&] { return !head.locate(QStringLiteral("BILLID"), r.billId); };
        // a delete the window still holds unsaved (its box says the change is kept) is not done
        a.told = HasUnsettledSave(engine) ? QStringLiteral("unknown") : doneOr(gone() && !engine.NeedSaveFlag);
        if (engine.NeedSaveFlag && !HasUnsettledSave(engine)) {
            // the user drops it, as after a save told not done
            a.boxes << boxes << QStringLiteral("(kept unsaved)");
            phase = QStringLiteral("cancel");
            boxes.clear();
            runGuarded([&] { engine.CancelBill(); });
        }
        settle(
            a, [&] { return HasUnsettledSave(engine); }, [&] { SettleLostSave(engine); }, [&] { return doneOr(gone()); });
        writeAct(a);
    };
    // The posted bill on screen un-posted (取消记帐); a posting whose outcome it cannot tell the
    // user reads on the bill once it is refreshed, as the box says.
    const auto unPostBill = [&](const Record& r) {
        Act a{.kind = QStringLiteral("bill unpost"), .key = r.billId, .token = r.token};
        startAct(a);
        runGuarded([&] { engine.UnPostBill(); });
        const QString said = boxes.isEmpty() ? QString() : boxes.last();
        a.told = said.contains(BillTexts::unPosted()) || said.contains(BillTexts::unPostedThoughLost()) ? QStringLiteral("done")
                 : said.contains(QStringLiteral("无法确定是否已经取消记帐"))                          ? QStringLiteral("unknown")
                                                                                                       : QStringLiteral("not done");
        bool shown = false;   // the bill's posting state as the refreshed window shows it
        settle(
            a, [&] { return !shown; },
            [&] {
                engine.RefreshBill();
                shown = head.locate(QStringLiteral("BILLID"), r.billId);
            },
            [&] { return doneOr(head.fieldByName(QStringLiteral("FLAGPOST")).asInteger() == 0); });
        writeAct(a);
    };
    // The next order stopped (中止订单) as the order window runs it; one told not done is
    // stopped again, as the box asks.
    int order = 0;
    const auto stopOrder = [&] {
        if (order >= orders.size())
            return;
        Act a{.kind = QStringLiteral("order stop"), .key = orders.at(order)};
        startAct(a);
        // in a guarded step, as the window's button: a connection that cannot be made ready ends
        // it before anything is sent, the user told so
        ServerActionResult r;
        if (!runGuarded([&] {
                r = runServerAction({.what = QStringLiteral("中止订单"), .proc = QStringLiteral("stop_order"),
                                     .args = {QStringLiteral("STOREXSDDM"), a.key}},
                                    engine.connection());
            }))
            r.outcome = ServerActionResult::NotDone;
        if (r.outcome == ServerActionResult::Refused)
            TAccessDialog::WarningBox(r.refusal().isEmpty() ? QStringLiteral("中止订单没有完成，请稍后再试。") : r.refusal());
        a.told = r.done() ? QStringLiteral("done") : r.outcome == ServerActionResult::Unknown ? QStringLiteral("unknown") : QStringLiteral("not done");
        settleServerAct(a);
        writeAct(a);
        if (a.outcome() == QLatin1String("done") || r.outcome == ServerActionResult::Refused)
            ++order;
    };

    // What the server holds now, read apart from the workstation's session ("?" when it cannot
    // be read): the before and after of the actions whose rows no other workstation changes.
    const auto serverHolds = [&](const QString& query) {
        for (int i = 0; i < 3; ++i) {
            QSqlQuery q(crashAdmin(socketDir, kDatabase, QStringLiteral("check"), 600));
            if (q.exec(query))
                return q.next() ? q.value(0).toString() : QString();
        }
        return QStringLiteral("?");
    };
    const QString periodQuery = QStringLiteral("SELECT kv_period()");

    // Workstation 0 is the one that closes the month now and then (the period runs are the
    // administrator's, one at a time) and undoes it, through the windows of the main menu (the
    // program's own period is the one they run on); and changes the account set's options
    // through their window.
    const auto periodRun = [&](bool undo) {
        Act a{.kind = undo ? QStringLiteral("month undo") : QStringLiteral("month end"), .key = SysInfo.StockPeriod};
        startAct(a);
        const QString before = serverHolds(periodQuery);
        std::unique_ptr<TFrmPeriodRun> w;
        if (undo)
            w = std::make_unique<TFrmYueJieDel>();
        else
            w = std::make_unique<TFrmYueJie>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        w->Button1->click();
        a.told = toldByBoxes(boxes, undo ? QStringLiteral("取消结转数据完毕") : QStringLiteral("结转数据完毕"));
        settleServerAct(a);
        a.seen = before + QLatin1Char('>') + serverHolds(periodQuery);
        writeAct(a);
        return a.outcome() == QLatin1String("done");
    };
    const QString optionQuery = QStringLiteral("SELECT addressphone FROM accinfo WHERE guid = '0001'");
    const auto saveOptions = [&](int n) {
        Act a{.kind = QStringLiteral("options"), .key = QStringLiteral("O%1-%2").arg(ws).arg(n)};
        startAct(a);
        const QString before = serverHolds(optionQuery);
        TFORMCGWSET w;
        if (!boxes.isEmpty()) {
            // the window could not read the options: the user closes it
            a.told = QStringLiteral("not entered");
            a.boxes << boxes;
            writeAct(a);
            return;
        }
        w.EditADDRESSPHONE->setText(a.key);
        w.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
        a.told = toldByBoxes(boxes, QStringLiteral("重新启动软件后帐套参数生效"));
        settleServerAct(a);
        a.seen = before + QLatin1Char('>') + serverHolds(optionQuery);
        writeAct(a);
    };

    // Vouchers, as the voucher window enters them (its engine and its new-voucher defaults):
    // a head of the voucher word 记 with the period's next numbers, a debit and a credit line,
    // the token in the head's memo and the lines' summary; then audited, un-audited and
    // audited in a batch (the review list's 成批审核) over this workstation's vouchers.
    Dataset vHead, vLines;
    kvtest::bindBill(vHead, vLines, QStringLiteral("cw_pingzhengm"), QStringLiteral("cw_pingzhengd"),
                     QStringLiteral("billmaker = '%1'").arg(SysInfo.UserName));
    TDBOperation vEngine;
    bindEngine(vEngine, vHead, vLines, {.master = QStringLiteral("CW_PingZhengM"), .detail = QStringLiteral("CW_PingZhengD"), .flag = QStringLiteral("XK"), .inOut = -1});
    vEngine.BillKind = TDBOperation::bkVoucher;
    vEngine.CURRYYYYMM = SysInfo.FinancePeriod;
    vHead.onNewRecord = [&](Dataset& h) {
        const QSqlDatabase c = vEngine.connection();
        h.setValue(QStringLiteral("BILLID"), GetVoucherBillId(c));
        h.setValue(QStringLiteral("YYYYMM"), SysInfo.FinancePeriod);
        h.setValue(QStringLiteral("BILLDATE"), DaysOfPeriod(SysInfo.FinancePeriod).nearest(SysInfo.SysDate));
        h.setValue(QStringLiteral("BillMaker"), SysInfo.UserName);
        h.setValue(QStringLiteral("CredTypeID"), 1);
        FillVoucherNumber(h, c);
    };
    vLines.onNewRecord = [&](Dataset& l) {
        l.setValue(QStringLiteral("ITEMNO"), GetKeyValue(vEngine.DetailTableName, vEngine.connection()));
        l.setValue(QStringLiteral("BILLID"), vHead.value(QStringLiteral("BILLID")));
    };
    runGuarded([&] {
        vHead.open();
        vLines.open();
    });
    std::map<QString, bool> vouchers;   // the vouchers told saved: audited as last told
    const auto auditQuery = [](const QStringList& ids) {
        return QStringLiteral("SELECT count(*) FILTER (WHERE coalesce(flagcheck, 0) = 0) FROM cw_pingzhengm WHERE billid = ANY ('{%1}')")
            .arg(ids.join(QLatin1Char(',')));
    };
    const auto enterVoucher = [&](int n) {
        Act a{.kind = QStringLiteral("voucher new"), .token = QStringLiteral("V%1-%2").arg(ws).arg(n)};
        startAct(a);
        const bool entered = runGuarded([&] {
            vEngine.NewBill();
            if (!vHead.isEditing())
                Abort();
            vHead.setValue(QStringLiteral("MEMO"), a.token);
            a.key = vHead.value(QStringLiteral("BILLID")).toString();
            const int amount = 1 + pick(5000);
            for (int side = 0; side < 2; ++side) {
                if (side > 0)
                    vLines.append();
                vLines.setValue(QStringLiteral("brief"), a.token);
                vLines.setValue(QStringLiteral("ItemBM"), side == 0 ? QStringLiteral("1001") : QStringLiteral("100201"));
                vLines.setValue(QStringLiteral("debit"), side == 0 ? amount : 0);
                vLines.setValue(QStringLiteral("credit"), side == 0 ? 0 : amount);
                vLines.post();
            }
        });
        if (!entered) {
            a.told = QStringLiteral("not entered");
            a.boxes << boxes;
            runGuarded([&] { vEngine.CancelBill(); });
            writeAct(a);
            return;
        }
        const bool ok = runGuarded([&] { vEngine.SaveVoucherBill(); }) && !vEngine.NeedSaveFlag;
        a.told = ok ? QStringLiteral("done") : HasUnsettledSave(vEngine) ? QStringLiteral("unknown") : QStringLiteral("not done");
        // the next step is the save again: it asks first, then saves what is still unsaved
        settle(
            a, [&] { return HasUnsettledSave(vEngine); }, [&] { vEngine.SaveVoucherBill(); },
            [&] { return doneOr(!vEngine.NeedSaveFlag); });
        if (a.outcome() == QLatin1String("done")) {
            vouchers[a.key] = false;
        } else {
            // told that it was not saved: the user drops the voucher
            phase = QStringLiteral("cancel");
            boxes.clear();
            runGuarded([&] { vEngine.CancelBill(); });
            a.boxes << boxes;
        }
        writeAct(a);
    };
    // The audit (or un-audit) of a list of vouchers; one voucher as the voucher window does it,
    // more as the review list's batch audit, which tells how many it audited.
    const auto auditVouchers = [&](const QStringList& ids, bool audit) {
        const bool batch = ids.size() > 1;
        Act a{.kind = batch ? QStringLiteral("voucher batch") : audit ? QStringLiteral("voucher audit") : QStringLiteral("voucher unaudit"),
              .key = ids.join(QLatin1Char(','))};
        startAct(a);
        const QString before = serverHolds(auditQuery(ids));
        VoucherAuditOutcome o;
        const bool ran = runGuarded([&] {
            o = audit ? AuditVouchers(ids, vEngine.connection()) : UnauditVouchers(ids, vEngine.connection());
            if (o.told)
                return;
            if (batch)
                TAccessDialog::InfoBox(o.summary(audit));
            else if (const QString why = o.oneRefusal(audit); !why.isEmpty())
                TAccessDialog::WarningBox(why);
        });
        a.told = !ran ? QStringLiteral("not done") : o.told ? toldByBoxes(boxes) : doneOr(batch || o.done == 1);
        if (ran && !o.told)
            a.token = QString::number(o.done);   // the count the user read
        settleServerAct(a);
        a.seen = before + QLatin1Char('>') + serverHolds(auditQuery(ids));
        writeAct(a);
        if (a.outcome() == QLatin1String("done"))
            for (const QString& id : ids)
                vouchers[id] = audit;
    };
    const auto voucherWork = [&](int n) {
        enterVoucher(n);
        QStringList open, audited;
        for (const auto& [id, a] : vouchers)
            (a ? audited : open) << id;
        if (!open.isEmpty() && pick(2) == 0)
            auditVouchers({open.at(pick(int(open.size())))}, true);
        else if (!audited.isEmpty() && pick(2) == 0)
            auditVouchers({audited.at(pick(int(audited.size())))}, false);
        if (vouchers.size() > 1 && pick(4) == 0) {
            QStringList all;
            for (const auto& [id, a] : vouchers)
                all << id;
            auditVouchers(all, true);
        }
    };

    int n = 0;
    bool last = false;
    const QString quietFile = stopFile + QStringLiteral(".quiet");
    QElapsedTimer periodTimer;
    periodTimer.start();
    for (;;) {
        last = QFile::exists(stopFile);
        Record r{.token = QStringLiteral("CL%1-%2").arg(ws).arg(++n), .what = QStringLiteral("new")};
        if (last)
            r.what = QStringLiteral("last");
        if (!enter(r)) {
            r.told = QStringLiteral("not entered");
            write(r);
            if (last)
                break;
            QThread::msleep(300);
            continue;
        }
        bool stored = save(r);
        if (stored && !last && pick(4) == 0) {
            // saved, then edited once: another memo, twice the pieces, before posting
            write(r);
            Record e{.token = r.token + QStringLiteral("e"), .what = QStringLiteral("edit"), .billId = r.billId, .lines = r.lines};
            phase = QStringLiteral("edit");
            boxes.clear();
            const bool editing = runGuarded([&] {
                engine.EditBill();
                head.setValue(QStringLiteral("MEMO"), e.token);
                for (lines.first(); !lines.eof(); lines.next()) {
                    lines.edit();
                    lines.setValue(QStringLiteral("UNITQTY"), lines.fieldByName(QStringLiteral("UNITQTY")).asInteger() * 2);
                    lines.post();
                }
            });
            e.boxes << boxes;
            if (!editing) {
                e.told = QStringLiteral("not entered");
                runGuarded([&] { engine.CancelBill(); });
                write(e);
                continue;
            }
            stored = save(e);
            r = e;
        }
        if (stored && !last && pick(6) == 0) {
            // saved, then deleted instead of posted
            write(r);
            deleteBill(r);
        } else {
            // while the month is being closed and reopened the others wait with their postings
            // (a posting into the new month keeps it from being reopened), a while at most
            for (int i = 0; i < 40 && stored && QFile::exists(quietFile); ++i)
                QThread::msleep(250);
            if (stored && post(r) && !last && pick(5) == 0) {
                write(r);
                unPostBill(r);
            } else {
                write(r);
            }
        }
        if (last)
            break;
        if (pick(3) == 0)
            clientWork(n);
        if (pick(3) == 0)
            stopOrder();
        if (pick(3) == 0)
            voucherWork(n);
        if (ws == 0 && periodTimer.elapsed() > 3000) {
            // closed, and undone at once while the others hold back their postings: the
            // undoing is refused once one of them posted a bill into the new month (one
            // already under way, or one that waited too long), and the next closing closes
            // that month
            QFile(quietFile).open(QIODevice::WriteOnly);
            if (periodRun(false))
                periodRun(true);
            QFile::remove(quietFile);
            if (pick(2) == 0)
                saveOptions(n);
            periodTimer.restart();
        }
    }
    out.close();
    actOut.close();
    return 0;
}

// ------------------------------------------------------------------ the controller

struct Figures
{
    int bills = 0, saved = 0, failed = 0, unknown = 0, unknownStored = 0, unknownNotStored = 0, notEntered = 0;
    int savedNotOnce = 0, failedButStored = 0, doubled = 0, postedNotPosted = 0, told = 0;
    int posted = 0, notPosted = 0, postUnknown = 0, postSilent = 0, notPostedButPosted = 0;
    int kills = 0, restarts = 0, restartsLate = 0, unable = 0, crashed = 0, leftOpen = 0;
    std::map<QString, int> english, failTexts, notEnteredTexts;
    // per kind of the other actions
    struct Acts
    {
        int done = 0, notDone = 0, unknownDone = 0, unknownNotDone = 0, unknownOpen = 0, notEntered = 0;
        int doneNotOnServer = 0, notDoneOnServer = 0, doubled = 0;
        // what the user read where it was not plainly done
        std::map<QString, int> texts;
    };
    std::map<QString, Acts> acts;
};

// The cluster's superuser on the copy, opened afresh whenever a crash took the last one.
QSqlDatabase admin(const QString& dir, int tries = 600)
{
    return crashAdmin(dir, kDatabase, QStringLiteral("crash_admin"), tries);
}

void sql(const QString& dir, const QString& statement)
{
    QSqlQuery q(admin(dir));
    if (!q.exec(statement)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(statement), qPrintable(q.lastError().text()));
        std::exit(2);
    }
}

// The server process of a workstation inside a transaction (a save or a posting under way), 0
// when none is found within a few seconds.
int busyProcess(const QString& dir)
{
    for (int i = 0; i < 500; ++i) {
        QSqlQuery q(admin(dir));
        if (q.exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE usename = 'kv_workstation' AND xact_start IS NOT NULL "
                                  "AND backend_type = 'client backend' ORDER BY random() LIMIT 1"))
            && q.next())
            return q.value(0).toInt();
        QThread::msleep(10);
    }
    return 0;
}

void setUp(const QString& dir, int workstations, int ordersEach)
{
    {
        QSqlDatabase a = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("setup"));
        a.setHostName(dir);
        a.setUserName(QStringLiteral("postgres"));
        a.setDatabaseName(QStringLiteral("postgres"));
        if (!a.open()) {
            std::fprintf(stderr, "cannot connect to the copy: %s\n", qPrintable(a.lastError().text()));
            std::exit(2);
        }
        bench::exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE kv_template").arg(kDatabase), a);
        bench::exec(QStringLiteral("ALTER DATABASE %1 SET search_path = dbo, public").arg(kDatabase), a);
        a.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    sql(dir, QStringLiteral("UPDATE accinfo SET status = 1"));
    // the month is closed while bills are being entered: the inbound bills not posted yet do
    // not hold it open, and they are posted into whatever month is open
    sql(dir, QStringLiteral("UPDATE billkind SET closecheck = false WHERE mastertable = 'storeqgdm'"));
    sql(dir, QStringLiteral("INSERT INTO store (storeid, code, storename) SELECT '0' || s, '0' || s, '库' || s FROM generate_series(1, %1) s")
                 .arg(kStores));
    sql(dir, QStringLiteral("INSERT INTO huojia (huojiaid, code) SELECT 'H' || h, h || '行-1列' FROM generate_series(1, %1) h").arg(kRacks));
    sql(dir, QStringLiteral("SELECT kv_pair_slots(NULL, NULL)"));
    sql(dir, QStringLiteral("INSERT INTO client (clientid, code, name) SELECT 'C' || c, 'C' || c, '客户' || c FROM generate_series(0, %1) c")
                 .arg(kClients - 1));
    sql(dir, QStringLiteral("INSERT INTO goods (goodsid, code, name, danzhong) SELECT 'G' || g, 'G' || g, '货品' || g, 20 "
                            "FROM generate_series(0, %1) g").arg(kGoods - 1));
    sql(dir, QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('0001', '华东', '0000')"));
    // the sales orders each workstation stops, with a line each, memo naming the workstation
    sql(dir, QStringLiteral("INSERT INTO storexsddm (billid, code, billdate, yyyymm, clientid, memo) "
                            "SELECT 'XD' || lpad(o::text, 8, '0'), 'XD' || o, current_date, to_char(current_date, 'YYYYMM'), 'C0', "
                            "'ws' || (o % %1) FROM generate_series(1, %2) o")
                 .arg(workstations)
                 .arg(workstations * ordersEach));
    sql(dir, QStringLiteral("INSERT INTO storexsddd (billid, itemno, goodsid, storeid, unitqty) "
                            "SELECT billid, 'XL' || substr(billid, 3), 'G0', '01H1', 5 FROM storexsddm"));
}

// What the server holds for the bills of the run, by memo: heads, lines, posted heads.
struct Held
{
    int heads = 0, lines = 0, posted = 0;
};

std::map<QString, Held> heldOnServer(const QString& dir)
{
    std::map<QString, Held> held;
    QSqlQuery q(admin(dir));
    q.exec(QStringLiteral("SELECT m.memo, count(DISTINCT m.billid), count(d.itemno), count(DISTINCT m.billid) FILTER (WHERE m.flagpost = 1) "
                          "FROM storeqgdm m LEFT JOIN storeqgdd d USING (billid) WHERE m.memo LIKE 'CL%' GROUP BY m.memo"));
    while (q.next())
        held[q.value(0).toString()] = Held{.heads = q.value(1).toInt(), .lines = q.value(2).toInt(), .posted = q.value(3).toInt()};
    return held;
}

bool hasEnglish(const QString& text, const QString& dir)
{
    // words of Latin letters, save the names the program itself shows (the server's folder and
    // the account set's database, the bills' tokens)
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{4,}"));
    QString t = text;
    t.remove(dir).remove(kDatabase).remove(QRegularExpression(QStringLiteral("^\\[[a-z]+\\] ")));
    t.remove(QRegularExpression(QStringLiteral("CL\\d+-\\d+e?")));
    return word.match(t).hasMatch();
}

std::vector<Act> readActs(const QStringList& files)
{
    std::vector<Act> acts;
    for (const QString& file : files) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        for (const QString& line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList c = line.split(QLatin1Char('\t'));
            acts.push_back(Act{.kind = c.value(0), .key = c.value(1), .token = c.value(2), .told = c.value(3), .then = c.value(4),
                               .seen = c.value(5), .boxes = c.value(6).split(QStringLiteral(" ¦ "), Qt::SkipEmptyParts)});
        }
    }
    return acts;
}

// The other actions of every workstation against what the server holds. Each is checked by the
// state it changed, as far as the later actions on the same row leave it.
void checkActs(const QString& dir, const std::vector<Act>& acts, Figures& f)
{
    std::map<QString, int> named;            // name → rows, of the workstations' clients
    std::map<QString, int> billPosted;       // billid → flagpost, of the run's bills
    std::map<QString, int> billsByMemo;      // memo → heads, of the run's bills
    std::set<QString> billLines;             // billids with lines
    std::map<QString, int> orderStop;        // billid → sflag
    std::map<QString, int> vouchers;         // memo → vouchers, of the run's vouchers
    {
        QSqlQuery q(admin(dir));
        q.exec(QStringLiteral("SELECT name FROM client WHERE memo LIKE 'ws%'"));
        while (q.next())
            ++named[q.value(0).toString()];
        q.exec(QStringLiteral("SELECT billid, flagpost, memo FROM storeqgdm WHERE memo LIKE 'CL%'"));
        while (q.next()) {
            billPosted[q.value(0).toString()] = q.value(1).toInt();
            ++billsByMemo[q.value(2).toString()];
        }
        q.exec(QStringLiteral("SELECT DISTINCT billid FROM storeqgdd"));
        while (q.next())
            billLines.insert(q.value(0).toString());
        q.exec(QStringLiteral("SELECT billid, coalesce(sflag, 0) FROM storexsddm"));
        while (q.next())
            orderStop[q.value(0).toString()] = q.value(1).toInt();
        q.exec(QStringLiteral("SELECT memo, count(*) FROM cw_pingzhengm WHERE memo LIKE 'V%' GROUP BY memo"));
        while (q.next())
            vouchers[q.value(0).toString()] = q.value(1).toInt();
    }
    // A client is told by its name, the token of its first save: a key drawn while the server
    // was away is a fixed one that other clients may hold too.
    const auto rowOf = [](const Act& a) {
        return !a.kind.startsWith(QLatin1String("client")) ? a.key : a.token.endsWith(QLatin1Char('e')) ? a.token.chopped(1) : a.token;
    };
    // what else was tried on a row: kind → rows
    std::map<QString, std::map<QString, QString>> tried;
    for (const Act& a : acts)
        if (a.told != QLatin1String("not entered"))
            tried[a.kind][rowOf(a)] = a.outcome();
    const auto triedAs = [&](const QString& kind, const QString& key) -> QString {
        const auto& k = tried[kind];
        const auto it = k.find(key);
        return it == k.end() ? QString() : it->second;
    };
    std::map<QString, int> ordersDone;
    std::set<QString> orderDoneOrOpen;
    for (const Act& a : acts)
        if (a.kind == QLatin1String("order stop") && (a.told == QLatin1String("done") || (a.told == QLatin1String("unknown") && a.then != QLatin1String("not done"))))
            orderDoneOrOpen.insert(a.key);
    for (const Act& a : acts) {
        Figures::Acts& n = f.acts[a.kind];
        for (const QString& t : a.boxes)
            if (t == QLatin1String("(transaction left open)"))
                ++f.leftOpen, std::fprintf(stderr, "transaction left open: %s\n", qPrintable(a.line()));
            else if (hasEnglish(t, dir)) {
                ++f.english[t.left(200)];
                std::fprintf(stderr, "English: %s\n", qPrintable(a.line()));
            }
        if (a.told == QLatin1String("not entered")) {
            ++n.notEntered;
            continue;
        }
        if (a.told == QLatin1String("done"))
            ++n.done;
        else if (a.told == QLatin1String("not done"))
            ++n.notDone;
        else if (a.then == QLatin1String("done"))
            ++n.unknownDone;
        else if (a.then == QLatin1String("not done"))
            ++n.unknownNotDone;
        else
            ++n.unknownOpen;
        if (a.told != QLatin1String("done") || !a.boxes.isEmpty())
            ++n.texts[a.told + QStringLiteral(": ") + a.boxes.join(QStringLiteral(" ¦ ")).remove(dir).left(140)];
        const QString outcome = a.outcome();
        if (outcome != QLatin1String("done") && outcome != QLatin1String("not done"))
            continue;
        const bool done = outcome == QLatin1String("done");
        // whether the server holds what the user was told: nullopt where a later action whose
        // outcome nobody knows leaves it open
        std::optional<bool> holds;
        const QString deleted = triedAs(a.kind.startsWith(QLatin1String("client")) ? QStringLiteral("client delete") : QStringLiteral("bill delete"), rowOf(a));
        if (a.kind == QLatin1String("client new") || a.kind == QLatin1String("client edit")) {
            const QString edited = a.kind == QLatin1String("client new") ? triedAs(QStringLiteral("client edit"), rowOf(a)) : QString();
            if (named[a.token] > 1) {
                ++n.doubled;
                std::fprintf(stderr, "stored more than once: %s\n", qPrintable(a.line()));
            }
            if (!done)
                holds = named[a.token] == 0 && (a.kind != QLatin1String("client new") || named[a.token + QStringLiteral("e")] == 0);
            else if (!deleted.isEmpty() && deleted != QLatin1String("not done"))
                holds.reset();   // the delete's own record tells
            else if (!edited.isEmpty() && edited != QLatin1String("not done"))
                holds = named[a.token] + named[a.token + QStringLiteral("e")] == 1;
            else
                holds = named[a.token] == 1;
        } else if (a.kind == QLatin1String("client delete")) {
            holds = named[a.token] == (done ? 0 : 1);
        } else if (a.kind == QLatin1String("bill delete")) {
            // by its token: a bill entered while the server was away has a fixed key, which a
            // deleted bill's key may be; its lines go with it unless another bill holds the key
            const int heads = billsByMemo.count(a.token) ? billsByMemo.at(a.token) : 0;
            holds = done ? heads == 0 && (billPosted.count(a.key) == 1 || billLines.count(a.key) == 0) : heads == 1;
        } else if (a.kind == QLatin1String("bill unpost")) {
            holds = billPosted.count(a.key) == 1 && (billPosted.at(a.key) == 0) == done;
        } else if (a.kind == QLatin1String("month end") || a.kind == QLatin1String("month undo") || a.kind == QLatin1String("options")) {
            // the period (the address) after it as it was before, or as the run (the save) made it
            const QString made = a.kind == QLatin1String("options") ? a.key : shiftPeriod(a.before(), a.kind == QLatin1String("month end") ? 1 : -1);
            if (a.before() != QLatin1String("?") && a.after() != QLatin1String("?"))
                holds = a.after() == (done ? made : a.before());
        } else if (a.kind == QLatin1String("voucher new")) {
            if (vouchers[a.token] > 1) {
                ++n.doubled;
                std::fprintf(stderr, "stored more than once: %s\n", qPrintable(a.line()));
            }
            holds = vouchers[a.token] == (done ? 1 : 0);
        } else if (a.kind.startsWith(QLatin1String("voucher"))) {
            // the vouchers not audited: all of them audited (or not one un-audited) once done,
            // as many as before when not; a batch told how many it audited, which were those
            if (a.before() != QLatin1String("?") && a.after() != QLatin1String("?")) {
                const int all = int(a.key.split(QLatin1Char(',')).size());
                holds = !done ? a.after() == a.before()
                        : a.kind == QLatin1String("voucher unaudit") ? a.after().toInt() == all
                                                                     : a.after().toInt() == 0 && (a.token.isEmpty() || a.token == a.before());
            }
        } else if (a.kind == QLatin1String("order stop")) {
            if (done && ++ordersDone[a.key] > 1) {
                ++n.doubled;
                std::fprintf(stderr, "done twice: %s\n", qPrintable(a.line()));
            }
            // an order told not done is stopped again: stopped in the end when one attempt was
            // done, and not at all when none was (or might have been)
            const bool stopped = orderStop.count(a.key) && orderStop.at(a.key) == 1;
            if (done)
                holds = stopped;
            else if (!orderDoneOrOpen.count(a.key))
                holds = !stopped;
        }
        if (holds && !*holds) {
            ++(done ? n.doneNotOnServer : n.notDoneOnServer);
            std::fprintf(stderr, "%s: told %s, not so on the server: %s\n", qPrintable(a.kind), qPrintable(outcome), qPrintable(a.line()));
        }
    }
}

int controller(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int workstations = bench::smoke() ? 4 : 16, kills = bench::smoke() ? 1 : 12, restarts = bench::smoke() ? 2 : 6;
    for (const QString& a : app.arguments().mid(1)) {
        const QString value = a.section(QLatin1Char('='), 1);
        if (a.startsWith(QLatin1String("workstations=")))
            workstations = value.toInt();
        else if (a.startsWith(QLatin1String("kills=")))
            kills = value.toInt();
        else if (a.startsWith(QLatin1String("restarts=")))
            restarts = value.toInt();
    }
    if (qEnvironmentVariable("KV_BENCH_PGDIR").isEmpty()) {
        std::fprintf(stderr, "KV_BENCH_PGDIR is not set; run the benchmarks through bench/run\n");
        return 2;
    }
    QTemporaryDir tmp;
    QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFile::ExeGroup | QFile::ExeOther);
    const QString dir = tmp.path() + QStringLiteral("/pg");
    // the copy of the given cluster (its replication stream may be cut by another run's work on
    // it: a second and third try copy afresh)
    QString output;
    int code = 1;
    for (int attempt = 0; attempt < 3 && code != 0; ++attempt)
        code = onCluster(dir, QStringLiteral("rm -rf \"$d\" && mkdir -p \"$d\" && chmod 700 \"$d\" && { [ \"$(id -u)\" -ne 0 ] || chown postgres: \"$d\"; } && "
                                             "pg_as_owner \"$(pg_bindir)/pg_basebackup\" -h \"$r\" -U postgres -D \"$d/data\" "
                                             "-X stream --checkpoint=fast --no-sync && ") + kStart,
                         &output);
    if (code != 0) {
        std::fprintf(stderr, "cannot copy the cluster:\n%s\n", qPrintable(output));
        return 2;
    }
    const auto stopCopy = qScopeGuard([&] {
        for (const QString& c : QSqlDatabase::connectionNames()) {
            QSqlDatabase::database(c, false).close();
            QSqlDatabase::removeDatabase(c);
        }
        onCluster(dir, QStringLiteral("pg_cluster_stop \"$d\""));
    });
    setUp(dir, workstations, bench::smoke() ? 40 : 400);

    const QString stopFile = tmp.path() + QStringLiteral("/stop");
    std::vector<std::unique_ptr<QProcess>> children;
    const auto start = std::chrono::steady_clock::now();
    for (int w = 0; w < workstations; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(app.applicationFilePath(), {QStringLiteral("--workstation"), QString::number(w), dir,
                                              tmp.path() + QStringLiteral("/ws%1.tsv").arg(w), stopFile});
        children.push_back(std::move(p));
    }

    // the crashes, in a random order, each after 2 to 5 s of work
    Figures f;
    std::vector<int> plan;   // 0 kill, 1 restart within the window, 2 restart after it
    for (int i = 0; i < kills; ++i)
        plan.push_back(0);
    for (int i = 0; i < restarts; ++i)
        plan.push_back(1 + i % 2);
    std::mt19937 rnd(20261215);
    std::shuffle(plan.begin(), plan.end(), rnd);
    QThread::msleep(3000);
    for (int how : plan) {
        QThread::msleep(2000 + rnd() % 3000);
        const int pid = busyProcess(dir);
        if (how == 0) {
            if (pid == 0 || ::kill(pid, SIGKILL) != 0) {
                std::fprintf(stderr, "no busy server process to kill\n");
                continue;
            }
            ++f.kills;
        } else if (how == 1) {
            if (onCluster(dir, kRestartNow) != 0) {
                std::fprintf(stderr, "the restart failed\n");
                return 2;
            }
            ++f.restarts;
        } else {
            if (onCluster(dir, kStopNow) != 0) {
                std::fprintf(stderr, "the stop failed\n");
                return 2;
            }
            QThread::msleep(3500 + rnd() % 3000);
            if (onCluster(dir, kStart, &output) != 0) {
                std::fprintf(stderr, "the start failed: %s\n", qPrintable(output));
                return 2;
            }
            ++f.restartsLate;
        }
        admin(dir);   // back
    }
    QThread::msleep(3000);
    QFile(stopFile).open(QIODevice::WriteOnly);
    for (auto& p : children)
        if (!p->waitForFinished(300000)) {
            std::fprintf(stderr, "a workstation did not end\n");
            p->kill();
            p->waitForFinished();
        }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // what each user was told, against what the server holds
    const std::map<QString, Held> held = heldOnServer(dir);
    QStringList actFiles;
    for (int w = 0; w < workstations; ++w)
        actFiles << tmp.path() + QStringLiteral("/ws%1.tsv.act").arg(w);
    const std::vector<Act> acts = readActs(actFiles);
    // bills deleted or un-posted after their save and posting: those records check them
    std::set<QString> deletedLater, unpostedLater;
    for (const Act& a : acts) {
        if (a.told == QLatin1String("not entered"))
            continue;
        if (a.kind == QLatin1String("bill delete"))
            deletedLater.insert(a.token), deletedLater.insert(a.token.chopped(a.token.endsWith(QLatin1Char('e')) ? 1 : 0));
        else if (a.kind == QLatin1String("bill unpost"))
            unpostedLater.insert(a.token);
    }
    std::set<QString> seen;
    for (int w = 0; w < workstations; ++w) {
        QFile in(tmp.path() + QStringLiteral("/ws%1.tsv").arg(w));
        if (children[w]->exitStatus() == QProcess::CrashExit) {
            // its frames are above, on the standard error
            std::fprintf(stderr, "workstation %d crashed\n", w);
            ++f.crashed;
        }
        if (!in.open(QIODevice::ReadOnly) || children[w]->exitStatus() != QProcess::NormalExit || children[w]->exitCode() != 0) {
            std::fprintf(stderr, "workstation %d ended with %d\n", w, children[w]->exitCode());
            ++f.unable;
            continue;
        }
        bool lastOk = false;
        QString previous;
        for (const QString& line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList c = line.split(QLatin1Char('\t'));
            Record r{.token = c.value(0), .what = c.value(1), .told = c.value(2), .then = c.value(3), .billId = c.value(4),
                     .lines = c.value(5).toInt(), .posted = c.value(6)};
            const QString texts = c.value(7);
            for (const QString& t : texts.split(QStringLiteral(" ¦ "), Qt::SkipEmptyParts))
                if (t == QLatin1String("(transaction left open)"))
                    ++f.leftOpen, std::fprintf(stderr, "transaction left open: %s\n", qPrintable(line));
                else if (!t.startsWith(QLatin1String("(server: ")) && !t.startsWith(QLatin1String("(held: ")) && hasEnglish(t, dir)) {
                    ++f.english[t.left(200)];
                    std::fprintf(stderr, "English: %s\n", qPrintable(line));
                }
            if (r.what == QLatin1String("new") || r.what == QLatin1String("last"))
                ++f.bills;
            const Held h = held.count(r.token) ? held.at(r.token) : Held{};
            const bool savedInTheEnd = r.told == QLatin1String("saved") || r.then == QLatin1String("saved");
            if (r.told == QLatin1String("saved"))
                ++f.saved;
            else if (r.told == QLatin1String("failed"))
                ++f.failed, ++f.failTexts[texts.left(160)];
            else if (r.told == QLatin1String("unknown"))
                ++f.unknown, r.then == QLatin1String("saved") ? ++f.unknownStored : ++f.unknownNotStored;
            else
                ++f.notEntered, ++f.notEnteredTexts[texts.left(160)];
            if (r.told == QLatin1String("failed") && !texts.contains(QStringLiteral("无法连接")) && !texts.contains(QStringLiteral("连接中断")))
                std::fprintf(stderr, "failed for another reason: %s\n", qPrintable(line));
            if (texts.contains(QStringLiteral("是否需要保存")))
                std::fprintf(stderr, "asked to save: %s\n   after %s\n", qPrintable(line), qPrintable(previous));
            previous = line;
            // an edited bill is stored under its edit's token: the first save's record is
            // checked by the edit's
            const bool editedLater = r.what != QLatin1String("edit") && held.count(r.token + QStringLiteral("e"));
            if (savedInTheEnd && !editedLater && !deletedLater.count(r.token) && (h.heads != 1 || h.lines != r.lines)) {
                ++f.savedNotOnce;
                std::fprintf(stderr, "told saved, held %d heads %d lines (of %d): %s\n", h.heads, h.lines, r.lines, qPrintable(line));
            }
            if (!savedInTheEnd && r.told != QLatin1String("not entered") && h.heads > 0) {
                ++f.failedButStored;
                std::fprintf(stderr, "told not saved, yet stored: %s\n", qPrintable(line));
            }
            if (h.heads > 1 && seen.insert(r.token).second)
                ++f.doubled;
            if (r.posted == QLatin1String("posted"))
                ++f.posted;
            else if (r.posted == QLatin1String("not posted"))
                ++f.notPosted, ++f.failTexts[QStringLiteral("(post) ") + texts.section(QStringLiteral(" ¦ "), -1).left(120)];
            else if (r.posted == QLatin1String("unknown"))
                ++f.postUnknown;
            else if (r.posted == QLatin1String("silent"))
                ++f.postSilent, std::fprintf(stderr, "posting said nothing: %s\n", qPrintable(line));
            if (r.posted == QLatin1String("not posted") && h.posted > 0)
                ++f.notPostedButPosted, std::fprintf(stderr, "told not posted, yet posted: %s\n", qPrintable(line));
            if (r.posted == QLatin1String("posted") && h.posted != h.heads && !unpostedLater.count(r.token))
                ++f.postedNotPosted, std::fprintf(stderr, "told posted, not posted: %s\n", qPrintable(line));
            if (r.what == QLatin1String("last"))
                lastOk = savedInTheEnd && r.posted == QLatin1String("posted") && h.heads == 1 && h.posted == 1;
            if (r.what == QLatin1String("last") && !lastOk)
                std::fprintf(stderr, "the last bill failed: %s\n", qPrintable(line));
        }
        if (!lastOk)
            ++f.unable;
    }
    checkActs(dir, acts, f);
    std::printf("%d workstations, %.0f s: %d kills (-9), %d immediate restarts back within the reconnect window, %d back after it\n",
                workstations, secs, f.kills, f.restarts, f.restartsLate);
    std::printf("%-36s %8d\n", "bills entered", f.bills);
    std::printf("%-36s %8d\n", "saves told saved", f.saved);
    std::printf("%-36s %8d\n", "saves told failed", f.failed);
    std::printf("%-36s %8d   (then settled: %d stored, %d not)\n", "saves told outcome unknown", f.unknown, f.unknownStored,
                f.unknownNotStored);
    std::printf("%-36s %8d\n", "bills not entered (no number)", f.notEntered);
    std::printf("%-36s %8d\n", "told saved, not stored exactly once", f.savedNotOnce);
    std::printf("%-36s %8d   (must be 0)\n", "told failed, but stored", f.failedButStored);
    std::printf("%-36s %8d   (must be 0)\n", "bills doubled", f.doubled);
    std::printf("%-36s %8d   (not posted %d, not known %d, without a word %d)\n", "postings told posted", f.posted, f.notPosted,
                f.postUnknown, f.postSilent);
    std::printf("%-36s %8d\n", "told posted, not posted", f.postedNotPosted);
    std::printf("%-36s %8d\n", "told not posted, yet posted", f.notPostedButPosted);
    std::printf("%-36s %8d   (must be 0)\n", "workstations unable to save at the end", f.unable);
    std::printf("%-36s %8d   (must be 0)\n", "workstations crashed", f.crashed);
    int english = 0;
    for (const auto& [t, n] : f.english)
        english += n;
    std::printf("%-36s %8d\n", "boxes with English text", english);
    for (const auto& [t, n] : f.english)
        std::printf("   %4d× %s\n", n, qPrintable(t));
    for (const auto& [t, n] : f.failTexts)
        std::printf("   failed %4d× %s\n", n, qPrintable(t));
    for (const auto& [t, n] : f.notEnteredTexts)
        std::printf("   not entered %4d× %s\n", n, qPrintable(t));
    std::printf("%-14s %6s %8s %9s %9s %7s %7s %9s %9s %7s\n", "other actions", "done", "not done", "unknown:", "unknown:",
                "still", "not", "done, not", "not done,", "done");
    std::printf("%-14s %6s %8s %9s %9s %7s %7s %9s %9s %7s\n", "", "", "", "then done", "then not", "unknown", "entered", "on server",
                "on server", "twice");
    int actsWrong = 0;
    for (const QString& kind : kActKinds) {
        const Figures::Acts& n = f.acts[kind];
        std::printf("%-14s %6d %8d %9d %9d %7d %7d %9d %9d %7d\n", qPrintable(kind), n.done, n.notDone, n.unknownDone, n.unknownNotDone,
                    n.unknownOpen, n.notEntered, n.doneNotOnServer, n.notDoneOnServer, n.doubled);
        actsWrong += n.doneNotOnServer + n.notDoneOnServer + n.doubled;
    }
    for (const QString& kind : kActKinds)
        for (const auto& [t, n] : f.acts[kind].texts)
            std::printf("   %s %4d× %s\n", qPrintable(kind), n, qPrintable(t));
    std::printf("%-36s %8d   (must be 0)\n", "actions told wrong, or done twice", actsWrong);
    std::printf("%-36s %8d   (must be 0)\n", "actions ended in an open transaction", f.leftOpen);
    std::fflush(stdout);
    const bool bad = f.crashed > 0 || f.failedButStored > 0 || f.doubled > 0 || f.unable > 0 || f.savedNotOnce > 0 || f.postedNotPosted > 0
                     || f.notPostedButPosted > 0 || actsWrong > 0 || f.leftOpen > 0;
    return bench::smoke() && bad ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 6 && qstrcmp(argv[1], "--workstation") == 0) {
        // a workstation that crashes says where (the addresses, for addr2line)
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE})
            std::signal(sig, [](int s) {
                void* frames[64];
                const int n = backtrace(frames, 64);
                backtrace_symbols_fd(frames, n, 2);
                std::signal(s, SIG_DFL);
                std::raise(s);
            });
        QApplication app(argc, argv);
        return workstation(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                           QString::fromLocal8Bit(argv[5]));
    }
    return controller(argc, argv);
}
