// A bill window whose shared connection runs through a relay that can cut it: a save whose
// outcome nobody can tell keeps the window from closing unasked and is settled before the
// window closes; a new bill that gets no number leaves the window as it was.
#include "TemplateFixture.h"

#include "billengine/LostSave.h"
#include "billengine/TFormDoubleTable.h"
#include "data/Reconnect.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"

#include <QPointer>
#include <QtTest>

using namespace TemplateFixture;

namespace {

// A bill window of the tests on the goods-line template.
class GoodsBillWindow : public TFormDoubleTable
{
public:
    explicit GoodsBillWindow(const WindowServices& services) : TFormDoubleTable({.services = services}) {}

    void FormCreate() override
    {
        setObjectName(QStringLiteral("FormTPLBILL"));
        DBOperation1->MasterTableName = QStringLiteral("TSTBILLM");
        DBOperation1->DetailTableName = QStringLiteral("TSTBILLD");
        DBOperation1->StrFlagDH = QStringLiteral("TS");
        DBOperation1->INOUTFLAG = 1;
        wwDBGrid1->setColumns({{QStringLiteral("GOODSID"), QStringLiteral("货品编码")},
                               {QStringLiteral("GOODSNAME"), QStringLiteral("货品名称")},
                               {QStringLiteral("STOREID"), QStringLiteral("仓库")},
                               {QStringLiteral("UNITQTY"), QStringLiteral("数量")},
                               {QStringLiteral("QUANTITY"), QStringLiteral("重量")},
                               {QStringLiteral("PRICE"), QStringLiteral("单价")}});
        TFormDoubleTable::FormCreate();
        qryMaster->setSql(QStringLiteral("SELECT * FROM tstbillm ORDER BY billid"));
        qryMaster->setUpdateTable(QStringLiteral("tstbillm"));
        qryDetail->setSql(QStringLiteral("SELECT * FROM tstbilld WHERE billid = :billid ORDER BY itemno"));
        qryDetail->setUpdateTable(QStringLiteral("tstbilld"));
        qryMaster->open();
        qryDetail->open();
        qryMaster->last();
    }
};

} // namespace

class TestUnsettledSave : public QObject
{
    Q_OBJECT
    std::unique_ptr<Environment> env;
    std::unique_ptr<CuttingRelay> relay;

    static QSqlDatabase shared() { return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false); }
    // The shared connection, signed in as 0001, to the server at host.
    void connectShared(const QString& host) { QVERIFY(env->db->reopenShared(host)); }

    GoodsBillWindow* openWindow()
    {
        auto* w = new GoodsBillWindow(env->dm->services());
        w->resize(1200, 760);
        w->show();
        return w;
    }

    // A new bill of one line: goods A001 in store S1, 3 pieces.
    void enterBill(GoodsBillWindow* w)
    {
        click(w, QStringLiteral("ToolButtonNEW"));
        pickGoods(w, QStringLiteral("A001"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("STOREID"), QStringLiteral("S1")));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 3));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("QUANTITY"), QStringLiteral("1.5")));
    }

    int heads() const { return env->db->scalar(QStringLiteral("SELECT count(*) FROM tstbillm")).toInt(); }

private slots:
    void initTestCase()
    {
        env = std::make_unique<Environment>();
        relay = std::make_unique<CuttingRelay>();
    }
    void init() { connectShared(relay->hostName()); }
    void cleanup()
    {
        relay->releaseUnnoticed();
        settle();
        connectShared(TestDatabase::socketDir());
        env->db->exec(QStringLiteral("DELETE FROM tstbilld"));
        env->db->exec(QStringLiteral("DELETE FROM tstbillm"));
    }
    void cleanupTestCase()
    {
        relay.reset();
        env.reset();
    }

    // The answer to the save's commit is lost and the server stays out of reach: the user reads
    // that nobody knows whether the bill is stored. Closing the window then asks first (No keeps
    // it open with the edits). With the server back, closing settles the save first: the bill is
    // stored once, the window says so and closes without a question about unsaved edits.
    void closingWithAnUnsettledSaveAsks()
    {
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        enterBill(w);
        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(true);
        click(w, QStringLiteral("ToolButtonPOST"));
        QVERIFY(relay->hasCut());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().contains(QStringLiteral("无法确定单据是否已经保存")), qPrintable(boxes.last()));
        QVERIFY(HasUnsettledSave(*w->DBOperation1));
        QVERIFY(w->DBOperation1->NeedSaveFlag);
        QCOMPARE(heads(), 1);

        // still out of reach: told again, then asked; No keeps the window and its edits
        boxes.clear();
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::No);
        w->close();
        settle();
        QVERIFY(!w.isNull());
        QCOMPARE(boxes.count(), 2);
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("无法确定单据是否已经保存")), qPrintable(boxes.texts().at(0)));
        QVERIFY2(boxes.texts().at(1).startsWith(QStringLiteral("本窗口上次保存单据时与数据库服务器的连接中断")),
                 qPrintable(boxes.texts().at(1)));
        QVERIFY(HasUnsettledSave(*w->DBOperation1));
        QVERIFY(w->qryMaster->hasPendingUpdates());

        // the server back: settled as the window closes, and nothing stored twice
        relay->setOutOfReach(false);
        boxes.clear();
        w->close();
        settle();
        QVERIFY(w.isNull());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据当时已经保存在服务器上，"
                                                           "没有重复保存。窗口中显示的是服务器上保存的单据。")});
        QCOMPARE(heads(), 1);
        QCOMPARE(env->db->scalar(QStringLiteral("SELECT count(*) FROM tstbilld")).toInt(), 1);
    }

    // The same, answered Yes: the window closes without saving anything.
    void closingWithAnUnsettledSaveAnsweredYes()
    {
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        enterBill(w);
        relay->cutAtNextCommit(CuttingRelay::Commit);
        relay->setOutOfReach(true);
        click(w, QStringLiteral("ToolButtonPOST"));
        QVERIFY(HasUnsettledSave(*w->DBOperation1));
        boxes.clear();
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::Yes);
        w->close();
        settle();
        QVERIFY(w.isNull());
        QCOMPARE(boxes.count(), 2);
        relay->setOutOfReach(false);
        QCOMPARE(heads(), 0);
    }

    // The save's COMMIT never reaches the server, which does not notice the cut and holds the
    // transaction open while the window asks how it ended. Ended within the wait (at the second,
    // longer question): undone, the kept edits are sent once more (again cut: told not saved,
    // the edits stay, the next save stores them once); committed, told saved. Held past the
    // wait: told not known yet, and the next save asks first, after the server ended it either
    // way. Every time the bill is on the server once or not at all, as told.
    void aSaveTheServerHoldsOpen_data()
    {
        QTest::addColumn<int>("ends");          // CuttingRelay::Release
        QTest::addColumn<bool>("withinWait");
        QTest::addColumn<bool>("againCut");     // the save sent once more is cut before its COMMIT
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<int>("stored");        // heads on the server after the save
        QTest::addColumn<QStringList>("toldNext");   // by the next save
        const int undone = CuttingRelay::Undone, committed = CuttingRelay::Committed;
        const QString unknown = QStringLiteral("保存时与数据库服务器的连接中断，无法确定单据是否已经保存。窗口中的修改仍然保留，"
                                               "请不要重新录入这张单据；稍后再保存或进行其他操作时（关闭窗口时也一样）"
                                               "会先向服务器确认并告诉您结果，不会重复保存。");
        QTest::newRow("undone within the wait") << undone << true << false << QStringList() << 1 << QStringList();
        QTest::newRow("undone within the wait, sent again and cut")
            << undone << true << true
            << QStringList{QStringLiteral("与数据库服务器的连接中断，单据没有保存。窗口中的修改仍然保留，请稍后再保存。")} << 0 << QStringList();
        QTest::newRow("committed within the wait")
            << committed << true << false
            << QStringList{QStringLiteral("保存时与数据库服务器的连接中断，但单据已经保存在服务器上，没有重复保存。窗口中显示的是服务器上保存的单据。")}
            << 1 << QStringList();
        QTest::newRow("undone after the wait") << undone << false << false << QStringList{unknown} << 0 << QStringList();
        QTest::newRow("committed after the wait")
            << committed << false << false << QStringList{unknown} << 0
            << QStringList{QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据当时已经保存在服务器上，"
                                          "没有重复保存。窗口中显示的是服务器上保存的单据。")};
    }
    void aSaveTheServerHoldsOpen()
    {
        QFETCH(int, ends);
        QFETCH(bool, withinWait);
        QFETCH(bool, againCut);
        QFETCH(QStringList, told);
        QFETCH(int, stored);
        QFETCH(QStringList, toldNext);
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        enterBill(w);
        boxes.clear();
        int cuts = 0;
        relay->holdNextSave(&cuts, againCut, withinWait, CuttingRelay::Release(ends));
        click(w, QStringLiteral("ToolButtonPOST"));
        relay->setOnCut({});
        QCOMPARE(cuts, againCut ? 2 : 1);
        QCOMPARE(boxes.texts(), told);
        QCOMPARE(heads(), stored);
        QCOMPARE(HasUnsettledSave(*w->DBOperation1), !withinWait);
        QCOMPARE(w->DBOperation1->NeedSaveFlag, stored == 0);
        QCOMPARE(w->qryMaster->hasPendingUpdates(), stored == 0);
        if (stored == 1)
            return;

        // the server ends it; the next save asks first and stores the bill once
        relay->releaseUnnoticed(CuttingRelay::Release(ends));
        boxes.clear();
        click(w, QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), toldNext);
        QVERIFY(!HasUnsettledSave(*w->DBOperation1));
        QVERIFY(!w->DBOperation1->NeedSaveFlag);
        QVERIFY(!w->qryMaster->hasPendingUpdates());
        QCOMPARE(heads(), 1);
        QCOMPARE(env->db->scalar(QStringLiteral("SELECT count(*) FROM tstbilld")).toInt(), 1);
    }

    // A delete whose answer is lost is told as a delete: with the server back at once, that the
    // bill is gone from the server; with it out of reach, that nobody knows yet whether it is
    // deleted, and once the server is back (the window closing), that it was.
    void aLostDeleteIsToldAsADelete_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("toldLater");
        QTest::newRow("server back") << true << QStringLiteral("删除时与数据库服务器的连接中断，但单据已经从服务器上删除。") << QString();
        QTest::newRow("server out of reach")
            << false << QStringLiteral("无法确定单据是否已经删除：删除的最后一步已经发出")
            << QStringLiteral("上次删除时与数据库服务器的连接中断，现已确认单据当时已经从服务器上删除。");
    }
    void aLostDeleteIsToldAsADelete()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, told);
        QFETCH(QString, toldLater);
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        enterBill(w);
        click(w, QStringLiteral("ToolButtonPOST"));
        QCOMPARE(heads(), 1);
        boxes.clear();
        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(!reachable);
        boxes.answer(QMessageBox::Yes);
        click(w, QStringLiteral("ToolButtonDELETE"));
        QVERIFY(relay->hasCut());
        QCOMPARE(heads(), 0);
        QCOMPARE(boxes.count(), 2);   // the question, then what became of the bill
        QVERIFY2(boxes.last().contains(told), qPrintable(boxes.last()));
        QVERIFY2(!boxes.last().contains(QStringLiteral("已经保存")), qPrintable(boxes.last()));
        QCOMPARE(HasUnsettledSave(*w->DBOperation1), !reachable);
        relay->setOutOfReach(false);
        boxes.clear();
        w->close();
        settle();
        QVERIFY(w.isNull());
        QCOMPARE(boxes.texts(), toldLater.isEmpty() ? QStringList() : QStringList{toldLater});
        QCOMPARE(heads(), 0);
        QCOMPARE(env->db->scalar(QStringLiteral("SELECT count(*) FROM tstbilld")).toInt(), 0);
    }

    // 新增 whose bill number cannot be drawn (the server refuses a session nobody signed in
    // on): the box says so, and the window shows the bill it showed, with its lines, not editing.
    void newBillWithoutANumberLeavesTheWindowAsItWas()
    {
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        enterBill(w);
        click(w, QStringLiteral("ToolButtonPOST"));
        QCOMPARE(heads(), 1);
        const QString code = w->wwDBEdit1->text();
        QVERIFY(!code.isEmpty());
        boxes.clear();

        env->db->signIn(QLatin1String(QSqlDatabase::defaultConnection), QString());
        click(w, QStringLiteral("ToolButtonNEW"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有正常取得单据号")});
        QVERIFY(!w->qryMaster->isEditing());
        QVERIFY(!w->DBOperation1->NeedSaveFlag);
        QVERIFY(!w->qryMaster->hasPendingUpdates());
        QCOMPARE(w->qryMaster->recordCount(), 1);
        QCOMPARE(w->wwDBEdit1->text(), code);
        QCOMPARE(w->qryDetail->recordCount(), 1);
        QCOMPARE(w->qryDetail->value(QStringLiteral("GOODSID")).toString(),
                 env->db->scalar(QStringLiteral("SELECT goodsid FROM tstbilld")).toString());
        QVERIFY(w->toolButton(QStringLiteral("ToolButtonNEW"))->isEnabled());
        w->close();
    }

    // A window that read another bill's lines first, then saved a new bill: a change of that
    // bill ended unsaved (refused for another's change, a line deleted, a lost save found not
    // stored) and 取消 leaves the window on the bill's own lines, and the next change changes it
    // alone, never the bill whose lines were read first.
    void aCancelledChangeKeepsTheBillsOwnLines_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused for another's change") << "refused";
        QTest::newRow("line deleted") << "deleted";
        QTest::newRow("lost save, not stored") << "lost-unsent";
    }
    void aCancelledChangeKeepsTheBillsOwnLines()
    {
        QFETCH(QString, how);
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> first = openWindow();
        enterBill(first);
        click(first, QStringLiteral("ToolButtonPOST"));
        first->close();
        settle();
        const QString other = env->db->scalar(QStringLiteral("SELECT min(billid) FROM tstbillm")).toString();
        const auto pieces = [this](const QString& id) {
            return env->db->scalar(QStringLiteral("SELECT string_agg(unitqty::numeric(18,0)::text, ',' ORDER BY itemno) FROM tstbilld "
                                                  "WHERE billid = ?"),
                                   {id})
                .toString();
        };

        QPointer<GoodsBillWindow> w = openWindow();
        QCOMPARE(w->qryMaster->value(QStringLiteral("BILLID")).toString(), other);
        enterBill(w);
        click(w, QStringLiteral("ToolButtonPOST"));
        const QString billId = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QVERIFY(billId != other);
        const auto ownLines = [&] {
            if (w->qryMaster->value(QStringLiteral("BILLID")).toString() != billId || w->qryDetail->recordCount() != 1)
                return false;
            return w->qryDetail->valueAt(0, QStringLiteral("BILLID")).toString() == billId;
        };

        click(w, QStringLiteral("ToolButtonEDIT"));
        if (how == QLatin1String("deleted"))
            click(w, QStringLiteral("ButtonDEL"));
        else
            QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 9));
        boxes.clear();
        if (how == QLatin1String("refused")) {
            env->db->exec(QStringLiteral("UPDATE tstbilld SET unitqty = 4 WHERE billid = ?"), {billId});
            click(w, QStringLiteral("ToolButtonPOST"));
            QVERIFY2(boxes.count() == 1 && boxes.last().startsWith(QStringLiteral("数据正被其他用户同时修改，没有保存。")),
                     qPrintable(boxes.texts().join(u'|')));
        } else if (how == QLatin1String("lost-unsent")) {
            relay->cutAtNextCommit(CuttingRelay::Commit);
            relay->setOutOfReach(true);
            click(w, QStringLiteral("ToolButtonPOST"));
            QVERIFY(relay->hasCut());
            relay->setOutOfReach(false);
        }
        boxes.clear();
        click(w, QStringLiteral("ToolButtonCANCEL"));
        QCOMPARE(boxes.texts(), how == QLatin1String("lost-unsent")
                                    ? QStringList{QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据没有保存。窗口中的修改已经取消，没有保存。")}
                                    : QStringList());
        QVERIFY(ownLines());

        boxes.clear();
        click(w, QStringLiteral("ToolButtonEDIT"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 7));
        click(w, QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(pieces(billId), QStringLiteral("7"));
        QCOMPARE(pieces(other), QStringLiteral("3"));
        QVERIFY(ownLines());
        w->close();
    }
};

QTEST_MAIN(TestUnsettledSave)
#include "tst_unsettledsave.moc"
