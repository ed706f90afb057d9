// A save locks the master rows it names (FOR KEY SHARE, as a foreign key does); a delete or
// key change of one holds that row and then looks for its users, with no table lock. Whichever
// comes first, the other waits for it and then sees what it committed, at any isolation level
// of the save. Outside READ COMMITTED a delete could not see what committed meanwhile, so it is
// refused there.
#include "RaceFixture.h"

using namespace kvtest;

class TestInUseIsolation : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    static QString error(QSqlQuery& q, const QString& sql)
    {
        if (q.exec(sql))
            return {};
        return q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("ERROR:  "));
    }
    QSqlDatabase connection(const QString& name)
    {
        return QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : db->open(name);
    }
    int dangling() const
    {
        return db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdd d WHERE NOT EXISTS "
                                         "(SELECT 1 FROM goods g WHERE g.goodsid = d.goodsid)")).toInt();
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        seedColdStore(*db);
        coldIn(*db, QStringLiteral("N1"), {});
    }
    void cleanupTestCase() { db.reset(); }

    // A save in a snapshot taken before the goods were deleted finds them gone.
    void aRepeatableReadSaveLocksWhatItNames()
    {
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES ('G8', 'G8', '冻蟹')"));
        QSqlQuery saver(connection(QStringLiteral("saver")));
        QVERIFY(saver.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")));
        QVERIFY(saver.exec(QStringLiteral("SELECT count(*) FROM goods")));
        QSqlQuery other(connection(QStringLiteral("other")));
        QCOMPARE(error(other, QStringLiteral("SELECT delete_rows('goods', ARRAY['goodsid'], ARRAY['G8'])")), QString());
        QVERIFY(!error(saver, QStringLiteral("INSERT INTO storeqgdd (billid, itemno, goodsid, storeid, unitqty) "
                                             "VALUES ('N1', 'N1-R1', 'G8', '01H1', 1)")).isEmpty());
        saver.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(dangling(), 0);
    }

    // A bill line naming goods and the goods' delete, racing: the one that comes second waits
    // for the first to commit and then sees it. The saver is the owner (a workstation writes
    // only at READ COMMITTED); at REPEATABLE READ a save after the delete fails to serialize.
    void aDeleteAndASaveNamingTheRowWaitForEachOther_data()
    {
        QTest::addColumn<bool>("saveFirst");
        QTest::addColumn<QString>("isolation");   // the saver's
        QTest::addColumn<QString>("second");      // how the second one ends
        const QString inUse = QStringLiteral("货品【%1 冻蛏】已经被入库单(零仓)N1使用，不能删除");
        const QString gone = QStringLiteral("货品编码“%1”不存在，不能保存");
        QTest::newRow("save first") << true << "READ COMMITTED" << inUse;
        QTest::newRow("save first, repeatable read") << true << "REPEATABLE READ" << inUse;
        QTest::newRow("delete first") << false << "READ COMMITTED" << gone;
        QTest::newRow("delete first, repeatable read") << false << "REPEATABLE READ"
                                                       << "could not serialize access due to concurrent update";
    }
    void aDeleteAndASaveNamingTheRowWaitForEachOther()
    {
        QFETCH(bool, saveFirst);
        QFETCH(QString, isolation);
        QFETCH(QString, second);
        static int n = 0;
        const QString goods = QStringLiteral("GR%1").arg(++n);
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES (?, ?, '冻蛏')"), {goods, goods});
        const QStringList save{QStringLiteral("BEGIN ISOLATION LEVEL %1").arg(isolation), QStringLiteral("SELECT count(*) FROM goods"),
                               QStringLiteral("INSERT INTO storeqgdd (billid, itemno, goodsid, storeid, unitqty) "
                                              "VALUES ('N1', 'N1-%1', '%1', '01H1', 1)").arg(goods)};
        const QStringList del{QStringLiteral("BEGIN"),
                              QStringLiteral("SELECT delete_rows('goods', ARRAY['goodsid'], ARRAY['%1'])").arg(goods)};
        // the saver first: a connection of the owner's of its own
        QSqlDatabase first = saveFirst ? TestDatabase::addConnection(QStringLiteral("saver-%1").arg(n), db->name(),
                                                                     TestDatabase::ownerUser())
                                       : connection(QStringLiteral("deleter"));
        QVERIFY(first.isOpen() || first.open());
        QCOMPARE(run(first, saveFirst ? save : del), QString());
        std::atomic<bool> done{false};
        QString result;
        std::thread other([&, name = db->name()] {
            const QString conn = QStringLiteral("second-%1").arg(n);
            {
                QSqlDatabase c = TestDatabase::addConnection(conn, name, saveFirst ? TestDatabase::workstationUser()
                                                                                   : TestDatabase::ownerUser());
                if (c.open()) {
                    if (saveFirst)
                        TestDatabase::signInOn(c);
                    result = run(c, saveFirst ? del : save);
                    QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(conn);
            done = true;
        });
        waitForLockWaiter(*db, done);
        const bool waited = !done;
        QCOMPARE(run(first, {QStringLiteral("COMMIT")}), QString());
        other.join();
        if (saveFirst)
            first.close();
        QVERIFY(waited);
        QCOMPARE(result, second.contains(QLatin1String("%1")) ? second.arg(goods) : second);
        QCOMPARE(dangling(), 0);
    }

    // Deleting master data or changing its key, used or not, only at READ COMMITTED.
    void theInUseGuardRefusesOtherIsolationLevels_data()
    {
        QTest::addColumn<QString>("isolation");
        QTest::addColumn<QString>("refusal");
        // (every write outside READ COMMITTED meets the login guard's refusal first)
        const QString refused = QStringLiteral("只能在读已提交（read committed）的事务中修改数据");
        QTest::newRow("read committed") << QStringLiteral("READ COMMITTED") << QString();
        QTest::newRow("repeatable read") << QStringLiteral("REPEATABLE READ") << refused;
        QTest::newRow("serializable") << QStringLiteral("SERIALIZABLE") << refused;
    }
    void theInUseGuardRefusesOtherIsolationLevels()
    {
        QFETCH(QString, isolation);
        QFETCH(QString, refusal);
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES ('G9', 'G9', '冻贝') ON CONFLICT DO NOTHING"));
        QSqlQuery q(connection(QStringLiteral("deleter")));
        QVERIFY(q.exec(QStringLiteral("BEGIN ISOLATION LEVEL %1").arg(isolation)));
        QCOMPARE(error(q, QStringLiteral("SELECT delete_rows('goods', ARRAY['goodsid'], ARRAY['G9'])")), refusal);
        q.exec(QStringLiteral("ROLLBACK"));
    }
};

QTEST_GUILESS_MAIN(TestInUseIsolation)
#include "tst_inuseisolation.moc"
