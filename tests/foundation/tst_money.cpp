// Money rounding at the 0.49 threshold, amounts in capital characters and column sums.
#include "data/Dataset.h"
#include "foundation/MoneyRoutines.h"
#include "support/TestDatabase.h"

#include <QtTest>
#include <memory>

namespace {
Decimal dec(const char* text) { return Decimal::fromString(QString::fromLatin1(text)); }
} // namespace

// The rounding and capital tests are data-driven: a _data function fills a table and Qt Test runs
// the function of the same name once for each row. The test database is created before the first
// test and released after the last; sums() is the test that runs SQL.
class TestMoney : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

private slots:
    void initTestCase() { db = std::make_unique<TestDatabase>(); }
    void cleanupTestCase() { db.reset(); }

    void roundMoneyDecimal_data()
    {
        // Decimal amounts travel as text, so no binary fraction touches them before
        // Decimal::fromString. The type given to addColumn must match the one QFETCH names in the
        // test function.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<qint64>("rounded");
        QTest::newRow("0.49 up") << "1234.49" << qint64(1235);
        QTest::newRow("0.48 down") << "1234.48" << qint64(1234);
        QTest::newRow("0.4899999 down") << "7.4899999" << qint64(7);
        QTest::newRow("0.5 up") << "2.5" << qint64(3);
        QTest::newRow("fraction alone") << "0.49" << qint64(1);
        QTest::newRow("whole") << "100" << qint64(100);
        QTest::newRow("zero") << "0" << qint64(0);
        // Below zero the fraction is dropped whatever its size, so -1234.9 gives -1234, not -1235.
        QTest::newRow("negative only cut") << "-1234.9" << qint64(-1234);
        QTest::newRow("negative 0.49") << "-0.49" << qint64(0);
        // Guards against a detour through double: near this size doubles lie 1/64 apart, so .49
        // would be held as .484375 and the result would end in 345 instead of 346.
        QTest::newRow("large") << "123456789012345.49" << qint64(123456789012346);
    }
    void roundMoneyDecimal()
    {
        QFETCH(QString, amount);
        QFETCH(qint64, rounded);
        QCOMPARE(RoundMoney(Decimal::fromString(amount)), rounded);
    }

    void roundMoneyDouble_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("rounded");
        // The double nearest 0.49 (and 1.49, 100.49) lies below 0.49; that of 1234.49 and 2.49
        // above it.
        QTest::newRow("0.49 held as a double") << 0.49 << qint64(0);
        QTest::newRow("1.49") << 1.49 << qint64(1);
        QTest::newRow("100.49") << 100.49 << qint64(100);
        QTest::newRow("2.49") << 2.49 << qint64(3);
        QTest::newRow("1234.49") << 1234.49 << qint64(1235);
        QTest::newRow("1234.48") << 1234.48 << qint64(1234);
        // The product comes out near 1234.49 and has to go up to 1235; 12.344 * 100 is about
        // 1234.4 and is cut to 1234.
        QTest::newRow("12.3449 in cents") << 12.3449 * 100 << qint64(1235);
        QTest::newRow("12.344 in cents") << 12.344 * 100 << qint64(1234);
        QTest::newRow("negative") << -1234.9 << qint64(-1234);
        // Together with the first row this pins the threshold between two neighbouring doubles.
        // Adding a tolerance to the comparison would turn the 0.49 row into 1.
        QTest::newRow("next double above 0.49") << std::nextafter(0.49, 1.0) << qint64(1);
    }
    void roundMoneyDouble()
    {
        QFETCH(double, amount);
        QFETCH(qint64, rounded);
        QCOMPARE(RoundMoney(amount), rounded);
    }

    void roundToPlaces()
    {
        // The threshold applies to the last place kept: 12.3449 is 1234.49 hundredths, which
        // becomes 1235, so 12.35. Likewise 0.00009 is 0.9 of the fourth place and goes up to
        // 0.0001, while -12.349 is only cut.
        QCOMPARE(RoundMoneyPlaces(dec("12.3449"), 2), dec("12.35"));
        QCOMPARE(RoundMoneyPlaces(dec("12.344"), 2), dec("12.34"));
        QCOMPARE(RoundMoneyPlaces(dec("-12.349"), 2), dec("-12.34"));
        QCOMPARE(RoundMoneyPlaces(dec("0.00009"), 4), dec("0.0001"));
    }

    void capital_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("text");
        // 整 closes an amount that has no fen, and zero is still written out as 零圆整 instead of an
        // empty text.
        QTest::newRow("zero") << "0" << "零圆整";
        QTest::newRow("fen only") << "0.05" << "伍分";
        QTest::newRow("jiao only") << "0.5" << "伍角整";
        QTest::newRow("one") << "1" << "壹圆整";
        // The empty jiao place is spoken as 零, so that 1.05 cannot be read as 1.5.
        QTest::newRow("zero jiao") << "1.05" << "壹圆零伍分";
        QTest::newRow("yuan and jiao") << "1.5" << "壹圆伍角整";
        QTest::newRow("ten") << "10" << "壹拾圆整";
        QTest::newRow("hundred") << "100" << "壹佰圆整";
        // The run of three zeros in 10005 yields a single 零.
        QTest::newRow("zeros inside") << "10005" << "壹万零伍圆整";
        // Grouped by four digits this is 1 | 0001 | 0000: the leading zeros of the 万 group give
        // one 零, and the empty last group gives nothing.
        QTest::newRow("yi and wan") << "100010000" << "壹亿零壹万圆整";
        QTest::newRow("yi") << "100000000" << "壹亿圆整";
        QTest::newRow("negative") << "-1.5" << "负壹圆伍角整";
        QTest::newRow("all places") << "123.45" << "壹佰贰拾叁圆肆角伍分";
        // 0.0049 is 0.49 fen, which the money threshold lifts to one fen.
        QTest::newRow("rounded by 0.49") << "0.0049" << "壹分";
        // The groups are 98 | 7654 | 3210 | 9876. The upper two are read together as 98万7654
        // before a single 亿, so 万 occurs twice in the text.
        QTest::newRow("large") << "98765432109876.54" << "玖拾捌万柒仟陆佰伍拾肆亿叁仟贰佰壹拾万玖仟捌佰柒拾陆圆伍角肆分";
    }
    void capital()
    {
        QFETCH(QString, amount);
        QFETCH(QString, text);
        QCOMPARE(AmountToChineseCapital(Decimal::fromString(amount)), text);
    }

    void sums()
    {
        Dataset ds;
        // NULLs stand in both columns and count as nothing in the sums: amt gives 0.00004 +
        // 0.00005 = 0.00009, quantity gives 10.25 - 0.25 = 10.
        ds.setSql(QStringLiteral("SELECT * FROM (VALUES (1, 0.00004::numeric, 10.25::numeric), "
                                 "(2, 0.00005, NULL), (3, NULL, -0.25)) t(id, amt, quantity) ORDER BY id"));
        // Closed: nothing is read.
        QCOMPARE(SumAmt(ds), Decimal());
        ds.open();
        ds.moveTo(1);
        // The column is called amt in the query; asking for AMT shows that field names match
        // regardless of case.
        QCOMPARE(SumFieldRounded4(ds, QStringLiteral("AMT")), dec("0.0001"));
        QCOMPARE(SumFieldValues(ds, QStringLiteral("amt")), dec("0.00009"));
        QCOMPARE(SumQuantity(ds), dec("10"));
        // Summing has to visit the other rows, yet the caller must find the cursor where it left
        // it.
        QCOMPARE(ds.recNo(), 1);

        // A pending edit counts: it is posted first.
        ds.edit();
        // Positions count from 0, so the current row is id 2, whose quantity was NULL: 10.25 + 5 -
        // 0.25 = 15.
        ds.setValue(QStringLiteral("quantity"), 5);
        QCOMPARE(SumQuantity(ds), dec("15"));
        // Browse shows that the edit was ended by the post, and the cursor is still on the edited
        // row.
        QCOMPARE(ds.state(), Dataset::Browse);
        QCOMPARE(ds.recNo(), 1);

        Dataset empty;
        // WHERE false keeps the column but returns no row, so the field is found and the sum is
        // zero.
        empty.setSql(QStringLiteral("SELECT 1.5::numeric AS amt WHERE false"));
        empty.open();
        QCOMPARE(SumAmt(empty), Decimal());
        // An unknown field is an error, not a zero sum; ds is still open here, so the exception
        // comes from the name.
        QVERIFY_THROWS_EXCEPTION(DatasetError, SumFieldValues(ds, QStringLiteral("nosuch")));
    }
};

QTEST_MAIN(TestMoney)
#include "tst_money.moc"
