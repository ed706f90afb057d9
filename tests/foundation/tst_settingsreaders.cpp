// The account-set settings readers: present values, missing rows and empty columns.
#include "data/ServerProc.h"
#include "foundation/SettingsReaders.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QtTest>

// Qt Test runs the slots in the order they are declared, all on the one database made in
// initTestCase. Nothing is reset between them: emptyColumns blanks columns that presentValues
// filled, and missingRows deletes the accinfo row for good. A new slot that needs accinfo has to
// stand before missingRows or insert a row itself.
class TestSettingsReaders : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

private slots:
    void initTestCase() { db = new TestDatabase; }
    void cleanupTestCase() { delete db; }

    void presentValues()
    {
        db->exec(QStringLiteral("UPDATE accinfo SET status = 1, cw_status = 1, jisuanaprice = true, storehsfs = 1, "
                                "danweiname = '岚舟冷库', addressphone = '港区一路 1 号', cg_taxrate = 13, xspricen = 2.5, "
                                "version = '1.9'"));
        db->exec(QStringLiteral("UPDATE danwei SET 税务登记号 = 'T123', 开户银行及帐号 = '工行 001'"));
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202407' WHERE optionname = 'YYYYMM'"));
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202406' WHERE optionname = 'CW_YYYYMM'"));
        db->exec(QStringLiteral("UPDATE accoptions SET memo = 'main.png' WHERE optionname = 'MainPicture'"));
        QCOMPARE(GetAccStatus(), 1);
        QCOMPARE(GetAccCWStatus(), 1);
        QCOMPARE(GetAccJisuanAprice(), true);
        QCOMPARE(GetAccStoreHSFS(), 1);
        QCOMPARE(GetOptionYYYYMM(), QStringLiteral("202407"));
        QCOMPARE(GetOptionCWYYYYMM(), QStringLiteral("202406"));
        // This option and FuKuCunOUTQty are not set above; the expected values come from the rows
        // the test database starts with.
        QCOMPARE(GetOptionBillNoFlag(), QStringLiteral("1"));
        QCOMPARE(GetOptionFuKuCunOUTQty(), QStringLiteral("0"));
        QCOMPARE(GetOptionMainPicture(), QStringLiteral("main.png"));
        QCOMPARE(GetAccCGTaxRate(), 13.0);
        QCOMPARE(GetAccXSPriceN(), 2.5);
        QCOMPARE(GetAccVersion(), QStringLiteral("1.9"));
        QCOMPARE(GetUnitInfo(QStringLiteral("DANWEINAME")), QStringLiteral("岚舟冷库"));
        QCOMPARE(GetUnitInfo(QStringLiteral("ADDRESSPHONE")), QStringLiteral("港区一路 1 号"));
        // The two cGroup names are answered from the danwei table, 税务登记号 and 开户银行及帐号, while the
        // two names before them come from accinfo.
        QCOMPARE(GetUnitInfo(QStringLiteral("cGroupID")), QStringLiteral("T123"));
        QCOMPARE(GetUnitInfo(QStringLiteral("cGroupName")), QStringLiteral("工行 001"));
        // Names are matched with their case. The lower-case spelling is not recognised and gives
        // two spaces, which keeps it apart from the empty string that a known name gives for a
        // NULL column.
        QCOMPARE(GetUnitInfo(QStringLiteral("danweiname")), QStringLiteral("  "));
        QCOMPARE(GetCostPriceRight(QStringLiteral("0001")), 1);
        QCOMPARE(GetCostPriceRight(QStringLiteral("nobody")), 0);
    }

    void emptyColumns()
    {
        // A NULL number reads as 0 and a NULL name as an empty string, but a NULL version falls
        // back to 1.8. That fallback needs the row to exist: missingRows expects an empty version.
        db->exec(QStringLiteral("UPDATE accinfo SET cw_status = NULL, version = NULL, danweiname = NULL"));
        QCOMPARE(GetAccCWStatus(), 0);
        QCOMPARE(GetAccVersion(), QStringLiteral("1.8"));
        QCOMPARE(GetUnitInfo(QStringLiteral("DANWEINAME")), QString());
    }

    void missingRows()
    {
        // BILLNOFLAG has to survive this delete, because the next slot reads and updates it.
        db->exec(QStringLiteral("DELETE FROM accoptions WHERE optionname IN ('FuKuCunOUTQty', 'YYYYMM')"));
        QCOMPARE(GetOptionFuKuCunOUTQty(), QString());
        QCOMPARE(GetOptionYYYYMM(), QString());
        db->exec(QStringLiteral("DELETE FROM accinfo"));
        QCOMPARE(GetAccStatus(), 0);
        QCOMPARE(GetAccJisuanAprice(), false);
        QCOMPARE(GetAccCGTaxRate(), 0.0);
        QCOMPARE(GetAccVersion(), QString());
        QCOMPARE(GetUnitInfo(QStringLiteral("ADDRESSPHONE")), QString());
    }

    void aChangeMadeElsewhereIsSeenAtTheNextRead()
    {
        QSqlDatabase other = db->open(QStringLiteral("other"));
        // Reading once before the update matters: a reader that kept its first answer would return
        // 1 again below.
        QCOMPARE(GetOptionBillNoFlag(), QStringLiteral("1"));
        QSqlQuery(other).exec(QStringLiteral("UPDATE accoptions SET optionvalue = '0' WHERE optionname = 'BILLNOFLAG'"));
        QCOMPARE(GetOptionBillNoFlag(), QStringLiteral("0"));
    }

    void passwordsAreHashedAndChecked()
    {
        auto check = [this](const QString& user, const QString& pw) { return db->passwordMatches(user, pw); };
        // no stored hash: the empty password
        QVERIFY(check(QStringLiteral("0001"), QString()));
        QVERIFY(!check(QStringLiteral("0001"), QStringLiteral("x")));
        // The quote, semicolon and dashes would break a statement put together from text, so the
        // password has to travel as a value. The check with the bare s3cret shows that nothing was
        // cut off at the quote.
        QVERIFY(callProc(QStringLiteral("set_user_password"), {QStringLiteral("0001"), QStringLiteral("s3cret'; --")}).value(QStringLiteral("ok")).toBool());
        QVERIFY(check(QStringLiteral("0001"), QStringLiteral("s3cret'; --")));
        QVERIFY(!check(QStringLiteral("0001"), QStringLiteral("s3cret")));
        // An empty password fits only a user who exists and has no hash; an unknown user is
        // refused even with it.
        QVERIFY(!check(QStringLiteral("9999"), QString()));
        const QString stored = db->scalar(QStringLiteral("SELECT pwhash FROM userpasswords WHERE userid = '0001'")).toString();
        // bcrypt hashes begin with $2, so this tells a hash from plain text.
        QVERIFY(stored.startsWith(QStringLiteral("$2")));
        QVERIFY(!stored.contains(QStringLiteral("s3cret")));
        // change of one's own password needs the old one
        QVERIFY(!callProc(QStringLiteral("change_user_password"), {QStringLiteral("0001"), QStringLiteral("wrong"), QStringLiteral("n")}).value(QStringLiteral("ok")).toBool());
        QVERIFY(callProc(QStringLiteral("change_user_password"), {QStringLiteral("0001"), QStringLiteral("s3cret'; --"), QStringLiteral("n")}).value(QStringLiteral("ok")).toBool());
        QVERIFY(check(QStringLiteral("0001"), QStringLiteral("n")));
        // the users list carries no password column
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = 'users' AND column_name LIKE 'ps%'")).toInt() == 0);
    }
};

QTEST_MAIN(TestSettingsReaders)
#include "tst_settingsreaders.moc"
