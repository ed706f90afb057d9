// A loose-storage inbound bill of the demo account set whose save's answer is lost while the
// server is out of reach (the shared connection runs through a relay that cuts it after the
// server committed), and which the window settles only after the server dropped the save's
// mark: a week later, or after the operator's other saves pushed it out. Nobody can tell then
// whether the bill was stored; the window says so, shows the bills as the server holds them and
// stores nothing a second time.
#include "billengine/TDBOperation.h"
#include "documents/ColdStorageDriver.h"
#include "documents/TFormQGDBILL.h"
#include "masterdata/WindowDriver.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"
#include "data/Decimal.h"

#include <QLineEdit>
#include <QSqlError>
#include <QtTest>

using namespace TemplateFixture;
using namespace ColdStorageDriver;

namespace {
// Types into a head editor and leaves it, as a user does.
void typeHead(QWidget* w, const char* editor, const QString& text)
{
    auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(editor));
    e->setText(text);
    emit e->editingFinished();
    QCoreApplication::sendPostedEvents();
}

const QString kClient = QStringLiteral("00000001");   // 上海海鲜批发有限公司, with a contract
const QString kGoods = QStringLiteral("01.010001");
const QString kSlot = QStringLiteral("0100000003");
} // namespace

class TestLostBills : public QObject, DemoAccountSet
{
    Q_OBJECT
    std::unique_ptr<CuttingRelay> relay;

    int heads() const { return db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdm")).toInt(); }

    // A new 入库单(零仓) with one line of 5 pieces, not yet saved; null if a step failed.
    std::unique_ptr<TFormQGDBILL> newBillOfFive()
    {
        auto w = openWindow<TFormQGDBILL>(QStringLiteral("FormQGDBILL"));
        w->show();
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        pickClient(w.get(), kClient);
        pickGoods(w.get(), kGoods);
        withShelfDialog(w.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot); });
        if (!typeCell(w->wwDBGrid1, w->qryDetail->recNo(), QStringLiteral("UNITQTY"), 5))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase()
    {
        openDemo();
        relay = std::make_unique<CuttingRelay>();
    }
    void init() { QVERIFY(db->reopenShared(relay->hostName())); }
    void cleanup()
    {
        relay->setOutOfReach(false);
        relay->releaseUnnoticed();
        QVERIFY(db->reopenShared(TestDatabase::socketDir()));
    }
    void cleanupTestCase()
    {
        relay.reset();
        closeDemo();
    }

    // A bill saved while the answer to its COMMIT is lost and the server is out of reach, then
    // edited further: the line changed to 9, 备注 written, and (the server back) a second line.
    // The next 保存 learns that the first save was stored and stores what was changed since on
    // the same click, as it tells; the server holds the bill once, with all of it. The same for
    // an edit of a stored bill.
    void editsMadeAfterALostSaveAreSavedToo_data()
    {
        QTest::addColumn<bool>("stored");   // the lost save is an edit of a stored bill
        QTest::newRow("new bill") << false;
        QTest::newRow("stored bill") << true;
    }
    void editsMadeAfterALostSaveAreSavedToo()
    {
        QFETCH(bool, stored);
        MessageRecorder boxes;
        const int before = heads();
        auto w = newBillOfFive();
        QVERIFY(w);
        const QString billId = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        const QString goodsId = w->qryDetail->value(QStringLiteral("GOODSID")).toString();
        const auto line = [&] { return rowOf(w->qryDetail, QStringLiteral("GOODSID"), goodsId); };
        const auto onServer = [&] {
            return db->scalar(QStringLiteral("SELECT coalesce(m.memo, '') || ':' || string_agg(d.unitqty::numeric(18,0)::text, ',' "
                                             "ORDER BY d.unitqty) FROM storeqgdm m JOIN storeqgdd d ON d.billid = m.billid "
                                             "WHERE m.billid = ? GROUP BY m.memo"),
                              {billId})
                .toString();
        };
        if (stored) {
            click(w.get(), QStringLiteral("ToolButtonPOST"));
            QCOMPARE(onServer(), QStringLiteral(":5"));
            click(w.get(), QStringLiteral("ToolButtonEDIT"));
            QVERIFY(typeCell(w->wwDBGrid1, line(), QStringLiteral("UNITQTY"), 6));
        }

        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(true);
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY(relay->hasCut());
        QVERIFY2(boxes.count() == 1 && boxes.last().contains(QStringLiteral("无法确定单据是否已经保存")), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(onServer(), stored ? QStringLiteral(":6") : QStringLiteral(":5"));

        // edited further while nobody can tell
        QVERIFY(typeCell(w->wwDBGrid1, line(), QStringLiteral("UNITQTY"), 9));
        typeHead(w.get(), "wwDBEdit5", QStringLiteral("后补备注"));
        relay->setOutOfReach(false);
        boxes.clear();
        click(w.get(), QStringLiteral("ButtonADD"));
        pickGoods(w.get(), QStringLiteral("020001"));
        withShelfDialog(w.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), QStringLiteral("0100000004")); });
        QVERIFY(typeCell(w->wwDBGrid1, w->qryDetail->recNo(), QStringLiteral("UNITQTY"), 2));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));

        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据当时已经保存在服务器上，"
                                                           "没有重复保存；之后的修改现在接着保存。")});
        QCOMPARE(onServer(), QStringLiteral("后补备注:2,9"));
        QCOMPARE(heads(), before + 1);
        QVERIFY(!w->DBOperation1->NeedSaveFlag);
        QVERIFY(!w->qryMaster->hasPendingUpdates());
        QVERIFY(!w->qryDetail->hasPendingUpdates());
        QCOMPARE(w->qryMaster->value(QStringLiteral("MEMO")).toString(), QStringLiteral("后补备注"));
    }

    // The demo's stored bill un-posted, and a second bill of 5 pieces saved in the window: after
    // each way a change of it ends without being saved (refused for another's change, lines
    // deleted, a lost save found stored or not) and 取消, the window shows that bill's own lines,
    // and the next change of it changes it alone, never the other bill.
    void aCancelledChangeKeepsTheBillsOwnLines_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused for another's change") << "refused";
        QTest::newRow("line deleted") << "deleted";
        QTest::newRow("lost save, not stored") << "lost-unsent";
        QTest::newRow("lost save, stored") << "lost-stored";
    }
    void aCancelledChangeKeepsTheBillsOwnLines()
    {
        QFETCH(QString, how);
        MessageRecorder boxes;
        const QString first = db->scalar(QStringLiteral("SELECT min(billid) FROM storeqgdm")).toString();
        db->execAsPosting(QStringLiteral("SELECT * FROM store_tally_del(?, 'STOREQGDM')"), {first});
        const auto pieces = [this](const QString& billId) {
            return db->scalar(QStringLiteral("SELECT m.sumqty::numeric(18,0)::text || ':' || coalesce(string_agg(d.unitqty::numeric(18,0)::text, ',' "
                                             "ORDER BY d.unitqty), '') FROM storeqgdm m LEFT JOIN storeqgdd d ON d.billid = m.billid "
                                             "WHERE m.billid = ? GROUP BY m.sumqty"),
                              {billId})
                .toString();
        };
        const QString firstBefore = pieces(first);
        auto w = newBillOfFive();
        QVERIFY(w);
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        const QString billId = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QVERIFY(billId != first);
        QCOMPARE(pieces(billId), QStringLiteral("5:5"));
        const auto ownLines = [&] {
            const QString head = w->qryMaster->value(QStringLiteral("BILLID")).toString();
            const QStringList ids = rows(w->qryDetail, {QStringLiteral("BILLID")});
            return head == billId && !ids.isEmpty() && ids.count(billId) == ids.size();
        };

        click(w.get(), QStringLiteral("ToolButtonEDIT"));
        boxes.clear();
        if (how == QLatin1String("deleted")) {
            click(w.get(), QStringLiteral("ButtonDEL"));
        } else {
            QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 9));
            typeHead(w.get(), "wwDBEdit5", QStringLiteral("改了"));
        }
        if (how == QLatin1String("refused")) {
            db->exec(QStringLiteral("UPDATE storeqgdm SET memo = '别处改的' WHERE billid = ?"), {billId});
            click(w.get(), QStringLiteral("ToolButtonPOST"));
            QVERIFY2(boxes.count() == 1 && boxes.last().startsWith(QStringLiteral("数据正被其他用户同时修改，没有保存。")),
                     qPrintable(boxes.texts().join(u'|')));
        } else if (how.startsWith(QLatin1String("lost"))) {
            relay->cutAtNextCommit(how == QLatin1String("lost-stored") ? CuttingRelay::AnswerToCommit : CuttingRelay::Commit);
            relay->setOutOfReach(true);
            click(w.get(), QStringLiteral("ToolButtonPOST"));
            QVERIFY(relay->hasCut());
            QVERIFY2(boxes.count() == 1 && boxes.last().contains(QStringLiteral("无法确定")), qPrintable(boxes.texts().join(u'|')));
            relay->setOutOfReach(false);
        }
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
        const QString told = boxes.texts().join(u'|');
        if (how == QLatin1String("lost-unsent"))
            QCOMPARE(told, QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据没有保存。窗口中的修改已经取消，没有保存。"));
        else if (how == QLatin1String("lost-stored"))
            QVERIFY2(told.contains(QStringLiteral("现已确认单据当时已经保存在服务器上")), qPrintable(told));
        else
            QVERIFY2(told.isEmpty(), qPrintable(told));
        QVERIFY(!w->DBOperation1->NeedSaveFlag);
        QVERIFY(ownLines());
        const QString shown = how == QLatin1String("lost-stored") ? QStringLiteral("9:9") : QStringLiteral("5:5");
        QCOMPARE(pieces(billId), shown);
        QCOMPARE(QString::number(w->qryDetail->valueAt(0, QStringLiteral("UNITQTY")).value<Decimal>().toDouble()), shown.section(u':', 1));

        // the next change is this bill's alone
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonEDIT"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 7));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(pieces(billId), QStringLiteral("7:7"));
        QCOMPARE(pieces(first), firstBefore);
        QVERIFY(ownLines());
    }

    // A new bill whose save is found not stored, then 取消: told that the edits went with the
    // cancel, the window shows a stored bill with its own lines, and the next new bill starts
    // empty; nothing of the bill reached the server.
    void aNewBillFoundNotStoredThenCancelled()
    {
        MessageRecorder boxes;
        const int before = heads();
        auto w = newBillOfFive();
        QVERIFY(w);
        const QString billId = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        relay->cutAtNextCommit(CuttingRelay::Commit);
        relay->setOutOfReach(true);
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY(relay->hasCut());
        relay->setOutOfReach(false);
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据没有保存。窗口中的修改已经取消，没有保存。")});
        QCOMPARE(heads(), before);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdd WHERE billid = ?"), {billId}).toInt(), 0);
        QVERIFY(!w->DBOperation1->NeedSaveFlag);
        const QString shown = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(w->qryDetail->recordCount(),
                 db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdd WHERE billid = ?"), {shown}).toInt());
        QCOMPARE(rows(w->qryDetail, {QStringLiteral("BILLID")}).count(shown), w->qryDetail->recordCount());

        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QVERIFY(w->qryMaster->isEditing());
        QVERIFY(w->qryDetail->recordCount() <= 1);
        QVERIFY(w->qryDetail->valueAt(0, QStringLiteral("GOODSID")).toString().isEmpty());
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
        QCOMPARE(heads(), before);
    }

    // A lost save found stored, settled by the next 保存: the lines deleted since are deleted on
    // the server too (also a line that save sent as new), a line changed since is changed, and
    // nothing changed since is told as nothing more to save.
    void theSaveAfterALostSaveSendsWhatChangedSince_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("held");   // the bill's pieces and lines on the server after the second 保存
        QTest::addColumn<QString>("told");
        const QString more = QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据当时已经保存在服务器上，没有重复保存；"
                                            "之后的修改现在接着保存。");
        QTest::newRow("new line deleted, other changed") << "delete-new" << "9:9" << more;
        QTest::newRow("nothing changed") << "nothing" << "8:3,5"
                                         << QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据当时已经保存在服务器上，"
                                                           "没有重复保存。窗口中显示的是服务器上保存的单据。");
    }
    void theSaveAfterALostSaveSendsWhatChangedSince()
    {
        QFETCH(QString, since);
        QFETCH(QString, held);
        QFETCH(QString, told);
        MessageRecorder boxes;
        auto w = newBillOfFive();
        QVERIFY(w);
        click(w.get(), QStringLiteral("ButtonADD"));
        pickGoods(w.get(), QStringLiteral("020001"));
        withShelfDialog(w.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), QStringLiteral("0100000004")); });
        QVERIFY(typeCell(w->wwDBGrid1, w->qryDetail->recNo(), QStringLiteral("UNITQTY"), 3));
        const QString billId = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        const auto pieces = [&] {
            return db->scalar(QStringLiteral("SELECT m.sumqty::numeric(18,0)::text || ':' || coalesce(string_agg(d.unitqty::numeric(18,0)::text, ',' "
                                             "ORDER BY d.unitqty), '') FROM storeqgdm m LEFT JOIN storeqgdd d ON d.billid = m.billid "
                                             "WHERE m.billid = ? GROUP BY m.sumqty"),
                              {billId})
                .toString();
        };

        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(true);
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY(relay->hasCut());
        QCOMPARE(pieces(), QStringLiteral("8:3,5"));
        relay->setOutOfReach(false);

        if (since == QLatin1String("delete-new")) {
            w->qryDetail->moveTo(1);   // the line of 3, sent as new
            click(w.get(), QStringLiteral("ButtonDEL"));
            QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 9));
        }
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList{told});
        QCOMPARE(pieces(), held);
        QVERIFY(!w->DBOperation1->NeedSaveFlag);
        QVERIFY(!w->qryDetail->hasPendingUpdates());
        QCOMPARE(w->qryDetail->recordCount(), since == QLatin1String("nothing") ? 2 : 1);
    }

    void aSaveWhoseMarkWasDroppedIsNotStoredTwice_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::newRow("a week later") << "aged";
        QTest::newRow("pushed out by the operator's later saves") << "pushed";
    }
    void aSaveWhoseMarkWasDroppedIsNotStoredTwice()
    {
        QFETCH(QString, dropped);
        MessageRecorder boxes;
        const int before = heads();
        auto w = newBillOfFive();
        QVERIFY(w);
        const QString billId = w->qryMaster->value(QStringLiteral("BILLID")).toString();

        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(true);
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY(relay->hasCut());
        QVERIFY2(boxes.count() == 1 && boxes.last().contains(QStringLiteral("无法确定单据是否已经保存")), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(heads(), before + 1);

        // meanwhile the server drops the save's mark
        const auto operatorsMarks = [this] {
            return db->scalar(QStringLiteral("SELECT count(*) FROM kv_savemark WHERE userid = '0001'")).toInt();
        };
        if (dropped == QLatin1String("aged")) {
            db->exec(QStringLiteral("UPDATE kv_savemark SET made = made - interval '8 days'"));
            // later saves drop a few old marks each
            for (int i = 0; i < 1000 && operatorsMarks() > 0; ++i)
                db->exec(QStringLiteral("SELECT save_mark(gen_random_uuid())"));
        } else {
            // the bill's mark is the operator's newest so far
            const QString newest = db->scalar(QStringLiteral("SELECT max(made)::text FROM kv_savemark WHERE userid = '0001'")).toString();
            db->exec(QStringLiteral("CREATE OR REPLACE FUNCTION kv_savemark_cap() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 10'"));
            {
                QSqlDatabase other = db->open(QStringLiteral("other"));
                TestDatabase::signInOn(other, QStringLiteral("0001"));
                QSqlQuery flood(other);
                QVERIFY2(flood.exec(QStringLiteral("DO $$ BEGIN FOR i IN 1..2000 LOOP PERFORM save_mark(gen_random_uuid()); END LOOP; END $$")),
                         qPrintable(flood.lastError().text()));
            }
            db->exec(QStringLiteral("CREATE OR REPLACE FUNCTION kv_savemark_cap() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 100000'"));
            QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM kv_savemark WHERE userid = '0001' AND made <= ?::timestamptz"),
                                {newest})
                         .toInt(),
                     0);
        }

        // the server back: the next 保存 asks first; a number or key found taken would be
        // drawn afresh, and "继续存盘" answered
        relay->setOutOfReach(false);
        boxes.clear();
        boxes.answer(QMessageBox::Retry);
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        const QString told = boxes.texts().join(u'|');
        QVERIFY2(told.contains(QStringLiteral("服务器已不再保留那次保存的记录，无法确认单据是否已经保存")), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("此单据号已被其他用户站用")), qPrintable(told));
        QCOMPARE(heads(), before + 1);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdd WHERE billid = ?"), {billId}).toInt(), 1);
        // the window shows the bill the server holds, and edits nothing
        QVERIFY(!w->qryMaster->isEditing());
        QVERIFY(!w->DBOperation1->NeedSaveFlag);
        QVERIFY(!w->qryMaster->hasPendingUpdates());
        QVERIFY(w->qryMaster->locate(QStringLiteral("BILLID"), billId));

        // nothing left to settle: the next bill saves as usual
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
        QCOMPARE(heads(), before + 1);
    }
};

QTEST_MAIN(TestLostBills)
#include "tst_lostbills.moc"
