// Master data, rights and the books: what a guard or a derived mark reads must still hold when
// the writer commits, in either commit order. On a fresh copy of the demo account set two
// operators (0001 and 0002, each on a workstation connection of his own) write at once; the
// later one's outcome and the rows as they end up are read back from the server.
#include "RaceFixture.h"

using namespace kvtest;

namespace {
const QString kCycle = QStringLiteral("上级类别不能是本类别的下级类别");
} // namespace

class TestBooksRaces : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    QSqlDatabase admin, clerk;

    QSqlDatabase connectionOf(const QString& userId) const { return userId == QStringLiteral("0001") ? admin : clerk; }

private slots:
    // Each case on a fresh copy of the demo set.
    void init()
    {
        admin = clerk = QSqlDatabase();
        db.reset();
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        admin = db->open(QStringLiteral("admin"));
        clerk = db->open(QStringLiteral("clerk"));
        db->signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
    }
    void cleanupTestCase()
    {
        admin = clerk = QSqlDatabase();
        db.reset();
    }

    // The first operator's transaction stays open while the second one's runs: the second
    // waits for it, and then decides on what it committed.
    void theLaterWriterDecidesOnWhatTheFirstCommitted_data()
    {
        QTest::addColumn<QStringList>("setup");    // as the owner, before
        QTest::addColumn<QString>("firstUser");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("laterUser");
        QTest::addColumn<QStringList>("later");
        QTest::addColumn<QString>("refused");      // the later one's refusal, empty: it goes through
        QTest::addColumn<QString>("check");        // read back afterwards: must be 1

        const QString a = QStringLiteral("0001"), c = QStringLiteral("0002");

        // a tree: no node under one of its own descendants, however the two came about
        const QStringList twoAreas{QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('GA', '甲区', '0001'), ('GB', '乙区', '0001')")};
        const QString noAreaCycle = QStringLiteral("SELECT (count(*) = 1)::int FROM area WHERE lcode IN ('GA', 'GB') AND prevno IN ('GA', 'GB')");
        QTest::newRow("a node under another, then that one under the first")
            << twoAreas << c << QStringList{QStringLiteral("UPDATE area SET prevno = 'GB' WHERE lcode = 'GA'")}
            << a << QStringList{QStringLiteral("UPDATE area SET prevno = 'GA' WHERE lcode = 'GB'")} << kCycle << noAreaCycle;
        QTest::newRow("two new nodes, each under the other")
            << QStringList() << a << QStringList{QStringLiteral("INSERT INTO goodstype (lcode, name, prevno) VALUES ('GC', '丙类', 'GD')")}
            << c << QStringList{QStringLiteral("INSERT INTO goodstype (lcode, name, prevno) VALUES ('GD', '丁类', 'GC')")} << kCycle
            << QStringLiteral("SELECT (count(*) = 1)::int FROM goodstype WHERE lcode IN ('GC', 'GD')");

        // the cash-flow items' detail marks: an item's last child removed while another is added
        const QStringList twoItems{QStringLiteral("INSERT INTO cw_cash (cw_cashid, name, dcflag) VALUES ('GQ', '甲项', 1), ('GQ01', '乙项', 1)")};
        const QStringList dropChild{QStringLiteral("SELECT delete_rows('cw_cash', ARRAY['cw_cashid'], ARRAY['GQ01'])")};
        const QStringList addChild{QStringLiteral("INSERT INTO cw_cash (cw_cashid, name, dcflag) VALUES ('GQ02', '丙项', 1)")};
        const QString marksRight = QStringLiteral(
            "SELECT (count(*) = 2 AND count(*) FILTER (WHERE c.detailflag = CASE WHEN EXISTS (SELECT 1 FROM cw_cash b "
            "WHERE b.cw_cashid LIKE c.cw_cashid || '_%') THEN 0 ELSE 1 END) = 2)::int FROM cw_cash c WHERE c.cw_cashid LIKE 'GQ%'");
        QTest::newRow("an item's last child removed, then another added") << twoItems << a << dropChild << c << addChild << QString() << marksRight;
        QTest::newRow("an item's child added, then the other removed") << twoItems << a << addChild << c << dropChild << QString() << marksRight;

        // the openings of two sub-subjects at once: the parent holds both
        const QStringList notStarted{QStringLiteral("SELECT * FROM cw_data_start_del()")};
        const QString rolledUp = QStringLiteral(
            "SELECT (p.balance = s.b AND s.b = 186800)::int FROM cw_initbala p, "
            "(SELECT sum(balance) AS b FROM cw_initbala WHERE itembm IN ('100201', '100202')) s WHERE p.itembm = '1002'");
        const QStringList bank1{QStringLiteral("UPDATE cw_initbala SET balance = balance + 100 WHERE itembm = '100201'")};
        const QStringList bank2{QStringLiteral("UPDATE cw_initbala SET balance = balance + 200 WHERE itembm = '100202'")};
        QTest::newRow("two sub-subjects' openings, one order") << notStarted << c << bank1 << a << bank2 << QString() << rolledUp;
        QTest::newRow("two sub-subjects' openings, the other order") << notStarted << a << bank2 << c << bank1 << QString() << rolledUp;

        // the profit subject's first sub-subject and the carry-forward, which books to it
        const QStringList booked{QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '系统管理员'"),
                                 QStringLiteral("SELECT * FROM cw_dengzhang('系统管理员')")};
        const QStringList profitChild{QStringLiteral("INSERT INTO iteminfo (itembm, itemmc) VALUES ('410301', '未分配利润甲')")};
        const QStringList carry{QStringLiteral("SELECT * FROM cw_jiezhuansy(1, 0)")};
        const QString onDetail = QStringLiteral(
            "SELECT (count(*) = 0)::int FROM cw_pingzhengd d JOIN iteminfo i ON i.itembm = d.itembm WHERE i.detailflag <> 1");
        QTest::newRow("the profit subject's sub-subject, then the carry-forward")
            << booked << c << profitChild << a << carry << QString() << onDetail;
        QTest::newRow("the carry-forward, then the profit subject's sub-subject")
            << booked << a << carry << c << profitChild << QStringLiteral("科目已使用不能增加下级科目。") << onDetail;

        // a statement made while the vouchers are booked: every cell from one state of the ledger
        const QStringList audited{QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '系统管理员'")};
        const QStringList statement{QStringLiteral("SELECT * FROM cw_lrbmb_craet_cw_lrb((SELECT min(billid) FROM storecw_lrbmbm), '202612')")};
        const QStringList book{QStringLiteral("SELECT * FROM cw_dengzhang()")};
        const auto revenue = [](const QString& amount) {
            return QStringLiteral("SELECT (d.c = '%1' AND (SELECT count(*) FROM cw_pingzhengm WHERE flagpost = 1) = 3)::int "
                                  "FROM storecw_lrbd d JOIN storecw_lrbm m ON m.billid = d.billid WHERE d.xuhao = 2").arg(amount);
        };
        QTest::newRow("a statement made, then the vouchers booked") << audited << c << statement << a << book << QString() << revenue(QStringLiteral("0.00"));
        QTest::newRow("the vouchers booked, then a statement made") << audited << a << book << c << statement << QString() << revenue(QStringLiteral("30000.00"));

        // a password set by the administrator and changed with the old one at once: the old
        // one counts only while it is the password
        const QStringList knownPassword{QStringLiteral("SELECT * FROM set_user_password('0002', 'alt-0002')")};
        const QStringList reset{QStringLiteral("SELECT * FROM set_user_password('0002', 'neu-0001')")};
        const QStringList change{QStringLiteral("SELECT * FROM change_user_password('0002', 'alt-0002', 'neu-0002')")};
        const QString resetHolds = QStringLiteral("SELECT (pwhash = public.crypt('neu-0001', pwhash))::int FROM userpasswords WHERE userid = '0002'");
        QTest::newRow("a password reset, then changed with the old one") << knownPassword << a << reset << c << change << QString() << resetHolds;
        QTest::newRow("a password changed, then reset") << knownPassword << c << change << a << reset << QString() << resetHolds;

        // the cash-flow opening data saved from two dialogs at once: the later replaces it
        const auto openingSave = [](const QString& item, int amount) {
            return QStringList{QStringLiteral("SELECT cw_cashflow_prepare('11111111')"),
                               QStringLiteral("UPDATE cw_cashitemtmp SET debit = %1 WHERE billid = '11111111' AND cw_cashid = '%2'").arg(amount).arg(item),
                               QStringLiteral("SELECT cw_cashflow_opening_save()")};
        };
        QTest::newRow("the cash-flow opening data saved twice at once")
            << QStringList() << a << openingSave(QStringLiteral("0101"), 10) << c << openingSave(QStringLiteral("0102"), 20) << QString()
            << QStringLiteral("SELECT (string_agg(cw_cashid || ':' || debit::int, ',') = '0102:20')::int FROM cw_cashitem WHERE billid = '11111111'");

        // the sales prices' rows of purchase batches, refreshed by two windows at once
        const QStringList refresh{QStringLiteral("SELECT cgrkgoodsprice_update()")};
        QTest::newRow("the batches' price rows refreshed twice at once")
            << QStringList() << a << refresh << c << refresh << QString()
            << QStringLiteral("SELECT (count(*) = 2 AND count(*) = (SELECT count(*) FROM detailbillflow WHERE inoutflag = 1 AND billtype = 1))::int "
                              "FROM cgrkgoodsprice");
    }
    void theLaterWriterDecidesOnWhatTheFirstCommitted()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, firstUser);
        QFETCH(QStringList, first);
        QFETCH(QString, laterUser);
        QFETCH(QStringList, later);
        QFETCH(QString, refused);
        QFETCH(QString, check);
        for (const QString& s : setup)
            db->exec(s);
        QCOMPARE(run(connectionOf(firstUser), QStringList{QStringLiteral("BEGIN")} + first), QString());
        Other second(*db, laterUser, QStringList{QStringLiteral("BEGIN")} + later + QStringList{QStringLiteral("COMMIT")});
        const bool waited = second.waited();
        QCOMPARE(run(connectionOf(firstUser), {QStringLiteral("COMMIT")}), QString());
        const QString outcome = second.finish();
        if (refused.isEmpty())
            QCOMPARE(outcome, QString());
        else
            QVERIFY2(outcome.contains(refused), qPrintable(outcome));
        QCOMPARE(db->scalar(check).toInt(), 1);
        QVERIFY(waited);
    }
};

QTEST_GUILESS_MAIN(TestBooksRaces)
#include "tst_booksraces.moc"
