// The tree code tables and the store and shelf assignment against the test account set: nodes
// are added, moved, renamed and deleted through the toolbar and reach the server and the
// shared lookups at once; a node cannot be moved under its own descendant; the maintenance
// run writes the path codes. The assignment window lists a store's storage places, removes
// them and orders them by shelf code. The menu opens the windows it names.
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/StoreShelfWindows.h"
#include "masterdata/TreeCodeTables.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "foundation/WindowFactory.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {

// Searches the combo by the code stored as item data, not by the text shown, so the callers can
// name a parent by its code alone. "0000", the parent of a top node, has to be among the items
// too. A code the combo does not offer fails with that code as the message.
void chooseParent(TFormGoodsType* w, const QString& code)
{
    const int i = w->wwDBLookupCombo1->findData(code);
    QVERIFY2(i >= 0, qPrintable(code));
    // as a user picks it
    w->wwDBLookupCombo1->setCurrentIndex(i);
    // Qt sends activated() only when a user picks an item, not for setCurrentIndex(), so the
    // signal is sent by hand for whatever the window hooks to it.
    emit w->wwDBLookupCombo1->activated(i);
}

// True only if the shared lookup exists, is open and gives exactly this name for the code. The
// first two are tested before the lookup is read, so a missing or closed one counts as a failed
// check.
bool lookupHas(LookupCache& lookups, const char* lookup, const QString& code, const QString& name)
{
    Dataset* l = lookups.lookup(QString::fromLatin1(lookup));
    return l && l->isOpen() && l->lookupValue({QStringLiteral("LCODE")}, {code}, QStringLiteral("NAME")).toString() == name;
}

// The window comes back already shown, as mouse clicks need it to be, and belongs to the caller:
// it goes away with the pointer at the end of the test.
std::unique_ptr<TFormSTOREHUOJIA> openAssignment()
{
    auto w = openWindow<TFormSTOREHUOJIA>(QStringLiteral("FormSTOREHUOJIA"));
    w->show();
    return w;
}

// Gives the shelf codes in the dataset's own row order, because that order is what the callers
// compare. Rows are read by number instead of stepping through the records with first() and
// next().
QStringList shelfCodes(TFormSTOREHUOJIA* w)
{
    QStringList codes;
    Dataset* d = w->DetailQuery;
    for (int r = 0; r < d->recordCount(); ++r)
        codes << d->valueAt(r, QStringLiteral("HUOJIACODE")).toString();
    return codes;
}
} // namespace

// All tests share one database and one data module and run in the order they are declared, so rows
// written by one are still there for the next. The tree test needs its table empty at the start,
// which holds because each of its data rows works on a table of its own. A new test that writes to
// one of these tables belongs after it.
class TestTrees : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Declared after the database, so that it is also destroyed before it if the cleanup does not
    // run.
    std::unique_ptr<TDmData> dm;

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDmData>();
        // The lookups are loaded before a window is opened, as the tests check the shared lookups
        // and not copies of their own.
        dm->Lookups->RefreshLookups();
        WindowFactory::clear();
        RegisterMasterDataWindows();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of creation: the data module goes while the database is
        // still there.
        dm.reset();
        db.reset();
    }

    // Four registered names open the same window class on four tables, so one test body covers
    // them. An empty lookup name, as for the goods types, switches off the shared lookup checks
    // for that row.
    void nodesAreAddedMovedEditedAndDeleted_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lookup");
        QTest::newRow("goods types") << "FormGoodsType" << "goodstype" << "钢材类别" << "";
        QTest::newRow("areas") << "FormAREA" << "area" << "区域资料" << "Look_Area";
        QTest::newRow("income") << "FormINTYPE" << "intype" << "收入类别资料" << "LOOK_INTYPE";
        QTest::newRow("expense") << "FormOUTTYPE" << "outtype" << "支出类别资料" << "LOOK_OUTTYPE";
    }
    void nodesAreAddedMovedEditedAndDeleted()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, title);
        QFETCH(QString, lookup);
        // Kept in a variable of its own because lookupHas() takes a plain char pointer, which must
        // stay valid until the last check.
        const QByteArray lookupName = lookup.toLatin1();
        MessageRecorder boxes;
        auto w = openWindow<TFormGoodsType>(window);
        w->show();
        QCOMPARE(w->windowTitle(), title);
        Dataset* ds = w->AQryGoodsType;
        // The codes below start at 0001 only in an empty table; a row left over would shift each
        // of them.
        QCOMPARE(ds->recordCount(), 0);
        // Reads one column straight from the database, so a value that is only in the window's
        // dataset does not pass for a saved one. Column and table are pasted into the text because
        // SQL names cannot be bound; the code is bound. A code without a row gives an invalid
        // value, which the delete check uses.
        auto server = [&](const QString& code, const char* column) {
            return db->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE lcode = ?").arg(QLatin1String(column), table), {code});
        };

        // the first node of an empty table: 0001 at the top, its code never typed
        click(w.get(), "ToolButtonNEW");
        QCOMPARE(ds->value(QStringLiteral("LCODE")).toString(), QStringLiteral("0001"));
        QCOMPARE(ds->value(QStringLiteral("PREVNO")).toString(), QStringLiteral("0000"));
        QVERIFY(!w->wwDBEdit1->isEnabled());
        // During an insert the parent can be chosen, but the maintenance run, which rewrites the
        // whole table, is switched off.
        QVERIFY(w->wwDBLookupCombo1->isEnabled() && !w->ButtonMakeTree->isEnabled());
        type(w.get(), "wwDBEdit8", QStringLiteral("北方"));
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(ds->state(), Dataset::Browse);
        QCOMPARE(server(QStringLiteral("0001"), "name").toString(), QStringLiteral("北方"));
        if (!lookup.isEmpty())
            QVERIFY(lookupHas(*dm->Lookups, lookupName.constData(), QStringLiteral("0001"), QStringLiteral("北方")));

        // codes run across the whole table: a child drawn after 0007 gets 0008
        db->exec(QStringLiteral("INSERT INTO %1 (lcode, name, prevno) VALUES ('0007', 'x', '0001')").arg(table));
        // Node 0007 was written past the window, so it is listed, and offered as a parent, only
        // after a refresh: 0001 and 0007 make two rows.
        click(w.get(), "ToolButtonRefresh");
        QCOMPARE(ds->recordCount(), 2);
        click(w.get(), "ToolButtonNEW");
        QCOMPARE(ds->value(QStringLiteral("LCODE")).toString(), QStringLiteral("0008"));
        type(w.get(), "wwDBEdit8", QStringLiteral("华北"));
        chooseParent(w.get(), QStringLiteral("0007"));
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(server(QStringLiteral("0008"), "prevno").toString(), QStringLiteral("0007"));
        QVERIFY(ds->locate(QStringLiteral("LCODE"), QStringLiteral("0008")));
        // PrevName is the name of the parent: 0007 was inserted with the name x.
        QCOMPARE(ds->value(QStringLiteral("PrevName")).toString(), QStringLiteral("x"));
        // the tree shows 0008 under 0007 under 0001, and follows the current row
        QStandardItem* top = w->TreeModel->item(0);
        QCOMPARE(w->TreeModel->rowCount(), 1);
        QCOMPARE(top->text(), QStringLiteral("0001"));
        QCOMPARE(top->child(0)->text(), QStringLiteral("0007"));
        QCOMPARE(top->child(0)->child(0)->text(), QStringLiteral("0008"));
        QCOMPARE(w->TreeList->currentIndex().data().toString(), QStringLiteral("0008"));
        // The other direction: a click in the tree moves the dataset. The click goes to the
        // viewport, since that is the widget which receives the mouse in an item view and
        // visualRect() counts in its coordinates.
        QTest::mouseClick(w->TreeList->viewport(), Qt::LeftButton, {},
                          w->TreeList->visualRect(w->TreeModel->indexFromItem(top)).center());
        QCOMPARE(ds->value(QStringLiteral("LCODE")).toString(), QStringLiteral("0001"));

        // moving a node under its own descendant is refused, the edit kept
        QVERIFY(ds->locate(QStringLiteral("LCODE"), QStringLiteral("0001")));
        click(w.get(), "ToolButtonEDIT");
        // 0008 hangs under 0007 and 0007 under 0001, so this choice would close the ring 0001,
        // 0008, 0007, 0001 and leave no way up to the top.
        chooseParent(w.get(), QStringLiteral("0008"));
        boxes.clear();
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("上级类别不能是本类别的下级类别")});
        QCOMPARE(ds->state(), Dataset::Edit);
        QCOMPARE(server(QStringLiteral("0001"), "prevno").toString(), QStringLiteral("0000"));
        // The refused edit is still open; it is dropped here so that the next step starts from the
        // stored rows.
        click(w.get(), "ToolButtonCANCEL");

        // renaming, and moving a node back to the top
        QVERIFY(ds->locate(QStringLiteral("LCODE"), QStringLiteral("0008")));
        click(w.get(), "ToolButtonEDIT");
        type(w.get(), "wwDBEdit8", QStringLiteral("东北"));
        chooseParent(w.get(), QStringLiteral("0000"));
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(server(QStringLiteral("0008"), "prevno").toString(), QStringLiteral("0000"));
        QCOMPARE(server(QStringLiteral("0008"), "name").toString(), QStringLiteral("东北"));
        if (!lookup.isEmpty())
            QVERIFY(lookupHas(*dm->Lookups, lookupName.constData(), QStringLiteral("0008"), QStringLiteral("东北")));

        // the maintenance run: path codes, and a node naming itself becomes a top node
        db->exec(QStringLiteral("INSERT INTO %1 (lcode, name, prevno) VALUES ('0009', 'self', '0009'), "
                                "('0010', 'y', '0007')").arg(table));
        click(w.get(), "ToolButtonRefresh");
        boxes.clear();
        QTest::mouseClick(w->ButtonMakeTree, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("树型结构维护成功")});
        const QStringList codes{"0001", "0007", "0008", "0009", "0010"};
        // A path is the parent's path followed by the node's own code. 0010 lies under 0007, which
        // lies under 0001, hence 0001 + 0007 + 0010. 0008 was moved to the top before, so its path
        // is its code alone.
        const QStringList paths{"0001", "00010007", "0008", "0009", "000100070010"};
        for (int i = 0; i < codes.size(); ++i)
            QCOMPARE(server(codes[i], "goodsnojs").toString(), paths[i]);
        QCOMPARE(server(QStringLiteral("0009"), "prevno").toString(), QStringLiteral("0000"));
        QCOMPARE(ds->state(), Dataset::Browse);

        // deleting asks first; No keeps the node
        QVERIFY(ds->locate(QStringLiteral("LCODE"), QStringLiteral("0009")));
        // The answer is laid down before the click, because the question comes up while the click
        // is being handled.
        boxes.answer(QMessageBox::No);
        click(w.get(), "ToolButtonDELETE");
        QVERIFY(server(QStringLiteral("0009"), "lcode").isValid());
        boxes.answer(QMessageBox::Yes);
        click(w.get(), "ToolButtonDELETE");
        QVERIFY(!server(QStringLiteral("0009"), "lcode").isValid());
        // The deleted node is gone from the parent choices without a refresh; -1 is what
        // findData() gives for a value it does not find.
        QCOMPARE(w->wwDBLookupCombo1->findData(QStringLiteral("0009")), -1);
    }

    // The vendor picker's area tree and the bills' category lists read the tables the windows
    // write; GetAreaName sees a saved area once the window has saved it.
    void aSavedAreaIsSeenByItsNameLookup()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormGoodsType>(QStringLiteral("FormAREA"));
        w->show();
        click(w.get(), "ToolButtonNEW");
        // The code is taken from the window and not written out, since the area table may already
        // hold the nodes of the tree test, and the drawn code depends on them.
        const QString code = w->AQryGoodsType->value(QStringLiteral("LCODE")).toString();
        type(w.get(), "wwDBEdit8", QStringLiteral("西南"));
        click(w.get(), "ToolButtonPOST");
        // No RefreshLookups() stands between saving and asking: the save itself has to bring the
        // name lookup up to date.
        QCOMPARE(dm->Lookups->GetAreaName(code), QStringLiteral("西南"));
    }

    void theAssignmentListsRemovesAndOrdersPlaces()
    {
        MessageRecorder boxes;
        db->exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('01', '01', '冷藏库'), ('02', '02', '空库')"));
        db->exec(QStringLiteral("INSERT INTO huojia (huojiaid, code, huojianame) VALUES ('00000001', 'B1', 'b'), ('00000002', 'A1', 'a'), "
                   "('00000003', 'C1', 'c')"));
        // The server function sets up the places of store 01, one for each of the three shelves;
        // store 02 gets none and serves as the empty case below.
        db->exec(QStringLiteral("SELECT * FROM pro_store_ins_storehuojia('01')"));
        dm->Lookups->RefreshLookups();
        auto w = openAssignment();
        QCOMPARE(w->windowTitle(), QStringLiteral("仓库与货架号对应关系"));
        QCOMPARE(w->MasterQuery->recordCount(), 2);
        QCOMPARE(w->MasterQuery->value(QStringLiteral("STOREID")).toString(), QStringLiteral("01"));
        // The shelves were inserted as B1, A1, C1, so this order can only come from the shelf code
        // and not from the shelf id.
        QCOMPARE(shelfCodes(w.get()), (QStringList{"A1", "B1", "C1"}));
        QCOMPARE(w->DetailQuery->value(QStringLiteral("STORENAME")).toString(), QStringLiteral("冷藏库"));

        // after the shelves are renumbered, the sort refresh orders the places by the new codes
        db->exec(QStringLiteral("UPDATE huojia SET code = 'Z1' WHERE huojiaid = '00000002'"));
        // Shelf 00000002 was A1 and is now Z1, so its place has to go from the first position to
        // the last.
        QTest::mouseClick(w->Button3, Qt::LeftButton);
        QCOMPARE(shelfCodes(w.get()), (QStringList{"B1", "C1", "Z1"}));

        // removing a place reaches the server at once, without a question
        QVERIFY(w->DetailQuery->locate(QStringLiteral("HUOJIAID"), QStringLiteral("00000003")));
        QTest::mouseClick(w->ButtonDELETE, Qt::LeftButton);
        QCOMPARE(shelfCodes(w.get()), (QStringList{"B1", "Z1"}));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storehuojia WHERE storeid = '01'")).toInt(), 2);

        // a store without places: nothing to remove
        QVERIFY(w->MasterQuery->locate(QStringLiteral("STOREID"), QStringLiteral("02")));
        QCOMPARE(w->DetailQuery->recordCount(), 0);
        QTest::mouseClick(w->ButtonDELETE, Qt::LeftButton);
        // Counts the places of all stores: a delete that wrongly hit store 01 while store 02 is
        // current would show here as well.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storehuojia")).toInt(), 2);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }

    // Each row pairs the name of a menu item with the object name and the title of the window it
    // has to open.
    void theMenuOpensTheWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("income categories") << "N142" << "FormINTYPE" << "收入类别资料";
        QTest::newRow("expense categories") << "N143" << "FormOUTTYPE" << "支出类别资料";
        QTest::newRow("store and shelf assignment") << "N78" << "FormSTOREHUOJIA" << "仓库与货架号对应关系";
    }
    void theMenuOpensTheWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        MessageRecorder boxes;
        std::unique_ptr<TFrmMain> main;
        TSystemInfo login;
        // Logs in as 0001, the super user of the operator window, so that the menu items are not
        // held back by missing rights.
        login.UserID = QStringLiteral("0001");
        login.SysDate = QDate::currentDate();
        TFrmMain* m = showMainWindow(main, *dm, *db, login);
        m->MenuItem(item)->trigger();
        QWidget* form = nullptr;
        // The opened window is searched among the MDI children by object name, ignoring case, so a
        // spelling such as formX for FormX still matches. A subwindow may have no inner widget,
        // hence the check before its name is read.
        for (QMdiSubWindow* sub : m->MdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName().compare(window, Qt::CaseInsensitive) == 0)
                form = sub->widget();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), caption);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestTrees)
#include "tst_trees.moc"
