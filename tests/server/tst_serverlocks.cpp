// The server's locks are its own: a workstation takes one only with the action that needs it,
// of that action's kind and no stronger, and never without a sign-in or the action's right. On
// a fresh copy of the demo account set one workstation holds what it could take in an open
// transaction while another operator works on a connection of his own; that one must not wait.
#include "RaceFixture.h"

using namespace kvtest;

namespace {
// A voucher head of the finance period, as the voucher window saves it (the balance is checked
// at commit; every transaction here ends with a rollback).
const QString kVoucherSave = QStringLiteral(
    "INSERT INTO cw_pingzhengm (billid, code, yyyymm, credtypeid, credno, credcode, billdate) "
    "VALUES ('LK1', 'LK1', kv_finance_period(), 1, 901, 901, '2026-12-01')");
const QString kVoucherLine = QStringLiteral(
    "INSERT INTO cw_pingzhengd (billid, itemno, itembm, debit) VALUES ('PZ000002', 'LK-1', '1001', 0)");
const QString kBooking = QStringLiteral("SELECT * FROM cw_dengzhang()");
const QString kNumberDraw = QStringLiteral("SELECT * FROM get_cred_code_no(1)");
const QString kRecalc = QStringLiteral("SELECT * FROM store_calculate_aprice('202612')");
const QString kSettlement = QStringLiteral("SELECT lengcangjiesuanroot()");
} // namespace

class TestServerLocks : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    // A workstation connection signed in as the operator ("" nobody; "0002-" the clerk with
    // every right withdrawn).
    QSqlDatabase holder(const QString& who) const
    {
        QSqlDatabase c = db->open(QStringLiteral("holder"));
        if (who == QStringLiteral("0002-"))
            db->exec(QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002'"));
        db->signIn(QStringLiteral("holder"), who.left(4));
        return c;
    }
    static int pidOf(const QSqlDatabase& c) { return rowsOf(c, QStringLiteral("SELECT pg_backend_pid()")).value(0).toInt(); }
    // The advisory locks a backend holds: class, object, form (2: the two-key form) and mode.
    QStringList advisoryLocks(int pid) const
    {
        return rowsOf(db->owner(), QStringLiteral("SELECT classid || ' ' || objid || ' ' || objsubid || ' ' || mode FROM pg_locks "
                                                  "WHERE locktype = 'advisory' AND pid = ? AND granted ORDER BY 1"),
                      {pid});
    }

private slots:
    void init() { db = std::make_unique<TestDatabase>(TestDatabase::Demo); }
    void cleanup() { db.reset(); }

    // What one workstation can take in its open transaction (a call, a helper, a table lock; an
    // error leaves the transaction open with whatever it took) keeps nobody else waiting.
    void whatAWorkstationHoldsKeepsNobodyWaiting_data()
    {
        QTest::addColumn<QString>("who");        // the holder: "" nobody signed in, "0002-" a clerk without rights
        QTest::addColumn<QString>("hold");       // run in the holder's open transaction
        QTest::addColumn<QStringList>("other");  // the administrator's, on his own connection

        const QStringList save{kVoucherSave}, book{kBooking}, draw{kNumberDraw}, recalc{kRecalc};
        // the helpers a guard uses, called directly
        QTest::newRow("the books' lock alone") << "" << "SELECT kv_books_lock(false)" << save;
        QTest::newRow("the books' lock shared") << "" << "SELECT kv_books_lock(true)" << book;
        QTest::newRow("the period's voucher numbers") << "" << "SELECT kv_voucher_number_lock(kv_finance_period())" << draw;
        QTest::newRow("a tree's serial lock") << "" << "SELECT kv_serial_lock('area')"
                                              << QStringList{QStringLiteral("UPDATE area SET prevno = '0002' WHERE lcode = '0003'")};
        QTest::newRow("the stock period's lock") << "" << "SELECT kv_period_lock()" << recalc;
        // the owner's functions, refused: nothing taken before the refusal
        QTest::newRow("posting, nobody signed in") << "" << "SELECT * FROM STORE_Tally('00000001', 'storeqgdm')" << recalc;
        QTest::newRow("un-posting, nobody signed in") << "" << "SELECT * FROM STORE_Tally_DEL('00000001', 'storeqgdm')" << recalc;
        QTest::newRow("posting without the right") << "0002-" << "SELECT * FROM STORE_Tally('00000001', 'storeqgdm')" << recalc;
        QTest::newRow("a number draw, nobody signed in") << "" << kNumberDraw << draw;
        QTest::newRow("a number draw without the right") << "0002-" << kNumberDraw << draw;
        QTest::newRow("closing the books, nobody signed in") << "" << "SELECT * FROM cw_datatonext()" << save;
        QTest::newRow("un-booking, nobody signed in") << "" << "SELECT * FROM cw_dengzhang_del()" << save;
        QTest::newRow("booking without the right") << "0002-" << kBooking << save;
        QTest::newRow("the carry-forward without the right") << "0002-" << "SELECT * FROM cw_jiezhuansy(1, 1)" << save;
        QTest::newRow("a material list without the right") << "0002-" << "SELECT * FROM creat_qgd('00000001')"
                                                           << QStringList{QStringLiteral("SELECT 1 FROM storezchym WHERE billid = '00000001' FOR UPDATE")};
        // the settlement of a sign-in, under way: another sign-in leaves the days to it
        QTest::newRow("a sign-in's settlement") << "0002-" << kSettlement << QStringList{kSettlement};
        // the tables every write, posting or sign-in reads
        QTest::newRow("the operators locked") << "" << "LOCK TABLE users IN ACCESS EXCLUSIVE MODE" << save;
        QTest::newRow("the rights locked") << "" << "LOCK TABLE security IN ACCESS EXCLUSIVE MODE" << save;
        QTest::newRow("the settings locked") << "" << "LOCK TABLE accinfo IN ACCESS EXCLUSIVE MODE" << book;
        QTest::newRow("the options locked") << "" << "LOCK TABLE accoptions IN ACCESS EXCLUSIVE MODE" << draw;
        QTest::newRow("the options kept from writers") << "" << "LOCK TABLE accoptions IN SHARE MODE"
                                                       << QStringList{QStringLiteral("UPDATE accoptions SET optionvalue = '1' WHERE optionname = 'BILLNOFLAG'")};
        QTest::newRow("the rights catalogue locked") << "" << "LOCK TABLE functionm IN ACCESS EXCLUSIVE MODE"
                                                     << QStringList{QStringLiteral("SELECT count(*) FROM functionm")};
        QTest::newRow("the voucher words locked") << "" << "LOCK TABLE credtype IN ACCESS EXCLUSIVE MODE" << save;
        // the code and bill tables the windows write
        QTest::newRow("the goods locked") << "" << "LOCK TABLE goods IN ACCESS EXCLUSIVE MODE"
                                          << QStringList{QStringLiteral("SELECT count(*) FROM goods")};
        QTest::newRow("the goods kept from writers") << "" << "LOCK TABLE goods IN SHARE MODE"
                                                     << QStringList{QStringLiteral("UPDATE goods SET name = name WHERE false")};
        QTest::newRow("a bill kind's heads locked") << "0002-" << "LOCK TABLE storeqgdm IN EXCLUSIVE MODE"
                                                    << QStringList{QStringLiteral("UPDATE storeqgdm SET code = code WHERE false")};
        QTest::newRow("the column settings locked") << "" << "LOCK TABLE setcol IN ACCESS EXCLUSIVE MODE"
                                                    << QStringList{QStringLiteral("SELECT count(*) FROM setcol")};
        // their rows, which a column's update right would let a role lock
        QTest::newRow("the operators' rows") << "" << "SELECT 1 FROM users FOR UPDATE" << save;
        QTest::newRow("the operators' rows, by a clerk") << "0002-" << "SELECT 1 FROM users FOR UPDATE" << save;
        QTest::newRow("the settings row") << "" << "SELECT 1 FROM accinfo FOR UPDATE"
                                          << QStringList{QStringLiteral("UPDATE accinfo SET danweiname = danweiname WHERE guid = '0001'")};
        QTest::newRow("the settings row, shared") << "0002-" << "SELECT 1 FROM accinfo FOR SHARE"
                                                  << QStringList{QStringLiteral("UPDATE accinfo SET danweiname = danweiname WHERE guid = '0001'")};
        QTest::newRow("the rights' rows") << "" << "SELECT 1 FROM security FOR NO KEY UPDATE"
                                          << QStringList{QStringLiteral("UPDATE security SET canaccess = 1 WHERE userid = '0002'")};
        QTest::newRow("the options' rows") << "" << "SELECT 1 FROM accoptions FOR UPDATE"
                                           << QStringList{QStringLiteral("UPDATE accoptions SET optionvalue = '1' WHERE optionname = 'BILLNOFLAG'")};
        // the tables under a view, locked with the view owner's rights
        QTest::newRow("the money flows through a view") << "" << "LOCK TABLE kv_partyflow IN ACCESS EXCLUSIVE MODE"
                                                        << QStringList{QStringLiteral("SELECT count(*) FROM clientbillflow")};
        QTest::newRow("a bill table through a view") << "" << "LOCK TABLE viewbill IN EXCLUSIVE MODE"
                                                     << QStringList{QStringLiteral("UPDATE storecshm SET code = code")};
        // the one mode an insert takes keeps out none of the server's work on them
        QTest::newRow("the operators, as an insert holds them") << "" << "LOCK TABLE users IN ROW EXCLUSIVE MODE"
                                                                << QStringList{QStringLiteral("UPDATE security SET canaccess = 0 WHERE userid = '0002'"),
                                                                               kVoucherSave, kRecalc};
    }
    void whatAWorkstationHoldsKeepsNobodyWaiting()
    {
        QFETCH(QString, who);
        QFETCH(QString, hold);
        QFETCH(QStringList, other);
        const QSqlDatabase h = holder(who);
        QSqlQuery q(h);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        q.exec(hold);   // refused or not, its transaction stays open
        QStringList statements{QStringLiteral("BEGIN")};
        statements << other;
        Other admin(*db, QStringLiteral("0001"), statements);
        const bool waited = admin.waited();
        QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(admin.finish(), QString());
        QVERIFY2(!waited, qPrintable(QStringLiteral("waited for: ") + hold));
    }

    // What a clerk's own actions hold in a transaction left open keeps nobody else waiting but
    // for those rows: master data deleted (or named by a line) holds that row only, no bill
    // table, so the administrator's saves and un-posting go on, and so does his delete of other
    // master data beside a session holding what an insert holds; a bill number drawn holds
    // nothing, for a new day or one drawn before.
    void aClerksOpenTransactionHoldsOnlyItsOwnRows_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("hold");   // each goes through
        QTest::addColumn<QStringList>("other");
        const QString newHead = QStringLiteral(
            "INSERT INTO storeqgdm (billid, code, billtype, billdate, yyyymm, clientid, bumenid) "
            "VALUES ('LKQ', 'LKQ', 201, current_date, to_char(current_date, 'YYYYMM'), '00000002', '01')");
        const QString unpost = QStringLiteral("SELECT * FROM STORE_Tally_DEL('00000001', 'storeqgdm')");
        QTest::newRow("a department added and deleted by a clerk")
            << "0002" << QStringList{"INSERT INTO bumen (bumenid, code, bumenname) VALUES ('LK', 'LK', '临时部')",
                                     "SELECT delete_rows('bumen', ARRAY['bumenid'], ARRAY['LK'])"}
            << QStringList{newHead, unpost};
        QTest::newRow("a bill table held as an insert holds it, nobody signed in")
            << "" << QStringList{"LOCK TABLE storexsckm IN ROW EXCLUSIVE MODE"}
            << QStringList{"INSERT INTO bumen (bumenid, code, bumenname) VALUES ('LK', 'LK', '临时部')",
                           "SELECT delete_rows('bumen', ARRAY['bumenid'], ARRAY['LK'])", newHead};
        QTest::newRow("goods named by a clerk's new line")
            << "0002" << QStringList{QString(newHead).replace(QLatin1String("LKQ"), QLatin1String("LKC")),
                                     "INSERT INTO storeqgdd (billid, itemno, goodsid, storeid, unitqty) "
                                     "VALUES ('LKC', 'LKC-1', '00000003', '0100000001', 1)"}
            << QStringList{"UPDATE goods SET name = name || '' WHERE goodsid = '00000003'", newHead,
                           "INSERT INTO goods (goodsid, code, name) VALUES ('LKG', 'LKG', '冻蛏')",
                           "SELECT delete_rows('goods', ARRAY['goodsid'], ARRAY['LKG'])"};
        for (const char* day : {"next month", "today"}) {
            const QString draw = QStringLiteral("SELECT * FROM get_bill_no('storeqgdm', %1, 'QG')")
                                     .arg(qstrcmp(day, "today") == 0 ? QStringLiteral("current_date::text")
                                                                     : QStringLiteral("(current_date + 31)::text"));
            QTest::newRow(qPrintable(QStringLiteral("a bill number drawn, %1").arg(QLatin1String(day))))
                << "0002" << QStringList{draw} << QStringList{draw, draw, newHead};
        }
    }
    void aClerksOpenTransactionHoldsOnlyItsOwnRows()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, hold);
        QFETCH(QStringList, other);
        const QSqlDatabase h = holder(who);
        QCOMPARE(run(h, QStringList{QStringLiteral("BEGIN")} + hold), QString());
        Other admin(*db, QStringLiteral("0001"), QStringList{QStringLiteral("BEGIN"), QStringLiteral("SET lock_timeout = '3s'")} + other);
        const bool waited = admin.waited();
        QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(admin.finish(), QString());
        QVERIFY(!waited);
    }

    // The locks a write or call holds for its transaction: the kind its action needs, each in
    // its own class of the two-key form (class 1 the stock period, 2 the fee run, 3 the monthly
    // totals, 4 the books, 5 a period's voucher numbers, 6 the serial locks), whatever the
    // caller passed; nothing for an action refused before its lock.
    void eachActionTakesItsOwnKind_data()
    {
        QTest::addColumn<QString>("before");   // as the owner, first
        QTest::addColumn<QString>("action");   // the administrator's, in an open transaction
        QTest::addColumn<QStringList>("locks");
        QTest::newRow("a voucher saved") << QString() << kVoucherSave << QStringList{"4 0 2 ShareLock", "5 202612 2 ExclusiveLock"};
        QTest::newRow("a voucher line") << QString() << kVoucherLine << QStringList{"4 0 2 ShareLock"};
        QTest::newRow("a number drawn") << QString() << kNumberDraw << QStringList{"4 0 2 ShareLock", "5 202612 2 ExclusiveLock"};
        QTest::newRow("a node moved in a tree") << QString() << "UPDATE area SET prevno = '0002' WHERE lcode = '0003'"
                                                << QStringList{"6 2 2 ExclusiveLock"};
        QTest::newRow("a posting") << QString() << "SELECT * FROM STORE_Tally('00000001', 'storeqgdm')" << QStringList{"1 0 2 ShareLock"};
        QTest::newRow("the booking") << QString() << kBooking << QStringList{"4 0 2 ExclusiveLock"};
        QTest::newRow("the settlement") << QString() << kSettlement
                                        << QStringList{"1 0 2 ShareLock", "2 0 2 ExclusiveLock", "3 0 2 ExclusiveLock"};
        QTest::newRow("the settlement, the days charged") << "SELECT kv_fee_run(current_date - 1)" << kSettlement << QStringList{};
        QTest::newRow("a lock helper, called") << QString() << "SELECT kv_voucher_number_lock('kv.stockperiod')" << QStringList{};
        // a bill number's counter is made before anyone draws: the first draw of a month takes no lock
        QTest::newRow("a bill number of a new month") << QString() << "SELECT * FROM get_bill_no('storeqgdm', (current_date + 62)::text, 'QG')"
                                                      << QStringList{};
    }
    void eachActionTakesItsOwnKind()
    {
        QFETCH(QString, before);
        QFETCH(QString, action);
        QFETCH(QStringList, locks);
        if (!before.isEmpty())
            db->exec(before);
        const QSqlDatabase h = holder(QStringLiteral("0001"));
        const int pid = pidOf(h);
        QSqlQuery q(h);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        q.exec(action);
        const QStringList held = advisoryLocks(pid);
        QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(held, locks);
    }

    // PostgreSQL lets a role lock a whole table in any mode once it may update, delete from or
    // empty it: no table or view of the set gives a workstation more than reading
    // does, and ROW EXCLUSIVE where it may insert (it keeps out only SHARE and stronger, which
    // nothing but the owner's schema changes take). The rows of the tables every write, posting
    // or sign-in reads neither: outside the administrator's session a row lock on them locks
    // nothing.
    void theTablesEveryoneReadsAreNotLockable()
    {
        const QSqlDatabase h = holder(QString());
        const QStringList modes{QStringLiteral("ACCESS SHARE"), QStringLiteral("ROW SHARE"), QStringLiteral("ROW EXCLUSIVE"),
                                QStringLiteral("SHARE UPDATE EXCLUSIVE"), QStringLiteral("SHARE"), QStringLiteral("SHARE ROW EXCLUSIVE"),
                                QStringLiteral("EXCLUSIVE"), QStringLiteral("ACCESS EXCLUSIVE")};
        const QString all = QStringLiteral("SELECT relname FROM pg_class WHERE relnamespace = 'dbo'::regnamespace "
                                           "AND relkind IN ('r', 'p', 'v', 'm') %1 ORDER BY 1");
        const QStringList tables = rowsOf(db->owner(), all.arg(QString()));
        const QStringList read = rowsOf(db->owner(), all.arg(QStringLiteral("AND has_table_privilege('kv_workstation', oid, 'SELECT')")));
        const QStringList inserted = rowsOf(db->owner(), all.arg(QStringLiteral("AND has_table_privilege('kv_workstation', oid, 'INSERT')")));
        QVERIFY(inserted.contains(QStringLiteral("goods")) && inserted.contains(QStringLiteral("storeqgdd")));
        QStringList wrong;
        for (const QString& table : std::as_const(tables)) {
            for (const QString& mode : modes) {
                const QString error = run(h, {QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE %1 IN %2 MODE").arg(table, mode)});
                QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
                const bool allowed = (mode == QStringLiteral("ACCESS SHARE") && read.contains(table))
                                     || (inserted.contains(table) && mode == QStringLiteral("ROW EXCLUSIVE"));
                // (from PostgreSQL 16 an insert's right also takes ROW SHARE, which keeps out the same)
                const bool either = inserted.contains(table) && mode == QStringLiteral("ROW SHARE");
                if (!either && allowed != error.isEmpty())
                    wrong << QStringLiteral("%1 %2: %3").arg(table, mode, error.isEmpty() ? QStringLiteral("locked") : error);
            }
        }
        const QSqlDatabase clerk = db->open(QStringLiteral("clerk"));
        db->signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
        for (const QSqlDatabase& c : {h, clerk})
            for (const QString& table : {QStringLiteral("users"), QStringLiteral("security"), QStringLiteral("functionm"),
                                         QStringLiteral("accinfo"), QStringLiteral("accoptions")})
                for (const QString& strength : {QStringLiteral("UPDATE"), QStringLiteral("NO KEY UPDATE"), QStringLiteral("SHARE"),
                                                QStringLiteral("KEY SHARE")}) {
                    QSqlQuery q(c);
                    q.exec(QStringLiteral("BEGIN"));
                    const bool ran = q.exec(QStringLiteral("SELECT 1 FROM %1 FOR %2").arg(table, strength));
                    const int locked = ran ? q.size() : 0;
                    QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
                    if (locked != 0)
                        wrong << QStringLiteral("%1 rows of %2 FOR %3 in %4").arg(locked).arg(table, strength, c.connectionName());
                }
        // the administrator's session, which changes them, still locks them as it changes them
        QCOMPARE(rowsOf(QSqlDatabase::database(), QStringLiteral("SELECT userid FROM users FOR UPDATE")).size(),
                 db->scalar(QStringLiteral("SELECT count(*) FROM users")).toInt());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // What the windows write of them still goes through, column by column, and an operator or
    // catalogue row is deleted by the server's function, in the administrator's session alone.
    void theWindowsStillWriteThem_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("check");   // read back as the owner afterwards: must be 1
        QTest::newRow("an operator renamed") << "0001" << "UPDATE users SET user_name = '仓管', cbpriceqx = 1 WHERE userid = '0002'" << QString()
                                             << "SELECT count(*) FROM users WHERE user_name = '仓管'";
        QTest::newRow("a right withdrawn") << "0001" << "UPDATE security SET canaccess = 0 WHERE userid = '0002'" << QString()
                                           << "SELECT (count(*) = 0)::int FROM security WHERE userid = '0002' AND canaccess = 1";
        QTest::newRow("the company's name") << "0001" << "UPDATE accinfo SET danweiname = '冷库公司' WHERE guid = '0001'" << QString()
                                            << "SELECT count(*) FROM accinfo WHERE danweiname = '冷库公司'";
        QTest::newRow("an option") << "0001" << "INSERT INTO accoptions (optionname, optionvalue) VALUES ('BILLNOFLAG', '1') "
                                                "ON CONFLICT (optionname) DO UPDATE SET optionvalue = excluded.optionvalue"
                                   << QString() << "SELECT count(*) FROM accoptions WHERE optionname = 'BILLNOFLAG' AND optionvalue = '1'";
        QTest::newRow("an operator deleted") << "0001" << "SELECT delete_operator('0002')" << QString()
                                             << "SELECT (count(*) = 0)::int FROM security WHERE userid = '0002'";
        QTest::newRow("the administrator deleted") << "0001" << "SELECT delete_operator('0001')" << "0001超级用户不能删除"
                                                   << "SELECT count(*) FROM users WHERE userid = '0001'";
        QTest::newRow("an operator deleted by a clerk") << "0002" << "SELECT delete_operator('0001')" << "只有系统管理员才能修改操作员和权限"
                                                        << "SELECT count(*) FROM users WHERE userid = '0001'";
        QTest::newRow("a catalogue row deleted") << "0001" << "SELECT delete_catalogue_row('LK000001')" << QString()
                                                 << "SELECT (count(*) = 0)::int FROM functionm WHERE function_id = 'LK000001'";
        QTest::newRow("a catalogue row deleted by a clerk") << "0002" << "SELECT delete_catalogue_row('LK000001')"
                                                            << "只有系统管理员才能修改操作员和权限"
                                                            << "SELECT count(*) FROM functionm WHERE function_id = 'LK000001'";
        QTest::newRow("an operator's code") << "0001" << "UPDATE users SET userid = '0009' WHERE userid = '0002'"
                                            << "permission denied for table users" << "SELECT count(*) FROM users WHERE userid = '0002'";
    }
    void theWindowsStillWriteThem()
    {
        QFETCH(QString, who);
        QFETCH(QString, sql);
        QFETCH(QString, refused);
        QFETCH(QString, check);
        db->exec(QStringLiteral("INSERT INTO functionm (function_id, control_owner, control_name, function_desc) "
                                "VALUES ('LK000001', 'FormLK', 'ButtonLK', '试用')"));
        const QSqlDatabase h = holder(who);
        QCOMPARE(run(h, {sql}), refused);
        QCOMPARE(db->scalar(check).toInt(), 1);
    }
};

QTEST_MAIN(TestServerLocks)
#include "tst_serverlocks.moc"
