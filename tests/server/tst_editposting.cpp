// Editing and posting exclude each other: two real workstations, one editing a bill's head or
// lines (or a voucher's lines) in a transaction it holds open, the other posting, auditing or
// booking it, in both orders. Whatever the order, a posted bill's lines are what its flows were
// made of and a booked voucher's lines are what the ledger holds.
#include "ServerFixture.h"
#include "finance/ServerTx.h"

#include <future>

using namespace kvtest;

namespace {

// One workstation's part of a race: the server's text of its first refusal (empty when every
// statement passed) and the first row of its last statement that answered one.
struct Part
{
    QString error;
    QString answer;
};

Part runIn(const QSqlDatabase& c, const QStringList& statements)
{
    Part p;
    QSqlQuery q(c);
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            p.error = ServerTx::serverText(q.lastError());
            return p;
        }
        if (q.isSelect() && q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            p.answer = cells.join(QLatin1Char('|'));
        }
    }
    return p;
}

struct Race
{
    Part first, second;
    bool secondWaited = false;
};

// The first workstation runs its statements in a transaction it keeps open; the second starts
// its own transaction on another connection (in a thread, as another workstation) and must come
// to wait for a lock the first holds, which the server tells (pg_blocking_pids; a statement
// time-out ends a wait that never comes). Then the first runs `more` and commits, and the
// second goes on and commits what it may.
Race race(TestDatabase& db, const QStringList& first, const QStringList& second, const QStringList& more = {})
{
    Race r;
    QSqlDatabase a = db.open(QStringLiteral("first"));
    const QString firstPid = rowsOf(a, QStringLiteral("SELECT pg_backend_pid()")).value(0);
    QSqlQuery(a).exec(QStringLiteral("BEGIN"));
    r.first = runIn(a, first);
    if (!r.first.error.isEmpty()) {
        QSqlQuery(a).exec(QStringLiteral("ROLLBACK"));
        return r;
    }
    std::promise<QString> secondPid;
    std::thread other([&] {
        {
            QSqlDatabase b = TestDatabase::addConnection(QStringLiteral("second"), db.name());
            if (b.open()) {
                TestDatabase::signInOn(b);
                QSqlQuery(b).exec(QStringLiteral("SET lock_timeout = '60s'"));   // should the first never let go
                secondPid.set_value(rowsOf(b, QStringLiteral("SELECT pg_backend_pid()")).value(0));
                QSqlQuery(b).exec(QStringLiteral("BEGIN"));
                r.second = runIn(b, second);
                QSqlQuery(b).exec(r.second.error.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
            } else {
                secondPid.set_value(QString());
            }
            b.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("second"));
    });
    const QString waiter = secondPid.get_future().get();
    QSqlQuery watch;
    watch.exec(QStringLiteral("SET statement_timeout = '30s'"));
    r.secondWaited = !waiter.isEmpty()
                     && watch.exec(QStringLiteral("DO $$ BEGIN WHILE NOT %1 = ANY (pg_blocking_pids(%2)) LOOP "
                                                  "PERFORM pg_sleep(0.005); END LOOP; END $$")
                                       .arg(firstPid, waiter));
    watch.exec(QStringLiteral("RESET statement_timeout"));
    const Part after = runIn(a, more);
    if (r.first.error.isEmpty())
        r.first.error = after.error;
    QSqlQuery(a).exec(after.error.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    other.join();
    return r;
}

// A loose-storage inbound bill R1 of client C1: 10 G1 on 01H1 and 4 G2 on 02H2, and a fee line
// of 3 × 2.00; R2, another open bill.
void twoOpenBills(TestDatabase& db)
{
    seedColdStore(db);
    coldIn(db, QStringLiteral("R1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}, {QStringLiteral("02H2"), QStringLiteral("G2"), 4}});
    line(db, QStringLiteral("storeqgds"), QStringLiteral("R1"), QStringLiteral("R1-F1"),
         {{QStringLiteral("zafeidjid"), QStringLiteral("Z1")}, {QStringLiteral("unitprice"), 2}, {QStringLiteral("unitqty"), 3}});
    coldIn(db, QStringLiteral("R2"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 1}});
}

const QString kPostR1 = QStringLiteral("SELECT * FROM store_tally('R1', 'storeqgdm')");
const QString kBook = QStringLiteral("SELECT * FROM cw_dengzhang()");
const QString kAudit = QStringLiteral("SELECT * FROM cw_pingzheng_shenhe('{PZ000002}')");
const QString kUnaudit = QStringLiteral("SELECT * FROM cw_pingzheng_fanshenhe('{PZ000002}')");
const QString kTimes100 = QStringLiteral("UPDATE cw_pingzhengd SET debit = debit * 100, credit = credit * 100 WHERE billid = 'PZ000002'");
} // namespace

class TestEditPosting : public QObject
{
    Q_OBJECT

private slots:
    // An edit held open while the bill is posted (the posting waits, then books the edit), and a
    // posting held open while the bill is edited (the edit waits, then is refused).
    void billEditAndPosting_data()
    {
        QTest::addColumn<bool>("editFirst");
        QTest::addColumn<QStringList>("edit");
        QTest::addColumn<QString>("probe");       // what the edit changes, read back at the end
        QTest::addColumn<QString>("edited");      // its value when the edit went through
        QTest::addColumn<QString>("unedited");    // and when it was refused
        QTest::addColumn<QString>("refusal");     // the edit's refusal after a posting
        const QString changed = QStringLiteral("此单据已经记帐不能修改！");
        const QString lineCount = QStringLiteral("SELECT count(*)::text FROM storeqgdd WHERE billid = 'R1'");
        struct Case
        {
            const char* name;
            QStringList edit;
            QString probe, edited, unedited, refusal;
        };
        const QList<Case> cases{
            {.name = "line update", .edit = {QStringLiteral("UPDATE storeqgdd SET unitqty = 999 WHERE itemno = 'R1-L1'")},
             .probe = QStringLiteral("SELECT unitqty::float8::text FROM storeqgdd WHERE itemno = 'R1-L1'"), .edited = QStringLiteral("999"),
             .unedited = QStringLiteral("10"), .refusal = changed},
            {.name = "line insert",
             .edit = {QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty, goodsdate, danzhong, jijiashuliang, "
                                     "zhongliangdanwei, jifeisuanfa, unitprice) "
                                     "VALUES ('R1', 'R1-L3', '02H1', 'G1', 7, '2024-03-01', 20, '按重量', '公斤', 1, 0.02)")},
             .probe = lineCount, .edited = QStringLiteral("3"), .unedited = QStringLiteral("2"), .refusal = changed},
            {.name = "line delete", .edit = {QStringLiteral("SELECT delete_rows('storeqgdd', ARRAY['itemno'], ARRAY['R1-L2'])")}, .probe = lineCount,
             .edited = QStringLiteral("1"), .unedited = QStringLiteral("2"), .refusal = QStringLiteral("此单据已经记帐不能删除！")},
            {.name = "line moved to another bill", .edit = {QStringLiteral("UPDATE storeqgdd SET billid = 'R2' WHERE itemno = 'R1-L2'")},
             .probe = lineCount, .edited = QStringLiteral("1"), .unedited = QStringLiteral("2"), .refusal = changed},
            {.name = "fee line update", .edit = {QStringLiteral("UPDATE storeqgds SET unitqty = 30 WHERE itemno = 'R1-F1'")},
             .probe = QStringLiteral("SELECT unitqty::float8::text FROM storeqgds WHERE itemno = 'R1-F1'"), .edited = QStringLiteral("30"),
             .unedited = QStringLiteral("3"), .refusal = changed},
            {.name = "head update", .edit = {QStringLiteral("UPDATE storeqgdm SET clientid = 'C2' WHERE billid = 'R1'")},
             .probe = QStringLiteral("SELECT clientid FROM storeqgdm WHERE billid = 'R1'"), .edited = QStringLiteral("C2"),
             .unedited = QStringLiteral("C1"), .refusal = changed},
            {.name = "head and lines, as a save",
             .edit = {QStringLiteral("UPDATE storeqgdm SET clientid = 'C2' WHERE billid = 'R1'"),
                      QStringLiteral("UPDATE storeqgdd SET unitqty = unitqty + 1 WHERE billid = 'R1'")},
             .probe = QStringLiteral("SELECT clientid || sum(d.unitqty)::float8 FROM storeqgdm m JOIN storeqgdd d ON d.billid = m.billid "
                                     "WHERE m.billid = 'R1' GROUP BY clientid"),
             .edited = QStringLiteral("C216"), .unedited = QStringLiteral("C114"), .refusal = changed},
        };
        for (const Case& c : cases) {
            QTest::addRow("%s, edit first", c.name) << true << c.edit << c.probe << c.edited << c.unedited << QString();
            QTest::addRow("%s, posting first", c.name) << false << c.edit << c.probe << c.edited << c.unedited << c.refusal;
        }
    }
    void billEditAndPosting()
    {
        QFETCH(bool, editFirst);
        QFETCH(QStringList, edit);
        QFETCH(QString, probe);
        QFETCH(QString, edited);
        QFETCH(QString, unedited);
        QFETCH(QString, refusal);
        TestDatabase db;
        twoOpenBills(db);

        const Race r = editFirst ? race(db, edit, {kPostR1}) : race(db, {kPostR1}, edit);
        QVERIFY2(r.secondWaited, "the second workstation went on without waiting for the first");
        const Part& edit_ = editFirst ? r.first : r.second;
        const Part& posting = editFirst ? r.second : r.first;
        QCOMPARE(posting.error, QString());
        QCOMPARE(posting.answer, QStringLiteral("本次记帐成功|2"));
        QCOMPARE(edit_.error, refusal);
        QCOMPARE(db.scalar(probe).toString(), editFirst ? edited : unedited);

        // the posted bill is what its flows were made of
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqgdm WHERE billid = 'R1'")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(f.itemno || ':' || f.inqty::float8 || ':' || f.clientid, ',' ORDER BY f.itemno) "
                                          "FROM detailbillflow f WHERE f.billid = 'R1'")).toString(),
                 db.scalar(QStringLiteral("SELECT string_agg(d.itemno || ':' || d.unitqty::float8 || ':' || m.clientid, ',' ORDER BY d.itemno) "
                                          "FROM storeqgdd d JOIN storeqgdm m ON m.billid = d.billid WHERE d.billid = 'R1'")).toString());
        QCOMPARE(num(db, QStringLiteral("SELECT sum(inamount) FROM clientbillflow WHERE billid = 'R1'")),
                 num(db, QStringLiteral("SELECT sum(kv_money(unitqty * unitprice)) FROM storeqgds WHERE billid = 'R1'")));
    }

    // A workstation that writes lines and then the head of a bill while a posting waits for it
    // raises its own share lock on the head: it goes on, and the posting then books the lot.
    void headWrittenAfterLinesWhilePostingWaits()
    {
        TestDatabase db;
        twoOpenBills(db);
        const Race r = race(db, {QStringLiteral("UPDATE storeqgdd SET unitqty = 12 WHERE itemno = 'R1-L1'")}, {kPostR1},
                            {QStringLiteral("UPDATE storeqgdm SET clientid = 'C2' WHERE billid = 'R1'")});
        QVERIFY(r.secondWaited);
        QCOMPARE(r.first.error, QString());
        QCOMPARE(r.second.answer, QStringLiteral("本次记帐成功|2"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(itemno || ':' || inqty::float8 || ':' || clientid, ',' ORDER BY itemno) "
                                          "FROM detailbillflow WHERE billid = 'R1'")).toString(),
                 QStringLiteral("R1-L1:12:C2,R1-L2:4:C2"));
    }

    // The demo's PZ000002 (31800 either side, unaudited) edited ×100 while it is audited or
    // booked, in both orders; in the end every booked voucher's lines are what the ledger holds.
    void voucherEditAndAuditOrBooking_data()
    {
        QTest::addColumn<bool>("editFirst");
        QTest::addColumn<bool>("auditedBefore");
        QTest::addColumn<QStringList>("edit");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("debits");   // the voucher's debits at the end
        const QString audited = QStringLiteral("此凭证已经审核，不能修改！");
        QTest::newRow("lines vs audit, edit first") << true << false << QStringList{kTimes100} << kAudit << QString() << QStringLiteral("3180000");
        QTest::newRow("lines vs audit, audit first") << false << false << QStringList{kTimes100} << kAudit << audited << QStringLiteral("31800");
        // a save writes the head first: its row lock, then the books' lock of the lines
        const QStringList save{QStringLiteral("UPDATE cw_pingzhengm SET memo = '改' WHERE billid = 'PZ000002'"), kTimes100};
        QTest::newRow("head and lines vs audit, edit first") << true << false << save << kAudit << QString() << QStringLiteral("3180000");
        QTest::newRow("head and lines vs audit, audit first") << false << false << save << kAudit << audited << QStringLiteral("31800");
        // to change an audited voucher's lines the clerk un-audits, edits and audits again
        const QStringList reaudit{kUnaudit, kTimes100, kAudit};
        QTest::newRow("lines vs booking, edit first") << true << true << reaudit << kBook << QString() << QStringLiteral("3180000");
        QTest::newRow("lines vs booking, booking first") << false << true << reaudit << kBook << audited << QStringLiteral("31800");
    }
    void voucherEditAndAuditOrBooking()
    {
        QFETCH(bool, editFirst);
        QFETCH(bool, auditedBefore);
        QFETCH(QStringList, edit);
        QFETCH(QString, action);
        QFETCH(QString, refusal);
        QFETCH(QString, debits);
        TestDatabase db(TestDatabase::Demo);
        if (auditedBefore)
            db.exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员' WHERE billid = 'PZ000002'"));

        const Race r = editFirst ? race(db, edit, {action}) : race(db, {action}, edit);
        QVERIFY2(r.secondWaited, "the second workstation went on without waiting for the first");
        QCOMPARE((editFirst ? r.second : r.first).error, QString());
        QCOMPARE((editFirst ? r.first : r.second).error, refusal);
        QCOMPARE(db.scalar(QStringLiteral("SELECT sum(debit)::float8::text FROM cw_pingzhengd WHERE billid = 'PZ000002'")).toString(), debits);

        // booked now if it was not yet; the ledger holds exactly the booked vouchers' lines
        QVERIFY(callProc(QStringLiteral("cw_dengzhang")).ok);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM cw_pingzhengm WHERE billid = 'PZ000002'")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(b.itembm || ':' || b.debit::float8 || ':' || b.credit::float8, ',' ORDER BY b.itembm) "
                                          "FROM cw_balance b JOIN iteminfo i ON i.itembm = b.itembm "
                                          "WHERE i.detailflag = 1 AND b.yyyymm = kv_finance_period() AND (b.debit <> 0 OR b.credit <> 0)"))
                     .toString(),
                 db.scalar(QStringLiteral("SELECT string_agg(itembm || ':' || d::float8 || ':' || c::float8, ',' ORDER BY itembm) "
                                          "FROM (SELECT l.itembm, sum(l.debit) AS d, sum(l.credit) AS c FROM cw_pingzhengd l "
                                          "JOIN cw_pingzhengm m ON m.billid = l.billid "
                                          "WHERE m.flagpost = 1 AND m.yyyymm = kv_finance_period() GROUP BY l.itembm) x"))
                     .toString());
    }

    // What locks a head and then reads its lines works only with a fresh snapshot per statement.
    void lockThenReadNeedsReadCommitted_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("demo");
        QTest::newRow("posting") << kPostR1 << false;
        QTest::newRow("un-posting") << QStringLiteral("SELECT * FROM store_tally_del('R1', 'storeqgdm')") << false;
        QTest::newRow("audit") << kAudit << true;
        QTest::newRow("un-audit") << kUnaudit << true;
        QTest::newRow("booking") << kBook << true;
        QTest::newRow("stopping an order") << QStringLiteral("SELECT stop_order('storexsddm', '00000001')") << true;
    }
    void lockThenReadNeedsReadCommitted()
    {
        QFETCH(QString, call);
        QFETCH(bool, demo);
        TestDatabase db(demo ? TestDatabase::Demo : TestDatabase::Schema);
        if (!demo)
            twoOpenBills(db);
        QSqlDatabase ws = db.open(QStringLiteral("ws"));
        // (refused at the entry's rights check, or by the function's own check before it locks)
        const QString outcome = ServerTx::runTx(ws, {QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"), call});
        QVERIFY2(outcome == QStringLiteral("记帐、审核与登帐只能在读已提交（read committed）的事务中进行")
                     || outcome == QStringLiteral("只能在读已提交（read committed）的事务中修改数据"),
                 qPrintable(outcome));
    }
};

QTEST_MAIN(TestEditPosting)
#include "tst_editposting.moc"
