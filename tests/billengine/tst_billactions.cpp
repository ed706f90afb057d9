// Bill actions of the engine driven through a bill window: new, edit, lines, cancel, save,
// delete, the unsaved-edit prompt and the toolbar state.
#include "BillFixture.h"
#include "billengine/FindBillDialog.h"
#include "support/MessageRecorder.h"
#include "support/WhenModal.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace BillFixture;

namespace {
// Compared with the recorded message character by character, so a change to the engine's wording
// must be made here too.
const QString kEmptyLines = QStringLiteral("单据明细不能为空，不能保存单据，请重新修改单据保存或取消单据");
const QString kAskSave = QStringLiteral("当前数据资料已被修改，是否需要保存？");

// Enabled only while browsing / only while editing, as the window names them.
const QStringList kBrowseButtons{
    QStringLiteral("ToolButton6"), QStringLiteral("ToolButton4"), QStringLiteral("ToolButton5"),
    QStringLiteral("ToolButton8"), QStringLiteral("ToolButtonNEW"), QStringLiteral("ToolButtonEDIT"),
    QStringLiteral("ToolButtonDELETE"), QStringLiteral("ToolButton1"), QStringLiteral("ToolButton2"),
    QStringLiteral("ToolButtonPRINT"), QStringLiteral("ToolButtonSearch"), QStringLiteral("ToolButtonClose")};
// The counterpart of the browse list: these buttons must be on exactly when the others are off.
// ToolButtonOther belongs to neither list.
const QStringList kEditButtons{QStringLiteral("ToolButtonCANCEL"), QStringLiteral("ToolButtonPOST"),
                               QStringLiteral("ButtonADD"), QStringLiteral("ButtonDEL")};
} // namespace

// Each test starts on empty bill tables, stores the bills it needs, puts a MessageRecorder in
// place to collect and answer message boxes, and only then opens a window, which reads the rows as
// it is built. It then works through clicks and cell entries and checks two sides: the rows on the
// server through db, and the datasets, flags and widgets of the window. The database and its
// schema are made once for the whole class.
class TestBillActions : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

    // A null result turns into 0 here and into an empty text in the helper below, so neither can
    // tell null from zero or blank.
    int count(const QString& sql, const QVariantList& args = {}) { return db->scalar(sql, args).toInt(); }
    QString text(const QString& sql, const QVariantList& args = {}) { return db->scalar(sql, args).toString(); }

    // Fills the current line of the lines grid.
    static void fillLine(BillWindow& w, const QString& goods, const QString& store, const QString& name = {})
    {
        // Dataset rows count from 0 like the grid's, so the record number serves directly as the
        // grid row. After a new bill or ButtonADD the line just added is the current one.
        const int row = w.qryDetail->recNo();
        // A failing QVERIFY leaves only this helper, not the test that called it. The test still
        // counts as failed, but its next steps run.
        QVERIFY(BillWindow::typeCell(w.lineGrid, row, QStringLiteral("GOODSID"), goods));
        QVERIFY(BillWindow::typeCell(w.lineGrid, row, QStringLiteral("STOREID"), store));
        QVERIFY(BillWindow::typeCell(w.lineGrid, row, QStringLiteral("GOODSNAME"), name));
    }

    static void selectLine(BillWindow& w, int row)
    {
        // Moves the grid's current cell as a user would; the check after it makes sure the dataset
        // followed, since ButtonDEL works on the dataset's current line.
        w.lineGrid->setCurrentIndex(w.lineGrid->model()->index(row, 1));
        QCOMPARE(w.qryDetail->recNo(), row);
    }

private slots:
    void initTestCase()
    {
        // The schema must be complete before the find criterion is offered and before a window is
        // built.
        db = new TestDatabase;
        createSchema(*db);
        // Offers the bill number as a criterion for this table; the search test picks it from the
        // dialog's list.
        db->exec(QStringLiteral("SELECT kv_offer_find_criteria('TSTBILLM', ARRAY['单号'])"));
        loginValues();
    }
    void cleanupTestCase() { delete db; }
    void init()
    {
        // The three tables are named together because the lines reference the heads. TRUNCATE
        // fires no row triggers, so the guard cannot keep a posted bill from being cleared between
        // tests.
        db->exec(QStringLiteral("TRUNCATE dbo.tstbills, dbo.tstbilld, dbo.tstbillm, kvtest.head_writes"));
    }

    void newBillSavesHeadLinesAndFeeLinesTogether()
    {
        // Declared before the window, so that it is already recording while the constructor runs
        // and until the window is gone.
        MessageRecorder boxes;
        BillWindow w;
        w.click(QStringLiteral("ToolButtonNEW"));
        QVERIFY(w.qryMaster->isEditing());
        // Two separate flags: one for unsaved edits, the other for a head that is not stored yet.
        // Editing a stored bill also sets the first.
        QVERIFY(w.engine->NeedSaveFlag && w.engine->NewMasterFlag);
        // A new three-table bill starts with one blank goods line and one blank fee line, which
        // the test fills without pressing ButtonADD.
        QCOMPARE(w.qryDetail->recordCount(), 1);
        QCOMPARE(w.qrySDetail->recordCount(), 1);
        const QString code = w.codeEdit->text();
        QVERIFY2(code.startsWith(QStringLiteral("TS-")), qPrintable(code));

        fillLine(w, QStringLiteral("G01"), QStringLiteral("S1"), QStringLiteral("牛肉"));
        QVERIFY(BillWindow::typeCell(w.lineGrid, 0, QStringLiteral("QUANTITY"), QStringLiteral("12.5")));
        QVERIFY(BillWindow::typeCell(w.feeGrid, 0, QStringLiteral("ZAFEIDJID"), QStringLiteral("F01")));
        QVERIFY(BillWindow::typeCell(w.feeGrid, 0, QStringLiteral("AMT"), QStringLiteral("30.25")));
        // a second line left without goods is dropped by the save
        w.click(QStringLiteral("ButtonADD"));
        QCOMPARE(w.qryDetail->recordCount(), 2);
        BillWindow::type(w.memoEdit, QStringLiteral("冷藏"));
        w.click(QStringLiteral("ToolButtonPOST"));

        // No box at all: the blank line is dropped silently and is no reason to refuse the save.
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(!w.qryMaster->isEditing());
        QVERIFY(!w.engine->NeedSaveFlag && !w.engine->NewMasterFlag);
        const QString billId = w.qryMaster->value(QStringLiteral("BILLID")).toString();
        // Joined into one value, so a null in any of the three columns makes the whole text null
        // and fails the comparison.
        QCOMPARE(text(QStringLiteral("SELECT code || '/' || memo || '/' || makeman FROM tstbillm WHERE billid = ?"), {billId}),
                 code + QStringLiteral("/冷藏/") + kUser);
        // The column keeps three decimals, so 12.5 comes back as 12.500. string_agg passes over
        // nulls, so the dropped line is confirmed by the count at the end of the test.
        QCOMPARE(text(QStringLiteral("SELECT string_agg(goodsid || ':' || quantity, ',') FROM tstbilld WHERE billid = ?"), {billId}),
                 QStringLiteral("G01:12.500"));
        QCOMPARE(text(QStringLiteral("SELECT string_agg(zafeidjid || ':' || amt, ',') FROM tstbills WHERE billid = ?"), {billId}),
                 QStringLiteral("F01:30.25"));
        QCOMPARE(w.qryDetail->recordCount(), 1);
    }

    void editAddAndRemoveLines()
    {
        // Gives the lines B1-1 with G01 and B1-2 with G02, and one fee line that the edit never
        // touches.
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"),
                  {{QStringLiteral("G01"), QStringLiteral("S1"), QStringLiteral("牛肉"), 1},
                   {QStringLiteral("G02"), QStringLiteral("S1"), QStringLiteral("羊肉"), 2}}, 1);
        MessageRecorder boxes;
        BillWindow w;
        // lines are not editable before the bill is
        QVERIFY(!BillWindow::typeCell(w.lineGrid, 0, QStringLiteral("QUANTITY"), 7));
        w.click(QStringLiteral("ToolButtonEDIT"));
        QVERIFY(w.engine->NeedSaveFlag);
        selectLine(w, 0);
        // With G01 gone, G02 moves up to row 0 and gets the quantity 5; the added line becomes row
        // 1 and takes G03 with 4.
        w.click(QStringLiteral("ButtonDEL"));
        QCOMPARE(w.qryDetail->recordCount(), 1);
        QVERIFY(BillWindow::typeCell(w.lineGrid, 0, QStringLiteral("QUANTITY"), 5));
        w.click(QStringLiteral("ButtonADD"));
        fillLine(w, QStringLiteral("G03"), QStringLiteral("S2"), QStringLiteral("鸡肉"));
        QVERIFY(BillWindow::typeCell(w.lineGrid, 1, QStringLiteral("QUANTITY"), 4));
        BillWindow::type(w.memoEdit, QStringLiteral("改过"));
        w.click(QStringLiteral("ToolButtonPOST"));

        QCOMPARE(boxes.texts(), QStringList());
        // One save has to carry a deletion, a change and an insertion. The sort by goodsid keeps
        // the result independent of the order in which the rows are read.
        QCOMPARE(text(QStringLiteral("SELECT string_agg(goodsid || ':' || quantity, ',' ORDER BY goodsid) FROM tstbilld "
                                     "WHERE billid = 'B1'")),
                 QStringLiteral("G02:5.000,G03:4.000"));
        QCOMPARE(text(QStringLiteral("SELECT memo FROM tstbillm WHERE billid = 'B1'")), QStringLiteral("改过"));
        // The untouched fee line must outlive a save that rewrites the goods lines.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbills WHERE billid = 'B1'")), 1);
    }

    void cancelShowsTheStoredBillAgain()
    {
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"),
                  {{QStringLiteral("G01"), QStringLiteral("S1"), QStringLiteral("牛肉"), 1},
                   {QStringLiteral("G02"), QStringLiteral("S1"), QStringLiteral("羊肉"), 2}});
        MessageRecorder boxes;
        BillWindow w;
        w.click(QStringLiteral("ToolButtonEDIT"));
        // Three kinds of edit are left open here, a head field, a changed line and an added line,
        // because each has to be undone by the cancel.
        BillWindow::type(w.memoEdit, QStringLiteral("临时"));
        QVERIFY(BillWindow::typeCell(w.lineGrid, 0, QStringLiteral("QUANTITY"), 9));
        w.click(QStringLiteral("ButtonADD"));
        fillLine(w, QStringLiteral("G09"), QStringLiteral("S1"));
        w.click(QStringLiteral("ToolButtonCANCEL"));

        QVERIFY(!w.engine->NeedSaveFlag);
        QVERIFY(!w.qryMaster->isEditing());
        // The memo that storeBill writes, so the editor shows the stored value and not just an
        // emptied field.
        QCOMPARE(w.memoEdit->text(), QStringLiteral("原备注"));
        QCOMPARE(w.qryDetail->recordCount(), 2);
        // The grid shows 1 without the decimals, while the same value cast to text by the server
        // reads 1.000.
        QCOMPARE(BillWindow::cell(w.lineGrid, 0, QStringLiteral("QUANTITY")), QStringLiteral("1"));

        // nothing of the cancelled edit travels with the next save
        w.click(QStringLiteral("ToolButtonEDIT"));
        BillWindow::type(w.memoEdit, QStringLiteral("保存"));
        w.click(QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList());
        // Had the cancelled edits stayed pending, this save would have stored G01:9.000 or a line
        // for G09.
        QCOMPARE(text(QStringLiteral("SELECT string_agg(goodsid || ':' || quantity, ',' ORDER BY goodsid) FROM tstbilld")),
                 QStringLiteral("G01:1.000,G02:2.000"));
        QCOMPARE(text(QStringLiteral("SELECT memo FROM tstbillm")), QStringLiteral("保存"));
    }

    void cancelledNewBillLeavesTheList()
    {
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        MessageRecorder boxes;
        BillWindow w;
        w.click(QStringLiteral("ToolButtonNEW"));
        // The unsaved head counts at once as a row of the list: one stored bill and the new one
        // make two.
        QCOMPARE(w.qryMaster->recordCount(), 2);
        fillLine(w, QStringLiteral("G01"), QStringLiteral("S1"));
        w.click(QStringLiteral("ToolButtonCANCEL"));
        QCOMPARE(w.qryMaster->recordCount(), 1);
        QCOMPARE(w.qryMaster->value(QStringLiteral("BILLID")).toString(), QStringLiteral("B1"));
        QVERIFY(!w.engine->NewMasterFlag && !w.engine->NeedSaveFlag);
        // Asks the server, since the list in the window could be right even if the new head had
        // been written.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbillm")), 1);
        QCOMPARE(boxes.count(), 0);
    }

    void lineChecksAtSave_data()
    {
        QTest::addColumn<int>("billType");
        // Each entry needs both bars even when its parts are blank, because the test reads three
        // parts without checking how many there are.
        QTest::addColumn<QStringList>("lines");   // goods|store|name
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("savedLines");
        // Two lines go in and one is stored: the first has a store but no goods and is dropped,
        // the second is complete.
        QTest::newRow("blank goods line dropped") << 2 << QStringList{"|S1|", "G01|S1|牛肉"} << QString() << 1;
        QTest::newRow("kind 106 takes a line without store") << 106 << QStringList{"G01||牛肉"} << QString() << 1;
        // The message names the goods by the line's name field, so the text depends on the third
        // part of the entry.
        QTest::newRow("line without store refused")
            << 2 << QStringList{"G01||牛肉"} << QStringLiteral("货品:牛肉的仓库不能为空！") << 0;
        QTest::newRow("kind 4 keeps lines without goods") << 4 << QStringList{"||摘要"} << QString() << 1;
        // Kind 4 accepts a line without goods but not a bill without lines; the next row reaches
        // the same message by another way, when dropping the blank line leaves nothing.
        QTest::newRow("kind 4 without lines refused") << 4 << QStringList{} << kEmptyLines << 0;
        QTest::newRow("only blank lines refused") << 2 << QStringList{"||"} << kEmptyLines << 0;
    }

    void lineChecksAtSave()
    {
        QFETCH(int, billType);
        QFETCH(QStringList, lines);
        QFETCH(QString, refusal);
        QFETCH(int, savedLines);
        MessageRecorder boxes;
        // This kind is used so that the POST button runs SaveBill rather than SaveBillThree.
        BillWindow w(BillWindow::GoodsLines);
        w.click(QStringLiteral("ToolButtonNEW"));
        // Overwrites the 2 set by the insert hook, before the lines are entered and checked.
        w.qryMaster->setValue(QStringLiteral("BILLTYPE"), billType);
        // A new bill already has one blank line, so a bill without lines is reached only by
        // deleting it.
        if (lines.isEmpty())
            w.click(QStringLiteral("ButtonDEL"));
        for (int i = 0; i < lines.size(); ++i) {
            // The first entry goes into the line the new bill came with. With two entries
            // ButtonADD is pressed once, and no stray blank line is left to blur the count.
            if (i > 0)
                w.click(QStringLiteral("ButtonADD"));
            const QStringList parts = lines[i].split(u'|');
            fillLine(w, parts[0], parts[1], parts[2]);
        }
        w.click(QStringLiteral("ToolButtonPOST"));
        // Read after the save, because a save may store the head under another key than the one
        // drawn at first.
        const QString billId = w.qryMaster->value(QStringLiteral("BILLID")).toString();
        if (refusal.isEmpty()) {
            QCOMPARE(boxes.texts(), QStringList());
            QVERIFY(!w.qryMaster->isEditing());
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbilld WHERE billid = ?"), {billId}), savedLines);
        } else {
            QCOMPARE(boxes.texts(), QStringList{refusal});
            // A refusal by the line checks is a warning; an error from the server, as in the next
            // test, comes as critical.
            QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
            // the bill stays in editing with its edits, unsaved
            QVERIFY(w.qryMaster->isEditing());
            QVERIFY(w.engine->NeedSaveFlag && w.engine->NewMasterFlag);
            // The table was emptied before the test, so any head found here would have come from
            // the refused save.
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbillm")), 0);
        }
    }

    void failedSaveKeepsEveryEdit()
    {
        MessageRecorder boxes;
        BillWindow w;
        w.click(QStringLiteral("ToolButtonNEW"));
        const QString code = w.codeEdit->text();
        fillLine(w, QStringLiteral("G01"), QStringLiteral("S1"), QStringLiteral("牛肉"));
        // the server refuses a negative quantity
        QVERIFY(BillWindow::typeCell(w.lineGrid, 0, QStringLiteral("QUANTITY"), -1));
        // The fee line is valid on its own, so the test also shows that a good part of the bill is
        // not stored when another part fails.
        QVERIFY(BillWindow::typeCell(w.feeGrid, 0, QStringLiteral("ZAFEIDJID"), QStringLiteral("F01")));
        BillWindow::type(w.memoEdit, QStringLiteral("备注"));
        w.click(QStringLiteral("ToolButtonPOST"));

        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
        // The goods line is what fails, yet the head must not remain stored without it.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbillm")), 0);
        QVERIFY(w.qryMaster->isEditing());
        // Both flags must survive the failure: a cleared NewMasterFlag would make the next save
        // treat the head as one that is already stored.
        QVERIFY(w.engine->NeedSaveFlag && w.engine->NewMasterFlag);
        QVERIFY(w.button(QStringLiteral("ToolButtonPOST"))->isEnabled());
        QCOMPARE(w.codeEdit->text(), code);
        QCOMPARE(w.memoEdit->text(), QStringLiteral("备注"));
        QCOMPARE(w.qryDetail->recordCount(), 1);
        QCOMPARE(w.qrySDetail->recordCount(), 1);

        // mended, the same bill saves whole
        QVERIFY(BillWindow::typeCell(w.lineGrid, 0, QStringLiteral("QUANTITY"), 3));
        w.click(QStringLiteral("ToolButtonPOST"));
        // Still the one box of the first attempt, so the second save went through without a
        // message.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(text(QStringLiteral("SELECT code || '/' || memo FROM tstbillm")), code + QStringLiteral("/备注"));
        QCOMPARE(text(QStringLiteral("SELECT goodsid || ':' || quantity FROM tstbilld")), QStringLiteral("G01:3.000"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbills")), 1);
        QVERIFY(!w.engine->NeedSaveFlag && !w.engine->NewMasterFlag);
    }

    // Keys the server handed out that a stored row already holds (drawn before a crash, or the
    // fixed key of a draw that failed): the save draws new ones for the rows that clash and
    // stores the bill whole, and the bill that held them stays as it was.
    void keysAlreadyStoredAreDrawnAfresh_data()
    {
        // Names the tables whose key is taken beforehand; the rows cover each one alone, both
        // lines together and all three.
        QTest::addColumn<QStringList>("taken");   // head, line, fee
        QTest::newRow("the head's key") << QStringList{QStringLiteral("head")};
        QTest::newRow("a goods line's key") << QStringList{QStringLiteral("line")};
        QTest::newRow("a fee line's key") << QStringList{QStringLiteral("fee")};
        QTest::newRow("both lines' keys") << QStringList{QStringLiteral("line"), QStringLiteral("fee")};
        QTest::newRow("every key") << QStringList{QStringLiteral("head"), QStringLiteral("line"), QStringLiteral("fee")};
    }
    void keysAlreadyStoredAreDrawnAfresh()
    {
        QFETCH(QStringList, taken);
        MessageRecorder boxes;
        BillWindow w;
        w.click(QStringLiteral("ToolButtonNEW"));
        const QString code = w.codeEdit->text();
        fillLine(w, QStringLiteral("G01"), QStringLiteral("S1"), QStringLiteral("牛肉"));
        QVERIFY(BillWindow::typeCell(w.feeGrid, 0, QStringLiteral("ZAFEIDJID"), QStringLiteral("F01")));
        // The three keys were drawn when the rows were inserted, so they can be read and occupied
        // by another bill before the save.
        const QString head = w.qryMaster->value(QStringLiteral("BILLID")).toString();
        const QString line = w.qryDetail->value(QStringLiteral("ITEMNO")).toString();
        const QString fee = w.qrySDetail->value(QStringLiteral("ITEMNO")).toString();
        // another bill holds the keys: under the head's key when that is taken, else its own
        const QString other = taken.contains(QStringLiteral("head")) ? head : QStringLiteral("OTHER");
        // The other bill must exist before its lines because of the foreign keys. Its code differs
        // from the new bill's, so a clash can come only from the keys.
        db->exec(QStringLiteral("INSERT INTO dbo.tstbillm (billid, code) VALUES (?, 'TS-OTHER')"), {other});
        if (taken.contains(QStringLiteral("line")))
            db->exec(QStringLiteral("INSERT INTO dbo.tstbilld (itemno, billid, goodsid) VALUES (?, ?, 'G99')"), {line, other});
        if (taken.contains(QStringLiteral("fee")))
            db->exec(QStringLiteral("INSERT INTO dbo.tstbills (itemno, billid, amt) VALUES (?, ?, 99)"), {fee, other});
        // Counts goods lines and fee lines of the other bill as one text: 1/1 when both line keys
        // are taken, 0/0 when only the head's is.
        const QString before = text(QStringLiteral("SELECT (SELECT count(*) FROM tstbilld WHERE billid = ?) || '/' || "
                                                   "(SELECT count(*) FROM tstbills WHERE billid = ?)"), {other, other});
        w.click(QStringLiteral("ToolButtonPOST"));

        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(!w.engine->NeedSaveFlag && !w.engine->NewMasterFlag);
        // stored once, head, line and fee line
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbillm WHERE code = ?"), {code}), 1);
        // Looks for the goods the test typed; the line of the other bill holds G99 and cannot be
        // counted by mistake.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbilld WHERE goodsid = 'G01'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbills WHERE zafeidjid = 'F01'")), 1);
        // Found by code, because the bill keeps its number while its key may have changed.
        const QString billId = text(QStringLiteral("SELECT billid FROM tstbillm WHERE code = ?"), {code});
        QCOMPARE(billId.isEmpty() || billId == other, false);
        // The key may change only when it clashed: a free head key must be stored just as it was
        // drawn.
        QCOMPARE(billId == head, !taken.contains(QStringLiteral("head")));
        QCOMPARE(w.qryMaster->value(QStringLiteral("BILLID")).toString(), billId);
        // The comparison with the drawn key becomes text, so one value tells both facts:
        // "true:G01" is the old key kept, "false:G01" a new one with the same content.
        QCOMPARE(text(QStringLiteral("SELECT (itemno = ?) || ':' || goodsid FROM tstbilld WHERE billid = ?"), {line, billId}),
                 taken.contains(QStringLiteral("line")) ? QStringLiteral("false:G01") : QStringLiteral("true:G01"));
        QCOMPARE(text(QStringLiteral("SELECT (itemno = ?) || ':' || zafeidjid FROM tstbills WHERE billid = ?"), {fee, billId}),
                 taken.contains(QStringLiteral("fee")) ? QStringLiteral("false:F01") : QStringLiteral("true:F01"));
        // the bill that held the keys is untouched
        QCOMPARE(text(QStringLiteral("SELECT code FROM tstbillm WHERE billid = ?"), {other}), QStringLiteral("TS-OTHER"));
        QCOMPARE(text(QStringLiteral("SELECT (SELECT count(*) FROM tstbilld WHERE billid = ?) || '/' || "
                                     "(SELECT count(*) FROM tstbills WHERE billid = ?)"), {other, other}),
                 before);
        // the window shows the lines it stored
        QCOMPARE(w.qryDetail->recordCount(), 1);
        // The lines took the head's first key when they were inserted, so after a redraw they must
        // carry the new one in the window too.
        QCOMPARE(w.qryDetail->value(QStringLiteral("BILLID")).toString(), billId);
    }

    void deleteRemovesEveryLineOfTheBill()
    {
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"),
                  {{QStringLiteral("G01"), QStringLiteral("S1")}, {QStringLiteral("G02"), QStringLiteral("S1")}}, 1);
        storeBill(*db, QStringLiteral("B2"), QStringLiteral("TS-X-0002"), {{QStringLiteral("G01"), QStringLiteral("S1")}}, 1);
        MessageRecorder boxes;
        BillWindow w;
        // The window opens on B2, the last bill; this goes back to B1.
        w.click(QStringLiteral("ToolButton6"));
        QCOMPARE(w.qryMaster->value(QStringLiteral("BILLID")).toString(), QStringLiteral("B1"));
        // another workstation adds a line this window never read
        db->exec(QStringLiteral("INSERT INTO tstbilld (itemno, billid, goodsid, storeid) VALUES ('B1-9', 'B1', 'G09', 'S1')"));

        w.click(QStringLiteral("ToolButtonDELETE"));   // answered No
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("确定删除当前单据吗！")});
        // Two stored lines and the one added from outside make three, and none may go when the
        // answer is No.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbilld WHERE billid = 'B1'")), 3);
        QVERIFY(!w.engine->NeedSaveFlag);

        // Empties the record so that the next comparison sees only the second question.
        boxes.clear();
        boxes.answer(QMessageBox::Yes);
        w.click(QStringLiteral("ToolButtonDELETE"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("确定删除当前单据吗！")});
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbillm WHERE billid = 'B1'")), 0);
        // Includes B1-9, which the window never loaded, so the delete must go by bill and not by
        // the rows in the dataset.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbilld WHERE billid = 'B1'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbills WHERE billid = 'B1'")), 0);
        // The other bill has lines of the same goods, which shows that the delete is limited to
        // one billid.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbilld WHERE billid = 'B2'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbills WHERE billid = 'B2'")), 1);
        QVERIFY(w.engine->CurrentDeleteBillNo.isEmpty());
        QVERIFY(!w.engine->NeedSaveFlag);
        QCOMPARE(w.qryMaster->recordCount(), 1);
    }

    void refusedDeleteKeepsTheLines()
    {
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"),
                  {{QStringLiteral("G01"), QStringLiteral("S1")}, {QStringLiteral("G02"), QStringLiteral("S1")}}, 1);
        // The second bill is there for the last part of the test, where it is saved after the
        // failed delete.
        storeBill(*db, QStringLiteral("B2"), QStringLiteral("TS-X-0002"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        MessageRecorder boxes;
        BillWindow w;
        w.click(QStringLiteral("ToolButton6"));
        // posted by another workstation after this one read it: the server refuses the delete
        db->exec(QStringLiteral("UPDATE tstbillm SET flagpost = 1 WHERE billid = 'B1'"));
        boxes.answer(QMessageBox::Yes);
        w.click(QStringLiteral("ToolButtonDELETE"));

        // The question answered with Yes is the first box and the server's refusal the second.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes().at(1).icon, QMessageBox::Critical);
        // Looks for the text raised by the guard trigger inside the message, leaving open what
        // else the message says.
        QVERIFY2(boxes.last().contains(QStringLiteral("已记帐单据不能删除")), qPrintable(boxes.last()));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbillm WHERE billid = 'B1'")), 1);
        // The lines themselves have no guard, so they survive only if deleting them is undone
        // together with the refused head.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbilld WHERE billid = 'B1'")), 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbills WHERE billid = 'B1'")), 1);
        // the bill is back on screen, and nothing of it is pending
        QCOMPARE(w.qryMaster->recordCount(), 2);
        QCOMPARE(w.qryMaster->value(QStringLiteral("BILLID")).toString(), QStringLiteral("B1"));
        QCOMPARE(w.qryDetail->recordCount(), 2);
        // A bill number left here would mark B1 as still waiting to be deleted after the server
        // refused it.
        QVERIFY(w.engine->CurrentDeleteBillNo.isEmpty());
        QVERIFY(!w.engine->NeedSaveFlag);

        // a later save of another bill leaves the kept bill's lines alone
        w.click(QStringLiteral("ToolButton5"));
        QCOMPARE(w.qryMaster->value(QStringLiteral("BILLID")).toString(), QStringLiteral("B2"));
        w.click(QStringLiteral("ToolButtonEDIT"));
        BillWindow::type(w.memoEdit, QStringLiteral("另一单"));
        w.click(QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(text(QStringLiteral("SELECT memo FROM tstbillm WHERE billid = 'B2'")), QStringLiteral("另一单"));
        // If the deletion of B1's lines were still pending, the save of B2 would have carried it
        // out.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tstbilld WHERE billid = 'B1'")), 2);
    }

    void unsavedEditPrompt_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("storedMemo");
        // Yes and No both move on to B2 and differ only in the memo stored; Cancel stores nothing
        // either, but stays on B1 with the edit open.
        QTest::newRow("yes saves, then moves") << int(QMessageBox::Yes) << true << QStringLiteral("新备注");
        QTest::newRow("no drops the edits, then moves") << int(QMessageBox::No) << true << QStringLiteral("原备注");
        QTest::newRow("cancel stays on the edited bill") << int(QMessageBox::Cancel) << false << QStringLiteral("原备注");
    }

    void unsavedEditPrompt()
    {
        QFETCH(int, answer);
        QFETCH(bool, moved);
        QFETCH(QString, storedMemo);
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        storeBill(*db, QStringLiteral("B2"), QStringLiteral("TS-X-0002"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        MessageRecorder boxes;
        BillWindow w;
        // Starts on the first bill, so that there is a next one to move to.
        w.click(QStringLiteral("ToolButton6"));
        w.click(QStringLiteral("ToolButtonEDIT"));
        BillWindow::type(w.memoEdit, QStringLiteral("新备注"));
        // the button is off while editing; its shortcut (F7) still asks
        QVERIFY(!w.button(QStringLiteral("ToolButton5"))->isEnabled());
        // The answer is set beforehand, because the question is asked and answered inside the
        // trigger call below.
        boxes.answer(QMessageBox::StandardButton(answer));
        w.shortcut(QStringLiteral("ToolButton5"))->trigger();

        QCOMPARE(boxes.texts(), QStringList{kAskSave});
        QCOMPARE(text(QStringLiteral("SELECT memo FROM tstbillm WHERE billid = 'B1'")), storedMemo);
        QCOMPARE(w.qryMaster->value(QStringLiteral("BILLID")).toString(), moved ? QStringLiteral("B2") : QStringLiteral("B1"));
        // Moving away ends the edit by saving or dropping it, so both flags are the opposite of
        // moved.
        QCOMPARE(w.engine->NeedSaveFlag, !moved);
        QCOMPARE(w.qryMaster->isEditing(), !moved);
        if (!moved)
            QCOMPARE(w.memoEdit->text(), QStringLiteral("新备注"));
    }

    void searchReopensTheListOnTheFoundBills()
    {
        // One line here and two on the other bill, so the number of lines at the end also tells
        // which bill they belong to.
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        storeBill(*db, QStringLiteral("B2"), QStringLiteral("TS-Y-0002"),
                  {{QStringLiteral("G02"), QStringLiteral("S1")}, {QStringLiteral("G03"), QStringLiteral("S1")}});
        MessageRecorder boxes;
        BillWindow w;
        // a cancelled find changes nothing
        whenModal<TDLGFrmFINDBILL>([](TDLGFrmFINDBILL& d) { QTest::mouseClick(d.ButtonCancel, Qt::LeftButton); });
        w.click(QStringLiteral("ToolButtonSearch"));
        QCOMPARE(w.qryMaster->recordCount(), 2);
        // An empty find query shows that the handler returned before it touched the datasets.
        QVERIFY(w.engine->qryMasterSQLFIND.isEmpty());

        // Prepared before the click: the dialog is modal, so the click does not return until these
        // steps have closed it.
        whenModal<TDLGFrmFINDBILL>([](TDLGFrmFINDBILL& d) {
            const auto items = d.ListBox1->findItems(QStringLiteral("单号"), Qt::MatchExactly);
            QTest::mouseClick(d.ListBox1->viewport(), Qt::LeftButton, {}, d.ListBox1->visualItemRect(items.first()).center());
            auto* edit = d.PageControl1->currentWidget()->findChild<QLineEdit*>(QStringLiteral("Edit"));
            // Only the start of the number is typed. It fits TS-Y-0002 and not TS-X-0001, so
            // exactly one bill is left.
            QTest::keyClicks(edit, QStringLiteral("TS-Y"));
            QTest::mouseClick(d.ButtonFind, Qt::LeftButton);
        });
        w.click(QStringLiteral("ToolButtonSearch"));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(w.qryMaster->recordCount(), 1);
        QCOMPARE(w.qryMaster->value(QStringLiteral("CODE")).toString(), QStringLiteral("TS-Y-0002"));
        QCOMPARE(w.qryDetail->recordCount(), 2);
        // Compared to the letter, with its leading blank and the two blanks after from, because
        // the window runs this text as its query for the lines.
        QCOMPARE(w.engine->qryDetailSQLFIND, QStringLiteral(" select * from  TSTBILLD where BILLID=:BILLID ORDER BY ITEMNO"));
    }

    void toolbarFollowsTheHead_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("editing");
        QTest::newRow("opened") << QStringList{} << false;
        QTest::newRow("new") << QStringList{"new"} << true;
        QTest::newRow("new, saved") << QStringList{"new", "fill", "save"} << false;
        // Without the fill step the new bill has only its blank line, so the save is refused and
        // editing goes on.
        QTest::newRow("new, save refused") << QStringList{"new", "save"} << true;
        QTest::newRow("edit") << QStringList{"edit"} << true;
        QTest::newRow("edit, cancelled") << QStringList{"edit", "cancel"} << false;
        QTest::newRow("deleted") << QStringList{"delete"} << false;
        QTest::newRow("posted") << QStringList{"post"} << false;
    }

    void toolbarFollowsTheHead()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, editing);
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        // A second bill keeps the list from running empty in the case that deletes one.
        storeBill(*db, QStringLiteral("B2"), QStringLiteral("TS-X-0002"), {{QStringLiteral("G01"), QStringLiteral("S1")}});
        MessageRecorder boxes;
        BillWindow w;
        // The words are matched one by one without a final else, so a misspelt step in the table
        // would be passed over silently.
        for (const QString& step : steps) {
            if (step == QLatin1String("new"))
                w.click(QStringLiteral("ToolButtonNEW"));
            else if (step == QLatin1String("fill"))
                fillLine(w, QStringLiteral("G01"), QStringLiteral("S1"));
            else if (step == QLatin1String("save"))
                w.click(QStringLiteral("ToolButtonPOST"));
            else if (step == QLatin1String("edit"))
                w.click(QStringLiteral("ToolButtonEDIT"));
            else if (step == QLatin1String("cancel"))
                w.click(QStringLiteral("ToolButtonCANCEL"));
            else if (step == QLatin1String("delete")) {
                // Without this answer the question is taken as No and nothing is deleted.
                boxes.answer(QMessageBox::Yes);
                w.click(QStringLiteral("ToolButtonDELETE"));
            }
            else if (step == QLatin1String("post"))
                w.click(QStringLiteral("ToolButton1"));
        }
        QCOMPARE(w.qryMaster->isEditing(), editing);
        // Checks both directions at once: a button must be on in one state and off in the other.
        for (const QString& name : kBrowseButtons)
            QVERIFY2(w.button(name)->isEnabled() == !editing, qPrintable(name));
        for (const QString& name : kEditButtons)
            QVERIFY2(w.button(name)->isEnabled() == editing, qPrintable(name));
        // a control the engine does not know by name is left as it is
        QVERIFY(w.button(QStringLiteral("ToolButtonOther"))->isEnabled());
        for (QTableView* grid : {w.lineGrid, w.feeGrid})
            QCOMPARE(grid->editTriggers() != QAbstractItemView::NoEditTriggers, editing);
        QCOMPARE(w.listGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The dataset has its own switch beside the grids, so that a line cannot be opened for
        // editing by another control either.
        QCOMPARE(w.qryDetail->autoEdit(), editing);
    }

    void comboDialogsFollowTheLine()
    {
        storeBill(*db, QStringLiteral("B1"), QStringLiteral("TS-X-0001"),
                  {{QStringLiteral("G01"), QStringLiteral("S1")}, {QStringLiteral("G02"), QStringLiteral("S1")}});
        // Gives the two lines different costing types, 2 for G01 and 1 for G02, which is the
        // difference the picker has to follow.
        db->exec(QStringLiteral("UPDATE tstbilld SET inf_costingtypeid = CASE goodsid WHEN 'G01' THEN 2 ELSE 1 END"));
        BillWindow w;
        auto* batchPick = new QLineEdit(&w);
        // These editors are added after the constructor has set the control states, so the test
        // asks for their state itself with SetComboDlgState.
        batchPick->setObjectName(QStringLiteral("wwDBComboDlg4"));
        FieldLink::bind(batchPick, w.qryDetail, QStringLiteral("GOODSID"));
        auto* salesman = new QLineEdit(&w);
        salesman->setObjectName(QStringLiteral("wwDBComboDlg3"));
        FieldLink::bind(salesman, w.qryMaster, QStringLiteral("MAKEMAN"));
        // A locked editor may be disabled or read-only, so both are asked; being enabled alone
        // does not make it usable.
        auto editable = [](QLineEdit* e) { return e->isEnabled() && !e->isReadOnly(); };

        w.engine->SetComboDlgState();
        QVERIFY(editable(batchPick));
        // The two pickers follow different things: this one is tied to the head and stays off
        // until the bill is edited, while the other is already open for the batch-costed line.
        QVERIFY(!salesman->isEnabled());
        w.click(QStringLiteral("ToolButtonEDIT"));
        selectLine(w, 0);   // batch-costed goods
        w.engine->SetComboDlgState();
        QVERIFY(editable(batchPick));
        QVERIFY(editable(salesman));
        selectLine(w, 1);
        // Called again after the move, so that the state is worked out for the line that is now
        // current.
        w.engine->SetComboDlgState();
        QVERIFY(!batchPick->isEnabled());
        QVERIFY(batchPick->isReadOnly());
    }
};

// Supplies main with a QApplication, which the windows need. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestBillActions)
#include "tst_billactions.moc"
