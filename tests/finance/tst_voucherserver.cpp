// What the server keeps true of vouchers whoever writes them: a voucher balances, an audited one
// stays as it is, voucher numbers stay unique per word and period also when two workstations
// number and save at once; and what it answers about subjects and openings.
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "support/TestDatabase.h"
#include "ServerTx.h"
#include "support/WaitFor.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <thread>

using namespace ServerTx;

namespace {
QString head(const QString& billid, int credNo, int credCode, int credType = 1)
{
    return QStringLiteral("INSERT INTO cw_pingzhengm (billid, yyyymm, billdate, credtypeid, credno, credcode) "
                          "VALUES ('%1', kv_finance_period(), (SELECT first_day FROM kv_period_days(kv_finance_period())), %4, %2, %3)")
        .arg(billid).arg(credNo).arg(credCode).arg(credType);
}

QString line(const QString& billid, const QString& itemno, const QString& subject, const QString& debit, const QString& credit)
{
    return QStringLiteral("INSERT INTO cw_pingzhengd (itemno, billid, brief, itembm, debit, credit) VALUES ('%1', '%2', '测试', '%3', %4, %5)")
        .arg(itemno, billid, subject, debit, credit);
}
} // namespace

class TestVoucherServer : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

private slots:
    void init() { db = std::make_unique<TestDatabase>(TestDatabase::Demo); }
    void cleanup() { db.reset(); }

    // Every route that would leave a voucher out of balance is refused at commit; the balanced
    // ones are stored. The demo's voucher PZ000002 debits 31800 to 100201 and credits 30000 to
    // 600101 and 1800 to 22210102; PZ000003 is 8600 either side.
    void balanceKept_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("refusal");
        const QString unbalanced = QStringLiteral("借方与贷方金额不等，不能保存！");
        QTest::newRow("new voucher, one side only") << QStringList{head("T1", 10, 10), line("T1", "T1A", "1001", "100", "0")} << unbalanced;
        QTest::newRow("new voucher off by a cent")
            << QStringList{head("T1", 10, 10), line("T1", "T1A", "1001", "100.01", "0"), line("T1", "T1B", "100201", "0", "100")} << unbalanced;
        QTest::newRow("new voucher balanced")
            << QStringList{head("T1", 10, 10), line("T1", "T1A", "1001", "100.01", "0"), line("T1", "T1B", "100201", "0", "100.01")} << QString();
        QTest::newRow("lines first, head after")
            << QStringList{line("T1", "T1A", "1001", "5", "0"), line("T1", "T1B", "100201", "0", "5"), head("T1", 10, 10)}
            << QStringLiteral("单据T1的明细没有所属的单据，不能保存");
        QTest::newRow("amount of a stored line changed")
            << QStringList{QStringLiteral("UPDATE cw_pingzhengd SET credit = 1799.99 WHERE itemno = 'PZD00005'")} << unbalanced;
        QTest::newRow("stored line removed")
            << QStringList{QStringLiteral("SELECT delete_rows('cw_pingzhengd', ARRAY['itemno'], ARRAY['PZD00005'])")} << unbalanced;
        QTest::newRow("line moved to another voucher")
            << QStringList{QStringLiteral("UPDATE cw_pingzhengd SET billid = 'PZ000003' WHERE itemno = 'PZD00005'")} << unbalanced;
        QTest::newRow("both sides changed together")
            << QStringList{QStringLiteral("UPDATE cw_pingzhengd SET debit = 9000 WHERE itemno = 'PZD00006'"),
                           QStringLiteral("UPDATE cw_pingzhengd SET credit = 9000 WHERE itemno = 'PZD00007'")} << QString();
        QTest::newRow("whole voucher deleted")
            << QStringList{QStringLiteral("SELECT delete_rows('cw_pingzhengm', ARRAY['billid'], ARRAY['PZ000003'])")} << QString();
        QTest::newRow("a line with both sides") << QStringList{head("T1", 10, 10), line("T1", "T1A", "1001", "5", "5")}
                                                << QStringLiteral("一条分录只能有借方或贷方金额");
        QTest::newRow("a line on a parent subject")
            << QStringList{head("T1", 10, 10), line("T1", "T1A", "1002", "5", "0"), line("T1", "T1B", "1001", "0", "5")}
            << QStringLiteral("必须是明细科目");
    }
    void balanceKept()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, refusal);
        // a second workstation writing plain SQL
        const QString error = runTx(db->open(QStringLiteral("ws")), statements);
        if (refusal.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error));
        else
            QVERIFY2(error.contains(refusal), qPrintable(error));
        // whatever happened, every stored voucher balances
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cw_pingzhengm m WHERE (SELECT coalesce(sum(debit - credit), 0) "
                                           "FROM cw_pingzhengd d WHERE d.billid = m.billid) <> 0")).toInt(), 0);
    }

    // An audited voucher keeps its head and lines; un-audit is the one change, and not after
    // it was posted to the ledger.
    void auditedVoucherStays_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("line amount") << QStringLiteral("UPDATE cw_pingzhengd SET debit = 2000, credit = 0 WHERE itemno = 'PZD00001'")
                                     << QStringLiteral("此凭证已经审核，不能修改！");
        QTest::newRow("new line") << line("PZ000001", "X1", "1001", "0", "0") << QStringLiteral("此凭证已经审核，不能修改！");
        QTest::newRow("head date") << QStringLiteral("UPDATE cw_pingzhengm SET billdate = billdate + 1 WHERE billid = 'PZ000001'")
                                   << QStringLiteral("此凭证已经审核，不能修改！");
        QTest::newRow("delete") << QStringLiteral("SELECT delete_rows('cw_pingzhengm', ARRAY['billid'], ARRAY['PZ000001'])")
                                << QStringLiteral("此凭证已经审核，不能删除！");
        // the audit state moves only through the audit and un-audit functions
        QTest::newRow("auditor renamed") << QStringLiteral("UPDATE cw_pingzhengm SET billcheck = '张会计' WHERE billid = 'PZ000001'")
                                         << QStringLiteral("凭证的审核与审核人只能由审核与反审核改变");
        QTest::newRow("un-audit written") << QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 0, billcheck = NULL WHERE billid = 'PZ000001'")
                                          << QStringLiteral("凭证的审核与审核人只能由审核与反审核改变");
        QTest::newRow("un-audit by the server") << QStringLiteral("SELECT * FROM cw_pingzheng_fanshenhe('{PZ000001}')") << QString();
    }
    void auditedVoucherStays()
    {
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        const QString error = runTx(db->open(QStringLiteral("ws")), {statement});
        if (refusal.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error));
        else
            QCOMPARE(error, refusal);
    }

    void postedVoucherIsNotUnaudited()
    {
        db->execAsPosting(QStringLiteral("UPDATE cw_pingzhengm SET flagpost = 1 WHERE billid = 'PZ000001'"));
        QCOMPARE(runTx(db->open(QStringLiteral("ws")), {QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 0 WHERE billid = 'PZ000001'")}),
                 QStringLiteral("此凭证已经登帐，不能反审核"));
    }

    // A voucher's date lies in its period, whoever writes it; the refusal names the period.
    void voucherDateInPeriod_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal");
        const QString insert = QStringLiteral("INSERT INTO cw_pingzhengm (billid, yyyymm, billdate, credtypeid, credno, credcode) "
                                              "VALUES ('T1', %1, %2, 1, 10, 10)");
        const QString first = QStringLiteral("(SELECT first_day FROM kv_period_days(kv_finance_period()))");
        const QString last = QStringLiteral("(SELECT last_day FROM kv_period_days(kv_finance_period()))");
        QTest::newRow("first day") << insert.arg(QStringLiteral("kv_finance_period()"), first) << QString();
        QTest::newRow("last day") << insert.arg(QStringLiteral("kv_finance_period()"), last) << QString();
        QTest::newRow("a later period, years before")
            << insert.arg(QStringLiteral("'202704'"), QStringLiteral("'2025-06-30'"))
            << QStringLiteral("凭证日期2025-06-30不在会计期间202704内，请输入2027-04-01至2027-04-30之间的日期");
        QTest::newRow("a day after its period")
            << insert.arg(QStringLiteral("'202704'"), QStringLiteral("'2027-05-01'"))
            << QStringLiteral("凭证日期2027-05-01不在会计期间202704内，请输入2027-04-01至2027-04-30之间的日期");
        QTest::newRow("no date") << insert.arg(QStringLiteral("'202704'"), QStringLiteral("NULL"))
                                 << QStringLiteral("凭证日期（空）不在会计期间202704内，请输入2027-04-01至2027-04-30之间的日期");
        QTest::newRow("no period") << insert.arg(QStringLiteral("'2027-4'"), QStringLiteral("'2027-04-01'"))
                                   << QStringLiteral("凭证的会计期间“2027-4”无效");
        QTest::newRow("stored voucher moved out of its month")
            << QStringLiteral("UPDATE cw_pingzhengm SET billdate = billdate - 31 WHERE billid = 'PZ000003'")
            << QStringLiteral("不在会计期间");
        QTest::newRow("stored voucher given another period")
            << QStringLiteral("UPDATE cw_pingzhengm SET yyyymm = '209901' WHERE billid = 'PZ000003'")
            << QStringLiteral("不在会计期间209901内");
        QTest::newRow("stored voucher, date within") << QStringLiteral("UPDATE cw_pingzhengm SET billdate = "
                                                                        "(SELECT last_day FROM kv_period_days(yyyymm)) WHERE billid = 'PZ000003'")
                                                      << QString();
    }
    void voucherDateInPeriod()
    {
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        const QString before = db->scalar(QStringLiteral("SELECT billdate || yyyymm FROM cw_pingzhengm WHERE billid = 'PZ000003'")).toString();
        // a head alone would not balance at commit: the date is checked as the row is written
        const QString error = runTx(db->open(QStringLiteral("ws")), {statement, QStringLiteral("SELECT delete_rows('cw_pingzhengm', ARRAY['billid'], ARRAY['T1'])")});
        if (refusal.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            return;
        }
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(db->scalar(QStringLiteral("SELECT billdate || yyyymm FROM cw_pingzhengm WHERE billid = 'PZ000003'")).toString(), before);
    }

    // Batch review over a mixed list: the open period's unaudited vouchers are audited under the
    // session's operator, one audited before keeps its auditor and is not counted; booked ones
    // and those of a closed month are skipped and counted; unknown keys are ignored.
    void batchReview()
    {
        auto call = [](const QString& proc, const QVariantList& args = {}) {
            const ProcResult r = callProc(proc, args);
            if (!r.ok)
                qWarning() << r.error;
            return r;
        };
        // the demo's month booked and closed; the next one open
        db->exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员'"));
        QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        QCOMPARE(call(QStringLiteral("cw_datatonext")).toInt(QStringLiteral("issuccess")), 1);
        QSqlDatabase ws = db->open(QStringLiteral("ws"));
        auto voucher = [&](const QString& id, int no) {
            QCOMPARE(runTx(ws, {head(id, no, no), line(id, id + QStringLiteral("A"), QStringLiteral("1001"), QStringLiteral("5"), QStringLiteral("0")),
                                line(id, id + QStringLiteral("B"), QStringLiteral("100201"), QStringLiteral("0"), QStringLiteral("5"))}),
                     QString());
        };
        voucher(QStringLiteral("V1"), 1);
        voucher(QStringLiteral("V2"), 2);
        db->exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员' WHERE billid = 'V2'"));
        QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);   // V2 booked
        voucher(QStringLiteral("V3"), 3);
        voucher(QStringLiteral("V4"), 4);
        db->exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员' WHERE billid = 'V4'"));

        const ProcResult r = call(QStringLiteral("cw_pingzheng_shenhe"),
                                  {QStringLiteral("{PZ000001,PZ000002,V1,V2,V3,V4,NOPE}")});
        QVERIFY(r.ok);
        QCOMPARE(QStringLiteral("%1/%2/%3/%4").arg(r.toInt(QStringLiteral("audited"))).arg(r.toInt(QStringLiteral("booked")))
                     .arg(r.toInt(QStringLiteral("closed"))).arg(r.toInt(QStringLiteral("refused"))),
                 QStringLiteral("2/1/2/0"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(billid || ':' || flagcheck || ':' || billcheck || ':' || flagpost, ',' ORDER BY billid) "
                                           "FROM cw_pingzhengm")).toString(),
                 QStringLiteral("PZ000001:1:审核员:1,PZ000002:1:审核员:1,PZ000003:1:审核员:1,"
                                "V1:1:系统管理员:0,V2:1:审核员:1,V3:1:系统管理员:0,V4:1:审核员:0"));
        // nobody logged in on the session: nothing is audited
        db->signIn(QStringLiteral("ws"), QString());
        QSqlQuery q(ws);
        QVERIFY(!q.exec(QStringLiteral("SELECT * FROM cw_pingzheng_shenhe('{V1}')")));
        QVERIFY(q.lastError().databaseText().contains(QStringLiteral("尚未登录")));
    }

    // A number another voucher of the period holds is refused, with either route; so is one far
    // past the next (the demo's period holds vouchers 1 to 3 of word 1).
    void numberRefused_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("same sequence number") << head("T1", 2, 4) << QStringLiteral("凭证序号已经存在");
        QTest::newRow("same number and word") << head("T1", 4, 3) << QStringLiteral("凭证号已经存在");
        QTest::newRow("same number, other word") << head("T1", 4, 1, 2) << QString();
        QTest::newRow("renumbered onto another") << QStringLiteral("UPDATE cw_pingzhengm SET credcode = 2 WHERE billid = 'PZ000003'")
                                                 << QStringLiteral("凭证号已经存在");
        QTest::newRow("no number") << head("T1", 0, 0) << QStringLiteral("凭证号与凭证序号必须大于0");
        QTest::newRow("10,000 past the next") << head("T1", 10004, 10004) << QString();
        QTest::newRow("sequence number further") << head("T1", 10005, 4) << QStringLiteral("为了凭证序号连续，最大凭证序号应为:4");
        QTest::newRow("number further") << head("T1", 4, 10005) << QStringLiteral("为了凭证号连续，最大凭证号应为:4");
        QTest::newRow("another word's first number further") << head("T1", 4, 10002, 2) << QStringLiteral("为了凭证号连续，最大凭证号应为:1");
        QTest::newRow("renumbered further") << QStringLiteral("UPDATE cw_pingzhengm SET credno = 20000 WHERE billid = 'PZ000002'")
                                            << QStringLiteral("为了凭证序号连续，最大凭证序号应为:4");
    }
    void numberRefused()
    {
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        const QString error = runTx(db->open(QStringLiteral("ws")), {statement});
        QCOMPARE(error, refusal);
    }

    // A workstation that writes the largest numbers there are stops nobody's numbering: refused,
    // and the next draw and save go on from where the period is.
    void aStoredNumberStopsNoNumbering()
    {
        QSqlDatabase clerk = db->open(QStringLiteral("ws"));
        for (const QString& sql : {head("X", 4, 4).replace(QStringLiteral(", 4, 4)"), QStringLiteral(", 9223372036854775807, 4)")),
                                   head("X", 4, 4).replace(QStringLiteral(", 4, 4)"), QStringLiteral(", 4, 9223372036854775807)"))})
            QVERIFY(runTx(clerk, {sql}).startsWith(QStringLiteral("为了凭证")));
        const ProcResult r = callProc(QStringLiteral("GET_Cred_Code_NO"), {1}, clerk);
        QCOMPARE(QStringLiteral("%1/%2").arg(r.text(QStringLiteral("credno")), r.text(QStringLiteral("credcode"))), QStringLiteral("4/4"));
        QVERIFY(runTx(clerk, {head("A", 4, 4), line("A", "A1", "1001", "10", "0"), line("A", "A2", "100201", "0", "10")}).isEmpty());
    }

    // Two workstations saving the same new number at once: the second waits for the first and
    // is then refused; the first keeps it.
    void concurrentSaveOfOneNumber()
    {
        QSqlDatabase first = db->open(QStringLiteral("ws1"));
        QSqlQuery(first).exec(QStringLiteral("BEGIN"));
        QVERIFY(QSqlQuery(first).exec(head("A", 4, 4)));
        QVERIFY(QSqlQuery(first).exec(line("A", "A1", "1001", "10", "0")));
        QVERIFY(QSqlQuery(first).exec(line("A", "A2", "100201", "0", "10")));
        QString second;
        std::atomic<bool> done{false};
        std::thread other([&] {
            {
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("ws2"), db->name());
                if (c.open()) {
                    TestDatabase::signInOn(c);
                    second = runTx(c, {head("B", 4, 4), line("B", "B1", "1001", "10", "0"), line("B", "B2", "100201", "0", "10")});
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("ws2"));
            done = true;
        });
        kvtest::waitForLockWaiter(*db, done);
        QVERIFY(QSqlQuery(first).exec(QStringLiteral("COMMIT")));
        other.join();
        QCOMPARE(second, QStringLiteral("凭证序号已经存在"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(billid, ',') FROM cw_pingzhengm WHERE credno = 4")).toString(), QStringLiteral("A"));
    }

    // Two workstations drawing numbers at once get different ones; one asking again keeps its
    // own; a number comes free again when its workstation is gone.
    void concurrentNumbering()
    {
        QSqlDatabase ws1 = db->open(QStringLiteral("ws1"));
        QSqlDatabase ws2 = db->open(QStringLiteral("ws2"));
        auto draw = [](const QSqlDatabase& c) {
            const ProcResult r = callProc(QStringLiteral("GET_Cred_Code_NO"), {1}, c);
            return QStringLiteral("%1/%2").arg(r.text(QStringLiteral("credno")), r.text(QStringLiteral("credcode")));
        };
        // the demo's period holds vouchers 1 to 3; a workstation that drew 4 and left frees it
        QString pid;
        std::thread gone([&] {
            {
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("gone"), db->name());
                if (c.open()) {
                    TestDatabase::signInOn(c);
                    QCOMPARE(draw(c), QStringLiteral("4/4"));
                    QSqlQuery q(QStringLiteral("SELECT pg_backend_pid()"), c);
                    pid = q.next() ? q.value(0).toString() : QString();
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("gone"));
        });
        gone.join();
        // the server ends the session once it notices its workstation gone
        while (db->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"), {pid}).toInt() > 0)
            QThread::msleep(20);
        QCOMPARE(draw(ws1), QStringLiteral("4/4"));
        QCOMPARE(draw(ws2), QStringLiteral("5/5"));
        QCOMPARE(draw(ws1), QStringLiteral("4/4"));
        // another word numbers on its own
        QCOMPARE(callProc(QStringLiteral("GET_Cred_Code_NO"), {2}, ws2).text(QStringLiteral("credcode")), QStringLiteral("1"));
        // ws1 saves 4; its next voucher gets 6
        QVERIFY(runTx(ws1, {head("A", 4, 4), line("A", "A1", "1001", "10", "0"), line("A", "A2", "100201", "0", "10")}).isEmpty());
        QCOMPARE(draw(ws1), QStringLiteral("6/6"));
    }

    // Subjects: the next code part and the level length follow the level lengths (4, 2, 2, …).
    void subjectCodes_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("nextCode");
        QTest::addColumn<int>("length");
        QTest::newRow("first level") << QStringLiteral("0000") << QStringLiteral("6902") << 4;
        QTest::newRow("below a detail subject") << QStringLiteral("1001") << QStringLiteral("01") << 2;
        QTest::newRow("below one with children") << QStringLiteral("1002") << QStringLiteral("03") << 2;
        QTest::newRow("third level") << QStringLiteral("222101") << QStringLiteral("04") << 2;
    }
    void subjectCodes()
    {
        QFETCH(QString, parent);
        QFETCH(QString, nextCode);
        QFETCH(int, length);
        QCOMPARE(callProc(QStringLiteral("GET_ItemInfo_ItemBM"), {parent}).text(QStringLiteral("bill_no_selfd")), nextCode);
        QCOMPARE(callProc(QStringLiteral("CW_GET_Next_Item_len"), {parent}).toInt(QStringLiteral("nextitembmlen")), length);
    }

    // A new subject below a detail subject makes the parent a summary subject with its full
    // name passed down; a code that does not fit the levels or lacks its parent is refused.
    void subjectTree()
    {
        db->exec(QStringLiteral("INSERT INTO iteminfo (itembm, itemmc, zl, jhd) VALUES ('112301', '上海海鲜批发', 1, 1)"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT detailflag || ' ' || kmjc FROM iteminfo WHERE itembm = '1123'")).toString(), QStringLiteral("0 1"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT fullname || ' ' || kmjc || ' ' || detailflag || ' ' || prevno FROM iteminfo WHERE itembm = '112301'")).toString(),
                 QStringLiteral("预付账款-上海海鲜批发 2 1 1123"));
        db->exec(QStringLiteral("UPDATE iteminfo SET itemmc = '预付帐款' WHERE itembm = '1123'"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT fullname FROM iteminfo WHERE itembm = '112301'")).toString(), QStringLiteral("预付帐款-上海海鲜批发"));
        for (const char* bad : {"INSERT INTO iteminfo (itembm, itemmc, zl) VALUES ('11230', 'x', 1)",
                                "INSERT INTO iteminfo (itembm, itemmc, zl) VALUES ('998801', 'x', 1)"})
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, db->exec(QString::fromUtf8(bad)));
        db->exec(QStringLiteral("DELETE FROM iteminfo WHERE itembm = '112301'"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT detailflag FROM iteminfo WHERE itembm = '1123'")).toInt(), 1);
    }

    // Openings: a parent's amounts are its children's, and the trial checks all three pairs.
    void openingsTrial()
    {
        db.reset();
        TestDatabase fresh;   // books not started
        fresh.exec(QStringLiteral("SELECT initialcw_initbala()"));
        auto set = [&](const char* code, const char* balance, const char* debit, const char* credit) {
            fresh.exec(QStringLiteral("UPDATE cw_initbala SET balance = ?, debit = ?, credit = ? WHERE itembm = ?"),
                       {QString::fromLatin1(balance), QString::fromLatin1(debit), QString::fromLatin1(credit), QString::fromLatin1(code)});
        };
        auto flag = [&] { return fresh.scalar(QStringLiteral("SELECT pinghengflag FROM get_cw_initbala_pingheng()")).toInt(); };
        set("100201", "500", "200", "50");
        set("100202", "100", "0", "0");
        QCOMPARE(fresh.scalar(QStringLiteral("SELECT balance || '/' || debit || '/' || credit FROM cw_initbala WHERE itembm = '1002'")).toString(),
                 QStringLiteral("600.00/200.00/50.00"));
        QCOMPARE(fresh.scalar(QStringLiteral("SELECT rawdebit FROM cw_updatecw_initbalatotal() WHERE itembm = '100201'")).toString(),
                 QStringLiteral("350.00"));
        QCOMPARE(flag(), 0);
        set("4001", "600", "0", "0");   // balances, but the year's debits and credits differ
        QCOMPARE(fresh.scalar(QStringLiteral("SELECT balance_jie || '/' || balance_dai || '/' || debit_leiji || '/' || credit_leiji "
                                             "FROM get_cw_initbala_pingheng()")).toString(),
                 QStringLiteral("600.00/600.00/200.00/50.00"));
        QCOMPARE(flag(), 0);
        set("4001", "600", "0", "150");   // and so do the year-opening balances: 450 either side
        QCOMPARE(flag(), 1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, set("1002", "1", "0", "0"));
        // started once; then the openings stay
        QCOMPARE(callProc(QStringLiteral("CW_Data_START"), {QStringLiteral("202401"), QDateTime(QDate(2024, 1, 1), QTime())}).toInt(QStringLiteral("issuccess")), 1);
        QCOMPARE(callProc(QStringLiteral("CW_Data_START"), {QStringLiteral("202402"), QDateTime(QDate(2024, 2, 1), QTime())}).text(QStringLiteral("returnstring")),
                 QStringLiteral("财务帐套已经启用"));
        QCOMPARE(fresh.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'CW_YYYYMM'")).toString(), QStringLiteral("202401"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, set("100201", "1", "0", "0"));
    }
};

QTEST_GUILESS_MAIN(TestVoucherServer)
#include "tst_voucherserver.moc"
