// A fresh demo account set: the administrator withdraws rights of operator 0002 in the shipped
// catalogue (posting, cancelling posting, export, the stores window and the fee run), and 0002
// cannot reach any of them by menu, map, toolbar, shortcut or a report's drill-down; the start
// of 0002's day still settles the fees through yesterday, the server's own daily work.
#include "app/ProgramWindows.h"
#include "billengine/TFormDoubleTable.h"
#include "foundation/BillTypes.h"
#include "foundation/TDLGFormGOODSPRICE.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmJieMian.h"
#include "foundation/TFrmMain.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"
#include "data/SilentAbort.h"

#include <QAction>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
// The message a refused attempt must show; the tests compare it whole, so a changed wording in the
// program fails them.
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
}

// Qt Test runs the slots in declaration order on one shared account set, so the rights withdrawn
// in initTestCase hold for all later tests, and priceReferenceFollowsTheRights adds two more
// denials on top.
class TestDeniedRights : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<TFrmMain> main;

    // Signs the default connection in as the same user the login record names, and does so before
    // the window is shown, so the session and the window agree on the operator. The window stays
    // owned by the test class; callers only borrow the pointer.
    TFrmMain* openMain(const QString& user)
    {
        TSystemInfo login;
        login.UserID = user;
        login.SysDate = QDate::currentDate();
        db->signIn(QLatin1String(QSqlDatabase::defaultConnection), user);
        return showMainWindow(main, *dm, *db, login);
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        dm = std::make_unique<TDmData>();
        RegisterProgramWindows();
        // what the rights editor's boxes and ticks write, in the administrator's session
        QSqlQuery q;
        // Denials are chosen in two ways: by kind (J, C, D) across every window, and by name for
        // three main-menu items, the third being whichever item opens FormCGRKBILL. Only rows of
        // 0002 change, so 0001 keeps its rights for comparison.
        QVERIFY2(q.exec(QStringLiteral(
                     "UPDATE security s SET canaccess = 0 FROM functionm f WHERE s.function_id = f.function_id "
                     "AND s.userid = '0002' AND (f.control_type IN ('J', 'C', 'D') "
                     "OR (f.control_owner = 'FrmMain' AND f.control_name IN ('N10', 'N22', '%1')))")
                         .arg(TFrmMain::MenuItemOpening(QStringLiteral("FormCGRKBILL")))),
                 qPrintable(q.lastError().text()));
        // An UPDATE that matches nothing still succeeds, so the row count is what shows that the
        // denials were written.
        QVERIFY(q.numRowsAffected() > 10);
    }
    void cleanupTestCase()
    {
        // Reverse order of creation: the window goes before the data module, and both before the
        // database they work on.
        main.reset();
        dm.reset();
        db.reset();
    }

    void theRightsEditorShowsTheCatalogue()
    {
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM security WHERE userid = '0002'")).toInt() > 100);
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM functionm WHERE parent_function_id IS NOT NULL")).toInt() > 100);
    }

    void deniedWindowIsUnreachable()
    {
        // Clearing the mark gives the coming sign-in fees to settle; the number of log rows is
        // taken beforehand so that exactly one new run can be shown.
        db->exec(QStringLiteral("DELETE FROM kv_feerun_through"));
        const int runs = db->scalar(QStringLiteral("SELECT count(*) FROM lengcangjifeilog")).toInt();
        TFrmMain* w = openMain(QStringLiteral("0002"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT through = current_date - 1 FROM kv_feerun_through")).toBool(), true);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM lengcangjifeilog")).toInt(), runs + 1);
        // The id is cast to a number for sorting; as text, 9 would rank above 10 and an older run
        // could be picked.
        QCOMPARE(db->scalar(QStringLiteral("SELECT zhuangtai FROM lengcangjifeilog ORDER BY id::bigint DESC LIMIT 1")).toString(),
                 QStringLiteral("执行成功"));
        // Counts the rows whose stored fee differs from what kv_fee_due works out through
        // yesterday.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM detailbillflow f "
                                           "WHERE f.inoutflag = 1 AND f.jifeiamt <> kv_fee_due(f, current_date - 1)")).toInt(), 0);
        QVERIFY(!w->MenuItem(QStringLiteral("N10"))->isVisible());
        // N24 was not withdrawn, so its visibility shows that single items are hidden, not the
        // whole menu.
        QVERIFY(w->MenuItem(QStringLiteral("N24"))->isVisible());
        MessageRecorder boxes;
        runGuarded([&] { w->RunCommand(QStringLiteral("N10")); });   // a shortcut or a stale menu
        auto* map = w->findChild<TFrmJieMian*>(QStringLiteral("FrmJieMian"));
        QVERIFY(map);
        map->SelectArea(QStringLiteral("JCZLBtn"));
        map->findChild<QToolButton*>(QStringLiteral("SpeedButton10"))->click();   // 仓库资料
        runGuarded([] { OpenBillByType(1, QStringLiteral("00000001")); });      // a report row's bill
        // Three attempts, by command, map button and bill number, must give exactly three
        // identical messages: a silent refusal or an extra box fails the comparison.
        QCOMPARE(boxes.texts(), QStringList(3, kNoRight));
        for (QMdiSubWindow* s : w->MdiArea()->subWindowList())
            QVERIFY(s->widget()->objectName() != QLatin1String("FormSTORE"));
    }

    // Each row pairs a button with its key sequence; the test runs once per row, with a main
    // window opened anew.
    void deniedBillActionsAreUnreachable_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("post") << QStringLiteral("ToolButton1") << QKeySequence(QStringLiteral("Ctrl+J"));
        QTest::newRow("cancel posting") << QStringLiteral("ToolButton2") << QKeySequence(QStringLiteral("Ctrl+Q"));
    }
    void deniedBillActionsAreUnreachable()
    {
        QFETCH(QString, button);
        QFETCH(QKeySequence, keys);
        TFrmMain* w = openMain(QStringLiteral("0002"));
        w->OpenFormByName(QStringLiteral("FormCKPDBILL"));
        QWidget* bill = w->MdiArea()->activeSubWindow() ? w->MdiArea()->activeSubWindow()->widget() : nullptr;
        QVERIFY(bill);
        QCOMPARE(bill->objectName(), QStringLiteral("FormCKPDBILL"));
        auto* b = bill->findChild<QToolButton*>(button);
        QVERIFY(b);
        QVERIFY(!b->isVisible());
        QVERIFY(!b->isEnabled());
        // The export button is checked only where the window has one.
        if (auto* exportButton = bill->findChild<QToolButton*>(QStringLiteral("ToolButtonDataTo")))
            QVERIFY(!exportButton->isVisible());
        QAction* shortcut = nullptr;
        // The action is found by its keys, not its name, so the test follows what the operator
        // would press.
        for (QAction* a : bill->findChildren<QAction*>())
            if (a->shortcut() == keys)
                shortcut = a;
        QVERIFY(shortcut);
        // the button's shortcut goes with the disabled button: pressing it does nothing
        QVERIFY(!shortcut->isEnabled());
        MessageRecorder boxes;
        // Yes is prepared so that a confirmation question would be accepted; its text alone,
        // without the refusal, then fails the last check.
        boxes.answer(QMessageBox::Yes);
        shortcut->trigger();
        QVERIFY2(boxes.texts().isEmpty() || boxes.texts().contains(kNoRight), qPrintable(boxes.texts().join(u'|')));
    }

    // The price reference of a goods-line bill (库存与价格) withholds what the rights withhold:
    // operator 0002, denied the purchase statistics and the last ten purchase lines, sees
    // neither, and they are not read; the sales side stays. The administrator sees both.
    void priceReferenceFollowsTheRights()
    {
        // what the rights editor writes, in the administrator's session
        db->signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0001"));
        QSqlQuery q;
        QVERIFY2(q.exec(QStringLiteral("UPDATE security s SET canaccess = 0 FROM functionm f WHERE s.function_id = f.function_id "
                                       "AND s.userid = '0002' AND f.control_owner = 'DLGFormGOODSPRICE' "
                                       "AND f.control_name IN ('GridPurchases', 'PanelCGPRICE')")),
                 qPrintable(q.lastError().text()));
        // One row for each of the two named components; fewer would mean that a name no longer
        // matches the catalogue.
        QCOMPARE(q.numRowsAffected(), 2);
        const struct
        {
            const char* user;
            bool purchases;
        } operators[] = {{.user = "0002", .purchases = false}, {.user = "0001", .purchases = true}};
        for (const auto& op : operators) {
            TFrmMain* w = openMain(QString::fromLatin1(op.user));
            w->OpenFormByName(QStringLiteral("FormCGTHBILL"));
            auto* bill = qobject_cast<TFormDoubleTable*>(w->MdiArea()->activeSubWindow()->widget());
            QVERIFY(bill);
            bill->toolButton(QStringLiteral("ToolButtonNEW"))->click();
            // A line is added only when the new bill has none, so that the goods number has a row
            // to go into.
            if (bill->qryDetail->isEmpty())
                bill->findChild<QPushButton*>(QStringLiteral("ButtonADD"))->click();
            bill->qryDetail->setValue(QStringLiteral("GOODSID"), QStringLiteral("00000001"));
            bool gridShown = false, statsShown = false, salesShown = false, purchasesRead = false;
            // The question mark is no possible pass for 0002: if the dialog never appeared, the
            // text would not be empty and the check below would fail.
            QString topPrice = QStringLiteral("?");
            // Set up before the click on ButtonPRICE, since a modal dialog holds that click until
            // it is closed; the last step here presses Button3.
            whenModal<TDLGFormGOODSPRICE>([&](TDLGFormGOODSPRICE& d) {
                gridShown = d.GridPurchases->isVisibleTo(&d);
                statsShown = d.findChild<QWidget*>(QStringLiteral("PanelCGPRICE"))->isVisibleTo(&d);
                // Visibility is asked relative to the tab page, because widgets on a page that is
                // not in front count as hidden otherwise.
                salesShown = d.GridSales->isVisibleTo(d.PageControl1->widget(1))
                             && d.findChild<QWidget*>(QStringLiteral("PanelXSPRICE"))->isVisibleTo(d.PageControl1->widget(1));
                // A hidden grid could still hold data; the closed query shows that the purchases
                // were not fetched.
                purchasesRead = d.ADOQuerySTORED->isOpen();
                topPrice = d.valueLabel(QStringLiteral("DCGTOPPRICE"))->text();
                d.Button3->click();
            });
            bill->findChild<QPushButton*>(QStringLiteral("ButtonPRICE"))->click();
            QVERIFY2(gridShown == op.purchases && statsShown == op.purchases && purchasesRead == op.purchases, op.user);
            QVERIFY2(salesShown, op.user);
            if (!op.purchases)
                QVERIFY2(topPrice.isEmpty(), qPrintable(topPrice));
            bill->toolButton(QStringLiteral("ToolButtonCANCEL"))->click();
        }
    }
};

// Supplies main() with an application object; the moc include after it is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestDeniedRights)
#include "tst_deniedrights.moc"
