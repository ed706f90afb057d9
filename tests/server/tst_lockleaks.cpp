// No lock outlives an interrupted call. Every function a workstation may call is called by the
// administrator (every right, so that the calls go deep) under a statement time-out that lands
// at a point of the call chosen by a fixed seed, in a transaction that is then rolled back;
// once the session is idle it holds nothing: no advisory lock (a session-level one survives the
// transaction), no lock of any other kind.
#include "ServerFixture.h"
#include "WorkstationCalls.h"

#include <QThread>
#include <random>

using namespace kvtest;

class TestLockLeaks : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    QList<WorkstationCall> functions;

    QSqlDatabase walker() const { return QSqlDatabase::database(QStringLiteral("walker")); }

    QString period;   // the open stock period

    // The values of one call: each argument's ordinary value, a bill's key in one text argument,
    // and what its name asks for (a day, a period, a bill, a bill kind's table and prefix), so
    // that calls get past their checks to their work.
    QList<QVariantList> argumentSets(const WorkstationCall& f) const
    {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const auto named = [&](const QString& name, const QVariant& plain) -> QVariant {
            if (name.contains(QLatin1String("yyyymmdd")) || name.contains(QLatin1String("date")) || name == QLatin1String("p_from")
                || name == QLatin1String("p_to"))
                return today;
            if (name.contains(QLatin1String("yyyymm")) || name == QLatin1String("p_yearmonth"))
                return period;
            if (name == QLatin1String("p_billids"))
                return QStringLiteral("{00000001}");
            if (name.endsWith(QLatin1String("billid")))
                return QStringLiteral("00000001");
            if (name == QLatin1String("p_inoutflag"))
                return QStringLiteral("QG");
            return plain;
        };
        const auto plain = [](const QString& type) -> QVariant {
            if (type == QLatin1String("text") || type == QLatin1String("character varying") || type == QLatin1String("character"))
                return QStringLiteral("storeqgdm");
            if (type == QLatin1String("date") || type.startsWith(QLatin1String("timestamp")))
                return QDate::currentDate().toString(Qt::ISODate);
            if (type == QLatin1String("integer") || type == QLatin1String("bigint") || type == QLatin1String("smallint")
                || type == QLatin1String("numeric"))
                return QStringLiteral("1");
            if (type == QLatin1String("boolean"))
                return QStringLiteral("false");
            if (type == QLatin1String("text[]"))
                return QStringLiteral("{00000001}");
            return QVariant(QMetaType::fromType<QString>());
        };
        QVariantList first;
        for (const QString& t : f.types)
            first << plain(t);
        QVariantList byName;
        for (qsizetype i = 0; i < f.types.size(); ++i)
            byName << named(f.names.value(i), first[i]);
        QList<QVariantList> sets{first};
        if (byName != first)
            sets << byName;
        for (qsizetype i = 0; i < f.types.size(); ++i)
            if (first[i].toString() == QLatin1String("storeqgdm")) {
                QVariantList other = first;
                other[i] = QStringLiteral("00000001");
                sets << other;
            }
        return sets;
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        db->open(QStringLiteral("walker"));
        functions = workstationCalls(db->owner());
        QVERIFY(!functions.isEmpty());
        period = db->scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'")).toString();
    }
    void cleanupTestCase() { db.reset(); }

    void noLockOutlivesAnInterruptedCall_data()
    {
        QTest::addColumn<int>("which");
        for (qsizetype i = 0; i < functions.size(); ++i)
            QTest::addRow("%s", qPrintable(functions[i].name)) << int(i);
    }
    void noLockOutlivesAnInterruptedCall()
    {
        QFETCH(int, which);
        const WorkstationCall& f = functions[which];
        const QSqlDatabase c = walker();
        const QString pid = rowsOf(c, QStringLiteral("SELECT pg_backend_pid()")).value(0);
        std::mt19937 pick(which + 1);
        QSqlQuery call(c);
        call.prepare(callSql(f));
        QStringList wrong;
        for (const QVariantList& args : argumentSets(f)) {
            for (int round = 0; round < 12; ++round) {
                const int ms = 1 + int(pick() % 5);
                QSqlQuery(c).exec(QStringLiteral("BEGIN; SET LOCAL statement_timeout = %1").arg(ms));
                for (int i = 0; i < args.size(); ++i)
                    call.bindValue(i, args[i]);
                call.exec();
                call.finish();
                // (the time-out bounds the ROLLBACK too: on a busy machine it may be cut before it
                // starts, and is sent again)
                for (int i = 0; i < 1000 && !QSqlQuery(c).exec(QStringLiteral("ROLLBACK")); ++i) {
                }
                // (on a busy machine the view may still show the ended transaction's own lock for a
                // moment: what is held a second later is held)
                QStringList held;
                for (int look = 0; look < 20; ++look) {
                    held = rowsOf(db->owner(), QStringLiteral(
                        "SELECT l.locktype || ' ' || l.mode || ' ' || coalesce(l.relation::regclass::text, l.classid || ':' || l.objid || ':' || l.objsubid, '') "
                        "  FROM pg_catalog.pg_locks l WHERE l.pid = ? "
                        "UNION ALL SELECT 'not idle: ' || a.state FROM pg_catalog.pg_stat_activity a WHERE a.pid = ? AND a.state <> 'idle'"),
                        {pid, pid});
                    if (held.isEmpty())
                        break;
                    QThread::msleep(50);
                }
                if (!held.isEmpty()) {
                    wrong << QStringLiteral("after %1 ms: %2").arg(ms).arg(held.join(QStringLiteral(", ")));
                    // give it back for the next round (a session-level lock stays till the session ends)
                    QSqlQuery(c).exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
                }
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(f.name + QStringLiteral(" left a lock held: ") + wrong.join(QStringLiteral("; "))));
    }

    // Where the walk's time-outs may not land: no function of the set names a session-level
    // advisory lock or its release (only the transaction-level ones, which end with it).
    void noFunctionNamesASessionLevelLock()
    {
        QCOMPARE(rowsOf(db->owner(), QStringLiteral("SELECT n.nspname || '.' || p.proname FROM pg_catalog.pg_proc p "
                                                    "  JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                                                    " WHERE n.nspname !~ '^pg_' AND n.nspname <> 'information_schema' "
                                                    "   AND p.prosrc ~* 'advisory_(un)?lock(_shared|_all)?[[:space:]]*[(]' ORDER BY 1")),
                 QStringList{});
    }
};

QTEST_MAIN(TestLockLeaks)
#include "tst_lockleaks.moc"
