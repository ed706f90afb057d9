// Reading rows into a dataset: every column type reads as the Qt driver reads it (type,
// value, null), parameters bind as through the driver, and the compact rows keep what edits
// and saves rely on (old values, NULL apart from empty text, money to the last place).
#include "data/Dataset.h"
#include "data/DatasetError.h"
#include "data/TAccessDB.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Checks what a Dataset holds after reading PostgreSQL rows, which parameters it sends, how it
// fails, and what it saves after edits. Expected values come mostly from a second route to the
// same data: the Qt driver running the same statement, or the server's own text for a number. The
// table is refilled before each test, so counts can be worked out from its three rows and a test
// may change them freely.
class TestDatasetRead : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral("CREATE TABLE tr (id varchar(10) PRIMARY KEY, name varchar(40), memo text, amt numeric(18,2), "
                                "qty numeric(18,3), billdate date, n integer)"));
    }
    // QtTest calls init() before each test function and again before each of its data rows.
    void init()
    {
        db->exec(QStringLiteral("DELETE FROM tr"));
        // Row A has an empty memo, B a NULL one and C a single space, three values that must not
        // be mixed up. The large amounts have 16 and 17 digits, more than the 15 a double is sure
        // to keep.
        db->exec(QStringLiteral("INSERT INTO tr VALUES ('A', '带鱼', '', 12345678901234.56, 0.001, '2024-02-29', 1), "
                                "('B', NULL, NULL, NULL, -99999999999999.999, NULL, NULL), ('C', '带鱼', ' ', -0.01, 0, '1999-12-31', -7)"));
    }
    void cleanupTestCase() { delete db; }

    void columnsReadAsTheDriverReadsThem_data()
    {
        QTest::addColumn<QString>("expr");
        // Each expression is also the name of its data row. Besides plain values they cover the
        // ends of integer ranges, infinities, NaN, a date BC, padded and empty text, empty bytes,
        // typed NULLs and time zones with a half-hour offset.
        const char* const exprs[] = {
            "1::int2", "'-2147483648'::int4", "9223372036854775807::int8", "-42::int8", "1.5::float8", "2.25::float4",
            "'Infinity'::float8", "'NaN'::float8", "true", "false", "'2024-02-29'::date", "'infinity'::date",
            "'0044-03-15 BC'::date", "'x  '::char(3)", "''::text", "'东海渔业'::varchar", "null::int", "null::numeric",
            "null::text", "null::date", "null::bool", "null::timestamp", "'\\x00ff41'::bytea", "''::bytea", "26::oid",
            "'1 day 02:00'::interval", "'10:20:30.5'::time", "'2024-01-31 10:20:30.123456'::timestamp",
            "'2024-01-31 10:20:30+08'::timestamptz", "'2024-07-01 00:00:00-05:30'::timestamptz", "'{1,2}'::int[]",
            "'a'::name", "'f47ac10b-58cc-4372-a567-0e02b2c3d479'::uuid"};
        for (const char* e : exprs)
            QTest::newRow(e) << QString::fromUtf8(e);
    }
    void columnsReadAsTheDriverReadsThem()
    {
        QFETCH(QString, expr);
        const QString sql = QStringLiteral("SELECT %1 AS v").arg(expr);
        QSqlQuery q;
        // With this policy the driver returns numeric values as text, so they are not rounded
        // through a double. It has to be set before exec().
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.setForwardOnly(true);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        const QVariant want = q.value(0);
        Dataset ds;
        ds.setSql(sql);
        ds.open();
        const QVariant got = ds.valueAt(0, 0);
        QCOMPARE(got.isNull(), want.isNull());
        QCOMPARE(got.isValid(), want.isValid());
        if (q.record().field(0).typeID() == 1700 && !want.isNull()) {
            QCOMPARE(got.value<Decimal>(), Decimal::fromString(want.toString()));
            return;
        }
        // A NULL is compared by type as well: null::int and null::date must each carry the type
        // the driver gives them.
        QCOMPARE(got.metaType(), want.metaType());
        // NaN is not equal to itself, so a plain comparison would fail even when both sides read
        // it correctly. Infinity compares normally.
        if (want.typeId() == QMetaType::Double && std::isnan(want.toDouble()))
            QVERIFY(std::isnan(got.toDouble()));
        else
            QCOMPARE(got, want);
    }

    void numericColumnsKeepEveryPlace_data()
    {
        QTest::addColumn<QString>("text");
        // With eight places, 92233720368.54775807 is 9223372036854775807 units, the largest signed
        // 64-bit integer, and the next value is one unit beyond it. Others have more than eight
        // places, an exponent, or zeros at the end.
        for (const char* t : {"0.00000001", "-0.00000001", "92233720368.54775807", "92233720368.54775808",
                              "-12345678901234567890.12345678", "1e20", "0.123456789", "NaN", "100",
                              "0.80000000000000000000", "-3.12500000000000000001", "12.000000000"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void numericColumnsKeepEveryPlace()
    {
        QFETCH(QString, text);
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT :t::numeric AS v"));
        // The number is bound as text and cast by the server, so no double comes between the text
        // above and the column read.
        ds.setParam(QStringLiteral("t"), text);
        ds.open();
        // Both sides end as Decimal, so the value must match what the server's text gives, while
        // the way it is written may differ.
        QCOMPARE(ds.valueAt(0, 0).value<Decimal>(), Decimal::fromString(db->scalar(QStringLiteral("SELECT '%1'::numeric::text").arg(text)).toString()));
    }

    void parametersBindAsThroughTheDriver_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << "SELECT count(*) FROM tr WHERE name = :v" << QVariant(QStringLiteral("带鱼")) << "2";
        // Bound as a value, the quotes are part of the name sought and no row matches. Pasted into
        // the statement, the same text would make the condition true for every row.
        QTest::newRow("quote in the value") << "SELECT count(*) FROM tr WHERE name = :v" << QVariant(QStringLiteral("x' OR '1'='1")) << "0";
        // In SQL a comparison with NULL is never true, so even row B with its NULL name is not
        // counted.
        QTest::newRow("null matches nothing") << "SELECT count(*) FROM tr WHERE name = :v" << QVariant() << "0";
        // n is 1, NULL and -7, so only row A counts.
        QTest::newRow("integer") << "SELECT count(*) FROM tr WHERE n > :v" << QVariant(0) << "1";
        QTest::newRow("date") << "SELECT count(*) FROM tr WHERE billdate < :v" << QVariant(QDate(2000, 1, 1)) << "1";
        QTest::newRow("money") << "SELECT count(*) FROM tr WHERE amt = :v" << Decimal::fromString("-0.01").toVariant() << "1";
        QTest::newRow("double") << "SELECT count(*) FROM tr WHERE qty = :v" << QVariant(0.001) << "1";
        QTest::newRow("bool") << "SELECT count(*) FROM tr WHERE (n > 0) = :v" << QVariant(true) << "1";
        // :V and :v are one parameter. id >= 'B' leaves B and C, and id <> 'B' then leaves C
        // alone.
        QTest::newRow("used twice, one value") << "SELECT count(*) FROM tr WHERE id >= :V AND id <> :v" << QVariant(QStringLiteral("B")) << "1";
        QTest::newRow("a cast is no placeholder") << "SELECT count(*) FROM tr WHERE n::text = :v" << QVariant(QStringLiteral("-7")) << "1";
        // The quoted ':v' must stay literal text. No id equals it, so the name alone decides and
        // rows A and C count.
        QTest::newRow("quoted colon is text") << "SELECT count(*) FROM tr WHERE id <> ':v' AND name = :v" << QVariant(QStringLiteral("带鱼")) << "2";
        // Only C, dated 1999-12-31, is before 2024: A is dated 2024-02-29 and the NULL date of B
        // does not match.
        QTest::newRow("timestamp through the driver") << "SELECT count(*) FROM tr WHERE billdate < :v"
                                                       << QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))) << "1";
    }
    void parametersBindAsThroughTheDriver()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        Dataset ds;
        ds.setSql(sql);
        ds.setParam(QStringLiteral("v"), value);
        ds.open();
        QCOMPARE(ds.valueAt(0, 0).toString(), expected);
    }

    void aFailedReadNamesTheServersErrorAndLeavesTheConnectionUsable()
    {
        Dataset ds;
        ds.setObjectName(QStringLiteral("qryBad"));
        ds.setSql(QStringLiteral("SELECT 1 / (n - n) FROM tr"));   // fails after the first rows are on their way
        try {
            ds.open();
            // QFAIL returns from the test, so an open() that does not throw cannot slip through to
            // the checks below.
            QFAIL("no error");
        } catch (const DatasetError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("qryBad")), e.what());
            // The message has to carry both the dataset's object name and the server's code for
            // the division by zero.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("22012")), e.what());
        }
        QVERIFY(!ds.isOpen());
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tr")).toInt(), 3);
        // the same after thousands of rows
        ds.setSql(QStringLiteral("SELECT 1 / (i - 10000) FROM generate_series(1, 20000) i"));
        QVERIFY_THROWS_EXCEPTION(DatasetError, ds.open());
        QVERIFY(!ds.isOpen());
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tr")).toInt(), 3);
    }

    void editsKeepOldValuesNullAndEmptyApart()
    {
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT * FROM tr ORDER BY id"));
        ds.setUpdateTable(QStringLiteral("tr"));
        ds.setKeyFields({QStringLiteral("id")});
        ds.open();
        // as read: empty text is not NULL
        QVERIFY(!ds.fieldByName("memo").isNull());
        // An empty and a null QString compare equal, so this line could not tell empty text from
        // NULL; the isNull() check before it does.
        QCOMPARE(ds.fieldByName("memo").asString(), QString());
        ds.next();
        QVERIFY(ds.fieldByName("memo").isNull());
        QVERIFY(ds.fieldByName("amt").isNull());
        // row A: text made NULL, money changed; row B: NULL text made empty
        ds.first();
        ds.edit();
        // An invalid QVariant stands for NULL, while the empty string set on row B further down is
        // a value.
        ds.setValue(QStringLiteral("memo"), QVariant());
        ds.setValue(QStringLiteral("amt"), QStringLiteral("-12345678901234.56"));
        QCOMPARE(ds.fieldByName("amt").oldValue().value<Decimal>().toString(), QStringLiteral("12345678901234.56"));
        ds.post();
        // post() ends the edit but keeps the values as read, because the save still needs them to
        // find the row.
        QCOMPARE(ds.fieldByName("memo").oldValue().toString(), QString());
        QVERIFY(!ds.fieldByName("memo").oldValue().isNull());
        ds.next();
        ds.edit();
        ds.setValue(QStringLiteral("memo"), QStringLiteral(""));
        ds.post();
        QVERIFY(ds.fieldByName("memo").oldValue().isNull());
        // the update finds each row by the old values it read (empty text and NULL apart)
        TAccessDB access;
        QVERIFY(access.ApplySingleDataSet(&ds, QSqlDatabase::database()));
        // concat_ws leaves out NULL arguments. With memo NULL, memo = '' is NULL too and drops
        // out, so row A gives three parts instead of four.
        QCOMPARE(db->scalar(QStringLiteral("SELECT concat_ws('|', id, memo IS NULL, memo = '', amt) FROM tr WHERE id = 'A'")).toString(),
                 QStringLiteral("A|t|-12345678901234.56"));
        // Here memo is empty and not NULL, so both tests give a value, f and then t.
        QCOMPARE(db->scalar(QStringLiteral("SELECT concat_ws('|', id, memo IS NULL, memo = '') FROM tr WHERE id = 'B'")).toString(),
                 QStringLiteral("B|f|t"));
    }
};

QTEST_MAIN(TestDatasetRead)
#include "tst_datasetread.moc"
