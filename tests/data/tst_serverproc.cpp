// Calling server procedures by name.
#include "data/ServerProc.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Calls small PostgreSQL functions through callProc and checks the ProcResult: its columns by
// name, or its error text and SQLSTATE when the server refuses. initTestCase creates the
// functions, and Qt Test runs it before the other slots, which depend on them. For the typed
// results the reference is the Qt driver itself: the same function is queried again through a
// prepared QSqlQuery on the default connection, and both rows must agree.
class TestServerProc : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        // Doubling the amount proves that the server computed the reply. PostgreSQL folds unquoted
        // names to lower case, so the columns really arrive as r_text and r_amount.
        db->exec(QStringLiteral(
            "CREATE FUNCTION echo_proc(p_text text, p_amount numeric) "
            "RETURNS TABLE (R_TEXT text, R_Amount numeric) LANGUAGE sql AS $$ SELECT p_text, p_amount * 2 $$"));
        // The outputs other than r_text change their argument, so handing the arguments back would
        // not pass. The last four are constants that add types no argument has, and a column that
        // is null on each call.
        db->exec(QStringLiteral(
            "CREATE FUNCTION typed_proc(p_text text, p_int integer, p_big bigint, p_flag boolean, p_day date, p_at timestamp) "
            "RETURNS TABLE (r_text varchar, r_int integer, r_big bigint, r_flag boolean, r_day date, r_at timestamp, "
            "r_stamp timestamptz, r_money numeric(18,2), r_ratio float8, r_none text) LANGUAGE sql AS $$ "
            "SELECT p_text, p_int + 1, p_big * 2, NOT p_flag, p_day + 1, p_at + interval '1 minute', "
            "timestamptz '2020-02-03 04:05:06.5+00', 12.50, 0.25, NULL::text $$"));
        // The caller chooses the SQLSTATE through p_state. The body never reads p_at; it is there
        // so that a row can pass a date-time and so change the way the call goes.
        db->exec(QStringLiteral(
            "CREATE FUNCTION refusing_proc(p_state text, p_at timestamp) RETURNS TABLE (r int) LANGUAGE plpgsql AS $$ "
            "BEGIN RAISE EXCEPTION '不能记帐' USING ERRCODE = p_state; END $$"));
    }
    void cleanupTestCase() { delete db; }

    void outputsByNameWithoutCase()
    {
        // The quote, backslash and percent sign must arrive unaltered. The amount goes as text,
        // and its double, 12345678901234.56, has 16 digits to keep.
        const ProcResult r = callProc(QStringLiteral("ECHO_PROC"), {QStringLiteral("它's \\ %"), QStringLiteral("6172839450617.28")});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.text(QStringLiteral("r_text")), QStringLiteral("它's \\ %"));
        // numeric keeps every digit
        QCOMPARE(r.text(QStringLiteral("R_AMOUNT")), QStringLiteral("12345678901234.56"));
        // Asking for a column the result lacks gives an invalid variant, not a failure.
        QVERIFY(!r.value(QStringLiteral("missing")).isValid());
    }

    // Every kind of argument reaches the server as its value, and every result comes back as the
    // driver's own query gives it, whichever way the call went (a date-time goes the driver's way).
    void valuesBothWays_data()
    {
        QTest::addColumn<QVariantList>("args");
        // 2^40 does not fit 32 bits, so a narrowed bigint would show. 2024 is a leap year, so the
        // day after 28 February is the 29th.
        QTest::newRow("plain") << QVariantList{QStringLiteral("冻虾 'x'"), 41, qint64(1) << 40, true, QDate(2024, 2, 28), QVariant()};
        QTest::newRow("nulls") << QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        // One day more crosses the year's end, and one minute more crosses midnight into 2
        // January.
        QTest::newRow("date-time")
            << QVariantList{QStringLiteral("t"), -3, qint64(-5), false, QDate(2023, 12, 31), QDateTime(QDate(2024, 1, 1), QTime(23, 59))};
    }
    void valuesBothWays()
    {
        QFETCH(QVariantList, args);
        const ProcResult r = callProc(QStringLiteral("typed_proc"), args);
        QVERIFY2(r.ok, qPrintable(r.error));
        QSqlQuery q(QSqlDatabase::database());
        // Makes the driver hand over numeric columns as text instead of doubles; it has to be set
        // before the query runs.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QVERIFY(q.prepare(QStringLiteral("SELECT * FROM typed_proc(?, ?, ?, ?, ?, ?)")));
        for (const QVariant& a : args)
            q.addBindValue(a);
        QVERIFY(q.exec() && q.next());
        const QSqlRecord want = q.record();
        // The loop below walks only the driver's columns, so a surplus column in the result would
        // go unnoticed without this count.
        QCOMPARE(r.row.count(), want.count());
        for (int i = 0; i < want.count(); ++i) {
            const QVariant got = r.value(want.fieldName(i)), expected = want.value(i);
            // Two nulls match whatever their types. Otherwise the type is compared as well,
            // because QVariant's equality converts between number types: an int 42 equals a 64-bit
            // 42.
            QVERIFY2(got.isNull() == expected.isNull() && (expected.isNull() || (got == expected && got.metaType() == expected.metaType())),
                     qPrintable(QStringLiteral("%1: %2 (%3), the driver gives %4 (%5)")
                                    .arg(want.fieldName(i), got.toString(), QString::fromLatin1(got.metaType().name()),
                                         expected.toString(), QString::fromLatin1(expected.metaType().name()))));
        }
        // Qt's own date arithmetic is a second reference, independent of the driver.
        QCOMPARE(r.value(QStringLiteral("r_day")), args[4].isNull() ? QVariant() : QVariant(args[4].toDate().addDays(1)));
    }

    // A refusal carries the server's state, on which the client repeats a deadlock.
    void failuresCarryTheServerState_data()
    {
        QTest::addColumn<QVariantList>("args");
        // 40P01 is PostgreSQL's state for a detected deadlock, and 40001 in the next row is a
        // serialization failure.
        QTest::newRow("one round trip") << QVariantList{QStringLiteral("40P01"), QVariant()};
        QTest::newRow("driver's way") << QVariantList{QStringLiteral("40001"), QDateTime(QDate(2024, 1, 1), QTime(8, 0))};
    }
    void failuresCarryTheServerState()
    {
        QFETCH(QVariantList, args);
        const ProcResult r = callProc(QStringLiteral("refusing_proc"), args);
        QVERIFY(!r.ok);
        QCOMPARE(r.sqlState, args[0].toString());
        // Only containment is checked, since the text may carry more than the raised message.
        QVERIFY2(r.error.contains(QStringLiteral("不能记帐")), qPrintable(r.error));
    }

    void failuresAnswerTheServerText()
    {
        const ProcResult bad = callProc(QStringLiteral("no_such_proc"), {1});
        QVERIFY(!bad.ok);
        QVERIFY(bad.error.contains(QStringLiteral("no_such_proc")));
        // A function name cannot be sent as a bound value, so a name that carries its own SQL has
        // to fail as a call, and the users table must still have its rows afterwards.
        const ProcResult injected = callProc(QStringLiteral("echo_proc('x', 1); drop table users; --"));
        QVERIFY(!injected.ok);
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM users")).toInt() >= 1);
    }
};

QTEST_MAIN(TestServerProc)
#include "tst_serverproc.moc"
