// The main window: the administrator gate, the one authorisation check of menu, map and
// dispatcher, the account-set checks, run dialogs, Enter as Tab, the window bar, the status
// bar, the start-of-day calls, the navigation map and the closing questions.
#include "foundation/WindowFactory.h"
#include "foundation/AdminWindows.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "foundation/BillTypes.h"
#include "foundation/TDMSystem.h"
#include "foundation/TDmData.h"
#include "foundation/TFormRoot.h"
#include "foundation/TFrmJieMian.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TWindowBar.h"
#include "foundation/TZentakADOSecurity.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
const QString kNotAvailable = QStringLiteral("此版本暂不提供此功能!");

// A function window made for the tests; it may hold unsaved edits.
class TestWindow : public TFormRoot
{
public:
    // unsaved and saveWorks are set by the test and decide how the window answers. saved counts
    // the requests to save.
    bool unsaved = false;
    bool saveWorks = true;
    int saved = 0;
    // Keeps the bill number handed over at creation, so a test can see which bill the window was
    // opened for.
    QString openBill;
    // The default arguments serve windows made directly with new. Those made by the factory get
    // the caller's services and bill number.
    TestWindow(const QString& name, const QString& caption, const WindowArgs& args = {}) : TFormRoot(args.services)
    {
        setObjectName(name);
        setWindowTitle(caption);
        openBill = args.billId;
    }
    bool HasUnsavedEdits() const override { return unsaved; }
    // Counts before answering, so a failed save is counted as well. unsaved stays set even after a
    // good save; the test changes it if it needs to.
    bool SaveUnsavedEdits() override
    {
        ++saved;
        return saveWorks;
    }
};

void registerTestWindow(const QString& name, const QString& caption)
{
    // The name and caption are copied into the lambda because the factory calls it later, when the
    // caller's strings may be gone. Registering makes no window yet.
    WindowFactory::registerWindow(name, [name, caption](const WindowArgs& args) -> QWidget* {
        return new TestWindow(name, caption, args);
    });
}

// Lists the object names of the MDI children. The navigation map is one of them, so a main window
// with nothing else open gives one name.
QStringList openChildren(TFrmMain* w)
{
    QStringList names;
    for (QMdiSubWindow* sub : w->MdiArea()->subWindowList())
        if (sub->widget())
            names << sub->widget()->objectName();
    return names;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // The members are destroyed in reverse order: the main window, then the data module, then the
    // database. cleanup() and cleanupTestCase() keep the same order.
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<TFrmMain> main;

    // Logs the user in and shows a new main window, waiting for its start-of-day work.
    TFrmMain* openMain(const QString& user)
    {
        // The sign-in data is filled in by hand, so no login window is needed. The two periods
        // differ on purpose, 201307 for stock and 201306 for finance, so a status panel showing
        // the wrong one is noticed.
        TSystemInfo login;
        login.UserID = user;
        login.UserName = user == QLatin1String("0001") ? QStringLiteral("系统管理员") : QStringLiteral("仓管员");
        login.SysDate = QDate(2013, 7, 5);
        login.StockPeriod = QStringLiteral("201307");
        login.FinancePeriod = QStringLiteral("201306");
        // The window is held by the member main and the returned pointer is only a short way to
        // it. A second call within one test replaces the window, and pointers into the first one
        // must not be used after that.
        return showMainWindow(main, *dm, *db, login);
    }

    // Looked up at each call, because the map can be closed and opened again as a new object.
    // Gives null while it is closed.
    TFrmJieMian* map() const { return main->findChild<TFrmJieMian*>(QStringLiteral("FrmJieMian")); }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDmData>();
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        // 0002 may not use the stores window, the purchase inbound bill or the finance menu.
        db->exec(QStringLiteral(
            "INSERT INTO functionm (function_id, program_name, control_owner, control_name, control_type) VALUES "
            "('M1', 'KELVORA', 'FrmMain', 'N10', 'H'), ('M2', 'KELVORA', 'FrmMain', 'N52', 'H'), "
            "('M3', 'KELVORA', 'FrmMain', 'N112', 'H'), ('M4', 'KELVORA', 'FormRights', 'ToolButtonNEW', 'E')"));
        // The rows are tied to those above by function_id, and canaccess 0 denies. 0001 has no
        // such rows, and the tests show that a user without rows is allowed.
        db->exec(QStringLiteral("INSERT INTO security (userid, function_id, canaccess) VALUES "
                                "('0002', 'M1', 0), ('0002', 'M2', 0), ('0002', 'M3', 0), ('0002', 'M4', 0)"));
        // the two bill kinds the dispatcher opens here (the documents fill them in the program)
        RegisterBillTypeWindow(1, QStringLiteral("FormCGRKBILL"), QStringLiteral("STORECGRKM"));
        RegisterBillTypeWindow(888, QStringLiteral("FormCWPingZBILL"), QStringLiteral("CW_PingZhengM"));
    }
    void init()
    {
        // Data rows switch the stock or finance side off, and one test asks for the recalculation.
        // Each test and row starts again from an enabled set without it.
        db->exec(QStringLiteral("UPDATE accinfo SET status = 1, cw_status = 1, jisuanaprice = false"));
        // Drops the windows registered by an earlier test, some of which hold references to that
        // test's locals.
        WindowFactory::clear();
    }
    // Also runs after a failed test and between data rows, so no main window is left over for the
    // next one.
    void cleanup() { main.reset(); }
    void cleanupTestCase()
    {
        dm.reset();
        db.reset();
    }

    void administratorGate_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << "0001" << true;
        QTest::newRow("other user") << "0002" << false;
    }
    void administratorGate()
    {
        QFETCH(QString, user);
        QFETCH(bool, admin);
        TFrmMain* w = openMain(user);
        // For a user who is not the administrator these items are greyed out but still shown,
        // unlike items denied through the security table, which disappear.
        for (const char* item : {"N7", "N97", "N94", "N93", "N19", "N12", "N89", "N88", "N70", "N6", "N92"}) {
            QVERIFY2(w->MenuItem(QString::fromLatin1(item))->isEnabled() == admin, item);
            QVERIFY2(w->MenuItem(QString::fromLatin1(item))->isVisible(), item);
        }
        registerTestWindow(QStringLiteral("FormUSERS"), QStringLiteral("用户资料"));
        // Needed because init() has emptied the factory. The windows may be registered after the
        // main window is open, since they are looked up when a command runs.
        RegisterAdminWindows();
        MessageRecorder boxes;
        // The handler checks the administrator itself, wherever the command comes from.
        runGuarded([&] { w->RunCommand(QStringLiteral("N7")); });
        // N94 is refused with the general text on missing rights while N7 has a text of its own,
        // so the two boxes also show which command was refused where.
        runGuarded([&] { w->RunCommand(QStringLiteral("N94")); });
        if (admin) {
            QVERIFY(openChildren(w).contains(QStringLiteral("FormUSERS")));
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
            // The options window is no MDI child, so it is looked for among the top-level widgets.
            // It is deleted by hand so that it does not stay on screen into the next row.
            QWidget* options = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("FORMCGWSET") && top->isVisible())
                    options = top;
            QVERIFY(options);
            delete options;
        } else {
            QVERIFY(!openChildren(w).contains(QStringLiteral("FormUSERS")));
            QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户"), kNoRight}));
        }
    }

    // A right that hides a menu item refuses the same command from the map and the bill of
    // that window from the dispatcher; a denied menu denies what it holds.
    void oneAuthorisationCheck()
    {
        // The windows are registered although 0002 may not open them. Otherwise a missing window
        // could be the reason that nothing opens.
        registerTestWindow(QStringLiteral("FormSTORE"), QStringLiteral("仓库资料"));
        registerTestWindow(QStringLiteral("FormCGRKBILL"), QStringLiteral("采购入库单"));
        registerTestWindow(QStringLiteral("FormCWPingZBILL"), QStringLiteral("记 账 凭 证"));
        TFrmMain* w = openMain(QStringLiteral("0002"));
        // N10 and N112 are denied by the rows M1 and M3. N24 has no row and shows that the rest of
        // the menu is left alone.
        QVERIFY(!w->MenuItem(QStringLiteral("N10"))->isVisible());
        QVERIFY(!w->MenuItem(QStringLiteral("N112"))->isVisible());
        QVERIFY(w->MenuItem(QStringLiteral("N24"))->isVisible());

        TFrmJieMian* m = map();
        QVERIFY(m);
        MessageRecorder boxes;
        m->SelectArea(QStringLiteral("JCZLBtn"));
        m->findChild<QToolButton*>(QStringLiteral("SpeedButton10"))->click();   // 仓库资料
        m->SelectArea(QStringLiteral("qmclBtn"));
        m->findChild<QToolButton*>(QStringLiteral("SpeedButton58"))->click();   // 凭证录入, under 财务管理
        m->SelectArea(QStringLiteral("ZYYWbtn"));
        m->findChild<QToolButton*>(QStringLiteral("SpeedButton50"))->click();   // 采购入库单
        // Kind 1 leads to the purchase inbound bill, whose item N52 is denied directly. Kind 888
        // leads to the voucher, which has no row of its own and is refused through the finance
        // menu N112.
        runGuarded([] { OpenBillByType(1, QStringLiteral("00000007")); });
        runGuarded([] { OpenBillByType(888, QStringLiteral("00000001")); });
        // Three clicks on the map and two calls of the dispatcher give five boxes with one and the
        // same text, and the map stays the only child.
        QCOMPARE(boxes.texts(), QStringList(5, kNoRight));
        QCOMPARE(openChildren(w), QStringList{QStringLiteral("FrmJieMian")});

        // The administrator has no such rows: the same paths open.
        w = openMain(QStringLiteral("0001"));
        boxes.clear();
        // The map is asked for again, because m belonged to the main window that has just been
        // replaced.
        map()->SelectArea(QStringLiteral("JCZLBtn"));
        map()->findChild<QToolButton*>(QStringLiteral("SpeedButton10"))->click();
        QVERIFY(openChildren(w).contains(QStringLiteral("FormSTORE")));
        runGuarded([] { OpenBillByType(1, QStringLiteral("00000007")); });
        auto* bill = w->findChild<TestWindow*>(QStringLiteral("FormCGRKBILL"));
        QVERIFY(bill);
        // The number reaches the window as text with its leading zeros, not as the number 7.
        QCOMPARE(bill->openBill, QStringLiteral("00000007"));
        QCOMPARE(boxes.count(), 0);
    }

    // A child window gets the user's rights on its controls before it is first seen.
    void childWindowsGetTheirRights()
    {
        // The object name must equal the control_owner of row M4, since that is how the rights
        // find this window's controls.
        WindowFactory::registerWindow(QStringLiteral("FormRights"), [](const WindowArgs& args) -> QWidget* {
            auto* w = new TestWindow(QStringLiteral("FormRights"), QStringLiteral("权限"), args);
            auto* l = new QVBoxLayout(w);
            // ToolButtonNEW is denied to 0002 and ToolButtonPRINT has no row, so the second one
            // shows that only the denied control is hidden.
            for (const char* name : {"ToolButtonNEW", "ToolButtonPRINT"}) {
                auto* b = new QToolButton(w);
                b->setObjectName(QString::fromLatin1(name));
                l->addWidget(b);
            }
            return w;
        });
        TFrmMain* w = openMain(QStringLiteral("0002"));
        w->OpenFormByName(QStringLiteral("FormRights"));
        QWidget* form = w->findChild(QStringLiteral("FormRights"));
        // isHidden() tells whether the control itself was hidden. isVisible() would also be false
        // merely because a parent is not on screen.
        QVERIFY(form->findChild<QToolButton*>(QStringLiteral("ToolButtonNEW"))->isHidden());
        QVERIFY(!form->findChild<QToolButton*>(QStringLiteral("ToolButtonPRINT"))->isHidden());
    }

    void accountSetChecks_data()
    {
        // setup is SQL to run once the main window is open. An empty message means that the
        // command opens its window.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QTest::newRow("bill on a set not enabled") << "UPDATE accinfo SET status = 0" << "N52"
                                                   << "帐套未启用，只能输入仓库库存初始化单据";
        QTest::newRow("report marked S") << "UPDATE accinfo SET status = 0" << "N62"
                                         << "帐套未启用，只能输入仓库库存初始化单据";
        // The set is not enabled here either, yet the stores window opens: the check stops bills
        // and marked reports, not master data.
        QTest::newRow("master data opens") << "UPDATE accinfo SET status = 0" << "N10" << "";
        // No setup is needed, since init() leaves both the stock and the finance side enabled,
        // which is what this row and the next one must meet.
        QTest::newRow("enable enabled set") << "" << "N93" << "帐套已经启用";
        QTest::newRow("enable enabled finance") << "" << "N79" << "财务帐套已经启用";
        QTest::newRow("voucher entry") << "UPDATE accinfo SET cw_status = 0" << "N175" << "财务帐套未启用，只能进行会计科目初始化";
        QTest::newRow("posting vouchers") << "UPDATE accinfo SET cw_status = 0" << "N178" << "财务帐套未启用，不能登帐！";
        QTest::newRow("carry forward") << "UPDATE accinfo SET cw_status = 0" << "N181" << "财务帐套未启用，不能进行结转损益";
        QTest::newRow("reverse closing") << "UPDATE accinfo SET cw_status = 0" << "N214" << "财务帐套未启用，不能反结账！";
        QTest::newRow("vendors without areas") << "DELETE FROM area" << "N31" << "区域资料不能为空，先建立区域资料";
        // This one is a hint and not a refusal: the box comes up and the command still ends
        // normally, which is why the test treats N139 apart.
        QTest::newRow("opening receivables") << "" << "N139" << "请在客户资料中录入";
        QTest::newRow("window not in this version") << "" << "N115" << kNotAvailable;
    }
    void accountSetChecks()
    {
        QFETCH(QString, setup);
        QFETCH(QString, item);
        QFETCH(QString, message);
        // Registered for each row, so a window that does not open was held back by the check and
        // not by an empty factory.
        for (const char* name : {"FormCGRKBILL", "FormCGWFBILL", "FormSTORE", "FormCWPingZBILL", "FormVENDOR"})
            registerTestWindow(QString::fromLatin1(name), QString::fromLatin1(name));
        TFrmMain* w = openMain(QStringLiteral("0001"));
        // Runs after openMain(), so a status remembered when the window opened would give the
        // wrong answer.
        if (!setup.isEmpty())
            db->exec(setup);
        MessageRecorder boxes;
        // The status is read at every command, so a change made meanwhile counts.
        const bool done = runGuarded([&] { w->RunCommand(item); });
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // runGuarded() gives false when the command was broken off by a refusal. It gives true
        // when the command ran to its end, with or without a hint on the way.
        QCOMPARE(done, message.isEmpty() || item == QLatin1String("N139"));
        // The map is counted, so 2 means map and opened window, and 1 means that nothing was
        // opened.
        QCOMPARE(openChildren(w).size(), message.isEmpty() ? 2 : 1);
    }

    // 多栏账 has no handler: its click opens nothing and says nothing.
    void multiColumnLedgerDoesNothing()
    {
        TFrmMain* w = openMain(QStringLiteral("0001"));
        QAction* item = w->MenuItem(QStringLiteral("N186"));
        // trigger() does nothing on a disabled action. Without this check the silence expected
        // below would prove nothing.
        QVERIFY(item && item->isVisible() && item->isEnabled());
        QCOMPARE(item->text(), QStringLiteral("多栏账"));
        MessageRecorder boxes;
        QVERIFY(runGuarded([&] { item->trigger(); }));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(openChildren(w).size(), 1);
    }

    void runDialogsAreSingleInstances()
    {
        int created = 0;
        // The factory also takes a maker without arguments. It holds a reference to the local
        // counter, which is no trouble later because init() clears the factory before the next
        // test.
        WindowFactory::registerWindow(QStringLiteral("FrmYueJie"), [&created] {
            ++created;
            auto* d = new QWidget;
            d->setObjectName(QStringLiteral("FrmYueJie"));
            return d;
        });
        TFrmMain* w = openMain(QStringLiteral("0001"));
        w->RunCommand(QStringLiteral("N88"));
        w->RunCommand(QStringLiteral("N88"));
        QCOMPARE(created, 1);
        // A QPointer turns null when the widget is deleted, which is how the test sees that
        // closing really destroys the dialog.
        QPointer<QWidget> dlg;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("FrmYueJie"))
                dlg = top;
        QVERIFY(dlg && dlg->isVisible());
        QVERIFY(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // A hidden one is shown again; a closed one is gone and the next command makes a new one.
        dlg->hide();
        w->RunCommand(QStringLiteral("N88"));
        QVERIFY(dlg->isVisible());
        dlg->close();
        // The deletion may come after close() has returned, so the test waits for it. A command
        // sent before that could still find the old dialog.
        KV_TRY_VERIFY(!dlg);
        w->RunCommand(QStringLiteral("N88"));
        QCOMPARE(created, 2);
    }

    void enterMovesToTheNextControl()
    {
        TFrmMain* w = openMain(QStringLiteral("0001"));
        // Made directly and handed to showChild(), so the test keeps pointers to the two fields
        // without going through the factory.
        auto* form = new TestWindow(QStringLiteral("FormEnter"), QStringLiteral("回车"));
        auto* l = new QVBoxLayout(form);
        auto* first = new QLineEdit(form);
        auto* second = new QLineEdit(form);
        l->addWidget(first);
        l->addWidget(second);
        w->showChild(form);
        // A widget gets the keyboard focus only in an active window, so the activation has to come
        // before setFocus().
        QVERIFY(QTest::qWaitForWindowActive(w, kvtest::kNoTimeLimitMs));
        first->setFocus();
        KV_TRY_VERIFY(first->hasFocus());
        // Watches the field's own signal, to tell an Enter that reached the field from one taken
        // away before it.
        QSignalSpy entered(first, &QLineEdit::returnPressed);
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(entered.count(), 1);       // the control had its Enter first
        KV_TRY_VERIFY(second->hasFocus());
    }

    void windowBarFollowsTheChildren()
    {
        for (const char* name : {"FormA", "FormB", "FormC"})
            registerTestWindow(QString::fromLatin1(name), QStringLiteral("窗口") + QString::fromLatin1(name));
        TFrmMain* w = openMain(QStringLiteral("0001"));
        TWindowBar* bar = w->WindowBar();
        // The map opens with the main window and has a button from the start, so three more
        // windows make four buttons.
        QCOMPARE(bar->Buttons().size(), 1);
        QCOMPARE(bar->Buttons().first()->text(), QStringLiteral("系统功能导航图"));
        for (const char* name : {"FormA", "FormB", "FormC"})
            w->OpenFormByName(QString::fromLatin1(name));
        QCOMPARE(bar->Buttons().size(), 4);
        // Written in small letters on purpose: a child is found by name without regard to case,
        // and the same holds for FORMA further down.
        QWidget* a = w->findChild(QStringLiteral("forma"));
        QWidget* b = w->findChild(QStringLiteral("FormB"));
        // The window opened last is the active one, so its button is down.
        QVERIFY(bar->ItemOf(w->findChild(QStringLiteral("FormC")))->isChecked());

        // Activating a child puts its button down; putting a button down shows its child.
        w->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
        QVERIFY(bar->ItemOf(a)->isChecked());
        bar->ItemOf(b)->click();
        // A button leads to its own child and not merely to the next one in the list, as b was
        // neither active nor opened last.
        QCOMPARE(w->MdiArea()->activeSubWindow()->widget(), b);

        // Closing the middle one removes exactly its button.
        QPointer<QWidget> gone = b;
        // closeChild() says whether the window agreed to close. The object may go a little later,
        // and the bar is read after that.
        QVERIFY(w->closeChild(b));
        KV_TRY_VERIFY(!gone);
        QStringList captions;
        for (QToolButton* t : bar->Buttons())
            captions << t->text();
        QCOMPARE(captions, (QStringList{QStringLiteral("系统功能导航图"), QStringLiteral("窗口FormA"),
                                        QStringLiteral("窗口FormC")}));

        // Opening by name again replaces the open window of that name.
        QPointer<QWidget> oldA = a;
        // The count of three buttons below shows that the old button went with the old window: the
        // map, FormC and the new FormA.
        w->OpenFormByName(QStringLiteral("FORMA"));
        KV_TRY_VERIFY(!oldA);
        QCOMPARE(openChildren(w).count(QStringLiteral("FormA")), 1);
        QCOMPARE(bar->Buttons().size(), 3);
    }

    void statusBarAndStartOfDay()
    {
        // Both start-of-day functions are replaced by ones that leave a word in this table, so the
        // test can see that opening the main window called them.
        db->exec(QStringLiteral("CREATE TABLE started (what text)"));
        db->exec(QStringLiteral("CREATE OR REPLACE FUNCTION update_data() RETURNS void LANGUAGE sql AS "
                                "$$ INSERT INTO started VALUES ('update') $$"));
        // The answer is a row with success 1 and an empty text, which the sign-in takes as done
        // and does not report.
        db->exec(QStringLiteral("CREATE OR REPLACE FUNCTION lengcangjiesuanroot() RETURNS TABLE (issuccess integer, returnstring varchar) "
                                "LANGUAGE sql AS $$ INSERT INTO started VALUES ('fees') RETURNING 1, ''::varchar $$"));
        TFrmMain* w = openMain(QStringLiteral("0002"));
        // Sorted by name, so this does not tell which ran first. It does tell that each ran once:
        // a second settlement would give fees,fees,update.
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(what, ',' ORDER BY what) FROM started")).toString(),
                 QStringLiteral("fees,update"));
        QCOMPARE(w->Panel(3)->text(), QStringLiteral("仓管员"));
        // The periods arrive as six digits and are shown as year and month, so 201306 becomes
        // 2013年06月.
        QCOMPARE(w->Panel(7)->text(), QStringLiteral("会计期间：2013年06月"));
        QCOMPARE(w->Panel(9)->text(), QStringLiteral("进销存期间：2013年07月"));
        QCOMPARE(w->Panel(11)->text(), QStringLiteral("业务日期：2013年07月05日"));
        // A stock run rewrites panel 9 and leaves the finance period alone.
        w->ShowStockPeriod(QStringLiteral("201308"));
        QCOMPARE(w->Panel(9)->text(), QStringLiteral("进销存期间：2013年08月"));
        QCOMPARE(w->Panel(7)->text(), QStringLiteral("会计期间：2013年06月"));

        db->exec(QStringLiteral("DROP TABLE started CASCADE"));
        db->exec(QStringLiteral("CREATE OR REPLACE FUNCTION update_data() RETURNS void LANGUAGE plpgsql AS $$ BEGIN END $$"));
    }

    // A start-of-day call that fails (the settlement refused or meeting a data error, the
    // preparation failing) is told, and the sign-in finishes all the same: the status bar is
    // filled, the map opens, and the administrator still learns of the login's settings.
    void aFailingStartOfDayStillFinishesTheSignIn_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("raise");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("told");
        // The error carries the code KV001 and its sentence reaches the box. The next row raises a
        // plain English error, and the user gets a general Chinese sentence in its place.
        QTest::newRow("settlement refused, administrator")
            << "lengcangjiesuanroot" << "RAISE EXCEPTION '冷藏计费没有完成：单据RK001的数值超出了计费能处理的范围' USING ERRCODE = 'KV001'"
            << "0001" << "冷藏计费没有完成：单据RK001的数值超出了计费能处理的范围";
        QTest::newRow("settlement fails in the server's English")
            << "lengcangjiesuanroot" << "RAISE EXCEPTION 'fee settlement failed'" << "0002" << "冷藏计费没有完成，请稍后再试。";
        // given up for a row another session holds: answered as not done, with the reason
        QTest::newRow("settlement gives up on a held row")
            << "lengcangjiesuanroot"
            << "issuccess := 0; returnstring := '冷藏计费没有完成：入库单(零仓)QG1正被操作员张三（0002，会话1）使用，请等其结束后再试'; RETURN NEXT"
            << "0002" << "冷藏计费没有完成：入库单(零仓)QG1正被操作员张三（0002，会话1）使用，请等其结束后再试";
        // returnstring is never set and so is null. The row says not done without a reason, and
        // the general sentence fills the gap.
        QTest::newRow("settlement gives up without a reason")
            << "lengcangjiesuanroot" << "issuccess := 0; RETURN NEXT" << "0002" << "冷藏计费没有完成，请稍后再试。";
        QTest::newRow("preparation fails, administrator")
            << "update_data" << "RAISE EXCEPTION '启动数据准备失败'" << "0001" << "启动数据准备失败";
    }
    void aFailingStartOfDayStillFinishesTheSignIn()
    {
        QFETCH(QString, function);
        QFETCH(QString, raise);
        QFETCH(QString, user);
        QFETCH(QString, told);
        // the settlement answers a row (issuccess, returnstring), the preparation nothing
        const bool settlement = function == QLatin1String("lengcangjiesuanroot");
        // CREATE OR REPLACE cannot change what a function returns, so the failing version must be
        // declared with the same return type as the one it replaces.
        const QString returns = settlement ? QStringLiteral("TABLE (issuccess integer, returnstring varchar)") : QStringLiteral("void");
        // The body that is put back afterwards: the settlement answers 1 with an empty text, and
        // the preparation does nothing at all.
        const QString done = settlement ? QStringLiteral("issuccess := 1; returnstring := ''; RETURN NEXT;") : QString();
        db->exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS %2 LANGUAGE plpgsql AS $$ BEGIN %3; END $$").arg(function, returns, raise));
        // Gives the workstation login a setting that does not belong to it. This is done in every
        // row, so the rows for 0002 also show that such a user is not told about it.
        TestDatabase::execAsServerAdmin(QStringLiteral("ALTER ROLE kv_workstation IN DATABASE %1 SET work_mem = '64kB'").arg(db->name()));
        // The guard restores the function and the role even when a check fails. A function left
        // failing would put a box into each main window opened by later tests.
        const auto restore = qScopeGuard([this, function, returns, done] {
            db->exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS %2 LANGUAGE plpgsql AS $$ BEGIN %3 END $$").arg(function, returns, done));
            TestDatabase::execAsServerAdmin(QStringLiteral("ALTER ROLE kv_workstation IN DATABASE %1 RESET ALL").arg(db->name()));
        });
        MessageRecorder boxes;
        TFrmMain* w = openMain(user);
        // The count is tested first, because first() on an empty list is not allowed. All recorded
        // boxes are printed if the check fails.
        QVERIFY2(boxes.count() >= 1 && boxes.texts().first().contains(told), qPrintable(boxes.texts().join(u'|')));
        for (const QString& text : boxes.texts())
            QVERIFY2(!text.contains(QStringLiteral("ERROR")) && !text.contains(QStringLiteral("failed")), qPrintable(text));
        const bool admin = user == QLatin1String("0001");
        // The administrator gets the failure and then the notice on the login's settings, the
        // other user the failure alone.
        QCOMPARE(boxes.count(), admin ? 2 : 1);
        if (admin)
            QVERIFY2(boxes.last().contains(QStringLiteral("工作站登录“kv_workstation”带有不是本系统设置的会话设置：work_mem=64kB")),
                     qPrintable(boxes.last()));
        QCOMPARE(w->Panel(3)->text(), admin ? QStringLiteral("系统管理员") : QStringLiteral("仓管员"));
        QCOMPARE(w->Panel(7)->text(), QStringLiteral("会计期间：2013年06月"));
        QCOMPARE(w->Panel(9)->text(), QStringLiteral("进销存期间：2013年07月"));
        QCOMPARE(w->Panel(11)->text(), QStringLiteral("业务日期：2013年07月05日"));
        QVERIFY(map());
        // The item that opens the map is disabled while the map is open, so this also says that
        // the sign-in went on to the end.
        QVERIFY(!w->MenuItem(QStringLiteral("N110"))->isEnabled());
    }

    void navigationMap()
    {
        registerTestWindow(QStringLiteral("FormCLIENTYYYYMMDD"), QStringLiteral("应收帐款汇总表"));
        TFrmMain* w = openMain(QStringLiteral("0001"));
        TFrmJieMian* m = map();
        QVERIFY(m);
        QCOMPARE(w->MdiArea()->activeSubWindow()->widget(), m);
        QVERIFY(!w->MenuItem(QStringLiteral("N110"))->isEnabled());
        // It opens on the cold-storage area with the cold-storage report links.
        QCOMPARE(m->findChild<QStackedWidget*>(QStringLiteral("PageControl1"))->currentWidget()->objectName(),
                 QStringLiteral("ckxt"));
        QCOMPARE(m->findChild<QStackedWidget*>(QStringLiteral("PageControl2"))->currentWidget()->objectName(),
                 QStringLiteral("TabSheet3"));
        QVERIFY(m->findChild<QToolButton*>(QStringLiteral("CKBtn"))->isChecked());
        // Both values fit half of what goes beyond 600: (1000 - 600) / 2 = 200, and at 600 nothing
        // is left over.
        QCOMPARE(TFrmJieMian::CentredLeft(1000), 200);
        QCOMPARE(TFrmJieMian::CentredLeft(600), 0);

        // The master-data area has no report panel.
        m->findChild<QToolButton*>(QStringLiteral("JCZLBtn"))->click();
        // The panel's own hidden state is tested, and the next area must bring it back, so hiding
        // it is not final.
        QVERIFY(m->findChild<QWidget*>(QStringLiteral("PanelRight"))->isHidden());
        m->findChild<QToolButton*>(QStringLiteral("qmclBtn"))->click();
        QVERIFY(!m->findChild<QWidget*>(QStringLiteral("PanelRight"))->isHidden());

        // 多栏账 on the finance report page opens the receivables summary.
        QLabel* link = nullptr;
        // The link is found by its text. The menu item of the same text, N186, does nothing, while
        // this link opens a window.
        for (QLabel* l : m->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("多栏账"))
                link = l;
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(openChildren(w).contains(QStringLiteral("FormCLIENTYYYYMMDD")));

        // Coming back to the map, even when it is shown again, keeps the area the user chose.
        w->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(m->parentWidget()));
        // Hiding and showing sends the map a new show event. If the opening area were set on each
        // showing, the map would fall back to ckxt here instead of staying on QMCL.
        m->hide();
        m->show();
        QCOMPARE(w->MdiArea()->activeSubWindow()->widget(), m);
        QCOMPARE(m->findChild<QStackedWidget*>(QStringLiteral("PageControl1"))->currentWidget()->objectName(),
                 QStringLiteral("QMCL"));

        // The notices of the system page and the hot area that does nothing.
        MessageRecorder boxes;
        m->findChild<QToolButton*>(QStringLiteral("SpeedButton49"))->click();
        m->findChild<QToolButton*>(QStringLiteral("SpeedButton59"))->click();
        // Two clicks and one text: the second button must neither add a box nor open anything that
        // speaks up.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("现金银行帐初始化在现金银行资料的\"帐号期初余额\"项目输入；")});

        // Closing the map enables 显示导航图, which opens it once more.
        QPointer<TFrmJieMian> gone = m;
        QVERIFY(w->closeChild(m));
        KV_TRY_VERIFY(!gone);
        // Checked after the old map is gone. The new map found below is therefore a new object and
        // not the closed one.
        QVERIFY(w->MenuItem(QStringLiteral("N110"))->isEnabled());
        w->MenuItem(QStringLiteral("N110"))->trigger();
        QVERIFY(map());
        QVERIFY(!w->MenuItem(QStringLiteral("N110"))->isEnabled());
    }

    void closingQuestions()
    {
        registerTestWindow(QStringLiteral("FormXSCKBILL"), QStringLiteral("销售出库单"));
        const QString exitQuestion = QStringLiteral("确定要退出系统吗？");
        {
            TFrmMain* w = openMain(QStringLiteral("0001"));
            MessageRecorder boxes;
            // Answers are lined up before close(), and the boxes take them in the order in which
            // they come up. Their number and order must match the questions exactly.
            boxes.answer(QMessageBox::No);
            // close() gives false when the window refuses to close, so the main window is still
            // there and usable.
            QVERIFY(!w->close());
            QCOMPARE(boxes.texts(), QStringList{exitQuestion});
            QVERIFY(w->isVisible());
        }
        {
            // The recalculation is offered first when the account set asks for it.
            db->exec(QStringLiteral("UPDATE accinfo SET jisuanaprice = true"));
            TFrmMain* w = openMain(QStringLiteral("0001"));
            MessageRecorder boxes;
            // The first No declines the recalculation and the second the exit. Declining the first
            // does not end the matter: the exit question still comes.
            boxes.answer(QMessageBox::No);
            boxes.answer(QMessageBox::No);
            QVERIFY(!w->close());
            QCOMPARE(boxes.count(), 2);
            QVERIFY(boxes.texts().first().startsWith(QStringLiteral("重算本期成本可能要花上几分钟")));
            QCOMPARE(boxes.texts().last(), exitQuestion);
            // init() does not run between these blocks. With the flag left on, the next block
            // would get one question more and its answers would go to the wrong boxes.
            db->exec(QStringLiteral("UPDATE accinfo SET jisuanaprice = false"));
        }
        {
            // A bill with unsaved edits asks; Cancel keeps the program open with the bill.
            TFrmMain* w = openMain(QStringLiteral("0001"));
            w->OpenFormByName(QStringLiteral("FormXSCKBILL"));
            auto* bill = w->findChild<TestWindow*>(QStringLiteral("FormXSCKBILL"));
            bill->unsaved = true;
            MessageRecorder boxes;
            boxes.answer(QMessageBox::Yes);
            // The first answer agrees to leave and the second cancels at the question about
            // saving, which stops the closing as a whole.
            boxes.answer(QMessageBox::Cancel);
            QVERIFY(!w->close());
            QCOMPARE(boxes.texts(), (QStringList{exitQuestion, QStringLiteral("当前数据资料已被修改，是否需要保存？")}));
            QVERIFY(w->findChild(QStringLiteral("FormXSCKBILL")));
            // A failed save keeps it too; a successful one lets the program end.
            bill->saveWorks = false;
            // Both questions are asked again, as the earlier answers are not remembered: yes to
            // leaving and yes to saving.
            boxes.answer(QMessageBox::Yes);
            boxes.answer(QMessageBox::Yes);
            QVERIFY(!w->close());
            // The count is 1 and not 2, so the Cancel before did not try to save.
            QCOMPARE(bill->saved, 1);
            bill->saveWorks = true;
            boxes.answer(QMessageBox::Yes);
            boxes.answer(QMessageBox::Yes);
            QVERIFY(w->close());
            QCOMPARE(bill->saved, 2);
            // The member gives up the pointer without deleting it. Otherwise cleanup() would
            // delete the main window a second time.
            main.release();  // freed by its close
        }
    }
};

// QTEST_MAIN would create a plain QApplication, while this test runs on a KelvoraApplication. It
// is declared before the test object and so outlives it and the widgets it holds.
int main(int argc, char** argv)
{
    KelvoraApplication app(argc, argv);
    TestMainWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mainwindow.moc"
