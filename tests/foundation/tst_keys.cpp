// Keys, codes and bill numbers drawn from the server.
#include "foundation/PublicRoutines.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <QSqlQuery>
#include <QtTest>
#include <thread>

class TestKeys : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        // a bill table with a number column to draw numbers for
        db->exec(QStringLiteral("CREATE TABLE testbillm (billid varchar(20) PRIMARY KEY, code varchar(40))"));
        // numbers are drawn only for the bill kinds
        db->exec(QStringLiteral("INSERT INTO billkind (mastertable, prefix, inoutflag, name) VALUES ('testbillm', 'TB', 0, '测试单')"));
        // goods codes are drawn per goods type there is
        db->exec(QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('0103', '冻品')"));
    }
    void cleanupTestCase() { delete db; }

    void keysAreEightCharactersAndPerTable()
    {
        QCOMPARE(GetKeyValue(QStringLiteral("STOREQGDM")), QStringLiteral("00000001"));
        QCOMPARE(GetKeyValue(QStringLiteral("STOREQGDM")), QStringLiteral("00000002"));
        QCOMPARE(GetKeyValue(QStringLiteral("STOREQGDD")), QStringLiteral("00000001"));
        QCOMPARE(GetKeyValue00(QStringLiteral("STORE")), QStringLiteral("01"));
        QCOMPARE(GetKeyValue00(QStringLiteral("STORE")), QStringLiteral("02"));
    }

    void keysPastTheirWidthAreKeptWhole()
    {
        db->exec(QStringLiteral("INSERT INTO keyvalue VALUES ('WIDE', 99999999), ('00:WIDE', 99)"));
        QCOMPARE(GetKeyValue(QStringLiteral("WIDE")), QStringLiteral("100000000"));
        QCOMPARE(GetKeyValue00(QStringLiteral("WIDE")), QStringLiteral("100"));
    }

    // Writing keyvalue sets the counter behind the draws: an insert (a copied set, a script)
    // only raises it, an update sets it, a delete starts it again at 1.
    void counterWrites_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<qint64>("shown");   // -1: no row
        QTest::addColumn<QString>("next");
        QTest::newRow("insert raises") << QStringLiteral("BUMEN") << QStringList{QStringLiteral("INSERT INTO keyvalue VALUES ('BUMEN', 40)")}
                                       << qint64(40) << QStringLiteral("00000041");
        QTest::newRow("insert never lowers") << QStringLiteral("CHANDI") << QStringList{QStringLiteral("INSERT INTO keyvalue VALUES ('CHANDI', 2)")}
                                             << qint64(5) << QStringLiteral("00000006");
        QTest::newRow("update sets") << QStringLiteral("CAIZHI")
                                     << QStringList{QStringLiteral("UPDATE keyvalue SET lastvalue = 2 WHERE tablename = 'CAIZHI'")}
                                     << qint64(2) << QStringLiteral("00000003");
        QTest::newRow("delete starts again") << QStringLiteral("EMPLOY")
                                             << QStringList{QStringLiteral("DELETE FROM keyvalue WHERE tablename = 'EMPLOY'")}
                                             << qint64(-1) << QStringLiteral("00000001");
        QTest::newRow("copied set: delete all, insert the rows read")
            << QStringLiteral("PAYTYPE")
            << QStringList{QStringLiteral("CREATE TEMP TABLE kvcopy AS SELECT coalesce(json_agg(t), '[]')::text AS j FROM keyvalue t"),
                           QStringLiteral("DELETE FROM keyvalue"),
                           QStringLiteral("INSERT INTO keyvalue SELECT * FROM json_populate_recordset(NULL::keyvalue, (SELECT j FROM kvcopy)::json)")}
            << qint64(5) << QStringLiteral("00000006");
    }
    void counterWrites()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, writes);
        QFETCH(qint64, shown);
        QFETCH(QString, next);
        for (int i = 0; i < 5; ++i)   // five keys drawn before the writes
            GetKeyValue(table);
        for (const QString& w : writes)
            db->exec(w);
        const QVariant v = db->scalar(QStringLiteral("SELECT lastvalue FROM keyvalue WHERE tablename = ?"), {table});
        QCOMPARE(v.isValid() && !v.isNull() ? v.toLongLong() : qint64(-1), shown);
        QCOMPARE(GetKeyValue(table), next);
    }

    void keyFallbackWhenTheServerFails()
    {
        // An aborted transaction makes every call fail: the fixed fallbacks come back silently.
        MessageRecorder boxes;
        QSqlDatabase c = QSqlDatabase::database();
        QVERIFY(c.transaction());
        QSqlQuery(c).exec(QStringLiteral("SELECT 1/0"));
        QCOMPARE(GetKeyValue(QStringLiteral("X")), QStringLiteral("00000001"));
        QCOMPARE(GetKeyValue00(QStringLiteral("X")), QStringLiteral("01"));
        QCOMPARE(GetNextCode4(QStringLiteral("users"), QStringLiteral("userid")), QString());
        QVERIFY(c.rollback());
        QCOMPARE(boxes.count(), 0);
    }

    void goodsKeyByTypeAndFallback()
    {
        const GoodsKey a = GetGoodsKey(QStringLiteral("0103"));
        QCOMPARE(a.code, QStringLiteral("01030001"));
        QCOMPARE(a.id.size(), 8);
        QCOMPARE(GetGoodsKey(QStringLiteral("0103")).code, QStringLiteral("01030002"));
        const GoodsKey b = GetGoodsKey(QString());
        QVERIFY(!b.id.isEmpty());
        QCOMPARE(b.code, b.id);
    }

    void nextCode4_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("next");
        QTest::newRow("none") << QStringList{} << QStringLiteral("0001");
        QTest::newRow("after 0009") << QStringList{QStringLiteral("0009"), QStringLiteral("0002")} << QStringLiteral("0010");
        QTest::newRow("other lengths ignored") << QStringList{QStringLiteral("0005"), QStringLiteral("00099")} << QStringLiteral("0006");
        QTest::newRow("past 9999") << QStringList{QStringLiteral("9999")} << QStringLiteral("10000");
        QTest::newRow("not a number") << QStringList{QStringLiteral("abcd")} << QString();
    }
    void nextCode4()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, next);
        // a table of the account set, which the program's connection sees
        db->exec(QStringLiteral("DROP TABLE IF EXISTS codes"));
        db->exec(QStringLiteral("CREATE TABLE codes (lcode varchar(10))"));
        for (const QString& c : codes)
            db->exec(QStringLiteral("INSERT INTO codes VALUES (?)"), {c});
        QCOMPARE(GetNextCode4(QStringLiteral("codes"), QStringLiteral("lcode")), next);
        db->exec(QStringLiteral("DROP TABLE codes"));
    }

    void nextCode4RefusesNamesThatAreNotIdentifiers()
    {
        QCOMPARE(GetNextCode4(QStringLiteral("users; drop table users"), QStringLiteral("userid")), QString());
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM users")).toInt() >= 1);
    }

    void billNumberForms_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("year-month") << QStringLiteral("1") << QStringLiteral("TB-2013-07-0001") << QStringLiteral("TB-2013-07-0002");
        QTest::newRow("year-month-day") << QStringLiteral("0") << QStringLiteral("TB-2013-07-09-0001") << QStringLiteral("TB-2013-07-09-0002");
    }
    void billNumberForms()
    {
        QFETCH(QString, flag);
        QFETCH(QString, first);
        QFETCH(QString, second);
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'BILLNOFLAG'"), {flag});
        db->exec(QStringLiteral("DELETE FROM billno_counter"));
        const QDate d(2013, 7, 9);
        QCOMPARE(GetBillNo(QStringLiteral("testbillm"), d, QStringLiteral("TB")), first);
        QCOMPARE(GetBillNo(QStringLiteral("TESTBILLM"), d, QStringLiteral("TB")), second);
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '1' WHERE optionname = 'BILLNOFLAG'"));
    }

    void billNumberContinuesAfterStoredNumbersAndChecksThem()
    {
        db->exec(QStringLiteral("DELETE FROM billno_counter"));
        db->exec(QStringLiteral("INSERT INTO testbillm VALUES ('a', 'TB-2020-01-0041'), ('b', 'TB-2020-01-0043')"));
        QCOMPARE(GetBillNo(QStringLiteral("testbillm"), QDate(2020, 1, 5), QStringLiteral("TB")), QStringLiteral("TB-2020-01-0044"));
        QCOMPARE(CheckBillNo(QStringLiteral("testbillm"), QStringLiteral("TB-2020-01-0043")), 1);
        QCOMPARE(CheckBillNo(QStringLiteral("testbillm"), QStringLiteral("TB-2020-01-0044")), 0);
        // A number stored by hand after the counter moved is skipped.
        db->exec(QStringLiteral("INSERT INTO testbillm VALUES ('c', 'TB-2020-01-0045')"));
        QCOMPARE(GetBillNo(QStringLiteral("testbillm"), QDate(2020, 1, 5), QStringLiteral("TB")), QStringLiteral("TB-2020-01-0046"));
    }

    void billNumberFailuresShowOneBox()
    {
        MessageRecorder boxes;
        QCOMPARE(GetBillNo(QStringLiteral("no_such_table"), QDate(2020, 1, 5), QStringLiteral("TB")), QString());
        QCOMPARE(CheckBillNo(QStringLiteral("x'; drop table users; --"), QStringLiteral("1")), 0);
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("没有正常取得单据号"), QStringLiteral("没有正常取得单据号")}));
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::NoIcon);
    }

    void hundredThousandNumbersNeverRepeatOrShrink()
    {
        // one draw per transaction, as the windows draw them
        db->exec(QStringLiteral("DELETE FROM billno_counter"));
        db->exec(QStringLiteral("CREATE TABLE drawn (n text)"));
        db->exec(QStringLiteral(
            "DO $$ BEGIN FOR i IN 1..100000 LOOP "
            "INSERT INTO drawn SELECT bill_no_selfd FROM get_bill_no('testbillm', '2021-03-04', 'TB'); COMMIT; "
            "END LOOP; END $$"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(DISTINCT n) FROM drawn")).toInt(), 100000);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM drawn WHERE n = 'TB-2021-03-100000'")).toInt(), 1);
        QCOMPARE(GetBillNo(QStringLiteral("testbillm"), QDate(2021, 3, 4), QStringLiteral("TB")), QStringLiteral("TB-2021-03-100001"));
    }

    void concurrentDrawsNeverRepeat()
    {
        const int workers = 4, draws = 300;
        QList<QStringList> got(workers * 2);
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                const QString name = QStringLiteral("worker%1").arg(w);
                {
                    QSqlDatabase c = TestDatabase::addConnection(name, db->name());
                    if (!c.open())
                        return;
                    TestDatabase::signInOn(c);
                    for (int i = 0; i < draws; ++i) {
                        got[w] << GetBillNo(QStringLiteral("testbillm"), QDate(2022, 5, 6), QStringLiteral("TB"), c);
                        got[workers + w] << GetKeyValue(QStringLiteral("STORECGRKM"), c);
                    }
                    c.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        }
        for (auto& t : threads)
            t.join();
        QSet<QString> numbers, keys;
        for (int w = 0; w < workers; ++w) {
            QCOMPARE(got[w].size(), draws);
            for (const QString& n : got[w]) numbers.insert(n);
            for (const QString& k : got[workers + w]) keys.insert(k);
        }
        QCOMPARE(numbers.size(), workers * draws);
        QCOMPARE(keys.size(), workers * draws);
    }
};

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
