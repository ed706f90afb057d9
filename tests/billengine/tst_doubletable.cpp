// The goods-line bill template, driven through a test bill window built on it: the life of a
// bill (new, goods picked, footer totals, save, post, print to PDF, un-post, delete), the
// refusals, the action list's shortcuts, the pack and weight arithmetic, the stock check before
// posting, the hooks, the close question and the print-layout right.
#include "billengine/TDBOperation.h"
#include "billengine/FindBillDialog.h"
#include "billengine/TFormDoubleTable.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/PrintTemplate.h"
#include "platform/TemplateDesigner.h"
#include "support/MessageRecorder.h"
#include "TemplateFixture.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QtTest>

using namespace TemplateFixture;

namespace {

// A bill window of the tests on the goods-line template.
class GoodsBillWindow : public TFormDoubleTable
{
public:
    explicit GoodsBillWindow(const WindowServices& services) : TFormDoubleTable({.services = services}) {}

    // FormCreate reads this once, so it has to be set after construction and before the window is
    // shown; openWindow does it in that order. A later change would not reach DBOperation1.
    int inOutFlag = 1;
    // Read each time an edit is about to begin, so a test can switch the refusal on and off while
    // the window stays open.
    bool refuseEdit = false;
    // Counts the calls of BeforeDeleteLine, which shows that the template reached the hook and how
    // often.
    int lineHooks = 0;
    int stateChanges = 0;

    // Builds the bill kind in two halves. The table names, the number prefix, the direction flag
    // and the designed columns are set before the base's FormCreate, and the head editors and the
    // two queries come after it.
    void FormCreate() override
    {
        // The tests rely on these names as text: the function row in printLayoutAndMissingTemplate
        // names FormTPLBILL as the control's owner, and TSTBILLM is also the key of the column
        // settings and the base name of the print template.
        setObjectName(QStringLiteral("FormTPLBILL"));
        DBOperation1->MasterTableName = QStringLiteral("TSTBILLM");
        DBOperation1->DetailTableName = QStringLiteral("TSTBILLD");
        // This becomes the start of the bill number: lifeOfABill expects a new code to begin with
        // "TS-" and the current year and month.
        DBOperation1->StrFlagDH = QStringLiteral("TS");
        DBOperation1->INOUTFLAG = inOutFlag;
        // the designed lines grid, which the column settings may rebuild
        wwDBGrid1->setColumns({{QStringLiteral("GOODSID"), QStringLiteral("货品编码")},
                               {QStringLiteral("GOODSNAME"), QStringLiteral("货品名称")},
                               {QStringLiteral("SPECNAME"), QStringLiteral("规格")},
                               {QStringLiteral("STOREID"), QStringLiteral("仓库")},
                               {QStringLiteral("STORENAME"), QStringLiteral("仓库名称")},
                               {QStringLiteral("JianShu"), QStringLiteral("件数")},
                               {QStringLiteral("LingTou"), QStringLiteral("零头")},
                               {QStringLiteral("UNITQTY"), QStringLiteral("数量")},
                               {QStringLiteral("QUANTITY"), QStringLiteral("重量")},
                               {QStringLiteral("PRICE"), QStringLiteral("单价")},
                               {QStringLiteral("AMT"), QStringLiteral("金额")},
                               {QStringLiteral("LLZhongLiang"), QStringLiteral("理论重量")}});
        TFormDoubleTable::FormCreate();
        Label3->setText(QStringLiteral("测试入库单"));
        // The returned list follows the order of the specifications, so editors[0] is the client
        // editor. The static_cast below holds because that entry asks for HeadEditor::ComboDlg;
        // change the kind and the cast has to change with it.
        const QList<QWidget*> editors = AddHeadEditors({{"wwDBComboDlg1", "客户：", "CLIENTNAME", HeadEditor::ComboDlg}});
        connect(static_cast<DBComboDlg*>(editors[0]), &DBComboDlg::customDlg, this,
                guarded([this] { SelectClient(services(), qryMaster, QStringLiteral("CLIENTID")); }));
        // The order decides which bill last() lands on below: the one with the highest billid.
        qryMaster->setSql(QStringLiteral("SELECT * FROM tstbillm ORDER BY billid"));
        qryMaster->setUpdateTable(QStringLiteral("tstbillm"));
        // No code here binds :billid; the value comes from the current head row, so the lines
        // follow the head. Sorting by itemno fixes the row numbers the tests pass to cell() and
        // typeCell().
        qryDetail->setSql(QStringLiteral("SELECT * FROM tstbilld WHERE billid = :billid ORDER BY itemno"));
        qryDetail->setUpdateTable(QStringLiteral("tstbilld"));
        DetailGrid->setColumns({{QStringLiteral("BILLDATE"), {}}, {QStringLiteral("CODE"), {}},
                                {QStringLiteral("CLIENTNAME"), {}}, {QStringLiteral("FLAGPOSTNAME"), {}},
                                {QStringLiteral("MAKEMAN"), {}}});
        // The head is opened first because the lines query takes its :billid from the head's
        // current row.
        qryMaster->open();
        qryDetail->open();
        qryMaster->last();
    }
    // Works out the line's amount after the base has filled its own calculated fields. Price times
    // weight is rounded to two places per line, so the footer adds up rounded amounts: 2.5 ×
    // 1234.5 = 3086.25 and 4 × 10.25 = 41.00 give 3,127.25. The weight is used here whatever price
    // type the line carries.
    void CalcLineFields(Dataset& lines) override
    {
        TFormDoubleTable::CalcLineFields(lines);
        lines.setValue(QStringLiteral("AMT"), (lines.fieldByName(QStringLiteral("PRICE")).asDecimal()
                                               * lines.fieldByName(QStringLiteral("QUANTITY")).asDecimal())
                                                  .rounded(2)
                                                  .toVariant());
    }
    // Refuse does not let the edit go on: with the flag set, the test finds this one message, the
    // head still not editing and EditingExistingBill false.
    void BeforeEditBill() override
    {
        if (refuseEdit)
            Refuse(QStringLiteral("此单据不能修改"));
    }
    void BeforeDeleteLine() override { ++lineHooks; }
    // Counts the call and then hands it on; without the base call the template's own reaction to a
    // change of the head's state would be lost.
    void OnHeadStateChanged() override
    {
        ++stateChanges;
        TFormDoubleTable::OnHeadStateChanged();
    }
};

} // namespace

// One Environment serves all the test functions, so they share a database and a data module. Each
// test opens its own window, works it through the toolbar and grid helpers, and then checks the
// result twice where it matters: in the window and, through db, on the server. Because cleanup
// empties the bill tables after each test, a test can count whole tables without filtering for its
// own rows.
class TestDoubleTable : public QObject
{
    Q_OBJECT
    std::unique_ptr<Environment> env;
    // Borrowed from env, which owns both objects; neither pointer may be used after
    // cleanupTestCase has reset env.
    TestDatabase* db = nullptr;
    TDmData* dm = nullptr;

    // Sets the flag between construction and show(), the last moment at which FormCreate still
    // sees it. The window has no parent. The tests hold it in a QPointer because closing it
    // destroys it; a test that leaves it open deletes it itself.
    GoodsBillWindow* openWindow(int inOutFlag = 1)
    {
        auto* w = new GoodsBillWindow(dm->services());
        w->inOutFlag = inOutFlag;
        w->resize(1200, 760);
        w->show();
        return w;
    }

    // A new bill with lines of the goods items: pieces, weight and price each.
    void enterBill(GoodsBillWindow* w, const QList<std::tuple<QString, int, QString, QString>>& lines)
    {
        click(w, QStringLiteral("ToolButtonNEW"));
        for (int i = 0; i < lines.size(); ++i) {
            const auto& [code, pieces, weight, price] = lines[i];
            // A new bill already brings its first line, so the add button is needed from the
            // second line on.
            if (i > 0)
                click(w, QStringLiteral("ButtonADD"));
            pickGoods(w, code);
            // A failed QVERIFY returns from this helper and not from the test that called it; the
            // test is marked as failed but runs on with a partly entered bill.
            QVERIFY(typeCell(w->wwDBGrid1, i, QStringLiteral("STOREID"), QStringLiteral("S1")));
            QVERIFY(typeCell(w->wwDBGrid1, i, QStringLiteral("UNITQTY"), pieces));
            QVERIFY(typeCell(w->wwDBGrid1, i, QStringLiteral("QUANTITY"), weight));
            QVERIFY(typeCell(w->wwDBGrid1, i, QStringLiteral("PRICE"), price));
        }
    }

    // Types the text into the line edit, a key at a time.
    static void type(QLineEdit* edit, const QString& text)
    {
        // The characters are sent as the text of key events with an unknown key, since Chinese
        // characters have no key code of their own. sendEvent delivers at once, so the edit holds
        // the whole text when this returns.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }

private slots:
    // The environment comes first because both raw pointers and the template path depend on it.
    // QFile::copy does not overwrite, so the check at the end also fails if a template already
    // lies at that path.
    void initTestCase()
    {
        env = std::make_unique<Environment>();
        db = env->db.get();
        dm = env->dm.get();
        // the bill prints on the shipped default layout
        QVERIFY(QFile::copy(QDir(PrintTemplates::shippedFolder()).filePath(QStringLiteral("BillDefault.html")),
                            Environment::templatePath()));
    }
    void cleanupTestCase() { env.reset(); }
    // Runs after each test function and each data row, also after a failed one. Bills are
    // un-posted before they are deleted, and lines go before their heads. The two settings go back
    // to the values the other tests count on. Rows added to goods, setcol and stock_calls are not
    // handled here; the tests concerned take them out themselves.
    void cleanup()
    {
        db->exec(QStringLiteral("UPDATE tstbillm SET flagpost = 0"));
        db->exec(QStringLiteral("DELETE FROM tstbilld"));
        db->exec(QStringLiteral("DELETE FROM tstbillm"));
        db->exec(QStringLiteral("DELETE FROM kvtest.stock"));
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '0' WHERE optionname = 'FuKuCunOUTQty'"));
        db->exec(QStringLiteral("UPDATE accinfo SET danjuunitqty_xs = 0"));
    }

    void lifeOfABill()
    {
        // Records the texts of the message boxes. A test that expects a question sets the reply
        // with answer() before the action that asks it.
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("双表模板00"));

        // new: key, number, period, date and maker are filled; the head is edited
        click(w, QStringLiteral("ToolButtonNEW"));
        // Kept for the rest of the test: the later queries find the bill on the server by this
        // number, and the printed text is searched for it.
        const QString code = w->qryMaster->value(QStringLiteral("CODE")).toString();
        const QString prefix = QStringLiteral("TS-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
        QVERIFY2(code.startsWith(prefix), qPrintable(code));
        QCOMPARE(w->wwDBEdit1->text(), code);
        QCOMPARE(w->wwDBDateTimePicker1->date(), QDate::currentDate());
        // The period is compared with the stock period of the system settings and not with today's
        // month, as the two can differ.
        QCOMPARE(w->qryMaster->value(QStringLiteral("YYYYMM")).toString(), SysInfo.StockPeriod);
        QCOMPARE(w->qryMaster->value(QStringLiteral("BILLID")).toString().size(), 8);
        QCOMPARE(static_cast<QLineEdit*>(w->headEditor(QStringLiteral("wwDBEdit3")))->text(), kUser);
        // Red marks a bill being edited; the same caption is expected to be blue once the bill is
        // saved.
        QCOMPARE(w->Label3->styleSheet(), QStringLiteral("color: red;"));
        QVERIFY(!w->toolButton(QStringLiteral("ToolButtonNEW"))->isEnabled());
        QVERIFY(w->toolButton(QStringLiteral("ToolButtonPOST"))->isEnabled());

        // the client from its picker, lines from the goods picker
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("CODE"), QStringLiteral("C01")); });
        // Calling the signal emits it, and the slot connected in FormCreate opens the picker and
        // waits there until it is closed. The handler that picks the row therefore had to be set
        // up beforehand.
        static_cast<DBComboDlg*>(w->headEditor(QStringLiteral("wwDBComboDlg1")))->customDlg();
        // Three values of one client are involved: the picker is searched by the code C01, the
        // bill stores the key C1, and the editor shows the name.
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTID")).toString(), QStringLiteral("C1"));
        QCOMPARE(static_cast<QLineEdit*>(w->headEditor(QStringLiteral("wwDBComboDlg1")))->text(), QStringLiteral("海鲜批发"));
        pickGoods(w, QStringLiteral("A001"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("STOREID"), QStringLiteral("S1")));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 20));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("QUANTITY"), QStringLiteral("1234.5")));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("PRICE"), QStringLiteral("2.5")));
        click(w, QStringLiteral("ButtonADD"));
        pickGoods(w, QStringLiteral("A002"));
        // the store through the grid's list editor
        const QModelIndex storeCell = w->wwDBGrid1->model()->index(1, w->wwDBGrid1->datasetModel()->columnOf(QStringLiteral("STOREID")));
        // The cell is made current and opened as a user would do it, so the choice passes through
        // the grid's in-place editor instead of being written straight to the dataset. The combo
        // box is there to be found while the cell is being edited.
        w->wwDBGrid1->setCurrentIndex(storeCell);
        w->wwDBGrid1->edit(storeCell);
        auto* stores = w->wwDBGrid1->findChild<QComboBox*>(QStringLiteral("wwDBLookupCombo2"));
        QVERIFY(stores);
        // The entries read code, two spaces, name, and the text must match in full. What reaches
        // the line is the store's key S2, not the shown code 02.
        stores->setCurrentIndex(stores->findText(QStringLiteral("02  二号冷库")));
        w->wwDBGrid1->commitEdit();
        QCOMPARE(w->qryDetail->value(QStringLiteral("STOREID")).toString(), QStringLiteral("S2"));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("UNITQTY"), 5));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("QUANTITY"), QStringLiteral("10.25")));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("PRICE"), 4));
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("GOODSNAME")), QStringLiteral("冻带鱼段"));
        QCOMPARE(cell(w->wwDBGrid1, 1, QStringLiteral("STORENAME")), QStringLiteral("二号冷库"));
        screenshot(w, QStringLiteral("goods-bill-editing"));

        // save: the bill and its lines are on the server; the footers sum the lines
        click(w, QStringLiteral("ToolButtonPOST"));
        // ToolButtonPOST saves the bill and ToolButton1 further down posts it. Saving is silent,
        // so any recorded box here would be a refusal.
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!w->DBOperation1->NeedSaveFlag);
        QCOMPARE(w->Label3->styleSheet(), QStringLiteral("color: blue;"));
        // Counted through the test's own database object, so it proves that the lines were written
        // and not merely held in the window's dataset.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbilld d JOIN tstbillm m USING (billid) WHERE m.code = ?"),
                            {code}).toInt(), 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT makeman FROM tstbillm WHERE code = ?"), {code}).toString(), kUser);
        QCOMPARE(w->wwDBGrid1->footer(QStringLiteral("GOODSNAME")), TFormBillROOT::FooterCaption());
        // pieces and weights with the account set's places (by default two and three)
        QCOMPARE(w->wwDBGrid1->footer(QStringLiteral("UNITQTY")), QStringLiteral("25.00"));
        // 1234.5 + 10.25 = 1244.75, shown with three places and a thousands separator; the pieces
        // above are 20 + 5.
        QCOMPARE(w->wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("1,244.750"));
        QCOMPARE(w->wwDBGrid1->footer(QStringLiteral("AMT")), QStringLiteral("3,127.25"));
        // The theoretical weight is pieces × factor ÷ 1000: 20 × 7.85 ÷ 1000 = 0.157. The second
        // goods item has no factor and adds nothing.
        QCOMPARE(w->wwDBGrid1->footer(QStringLiteral("LLZhongLiang")), QStringLiteral("0.157"));
        screenshot(w, QStringLiteral("goods-bill-saved"));

        // post
        click(w, QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT flagpost FROM tstbillm WHERE code = ?"), {code}).toInt(), 1);
        QCOMPARE(w->fcLabel4->text(), QStringLiteral("已记帐"));

        // print: the preview of the bill's template, written to PDF
        const QString pdf = env->dataDir.filePath(QStringLiteral("bill.pdf"));
        // Has to be set up before the print button is clicked, because the click does not return
        // while the preview is open. The callback gets the preview first, and the short wait lets
        // it lay out its pages before the screenshot.
        previewToPdf(pdf, [](QPrintPreviewDialog* preview) {
            preview->resize(1000, 760);
            QTest::qWait(50);
            screenshot(preview, QStringLiteral("goods-bill-preview"));
        });
        click(w, QStringLiteral("ToolButtonPRINT"));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(code), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("冻带鱼段")));
        QVERIFY(text.contains(QStringLiteral("海鲜批发")));
        QVERIFY(text.contains(QStringLiteral("3,127.25")));
        // The total in Chinese capital numerals, the written form of 3,127.25; it checks that the
        // template prints the amount in words as well as in figures.
        QVERIFY(text.contains(QStringLiteral("叁仟壹佰贰拾柒圆贰角伍分")));
        QVERIFY(text.contains(SysInfo.CompanyName));

        // a posted bill cannot be deleted; un-post, then delete
        boxes.clear();
        // Deleting is tried while the bill is still posted, so the refusal comes instead of the
        // question. After un-posting, the same button asks first and deletes on Yes.
        click(w, QStringLiteral("ToolButtonDELETE"));
        QCOMPARE(boxes.last(), QStringLiteral("此单据已经记帐不能删除！"));
        click(w, QStringLiteral("ToolButton2"));
        QCOMPARE(boxes.last(), QStringLiteral("本次取消记帐成功"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT flagpost FROM tstbillm WHERE code = ?"), {code}).toInt(), 0);
        boxes.answer(QMessageBox::Yes);
        click(w, QStringLiteral("ToolButtonDELETE"));
        QCOMPARE(boxes.last(), QStringLiteral("确定删除当前单据吗！"));
        // The whole table may be counted because no other bill exists during this test. The second
        // count shows that the lines went together with their head.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbillm")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbilld")).toInt(), 0);
        delete w;
    }

    // The first three rows run on an empty bill table, the last two on one posted bill. The string
    // literals become QString values when streamed in, which fits the columns.
    void refusals_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("withPostedBill");
        QTest::addColumn<QString>("message");
        QTest::newRow("edit nothing") << "ToolButtonEDIT" << false << "没有单据可以修改";
        QTest::newRow("post nothing") << "ToolButton1" << false << "没有单据可以记帐";
        QTest::newRow("un-post nothing") << "ToolButton2" << false << "没有单据可以取消记帐";
        QTest::newRow("post twice") << "ToolButton1" << true << "此单据已经记帐，不能重复记帐";
        QTest::newRow("edit posted") << "ToolButtonEDIT" << true << "此单据已经记帐不能修改！";
    }
    void refusals()
    {
        QFETCH(QString, button);
        QFETCH(bool, withPostedBill);
        QFETCH(QString, message);
        // The row is inserted before the window opens, because FormCreate runs the query and moves
        // to the last bill; the posted bill is then the current one without further steps.
        if (withPostedBill)
            db->exec(QStringLiteral("INSERT INTO tstbillm (billid, code, flagpost) VALUES ('B1', 'TP-1', 1)"));
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        click(w, button);
        // The comparison with the whole list means exactly one box appeared, so a second message
        // after the refusal would fail the test.
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(w->qryMaster->state(), Dataset::Browse);
        // Covers both kinds of row: with an empty table it shows that no bill was created, and
        // with the posted bill it shows that the bill is still posted.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbillm WHERE flagpost = 0")).toInt(), 0);
        delete w;
    }

    void actionsGoWithTheirButtons()
    {
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        // Shortcuts are delivered in the active window, so the key presses below would have no
        // effect before activation.
        QVERIFY(QTest::qWaitForWindowActive(w, kvtest::kNoTimeLimitMs));
        QAction* save = w->action(QStringLiteral("ActionPost"));
        QAction* create = w->action(QStringLiteral("ActionNew"));
        QCOMPARE(create->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
        QCOMPARE(w->action(QStringLiteral("ActionFirst"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F5")));
        QCOMPARE(w->action(QStringLiteral("ActionAccount"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
        // Nothing is being edited yet, so there is nothing to save; creating a bill and saving one
        // are enabled in turn, as the checks after Ctrl+N show.
        QVERIFY(!save->isEnabled());

        QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(w->qryMaster->isEditing());
        QVERIFY(!create->isEnabled());
        QVERIFY(save->isEnabled());
        // a second Ctrl+N while editing reaches nothing
        const int rows = w->qryMaster->recordCount();
        QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier);
        // Had the second Ctrl+N got through, the count would have grown by one, which is why the
        // number of rows was taken just before.
        QCOMPARE(w->qryMaster->recordCount(), rows);
        // Ctrl+X does nothing; the close button closes
        QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(w->isVisible());
        // Ctrl+C cancels the new bill
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!w->qryMaster->isEditing());
        // The table was empty before Ctrl+N, so cancelling has to leave no row at all.
        QCOMPARE(w->qryMaster->recordCount(), 0);
        QVERIFY(create->isEnabled());
        QVERIFY(w->stateChanges > 0);   // a window's own state handler is reached
        click(w, QStringLiteral("ToolButtonClose"));
        // The window is destroyed after the click has returned, so pending events have to run
        // before the QPointer can be null. No question appears, since the cancelled bill left
        // nothing unsaved.
        settle();
        QVERIFY(w.isNull());
        QCOMPARE(boxes.count(), 0);
    }

    void packsAndTheoreticalWeight()
    {
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        click(w, QStringLiteral("ToolButtonNEW"));
        pickGoods(w, QStringLiteral("A001"));   // 12 pieces to a pack, factor 7.85
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("JianShu"), 3));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("LingTou"), 5));
        // 3 packs of 12 and 5 loose pieces make 41. The tests spell this field UnitQty and UNITQTY
        // and mean the same one, as names are matched without regard to case.
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("UnitQty")).asDecimal().toString(2), QStringLiteral("41.00"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 100));
        click(w, QStringLiteral("ButtonLLJZ"));
        // Pieces to weight: 100 × 7.85 ÷ 1000 = 0.785. The 100 typed above replaced the 41 worked
        // out from the packs.
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("quantity")).asDecimal().toString(3), QStringLiteral("0.785"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("QUANTITY"), QStringLiteral("1.57")));
        click(w, QStringLiteral("ButtonLLJL"));
        // Weight to pieces runs the other way: 1.57 × 1000 ÷ 7.85 = 200.
        QCOMPARE(w->qryDetail->fieldByName(QStringLiteral("UNITQTY")).asDecimal().toString(2), QStringLiteral("200.00"));
        // a goods item without its factor refuses both conversions and changes nothing
        click(w, QStringLiteral("ButtonADD"));
        pickGoods(w, QStringLiteral("A002"));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("UNITQTY"), 7));
        click(w, QStringLiteral("ButtonLLJZ"));
        QCOMPARE(boxes.last(), QStringLiteral("钢材:【冻鲳鱼】没有定义理算系数，不可以进行从数量→重量的换算"));
        click(w, QStringLiteral("ButtonLLJL"));
        QCOMPARE(boxes.last(), QStringLiteral("钢材:【冻鲳鱼】没有定义理算系数，不可以进行从重量→数量的换算"));
        // The weight was not entered on this line, so it has to stay null; a refused conversion
        // that wrote a zero would be caught here.
        QVERIFY(w->qryDetail->value(QStringLiteral("QUANTITY")).isNull());
        // the unit cell's dialog toggles the price type
        QCOMPARE(w->qryDetail->value(QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("重量"));
        // Called directly, without going through the cell's dialog; the price type goes from
        // weight to pieces.
        w->TogglePricing();
        QCOMPARE(w->qryDetail->value(QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("数量"));
        // the line hook runs before a line is deleted
        click(w, QStringLiteral("ButtonDEL"));
        QCOMPARE(w->lineHooks, 1);
        QCOMPARE(w->qryDetail->recordCount(), 1);
        // The bill is new and unsaved, so closing asks; No drops it and lets the window go.
        boxes.answer(QMessageBox::No);
        w->close();
        settle();
        QVERIFY(w.isNull());
    }

    // Store S1 holds 10 pieces weighing 1.5 of the goods. Option 1 compares pieces and option 0
    // compares weight. The question is expected when the bill takes out more than the store holds
    // and is neither inbound, a transfer covered by its head's store, nor a stocktaking.
    void stockCheckBeforePosting_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("inOutFlag");
        QTest::addColumn<int>("billType");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QString>("question");   // empty: no question
        QTest::addColumn<bool>("posted");
        const QString shortOfG1 = QStringLiteral("货品:冻带鱼段不够出库的！是否继续记帐?");
        // Taking out exactly what is there is enough. The line weighs 10 × 0.2 = 2.0 against 1.5
        // in store, so this row also shows that the weight is left out of account when pieces are
        // compared.
        QTest::newRow("pieces, enough") << "1" << -1 << 2 << 10 << false << QString() << true;
        QTest::newRow("pieces, short, no") << "1" << -1 << 2 << 11 << false << shortOfG1 << false;
        QTest::newRow("pieces, short, yes") << "1" << -1 << 2 << 11 << true << shortOfG1 << true;
        QTest::newRow("neutral bill is checked") << "1" << 0 << 2 << 11 << false << shortOfG1 << false;
        // The reverse of the first row: 10 pieces would do, but the weight of 2.0 exceeds 1.5, so
        // the question has to come from the weight.
        QTest::newRow("weight, short") << "0" << -1 << 2 << 10 << false << shortOfG1 << false;
        // Bill type 5 looks at the store in the head's clientid. S9 holds the 10 pieces, while the
        // line's own store S7 holds none, so a check of the line's store would ask.
        QTest::newRow("transfer checks the head's store") << "1" << -1 << 5 << 10 << false << QString() << true;
        // Types 6 and inbound bills, and option 2 below, are given 99 pieces, far beyond the 10 in
        // stock, so silence shows that the check was passed over and not that the stock sufficed.
        QTest::newRow("stocktaking") << "1" << -1 << 6 << 99 << false << QString() << true;
        QTest::newRow("inbound") << "1" << 1 << 2 << 99 << false << QString() << true;
        QTest::newRow("other option") << "2" << -1 << 2 << 99 << false << QString() << true;
    }
    void stockCheckBeforePosting()
    {
        QFETCH(QString, option);
        QFETCH(int, inOutFlag);
        QFETCH(int, billType);
        QFETCH(int, pieces);
        QFETCH(bool, answerYes);
        QFETCH(QString, question);
        QFETCH(bool, posted);
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'FuKuCunOUTQty'"), {option});
        // 10 pieces weighing 1.5 in store S1; the transfer's head names store S9 holding 10 as well
        db->exec(QStringLiteral("INSERT INTO kvtest.stock VALUES ('S1', 'G1', 10, 1.5), ('S9', 'G1', 10, 1.5)"));
        db->exec(QStringLiteral("INSERT INTO tstbillm (billid, code, billtype, clientid) VALUES ('B1', 'TP-1', ?, 'S9')"),
                 {billType});
        // The weight is 0.2 for each piece, which puts 10 pieces at 2.0 and 11 at 2.2, both above
        // the 1.5 in store. A transfer gets a fixed weight of 1, which stays below it.
        db->exec(QStringLiteral("INSERT INTO tstbilld (itemno, billid, goodsid, storeid, unitqty, quantity) "
                                "VALUES ('L1', 'B1', 'G1', 'S1', ?, ?)"),
                 {pieces, billType == 5 ? 1 : pieces * 0.2});
        if (billType == 5)
            db->exec(QStringLiteral("UPDATE tstbilld SET storeid = 'S7'"));   // no stock at the line's own store
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow(inOutFlag);
        if (!question.isEmpty())
            boxes.answer(answerYes ? QMessageBox::Yes : QMessageBox::No);
        click(w, QStringLiteral("ToolButton1"));
        // With an empty question this looks for an empty text among the boxes and expects none.
        // That alone would not notice a shortage question, so the next check searches the last box
        // for its wording.
        QCOMPARE(boxes.texts().contains(question), !question.isEmpty());
        if (question.isEmpty())
            QVERIFY(!boxes.last().contains(QStringLiteral("不够出库")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT flagpost FROM tstbillm")).toInt(), posted ? 1 : 0);
        // The stock function's calls are logged on the server; the store it was asked about must
        // be the head's S9.
        if (billType == 5)
            QCOMPARE(db->scalar(QStringLiteral("SELECT storeid FROM kvtest.stock_calls")).toString(), QStringLiteral("S9"));
        // cleanup does not empty this log, and the next data row must not read the store of this
        // one.
        db->exec(QStringLiteral("DELETE FROM kvtest.stock_calls"));
        delete w;
    }

    void closeAsksBeforeUnsavedEditsAreDropped()
    {
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        enterBill(w, {{QStringLiteral("A001"), 3, QStringLiteral("1.5"), QStringLiteral("2")}});
        // Cancel keeps the window and the edits
        boxes.answer(QMessageBox::Cancel);
        // Closing asks first, and Cancel has to stop it. NeedSaveFlag still being set shows that
        // the edits were neither saved nor dropped.
        w->close();
        settle();
        QVERIFY(!w.isNull());
        QVERIFY(w->DBOperation1->NeedSaveFlag);
        // a save that the engine refuses keeps the window open as well
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("STOREID"), QVariant()));
        // The store was emptied just above, so Yes starts a save that is refused. The window must
        // then stay open with the line still there to be corrected, and the last box names the
        // missing store.
        boxes.answer(QMessageBox::Yes);
        w->close();
        settle();
        QVERIFY(!w.isNull());
        QCOMPARE(boxes.last(), QStringLiteral("货品:冻带鱼段的仓库不能为空！"));
        // Yes saves through the template's save, then the window closes
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("STOREID"), QStringLiteral("S1")));
        boxes.answer(QMessageBox::Yes);
        w->close();
        settle();
        QVERIFY(w.isNull());
        // The first box of the whole test is the close question; the refusal came later, so last()
        // would not do here.
        QCOMPARE(boxes.texts().first(), QStringLiteral("当前数据资料已被修改，是否需要保存？"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbilld")).toInt(), 1);
        // No drops them
        w = openWindow();
        click(w, QStringLiteral("ToolButtonNEW"));
        boxes.answer(QMessageBox::No);
        w->close();
        settle();
        QVERIFY(w.isNull());
        // The one bill left is the one saved above; the second, answered with No, never reached
        // the table.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbillm")).toInt(), 1);
    }

    void hookStopsTheActionAndColumnSettingsApply()
    {
        db->exec(QStringLiteral("INSERT INTO tstbillm (billid, code) VALUES ('B1', 'TP-1')"));
        // the bill kind's column settings lay the lines grid out when the window is created
        db->exec(QStringLiteral("INSERT INTO setcol (billname, id, feildname, len, chinesename, showflag) VALUES "
                                "('TSTBILLM', '01', 'GOODSNAME', '20', '品名', 1), ('TSTBILLM', '02', 'GOODSID', '8', '', 0)"));
        MessageRecorder boxes;
        QPointer<GoodsBillWindow> w = openWindow();
        // Can go at once, because the settings were applied when the window was created. The
        // checks below look at the layout that has already been built.
        db->exec(QStringLiteral("DELETE FROM setcol"));
        // The heading set by FormCreate was 货品名称, so this text can only have come from the
        // settings row. GOODSID is hidden by its showflag of 0, and AMT, which no settings row
        // names, stays visible.
        QCOMPARE(w->wwDBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("品名"));
        QVERIFY(!w->wwDBGrid1->showsField(QStringLiteral("GOODSID")));
        QVERIFY(w->wwDBGrid1->showsField(QStringLiteral("AMT")));
        w->refuseEdit = true;
        click(w, QStringLiteral("ToolButtonEDIT"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("此单据不能修改")});
        QVERIFY(!w->qryMaster->isEditing());
        // The flag has to stay false after a refusal, or the next steps would treat the untouched
        // bill as being edited.
        QVERIFY(!w->EditingExistingBill);
        w->refuseEdit = false;
        click(w, QStringLiteral("ToolButtonEDIT"));
        QVERIFY(w->qryMaster->isEditing());
        QVERIFY(w->EditingExistingBill);
        click(w, QStringLiteral("ToolButtonCANCEL"));
        QVERIFY(!w->EditingExistingBill);
        delete w;
    }

    void foundBillsAreShown()
    {
        // an account set that keeps pieces to two places
        db->exec(QStringLiteral("UPDATE accinfo SET danjuunitqty_xs = 2"));
        db->exec(QStringLiteral("INSERT INTO tstbillm (billid, code) VALUES ('B1', 'TP-1'), ('B2', 'TP-2')"));
        db->exec(QStringLiteral("INSERT INTO tstbilld (itemno, billid, goodsid, storeid, unitqty) VALUES "
                                "('L1', 'B1', 'G1', 'S1', 1), ('L2', 'B2', 'G2', 'S1', 4), ('L3', 'B2', 'G1', 'S1', 6)"));
        QPointer<GoodsBillWindow> w = openWindow();
        QCOMPARE(w->qryMaster->recordCount(), 2);
        // a find that is cancelled changes nothing; a confirmed one shows the bills found
        db->exec(QStringLiteral("SELECT kv_offer_find_criteria('TSTBILLM', '{单号}')"));
        whenModal([](QWidget* d) { click(d, QStringLiteral("ButtonCancel")); });
        // The click returns after the dialog has closed, so the row count can be checked directly
        // afterwards.
        click(w, QStringLiteral("ToolButtonSearch"));
        QCOMPARE(w->qryMaster->recordCount(), 2);
        whenModal([](QWidget* d) {
            auto* find = qobject_cast<TDLGFrmFINDBILL*>(d);
            QVERIFY(find);
            const auto items = find->ListBox1->findItems(QStringLiteral("单号"), Qt::MatchExactly);
            QVERIFY(items.size() == 1);
            // visualItemRect is in the coordinates of the list's viewport, so the click goes to
            // the viewport and not to the list itself. It brings up the criterion's page, from
            // which the edit is taken next.
            QTest::mouseClick(find->ListBox1->viewport(), Qt::LeftButton, {},
                              find->ListBox1->visualItemRect(items.first()).center());
            auto* edit = find->PageControl1->currentWidget()->findChild<QLineEdit*>(QStringLiteral("Edit"));
            QTest::keyClicks(edit, QStringLiteral("TP-2"));
            QTest::mouseClick(find->ButtonFind, Qt::LeftButton);
        });
        click(w, QStringLiteral("ToolButtonSearch"));
        // Two bills before, one now. TP-2 has the lines L2 and L3, so the lines and the footer
        // must have followed the head: 4 + 6 = 10.00.
        QCOMPARE(w->qryMaster->recordCount(), 1);
        QCOMPARE(w->wwDBEdit1->text(), QStringLiteral("TP-2"));
        QCOMPARE(w->qryDetail->recordCount(), 2);
        QCOMPARE(w->wwDBGrid1->footer(QStringLiteral("UNITQTY")), QStringLiteral("10.00"));
        QVERIFY(w->toolButton(QStringLiteral("ToolButtonNEW"))->isEnabled());
        delete w;
    }

    // With more goods than the goods editor of a line lists at once, it lists the goods that
    // hold the typed text, whether or not they are among the first; the cell shows the goods
    // found, and text no goods holds, or several hold, leaves the line as it was.
    void longGoodsListFiltersByTypedText()
    {
        MessageRecorder boxes;
        // Makes the codes L001 to L250. With the two goods items of the fixture and G9 below there
        // are 253, more than the editor lists at once.
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, unit) "
                                "SELECT 'L' || n, 'L' || lpad(n::text, 3, '0'), '冻品' || n, '箱' FROM generate_series(1, 250) n"));
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, specname, unit) VALUES ('G9', 'Z999', '深海鳕鱼', '2kg', '盒')"));
        // The lookups may hold goods read earlier, so they are refreshed before the window uses
        // them; the end of the test does the same after deleting the rows.
        dm->Lookups->RefreshLookups();
        QPointer<GoodsBillWindow> w = openWindow();
        click(w, QStringLiteral("ToolButtonNEW"));
        const QModelIndex goodsCell = w->wwDBGrid1->model()->index(0, w->wwDBGrid1->datasetModel()->columnOf(QStringLiteral("GOODSID")));
        // the goods cell's editor, opened anew, with the text typed into it
        const auto editGoods = [&](const QString& typed) {
            settle();   // the last editor closed
            w->wwDBGrid1->setCurrentIndex(goodsCell);
            w->wwDBGrid1->edit(goodsCell);
            auto* goods = w->wwDBGrid1->findChild<QComboBox*>(QStringLiteral("wwDBLookupCombo1"));
            // The existing text is cleared first, as the typed text would otherwise be added to
            // the code of the line's current goods item. The null check leaves it to the caller to
            // notice an editor that did not open.
            if (goods && !typed.isEmpty()) {
                goods->lineEdit()->clear();
                type(goods->lineEdit(), typed);
            }
            return goods;
        };
        QComboBox* goods = editGoods({});
        QVERIFY(goods && goods->isEditable());
        // All goods would make 253 entries and the empty one besides, so a smaller count shows
        // that the list is cut off. G9 is not in the part shown, yet typing has to find it.
        QVERIFY(goods->count() < 253);
        QCOMPARE(goods->findData(QStringLiteral("G9")), -1);
        type(goods->lineEdit(), QStringLiteral("鳕鱼"));
        QCOMPARE(goods->count(), 2);   // the empty entry and the one goods item
        QCOMPARE(goods->itemText(1), QStringLiteral("Z999  深海鳕鱼  2kg"));
        w->wwDBGrid1->commitEdit();
        QCOMPARE(w->qryDetail->value(QStringLiteral("GOODSID")).toString(), QStringLiteral("G9"));
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("GOODSID")), QStringLiteral("Z999"));
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("GOODSNAME")), QStringLiteral("深海鳕鱼"));

        // opened again, the editor shows the line's goods item; text no goods holds changes
        // nothing, and the user is told once the editor has closed
        QCOMPARE(editGoods({})->currentData().toString(), QStringLiteral("G9"));
        w->wwDBGrid1->commitEdit();
        QCOMPARE(w->qryDetail->value(QStringLiteral("GOODSID")).toString(), QStringLiteral("G9"));
        editGoods(QStringLiteral("没有这种货"));
        // False means that the typed text was not taken; the line keeps G9.
        QVERIFY(!w->wwDBGrid1->commitEdit());
        QCOMPARE(w->qryDetail->value(QStringLiteral("GOODSID")).toString(), QStringLiteral("G9"));
        QVERIFY(boxes.texts().isEmpty());
        // The message is posted and not shown from within the commit, so the list of boxes is
        // still empty just above and filled once the posted events have run.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有与“没有这种货”相符的“货品编码”，请重新输入。")});
        // a code typed in part, in either case, that several goods hold: none of them is taken,
        // the user is told and given them to choose from; the whole code takes its goods item
        QCOMPARE(editGoods(QStringLiteral("l24"))->count(), 1 + 10);   // L240 … L249
        // The ten matches are L240 to L249; L024 does not count, since a 0 stands between its L
        // and the 24. With several candidates the commit is refused and none is chosen by
        // position.
        QVERIFY(!w->wwDBGrid1->commitEdit());
        QCOMPARE(w->qryDetail->value(QStringLiteral("GOODSID")).toString(), QStringLiteral("G9"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(boxes.texts().last(), QStringLiteral("有多个“货品编码”与“l24”相符，请从列表中选定一个，或输入完整的编码。"));
        goods = editGoods(QStringLiteral("l245"));
        // The refused commit before offered the list to choose from, so the popup is closed before
        // going on. The full code in lower case leaves the empty entry and L245, and this time the
        // commit succeeds.
        goods->hidePopup();
        QCOMPARE(goods->count(), 1 + 1);
        QVERIFY(w->wwDBGrid1->commitEdit());
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("GOODSID")), QStringLiteral("L245"));
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("GOODSNAME")), QStringLiteral("冻品245"));
        click(w, QStringLiteral("ToolButtonCANCEL"));
        delete w;
        db->exec(QStringLiteral("DELETE FROM goods WHERE goodsid = 'G9' OR goodsid LIKE 'L%'"));
        dm->Lookups->RefreshLookups();
    }

    // A saved bill opened again shows its lines' goods codes, read by key for its lines alone
    // and not with the whole goods table; a goods item another connection adds later fills a
    // new line.
    void savedLinesShowGoodsReadByKey()
    {
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, unit) "
                                "SELECT 'L' || n, 'L' || lpad(n::text, 3, '0'), '冻品' || n, '箱' FROM generate_series(1, 250) n"));
        db->exec(QStringLiteral("INSERT INTO tstbillm (billid, code) VALUES ('B1', 'TP-1')"));
        db->exec(QStringLiteral("INSERT INTO tstbilld (itemno, billid, goodsid, storeid) VALUES "
                                "('L1', 'B1', 'G2', 'S1'), ('L2', 'B1', 'L7', 'S1'), ('L3', 'B1', 'L7', 'S1')"));
        dm->Lookups->RefreshLookups();
        QPointer<GoodsBillWindow> w = openWindow();
        QCOMPARE(w->qryDetail->recordCount(), 3);
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("GOODSID")), QStringLiteral("A002"));
        QCOMPARE(cell(w->wwDBGrid1, 1, QStringLiteral("GOODSID")), QStringLiteral("L007"));
        QCOMPARE(cell(w->wwDBGrid1, 2, QStringLiteral("GOODSID")), QStringLiteral("L007"));
        // The three lines use two different keys, G2 and L7, and a key used twice is read once.
        // Had the whole table been loaded, the count would be 252.
        QCOMPARE(dm->Lookups->LOOK_GOODSDanJu->recordCount(), 2);   // of 252 goods items

        // Inserted after the window opened and without a refresh, so the item can be found only by
        // reading it by its key when the line needs it.
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, unit) VALUES ('N1', 'N001', '新到冻虾', '盒')"));
        click(w, QStringLiteral("ToolButtonNEW"));
        w->qryDetail->setValue(QStringLiteral("GOODSID"), QStringLiteral("N1"));
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("GOODSID")), QStringLiteral("N001"));
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("GOODSNAME")), QStringLiteral("新到冻虾"));
        // The two goods items read before are kept and N1 is added to them.
        QCOMPARE(dm->Lookups->LOOK_GOODSDanJu->recordCount(), 3);
        click(w, QStringLiteral("ToolButtonCANCEL"));
        delete w;
        db->exec(QStringLiteral("DELETE FROM goods WHERE goodsid = 'N1' OR goodsid LIKE 'L%'"));
        dm->Lookups->RefreshLookups();
    }

    void printLayoutAndMissingTemplate()
    {
        db->exec(QStringLiteral("INSERT INTO tstbillm (billid, code) VALUES ('B1', 'TP-1')"));
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        // Ties a function to the window's object name and its control N1; the security row below
        // then denies that function to user 0002.
        db->exec(QStringLiteral("INSERT INTO functionm (function_id, program_name, control_owner, control_name, control_type) "
                                "VALUES ('FX', 'KELVORA', 'FormTPLBILL', 'N1', 'X')"));
        db->exec(QStringLiteral("INSERT INTO security (userid, function_id, canaccess) VALUES ('0002', 'FX', 0)"));
        TZentakADOSecurity* sec = dm->ZentakADOSecurity1;
        sec->LinkStr = ConnectionLink{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), db->name()};
        sec->DatabaseConnection = QString::fromLatin1(QSqlDatabase::defaultConnection);
        MessageRecorder boxes;

        // without the right: refused where the command runs, whatever reached it
        sec->UserID = QStringLiteral("0002");
        QPointer<GoodsBillWindow> w = openWindow();
        // Calls the command itself and not its menu action, so the refusal has to come from the
        // command's own check. runGuarded lets the refusal end in a message box, where the
        // recorder picks it up.
        runGuarded([&] { w->DesignPrintLayout(); });
        QCOMPARE(boxes.last(), QStringLiteral("您无此操作权限，请对本用户进行授权"));
        delete w;

        // with it: the designer opens on the bill's template with its variables
        sec->UserID = QStringLiteral("0001");
        w = openWindow();
        // Set up before the action is triggered, because the designer is modal. The path it would
        // save to has to end in the name of the head table, which is how a template belongs to its
        // bill kind.
        whenModal([](QWidget* d) {
            auto* designer = qobject_cast<TemplateDesigner*>(d);
            QVERIFY(designer);
            QVERIFY(designer->savePath().endsWith(QStringLiteral("TSTBILLM.html")));
        });
        w->N1->trigger();

        // a missing template is named in the error box; nothing is printed
        QVERIFY(QFile::rename(Environment::templatePath(), env->dataDir.filePath(QStringLiteral("keep.html"))));
        // Emptied so that the count below covers the print attempt alone.
        boxes.clear();
        click(w, QStringLiteral("ToolButtonPRINT"));
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().contains(QStringLiteral("TSTBILLM")), qPrintable(boxes.last()));
        // The template was moved aside and not deleted, so it can be put back here; the copy from
        // initTestCase is made once for the whole run.
        QVERIFY(QFile::rename(env->dataDir.filePath(QStringLiteral("keep.html")), Environment::templatePath()));
        // The security object belongs to the data module that all tests share, so the user set
        // here is cleared again.
        sec->UserID.clear();
        delete w;
    }
};

// Supplies main() with an application object, which the windows need. The moc file is included
// after it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestDoubleTable)
#include "tst_doubletable.moc"
