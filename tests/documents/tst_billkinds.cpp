// The one table of bill kinds against the server's billkind, the bill-type names and the
// open-bill dispatcher filled from it, and the built windows set up from their rows.
#include "billengine/TDBOperation.h"
#include "billengine/TFormBillROOT.h"
#include "foundation/WindowFactory.h"
#include "data/Dataset.h"
#include "documents/BillKinds.h"
#include "documents/ColdStorageDriver.h"
#include "foundation/BillTypes.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/WindowDriver.h"
#include "support/MessageRecorder.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QtTest>

using namespace ColdStorageDriver;

class TestBillKinds : public QObject
{
    Q_OBJECT
    DemoAccountSet set;

    static QString text(const char* s) { return s ? QString::fromUtf8(s).toLower() : QString(); }

private slots:
    void initTestCase() { set.openDemo(); }
    void cleanupTestCase() { set.closeDemo(); }

    // Every row the server knows has its twin in billkind (tables, type, prefix, direction,
    // name), and every billkind row has its row in the client.
    void rowsMatchTheServer()
    {
        QStringList serverTables;
        QSqlQuery all(QStringLiteral("SELECT mastertable FROM billkind ORDER BY 1"));
        while (all.next())
            serverTables << all.value(0).toString();
        QStringList clientTables;
        for (const BillKind& k : BillKinds()) {
            if (!k.onServer)
                continue;
            const QString master = text(k.master);
            clientTables << master;
            QSqlQuery q;
            q.prepare(QStringLiteral("SELECT coalesce(linestable, ''), coalesce(feestable, ''), billtype, prefix, "
                                     "inoutflag, name FROM billkind WHERE mastertable = :m"));
            q.bindValue(QStringLiteral(":m"), master);
            QVERIFY2(q.exec() && q.next(), qPrintable(master));
            QCOMPARE(q.value(0).toString(), text(k.lines));
            QCOMPARE(q.value(1).toString(), text(k.fees));
            QCOMPARE(q.value(2).toInt(), k.billType);
            QCOMPARE(q.value(3).toString(), QString::fromLatin1(k.prefix));
            QCOMPARE(q.value(4).toInt(), k.inOut);
            QCOMPARE(q.value(5).toString(), QString::fromUtf8(k.caption));
        }
        clientTables.sort();
        QCOMPARE(clientTables, serverTables);
    }

    void billTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("window");
        QTest::newRow("-1 opening stock") << -1 << "库存初始" << "FormCSHBILL";
        QTest::newRow("0") << 0 << "" << "";
        QTest::newRow("1") << 1 << "采购入库" << "FormCGRKBILL";
        QTest::newRow("4 named receipt, opens freight") << 4 << "销售收款" << "FormYunFeiFKBILL";
        QTest::newRow("10") << 10 << "其它出库" << "FormQTCKBILL";
        QTest::newRow("12 named return, opens receipt") << 12 << "销售退货" << "FormXSSKBILL";
        QTest::newRow("14") << 14 << "" << "";
        QTest::newRow("34") << 34 << "" << "";
        QTest::newRow("35") << 35 << "" << "FormZCHYBILL";
        QTest::newRow("103") << 103 << "" << "";
        QTest::newRow("201") << 201 << "" << "FormQGDBILL";
        QTest::newRow("202 loose-storage outbound") << 202 << "" << "FormQTCKBILL";
        QTest::newRow("702") << 702 << "销售订单" << "";
        QTest::newRow("711") << 711 << "" << "";
        QTest::newRow("888") << 888 << "" << "FormCWPingZBILL";
    }
    void billTypes()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, window);
        QCOMPARE(BillTypeWindow(type), window);
        Dataset rows;
        rows.setSql(QStringLiteral("SELECT :t::integer AS billtype, 'old'::text AS billtypename"));
        rows.setParam(QStringLiteral("t"), type);
        rows.open();
        rows.edit();
        SetBillTypeName(rows, QStringLiteral("BILLTYPE"), QStringLiteral("BillTypeName"));
        QCOMPARE(rows.value(QStringLiteral("billtypename")).toString(), name.isEmpty() ? QStringLiteral("old") : name);
        rows.cancel();
    }

    // Both contracts carry type 31: each bill opens the window of the table that keeps it.
    void sharedTypeOpensTheBillsOwnWindow()
    {
        set.db->exec(QStringLiteral("INSERT INTO storezchym (billid, code, billdate, yyyymm, billtype) "
                                    "VALUES ('K-ZC', 'ZC1', current_date, kv_period(), 31)"));
        set.db->exec(QStringLiteral("INSERT INTO storebchym (billid, code, billdate, yyyymm, billtype) "
                                    "VALUES ('K-BY', 'BY1', current_date, kv_period(), 31)"));
        QCOMPARE(BillTypeWindowFor(31, QStringLiteral("K-ZC")), QStringLiteral("FormZCHYBILL"));
        QCOMPARE(BillTypeWindowFor(31, QStringLiteral("K-BY")), QStringLiteral("FormBCHYBILL"));
        QCOMPARE(BillTypeWindowFor(35, QStringLiteral("K-ZC")), QStringLiteral("FormZCHYBILL"));
        QCOMPARE(BillTypeWindowFor(201, QStringLiteral("K-ZC")), QStringLiteral("FormQGDBILL"));
    }

    // A window's list holds the open period (a kind that lists "all" also its unposted bills,
    // the opening stock every bill); a posted bill of an earlier month is still found by 查找
    // without a condition, and the window opened on it alone (as the posting-order list and
    // the reports open a row's bill) shows it.
    void olderBillsStayReachable_data()
    {
        QTest::addColumn<QString>("window");
        for (const BillKind& k : BillKinds())
            if (k.create)
                QTest::newRow(k.window) << QString::fromLatin1(k.window);
    }
    void olderBillsStayReachable()
    {
        QFETCH(QString, window);
        const BillKind& k = *FindBillKind(window);
        const QString master = text(k.master);
        const QDate month = QDate::fromString(SysInfo.StockPeriod + QStringLiteral("01"), QStringLiteral("yyyyMMdd")).addMonths(-1);
        const QString before = month.toString(QStringLiteral("yyyyMM"));
        set.db->execAsPosting(QStringLiteral("INSERT INTO %1 (billid, code, yyyymm, billdate, flagpost) "
                                             "VALUES ('OLD-POSTED', 'OLD-1', ?, ?, 1), ('OLD-OPEN', 'OLD-2', ?, ?, 0)").arg(master),
                              {before, month, before, month});
        const auto gone = qScopeGuard([&] {
            set.db->execAsPosting(QStringLiteral("DELETE FROM %1 WHERE billid IN ('OLD-POSTED', 'OLD-OPEN')").arg(master));
        });
        const auto codes = [](Dataset* ds) {
            QStringList c;
            for (int i = 0; i < ds->recordCount(); ++i)
                c << ds->valueAt(i, QStringLiteral("CODE")).toString();
            return c;
        };
        MessageRecorder boxes;
        {
            auto w = openWindow<TFormBillROOT>(window);
            const QStringList listed = codes(w->qryMaster);
            QCOMPARE(listed.contains(QStringLiteral("OLD-1")), k.list == BillList::AllNeverOne);
            QCOMPARE(listed.contains(QStringLiteral("OLD-2")), k.list != BillList::Period);
            whenModal([](QWidget* d) {
                auto* find = d->findChild<QPushButton*>(QStringLiteral("ButtonFind"));
                QVERIFY2(find, qPrintable(d->metaObject()->className() + QStringLiteral(" ") + d->windowTitle()));
                QTest::mouseClick(find, Qt::LeftButton);
            });
            // 查找 sits in the tool bar (the money-line and head-only templates: ToolButton32)
            const bool bar = w->findChild<QAbstractButton*>(QStringLiteral("ToolButtonSearch"));
            click(w.get(), bar ? QStringLiteral("ToolButtonSearch") : QStringLiteral("ToolButton32"));
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
            QVERIFY(codes(w->qryMaster).contains(QStringLiteral("OLD-1")));
        }
        TDBOperation engine;
        std::unique_ptr<QWidget> one(engine.OpenFormByName(window, QStringLiteral("OLD-POSTED"), 1));
        one->setAttribute(Qt::WA_DeleteOnClose, false);
        const QStringList shown = codes(qobject_cast<TFormBillROOT*>(one.get())->qryMaster);
        if (k.list == BillList::AllNeverOne)   // never opened on one bill: lists them all
            QVERIFY(shown.contains(QStringLiteral("OLD-1")));
        else
            QCOMPARE(shown, QStringList{QStringLiteral("OLD-1")});
    }

    // A built window is registered under its row's name and sets its engine from the row.
    void builtWindowsFollowTheirRows()
    {
        int built = 0;
        for (const BillKind& k : BillKinds()) {
            if (!k.create)
                continue;
            ++built;
            const QString name = QString::fromLatin1(k.window);
            QVERIFY2(WindowFactory::contains(name), qPrintable(name));
            std::unique_ptr<QWidget> w(WindowFactory::create(name));
            auto* bill = qobject_cast<TFormBillROOT*>(w.get());
            QVERIFY2(bill, qPrintable(name));
            bill->ensureCreated();
            QCOMPARE(bill->objectName(), name);
            QCOMPARE(bill->windowTitle(), QString::fromUtf8(k.caption));
            QCOMPARE(bill->DBOperation1->MasterTableName, QString::fromLatin1(k.master));
            QCOMPARE(bill->DBOperation1->DetailTableName, QString::fromLatin1(k.lines));
            QCOMPARE(bill->DBOperation1->SDetailTableName, k.fees ? QString::fromLatin1(k.fees) : QString());
            QCOMPARE(bill->DBOperation1->StrFlagDH, QString::fromLatin1(k.prefix));
            QCOMPARE(bill->DBOperation1->INOUTFLAG, k.inOut);
            QVERIFY2(QFile::exists(QStringLiteral(KV_SOURCE_DIR "/templates/%1.html").arg(QString::fromLatin1(k.print))),
                     qPrintable(name));
        }
        QCOMPARE(built, 28);
    }
};

QTEST_MAIN(TestBillKinds)
#include "tst_billkinds.moc"
