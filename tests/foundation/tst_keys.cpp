// Keys, codes and bill numbers drawn from the server.
#include "foundation/PublicRoutines.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <QSqlError>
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
        // the months the tests below number, years before the set's own
        db->exec(QStringLiteral("SELECT kv_billno_counters('TB', '2013-07-01', '2022-05-01')"));
    }

    // The server's answer on a connection: its first cell, or "ERROR " and the server's text.
    static QString answer(const QSqlDatabase& c, const QString& sql)
    {
        QSqlQuery q(c);
        if (!q.exec(sql))
            return QStringLiteral("ERROR ") + q.lastError().databaseText();
        return q.next() ? q.value(0).toString() : QString();
    }
    static QString draw(const QString& table, const QString& day, const QString& prefix, const QSqlDatabase& c = QSqlDatabase::database())
    {
        return answer(c, QStringLiteral("SELECT bill_no_selfd FROM get_bill_no('%1', %2, '%3')").arg(table, day, prefix));
    }
    // A day of the month n months after the open stock period, as SQL text.
    static QString monthAhead(int n)
    {
        return QStringLiteral("(to_date((SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'), 'YYYYMM') + interval '%1 months' + interval '4 days')::date::text")
            .arg(n);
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

    // The day layout draws its serial from the month's counter: unique within its stem, never
    // repeated, continuing over the days of the month.
    void billNumberForms_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("year-month") << QStringLiteral("1") << QDate(2013, 7, 9)
                                    << QStringList{QStringLiteral("TB-2013-07-0001"), QStringLiteral("TB-2013-07-0002")};
        QTest::newRow("year-month-day") << QStringLiteral("0") << QDate(2013, 8, 9)
                                        << QStringList{QStringLiteral("TB-2013-08-09-0001"), QStringLiteral("TB-2013-08-09-0002")};
        QTest::newRow("year-month-day, the next day") << QStringLiteral("0") << QDate(2013, 8, 10)
                                                      << QStringList{QStringLiteral("TB-2013-08-10-0003")};
    }
    void billNumberForms()
    {
        QFETCH(QString, flag);
        QFETCH(QDate, day);
        QFETCH(QStringList, numbers);
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'BILLNOFLAG'"), {flag});
        QStringList got;
        for (int i = 0; i < numbers.size(); ++i)
            got << GetBillNo(i % 2 ? QStringLiteral("TESTBILLM") : QStringLiteral("testbillm"), day, QStringLiteral("TB"));
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '1' WHERE optionname = 'BILLNOFLAG'"));
        QCOMPARE(got, numbers);
    }

    // The counter is never set from what is stored: a stored number it reaches is skipped, and
    // one stored far ahead (the last serial there is) stops nothing.
    void billNumberSkipsStoredNumbersAndNeverFollowsThem()
    {
        db->exec(QStringLiteral("INSERT INTO testbillm VALUES ('a', 'TB-2020-01-0001'), ('b', 'TB-2020-01-0002'), ('c', 'TB-2020-01-0004'), "
                                "('d', 'TB-2020-01-9999999'), ('e', 'TB-2020-01-99999999999')"));
        QCOMPARE(GetBillNo(QStringLiteral("testbillm"), QDate(2020, 1, 5), QStringLiteral("TB")), QStringLiteral("TB-2020-01-0003"));
        QCOMPARE(GetBillNo(QStringLiteral("testbillm"), QDate(2020, 1, 5), QStringLiteral("TB")), QStringLiteral("TB-2020-01-0005"));
        QCOMPARE(CheckBillNo(QStringLiteral("testbillm"), QStringLiteral("TB-2020-01-0004")), 1);
        QCOMPARE(CheckBillNo(QStringLiteral("testbillm"), QStringLiteral("TB-2020-01-0006")), 0);
        // the same on a real bill table, in the month after the open one
        const QString next = db->scalar(QStringLiteral("SELECT to_char(%1::date, 'YYYY-MM')").arg(monthAhead(1))).toString();
        db->exec(QStringLiteral("INSERT INTO storeqgdm (billid, code, billtype) VALUES ('HIGH', ?, 201)"), {QStringLiteral("QG-%1-9999999").arg(next)});
        QCOMPARE(draw(QStringLiteral("storeqgdm"), monthAhead(1), QStringLiteral("QG")), QStringLiteral("QG-%1-0001").arg(next));
        QCOMPARE(draw(QStringLiteral("storeqgdm"), monthAhead(1), QStringLiteral("QG")), QStringLiteral("QG-%1-0002").arg(next));
    }

    // Numbers of a month are drawn only from a counter the owner made: twelve months past the
    // open period (or the calendar's month) at most, until the period moves.
    void monthsWithoutACounterAreRefused()
    {
        QCOMPARE(draw(QStringLiteral("storeqgdm"), monthAhead(12), QStringLiteral("QG")).right(5), QStringLiteral("-0001"));
        const QString far = draw(QStringLiteral("storeqgdm"), monthAhead(13), QStringLiteral("QG"));
        QVERIFY2(far.startsWith(QStringLiteral("ERROR ")) && far.contains(QStringLiteral("不在本帐套编号的月份之内")), qPrintable(far));
        QVERIFY(draw(QStringLiteral("storeqgdm"), QStringLiteral("'2999-01-01'"), QStringLiteral("QG")).contains(QStringLiteral("不在本帐套编号的月份之内")));
        {
            // the window shows its box and keeps an empty number
            MessageRecorder boxes;
            QCOMPARE(GetBillNo(QStringLiteral("storeqgdm"), QDate(2999, 1, 1), QStringLiteral("QG")), QString());
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有正常取得单据号")});
        }
        // the period run's move of the open period brings the next months
        const QString open = db->scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'")).toString();
        const QString later = db->scalar(QStringLiteral("SELECT to_char(%1::date, 'YYYYMM')").arg(monthAhead(1))).toString();
        db->execAsPosting(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'YYYYMM'"), {later});
        QCOMPARE(draw(QStringLiteral("storeqgdm"), monthAhead(12), QStringLiteral("QG")).right(5), QStringLiteral("-0001"));
        db->execAsPosting(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'YYYYMM'"), {open});
    }

    // Every stem keeps its own numbers, however many stems are drawn between: seventy-two months
    // of one prefix and two prefixes that share no counter (SK of two kinds, JG, QG, RK).
    void eachStemNumbersAloneWhateverIsDrawnBetween()
    {
        QStringList months;
        for (int m = 0; m < 72; ++m)
            months << QDate(2014, 1, 1).addMonths(m).toString(QStringLiteral("yyyy-MM"));
        const QStringList kinds{QStringLiteral("storexsskm:SK"), QStringLiteral("storejgdm:JG"), QStringLiteral("storeskdm:SK"),
                                QStringLiteral("storeqgdm:QG"), QStringLiteral("storecgrkm:RK")};
        QStringList wrong;
        QHash<QString, int> perPrefix;
        for (int round = 1; round <= 3; ++round) {
            for (const QString& m : std::as_const(months)) {
                const QString got = draw(QStringLiteral("testbillm"), QStringLiteral("'%1-15'").arg(m), QStringLiteral("TB"));
                if (got != QStringLiteral("TB-%1-%2").arg(m).arg(round, 4, 10, QLatin1Char('0')))
                    wrong << got;
            }
            for (const QString& k : kinds) {
                const QString table = k.section(QLatin1Char(':'), 0, 0), prefix = k.section(QLatin1Char(':'), 1);
                const QString got = draw(table, monthAhead(2), prefix);
                const int n = ++perPrefix[prefix];
                if (!got.endsWith(QStringLiteral("-%1").arg(n, 4, 10, QLatin1Char('0'))) || !got.startsWith(prefix + QLatin1Char('-')))
                    wrong << QStringLiteral("%1 drew %2, not its %3th").arg(table, got).arg(n);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // A clerk who drew first and keeps his transaction open makes nobody wait: every counter is
    // there before the first draw. A goods type's counter comes with the type, in the same
    // transaction, and nobody draws from it before the type is committed.
    void aClerksOpenTransactionMakesNoDrawWait()
    {
        QSqlDatabase clerk = db->open(QStringLiteral("clerk")), other = db->open(QStringLiteral("other"));
        QCOMPARE(answer(clerk, QStringLiteral("BEGIN")), QString());
        const QStringList draws{QStringLiteral("SELECT r_keyvalue FROM getkeyvalue('BANK')"), QStringLiteral("SELECT r_keyvalue FROM getkeyvalue('STOREJGDM')"),
                                QStringLiteral("SELECT r_keyvalue FROM getkeyvalue00('PAYTYPE')"),
                                QStringLiteral("SELECT r_keycode FROM getkeycodekeyvalue('GOODS', '0103')"),
                                QStringLiteral("SELECT bill_no_selfd FROM get_bill_no('storejgdm', %1, 'JG')").arg(monthAhead(3))};
        for (const QString& d : draws)
            QVERIFY(!answer(clerk, d).startsWith(QStringLiteral("ERROR")));
        QCOMPARE(answer(clerk, QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('0177', '冰鲜')")), QString());
        QCOMPARE(answer(other, QStringLiteral("SET lock_timeout = '200ms'")), QString());
        QCOMPARE(answer(other, QStringLiteral("SET statement_timeout = '3s'")), QString());
        for (const QString& d : draws) {
            const QString got = answer(other, d);
            QVERIFY2(!got.isEmpty() && !got.startsWith(QStringLiteral("ERROR")), qPrintable(d + QStringLiteral(": ") + got));
        }
        // the clerk's new goods type is not there for others yet: refused at once, not waited for
        QVERIFY(answer(other, QStringLiteral("SELECT r_keycode FROM getkeycodekeyvalue('GOODS', '0177')")).contains(QStringLiteral("不是本帐套的数据表")));
        QCOMPARE(answer(clerk, QStringLiteral("SELECT r_keycode FROM getkeycodekeyvalue('GOODS', '0177')")), QStringLiteral("01770001"));
        QCOMPARE(answer(clerk, QStringLiteral("COMMIT")), QString());
        QCOMPARE(answer(other, QStringLiteral("SELECT r_keycode FROM getkeycodekeyvalue('GOODS', '0177')")), QStringLiteral("01770002"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT lastvalue FROM keyvalue WHERE tablename = 'CODE:GOODS:0177'")).toInt(), 2);
    }

    // Every table of the set has its key counters from the start, and a draw makes none: a name
    // without a counter is refused, whatever it names.
    void everyTableHasItsCountersAndDrawsMakeNone()
    {
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM pg_class c WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p') "
                                           "   AND (to_regclass('dbo.kv_key_' || md5(upper(c.relname))) IS NULL "
                                           "        OR to_regclass('dbo.kv_key_' || md5('00:' || upper(c.relname))) IS NULL) "
                                           "   AND c.relname NOT IN ('testbillm', 'drawn', 'codes')"))
                     .toInt(),
                 0);
        const int before = db->scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE relkind = 'S'")).toInt();
        for (const char* name : {"NO_SUCH_TABLE", "CODE:GOODS:9999", "00:PG_CLASS"})
            QVERIFY(answer(QSqlDatabase::database(), QStringLiteral("SELECT * FROM getkeyvalue('%1')").arg(QLatin1String(name)))
                        .contains(QStringLiteral("不是本帐套的数据表")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM pg_class WHERE relkind = 'S'")).toInt(), before);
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
