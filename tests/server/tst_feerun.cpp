// The cold-storage fee run: what each charging method costs, and that no day is charged twice
// however often it runs.
#include "RaceFixture.h"
#include "data/SqlError.h"
#include "support/WaitFor.h"

#include <QThread>
#include <QtTest>
#include <thread>

using namespace kvtest;

namespace {
// The fee-run window's run (the administrator's): through yesterday, whatever ran before.
void run()
{
    const ProcResult r = callProc(QStringLiteral("kv_fee_run_report"));
    QVERIFY2(r.ok, qPrintable(r.error));
}

QString runLog(const TestDatabase& db)
{
    return db.scalar(QStringLiteral("SELECT string_agg(zhuangtai || ' ' || remark, '|' ORDER BY id::bigint) FROM lengcangjifeilog")).toString();
}

double charged(const TestDatabase& db, const QString& client = QStringLiteral("C1"))
{
    return num(db, QStringLiteral("SELECT coalesce(sum(inamount), 0) FROM clientbillflow WHERE clientid = ? AND runid IS NOT NULL"), {client});
}

// An inbound bill of 10 pieces of 20 kg (3 pallets) stored `ago` days ago under a tariff.
void store(const TestDatabase& db, const QString& billid, int ago, const QVariantMap& tariff, int freeDays = 0, int noFee = 0)
{
    head(db, QStringLiteral("storeqgdm"), billid, {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("billdate"), daysAgo(ago)},
                                                  {QStringLiteral("invoiceamt"), freeDays}, {QStringLiteral("bujilengcangfeiflag"), noFee}});
    QVariantMap l{{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
                  {QStringLiteral("unitqty"), 10}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("banshu"), 3},
                  {QStringLiteral("goodsdate"), daysAgo(ago)}, {QStringLiteral("zhongliangdanwei"), QStringLiteral("公斤")}};
    for (auto it = tariff.cbegin(); it != tariff.cend(); ++it)
        l.insert(it.key(), it.value());
    line(db, QStringLiteral("storeqgdd"), billid, billid + QStringLiteral("-L1"), l);
    QCOMPARE(post(QStringLiteral("storeqgdm"), billid).code, 2);
}

// A tariff of a bill line: method, quantity basis, price, and any further columns.
QVariantMap tariffOf(int method, const char* basis, double price, QVariantMap more = {})
{
    more.insert(QStringLiteral("jifeisuanfa"), method);
    more.insert(QStringLiteral("jijiashuliang"), QString::fromUtf8(basis));
    more.insert(QStringLiteral("unitprice"), price);
    return more;
}

void takeOut(const TestDatabase& db, const QString& billid, const QString& batch, int pieces, int ago)
{
    coldOut(db, billid, {{QStringLiteral("01H1"), QStringLiteral("G1"), pieces, batch}}, daysAgo(ago));
    QCOMPARE(post(QStringLiteral("storeqtckm"), billid).code, 2);
}

// Operator 0002, a clerk the administrator denied 执行冷藏计费.
void clerkWithoutFeeRun(const TestDatabase& db)
{
    db.exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
    db.exec(QStringLiteral("INSERT INTO security (userid, function_id, canaccess) SELECT '0002', function_id, 0 FROM functionm "
                           "WHERE control_owner = 'FrmMain' AND control_name = 'N22'"));
}

// A statement on a workstation's connection: its first row's cells joined by '|', or its error.
QString outcome(const QSqlDatabase& c, const QString& sql)
{
    QSqlQuery q(c);
    if (!q.exec(sql))
        return QStringLiteral("ERROR ") + SqlError::serverMessage(q.lastError().databaseText());
    QStringList cells;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
    return cells.join(QLatin1Char('|'));
}
} // namespace

class TestFeeRun : public QObject
{
    Q_OBJECT

private slots:
    void methodsCharge_data()
    {
        QTest::addColumn<QVariantMap>("tariff");
        QTest::addColumn<int>("freeDays");
        QTest::addColumn<int>("noFee");
        QTest::addColumn<double>("expected");
        // 10 pieces of 20 kg, 3 pallets, stored 10 days ago: charged for the 10 days through yesterday
        QTest::newRow("per day by weight") << tariffOf(1, "按重量", 0.02) << 0 << 0 << 40.0;
        QTest::newRow("per day by the ton") << tariffOf(1, "按重量", 30, {{QStringLiteral("zhongliangdanwei"), QStringLiteral("吨")}}) << 0 << 0 << 60.0;
        QTest::newRow("per day by volume") << tariffOf(1, "按体积(面积)", 2, {{QStringLiteral("dantiji"), 0.05}}) << 0 << 0 << 10.0;
        QTest::newRow("per day by pallet") << tariffOf(1, "按板数", 2) << 0 << 0 << 60.0;
        QTest::newRow("per started week") << tariffOf(2, "按件数", 5) << 0 << 0 << 100.0;
        QTest::newRow("per started month") << tariffOf(3, "按件数", 8) << 0 << 0 << 80.0;
        QTest::newRow("per started quarter") << tariffOf(4, "按件数", 20) << 0 << 0 << 200.0;
        QTest::newRow("per started 3 days") << tariffOf(5, "按件数", 1, {{QStringLiteral("ndays"), 3}}) << 0 << 0 << 40.0;
        QTest::newRow("fixed 7 days then per day") << tariffOf(6, "按件数", 1.5, {{QStringLiteral("gudingdays"), 7}, {QStringLiteral("chaoqiprice"), 0.1}})
                                                 << 0 << 0 << 18.0;
        QTest::newRow("per day, at least 30") << tariffOf(7, "按件数", 1, {{QStringLiteral("ndays"), 30}}) << 0 << 0 << 100.0;
        QTest::newRow("four free days") << tariffOf(1, "按件数", 1) << 4 << 0 << 60.0;
        QTest::newRow("no storage fee") << tariffOf(1, "按件数", 1) << 0 << 1 << 0.0;
        QTest::newRow("no tariff") << QVariantMap{} << 0 << 0 << 0.0;
    }
    void methodsCharge()
    {
        QFETCH(QVariantMap, tariff);
        QFETCH(int, freeDays);
        QFETCH(int, noFee);
        QFETCH(double, expected);
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 10, tariff, freeDays, noFee);
        run();
        QCOMPARE(charged(db), expected);
    }

    // The fixed price of tariff 6 is charged on what is in store on the first chargeable day:
    // goods gone by then (within the free days) pay nothing, those still there pay it in full.
    // Charged at once, and after a first run early in the stay that the second continues.
    void fixedPriceWithFreeDays_data()
    {
        QTest::addColumn<int>("freeDays");
        QTest::addColumn<int>("gone");
        QTest::addColumn<int>("goneAgo");
        QTest::addColumn<double>("expected");
        // 10 pieces stored 10 days ago at 1.50 for 7 days, then 0.10 a piece and day
        QTest::newRow("free days, all gone on the storage day") << 3 << 10 << 10 << 0.0;
        QTest::newRow("free days, some gone on the storage day") << 3 << 9 << 10 << 1.5;
        QTest::newRow("free days, some gone on the first chargeable day") << 3 << 9 << 7 << 1.5;
        QTest::newRow("free days, none gone") << 3 << 0 << 0 << 15.0;
        QTest::newRow("free days, some gone after them") << 3 << 9 << 6 << 15.0;
        QTest::newRow("all gone on the storage day") << 0 << 10 << 10 << 0.0;
        // 10 pieces the first day after the fixed days, 1 the two days since
        QTest::newRow("some gone after the fixed days") << 0 << 9 << 2 << 16.2;
    }
    void fixedPriceWithFreeDays()
    {
        QFETCH(int, freeDays);
        QFETCH(int, gone);
        QFETCH(int, goneAgo);
        QFETCH(double, expected);
        for (const bool runEarly : {false, true}) {
            TestDatabase db;
            seedColdStore(db);
            store(db, QStringLiteral("B1"), 10, tariffOf(6, "按件数", 1.5, {{QStringLiteral("gudingdays"), 7}, {QStringLiteral("chaoqiprice"), 0.1}}),
                  freeDays);
            if (gone > 0)
                takeOut(db, QStringLiteral("O1"), batchOf(db, QStringLiteral("B1-L1")), gone, goneAgo);
            if (runEarly)
                db.exec(QStringLiteral("SELECT kv_fee_run(current_date - 9)"));
            run();
            QCOMPARE(charged(db), expected);
            QCOMPARE(db.scalar(QStringLiteral("SELECT jifeiamt::float8 FROM detailbillflow WHERE billid = 'B1'")).toDouble(), expected);
        }
    }

    // A line that takes back what was charged for goods that turn out to have left names the
    // days it takes back; one that also charges the days since runs to the run's day.
    void aCreditBackNamesItsDays_data()
    {
        QTest::addColumn<int>("gone");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("toAgo");
        // 10 pieces at 1 a day from 10 days ago, charged through 5 days ago; gone 8 days ago
        QTest::newRow("all gone: the days charged before") << 10 << -40.0 << 5;
        QTest::newRow("the rest charged on: through yesterday") << 8 << -24.0 << 1;
    }
    void aCreditBackNamesItsDays()
    {
        QFETCH(int, gone);
        QFETCH(double, amount);
        QFETCH(int, toAgo);
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 10, tariffOf(1, "按件数", 1));
        db.exec(QStringLiteral("SELECT kv_fee_run(current_date - 5)"));
        QCOMPARE(charged(db), 60.0);
        takeOut(db, QStringLiteral("O1"), batchOf(db, QStringLiteral("B1-L1")), gone, 8);
        run();
        QCOMPARE(rowsOf(db.owner(), QStringLiteral("SELECT inamount::float8, memo, feefrom::text, feeto::text FROM clientbillflow "
                                                   "WHERE runid = (SELECT max(runid) FROM clientbillflow)")),
                 QStringList{QStringLiteral("%1|冷藏费 %2～%3|%2|%3").arg(amount).arg(daysAgo(8), daysAgo(toAgo))});
        QCOMPARE(charged(db), 60.0 + amount);
    }

    // The daily settlement is the server's own work: any operator's sign-in runs it through
    // yesterday. The fee-run window's run needs 执行冷藏计费 and refuses in words; the run
    // through a day of one's choosing is no workstation's.
    void whoMayRunTheFees_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("expected");
        QTest::newRow("the window's run") << "0001" << "SELECT * FROM kv_fee_run_report()" << "执行成功|计费1笔，金额100.00" << 100.0;
        QTest::newRow("the window's run, right withdrawn") << "0002" << "SELECT * FROM kv_fee_run_report()"
                                                           << "ERROR 您无此操作权限，请对本用户进行授权" << 0.0;
        QTest::newRow("the daily settlement, right withdrawn") << "0002" << "SELECT count(*) FROM lengcangjiesuanroot()" << "1" << 100.0;
        QTest::newRow("the daily settlement without a login") << "" << "SELECT count(*) FROM lengcangjiesuanroot()"
                                                              << "ERROR 尚未登录，不能修改数据，请先登录" << 0.0;
        QTest::newRow("a day of one's choosing") << "0001" << "SELECT kv_fee_run(current_date + 30)"
                                                 << "ERROR permission denied for function kv_fee_run" << 0.0;
    }
    void whoMayRunTheFees()
    {
        QFETCH(QString, user);
        QFETCH(QString, sql);
        QFETCH(QString, answer);
        QFETCH(double, expected);
        TestDatabase db;
        seedColdStore(db);
        clerkWithoutFeeRun(db);
        store(db, QStringLiteral("B1"), 10, tariffOf(1, "按件数", 1));
        QSqlDatabase ws = db.open(QStringLiteral("ws"));
        db.signIn(QStringLiteral("ws"), user);
        QCOMPARE(outcome(ws, sql), answer);
        QCOMPARE(charged(db), expected);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM kv_feerun_through WHERE through = current_date - 1")).toInt(),
                 expected > 0 ? 1 : 0);
    }

    void runningAgainChargesNoDayTwice()
    {
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 10, {{QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                            {QStringLiteral("unitprice"), 1}});
        store(db, QStringLiteral("B2"), 0, {{QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                           {QStringLiteral("unitprice"), 1}});   // stored today: nothing before today
        run();
        run();
        run();
        QCOMPARE(charged(db), 100.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clientbillflow WHERE runid IS NOT NULL")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT goodsenddate::text FROM detailbillflow WHERE billid = 'B1'")).toString(), daysAgo(1));
        // every run is logged, newest last
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral("Select * from  LengCangJiFeiLog   where 1=1  ORDER BY JiFeiDate DESC ")));
        int runs = 0;
        while (q.next()) {
            ++runs;
            QCOMPARE(q.value(QStringLiteral("zhuangtai")).toString(), QStringLiteral("执行成功"));
            QVERIFY(q.value(QStringLiteral("enddate")).toDateTime() >= q.value(QStringLiteral("jifeidate")).toDateTime());
        }
        QCOMPARE(runs, 3);
        // the log says what was charged as money: the first run charged ten days of ten pieces
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(remark, '|' ORDER BY jifeidate) FROM lengcangjifeilog")).toString(),
                 QStringLiteral("计费1笔，金额100.00|计费0笔，金额0.00|计费0笔，金额0.00"));
        // the charge names the batch, its goods and what was in store
        QCOMPARE(db.scalar(QStringLiteral("SELECT goodsid || ' ' || eqty::float8 || ' ' || billtype FROM clientbillflow WHERE runid IS NOT NULL")).toString(),
                 QStringLiteral("G1 10 301"));
    }

    void goodsTakenOutOnAPastDayAreCreditedBack()
    {
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 10, {{QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                            {QStringLiteral("unitprice"), 1}});
        run();
        QCOMPARE(charged(db), 100.0);
        // 4 pieces left five days ago: not charged on that day or after
        takeOut(db, QStringLiteral("O1"), batchOf(db, QStringLiteral("B1-L1")), 4, 5);
        run();
        QCOMPARE(charged(db), 80.0);
        // taken back: charged again
        QCOMPARE(unpost(QStringLiteral("storeqtckm"), QStringLiteral("O1")).code, 2);
        run();
        QCOMPARE(charged(db), 100.0);
    }

    void aMinimumOfDaysIsChargedWhenGoodsLeaveEarly()
    {
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 10, {{QStringLiteral("jifeisuanfa"), 7}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                            {QStringLiteral("unitprice"), 1}, {QStringLiteral("ndays"), 30}});
        takeOut(db, QStringLiteral("O1"), batchOf(db, QStringLiteral("B1-L1")), 10, 8);   // after 2 days
        run();
        QCOMPARE(charged(db), 300.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT feedone FROM detailbillflow WHERE billid = 'B1'")).toBool(), true);
    }

    void movedGoodsAreNotChargedTwice()
    {
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 10, {{QStringLiteral("jifeisuanfa"), 3}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                            {QStringLiteral("unitprice"), 8}});
        run();
        QCOMPARE(charged(db), 80.0);
        head(db, QStringLiteral("storeckdbm"), QStringLiteral("T1"), {{QStringLiteral("clientid"), QStringLiteral("C1")},
                                                                      {QStringLiteral("invoicedate"), daysAgo(3)}});
        line(db, QStringLiteral("storeckdbd"), QStringLiteral("T1"), QStringLiteral("T1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("02H2")},
              {QStringLiteral("goodsid"), QStringLiteral("G1")}, {QStringLiteral("unitqty"), 4},
              {QStringLiteral("batchrefid"), batchOf(db, QStringLiteral("B1-L1"))}});
        QCOMPARE(post(QStringLiteral("storeckdbm"), QStringLiteral("T1")).code, 2);
        run();
        QCOMPARE(charged(db), 80.0);   // the month they started was charged on the first slot
    }

    void packageContractsPayRentPerStartedMonth()
    {
        TestDatabase db;
        seedColdStore(db);
        head(db, QStringLiteral("storebchym"), QStringLiteral("H1"),
             {{QStringLiteral("clientid"), QStringLiteral("C2")}, {QStringLiteral("begindate"), daysAgo(40)},
              {QStringLiteral("enddate"), daysAgo(-300)}, {QStringLiteral("zucangprice"), 100}, {QStringLiteral("zucangqty"), 2}});
        QCOMPARE(post(QStringLiteral("storebchym"), QStringLiteral("H1")).code, 2);
        run();
        run();
        QCOMPARE(charged(db, QStringLiteral("C2")), 400.0);
        QCOMPARE(unpost(QStringLiteral("storebchym"), QStringLiteral("H1")), (Result{0, QStringLiteral("此合约已经计算租金，不能取消记帐")}));
        // goods stored under the contract pay no daily fee
        head(db, QStringLiteral("storebcrkm"), QStringLiteral("BR1"), {{QStringLiteral("clientid"), QStringLiteral("C2")}, {QStringLiteral("billdate"), daysAgo(5)}});
        line(db, QStringLiteral("storebcrkd"), QStringLiteral("BR1"), QStringLiteral("BR1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("02H1")}, {QStringLiteral("goodsid"), QStringLiteral("G1")}, {QStringLiteral("unitqty"), 3},
              {QStringLiteral("goodsdate"), daysAgo(5)}, {QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
              {QStringLiteral("unitprice"), 1}});
        QCOMPARE(post(QStringLiteral("storebcrkm"), QStringLiteral("BR1")).code, 2);
        run();
        QCOMPARE(charged(db, QStringLiteral("C2")), 400.0);
    }

    void unpostingAnInboundBillTakesItsChargesAlong()
    {
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 10, {{QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                            {QStringLiteral("unitprice"), 1}});
        run();
        QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        QCOMPARE(charged(db), 0.0);
    }

    // Two workstations signing in at once, by the administrator or by clerks denied the fee
    // run: both runs end well, one after the other, and each day is charged once.
    void twoRunsAtOnceChargeOnce_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("administrator") << "0001";
        QTest::newRow("clerks without 执行冷藏计费") << "0002";
    }
    void twoRunsAtOnceChargeOnce()
    {
        QFETCH(QString, user);
        TestDatabase db;
        seedColdStore(db);
        clerkWithoutFeeRun(db);
        for (int i = 1; i <= 20; ++i)
            store(db, QStringLiteral("B%1").arg(i), 10, {{QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                                        {QStringLiteral("unitprice"), 1}});
        std::vector<std::thread> runs;
        QString errors[2];
        for (int w = 0; w < 2; ++w)
            runs.emplace_back([&, w] {
                const QString name = QStringLiteral("feerun%1").arg(w);
                {
                    QSqlDatabase c = TestDatabase::addConnection(name, db.name());
                    if (c.open()) {
                        TestDatabase::signInOn(c, user);
                        errors[w] = callProc(QStringLiteral("LengCangJieSuanRoot"), {}, c).error;
                    }
                    c.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        for (auto& t : runs)
            t.join();
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
        QCOMPARE(charged(db), 2000.0);
        // the later sign-in left the days to the run under way, or found them charged
        QCOMPARE(runLog(db), QStringLiteral("执行成功 计费20笔，金额2,000.00"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clientbillflow WHERE runid IS NOT NULL")).toInt(), 20);
    }

    // A fee run and a posting that meet on one batch, either of them first holding it in an open
    // transaction while the other waits: afterwards (and after one more run) exactly what is due
    // is charged, and no charge outlives its batch.
    void feeRunBesidePosting_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("runFirst");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("chargedBefore");
        // 10 pieces stored 10 days ago at 1 a piece and day
        QTest::newRow("un-posting waits for the run") << QStringLiteral("unpost") << true << 0.0 << false;
        QTest::newRow("run waits for the un-posting") << QStringLiteral("unpost") << false << 0.0 << false;
        // 4 pieces left 5 days ago: 10 × 5 + 6 × 5
        QTest::newRow("back-dated outbound waits for the run") << QStringLiteral("outbound") << true << 80.0 << true;
        QTest::newRow("run waits for a back-dated outbound") << QStringLiteral("outbound") << false << 80.0 << true;
        // the run works out what is due before it locks: a batch the outbound changed meanwhile
        // is worked out again
        QTest::newRow("run waits for an outbound on a batch never charged") << QStringLiteral("outbound") << false << 80.0 << false;
    }
    void feeRunBesidePosting()
    {
        QFETCH(QString, step);
        QFETCH(bool, runFirst);
        QFETCH(double, expected);
        QFETCH(bool, chargedBefore);
        TestDatabase db;
        seedColdStore(db);
        const QVariantMap daily{{QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                {QStringLiteral("unitprice"), 1}};
        store(db, QStringLiteral("B1"), 10, daily);
        if (step == QLatin1String("outbound")) {
            if (chargedBefore)
                run();   // charged through yesterday before the goods turn out to have left
            coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 4, batchOf(db, QStringLiteral("B1-L1"))}}, daysAgo(5));
        }
        const auto posting = [&](const QSqlDatabase& c) {
            return step == QLatin1String("unpost") ? unpost(QStringLiteral("storeqgdm"), QStringLiteral("B1"), c).code
                                                   : post(QStringLiteral("storeqtckm"), QStringLiteral("O1"), c).code;
        };
        const auto feeRun = [](const QSqlDatabase& c) { return callProc(QStringLiteral("kv_fee_run_report"), {}, c).ok ? 2 : -1; };
        QSqlDatabase first = db.open(QStringLiteral("holder"));
        QSqlQuery(first).exec(QStringLiteral("BEGIN"));
        QCOMPARE(runFirst ? feeRun(first) : posting(first), 2);
        int other = -1;
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            {
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("waiter"), db.name());
                if (c.open()) {
                    TestDatabase::signInOn(c);
                    other = runFirst ? posting(c) : feeRun(c);
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("waiter"));
            done = true;
        });
        kvtest::waitForLockWaiter(db, done);
        QSqlQuery(first).exec(QStringLiteral("COMMIT"));
        waiter.join();
        QCOMPARE(other, 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clientbillflow c WHERE c.batchid IS NOT NULL "
                                          "AND NOT EXISTS (SELECT 1 FROM detailbillflow f WHERE f.id = c.batchid)")).toInt(), 0);
        run();
        QCOMPARE(charged(db), expected);
        if (step == QLatin1String("unpost")) {
            // posted again, the same days are charged once
            QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
            run();
            QCOMPARE(charged(db), 100.0);
        }
    }

    // Run day by day, a per-day batch adds only the new days; the steps add up to the whole.
    void dailyStepsAddUpToTheWhole()
    {
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 30, {{QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按重量")},
                                            {QStringLiteral("unitprice"), 0.0333}});
        const QString batch = batchOf(db, QStringLiteral("B1-L1"));
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 3, batch}}, daysAgo(12));
        coldOut(db, QStringLiteral("O2"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 2, batch}}, daysAgo(-3));
        QCOMPARE(post(QStringLiteral("storeqtckm"), QStringLiteral("O1")).code, 2);
        QCOMPARE(post(QStringLiteral("storeqtckm"), QStringLiteral("O2")).code, 2);
        // one-day steps add up to the whole
        QCOMPARE(db.scalar(QStringLiteral("SELECT round(sum(kv_fee_step(jsonb_populate_record(f, jsonb_build_object('goodsenddate', d::date)), d::date + 1)), 6) "
                                          "FROM detailbillflow f, generate_series(f.goodsdate::date - 1, current_date - 2, interval '1 day') d "
                                          "WHERE f.id = ?::bigint"), {batch}).toDouble(),
                 db.scalar(QStringLiteral("SELECT round(kv_fee_raw(f, current_date - 1), 6) FROM detailbillflow f WHERE f.id = ?::bigint"), {batch}).toDouble());
        // as if the last run was six days ago: the run adds the five days since
        db.exec(QStringLiteral("UPDATE detailbillflow f SET goodsenddate = current_date - 6, feeraw = kv_fee_raw(f, current_date - 6), "
                               "jifeiamt = round(kv_fee_raw(f, current_date - 6), 2) WHERE id = ?::bigint"), {batch});
        run();
        // 10 pieces × 20 kg from 30 days ago, 3 pieces left 12 days ago: 18 days whole, then 7 pieces
        QCOMPARE(charged(db), 23.31);   // 175.82 for the whole stay less 152.51 through six days ago
        QCOMPARE(db.scalar(QStringLiteral("SELECT jifeiamt::float8 FROM detailbillflow WHERE id = ?::bigint"), {batch}).toDouble(), 175.82);
    }

    // Runs that continue each batch from its last charge, on consecutive days and after gaps,
    // with goods leaving before and after the day charged through, a transfer, un-postings and a
    // batch posted late: after every run each batch is charged exactly what counting it from
    // its first day gives, and its charges add up to that.
    void runsFromTheLastChargeAddUpToTheWhole_data()
    {
        QTest::addColumn<QVariantMap>("tariff");
        QTest::addColumn<int>("freeDays");
        QTest::newRow("per day by weight") << tariffOf(1, "按重量", 0.0333) << 0;
        QTest::newRow("per day by pallet, free days") << tariffOf(1, "按板数", 2) << 3;
        QTest::newRow("per day by volume") << tariffOf(1, "按体积(面积)", 0.7, {{QStringLiteral("dantiji"), 0.05}}) << 0;
        QTest::newRow("per started week") << tariffOf(2, "按件数", 5) << 0;
        QTest::newRow("per started month by the ton, free days") << tariffOf(3, "按重量", 30, {{QStringLiteral("zhongliangdanwei"), QStringLiteral("吨")}}) << 4;
        QTest::newRow("per started quarter") << tariffOf(4, "按件数", 20) << 0;
        QTest::newRow("per started 4 days, free days") << tariffOf(5, "按件数", 1, {{QStringLiteral("ndays"), 4}}) << 3;
        QTest::newRow("fixed 7 days then per day") << tariffOf(6, "按件数", 1.5, {{QStringLiteral("gudingdays"), 7}, {QStringLiteral("chaoqiprice"), 0.1}}) << 0;
        QTest::newRow("fixed 30 days then per day, free days")
            << tariffOf(6, "按重量", 0.5, {{QStringLiteral("gudingdays"), 30}, {QStringLiteral("chaoqiprice"), 0.013}}) << 2;
        QTest::newRow("per day, at least 30") << tariffOf(7, "按件数", 1, {{QStringLiteral("ndays"), 30}}) << 0;
        QTest::newRow("per day, at least 120") << tariffOf(7, "按件数", 0.3, {{QStringLiteral("ndays"), 120}}) << 5;
    }
    void runsFromTheLastChargeAddUpToTheWhole()
    {
        QFETCH(QVariantMap, tariff);
        QFETCH(int, freeDays);
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 100, tariff, freeDays);
        const QString b1 = batchOf(db, QStringLiteral("B1-L1"));
        const auto runThrough = [&](int ago) {
            db.exec(QStringLiteral("SELECT kv_fee_run(current_date - ?::integer)"), {ago});
            const QString wrong = db.scalar(QStringLiteral(
                "SELECT string_agg(f.billid || ': charged ' || f.jifeiamt || ', due ' || kv_fee_due(f, current_date - ?::integer) "
                "|| ', booked ' || coalesce(c.s, 0), '; ') "
                "FROM detailbillflow f LEFT JOIN (SELECT batchid, sum(inamount) AS s FROM clientbillflow GROUP BY batchid) c ON c.batchid = f.id "
                "WHERE f.inoutflag = 1 AND (f.jifeiamt <> kv_fee_due(f, current_date - ?::integer) OR f.jifeiamt <> coalesce(c.s, 0))"),
                {ago, ago}).toString();
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("through %1: %2").arg(daysAgo(ago), wrong)));
            // the shelf ledger shows every batch in store charged through the run's day, also
            // those the run left alone between the starts of their periods
            const QString shown = db.scalar(QStringLiteral(
                "SELECT string_agg(batchrefid || ': ' || coalesce(goodsenddate::text, '-'), '; ') "
                "FROM storeledgerhuojia(NULL, NULL, NULL, NULL, NULL, 'C1') "
                "WHERE goodsenddate IS DISTINCT FROM current_date - ?::integer"), {ago}).toString();
            QVERIFY2(shown.isEmpty(), qPrintable(QStringLiteral("through %1, shown: %2").arg(daysAgo(ago), shown)));
        };
        const auto out = [&](const QString& billid, const QString& batch, int pieces, int ago) { takeOut(db, billid, batch, pieces, ago); };
        for (int ago : {98, 90, 89, 88})   // the first before the free days end
            runThrough(ago);
        out(QStringLiteral("O1"), b1, 3, 80);   // after the day charged through
        runThrough(85);
        runThrough(79);
        out(QStringLiteral("O2"), b1, 2, 82);   // on a day already charged
        runThrough(78);
        runThrough(60);
        head(db, QStringLiteral("storeckdbm"), QStringLiteral("T1"), {{QStringLiteral("clientid"), QStringLiteral("C1")},
                                                                      {QStringLiteral("invoicedate"), daysAgo(55)}});
        line(db, QStringLiteral("storeckdbd"), QStringLiteral("T1"), QStringLiteral("T1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("02H2")},
              {QStringLiteral("goodsid"), QStringLiteral("G1")}, {QStringLiteral("unitqty"), 2}, {QStringLiteral("batchrefid"), b1}});
        QCOMPARE(post(QStringLiteral("storeckdbm"), QStringLiteral("T1")).code, 2);
        runThrough(50);
        QCOMPARE(unpost(QStringLiteral("storeqtckm"), QStringLiteral("O1")).code, 2);   // given back on charged days
        runThrough(49);
        runThrough(48);
        store(db, QStringLiteral("B2"), 70, tariff, freeDays);   // posted after the days it was in store were run
        runThrough(40);
        out(QStringLiteral("O3"), b1, 1, 30);
        runThrough(35);
        QCOMPARE(unpost(QStringLiteral("storeqtckm"), QStringLiteral("O3")).code, 2);   // given back before it was charged
        runThrough(20);
        out(QStringLiteral("O4"), batchOf(db, QStringLiteral("B2-L1")), 10, 10);   // emptied
        for (int ago : {5, 2, 1})
            runThrough(ago);
    }

    // The daily write of a batch charged per day changes no indexed column, so it stays on its
    // page and touches none of the flow table's indexes.
    void theDailyWriteTouchesNoIndex_data()
    {
        QTest::addColumn<QVariantMap>("tariff");
        QTest::newRow("per day by weight") << tariffOf(1, "按重量", 0.0333);
        QTest::newRow("per day by pallet") << tariffOf(1, "按板数", 2);
        QTest::newRow("per day after the fixed days") << tariffOf(6, "按件数", 1.5, {{QStringLiteral("gudingdays"), 7}, {QStringLiteral("chaoqiprice"), 0.1}});
        QTest::newRow("per day, at least 30") << tariffOf(7, "按件数", 1, {{QStringLiteral("ndays"), 30}});
    }
    void theDailyWriteTouchesNoIndex()
    {
        QFETCH(QVariantMap, tariff);
        TestDatabase db;
        seedColdStore(db);
        store(db, QStringLiteral("B1"), 20, tariff);
        db.exec(QStringLiteral("SELECT kv_fee_run(current_date - 3)"));   // the first charge sets what the next ones keep
        for (int ago : {2, 1}) {
            const double before = charged(db);
            // the counts cover what this connection wrote since it last reported them: taken
            // before and after the run, in one transaction
            const QString counts = QStringLiteral("SELECT pg_stat_get_xact_tuples_updated('detailbillflow'::regclass) || ' ' "
                                                  "|| pg_stat_get_xact_tuples_hot_updated('detailbillflow'::regclass)");
            QVERIFY(db.owner().transaction());
            const QStringList from = db.scalar(counts).toString().split(QLatin1Char(' '));
            db.exec(QStringLiteral("SELECT kv_fee_run(current_date - ?::integer)"), {ago});
            const QStringList to = db.scalar(counts).toString().split(QLatin1Char(' '));
            QVERIFY(db.owner().commit());
            const QString writes = QStringLiteral("%1 written, %2 in place").arg(to[0].toInt() - from[0].toInt()).arg(to[1].toInt() - from[1].toInt());
            QCOMPARE(writes, QStringLiteral("1 written, 1 in place"));
            QVERIFY(charged(db) > before);
        }
    }

    // The settlement of a sign-in, called any number of times by a clerk without 执行冷藏计费,
    // charges the days through yesterday once and writes one run with its log row; later calls
    // that day take no lock and write nothing. Goods stored since with an earlier date wait
    // for the next day's settlement or the window's run, which runs whatever ran before and
    // says what it charged.
    void theSettlementRunsOnceADay()
    {
        TestDatabase db;
        seedColdStore(db);
        clerkWithoutFeeRun(db);
        const QVariantMap daily{{QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                {QStringLiteral("unitprice"), 1}};
        store(db, QStringLiteral("B1"), 10, daily);
        QSqlDatabase clerk = db.open(QStringLiteral("clerk"));
        db.signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(outcome(clerk, QStringLiteral("SELECT count(*) FROM lengcangjiesuanroot()")), QStringLiteral("1"));
        QCOMPARE(charged(db), 100.0);
        QCOMPARE(runLog(db), QStringLiteral("执行成功 计费1笔，金额100.00"));
        store(db, QStringLiteral("B2"), 5, daily);
        QCOMPARE(outcome(clerk, QStringLiteral("SELECT count(*) FROM lengcangjiesuanroot()")), QStringLiteral("1"));
        QCOMPARE(charged(db), 100.0);
        QCOMPARE(outcome(QSqlDatabase::database(), QStringLiteral("SELECT * FROM kv_fee_run_report()")),
                 QStringLiteral("执行成功|计费1笔，金额50.00"));
        QCOMPARE(charged(db), 150.0);
        QCOMPARE(runLog(db), QStringLiteral("执行成功 计费1笔，金额100.00|执行成功 计费1笔，金额50.00"));
    }

    // A settlement held open in a transaction (a clerk's, at a psql prompt) keeps no other
    // sign-in waiting: that one leaves the days to the run under way, which charges them once.
    void aSettlementHeldOpenKeepsNoSignInWaiting()
    {
        TestDatabase db;
        seedColdStore(db);
        clerkWithoutFeeRun(db);
        store(db, QStringLiteral("B1"), 10, {{QStringLiteral("jifeisuanfa"), 1}, {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")},
                                            {QStringLiteral("unitprice"), 1}});
        QSqlDatabase clerk = db.open(QStringLiteral("clerk"));
        db.signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
        QCOMPARE(kvtest::run(clerk, {QStringLiteral("BEGIN"), QStringLiteral("SELECT lengcangjiesuanroot()")}), QString());
        Other signIn(db, QStringLiteral("0001"), {QStringLiteral("SELECT lengcangjiesuanroot()")});
        const bool waited = signIn.waited();
        QSqlQuery(clerk).exec(QStringLiteral("COMMIT"));
        QCOMPARE(signIn.finish(), QString());
        QVERIFY(!waited);
        QCOMPARE(charged(db), 100.0);
        QCOMPARE(runLog(db), QStringLiteral("执行成功 计费1笔，金额100.00"));
    }

    void anAccountSetNotStartedIsNotCharged()
    {
        TestDatabase db;
        // the settlement has nothing to do, and writes nothing; the window's run says why
        QCOMPARE(outcome(QSqlDatabase::database(), QStringLiteral("SELECT count(*) FROM lengcangjiesuanroot()")), QStringLiteral("1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM lengcangjifeilog")).toInt(), 0);
        run();
        QCOMPARE(db.scalar(QStringLiteral("SELECT zhuangtai FROM lengcangjifeilog")).toString(), QStringLiteral("帐套未启用"));
    }
};

QTEST_GUILESS_MAIN(TestFeeRun)
#include "tst_feerun.moc"
