// A dataset read in pages: the first page when it opens, the rest from the cursor its session
// holds as moves, searches, new rows and views ask for it, every row once and as of the
// opening; a whole read where a cursor could not outlive its transaction.
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/Transaction.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

class TestDatasetPages : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

    static QStringList all() { return codes(1, 10); }
    static QStringList codes(int from, int to)
    {
        QStringList c;
        for (int i = from; i <= to; ++i)
            c << QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'));
        return c;
    }
    static QStringList read(const Dataset& ds)
    {
        QStringList c;
        for (int i = 0; i < ds.recordCount(); ++i)
            c << ds.valueAt(i, QStringLiteral("CODE")).toString();
        return c;
    }
    // The cursors the session of the connection holds.
    static int cursors(const QString& connection = QLatin1String(QSqlDatabase::defaultConnection))
    {
        QSqlQuery q(QSqlDatabase::database(connection));
        q.exec(QStringLiteral("SELECT count(*) FROM pg_cursors"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    static std::unique_ptr<Dataset> paged(int rows, const QString& connection = {})
    {
        auto ds = std::make_unique<Dataset>(nullptr, connection);
        ds->setObjectName(QStringLiteral("qryMaster"));
        ds->setSql(QStringLiteral("SELECT * FROM tpg WHERE code >= :first ORDER BY code"));
        ds->setParam(QStringLiteral("first"), QStringLiteral("K"));
        ds->setUpdateTable(QStringLiteral("tpg"));
        ds->setKeyFields({QStringLiteral("ID")});
        ds->setPageRows(rows);
        return ds;
    }

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral("CREATE TABLE tpg (id varchar(8) PRIMARY KEY, code varchar(8) UNIQUE, amt numeric(18,2))"));
    }
    void init()
    {
        db->exec(QStringLiteral("DELETE FROM tpg"));
        db->exec(QStringLiteral("INSERT INTO tpg SELECT 'I' || i, 'K' || lpad(i::text, 2, '0'), i * 1.5 "
                                "FROM generate_series(1, 10) i"));
    }
    void cleanupTestCase() { delete db; }

    // The first page comes with the opening; each way of asking for more reads on as far as
    // it needs, and the rest then comes once, in order, and the cursor ends with it.
    void readsOnAsAsked_data()
    {
        QTest::addColumn<QString>("ask");
        QTest::addColumn<int>("held");      // rows read after the asking
        QTest::addColumn<QString>("current");
        QTest::newRow("nothing") << "" << 3 << "K01";
        QTest::newRow("next page") << "fetchMore" << 6 << "K01";
        QTest::newRow("next past the page") << "next" << 6 << "K04";
        QTest::newRow("move far") << "moveTo" << 9 << "K09";
        QTest::newRow("last") << "last" << 10 << "K10";
        QTest::newRow("locate a later key") << "locate" << 10 << "K08";
        QTest::newRow("look up a later key") << "lookup" << 10 << "K01";
        QTest::newRow("a new row") << "append" << 11 << "";
    }
    void readsOnAsAsked()
    {
        QFETCH(QString, ask);
        QFETCH(int, held);
        QFETCH(QString, current);
        auto ds = paged(3);
        ds->open();
        QCOMPARE(read(*ds), codes(1, 3));
        QVERIFY(ds->canFetchMore());
        QCOMPARE(cursors(), 1);
        if (ask == QLatin1String("fetchMore")) {
            QCOMPARE(ds->fetchMore(), 3);
        } else if (ask == QLatin1String("next")) {
            ds->moveTo(2);
            ds->next();
            QVERIFY(!ds->eof());
        } else if (ask == QLatin1String("moveTo")) {
            ds->moveTo(8);
        } else if (ask == QLatin1String("last")) {
            ds->last();
        } else if (ask == QLatin1String("locate")) {
            QVERIFY(ds->locate(QStringLiteral("CODE"), QStringLiteral("K08")));
        } else if (ask == QLatin1String("lookup")) {
            QCOMPARE(ds->lookupValue({QStringLiteral("CODE")}, {QStringLiteral("K09")}, QStringLiteral("ID")).toString(),
                     QStringLiteral("I9"));
        } else if (ask == QLatin1String("append")) {
            ds->append();
            QCOMPARE(ds->recNo(), 10);   // after every row of the statement
        }
        QCOMPARE(ds->recordCount(), held);
        QCOMPARE(ds->fieldByName("CODE").asString(), current);
        if (ds->isEditing())
            ds->cancel();
        ds->fetchAll();
        QCOMPARE(read(*ds), all());
        QVERIFY(!ds->canFetchMore());
        QCOMPARE(cursors(), 0);
        QVERIFY(!ds->locate(QStringLiteral("CODE"), QStringLiteral("K99")));
    }

    // The pages are the rows of the moment the dataset opened, as a whole read gives them;
    // a refresh reads the table anew, at least as many rows as it held, on the same row.
    void rowsAsOfTheOpening()
    {
        auto ds = paged(4);
        ds->open();
        db->exec(QStringLiteral("INSERT INTO tpg VALUES ('N1', 'K05a', 0)"));
        db->exec(QStringLiteral("DELETE FROM tpg WHERE code = 'K09'"));
        ds->fetchAll();
        QCOMPARE(read(*ds), all());
        ds->moveTo(6);
        ds->refresh();
        QCOMPARE(read(*ds), (codes(1, 5) + QStringList{"K05a"} + codes(6, 8) + QStringList{"K10"}));
        QCOMPARE(ds->fieldByName("CODE").asString(), QStringLiteral("K07"));
        ds->close();
        ds->setPageRows(4);
        ds->open();
        ds->fetchMore();
        ds->moveTo(5);
        ds->refresh();
        QCOMPARE(ds->recordCount(), 8);
        QCOMPARE(ds->fieldByName("CODE").asString(), QStringLiteral("K05a"));
    }

    // A cursor opened in a transaction would end with it: the dataset reads every row then.
    void insideATransactionReadsWhole()
    {
        auto ds = paged(3);
        Transaction tx;
        ds->open();
        QCOMPARE(ds->recordCount(), 10);
        QVERIFY(!ds->canFetchMore());
    }

    // Closing the dataset, replacing its statement or freeing it closes its cursor.
    void theCursorEndsWithTheDataset()
    {
        auto ds = paged(3);
        ds->open();
        ds->close();
        QCOMPARE(cursors(), 0);
        ds->open();
        ds->setSql(QStringLiteral("SELECT * FROM tpg ORDER BY code"));
        QCOMPARE(cursors(), 0);
        ds->open();
        QCOMPARE(cursors(), 1);
        ds.reset();
        QCOMPARE(cursors(), 0);
    }

    // A session made anew has lost the cursor: the dataset reads the statement again from
    // where it was, every row still once.
    void aLostSessionReadsOnFromItsPlace()
    {
        QSqlDatabase ws = db->open(QStringLiteral("pages"));
        auto ds = paged(3, QStringLiteral("pages"));
        ds->open();
        QSqlQuery q(ws);
        q.exec(QStringLiteral("SELECT pg_backend_pid()"));
        q.next();
        db->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {q.value(0)});
        ws.close();
        QVERIFY(ws.open());
        QCOMPARE(ds->fetchMore(), 3);
        QCOMPARE(read(*ds), codes(1, 6));
        ds->fetchAll();
        QCOMPARE(read(*ds), all());
        QCOMPARE(cursors(QStringLiteral("pages")), 0);
        ds.reset();
        ws.close();
    }

    // A grid shows the first page and reads on as it is scrolled to its end; the current row
    // stays where it was.
    void aGridReadsOnAtItsEnd()
    {
        db->exec(QStringLiteral("INSERT INTO tpg SELECT 'J' || i, 'L' || lpad(i::text, 3, '0'), i FROM generate_series(1, 90) i"));
        auto ds = paged(20);
        ds->open();
        DatasetModel model(ds.get());
        QTableView view;
        view.setModel(&model);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 20);
        view.scrollToBottom();
        QTRY_COMPARE(model.rowCount(), 40);
        for (int i = 0; i < 10 && model.canFetchMore({}); ++i) {
            view.scrollToBottom();
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(model.rowCount(), 100);
        QCOMPARE(model.index(99, model.columnOf(QStringLiteral("CODE"))).data().toString(), QStringLiteral("L090"));
        QCOMPARE(ds->recNo(), 0);
    }
};

QTEST_MAIN(TestDatasetPages)
#include "tst_datasetpages.moc"
