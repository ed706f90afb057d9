// Exact decimals: parsing, text, arithmetic and rounding.
#include "data/Decimal.h"

#include <QtTest>

class TestDecimal : public QObject
{
    Q_OBJECT
private slots:
    void parseAndText_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("two");
        QTest::newRow("money") << "12345678901234.56" << true << "12345678901234.56" << "12345678901234.56";
        // Ties round away from zero: -0.005 gives -0.01, where rounding half to even or half up
        // would give zero.
        QTest::newRow("negative") << "-0.005" << true << "-0.005" << "-0.01";
        QTest::newRow("zero") << "0.000" << true << "0" << "0.00";
        QTest::newRow("blanks and plus") << " +7.5 " << true << "7.5" << "7.50";
        QTest::newRow("exponent") << "1.5e3" << true << "1500" << "1500.00";
        // Nine places come back as eight with the last one rounded, and ok stays true: surplus
        // places are no parse failure.
        QTest::newRow("many places rounded") << "0.123456789" << true << "0.12345679" << "0.12";
        // A failed parse leaves zero, not the leading 12, so only the ok flag tells this result
        // from a real "0".
        QTest::newRow("text") << "12a" << false << "0" << "0.00";
        QTest::newRow("empty") << "" << false << "0" << "0.00";
        QTest::newRow("full-width digits") << "１２.５" << true << "12.5" << "12.50";
        // In units of 0.00000001 this is 9007199254740993, which is 2^53 + 1, the first whole
        // number a double cannot hold.
        QTest::newRow("beyond a double's exact units") << "-90071992.54740993" << true << "-90071992.54740993" << "-90071992.55";
    }
    void parseAndText()
    {
        QFETCH(QString, in);
        QFETCH(bool, ok);
        QFETCH(QString, plain);
        QFETCH(QString, two);
        bool parsed = false;
        const Decimal d = Decimal::fromString(in, &parsed);
        QCOMPARE(parsed, ok);
        QCOMPARE(d.toString(), plain);
        QCOMPARE(d.toString(2), two);
    }

    // A Decimal turns into the double its exact text would give.
    void toDouble_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* t : {"0.1", "-123456.78901234", "0.00000001", "90071992.54740993", "12345678901234.56", "-0.5"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void toDouble()
    {
        QFETCH(QString, text);
        QCOMPARE(Decimal::fromString(text).toDouble(), text.toDouble());
        // The same number read through the QVariant, as code that knows nothing of Decimal would
        // read it.
        QCOMPARE(Decimal::fromString(text).toVariant().toDouble(), text.toDouble());
    }

    void arithmeticIsExact()
    {
        QCOMPARE((Decimal::fromString("0.1") + Decimal::fromString("0.2")).toString(2), QStringLiteral("0.30"));
        // With doubles this equality is false, because 0.1 + 0.2 gives 0.30000000000000004.
        QVERIFY(Decimal::fromString("0.1") + Decimal::fromString("0.2") == Decimal::fromString("0.3"));
        QCOMPARE((Decimal::fromString("12.345") * Decimal::fromString("3.2")).toString(), QStringLiteral("39.504"));
        // A quotient that does not end stops at eight places.
        QCOMPARE((Decimal(10) / Decimal(3)).toString(), QStringLiteral("3.33333333"));
        // The product has 17 digits; counted in units of 0.00000001 it is about 10^25, far past a
        // 64-bit integer.
        QCOMPARE((Decimal::fromString("99999999999999.99") * Decimal(1000)).toString(), QStringLiteral("99999999999999990"));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, Decimal(1) / Decimal());
    }

    void roundingAndGrouping()
    {
        QCOMPARE(Decimal::fromString("2.345").rounded(2).toString(), QStringLiteral("2.35"));
        QCOMPARE(Decimal::fromString("-2.5").toString(0), QStringLiteral("-3"));
        // A negative amount that rounds to zero loses its minus sign.
        QCOMPARE(Decimal::fromString("-0.004").toString(2), QStringLiteral("0.00"));
        QCOMPARE(Decimal::fromString("1.5").toString(10), QStringLiteral("1.5000000000"));
        QCOMPARE(Decimal::fromString("-123456789012345678901.5").toString(), QStringLiteral("-123456789012345678901.5"));
        QCOMPARE(Decimal::fromString("-2.345").rounded(2).toString(), QStringLiteral("-2.35"));
        // Truncation goes toward zero; rounding the same number would give -2.35.
        QCOMPARE(Decimal::fromString("-2.349").truncated(2).toString(), QStringLiteral("-2.34"));
        QCOMPARE(Decimal::fromString("1234567.5").toGroupedString(2), QStringLiteral("1,234,567.50"));
        // Rounding comes before grouping: -999.999 becomes -1000.00, and only then is there a
        // thousands separator to place.
        QCOMPARE(Decimal::fromString("-999.999").toGroupedString(2), QStringLiteral("-1,000.00"));
        QCOMPARE(Decimal::fromDouble(0.1 + 0.2).toString(2), QStringLiteral("0.30"));
        QVERIFY(Decimal::fromString("1.10") == Decimal::fromString("1.1"));
        QVERIFY(Decimal::fromString("-1") < Decimal());
    }

    void variants()
    {
        QCOMPARE(Decimal::fromVariant(QVariant(3)).toString(), QStringLiteral("3"));
        QCOMPARE(Decimal::fromVariant(QVariant(QStringLiteral("4.25"))).toString(), QStringLiteral("4.25"));
        // An invalid variant, such as a missing value, reads as zero.
        QCOMPARE(Decimal::fromVariant(QVariant()).toString(), QStringLiteral("0"));
        const QVariant v = Decimal::fromString("1.5").toVariant();
        QCOMPARE(v.value<Decimal>().toString(), QStringLiteral("1.5"));
        // Variants compare by value, so 1.5 and 1.50 are equal.
        QVERIFY(v == Decimal::fromString("1.50").toVariant());
        // other layers read it as text or a number
        QCOMPARE(v.toString(), QStringLiteral("1.5"));
        QCOMPARE(v.toDouble(), 1.5);
    }
};

QTEST_MAIN(TestDecimal)
#include "tst_decimal.moc"
