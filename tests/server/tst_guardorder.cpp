// What a guard reads must still hold when the writer commits, whatever order two transactions
// commit in and whatever isolation level a session picks. On a fresh copy of the demo account
// set a clerk (operator 0002, on a workstation connection of his own) races the administrator
// (0001) or the owner: lines written without their head, writes in an old snapshot, and writes
// kept open while the state they relied on changes.
#include "RaceFixture.h"

#include <functional>

using namespace kvtest;

namespace {
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
const QString kPosted = QStringLiteral("此单据已经记帐不能修改！");
const QString kAudited = QStringLiteral("此凭证已经审核，不能修改！");
const QString kReadCommitted = QStringLiteral("只能在读已提交（read committed）的事务中修改数据");

// The refusal of a line whose head is not there.
QString noHead(const QString& billid)
{
    return QStringLiteral("23503 单据%1的明细没有所属的单据，不能保存").arg(billid);
}

// The SQLSTATE and first line of the server's error, empty when the statements went through.
QString refusal(const QSqlDatabase& conn, const QStringList& statements)
{
    QSqlQuery q(conn);
    for (const QString& s : statements)
        if (!q.exec(s))
            return q.lastError().nativeErrorCode() + QLatin1Char(' ')
                   + q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("ERROR:  "));
    return {};
}

void rollback(const QSqlDatabase& conn)
{
    QSqlQuery(conn).exec(QStringLiteral("ROLLBACK"));
}

struct LinesTable
{
    QString master, lines;
};
} // namespace

class TestGuardOrder : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    QSqlDatabase clerk, admin;
    int serial = 0;

    QString fresh(const QString& stem) { return QStringLiteral("%1%2").arg(stem).arg(++serial, 4, 10, QLatin1Char('0')); }

    // Every lines and fee-lines table with its head: the bill kinds, the statements and templates.
    QList<LinesTable> linesTables() const
    {
        QList<LinesTable> out;
        const QStringList rows = rowsOf(db->owner(), QStringLiteral(
            "SELECT mastertable || '|' || t FROM billkind k, LATERAL unnest(ARRAY[k.linestable, k.feestable]) t WHERE t IS NOT NULL "
            "UNION SELECT tmplmaster || '|' || tmpllines FROM kv_statement_kind "
            "UNION SELECT stmtmaster || '|' || stmtlines FROM kv_statement_kind ORDER BY 1"));
        for (const QString& r : rows)
            out << LinesTable{.master = r.section(QLatin1Char('|'), 0, 0), .lines = r.section(QLatin1Char('|'), 1, 1)};
        return out;
    }
    QString headSql(const QString& master, const QString& billid)
    {
        if (master == QStringLiteral("cw_pingzhengm"))
            return QStringLiteral("INSERT INTO cw_pingzhengm (billid, code, yyyymm, billdate, credno, credcode) "
                                  "VALUES ('%1', '%1', " KV_BOOKS ", " KV_BOOKS_DAY(1) ", %2, %2)").arg(billid).arg(500 + serial);
        return QStringLiteral("INSERT INTO %1 (billid, code, yyyymm, billdate) VALUES ('%2', '%2', " KV_STOCK ", " KV_STOCK_DAY(1) ")").arg(master, billid);
    }
    static QString lineSql(const QString& lines, const QString& billid, const QString& itemno)
    {
        if (lines == QStringLiteral("cw_pingzhengd"))
            return QStringLiteral("INSERT INTO cw_pingzhengd (billid, itemno, itembm, debit) VALUES ('%1', '%2', '1001', 0)").arg(billid, itemno);
        return QStringLiteral("INSERT INTO %1 (billid, itemno) VALUES ('%2', '%3')").arg(lines, billid, itemno);
    }
    int lineCount(const QString& lines, const QString& billid) const
    {
        return db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE billid = ?").arg(lines), {billid}).toInt();
    }
    // Withdraws (0) or grants (1) the clerk's catalogue rows of an action on every target.
    void clerkRight(const QString& action, int access) const
    {
        db->exec(QStringLiteral("UPDATE security SET canaccess = ? WHERE userid = '0002' "
                                "AND function_id IN (SELECT function_id FROM kv_rightmap WHERE action = ?)"),
                 {access, action});
    }

private slots:
    // Each case on a fresh copy of the demo set.
    void init()
    {
        clerk = admin = QSqlDatabase();
        db.reset();
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        clerk = db->open(QStringLiteral("clerk"));
        db->signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
        admin = db->open(QStringLiteral("admin"));
    }
    void cleanupTestCase()
    {
        clerk = admin = QSqlDatabase();
        db.reset();
    }

    // Lines of every kind (bills, fee lines, vouchers, statements and their templates), by a
    // clerk with 新增 and without 修改: a line goes in only under a head its own statement sees,
    // and is refused at once otherwise, whatever another session is doing with that head; there
    // is nothing left to decide at commit. A head that is there is another's bill unless the
    // clerk's transaction made it, and takes nothing once posted (a voucher: audited). A head's
    // key change and its delete carry on to its lines.
    void linesNeedTheirHeadWhenWritten()
    {
        clerkRight(QStringLiteral("edit"), 0);
        for (const LinesTable& t : linesTables()) {
            const QByteArray where = t.lines.toUtf8();
            const bool voucher = t.master == QStringLiteral("cw_pingzhengm");
            // no head at all
            QString id = fresh(QStringLiteral("GA"));
            QCOMPARE(refusal(clerk, {QStringLiteral("BEGIN"), lineSql(t.lines, id, id + QStringLiteral("-9"))}), noHead(id));
            rollback(clerk);
            // a head another session has written and not committed: refused at once, not
            // waited for; committed, it is another's bill
            id = fresh(QStringLiteral("GB"));
            QCOMPARE(run(admin, {QStringLiteral("BEGIN"), headSql(t.master, id)}), QString());
            QCOMPARE(refusal(clerk, {QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL lock_timeout = '30s'"),
                                     lineSql(t.lines, id, id + QStringLiteral("-9"))}),
                     noHead(id));
            rollback(clerk);
            QCOMPARE(run(admin, {QStringLiteral("COMMIT")}), QString());
            QVERIFY2(run(clerk, {QStringLiteral("BEGIN"), lineSql(t.lines, id, id + QStringLiteral("-9"))}).contains(kNoRight), where);
            rollback(clerk);
            // posted (audited)
            db->execAsPosting(voucher ? QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1 WHERE billid = '%1'").arg(id)
                                      : QStringLiteral("UPDATE %1 SET flagpost = 1 WHERE billid = '%2'").arg(t.master, id));
            QVERIFY2(run(clerk, {QStringLiteral("BEGIN"), lineSql(t.lines, id, id + QStringLiteral("-9"))}).contains(voucher ? kAudited : kPosted),
                     where);
            rollback(clerk);
            QCOMPARE(lineCount(t.lines, id), 0);
            // the clerk's own new bill, head first; a line of it moved onto no head is refused
            id = fresh(QStringLiteral("GC"));
            const QString none = fresh(QStringLiteral("GD"));
            QCOMPARE(refusal(clerk, {QStringLiteral("BEGIN"), headSql(t.master, id), lineSql(t.lines, id, id + QStringLiteral("-1")),
                                     QStringLiteral("UPDATE %1 SET billid = '%2' WHERE itemno = '%3-1'").arg(t.lines, none, id)}),
                     noHead(none));
            rollback(clerk);
            QCOMPARE(run(clerk, {QStringLiteral("BEGIN"), headSql(t.master, id), lineSql(t.lines, id, id + QStringLiteral("-1")),
                                 QStringLiteral("COMMIT")}),
                     QString());
            QCOMPARE(lineCount(t.lines, id), 1);
            // the head's key changed, then the head deleted
            const QString moved = fresh(QStringLiteral("GE"));
            QCOMPARE(run(admin, {QStringLiteral("UPDATE %1 SET billid = '%2' WHERE billid = '%3'").arg(t.master, moved, id)}), QString());
            QCOMPARE(lineCount(t.lines, id), 0);
            QCOMPARE(lineCount(t.lines, moved), 1);
            QCOMPARE(run(admin, {QStringLiteral("SELECT delete_rows('%1', ARRAY['billid'], ARRAY['%2'])").arg(t.master, moved)}), QString());
            QCOMPARE(lineCount(t.lines, moved), 0);
        }
    }

    // The filed probe: a clerk with 新增 and without 修改 forges the head check's note for the
    // next bill and writes a line of 999 pieces for it, keeping his transaction open; another
    // operator then saves the bill with a line of 10 and posts it. There is no note to forge,
    // no deferral that lets the line wait for its head, and the posted bill books its own 10.
    void aPostedBillKeepsTheLinesItBooked_data()
    {
        QTest::addColumn<QStringList>("before");   // the clerk's, before the line
        QTest::addColumn<QString>("refused");     // the SQLSTATE of the first of them, empty: goes through
        QTest::newRow("a forged note") << QStringList{QStringLiteral("SELECT kv_headless_note('storeqgdd', 'storeqgdd', 'GP1', true)")}
                                       << QStringLiteral("42883");
        QTest::newRow("every constraint deferred") << QStringList{QStringLiteral("SET CONSTRAINTS ALL DEFERRED")} << QString();
        QTest::newRow("the line under his own new bill, moved")
            << QStringList{QStringLiteral("INSERT INTO storeqgdm (billid, code, yyyymm, billdate) VALUES ('GP2', 'GP2', " KV_STOCK ", " KV_STOCK_DAY(1) ")"),
                           QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty) "
                                          "VALUES ('GP2', 'GP1-9', '0100000001', '00000001', 999)")}
            << QString();
    }
    void aPostedBillKeepsTheLinesItBooked()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, refused);
        clerkRight(QStringLiteral("edit"), 0);
        QCOMPARE(refusal(clerk, QStringList{QStringLiteral("BEGIN")} + before).section(QLatin1Char(' '), 0, 0), refused);
        rollback(clerk);
        const QString line = before.last().contains(QStringLiteral("'GP2'"))
                                 ? QStringLiteral("UPDATE storeqgdd SET billid = 'GP1' WHERE itemno = 'GP1-9'")
                                 : QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty) "
                                                  "VALUES ('GP1', 'GP1-9', '0100000001', '00000001', 999)");
        QCOMPARE(refusal(clerk, QStringList{QStringLiteral("BEGIN")} + (refused.isEmpty() ? before : QStringList()) + QStringList{line}),
                 noHead(QStringLiteral("GP1")));
        QCOMPARE(run(admin, {QStringLiteral("INSERT INTO storeqgdm (billid, code, clientid, yyyymm, billdate) "
                                            "VALUES ('GP1', 'GP1', '00000001', " KV_STOCK ", " KV_STOCK_DAY(1) ")"),
                             QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty) "
                                            "VALUES ('GP1', 'GP1-1', '0100000001', '00000001', 10)")}),
                 QString());
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("GP1"), admin).code, 2);
        rollback(clerk);
        QCOMPARE(num(*db, QStringLiteral("SELECT sum(unitqty) FROM storeqgdd WHERE billid = 'GP1'")), 10.0);
        QCOMPARE(num(*db, QStringLiteral("SELECT sum(inqty) FROM detailbillflow WHERE billid = 'GP1'")), 10.0);
    }

    // The note naming a table of the server's (the stock flow of a posted bill) with its check
    // set to run at once made the owner lock that table's rows for the clerk's transaction. The
    // clerk names no table to the server: the administrator's un-posting does not wait for him.
    void aClerkLocksNoRowsOfTheServer()
    {
        QCOMPARE(run(admin, {QStringLiteral("INSERT INTO storeqgdm (billid, code, clientid, yyyymm, billdate) "
                                            "VALUES ('GL1', 'GL1', '00000001', " KV_STOCK ", " KV_STOCK_DAY(1) ")"),
                             QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty) "
                                            "VALUES ('GL1', 'GL1-1', '0100000001', '00000001', 10)")}),
                 QString());
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("GL1"), admin).code, 2);
        run(clerk, {QStringLiteral("BEGIN"), QStringLiteral("SELECT kv_headless_note('detailbillflow', 'detailbillflow', 'GL1', true)"),
                    QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE")});
        Other later(*db, QStringLiteral("0001"),
                    {QStringLiteral("BEGIN"), QStringLiteral("SELECT * FROM store_tally_del('GL1', 'storeqgdm')"), QStringLiteral("COMMIT")});
        const bool waited = later.waited();
        rollback(clerk);
        QCOMPARE(later.finish(), QString());
        QVERIFY(!waited);
        QCOMPARE(db->scalar(QStringLiteral("SELECT flagpost FROM storeqgdm WHERE billid = 'GL1'")).toInt(), 0);
    }

    // Two balanced lines of 50,000.00 for the next voucher, which its auditor then saves with
    // lines of 10 and audits: refused as they are written, and the audited voucher holds 10.
    void anAuditedVoucherTakesNoLateLines()
    {
        QCOMPARE(refusal(clerk, {QStringLiteral("BEGIN"),
                                 QStringLiteral("INSERT INTO cw_pingzhengd (billid, itemno, itembm, debit, credit) VALUES "
                                                "('GV1', 'GV1-8', '660201', 50000, 0), ('GV1', 'GV1-9', '1001', 0, 50000)")}),
                 noHead(QStringLiteral("GV1")));
        QCOMPARE(run(admin, {QStringLiteral("INSERT INTO cw_pingzhengm (billid, code, yyyymm, billdate, credno, credcode) "
                                            "VALUES ('GV1', 'GV1', " KV_BOOKS ", " KV_BOOKS_DAY(2) ", 701, 701)"),
                             QStringLiteral("INSERT INTO cw_pingzhengd (billid, itemno, itembm, debit, credit) VALUES "
                                            "('GV1', 'GV1-1', '660201', 10, 0), ('GV1', 'GV1-2', '1001', 0, 10)"),
                             QStringLiteral("SELECT * FROM cw_pingzheng_shenhe(ARRAY['GV1'])")}),
                 QString());
        rollback(clerk);
        QCOMPARE(num(*db, QStringLiteral("SELECT sum(debit) FROM cw_pingzhengd WHERE billid = 'GV1'")), 10.0);
    }

    // Lines moved from one voucher to another: three balanced vouchers would become 0/100,
    // 150/150 and 100/0. Refused at commit, though the voucher the lines move to balances.
    void movedVoucherLinesBalanceBothVouchers()
    {
        int n = 900;
        for (const QString& v : {QStringLiteral("GM1"), QStringLiteral("GM2"), QStringLiteral("GM3")}) {
            ++n;
            db->exec(QStringLiteral("INSERT INTO cw_pingzhengm (billid, code, yyyymm, billdate, credno, credcode) "
                                    "VALUES (?, ?, " KV_BOOKS ", " KV_BOOKS_DAY(4) ", ?, ?)"),
                     {v, v, n, n});
            const int amount = v == QStringLiteral("GM2") ? 50 : 100;
            db->exec(QStringLiteral("INSERT INTO cw_pingzhengd (billid, itemno, itembm, debit, credit) VALUES "
                                    "(?, ? || '-D', '660201', ?, 0), (?, ? || '-C', '1001', 0, ?)"),
                     {v, v, amount, v, v, amount});
        }
        QVERIFY(run(clerk, {QStringLiteral("BEGIN"),
                            QStringLiteral("UPDATE cw_pingzhengd SET billid = 'GM2' WHERE itemno IN ('GM1-C', 'GM3-D')"),
                            QStringLiteral("COMMIT")})
                    .contains(QStringLiteral("借方与贷方金额不等，不能保存！")));
        QCOMPARE(rowsOf(db->owner(), QStringLiteral("SELECT billid || ':' || sum(debit)::int || '/' || sum(credit)::int FROM cw_pingzhengd "
                                                    "WHERE billid LIKE 'GM%' GROUP BY billid ORDER BY 1")),
                 (QStringList{QStringLiteral("GM1:100/100"), QStringLiteral("GM2:50/50"), QStringLiteral("GM3:100/100")}));
    }

    // No workstation writes in a transaction of another isolation level: every table (the
    // statement guard fires even for a statement that touches no row) and every run.
    void writesOnlyAtReadCommitted_data()
    {
        QTest::addColumn<QString>("isolation");
        QTest::newRow("repeatable read") << QStringLiteral("REPEATABLE READ");
        QTest::newRow("serializable") << QStringLiteral("SERIALIZABLE");
    }
    void writesOnlyAtReadCommitted()
    {
        QFETCH(QString, isolation);
        const QStringList tables = rowsOf(db->owner(), QStringLiteral(
            "SELECT c.relname || '|' || a.attname FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = 1 "
            "WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind = 'r' AND NOT c.relispartition "
            "AND has_column_privilege('kv_workstation', c.oid, a.attnum, 'UPDATE') ORDER BY 1"));
        QVERIFY(tables.size() > 100);
        const QStringList deletable = rowsOf(db->owner(), QStringLiteral("SELECT relname FROM kv_rowdelete"));
        for (const QString& t : tables) {
            const QString table = t.section(QLatin1Char('|'), 0, 0), column = t.section(QLatin1Char('|'), 1, 1);
            QStringList writes{QStringLiteral("UPDATE %1 SET %2 = %2 WHERE false").arg(table, column)};
            if (deletable.contains(table))
                writes << QStringLiteral("SELECT delete_rows('%1', ARRAY['%2'], ARRAY[NULL])").arg(table, column);
            for (const QString& sql : std::as_const(writes)) {
                QCOMPARE(run(clerk, {QStringLiteral("BEGIN ISOLATION LEVEL %1").arg(isolation), sql}), kReadCommitted);
                QSqlQuery(clerk).exec(QStringLiteral("ROLLBACK"));
                // (at read committed it meets the table's other guards only, the administrator's say)
                QVERIFY2(run(clerk, {QStringLiteral("BEGIN"), sql}) != kReadCommitted, qPrintable(sql));
                QSqlQuery(clerk).exec(QStringLiteral("ROLLBACK"));
            }
        }
        // the runs write too: month-end in an old snapshot
        QCOMPARE(run(admin, {QStringLiteral("BEGIN ISOLATION LEVEL %1").arg(isolation), QStringLiteral("SELECT count(*) FROM storebalance"),
                             QStringLiteral("SELECT * FROM sm_datatonext(" KV_STOCK ")")}),
                 kReadCommitted);
    }

    // The probes of an old snapshot: rights withdrawn and a period closed after the clerk's
    // transaction began.
    void anOldSnapshotWritesNothing()
    {
        QCOMPARE(run(clerk, {QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"), QStringLiteral("SELECT count(*) FROM client")}), QString());
        clerkRight(QStringLiteral("new"), 0);
        QCOMPARE(run(clerk, {QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('GX1', 'GX1', '甲')")}), kReadCommitted);
        QSqlQuery(clerk).exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM client WHERE clientid = 'GX1'")).toInt(), 0);
    }

    // At READ COMMITTED, what a guard read is held until the writer commits, in both orders:
    // the writer first (the change waits for it and then decides on what it committed) and the
    // change first (the writer waits and then decides on the changed state).
    void theStateAGuardReadHoldsUntilCommit_data()
    {
        QTest::addColumn<QString>("setup");           // as the owner, before
        QTest::addColumn<QStringList>("write");       // the clerk's
        QTest::addColumn<QStringList>("change");      // the administrator's
        QTest::addColumn<bool>("writerFirst");
        QTest::addColumn<QString>("refused");         // the later one's refusal, empty: it goes through
        QTest::addColumn<QString>("check");           // read back afterwards: must be 1
        const QStringList voucherOn1121{
            QStringLiteral("INSERT INTO cw_pingzhengm (billid, code, yyyymm, billdate, credno, credcode) "
                           "VALUES ('GS1', 'GS1', " KV_BOOKS ", " KV_BOOKS_DAY(3) ", 801, 801)"),
            QStringLiteral("INSERT INTO cw_pingzhengd (billid, itemno, itembm, debit, credit) VALUES "
                           "('GS1', 'GS1-1', '1121', 300, 0), ('GS1', 'GS1-2', '1001', 0, 300)")};
        const QString detailCarriesLines = QStringLiteral(
            "SELECT count(*) FROM iteminfo i WHERE itembm = '1121' AND (detailflag = 1 OR NOT EXISTS "
            "(SELECT 1 FROM cw_pingzhengd d WHERE d.itembm = '1121'))");
        const QStringList classChange{QStringLiteral("UPDATE iteminfo SET zl = 5, jhd = -1 WHERE itembm = '1121'")};
        const QStringList child{QStringLiteral("INSERT INTO iteminfo (itembm, itemmc, zl) VALUES ('112101', '票据甲', 1)")};
        const QStringList openings{QStringLiteral("UPDATE cw_initbala SET balance = balance + 5000 WHERE itembm = '1001'"),
                                   QStringLiteral("UPDATE cw_initbala SET balance = balance + 5000 WHERE itembm = '4001'")};
        const QStringList booksStart{QStringLiteral("SELECT * FROM cw_data_start(" KV_BOOKS ", " KV_BOOKS_DAY(1) ")")};
        const QString ledgerOpening = QStringLiteral("SELECT count(*) FROM cw_balance b JOIN cw_initbala i ON i.itembm = b.itembm "
                                                     "WHERE b.itembm = '1001' AND b.opening = i.balance");
        const QStringList clientOpening{QStringLiteral("UPDATE client SET beginamount = beginamount + 9999 WHERE clientid = '00000001'")};
        const QStringList stockStart{QStringLiteral("SELECT * FROM sm_data_start(" KV_STOCK ", " KV_STOCK_DAY(1) ")")};
        const QStringList newClient{QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('GR1', 'GR1', '乙')")};
        const QStringList withdraw{QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002' "
                                                  "AND function_id IN (SELECT function_id FROM kv_rightmap WHERE target = 'client')")};
        const QString withdrawn = QStringLiteral("SELECT (count(*) > 0)::int FROM security WHERE userid = '0002' AND canaccess = 0");
        QTest::newRow("voucher line, then the subject's class")
            << QString() << voucherOn1121 << classChange << true
            << QStringLiteral("科目“1121 应收票据”已有凭证、期初数据或余额，不能修改其类别") << detailCarriesLines;
        QTest::newRow("the subject's class, then a voucher line") << QString() << voucherOn1121 << classChange << false << QString()
                                                                  << detailCarriesLines;
        QTest::newRow("voucher line, then a sub-subject")
            << QString() << voucherOn1121 << child << true << QStringLiteral("科目已使用不能增加下级科目。") << detailCarriesLines;
        QTest::newRow("a sub-subject, then a voucher line")
            << QString() << voucherOn1121 << child << false << QStringLiteral("必须是明细科目: 1121") << detailCarriesLines;
        QTest::newRow("openings, then the books' start")
            << QStringLiteral("SELECT * FROM cw_data_start_del()") << openings << booksStart << true << QString() << ledgerOpening;
        QTest::newRow("the books' start, then openings")
            << QStringLiteral("SELECT * FROM cw_data_start_del()") << openings << booksStart << false
            << QStringLiteral("财务帐套已经启用，期初数据不能修改") << ledgerOpening;
        QTest::newRow("a client's opening, then the stock's start")
            << QStringLiteral("UPDATE accinfo SET status = 0") << clientOpening << stockStart << true << QString()
            << QStringLiteral("SELECT count(*) FROM client WHERE clientid = '00000001' AND beginamount = 9999");
        QTest::newRow("the stock's start, then a client's opening")
            << QStringLiteral("UPDATE accinfo SET status = 0") << clientOpening << stockStart << false
            << QStringLiteral("帐套已经启用，不能修改应收帐款期初")
            << QStringLiteral("SELECT count(*) FROM accinfo WHERE status = 1");
        QTest::newRow("a write, then the rights withdrawn") << QString() << newClient << withdraw << true << QString() << withdrawn;
        QTest::newRow("the rights withdrawn, then a write") << QString() << newClient << withdraw << false << kNoRight << withdrawn;
        // a delete through the server's function asks the same right, held the same way
        const QString spareClient = QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('GD1', 'GD1', '丙')");
        const QStringList deleteClient{QStringLiteral("SELECT delete_rows('client', ARRAY['clientid'], ARRAY['GD1'])")};
        QTest::newRow("a delete, then the rights withdrawn") << spareClient << deleteClient << withdraw << true << QString() << withdrawn;
        QTest::newRow("the rights withdrawn, then a delete") << spareClient << deleteClient << withdraw << false << kNoRight << withdrawn;
    }
    void theStateAGuardReadHoldsUntilCommit()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, write);
        QFETCH(QStringList, change);
        QFETCH(bool, writerFirst);
        QFETCH(QString, refused);
        QFETCH(QString, check);
        if (!setup.isEmpty())
            db->exec(setup);
        const QSqlDatabase first = writerFirst ? clerk : admin;
        QCOMPARE(run(first, QStringList{QStringLiteral("BEGIN")} + (writerFirst ? write : change)), QString());
        Other later(*db, writerFirst ? QStringLiteral("0001") : QStringLiteral("0002"),
                    QStringList{QStringLiteral("BEGIN")} + (writerFirst ? change : write) + QStringList{QStringLiteral("COMMIT")});
        QVERIFY(later.waited());
        QCOMPARE(run(first, {QStringLiteral("COMMIT")}), QString());
        const QString outcome = later.finish();
        if (refused.isEmpty())
            QCOMPARE(outcome, QString());
        else
            QVERIFY2(outcome.contains(refused), qPrintable(outcome));
        QCOMPARE(db->scalar(check).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGuardOrder)
#include "tst_guardorder.moc"
