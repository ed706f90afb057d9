// The code-table windows from the main window's menu, with the user's rights on their
// toolbars: a denied action is refused where it runs, whatever way it is reached.
#include "billengine/BillEngineWindows.h"
#include "billengine/TDlgFrmTxtInToDBSETCOL.h"
#include "foundation/WindowFactory.h"
#include "data/Dataset.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/TFormSingleTable.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"

#include <QAction>
#include <QMdiArea>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <memory>

// Signs users on to a real main window, triggers menu items by object name and looks at the MDI
// children that appear. The first test goes through the code-table windows as user 0001, and the
// last repeats one as 0002, whose denied right is written to the database before a main window is
// opened. The main window, the data module and the database are shared by the tests, which Qt runs
// in declaration order, so a test that needs a certain user has to open the main window for that
// user itself.
class TestMenu : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<TFrmMain> main;

    TFrmMain* openMain(const QString& user)
    {
        TSystemInfo login;
        login.UserID = user;
        login.SysDate = QDate::currentDate();
        return showMainWindow(main, *dm, *db, login);
    }

    // Compares object names without regard to case and stops at the first match. The result is
    // null when no child has the name, and also when the match is not a TFormSingleTable, so
    // callers check it before use.
    TFormSingleTable* child(const QString& name) const
    {
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return qobject_cast<TFormSingleTable*>(sub->widget());
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDmData>();
        // Empties the factory first, so that it holds just what the two calls below register.
        WindowFactory::clear();
        RegisterBillEngineWindows();
        RegisterMasterDataWindows();
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        // 0002 may not add departments
        db->exec(QStringLiteral("INSERT INTO functionm (function_id, program_name, control_owner, control_name, "
                                "control_type) VALUES ('D1', 'KELVORA', 'FormBUMEN', 'ToolButtonNEW', 'E')"));
        // The right is joined through function_id: D1 names ToolButtonNEW on FormBUMEN, and
        // canaccess 0 denies it to 0002. ToolButtonEDIT has no such row and stays visible in the
        // last test.
        db->exec(QStringLiteral("INSERT INTO security (userid, function_id, canaccess) VALUES ('0002', 'D1', 0)"));
    }
    void cleanupTestCase()
    {
        // The main window was opened on the data module and the database, so it goes first and the
        // database last.
        main.reset();
        dm.reset();
        db.reset();
    }

    void theMenuOpensEachWindow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("employee types") << "N39" << "FormEMPTYPE" << "员工类型";
        QTest::newRow("departments") << "N35" << "FormBUMEN" << "部门资料";
        QTest::newRow("units") << "N24" << "FormUNIT" << "计量单位";
        QTest::newRow("stores") << "N10" << "FormSTORE" << "仓库资料";
        QTest::newRow("shelves") << "N85" << "FormHUOJIA" << "货架资料(或库位资料)";
        QTest::newRow("cash and bank") << "N140" << "FormBANK" << "现金银行资料";
        QTest::newRow("pay types") << "N141" << "FormPAYTYPE" << "收付款方式";
        QTest::newRow("operators") << "N7" << "formUsers" << "用户资料";
        QTest::newRow("tariffs") << "N220" << "FormGoodsTypeDJ" << "货品类别与定价";
        QTest::newRow("fee items") << "N30" << "FormZaFeiDJ" << "杂费资料与定价";
        QTest::newRow("rights") << "N97" << "FormUSERSSecurity" << "用户授权";
        QTest::newRow("clients") << "N32" << "FormClient" << "客户资料(货主)";
        QTest::newRow("vendors") << "N50" << "FormVENDOR" << "供应商资料";
        QTest::newRow("employees") << "N34" << "FormEMPLOY" << "员工资料";
        QTest::newRow("goods") << "N23" << "FormGOODS" << "货品档案资料";
    }

    void theMenuOpensEachWindow()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        MessageRecorder boxes;
        // The rows share one main window as long as 0001 is signed on, so the windows of earlier
        // rows may still be open beside the new one. Otherwise a new main window is opened.
        TFrmMain* w = main && SysInfo.UserID == QLatin1String("0001") ? main.get() : openMain(QStringLiteral("0001"));
        w->MenuItem(item)->trigger();
        TFormSingleTable* form = child(window);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), caption);
        QVERIFY(form->dsSingle()->isOpen());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }

    // The hidden item of the system menu imports column settings.
    void theHiddenItemImportsColumnSettings()
    {
        TFrmMain* w = openMain(QStringLiteral("0001"));
        bool shown = false;
        // Set up before the trigger, because a modal dialog holds that call until it is closed.
        // The flag proves that the dialog really came up.
        whenModal<TDlgFrmTxtInToDBSETCOL>([&shown](TDlgFrmTxtInToDBSETCOL& d) {
            shown = true;
            QTest::mouseClick(d.ButtonClose, Qt::LeftButton);
        });
        w->MenuItem(QStringLiteral("N60"))->trigger();
        QVERIFY(shown);
    }

    void aDeniedActionIsRefusedWhereItRuns()
    {
        MessageRecorder boxes;
        TFrmMain* w = openMain(QStringLiteral("0002"));
        w->MenuItem(QStringLiteral("N35"))->trigger();
        TFormSingleTable* form = child(QStringLiteral("FormBUMEN"));
        QVERIFY(form);
        QVERIFY(!form->ToolButtonNEW->isVisible());
        QVERIFY(form->ToolButtonEDIT->isVisible());
        // the shortcut's action is refused too
        const int rows = form->dsSingle()->recordCount();
        // A disabled QAction ignores trigger(), so the action is enabled by force. What refuses it
        // then is the check inside the action, seen as one message, an unchanged state and the
        // same record count.
        form->ActionNew->setEnabled(true);
        form->ActionNew->trigger();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您无此操作权限，请对本用户进行授权")});
        QCOMPARE(form->dsSingle()->state(), Dataset::Browse);
        QCOMPARE(form->dsSingle()->recordCount(), rows);
    }
};

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
