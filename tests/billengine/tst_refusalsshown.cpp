// What 入库单(零仓) refuses is shown to the user, in a logged-in main window (where Enter moves
// on like Tab): text its cells refuse, typed into the grid's own editors, with the real message
// box answered as a user answers it (the program lives on, the refused cell opens again with
// what was typed, nothing is written, and the bill's other edits are saved and read back from
// the server); and a posting the operator may not do.
#include "documents/ColdStorageDriver.h"
#include "documents/TFormQGDBILL.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace ColdStorageDriver;

namespace {
const QString kClient = QStringLiteral("00000001");   // 上海海鲜批发有限公司, with a contract
const QString kSlot3 = QStringLiteral("0100000003");  // 一号冷冻库 1行-2列-1层
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");

// Answers every message box with Enter as soon as it is the modal widget, and keeps its text.
class BoxAnswerer
{
public:
    BoxAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                m_texts << box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        m_timer.start();
    }
    QStringList m_texts;

private:
    QTimer m_timer;
};

// The line editor of a cell's editor widget (a combo box's own line edit).
QLineEdit* lineOf(QWidget* editor)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(editor);
}
} // namespace

class TestRefusalsShown : public QObject, DemoAccountSet
{
    Q_OBJECT
    std::unique_ptr<TFrmMain> main;
    QString m_billId;   // the bill the first test saves, unposted

    TFormQGDBILL* openBillWindow()
    {
        main->OpenFormByName(QStringLiteral("FormQGDBILL"));
        return qobject_cast<TFormQGDBILL*>(main->MdiArea()->activeSubWindow()->widget());
    }
    // What the rights editor writes for 0001's 记帐 of this window.
    void setPostingRight(int canAccess)
    {
        db->exec(QStringLiteral("UPDATE security s SET canaccess = ? FROM functionm f WHERE s.function_id = f.function_id "
                                "AND s.userid = '0001' AND f.control_owner = 'FormQGDBILL' AND f.control_name = 'ToolButton1'"),
                 {canAccess});
    }

    // Opens the cell's editor as a double-click does, types the text over what it shows and
    // presses Enter in it.
    static void typeAndEnter(DBGrid* grid, const QModelIndex& ix, const QString& text)
    {
        // the window a user types in is the active one (offscreen, nothing activates it)
        QApplication::setActiveWindow(grid->window());
        grid->setFocus();
        grid->setCurrentIndex(ix);
        grid->edit(ix);
        QLineEdit* line = lineOf(grid->indexWidget(ix));
        QVERIFY2(line, qPrintable(grid->fieldOf(ix.column())));
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        openDemo();
        TSystemInfo login = SysInfo;
        login.UserID = QStringLiteral("0001");
        showMainWindow(main, *dm, *db, login);
        main->activateWindow();
    }
    void cleanupTestCase()
    {
        main.reset();
        closeDemo();
    }

    // A number cell refuses letters, a look-up cell a text no row holds, with a box naming the
    // column (a date cell's editor takes no letters; a long look-up list's unknown text is in
    // tst_doubletable);
    // the cell opens again with the letters, which a valid entry then replaces. The bill keeps
    // every other edit, and its save stores them.
    void refusedCellsKeepTheBill()
    {
        auto* w = openBillWindow();
        QVERIFY(w);
        click(w, QStringLiteral("ToolButtonNEW"));
        pickClient(w, kClient);
        pickGoods(w, QStringLiteral("01.010001"));
        withShelfDialog(w, [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot3); });
        DBGrid* grid = w->wwDBGrid1;
        const int line = w->qryDetail->recNo();
        const QString billId = w->qryMaster->value(QStringLiteral("BILLID")).toString();

        struct Refused
        {
            const char* field;
            const char* typed;
            const char* box;
            const char* valid;   // typed next into the opened cell; nullptr: left with Escape
        };
        const Refused cells[] = {
            {.field = "UNITQTY", .typed = "abc", .box = "“abc”不是有效的数字，请重新输入“件数”。", .valid = "50"},
            // a short look-up list takes typed text as a long one: a text no goods holds
            {.field = "GOODSID", .typed = "ZZZ9", .box = "没有与“ZZZ9”相符的“货品编码”，请重新输入。",
             .valid = "01.010001"},
        };
        for (const Refused& c : cells) {
            const QString field = QString::fromLatin1(c.field);
            const QModelIndex ix = grid->model()->index(line, grid->datasetModel()->columnOf(field));
            QVERIFY2(ix.isValid(), c.field);
            const QVariant before = w->qryDetail->valueAt(line, field);
            BoxAnswerer boxes;
            typeAndEnter(grid, ix, QString::fromUtf8(c.typed));
            KV_TRY_COMPARE(boxes.m_texts, QStringList{QString::fromUtf8(c.box)});
            // the cell opens again with what was typed, and nothing was written
            KV_TRY_VERIFY(lineOf(grid->indexWidget(ix)));
            QCOMPARE(lineOf(grid->indexWidget(ix))->text(), QString::fromUtf8(c.typed));
            QCOMPARE(w->qryDetail->valueAt(line, field), before);
            QLineEdit* again = lineOf(grid->indexWidget(ix));
            if (c.valid) {
                again->selectAll();
                QTest::keyClicks(again, QString::fromLatin1(c.valid));
                QTest::keyClick(again, Qt::Key_Return);
                KV_TRY_VERIFY(!grid->indexWidget(ix));
            } else {
                QTest::keyClick(again, Qt::Key_Escape);
                KV_TRY_VERIFY(!grid->indexWidget(ix));
            }
            QCOMPARE(boxes.m_texts.size(), 1);
        }
        QCOMPARE(w->qryDetail->valueAt(line, QStringLiteral("UNITQTY")).value<Decimal>().toString(), QStringLiteral("50"));

        // editing goes on in the fee lines, through their editors too, and the bill is saved
        const int loading = rowOf(w->qrySDetail, QStringLiteral("ZaFeiDJID"), QStringLiteral("00000001"));
        QVERIFY(loading >= 0);
        w->PageControl2->setCurrentIndex(1);
        {
            BoxAnswerer boxes;
            typeAndEnter(w->wwDBGrid2, w->wwDBGrid2->model()->index(loading, w->wwDBGrid2->datasetModel()->columnOf(QStringLiteral("UNITQTY"))),
                         QStringLiteral("80"));
            KV_TRY_COMPARE(w->qrySDetail->valueAt(loading, QStringLiteral("UNITQTY")).value<Decimal>().toString(), QStringLiteral("80"));
            click(w, QStringLiteral("ToolButtonPOST"));
            QVERIFY2(boxes.m_texts.isEmpty(), qPrintable(boxes.m_texts.join(u'|')));
        }
        QVERIFY(!w->qryMaster->isEditing());
        QCOMPARE(sql(*db, QStringLiteral("SELECT string_agg(unitqty::numeric(18,2)::text, ',') "
                                         "FROM storeqgdd WHERE billid = ?"), {billId}),
                 QStringLiteral("50.00"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT unitqty::numeric(18,2)::text FROM storeqgds WHERE billid = ? AND zafeidjid = '00000001'"),
                     {billId}),
                 QStringLiteral("80.00"));
        m_billId = billId;
    }

    // 记帐 withdrawn while the bill is open: 记账 says so and the bill stays unposted; with the
    // rights out of reach it says that, in Chinese. A window opened without the right shows
    // 记账 neither visible nor enabled, whatever the bill's state does to the toolbar.
    void refusedPostingIsShown()
    {
        QVERIFY(!m_billId.isEmpty());
        auto* w = qobject_cast<TFormQGDBILL*>(main->MdiArea()->activeSubWindow()->widget());
        QVERIFY(w);
        QVERIFY(w->qryMaster->locate(QStringLiteral("BILLID"), m_billId));
        QVERIFY(w->toolButton(QStringLiteral("ToolButton1"))->isEnabled());
        setPostingRight(0);
        auto restore = qScopeGuard([this] { setPostingRight(1); });
        {
            MessageRecorder boxes;
            click(w, QStringLiteral("ToolButton1"));
            QCOMPARE(boxes.texts(), QStringList{kNoRight});
        }
        TZentakADOSecurity& sec = *dm->ZentakADOSecurity1;
        const ConnectionLink link = sec.LinkStr;
        sec.LinkStr.database = QStringLiteral("kv_no_such_account_set");
        QSqlDatabase::database(TZentakADOSecurity::rightsConnectionName(), false).close();
        {
            MessageRecorder boxes;
            click(w, QStringLiteral("ToolButton1"));
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("无法读取本用户的操作权限，请检查网络和数据库服务器后再试！")});
        }
        sec.LinkStr = link;
        QCOMPARE(sql(*db, QStringLiteral("SELECT flagpost FROM storeqgdm WHERE billid = ?"), {m_billId}), QStringLiteral("0"));

        main->MdiArea()->activeSubWindow()->close();
        settle();
        auto* denied = openBillWindow();
        QVERIFY(denied);
        QToolButton* post = denied->toolButton(QStringLiteral("ToolButton1"));
        auto hiddenAndDisabled = [post] { return !post->isVisible() && !post->isEnabled(); };
        QVERIFY(hiddenAndDisabled());
        QVERIFY(denied->toolButton(QStringLiteral("ToolButton2"))->isVisible());   // 取消记帐 stays
        MessageRecorder boxes;
        boxes.answer(QMessageBox::No);
        click(denied, QStringLiteral("ToolButtonNEW"));
        QVERIFY(hiddenAndDisabled());
        click(denied, QStringLiteral("ToolButtonCANCEL"));
        QVERIFY(!denied->qryMaster->isEditing());
        QVERIFY(hiddenAndDisabled());
        main->MdiArea()->activeSubWindow()->close();
    }

    // What an editor refuses stops the save, as 保存 is clicked with the mouse: its press takes
    // the focus from the editor (the box then waits for the click to end) or leaves it there. A
    // cell still open with letters, a head number editor holding them: the box is shown, the
    // bill stays in editing with its other edits, the editor keeps what was typed, and the
    // server keeps what it had; mended, the save stores every edit.
    void aRefusedEditorStopsTheSave()
    {
        QVERIFY(!m_billId.isEmpty());
        auto* w = openBillWindow();
        QVERIFY(w);
        QVERIFY(w->qryMaster->locate(QStringLiteral("BILLID"), m_billId));
        auto stored = [this](const char* sqlText) { return sql(*db, QString::fromLatin1(sqlText), {m_billId}); };
        const QString piecesBefore = stored("SELECT string_agg(unitqty::numeric(18,2)::text, ',') FROM storeqgdd WHERE billid = ?");
        const QString memoBefore = stored("SELECT coalesce(memo, '') FROM storeqgdm WHERE billid = ?");
        click(w, QStringLiteral("ToolButtonEDIT"));
        QVERIFY(w->qryMaster->isEditing());
        settle();
        QApplication::setActiveWindow(w->window());
        w->qryMaster->setValue(QStringLiteral("MEMO"), QStringLiteral("改过的备注"));   // the bill's other edit

        DBGrid* grid = w->wwDBGrid1;
        const QModelIndex pieces = grid->model()->index(0, grid->datasetModel()->columnOf(QStringLiteral("UNITQTY")));
        auto* days = w->findChild<QLineEdit*>(QStringLiteral("wwDBEdit8"));
        QVERIFY(days);
        struct Case
        {
            const char* name;
            bool cell;
            std::function<QLineEdit*()> type;   // leaves the letters in the editor, which it answers
            QString box;
        };
        const Case cases[] = {
            {.name = "open cell",
             .cell = true,
             .type = [&] {
                 grid->setFocus();
                 grid->setCurrentIndex(pieces);
                 grid->edit(pieces);
                 QLineEdit* line = lineOf(grid->indexWidget(pieces));
                 if (line) {
                     line->setFocus();
                     line->selectAll();
                     QTest::keyClicks(line, QStringLiteral("12a"));
                 }
                 return line;
             },
             .box = QStringLiteral("“12a”不是有效的数字，请重新输入“件数”。")},
            {.name = "head editor",
             .cell = false,
             .type = [&] {
                 days->setFocus();
                 days->selectAll();
                 QTest::keyClicks(days, QStringLiteral("12x"));
                 return days;
             },
             .box = QStringLiteral("“12x”不是有效的数字，请重新输入“免收天数”。")},
        };
        for (const Case& c : cases) {
            // the window a user types in is the active one (offscreen, a box leaves none active)
            QApplication::setActiveWindow(w->window());
            QLineEdit* line = c.type();
            QVERIFY2(line, c.name);
            BoxAnswerer boxes;
            QTest::mouseClick(w->toolButton(QStringLiteral("ToolButtonPOST")), Qt::LeftButton);
            KV_TRY_COMPARE(boxes.m_texts, QStringList{c.box});
            settle();
            QVERIFY2(w->qryMaster->isEditing(), c.name);
            QCOMPARE(w->qryMaster->value(QStringLiteral("MEMO")).toString(), QStringLiteral("改过的备注"));
            QCOMPARE(stored("SELECT coalesce(memo, '') FROM storeqgdm WHERE billid = ?"), memoBefore);
            QCOMPARE(stored("SELECT string_agg(unitqty::numeric(18,2)::text, ',') FROM storeqgdd WHERE billid = ?"),
                     piecesBefore);
            // the letters wait in the editor for the user to mend them
            QLineEdit* again = c.cell ? lineOf(grid->indexWidget(pieces)) : days;
            QVERIFY2(again, c.name);
            QApplication::setActiveWindow(w->window());
            again->setFocus();
            QCOMPARE(again->text(), c.box.section(QChar(0x201D), 0, 0).mid(1));
            again->selectAll();
            QTest::keyClicks(again, QStringLiteral("7"));
            QTest::keyClick(again, Qt::Key_Tab);
            settle();
            QCOMPARE(boxes.m_texts.size(), 1);
        }
        {
            BoxAnswerer boxes;
            QTest::mouseClick(w->toolButton(QStringLiteral("ToolButtonPOST")), Qt::LeftButton);
            KV_TRY_VERIFY(!w->qryMaster->isEditing());
            QVERIFY2(boxes.m_texts.isEmpty(), qPrintable(boxes.m_texts.join(u'|')));
        }
        QCOMPARE(stored("SELECT memo FROM storeqgdm WHERE billid = ?"), QStringLiteral("改过的备注"));
        QCOMPARE(stored("SELECT invoiceamt::numeric(18,0)::text FROM storeqgdm WHERE billid = ?"), QStringLiteral("7"));
        QCOMPARE(stored("SELECT unitqty::numeric(18,2)::text FROM storeqgdd WHERE billid = ? ORDER BY itemno LIMIT 1"),
                 QStringLiteral("7.00"));
        main->MdiArea()->activeSubWindow()->close();
    }
};

QTEST_MAIN(TestRefusalsShown)
#include "tst_refusalsshown.moc"
