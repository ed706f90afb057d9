// Master-data windows whose shared connection runs through a relay that cuts it after the
// server answered the COMMIT of a save or delete (the server did it, the window never heard),
// or before the COMMIT reached it (the server never did it), with the server back at once or
// out of reach. Every window is told in Chinese what became of its row, shows the row as the
// server holds it, and nothing is stored twice; a write whose outcome nobody could tell is
// settled by the window's next action.
#include "data/Dataset.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "data/DBGrid.h"
#include "masterdata/GoodsDialogs.h"
#include "masterdata/GoodsPriceWindows.h"
#include "masterdata/GoodsWindows.h"
#include "masterdata/MasterDataWindows.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"
#include "WindowDriver.h"

#include <QCheckBox>
#include <QtTest>
#include <memory>

class TestLostAnswers : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<CuttingRelay> relay;

    static QSqlDatabase shared() { return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false); }
    void connectShared(const QString& host) { QVERIFY(db->reopenShared(host)); }
    QString nameOf(const QString& table, const QString& keyField, const QString& key) const
    {
        return db->scalar(QStringLiteral("SELECT string_agg(name, ',') FROM %1 WHERE %2 = ?").arg(table, keyField), {key})
            .toString();
    }

    // The goods look-up read again, with every goods item.
    Dataset* reopenedGoods()
    {
        Dataset* goods = dm->Lookups->AQryGOODS;
        goods->close();
        goods->clearParams();
        goods->setSql(QStringLiteral("SELECT * FROM dbo.GOODS ORDER BY code"));
        goods->open();
        return goods;
    }
    // 商品资料 open on a new goods item of that key; null if it is not found there.
    std::unique_ptr<TFormGOODS> goodsWindowOn(const QString& key, const QString& name)
    {
        db->exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name) VALUES ('LT', 'LT', '冻肉') ON CONFLICT DO NOTHING"));
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, goodstypedjid) VALUES (?, ?, ?, 'LT')"), {key, key, name});
        Dataset* goods = reopenedGoods();
        auto w = openWindow<TFormGOODS>(QStringLiteral("FormGOODS"));
        w->show();
        if (!goods->locate(QStringLiteral("GOODSID"), key))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        db->exec(QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('0001', '华东', '0000')"));
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        RegisterMasterDataWindows();
        relay = std::make_unique<CuttingRelay>();
    }
    void init() { connectShared(relay->hostName()); }
    void cleanup()
    {
        relay->setOutOfReach(false);
        relay->releaseUnnoticed();
        connectShared(TestDatabase::socketDir());
    }
    void cleanupTestCase()
    {
        relay.reset();
        dm.reset();
        db.reset();
    }

    // A new row, an edit and a delete through the toolbar, the answer to its COMMIT lost
    // (stored) or its COMMIT never arrived (not stored), the server back at once or out of reach.
    // told: a piece of the box the step shows; toldLater: of the box of the next step, once the
    // server is back (save again, or refresh after a delete), or none.
    void eachChangeIsToldWhatBecameOfIt_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("toldLater");
        const int lost = CuttingRelay::AnswerToCommit;
        const int unsent = CuttingRelay::Commit;
        const auto row = [](const char* name, const char* window, const char* table, const char* key, const char* action, int cut,
                            bool reachable, const char* told, const char* toldLater) {
            QTest::newRow(name) << QString::fromLatin1(window) << QString::fromLatin1(table) << QString::fromLatin1(key)
                                << QString::fromLatin1(action) << cut << reachable << QString::fromUtf8(told)
                                << QString::fromUtf8(toldLater);
        };
        const char* savedNow = "保存时与数据库服务器的连接中断，但资料已经保存在服务器上，没有重复保存。";
        row("client new, answer lost", "FormClient", "client", "clientid", "new", lost, true, savedNow, "");
        row("client new, commit lost", "FormClient", "client", "clientid", "new", unsent, true, "", "");
        row("client edit, answer lost", "FormClient", "client", "clientid", "edit", lost, true,
            "修改时与数据库服务器的连接中断，但对资料的修改已经保存在服务器上，没有重复保存。", "");
        row("client edit, commit lost", "FormClient", "client", "clientid", "edit", unsent, true, "", "");
        row("client delete, answer lost", "FormClient", "client", "clientid", "delete", lost, true,
            "删除时与数据库服务器的连接中断，但资料已经从服务器上删除。", "");
        row("code table new, answer lost", "FormEMPTYPE", "emptype", "emptypeid", "new", lost, true, savedNow, "");
        row("code table delete, commit lost", "FormEMPTYPE", "emptype", "emptypeid", "delete", unsent, true, "", "");
        row("employee new, answer lost", "FormEMPLOY", "employ", "empid", "new", lost, true, savedNow, "");
        row("employee edit, commit lost", "FormEMPLOY", "employ", "empid", "edit", unsent, true, "", "");

        row("client new, answer lost, out of reach", "FormClient", "client", "clientid", "new", lost, false,
            "无法确定资料是否已经保存：保存的最后一步已经发出", "现已确认资料当时已经保存在服务器上，没有重复保存。");
        // the COMMIT was sent: nobody can tell whether it arrived until the server answers again
        row("client new, commit lost, out of reach", "FormClient", "client", "clientid", "new", unsent, false,
            "无法确定资料是否已经保存：保存的最后一步已经发出", "");
        row("employee edit, answer lost, out of reach", "FormEMPLOY", "employ", "empid", "edit", lost, false,
            "无法确定对资料的修改是否已经保存", "现已确认对资料的修改当时已经保存在服务器上");
        row("code table delete, answer lost, out of reach", "FormEMPTYPE", "emptype", "emptypeid", "delete", lost, false,
            "无法确定资料是否已经删除：删除的最后一步已经发出", "现已确认资料当时已经从服务器上删除。");
        row("code table delete, commit lost, out of reach", "FormEMPTYPE", "emptype", "emptypeid", "delete", unsent, false,
            "无法确定资料是否已经删除：删除的最后一步已经发出", "现已确认资料没有删除。资料仍在服务器上。");
    }
    void eachChangeIsToldWhatBecameOfIt()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        QFETCH(QString, action);
        QFETCH(int, cut);
        QFETCH(bool, reachable);
        QFETCH(QString, told);
        QFETCH(QString, toldLater);
        MessageRecorder boxes;
        auto w = openWindow(window);
        w->show();
        Dataset* ds = w->dsSingle();
        const bool done = reachable || cut == CuttingRelay::AnswerToCommit;
        const auto arm = [&] {
            relay->cutAtNextCommit(CuttingRelay::Cut(cut));
            relay->setOutOfReach(!reachable);
        };

        click(w.get(), "ToolButtonNEW");
        const QString key = ds->value(keyField).toString();
        QVERIFY(!key.isEmpty());
        type(w.get(), "wwDBEdit8", QStringLiteral("甲") + key);
        if (action == QLatin1String("new")) {
            arm();
        } else {
            click(w.get(), "ToolButtonPOST");
            QCOMPARE(ds->state(), Dataset::Browse);
            QVERIFY(ds->locate(keyField, key));
            if (action == QLatin1String("edit")) {
                click(w.get(), "ToolButtonEDIT");
                type(w.get(), "wwDBEdit8", QStringLiteral("乙") + key);
                arm();
            } else {
                arm();
                boxes.answer(QMessageBox::Yes);
            }
        }
        boxes.clear();
        click(w.get(), action == QLatin1String("delete") ? "ToolButtonDELETE" : "ToolButtonPOST");
        QVERIFY(relay->hasCut());
        QStringList texts = boxes.texts();
        if (action == QLatin1String("delete"))
            texts.removeFirst();   // the question
        if (told.isEmpty())
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(u'|')));
        else
            QVERIFY2(texts.size() == 1 && texts.first().contains(told), qPrintable(texts.join(u'|')));
        for (const QString& t : std::as_const(texts))
            QVERIFY2(!t.contains(QStringLiteral("单据")) && !t.contains(QLatin1String("Error")) && !t.contains(QLatin1String("server")),
                     qPrintable(t));

        // what the server holds, and the window with it
        const QString stored = action == QLatin1String("new")    ? QStringLiteral("甲") + key
                               : action == QLatin1String("edit") ? QStringLiteral("乙") + key
                                                                 : QString();
        const QString before = action == QLatin1String("edit") ? QStringLiteral("甲") + key
                               : action == QLatin1String("new") ? QString()
                                                                : QStringLiteral("甲") + key;
        QCOMPARE(nameOf(table, keyField, key), done ? stored : before);
        if (reachable) {
            QCOMPARE(ds->state(), Dataset::Browse);
            QCOMPARE(ds->locate(keyField, key), action != QLatin1String("delete"));
            QVERIFY(!ds->hasUnsettledWrite());
            return;
        }
        // out of reach: the row as it was on screen, the edits kept
        if (action == QLatin1String("delete")) {
            QCOMPARE(ds->state(), Dataset::Browse);
            QVERIFY(ds->locate(keyField, key));
        } else {
            QVERIFY(ds->isEditing());
            QCOMPARE(w->wwDBEdit8->text(), stored);
        }
        QVERIFY(ds->hasUnsettledWrite());

        // the server back: the next step learns first what became of the write
        relay->setOutOfReach(false);
        boxes.clear();
        click(w.get(), action == QLatin1String("delete") ? "ToolButtonRefresh" : "ToolButtonPOST");
        if (toldLater.isEmpty())
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        else
            QVERIFY2(boxes.count() == 1 && boxes.last().contains(toldLater), qPrintable(boxes.texts().join(u'|')));
        QVERIFY(!ds->hasUnsettledWrite());
        QCOMPARE(ds->state(), Dataset::Browse);
        // a save goes through now; a delete not done stays undone until asked again
        const bool deleted = action == QLatin1String("delete") && done;
        QCOMPARE(nameOf(table, keyField, key), action == QLatin1String("delete") ? (deleted ? QString() : before) : stored);
        QCOMPARE(ds->locate(keyField, key), !deleted);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE name = ?").arg(table), {stored}).toInt(),
                 stored.isEmpty() ? 0 : 1);
    }

    // A new client whose COMMIT never reaches the server, which does not notice the cut and
    // holds the write open while the window asks how it ended: ended within the wait (undone:
    // written once more, that one cut too in one row; committed), or past it (told not known;
    // the next 保存 asks first, after the server undid or committed it). The row is on the
    // server once or not at all, as told.
    void aWriteTheServerHoldsOpen_data()
    {
        QTest::addColumn<int>("ends");   // CuttingRelay::Release
        QTest::addColumn<bool>("withinWait");
        QTest::addColumn<bool>("againCut");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("toldNext");
        const int undone = CuttingRelay::Undone, committed = CuttingRelay::Committed;
        const QString unknown = QStringLiteral("保存时与数据库服务器的连接中断，无法确定资料是否已经保存。窗口中的修改仍然保留，"
                                               "请不要重新录入这条资料；稍后再保存或进行其他操作时（关闭窗口时也一样）"
                                               "会先向服务器确认并告诉您结果，不会重复保存。");
        QTest::newRow("undone within the wait") << undone << true << false << QString() << QString();
        QTest::newRow("undone within the wait, written again and cut")
            << undone << true << true << QStringLiteral("与数据库服务器的连接中断，资料没有保存。窗口中的修改仍然保留，请稍后再保存。")
            << QString();
        QTest::newRow("committed within the wait")
            << committed << true << false
            << QStringLiteral("保存时与数据库服务器的连接中断，但资料已经保存在服务器上，没有重复保存。窗口中显示的是服务器上保存的资料。")
            << QString();
        QTest::newRow("undone after the wait") << undone << false << false << unknown << QString();
        QTest::newRow("committed after the wait")
            << committed << false << false << unknown
            << QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认资料当时已经保存在服务器上，没有重复保存。窗口中显示的是服务器上保存的资料。");
    }
    void aWriteTheServerHoldsOpen()
    {
        QFETCH(int, ends);
        QFETCH(bool, withinWait);
        QFETCH(bool, againCut);
        QFETCH(QString, told);
        QFETCH(QString, toldNext);
        MessageRecorder boxes;
        auto w = openWindow(QStringLiteral("FormClient"));
        w->show();
        Dataset* ds = w->dsSingle();
        click(w.get(), "ToolButtonNEW");
        const QString key = ds->value(QStringLiteral("CLIENTID")).toString();
        const QString name = QStringLiteral("丁") + key;
        type(w.get(), "wwDBEdit8", name);
        int cuts = 0;
        relay->holdNextSave(&cuts, againCut, withinWait, CuttingRelay::Release(ends));
        boxes.clear();
        click(w.get(), "ToolButtonPOST");
        relay->setOnCut({});
        QCOMPARE(cuts, againCut ? 2 : 1);
        QCOMPARE(boxes.texts(), told.isEmpty() ? QStringList() : QStringList{told});
        const bool stored = withinWait && !againCut;
        QCOMPARE(nameOf(QStringLiteral("client"), QStringLiteral("clientid"), key), stored ? name : QString());
        QCOMPARE(ds->hasUnsettledWrite(), !withinWait);
        QCOMPARE(ds->state(), stored ? Dataset::Browse : Dataset::Insert);
        QCOMPARE(w->wwDBEdit8->text(), name);
        if (stored)
            return;

        relay->releaseUnnoticed(CuttingRelay::Release(ends));
        boxes.clear();
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(boxes.texts(), toldNext.isEmpty() ? QStringList() : QStringList{toldNext});
        QVERIFY(!ds->hasUnsettledWrite());
        QCOMPARE(ds->state(), Dataset::Browse);
        QCOMPARE(nameOf(QStringLiteral("client"), QStringLiteral("clientid"), key), name);
        QVERIFY(ds->locate(QStringLiteral("CLIENTID"), key));
    }

    // Goods go with the pending changes of the shared list in one transaction (not a row written
    // at once): a delete whose answer is lost is told as a delete of master data too, and the
    // window's next action settles it when the server was out of reach.
    void aGoodsDeleteIsToldAsADelete_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("toldLater");
        QTest::newRow("server back") << true << QStringLiteral("删除时与数据库服务器的连接中断，但资料已经从服务器上删除。") << QString();
        QTest::newRow("server out of reach") << false << QStringLiteral("无法确定资料是否已经删除：删除的最后一步已经发出")
                                             << QStringLiteral("上次删除时与数据库服务器的连接中断，现已确认资料当时已经从服务器上删除。");
    }
    void aGoodsDeleteIsToldAsADelete()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, told);
        QFETCH(QString, toldLater);
        const QString key = reachable ? QStringLiteral("LG1") : QStringLiteral("LG2");
        MessageRecorder boxes;
        auto w = goodsWindowOn(key, QStringLiteral("牛肉"));
        QVERIFY(w);
        Dataset* goods = dm->Lookups->AQryGOODS;
        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(!reachable);
        boxes.answer(QMessageBox::Yes);
        click(w.get(), "ToolButtonDELETE");
        QVERIFY(relay->hasCut());
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM goods WHERE goodsid = ?"), {key}).toInt(), 0);
        QCOMPARE(boxes.count(), 2);   // the question, then what became of the goods
        QVERIFY2(boxes.last().contains(told) && !boxes.last().contains(QStringLiteral("单据")), qPrintable(boxes.last()));
        if (!reachable) {
            relay->setOutOfReach(false);
            boxes.clear();
            click(w.get(), "ToolButtonRefresh");
            QCOMPARE(boxes.texts(), QStringList{toldLater});
        }
        QVERIFY(!goods->hasPendingUpdates());
        QVERIFY(!goods->locate(QStringLiteral("GOODSID"), key));
    }

    // The connection cut while the server tries the goods' delete (rolled back, never committed),
    // the server back at once or out of reach: the user reads in Chinese that the goods were not
    // deleted, and the goods stay on the server and in the list.
    void aGoodsTrialDeleteCutIsNoRefusal_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("key");
        const QString back = QStringLiteral("删除商品资料时与数据库服务器的连接中断，商品资料没有删除，服务器上的数据没有改变。现已重新连接，请再删除一次。");
        const QString away = QStringLiteral("商品资料没有删除，请检查网络和服务器后再试。");
        QTest::newRow("sent, server back") << true << int(CuttingRelay::StatementSent) << back << "LT1";
        QTest::newRow("answered, server back") << true << int(CuttingRelay::AnswerToStatement) << back << "LT2";
        QTest::newRow("sent, out of reach") << false << int(CuttingRelay::StatementSent) << away << "LT3";
    }
    void aGoodsTrialDeleteCutIsNoRefusal()
    {
        QFETCH(bool, reachable);
        QFETCH(int, cut);
        QFETCH(QString, told);
        QFETCH(QString, key);
        MessageRecorder boxes;
        auto w = goodsWindowOn(key, QStringLiteral("羊肉"));
        QVERIFY(w);
        Dataset* goods = dm->Lookups->AQryGOODS;
        if (cut == CuttingRelay::StatementSent)
            relay->cutAfterSending("delete_rows");
        else
            relay->cutAnswerTo("delete_rows");
        relay->setOutOfReach(!reachable);
        boxes.answer(QMessageBox::Yes);
        click(w.get(), "ToolButtonDELETE");
        QVERIFY(relay->hasCut());
        QCOMPARE(boxes.count(), 2);   // the question, then what became of the goods
        QVERIFY2(boxes.last().contains(told), qPrintable(boxes.last()));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM goods WHERE goodsid = ?"), {key}).toInt(), 1);
        QVERIFY(!goods->hasPendingUpdates());
        QVERIFY(goods->locate(QStringLiteral("GOODSID"), key));
    }

    // A delete whose outcome nobody could tell, the row still shown; the server back, the user
    // deletes it once more or edits it. The step learns first that the row is gone and ends
    // there: the row that takes its place is neither deleted nor put into editing.
    void aStepAfterADeleteFoundDoneTouchesNoOtherRow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("step");
        for (const char* step : {"ToolButtonDELETE", "ToolButtonEDIT"}) {
            QTest::addRow("client, %s", step) << "FormClient" << "client" << "clientid" << step;
            QTest::addRow("code table, %s", step) << "FormEMPTYPE" << "emptype" << "emptypeid" << step;
        }
    }
    void aStepAfterADeleteFoundDoneTouchesNoOtherRow()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        QFETCH(QString, step);
        db->exec(QStringLiteral("DELETE FROM %1 WHERE code IN ('ZZ1', 'ZZ2')").arg(table));
        db->exec(QStringLiteral("INSERT INTO %1 (%2, code, name) VALUES ('ZZ1', 'ZZ1', '甲删'), ('ZZ2', 'ZZ2', '乙留')").arg(table, keyField));
        MessageRecorder boxes;
        auto w = openWindow(window);
        w->show();
        Dataset* ds = w->dsSingle();
        QVERIFY(ds->locate(keyField, QStringLiteral("ZZ1")));
        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(true);
        boxes.answer(QMessageBox::Yes);
        click(w.get(), "ToolButtonDELETE");
        QVERIFY(relay->hasCut());
        QVERIFY(ds->hasUnsettledWrite());
        QCOMPARE(ds->value(keyField).toString(), QStringLiteral("ZZ1"));

        relay->setOutOfReach(false);
        boxes.clear();
        boxes.answer(QMessageBox::Yes);
        click(w.get(), step.toLatin1().constData());
        QVERIFY2(boxes.texts().join(u'|').contains(QStringLiteral("现已确认资料当时已经从服务器上删除。")), qPrintable(boxes.texts().join(u'|')));
        QVERIFY(!ds->hasUnsettledWrite());
        QCOMPARE(ds->state(), Dataset::Browse);
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(%1, ',' ORDER BY %1) FROM %2 WHERE code IN ('ZZ1', 'ZZ2')").arg(keyField, table))
                     .toString(),
                 QStringLiteral("ZZ2"));
        QVERIFY(!ds->locate(keyField, QStringLiteral("ZZ1")));
        QVERIFY(ds->locate(keyField, QStringLiteral("ZZ2")));
    }

    // An edit saved while its answer is lost and the server out of reach; the server back, the
    // next 保存 learns that it was stored and says so, and nothing else: the edit is the row's
    // saved state, not an edit still to make (which the changed row would refuse as another
    // user's change, at every further 保存). A further edit then saves as any. The server holds
    // each edit once.
    void aSettledEditIsNotTakenForAConflict_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("货品资料") << "goods";
        QTest::newRow("钢材产品定价") << "goods price";
        QTest::newRow("code table") << "code table";
    }
    void aSettledEditIsNotTakenForAConflict()
    {
        QFETCH(QString, window);
        db->exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name) VALUES ('LT', 'LT', '冻肉') ON CONFLICT DO NOTHING"));
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, goodstypedjid, dsprice) VALUES ('LE1', 'LE1', '羊肉', 'LT', 10) "
                                "ON CONFLICT (goodsid) DO UPDATE SET name = '羊肉', dsprice = 10"));
        db->exec(QStringLiteral("DELETE FROM emptype WHERE code = 'LE1'"));
        db->exec(QStringLiteral("INSERT INTO emptype (emptypeid, code, name) VALUES ('LE1', 'LE1', '装卸')"));
        Dataset* goods = reopenedGoods();

        // the window's edit of row LE1 and its 保存, and what the server holds of it
        std::function<void(const QString&)> edit;
        std::function<void()> save;
        std::function<QString()> stored;
        // a whole further edit, saved
        std::function<void(const QString&)> editAndSave;
        std::unique_ptr<QWidget> held;
        if (window == QLatin1String("goods")) {
            auto w = openWindow<TFormGOODS>(QStringLiteral("FormGOODS"));
            w->show();
            QVERIFY(goods->locate(QStringLiteral("GOODSID"), QStringLiteral("LE1")));
            TFormGOODS* gw = w.get();
            held.reset(w.release());
            stored = [this] { return nameOf(QStringLiteral("goods"), QStringLiteral("goodsid"), QStringLiteral("LE1")); };
            editAndSave = [gw](const QString& name) {
                whenModal<TDLGFormGOODSEDIT>([name](TDLGFormGOODSEDIT& d) {
                    d.EditNAME->setText(name);
                    emit d.EditNAME->editingFinished();
                    QTest::mouseClick(d.ToolButtonPOST, Qt::LeftButton);
                    if (d.isVisible())
                        QTest::mouseClick(d.ToolButtonCANCEL, Qt::LeftButton);
                });
                click(gw, "ToolButtonEDIT");
            };
        } else if (window == QLatin1String("goods price")) {
            TDBOperation engine;
            auto* w = qobject_cast<TFormGoodsPrice*>(engine.OpenFormByName(QStringLiteral("FormGoodsPrice")));
            QVERIFY(w);
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            held.reset(w);
            w->show();
            w->CheckBox2->setChecked(true);
            w->EditCODE->setText(QStringLiteral("LE1"));
            click(w, "ToolButtonQuery");
            QCOMPARE(w->AQrySum->recordCount(), 1);
            click(w, "ToolButtonEDIT");
            edit = [w](const QString& price) {
                const QModelIndex ix = w->DetailGrid->model()->index(0, w->DetailGrid->datasetModel()->columnOf(QStringLiteral("DSPRICE")));
                QVERIFY(w->DetailGrid->model()->setData(ix, price));
            };
            save = [w] { click(w, "ToolButtonPOST"); };
            stored = [this] { return db->scalar(QStringLiteral("SELECT dsprice::numeric(18,0)::text FROM goods WHERE goodsid = 'LE1'")).toString(); };
            editAndSave = [w, edit, save](const QString& price) {
                click(w, "ToolButtonEDIT");
                edit(price);
                save();
            };
        } else {
            auto w = openWindow(QStringLiteral("FormEMPTYPE"));
            w->show();
            QVERIFY(w->dsSingle()->locate(QStringLiteral("EMPTYPEID"), QStringLiteral("LE1")));
            TFormSingleTable* sw = w.get();
            held.reset(w.release());
            edit = [sw](const QString& name) {
                if (!sw->dsSingle()->isEditing())
                    click(sw, "ToolButtonEDIT");
                type(sw, "wwDBEdit8", name);
            };
            save = [sw] { click(sw, "ToolButtonPOST"); };
            stored = [this] { return nameOf(QStringLiteral("emptype"), QStringLiteral("emptypeid"), QStringLiteral("LE1")); };
            editAndSave = [edit, save](const QString& name) {
                edit(name);
                save();
            };
        }
        const bool price = window == QLatin1String("goods price");
        const QString first = price ? QStringLiteral("25") : QStringLiteral("羊肉一");
        const QString second = price ? QStringLiteral("30") : QStringLiteral("羊肉二");

        MessageRecorder boxes;
        const auto lostThenSettled = [&](const std::function<void(const QString&)>& typeIt, const std::function<void()>& saveIt) {
            typeIt(first);
            relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
            relay->setOutOfReach(true);
            boxes.clear();
            saveIt();
            QVERIFY(relay->hasCut());
            QVERIFY2(boxes.count() == 1 && boxes.last().contains(QStringLiteral("无法确定")), qPrintable(boxes.texts().join(u'|')));
            QCOMPARE(stored(), first);

            relay->setOutOfReach(false);
            boxes.clear();
            saveIt();
            // a row written at once says what it did (a change), a save of the list's edits that it saved
            const QString told = window == QLatin1String("code table") ? QStringLiteral("现已确认对资料的修改当时已经保存在服务器上")
                                                                        : QStringLiteral("现已确认资料当时已经保存在服务器上");
            QVERIFY2(boxes.count() == 1 && boxes.last().contains(told), qPrintable(boxes.texts().join(u'|')));
            QCOMPARE(stored(), first);
        };
        if (window == QLatin1String("goods")) {
            bool ran = false;
            whenModal<TDLGFormGOODSEDIT>([&](TDLGFormGOODSEDIT& d) {
                ran = true;
                lostThenSettled(
                    [&d](const QString& name) {
                        d.EditNAME->setText(name);
                        emit d.EditNAME->editingFinished();
                    },
                    [&d] { QTest::mouseClick(d.ToolButtonPOST, Qt::LeftButton); });
                // saved: the dialog closed
                const bool open = d.isVisible();
                if (open)
                    QTest::mouseClick(d.ToolButtonCANCEL, Qt::LeftButton);
                QVERIFY(!open);
            });
            click(static_cast<TFormGOODS*>(held.get()), "ToolButtonEDIT");
            QVERIFY(ran);
            QVERIFY(!goods->hasPendingUpdates());
        } else {
            lostThenSettled(edit, save);
        }
        if (QTest::currentTestFailed())
            return;

        boxes.clear();
        editAndSave(second);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(stored(), second);
        const QString table = window == QLatin1String("code table") ? QStringLiteral("emptype") : QStringLiteral("goods");
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE code = 'LE1'").arg(table)).toInt(), 1);
    }

    // A row written at once while the answer to its COMMIT is lost and the server out of
    // reach, then edited further (name and 备注). The server back, 保存 learns that the first
    // write was stored and writes the later edits on the same click, as it tells; 取消 drops
    // them and shows the row as stored, as it tells. The server holds the row once.
    void editsMadeAfterALostWriteAreSavedToo_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("extraEdit");    // a second editor, typed after the lost write
        QTest::addColumn<QString>("extraField");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("told");
        const QString savedMore = QStringLiteral("当时已经保存在服务器上，没有重复保存；之后的修改现在接着保存。");
        QTest::newRow("计量单位 new, 保存") << "FormUNIT" << "unit" << "unitid" << "unitname" << "wwDBEdit2" << "remark" << "new" << "ToolButtonPOST"
                                         << QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认资料") + savedMore;
        QTest::newRow("计量单位 edit, 保存") << "FormUNIT" << "unit" << "unitid" << "unitname" << "wwDBEdit2" << "remark" << "edit" << "ToolButtonPOST"
                                          << QStringLiteral("上次修改时与数据库服务器的连接中断，现已确认对资料的修改") + savedMore;
        QTest::newRow("客户资料 edit, 保存") << "FormClient" << "client" << "clientid" << "name" << "EditPHONE" << "phone" << "edit" << "ToolButtonPOST"
                                          << QStringLiteral("上次修改时与数据库服务器的连接中断，现已确认对资料的修改") + savedMore;
        QTest::newRow("计量单位 edit, 取消")
            << "FormUNIT" << "unit" << "unitid" << "unitname" << "wwDBEdit2" << "remark" << "edit" << "ToolButtonCANCEL"
            << QStringLiteral("上次修改时与数据库服务器的连接中断，现已确认对资料的修改当时已经保存在服务器上，没有重复保存。"
                              "窗口中显示的是服务器上保存的资料。");
    }
    void editsMadeAfterALostWriteAreSavedToo()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        QFETCH(QString, nameField);
        QFETCH(QString, extraEdit);
        QFETCH(QString, extraField);
        QFETCH(QString, action);
        QFETCH(QString, step);
        QFETCH(QString, told);
        MessageRecorder boxes;
        auto w = openWindow(window);
        w->show();
        Dataset* ds = w->dsSingle();
        click(w.get(), "ToolButtonNEW");
        const QString key = ds->value(keyField).toString();
        QVERIFY(!key.isEmpty());
        type(w.get(), "wwDBEdit8", QStringLiteral("甲") + key);
        if (action == QLatin1String("edit")) {
            click(w.get(), "ToolButtonPOST");
            QVERIFY(ds->locate(keyField, key));
            click(w.get(), "ToolButtonEDIT");
            type(w.get(), "wwDBEdit8", QStringLiteral("乙") + key);
        }
        const QString sent = (action == QLatin1String("edit") ? QStringLiteral("乙") : QStringLiteral("甲")) + key;
        const auto onServer = [&] {
            return db->scalar(QStringLiteral("SELECT string_agg(%1 || '|' || coalesce(%4, ''), ',') FROM %2 WHERE %3 = ?")
                                  .arg(nameField, table, keyField, extraField),
                              {key})
                .toString();
        };
        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(true);
        boxes.clear();
        click(w.get(), "ToolButtonPOST");
        QVERIFY(relay->hasCut());
        QVERIFY2(boxes.count() == 1 && boxes.last().contains(QStringLiteral("无法确定")), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(onServer(), sent + QLatin1Char('|'));
        QVERIFY(ds->isEditing());

        // edited further while nobody can tell; the server back, the step settles first
        type(w.get(), "wwDBEdit8", QStringLiteral("丙") + key);
        type(w.get(), extraEdit.toLatin1().constData(), QStringLiteral("后补"));
        relay->setOutOfReach(false);
        boxes.clear();
        click(w.get(), step.toLatin1().constData());
        QCOMPARE(boxes.texts(), QStringList{told});
        const bool saved = step == QLatin1String("ToolButtonPOST");
        const QString shown = saved ? QStringLiteral("丙") + key : sent;
        QCOMPARE(onServer(), saved ? shown + QStringLiteral("|后补") : sent + QLatin1Char('|'));
        QVERIFY(!ds->hasUnsettledWrite());
        QCOMPARE(ds->state(), Dataset::Browse);
        QVERIFY(ds->locate(keyField, key));
        QCOMPARE(w->wwDBEdit8->text(), shown);
        QCOMPARE(ds->value(extraField).toString(), saved ? QStringLiteral("后补") : QString());
    }

    // 计量单位 saved with its name left empty (the server stores ''), then given a name: the
    // row is nobody else's change, and the name is stored.
    void aRowSavedWithAnEmptyNameTakesOne()
    {
        MessageRecorder boxes;
        auto w = openWindow(QStringLiteral("FormUNIT"));
        w->show();
        Dataset* ds = w->dsSingle();
        click(w.get(), "ToolButtonNEW");
        const QString key = ds->value(QStringLiteral("UNITID")).toString();
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(ds->state(), Dataset::Browse);
        QCOMPARE(db->scalar(QStringLiteral("SELECT unitname FROM unit WHERE unitid = ?"), {key}).toString(), QString());
        QVERIFY(ds->locate(QStringLiteral("UNITID"), key));
        click(w.get(), "ToolButtonEDIT");
        type(w.get(), "wwDBEdit8", QStringLiteral("箱"));
        click(w.get(), "ToolButtonPOST");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(ds->state(), Dataset::Browse);
        QCOMPARE(db->scalar(QStringLiteral("SELECT unitname FROM unit WHERE unitid = ?"), {key}).toString(), QStringLiteral("箱"));
    }

    // A window closed while the outcome of its write is not known asks, as for unsaved edits;
    // saving then settles it once the server answers.
    void closingAsksWhileTheOutcomeIsOpen()
    {
        MessageRecorder boxes;
        auto w = openWindow(QStringLiteral("FormClient"));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        Dataset* ds = w->dsSingle();
        click(w.get(), "ToolButtonNEW");
        const QString key = ds->value(QStringLiteral("CLIENTID")).toString();
        type(w.get(), "wwDBEdit8", QStringLiteral("丙") + key);
        relay->cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay->setOutOfReach(true);
        click(w.get(), "ToolButtonPOST");
        QVERIFY(ds->hasUnsettledWrite());

        // still out of reach: Yes (save) is told that the server cannot be reached, and the window stays
        boxes.clear();
        boxes.answer(QMessageBox::Yes);
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QVERIFY(ds->hasUnsettledWrite());
        QCOMPARE(boxes.texts().value(0), QStringLiteral("当前数据资料已被修改，是否需要保存？"));
        QVERIFY2(boxes.texts().value(1).startsWith(QStringLiteral("无法连接数据库服务器")), qPrintable(boxes.texts().join(u'|')));

        relay->setOutOfReach(false);
        boxes.clear();
        boxes.answer(QMessageBox::Yes);
        QVERIFY(w->close());
        QCOMPARE(boxes.count(), 2);
        QVERIFY2(boxes.last().contains(QStringLiteral("现已确认资料当时已经保存在服务器上")), qPrintable(boxes.last()));
        QCOMPARE(nameOf(QStringLiteral("client"), QStringLiteral("clientid"), key), QStringLiteral("丙") + key);
    }
};

QTEST_MAIN(TestLostAnswers)
#include "tst_lostanswers.moc"
