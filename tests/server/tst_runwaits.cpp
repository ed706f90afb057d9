// The server's runs against a clerk who holds what they lock in a staircase: each row in a
// savepoint of its own, nested, given back one at a time. A run's waiting has one allowance
// for the whole run: it gives up within it, names who holds (through savepoints, a posting's
// exception block and a session that waits for another), changes nothing, and puts the
// caller's lock time-out back; the import waits for the table it locks as briefly.
#include "RaceFixture.h"

using namespace kvtest;

namespace {

// A clerk's staircase: on a connection of its own, signed in as the operator, each step (a
// statement that locks what a run needs) in a savepoint of its own, nested, the first step in
// the innermost; the steps are given back one every 1.5 seconds, the first first, until
// finish(), which answers how many steps held something.
class Staircase
{
public:
    Staircase(const QString& database, const QString& userId, const QStringList& steps)
    {
        m_thread = std::thread([this, database, userId, steps] {
            int n = 0;
            {
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("stairs"), database);
                if (c.open()) {
                    TestDatabase::signInOn(c, userId);
                    QSqlQuery q(c);
                    q.exec(QStringLiteral("BEGIN"));
                    for (int i = int(steps.size()) - 1; i >= 0; --i) {
                        q.exec(QStringLiteral("SAVEPOINT s%1").arg(i));
                        if (q.exec(steps.at(i)) && q.size() >= 1)
                            ++n;
                    }
                    m_held = n;
                    for (int i = 0; i < steps.size() && !m_stop; ++i) {
                        for (int w = 0; w < 30 && !m_stop; ++w)
                            QThread::msleep(50);
                        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT s%1").arg(i));
                    }
                    q.exec(QStringLiteral("ROLLBACK"));
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("stairs"));
            m_held = n;
        });
        while (m_held < 0)
            QThread::msleep(10);
    }
    ~Staircase() { finish(); }
    int finish()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_held;
    }

private:
    std::thread m_thread;
    std::atomic<int> m_held{-1};
    std::atomic<bool> m_stop{false};
};
} // namespace

class TestRunWaits : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    QSqlDatabase holding(const QString& who, const QStringList& statements) { return kvtest::holding(*db, who, statements); }
    QSqlDatabase admin() { return kvtest::admin(*db); }

private slots:
    void cleanup() { db.reset(); }

    // A staircase: the clerk holds each row a run locks in a savepoint of its own, nested, and
    // gives one back every 1.5 seconds, in the order the run takes them. The run has one
    // allowance for all its waits: it gives up (its answer names the clerk) and changes nothing,
    // rather than going through after the last step; and the caller's lock time-out is what it
    // was after it, whether the run answered or failed.
    void theRunsGiveUpOnAStaircase_data()
    {
        QTest::addColumn<QString>("before");    // as the owner (with posting's rights), first
        QTest::addColumn<QString>("table");     // the rows the clerk holds: their table,
        QTest::addColumn<QString>("key");       // key column,
        QTest::addColumn<QString>("rows");      // and keys, as the owner, in the order the run takes them
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("action");    // the administrator's run
        QTest::addColumn<QString>("answer");    // the start of its answer or error
        QTest::addColumn<QString>("check");     // as the owner, the same before and after

        const QString audit = QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '系统管理员'");
        const QString booked = audit + QStringLiteral("; SELECT * FROM cw_dengzhang()");
        const QString vouchers = QStringLiteral("SELECT billid FROM cw_pingzhengm ORDER BY ctid");
        const QString vouchersState = QStringLiteral("SELECT string_agg(billid || flagpost || flagcheck, ',' ORDER BY billid) FROM cw_pingzhengm");
        const QString subjects = QStringLiteral("SELECT a.itembm FROM iteminfo a WHERE EXISTS (SELECT 1 FROM cw_pingzhengd d "
                                                "WHERE d.itembm LIKE a.itembm || '%') ORDER BY a.ctid");
        const QString lines = QStringLiteral("SELECT itemno FROM storexsckd ORDER BY ctid");
        const QString costs = QStringLiteral("SELECT string_agg(itemno || ':' || cbamt, ',' ORDER BY itemno) FROM storexsckd");
        QTest::newRow("booking, audited vouchers FOR KEY SHARE")
            << audit << "cw_pingzhengm" << "billid" << vouchers << "KEY SHARE" << "SELECT * FROM cw_dengzhang()" << "凭证登帐没有完成：凭证"
            << vouchersState;
        QTest::newRow("booking, the subjects of their lines")
            << audit << "iteminfo" << "itembm" << subjects << "UPDATE" << "SELECT * FROM cw_dengzhang()" << "凭证登帐没有完成：科目"
            << vouchersState;
        QTest::newRow("un-booking, booked vouchers FOR SHARE")
            << booked << "cw_pingzhengm" << "billid" << vouchers << "SHARE" << "SELECT * FROM cw_dengzhang_del()" << "反登帐没有完成：凭证"
            << vouchersState;
        QTest::newRow("un-booking, the subjects of their lines")
            << booked << "iteminfo" << "itembm" << subjects << "UPDATE" << "SELECT * FROM cw_dengzhang_del()" << "反登帐没有完成：科目"
            << vouchersState;
        QTest::newRow("reopening the books, the subjects of the carry-forward's voucher")
            << booked + QStringLiteral("; SELECT * FROM cw_jiezhuansy(1, 1); SELECT * FROM cw_datatonext()") << "iteminfo" << "itembm"
            << "SELECT a.itembm FROM iteminfo a WHERE a.itembm IN ('6001', '600101', '6602', '660201', '4103') ORDER BY a.ctid"
            << "UPDATE" << "SELECT * FROM cw_datatonextdel(1)" << "反结账没有完成：科目"
            << "SELECT (SELECT count(*) FROM cw_balance) || ' ' || (SELECT optionvalue FROM accoptions WHERE optionname = 'CW_YYYYMM') "
               "|| ' ' || (SELECT count(*) FROM cw_pingzhengm)";
        QTest::newRow("audit, vouchers FOR NO KEY UPDATE")
            << QString() << "cw_pingzhengm" << "billid" << vouchers << "NO KEY UPDATE"
            << "SELECT * FROM cw_pingzheng_shenhe(ARRAY['PZ000001', 'PZ000002', 'PZ000003'])" << "凭证审核没有完成：凭证" << vouchersState;
        QTest::newRow("closing the books, the subjects of the balances")
            << booked << "iteminfo" << "itembm"
            << "SELECT a.itembm FROM iteminfo a JOIN cw_balance b ON b.itembm = a.itembm AND b.yyyymm = kv_finance_period() "
               "ORDER BY a.ctid" << "UPDATE" << "SELECT * FROM cw_datatonext()" << "期末结账没有完成：科目"
            << "SELECT (SELECT count(*) FROM cw_balance) || ' ' || (SELECT optionvalue FROM accoptions WHERE optionname = 'CW_YYYYMM')";
        QTest::newRow("the carry-forward, the profit-and-loss subjects")
            << booked << "iteminfo" << "itembm"
            << "SELECT a.itembm FROM iteminfo a WHERE a.itembm IN ('6001', '600101', '6602', '660201', '4103') ORDER BY a.ctid"
            << "UPDATE" << "SELECT * FROM cw_jiezhuansy(1, 1)" << "结转本期损益没有完成：科目" << vouchersState;
        QTest::newRow("the cost recalculation, sale lines FOR SHARE")
            << "UPDATE storexsckd SET cbamt = 0" << "storexsckd" << "itemno" << lines << "SHARE"
            << "SELECT * FROM store_calculate_aprice(kv_period())" << "重算本期成本没有完成：销售出库单" << costs;
        QTest::newRow("month-end, sale lines FOR NO KEY UPDATE")
            << "UPDATE storexsckd SET cbamt = 0" << "storexsckd" << "itemno" << lines << "NO KEY UPDATE"
            << "SELECT * FROM sm_datatonext(kv_period())" << "月末结帐没有完成：销售出库单"
            << "SELECT (SELECT string_agg(itemno || ':' || cbamt, ',' ORDER BY itemno) FROM storexsckd) || kv_period()";
        QTest::newRow("the fee-run window's run, contracts FOR KEY SHARE")
            << "INSERT INTO storebchym SELECT (jsonb_populate_record(NULL::storebchym, to_jsonb(h) || "
               "'{\"billid\": \"BY2\", \"code\": \"BY-2\", \"clientid\": \"00000002\"}')).* FROM storebchym h"
            << "storebchym" << "billid" << "SELECT billid FROM storebchym ORDER BY ctid" << "KEY SHARE"
            << "SELECT * FROM kv_fee_run_report()" << "冷藏计费没有完成：包仓合约"
            << "SELECT count(*) FROM clientbillflow WHERE runid IS NOT NULL";
    }

    void theRunsGiveUpOnAStaircase()
    {
        QFETCH(QString, before);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, rows);
        QFETCH(QString, strength);
        QFETCH(QString, action);
        QFETCH(QString, answer);
        QFETCH(QString, check);
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        for (const QString& b : before.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            db->execAsPosting(b);
        db->exec(QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002'"));
        const QStringList keys = rowsOf(db->owner(), rows);
        QVERIFY2(keys.size() >= 2, qPrintable(keys.join(QLatin1Char(' '))));
        const QString was = db->scalar(check).toString();

        QStringList steps;
        for (const QString& k : keys)
            steps << QStringLiteral("SELECT 1 FROM %1 WHERE %2 = '%3' FOR %4").arg(table, key, QString(k).replace(QLatin1Char('\''), QStringLiteral("''")), strength);
        Staircase stairs(db->name(), QStringLiteral("0002"), steps);
        const QSqlDatabase a = admin();
        const QString got = run(a, {QStringLiteral("SET statement_timeout = '60s'"), QStringLiteral("SET kv.run_left = '600000'"),
                                    QStringLiteral("BEGIN"),
                                    QStringLiteral("SET LOCAL lock_timeout = '7s'"), QStringLiteral("SAVEPOINT a")});
        const QString answered = answerOf(a, action);
        // an answer is kept (and must have changed nothing), an error undone to the savepoint
        if (!QSqlQuery(a).exec(QStringLiteral("RELEASE SAVEPOINT a")))
            QSqlQuery(a).exec(QStringLiteral("ROLLBACK TO SAVEPOINT a"));
        const QString timeout = answerOf(a, QStringLiteral("SHOW lock_timeout"));
        QSqlQuery(a).exec(QStringLiteral("COMMIT"));
        QCOMPARE(stairs.finish(), int(keys.size()));
        QCOMPARE(got, QString());
        QVERIFY2(answered.contains(answer) && answered.contains(QStringLiteral("演示操作员（0002，会话")), qPrintable(answered));
        QCOMPARE(db->scalar(check).toString(), was);
        QCOMPARE(timeout, QStringLiteral("7s"));
    }

    // The fee-run window's run against un-postings left open, each in a nested savepoint of its
    // own and given back in turn: they hold the batches the run charges. It gives up naming the
    // bill of the batch it waited for, and charges nothing.
    void theFeeRunGivesUpOnAStaircaseOfUnpostings()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Schema);
        seedColdStore(*db);
        QStringList steps;
        for (const QString& b : {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3")}) {
            head(*db, QStringLiteral("storeqgdm"), b,
                 {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("billdate"), daysAgo(3)}});
            line(*db, QStringLiteral("storeqgdd"), b, b + QStringLiteral("-L1"),
                 {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
                  {QStringLiteral("unitqty"), 10}, {QStringLiteral("goodsdate"), daysAgo(3)}, {QStringLiteral("jifeisuanfa"), 1},
                  {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")}, {QStringLiteral("unitprice"), 1}});
            QCOMPARE(post(QStringLiteral("storeqgdm"), b).code, 2);
            steps << QStringLiteral("SELECT * FROM STORE_Tally_DEL('%1', 'storeqgdm')").arg(b);
        }
        const QString charged = QStringLiteral("SELECT count(*) FROM clientbillflow WHERE runid IS NOT NULL");
        QCOMPARE(db->scalar(charged).toInt(), 0);
        Staircase stairs(db->name(), QStringLiteral("0001"), steps);
        const QSqlDatabase a = admin();
        QSqlQuery(a).exec(QStringLiteral("SET statement_timeout = '60s'"));
        const QString got = answerOf(a, QStringLiteral("SELECT * FROM kv_fee_run_report()"));
        QCOMPARE(stairs.finish(), 3);
        QVERIFY2(got.startsWith(QStringLiteral("冷藏计费没有完成：入库单(零仓)Q")) && got.contains(QStringLiteral("（0001，会话")),
                 qPrintable(got));
        QCOMPARE(db->scalar(charged).toInt(), 0);
    }

    // The owner's rebuild, which deletes every bill, against sale bills a clerk holds in a
    // staircase: it gives up within its allowance, names him and deletes nothing.
    void theRebuildGivesUpOnAStaircase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        db->exec(QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002'"));
        QStringList steps;
        for (const QString& b : rowsOf(db->owner(), QStringLiteral("SELECT billid FROM storexsckm ORDER BY ctid")))
            steps << QStringLiteral("SELECT 1 FROM storexsckm WHERE billid = '%1' FOR KEY SHARE").arg(b);
        QCOMPARE(steps.size(), 2);
        const QString bills = QStringLiteral("SELECT (SELECT count(*) FROM storexsckm) + (SELECT count(*) FROM storeqgdm)");
        const int was = db->scalar(bills).toInt();
        Staircase stairs(db->name(), QStringLiteral("0002"), steps);
        const QString got = answerOf(db->owner(), QStringLiteral("SELECT * FROM sys_data_rebuild()"));
        QCOMPARE(stairs.finish(), 2);
        QVERIFY2(got.startsWith(QStringLiteral("系统数据重建没有完成：销售出库单XK-2026-12-000"))
                     && got.contains(QStringLiteral("演示操作员（0002，会话")), qPrintable(got));
        QCOMPARE(db->scalar(bills).toInt(), was);
    }

    // Who holds is named through whatever waits in between: an administrator's un-posting that
    // waits for a bill a clerk holds keeps the stock period lock shared; month-end, which waits
    // for that lock, names the clerk at the root.
    void theRunNamesTheRootHolder()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        db->exec(QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002'"));
        const QSqlDatabase h = holding(QStringLiteral("0002"), {QStringLiteral("SELECT 1 FROM storexsckm WHERE billid = '00000002' FOR SHARE")});
        Other unposting(*db, QStringLiteral("0001"), {QStringLiteral("SET lock_timeout = '20s'"), QStringLiteral("BEGIN"),
                                                      QStringLiteral("SELECT * FROM store_tally_del('00000002', 'storexsckm')")});
        QVERIFY(unposting.waited());
        const QSqlDatabase a = admin();
        const QString got = answerOf(a, QStringLiteral("SELECT returnstring FROM sm_datatonext(kv_period())"));
        QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        unposting.finish();
        QVERIFY2(got.startsWith(QStringLiteral("月末结帐没有完成：操作员演示操作员（0002，会话")), qPrintable(got));
    }

    // The import's table lock waits briefly for a session that holds the table's write lock (a
    // session nobody signed in on may take it), names it, and the client saves queued behind the
    // import meanwhile go on.
    void theImportNamesWhoHoldsItsTable()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        const QSqlDatabase h = holding(QString(), {QStringLiteral("LOCK TABLE client IN ROW EXCLUSIVE MODE")});
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE relation = 'dbo.client'::regclass "
                                           "AND mode = 'RowExclusiveLock' AND granted AND database = (SELECT oid FROM pg_database WHERE datname = current_database())")).toInt(), 1);
        QString got;
        std::atomic<bool> done{false};
        std::thread importer([&, name = db->name()] {
            {
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("importer"), name);
                if (c.open()) {
                    TestDatabase::signInOn(c, QStringLiteral("0001"));
                    QSqlQuery(c).exec(QStringLiteral("SET statement_timeout = '20s'"));
                    QSqlQuery(c).exec(QStringLiteral("BEGIN"));
                    got = answerOf(c, QStringLiteral("SELECT kv_import_lock('client')"));
                    QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("importer"));
            done = true;
        });
        waitForLockWaiter(*db, done);
        const QSqlDatabase clerk = db->open(QStringLiteral("clerk"));
        db->signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
        // the write lock a client save takes, queued behind the import's
        const QString queued = run(clerk, {QStringLiteral("SET lock_timeout = '15s'"), QStringLiteral("BEGIN"),
                                           QStringLiteral("LOCK TABLE client IN ROW EXCLUSIVE MODE")});
        QSqlQuery(clerk).exec(QStringLiteral("ROLLBACK"));
        importer.join();
        QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(queued, QString());
        QVERIFY2(got.startsWith(QStringLiteral("没有导入任何记录：未登录的会话（")) && got.contains(QStringLiteral("正在修改客户资料")),
                 qPrintable(got));
    }

    // The runs put the caller's lock time-out back when they end, whatever way they end.
    void theRunsPutTheLockTimeOutBack_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("the cost recalculation") << "SELECT * FROM store_calculate_aprice(kv_period())";
        QTest::newRow("month-end, refused") << "SELECT * FROM sm_datatonext('190001')";
        QTest::newRow("reopening a month, refused") << "SELECT * FROM sm_datatonextdel(kv_period())";
        QTest::newRow("booking") << "SELECT * FROM cw_dengzhang()";
        QTest::newRow("un-booking") << "SELECT * FROM cw_dengzhang_del()";
        QTest::newRow("closing the books, refused") << "SELECT * FROM cw_datatonext()";
        QTest::newRow("reopening the books, refused") << "SELECT * FROM cw_datatonextdel(0)";
        QTest::newRow("the carry-forward, refused") << "SELECT * FROM cw_jiezhuansy(1, 1)";
        QTest::newRow("audit") << "SELECT * FROM cw_pingzheng_shenhe(ARRAY['PZ000002'])";
        QTest::newRow("the fee-run window's run") << "SELECT * FROM kv_fee_run_report()";
        QTest::newRow("the books' start, refused") << "SELECT * FROM cw_data_start('202612')";
        QTest::newRow("undoing the books' start") << "SELECT * FROM cw_data_start_del()";
        QTest::newRow("the import's lock") << "SELECT kv_import_lock('client')";
    }
    void theRunsPutTheLockTimeOutBack()
    {
        QFETCH(QString, action);
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        const QSqlDatabase a = admin();
        QCOMPARE(run(a, {QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL lock_timeout = '7s'"), action}), QString());
        QCOMPARE(answerOf(a, QStringLiteral("SHOW lock_timeout")), QStringLiteral("7s"));
        QSqlQuery(a).exec(QStringLiteral("ROLLBACK"));
    }

    // The allowance is kept where only the runs write it. A workstation calling the helpers
    // itself keeps nothing and gets no longer wait than the default, asking for ten minutes or
    // with a custom setting primed; the owner's row of an earlier transaction counts for
    // nothing, one of this transaction puts the caller's time-out back.
    void theAllowanceIsTheRunsOwn()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        const QSqlDatabase a = admin();
        QCOMPARE(run(a, {QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL lock_timeout = '10min'"),
                         QStringLiteral("SET LOCAL kv.run_left = '600000'"), QStringLiteral("SET LOCAL kv.run_kept = '1h'"),
                         QStringLiteral("SELECT kv_run_begin(600000)")}),
                 QString());
        QCOMPARE(answerOf(a, QStringLiteral("SHOW lock_timeout")), QStringLiteral("2s"));
        QCOMPARE(run(a, {QStringLiteral("SELECT kv_run_spent(clock_timestamp() - interval '1 second')"), QStringLiteral("SELECT kv_run_end()")}),
                 QString());
        QCOMPARE(answerOf(a, QStringLiteral("SHOW lock_timeout")), QStringLiteral("2s"));
        QVERIFY(!run(a, {QStringLiteral("SELECT * FROM kv_runwait")}).isEmpty());
        QSqlQuery(a).exec(QStringLiteral("ROLLBACK"));

        const QSqlDatabase o = db->owner();
        QCOMPARE(run(o, {QStringLiteral("BEGIN"), QStringLiteral("SELECT kv_run_begin(5)"), QStringLiteral("COMMIT"),
                         QStringLiteral("BEGIN"), QStringLiteral("SELECT kv_run_wait()")}),
                 QString());
        QCOMPARE(answerOf(o, QStringLiteral("SHOW lock_timeout")), QStringLiteral("2s"));
        QCOMPARE(run(o, {QStringLiteral("SET LOCAL lock_timeout = '9s'"), QStringLiteral("SELECT kv_run_begin(300)")}), QString());
        QCOMPARE(answerOf(o, QStringLiteral("SHOW lock_timeout")), QStringLiteral("300ms"));
        QCOMPARE(run(o, {QStringLiteral("SELECT kv_run_end()")}), QString());
        QCOMPARE(answerOf(o, QStringLiteral("SHOW lock_timeout")), QStringLiteral("9s"));
        QSqlQuery(o).exec(QStringLiteral("ROLLBACK"));
    }
};

QTEST_MAIN(TestRunWaits)
#include "tst_runwaits.moc"
