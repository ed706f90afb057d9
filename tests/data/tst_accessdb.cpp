// Guarded dataset steps, transactions and the duplicate-key handling of a save.
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlUtil.h"
#include "data/TAccessDB.h"
#include "data/TGlobal.h"
#include "data/Tdlgbox.h"
#include "data/Transaction.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QtTest>

class TestAccessDB : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;
    std::unique_ptr<Dataset> m, d;
    int drawn = 0;

    void newBill(const QString& id, const QString& code)
    {
        m->append();
        m->setValue(QStringLiteral("billid"), id);
        m->setValue(QStringLiteral("code"), code);
        m->post();
        d->append();
        d->setValue(QStringLiteral("billid"), id);
        d->setValue(QStringLiteral("itemno"), id + QStringLiteral("-1"));
        d->setValue(QStringLiteral("goodsid"), QStringLiteral("G1"));
        d->post();
    }

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral("CREATE TABLE tbm (billid varchar(20) PRIMARY KEY, code varchar(40) UNIQUE)"));
        db->exec(QStringLiteral("CREATE TABLE tbd (billid varchar(20) NOT NULL REFERENCES tbm ON DELETE CASCADE, "
                                "itemno varchar(20) PRIMARY KEY, goodsid varchar(20) NOT NULL)"));
    }
    void init()
    {
        db->exec(QStringLiteral("DELETE FROM tbm"));
        m = std::make_unique<Dataset>();
        m->setSql(QStringLiteral("SELECT * FROM tbm ORDER BY billid"));
        m->setUpdateTable(QStringLiteral("tbm"));
        m->setKeyFields({QStringLiteral("billid")});
        d = std::make_unique<Dataset>();
        d->setSql(QStringLiteral("SELECT * FROM tbd WHERE billid = :billid ORDER BY itemno"));
        d->setUpdateTable(QStringLiteral("tbd"));
        d->setKeyFields({QStringLiteral("itemno")});
        d->setMaster(m.get(), {QStringLiteral("billid")});
        m->open();
        d->open();
    }
    void cleanup() { d.reset(); m.reset(); }
    void cleanupTestCase() { delete db; }

    void guardedStepsAnswerWithoutThrowing()
    {
        MessageRecorder boxes;
        TAccessDB a;
        QVERIFY(a.SafePost(m.get()));          // browsing: nothing to post
        QVERIFY(a.SafeCancel(m.get()));
        QVERIFY(!a.SafeDelete(m.get()));       // empty
        QVERIFY(a.SafeAppend(m.get()));
        QVERIFY(!a.SafeEdit(m.get()));         // already inserting
        QVERIFY(!a.SafeAppend(m.get()));
        QVERIFY(!a.SafeRefresh(m.get()));
        QVERIFY(a.SafeDelete(m.get()));        // the unsaved new row goes
        QCOMPARE(m->recordCount(), 0);
        QVERIFY(a.SafeOpen(m.get()));
        QCOMPARE(boxes.count(), 0);

        // a hook's refusal answers false without a box of the guard
        m->beforeInsert = [](Dataset&) { Abort(); };
        QVERIFY(!a.SafeAppend(m.get()));
        QCOMPARE(boxes.count(), 0);
        m->beforeInsert = nullptr;

        // a failing step shows one box with the message and the class, and is remembered
        m->beforeInsert = [](Dataset&) { throw DatasetError(QStringLiteral("boom")); };
        QVERIFY(!a.SafeAppend(m.get()));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("boom EDatabaseError")});
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
        QCOMPARE(a.FLastErrorMessage, QStringLiteral("boom"));
        QCOMPARE(a.FLastErrorCode, -1);
        m->beforeInsert = nullptr;
        QVERIFY(a.SafeAppend(m.get()));
        QVERIFY(a.FLastErrorMessage.isEmpty());
    }

    void transactionsDoNotNest()
    {
        MessageRecorder boxes;
        TAccessDB a;
        const QSqlDatabase c = QSqlDatabase::database();
        QVERIFY(a.BeginTransaction(c));
        QVERIFY(!a.BeginTransaction(c));
        // an apply while a transaction is open answers false without a box
        newBill(QStringLiteral("T"), QStringLiteral("N-T"));
        QVERIFY(!a.ApplyInTransaction({m.get(), d.get()}, c));
        QVERIFY(a.RollbackTransaction(c));
        QVERIFY(!a.CommitTransaction(c));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(m->hasPendingUpdates());
    }

    void duplicateNumberIsRetriedWithAFreshOne()
    {
        // another workstation saved a bill with the number ours carries
        QSqlDatabase ws2 = db->open(QStringLiteral("ws2"));
        QSqlQuery(ws2).exec(QStringLiteral("INSERT INTO tbm VALUES ('OTHER', 'XS-0001')"));
        m->refresh();
        newBill(QStringLiteral("MINE"), QStringLiteral("XS-0001"));

        MessageRecorder boxes;
        TAccessDB a;
        drawn = 0;
        a.onDuplicateKey = [this](Dataset& ds) {
            ++drawn;
            QVERIFY(ds.locate(QStringLiteral("billid"), QStringLiteral("MINE")));
            ds.edit();
            ds.setValue(QStringLiteral("code"), QStringLiteral("XS-0002"));
            ds.post();
        };
        QVERIFY(a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(drawn, 1);
        QCOMPARE(boxes.count(), 1);   // the failed attempt, then the repeat went through
        QVERIFY(boxes.last().contains(QStringLiteral("duplicate key")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT code FROM tbm WHERE billid = 'MINE'")).toString(), QStringLiteral("XS-0002"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbd WHERE billid = 'MINE'")).toInt(), 1);
        QCOMPARE(a.FRetriesLeft, 3);
    }

    void twoWorkstationsSavingOneNumberOnARealBillTable()
    {
        // Both workstations drew the same number before either saved (the number a window
        // shows is drawn when the bill is begun); the server's unique number makes the second
        // save draw a fresh one.
        db->exec(QStringLiteral("DELETE FROM storeqgdm"));
        const QString number = callProc(QStringLiteral("get_bill_no"), {QStringLiteral("STOREQGDM"), QStringLiteral("2024-03-05"),
                                                                      QStringLiteral("QG")})
                                   .text(QStringLiteral("bill_no_selfd"));
        QVERIFY(!number.isEmpty());
        QSqlDatabase ws2 = db->open(QStringLiteral("ws2"));
        const auto saveOn = [&](const QSqlDatabase& conn, const QString& billid, int* drawnHere) {
            Dataset head(nullptr, conn.connectionName());
            head.setSql(QStringLiteral("SELECT * FROM storeqgdm WHERE billid = :billid"));
            head.setParam(QStringLiteral("billid"), billid);
            head.setUpdateTable(QStringLiteral("storeqgdm"));
            head.setKeyFields({QStringLiteral("billid")});
            head.open();
            head.append();
            head.setValue(QStringLiteral("billid"), billid);
            head.setValue(QStringLiteral("code"), number);
            head.setValue(QStringLiteral("billdate"), QDate(2024, 3, 5));
            head.post();
            TAccessDB a;
            a.onDuplicateKey = [&](Dataset& ds) {
                ++*drawnHere;
                const ProcResult r = callProc(QStringLiteral("get_bill_no"),
                                              {QStringLiteral("STOREQGDM"), QStringLiteral("2024-03-05"), QStringLiteral("QG")}, conn);
                ds.edit();
                ds.setValue(QStringLiteral("code"), r.text(QStringLiteral("bill_no_selfd")));
                ds.post();
            };
            return a.ApplyInTransaction({&head}, conn);
        };
        MessageRecorder boxes;
        int drawnFirst = 0, drawnSecond = 0;
        QVERIFY(saveOn(ws2, QStringLiteral("Q-WS2"), &drawnFirst));
        QVERIFY(saveOn(QSqlDatabase::database(), QStringLiteral("Q-WS1"), &drawnSecond));
        QCOMPARE(drawnFirst, 0);
        QCOMPARE(drawnSecond, 1);
        QCOMPARE(db->scalar(QStringLiteral("SELECT code FROM storeqgdm WHERE billid = 'Q-WS2'")).toString(), number);
        QVERIFY(db->scalar(QStringLiteral("SELECT code FROM storeqgdm WHERE billid = 'Q-WS1'")).toString() != number);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(DISTINCT code) FROM storeqgdm")).toInt(), 2);
        // and without the client's repeat the server still refuses a second bill of one number
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 db->exec(QStringLiteral("INSERT INTO storeqgdm (billid, code) VALUES ('Q-3', ?)"), {number}));
    }

    void duplicateThatPersistsEndsWithTheRetryQuestion()
    {
        db->exec(QStringLiteral("INSERT INTO tbm VALUES ('OTHER', 'XS-0001')"));
        newBill(QStringLiteral("MINE"), QStringLiteral("XS-0001"));
        MessageRecorder boxes;
        boxes.answer(QMessageBox::Ok);      // four error boxes
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::Retry);   // one more try
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::Cancel);  // then give up
        TAccessDB a;
        QVERIFY(!a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(boxes.count(), 7);
        QCOMPARE(boxes.boxes()[4].text, QStringLiteral("此单据号已被其他用户站用，是否继续存盘"));
        QCOMPARE(boxes.boxes()[4].caption, QStringLiteral("多用户操作"));
        QCOMPARE(boxes.boxes()[4].icon, QMessageBox::NoIcon);
        QCOMPARE(boxes.boxes()[6].text, boxes.boxes()[4].text);
        QVERIFY(m->hasPendingUpdates());
        QVERIFY(!Tx::active(QSqlDatabase::database()));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbm")).toInt(), 1);
    }

    // A save the server aborts for a deadlock runs again as a whole transaction; only when it
    // keeps failing is the server's text shown, with the edits still pending.
    void deadlockedSaveIsRepeated_data()
    {
        QTest::addColumn<int>("deadlocks");
        QTest::addColumn<bool>("saved");
        QTest::newRow("once") << 1 << true;
        QTest::newRow("every time") << 99 << false;
    }
    void deadlockedSaveIsRepeated()
    {
        QFETCH(int, deadlocks);
        QFETCH(bool, saved);
        newBill(QStringLiteral("D"), QStringLiteral("N-D"));
        MessageRecorder boxes;
        TAccessDB a;
        int attempts = 0;
        const TAccessDB::BeforeApply deadlocking = [&](const QSqlDatabase& c) {
            if (++attempts <= deadlocks)
                sqlExec(QStringLiteral("DO $$BEGIN RAISE EXCEPTION '检测到死锁' USING ERRCODE = '40P01'; END$$"), {}, c);
        };
        QCOMPARE(a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database(), deadlocking), saved);
        QCOMPARE(attempts, saved ? 2 : 4);
        QCOMPARE(boxes.count(), saved ? 0 : 1);
        if (!saved) {
            QVERIFY(boxes.last().contains(QStringLiteral("检测到死锁")));
            QVERIFY(m->hasPendingUpdates());
        }
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbd WHERE billid = 'D'")).toInt(), saved ? 1 : 0);
    }

    // The server drops the connection in the middle of a save: nothing is stored, the edits
    // stay, the connection is regained and the next save stores the bill once.
    void lostConnectionIsRegainedAndTheNextSaveStoresOnce()
    {
        newBill(QStringLiteral("L"), QStringLiteral("N-L"));
        QSqlDatabase ws2 = db->open(QStringLiteral("killer"));
        // a list without edits on the same connection reads again once the connection is back
        Dataset list;
        list.setSql(QStringLiteral("SELECT * FROM tbm ORDER BY billid"));
        list.open();
        const int listed = list.recordCount();
        QVERIFY(QSqlQuery(ws2).exec(QStringLiteral("INSERT INTO tbm VALUES ('OTHER', 'XS-0009')")));
        MessageRecorder boxes;
        TAccessDB a;
        const TAccessDB::BeforeApply killing = [&](const QSqlDatabase& c) {
            const int pid = sqlScalar(QStringLiteral("SELECT pg_backend_pid()"), {}, c).toInt();
            QSqlQuery kill(ws2);
            kill.prepare(QStringLiteral("SELECT pg_terminate_backend(?)"));
            kill.addBindValue(pid);
            QVERIFY(kill.exec());
            for (int i = 0; i < 200; ++i) {
                QSqlQuery gone(ws2);
                gone.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"));
                gone.addBindValue(pid);
                if (gone.exec() && gone.next() && gone.value(0).toInt() == 0)
                    break;
                QTest::qWait(20);
            }
        };
        QVERIFY(!a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database(), killing));
        QVERIFY(m->hasPendingUpdates());
        QVERIFY(d->hasPendingUpdates());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().contains(QStringLiteral("请再保存一次")), qPrintable(boxes.last()));
        QCOMPARE(list.recordCount(), listed + 1);
        QVERIFY(a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbm WHERE billid = 'L'")).toInt(), 1);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbd WHERE billid = 'L'")).toInt(), 1);
    }

    void deleteWithDetailStopsAtALineThatCannotGo()
    {
        newBill(QStringLiteral("K"), QStringLiteral("N-K"));
        TAccessDB a;
        d->beforeDelete = [](Dataset&) { Abort(); };
        QVERIFY(!a.DeleteWithDetail(m.get(), d.get()));
        QCOMPARE(m->recordCount(), 1);
        d->beforeDelete = nullptr;
        QVERIFY(a.DeleteWithDetail(m.get(), d.get()));
        QCOMPARE(m->recordCount(), 0);
    }

    void strings()
    {
        QCOMPARE(TGlobal::PadNumber(7, 4, QStringLiteral("0")), QStringLiteral("0007"));
        QCOMPARE(TGlobal::PadNumber(123456, 4, QStringLiteral("0")), QStringLiteral("1234"));
        QCOMPARE(TGlobal::RightPart(QStringLiteral("12345678"), 4), QStringLiteral("5678"));
        QCOMPARE(TGlobal::LeftPart(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    }

    void waitWindowNeverOutlivesTheCall()
    {
        MessageRecorder boxes;
        QString shown;
        const bool ok = runGuarded([&] {
            WaitScope wait(QStringLiteral("正在进行重算本期成本工作，请稍候......"));
            shown = WaitScope::current()->text();
            QVERIFY(WaitScope::current()->isVisible());
            throw DatasetError(QStringLiteral("server gone"));
        });
        QVERIFY(!ok);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("server gone")});
        QCOMPARE(shown, QStringLiteral("正在进行重算本期成本工作，请稍候......"));
        QVERIFY(WaitScope::current() == nullptr);
    }
};

QTEST_MAIN(TestAccessDB)
#include "tst_accessdb.moc"
