// Calling server procedures by name.
#include "data/ServerProc.h"
#include "support/TestDatabase.h"

#include <QtTest>

class TestServerProc : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral(
            "CREATE FUNCTION echo_proc(p_text text, p_amount numeric) "
            "RETURNS TABLE (R_TEXT text, R_Amount numeric) LANGUAGE sql AS $$ SELECT p_text, p_amount * 2 $$"));
    }
    void cleanupTestCase() { delete db; }

    void outputsByNameWithoutCase()
    {
        const ProcResult r = callProc(QStringLiteral("ECHO_PROC"), {QStringLiteral("它's \\ %"), QStringLiteral("6172839450617.28")});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.text(QStringLiteral("r_text")), QStringLiteral("它's \\ %"));
        // numeric keeps every digit
        QCOMPARE(r.text(QStringLiteral("R_AMOUNT")), QStringLiteral("12345678901234.56"));
        QVERIFY(!r.value(QStringLiteral("missing")).isValid());
    }

    void failuresAnswerTheServerText()
    {
        const ProcResult bad = callProc(QStringLiteral("no_such_proc"), {1});
        QVERIFY(!bad.ok);
        QVERIFY(bad.error.contains(QStringLiteral("no_such_proc")));
        const ProcResult injected = callProc(QStringLiteral("echo_proc('x', 1); drop table users; --"));
        QVERIFY(!injected.ok);
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM users")).toInt() >= 1);
    }
};

QTEST_MAIN(TestServerProc)
#include "tst_serverproc.moc"
