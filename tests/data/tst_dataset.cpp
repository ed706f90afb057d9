// Datasets against the real server: states, hooks, fields, master-detail and cached updates.
#include "data/Dataset.h"
#include "data/DatasetError.h"
#include "data/Decimal.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDB.h"
#include "data/Transaction.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QtTest>

// Exercises Dataset against a live database through Qt Test. Fixed rows are put back before each
// test and each data row; a test then opens a head dataset, often with a detail linked to it,
// edits them in memory, and saves through TAccessDB or, for lists with immediate updates, on post.
// Results are compared twice: with what the dataset shows, and with what plain SQL reads from the
// tables. The client table is created once and not reset between tests, so a test that writes to
// it has to leave C1 and C2 as it found them.
class TestDataset : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

    // Heads go in before lines, since tbd.billid references tbm and a line without its head would
    // be refused. Bill A gets two lines, B one and C none; tests count on these numbers, and on C
    // for an empty detail.
    void resetRows()
    {
        db->exec(QStringLiteral("DELETE FROM tbd"));
        db->exec(QStringLiteral("DELETE FROM tbm"));
        db->exec(QStringLiteral("INSERT INTO tbm VALUES ('A', 'N-A', 'C1', 10.00, '2024-01-02', 0), ('B', 'N-B', 'C2', 20.00, '2024-01-03', 0), "
                                "('C', 'N-C', 'C1', 30.00, '2024-01-04', 0)"));
        db->exec(QStringLiteral("INSERT INTO tbd VALUES ('A', 'A1', 'G1', 1.000, 2.5), ('A', 'A2', 'G2', 2.000, 3), ('B', 'B1', 'G1', 5.000, 1)"));
    }

    // Builds the head dataset without opening it, so a test can still add fields, hooks or a
    // detail first. Its updates are cached: a post changes only the rows in memory until a save
    // sends them.
    std::unique_ptr<Dataset> master()
    {
        auto m = std::make_unique<Dataset>();
        m->setObjectName(QStringLiteral("qryMaster"));
        m->setSql(QStringLiteral("SELECT * FROM tbm ORDER BY billid"));
        m->setUpdateTable(QStringLiteral("tbm"));
        m->setKeyFields({QStringLiteral("BILLID")});
        return m;
    }

    // The :BILLID parameter takes its value from the master's current row, so moving the master
    // changes which lines are shown. The detail refers to the master, so tests create the master
    // first and it is destroyed last.
    std::unique_ptr<Dataset> detail(Dataset* m)
    {
        auto d = std::make_unique<Dataset>();
        d->setObjectName(QStringLiteral("qryDetail"));
        d->setSql(QStringLiteral("SELECT * FROM tbd WHERE billid = :BILLID ORDER BY itemno"));
        d->setUpdateTable(QStringLiteral("tbd"));
        // ITEMNO alone identifies a line, being the primary key of tbd; the bill's key is not
        // needed to find the row on the server.
        d->setKeyFields({QStringLiteral("ITEMNO")});
        d->setMaster(m, {QStringLiteral("BILLID")});
        return d;
    }

    // Reads the lines by a plain query, past any Dataset, so that a test can tell saved lines from
    // edits still pending in memory.
    QStringList serverLines(const QString& bill)
    {
        QStringList r;
        QSqlQuery q;
        // concat_ws leaves out null parts together with their separator, so a line entered without
        // a quantity reads "A3:G3" and not "A3:G3:". A quantity shows the column's three places,
        // as in "A1:G1:1.500".
        q.prepare(QStringLiteral("SELECT concat_ws(':', itemno, goodsid, qty) FROM tbd WHERE billid = ? ORDER BY itemno"));
        q.addBindValue(bill);
        q.exec();
        while (q.next())
            r << q.value(0).toString();
        return r;
    }

    // The clients as a list written at once.
    static void openClients(Dataset& c)
    {
        c.setSql(QStringLiteral("SELECT * FROM tclient ORDER BY clientid"));
        c.setUpdateTable(QStringLiteral("tclient"));
        c.setKeyFields({QStringLiteral("clientid")});
        // With immediate updates each post and each remove goes to the server at once, with no
        // separate save.
        c.setImmediateUpdates(true);
        c.open();
    }

    // A line entered under the bill.
    static void addLine(Dataset& d, const QString& bill, const QString& item, const QString& goods)
    {
        d.append();
        d.setValue(QStringLiteral("billid"), bill);
        d.setValue(QStringLiteral("itemno"), item);
        d.setValue(QStringLiteral("goodsid"), goods);
        d.post();
    }

    // Source rows for the calculated-field tests, chosen for their edge cases: an empty text
    // beside a null one, a negative and a zero number, a tiny negative double, and a text that
    // looks like a number. The table is made only if absent, because this runs once for every data
    // row.
    void fillSource()
    {
        db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS fillsrc (id varchar(4), txt varchar(10), num numeric(18,4), "
                                "flt float8, cnt integer, day date)"));
        db->exec(QStringLiteral("DELETE FROM fillsrc"));
        db->exec(QStringLiteral("INSERT INTO fillsrc VALUES ('1', '冻虾', 1.2345, 2.5, 7, '2024-03-02'), "
                                "('2', '', NULL, NULL, NULL, NULL), ('3', NULL, -0.5, 0, -3, NULL), ('4', '12.5', 0, -1e-3, 0, NULL)"));
    }

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral("CREATE TABLE tbm (billid varchar(20) PRIMARY KEY, code varchar(40) UNIQUE, clientid varchar(10), "
                                "amt numeric(18,2), billdate date, flagpost integer DEFAULT 0)"));
        // Two constraints here drive tests: deleting a head takes its lines with it on the server,
        // and a line without goodsid is refused, which gives a save that fails after its head was
        // already written.
        db->exec(QStringLiteral("CREATE TABLE tbd (billid varchar(20) NOT NULL REFERENCES tbm ON DELETE CASCADE, "
                                "itemno varchar(20) PRIMARY KEY, goodsid varchar(20) NOT NULL, qty numeric(18,3), price numeric(18,4))"));
        db->exec(QStringLiteral("CREATE TABLE tclient (clientid varchar(10) PRIMARY KEY, name varchar(40))"));
        db->exec(QStringLiteral("INSERT INTO tclient VALUES ('C1', '东海渔业'), ('C2', '北港冷链')"));
    }
    // Qt Test calls this before each test function and again before each data row, so edits to tbm
    // and tbd never carry over.
    void init() { resetRows(); }
    void cleanupTestCase() { delete db; }

    void statesAndRefusals()
    {
        auto m = master();
        QCOMPARE(m->state(), Dataset::Inactive);
        // A closed dataset refuses editing.
        QVERIFY_THROWS_EXCEPTION(DatasetError, m->edit());
        m->open();
        QCOMPARE(m->state(), Dataset::Browse);
        QCOMPARE(m->recordCount(), 3);
        // a field cannot change while browsing
        QVERIFY_THROWS_EXCEPTION(DatasetError, m->fieldByName(QStringLiteral("code")).setValue(QStringLiteral("x")));
        m->edit();
        QCOMPARE(m->state(), Dataset::Edit);
        m->setValue(QStringLiteral("CODE"), QStringLiteral("N-A2"));
        // Cancel restores the value from before the edit and leaves the row Unchanged, so nothing
        // of the abandoned edit would be sent by a save.
        m->cancel();
        QCOMPARE(m->value(QStringLiteral("code")).toString(), QStringLiteral("N-A"));
        QCOMPARE(m->rowStatus(0), Dataset::Unchanged);
        QVERIFY(!m->hasPendingUpdates());

        m->edit();
        m->setValue(QStringLiteral("code"), QStringLiteral("N-A2"));
        m->post();
        QCOMPARE(m->state(), Dataset::Browse);
        // The post has only reached the cache. The row is marked Modified and still keeps the
        // value it was read with, N-A, beside the new one; a save needs that old value to notice
        // changes made by others.
        QCOMPARE(m->rowStatus(0), Dataset::Modified);
        QCOMPARE(m->fieldByName(QStringLiteral("code")).oldValue().toString(), QStringLiteral("N-A"));

        m->append();
        QCOMPARE(m->state(), Dataset::Insert);
        QCOMPARE(m->recordCount(), 4);
        // Record numbers count from zero, so the fourth row is number 3.
        QCOMPARE(m->recNo(), 3);
        m->cancel();
        // Cancelling an insert takes the row out again instead of leaving an empty one.
        QCOMPARE(m->recordCount(), 3);
        QCOMPARE(m->state(), Dataset::Browse);

        // an unchanged insert is dropped by a move, a changed edit is posted by it
        m->append();
        m->first();
        QCOMPARE(m->recordCount(), 3);
        m->edit();
        m->setValue(QStringLiteral("clientid"), QStringLiteral("C2"));
        m->next();
        QCOMPARE(m->rowStatus(0), Dataset::Modified);

        m->setReadOnly(true);
        QVERIFY_THROWS_EXCEPTION(DatasetError, m->append());
        m->setReadOnly(false);

        auto empty = std::make_unique<Dataset>();
        empty->setSql(QStringLiteral("SELECT * FROM tbm WHERE false"));
        empty->open();
        // With no row there is nothing to delete, so remove is refused, while edit on the same
        // empty dataset is accepted.
        QVERIFY_THROWS_EXCEPTION(DatasetError, empty->remove());
        empty->edit();   // editing an empty dataset inserts
        QCOMPARE(empty->state(), Dataset::Insert);
    }

    void navigationLoop()
    {
        auto m = master();
        m->open();
        QVERIFY(m->bof());
        QStringList seen;
        for (m->first(); !m->eof(); m->next())
            seen << m->value(QStringLiteral("billid")).toString();
        QCOMPARE(seen, (QStringList{"A", "B", "C"}));
        // The step past the end sets eof but leaves the cursor on the last row, number 2 of 0 to
        // 2.
        QCOMPARE(m->recNo(), 2);
        m->last();
        // Going to the last row sets eof by itself, with no further step needed.
        QVERIFY(m->eof());
        m->prior();
        QCOMPARE(m->recNo(), 1);
        QVERIFY(m->locate(QStringLiteral("CODE"), QStringLiteral("N-C")));
        QCOMPARE(m->recNo(), 2);
        // A search that finds nothing reports false. The next one matches "n-b" to N-B only
        // because case is told to be ignored; without that option the value's case counts, though
        // the field name's does not.
        QVERIFY(!m->locate(QStringLiteral("code"), QStringLiteral("none")));
        QVERIFY(m->locate(QStringLiteral("code"), QStringLiteral("n-b"), Dataset::CaseInsensitive));
        QCOMPARE(m->lookupValue({QStringLiteral("billid")}, {QStringLiteral("C")}, QStringLiteral("code")).toString(), QStringLiteral("N-C"));
        // lookupValue read row C without moving there: the cursor is still on B, where the last
        // successful locate put it.
        QCOMPARE(m->recNo(), 1);
    }

    // The keyed search is answered from an index; it must follow every change of the rows.
    void locateFollowsChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("billid");   // empty: not found
        QTest::newRow("unchanged") << "" << "N-B" << "B";
        QTest::newRow("key edited") << "edit" << "N-X" << "B";
        QTest::newRow("old key gone after edit") << "edit" << "N-B" << "";
        QTest::newRow("edit cancelled") << "cancel" << "N-B" << "B";
        QTest::newRow("inserted row") << "insert" << "N-D" << "D";
        QTest::newRow("deleted row") << "delete" << "N-B" << "";
        QTest::newRow("duplicate: first row wins") << "duplicate" << "N-A" << "A";
    }
    // Runs one search before the change, so that the second search could be answered from an
    // outdated index, and then expects the answer that fits the changed rows.
    void locateFollowsChanges()
    {
        QFETCH(QString, change);
        QFETCH(QString, code);
        QFETCH(QString, billid);
        auto m = master();
        m->open();
        QVERIFY(m->locate(QStringLiteral("code"), QStringLiteral("N-B")));   // builds the index
        if (change == QLatin1String("edit") || change == QLatin1String("cancel")) {
            m->edit();
            m->setValue(QStringLiteral("code"), QStringLiteral("N-X"));
            // Post and cancel must both leave the index right: after the post N-X is found and N-B
            // is not, after the cancel N-B is found again.
            if (change == QLatin1String("edit"))
                m->post();
            else
                m->cancel();
        } else if (change == QLatin1String("insert")) {
            m->append();
            m->setValue(QStringLiteral("billid"), QStringLiteral("D"));
            m->setValue(QStringLiteral("code"), QStringLiteral("N-D"));
            m->post();
        } else if (change == QLatin1String("delete")) {
            m->remove();
        } else if (change == QLatin1String("duplicate")) {
            // Bill C gets the code that A already has. The column is UNIQUE on the server, but the
            // post is only cached, so the dataset may hold both rows; the search must then give A,
            // the first.
            m->last();
            m->edit();
            m->setValue(QStringLiteral("code"), QStringLiteral("N-A"));
            m->post();
        }
        // Leaves the changed row, so that a match has to come from the search and not from the
        // cursor already standing there.
        m->first();
        QCOMPARE(m->locate(QStringLiteral("CODE"), code), !billid.isEmpty());
        if (!billid.isEmpty())
            QCOMPARE(m->value(QStringLiteral("billid")).toString(), billid);
        // The same question through lookupValue must agree with locate. When nothing matches, its
        // empty result turns into an empty text and equals the empty billid of the data row.
        QCOMPARE(m->lookupValue({QStringLiteral("code")}, {code}, QStringLiteral("billid")).toString(), billid);
    }

    // Each hook adds its name to a log, which is compared as a whole list, so a hook that is
    // missing, extra or out of place fails the test.
    void hooksRunInOrder()
    {
        auto m = master();
        QStringList log;
        auto hook = [&log](const char* name) { return [&log, name](Dataset&) { log << QLatin1String(name); }; };
        m->beforeInsert = hook("beforeInsert");
        // This hook also sets a value, to show that the new row can be filled in before
        // afterInsert runs and without counting as a change by the user.
        m->onNewRecord = [&log](Dataset& d) { log << QStringLiteral("onNewRecord"); d.setValue(QStringLiteral("billid"), QStringLiteral("N")); };
        m->afterInsert = hook("afterInsert");
        m->beforePost = hook("beforePost");
        m->afterPost = hook("afterPost");
        m->beforeScroll = hook("beforeScroll");
        m->afterScroll = hook("afterScroll");
        m->beforeDelete = hook("beforeDelete");
        m->afterDelete = hook("afterDelete");
        m->beforeCancel = hook("beforeCancel");
        m->afterCancel = hook("afterCancel");
        m->open();
        // Drops whatever opening logged, so that the next comparison holds the calls of append
        // alone.
        log.clear();
        m->append();
        QCOMPARE(log, (QStringList{"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}));
        QVERIFY(!m->isModified());   // values of the new-record hook are no user edit
        log.clear();
        // An explicit post goes through even though the user changed nothing; only a move away
        // drops such an insert.
        m->post();
        QCOMPARE(log, (QStringList{"beforePost", "afterPost"}));
        log.clear();
        m->remove();
        // Deleting also moves the cursor to another row, so the scroll hooks run inside the
        // delete: beforeScroll ahead of afterDelete, afterScroll at the very end.
        QCOMPARE(log, (QStringList{"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));

        // a hook that throws stops the step and keeps the state
        m->first();
        m->edit();
        m->setValue(QStringLiteral("code"), QStringLiteral("Z"));
        m->beforePost = [](Dataset&) { throw DatasetError(QStringLiteral("refused")); };
        QVERIFY_THROWS_EXCEPTION(DatasetError, m->post());
        QCOMPARE(m->state(), Dataset::Edit);
        // Moving on has to post the changed row first. The hook refuses that post as well, so the
        // error comes out of next() and the cursor stays on row 0 with the edit still open.
        QVERIFY_THROWS_EXCEPTION(DatasetError, m->next());
        QCOMPARE(m->recNo(), 0);
    }

    void unknownFieldNamesFieldAndDataset()
    {
        auto m = master();
        m->open();
        // The exception is caught by hand because its text is checked too: it must name both the
        // missing field and the dataset, or the message would be of little use where several
        // datasets are open.
        try {
            m->fieldByName(QStringLiteral("NOSUCH"));
            QFAIL("no error");
        } catch (const DatasetError& e) {
            QVERIFY(e.text().contains(QStringLiteral("NOSUCH")));
            QVERIFY(e.text().contains(QStringLiteral("qryMaster")));
        }
        // findField answers null for an unknown name where fieldByName throws, so a caller that
        // uses findField has to check the result.
        QVERIFY(m->findField(QStringLiteral("nosuch")) == nullptr);
        QVERIFY(m->findField(QStringLiteral("BillId")) != nullptr);
        // names written as literals find the same fields, in any case, however often asked
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(m->findField("BILLID"), m->findField(QStringLiteral("billid")));
            QCOMPARE(m->findField("billId"), m->findField(QStringLiteral("BillId")));
            QVERIFY(m->findField("nosuch") == nullptr);
        }
        QVERIFY_THROWS_EXCEPTION(DatasetError, m->fieldByName("NOSUCH"));
    }

    void calculatedAndLookupFields()
    {
        // Declared before the master, whose lookup field keeps a pointer to it, and so destroyed
        // after it.
        Dataset clients;
        clients.setSql(QStringLiteral("SELECT * FROM tclient"));
        clients.setUpdateTable(QStringLiteral("tclient"));
        clients.setKeyFields({QStringLiteral("clientid")});
        clients.open();

        auto m = master();
        // For each row of the master, its clientid is searched in the clients' clientid and the
        // name found there becomes the value: bill A has C1, bill B has C2.
        m->addLookupField(QStringLiteral("CLIENTNAME"), Field::String, &clients, {QStringLiteral("clientid")},
                          {QStringLiteral("clientid")}, QStringLiteral("name"));
        int calcRuns = 0;
        m->addCalcField(QStringLiteral("DOUBLEAMT"), Field::Money);
        m->onCalcFields = [&calcRuns](Dataset& d) {
            // Counts the runs, so that the test can tell later how often rows were recalculated.
            ++calcRuns;
            d.setValue(QStringLiteral("DOUBLEAMT"), (d.fieldByName(QStringLiteral("amt")).asDecimal() * Decimal(2)).toVariant());
        };
        m->open();
        QCOMPARE(m->value(QStringLiteral("clientname")).toString(), QStringLiteral("东海渔业"));
        // valueAt computes the lookup for row B while the cursor stays on A.
        QCOMPARE(m->valueAt(1, QStringLiteral("clientname")).toString(), QStringLiteral("北港冷链"));
        QCOMPARE(m->fieldByName(QStringLiteral("doubleamt")).asDecimal().toString(2), QStringLiteral("20.00"));
        // A calculated field accepts values only from its calculation; setting it from outside is
        // refused.
        QVERIFY_THROWS_EXCEPTION(DatasetError, m->setValue(QStringLiteral("doubleamt"), 1));

        // a field change recomputes
        m->edit();
        // Both inputs change while the row is still being edited, and the results follow before
        // any post: 12.34 doubled is 24.68, and C2 brings the other client's name.
        m->setValue(QStringLiteral("amt"), QStringLiteral("12.34"));
        m->setValue(QStringLiteral("clientid"), QStringLiteral("C2"));
        QCOMPARE(m->fieldByName(QStringLiteral("doubleamt")).asDecimal().toString(2), QStringLiteral("24.68"));
        QCOMPARE(m->value(QStringLiteral("clientname")).toString(), QStringLiteral("北港冷链"));
        m->post();

        // a scroll recomputes the row it reaches
        const int before = calcRuns;
        m->next();
        m->value(QStringLiteral("doubleamt"));
        m->prior();
        QCOMPARE(m->fieldByName(QStringLiteral("doubleamt")).asDecimal().toString(2), QStringLiteral("24.68"));
        QCOMPARE(calcRuns, before + 2);

        // lookups follow their dataset
        clients.locate(QStringLiteral("clientid"), QStringLiteral("C2"));
        clients.edit();
        clients.setValue(QStringLiteral("name"), QStringLiteral("北港冷链二厂"));
        // Posted to the cache of the clients dataset only and never saved, so tclient keeps its
        // name on the server. The lookup must show the pending name all the same.
        clients.post();
        QCOMPARE(m->value(QStringLiteral("clientname")).toString(), QStringLiteral("北港冷链二厂"));
    }

    // Follows edits under two different heads through moves of the master and then saves them all
    // in one transaction.
    void masterDetailKeepsEditsPerMasterAndSavesThemTogether()
    {
        auto m = master();
        auto d = detail(m.get());
        m->open();
        d->open();
        QCOMPARE(d->recordCount(), 2);   // bill A

        // edits under A
        d->edit();
        d->setValue(QStringLiteral("qty"), QStringLiteral("1.5"));
        // A1 is still being edited here; append posts that edit before it adds the new row, as the
        // 1.500 read further down confirms.
        d->append();
        d->setValue(QStringLiteral("billid"), QStringLiteral("A"));
        d->setValue(QStringLiteral("itemno"), QStringLiteral("A3"));
        d->setValue(QStringLiteral("goodsid"), QStringLiteral("G3"));
        d->post();

        // to B: its own lines, and an edit there too
        m->next();
        QCOMPARE(d->recordCount(), 1);
        QCOMPARE(d->value(QStringLiteral("itemno")).toString(), QStringLiteral("B1"));
        // The only line of B is deleted in the cache, so the save has to write lines of two bills
        // although just one of them is shown.
        d->remove();
        QCOMPARE(d->recordCount(), 0);

        // back to A: the pending edits are still there, not re-read from the server
        m->first();
        QCOMPARE(d->recordCount(), 3);
        QCOMPARE(d->valueAt(0, QStringLiteral("qty")).value<Decimal>().toString(3), QStringLiteral("1.500"));
        QVERIFY(d->hasPendingUpdates());
        // The server still has the two original lines, so the three shown are the cached state.
        QCOMPARE(serverLines(QStringLiteral("A")).size(), 2);

        MessageRecorder boxes;
        TAccessDB access;
        // The head dataset is listed before the detail, as lines of a new head need that head
        // stored first. One transaction covers both.
        QVERIFY(access.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(boxes.count(), 0);
        // All three kinds of change arrived: A1 has its new quantity, A3 was added, and B lost its
        // line.
        QCOMPARE(serverLines(QStringLiteral("A")), (QStringList{"A1:G1:1.500", "A2:G2:2.000", "A3:G3"}));
        QCOMPARE(serverLines(QStringLiteral("B")), QStringList());
        QVERIFY(!d->hasPendingUpdates());
        QVERIFY(!Tx::active(QSqlDatabase::database()));
    }

    // The head's insert is accepted and the line's is refused, so the save has to undo work the
    // server had already done and still keep both rows as unsaved in memory.
    void failingLineRollsBackTheHeadAndKeepsEveryEdit()
    {
        auto m = master();
        auto d = detail(m.get());
        m->open();
        d->open();
        m->append();
        m->setValue(QStringLiteral("billid"), QStringLiteral("NEW"));
        m->setValue(QStringLiteral("code"), QStringLiteral("N-NEW"));
        m->setValue(QStringLiteral("amt"), QStringLiteral("0.1"));
        m->post();
        // A head that was just entered starts without lines.
        QCOMPARE(d->recordCount(), 0);
        d->append();
        d->setValue(QStringLiteral("billid"), QStringLiteral("NEW"));
        d->setValue(QStringLiteral("itemno"), QStringLiteral("N1"));   // no goods: the server refuses
        d->post();

        MessageRecorder boxes;
        TAccessDB access;
        QVERIFY(!access.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(boxes.count(), 1);
        // The message shown must carry the server's reason, here the column that may not be null.
        QVERIFY(boxes.last().contains(QStringLiteral("goodsid")));
        QVERIFY(!access.FLastErrorMessage.isEmpty());
        // The head was written before the line failed; zero rows prove that the rollback removed
        // it.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbm WHERE billid = 'NEW'")).toInt(), 0);
        // Had the head been marked as saved when its insert went through, the next save would skip
        // it, and the line would be refused for lack of its head.
        QVERIFY(m->hasPendingUpdates());
        QVERIFY(d->hasPendingUpdates());

        // corrected, the same save goes through
        d->edit();
        d->setValue(QStringLiteral("goodsid"), QStringLiteral("G9"));
        d->post();
        QVERIFY(access.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        // The quantity was left null, so the line reads N1:G9. The head's amount, entered as 0.1,
        // comes back as 0.10 because its column has two places.
        QCOMPARE(serverLines(QStringLiteral("NEW")), QStringList{QStringLiteral("N1:G9")});
        QCOMPARE(db->scalar(QStringLiteral("SELECT amt FROM tbm WHERE billid = 'NEW'")).toString(), QStringLiteral("0.10"));
        // A successful save clears the message left by the failed one.
        QVERIFY(access.FLastErrorMessage.isEmpty());
    }

    void moneyRoundTripsExactly()
    {
        auto m = master();
        m->open();
        m->edit();
        // Added as decimals, 0.1 and 0.2 give exactly 0.3, where binary doubles would give
        // 0.30000000000000004.
        m->setValue(QStringLiteral("amt"), (Decimal::fromString("0.1") + Decimal::fromString("0.2")).toVariant());
        // The move posts the changed amount of A, so both rows are pending when the save runs.
        m->next();
        m->edit();
        m->setValue(QStringLiteral("amt"), QStringLiteral("12345678901234.56"));
        m->post();
        TAccessDB access;
        QVERIFY(access.ApplySingleDataSet(m.get(), QSqlDatabase::database()));
        // Closed and opened again so that the amounts compared come from the server and not from
        // the cache.
        m->close();
        m->open();
        QCOMPARE(m->fieldByName(QStringLiteral("amt")).asDecimal().toString(2), QStringLiteral("0.30"));
        // a numeric(18,2) column shows its two places
        QCOMPARE(m->fieldByName(QStringLiteral("amt")).displayText(), QStringLiteral("0.30"));
        m->next();
        // Without a number of places the text shows the decimal's own digits: all sixteen came
        // back, with nothing rounded or added.
        QCOMPARE(m->fieldByName(QStringLiteral("amt")).asDecimal().toString(), QStringLiteral("12345678901234.56"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT amt FROM tbm WHERE billid = 'B'")).toString(), QStringLiteral("12345678901234.56"));
    }

    // The save checks that a changed column still holds the value it was read with. Here code was
    // read as N-A and is THEIRS by the time of the save, so the write is refused.
    void aRowChangedElsewhereIsNotOverwritten()
    {
        auto m = master();
        m->open();
        m->edit();
        m->setValue(QStringLiteral("code"), QStringLiteral("MINE"));
        m->post();
        db->exec(QStringLiteral("UPDATE tbm SET code = 'THEIRS' WHERE billid = 'A'"));
        MessageRecorder boxes;
        TAccessDB access;
        QVERIFY(!access.ApplySingleDataSet(m.get(), QSqlDatabase::database()));
        QVERIFY(boxes.last().contains(QStringLiteral("数据已被其他用户修改或删除")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT code FROM tbm WHERE billid = 'A'")).toString(), QStringLiteral("THEIRS"));
        // A refused save changes neither side: the server keeps THEIRS, and the user's MINE is
        // still in the dataset.
        QCOMPARE(m->value(QStringLiteral("code")).toString(), QStringLiteral("MINE"));
        // a column nobody else touched is written
        m->cancelUpdates();
        m->edit();
        m->setValue(QStringLiteral("clientid"), QStringLiteral("C9"));
        // No post comes before this save; the row still in editing is posted by it.
        QVERIFY(access.ApplySingleDataSet(m.get(), QSqlDatabase::database()));
        // C9THEIRS shows that only clientid was written and that the other user's code survived.
        QCOMPARE(db->scalar(QStringLiteral("SELECT clientid || code FROM tbm WHERE billid = 'A'")).toString(), QStringLiteral("C9THEIRS"));
    }

    // A row written at once with a value left out (the server stores the column's '' or 0) or
    // with more places than its column keeps (stored rounded), then edited in that column: the
    // check that nobody changed it since reads the column as the server stores it, and the edit
    // is written.
    void aRowIsCheckedAsTheServerStoresIt_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("then");
        QTest::addColumn<QString>("stored");   // t/n on the server at the end
        QTest::newRow("text left out, stored as ''") << "t" << QVariant() << QVariant(QStringLiteral("东海")) << "东海/0.00";
        QTest::newRow("number left out, stored as 0") << "n" << QVariant() << QVariant(QStringLiteral("5")) << "/5.00";
        // The dataset was given 1.005 but a numeric(12,2) column stores 1.01. A check against the
        // unrounded 1.005 would find no such row and wrongly report a change by someone else.
        QTest::newRow("number stored with its column's places")
            << "n" << QVariant::fromValue(Decimal::fromString(QStringLiteral("1.005"))) << QVariant(QStringLiteral("2")) << "/2.00";
    }
    // Inserts a row and edits it again without reading it anew in between, so the second write
    // starts from what the dataset holds after the first.
    void aRowIsCheckedAsTheServerStoresIt()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, first);
        QFETCH(QVariant, then);
        QFETCH(QString, stored);
        db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tstored (id varchar(4) PRIMARY KEY, t varchar(10) NOT NULL DEFAULT '', "
                                "n numeric(12,2) NOT NULL DEFAULT 0)"));
        db->exec(QStringLiteral("DELETE FROM tstored"));
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT * FROM tstored ORDER BY id"));
        ds.setUpdateTable(QStringLiteral("tstored"));
        ds.setKeyFields({QStringLiteral("id")});
        ds.setImmediateUpdates(true);
        ds.open();
        ds.append();
        ds.setValue(QStringLiteral("id"), QStringLiteral("R1"));
        // A null first value means the field is not set at all, which leaves the column to its
        // default on the server.
        if (!first.isNull())
            ds.setValue(field, first);
        // Written at once as an insert; the post after the edit below then has to find this row
        // again and update it.
        ds.post();
        ds.edit();
        ds.setValue(field, then);
        ds.post();
        QCOMPARE(db->scalar(QStringLiteral("SELECT t || '/' || n::text FROM tstored WHERE id = 'R1'")).toString(), stored);
        QVERIFY(!ds.hasPendingUpdates());
    }

    // Adds a line to a bill without any and drops it again. The detail must then count as empty at
    // both ends, or a loop until eof would go on over a row that no longer exists.
    void cancellingNewLinesLeavesAnEmptyDetailAtItsEnds()
    {
        auto m = master();
        auto d = detail(m.get());
        m->open();
        d->open();
        // Bill C is the one without lines. This form of locate takes lists, so several fields
        // could be matched at once.
        QVERIFY(m->locate({QStringLiteral("BILLID")}, {QStringLiteral("C")}));
        QCOMPARE(d->recordCount(), 0);
        d->append();
        d->setValue(QStringLiteral("itemno"), QStringLiteral("C1"));
        d->setValue(QStringLiteral("goodsid"), QStringLiteral("G1"));
        d->post();
        QVERIFY(!d->eof());
        d->cancelUpdates();
        QCOMPARE(d->recordCount(), 0);
        QVERIFY(d->bof() && d->eof());
    }

    // Deletes a head together with its lines and saves. The head's delete already removes the
    // lines on the server, so the deletes sent for the lines find no rows, and that must not count
    // as a conflict with another user.
    void deletesGoFirstAndRowsAlreadyGoneAreFine()
    {
        auto m = master();
        auto d = detail(m.get());
        m->open();
        d->open();
        TAccessDB access;
        QVERIFY(access.DeleteWithDetail(m.get(), d.get()));
        // Bill A is gone from the dataset at once, while the server still has it until the save.
        QCOMPARE(m->recordCount(), 2);
        MessageRecorder boxes;
        // the lines went with their head already
        QVERIFY(access.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbm WHERE billid = 'A'")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tbd WHERE billid = 'A'")).toInt(), 0);
        // The line of bill B is untouched by the cascade.
        QCOMPARE(serverLines(QStringLiteral("B")).size(), 1);
    }

    // The head was never sent, so removing it leaves nothing to delete on the server. Its new line
    // must be dropped with it, or the next save would send a line whose head does not exist.
    void linesOfANeverSavedHeadGoWithIt()
    {
        auto m = master();
        auto d = detail(m.get());
        m->open();
        d->open();
        m->append();
        m->setValue(QStringLiteral("billid"), QStringLiteral("TMP"));
        m->post();
        d->append();
        d->setValue(QStringLiteral("billid"), QStringLiteral("TMP"));
        d->setValue(QStringLiteral("itemno"), QStringLiteral("T1"));
        d->setValue(QStringLiteral("goodsid"), QStringLiteral("G1"));
        d->post();
        m->remove();
        QVERIFY(!m->hasPendingUpdates());
        QVERIFY(!d->hasPendingUpdates());
    }

    // A new head under the key a stored bill holds (the fixed key of a key draw that failed,
    // drawn afresh at its save) has no lines yet: it never shows that bill's lines as its own,
    // whichever bill was shown before, and that bill keeps its lines.
    void aNewHeadUnderAStoredKeyHasNoLines_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::newRow("that bill shown before") << QStringLiteral("A");
        QTest::newRow("another bill shown before") << QStringLiteral("B");
    }
    // The new head gets the key A, which would match two stored lines if the detail simply read by
    // key. The detail must stay empty for it.
    void aNewHeadUnderAStoredKeyHasNoLines()
    {
        QFETCH(QString, shown);
        auto m = master();
        auto d = detail(m.get());
        m->open();
        d->open();
        QVERIFY(m->locate(QStringLiteral("billid"), shown));
        // Stands in for a key taken from a fixed value: every new record gets the key that bill A
        // already has.
        m->onNewRecord = [](Dataset& h) {
            h.setValue(QStringLiteral("billid"), QStringLiteral("A"));
            h.setValue(QStringLiteral("code"), QStringLiteral("NEW"));
        };
        m->append();
        QCOMPARE(d->recordCount(), 0);
        // The line is added while the head is still in Insert, and it must remain the only line
        // shown once the head is posted.
        addLine(*d, QStringLiteral("A"), QStringLiteral("N1"), QStringLiteral("G9"));
        m->post();
        QCOMPARE(d->recordCount(), 1);
        // dropped: bill A shows its own lines again, none of them touched
        m->cancelUpdates();
        d->cancelUpdates();
        QVERIFY(m->locate(QStringLiteral("billid"), QStringLiteral("A")));
        QCOMPARE(d->recordCount(), 2);
        QVERIFY(!d->hasPendingUpdates());
        // Nothing was saved in between, so both stored lines must read exactly as they were set
        // up.
        QCOMPARE(serverLines(QStringLiteral("A")), (QStringList{"A1:G1:1.000", "A2:G2:2.000"}));
    }

    // Lines re-read when their edits are dropped (a cancel, a refused save) are those of the
    // head shown, also when that head was new, saved since and so never read by its key: never
    // the lines of the head read last, which a later save would then change.
    void droppedEditsReReadTheShownHeadsLines_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("line changed") << "edit";
        QTest::newRow("line deleted") << "delete";
        QTest::newRow("line added") << "add";
    }
    // Prepares the case in which the head read last and the head shown differ: A's lines are read
    // from the server, then a new head N is entered and saved without its lines ever being read.
    void droppedEditsReReadTheShownHeadsLines()
    {
        QFETCH(QString, change);
        auto m = master();
        auto d = detail(m.get());
        m->open();
        d->open();
        QVERIFY(m->locate(QStringLiteral("billid"), QStringLiteral("A")));
        QCOMPARE(d->recordCount(), 2);
        m->append();
        m->setValue(QStringLiteral("billid"), QStringLiteral("N"));
        m->setValue(QStringLiteral("code"), QStringLiteral("N-N"));
        m->post();
        addLine(*d, QStringLiteral("N"), QStringLiteral("N1"), QStringLiteral("G5"));
        TAccessDB access;
        // From here on N and its line are stored, and later changes to the line are edits of a
        // stored row.
        QVERIFY(access.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(serverLines(QStringLiteral("N")), QStringList{"N1:G5"});

        if (change == QLatin1String("edit")) {
            d->edit();
            d->setValue(QStringLiteral("qty"), 9);
            d->post();
        } else if (change == QLatin1String("delete")) {
            d->remove();
        } else {
            addLine(*d, QStringLiteral("N"), QStringLiteral("N2"), QStringLiteral("G6"));
        }
        // Dropping the edits reads the lines again. This must use the key N of the head shown, not
        // A, for which the last read was made.
        d->cancelUpdates();
        m->cancelUpdates();
        QVERIFY(m->locate(QStringLiteral("billid"), QStringLiteral("N")));
        QCOMPARE(d->recordCount(), 1);
        QCOMPARE(d->value(QStringLiteral("itemno")).toString(), QStringLiteral("N1"));

        // Proves the lines are really N's: had A's been read, this edit would change A1 on the
        // server. Instead N1 gets 7.000, and A's two lines stay as they were.
        d->edit();
        d->setValue(QStringLiteral("qty"), 7);
        d->post();
        QVERIFY(access.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(serverLines(QStringLiteral("N")), QStringList{"N1:G5:7.000"});
        QCOMPARE(serverLines(QStringLiteral("A")), (QStringList{"A1:G1:1.000", "A2:G2:2.000"}));
    }

    // A new line that a save sent (its answer lost), deleted before that save is settled: found
    // stored, it is a stored line deleted, and the next save deletes it; not stored (or never
    // sent), deleting it leaves nothing to send.
    void aSentNewLineDeletedBeforeItsSaveIsSettled_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("found stored") << true;
        QTest::newRow("found not stored") << false;
    }
    // The two data rows end with the same lines on the server, but along different ways: a stored
    // B2 needs a delete sent, an unstored one only has to vanish from the dataset.
    void aSentNewLineDeletedBeforeItsSaveIsSettled()
    {
        QFETCH(bool, stored);
        auto m = master();
        auto d = detail(m.get());
        m->open();
        d->open();
        QVERIFY(m->locate(QStringLiteral("billid"), QStringLiteral("B")));
        addLine(*d, QStringLiteral("B"), QStringLiteral("B2"), QStringLiteral("G7"));
        // Records what a save would send now, before B2 is deleted, so that it can be settled
        // later.
        const auto sent = d->sentChanges();
        if (stored) {
            // the save's COMMIT went through; its answer never came
            const QSqlDatabase conn = QSqlDatabase::database();
            // The changes are sent in a transaction opened here and not through TAccessDB, which
            // leaves the save unsettled on the dataset's side although the server has the line.
            QVERIFY(Tx::begin(conn));
            d->applyUpdates();
            QVERIFY(Tx::commit(conn));
        }
        QCOMPARE(serverLines(QStringLiteral("B")).size(), stored ? 2 : 1);
        addLine(*d, QStringLiteral("B"), QStringLiteral("B3"), QStringLiteral("G8"));
        d->remove();   // B3, never sent
        QVERIFY(d->locate(QStringLiteral("itemno"), QStringLiteral("B2")));
        // Whether B2 is on the server is not settled yet at this point, so the dataset has to
        // remember the deletion until it is.
        d->remove();
        // Settles the earlier save as stored. Only now does the deletion of B2 become a change
        // that has to be sent.
        if (stored)
            d->markStored(*sent);
        // A pending delete is left only if B2 was stored; in the other case the insert and its
        // deletion cancel each other.
        QCOMPARE(d->hasPendingUpdates(), stored);
        TAccessDB access;
        QVERIFY(access.ApplyInTransaction({m.get(), d.get()}, QSqlDatabase::database()));
        QCOMPARE(serverLines(QStringLiteral("B")), QStringList{"B1:G1:5.000"});
        QVERIFY(!d->hasPendingUpdates());
    }

    // The connection is gone when a save begins: with the server back, the kept edit is saved
    // on the regained connection; with the server out of reach, the edit stays for later.
    void lostConnectionKeepsTheEdits_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("server back") << true;
        QTest::newRow("server out of reach") << false;
    }
    // Ends the server session behind a connection with an edit pending, then saves. Depending on
    // the data row, reconnecting works or cannot work.
    void lostConnectionKeepsTheEdits()
    {
        QFETCH(bool, reachable);
        // A named connection of its own, so that ending its session leaves the default connection
        // alone.
        QSqlDatabase ws = db->open(QStringLiteral("lost"));
        Dataset m(nullptr, QStringLiteral("lost"));
        m.setSql(QStringLiteral("SELECT * FROM tbm ORDER BY billid"));
        m.setUpdateTable(QStringLiteral("tbm"));
        m.setKeyFields({QStringLiteral("billid")});
        m.open();
        m.edit();
        m.setValue(QStringLiteral("code"), QStringLiteral("OFFLINE"));
        m.post();
        QSqlQuery q(ws);
        q.exec(QStringLiteral("SELECT pg_backend_pid()"));
        q.next();
        // The process id must be asked on the very connection that is to be broken; any other
        // would give the id of its own session.
        const QVariant pid = q.value(0);
        db->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        // The new host name is used only when the connection is next opened, so this leaves the
        // broken session as it is and makes the attempt to reconnect fail.
        if (!reachable)
            ws.setHostName(QStringLiteral("/nonexistent/socket/dir"));
        MessageRecorder boxes;
        TAccessDB access;
        QCOMPARE(access.ApplySingleDataSet(&m, ws), reachable);
        // Regaining the connection goes unnoticed by the user; only the failure is shown, and
        // once.
        QCOMPARE(boxes.count(), reachable ? 0 : 1);
        QCOMPARE(m.hasPendingUpdates(), !reachable);
        QCOMPARE(m.value(QStringLiteral("code")).toString(), QStringLiteral("OFFLINE"));
        // No transaction may be left marked as open, even where the connection could not be
        // regained.
        QVERIFY(!Tx::active(ws));
        QCOMPARE(db->scalar(QStringLiteral("SELECT code FROM tbm WHERE billid = 'A'")).toString(),
                 reachable ? QStringLiteral("OFFLINE") : QStringLiteral("N-A"));
        // Copies of a QSqlDatabase share one connection, so the changed host name would otherwise
        // stay with it after this test.
        ws.setHostName(TestDatabase::socketDir());
    }

    // A statement broken by the server (its session ended) reaches the action's guard: the user
    // reads that in Chinese, not the driver's words, and the shared connection works again.
    void aBrokenStatementIsToldInChineseAndTheConnectionRegained()
    {
        QSqlDatabase shared = QSqlDatabase::database();
        QSqlQuery pid(shared);
        QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        db->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.value(0)});
        MessageRecorder boxes;
        QVERIFY(!runGuarded([&] {
            QSqlQuery q(shared);
            // Throws the driver's error on; the guard decides by it whether the connection broke
            // or the server refused the statement.
            if (!q.exec(QStringLiteral("SELECT count(*) FROM tbm")))
                throw SqlError(q.lastError());
        }));
        // The text says that the connection was interrupted, has been regained, and that the user
        // should try again: the failed action itself is not repeated.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("与数据库服务器的连接中断，现已重新连接，请再试一次。")});
        // A new query on the same handle works, so code holding that handle need not fetch
        // another.
        QSqlQuery again(shared);
        QVERIFY(again.exec(QStringLiteral("SELECT count(*) FROM tbm")) && again.next());
        boxes.clear();
        // a failure the server answered is shown as it is
        QVERIFY(!runGuarded([&] {
            QSqlQuery q(shared);
            if (!q.exec(QStringLiteral("SELECT * FROM no_such_table")))
                throw SqlError(q.lastError());
        }));
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.texts().value(0).contains(QStringLiteral("no_such_table")));
    }

    // Posts and removes are checked on the server directly after each call, with no save in
    // between.
    void immediateUpdatesWriteOnPost()
    {
        Dataset c;
        openClients(c);
        c.append();
        c.setValue(QStringLiteral("clientid"), QStringLiteral("C3"));
        c.setValue(QStringLiteral("name"), QStringLiteral("南湾"));
        c.post();
        QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM tclient WHERE clientid = 'C3'")).toString(), QStringLiteral("南湾"));
        // a refused post stays in editing with the typed values
        c.append();
        // C1 is already the key of a stored client, so the server refuses the insert and the post
        // throws.
        c.setValue(QStringLiteral("clientid"), QStringLiteral("C1"));
        QVERIFY_THROWS_EXCEPTION(ApplyError, c.post());
        // The insert remains open with its typed key, so the user can correct it and post again.
        QCOMPARE(c.state(), Dataset::Insert);
        QCOMPARE(c.value(QStringLiteral("clientid")).toString(), QStringLiteral("C1"));
        c.cancel();
        c.locate(QStringLiteral("clientid"), QStringLiteral("C3"));
        // The delete is written at once too, which also takes C3 out of the table that is not
        // reset between tests.
        c.remove();
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tclient WHERE clientid = 'C3'")).toInt(), 0);
    }

    // A delete from a list written at once, while its session was found broken by an earlier
    // statement: the connection is regained first (which re-reads the lists without changes,
    // others than this one), and the row the user chose is the one deleted, on the server and
    // in the list.
    void aDeleteAfterABreakDeletesTheChosenRow()
    {
        db->exec(QStringLiteral("INSERT INTO tclient VALUES ('C3', '南湾'), ('C4', '西岭')"));
        QSqlDatabase shared = QSqlDatabase::database();
        Dataset c;
        openClients(c);
        QVERIFY(c.locate(QStringLiteral("clientid"), QStringLiteral("C3")));
        QSqlQuery pid(shared);
        QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        db->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.value(0)});
        // meanwhile another workstation entered a client that sorts before it
        db->exec(QStringLiteral("INSERT INTO tclient VALUES ('C20', '东坪')"));
        // This failing statement lets the connection's break be noticed before the delete starts.
        QVERIFY(!QSqlQuery(shared).exec(QStringLiteral("SELECT 1")));
        MessageRecorder boxes;
        c.remove();
        QCOMPARE(boxes.texts(), QStringList{});
        // C3 is gone and C20 is still there; a delete by position in a freshly read list would
        // have hit C20.
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(clientid, ',' ORDER BY clientid) FROM tclient")).toString(),
                 QStringLiteral("C1,C2,C20,C4"));
        // the list keeps what it showed, without the row
        QStringList listed;
        for (int r = 0; r < c.recordCount(); ++r)
            listed << c.valueAt(r, QStringLiteral("clientid")).toString();
        // C20 is missing here because this list was not read again when the connection came back.
        QCOMPARE(listed.join(QLatin1Char(',')), QStringLiteral("C1,C2,C4"));
        // Clients are set up once for the whole run, so the extra ones are removed here.
        db->exec(QStringLiteral("DELETE FROM tclient WHERE clientid NOT IN ('C1', 'C2')"));
    }

    // A calculated field filled from a lookup's row with setFrom holds exactly what setValue of
    // the source's text, decimal or integer gives (type, null-ness and value), for texts, empty
    // and null texts, numbers, nulls and rows the lookup lacks.
    // A calculated field with a handler of its own, read on rows not calculated (as a column
    // total reads it), holds what the whole row's calculation gives it, and that calculation
    // does not run for it.
    void ownCalculation_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("lookup");   // a lookup field (the source's row of the same id)
        // Every kind of source runs twice, once through a lookup field and once through a
        // calculated field with its own handler, as both must follow the same rule.
        for (const bool lookup : {false, true}) {
            const char* kind = lookup ? "lookup" : "handler";
            QTest::addRow("%s: number", kind) << "num" << int(Field::Float) << lookup;
            QTest::addRow("%s: double", kind) << "flt" << int(Field::Float) << lookup;
            QTest::addRow("%s: money", kind) << "num" << int(Field::Money) << lookup;
            QTest::addRow("%s: text", kind) << "txt" << int(Field::String) << lookup;
            QTest::addRow("%s: count", kind) << "cnt" << int(Field::Integer) << lookup;
            QTest::addRow("%s: date", kind) << "day" << int(Field::Date) << lookup;
        }
    }
    // Reads the field alone for every row, then makes each whole row calculate, and expects the
    // same values both times.
    void ownCalculation()
    {
        QFETCH(QString, source);
        QFETCH(int, type);
        QFETCH(bool, lookup);
        fillSource();
        Dataset rows;
        rows.setSql(QStringLiteral("SELECT * FROM fillsrc ORDER BY id"));
        Dataset sources;
        // Sorted the other way round, so that equal ids stand at different places: id 1 is row 0
        // here and row 3 in the sources. A lookup going by row number would show.
        sources.setSql(QStringLiteral("SELECT * FROM fillsrc ORDER BY id DESC"));
        sources.open();
        int calculated = 0;
        if (lookup)
            rows.addLookupField(QStringLiteral("own"), Field::Type(type), &sources, {QStringLiteral("id")}, {QStringLiteral("id")},
                                source);
        else
            rows.addCalcField(QStringLiteral("own"), Field::Type(type), [&](Dataset& d) {
                const Field& from = d.fieldByName(source);
                Field& own = d.fieldByName("own");
                // Returning without setting anything leaves the field null.
                if (from.isNull())
                    return;
                // Tripled, so that the result differs from its source: 1.2345 becomes 3.7035.
                if (type == Field::Float || type == Field::Money)
                    own.setAsDecimal(from.asDecimal() * Decimal(3));
                else
                    own.setValue(from.value());
            });
        rows.addCalcField(QStringLiteral("seen"), Field::String);
        // The whole row's calculation. It counts its runs and copies the other field, which shows
        // whether that one was already computed when this handler ran.
        rows.onCalcFields = [&](Dataset& d) {
            ++calculated;
            d.fieldByName("seen").setValue(d.fieldByName("own").asString());
        };
        rows.open();
        QVariantList alone;
        for (int row = 0; row < rows.recordCount(); ++row) {
            // Only this field is read here, so the row handler must not run; the counter is still
            // 0 after the loop.
            alone << rows.valueAt(row, QStringLiteral("own"));
            // the row of the same key, whatever its place
            if (lookup && type != Field::Float && type != Field::Money) {
                const QVariant stored = rows.valueAt(row, source);
                QCOMPARE(alone.last().isNull(), stored.isNull());
                if (!stored.isNull())
                    QCOMPARE(alone.last().toString(), stored.toString());
            }
        }
        QCOMPARE(calculated, 0);
        QStringList seen;
        for (int row = 0; row < rows.recordCount(); ++row) {
            // Reading this field does need the row handler, so this is what makes the row
            // calculate.
            seen << rows.valueAt(row, QStringLiteral("seen")).toString();
            const QVariant whole = rows.valueAt(row, QStringLiteral("own"));
            // Type and null-ness are compared separately because equal QVariants may differ in
            // type: an integer 7 equals a double 7.0.
            QCOMPARE(alone[row].typeId(), whole.typeId());
            QCOMPARE(alone[row].isNull(), whole.isNull());
            QCOMPARE(alone[row], whole);
        }
        // One run for each row, so reading the other field afterwards did not start the
        // calculation again.
        QCOMPARE(calculated, rows.recordCount());
        for (int row = 0; row < rows.recordCount(); ++row) {
            rows.moveTo(row);
            QCOMPARE(seen[row], rows.fieldByName("own").asString());   // computed before the row's handler
        }
    }

    void fillFromLookup_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("as");
        QTest::addColumn<int>("type");
        // The ways of copying travel as plain integers through the data table and are turned back
        // into CopyAs in the test.
        const int text = int(Field::CopyAs::Text), number = int(Field::CopyAs::Number), integer = int(Field::CopyAs::Integer);
        QTest::newRow("text as text") << "txt" << text << int(Field::String);
        QTest::newRow("number as text") << "num" << text << int(Field::String);
        QTest::newRow("date as text") << "day" << text << int(Field::String);
        QTest::newRow("number as number") << "num" << number << int(Field::Float);
        QTest::newRow("double as number") << "flt" << number << int(Field::Float);
        QTest::newRow("number as money") << "num" << number << int(Field::Money);
        QTest::newRow("number into a text") << "num" << number << int(Field::String);
        QTest::newRow("count as integer") << "cnt" << integer << int(Field::Integer);
        QTest::newRow("number as integer") << "num" << integer << int(Field::Integer);
        QTest::newRow("count into a number") << "cnt" << integer << int(Field::Float);
    }
    // Fills two fields of the same type from the same source, one with setFrom and one with
    // setValue of the converted value, and expects them to be alike for every row.
    void fillFromLookup()
    {
        QFETCH(QString, source);
        QFETCH(int, as);
        QFETCH(int, type);
        fillSource();
        Dataset lookup;
        lookup.setSql(QStringLiteral("SELECT * FROM fillsrc"));
        lookup.open();
        Dataset rows;
        // Id 9 does not exist in the source, which gives the case of a row the lookup lacks.
        rows.setSql(QStringLiteral("SELECT id FROM (VALUES ('1'), ('2'), ('3'), ('4'), ('9')) v(id) ORDER BY id"));
        rows.addCalcField(QStringLiteral("filled"), Field::Type(type));
        rows.addCalcField(QStringLiteral("set"), Field::Type(type));
        rows.onCalcFields = [&](Dataset& d) {
            // The search moves the lookup to the matching row, so the source field read below
            // belongs to it. Without a match both fields stay null and must still compare equal.
            if (!lookup.locate(lookup.fieldByName("id"), d.fieldByName("id").value()))
                return;
            const Field& from = lookup.fieldByName(source);
            d.fieldByName("filled").setFrom(from, Field::CopyAs(as));
            Field& set = d.fieldByName("set");
            // The reference value: the source is first turned into a text, decimal or integer and
            // then set in the ordinary way.
            switch (Field::CopyAs(as)) {
            case Field::CopyAs::Text: set.setValue(from.asString()); break;
            case Field::CopyAs::Number: set.setValue(QVariant::fromValue(from.asDecimal())); break;
            case Field::CopyAs::Integer: set.setValue(from.asInteger()); break;
            }
        };
        rows.open();
        QCOMPARE(rows.recordCount(), 5);
        for (int row = 0; row < rows.recordCount(); ++row) {
            const QVariant filled = rows.valueAt(row, QStringLiteral("filled")), set = rows.valueAt(row, QStringLiteral("set"));
            QCOMPARE(filled.typeId(), set.typeId());
            QCOMPARE(filled.isNull(), set.isNull());
            QCOMPARE(filled, set);
            QCOMPARE(filled.toString().isNull(), set.toString().isNull());   // a null text is not an empty one
        }
    }
};

// Supplies main(), which runs all private slots as tests. The .moc file is included because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestDataset)
#include "tst_dataset.moc"
