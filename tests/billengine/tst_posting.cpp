// Posting and un-posting through the server, the refusals around them, the rights checked by
// the engine, and two workstations on the same bills.
#include "BillFixture.h"
#include "foundation/ConnectionLink.h"
#include "foundation/TDmData.h"
#include "foundation/TZentakADOSecurity.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"

#include <QtTest>

using namespace BillFixture;

namespace {
// The same words reach the user in two ways: the engine refuses a bill its window already shows as
// posted, with a warning icon and no server call, or the server answers code 1, with an
// information icon. The tests tell the two apart by icon and by calls().
const QString kPostedTwice = QStringLiteral("此单据已经记帐，不能重复记帐");
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
} // namespace

// Each test stores a bill, opens a BillWindow on it and works the window's buttons or shortcuts.
// Rows in kvtest.tally_answer set what the server's posting answers for a bill, while tally_calls
// and head_writes show afterwards how often it was called and how often the head was written.
// MessageRecorder takes the message boxes and gives the prepared answers.
class TestPosting : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

    // Reads the single value over the fixture's direct connection, not through the window under
    // test. toInt() turns NULL into 0, so an expected 0 does not by itself prove that a row
    // exists.
    int count(const QString& sql, const QVariantList& args = {}) { return db->scalar(sql, args).toInt(); }
    QString text(const QString& sql, const QVariantList& args = {}) { return db->scalar(sql, args).toString(); }
    // Counts over the whole table, which works because init() empties it before each test and each
    // data row.
    int calls() { return count(QStringLiteral("SELECT count(*) FROM kvtest.tally_calls")); }
    int headWrites() { return count(QStringLiteral("SELECT count(*) FROM kvtest.head_writes")); }

    // QVERIFY returns from the function it stands in, so when a cell cannot be typed only this
    // helper ends. The calling test goes on with the failure already recorded.
    static void fillFirstLine(BillWindow& w, const QString& goods)
    {
        QVERIFY(BillWindow::typeCell(w.lineGrid, 0, QStringLiteral("GOODSID"), goods));
        QVERIFY(BillWindow::typeCell(w.lineGrid, 0, QStringLiteral("STOREID"), QStringLiteral("S1")));
    }

private slots:
    void initTestCase()
    {
        // The schema has to exist before the first init(), which truncates its tables. The ws2
        // connection is opened once here and shared by the tests that need a second window.
        db = new TestDatabase;
        createSchema(*db);
        db->open(QStringLiteral("ws2"));   // the second workstation
        loginValues();
    }
    void cleanupTestCase() { delete db; }
    void init()
    {
        // Many queries below read tstbillm or tally_calls without a WHERE clause and expect one
        // row, so rows left by an earlier test would change their results.
        db->exec(QStringLiteral("TRUNCATE dbo.tstbills, dbo.tstbilld, dbo.tstbillm, kvtest.head_writes, "
                                "kvtest.tally_calls, kvtest.tally_answer"));
        // postWhoseAnswerIsLost() hangs a trigger on this function. CASCADE drops that trigger
        // too; without it the DROP would fail, and a trigger left behind would delay each later
        // change of flagpost by two seconds.
        db->exec(QStringLiteral("DROP FUNCTION IF EXISTS kvtest.slow() CASCADE"));
    }

    // The server writes the head, the poster's name included; the engine only reads it again.
    void postAndUnPost()
    {
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        // Only the name is set and no code, so the server really posts the bill and writes this
        // name into the head.
        db->exec(QStringLiteral("INSERT INTO kvtest.tally_answer (billid, postman) VALUES ('B1', ?)"), {kUser});
        MessageRecorder boxes;
        BillWindow w;
        w.click(QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("本次记帐成功")});
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Information);
        QCOMPARE(text(QStringLiteral("SELECT tablename FROM kvtest.tally_calls")), QStringLiteral("TSTBILLM"));
        QCOMPARE(text(QStringLiteral("SELECT flagpost || '/' || postman FROM tstbillm")), QStringLiteral("1/") + kUser);
        // One write for one post: had the engine also saved the head after the server did, this
        // would be 2. The un-post below adds exactly one more.
        QCOMPARE(headWrites(), 1);
        QCOMPARE(w.qryMaster->value(QStringLiteral("FLAGPOST")).toInt(), 1);
        QCOMPARE(w.qryMaster->value(QStringLiteral("POSTMAN")).toString(), kUser);
        QVERIFY(!w.engine->NeedSaveFlag);

        boxes.clear();
        // The name in the table is changed between the two calls, so the window can show the new
        // one only by reading the head again after the un-post.
        db->exec(QStringLiteral("UPDATE kvtest.tally_answer SET postman = '李四'"));
        w.click(QStringLiteral("ToolButton2"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("本次取消记帐成功")});
        QCOMPARE(text(QStringLiteral("SELECT flagpost || '/' || postman FROM tstbillm")), QStringLiteral("0/李四"));
        QCOMPARE(headWrites(), 2);
        QCOMPARE(w.qryMaster->value(QStringLiteral("FLAGPOST")).toInt(), 0);
        QCOMPARE(w.qryMaster->value(QStringLiteral("POSTMAN")).toString(), QStringLiteral("李四"));
        QVERIFY(!w.qryMaster->isEditing());
    }

    void serverAnswers_data()
    {
        QTest::addColumn<bool>("undo");
        // A QVariant, so that a row can leave the code null. Null is bound as NULL, which the rows
        // with a server error use because no answer code comes back at all.
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QStringList>("shown");
        const QVariant none;
        QTest::newRow("post refused with the server's text")
            << false << QVariant(0) << QStringLiteral("本期已结帐") << false << QStringList{QStringLiteral("本期已结帐")};
        // Code 1 has a fixed sentence for each direction: for a post it means already posted, for
        // an un-post that it cannot be undone. Code 0 shows the text the server sent along.
        QTest::newRow("post already done") << false << QVariant(1) << QString() << false << QStringList{kPostedTwice};
        // no refusal is silent: an answer the engine does not know, or a refusal without the
        // server's text, still says the bill was not posted
        const QString notPosted = QStringLiteral("单据没有记帐，服务器没有说明原因。请刷新单据后再试。");
        QTest::newRow("post answered 3") << false << QVariant(3) << QString() << false << QStringList{notPosted};
        QTest::newRow("post refused without text") << false << QVariant(0) << QString() << false << QStringList{notPosted};
        QTest::newRow("post answered 5 with a reason")
            << false << QVariant(5) << QStringLiteral("您无此操作权限，请对本用户进行授权") << false
            << QStringList{QStringLiteral("您无此操作权限，请对本用户进行授权")};
        // an unexpected server error is no success: the server's own text is shown
        QTest::newRow("post fails on the server") << false << none << QString() << true
                                                  << QStringList{QStringLiteral("记帐没有完成，服务器返回：\n服务器记帐出错")};
        // the server's own English is not shown
        QTest::newRow("post waits too long on the server")
            << false << none << QStringLiteral("canceling statement due to lock timeout") << true
            << QStringList{QStringLiteral("记帐没有完成，服务器返回：\n等待其他用户正在进行的操作超时，请稍后再试。")};
        QTest::newRow("un-post refused with the server's text")
            << true << QVariant(0) << QStringLiteral("不是本期单据") << false << QStringList{QStringLiteral("不是本期单据")};
        // The blank at the end belongs to the expected message; the texts are compared exactly.
        QTest::newRow("un-post not possible") << true << QVariant(1) << QString() << false
                                              << QStringList{QStringLiteral("已经取消记帐（或者不是本会计期间的单据，不能取消记帐） ")};
        QTest::newRow("un-post fails on the server") << true << none << QString() << true
                                                     << QStringList{QStringLiteral("取消记帐没有完成，服务器返回：\n服务器记帐出错")};
    }

    void serverAnswers()
    {
        QFETCH(bool, undo);
        QFETCH(QVariant, code);
        QFETCH(QString, answer);
        QFETCH(bool, fail);
        QFETCH(QStringList, shown);
        // The last argument is the stored flagpost. An un-post has to start from a posted bill, or
        // the window would not be in the state the row describes.
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}},
                  0, undo ? 1 : 0);
        db->exec(QStringLiteral("INSERT INTO kvtest.tally_answer (billid, code, text, fail) VALUES ('B1', ?, ?, ?)"),
                 {code, answer, fail});
        MessageRecorder boxes;
        BillWindow w;
        w.click(undo ? QStringLiteral("ToolButton2") : QStringLiteral("ToolButton1"));
        // (a failing call takes its record of the call with it)
        QCOMPARE(calls(), fail ? 0 : 1);
        QCOMPARE(boxes.texts(), shown);
        // A refusal is an ordinary answer and gets the information icon; only an error raised by
        // the server gets the critical one.
        for (const auto& b : boxes.boxes())
            QCOMPARE(b.icon, fail ? QMessageBox::Critical : QMessageBox::Information);
        // nothing changed, on the server or on screen
        QCOMPARE(headWrites(), 0);
        // The flag must still be what storeBill() set: 1 for the un-post rows, 0 for the post
        // rows.
        QCOMPARE(w.qryMaster->value(QStringLiteral("FLAGPOST")).toInt(), undo ? 1 : 0);
        QVERIFY(!w.qryMaster->isEditing());
    }

    void refusals_data()
    {
        QTest::addColumn<int>("flagPost");      // -1: no bill at all
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("edit a posted bill") << 1 << QStringLiteral("ToolButtonEDIT") << QStringLiteral("此单据已经记帐不能修改！");
        QTest::newRow("delete a posted bill") << 1 << QStringLiteral("ToolButtonDELETE") << QStringLiteral("此单据已经记帐不能删除！");
        // The window already shows flagpost 1 here, so the engine refuses by itself and calls()
        // stays 0. In twoWorkstationsPostTheSameBill() the window still shows 0 and the refusal
        // comes from the server.
        QTest::newRow("post twice") << 1 << QStringLiteral("ToolButton1") << kPostedTwice;
        QTest::newRow("nothing to post") << -1 << QStringLiteral("ToolButton1") << QStringLiteral("没有单据可以记帐");
        QTest::newRow("nothing to un-post") << -1 << QStringLiteral("ToolButton2") << QStringLiteral("没有单据可以取消记帐");
        QTest::newRow("nothing to edit") << -1 << QStringLiteral("ToolButtonEDIT") << QStringLiteral("没有单据可以修改");
    }

    void refusals()
    {
        QFETCH(int, flagPost);
        QFETCH(QString, action);
        QFETCH(QString, refusal);
        if (flagPost >= 0)
            storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}},
                      0, flagPost);
        MessageRecorder boxes;
        // With Yes prepared, a delete that got as far as asking for confirmation would go through,
        // and the count of bills at the end would show it.
        boxes.answer(QMessageBox::Yes);   // were anything asked
        BillWindow w;
        w.click(action);
        // Exactly one message: the refusal must not be preceded by a question or followed by a
        // second box.
        QCOMPARE(boxes.texts(), QStringList{refusal});
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
        QCOMPARE(calls(), 0);
        QVERIFY(!w.qryMaster->isEditing());
        QVERIFY(!w.engine->NeedSaveFlag);
        // The row with -1 stores no bill and expects 0; the others expect their one bill to be
        // still there, also after the attempt to delete it.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbillm")), flagPost >= 0 ? 1 : 0);
        QCOMPARE(headWrites(), 0);
    }

    // Posting works on the stored bill, so an open edit has to be settled first. The test goes
    // through both answers in one window, the second attempt starting from the edit that Cancel
    // left open.
    void postingAnUnsavedBillAsksFirst()
    {
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        MessageRecorder boxes;
        BillWindow w;
        w.click(QStringLiteral("ToolButtonEDIT"));
        BillWindow::type(w.memoEdit, QStringLiteral("未保存"));
        // Ctrl+J while editing: Cancel keeps the edit and calls nothing
        boxes.answer(QMessageBox::Cancel);
        w.shortcut(QStringLiteral("ToolButton1"))->trigger();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("当前数据资料已被修改，是否需要保存？")});
        QCOMPARE(calls(), 0);
        QVERIFY(w.qryMaster->isEditing());
        // Yes saves the edit, then posts
        boxes.clear();
        boxes.answer(QMessageBox::Yes);
        w.shortcut(QStringLiteral("ToolButton1"))->trigger();
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("当前数据资料已被修改，是否需要保存？"), QStringLiteral("本次记帐成功")}));
        // Both halves matter: the memo shows that the edit was stored, the 1 that the post
        // followed it. A post that dropped the edit would give the old memo with 1.
        QCOMPARE(text(QStringLiteral("SELECT memo || '/' || flagpost FROM tstbillm")), QStringLiteral("未保存/1"));
    }

    // Four actions are denied to user 0002 through rows in functionm and security, then each is
    // triggered by its shortcut. The engine itself must refuse, whatever state the buttons are in.
    void rightsAreCheckedWhereTheActionRuns()
    {
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '李四') ON CONFLICT DO NOTHING"));
        const QStringList denied{QStringLiteral("ToolButton1"), QStringLiteral("ToolButton2"),
                                 QStringLiteral("ToolButtonDELETE"), QStringLiteral("ToolButtonPRINT")};
        // Gives the actions the keys T0 to T3 and denies each with canaccess 0. init() does not
        // empty these tables, so ON CONFLICT DO NOTHING lets the rows be there already.
        for (int i = 0; i < denied.size(); ++i) {
            const QString id = QStringLiteral("T%1").arg(i);
            db->exec(QStringLiteral("INSERT INTO functionm (function_id, program_name, control_owner, control_name) "
                                    "VALUES (?, 'KELVORA', 'FormTestBILL', ?) ON CONFLICT DO NOTHING"), {id, denied[i]});
            db->exec(QStringLiteral("INSERT INTO security (userid, function_id, canaccess) VALUES ('0002', ?, 0) "
                                    "ON CONFLICT DO NOTHING"), {id});
        }
        // Declared before the window, so it is destroyed after it: the engine holds a pointer to
        // the security object that belongs to this module.
        TDmData dm;
        TZentakADOSecurity* sec = dm.ZentakADOSecurity1;
        sec->LinkStr = ConnectionLink{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), db->name()};
        sec->DatabaseConnection = QString::fromLatin1(QSqlDatabase::defaultConnection);
        sec->UserID = QStringLiteral("0002");

        MessageRecorder boxes;
        boxes.answer(QMessageBox::Yes);
        BillWindow w;
        w.engine->Security = sec;
        // however the action is reached (here its shortcut), the engine refuses it
        for (const QString& name : denied) {
            boxes.clear();
            w.shortcut(name)->trigger();
            // One box with the refusal and nothing else. With Yes prepared above, a question asked
            // before the check of rights would show up here as an additional text.
            QVERIFY2(boxes.texts() == QStringList{kNoRight}, qPrintable(name + QLatin1Char(' ') + boxes.texts().join(u'|')));
        }
        QCOMPARE(calls(), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbillm")), 1);
        QCOMPARE(w.printed, 0);
        // No denial was stored for the export, so the right is there: an action is open unless a
        // row closes it.
        QVERIFY(w.engine->HasRight(TDBOperation::rtExport));

        // the same window for a user without denials
        sec->UserID = QStringLiteral("0001");
        // Only the user changes, on the same security object and the same open window, so the
        // right must be looked up when the action runs and not once when the window opens.
        boxes.clear();
        w.click(QStringLiteral("ToolButtonPRINT"));
        QCOMPARE(w.printed, 1);
        QCOMPARE(boxes.count(), 0);
    }

    void twoWorkstationsSaveNewBills()
    {
        MessageRecorder boxes;
        BillWindow w1;
        BillWindow w2(BillWindow::ThreeTable, QStringLiteral("ws2"));
        w1.click(QStringLiteral("ToolButtonNEW"));
        w2.click(QStringLiteral("ToolButtonNEW"));
        // Both bills are still unsaved at this point, so the drawing of numbers itself must keep
        // two workstations apart.
        QVERIFY(w1.codeEdit->text() != w2.codeEdit->text());
        fillFirstLine(w1, QStringLiteral("G01"));
        fillFirstLine(w2, QStringLiteral("G02"));
        // Saved in the opposite order to the drawing, to show that the later number does not wait
        // for the earlier one.
        w2.click(QStringLiteral("ToolButtonPOST"));
        w1.click(QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList());
        // Sorted by goods, so the bill of the first window comes first whatever the order of
        // saving. The joined text also proves that each line hangs on the bill of its own window.
        QCOMPARE(text(QStringLiteral("SELECT string_agg(m.code || ':' || d.goodsid, ',' ORDER BY d.goodsid) "
                                     "FROM tstbillm m JOIN tstbilld d ON d.billid = m.billid")),
                 w1.codeEdit->text() + QStringLiteral(":G01,") + w2.codeEdit->text() + QStringLiteral(":G02"));
    }

    void numberTakenMeanwhileIsDrawnAgain_data()
    {
        // The window kind is carried as an int and cast back in the test.
        QTest::addColumn<int>("kind");
        // goods-line bills check the number before they save; others meet the taken number
        // in the apply, which draws a fresh one and repeats; either way without a word
        QTest::newRow("checked at save") << int(BillWindow::GoodsLines);
        QTest::newRow("collision in the apply") << int(BillWindow::ThreeTable);
    }

    void numberTakenMeanwhileIsDrawnAgain()
    {
        QFETCH(int, kind);
        MessageRecorder boxes;
        BillWindow w1{BillWindow::Kind(kind)};
        BillWindow w2(BillWindow::Kind(kind), QStringLiteral("ws2"));
        w1.click(QStringLiteral("ToolButtonNEW"));
        const QString taken = w1.codeEdit->text();
        // the other workstation stores a bill under the number this one drew
        w2.click(QStringLiteral("ToolButtonNEW"));
        // Overwrites the number this window drew itself, so that it stores its bill under the one
        // the first window still shows.
        BillWindow::type(w2.codeEdit, taken);
        fillFirstLine(w2, QStringLiteral("G02"));
        w2.click(QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.count(), 0);

        fillFirstLine(w1, QStringLiteral("G01"));
        w1.click(QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!w1.engine->NeedSaveFlag);
        // The new number is not known beforehand, so the bill is found by its goods: G01 is typed
        // only in the first window.
        const QString fresh = text(QStringLiteral("SELECT m.code FROM tstbillm m JOIN tstbilld d ON d.billid = m.billid "
                                                  "WHERE d.goodsid = 'G01'"));
        QVERIFY2(fresh.startsWith(QStringLiteral("TS-")) && fresh != taken, qPrintable(fresh));
        QCOMPARE(w1.codeEdit->text(), fresh);
        // Two heads: the second save neither replaced the other workstation's bill nor was
        // dropped.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbillm")), 2);
    }

    // The answer to the commit of a new bill is lost on the way back: the window learns from
    // the server that the bill is stored, says so, shows it as stored and has nothing left to
    // save; saving again changes nothing and asks nothing.
    void billWhoseSaveAnswerIsLostShowsAsStored()
    {
        // The relay is declared before the connection that runs through it, and the window lives
        // in an inner block, so window, connection and relay are taken down in that order.
        CuttingRelay relay;
        RelayedConnection relayed(relay, *db, QStringLiteral("relayed"));
        MessageRecorder boxes;
        {
            BillWindow w(BillWindow::ThreeTable, relayed.name());
            w.click(QStringLiteral("ToolButtonNEW"));
            fillFirstLine(w, QStringLiteral("G01"));
            // Armed only after the line is typed, so that opening the window and drawing the
            // number run undisturbed and the next commit is that of the save.
            relay.cutAtNextCommit(CuttingRelay::AnswerToCommit);
            w.click(QStringLiteral("ToolButtonPOST"));
            QVERIFY(relay.hasCut());
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存时与数据库服务器的连接中断，但单据已经保存在服务器上，"
                                                               "没有重复保存。窗口中显示的是服务器上保存的单据。")});
            QVERIFY(!w.engine->NeedSaveFlag);
            QVERIFY(!w.qryMaster->hasPendingUpdates());
            QCOMPARE(w.codeEdit->text(), text(QStringLiteral("SELECT code FROM tstbillm")));
            QCOMPARE(w.qryDetail->recordCount(), 1);
            // Nothing is pending any more, so this click must stay silent; the count of 1 is still
            // the box from the first save.
            w.click(QStringLiteral("ToolButtonPOST"));
            QCOMPARE(boxes.count(), 1);
        }
        // Reads bills, lines and goods over the direct connection. The join repeats a head for
        // each of its lines, hence DISTINCT. A bill stored twice would give 2:2:G01,G01 instead of
        // 1:1:G01.
        QCOMPARE(text(QStringLiteral("SELECT count(DISTINCT m.billid) || ':' || count(d.itemno) || ':' || string_agg(d.goodsid, ',') "
                                     "FROM tstbillm m JOIN tstbilld d ON d.billid = m.billid")),
                 QStringLiteral("1:1:G01"));
    }

    // The answer to a post or un-post is lost with the connection: the window reads the bill
    // on the regained connection and says what the server did, showing the bill as it is
    // there. Where the server still runs the call when the connection breaks, the window waits
    // for it before it reads.
    void postWhoseAnswerIsLost_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::addColumn<QVariant>("code");     // what the server answers, when not the posting itself
        QTest::addColumn<bool>("stillRunning");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("flagPost");      // afterwards, on the server and on screen
        const QVariant none;
        QTest::newRow("posted") << false << none << false
                                << QStringLiteral("记帐时与数据库服务器的连接中断，但单据已经在服务器上记帐，没有重复记帐。"
                                                  "窗口中显示的是服务器上记帐后的单据。")
                                << 1;
        QTest::newRow("posted after the connection broke") << false << none << true
                                                           << QStringLiteral("记帐时与数据库服务器的连接中断，但单据已经在服务器上记帐，"
                                                                             "没有重复记帐。窗口中显示的是服务器上记帐后的单据。")
                                                           << 1;
        QTest::newRow("refused") << false << QVariant(0) << false
                                 << QStringLiteral("与数据库服务器的连接中断，单据没有记帐。连接已经恢复，请再记帐一次。") << 0;
        QTest::newRow("un-posted") << true << none << false
                                   << QStringLiteral("取消记帐时与数据库服务器的连接中断，但服务器上已经取消了单据的记帐。"
                                                     "窗口中显示的是服务器上的单据。")
                                   << 0;
        QTest::newRow("un-post refused") << true << QVariant(0) << false
                                         << QStringLiteral("与数据库服务器的连接中断，没有取消记帐。连接已经恢复，请再取消记帐一次。") << 1;
    }
    // The window has lost the answer, so it can judge only by the flagpost it reads after
    // reconnecting. Each row therefore expects a message that fits the state of the bill and not
    // the server's reply.
    void postWhoseAnswerIsLost()
    {
        QFETCH(bool, undo);
        QFETCH(QVariant, code);
        QFETCH(bool, stillRunning);
        QFETCH(QString, told);
        QFETCH(int, flagPost);
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}}, 0, undo ? 1 : 0);
        // The text goes down with the answer, so it must not appear in the expected message: for
        // the refused rows the window only says that nothing was done and asks to try again.
        if (!code.isNull())
            db->exec(QStringLiteral("INSERT INTO kvtest.tally_answer (billid, code, text) VALUES ('B1', ?, '本期已结帐')"), {code});
        CuttingRelay relay;
        RelayedConnection relayed(relay, *db, QStringLiteral("relayed"));
        if (stillRunning) {
            // the posting holds the bill a while after it changed it
            db->exec(QStringLiteral("CREATE FUNCTION kvtest.slow() RETURNS trigger LANGUAGE plpgsql AS "
                                    "$$ BEGIN PERFORM pg_sleep(2); RETURN new; END $$"));
            // Makes the call last about two seconds. A window that read the bill straight after
            // reconnecting would still find flagpost 0 and wrongly report it as not posted.
            db->exec(QStringLiteral("CREATE TRIGGER slow BEFORE UPDATE OF flagpost ON dbo.tstbillm FOR EACH ROW EXECUTE FUNCTION kvtest.slow()"));
            // the connection breaks once the server is in the middle of it
            const QString name = db->name();
            // Holds the cut back until the server is inside pg_sleep. It opens a connection of its
            // own, because a QSqlDatabase connection may be used only in the thread that created
            // it.
            relay.setOnCut([name] {
                const QString conn = QStringLiteral("watch");
                {
                    QSqlDatabase c = TestDatabase::addConnection(conn, name, TestDatabase::ownerUser());
                    // Up to 500 looks, 10 ms apart, so it gives up after roughly five seconds. It
                    // ends at once when a session of this database is found sleeping.
                    for (int i = 0; c.open() && i < 500; ++i) {
                        QSqlQuery q(c);
                        if (q.exec(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE wait_event = 'PgSleep' AND datname = current_database()"))
                            && q.next())
                            break;
                        QThread::msleep(10);
                    }
                    c.close();
                }
                // Stands outside the block above because Qt wants no QSqlDatabase or QSqlQuery
                // object of a connection left when it is removed.
                QSqlDatabase::removeDatabase(conn);
            });
            // Cuts once the request has gone out, while the call still runs; the other branch cuts
            // when the answer comes. The bracket in the text keeps "store_tally(" from also
            // matching "store_tally_del(".
            relay.cutAfterSending("store_tally(");
        } else {
            relay.cutAnswerTo(undo ? "store_tally_del(" : "store_tally(");
        }
        MessageRecorder boxes;
        {
            BillWindow w(BillWindow::ThreeTable, relayed.name());
            w.click(undo ? QStringLiteral("ToolButton2") : QStringLiteral("ToolButton1"));
            QVERIFY(relay.hasCut());
            QCOMPARE(boxes.texts(), QStringList{told});
            // Information when the bill ended up as the user wanted, that is 1 for a post and 0
            // for an un-post. The row "un-post refused" ends with 1 where 0 was wanted, so it
            // expects the critical icon.
            QCOMPARE(boxes.boxes().first().icon, flagPost == (undo ? 0 : 1) ? QMessageBox::Information : QMessageBox::Critical);
            QCOMPARE(w.qryMaster->value(QStringLiteral("FLAGPOST")).toInt(), flagPost);
            QVERIFY(!w.qryMaster->isEditing());
            QVERIFY(!w.engine->NeedSaveFlag);
        }
        QCOMPARE(count(QStringLiteral("SELECT flagpost FROM tstbillm WHERE billid = 'B1'")), flagPost);
        // One call in all: after reconnecting the engine looks at the bill and does not send the
        // post again.
        QCOMPARE(calls(), 1);
    }

    // The answer to a post or un-post is lost and the server stays out of reach: nobody can
    // tell whether the server did it, and the user is told so, not that nothing happened.
    void postWhoseAnswerIsLostWhileTheServerIsOutOfReach_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::addColumn<QString>("told");
        QTest::newRow("post") << false << QStringLiteral("记帐时连接中断，无法确定单据是否已经记帐。请稍后刷新单据，看清记帐状态后再操作。");
        QTest::newRow("un-post") << true << QStringLiteral("取消记帐时连接中断，无法确定是否已经取消记帐。请稍后刷新单据，看清记帐状态后再操作。");
    }
    void postWhoseAnswerIsLostWhileTheServerIsOutOfReach()
    {
        QFETCH(bool, undo);
        QFETCH(QString, told);
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}}, 0, undo ? 1 : 0);
        CuttingRelay relay;
        RelayedConnection relayed(relay, *db, QStringLiteral("relayed"));
        relay.cutAnswerTo(undo ? "store_tally_del(" : "store_tally(");
        MessageRecorder boxes;
        {
            BillWindow w(BillWindow::ThreeTable, relayed.name());
            // Only now, because the window needs the server to load the bill when it opens. From
            // here on the cut connection cannot be regained.
            relay.setOutOfReach(true);
            w.click(undo ? QStringLiteral("ToolButton2") : QStringLiteral("ToolButton1"));
            QVERIFY(relay.hasCut());
            QCOMPARE(boxes.count(), 1);
            // Only the beginning and the end are compared; what stands between them is left open.
            QVERIFY2(boxes.last().startsWith(QStringLiteral("无法连接数据库服务器")) && boxes.last().endsWith(told), qPrintable(boxes.last()));
            // Neither success nor failure is known, so the icon is the warning, unlike the
            // information or critical one used when the bill could be read again.
            QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
            relay.setOutOfReach(false);
        }
        // the server did it
        QCOMPARE(count(QStringLiteral("SELECT flagpost FROM tstbillm WHERE billid = 'B1'")), undo ? 0 : 1);
        QCOMPARE(calls(), 1);
    }

    // Both windows load the bill before either posts, so the second still shows flagpost 0 when
    // clicked. Its engine has no reason to refuse, and only the server can catch the double post.
    void twoWorkstationsPostTheSameBill()
    {
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        db->exec(QStringLiteral("INSERT INTO kvtest.tally_answer (billid, postman) VALUES ('B1', ?)"), {kUser});
        MessageRecorder boxes;
        BillWindow w1;
        BillWindow w2(BillWindow::ThreeTable, QStringLiteral("ws2"));
        w2.engine->USERNAME = QStringLiteral("李四");
        // both show the bill open; the first post wins, the server refuses the second
        w1.click(QStringLiteral("ToolButton1"));
        w2.click(QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("本次记帐成功"), kPostedTwice}));
        // The information icon marks the refusal as the server's answer; the engine's own refusal
        // with the same words carries a warning.
        QCOMPARE(boxes.boxes().at(1).icon, QMessageBox::Information);
        // Both clicks reached the server, the refused one included.
        QCOMPARE(calls(), 2);
        // The name of the first poster must survive the second attempt.
        QCOMPARE(text(QStringLiteral("SELECT flagpost || '/' || postman FROM tstbillm")), QStringLiteral("1/") + kUser);
        QVERIFY(!w2.qryMaster->isEditing());
    }
};

// Supplies main() with the application object the widgets need. The class has Q_OBJECT inside a
// .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestPosting)
#include "tst_posting.moc"
