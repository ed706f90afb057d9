// What a user types into the cells of 入库单(零仓), in a logged-in main window, through the
// cells' own editors and left with Tab: a look-up cell takes the row its text names (an exact
// code before a code that holds it), asks the user to choose when several rows hold the text
// and none names it, and refuses text no row holds; a slot, chosen in its dialog, opens the
// dialog when typed into; a date is the day typed or refused, never another day; a unit of
// weight is one of the tariff's. Values are read back from the bill and, once saved, from the
// server.
#include "documents/ColdStorageDriver.h"
#include "documents/TFormQGDBILL.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/WaitFor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

using namespace ColdStorageDriver;

namespace {
const QString kClient = QStringLiteral("00000001");   // 上海海鲜批发有限公司, with a contract
const QString kSlot3 = QStringLiteral("0100000003");  // 一号冷冻库 1行-2列-1层
const QString kSlot4 = QStringLiteral("0100000004");  // 一号冷冻库 1行-2列-2层

// The line editor of a cell's editor widget (a combo box's own line edit).
QLineEdit* lineOf(QWidget* editor)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(editor);
}

// Types the text as a user does: keys, and Chinese as an input method composes and commits it.
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            // composed first, then committed
            QInputMethodEvent compose(QString(c), {});
            QApplication::sendEvent(w, &compose);
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(w, &commit);
        }
    }
}

QModelIndex cellOf(DBGrid* grid, int row, const char* field)
{
    return grid->model()->index(row, grid->datasetModel()->columnOf(QString::fromLatin1(field)));
}
} // namespace

class TestTypedCells : public QObject, DemoAccountSet
{
    Q_OBJECT
    std::unique_ptr<TFrmMain> main;
    TFormQGDBILL* w = nullptr;

    // A new bill of the client with one goods line on slot 3, its fee lines from the contract.
    void newBill()
    {
        click(w, QStringLiteral("ToolButtonNEW"));
        w->PageControl2->setCurrentIndex(0);
        pickClient(w, kClient);
        pickGoods(w, QStringLiteral("01.010001"));
        withShelfDialog(w, [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot3); });
    }

    // Types the text onto the cell as a user does, its first key opening the cell's editor over
    // what the cell shows, and leaves it with Tab; answers whether an editor opened.
    static bool typeAndTab(DBGrid* grid, const QModelIndex& ix, const QString& text)
    {
        // the window a user types in is the active one (offscreen, nothing activates it)
        QApplication::setActiveWindow(grid->window());
        grid->setFocus();
        grid->setCurrentIndex(ix);
        typeText(grid, text.left(1));
        if (!grid->indexWidget(ix))
            return false;
        // the other keys go where the focus is then: the editor
        typeText(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return true;
    }

    // Closes a cell's editor that a refusal opened again (its list too), leaving the cell as it was.
    static void dropEditor(DBGrid* grid, const QModelIndex& ix)
    {
        KV_TRY_VERIFY(grid->indexWidget(ix));
        if (auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(ix)))
            combo->hidePopup();
        QTest::keyClick(lineOf(grid->indexWidget(ix)), Qt::Key_Escape);
        KV_TRY_VERIFY(!grid->indexWidget(ix));
    }

private slots:
    void initTestCase()
    {
        openDemo();
        // fee items whose codes hold one another: AF2 is listed before F2
        db->exec(QStringLiteral("INSERT INTO zafeidj (zafeidjid, code, name, unit, unitprice) VALUES "
                                "('00000011', 'AF2', '冷库杂费甲', '件', 1), ('00000012', 'F2', '冷库杂费乙', '件', 2)"));
        dm->Lookups->RefreshLookups();
        TSystemInfo login = SysInfo;
        login.UserID = QStringLiteral("0001");
        showMainWindow(main, *dm, *db, login);
        main->activateWindow();
        main->OpenFormByName(QStringLiteral("FormQGDBILL"));
        w = qobject_cast<TFormQGDBILL*>(main->MdiArea()->activeSubWindow()->widget());
        QVERIFY(w);
    }
    void cleanupTestCase()
    {
        main.reset();
        closeDemo();
    }

    // A typed code or name in a look-up cell, left with Tab: the row it names exactly, a code
    // before the codes that hold it; the one row that holds it; text several rows hold and none
    // names leaves the cell as it was, says so and lists those rows to choose from; text no row
    // holds is refused. The goods (read from the server by what is typed) and the fee items (a
    // list held whole) alike; the saved bill holds what the cells took.
    void lookupCellsTakeTheRowTheTextNames_data()
    {
        QTest::addColumn<int>("grid");        // 1 the goods lines, 2 the fee lines
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken");   // the key the cell holds then; empty: as it was
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("listed");      // rows the refused cell then lists
        QTest::newRow("goods: an exact code that another code holds") << 1 << "020001" << "00000003" << "" << 0;
        QTest::newRow("goods: an exact code no other holds") << 1 << "030002" << "00000006" << "" << 0;
        QTest::newRow("goods: a name") << 1 << "冻牛腱子" << "00000004" << "" << 0;
        QTest::newRow("goods: held by one row") << 1 << "牛腱" << "00000004" << "" << 0;
        QTest::newRow("goods: held by several, named by none")
            << 1 << "0200" << "" << "有多个“货品编码”与“0200”相符，请从列表中选定一个，或输入完整的编码。" << 3;
        QTest::newRow("goods: held by none") << 1 << "999999" << "" << "没有与“999999”相符的“货品编码”，请重新输入。" << 0;
        QTest::newRow("fee: an exact code that another code holds") << 2 << "f2" << "00000012" << "" << 0;
        QTest::newRow("fee: a name") << 2 << "冷库杂费甲" << "00000011" << "" << 0;
        QTest::newRow("fee: held by several, named by none")
            << 2 << "杂费" << "" << "有多个“杂费编码”与“杂费”相符，请从列表中选定一个，或输入完整的编码。" << 2;
        QTest::newRow("fee: held by none") << 2 << "QQQ" << "" << "没有与“QQQ”相符的“杂费编码”，请重新输入。" << 0;
    }
    void lookupCellsTakeTheRowTheTextNames()
    {
        QFETCH(int, grid);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QString, box);
        QFETCH(int, listed);
        newBill();
        DBGrid* cells = grid == 1 ? w->wwDBGrid1 : w->wwDBGrid2;
        Dataset* lines = grid == 1 ? w->qryDetail : w->qrySDetail;
        const char* field = grid == 1 ? "GOODSID" : "ZaFeiDJID";
        w->PageControl2->setCurrentIndex(grid - 1);
        const int row = grid == 1 ? lines->recNo() : 0;
        const QString before = lines->valueAt(row, QString::fromLatin1(field)).toString();
        const QModelIndex ix = cellOf(cells, row, field);
        MessageRecorder boxes;
        QVERIFY(typeAndTab(cells, ix, typed));
        if (box.isEmpty()) {
            KV_TRY_COMPARE(lines->valueAt(row, QString::fromLatin1(field)).toString(), taken);
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
            click(w, QStringLiteral("ToolButtonPOST"));
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
            const QString table = grid == 1 ? QStringLiteral("storeqgdd") : QStringLiteral("storeqgds");
            QCOMPARE(sql(*db, QStringLiteral("SELECT %1 FROM %2 WHERE itemno = ?").arg(QString::fromLatin1(field).toLower(), table),
                         {lines->valueAt(row, QStringLiteral("ITEMNO"))}),
                     taken);
            return;
        }
        KV_TRY_COMPARE(boxes.texts(), QStringList{box});
        QCOMPARE(lines->valueAt(row, QString::fromLatin1(field)).toString(), before);
        // the cell opens again with the text, listing what it may mean
        KV_TRY_VERIFY(cells->indexWidget(ix));
        auto* combo = qobject_cast<QComboBox*>(cells->indexWidget(ix));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), typed);
        if (listed > 0) {
            QCOMPARE(combo->count(), 1 + listed);   // the empty entry and the rows
            KV_TRY_VERIFY(combo->view()->isVisible());
        }
        dropEditor(cells, ix);
        QCOMPARE(lines->valueAt(row, QString::fromLatin1(field)).toString(), before);
        click(w, QStringLiteral("ToolButtonCANCEL"));
    }

    // Text a cell refused, given back to be mended (several rows hold it, or it is no date):
    // 删除明细 deletes the line and 取消 cancels the bill without asking for the text again.
    void refusedTextIsDroppedByCancelAndDelete_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("mouse");   // pressed with the mouse, else as its shortcut does
        for (const bool mouse : {false, true}) {
            const char* how = mouse ? ", mouse" : "";
            QTest::addRow("goods held by several, 删除明细%s", how) << 1 << "GOODSID" << "0200" << "ButtonDEL" << mouse;
            QTest::addRow("goods held by several, 取消%s", how) << 1 << "GOODSID" << "0200" << "ToolButtonCANCEL" << mouse;
            QTest::addRow("no date, 删除明细%s", how) << 1 << "GoodsDate" << "abc" << "ButtonDEL" << mouse;
            QTest::addRow("no date, 取消%s", how) << 1 << "GoodsDate" << "abc" << "ToolButtonCANCEL" << mouse;
            QTest::addRow("fee held by several, 删除明细%s", how) << 2 << "ZaFeiDJID" << "杂费" << "Button5" << mouse;
            QTest::addRow("fee held by several, 取消%s", how) << 2 << "ZaFeiDJID" << "杂费" << "ToolButtonCANCEL" << mouse;
        }
    }
    void refusedTextIsDroppedByCancelAndDelete()
    {
        QFETCH(int, grid);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(bool, mouse);
        newBill();
        DBGrid* cells = grid == 1 ? w->wwDBGrid1 : w->wwDBGrid2;
        Dataset* lines = grid == 1 ? w->qryDetail : w->qrySDetail;
        w->PageControl2->setCurrentIndex(grid - 1);
        const int row = grid == 1 ? lines->recNo() : 0;
        const int count = lines->recordCount();
        const QByteArray name = field.toLatin1();
        const QModelIndex ix = cellOf(cells, row, name.constData());
        MessageRecorder boxes;
        QVERIFY(typeAndTab(cells, ix, typed));
        KV_TRY_COMPARE(boxes.count(), 1);
        KV_TRY_VERIFY(cells->indexWidget(ix));
        if (auto* combo = qobject_cast<QComboBox*>(cells->indexWidget(ix)))
            combo->hidePopup();
        boxes.clear();
        // the mouse's press gives the focus to the window's frame in the main window, before
        // the button acts; the shortcut leaves it in the cell
        if (mouse)
            QTest::mouseClick(w->findChild<QAbstractButton*>(button), Qt::LeftButton);
        else
            click(w, button);
        QCoreApplication::processEvents();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QVERIFY(!cells->indexWidget(ix) || !cells->indexWidget(ix)->isVisible());
        if (button == QLatin1String("ToolButtonCANCEL")) {
            QVERIFY(!w->qryMaster->isEditing());
            return;
        }
        QVERIFY(w->qryMaster->isEditing());
        QCOMPARE(lines->recordCount(), count - 1);
        click(w, QStringLiteral("ToolButtonCANCEL"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QVERIFY(!w->qryMaster->isEditing());
    }

    // The slot is chosen in its dialog: a key (or Chinese from an input method) typed into its
    // cell, or a key typed into its editor above the lines, opens the dialog, whose row the line
    // then takes; without a client the user reads why it does not open.
    void typingIntoTheSlotOpensItsDialog()
    {
        MessageRecorder boxes;
        click(w, QStringLiteral("ToolButtonNEW"));
        w->PageControl2->setCurrentIndex(0);
        DBGrid* grid = w->wwDBGrid1;
        QApplication::setActiveWindow(w->window());
        grid->setFocus();
        grid->setCurrentIndex(cellOf(grid, w->qryDetail->recNo(), "STORENAME"));
        QTest::keyClick(grid, Qt::Key_1);
        KV_TRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("先选择客户")});

        pickClient(w, kClient);
        pickGoods(w, QStringLiteral("01.010001"));
        const int line = w->qryDetail->recNo();
        QString caption;
        grid->setFocus();
        grid->setCurrentIndex(cellOf(grid, line, "STORENAME"));
        whenModal([&caption](QWidget* d) {
            caption = d->windowTitle();
            confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot3);
        });
        QTest::keyClick(grid, Qt::Key_A);
        KV_TRY_COMPARE(w->qryDetail->valueAt(line, QStringLiteral("STOREID")).toString(), kSlot3);
        QCOMPARE(caption, QStringLiteral("选择仓库与货架号"));
        QCOMPARE(cell(grid, line, QStringLiteral("STORENAME")), QStringLiteral("一号冷冻库(-18℃)   1行-2列-1层"));

        // Chinese from an input method, as a key
        whenModal([](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot4); });
        grid->setFocus();
        grid->setCurrentIndex(cellOf(grid, line, "STORENAME"));
        typeText(grid, QStringLiteral("一"));
        KV_TRY_COMPARE(w->qryDetail->valueAt(line, QStringLiteral("STOREID")).toString(), kSlot4);

        whenModal([](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot3); });
        w->wwDBComboDlgHuoJia->setFocus();
        QTest::keyClick(w->wwDBComboDlgHuoJia, Qt::Key_2);
        KV_TRY_COMPARE(w->qryDetail->valueAt(line, QStringLiteral("STOREID")).toString(), kSlot3);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("先选择客户")});
        click(w, QStringLiteral("ToolButtonPOST"));
        QCOMPARE(sql(*db, QStringLiteral("SELECT storeid FROM storeqgdd WHERE itemno = ?"),
                     {w->qryDetail->valueAt(line, QStringLiteral("ITEMNO"))}),
                 kSlot3);
    }

    // 存放日期 typed as users type dates: the day typed (and the time, when one is typed), or a
    // box and the day kept, never another day; Tab then moves on and writes nothing into the
    // next cells. 重量单位 takes one of the tariff's units only.
    void datesAndUnitsAsTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");   // the cell then
        QTest::addColumn<QString>("box");
        QTest::newRow("date with slashes") << "GoodsDate" << "2026/12/01" << "2026-12-01" << "";
        QTest::newRow("date with dashes") << "GoodsDate" << "2026-12-01" << "2026-12-01" << "";
        QTest::newRow("date with dots, one digit") << "GoodsDate" << "2026.12.1" << "2026-12-01" << "";
        QTest::newRow("date as eight digits") << "GoodsDate" << "20261201" << "2026-12-01" << "";
        QTest::newRow("date in words") << "GoodsDate" << "2026年12月1日" << "2026-12-01" << "";
        QTest::newRow("date and time") << "GoodsDate" << "2026/12/01 08:30" << "2026-12-01 08:30:00" << "";
        QTest::newRow("no such month") << "GoodsDate" << "2026/13/01" << ""
                                       << "“2026/13/01”不是有效的日期，请重新输入“存放日期”。";
        QTest::newRow("day first") << "GoodsDate" << "01/12/2026" << ""
                                   << "“01/12/2026”不是有效的日期，请重新输入“存放日期”。";
        QTest::newRow("letters") << "GoodsDate" << "abc" << "" << "“abc”不是有效的日期，请重新输入“存放日期”。";
        QTest::newRow("a unit of the tariff") << "ZhongLiangDanWei" << "吨" << "吨" << "";
        QTest::newRow("a unit held in part") << "ZhongLiangDanWei" << "公" << "公斤" << "";
        QTest::newRow("no unit") << "ZhongLiangDanWei" << "00" << ""
                                 << "没有与“00”相符的“重量单位”，请重新输入。";
    }
    void datesAndUnitsAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        newBill();
        DBGrid* grid = w->wwDBGrid1;
        const int line = w->qryDetail->recNo();
        const QByteArray name = field.toLatin1();
        const QString before = cell(grid, line, field);
        const QString unitBefore = w->qryDetail->valueAt(line, QStringLiteral("ZhongLiangDanWei")).toString();
        const QModelIndex ix = cellOf(grid, line, name.constData());
        MessageRecorder boxes;
        QVERIFY2(typeAndTab(grid, ix, typed), "the cell opens an editor");
        if (box.isEmpty()) {
            KV_TRY_COMPARE(cell(grid, line, field), shown);
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
            // Tab moved on and wrote nothing where it went
            KV_TRY_VERIFY(!grid->indexWidget(ix));
            QVERIFY(grid->currentIndex().column() > ix.column());
            if (field != QLatin1String("ZhongLiangDanWei"))
                QCOMPARE(w->qryDetail->valueAt(line, QStringLiteral("ZhongLiangDanWei")).toString(), unitBefore);
            click(w, QStringLiteral("ToolButtonPOST"));
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
            const QString stored = field == QLatin1String("GoodsDate")
                                       ? QStringLiteral("to_char(goodsdate, 'YYYY-MM-DD HH24:MI:SS')")
                                       : QStringLiteral("zhongliangdanwei");
            QString expected = shown;
            if (field == QLatin1String("GoodsDate") && expected.size() == 10)
                expected += QStringLiteral(" 00:00:00");
            QCOMPARE(sql(*db, QStringLiteral("SELECT %1 FROM storeqgdd WHERE itemno = ?").arg(stored),
                         {w->qryDetail->valueAt(line, QStringLiteral("ITEMNO"))}),
                     expected);
            return;
        }
        KV_TRY_COMPARE(boxes.texts(), QStringList{box});
        QCOMPARE(cell(grid, line, field), before);
        // the cell opens again with what was typed, for the user to mend
        KV_TRY_VERIFY(grid->indexWidget(ix));
        QVERIFY(lineOf(grid->indexWidget(ix)));
        QCOMPARE(lineOf(grid->indexWidget(ix))->text(), typed);
        dropEditor(grid, ix);
        QCOMPARE(cell(grid, line, field), before);
        QCOMPARE(w->qryDetail->valueAt(line, QStringLiteral("ZhongLiangDanWei")).toString(), unitBefore);
        click(w, QStringLiteral("ToolButtonCANCEL"));
    }
};

QTEST_MAIN(TestTypedCells)
#include "tst_typedcells.moc"
