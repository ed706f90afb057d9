// Guarded dataset steps, transactions and the duplicate-key handling of a save.
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlUtil.h"
#include "data/TAccessDB.h"
#include "data/TGlobal.h"
#include "data/Tdlgbox.h"
#include "data/Transaction.h"
#include "support/CuttingRelay.h"
#include "support/LooseBill.h"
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

    // A new bill CUT on the real bill tables (a head and five lines of 1 to 5 pieces), in
    // datasets on a connection through a relay that can cut it.
    struct CutBill
    {
        CuttingRelay relay;
        RelayedConnection relayed;
        Dataset head, lines;
        TAccessDB access;

        explicit CutBill(TestDatabase& db)
            : relayed(relay, db, QStringLiteral("relayed")), head(nullptr, relayed.name()), lines(nullptr, relayed.name())
        {
            db.exec(QStringLiteral("DELETE FROM storeqgdm"));
            kvtest::openLooseBill(head, lines, QStringLiteral("CUT"));
            kvtest::enterLooseBill(head, lines, QStringLiteral("CUT"));
        }
        bool save() { return access.ApplyInTransaction({&head, &lines}, relayed.database()); }
    };
    // Heads, lines and pieces of bill CUT on the server, as "heads:lines:pieces".
    QString cutBillOnServer() const
    {
        return db->scalar(QStringLiteral("SELECT (SELECT count(*) FROM storeqgdm WHERE billid = 'CUT') || ':' || count(*) || ':' "
                                         "|| coalesce(sum(unitqty)::int, 0) FROM storeqgdd WHERE billid = 'CUT'"))
            .toString();
    }

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        // the goods the cut bill's lines name
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES ('G1', 'G1', '冻虾')"));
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
            if (!ds.locate(QStringLiteral("billid"), QStringLiteral("MINE")))
                return false;
            ds.edit();
            ds.setValue(QStringLiteral("code"), QStringLiteral("XS-0002"));
            ds.post();
            return true;
        };
        QVERIFY(a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(drawn, 1);
        QCOMPARE(boxes.count(), 0);   // the repeat with the fresh number went through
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
        // a month the owner numbers, long before the set's own
        db->exec(QStringLiteral("SELECT kv_billno_counters('QG', '2024-03-01', '2024-03-01')"));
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
                return true;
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

    // Fresh numbers that keep colliding: three silent repeats, then the question, as long as
    // another bill holds the number; Retry draws and tries once more, Cancel gives up.
    void duplicateThatPersistsEndsWithTheRetryQuestion()
    {
        db->exec(QStringLiteral("INSERT INTO tbm VALUES ('OTHER', 'XS-0001')"));
        newBill(QStringLiteral("MINE"), QStringLiteral("XS-0001"));
        MessageRecorder boxes;
        boxes.answer(QMessageBox::Retry);   // one more try
        boxes.answer(QMessageBox::Cancel);  // then give up
        TAccessDB a;
        int drawnHere = 0;
        a.onDuplicateKey = [&](Dataset&) {
            ++drawnHere;   // a "fresh" number that is taken too
            return true;
        };
        QVERIFY(!a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(drawnHere, 5);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes()[0].text, QStringLiteral("此单据号已被其他用户站用，是否继续存盘"));
        QCOMPARE(boxes.boxes()[0].caption, QStringLiteral("多用户操作"));
        QCOMPARE(boxes.boxes()[0].icon, QMessageBox::NoIcon);
        QCOMPARE(boxes.boxes()[1].text, boxes.boxes()[0].text);
        QVERIFY(m->hasPendingUpdates());
        QVERIFY(!Tx::active(QSqlDatabase::database()));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbm")).toInt(), 1);
    }

    // A collision that is no number of another bill (the same key stored already, a line's
    // key) is refused at once in Chinese: no repeat, no question, no server text.
    void duplicateOfAnotherKindIsRefusedInChinese_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("hooked");
        QTest::newRow("head stored already, engine asked") << QStringLiteral("INSERT INTO tbm VALUES ('MINE', 'XS-0001')") << true;
        QTest::newRow("head stored already, nobody asked") << QStringLiteral("INSERT INTO tbm VALUES ('MINE', 'XS-0001')") << false;
        QTest::newRow("a line's key") << QStringLiteral("INSERT INTO tbm VALUES ('X', 'X'); INSERT INTO tbd VALUES ('X', 'MINE-1', 'G')")
                                      << true;
    }
    void duplicateOfAnotherKindIsRefusedInChinese()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hooked);
        db->exec(stored);
        newBill(QStringLiteral("MINE"), QStringLiteral("XS-0001"));
        MessageRecorder boxes;
        TAccessDB a;
        int asked = 0;
        if (hooked)
            a.onDuplicateKey = [&](Dataset&) {
                ++asked;
                return false;
            };
        QVERIFY(!a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(asked, hooked ? 1 : 0);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("服务器上已有关键字相同的其他数据，没有保存。")});
        QVERIFY(a.FLastErrorMessage.contains(QStringLiteral("duplicate key")));
        QVERIFY(m->hasPendingUpdates());
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbm")).toInt(), stored.count(QStringLiteral("INSERT INTO tbm")));
    }

    // A value its column cannot hold, set by the program (what the editors let through, or a
    // total), is refused by the server in English naming no column: the box names the line,
    // the field by its caption, the value and the column's limit, in Chinese. A value the
    // server makes past its column is told by the limit the server gives. Nothing is saved and
    // the edits stay.
    void valuePastItsColumnIsNamedInChinese_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        const QString kept = QStringLiteral("没有保存。窗口中的修改仍然保留，请改正后再保存。");
        QTest::newRow("text past varchar(5)") << "name" << QVariant(QStringLiteral("冷冻带鱼段一号"))
                                              << "第2行“名称”的内容“冷冻带鱼段一号”超出了能保存的长度（最多5个字符），" + kept;
        QTest::newRow("number past numeric(6,2)") << "qty" << QVariant(QStringLiteral("9999.995"))
                                                  << "第2行“数量”的值“9999.995”超出了能保存的范围（最多4位整数、2位小数），" + kept;
        QTest::newRow("number past integer") << "pieces" << QVariant(qint64(3000000000))
                                             << "第2行“件数”的值“3000000000”超出了能保存的范围（最大2147483647），" + kept;
        QTest::newRow("a value the server makes") << "qty" << QVariant(QStringLiteral("100"))
                                                  << "保存时有数值超出了能保存的范围（最多4位整数、2位小数），" + kept;
    }
    void valuePastItsColumnIsNamedInChinese()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tlim (id varchar(10) PRIMARY KEY, name varchar(5), qty numeric(6,2), "
                                "pieces integer, total numeric(6,2))"));
        // the server's own total: a hundred times the quantity
        db->exec(QStringLiteral("CREATE OR REPLACE FUNCTION tlim_total() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN new.total := new.qty * 100; RETURN new; END $$"));
        db->exec(QStringLiteral("DROP TRIGGER IF EXISTS tlim_total ON tlim"));
        db->exec(QStringLiteral("CREATE TRIGGER tlim_total BEFORE INSERT OR UPDATE ON tlim FOR EACH ROW EXECUTE FUNCTION tlim_total()"));
        db->exec(QStringLiteral("DELETE FROM tlim"));
        db->exec(QStringLiteral("INSERT INTO tlim (id, name, qty, pieces) VALUES ('A', '带鱼', 1, 1)"));
        Dataset t;
        t.setSql(QStringLiteral("SELECT id, name, qty, pieces FROM tlim ORDER BY id"));
        t.setUpdateTable(QStringLiteral("tlim"));
        t.setKeyFields({QStringLiteral("id")});
        t.defineField(QStringLiteral("name")).setDisplayLabel(QStringLiteral("名称"));
        t.defineField(QStringLiteral("qty")).setDisplayLabel(QStringLiteral("数量"));
        t.defineField(QStringLiteral("pieces")).setDisplayLabel(QStringLiteral("件数"));
        t.open();
        t.append();
        t.setValue(QStringLiteral("id"), QStringLiteral("B"));
        t.setValue(field, value);
        t.post();
        MessageRecorder boxes;
        TAccessDB a;
        QVERIFY(!a.ApplySingleDataSet(&t, QSqlDatabase::database()));
        QCOMPARE(boxes.texts(), QStringList{message});
        QVERIFY(t.hasPendingUpdates());
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(id, ',') FROM tlim")).toString(), QStringLiteral("A"));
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

    // The server drops the connection in the middle of a save: nothing is stored there, the
    // connection is regained and the kept edits are saved once on it.
    void lostConnectionIsRegainedAndTheKeptEditsAreSavedOnce()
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
            QSqlQuery kill(db->owner());   // only the owner ends another session
            kill.prepare(QStringLiteral("SELECT pg_terminate_backend(?)"));
            kill.addBindValue(pid);
            QVERIFY(kill.exec());
            for (;;) {
                QSqlQuery gone(ws2);
                gone.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"));
                gone.addBindValue(pid);
                if (gone.exec() && gone.next() && gone.value(0).toInt() == 0)
                    break;
                QTest::qWait(20);
            }
        };
        int kills = 0;
        QVERIFY(a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database(), [&](const QSqlDatabase& c) {
            if (kills++ == 0)
                killing(c);
        }));
        QCOMPARE(kills, 2);
        QVERIFY(!m->hasPendingUpdates());
        QVERIFY(!d->hasPendingUpdates());
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(list.recordCount(), listed + 1);
        QVERIFY(a.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbm WHERE billid = 'L'")).toInt(), 1);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbd WHERE billid = 'L'")).toInt(), 1);
    }

    // The network breaks at the commit of a new bill (a head and five lines on the real bill
    // tables): after the server committed, so that only its answer is lost, or before the
    // commit reached it. Either way the save ends with the bill stored once: on the regained
    // connection the client learns from the server whether it committed, and then says that
    // the bill is stored and shows it as stored, or saves the kept edits once more. The next
    // save changes nothing.
    void saveWhoseCommitIsCutEndsStoredOnce_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("answer to the commit lost")
            << int(CuttingRelay::AnswerToCommit)
            << QStringList{QStringLiteral("保存时与数据库服务器的连接中断，但单据已经保存在服务器上，没有重复保存。"
                                          "窗口中显示的是服务器上保存的单据。")};
        QTest::newRow("commit never arrived") << int(CuttingRelay::Commit) << QStringList();
    }
    void saveWhoseCommitIsCutEndsStoredOnce()
    {
        QFETCH(int, cut);
        QFETCH(QStringList, told);
        CutBill bill(*db);
        MessageRecorder boxes;
        bill.relay.cutAtNextCommit(CuttingRelay::Cut(cut));
        QVERIFY(bill.save());
        QVERIFY(bill.relay.hasCut());
        QCOMPARE(boxes.texts(), told);
        // the window holds the bill as the server stored it, with nothing left to save
        QVERIFY(!bill.head.hasPendingUpdates());
        QVERIFY(!bill.lines.hasPendingUpdates());
        QCOMPARE(bill.head.recordCount(), 1);
        QCOMPARE(bill.head.rowStatus(0), Dataset::Unchanged);
        QCOMPARE(bill.head.value(QStringLiteral("code")).toString(), QStringLiteral("QG-CUT"));
        QCOMPARE(bill.lines.recordCount(), 5);

        QVERIFY(bill.save());
        QCOMPARE(boxes.texts(), told);
        QCOMPARE(cutBillOnServer(), QStringLiteral("1:5:15"));
    }

    // The answer to the commit is lost and the server stays out of reach: the edits stay and
    // nobody can tell yet whether they were stored. The next save asks the server first and
    // finds the bill stored: nothing is sent twice.
    void saveCutWhileTheServerIsOutOfReachIsSettledByTheNextSave()
    {
        CutBill bill(*db);
        MessageRecorder boxes;
        bill.relay.cutAtNextCommit(CuttingRelay::AnswerToCommit);
        bill.relay.setOutOfReach(true);
        QVERIFY(!bill.save());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().contains(QStringLiteral("无法确定单据是否已经保存")), qPrintable(boxes.last()));
        QVERIFY2(boxes.last().contains(QStringLiteral("窗口中的修改仍然保留")), qPrintable(boxes.last()));
        QVERIFY(bill.head.hasPendingUpdates());

        bill.relay.setOutOfReach(false);
        QVERIFY(bill.save());
        QCOMPARE(boxes.count(), 2);
        QVERIFY2(boxes.last().startsWith(QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据当时已经保存在服务器上")),
                 qPrintable(boxes.last()));
        QVERIFY(!bill.head.hasPendingUpdates());
        QVERIFY(!bill.lines.hasPendingUpdates());
        QCOMPARE(bill.lines.recordCount(), 5);
        QCOMPARE(cutBillOnServer(), QStringLiteral("1:5:15"));
    }

    // The connection breaks before the commit but the server does not notice: its transaction
    // stays open and nobody can tell how it ends. The save sends nothing again and says so;
    // once the server has ended it (undone), the next save stores the bill once.
    void saveWhoseOutcomeStaysOpenIsNotSentAgain()
    {
        CutBill bill(*db);
        MessageRecorder boxes;
        bill.relay.cutAtNextCommit(CuttingRelay::CommitUnnoticed);
        QVERIFY(!bill.save());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存时与数据库服务器的连接中断，无法确定单据是否已经保存。窗口中的修改仍然保留，"
                                                           "请不要重新录入这张单据；稍后再保存或进行其他操作时（关闭窗口时也一样）"
                                                           "会先向服务器确认并告诉您结果，不会重复保存。")});
        QVERIFY(bill.head.hasPendingUpdates());
        QCOMPARE(cutBillOnServer(), QStringLiteral("0:0:0"));

        bill.relay.releaseUnnoticed();
        QVERIFY(bill.save());
        QCOMPARE(boxes.count(), 1);
        QVERIFY(!bill.head.hasPendingUpdates());
        QCOMPARE(cutBillOnServer(), QStringLiteral("1:5:15"));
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
