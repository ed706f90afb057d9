// The period-run windows opened from the main menu against the real server: a month closed and
// reopened with the login values and the status bar following, the cost recalculation, the
// fee run, and the refusals and failures that leave the window open.
#include "data/Dataset.h"
#include "data/Tdlgbox.h"
#include "documents/DocumentWindows.h"
#include "documents/PeriodRunWindows.h"
#include "foundation/TFrmMain.h"
#include "server/ServerFixture.h"
#include "support/MainWindowFixture.h"
#include "support/MessageRecorder.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using namespace kvtest;

class TestPeriodRuns : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<TFrmMain> main;

    TFrmMain* openMain()
    {
        db = std::make_unique<TestDatabase>();
        seedColdStore(*db);      // started, stock period 202403
        // the finance period as the login read it: the runs read both periods again
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202402' WHERE optionname = 'CW_YYYYMM'"));
        dm = std::make_unique<TDmData>();
        TSystemInfo login;
        login.UserID = QStringLiteral("0001");
        login.UserName = QStringLiteral("系统管理员");
        login.SysDate = QDate(2024, 3, 20);
        login.StockPeriod = QStringLiteral("202403");
        login.FinancePeriod = QStringLiteral("202402");
        return showMainWindow(main, *dm, *db, login);
    }

    // The run window the menu command opened.
    template<class W>
    W* open(const QString& item)
    {
        main->RunCommand(item);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<W*>(top); w && w->isVisible())
                return w;
        return nullptr;
    }

    QString stockPanel() const { return main->Panel(TFrmMain::StockPeriodPanel)->text(); }
    QString financePanel() const { return main->Panel(TFrmMain::FinancePeriodPanel)->text(); }

private slots:
    void initTestCase() { RegisterDocumentWindows(); }

    void cleanup()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TFrmPeriodRun*>(top))
                windows << top;
        qDeleteAll(windows);
        main.reset();
        dm.reset();
        db.reset();
    }

    void monthIsClosedAndReopened()
    {
        openMain();
        coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});

        QPointer<TFrmYueJie> w = open<TFrmYueJie>(QStringLiteral("N88"));
        QVERIFY(w);
        QCOMPARE(w->Label5->text(), QStringLiteral("2024年03月"));
        QCOMPARE(w->qryList->recordCount(), 1);
        QCOMPARE(w->qryList->value(QStringLiteral("CODE")).toString(), QStringLiteral("B1"));
        QCOMPARE(w->qryList->value(QStringLiteral("STATE")).toString(), QStringLiteral("未记帐"));

        // posted meanwhile: the list as loaded keeps refusing until the window is opened anew
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        MessageRecorder boxes;
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("本会计期间还有未记帐的单据，现在不能结帐")});
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Information);
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        KV_TRY_VERIFY(!w);

        w = open<TFrmYueJie>(QStringLiteral("N88"));
        QCOMPARE(w->qryList->recordCount(), 0);
        boxes.clear();
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("结转数据完毕，将退出！")});
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
        QVERIFY(!WaitScope::current());
        KV_TRY_VERIFY(!w);
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202404"));
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：2024年04月"));
        QCOMPARE(financePanel(), QStringLiteral("会计期间：2024年02月"));

        // undoing refuses with the server's reason while the new month has postings
        coldIn(*db, QStringLiteral("B2"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 1}}, QStringLiteral("2024-04-02"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B2")).code, 2);
        QPointer<TFrmYueJieDel> undo = open<TFrmYueJieDel>(QStringLiteral("N89"));
        QVERIFY(undo);
        QCOMPARE(undo->Label5->text(), QStringLiteral("2024年04月"));
        boxes.clear();
        QTest::mouseClick(undo->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("本会计期间已有记帐的单据，请先取消记帐，再取消结帐")});
        QVERIFY(undo && undo->isVisible());
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202404"));

        QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("B2")).code, 2);
        boxes.clear();
        QTest::mouseClick(undo->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("取消结转数据完毕，将退出！")});
        KV_TRY_VERIFY(!undo);
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202403"));
        QCOMPARE(period(*db), QStringLiteral("202403"));
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：2024年03月"));
    }

    void costIsRecalculatedAndFeesRun()
    {
        openMain();
        coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        const int runs = db->scalar(QStringLiteral("SELECT count(*) FROM lengcangjifeilog")).toInt();

        MessageRecorder boxes;
        QPointer<TFrmLengCangJiFei> fees = open<TFrmLengCangJiFei>(QStringLiteral("N22"));
        QVERIFY(fees);
        // the stay-on-top window is out of the way of its last message
        bool runShownUnderBox = true;
        boxes.whileShown([&](const TAccessDialog::Box&) { runShownUnderBox = fees && fees->isVisible(); });
        QTest::mouseClick(fees->Button1, Qt::LeftButton);
        // what it charged, as the server logged it, in an information box
        const QString logged = db->scalar(QStringLiteral("SELECT remark FROM lengcangjifeilog ORDER BY jifeidate DESC, id DESC LIMIT 1")).toString();
        QVERIFY2(logged.startsWith(QStringLiteral("计费")) && !logged.startsWith(QStringLiteral("计费0笔")), qPrintable(logged));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("数据计算完毕：%1。将退出！").arg(logged)});
        QCOMPARE(boxes.boxes().last().icon, QMessageBox::Information);
        QVERIFY(!runShownUnderBox);
        boxes.whileShown({});
        KV_TRY_VERIFY(!fees);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM lengcangjifeilog")).toInt(), runs + 1);
        QVERIFY(db->scalar(QStringLiteral("SELECT count(*) FROM clientbillflow WHERE billtype = 301")).toInt() > 0);
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：2024年03月"));

        boxes.clear();
        QPointer<TFrmSTORE_Calculate_Aprice> recalc = open<TFrmSTORE_Calculate_Aprice>(QStringLiteral("N98"));
        QVERIFY(recalc);
        QCOMPARE(recalc->Label5->text(), QStringLiteral("2024年03月"));
        QTest::mouseClick(recalc->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("重算本期成本完毕，将退出！")});
        KV_TRY_VERIFY(!recalc);
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202403"));
    }

    // The fee run works on a connection of its own: while another workstation's run holds it
    // on the server, the window's thread keeps running and the wait window counts the time.
    // Each day is charged once however often it runs.
    void feeRunLeavesTheWindowAnswering()
    {
        openMain();
        db->exec(QStringLiteral("ALTER DATABASE %1 SET lock_timeout = '30s'").arg(db->name()));
        coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        const QString charges = QStringLiteral("SELECT count(*) FROM clientbillflow WHERE billtype = 301");
        const QString fees = QStringLiteral("SELECT coalesce(sum(inamount), 0)::text FROM clientbillflow WHERE billtype = 301");
        QCOMPARE(db->scalar(charges).toInt(), 0);

        db->exec(QStringLiteral("SELECT pg_advisory_lock(kv_lock_class('feerun'), 0)"));
        MessageRecorder boxes;
        QPointer<TFrmLengCangJiFei> w = open<TFrmLengCangJiFei>(QStringLiteral("N22"));
        QString shown;
        int waiting = -1;
        // once the run waits for the lock, the wait window is read and the lock let go
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, [&] {
            waiting = db->scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                                         "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())")).toInt();
            Tdlgbox* box = WaitScope::current();
            // the elapsed seconds show from the first second the run waits
            if (waiting == 0 || !box || !box->text().contains(QStringLiteral("已用时")))
                return;
            poll.stop();
            shown = box->text();
            db->exec(QStringLiteral("SELECT pg_advisory_unlock(kv_lock_class('feerun'), 0)"));
        });
        poll.start();
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(waiting, 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^正在进行数据计算工作，请稍候......（已用时 \\d+ 秒）$")).match(shown).hasMatch(),
                 qPrintable(shown));
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("数据计算完毕：计费")), qPrintable(boxes.texts().first()));
        QVERIFY(!WaitScope::current());
        const int charged = db->scalar(charges).toInt();
        const QString amount = db->scalar(fees).toString();
        QVERIFY(charged > 0);
        KV_TRY_VERIFY(!w);

        boxes.clear();
        w = open<TFrmLengCangJiFei>(QStringLiteral("N22"));
        QVERIFY(w);
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        // nothing more to charge, and it says so
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("数据计算完毕：计费0笔，金额0.00。将退出！")});
        QCOMPARE(db->scalar(charges).toInt(), charged);
        QCOMPARE(db->scalar(fees).toString(), amount);
    }

    // Refusals and failures: the window stays open, the period and the status bar stay, and
    // the wait window is gone. A refusal the server gave in words is told in its words alone.
    void refusalsLeaveTheWindowOpen_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("closing, set not started") << "N88" << "UPDATE accinfo SET status = 0" << "帐套未启用，不能做月结";
        QTest::newRow("recalculation, set not started") << "N98" << "UPDATE accinfo SET status = 0" << "帐套未启用，不能做重算本期成本";
        // an open bill written after the list was loaded: the server refuses
        QTest::newRow("closing refused by the server")
            << "N88" << "INSERT INTO storeqgdm (billid, code, yyyymm, billdate, clientid) VALUES ('B9', 'B9', '202403', '2024-03-02', 'C1')"
            << "本会计期间还有未记帐的单据B9，现在不能结帐";
        // a figure left by a bill saved before the value limits: the run names the bill
        const QString pastLimits = QStringLiteral(
            "DO $$ BEGIN "
            "INSERT INTO storecgrkm (billid, code, yyyymm, billdate, vendorid) VALUES ('PA', 'PA', '202403', '2024-03-01', 'V1'), "
            "  ('PB', 'PB', '202403', '2024-03-01', 'V1'); "
            "INSERT INTO storecgrkd (billid, itemno, storeid, goodsid, unitqty, quantity, unitprice, pricetype) VALUES "
            "  ('PA', 'PA-1', '01', 'G3', 10, 1, 80, 1), ('PB', 'PB-1', '01', 'G3', 10, 1, 80, 1); "
            "PERFORM store_tally('PA', 'storecgrkm'); PERFORM store_tally('PB', 'storecgrkm'); "
            "UPDATE detailbillflow SET inamount = CASE billid WHEN 'PA' THEN 1e15 ELSE 9.5e15 END WHERE billid IN ('PA', 'PB'); "
            "INSERT INTO storeqgdm (billid, code, yyyymm, billdate, clientid) VALUES ('B8', 'QG8', '202403', '2024-03-01', 'C1'); "
            "INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty, goodsdate, danzhong, jijiashuliang, jifeisuanfa, unitprice) "
            "  VALUES ('B8', 'B8-1', '01H1', 'G1', 5, '2024-03-01', 20, '按重量', 1, 0.02); "
            "PERFORM store_tally('B8', 'storeqgdm'); "
            "UPDATE detailbillflow SET mianshoudays = 2147483647 WHERE billid = 'B8'; END $$");
        QTest::newRow("closing meets a bill past the limits")
            << "N88" << pastLimits
            << "月末结帐没有完成：单据采购入库单PB（货品【G3 冻鱼】）的数值超出了能处理的范围，请检查并改正该单据";
        QTest::newRow("recalculation meets a bill past the limits")
            << "N98" << pastLimits
            << "重算本期成本没有完成：单据采购入库单PB（货品【G3 冻鱼】）的数值超出了能处理的范围，请检查并改正该单据";
        // raised by the server in words: shown as it said it
        QTest::newRow("fee run meets a bill past the limits")
            << "N22" << pastLimits
            << "冷藏计费没有完成：单据入库单(零仓)QG8（货品【G1 冻虾】）的数值超出了计费能处理的范围，请检查并改正该单据后再计费";
        // the right withdrawn while the window is open: the server refuses in words
        QTest::newRow("fee run withdrawn") << "N22"
                                           << "INSERT INTO security (userid, function_id, canaccess) SELECT '0001', function_id, 0 "
                                              "FROM functionm WHERE control_owner = 'FrmMain' AND control_name = 'N22' "
                                              "ON CONFLICT (userid, function_id) DO UPDATE SET canaccess = 0"
                                           << "您无此操作权限，请对本用户进行授权";
        QTest::newRow("closing fails") << "N88" << "DROP FUNCTION sm_datatonext"
                                       << "不可知原因导致结转失败，请查明后再来进行结转数据！";
        QTest::newRow("undoing fails") << "N89" << "DROP FUNCTION sm_datatonextdel"
                                       << "不可知原因导致取消结转失败，请查明后再来进行取消结转数据！";
        // the period moved under the window: the click reads it first and runs nothing
        QTest::newRow("recalculation, the period moved") << "N98" << "UPDATE accoptions SET optionvalue = '202404' WHERE optionname = 'YYYYMM'"
                                                         << "当前进销存期间已经是2024年04月，重算本期成本没有执行。请核对后再执行。";
        QTest::newRow("recalculation fails") << "N98" << "DROP FUNCTION store_calculate_aprice"
                                             << "不可知原因导致重算本期成本失败，请查明后再来进行重算本期成本！";
        QTest::newRow("fee run fails") << "N22" << "DROP FUNCTION kv_fee_run_named"
                                       << "不可知原因导致计算失败，请查明后再来进行计算数据！";
    }

    void refusalsLeaveTheWindowOpen()
    {
        QFETCH(QString, item);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        openMain();
        QPointer<TFrmPeriodRun> w = open<TFrmPeriodRun>(item);
        QVERIFY(w);
        db->exec(setup);
        MessageRecorder boxes;
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
        QVERIFY(!WaitScope::current());
        QTest::qWait(0);
        QVERIFY(w && w->isVisible());
        // the program's period is the server's, whatever the run answered
        const QString p = kvtest::period(*db);
        QCOMPARE(SysInfo.StockPeriod, p);
        QCOMPARE(stockPanel(), QStringLiteral("进销存期间：%1年%2月").arg(p.left(4), p.mid(4)));
    }
};

QTEST_MAIN(TestPeriodRuns)
#include "tst_periodruns.moc"
