// Rows of a dataset for printing and a grid's shown columns for export: a grid's own column
// list (order, titles), calculated fields in the rows, the footers of the export table.
#include "data/DBGrid.h"
#include "data/DatasetRows.h"
#include "support/TestDatabase.h"

#include <QHeaderView>
#include <QtTest>

class TestDatasetRows : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral("CREATE TABLE rowlines (itemno varchar(8) PRIMARY KEY, goodsname varchar(40), "
                                "unitqty numeric(18,2), amt numeric(18,2), memo varchar(20))"));
        db->exec(QStringLiteral("INSERT INTO rowlines VALUES ('1', '带鱼', 3, 1234.5, 'a'), ('2', '鲳鱼', 2, 10, NULL)"));
    }
    void cleanupTestCase() { delete db; }

    void rowsColumnsAndExport()
    {
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT * FROM rowlines ORDER BY itemno"));
        ds.addCalcField(QStringLiteral("XuHao"), Field::Integer);
        ds.onCalcFields = [](Dataset& d) { d.setValue(QStringLiteral("XuHao"), d.fieldByName(QStringLiteral("unitqty")).asInteger() * 10); };
        ds.open();

        // print rows: every field by name, calculated ones too; the head is the current row
        const QList<QVariantMap> rows = datasetRows(ds);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].value(QStringLiteral("goodsname")).toString(), QStringLiteral("鲳鱼"));
        QCOMPARE(rows[0].value(QStringLiteral("XuHao")).toInt(), 30);
        ds.next();
        QCOMPARE(currentDatasetRow(ds).value(0).value(QStringLiteral("itemno")).toString(), QStringLiteral("2"));
        Dataset closed;
        QVERIFY(datasetRows(closed).isEmpty());
        QVERIFY(currentDatasetRow(closed).isEmpty());

        // a grid's own column list: its order and titles, a missing field left out
        DBGrid grid;
        grid.setDataset(&ds);
        grid.setColumns({{QStringLiteral("GOODSNAME"), QStringLiteral("货品名称")},
                         {QStringLiteral("nosuchfield"), QStringLiteral("x")},
                         {QStringLiteral("amt"), QStringLiteral("金额"), 12},
                         {QStringLiteral("XuHao"), {}}});
        QCOMPARE(grid.model()->columnCount(), 3);
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("货品名称"));
        QCOMPARE(grid.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("XuHao"));
        // a money column shows as money
        QCOMPARE(grid.model()->index(0, 1).data().toString(), QStringLiteral("1,234.50"));
        QVERIFY(grid.showsField(QStringLiteral("AMT")));
        QVERIFY(!grid.showsField(QStringLiteral("memo")));
        QCOMPARE(grid.currentIndex().row(), 1);
        ds.close();
        ds.open();   // the list survives reopening
        QCOMPARE(grid.model()->columnCount(), 3);

        // export: shown columns in on-screen order, footers when the footer is shown
        grid.setFooterVisible(true);
        grid.setFooter(QStringLiteral("goodsname"), QStringLiteral("合计"));
        grid.setFooter(QStringLiteral("AMT"), QStringLiteral("1,244.50"));
        grid.horizontalHeader()->moveSection(2, 0);
        grid.setColumnHidden(0, true);
        const ExportTable table = gridExportTable(&grid);
        QCOMPARE(table.titles, (QStringList{QStringLiteral("XuHao"), QStringLiteral("金额")}));
        // a total goes out as the number, not as its grouped text
        QCOMPARE(table.footers.size(), 2);
        QCOMPARE(table.footers[0].toString(), QString());
        QCOMPARE(table.footers[1].typeId(), qMetaTypeId<Decimal>());
        QCOMPARE(Decimal::fromVariant(table.footers[1]).toString(2), QStringLiteral("1244.50"));
        QCOMPARE(table.rows.size(), 2);
        QCOMPARE(table.rows[1][0].toInt(), 20);
        QCOMPARE(Decimal::fromVariant(table.rows[0][1]).toString(2), QStringLiteral("1234.50"));
    }
};

QTEST_MAIN(TestDatasetRows)
#include "tst_datasetrows.moc"
