// The shared connection after a break, through the program's own login and data layer over a
// relay that can cut it: whatever comes first after the break (here a read), every later
// change is made as the signed-in operator, and the server records him. A connection that
// cannot be signed in again is not used.
#include "ServerFixture.h"

#include "billengine/TDBOperation.h"
#include "data/Dataset.h"
#include "data/Reconnect.h"
#include "data/SqlUtil.h"
#include "data/TAccessDB.h"
#include "foundation/PublicRoutines.h"
#include "foundation/TDmData.h"
#include "foundation/TZentakADOSecurity.h"
#include "support/CuttingRelay.h"
#include "support/LooseBill.h"
#include "support/MessageRecorder.h"

using namespace kvtest;

namespace {
// The operator's name as the server records it.
QString operatorName(const TestDatabase& db)
{
    return db.scalar(QStringLiteral("SELECT coalesce(nullif(trim(user_name), ''), userid) FROM users WHERE userid = '0001'")).toString();
}

// A loose-storage bill in a head and a lines dataset on the shared connection, as the bill
// window holds one.
struct Bill
{
    Dataset head, lines;
    explicit Bill(const QString& billId)
    {
        head.setObjectName(QStringLiteral("qryMaster"));
        openLooseBill(head, lines, billId);
    }
    // Client C1 stores 5 pieces of G1 on slot 01H1 in March 2024.
    void enter(const QString& billId)
    {
        head.append();
        head.setValue(QStringLiteral("billid"), billId);
        head.setValue(QStringLiteral("code"), QStringLiteral("QG-") + billId);
        head.setValue(QStringLiteral("billdate"), QDate(2024, 3, 1));
        head.setValue(QStringLiteral("yyyymm"), QStringLiteral("202403"));
        head.setValue(QStringLiteral("clientid"), QStringLiteral("C1"));
        head.setValue(QStringLiteral("makeman"), QStringLiteral("张三"));
        head.post();
        lines.append();
        lines.setValue(QStringLiteral("billid"), billId);
        lines.setValue(QStringLiteral("itemno"), billId + QStringLiteral("-L1"));
        lines.setValue(QStringLiteral("storeid"), QStringLiteral("01H1"));
        lines.setValue(QStringLiteral("goodsid"), QStringLiteral("G1"));
        lines.setValue(QStringLiteral("unitqty"), 5);
        lines.setValue(QStringLiteral("goodsdate"), QDateTime(QDate(2024, 3, 1), QTime()));
        lines.setValue(QStringLiteral("danzhong"), 20);
        lines.setValue(QStringLiteral("zhongliangdanwei"), QStringLiteral("公斤"));
        lines.setValue(QStringLiteral("jijiashuliang"), QStringLiteral("按重量"));
        lines.setValue(QStringLiteral("jifeisuanfa"), 1);
        lines.setValue(QStringLiteral("unitprice"), 0.02);
        lines.setValue(QStringLiteral("chaoqiprice"), 0.03);
        lines.post();
    }
};

// The program signed in as operator 0001 on its shared connection, which runs through the relay.
struct Workstation
{
    TDmData dm;
    explicit Workstation(const CuttingRelay& relay, const TestDatabase& db)
    {
        TZentakADOSecurity& sec = *dm.ZentakADOSecurity1;
        sec.UserID = QStringLiteral("0001");
        sec.PassWordOption.DecryptPassWord = QString();
        sec.LinkStr = ConnectionLink{relay.hostName(), TestDatabase::workstationUser(), QString(), db.name()};
        dm.ConnectDatabase();
    }
};

void waitUntilGone(const TestDatabase& db, const QVariant& pid)
{
    for (int i = 0; i < 500 && db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"), {pid}).toInt() > 0; ++i)
        QThread::msleep(10);
}
} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    // The break comes under the first read, before it (noticed by a statement that fails), or
    // from the server ending the session unnoticed. The read then works, and the save of a new
    // bill, of master data, the posting of two bills, a delete and the month-end all go
    // through as the operator: the server writes his name as the poster.
    void everyChangeAfterABreakIsTheOperators_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cut under the first read") << QStringLiteral("read");
        QTest::newRow("cut before the first read") << QStringLiteral("before");
        QTest::newRow("session ended by the server") << QStringLiteral("server");
    }
    void everyChangeAfterABreakIsTheOperators()
    {
        QFETCH(QString, how);
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("R1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        coldIn(db, QStringLiteral("R3"), {{QStringLiteral("01H2"), QStringLiteral("G2"), 2}});
        CuttingRelay relay;
        Workstation ws(relay, db);
        MessageRecorder boxes;

        if (how == QLatin1String("read")) {
            relay.cutAfterSending("storeqgdm ORDER BY billid");
        } else if (how == QLatin1String("before")) {
            relay.cutAnswerTo("kv_break");
            QSqlQuery q(Reconnect::connection());
            QVERIFY(!q.exec(QStringLiteral("SELECT 'kv_break'")));
        } else {
            const QVariant pid = sqlScalar(QStringLiteral("SELECT pg_backend_pid()"), {}, TDmData::cntRemote());
            db.exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
            waitUntilGone(db, pid);
        }
        // the first action reads a list
        Dataset list;
        list.setSql(QStringLiteral("SELECT * FROM storeqgdm ORDER BY billid"));
        TAccessDB access;
        QVERIFY(access.SafeOpen(&list));
        QCOMPARE(list.recordCount(), 2);
        if (how != QLatin1String("before"))
            QVERIFY(relay.hasCut() || how == QLatin1String("server"));
        QCOMPARE(sqlScalar(QStringLiteral("SELECT kv_session_user()"), {}, TDmData::cntRemote()).toString(), QStringLiteral("0001"));

        // a new bill, saved
        Bill r2(QStringLiteral("R2"));
        r2.enter(QStringLiteral("R2"));
        QVERIFY(access.ApplyInTransaction({&r2.head, &r2.lines}, TDmData::cntRemote()));
        // master data, saved
        Dataset clients;
        clients.setSql(QStringLiteral("SELECT * FROM client WHERE clientid = 'C2'"));
        clients.setUpdateTable(QStringLiteral("client"));
        clients.setKeyFields({QStringLiteral("clientid")});
        clients.open();
        clients.edit();
        clients.setValue(QStringLiteral("name"), QStringLiteral("肉联二厂"));
        clients.post();
        QVERIFY(access.ApplySingleDataSet(&clients, TDmData::cntRemote()));
        // a bill deleted
        Bill r3(QStringLiteral("R3"));
        QVERIFY(access.DeleteWithDetail(&r3.head, &r3.lines));
        QVERIFY(access.ApplyInTransaction({&r3.lines, &r3.head}, TDmData::cntRemote()));
        // both left posted by the bill engine
        for (const QString& id : {QStringLiteral("R1"), QStringLiteral("R2")}) {
            Bill bill(id);
            TDBOperation engine;
            engine.mDataSet = &bill.head;
            engine.dDataSet = &bill.lines;
            engine.MasterTableName = QStringLiteral("STOREQGDM");
            engine.PostBill();
        }
        // and the month closed
        const ProcResult closing = callProc(QStringLiteral("SM_DataToNext"), {QStringLiteral("202403"), 0});
        QVERIFY2(closing.ok, qPrintable(closing.error));
        QCOMPARE(closing.text(QStringLiteral("returnstring")), QStringLiteral("结转数据完毕"));

        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("本次记帐成功"), QStringLiteral("本次记帐成功")}));
        const QString poster = operatorName(db);
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(billid || ':' || flagpost || ':' || postman || ':' || coalesce(makeman, ''), ',' "
                                          "ORDER BY billid) FROM storeqgdm"))
                     .toString(),
                 QStringLiteral("R1:1:%1:,R2:1:%1:张三").arg(poster));
        QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM client WHERE clientid = 'C2'")).toString(), QStringLiteral("肉联二厂"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'")).toString(),
                 QStringLiteral("202404"));
    }

    // The operator cannot be signed in again (his password was changed meanwhile): the regained
    // connection is closed, not used, and the user is told in Chinese; nothing reaches the
    // server. Once the operator can be signed in again, the next action regains it and a save
    // goes through.
    void aConnectionThatCannotBeSignedInIsNotUsed()
    {
        TestDatabase db;
        seedColdStore(db);
        CuttingRelay relay;
        Workstation ws(relay, db);
        MessageRecorder boxes;
        db.exec(QStringLiteral("SELECT kv_store_password('0001', 'anders')"));
        relay.cutAnswerTo("kv_break");
        QVERIFY(!QSqlQuery(Reconnect::connection()).exec(QStringLiteral("SELECT 'kv_break'")));

        TAccessDB access;
        Dataset list;
        list.setSql(QStringLiteral("SELECT * FROM storeqgdm"));
        QVERIFY(!access.SafeOpen(&list));
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().startsWith(QStringLiteral("与数据库服务器的连接已经恢复，但无法以当前操作员的身份重新登录")),
                 qPrintable(boxes.last()));
        QVERIFY(!QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen());

        db.exec(QStringLiteral("SELECT kv_store_password('0001', '')"));
        Bill again(QStringLiteral("R9"));
        again.enter(QStringLiteral("R9"));
        QVERIFY(access.ApplyInTransaction({&again.head, &again.lines}, TDmData::cntRemote()));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storeqgdd WHERE billid = 'R9'")).toInt(), 1);
    }
    // The server drops the connection under the first statement after a quiet spell (it
    // crashed meanwhile): a key or bill number drawn for a new bill, the lines of the bill the
    // window moves to, a bill read again after its posting. The statement runs again on the
    // regained connection, signed in: the user sees no box, no fallback key and no
    // driver's English.
    void aBreakUnderADrawOrAReadIsRegained_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QByteArray>("cut");
        QTest::newRow("key drawn") << QStringLiteral("key") << QByteArray("getkeyvalue(");
        QTest::newRow("bill number drawn") << QStringLiteral("number") << QByteArray("get_bill_no(");
        QTest::newRow("lines of the next bill") << QStringLiteral("lines") << QByteArray("storeqgdd WHERE");
        QTest::newRow("bill read again") << QStringLiteral("row") << QByteArray("FROM storeqgdm WHERE");
    }
    void aBreakUnderADrawOrAReadIsRegained()
    {
        QFETCH(QString, what);
        QFETCH(QByteArray, cut);
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("R1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        coldIn(db, QStringLiteral("R3"), {{QStringLiteral("01H2"), QStringLiteral("G2"), 2}});
        CuttingRelay relay;
        Workstation ws(relay, db);
        MessageRecorder boxes;
        Dataset head, lines;
        head.setSql(QStringLiteral("SELECT * FROM storeqgdm ORDER BY billid"));
        head.setUpdateTable(QStringLiteral("storeqgdm"));
        head.setKeyFields({QStringLiteral("billid")});
        lines.setSql(QStringLiteral("SELECT * FROM storeqgdd WHERE billid = :billid ORDER BY itemno"));
        lines.setMaster(&head, {QStringLiteral("billid")});
        head.open();
        lines.open();
        TAccessDB access;

        relay.cutAfterSending(cut);
        if (what == QLatin1String("key")) {
            const QString key = GetKeyValue(QStringLiteral("STOREQGDM"), Reconnect::connection());
            QVERIFY2(key != QLatin1String("00000001") && !key.isEmpty(), qPrintable(key));
        } else if (what == QLatin1String("number")) {
            QVERIFY(!GetBillNo(QStringLiteral("STOREQGDM"), QDate(2024, 3, 5), QStringLiteral("QG"), Reconnect::connection()).isEmpty());
        } else if (what == QLatin1String("lines")) {
            access.MoveNext(&head);
            QCOMPARE(head.value(QStringLiteral("billid")).toString(), QStringLiteral("R3"));
            QCOMPARE(lines.recordCount(), 1);
            QCOMPARE(lines.value(QStringLiteral("goodsid")).toString(), QStringLiteral("G2"));
        } else {
            QVERIFY(access.SafeRefreshRow(&head));
            QCOMPARE(head.value(QStringLiteral("billid")).toString(), QStringLiteral("R1"));
            QCOMPARE(head.value(QStringLiteral("clientid")).toString(), QStringLiteral("C1"));
        }
        QVERIFY(relay.hasCut());
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(sqlScalar(QStringLiteral("SELECT kv_session_user()"), {}, TDmData::cntRemote()).toString(), QStringLiteral("0001"));
    }
};

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
