// The administrator's tools: starting the stock account set, the account-set options, the
// upgrade script, backup and restore through the server's tools, the system data rebuild, and
// the server's refusals of these powers to workstations.
#include "app/ProgramWindows.h"
#include "billengine/TFormBillROOT.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/ServerAction.h"
#include "data/SilentAbort.h"
#include "foundation/DatabaseArchive.h"
#include "foundation/OwnerSignIn.h"
#include "foundation/TFORMCGWSET.h"
#include "foundation/TFORMSTART.h"
#include "foundation/TFormUpgradeDB.h"
#include "foundation/WindowFactory.h"
#include "platform/AppInfo.h"
#include "server/ServerFixture.h"
#include "support/CuttingRelay.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/WhenModal.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kvtest;

namespace {
// The owner's password prompt of the next command, answered (trust on the test cluster: any
// password opens the owner's connection).
void answerOwnerPassword()
{
    whenModal<TDlgOwnerPassword>([](TDlgOwnerPassword& d) {
        d.EditPassword->setText(QStringLiteral("secret"));
        d.accept();
    });
}

void answerFileDialog(const QString& file)
{
    // Typed into the name box as a user would: selectFile() leaves the box alone once it has the
    // focus, and the dialog then accepts nothing.
    whenModal<QFileDialog>([file](QFileDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
        static_cast<QDialog&>(d).accept();
    });
}

template<class W>
W* runDialog(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<W*>(w);
    return nullptr;
}
} // namespace

class TestAdmin : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<TFrmMain> main;
    QTemporaryDir dir;

    TFrmMain* openMain()
    {
        TSystemInfo login;
        login.UserID = QStringLiteral("0001");
        login.UserName = QStringLiteral("系统管理员");
        login.SysDate = QDate(2024, 3, 5);
        login.StockPeriod = period(*db);
        login.FinancePeriod = QStringLiteral("202403");
        return showMainWindow(main, *dm, *db, login);
    }
    int count(const QString& sql) { return db->scalar(sql).toInt(); }

private slots:
    void initTestCase()
    {
        RegisterProgramWindows();
        QVERIFY(dir.isValid());
    }
    void init()
    {
        db = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDmData>();
    }
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FORMSTART") || w->objectName() == QLatin1String("FORMCGWSET"))
                delete w;
        main.reset();
        dm.reset();
        db.reset();
    }

    // Opening-stock bills that are not posted keep the account set from starting; once they
    // are posted it starts, shows its period and the bill commands work.
    void startStockAccountSet()
    {
        seedColdStore(*db);
        db->exec(QStringLiteral("UPDATE accinfo SET status = 0"));
        head(*db, QStringLiteral("storecshm"), QStringLiteral("CS1"), {{QStringLiteral("billdate"), QStringLiteral("1999-12-12")}});
        line(*db, QStringLiteral("storecshd"), QStringLiteral("CS1"), QStringLiteral("CS1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 10}, {QStringLiteral("quantity"), 200}, {QStringLiteral("unitprice"), 4},
              {QStringLiteral("pricetype"), 1}});
        TFrmMain* w = openMain();
        MessageRecorder boxes;
        runGuarded([&] { w->RunCommand(QStringLiteral("N52")); });
        QCOMPARE(boxes.last(), QStringLiteral("帐套未启用，只能输入仓库库存初始化单据"));
        runGuarded([&] { w->RunCommand(QStringLiteral("N93")); });
        auto* start = runDialog<TFORMSTART>(QStringLiteral("FORMSTART"));
        QVERIFY(start);
        QCOMPARE(start->StartPeriod(), QStringLiteral("202403"));
        start->SpinYear->setValue(2024);
        start->SpinMonth->setValue(1);
        QCOMPARE(start->StartPeriod(), QStringLiteral("202401"));
        boxes.clear();
        start->findChild<QPushButton*>(QStringLiteral("ButtonStart"))->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("库存初始化单据有未记帐的，不能启用帐套")});
        QCOMPARE(count(QStringLiteral("SELECT status FROM accinfo")), 0);
        QVERIFY(start->isVisible());

        QCOMPARE(post(QStringLiteral("storecshm"), QStringLiteral("CS1")).code, 2);
        boxes.clear();
        start->findChild<QPushButton*>(QStringLiteral("ButtonStart"))->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("启用帐套成功，将退出！")});
        QVERIFY(!runDialog<TFORMSTART>(QStringLiteral("FORMSTART")));
        QCOMPARE(count(QStringLiteral("SELECT status FROM accinfo")), 1);
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202401"));
        QCOMPARE(w->Panel(TFrmMain::StockPeriodPanel)->text(), QStringLiteral("进销存期间：2024年01月"));
        // the stock the opening bill brought is there, and bills are open for business
        boxes.clear();
        runGuarded([&] { w->RunCommand(QStringLiteral("N52")); });
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(w->findChild(QStringLiteral("FormCGRKBILL")));
        runGuarded([&] { w->RunCommand(QStringLiteral("N93")); });
        QCOMPARE(boxes.last(), QStringLiteral("帐套已经启用"));
    }

    // The options window: the bill-number layout and the decimals reach the next bill; the
    // examples follow the layout; the warnings are stored as 0/1.
    void accountSetOptions()
    {
        db->exec(QStringLiteral("UPDATE accinfo SET status = 1, danweiname = '岚舟冷库', "
                                "addressphone = '上海市浦东新区冷链路88号  021-58881234', "
                                "bank = '中国工商银行上海浦东支行  1001234567890123456'"));
        TFrmMain* w = openMain();
        MessageRecorder boxes;
        runGuarded([&] { w->RunCommand(QStringLiteral("N94")); });
        auto* opt = runDialog<TFORMCGWSET>(QStringLiteral("FORMCGWSET"));
        QVERIFY(opt);
        QCOMPARE(opt->EditDANWEINAME->text(), QStringLiteral("岚舟冷库"));
        // over the program's window, its address and bank shown whole
        QVERIFY((opt->frameGeometry().center() - w->frameGeometry().center()).manhattanLength() < 40);
        for (QLineEdit* e : {opt->EditADDRESSPHONE, opt->EditBANK})
            QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) < e->contentsRect().width(), qPrintable(e->text()));
        QVERIFY(opt->RadioYearMonth->isChecked());
        const int xk = opt->GridBillName->findItems(QStringLiteral("XK"), Qt::MatchExactly).value(0)->row();
        QCOMPARE(opt->GridBillName->item(xk, 5)->text(), QStringLiteral("XK-2013-07-0001"));
        opt->RadioYearMonthDay->setChecked(true);
        QCOMPARE(opt->GridBillName->item(xk, 5)->text(), QStringLiteral("XK-2013-07-01-0001"));
        QVERIFY(!opt->SpinYYYYMMFSDATE->isEnabled());
        opt->RadioClosingDay->setChecked(true);
        QVERIFY(opt->SpinYYYYMMFSDATE->isEnabled());
        opt->SpinYYYYMMFSDATE->setValue(25);
        opt->SpinQUANTITY_XS->setValue(2);
        opt->SpinUNITQTY_XS->setValue(1);
        opt->CheckXSPriceXZ->setChecked(true);
        opt->EditADDRESSPHONE->setText(QStringLiteral("冷库路1号"));
        opt->findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("重新启动软件后帐套参数生效")});
        QVERIFY(!runDialog<TFORMCGWSET>(QStringLiteral("FORMCGWSET")));

        QCOMPARE(db->scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'BILLNOFLAG'")).toString(), QStringLiteral("0"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'XSPriceXZ'")).toString(), QStringLiteral("1"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT yyyymmfs || '/' || yyyymmfsdate || '/' || addressphone FROM accinfo")).toString(),
                 QStringLiteral("0/25/冷库路1号"));
        // the next bill: its number carries the day, its weights two places (a month the owner
        // numbers, long before the set's own)
        db->exec(QStringLiteral("SELECT kv_billno_counters('RK', '2024-03-01', '2024-03-01')"));
        const ProcResult no = callProc(QStringLiteral("GET_BILL_NO"), {QStringLiteral("STORECGRKM"), QStringLiteral("2024-03-05"), QStringLiteral("RK")});
        QVERIFY2(no.ok, qPrintable(no.error));
        QCOMPARE(no.text(QStringLiteral("bill_no_selfd")), QStringLiteral("RK-2024-03-05-0001"));
        runGuarded([&] { w->RunCommand(QStringLiteral("N52")); });
        auto* bill = qobject_cast<TFormBillROOT*>(w->findChild(QStringLiteral("FormCGRKBILL")));
        QVERIFY(bill);
        QVERIFY(bill->qryDetail->isOpen());
        QCOMPARE(bill->qryDetail->fieldByName(QStringLiteral("QUANTITY")).decimals(), 2);
        QCOMPARE(bill->qryDetail->fieldByName(QStringLiteral("UNITQTY")).decimals(), 1);
    }

    // 确定 of the options whose outcome could not be told (the server held its COMMIT, then
    // committed it), clicked again: the user reads that it was done, and the options are not
    // written a second time (the settings row keeps the version the first save wrote).
    void optionsFoundDoneAreNotWrittenAgain()
    {
        CuttingRelay relay;
        TFrmMain* w = openMain();
        QSqlDatabase shared = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        shared.close();
        shared.setHostName(relay.hostName());
        QVERIFY(shared.open());
        db->signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0001"));
        runGuarded([&] { w->RunCommand(QStringLiteral("N94")); });
        QPointer<TFORMCGWSET> opt = runDialog<TFORMCGWSET>(QStringLiteral("FORMCGWSET"));
        QVERIFY(opt);
        opt->EditADDRESSPHONE->setText(QStringLiteral("冷库路2号"));
        MessageRecorder boxes;
        relay.cutAtNextCommit(CuttingRelay::CommitUnnoticed);
        opt->findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
        QVERIFY(relay.hasCut());
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(QStringLiteral("暂时无法确定保存帐套参数是否已经完成")), qPrintable(boxes.texts().first()));
        QVERIFY(opt && opt->isVisible());

        relay.releaseUnnoticed(CuttingRelay::Committed);
        const auto version = [this] { return db->scalar(QStringLiteral("SELECT xmin::text FROM accinfo WHERE guid = '0001'")).toString(); };
        const QString written = version();
        boxes.clear();
        opt->findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
        QCOMPARE(boxes.texts(),
                 (QStringList{QStringLiteral("上次执行保存帐套参数时与数据库服务器的连接中断，现已向服务器确认：保存帐套参数当时已经完成，没有重复执行。"),
                              QStringLiteral("重新启动软件后帐套参数生效")}));
        QVERIFY(!HasUnsettledServerAction());
        QCOMPARE(version(), written);
        QCOMPARE(db->scalar(QStringLiteral("SELECT addressphone FROM accinfo")).toString(), QStringLiteral("冷库路2号"));
        KV_TRY_VERIFY(!runDialog<TFORMCGWSET>(QStringLiteral("FORMCGWSET")));
    }

    // With 帐套选项设置 (a stay-on-top window) open, the questions that the menu's backup and
    // restore ask open in front of it, not behind.
    void menuQuestionsOpenInFrontOfRunDialogs_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("question");
        QTest::newRow("backup") << "N37" << "在备份数据库之前请关闭所有的子窗！是否继续？";
        QTest::newRow("restore") << "N70" << "在恢复数据库之前请关闭所有的子窗！是否继续？";
    }
    void menuQuestionsOpenInFrontOfRunDialogs()
    {
        QFETCH(QString, item);
        QFETCH(QString, question);
        TFrmMain* w = openMain();
        runGuarded([&] { w->RunCommand(QStringLiteral("N94")); });
        auto* opt = runDialog<TFORMCGWSET>(QStringLiteral("FORMCGWSET"));
        QVERIFY(opt && opt->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        w->activateWindow();
        QString asked;
        bool inFront = false;
        whenModal<QMessageBox>([&](QMessageBox& box) {
            asked = box.text();
            inFront = box.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
            box.button(QMessageBox::Cancel)->click();
        });
        runGuarded([&] { w->RunCommand(item); });
        QCOMPARE(asked, question);
        QVERIFY(inFront);
        // the run dialog stays open: the question was refused
        QVERIFY(runDialog<TFORMCGWSET>(QStringLiteral("FORMCGWSET")));
    }

    // Each batch runs once: a second run changes nothing, a failing batch leaves no trace and
    // the ones before it stay; text after the last end flag is not run.
    void upgradeTwice()
    {
        db->exec(QStringLiteral("UPDATE accinfo SET version = NULL"));
        const QString script = dir.filePath(QStringLiteral("UpgradeDB.sql"));
        auto write = [&](const QString& text) {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.toUtf8());
        };
        const QString two = QStringLiteral("CREATE TABLE kv_up_test (n integer);\nINSERT INTO kv_up_test VALUES (1);\n----------ENDFLAG\n"
                                           "INSERT INTO kv_up_test VALUES (2);\n----------ENDFLAG\n");
        const QString notRun = QStringLiteral("INSERT INTO kv_up_test VALUES (99);\n");
        write(two + notRun);
        QCOMPARE(TFormUpgradeDB::Batches(two + notRun).size(), 2);
        auto run = [&] {
            auto* form = new TFormUpgradeDB({.services = dm->services()}, script);
            QCOMPARE(form->LabelAccountSetVersion->text(), QStringLiteral("数据库帐套版本Ver: 1.8"));
            answerOwnerPassword();
            form->findChild<QPushButton*>(QStringLiteral("ButtonUpgrade"))->click();
            delete form;
        };
        MessageRecorder boxes;
        run();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("帐套升级完毕")});
        QCOMPARE(boxes.boxes().last().caption, QStringLiteral("Look"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(n::text, ',' ORDER BY n) FROM kv_up_test")).toString(), QStringLiteral("1,2"));
        run();
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(n::text, ',' ORDER BY n) FROM kv_up_test")).toString(), QStringLiteral("1,2"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM kv_upgradelog")), 2);

        write(two + QStringLiteral("INSERT INTO kv_up_test VALUES (3);\nINSERT INTO no_such_table VALUES (1);\n----------ENDFLAG\n"));
        boxes.clear();
        run();
        QCOMPARE(boxes.boxes().last().icon, QMessageBox::Critical);
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(n::text, ',' ORDER BY n) FROM kv_up_test")).toString(), QStringLiteral("1,2"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM kv_upgradelog")), 2);

        // an account set of the program's version is not upgraded
        db->exec(QStringLiteral("UPDATE accinfo SET version = '1.9'"));
        boxes.clear();
        auto* form = new TFormUpgradeDB({.services = dm->services()}, script);
        form->findChild<QPushButton*>(QStringLiteral("ButtonUpgrade"))->click();
        delete form;
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("此帐套是最新的，不能升级")});
    }

    // Backup, a bill posted, restore: the bill is gone and the program ends. A damaged file is
    // refused with a message and the account set stays as it is.
    void backupAndRestore()
    {
        seedColdStore(*db);
        TFrmMain* w = openMain();
        const QString archive = dir.filePath(QStringLiteral("set.zt"));
        MessageRecorder boxes;
        answerFileDialog(archive);
        answerOwnerPassword();
        runGuarded([&] { w->RunCommand(QStringLiteral("N37")); });
        QCOMPARE(boxes.texts().join(QLatin1Char('|')), QStringLiteral("在备份数据库之前请关闭所有的子窗！是否继续？|备份完成。"));
        QVERIFY(QFileInfo(archive).size() > 0);

        coldIn(*db, QStringLiteral("QG1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("QG1")).code, 2);

        // a damaged archive: refused, nothing changes, the program goes on
        const QString damaged = dir.filePath(QStringLiteral("damaged.zt"));
        {
            QFile f(archive), g(damaged);
            QVERIFY(f.open(QIODevice::ReadOnly) && g.open(QIODevice::WriteOnly));
            g.write(f.read(f.size() / 3));
        }
        boxes.clear();
        // the dialog opens among the user's documents, not in the program folder
        QString startedIn;
        whenModal<QFileDialog>([&](QFileDialog& d) {
            startedIn = d.directory().absolutePath();
            d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(damaged);
            static_cast<QDialog&>(d).accept();
        });
        // the restore says what it replaces before the owner is asked for; No keeps everything
        runGuarded([&] { w->RunCommand(QStringLiteral("N70")); });
        QVERIFY2(startedIn != QDir(AppInfo::programDir()).absolutePath() && startedIn != QDir::currentPath(), qPrintable(startedIn));
        QCOMPARE(boxes.texts().size(), 2);
        QVERIFY2(boxes.last().contains(QStringLiteral("替换帐套“%1”中现有的全部数据").arg(db->name()))
                     && boxes.last().contains(QDir::toNativeSeparators(damaged)),
                 qPrintable(boxes.last()));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM storeqgdm WHERE flagpost = 1")), 1);
        boxes.clear();
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::Yes);
        answerFileDialog(damaged);
        answerOwnerPassword();
        runGuarded([&] { w->RunCommand(QStringLiteral("N70")); });
        QVERIFY2(boxes.last().startsWith(QStringLiteral("恢复失败")), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QVERIFY(w->isVisible());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM storeqgdm WHERE flagpost = 1")), 1);

        // another workstation on the account set stops the restore before anything
        {
            QProcess other;
            other.start(DatabaseArchive::toolPath(QStringLiteral("psql"), QSqlDatabase::database()),
                        {QStringLiteral("--host"), TestDatabase::socketDir(), QStringLiteral("--username"), TestDatabase::workstationUser(),
                         QStringLiteral("--dbname"), db->name()});
            QVERIFY(other.waitForStarted(-1));
            KV_TRY_COMPARE(DatabaseArchive::otherSessions(QSqlDatabase::database()), 1);
            boxes.clear();
            runGuarded([&] { w->RunCommand(QStringLiteral("N70")); });
            QCOMPARE(boxes.last(), QStringLiteral("数据库正在使用中，造成数据恢复失败。可能是由于其他用户没有退出，请确认推出然后重试！"));
            other.closeWriteChannel();  // psql ends at the end of its input
            QVERIFY(other.waitForFinished(-1));
            KV_TRY_COMPARE(DatabaseArchive::otherSessions(QSqlDatabase::database()), 0);
        }

        // a bill window and a run dialog open: both go before the file is chosen, and the
        // program ends after the restore without asking, so no window is left on the old data
        QPointer<QWidget> bill = openFromMenu(main, *dm, *db, QStringLiteral("N170"), QStringLiteral("FormQGDBILL"));
        QVERIFY(bill);
        runGuarded([&] { w->RunCommand(QStringLiteral("N22")); });
        QPointer<QWidget> run = runDialog<QWidget>(QStringLiteral("FrmLengCangJiFei"));
        QVERIFY(run);
        boxes.clear();
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::Yes);     // 替换现有的全部数据
        boxes.answer(QMessageBox::Ok);      // 恢复完成。并退出！
        QStringList openAtFileDialog{QStringLiteral("none asked")};
        whenModal<QFileDialog>([&](QFileDialog& d) {
            openAtFileDialog.clear();
            for (QMdiSubWindow* sub : w->MdiArea()->subWindowList())
                openAtFileDialog << sub->widget()->objectName();
            if (run && run->isVisible())
                openAtFileDialog << run->objectName();
            d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(archive);
            static_cast<QDialog&>(d).accept();
        });
        answerOwnerPassword();
        QPointer<TFrmMain> alive = w;
        runGuarded([&] { w->RunCommand(QStringLiteral("N70")); });
        QCOMPARE(openAtFileDialog, QStringList{QStringLiteral("FrmJieMian")});
        QCOMPARE(boxes.texts().size(), 3);
        QCOMPARE(boxes.texts().constFirst(), QStringLiteral("在恢复数据库之前请关闭所有的子窗！是否继续？"));
        QCOMPARE(boxes.last(), QStringLiteral("恢复完成。并退出！"));
        main.release();
        KV_TRY_VERIFY(!alive);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM storeqgdm")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM detailbillflow")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM goods")), 3);
        // the restored set keeps its roles: a workstation reads it, the owner owns it
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'dbo' AND tableowner <> 'kv_owner'")), 0);
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM client")) && q.next());
        QCOMPARE(q.value(0).toInt(), 3);
    }

    // The restore's last box ("恢复完成。并退出！") opens in front of the main window, belongs
    // to it and has the keyboard, also once the main window was activated under it (as a
    // window manager does when the wait window goes), so the program does not look frozen
    // behind it; after it the program ends.
    void restoreEndsWithItsBoxInFront()
    {
        seedColdStore(*db);
        TFrmMain* w = openMain();
        const QString archive = dir.filePath(QStringLiteral("front.zt"));
        {
            MessageRecorder boxes;
            answerFileDialog(archive);
            answerOwnerPassword();
            runGuarded([&] { w->RunCommand(QStringLiteral("N37")); });
            QCOMPARE(boxes.last(), QStringLiteral("备份完成。"));
        }
        // real boxes: the questions answered, the last one looked at as it shows
        QStringList asked;
        bool inFront = false;
        int looks = 0;
        QTimer boxes;
        boxes.setInterval(10);
        connect(&boxes, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (asked.isEmpty() || asked.last() != box->text())
                asked << box->text();
            if (box->text() == QStringLiteral("恢复完成。并退出！")) {
                // the window manager hands the focus to the main window as the wait window
                // goes: the box comes back in front, given a moment
                if (looks++ == 0) {
                    w->activateWindow();
                    return;
                }
                inFront = QApplication::activeWindow() == box && box->parentWidget() == w
                          && box->windowHandle()->transientParent() == w->windowHandle();
                if (!inFront && looks < 100)
                    return;
                box->button(QMessageBox::Ok)->click();
            } else if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                yes->click();
            } else {
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxes.start();
        answerFileDialog(archive);
        answerOwnerPassword();
        QPointer<TFrmMain> alive = w;
        runGuarded([&] { w->RunCommand(QStringLiteral("N70")); });
        boxes.stop();
        QCOMPARE(asked.value(asked.size() - 1), QStringLiteral("恢复完成。并退出！"));
        QVERIFY(inFront);
        main.release();
        KV_TRY_VERIFY(!alive);
    }

    // The rebuild wipes the business data only after the question and with the owner's
    // password; master data stays.
    void rebuild_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("wiped");
        QTest::newRow("answered no") << QMessageBox::No << false;
        QTest::newRow("answered yes") << QMessageBox::Yes << true;
    }
    void rebuild()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, wiped);
        seedColdStore(*db);
        db->exec(QStringLiteral("UPDATE client SET beginamount = 100"));
        coldIn(*db, QStringLiteral("QG1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("QG1")).code, 2);
        TFrmMain* w = openMain();
        MessageRecorder boxes;
        boxes.answer(answer);
        if (wiped)
            answerOwnerPassword();
        runGuarded([&] { w->RunCommand(QStringLiteral("N19")); });
        QCOMPARE(boxes.texts().first(), QStringLiteral("确定要删除系统中所有的单据和帐目吗？"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM storeqgdm")), wiped ? 0 : 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM detailbillflow")) == 0, wiped);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM client WHERE beginamount <> 0")) == 0, wiped);
        QCOMPARE(count(QStringLiteral("SELECT status FROM accinfo")), wiped ? 0 : 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM goods")), 3);
        if (wiped) {
            QCOMPARE(boxes.last(), QStringLiteral("系统数据重建完毕"));
            QCOMPARE(db->scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'")).toString(),
                     QStringLiteral("199912"));
        }
    }

    // Undoing the start of the books is for whoever holds its right, without a question, as
    // starting them is; a right withdrawn while the program runs is refused by the server in
    // the program's words, and the books stay started.
    void undoFinanceStart_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("withdrawn");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("status");
        QTest::newRow("operator") << "0002" << false << QStringList{QStringLiteral("反启用帐套成功")} << 0;
        QTest::newRow("administrator") << "0001" << false << QStringList{QStringLiteral("反启用帐套成功")} << 0;
        QTest::newRow("right withdrawn meanwhile") << "0002" << true
                                                   << QStringList{QStringLiteral("您无此操作权限，请对本用户进行授权")} << 1;
    }
    void undoFinanceStart()
    {
        QFETCH(QString, user);
        QFETCH(bool, withdrawn);
        QFETCH(QStringList, texts);
        QFETCH(int, status);
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员') ON CONFLICT DO NOTHING"));
        db->exec(QStringLiteral("UPDATE accinfo SET cw_status = 1, cw_startyyyymm = 202403"));
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202403' WHERE optionname = 'CW_YYYYMM'"));
        TSystemInfo login;
        login.UserID = user;
        login.SysDate = QDate(2024, 3, 5);
        login.StockPeriod = period(*db);
        login.FinancePeriod = QStringLiteral("202403");
        TFrmMain* w = showMainWindow(main, *dm, *db, login);
        db->signIn(QLatin1String(QSqlDatabase::defaultConnection), user);
        if (withdrawn)
            db->exec(QStringLiteral("INSERT INTO security (userid, function_id, canaccess) SELECT ?, function_id, 0 "
                                    "FROM functionm WHERE control_owner = 'FrmMain' AND control_name = 'N82'"),
                     {user});
        MessageRecorder boxes;
        QVERIFY(w->MenuItem(QStringLiteral("N82"))->isVisible() && w->MenuItem(QStringLiteral("N82"))->isEnabled());
        runGuarded([&] { w->MenuItem(QStringLiteral("N82"))->trigger(); });
        QCOMPARE(boxes.texts(), texts);
        QCOMPARE(count(QStringLiteral("SELECT cw_status FROM accinfo")), status);
    }

    // What only the administrator (or the owner) may do is refused by the server to any other
    // workstation session, whatever the client does.
    void serverRefusesWorkstations_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("refused");
        QTest::newRow("decimals, operator") << "0002" << "SELECT * FROM danjuxiaoshu_set('1', '2')" << true;
        QTest::newRow("decimals, administrator") << "0001" << "SELECT * FROM danjuxiaoshu_set('1', '2')" << false;
        QTest::newRow("decimals out of range") << "0001" << "SELECT * FROM danjuxiaoshu_set('11', '2')" << true;
        QTest::newRow("stock start, operator") << "0002" << "SELECT * FROM sm_data_start('202401')" << true;
        QTest::newRow("rebuild, administrator") << "0001" << "SELECT * FROM sys_data_rebuild()" << true;
        QTest::newRow("upgrade record, administrator") << "0001" << "INSERT INTO kv_upgradelog (digest) VALUES ('x')" << true;
    }
    void serverRefusesWorkstations()
    {
        QFETCH(QString, user);
        QFETCH(QString, call);
        QFETCH(bool, refused);
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        QSqlDatabase ws = db->open(QStringLiteral("ws"));
        db->signIn(QStringLiteral("ws"), user);
        QSqlQuery q(ws);
        QCOMPARE(!q.exec(call), refused);
        q.clear();
    }
};

QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
