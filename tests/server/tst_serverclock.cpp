// The server's today is the server's: a workstation that moves its session's time zone (for its
// own session, or as a default of the shared login that every workstation's next session takes)
// moves neither the days the daily settlement charges, nor the dates the server fills in (a bill
// number without a business date), nor the times it stamps and logs. Every function that runs as the owner and every guard
// keeps the account set's zone, the one of the session that built the set.
#include "ServerFixture.h"

#include <QSqlError>

using namespace kvtest;

namespace {
// A zone 167 hours ahead of UTC: today is a week later there.
const QString kFarZone = QStringLiteral("XXX-167");

QString answer(const QSqlDatabase& conn, const QString& sql)
{
    QSqlQuery q(conn);
    if (!q.exec(sql))
        return QStringLiteral("ERROR ") + q.lastError().databaseText();
    return q.next() ? q.value(0).toString() : QString();
}
} // namespace

class TestServerClock : public QObject
{
    Q_OBJECT

private slots:
    // Every owner function and guard carries one zone, the set's; nothing a workstation's own
    // insert fills in reads the clock in the session's zone.
    void ownerFunctionsAndGuardsKeepTheSetsZone()
    {
        TestDatabase db(TestDatabase::Demo);
        const QString zone = db.scalar(QStringLiteral("SELECT current_setting('TimeZone')")).toString();
        const QStringList loose = rowsOf(db.owner(), QStringLiteral(
            "SELECT p.oid::regprocedure::text FROM pg_proc p "
            " WHERE p.pronamespace = 'dbo'::regnamespace AND (p.prosecdef OR p.prorettype = 'trigger'::regtype) "
            "   AND NOT (p.proconfig @> ARRAY['TimeZone=' || ?]) ORDER BY 1"),
            {zone});
        QCOMPARE(loose, QStringList());
        const QStringList defaults = rowsOf(db.owner(), QStringLiteral(
            "SELECT c.relname || '.' || a.attname FROM pg_attrdef d "
            "  JOIN pg_class c ON c.oid = d.adrelid JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum "
            " WHERE c.relnamespace = 'dbo'::regnamespace AND a.atttypid <> 'timestamptz'::regtype "
            "   AND (has_table_privilege('kv_workstation', c.oid, 'INSERT') OR has_table_privilege('kv_workstation', c.oid, 'UPDATE')) "
            "   AND pg_get_expr(d.adbin, d.adrelid) ~* "
            "       '(now\\(|current_date|current_time|localtime|clock_timestamp|statement_timestamp|transaction_timestamp|timeofday)' "
            " ORDER BY 1"));
        QCOMPARE(defaults, QStringList());
    }

    void aMovedZoneMovesNoDateOfTheServer_data()
    {
        QTest::addColumn<bool>("forTheLogin");
        QTest::newRow("the session's own zone") << false;
        QTest::newRow("the login's default, a new session") << true;
    }
    void aMovedZoneMovesNoDateOfTheServer()
    {
        QFETCH(bool, forTheLogin);
        TestDatabase db;
        seedColdStore(db);
        db.exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        // ten pieces stored ten days ago at 1.00 a piece and day
        const QString stored = db.scalar(QStringLiteral("SELECT (current_date - 10)::text")).toString();
        head(db, QStringLiteral("storeqgdm"), QStringLiteral("B1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("billdate"), stored}});
        line(db, QStringLiteral("storeqgdd"), QStringLiteral("B1"), QStringLiteral("B1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
              {QStringLiteral("unitqty"), 10}, {QStringLiteral("goodsdate"), stored}, {QStringLiteral("jifeisuanfa"), 1},
              {QStringLiteral("jijiashuliang"), QStringLiteral("按件数")}, {QStringLiteral("unitprice"), 1}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        const QString today = db.scalar(QStringLiteral("SELECT current_date::text")).toString();
        const QString yesterday = db.scalar(QStringLiteral("SELECT (current_date - 1)::text")).toString();

        // the clerk moves the zone: for the session, or for every new session of the login
        QSqlDatabase clerk = db.open(QStringLiteral("clerk"));
        db.signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
        QSqlDatabase moved = clerk;
        if (forTheLogin) {
            QCOMPARE(answer(clerk, QStringLiteral("ALTER ROLE kv_workstation IN DATABASE \"%1\" SET timezone = '%2'").arg(db.name(), kFarZone)),
                     QString());
            moved = db.open(QStringLiteral("next"));
            db.signIn(QStringLiteral("next"), QStringLiteral("0002"));
        } else {
            QCOMPARE(answer(clerk, QStringLiteral("SET timezone = '%1'").arg(kFarZone)), QString());
        }
        QVERIFY(answer(moved, QStringLiteral("SELECT current_date - '%1'::date").arg(today)).toInt() >= 6);

        // the daily settlement charges through the server's yesterday: ten days, logged now
        QCOMPARE(answer(moved, QStringLiteral("SELECT count(*) FROM lengcangjiesuanroot()")), QStringLiteral("1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT through::text FROM kv_feerun_through")).toString(), yesterday);
        QCOMPARE(rowsOf(db.owner(), QStringLiteral("SELECT max(feeto)::text, sum(inamount)::float8 FROM clientbillflow WHERE runid IS NOT NULL")),
                 QStringList{yesterday + QStringLiteral("|100")});
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(remark, ',') FROM lengcangjifeilog "
                                          "WHERE jifeidate BETWEEN localtimestamp - interval '1 hour' AND localtimestamp + interval '1 hour' "
                                          "  AND enddate BETWEEN localtimestamp - interval '1 hour' AND localtimestamp + interval '1 hour'"))
                     .toString(),
                 QStringLiteral("计费1笔，金额100.00"));

        // a bill number without a business date is today's (numbered by day)
        db.exec(QStringLiteral("UPDATE accoptions SET optionvalue = '0' WHERE optionname = 'BILLNOFLAG'"));
        QCOMPARE(answer(moved, QStringLiteral("SELECT bill_no_selfd FROM get_bill_no('storeqgdm', '', 'QG')")),
                 QStringLiteral("QG-%1-0001").arg(today));
        // a posting is stamped with the server's time
        head(db, QStringLiteral("storeqgdm"), QStringLiteral("B2"), {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("billdate"), stored}});
        line(db, QStringLiteral("storeqgdd"), QStringLiteral("B2"), QStringLiteral("B2-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 1}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B2"), moved).code, 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storeqgdm WHERE billid = 'B2' "
                                          "AND postdate BETWEEN localtimestamp - interval '1 hour' AND localtimestamp + interval '1 hour'")).toInt(),
                 1);

        if (forTheLogin)
            QCOMPARE(answer(clerk, QStringLiteral("ALTER ROLE kv_workstation IN DATABASE \"%1\" RESET timezone").arg(db.name())), QString());
    }
};

QTEST_MAIN(TestServerClock)
#include "tst_serverclock.moc"
