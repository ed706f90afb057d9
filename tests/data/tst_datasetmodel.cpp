// Grids and editors on datasets: current rows follow each other, edits go through the dataset.
#include "data/DatasetModel.h"
#include "data/FieldLink.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

// Checks that a grid and single editors stay on the current row of a Dataset and write through it.
// Both tables are filled once for the whole class and each test opens its own Dataset on them, so
// a change saved to the tables would reach the tests that run after it. DatasetModel ties the grid
// to the dataset, while FieldLink ties a line edit, check box or combo box to one field. Moves and
// edits are made on either side and then looked for on the other.
class TestDatasetModel : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral("CREATE TABLE tgoods (goodsid varchar(8) PRIMARY KEY, name varchar(40), qty numeric(18,3), "
                                "active boolean DEFAULT true, typeid varchar(4))"));
        db->exec(QStringLiteral("CREATE TABLE gtype (typeid varchar(4) PRIMARY KEY, name varchar(20))"));
        db->exec(QStringLiteral("INSERT INTO gtype VALUES ('T1', '冻品'), ('T2', '鲜品')"));
        // The two goods differ in every column, so a move between them must change each bound
        // editor. The first quantity is above a thousand to make digit grouping visible.
        db->exec(QStringLiteral("INSERT INTO tgoods VALUES ('G1', '带鱼', 1234.5, true, 'T1'), ('G2', '鲳鱼', 2, false, 'T2')"));
    }
    void cleanupTestCase() { delete db; }

    void gridFollowsTheDatasetAndEditsThroughIt()
    {
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT * FROM tgoods ORDER BY goodsid"));
        ds.setUpdateTable(QStringLiteral("tgoods"));
        ds.setKeyFields({QStringLiteral("goodsid")});
        // Fields defined before the opening must keep their label and visibility once the columns
        // are read. NAME here and name below are the same field, as case does not count.
        ds.defineField(QStringLiteral("NAME")).setDisplayLabel(QStringLiteral("货品名称"));
        ds.defineField(QStringLiteral("typeid")).setVisible(false);
        ds.open();
        ds.fieldByName(QStringLiteral("qty")).setDecimals(3);
        QTableView view;
        view.setObjectName(QStringLiteral("wwDBGrid1"));
        DatasetModel model(&ds);
        model.linkView(&view);
        const int name = model.columnOf(QStringLiteral("name"));
        const int qty = model.columnOf(QStringLiteral("qty"));
        QCOMPARE(model.headerData(name, Qt::Horizontal).toString(), QStringLiteral("货品名称"));
        QVERIFY(view.isColumnHidden(model.columnOf(QStringLiteral("typeid"))));
        // 1234.5 with three places and grouped thousands becomes 1,234.500.
        QCOMPARE(model.index(0, qty).data().toString(), QStringLiteral("1,234.500"));

        // The link is tried both ways: selecting in the view moves the dataset, then first() moves
        // the view. recNo() counts from 0, as the rows of the model do.
        view.setCurrentIndex(model.index(1, name));
        QCOMPARE(ds.recNo(), 1);
        ds.first();
        QCOMPARE(view.currentIndex().row(), 0);

        // browsing without auto-edit: the grid cannot write
        ds.setAutoEdit(false);
        QVERIFY(!(model.flags(model.index(0, name)) & Qt::ItemIsEditable));
        // The recorder counts from here to the end of the test, so the single message expected
        // after the bad number also shows that the refused write below raised none.
        MessageRecorder boxes;
        QVERIFY(!model.setData(model.index(0, name), QStringLiteral("x")));
        QCOMPARE(ds.state(), Dataset::Browse);
        // with auto-edit the first keystroke starts an edit
        ds.setAutoEdit(true);
        // The dataset stands on row 0 here, so writing to row 1 has to move it there before the
        // edit starts; otherwise the value would land in the wrong record.
        QVERIFY(model.setData(model.index(1, qty), QStringLiteral("7.25")));
        QCOMPARE(ds.state(), Dataset::Edit);
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(model.index(1, qty).data().toString(), QStringLiteral("7.250"));
        // bad input is refused with a message and loses nothing
        QVERIFY(!model.setData(model.index(1, qty), QStringLiteral("abc")));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(ds.fieldByName(QStringLiteral("qty")).asDecimal().toString(3), QStringLiteral("7.250"));
        // rows added and removed reach the grid
        ds.append();
        // The new row shows as soon as it is appended, before any post, and cancel() takes it away
        // again.
        QCOMPARE(model.rowCount(), 3);
        ds.cancel();
        QCOMPARE(model.rowCount(), 2);
    }

    void editorsShowAndWriteTheCurrentRow()
    {
        Dataset types;
        types.setSql(QStringLiteral("SELECT * FROM gtype ORDER BY typeid"));
        types.open();
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT * FROM tgoods ORDER BY goodsid"));
        ds.setUpdateTable(QStringLiteral("tgoods"));
        ds.setKeyFields({QStringLiteral("goodsid")});
        ds.open();
        // Without auto-edit the editors stay read-only until edit() is called on the dataset.
        ds.setAutoEdit(false);

        QLineEdit nameEdit;
        QCheckBox active;
        QComboBox type;
        FieldLink::bind(&nameEdit, &ds, QStringLiteral("NAME"));
        FieldLink::bind(&active, &ds, QStringLiteral("active"));
        // The combo box shows the name that types holds for the row's typeid, T1 giving 冻品, and a
        // choice writes the typeid back, not the name.
        FieldLink::bindLookup(&type, &ds, QStringLiteral("typeid"), &types, QStringLiteral("typeid"), QStringLiteral("name"));
        QCOMPARE(nameEdit.text(), QStringLiteral("带鱼"));
        QVERIFY(nameEdit.isReadOnly());
        QVERIFY(active.isChecked());
        QCOMPARE(type.currentText(), QStringLiteral("冻品"));
        ds.next();
        QCOMPARE(nameEdit.text(), QStringLiteral("鲳鱼"));
        QVERIFY(!active.isChecked());
        QCOMPARE(type.currentText(), QStringLiteral("鲜品"));

        ds.edit();
        QVERIFY(!nameEdit.isReadOnly());
        nameEdit.setText(QStringLiteral("金鲳鱼"));
        // setText() does not emit editingFinished, which Qt sends when a user presses Return or
        // leaves the box, so the test emits it to get the text written.
        emit nameEdit.editingFinished();
        type.setCurrentIndex(0);
        // activated is likewise sent only for a user's choice. Index 0 is T1, because types is
        // sorted by typeid.
        emit type.activated(0);
        QCOMPARE(ds.value(QStringLiteral("name")).toString(), QStringLiteral("金鲳鱼"));
        QCOMPARE(ds.value(QStringLiteral("typeid")).toString(), QStringLiteral("T1"));
        // Dropping the edit must also bring the editors back to the row's former values.
        ds.cancel();
        QCOMPARE(nameEdit.text(), QStringLiteral("鲳鱼"));
        QCOMPARE(type.currentText(), QStringLiteral("鲜品"));
    }

    // A number with its places: the box a user types into shows it plainly, so what is typed
    // reads back; a box that only shows it groups it as the grid does, and pressing Return in it
    // writes nothing.
    void numberEditorsShowTheGridsText_data()
    {
        QTest::addColumn<bool>("windowReadOnly");
        QTest::addColumn<bool>("fieldReadOnly");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typed into") << false << false << "1234.500";
        QTest::newRow("box made read-only") << true << false << "1,234.500";
        QTest::newRow("field read-only") << false << true << "1,234.500";
    }
    void numberEditorsShowTheGridsText()
    {
        QFETCH(bool, windowReadOnly);
        QFETCH(bool, fieldReadOnly);
        QFETCH(QString, shown);
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT * FROM tgoods ORDER BY goodsid"));
        ds.setUpdateTable(QStringLiteral("tgoods"));
        ds.setKeyFields({QStringLiteral("goodsid")});
        ds.defineField(QStringLiteral("qty")).setDecimals(3);
        ds.open();
        ds.fieldByName(QStringLiteral("qty")).setReadOnly(fieldReadOnly);
        QLineEdit qty;
        // Both read-only settings are made before bind(), so the first text shown already depends
        // on them.
        qty.setReadOnly(windowReadOnly);
        FieldLink::bind(&qty, &ds, QStringLiteral("qty"));
        QCOMPARE(qty.text(), shown);
        MessageRecorder boxes;
        emit qty.editingFinished();
        // The untouched text must not count as a change: neither 1234.500 nor the grouped
        // 1,234.500 may start an edit or raise a message.
        QCOMPARE(ds.state(), Dataset::Browse);
        QVERIFY(boxes.texts().isEmpty());
        ds.next();
        // 2 has no thousands to group, so all three cases expect the same text.
        QCOMPARE(qty.text(), QStringLiteral("2.000"));
    }
};

QTEST_MAIN(TestDatasetModel)
#include "tst_datasetmodel.moc"
