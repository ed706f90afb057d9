// The period runs with their answer lost: the shared connection (and the fee run's own one)
// runs through a relay that cuts it after the server answered the run's COMMIT, or before the
// server got it, with the server back at once or out of reach. The user is told what the server
// did, the program's period follows the server's, and nothing runs twice. Also the cost
// recalculation with its right withdrawn, and runs the server refused in their answer.
#include "billengine/TDBOperation.h"
#include "data/ServerAction.h"
#include "data/SilentAbort.h"
#include "data/Tdlgbox.h"
#include "documents/ColdStorageDriver.h"
#include "documents/DocumentWindows.h"
#include "documents/PeriodRunWindows.h"
#include "documents/TFormQGDBILL.h"
#include "foundation/ServerPeriods.h"
#include "foundation/TFrmMain.h"
#include "server/ServerFixture.h"
#include "support/CuttingRelay.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

using namespace kvtest;
using TemplateFixture::click;
using TemplateFixture::pickGoods;
using TemplateFixture::typeCell;

class TestLostPeriodRuns : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<TFrmMain> main;
    std::unique_ptr<CuttingRelay> relay;

    // The main window of a started cold store (stock period 202403, or the one given), its
    // shared connection through the relay.
    void openMain(const std::function<void()>& beforeLogin = {}, const QString& period = QStringLiteral("202403"))
    {
        db = std::make_unique<TestDatabase>();
        seedColdStore(*db);
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'YYYYMM'"), {period});
        if (beforeLogin)
            beforeLogin();
        dm = std::make_unique<TDmData>();
        TSystemInfo login;
        login.UserID = QStringLiteral("0001");
        login.UserName = QStringLiteral("系统管理员");
        login.SysDate = QDate(period.left(4).toInt(), period.mid(4).toInt(), 20);
        login.StockPeriod = period;
        login.FinancePeriod = QStringLiteral("202402");
        showMainWindow(main, *dm, *db, login);
        QSqlDatabase shared = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        shared.close();
        shared.setHostName(relay->hostName());
        QVERIFY(shared.open());
        db->signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0001"));
    }

    // The run window the item opens (another one may be open already).
    TFrmPeriodRun* open(const QString& item)
    {
        QList<QWidget*> before;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                before << top;
        runGuarded([&] { main->RunCommand(item); });   // a refusal ends it after its box
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<TFrmPeriodRun*>(top); w && w->isVisible() && !before.contains(w))
                return w;
        return nullptr;
    }

    QString stockPanel() const { return main->Panel(TFrmMain::StockPeriodPanel)->text(); }
    int feeLines() const { return db->scalar(QStringLiteral("SELECT count(*) FROM clientbillflow WHERE billtype = 301")).toInt(); }

    // Clicks the run's button; the server goes while the box `at` is up, so the read of the
    // period after the run is lost.
    void clickLosingThePeriodRead(TFrmPeriodRun* w, MessageRecorder& boxes, const QString& at)
    {
        boxes.whileShown([this, at](const TAccessDialog::Box& box) {
            if (box.text == at) {
                relay->cutAnswerTo("optionvalue FROM accoptions");
                relay->setOutOfReach(true);
            }
        });
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        boxes.whileShown({});
    }

private slots:
    void initTestCase()
    {
        RegisterMasterDataWindows();
        RegisterDocumentWindows();
        relay = std::make_unique<CuttingRelay>();
    }

    void cleanup()
    {
        relay->setOutOfReach(false);
        relay->releaseUnnoticed();
        SettleServerActions();
        QList<QPointer<QWidget>> windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TFrmPeriodRun*>(top))
                windows << top;
        qDeleteAll(windows);
        main.reset();
        dm.reset();
        db.reset();
    }

    void cleanupTestCase() { relay.reset(); }

    // Each run with its COMMIT's answer lost (done on the server) or its COMMIT lost on the way
    // (not done), the server back at once: the user reads which, in Chinese, and the program's
    // period is the server's.
    void answerLostServerBack_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("period");   // the server's and the program's afterwards
        QTest::addColumn<bool>("charged");     // fee lines written
        const QString done = QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1已经完成，请不要重复执行。");
        const QString notDone = QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1没有执行，服务器上的数据没有改变。请再执行一次。");
        const QString notSent = QStringLiteral("执行%1时与数据库服务器的连接中断，%1没有执行，服务器上的数据没有改变。请再执行一次。");
        const int answer = CuttingRelay::AnswerToCommit, commit = CuttingRelay::Commit;
        QTest::newRow("month-end done") << "N88" << answer << done.arg(QStringLiteral("月末结帐")) << "202404" << false;
        QTest::newRow("month-end not done") << "N88" << commit << notDone.arg(QStringLiteral("月末结帐")) << "202403" << false;
        QTest::newRow("undoing done") << "N89" << answer << done.arg(QStringLiteral("取消月末结帐")) << "202403" << false;
        QTest::newRow("recalculation done") << "N98" << answer << done.arg(QStringLiteral("重算本期成本")) << "202403" << false;
        QTest::newRow("recalculation not done") << "N98" << commit << notDone.arg(QStringLiteral("重算本期成本")) << "202403" << false;
        QTest::newRow("fee run done") << "N22" << answer << done.arg(QStringLiteral("冷藏计费")) << "202403" << true;
        QTest::newRow("fee run not done") << "N22" << commit << notDone.arg(QStringLiteral("冷藏计费")) << "202403" << false;
        // the call itself cut as soon as it was sent: its COMMIT never left
        QTest::newRow("month-end cut in the call") << "N88" << int(CuttingRelay::StatementSent)
                                                   << notSent.arg(QStringLiteral("月末结帐")) << "202403" << false;
    }

    void answerLostServerBack()
    {
        QFETCH(QString, item);
        QFETCH(int, cut);
        QFETCH(QString, told);
        QFETCH(QString, period);
        QFETCH(bool, charged);
        openMain();
        coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        if (item == QLatin1String("N89")) {
            // closed by another workstation; this one follows when it opens the run
            db->exec(QStringLiteral("SELECT * FROM sm_datatonext('202403', 0)"));
            SysInfo.StockPeriod = QStringLiteral("202404");
        }
        QPointer<TFrmPeriodRun> w = open(item);
        QVERIFY(w);
        MessageRecorder boxes;
        if (cut == CuttingRelay::StatementSent)
            relay->cutAfterSending("sm_datatonext");
        else
            relay->cutAtNextCommit(CuttingRelay::Cut(cut));
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QVERIFY(relay->hasCut());
        QCOMPARE(boxes.texts(), QStringList{told});
        QVERIFY(!WaitScope::current());
        // done: the window closes; not done: it stays for another try
        const bool done = told.contains(QStringLiteral("已经完成"));
        KV_TRY_VERIFY(done ? w.isNull() || !w->isVisible() : w && w->isVisible());
        QCOMPARE(kvtest::period(*db), period);
        QCOMPARE(SysInfo.StockPeriod, period);
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：%1年%2月").arg(period.left(4), period.mid(4)));
        QCOMPARE(feeLines() > 0, charged);
        QVERIFY(!HasUnsettledServerAction());

        // a second click where it was not done runs it now, once
        if (!done && cut != CuttingRelay::StatementSent) {
            boxes.clear();
            QTest::mouseClick(w->Button1, Qt::LeftButton);
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY2(boxes.texts().first().contains(QStringLiteral("完毕")), qPrintable(boxes.texts().first()));
            if (item == QLatin1String("N88"))
                QCOMPARE(kvtest::period(*db), QStringLiteral("202404"));
            if (item == QLatin1String("N22"))
                QVERIFY(feeLines() > 0);
        }
    }

    // The answer lost and the server out of reach (the fee run, on a connection of its own,
    // would find it so before it starts): not known, the user is told not to run it again; no
    // other run starts while it is so. With the server back, opening a run window
    // settles it first: done, and the program's period follows the server's.
    void answerLostServerOutOfReach_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("period");
        QTest::newRow("month-end") << "N88" << "月末结帐" << "202404";
        QTest::newRow("recalculation") << "N98" << "重算本期成本" << "202403";
    }

    void answerLostServerOutOfReach()
    {
        QFETCH(QString, item);
        QFETCH(QString, what);
        QFETCH(QString, period);
        openMain();
        coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        QPointer<TFrmPeriodRun> w = open(item);
        QVERIFY(w);
        MessageRecorder boxes;
        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(true);
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QVERIFY(relay->hasCut());
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(QStringLiteral("无法确定%1是否已经完成").arg(what)), qPrintable(boxes.texts().first()));
        QVERIFY(!boxes.texts().first().contains(QStringLiteral("server")));
        QVERIFY(HasUnsettledServerAction());
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202403"));
        const int charged = feeLines();
        QCOMPARE(kvtest::period(*db), period);

        // another run while it cannot be told: refused, nothing runs
        boxes.clear();
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(QStringLiteral("还不能确定上次执行的%1是否已经完成，本次操作没有执行").arg(what)),
                 qPrintable(boxes.texts().first()));
        QCOMPARE(kvtest::period(*db), period);
        QCOMPARE(feeLines(), charged);

        // the server back: the next run window settles it first
        relay->setOutOfReach(false);
        w->close();
        KV_TRY_VERIFY(w.isNull() || !w->isVisible());
        boxes.clear();
        QPointer<TFrmPeriodRun> again = open(QStringLiteral("N98"));
        QVERIFY(again);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("上次执行%1时与数据库服务器的连接中断，现已向服务器确认：%1当时已经完成，没有重复执行。").arg(what)});
        QVERIFY(!HasUnsettledServerAction());
        QCOMPARE(SysInfo.StockPeriod, period);
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：%1年%2月").arg(period.left(4), period.mid(4)));
        QCOMPARE(again->Label5->text(), QStringLiteral("%1年%2月").arg(period.left(4), period.mid(4)));
    }

    // A run whose outcome could not be told (the server held its COMMIT) and that the server
    // then committed; the user clicks again. The settling finds it done and says so, and the
    // click ends there: the run is not done a second time, nor for the period the settling
    // moved on to. Read back: the open period, the closed months and the fee runs logged. A
    // click in another run window opened before learns that the period moved under it.
    void aRunFoundDoneEndsTheClickAgain_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("again");     // the window clicked once the server is back
        QTest::addColumn<QStringList>("toldAfter");   // after the settling's answer
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("closed");    // the closed months
        QTest::addColumn<int>("feeRuns");       // fee runs logged by the clicks
        const QString moved = QStringLiteral("当前进销存期间已经是2024年04月，%1没有执行。请核对后再执行。");
        QTest::newRow("month-end") << "N88" << "N88" << QStringList{} << "202404" << "202403" << 0;
        QTest::newRow("undoing") << "N89" << "N89" << QStringList{} << "202404" << "202403" << 0;
        QTest::newRow("recalculation") << "N98" << "N98" << QStringList{} << "202403" << "" << 0;
        QTest::newRow("fee run") << "N22" << "N22" << QStringList{} << "202403" << "" << 1;
        QTest::newRow("month-end, then the undoing opened before")
            << "N88" << "N89" << QStringList{moved.arg(QStringLiteral("取消月末结帐"))} << "202404" << "202403" << 0;
    }
    void aRunFoundDoneEndsTheClickAgain()
    {
        QFETCH(QString, item);
        QFETCH(QString, again);
        QFETCH(QStringList, toldAfter);
        QFETCH(QString, period);
        QFETCH(QString, closed);
        QFETCH(int, feeRuns);
        openMain();
        coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        if (item == QLatin1String("N89")) {
            // two months closed before; the undoing reopens the last of them
            db->exec(QStringLiteral("SELECT * FROM sm_datatonext('202403', 0)"));
            db->exec(QStringLiteral("SELECT * FROM sm_datatonext('202404', 0)"));
            SysInfo.StockPeriod = QStringLiteral("202405");
        }
        const auto closedMonths = [this] {
            return db->scalar(QStringLiteral("SELECT coalesce(string_agg(yyyymm, ',' ORDER BY yyyymm), '') FROM stockperiod WHERE closed"))
                .toString();
        };
        const auto feeRunsLogged = [this] { return db->scalar(QStringLiteral("SELECT count(*) FROM lengcangjifeilog")).toInt(); };
        const int runsBefore = feeRunsLogged();
        QPointer<TFrmPeriodRun> other = again != item ? open(again) : nullptr;
        QPointer<TFrmPeriodRun> w = open(item);
        QVERIFY(w);
        MessageRecorder boxes;
        relay->cutAtNextCommit(CuttingRelay::CommitUnnoticed);
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QVERIFY(relay->hasCut());
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(QStringLiteral("暂时无法确定")), qPrintable(boxes.texts().first()));
        QVERIFY(HasUnsettledServerAction());
        QVERIFY(w && w->isVisible());

        relay->releaseUnnoticed(CuttingRelay::Committed);
        const QString what = item == QLatin1String("N88")   ? QStringLiteral("月末结帐")
                             : item == QLatin1String("N89") ? QStringLiteral("取消月末结帐")
                             : item == QLatin1String("N98") ? QStringLiteral("重算本期成本")
                                                            : QStringLiteral("冷藏计费");
        boxes.clear();
        QPointer<TFrmPeriodRun> clicked = again == item ? w : other;
        QVERIFY(clicked && clicked->isVisible());
        QTest::mouseClick(clicked->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("上次执行%1时与数据库服务器的连接中断，现已向服务器确认：%1当时已经完成，没有重复执行。").arg(what)}
                     + toldAfter);
        QVERIFY(!HasUnsettledServerAction());
        QCOMPARE(kvtest::period(*db), period);
        QCOMPARE(SysInfo.StockPeriod, period);
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：%1年%2月").arg(period.left(4), period.mid(4)));
        QCOMPARE(closedMonths(), closed);
        QCOMPARE(feeRunsLogged() - runsBefore, feeRuns);
        if (again == item) {
            // the click asked for what was done: it ended with that answer
            KV_TRY_VERIFY(w.isNull() || !w->isVisible());
        } else {
            // the other window stays, showing the period as it is now
            QVERIFY(clicked && clicked->isVisible());
            QCOMPARE(clicked->Label5->text(), QStringLiteral("%1年%2月").arg(period.left(4), period.mid(4)));
        }
    }

    // Month-end whose COMMIT never reaches the server, which does not notice the cut and holds
    // the run open while the program asks how it ended: ended within the wait (undone or
    // committed) the user is told which; held past it, that it is not known yet, and once the
    // server has ended it, the next run window tells what became of it. The program's period is
    // the server's.
    void aRunTheServerHoldsOpen_data()
    {
        QTest::addColumn<int>("ends");   // CuttingRelay::Release
        QTest::addColumn<bool>("withinWait");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("toldNext");
        QTest::addColumn<QString>("period");
        const int undone = CuttingRelay::Undone, committed = CuttingRelay::Committed;
        const QString unknown = QStringLiteral("执行月末结帐时与数据库服务器的连接中断，服务器仍在处理，暂时无法确定月末结帐是否已经完成。"
                                               "请不要重复执行；稍后再操作时会先向服务器确认并告诉您结果。");
        QTest::newRow("undone within the wait")
            << undone << true
            << QStringLiteral("执行月末结帐时与数据库服务器的连接中断，现已向服务器确认：月末结帐没有执行，服务器上的数据没有改变。请再执行一次。")
            << QString() << "202403";
        QTest::newRow("committed within the wait")
            << committed << true
            << QStringLiteral("执行月末结帐时与数据库服务器的连接中断，现已向服务器确认：月末结帐已经完成，请不要重复执行。") << QString()
            << "202404";
        QTest::newRow("undone after the wait")
            << undone << false << unknown
            << QStringLiteral("上次执行月末结帐时与数据库服务器的连接中断，现已向服务器确认：月末结帐当时没有执行，"
                              "服务器上的数据没有改变。需要时请再执行一次。")
            << "202403";
        QTest::newRow("committed after the wait")
            << committed << false << unknown
            << QStringLiteral("上次执行月末结帐时与数据库服务器的连接中断，现已向服务器确认：月末结帐当时已经完成，没有重复执行。") << "202404";
    }
    void aRunTheServerHoldsOpen()
    {
        QFETCH(int, ends);
        QFETCH(bool, withinWait);
        QFETCH(QString, told);
        QFETCH(QString, toldNext);
        QFETCH(QString, period);
        openMain();
        coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        QPointer<TFrmPeriodRun> w = open(QStringLiteral("N88"));
        QVERIFY(w);
        MessageRecorder boxes;
        relay->cutAtNextCommit(CuttingRelay::CommitUnnoticed);
        if (withinWait)
            relay->releaseUnnoticedOn("save_outcome", 2, CuttingRelay::Release(ends));
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QVERIFY(relay->hasCut());
        QVERIFY2(boxes.texts() == QStringList{told}, qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(HasUnsettledServerAction(), !withinWait);
        if (!withinWait) {
            QCOMPARE(kvtest::period(*db), QStringLiteral("202403"));
            QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202403"));
            relay->releaseUnnoticed(CuttingRelay::Release(ends));
            if (w)
                w->close();
            KV_TRY_VERIFY(w.isNull() || !w->isVisible());
            boxes.clear();
            QPointer<TFrmPeriodRun> next = open(QStringLiteral("N98"));
            QVERIFY(next);
            QCOMPARE(boxes.texts(), QStringList{toldNext});
            QVERIFY(!HasUnsettledServerAction());
        }
        QCOMPARE(kvtest::period(*db), period);
        QCOMPARE(SysInfo.StockPeriod, period);
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：%1年%2月").arg(period.left(4), period.mid(4)));
    }

    // A run done and told, then the server gone before the program read the period the run left
    // (the read after the run lost, the server out of reach): December closed into January, and
    // the close undone. Once the server is back the program's periods follow the server's
    // before their next use: a run window opened before shows the server's period and runs
    // nothing, a window opened now shows it, and a new bill takes it and is saved in it. Read
    // back: the server's period, unchanged by the clicks, and the saved bill's.
    void aPeriodReadLostAfterARun_data()
    {
        QTest::addColumn<QString>("next");   // what the user does once the server is back
        QTest::newRow("month-end opened before") << "click";
        QTest::newRow("month-end opened now") << "open";
        QTest::newRow("a new bill") << "bill";
    }
    void aPeriodReadLostAfterARun()
    {
        QFETCH(QString, next);
        openMain({}, QStringLiteral("202412"));
        // closed once; the program follows
        db->exec(QStringLiteral("SELECT * FROM sm_datatonext('202412', 0)"));
        runGuarded([] { FollowServerPeriods(); });
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202501"));
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：2025年01月"));
        QPointer<TFrmPeriodRun> closing = next == QLatin1String("click") ? open(QStringLiteral("N88")) : nullptr;
        if (closing)
            QCOMPARE(closing->Label5->text(), QStringLiteral("2025年01月"));
        QPointer<TFrmPeriodRun> w = open(QStringLiteral("N89"));
        QVERIFY(w);
        MessageRecorder boxes;
        // the server goes while the run's message is up: the read of the period after it is lost
        clickLosingThePeriodRead(w, boxes, QStringLiteral("取消结转数据完毕，将退出！"));
        QVERIFY(relay->hasCut());
        QCOMPARE(boxes.texts().value(0), QStringLiteral("取消结转数据完毕，将退出！"));
        QCOMPARE(kvtest::period(*db), QStringLiteral("202412"));
        QVERIFY(PeriodsStale());

        relay->setOutOfReach(false);
        boxes.clear();
        const QString shown = QStringLiteral("2024年12月");
        if (next == QLatin1String("click")) {
            QVERIFY(closing && closing->isVisible());
            QTest::mouseClick(closing->Button1, Qt::LeftButton);
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("当前进销存期间已经是2024年12月，月末结帐没有执行。请核对后再执行。")});
            QCOMPARE(closing->Label5->text(), shown);
        } else if (next == QLatin1String("open")) {
            QPointer<TFrmPeriodRun> again = open(QStringLiteral("N88"));
            QVERIFY(again);
            QCOMPARE(again->Label5->text(), shown);
            QVERIFY(boxes.texts().isEmpty());
        } else {
            TDBOperation engine;
            std::unique_ptr<TFormQGDBILL> bill(qobject_cast<TFormQGDBILL*>(engine.OpenFormByName(QStringLiteral("FormQGDBILL"))));
            QVERIFY(bill);
            bill->setAttribute(Qt::WA_DeleteOnClose, false);
            click(bill.get(), QStringLiteral("ToolButtonNEW"));
            QCOMPARE(bill->qryMaster->value(QStringLiteral("YYYYMM")).toString(), QStringLiteral("202412"));
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
            // a line of 5 pieces of 冻虾, saved
            bill->PageControl2->setCurrentIndex(0);
            ColdStorageDriver::pickClient(bill.get(), QStringLiteral("C1"));
            pickGoods(bill.get(), QStringLiteral("G1"));
            ColdStorageDriver::withShelfDialog(bill.get(), [](QWidget* d) { TemplateFixture::click(d, QStringLiteral("ButtonOK")); });
            QVERIFY(typeCell(bill->wwDBGrid1, bill->qryDetail->recNo(), QStringLiteral("UNITQTY"), 5));
            click(bill.get(), QStringLiteral("ToolButtonPOST"));
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
            QVERIFY(!bill->qryMaster->isEditing());
            QCOMPARE(db->scalar(QStringLiteral("SELECT yyyymm || '/' || (SELECT sum(unitqty)::int FROM storeqgdd d WHERE d.billid = m.billid) "
                                               "FROM storeqgdm m WHERE billid = ?"),
                                {bill->qryMaster->value(QStringLiteral("BILLID"))})
                         .toString(),
                     QStringLiteral("202412/5"));
        }
        QVERIFY(!PeriodsStale());
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202412"));
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：2024年12月"));
        QCOMPARE(kvtest::period(*db), QStringLiteral("202412"));
    }

    // A run the server refused in its answer: a clerk's transaction holds a row it needs (it
    // gives up after its wait), or there is nothing to reopen. Its answer row arrives; the cut
    // meant for its COMMIT finds none (a refusal is rolled back, never committed), or the
    // answer to that rollback is lost. Told once, in the server's words, as a refusal; the
    // server's period stays and nothing is left to settle. With the row free, the next click
    // runs it.
    void aRefusedRunStaysARefusal_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("holdRow");
        QTest::addColumn<QString>("cut");    // "commit", "rollback"
        QTest::addColumn<QString>("told");   // the box starts with it
        QTest::addColumn<QString>("after");  // the period once the next click ran
        const QString closing = QStringLiteral("月末结帐没有完成："), recalculating = QStringLiteral("重算本期成本没有完成：");
        QTest::newRow("month-end, a row held, commit cut") << "N88" << true << "commit" << closing << "202404";
        QTest::newRow("month-end, a row held, rollback's answer lost") << "N88" << true << "rollback" << closing << "202404";
        QTest::newRow("recalculation, a row held, commit cut") << "N98" << true << "commit" << recalculating << "202403";
        QTest::newRow("recalculation, a row held, rollback's answer lost") << "N98" << true << "rollback" << recalculating << "202403";
        QTest::newRow("undoing, nothing to reopen, commit cut")
            << "N89" << false << "commit" << "启用期间之前的期间不能取消结帐" << "202403";
        QTest::newRow("undoing, nothing to reopen, rollback's answer lost")
            << "N89" << false << "rollback" << "启用期间之前的期间不能取消结帐" << "202403";
    }
    void aRefusedRunStaysARefusal()
    {
        QFETCH(QString, item);
        QFETCH(bool, holdRow);
        QFETCH(QString, cut);
        QFETCH(QString, told);
        QFETCH(QString, after);
        openMain();
        coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        if (item == QLatin1String("N89")) {
            // the month before is closed, but the open one is the one the set started in
            db->exec(QStringLiteral("INSERT INTO stockperiod (yyyymm, closed) VALUES ('202402', true)"));
            db->exec(QStringLiteral("INSERT INTO accoptions (optionname, optionvalue) VALUES ('STARTYYYYMM', '202403')"));
        }
        const QString clerk = QStringLiteral("clerk");
        const auto dropClerk = qScopeGuard([&] {
            QSqlDatabase::database(clerk, false).close();
            QSqlDatabase::removeDatabase(clerk);
        });
        QSqlDatabase held = TestDatabase::addConnection(clerk, db->name(), TestDatabase::ownerUser());
        QVERIFY(held.open());
        if (holdRow) {
            QVERIFY(held.transaction());
            QSqlQuery q(held);
            QVERIFY(q.exec(QStringLiteral("SELECT 1 FROM detailbillflow WHERE billid = 'B1' FOR UPDATE")) && q.next());
        }
        QPointer<TFrmPeriodRun> w = open(item);
        QVERIFY(w);
        MessageRecorder boxes;
        if (cut == QLatin1String("commit"))
            relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        else
            relay->cutAnswerTo("ROLLBACK");
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        const bool cutMade = relay->hasCut();
        relay->cutAtNextCommit(CuttingRelay::Nothing);
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().startsWith(told), qPrintable(boxes.texts().first()));
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
        QVERIFY(!HasUnsettledServerAction());
        QVERIFY(!WaitScope::current());
        QVERIFY(w && w->isVisible());
        QCOMPARE(kvtest::period(*db), QStringLiteral("202403"));
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202403"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM stockperiod WHERE yyyymm = '202403'")).toInt(), 0);
        // nothing was committed for the refusal: no COMMIT to cut
        QCOMPARE(cutMade, cut == QLatin1String("rollback"));

        // the row free again: the next click runs it, once
        if (holdRow)
            QVERIFY(held.rollback());
        boxes.clear();
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts().size(), 1);
        if (holdRow)
            QVERIFY2(boxes.texts().first().contains(QStringLiteral("完毕")), qPrintable(boxes.texts().first()));
        QCOMPARE(kvtest::period(*db), after);
        QCOMPARE(SysInfo.StockPeriod, after);
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：%1年%2月").arg(after.left(4), after.mid(4)));
    }

    // A run done and told, then the read of the period it left fails with the server out of
    // reach: the warning says the run is done and the period is read once the server is back,
    // not that a window kept edits (it holds none), nor to try again.
    void aReadLostAfterARunDoesNotSpeakOfEdits()
    {
        openMain();
        coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        QPointer<TFrmPeriodRun> w = open(QStringLiteral("N88"));
        QVERIFY(w);
        MessageRecorder boxes;
        clickLosingThePeriodRead(w, boxes, QStringLiteral("结转数据完毕，将退出！"));
        QVERIFY(relay->hasCut());
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(boxes.texts().first(), QStringLiteral("结转数据完毕，将退出！"));
        const QString warned = boxes.texts().last();
        QVERIFY2(warned.endsWith(QStringLiteral("月末结帐已经完成；当前期间将在服务器恢复后重新读取。")), qPrintable(warned));
        QVERIFY2(!warned.contains(QStringLiteral("修改")) && !warned.contains(QStringLiteral("再试")), qPrintable(warned));
        QCOMPARE(kvtest::period(*db), QStringLiteral("202404"));
        QVERIFY(PeriodsStale());
        relay->setOutOfReach(false);
    }

    // The fee run of a sign-in (the main window's start of day, on a connection of its own)
    // while another session holds the only batch due: it gives up, charging nothing, and the
    // program rolls that back, so the cut meant for its COMMIT finds none (or the answer to the
    // rollback is lost). The user reads once why it was not done, never that it was; the
    // sign-in finishes. The next sign-in, the row free, charges. With no row held, the lost
    // answer is asked of the server and told done, and the next sign-in charges nothing more.
    void aSignInsFeeRunThatGaveUpIsNotToldDone_data()
    {
        QTest::addColumn<bool>("holdRow");
        QTest::addColumn<QString>("cut");    // "commit", "rollback"
        QTest::addColumn<QString>("told");   // the one box starts with it
        const QString held = QStringLiteral("冷藏计费没有完成：入库单(零仓)B1正被操作员系统管理员（0001，会话");
        QTest::newRow("a batch held, commit cut") << true << "commit" << held;
        QTest::newRow("a batch held, rollback's answer lost") << true << "rollback" << held;
        QTest::newRow("nothing held, answer to commit lost")
            << false << "commit" << "执行冷藏计费时与数据库服务器的连接中断，现已向服务器确认：冷藏计费已经完成，请不要重复执行。";
    }
    void aSignInsFeeRunThatGaveUpIsNotToldDone()
    {
        QFETCH(bool, holdRow);
        QFETCH(QString, cut);
        QFETCH(QString, told);
        const QString clerk = QStringLiteral("clerk");
        const auto dropClerk = qScopeGuard([&] {
            QSqlDatabase::database(clerk, false).close();
            QSqlDatabase::removeDatabase(clerk);
        });
        std::unique_ptr<MessageRecorder> boxes;
        openMain([&] {
            coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});
            QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
            if (holdRow) {
                // another workstation's un-posting of the bill, under way
                QSqlDatabase held = TestDatabase::addConnection(clerk, db->name());
                QVERIFY(held.open());
                db->signIn(clerk, QStringLiteral("0001"));
                QVERIFY(held.transaction());
                QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("B1"), held).code, 2);
            }
            // the sign-in's own calls through the relay
            QSqlDatabase shared = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
            shared.close();
            shared.setHostName(relay->hostName());
            QVERIFY(shared.open());
            db->signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0001"));
            boxes = std::make_unique<MessageRecorder>();
            if (cut == QLatin1String("commit"))
                relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
            else
                relay->cutAnswerTo("ROLLBACK");
        });
        const bool cutMade = relay->hasCut();
        relay->cutAtNextCommit(CuttingRelay::Nothing);
        QVERIFY(boxes);
        QCOMPARE(boxes->texts().size(), 1);
        QVERIFY2(boxes->texts().first().startsWith(told), qPrintable(boxes->texts().first()));
        QVERIFY2(!boxes->texts().first().contains(QStringLiteral("已经完成")) || !holdRow, qPrintable(boxes->texts().first()));
        // the cut found the COMMIT of a run done, or the rollback of one given up
        QCOMPARE(cutMade, !holdRow || cut == QLatin1String("rollback"));
        QVERIFY(!HasUnsettledServerAction());
        QVERIFY(!WaitScope::current());
        QCOMPARE(main->Panel(TFrmMain::StockPeriodPanel)->text(), QStringLiteral("进销存期间：2024年03月"));
        const auto through = [this] {
            return db->scalar(QStringLiteral("SELECT coalesce((SELECT through::text FROM kv_feerun_through), '-')")).toString();
        };
        const auto runsLogged = [this] { return db->scalar(QStringLiteral("SELECT count(*) FROM lengcangjifeilog")).toInt(); };
        const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        QCOMPARE(feeLines() > 0, !holdRow);
        QCOMPARE(runsLogged(), holdRow ? 0 : 1);
        QCOMPARE(through(), holdRow ? QStringLiteral("-") : yesterday);
        const int charged = feeLines();

        // the next sign-in, with the row free: charged now, or (done before) nothing more
        if (holdRow)
            QVERIFY(QSqlDatabase::database(clerk, false).rollback());
        boxes->clear();
        TSystemInfo login = SysInfo;
        showMainWindow(main, *dm, *db, login);
        QVERIFY2(boxes->texts().isEmpty(), qPrintable(boxes->texts().join(u'|')));
        QVERIFY(feeLines() > 0);
        QVERIFY(!holdRow || feeLines() > charged);
        QVERIFY(holdRow || feeLines() == charged);
        QCOMPARE(runsLogged(), 1);
        QCOMPARE(through(), yesterday);
        QCOMPARE(db->scalar(QStringLiteral("SELECT zhuangtai FROM lengcangjifeilog")).toString(), QStringLiteral("执行成功"));
    }

    // The cost recalculation with its right (月末处理) withdrawn: the menu refuses to open it;
    // withdrawn while it is open, the run shows the server's refusal, nothing else.
    void recalculationWithoutTheRight()
    {
        const QString withdraw = QStringLiteral("UPDATE security s SET canaccess = 0 FROM functionm f WHERE f.function_id = s.function_id "
                                                "AND s.userid = '0001' AND f.control_owner = 'FrmMain' AND f.control_name = 'N135'");
        openMain([&] { db->exec(withdraw); });
        MessageRecorder boxes;
        QVERIFY(!open(QStringLiteral("N98")));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您无此操作权限，请对本用户进行授权")});

        cleanup();
        openMain();
        QPointer<TFrmPeriodRun> w = open(QStringLiteral("N98"));
        QVERIFY(w);
        db->exec(withdraw);
        boxes.clear();
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您无此操作权限，请对本用户进行授权")});
        QVERIFY(w && w->isVisible());
    }
};

QTEST_MAIN(TestLostPeriodRuns)
#include "tst_lostperiodruns.moc"
