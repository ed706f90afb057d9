// A bill goes into the period the server has open: a new head, or a head moved to another
// period, written by a workstation carries the open stock period (a voucher the open finance
// period), else it is refused with both periods named. Heads already stored keep theirs, the
// owner's sessions bring in what they like, and a month-end run racing a save either commits
// first (the save reads the new period) or waits for it (and finds the bill open).
#include "ServerFixture.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace kvtest;

namespace {
// The server's message of a statement on the connection, empty when it went through.
QString refusal(const QSqlDatabase& c, const QString& sql, const QVariantList& args = {})
{
    QSqlQuery q(c);
    q.prepare(sql);
    for (const QVariant& a : args)
        q.addBindValue(a);
    if (q.exec())
        return QString();
    const QString text = q.lastError().databaseText();
    return text.section(u'\n', 0, 0).remove(QStringLiteral("ERROR:  "));
}

QString stockRefusal(const QString& bill, const QString& open)
{
    return QStringLiteral("单据的进销存期间%1不是当前进销存期间%2，单据没有保存。请取消后重新新增单据")
        .arg(bill, open);
}
} // namespace

class TestBillPeriods : public QObject
{
    Q_OBJECT

private slots:
    // A workstation's new head of several bill kinds, in the open period or another.
    void aNewBillTakesTheOpenPeriod_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariant>("yyyymm");
        QTest::addColumn<QString>("refused");
        const QVariant none{QMetaType::fromType<QString>()};
        for (const char* t : {"storeqgdm", "storecgrkm", "storexsskm", "storeskdm"}) {
            const QString table = QString::fromLatin1(t);
            QTest::addRow("%s open", t) << table << QVariant(QStringLiteral("202403")) << QString();
            QTest::addRow("%s closed month", t) << table << QVariant(QStringLiteral("202402")) << stockRefusal(QStringLiteral("202402"), QStringLiteral("202403"));
            QTest::addRow("%s later month", t) << table << QVariant(QStringLiteral("202404")) << stockRefusal(QStringLiteral("202404"), QStringLiteral("202403"));
            // written without its period, the head goes into the open one
            QTest::addRow("%s none", t) << table << none << QString();
        }
    }
    void aNewBillTakesTheOpenPeriod()
    {
        QFETCH(QString, table);
        QFETCH(QVariant, yyyymm);
        QFETCH(QString, refused);
        TestDatabase db;
        seedColdStore(db);
        const QSqlDatabase ws = QSqlDatabase::database();
        QCOMPARE(refusal(ws, QStringLiteral("INSERT INTO %1 (billid, code, billdate, yyyymm) VALUES ('N1', 'N1', '2024-03-05', ?)").arg(table),
                         {yyyymm}),
                 refused);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE billid = 'N1'").arg(table)).toInt(), refused.isEmpty() ? 1 : 0);
        if (refused.isEmpty())
            QCOMPARE(db.scalar(QStringLiteral("SELECT yyyymm FROM %1 WHERE billid = 'N1'").arg(table)).toString(), QStringLiteral("202403"));
    }

    // Heads stored before keep their period (one of a later month left by a reopening stays
    // editable); moving a head to another period takes the open one only. The owner's session
    // (set-up, demo data, administration) writes any period.
    void aStoredBillKeepsItsPeriod()
    {
        TestDatabase db;
        seedColdStore(db);
        head(db, QStringLiteral("storeqgdm"), QStringLiteral("L1"), {{QStringLiteral("yyyymm"), QStringLiteral("202404")},
                                                                    {QStringLiteral("clientid"), QStringLiteral("C1")}});
        const QSqlDatabase ws = QSqlDatabase::database();
        QCOMPARE(refusal(ws, QStringLiteral("UPDATE storeqgdm SET memo = '补记' WHERE billid = 'L1'")), QString());
        QCOMPARE(refusal(ws, QStringLiteral("UPDATE storeqgdm SET yyyymm = '202405' WHERE billid = 'L1'")),
                 stockRefusal(QStringLiteral("202405"), QStringLiteral("202403")));
        QCOMPARE(refusal(ws, QStringLiteral("UPDATE storeqgdm SET yyyymm = '202403' WHERE billid = 'L1'")), QString());
        QCOMPARE(db.scalar(QStringLiteral("SELECT yyyymm || memo FROM storeqgdm WHERE billid = 'L1'")).toString(), QStringLiteral("202403补记"));
    }

    // A voucher goes into the open finance period of started books.
    void aNewVoucherTakesTheOpenFinancePeriod_data()
    {
        QTest::addColumn<int>("months");   // from the open finance period
        QTest::addColumn<bool>("refused");
        QTest::newRow("open") << 0 << false;
        QTest::newRow("later month") << 1 << true;
    }
    void aNewVoucherTakesTheOpenFinancePeriod()
    {
        QFETCH(int, months);
        QFETCH(bool, refused);
        TestDatabase db(TestDatabase::Demo);
        const QString open = db.scalar(QStringLiteral("SELECT kv_finance_period()")).toString();
        const QString p = QDate::fromString(open + QStringLiteral("01"), QStringLiteral("yyyyMMdd")).addMonths(months).toString(QStringLiteral("yyyyMM"));
        const QSqlDatabase ws = QSqlDatabase::database();
        const QString error = refusal(ws, QStringLiteral("INSERT INTO cw_pingzhengm (billid, yyyymm, billdate, credtypeid, credno, credcode) "
                                                         "VALUES ('PV1', ?, (SELECT first_day FROM kv_period_days(?)), 1, 901, 901)"),
                                      {p, p});
        QCOMPARE(error, refused ? QStringLiteral("凭证的会计期间%1不是当前会计期间%2，凭证没有保存。请取消后重新新增凭证")
                                      .arg(p, open)
                                : QString());
    }

    // A month-end run and a save of a new bill at once, in both orders.
    void aSaveRacingTheMonthEnd_data()
    {
        QTest::addColumn<bool>("runFirst");
        QTest::newRow("the run commits first") << true;
        QTest::newRow("the save commits first") << false;
    }
    void aSaveRacingTheMonthEnd()
    {
        QFETCH(bool, runFirst);
        TestDatabase db;
        seedColdStore(db);
        QSqlDatabase first = db.open(QStringLiteral("ws1"));
        const QString save = QStringLiteral("INSERT INTO storeqgdm (billid, code, billdate, yyyymm, clientid) VALUES ('R1', 'R1', '2024-03-05', '202403', 'C1')");
        const QString run = QStringLiteral("SELECT issuccess::text || '|' || returnstring FROM sm_datatonext('202403', 0)");
        QVERIFY(QSqlQuery(first).exec(QStringLiteral("BEGIN")));
        if (runFirst)
            QCOMPARE(rowsOf(first, run), QStringList{QStringLiteral("1|结转数据完毕")});
        else
            QCOMPARE(refusal(first, save), QString());
        QString second;
        std::atomic<bool> done{false};
        std::thread other([&] {
            {
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("ws2"), db.name());
                if (c.open()) {
                    TestDatabase::signInOn(c);
                    second = runFirst ? refusal(c, save) : rowsOf(c, run).join(u';');
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("ws2"));
            done = true;
        });
        waitForLockWaiter(db, done);
        QVERIFY(QSqlQuery(first).exec(QStringLiteral("COMMIT")));
        other.join();
        if (runFirst) {
            // the save waited for the run and read the period it left
            QCOMPARE(second, stockRefusal(QStringLiteral("202403"), QStringLiteral("202404")));
            QCOMPARE(period(db), QStringLiteral("202404"));
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storeqgdm WHERE billid = 'R1'")).toInt(), 0);
        } else {
            // the run waited for the save and found its bill open
            QCOMPARE(second, QStringLiteral("0|本会计期间还有未记帐的单据R1，现在不能结帐"));
            QCOMPARE(period(db), QStringLiteral("202403"));
        }
    }
};

QTEST_MAIN(TestBillPeriods)
#include "tst_billperiods.moc"
