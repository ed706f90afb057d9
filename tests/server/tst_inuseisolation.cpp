// The saves lock no master row at READ COMMITTED; the in-use guard waits for them by locking
// their tables instead. Outside READ COMMITTED neither side could see what committed meanwhile:
// a save there locks the row it names, and a delete or key change is refused, so no bill is
// left naming goods that are gone. (The race at READ COMMITTED: tst_values.)
#include "ServerFixture.h"

#include <QSqlError>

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
