// Grid column settings: applying a window kind's rows to a grid (with its column groups), the
// column dialog (edits, moves, defaults), the import of a settings file, and the engine's
// column sums.
#include "TemplateFixture.h"
#include "billengine/ColumnSettings.h"
#include "billengine/TDBOperation.h"
#include "billengine/TDlgFrmSETCOL.h"
#include "billengine/TDlgFrmTxtInToDBSETCOL.h"
#include "data/Dataset.h"
#include "data/DBGrid.h"
#include "data/DatasetError.h"
#include "data/DatasetModel.h"
#include "support/MessageRecorder.h"
#include "support/PeakMemory.h"
#include "support/TestDatabase.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Stored as programname in the rows setRows writes, and passed again on lookup. Settings match on
// the window kind and this key together.
const QString kProg = QStringLiteral("KELVORA");

// A bill window's grid over the lines of the test table.
struct Grid
{
    // Declared before the view, so it is destroyed after it: members go in reverse order, and the
    // view never holds a dataset that is already gone.
    Dataset ds;
    DBGrid view;
    DatasetModel* model = nullptr;

    // Starts from the designed grid, whose columns come from the query in the order code, memo,
    // amt, qty. The gridlines table must exist by then, so a Grid can only be built after
    // initTestCase.
    Grid()
    {
        ds.setSql(QStringLiteral("SELECT code, memo, amt, qty FROM gridlines ORDER BY code"));
        ds.open();
        view.setDataset(&ds);
        model = view.datasetModel();
    }

    // Titles of the shown columns, left to right.
    QStringList shown() const
    {
        QStringList out;
        const QHeaderView* h = view.horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            // v is a position on screen and logical the model column behind it. Reading titles
            // through this mapping lists a dragged column where it now stands: after
            // moveSection(3, 2) the titles a, b, c, d read a, b, d, c.
            const int logical = h->logicalIndex(v);
            if (!h->isSectionHidden(logical))
                out << model->headerData(logical, Qt::Horizontal).toString();
        }
        return out;
    }
};

// Rows: id, field, width, title, shown flag, read-only flag (default "F"), group.
void setRows(TestDatabase& db, const QString& bill, const QList<QStringList>& rows, int haveGroup = 0)
{
    // Deletes by window kind alone, whatever the program key, so each call replaces the kind's
    // rows and a test can call it again with other rows.
    db.exec(QStringLiteral("DELETE FROM setcol WHERE billname = ?"), {bill});
    // A row needs at least its first five values; the read-only flag and the group may be left
    // out. Width and title are also written to qslen and qschinesename, and qsshowflag is fixed at
    // 1, so the defaults show a column even when its showflag is 0.
    for (const QStringList& r : rows)
        db.exec(QStringLiteral("INSERT INTO setcol (billname, programname, id, feildname, len, chinesename, showflag, "
                               "fabc, fgroup, havegroup, qslen, qschinesename, qsshowflag) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                {bill, kProg, r[0], r[1], r[2], r[3], r[4].toInt(), r.value(5, QStringLiteral("F")), r.value(6),
                 haveGroup, r[2], r[3]});
}

// Spans as "group:first:count".
QStringList spans(const DBGrid& grid)
{
    QStringList out;
    // first is a zero-based screen position. In the move test 乙 ends at 3 although its model
    // column is still 2.
    for (const GridGroupSpan& s : grid.groupSpans())
        out << QStringLiteral("%1:%2:%3").arg(s.group).arg(s.first).arg(s.count);
    return out;
}

// Returns the stored rows as "id:field:title:width:shown", read from the table and not from a
// dialog, so tests can tell what was saved from what is still pending. It filters by window kind
// only, so rows under another program key would show up too.
QStringList settings(TestDatabase& db, const QString& bill)
{
    Dataset ds;
    // The ids are text, so sorting by length first puts 99 before 100. coalesce is needed because
    // joining a null with || would make the whole string null.
    ds.setSql(QStringLiteral("SELECT id || ':' || feildname || ':' || coalesce(chinesename, '') || ':' || "
                             "coalesce(len, '') || ':' || showflag AS r FROM setcol WHERE billname = :b "
                             "ORDER BY programname, length(id), id"));
    ds.setParam(QStringLiteral("b"), bill);
    ds.open();
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.valueAt(r, 0).toString();
    return out;
}

// Finds the column by its header text, since the number of columns depends on whether the window
// kind has groups. Rows change places on a move, so callers ask for a new index afterwards instead
// of keeping an old one. An unknown header ends the whole test program.
QModelIndex cell(TDlgFrmSETCOL& d, int row, const char* field)
{
    auto* m = d.wwDBGrid1->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(field))
            return m->index(row, c);
    qFatal("no column %s", field);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // Opened without text mode, so line ends, NUL bytes and the chosen encoding reach the disk
    // unchanged. The file is closed when f goes out of scope, so it is complete by the time the
    // caller uses the path.
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
} // namespace

// The tests write rows to the setcol table, act on them through a grid, a dialog or an import, and
// then compare either the titles a grid shows or the rows read back from the table. The database
// is created once and shared, so each test first replaces the rows of the window kinds it uses.
// Dialogs are driven by clicks and model edits, which keeps pending edits apart from stored ones.
// The last tests leave the settings and check how column sums round and treat the dataset's cursor
// and edit state.
class TestColumnSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        db->exec(QStringLiteral("CREATE TABLE gridlines (code varchar(10), memo varchar(20), amt numeric(18,3), "
                                "qty numeric(18,3))"));
        // The amounts have three decimals, so a sum to two places has something to round: once the
        // first amount is set to 1, the last test adds 1 and 0.125.
        db->exec(QStringLiteral("INSERT INTO gridlines VALUES ('A', 'x', 0.125, 1.125), ('B', 'y', 0.125, -2.25)"));
    }

    void rowsOverwriteTheDesignedColumnsFromTheTop()
    {
        Grid g;
        QCOMPARE(g.shown(), (QStringList{"code", "memo", "amt", "qty"}));
        // none: the designed grid stays
        ApplyColumnSettings(&g.view, &g.ds, QStringLiteral("NOROWS"), kProg);
        QCOMPARE(g.shown(), (QStringList{"code", "memo", "amt", "qty"}));

        // Three rows for four columns: MEMO is switched off and QTY is not mentioned, so the test
        // covers a hidden column and one that keeps its design.
        setRows(*db, QStringLiteral("GRIDM"), {{"01", "CODE", "12", "单号", "1", "T"},
                                               {"02", "MEMO", "20", "备注", "0"},
                                               {"03", "AMT", "9", "金额", "1"}});
        ApplyColumnSettings(&g.view, &g.ds, QStringLiteral("GRIDM"), kProg);
        // 备注 is missing because its flag is 0. QTY has no row and keeps its designed title. AMT
        // appears once, under its new title, and not a second time from the design.
        QCOMPARE(g.shown(), (QStringList{"单号", "金额", "qty"}));
        // Hiding and the read-only flag reach the dataset's fields and not just the view: T makes
        // CODE read-only, while AMT falls back to F.
        QVERIFY(!g.ds.fieldByName(QStringLiteral("MEMO")).isVisible());
        QVERIFY(g.ds.fieldByName(QStringLiteral("CODE")).isReadOnly());
        QVERIFY(!g.ds.fieldByName(QStringLiteral("AMT")).isReadOnly());
        QCOMPARE(g.model->columns().first().width, 12);

        // another program key's rows do not apply
        Grid other;
        ApplyColumnSettings(&other.view, &other.ds, QStringLiteral("GRIDM"), QStringLiteral("TORVANEX"));
        QCOMPARE(other.shown(), (QStringList{"code", "memo", "amt", "qty"}));
    }

    void settingsOrderTheColumnsAndKeepItWhenTheDataReopens()
    {
        // The ids reverse the query's order: QTY comes last in the SELECT but first here, so a
        // pass cannot come from the query order.
        setRows(*db, QStringLiteral("GRIDM"), {{"01", "QTY", "8", "数量", "1"}, {"02", "CODE", "8", "单号", "1"}});
        Grid g;
        ApplyColumnSettings(&g.view, &g.ds, QStringLiteral("GRIDM"), kProg);
        // the second row overwrote the designed "memo"; the designed "amt" and "qty" follow
        QCOMPARE(g.shown(), (QStringList{"数量", "单号", "amt"}));
        // Opening again runs the query anew. The grid must not fall back to code, memo, amt, qty
        // when the fields come back.
        g.ds.close();
        g.ds.open();
        QCOMPARE(g.shown(), (QStringList{"数量", "单号", "amt"}));
    }

    void faultyRowsFailAfterTheRowsBeforeThem()
    {
        setRows(*db, QStringLiteral("GRIDM"), {{"01", "AMT", "8", "金额", "1"}, {"02", "NOSUCH", "8", "?", "1"}});
        Grid g;
        // The first row is valid and the second names a field the query does not have. The rows
        // are applied one by one with no rollback, so 金额 is already in place when the error is
        // thrown.
        QVERIFY_THROWS_EXCEPTION(DatasetError, ApplyColumnSettings(&g.view, &g.ds, QStringLiteral("GRIDM"), kProg));
        QCOMPARE(g.shown().first(), QStringLiteral("金额"));
        // more shown rows than the grid has columns
        setRows(*db, QStringLiteral("GRIDM"), {{"01", "AMT", "8", "a", "1"}, {"02", "CODE", "8", "b", "1"},
                                               {"03", "MEMO", "8", "c", "1"}, {"04", "QTY", "8", "d", "1"},
                                               {"05", "AMT", "8", "e", "1"}});
        Grid h;
        // All five rows name existing fields, so the cause differs from the case above: four rows
        // fill the four columns and the fifth finds no place. The first four stay applied.
        QVERIFY_THROWS_EXCEPTION(DatasetError, ApplyColumnSettings(&h.view, &h.ds, QStringLiteral("GRIDM"), kProg));
        QCOMPARE(h.shown(), (QStringList{"a", "b", "c", "d"}));
    }

    void groupsSpanTheirColumnsAboveTheTitles_data()
    {
        QTest::addColumn<int>("haveGroup");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("expected");
        // CODE has an empty caption and gets no span. AMT at position 1 and QTY at 2 share a
        // caption once the blanks around the second are cut, giving 出库明细:1:2, and MEMO follows
        // alone at 3.
        QTest::newRow("grouped, captions trimmed") << 1
            << QList<QStringList>{{"01", "CODE", "8", "单号", "1", "F", ""},
                                  {"02", "AMT", "10", "金额", "1", "F", "出库明细"},
                                  {"03", "QTY", "10", "数量", "1", "F", " 出库明细 "},
                                  {"04", "MEMO", "16", "备注", "1", "F", "其他"}}
            << QStringList{"出库明细:1:2", "其他:3:1"};
        // The rows do carry captions, but havegroup is 0, and that flag decides.
        QTest::newRow("window kind without groups") << 0
            << QList<QStringList>{{"01", "CODE", "8", "单号", "1", "F", "甲"}, {"02", "AMT", "8", "金额", "1", "F", "甲"}}
            << QStringList{};
        // A caption of two blanks is empty after trimming, so the flag alone does not produce a
        // group tier.
        QTest::newRow("only empty groups") << 1
            << QList<QStringList>{{"01", "CODE", "8", "单号", "1", "F", ""}, {"02", "AMT", "8", "金额", "1", "F", "  "}}
            << QStringList{};
        // The hidden MEMO row neither splits the group nor counts in it: CODE and AMT become
        // neighbours, hence two columns from position 0.
        QTest::newRow("hidden row inside a group") << 1
            << QList<QStringList>{{"01", "CODE", "8", "单号", "1", "F", "单据"},
                                  {"02", "MEMO", "8", "备注", "0", "F", "单据"},
                                  {"03", "AMT", "8", "金额", "1", "F", "单据"}}
            << QStringList{"单据:0:2"};
        // Spans are built from neighbouring columns, not from equal captions, so the 乙 column
        // between them keeps the two 甲 columns apart.
        QTest::newRow("same caption apart is two groups") << 1
            << QList<QStringList>{{"01", "CODE", "8", "a", "1", "F", "甲"}, {"02", "MEMO", "8", "b", "1", "F", "乙"},
                                  {"03", "AMT", "8", "c", "1", "F", "甲"}}
            << QStringList{"甲:0:1", "乙:1:1", "甲:2:1"};
    }

    void groupsSpanTheirColumnsAboveTheTitles()
    {
        QFETCH(int, haveGroup);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, expected);
        // the same titles without groups give the one-tier height (it depends on the titles' fonts)
        setRows(*db, QStringLiteral("GRIDG"), rows, 0);
        Grid plain;
        plain.view.show();
        ApplyColumnSettings(&plain.view, &plain.ds, QStringLiteral("GRIDG"), kProg);
        const int oneTier = plain.view.horizontalHeader()->height();
        // With a height of 0 the comparison with twice the height further down would hold without
        // proving anything.
        QVERIFY(oneTier > 0);

        // Writes the same rows again, this time with the case's own flag, so the group tier is the
        // only thing that can make the second header taller.
        setRows(*db, QStringLiteral("GRIDG"), rows, haveGroup);
        Grid g;
        g.view.resize(600, 200);
        g.view.show();
        ApplyColumnSettings(&g.view, &g.ds, QStringLiteral("GRIDG"), kProg);
        QCOMPARE(spans(g.view), expected);
        // the grid lays the taller header out at once; without groups it stays as it was
        auto* header = g.view.findChild<QHeaderView*>(QStringLiteral("columnHeader"));
        // Makes sure the child found by name is the header the view really uses, and not a second
        // one beside it.
        QCOMPARE(header, g.view.horizontalHeader());
        // Titles and groups take one tier each, so a header with spans is exactly twice as high.
        // With no spans expected it must match the plain grid.
        QCOMPARE(header->height(), expected.isEmpty() ? oneTier : 2 * oneTier);
        // The cells have to start right below the header. QRect::bottom is the last row of pixels
        // inside the rectangle, hence the 1. A viewport still placed for the lower header would
        // lie under the group tier.
        QCOMPARE(g.view.viewport()->geometry().top(), header->geometry().bottom() + 1);
        if (QTest::currentDataTag() == QByteArrayLiteral("grouped, captions trimmed"))
            TemplateFixture::screenshot(&g.view, QStringLiteral("grid-column-groups"));
    }

    void groupSpansFollowMovedAndHiddenColumns()
    {
        setRows(*db, QStringLiteral("GRIDG"),
                {{"01", "CODE", "8", "a", "1", "F", "甲"}, {"02", "MEMO", "8", "b", "1", "F", "甲"},
                 {"03", "AMT", "8", "c", "1", "F", "乙"}, {"04", "QTY", "8", "d", "1", "F", "甲"}},
                1);
        Grid g;
        ApplyColumnSettings(&g.view, &g.ds, QStringLiteral("GRIDG"), kProg);
        // a and b are neighbours with the same caption and form one span; d has it too, but c
        // stands between them.
        QCOMPARE(spans(g.view), (QStringList{"甲:0:2", "乙:2:1", "甲:3:1"}));
        // a column hidden in the grid joins its neighbours
        g.view.setColumnHidden(2, true);
        // With c hidden, a, b and d stand side by side, so the two 甲 spans merge into one of three
        // columns.
        QCOMPARE(spans(g.view), (QStringList{"甲:0:3"}));
        g.view.setColumnHidden(2, false);
        // a column dragged next to its group joins it
        g.view.horizontalHeader()->moveSection(3, 2);
        // Moving d from position 3 to 2 pushes c to 3. The spans are therefore worked out from
        // what is on screen and not fixed when the settings are applied.
        QCOMPARE(spans(g.view), (QStringList{"甲:0:3", "乙:3:1"}));
        QCOMPARE(g.shown(), (QStringList{"a", "b", "d", "c"}));
    }

    void dialogEditsApplyToTheNextWindowOnly()
    {
        setRows(*db, QStringLiteral("GRIDM"), {{"01", "CODE", "8", "单号", "1"}, {"02", "MEMO", "8", "备注", "1"},
                                               {"03", "AMT", "8", "金额", "1"}});
        // Gets its settings before the dialog opens, and serves later to show that a window
        // already open is left alone.
        Grid open;
        ApplyColumnSettings(&open.view, &open.ds, QStringLiteral("GRIDM"), kProg);

        TDlgFrmSETCOL d;
        d.openSettings(QStringLiteral("GRIDM"), kProg, QSqlDatabase::database());
        d.show();
        // no groups: the group column is not offered
        QCOMPARE(d.wwDBGrid1->model()->columnCount(), 5);
        d.wwDBGrid1->model()->setData(cell(d, 2, "列名称"), QStringLiteral("金额合计"));
        // clicking the check box of the memo row hides it
        const QModelIndex flag = cell(d, 1, "是否显示");
        // visualRect gives the cell's place in viewport coordinates, and the viewport is what
        // receives mouse events in an item view, so the click goes there and not to the grid
        // itself.
        QTest::mouseClick(d.wwDBGrid1->viewport(), Qt::LeftButton, {}, d.wwDBGrid1->visualRect(flag).center());
        QCOMPARE(flag.data(Qt::EditRole).toInt(), 0);
        QTest::mouseClick(d.BtnOK, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));

        // The stored rows have changed by now, but this grid still has the old title and the 备注
        // column.
        QCOMPARE(open.shown(), (QStringList{"单号", "备注", "金额", "qty"}));
        // the next window of that kind, through its bill engine
        Grid next;
        TDBOperation engine;
        // The engine gets the same two keys that were passed to the dialog, plus the dataset and
        // grid to work on. It has to find the rows through these alone.
        engine.MasterTableName = QStringLiteral("GRIDM");
        engine.ProgName = kProg;
        engine.dDataSet = &next.ds;
        engine.wwDBGridBill = &next.view;
        engine.ApplyColumnSettings();
        // 备注 is gone through the click and 金额合计 comes from the typed title, while qty, which has
        // no row, stays as designed.
        QCOMPARE(next.shown(), (QStringList{"单号", "金额合计", "qty"}));

        // cancelled edits are dropped
        TDlgFrmSETCOL c;
        c.openSettings(QStringLiteral("GRIDM"), kProg, QSqlDatabase::database());
        c.wwDBGrid1->model()->setData(cell(c, 0, "列名称"), QStringLiteral("丢弃"));
        QTest::mouseClick(c.BtnCancel, Qt::LeftButton);
        // Reads the table and not the dialog: the first title is still 单号, so the typed one never
        // got there.
        QCOMPARE(settings(*db, QStringLiteral("GRIDM")).first(), QStringLiteral("01:CODE:单号:8:1"));
    }

    // A move is stored at once; the titles, widths and shown flags typed before it stay pending
    // with their rows, so 取消 drops them and 确定 stores them.
    void movesSwapPositionsAtOnce_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("stored");
        // Only the swap of MEMO and AMT survives. Width 15, the title 总额 and the cleared flag were
        // pending and are lost.
        QTest::newRow("取消") << false << QStringList{"01:CODE:单号:8:1", "02:AMT:金额:8:1", "03:MEMO:备注:8:1"};
        // The same swap with the pending edits stored on the rows they were typed for: the title
        // and flag follow AMT from position 03 to 02.
        QTest::newRow("确定") << true << QStringList{"01:CODE:单号:15:1", "02:AMT:总额:8:0", "03:MEMO:备注:8:1"};
    }
    void movesSwapPositionsAtOnce()
    {
        QFETCH(bool, confirm);
        QFETCH(QStringList, stored);
        setRows(*db, QStringLiteral("GRIDM"), {{"01", "CODE", "8", "单号", "1"}, {"02", "MEMO", "8", "备注", "1"},
                                               {"03", "AMT", "8", "金额", "1"}});
        TDlgFrmSETCOL d;
        d.openSettings(QStringLiteral("GRIDM"), kProg, QSqlDatabase::database());
        d.show();
        // first row up and last row down change nothing
        d.ADOQuerySETCOL->first();
        // Up and down act on the dataset's current row, so the test places the cursor before each
        // click. At either end there is no neighbour to swap with.
        QTest::mouseClick(d.BtnUp, Qt::LeftButton);
        d.ADOQuerySETCOL->last();
        QTest::mouseClick(d.BtnDown, Qt::LeftButton);
        QCOMPARE(settings(*db, QStringLiteral("GRIDM")),
                 (QStringList{"01:CODE:单号:8:1", "02:MEMO:备注:8:1", "03:AMT:金额:8:1"}));
        // edits on a row that stays and on the row that moves, then the move
        d.wwDBGrid1->model()->setData(cell(d, 0, "列宽"), QStringLiteral("15"));
        d.wwDBGrid1->model()->setData(cell(d, 2, "列名称"), QStringLiteral("总额"));
        const QModelIndex flag = cell(d, 2, "是否显示");
        QTest::mouseClick(d.wwDBGrid1->viewport(), Qt::LeftButton, {}, d.wwDBGrid1->visualRect(flag).center());
        // Picks AMT, the row that now has a typed title and a cleared flag, as the one to move.
        d.ADOQuerySETCOL->last();
        QTest::mouseClick(d.BtnUp, Qt::LeftButton);
        // The cursor follows the moved row: AMT is still current and now has id 02, so a second
        // click would go on with the same row.
        QCOMPARE(d.ADOQuerySETCOL->value(QStringLiteral("FEILDNAME")).toString(), QStringLiteral("AMT"));
        QCOMPARE(d.ADOQuerySETCOL->value(QStringLiteral("ID")).toString(), QStringLiteral("02"));
        // the move is stored, the edits are not, and the dialog still shows them
        QCOMPARE(settings(*db, QStringLiteral("GRIDM")),
                 (QStringList{"01:CODE:单号:8:1", "02:AMT:金额:8:1", "03:MEMO:备注:8:1"}));
        // The rows were read again from a table that lacks these edits, so the dialog must have
        // put them back. The title and flag are now looked for in row 1, where AMT went.
        QCOMPARE(cell(d, 0, "列宽").data().toString(), QStringLiteral("15"));
        QCOMPARE(cell(d, 1, "列名称").data().toString(), QStringLiteral("总额"));
        QCOMPARE(cell(d, 1, "是否显示").data(Qt::EditRole).toInt(), 0);
        TemplateFixture::screenshot(&d, QStringLiteral("DlgFrmSETCOL_moved"));
        QTest::mouseClick(confirm ? d.BtnOK : d.BtnCancel, Qt::LeftButton);
        QCOMPARE(settings(*db, QStringLiteral("GRIDM")), stored);
    }

    // Moves read the rows again whether or not anything is pending: the moved row stays current
    // at its new place, a second move takes it further, and what is typed after a move lands
    // on the row shown. Steps: "pick:FIELD" selects a row in the grid, "up"/"down" move it
    // ("=FIELD" after one: the row current afterwards), "title:FIELD:text", "width:FIELD:n" and
    // "hide:FIELD" edit a row; the dialog is then closed with 确定 or 取消.
    void movesReadTheRowsAgain_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("stored");
        // Positions after moving AMT up once and twice from the start order CODE, MEMO, AMT, QTY.
        // The ids stay 01 to 04; it is the fields that change places.
        const QStringList moved{"01:CODE:单号:8:1", "02:AMT:金额:8:1", "03:MEMO:备注:8:1", "04:QTY:数量:8:1"};
        const QStringList twice{"01:AMT:金额:8:1", "02:CODE:单号:8:1", "03:MEMO:备注:8:1", "04:QTY:数量:8:1"};
        QTest::newRow("nothing pending, 取消") << QStringList{"pick:AMT", "up=AMT"} << false << moved;
        QTest::newRow("nothing pending, then a title, 确定")
            << QStringList{"pick:AMT", "up=AMT", "title:AMT:总额", "hide:AMT"} << true
            << QStringList{"01:CODE:单号:8:1", "02:AMT:总额:8:0", "03:MEMO:备注:8:1", "04:QTY:数量:8:1"};
        QTest::newRow("two moves, 取消") << QStringList{"pick:AMT", "up=AMT", "up=AMT"} << false << twice;
        QTest::newRow("two moves, then a width, 确定")
            << QStringList{"pick:AMT", "up=AMT", "up=AMT", "width:AMT:12"} << true
            << QStringList{"01:AMT:金额:12:1", "02:CODE:单号:8:1", "03:MEMO:备注:8:1", "04:QTY:数量:8:1"};
        // AMT up gives CODE, AMT, MEMO, QTY; then CODE down gives AMT, CODE, MEMO, QTY. The width
        // and title typed first belong to rows that were not picked, and they go with 取消.
        QTest::newRow("pending, two moves, 取消")
            << QStringList{"width:QTY:15", "title:MEMO:说明", "pick:AMT", "up=AMT", "pick:CODE", "down=CODE"} << false
            << QStringList{"01:AMT:金额:8:1", "02:CODE:单号:8:1", "03:MEMO:备注:8:1", "04:QTY:数量:8:1"};
        // The same moves with 确定: the pending width of QTY and title of MEMO have to outlast two
        // re-reads, and CODE, hidden after the moves, must be saved at its new place.
        QTest::newRow("pending, two moves, 确定")
            << QStringList{"width:QTY:15", "title:MEMO:说明", "pick:AMT", "up=AMT", "pick:CODE", "down=CODE", "hide:CODE"} << true
            << QStringList{"01:AMT:金额:8:1", "02:CODE:单号:8:0", "03:MEMO:说明:8:1", "04:QTY:数量:15:1"};
        // The two moves cancel out, so a title typed afterwards must land on position 01 again.
        QTest::newRow("down then up again") << QStringList{"pick:CODE", "down=CODE", "up=CODE", "title:CODE:编号"} << true
            << QStringList{"01:CODE:编号:8:1", "02:MEMO:备注:8:1", "03:AMT:金额:8:1", "04:QTY:数量:8:1"};
    }
    void movesReadTheRowsAgain()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, confirm);
        QFETCH(QStringList, stored);
        setRows(*db, QStringLiteral("GRIDM"), {{"01", "CODE", "8", "单号", "1"}, {"02", "MEMO", "8", "备注", "1"},
                                               {"03", "AMT", "8", "金额", "1"}, {"04", "QTY", "8", "数量", "1"}});
        TDlgFrmSETCOL d;
        d.openSettings(QStringLiteral("GRIDM"), kProg, QSqlDatabase::database());
        d.show();
        Dataset& ds = *d.ADOQuerySETCOL;
        // Looks a row up by its field on every call, because each move changes the row numbers.
        const auto rowOf = [&ds](const QString& field) {
            for (int r = 0; r < ds.recordCount(); ++r)
                if (ds.valueAt(r, QStringLiteral("FEILDNAME")).toString() == field)
                    return r;
            qFatal("no row %s", qPrintable(field));
        };
        for (const QString& step : std::as_const(steps)) {
            // A move step such as "up=AMT" has no colon, so it stays whole in p[0], and the part
            // after "=" is the expected row. "title:AMT:总额" splits into the action, the field and
            // the text.
            const QStringList p = step.split(QLatin1Char(':'));
            if (p[0] == QLatin1String("pick")) {
                // The row is picked in the grid and not in the dataset, so the steps also show
                // that the dataset's cursor follows the grid's selection.
                d.wwDBGrid1->setCurrentIndex(cell(d, rowOf(p[1]), "序号"));
            } else if (p[0].startsWith(QLatin1String("up")) || p[0].startsWith(QLatin1String("down"))) {
                QTest::mouseClick(p[0].startsWith(QLatin1String("up")) ? d.BtnUp : d.BtnDown, Qt::LeftButton);
                const QString current = p[0].section(QLatin1Char('='), 1);
                QCOMPARE(ds.value(QStringLiteral("FEILDNAME")).toString(), current);
                // The dataset's cursor and the grid's selection are checked separately, as reading
                // the rows again could restore one and lose the other.
                QCOMPARE(d.wwDBGrid1->currentIndex().row(), rowOf(current));
            } else if (p[0] == QLatin1String("title")) {
                QVERIFY(d.wwDBGrid1->model()->setData(cell(d, rowOf(p[1]), "列名称"), p[2]));
            } else if (p[0] == QLatin1String("width")) {
                QVERIFY(d.wwDBGrid1->model()->setData(cell(d, rowOf(p[1]), "列宽"), p[2]));
            } else if (p[0] == QLatin1String("hide")) {
                const QModelIndex flag = cell(d, rowOf(p[1]), "是否显示");
                QTest::mouseClick(d.wwDBGrid1->viewport(), Qt::LeftButton, {}, d.wwDBGrid1->visualRect(flag).center());
                QCOMPARE(flag.data(Qt::EditRole).toInt(), 0);
            } else {
                // A misspelt step fails the test instead of being passed over.
                QFAIL(qPrintable(step));
            }
        }
        QTest::mouseClick(confirm ? d.BtnOK : d.BtnCancel, Qt::LeftButton);
        QCOMPARE(settings(*db, QStringLiteral("GRIDM")), stored);
    }

    void defaultsAreRestoredForTheAskedWindowOnly()
    {
        // Both window kinds get the same rows and the same changes, so any difference at the end
        // comes from the restore.
        for (const QString& bill : {QStringLiteral("GRIDM"), QStringLiteral("OTHERM")}) {
            setRows(*db, bill, {{"01", "CODE", "8", "单号", "1"}, {"02", "MEMO", "8", "备注", "1"}});
            // Overwrites only the values in use. The qs columns keep what setRows wrote, and those
            // are the values to be restored.
            db->exec(QStringLiteral("UPDATE setcol SET len = '30', chinesename = '改过', showflag = 0 WHERE billname = ?"),
                     {bill});
        }
        TDlgFrmSETCOL d;
        d.openSettings(QStringLiteral("GRIDM"), kProg, QSqlDatabase::database());
        QTest::mouseClick(d.BtnDefault, Qt::LeftButton);
        QTest::mouseClick(d.BtnOK, Qt::LeftButton);
        QCOMPARE(settings(*db, QStringLiteral("GRIDM")), (QStringList{"01:CODE:单号:8:1", "02:MEMO:备注:8:1"}));
        // The second kind still has the changed title, width and flag, so neither the restore nor
        // the save reached past the kind that was asked for.
        QCOMPARE(settings(*db, QStringLiteral("OTHERM")), (QStringList{"01:CODE:改过:30:0", "02:MEMO:改过:30:0"}));
    }

    void importReplacesTheWindowKindsRows()
    {
        MessageRecorder boxes;
        QTemporaryDir dir;
        setRows(*db, QStringLiteral("FormCGHZB"), {{"01", "OLD", "8", "旧", "1"}});
        db->exec(QStringLiteral("INSERT INTO setcol (billname, programname, id, feildname) VALUES ('FormCGHZB', "
                                "'TORVANEX', '01', 'OLD')"));
        // runs of TABs count as one, leading TABs are ignored, empty lines give no row; the
        // file is in the Chinese code page of the earlier system
        const QString text = QStringLiteral("CODE\t\t12\t单号\r\n\tGOODSNAME\t20\t货品名称\tF\r\n\t\t\r\n\r\nAMT\t10\t金额\tT");
        const QString path = writeFile(dir, QStringLiteral("FormCGHZB.txt"), QStringEncoder("GB18030").encode(text));

        TDlgFrmTxtInToDBSETCOL d(kProg, QSqlDatabase::database());
        // Clicked with no file name typed yet: the import has to stop with a message.
        QTest::mouseClick(d.ButtonImport, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请先选择外部文件")});
        QTest::keyClicks(d.EditFileName, path);
        QTest::mouseClick(d.ButtonImport, Qt::LeftButton);
        QCOMPARE(boxes.last(), QStringLiteral("成功导入"));
        // The lines with only TABs or nothing use up no number, so AMT gets 03. The old row under
        // the other program key is gone as well: settings does not filter by key and would have
        // listed it.
        QCOMPARE(settings(*db, QStringLiteral("FormCGHZB")),
                 (QStringList{"01:CODE:单号:12:1", "02:GOODSNAME:货品名称:20:1", "03:AMT:金额:10:1"}));
        // The parts run together: havegroup 0, read-only flag T, default width 10, default title
        // 金额 and default shown flag 1. The defaults are thus filled from the same line of the
        // file.
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(DISTINCT havegroup::text || fabc || qslen || qschinesename "
                                           "|| qsshowflag, ',') FROM setcol WHERE billname = 'FormCGHZB' AND id = '03'"))
                     .toString(),
                 QStringLiteral("0T10金额1"));

        // a fifth field groups the window kind
        const QString grouped = writeFile(dir, QStringLiteral("FormGROUP.txt"),
                                          QByteArray("CODE\t12\tcode\tF\tHead\nAMT\t8\tamt\tF\n"));
        // The result is the number of rows stored. The second line has no group, yet the minimum
        // checked next is 1, so one group in the file sets the flag on every row of that kind.
        QCOMPARE(ImportColumnSettings(grouped, kProg), 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT min(havegroup) FROM setcol WHERE billname = 'FormGROUP'")).toInt(), 1);
        // The kind imported before keeps 0; the flag belongs to one window kind.
        QCOMPARE(db->scalar(QStringLiteral("SELECT max(havegroup) FROM setcol WHERE billname = 'FormCGHZB'")).toInt(), 0);

        // a file that cannot be read changes nothing
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ImportColumnSettings(dir.filePath(QStringLiteral("FormCGHZB.nofile")), kProg));
        QCOMPARE(settings(*db, QStringLiteral("FormCGHZB")).size(), 3);
        // The window kind is the file's name without folder and ending, and backslashes count as
        // separators on every platform.
        QCOMPARE(ColumnSettingsBillName(QStringLiteral("C:\\set\\FormXSMXB.txt")), QStringLiteral("FormXSMXB"));
    }

    // A line the table cannot take, or that holds a byte no text has, refuses the whole file,
    // naming the file, the line and the field or character in Chinese; the window kind keeps
    // its rows.
    void importRefusesALineNamingItAndItsField_data()
    {
        QTest::addColumn<QByteArray>("badLine");
        QTest::addColumn<QString>("message");
        const QString kept = QStringLiteral("列设置没有导入，原有的列设置没有改变。");
        // 61 characters is one more than the limit. The message quotes the first 20 and an
        // ellipsis, so a long title cannot swell it.
        QTest::newRow("title") << (QStringLiteral("AMT\t10\t") + QString(61, QChar(0x91d1))).toUtf8()
                               << QStringLiteral("文件“{file}”第3行的列名称“") + QString(20, QChar(0x91d1)) + QStringLiteral("…”超过60个字符，") + kept;
        QTest::newRow("width") << QStringLiteral("AMT\t12345678901\t金额").toUtf8()
                               << QStringLiteral("文件“{file}”第3行的列宽“12345678901”超过10个字符，") + kept;
        QTest::newRow("read-only flag") << QStringLiteral("AMT\t10\t金额\tTRUE").toUtf8()
                                        << QStringLiteral("文件“{file}”第3行的只读标志“TRUE”超过1个字符，") + kept;
        // The size of 14 is given because a NUL would otherwise end the array early. Characters
        // are counted, not bytes: seven up to the second TAB, 金 as the eighth although it takes
        // three bytes, then the NUL as the ninth.
        QTest::newRow("NUL byte") << QByteArray("AMT\t10\t\xe9\x87\x91\0\xe9\xa2\x9d", 14)
                                  << QStringLiteral("文件“{file}”第3行的第9个字符是不能保存的控制字符（代码0），") + kept;
        // The escape character directly follows the second TAB, so it is the eighth, and 0x1b is
        // the 27 in the message.
        QTest::newRow("escape character") << QByteArray("AMT\t10\t\x1b[31m")
                                          << QStringLiteral("文件“{file}”第3行的第8个字符是不能保存的控制字符（代码27），") + kept;
        // 0x80 cannot start a character in UTF-8 or in GBK, so neither reading of the file can
        // succeed.
        QTest::newRow("byte of no text") << QByteArray("AMT\t10\t\x80\xe9\xa2\x9d")
                                         << QStringLiteral("文件“{file}”第3行的第8个字符无法识别（文件应当是UTF-8或GBK编码的文本），") + kept;
    }
    void importRefusesALineNamingItAndItsField()
    {
        QFETCH(QByteArray, badLine);
        QFETCH(QString, message);
        MessageRecorder boxes;
        QTemporaryDir dir;
        setRows(*db, QStringLiteral("FormBAD"), {{"01", "OLD", "8", "旧", "1"}});
        // The bad line is the third of the file although only one row comes before it, so the
        // number in the message counts empty lines too. Good lines stand on both sides of it.
        const QString path = writeFile(dir, QStringLiteral("FormBAD.txt"),
                                       QStringLiteral("CODE\t12\t单号\r\n\r\n").toUtf8() + badLine + QStringLiteral("\r\nQTY\t8\t数量").toUtf8());
        TDlgFrmTxtInToDBSETCOL d(kProg, QSqlDatabase::database());
        QTest::keyClicks(d.EditFileName, path);
        QTest::mouseClick(d.ButtonImport, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QString(message).replace(QStringLiteral("{file}"), QDir::toNativeSeparators(path))});
        // The old row is still there and the valid CODE line was not stored: a file goes in whole
        // or not at all.
        QCOMPARE(settings(*db, QStringLiteral("FormBAD")), QStringList{"01:OLD:旧:8:1"});
    }

    // A file past the limits of a settings file is refused before it is read whole (a large
    // one costs no memory), naming the file; the window kind keeps its rows.
    void importRefusesFilesPastItsLimits_data()
    {
        QTest::addColumn<qint64>("lines");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("message");
        // Built from the constant while the message spells out 20000, so changing the limit means
        // changing this text as well.
        QTest::newRow("20,001 lines") << qint64(MaxColumnSettingsLines + 1) << qint64(0)
                                      << QStringLiteral("文件“{file}”超过20000行，不是列设置文件（每行一列的设置），");
        QTest::newRow("4 MB and a byte") << qint64(0) << MaxColumnSettingsBytes + 1
                                         << QStringLiteral("文件“{file}”超过4MB，不是列设置文件（每行一列的设置，最多20000行），");
        QTest::newRow("1 GB") << qint64(0) << (qint64(1) << 30)
                              << QStringLiteral("文件“{file}”超过4MB，不是列设置文件（每行一列的设置，最多20000行），");
    }
    void importRefusesFilesPastItsLimits()
    {
        QFETCH(qint64, lines);
        QFETCH(qint64, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        setRows(*db, QStringLiteral("FormHUGE"), {{"01", "OLD", "8", "旧", "1"}});
        // With lines at 0 this writes an empty file, which the resize below then extends. A case
        // sets either lines or bytes, so each limit is tested alone.
        const QString path = writeFile(dir, QStringLiteral("FormHUGE.txt"), QByteArray("F\t8\n").repeated(int(lines)));
        if (bytes > 0)
            QVERIFY(QFile::resize(path, bytes));   // sparse: NUL bytes, all but free to write
        const qint64 before = kvtest::peakKb(true);
        // Stays empty if nothing is thrown, so the comparison with the expected message then
        // fails.
        QString refusal;
        try {
            ImportColumnSettings(path, kProg);
        } catch (const std::runtime_error& e) {
            refusal = QString::fromUtf8(e.what());
        }
        // Peak memory may grow by less than 64 MB. Reading the 1 GB file before checking its size
        // would go far past that.
        QVERIFY2(kvtest::peakKb(false) - before < 64 * 1024, "a refused file costs no memory");
        QCOMPARE(refusal, QString(message).replace(QStringLiteral("{file}"), QDir::toNativeSeparators(path))
                              + QStringLiteral("列设置没有导入，原有的列设置没有改变。"));
        QCOMPARE(settings(*db, QStringLiteral("FormHUGE")), QStringList{"01:OLD:旧:8:1"});
    }

    // A file of more lines than four digits number: every line a row, in the file's order.
    void importTakesFilesOfAnyLength()
    {
        MessageRecorder boxes;
        QTemporaryDir dir;
        QByteArray text;
        for (int i = 1; i <= 12000; ++i)
            text += QStringLiteral("F%1\t8\t列%1\r\n").arg(i).toUtf8();
        // 12,000 lines lie under the limit of 20,000 but need ids of five digits.
        QCOMPARE(ImportColumnSettings(writeFile(dir, QStringLiteral("FormLONG.txt"), text), kProg), 12000);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM setcol WHERE billname = 'FormLONG'")).toInt(), 12000);
        // Ids are padded to two digits and then simply grow: 01, 99, 100, 10000. As text, 10000
        // would sort before 9999, hence the sort by length first.
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(id || ':' || feildname, ',' ORDER BY length(id), id) FROM setcol "
                                           "WHERE billname = 'FormLONG' AND feildname IN ('F1', 'F99', 'F100', 'F9999', 'F10000', 'F12000')"))
                     .toString(),
                 QStringLiteral("01:F1,99:F99,100:F100,9999:F9999,10000:F10000,12000:F12000"));
        // the column dialog moves a row past position 999 as any other
        TDlgFrmSETCOL d;
        d.openSettings(QStringLiteral("FormLONG"), kProg, QSqlDatabase::database());
        QVERIFY(d.ADOQuerySETCOL->locate(QStringLiteral("ID"), QStringLiteral("1000")));
        QTest::mouseClick(d.BtnUp, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList());
        // F1000 and F999 have changed places and the rows around them are untouched. The ids are
        // sorted as plain text here, which is why 1000 and 1001 come before 998.
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(id || ':' || feildname, ',' ORDER BY id) FROM setcol "
                                           "WHERE billname = 'FormLONG' AND id IN ('998', '999', '1000', '1001')"))
                     .toString(),
                 QStringLiteral("1000:F999,1001:F1001,998:F998,999:F1000"));
        db->exec(QStringLiteral("DELETE FROM setcol WHERE billname = 'FormLONG'"));
    }

    void sumsRoundAtOneHalf_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("sum");
        QTest::newRow("0.125 + 0.125") << QStringList{"0.125", "0.125"} << 2 << "0.25";
        // A half goes up: 112.5 hundredths become 113.
        QTest::newRow("1.125") << QStringList{"1.125"} << 2 << "1.13";
        // A half goes up for negative values too: -112.5 hundredths become -112 and not -113.
        QTest::newRow("-1.125 cut toward zero") << QStringList{"-1.125"} << 2 << "-1.12";
        // As a binary double 1.005 is slightly below its written value and would round to 1.00.
        // The expected 1.01 needs decimal arithmetic.
        QTest::newRow("1.005 exactly") << QStringList{"1.005"} << 2 << "1.01";
        // The sum is rounded and not each value: 0.00004 and 0.00001 would each become 0 at four
        // places, but together they are 0.00005, which goes up to 0.0001.
        QTest::newRow("four places") << QStringList{"0.00004", "0.00001"} << 4 << "0.0001";
        QTest::newRow("null counts 0") << QStringList{"2.5", QString()} << 2 << "2.5";
    }

    void sumsRoundAtOneHalf()
    {
        QFETCH(QStringList, values);
        QFETCH(int, places);
        QFETCH(QString, sum);
        db->exec(QStringLiteral("DROP TABLE IF EXISTS sumrows"));
        // Made anew for each case, so the serial ids follow the order of the values and no rows
        // are left from the case before.
        db->exec(QStringLiteral("CREATE TABLE sumrows (id serial PRIMARY KEY, v numeric(18,6))"));
        for (const QString& v : values)
            db->exec(QStringLiteral("INSERT INTO sumrows (v) VALUES (?::numeric)"), {v.isEmpty() ? QVariant() : v});
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT * FROM sumrows ORDER BY id"));
        // Captures the dataset by reference and sums again at each call, so the same lambda serves
        // for the closed and the open dataset.
        const auto result = [&] { return places == 2 ? SumField(ds, QStringLiteral("V")) : SumFieldFourPlaces(ds, QStringLiteral("V")); };
        QCOMPARE(result().toString(), QStringLiteral("0"));   // closed
        ds.open();
        // Puts the cursor on the last row, so the check after the sum can tell whether it was put
        // back. recNo counts from 0, so with two values it must still be 1.
        ds.last();
        QCOMPARE(result().toString(), sum);
        QCOMPARE(ds.recNo(), static_cast<int>(values.size()) - 1);
    }

    void sumPostsAPendingEdit()
    {
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT * FROM gridlines ORDER BY code"));
        ds.open();
        ds.edit();
        ds.setValue(QStringLiteral("AMT"), 1);
        // The typed 1 counts although the test never posted it: 1 + 0.125 = 1.125, which rounds to
        // 1.13. Without the edit the sum would be 0.25. The field is found whatever the case of
        // its name.
        QCOMPARE(SumField(ds, QStringLiteral("amt")).toString(), QStringLiteral("1.13"));
        // Back in Browse: summing has ended the edit, so a caller must not expect to cancel it
        // afterwards.
        QCOMPARE(ds.state(), Dataset::Browse);
    }
};

QTEST_MAIN(TestColumnSettings)
#include "tst_columnsettings.moc"
