// The one table of bill kinds against the server's billkind, the bill-type names and the
// open-bill dispatcher filled from it, and the built windows set up from their rows.
#include "billengine/TDBOperation.h"
#include "billengine/TFormBillROOT.h"
#include "foundation/WindowFactory.h"
#include "data/DBGrid.h"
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
#include <QTabWidget>
#include <QtTest>

using namespace ColdStorageDriver;

// The tests share one demo account set, opened before the first and closed after the last, so rows
// a test inserts stay visible to later ones until deleted. Most of them take their expectations
// from BillKinds() or from the same database the windows read, not from constants.
class TestBillKinds : public QObject
{
    Q_OBJECT
    DemoAccountSet set;

    // Lower-cases a name from the kind table so it can be compared with the server's spelling. A
    // null pointer, as for a kind with no fees table, becomes an empty string instead of reaching
    // fromUtf8.
    static QString text(const char* s) { return s ? QString::fromUtf8(s).toLower() : QString(); }

private slots:
    void initTestCase() { set.openDemo(); }
    void cleanupTestCase() { set.closeDemo(); }

    // Every row the server knows has its twin in billkind (tables, type, prefix, direction,
    // name), and every billkind row has its row in the client.
    void rowsMatchTheServer()
    {
        // Kept as a list, not a set, so a table that appears twice on one side only makes the
        // final comparison fail.
        QStringList serverTables;
        QSqlQuery all(QStringLiteral("SELECT mastertable FROM billkind ORDER BY 1"));
        while (all.next())
            serverTables << all.value(0).toString();
        QStringList clientTables;
        for (const BillKind& k : BillKinds()) {
            // Kinds not marked onServer are left out of clientTables too, so a billkind row for
            // one of them would fail the last check.
            if (!k.onServer)
                continue;
            const QString master = text(k.master);
            clientTables << master;
            QSqlQuery q;
            // coalesce turns a NULL table name into '', which compares equal to what text()
            // returns for a null pointer.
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
        // The loop only proves that client rows exist on the server. This covers the other
        // direction: a billkind row without a client twin makes serverTables longer.
        QCOMPARE(clientTables, serverTables);
    }

    // An empty name means SetBillTypeName must leave the field alone, and an empty window means
    // the type opens nothing. The two are independent: 702 has a name but no window, 888 a window
    // but no name.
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
        // A one-row result made without any table. The name starts as 'old' so that a field left
        // untouched can be told from one overwritten with a blank.
        rows.setSql(QStringLiteral("SELECT :t::integer AS billtype, 'old'::text AS billtypename"));
        rows.setParam(QStringLiteral("t"), type);
        rows.open();
        rows.edit();
        SetBillTypeName(rows, QStringLiteral("BILLTYPE"), QStringLiteral("BillTypeName"));
        // Type 1 must turn 'old' into 采购入库, while type 14 has no name and must still read 'old'.
        QCOMPARE(rows.value(QStringLiteral("billtypename")).toString(), name.isEmpty() ? QStringLiteral("old") : name);
        rows.cancel();
    }

    // Both contracts carry type 31: each bill opens the window of the table that keeps it.
    void sharedTypeOpensTheBillsOwnWindow()
    {
        // Each id exists in just one of the two tables, and both bills have type 31, so only the
        // bill id can decide which window is right.
        set.db->exec(QStringLiteral("INSERT INTO storezchym (billid, code, billdate, yyyymm, billtype) "
                                    "VALUES ('K-ZC', 'ZC1', current_date, kv_period(), 31)"));
        set.db->exec(QStringLiteral("INSERT INTO storebchym (billid, code, billdate, yyyymm, billtype) "
                                    "VALUES ('K-BY', 'BY1', current_date, kv_period(), 31)"));
        QCOMPARE(BillTypeWindowFor(31, QStringLiteral("K-ZC")), QStringLiteral("FormZCHYBILL"));
        QCOMPARE(BillTypeWindowFor(31, QStringLiteral("K-BY")), QStringLiteral("FormBCHYBILL"));
        // Types with a single window ignore where the bill is kept: K-ZC lies in storezchym, yet
        // with type 201 the answer is still FormQGDBILL.
        QCOMPARE(BillTypeWindowFor(35, QStringLiteral("K-ZC")), QStringLiteral("FormZCHYBILL"));
        QCOMPARE(BillTypeWindowFor(201, QStringLiteral("K-ZC")), QStringLiteral("FormQGDBILL"));
    }

    // A window's list holds every bill of its table where the kind lists "all" and the open
    // period where it lists "period"; a posted bill of an earlier month is still found by 查找
    // without a condition, and the window opened on it alone (as the posting-order list and
    // the reports open a row's bill) shows it.
    void olderBillsStayReachable_data()
    {
        QTest::addColumn<QString>("window");
        // One data row per kind that has a create entry, so a newly built window is covered
        // without touching this test.
        for (const BillKind& k : BillKinds())
            if (k.create)
                QTest::newRow(k.window) << QString::fromLatin1(k.window);
    }
    void olderBillsStayReachable()
    {
        QFETCH(QString, window);
        // The name was taken from BillKinds() by the data function, so the lookup is dereferenced
        // without a null check.
        const BillKind& k = *FindBillKind(window);
        const QString master = text(k.master);
        // StockPeriod is yyyyMM text, and adding 01 makes it a full date so that the step back
        // crosses a year end: 202401 becomes 20240101, then 2023-12-01, and before is 202312.
        const QDate month = QDate::fromString(SysInfo.StockPeriod + QStringLiteral("01"), QStringLiteral("yyyyMMdd")).addMonths(-1);
        const QString before = month.toString(QStringLiteral("yyyyMM"));
        // One posted and one open bill, both in the month before the open period. The table name
        // goes in through arg because an identifier cannot be a bound value; the four question
        // marks take month text and date in turn.
        set.db->execAsPosting(QStringLiteral("INSERT INTO %1 (billid, code, yyyymm, billdate, flagpost) "
                                             "VALUES ('OLD-POSTED', 'OLD-1', ?, ?, 1), ('OLD-OPEN', 'OLD-2', ?, ?, 0)").arg(master),
                              {before, month, before, month});
        // A failed QVERIFY or QCOMPARE returns from the function at once, so the clean-up hangs on
        // a scope guard. Being declared before the windows, it runs after they are destroyed.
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
            // Both bills belong to last month, so a Period list must hold neither and the other
            // kinds must hold both, posted or not.
            QCOMPARE(listed.contains(QStringLiteral("OLD-1")), k.list != BillList::Period);
            QCOMPARE(listed.contains(QStringLiteral("OLD-2")), k.list != BillList::Period);
            // Set up before the click, since the dialog appears during it and the handler must
            // already be waiting to press ButtonFind. A QVERIFY2 in here leaves only the lambda,
            // not the test.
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
        // The unique_ptr owns the returned window, so delete-on-close is switched off on the next
        // line; otherwise closing it would delete it a second time.
        std::unique_ptr<QWidget> one(engine.OpenFormByName(window, QStringLiteral("OLD-POSTED"), 1));
        one->setAttribute(Qt::WA_DeleteOnClose, false);
        const QStringList shown = codes(qobject_cast<TFormBillROOT*>(one.get())->qryMaster);
        // For the other kinds the list must be exactly OLD-1. OLD-2 shares its table and month, so
        // its absence shows that the bill id did the narrowing.
        if (k.list == BillList::AllNeverOne)   // never opened on one bill: lists them all
            QVERIFY(shown.contains(QStringLiteral("OLD-1")));
        else
            QCOMPARE(shown, QStringList{QStringLiteral("OLD-1")});
    }

    // The list of every bill reads its first page as the window opens, the next as the list
    // is scrolled to its end and the rest for the last bill: every bill once, in number order,
    // and the bill shown stays the one it was.
    void longListReadsInPages()
    {
        // With pages of 200, 450 bills need more than two. lpad gives PG0001 to PG0450, so text
        // order is also number order.
        set.db->exec(QStringLiteral("INSERT INTO storeqgdm (billid, code, yyyymm, billdate) "
                                    "SELECT 'PG' || i, 'PG' || lpad(i::text, 4, '0'), kv_period(), current_date "
                                    "FROM generate_series(1, 450) i"));
        const auto gone = qScopeGuard([&] { set.db->exec(QStringLiteral("DELETE FROM storeqgdm WHERE billid LIKE 'PG%'")); });
        QStringList codes;
        // The expected order is read back from the table after the insert, so bills already in the
        // demo set are counted as well.
        QSqlQuery all(QStringLiteral("SELECT code FROM storeqgdm ORDER BY code"));
        while (all.next())
            codes << all.value(0).toString();
        const auto listed = [](Dataset* ds) {
            QStringList c;
            for (int i = 0; i < ds->recordCount(); ++i)
                c << ds->valueAt(i, QStringLiteral("CODE")).toString();
            return c;
        };
        auto w = openWindow<TFormBillROOT>(QStringLiteral("FormQGDBILL"));
        QCOMPARE(listed(w->qryMaster), codes.mid(0, 200));
        w->PageControl1->setCurrentIndex(1);
        w->DetailGrid->scrollToBottom();
        // Polls while events are processed, because the next page need not have arrived when
        // scrollToBottom returns.
        QTRY_VERIFY(w->qryMaster->recordCount() > 200);
        w->resize(1280, 760);
        TemplateFixture::screenshot(w.get(), QStringLiteral("FormQGDBILL-list"));
        // Compared with as many codes as have been read so far, so it holds however many pages
        // came in, and fails on a skipped or repeated bill.
        QCOMPARE(listed(w->qryMaster), codes.mid(0, w->qryMaster->recordCount()));
        // Reading more rows must not move the current record, which is still the first bill.
        QCOMPARE(w->qryMaster->value(QStringLiteral("CODE")).toString(), codes.first());
        // Moving to the last bill needs all remaining rows, so the list must now equal the whole
        // table.
        click(w.get(), QStringLiteral("ToolButton8"));
        QCOMPARE(listed(w->qryMaster), codes);
        QCOMPARE(w->qryMaster->value(QStringLiteral("CODE")).toString(), codes.last());
    }

    // Each bill list names the bill's party under its own title: the sales outbound bill its
    // buyer (with the goods' owner beside it), the purchase inbound bill its vendor, the expense
    // bill its client, with the pay type under 付款方式.
    void billListsNameTheirParty_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("shown");   // title=name|title=name
        // min() picks an existing row the same way on each run. 9999 is excluded because the sales
        // bill uses it as the goods' owner: with a different buyer, swapped columns cannot pass.
        const QString client = set.db->scalar(QStringLiteral("SELECT min(clientid) FROM client WHERE clientid <> '9999'")).toString();
        const QString clientName = set.db->scalar(QStringLiteral("SELECT name FROM client WHERE clientid = ?"), {client}).toString();
        const QString vendor = set.db->scalar(QStringLiteral("SELECT min(vendorid) FROM vendor")).toString();
        const QString vendorName = set.db->scalar(QStringLiteral("SELECT name FROM vendor WHERE vendorid = ?"), {vendor}).toString();
        const QString payType = set.db->scalar(QStringLiteral("SELECT min(paytypeid) FROM paytype")).toString();
        const QString payTypeName = set.db->scalar(QStringLiteral("SELECT paytypename FROM paytype WHERE paytypeid = ?"), {payType}).toString();
        // In storexsckm the buyer is in newclientid and clientid holds the owner, so 客户 must show
        // the former and 货主 the latter.
        QTest::newRow("销售出库单") << "FormXSCKBILL"
            << QStringLiteral("INSERT INTO storexsckm (billid, code, yyyymm, billdate, clientid, newclientid) "
                              "VALUES ('PTY1', 'PTY-1', kv_period(), current_date, '9999', '%1')").arg(client)
            << QStringLiteral("客户=%1|货主=自营业务").arg(clientName);
        QTest::newRow("采购入库单") << "FormCGRKBILL"
            << QStringLiteral("INSERT INTO storecgrkm (billid, code, yyyymm, billdate, clientid, vendorid) "
                              "VALUES ('PTY1', 'PTY-1', kv_period(), current_date, '9999', '%1')").arg(vendor)
            << QStringLiteral("供应商=%1").arg(vendorName);
        // Here clientid itself is the party shown under 客户, unlike in the sales bill.
        QTest::newRow("费用开支") << "FormStoreFYKZBILL"
            << QStringLiteral("INSERT INTO storefykzm (billid, code, yyyymm, billdate, clientid, paytypeid) "
                              "VALUES ('PTY1', 'PTY-1', kv_period(), current_date, '%1', '%2')").arg(client, payType)
            << QStringLiteral("客户=%1|付款方式=%2").arg(clientName, payTypeName);
    }
    void billListsNameTheirParty()
    {
        QFETCH(QString, window);
        QFETCH(QString, insert);
        QFETCH(QString, shown);
        set.db->exec(insert);
        // Takes the third space-separated word, so "INSERT INTO storexsckm (billid" gives
        // storexsckm. The insert texts must keep that shape, with single spaces, for the clean-up
        // to find its table.
        const QString table = insert.section(QLatin1Char(' '), 2, 2);
        const auto gone = qScopeGuard([&] { set.db->exec(QStringLiteral("DELETE FROM %1 WHERE billid = 'PTY1'").arg(table)); });
        auto w = openWindow<TFormBillROOT>(window);
        QVERIFY(w->qryMaster->locate(QStringLiteral("BILLID"), QStringLiteral("PTY1")));
        // The dataset's record number is used directly as the grid model's row below.
        const int row = w->qryMaster->recNo();
        QAbstractItemModel* m = w->DetailGrid->model();
        QStringList titles;
        for (int c = 0; c < m->columnCount(); ++c)
            titles << m->headerData(c, Qt::Horizontal).toString();
        // "客户=A|付款方式=B" splits into two pairs, each cut at its first equals sign. A name may
        // therefore contain "=" but not "|".
        for (const QString& pair : shown.split(QLatin1Char('|'))) {
            const QString title = pair.section(QLatin1Char('='), 0, 0);
            // The position in titles is the column number, so a column is found by its heading and
            // may move freely within the grid.
            const int c = titles.indexOf(title);
            QVERIFY2(c >= 0, qPrintable(title + QStringLiteral(" in ") + titles.join(QLatin1Char(','))));
            QCOMPARE(m->index(row, c).data().toString().trimmed(), pair.section(QLatin1Char('='), 1));
        }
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
            // Registration is checked first, so a missing window is reported by name before create
            // is called.
            QVERIFY2(WindowFactory::contains(name), qPrintable(name));
            std::unique_ptr<QWidget> w(WindowFactory::create(name));
            auto* bill = qobject_cast<TFormBillROOT*>(w.get());
            QVERIFY2(bill, qPrintable(name));
            bill->ensureCreated();
            QCOMPARE(bill->objectName(), name);
            QCOMPARE(bill->windowTitle(), QString::fromUtf8(k.caption));
            // Table names are compared here exactly as the row spells them, without the
            // lower-casing used against the server.
            QCOMPARE(bill->DBOperation1->MasterTableName, QString::fromLatin1(k.master));
            QCOMPARE(bill->DBOperation1->DetailTableName, QString::fromLatin1(k.lines));
            QCOMPARE(bill->DBOperation1->SDetailTableName, k.fees ? QString::fromLatin1(k.fees) : QString());
            QCOMPARE(bill->DBOperation1->StrFlagDH, QString::fromLatin1(k.prefix));
            QCOMPARE(bill->DBOperation1->INOUTFLAG, k.inOut);
            // KV_SOURCE_DIR is a string macro joined to the path at compile time, and print
            // supplies the template's base name.
            QVERIFY2(QFile::exists(QStringLiteral(KV_SOURCE_DIR "/templates/%1.html").arg(QString::fromLatin1(k.print))),
                     qPrintable(name));
        }
        // The loop passes silently over rows without create, so a window that lost its entry would
        // go unnoticed. Adding or removing a built window means changing this count.
        QCOMPARE(built, 28);
    }
};

// Supplies main() with an application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestBillKinds)
#include "tst_billkinds.moc"
