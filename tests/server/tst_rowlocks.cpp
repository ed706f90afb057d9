// Row locks a workstation's open transaction holds, and the server's runs: a session nobody signed
// in on locks no row of any table; a signed-in clerk may hold rows, and then the runs that hold a
// server lock (the fee run, the period runs, booking, audit) give up after a short wait with a
// message naming the row and its holder, while what queues behind them goes on; the sign-in's
// settlement waits for nothing and leaves the rows it could not lock for later.
#include "RaceFixture.h"

#include <QRegularExpression>

using namespace kvtest;

namespace {

// What the tables of the sign-in's policies keep to themselves: the settings (the administrator's
// session alone) and the cash-flow scratch rows (each session its own).
const QStringList kOwnPolicies{QStringLiteral("users"), QStringLiteral("security"), QStringLiteral("functionm"),
                               QStringLiteral("accinfo"), QStringLiteral("accoptions"), QStringLiteral("cw_cashitemtmp")};
} // namespace

class TestRowLocks : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    QSqlDatabase holding(const QString& who, const QStringList& statements) { return kvtest::holding(*db, who, statements); }
    QSqlDatabase admin() { return kvtest::admin(*db); }
    QString feeLog() const
    {
        return db->scalar(QStringLiteral("SELECT string_agg(zhuangtai || ' ' || remark, '|' ORDER BY id::bigint) FROM lengcangjifeilog")).toString();
    }
    QString feeRunThrough() const
    {
        return db->scalar(QStringLiteral("SELECT coalesce((SELECT through::text FROM kv_feerun_through), '-')")).toString();
    }

private slots:
    void cleanup() { db.reset(); }

    // Every table a workstation may update a column of, read from the catalogue: a session nobody
    // signed in on locks none of its rows, in any strength (the row locks PostgreSQL lets a
    // column's update right take), while a signed-in clerk's session still can where his
    // writes need it.
    void nobodySignedInLocksNoRow()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        const QStringList tables = rowsOf(db->owner(), QStringLiteral(
            "SELECT c.relname FROM pg_class c WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p') "
            "AND has_any_column_privilege('kv_workstation', c.oid, 'UPDATE') ORDER BY 1"));
        QVERIFY(tables.contains(QStringLiteral("storebchym")) && tables.contains(QStringLiteral("cw_pingzhengm")));
        const QSqlDatabase nobody = db->open(QStringLiteral("nobody"));
        db->signIn(QStringLiteral("nobody"), QString());
        const QSqlDatabase clerk = db->open(QStringLiteral("clerk"));
        db->signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
        db->exec(QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002'"));
        const auto locked = [](const QSqlDatabase& c, const QString& table, const QString& strength) {
            QSqlQuery q(c);
            q.exec(QStringLiteral("BEGIN"));
            const bool ran = q.exec(QStringLiteral("SELECT 1 FROM %1 FOR %2").arg(table, strength));
            const int n = ran ? q.size() : 0;
            QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
            return n;
        };
        QStringList wrong;
        QStringList empty;
        for (const QString& table : tables) {
            const int rows = db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
            if (rows == 0) {
                // no row to try: the table must still keep its rows from an unsigned session
                if (!db->scalar(QStringLiteral("SELECT relrowsecurity AND EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = c.oid "
                                               "AND p.polcmd IN ('w', '*')) FROM pg_class c WHERE c.oid = ?::regclass"),
                                {table}).toBool())
                    wrong << table + QStringLiteral(": no row security");
                empty << table;
                continue;
            }
            for (const QString& strength : {QStringLiteral("UPDATE"), QStringLiteral("NO KEY UPDATE"), QStringLiteral("SHARE"),
                                            QStringLiteral("KEY SHARE")})
                if (const int n = locked(nobody, table, strength))
                    wrong << QStringLiteral("%1 FOR %2: %3 rows locked by nobody").arg(table, strength).arg(n);
            if (!kOwnPolicies.contains(table) && locked(clerk, table, QStringLiteral("KEY SHARE")) != rows)
                wrong << table + QStringLiteral(": the clerk's session locks no row");
        }
        qInfo("%s", qPrintable(QStringLiteral("tables without rows in the demo set: ") + empty.join(QLatin1Char(' '))));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // The two holds by a session nobody signed in on: the settlement charges the
    // contract, booking books the audited voucher, and neither waits.
    void nobodysHoldsStopNoRun_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("check");   // as the owner afterwards: 1
        QTest::newRow("the contracts, and the sign-in's settlement")
            << "SELECT 1 FROM storebchym WHERE flagpost = 1 FOR KEY SHARE" << "SELECT lengcangjiesuanroot()"
            << "SELECT (through = current_date - 1)::int FROM kv_feerun_through";
        QTest::newRow("the audited vouchers, and booking")
            << "SELECT 1 FROM cw_pingzhengm WHERE flagcheck = 1 FOR KEY SHARE" << "SELECT * FROM cw_dengzhang()"
            << "SELECT count(*) FROM cw_pingzhengm WHERE flagcheck = 1 AND flagpost = 1";
    }
    void nobodysHoldsStopNoRun()
    {
        QFETCH(QString, hold);
        QFETCH(QString, run);
        QFETCH(QString, check);
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        const QSqlDatabase h = holding(QString(), {hold});
        Other other(*db, QStringLiteral("0001"), {QStringLiteral("SET statement_timeout = '20s'"), run});
        const bool waited = other.waited();
        QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(other.finish(), QString());
        QVERIFY(!waited);
        QCOMPARE(db->scalar(check).toInt(), 1);
    }

    // A signed-in clerk (every right withdrawn: a row lock needs only the sign-in) holds rows in
    // his open transaction (in a savepoint too), or (with his rights) a save, posting or
    // settlement left open holds the run's own lock. The run gives up within its short wait (the
    // statement time-out would end a run that waited for him) and names the row or the lock's
    // holder, and the clerk; what
    // queued behind the run's lock (a voucher save behind booking, the recalculation behind the
    // fee run, the fee run behind a period run) goes on once it gave up, within its own time-out.
    void theRunsGiveUpOnAHeldRow_data()
    {
        QTest::addColumn<QString>("before");    // as the owner (with posting's rights), first
        QTest::addColumn<QString>("hold");      // the clerk's
        QTest::addColumn<QString>("action");    // the administrator's run; its answer, or the error
        QTest::addColumn<QString>("answer");    // what the answer holds
        QTest::addColumn<QString>("behind");    // another session's, while the run waits: goes through
        QTest::addColumn<bool>("rights");       // the clerk keeps his rights (his hold is a save or a posting)

        const QString clerk = QStringLiteral("正被操作员演示操作员（0002，会话");
        const QString save = QStringLiteral("INSERT INTO cw_pingzhengm (billid, code, yyyymm, credtypeid, credno, credcode, billdate) "
                                            "VALUES ('LK1', 'LK1', kv_finance_period(), 1, 901, 901, " KV_BOOKS_DAY(1) ")");
        QTest::newRow("the fee-run window's run, a contract")
            << QString() << "SELECT 1 FROM storebchym WHERE flagpost = 1 FOR KEY SHARE" << "SELECT * FROM kv_fee_run_report()"
            << "冷藏计费没有完成：包仓合约BY-2026-12-0001" + clerk << "SELECT * FROM store_calculate_aprice(kv_period())" << false;
        QTest::newRow("booking, an audited voucher")
            << QString() << "SELECT 1 FROM cw_pingzhengm WHERE flagcheck = 1 FOR KEY SHARE" << "SELECT * FROM cw_dengzhang()"
            << "凭证登帐没有完成：凭证记字第1号" + clerk << save << false;
        QTest::newRow("booking, a voucher being edited")
            << QString() << "SELECT 1 FROM cw_pingzhengm WHERE flagcheck = 1 FOR NO KEY UPDATE" << "SELECT * FROM cw_dengzhang()"
            << "凭证登帐没有完成：凭证记字第1号" + clerk << save << false;
        QTest::newRow("un-booking")
            << "SELECT * FROM cw_dengzhang()" << "SELECT 1 FROM cw_pingzhengm WHERE flagpost = 1 FOR KEY SHARE"
            << "SELECT * FROM cw_dengzhang_del()" << "反登帐没有完成：凭证记字第1号" + clerk << save << false;
        QTest::newRow("audit")
            << QString() << "SELECT 1 FROM cw_pingzhengm WHERE billid = 'PZ000002' FOR SHARE"
            << "SELECT * FROM cw_pingzheng_shenhe(ARRAY['PZ000002'])" << "凭证审核没有完成：凭证记字第2号" + clerk << save << false;
        QTest::newRow("the cost recalculation, a sale's line")
            << "UPDATE storexsckd SET cbamt = 0" << "SELECT 1 FROM storexsckd WHERE billid = '00000001' FOR SHARE"
            << "SELECT * FROM store_calculate_aprice(kv_period())" << "重算本期成本没有完成：销售出库单XK-2026-12-0001" + clerk
            << "SELECT * FROM kv_fee_run_report()" << false;
        QTest::newRow("month-end, a sale's line")
            << "UPDATE storexsckd SET cbamt = 0" << "SELECT 1 FROM storexsckd FOR SHARE"
            << "SELECT * FROM sm_datatonext(kv_period())" << "月末结帐没有完成：销售出库单XK-2026-12-0001" + clerk
            << "SELECT * FROM kv_fee_run_report()" << false;

        // the row locked again inside a savepoint (as a posting's exception block does): its
        // locker is a group of the transaction and the savepoint, still the clerk's
        QTest::newRow("booking, an audited voucher locked again in a savepoint")
            << QString() << "SELECT 1 FROM cw_pingzhengm WHERE flagcheck = 1 FOR KEY SHARE; SAVEPOINT a; "
                            "SELECT 1 FROM cw_pingzhengm WHERE flagcheck = 1 FOR NO KEY UPDATE"
            << "SELECT * FROM cw_dengzhang()" << "凭证登帐没有完成：凭证记字第1号" + clerk << save << false;
        QTest::newRow("month-end, a sale's line locked again in a savepoint")
            << "UPDATE storexsckd SET cbamt = 0" << "SELECT 1 FROM storexsckd FOR KEY SHARE; SAVEPOINT a; SELECT 1 FROM storexsckd FOR SHARE"
            << "SELECT * FROM sm_datatonext(kv_period())" << clerk << "SELECT * FROM kv_fee_run_report()" << false;
        // the fee-run window's own lock, which a clerk's settlement of his sign-in holds
        QTest::newRow("the fee-run window's run, a sign-in's settlement left open")
            << QString() << "SELECT lengcangjiesuanroot()" << "SELECT * FROM kv_fee_run_report()"
            << "冷藏计费没有完成：操作员演示操作员（0002，会话" << "SELECT 1" << false;

        // the lock itself, held shared by a save or a posting left open: the run waits for it
        // only briefly and names who holds it
        const QString holds = QStringLiteral("没有完成：操作员演示操作员（0002，会话");
        const QString head = QStringLiteral("INSERT INTO storeqgdm (billid, code, billdate, clientid) VALUES ('%1', '%1', " KV_STOCK_DAY(2) ", '00000001')");
        QTest::newRow("month-end, a new bill's save left open")
            << QString() << head.arg(QStringLiteral("LK2")) << "SELECT * FROM sm_datatonext(kv_period())"
            << "月末结帐" + holds << head.arg(QStringLiteral("LK3")) << true;
        QTest::newRow("the cost recalculation, an un-posting left open")
            << QString() << "SELECT * FROM store_tally_del('00000002', 'storexsckm')" << "SELECT * FROM store_calculate_aprice(kv_period())"
            << "重算本期成本" + holds << head.arg(QStringLiteral("LK3")) << true;
        const QString openSave = QString(save).replace(QStringLiteral("LK1"), QStringLiteral("LK2")).replace(QStringLiteral("901"), QStringLiteral("902"));
        const QString audit = QStringLiteral("SELECT * FROM cw_pingzheng_shenhe(ARRAY['PZ000002'])");
        QTest::newRow("booking, a voucher's save left open")
            << QString() << openSave << "SELECT * FROM cw_dengzhang()" << "凭证登帐" + holds << audit << true;
        // the period's voucher numbers, which a save holds until it commits
        QTest::newRow("another voucher's save, a voucher's save left open")
            << QString() << openSave << save << "凭证没有保存：操作员演示操作员（0002，会话" << audit << true;
    }

    void theRunsGiveUpOnAHeldRow()
    {
        QFETCH(QString, before);
        QFETCH(QString, hold);
        QFETCH(QString, action);
        QFETCH(QString, answer);
        QFETCH(QString, behind);
        QFETCH(bool, rights);
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        if (!before.isEmpty())
            db->execAsPosting(before);
        if (!rights)
            db->exec(QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002'"));
        const QSqlDatabase h = holding(QStringLiteral("0002"), hold.split(QStringLiteral("; ")));
        QString got;
        std::atomic<bool> done{false};
        std::thread runner([&, name = db->name()] {
            {
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("runner"), name);
                if (c.open()) {
                    TestDatabase::signInOn(c, QStringLiteral("0001"));
                    QSqlQuery(c).exec(QStringLiteral("SET statement_timeout = '20s'"));
                    // what the run keeps of its allowance is its own, whatever the caller set
                    QSqlQuery(c).exec(QStringLiteral("SET kv.run_left = '600000'"));
                    QSqlQuery(c).exec(QStringLiteral("BEGIN"));
                    got = answerOf(c, action);
                    QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("runner"));
            done = true;
        });
        waitForLockWaiter(*db, done);
        // behind the run's lock while it waits: it goes through once the run gave up
        const QSqlDatabase a = admin();
        QSqlQuery(a).exec(QStringLiteral("SET lock_timeout = '15s'"));
        const QString queued = run(a, {QStringLiteral("BEGIN"), behind});
        QSqlQuery(a).exec(QStringLiteral("ROLLBACK"));
        runner.join();
        QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        QVERIFY2(got.contains(answer), qPrintable(got));
        QCOMPARE(queued, QString());
    }

    // The sign-in's settlement waits for no row: it charges what it can lock at once, names the
    // rest in the run's log and leaves the day open; the next sign-in, after the holder let go,
    // charges the rest and closes the day. Held: the contract (a clerk's row lock), an inbound
    // batch (a clerk's un-posting under way).
    void theSettlementWaitsForNoRow()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Schema);
        seedColdStore(*db);
        head(*db, QStringLiteral("storeqgdm"), QStringLiteral("Q1"),
             {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("billdate"), daysAgo(3)}});
        line(*db, QStringLiteral("storeqgdd"), QStringLiteral("Q1"), QStringLiteral("Q1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
              {QStringLiteral("unitqty"), 10}, {QStringLiteral("goodsdate"), daysAgo(3)}, {QStringLiteral("jifeisuanfa"), 1},
              {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")}, {QStringLiteral("unitprice"), 1}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("Q1")).code, 2);
        head(*db, QStringLiteral("storeqgdm"), QStringLiteral("Q2"),
             {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("billdate"), daysAgo(3)}});
        line(*db, QStringLiteral("storeqgdd"), QStringLiteral("Q2"), QStringLiteral("Q2-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
              {QStringLiteral("unitqty"), 5}, {QStringLiteral("goodsdate"), daysAgo(3)}, {QStringLiteral("jifeisuanfa"), 1},
              {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")}, {QStringLiteral("unitprice"), 1}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("Q2")).code, 2);
        const QSqlDatabase h = holding(QStringLiteral("0001"), {QStringLiteral("SELECT * FROM STORE_Tally_DEL('Q2', 'storeqgdm')")});
        {
            Other signIn(*db, QStringLiteral("0002"), {QStringLiteral("SET lock_timeout = '20s'"), QStringLiteral("SELECT lengcangjiesuanroot()")});
            QVERIFY(!signIn.waited());
            QCOMPARE(signIn.finish(), QString());
        }
        // Q1 charged (3 days of 10 pieces), Q2 named and left, the day open
        QCOMPARE(num(*db, QStringLiteral("SELECT coalesce(sum(inamount), 0) FROM clientbillflow WHERE runid IS NOT NULL")), 30.0);
        QVERIFY2(feeLog().startsWith(QStringLiteral("部分单据未计费 未计费：入库单(零仓)Q2等1笔正被其他会话使用")), qPrintable(feeLog()));
        QCOMPARE(feeRunThrough(), QStringLiteral("-"));
        QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        {
            Other signIn(*db, QStringLiteral("0002"), {QStringLiteral("SELECT lengcangjiesuanroot()")});
            QCOMPARE(signIn.finish(), QString());
        }
        QCOMPARE(num(*db, QStringLiteral("SELECT coalesce(sum(inamount), 0) FROM clientbillflow WHERE runid IS NOT NULL")), 45.0);
        QCOMPARE(feeRunThrough(), daysAgo(1));
        QVERIFY2(feeLog().endsWith(QStringLiteral("执行成功 计费1笔，金额15.00")), qPrintable(feeLog()));
    }
    // The contract a clerk holds with a row lock of his own, in the demo set, where nothing
    // else is due: the settlement charges nothing, so it gives up whole (no log row, the day
    // open) and answers so, naming the contract and the clerk; with the row free, the next
    // sign-in charges and answers its log line.
    void theSettlementLeavesAHeldContract()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        const QSqlDatabase h = holding(QStringLiteral("0002"), {QStringLiteral("SELECT 1 FROM storebchym FOR KEY SHARE")});
        {
            Other signIn(*db, QStringLiteral("0001"), {QStringLiteral("SET lock_timeout = '20s'"), QStringLiteral("SELECT lengcangjiesuanroot()")});
            QVERIFY(!signIn.waited());
            QCOMPARE(signIn.finish(), QString());
        }
        const QSqlDatabase a = admin();
        const QString gaveUp = answerOf(a, QStringLiteral("SELECT * FROM lengcangjiesuanroot()"));
        QVERIFY2(gaveUp.startsWith(QStringLiteral("0|冷藏计费没有完成：包仓合约BY-2026-12-0001正被操作员演示操作员（0002，会话"))
                     && gaveUp.endsWith(QStringLiteral("）使用，请等其结束后再试")),
                 qPrintable(gaveUp));
        QCOMPARE(feeLog(), QString());
        QCOMPARE(feeRunThrough(), QStringLiteral("-"));
        QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        const QString ran = answerOf(a, QStringLiteral("SELECT * FROM lengcangjiesuanroot()"));
        QVERIFY2(QRegularExpression(QStringLiteral("^1\\|执行成功：计费[0-9]+笔，金额[0-9,]+\\.[0-9]{2}$")).match(ran).hasMatch(), qPrintable(ran));
        QCOMPARE(feeRunThrough(), daysAgo(1));
        QCOMPARE(answerOf(a, QStringLiteral("SELECT * FROM lengcangjiesuanroot()")), QStringLiteral("1|"));
        // the log's remark holds 50 characters: a long bill name gives way, the counts and the
        // amount stay whole
        const QString tail = QStringLiteral("等3笔正被其他会话使用；计费12笔，金额1,002,480.00");
        QCOMPARE(db->scalar(QStringLiteral("SELECT kv_fee_log_text('未计费：' || repeat('包仓合约', 10), ?)"), {tail}).toString(),
                 QStringLiteral("未计费：") + QStringLiteral("包仓合约").repeated(3) + QStringLiteral("包…") + tail);
        QCOMPARE(db->scalar(QStringLiteral("SELECT kv_fee_log_text('未计费：包仓合约BY1', ?)"), {tail}).toString(),
                 QStringLiteral("未计费：包仓合约BY1") + tail);
    }
};

QTEST_MAIN(TestRowLocks)
#include "tst_rowlocks.moc"
