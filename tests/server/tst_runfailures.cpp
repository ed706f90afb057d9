// The runs a window offers (starting the books and the stock, statements, the stock alarm's
// order, the code trees' upkeep, an operator's rights rows) meet a value they cannot work with:
// an argument that is no period or date or names nothing, openings or limits saved before the
// value limits, a formula whose result no cell shows, a path or a name no column holds. Each ends with a
// Chinese answer naming the field and the subject, goods or cell, read back from the server as
// a workstation gets it, and changes nothing.
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Table-driven check in which each data row carries its own preparation, one call, the exact text
// expected back and a query that captures state. The data method fills the rows, and Qt Test runs
// the other method once per row against a TestDatabase built for that row, so rows share nothing
// and their order is free. The test reads the state after the preparation and again after the
// call, so prepared changes do not count as a difference. Answers returned as a value and errors
// raised by the server end in the same string and meet the same comparison.
class TestRunFailures : public QObject
{
    Q_OBJECT

private slots:
    // Values are streamed in the order of the addColumn calls, and QFETCH later finds them by
    // column name and type, so a new column needs a value in every row.
    void runEndsInChineseAndChangesNothing_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QStringList>("prepare");   // as the owner finds the account set
        QTest::addColumn<QString>("run");           // as the workstation calls it
        QTest::addColumn<QString>("answer");        // its first value, or the server's refusal
        QTest::addColumn<QString>("state");         // what must not change
        const QString books = QStringLiteral("SELECT cw_status || ':' || (SELECT count(*) FROM cw_balance) FROM accinfo");
        const QString statements = QStringLiteral("SELECT count(*) FROM storecw_lrbm");
        // The placeholder takes everything after the template id, so a row can fill it with a
        // period alone or with a period and a date separated by a comma.
        const QString profitStatement = QStringLiteral("SELECT * FROM cw_lrbmb_craet_cw_lrb((SELECT billid FROM storecw_lrbmbm LIMIT 1), %1)");
        const QString orders = QStringLiteral("SELECT count(*) FROM storecgddm");

        QTest::newRow("books start, a period that is no month")
            << false << QStringList{} << QStringLiteral("SELECT returnstring FROM cw_data_start('2026-02-30')")
            << QStringLiteral("启用期间不正确") << books;
        // The table's user triggers are off only around the UPDATE, so the oversized balances get
        // in, and they are on again before the run. Two subjects are spoiled, yet the expected
        // answer names only 100201.
        QTest::newRow("books start, openings saved before their limits")
            << false
            << QStringList{QStringLiteral("SELECT initialcw_initbala()"),
                           QStringLiteral("ALTER TABLE cw_initbala DISABLE TRIGGER USER"),
                           QStringLiteral("UPDATE cw_initbala SET balance = 9000000000000000 WHERE itembm IN ('100201', '100202')"),
                           QStringLiteral("ALTER TABLE cw_initbala ENABLE TRIGGER USER")}
            << QStringLiteral("SELECT returnstring FROM cw_data_start('202601')")
            << QStringLiteral("启用财务帐套没有完成：科目“100201 工商银行”的期初数据超出了帐簿能记录的范围，请检查并改正该科目的期初数据")
            << books;
        QTest::newRow("stock start, a period that is no month")
            << true << QStringList{} << QStringLiteral("SELECT returnstring FROM sm_data_start('2026-02-30')")
            << QStringLiteral("启用期间不正确") << QStringLiteral("SELECT status FROM accinfo");
        // The period quoted in the answer is shorter than the one passed. The comparison is exact,
        // so keep the two different.
        QTest::newRow("statement, a period that is no month")
            << true << QStringList{} << profitStatement.arg(QStringLiteral("'999999999999999999999'"))
            << QStringLiteral("报表期间“99999999999999999999”不正确") << statements;
        QTest::newRow("statement, a date past the calendar")
            << true << QStringList{} << profitStatement.arg(QStringLiteral("kv_finance_period(), '2100-01-01'"))
            << QStringLiteral("报表日期2100-01-01不在1990-01-01至2099-12-31之间") << statements;
        // The factor is 10 to the 20th, so even a QM(1002) of 0.01 gives 10 to the 18th, past the
        // stated limit of 10 to the 16th.
        QTest::newRow("statement, a cell no statement shows")
            << true
            << QStringList{QStringLiteral("UPDATE storecw_lrbmbm SET flagpost = 0"),
                           QStringLiteral("UPDATE storecw_lrbmbd SET c = '=QM(1002)*100000000000000000000' WHERE b = '1'")}
            << profitStatement.arg(QStringLiteral("kv_finance_period()"))
            << QStringLiteral("第2行C列的公式“=QM(1002)*100000000000000000000”有误：结果超出了报表能记录的范围"
                              "（绝对值须小于10,000,000,000,000,000）")
            << statements;
        QTest::newRow("stock alarm order, limits no order line holds")
            << true
            << QStringList{QStringLiteral("UPDATE goods SET downqty = 999999999999999, topqty = 999999999999999.999 "
                                          "WHERE goodsid = '00000002'")}
            << QStringLiteral("SELECT * FROM storeledger_bj_creat_cgdd(kv_period(), to_char(current_date, 'YYYY-MM-DD'), '')")
            << QStringLiteral("生成采购订单没有完成：货品【01.020001 冻带鱼】的订货数量超出了采购订单能保存的范围，请检查该货品的库存上限和下限")
            << orders;
        // Three nested codes of 20 characters each make a path of 60, over the limit of 50. The
        // state also counts the areas with a goodsnojs, so a path written to the area rows alone
        // would show.
        QTest::newRow("area tree, a path no path column holds")
            << true
            << QStringList{QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('11111111111111111111', '华东', '0000'), "
                                          "('22222222222222222222', '上海', '11111111111111111111'), "
                                          "('33333333333333333333', '浦东', '22222222222222222222')")}
            << QStringLiteral("SELECT * FROM bs_update_areatree('33333333333333333333')")
            << QStringLiteral("类别“33333333333333333333”的层级编码（各上级类别的编码连同本类别的编码）共60个字符，超过了50个字符，"
                              "请缩短类别编码或减少层级")
            << QStringLiteral("SELECT count(*) || ':' || (SELECT count(goodsnojs) FROM area) FROM areatree");
        QTest::newRow("area tree, a node deleted meanwhile")
            << true << QStringList{} << QStringLiteral("SELECT * FROM bs_update_areatree('9999')")
            << QStringLiteral("类别“9999”不存在，可能已被删除，请刷新后再试") << QStringLiteral("SELECT count(*) FROM areatree");
        QTest::newRow("rights rows of an operator deleted meanwhile")
            << true << QStringList{} << QStringLiteral("SELECT * FROM inserttosecurity('0099')")
            << QStringLiteral("操作员“0099”不存在，可能已被删除，请刷新后再试") << QStringLiteral("SELECT count(*) FROM security");
        // Renaming the top subject lengthens the full names below it: four names of 60 characters
        // and three separators make 243. The answer names the deepest subject, not the renamed
        // one.
        QTest::newRow("subject whose full name no column holds")
            << true
            << QStringList{QStringLiteral("INSERT INTO iteminfo (itembm, itemmc, zl, jhd) VALUES "
                                          "('112301', repeat('长', 60), 1, 1), ('11230101', repeat('长', 60), 1, 1), "
                                          "('1123010101', repeat('长', 60), 1, 1)")}
            << QStringLiteral("UPDATE iteminfo SET itemmc = repeat('预', 60) WHERE itembm = '1123'")
            << QStringLiteral("科目1123010101的全称（各级科目名称连写）共243个字符，超过了200个字符，请缩短科目名称")
            << QStringLiteral("SELECT string_agg(itemmc || fullname, ',' ORDER BY itembm) FROM iteminfo WHERE itembm LIKE '1123%'");
        // Three levels come to 152 characters and still fit; the fourth makes 4 x 50 + 3 = 203.
        // Parents are inserted before their children.
        QTest::newRow("goods type whose full name no column holds")
            << true
            << QStringList{QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('Z9', repeat('长', 50))"),
                           QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('Z9.1', repeat('长', 50))"),
                           QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('Z9.1.1', repeat('长', 50))")}
            << QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('Z9.1.1.1', repeat('长', 50))")
            << QStringLiteral("货品类别“Z9.1.1.1”的全称（各级类别名称连写）共203个字符，超过了200个字符，请缩短类别名称")
            << QStringLiteral("SELECT count(*) FROM goodstypenew");
        QTest::newRow("stock alarm order, a day that is no date")
            << true << QStringList{} << QStringLiteral("SELECT * FROM storeledger_bj_creat_cgdd(kv_period(), 'abc', '')")
            << QStringLiteral("业务日期“abc”不是有效的日期（年-月-日），请重新输入") << orders;
    }
    void runEndsInChineseAndChangesNothing()
    {
        QFETCH(bool, demo);
        QFETCH(QStringList, prepare);
        QFETCH(QString, run);
        QFETCH(QString, answer);
        QFETCH(QString, state);
        TestDatabase db(demo ? TestDatabase::Demo : TestDatabase::Schema);
        for (const QString& s : prepare)
            db.exec(s);
        // Read after the preparation, which itself changes some of the tables being watched.
        const QString before = db.scalar(state).toString();
        // Uses Qt's default connection, so it has to come after db. Declared later, it is also
        // destroyed first, before the database goes.
        QSqlQuery q;
        QString got;
        if (q.exec(run)) {
            QVERIFY(q.next());
            got = q.value(0).toString();
        } else {
            // The driver's text can run over several lines; only the first holds the message.
            // Dropping the six characters of the ERROR: prefix and the spaces after it leaves the
            // bare sentence.
            got = q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0);
            if (got.startsWith(QLatin1String("ERROR:")))
                got = got.mid(6).trimmed();
        }
        QCOMPARE(got, answer);
        // Matters most for runs that return their answer as a value: no error undoes their
        // statement, so a partial change would stay.
        QCOMPARE(db.scalar(state).toString(), before);
    }
};

QTEST_GUILESS_MAIN(TestRunFailures)
#include "tst_runfailures.moc"
