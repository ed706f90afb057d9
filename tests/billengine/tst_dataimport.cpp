// The Excel import of goods, vendors and clients driven through its named controls: .xls and
// .xlsx sheets and the program's own list export with good and bad rows (the good ones added
// with new keys, the bad ones listed with their reason and exportable), the required fields,
// matching by hand and undoing it, nothing added when the final insert fails, files that are no
// workbook and hostile ones.
#include "app/ProgramWindows.h"
#include "billengine/TformDatainto.h"
#include "data/ServerAction.h"
#include "foundation/TFrmJieMian.h"
#include "platform/BiffSheet.h"
#include "support/MainWindowFixture.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"
#include "support/WorkbookFiles.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
// Drives the import wizard against a demo database and compares what the user would see with what
// the tables hold. A typical test writes a sheet into a temporary directory, lets matchPage() put
// it into a new TformDatainto, presses the window's buttons by object name, and reads pages, lists
// and recorded messages. The shared state is the TestDatabase and the default connection handed to
// the windows; cleanup() removes the IMP- codes so the next test can use them again. A
// MessageRecorder is created before the window, since the first click can already raise a message.
// child() ends the run on a missing control, so callers use its pointer unchecked.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}
void click(QWidget* w, const char* name) { child<QPushButton>(w, name)->click(); }
// The tests rely on these indexes: 0 is choosing the file, 1 matching the columns, 2 the checked
// rows. A refused step shows as an unchanged index.
int page(QWidget* w) { return child<QStackedWidget>(w, "PageControl1")->currentIndex(); }
// Keeps the order of the list, so comparing two results also checks where an entry stands.
QStringList items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Sheets of each table: titles (the last one matches no field), then two good rows and one row
// per reason of refusal. A refused row's text joins the matched values in match order, and
// 默认匹配 matches from the last field of the dictionary to the first.
struct Case
{
    const char* radio;
    const char* table;
    // Row 0 holds the titles; the rows after it are data, cell by cell under those titles.
    QList<QStringList> grid;
    // Expected texts of ListBox3. The test sorts both sides first, so their order here is free.
    QStringList refused;
};

// The cases lean on the demo data: category 01 exists, 99 does not, and goods 01.010001 is already
// there. Of the two IMP-G1 rows the first goes in and the second is refused. The empty stock limit
// of IMP-G2 is accepted, while 很多 in the same column is not a number and is refused.
Case goodsCase()
{
    return {"RadioGoods", "goods",
            {{"编号", "名称", "类别编号", "库存上限", "无关列"},
             {"IMP-G1", "冻带鱼", "01", "100", "x"},
             {"IMP-G2", "冻鱿鱼", "01.01", "", "y"},
             {"IMP-G1", "重复的带鱼", "01", "", ""},
             {"IMP-G3", "无类别", "99", "", ""},
             {"01.010001", "已有编号", "01", "", ""},
             {"IMP-G4", "", "01", "", ""},
             {"IMP-G5", "坏数量", "01", "很多", ""}},
            {"编号重复:,01,重复的带鱼,IMP-G1", "配件类别编号没有找到:,99,无类别,IMP-G3", "编号已经存在:,01,已有编号,01.010001",
             "名称不能为空:,01,,IMP-G4", "数据格式不正确(库存上限):很多,01,坏数量,IMP-G5"}};
}

// Vendors and clients share one sheet. The refused texts follow the dictionary and not the columns
// of the sheet: 信用额度 stands before 电话 here, yet IMP-P4 reads "abc,,0001,坏额度,IMP-P4", the credit
// limit first, then the empty phone, and the code last.
Case partyCase(const char* radio, const char* table)
{
    return {radio, table,
            {{"编号", "名称", "地区编号", "信用额度", "电话", "备用"},
             {"IMP-P1", "甲公司", "0001", "5000", "021-1", "x"},
             {"IMP-P2", "乙公司", "0002", "", "", ""},
             {"IMP-P1", "重复", "0001", "", "", ""},
             {"IMP-P3", "无地区", "9999", "", "", ""},
             {"IMP-P4", "坏额度", "0001", "abc", "", ""}},
            {"编号重复:,,0001,重复,IMP-P1", "地区编号没有找到:,,9999,无地区,IMP-P3", "数据格式不正确(信用额度):abc,,0001,坏额度,IMP-P4"}};
}
} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name, and cleanup() follows each row. The helpers above the slots are no tests,
// because they are not slots.
class TestDataImport : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Deleted with its files when the test object goes. Tests share it, so a file written under
    // the same name replaces the earlier one.
    QTemporaryDir dir;

    // Writes the grid in the format its name asks for and returns the full path. A name that
    // cannot be written as .xlsx or as an export ends the run.
    QString file(const QString& name, const QList<QStringList>& grid)
    {
        const QString path = dir.filePath(name);
        // ".export.xls" also ends in ".xls", so it is asked for by its longer suffix before the
        // plain .xls branch takes the rest.
        if (name.endsWith(QLatin1String(".xlsx"))) {
            if (!workbook::writeXlsx(path, grid))
                qFatal("cannot write %s", qPrintable(path));
        } else if (name.endsWith(QLatin1String(".export.xls"))) {
            // the program's own export: counts as numbers, codes and names as texts
            ExportTable table;
            table.titles = grid.first();
            for (const QStringList& row : grid.mid(1)) {
                QVariantList values;
                // A whole number without a leading zero becomes an int, an empty cell a null,
                // everything else stays text. So "100" is stored as a number, while "01" and
                // "0001" keep their zeros and can still be found as codes. The unknown category
                // "99" also turns into a number, and the refusal must still print it as 99.
                for (const QString& cell : row)
                    values << (QRegularExpression(QStringLiteral("^[1-9]\\d*$")).match(cell).hasMatch() ? QVariant(cell.toInt())
                               : cell.isEmpty() ? QVariant() : QVariant(cell));
                table.rows << values;
            }
            QString error;
            if (!BiffSheet::write(path, table, true, &error))
                qFatal("cannot write %s: %s", qPrintable(path), qPrintable(error));
        } else {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(workbook::xls(grid));
        }
        return path;
    }

    // The window on its match page for a workbook and a table.
    std::unique_ptr<TformDatainto> matchPage(const QString& path, const char* radio)
    {
        // The path is typed straight into the edit field, so no file dialog opens. If the file is
        // refused the window stays on page 0, which is why callers check page() before going on.
        // The window gets the default connection, the one throughRelay() redirects.
        auto w = std::make_unique<TformDatainto>(QSqlDatabase::database());
        child<QLineEdit>(w.get(), "EditFile")->setText(path);
        child<QRadioButton>(w.get(), radio)->setChecked(true);
        click(w.get(), "BtnNext");
        return w;
    }

    // Gives the imported rows as "code=key", sorted by code, for example "IMP-G2=RACE1", so a test
    // can tell whose row it found as well as that it exists.
    QStringList codes(const char* table)
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database());
        // The table name fills %1 twice, the first time as the start of the key column: goods
        // gives goodsid. The % in 'IMP-%' has no digit after it, so arg() leaves it for LIKE.
        q.exec(QStringLiteral("SELECT code || '=' || %1id FROM %1 WHERE code LIKE 'IMP-%' ORDER BY code").arg(QLatin1String(table)));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // The shared connection to the server at host, signed in as 0001.
    void throughRelay(const QString& host)
    {
        // The false asks for the connection without opening it. It has to be closed before the
        // host changes, because the host name is used when a connection opens.
        QSqlDatabase shared = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        shared.close();
        shared.setHostName(host);
        QVERIFY(shared.open());
        // Reopening starts a new server session, so the sign-in is repeated on it.
        db->signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0001"));
    }
    // Returns the number of the server process behind the connection, or 0 if the query fails; a
    // real process number is above 0, so 0 cannot be mistaken for a session.
    static int sessionOf(const QSqlDatabase& c)
    {
        QSqlQuery q(c);
        return q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next() ? q.value(0).toInt() : 0;
    }

private slots:
    // Opened once for all tests. The demo content is needed because the sheets refer to
    // categories, areas and goods it already holds.
    void initTestCase() { db = std::make_unique<TestDatabase>(TestDatabase::Demo); }
    void cleanupTestCase() { db.reset(); }
    // Runs after each test and each data row, and is also called by hand in
    // sessionEndedOnTheMatchPage(). A new test code must begin with IMP-, or it stays behind and
    // is refused as existing the next time.
    void cleanup()
    {
        for (const char* t : {"goods", "vendor", "client"})
            db->exec(QStringLiteral("DELETE FROM %1 WHERE code LIKE 'IMP-%'").arg(QLatin1String(t)));
    }

    // Three file formats times three tables give nine rows; which is 0 for goods, 1 for vendors
    // and 2 for clients.
    void goodRowsInBadRowsListed_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("which");
        for (const char* suffix : {".xls", ".xlsx", ".export.xls"}) {
            QTest::addRow("goods %s", suffix) << suffix << 0;
            QTest::addRow("vendors %s", suffix) << suffix << 1;
            QTest::addRow("clients %s", suffix) << suffix << 2;
        }
    }
    void goodRowsInBadRowsListed()
    {
        QFETCH(QString, suffix);
        QFETCH(int, which);
        const Case c = which == 0 ? goodsCase() : which == 1 ? partyCase("RadioVendor", "vendor") : partyCase("RadioClient", "client");
        MessageRecorder boxes;
        auto w = matchPage(file(QStringLiteral("sheet%1%2").arg(which).arg(suffix), c.grid), c.radio);
        // On failure the recorded messages are printed, since they say why the file was not taken.
        QVERIFY2(page(w.get()) == 1, qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(w->tableName(), QString::fromLatin1(c.table).toUpper());
        click(w.get(), "BtnDefaultMatch");
        auto* matches = child<QTableWidget>(w.get(), "DBGridMatch");
        // All titles but the last find a field: 5 titles give 4 matches for goods, 6 give 5 for a
        // party. The unmatched one must remain in ListBox2.
        QCOMPARE(matches->rowCount(), c.grid[0].size() - 1);
        QVERIFY(!items(child<QListWidget>(w.get(), "ListBox1")).contains(QStringLiteral("编号")));
        QCOMPARE(items(child<QListWidget>(w.get(), "ListBox2")), QStringList{c.grid[0].last()});
        click(w.get(), "BtnNext");
        QCOMPARE(page(w.get()), 2);
        // The same button serves every page and is relabelled on the last one, so the next press
        // on BtnNext imports.
        QCOMPARE(child<QPushButton>(w.get(), "BtnNext")->text(), QStringLiteral("完成"));
        QStringList refused = items(child<QListWidget>(w.get(), "ListBox3"));
        QStringList expected = c.refused;
        refused.sort();
        expected.sort();
        QCOMPARE(refused, expected);
        QCOMPARE(child<QTableWidget>(w.get(), "DBGridRows")->rowCount(), 2);
        // Checking the rows must not write to the table; that is left to 完成.
        QVERIFY(codes(c.table).isEmpty());

        const QString exported = dir.filePath(QStringLiteral("refused.txt"));
        QVERIFY(w->exportRefused(exported));
        QFile f(exported);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // One line per refused row, 5 for goods and 3 for a party. A closing line break would
        // leave an empty piece, which SkipEmptyParts drops.
        QCOMPARE(QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), c.refused.size());

        // Emptied so that the comparison below sees the messages of the import alone.
        boxes.clear();
        click(w.get(), "BtnNext");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("成功添加2条记录！")});
        QCOMPARE(w->result(), int(QDialog::Accepted));
        const QStringList added = codes(c.table);
        QCOMPARE(added.size(), 2);
        // A new key has eight digits, and the codes may only be those of the two good rows.
        for (const QString& a : added)
            QVERIFY2(QRegularExpression(QStringLiteral("^IMP-[GP][12]=\\d{8}$")).match(a).hasMatch(), qPrintable(a));
        // Checks values as well as counts. For a party the two columns are joined: credit 5000
        // reads "5000.00" and phone "021-1", together "5000.00021-1", which also shows that the
        // phone kept its leading zero.
        if (which == 0)
            QCOMPARE(db->scalar(QStringLiteral("SELECT topqty FROM goods WHERE code = 'IMP-G1'")).toDouble(), 100.0);
        else
            QCOMPARE(db->scalar(QStringLiteral("SELECT credit::text || phone FROM %1 WHERE code = 'IMP-P1'").arg(QLatin1String(c.table))).toString(),
                     QStringLiteral("5000.00021-1"));
    }

    // None of the three titles is the name of a field, so the default match finds nothing and the
    // matching has to be done by hand.
    void requiredFieldsAndHandMatching()
    {
        MessageRecorder boxes;
        auto w = matchPage(file(QStringLiteral("hand.xlsx"), {{"货号", "品名", "其他"}, {"IMP-G9", "冻虾", ""}}), "RadioGoods");
        auto* fields = child<QListWidget>(w.get(), "ListBox1");
        auto* columns = child<QListWidget>(w.get(), "ListBox2");
        const QStringList allFields = items(fields);
        // With nothing chosen in either list the field is asked for first; once a field is chosen,
        // the same click asks for the column.
        click(w.get(), "BtnMatch");
        QCOMPARE(boxes.last(), QStringLiteral("请选择数据库字段"));
        fields->setCurrentRow(0);
        click(w.get(), "BtnMatch");
        QCOMPARE(boxes.last(), QStringLiteral("请选择EXCEL表字段"));
        click(w.get(), "BtnDefaultMatch");
        QCOMPARE(boxes.last(), QStringLiteral("没有所匹配的字段，注意：字段是以名称互相匹配的！"));
        boxes.clear();
        click(w.get(), "BtnNext");
        // The required fields are reported one by one, not just the first, and the page does not
        // change.
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("[编号]为必选字段，请选择！"), QStringLiteral("[名称]为必选字段，请选择！"),
                                             QStringLiteral("[类别编号]为必选字段，请选择！")}));
        QCOMPARE(page(w.get()), 1);

        // 编号 ← 货号, then undone: both go back where they were
        fields->setCurrentRow(0);
        columns->setCurrentRow(0);
        click(w.get(), "BtnMatch");
        QCOMPARE(items(columns), (QStringList{QStringLiteral("品名"), QStringLiteral("其他")}));
        auto* matches = child<QTableWidget>(w.get(), "DBGridMatch");
        // Undoing works on the current row of the match table, so a cell is chosen before the
        // action N1 is triggered.
        matches->setCurrentCell(0, 0);
        matches->findChild<QAction*>(QStringLiteral("N1"))->trigger();
        QCOMPARE(matches->rowCount(), 0);
        // Compared with the list taken at the start, order included: the field must return to its
        // old place and not to the end.
        QCOMPARE(items(fields), allFields);
        QCOMPARE(items(columns), (QStringList{QStringLiteral("货号"), QStringLiteral("品名"), QStringLiteral("其他")}));
    }

    // A code another workstation adds after the check refuses the whole import.
    void nothingHalfImported()
    {
        // The rows pass the check first, then the same code appears in the table, so the conflict
        // can only come up in the final insert.
        const Case c = goodsCase();
        MessageRecorder boxes;
        auto w = matchPage(file(QStringLiteral("race.xls"), c.grid), c.radio);
        click(w.get(), "BtnDefaultMatch");
        click(w.get(), "BtnNext");
        QCOMPARE(child<QTableWidget>(w.get(), "DBGridRows")->rowCount(), 2);
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES ('RACE1', 'IMP-G2', '别人加的')"));
        boxes.clear();
        click(w.get(), "BtnNext");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("导入失败！编号“IMP-G2”已经由其他工作站添加，没有导入任何记录，请重新导入")});
        // The key RACE1 shows that the other row was left as it was, and the absence of IMP-G1
        // shows that the row without a conflict was not kept either.
        QCOMPARE(codes("goods"), QStringList{QStringLiteral("IMP-G2=RACE1")});
    }

    // The goods' stock limits and sales prices and a party's credit limit are refused below 0,
    // named in Chinese; 0 goes in.
    void negativeLimitsRefused_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<QStringList>>("grid");
        QTest::addColumn<QStringList>("refusedRows");
        // The refused texts must be listed in sorted order, because the test sorts only what the
        // window shows: 最低售价 comes before 最高售价, so IMP-G8 stands before IMP-G7. The values run in
        // match order again: IMP-G7 has lowest price 0 and highest -1, hence
        // "0,-1,01,负最高价,IMP-G7".
        QTest::newRow("goods prices") << "RadioGoods" << "goods"
            << QList<QStringList>{{"编号", "名称", "类别编号", "最高售价", "最低售价"},
                                  {"IMP-G7", "负最高价", "01", "-1", "0"},
                                  {"IMP-G8", "负最低价", "01", "5", "-0.5"},
                                  {"IMP-G9", "零价", "01", "0", "0"}}
            << QStringList{"数据不能为负数(最低售价):-0.5,5,01,负最低价,IMP-G8", "数据不能为负数(最高售价):0,-1,01,负最高价,IMP-G7"};
        // One refused and one accepted row per table, as the test expects exactly one added
        // record.
        for (const char* party : {"client", "vendor"})
            QTest::newRow(party) << (qstrcmp(party, "client") == 0 ? "RadioClient" : "RadioVendor") << party
                << QList<QStringList>{{"编号", "名称", "地区编号", "信用额度"},
                                      {"IMP-N1", "负额度", "0001", "-100"},
                                      {"IMP-N2", "零额度", "0001", "0"}}
                << QStringList{"数据不能为负数(信用额度):-100,0001,负额度,IMP-N1"};
    }
    void negativeLimitsRefused()
    {
        QFETCH(QString, radio);
        QFETCH(QString, table);
        QFETCH(QList<QStringList>, grid);
        QFETCH(QStringList, refusedRows);
        MessageRecorder boxes;
        auto w = matchPage(file(QStringLiteral("limits-%1.xlsx").arg(table), grid), radio.toLatin1().constData());
        click(w.get(), "BtnDefaultMatch");
        click(w.get(), "BtnNext");
        QCOMPARE(page(w.get()), 2);
        QStringList refused = items(child<QListWidget>(w.get(), "ListBox3"));
        refused.sort();
        QCOMPARE(refused, refusedRows);
        boxes.clear();
        click(w.get(), "BtnNext");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("成功添加1条记录！")});
        QStringList refusedCodes;
        // The code is matched last, so it is the piece after the last comma: "…,负最低价,IMP-G8" gives
        // 'IMP-G8', quoted for the IN list.
        for (const QString& r : refusedRows)
            refusedCodes << QLatin1Char('\'') + r.section(QLatin1Char(','), -1) + QLatin1Char('\'');
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE code IN (%2)").arg(table, refusedCodes.join(QLatin1Char(',')))).toInt(), 0);
    }

    void filesThatAreNoWorkbook_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QByteArray random(20000, '\0');
        // A fixed formula instead of a random source, so the bytes are the same in each run and a
        // failure can be repeated.
        for (int i = 0; i < random.size(); ++i)
            random[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("random bytes") << random << "random.xls";
        QTest::newRow("text") << QByteArray("编号,名称\n1,2\n") << "text.xlsx";
        QByteArray compound = workbook::xls({{"编号"}, {"1"}});
        // 700 bytes keep the 512-byte header of a compound file and 188 bytes after it, so the
        // file starts correctly and ends in the middle of its first sector.
        QTest::newRow("compound file cut short") << compound.left(700) << "cut.xls";
        compound = workbook::xls({{"编号"}, {"1"}});
        // The header stays intact; the 8 bytes directly behind it, where the first sector begins,
        // are overwritten.
        QTest::newRow("compound file without a workbook") << compound.replace(512, 8, QByteArray(8, '\x7f')) << "biff.xls";
        // The length 4 takes just the signature of a zip entry; what follows it is no archive.
        QTest::newRow("zip head and garbage") << QByteArray("PK\x03\x04", 4) + random << "zip.xlsx";
        QTest::newRow("empty") << QByteArray() << "empty.xls";
    }
    void filesThatAreNoWorkbook()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        const QString path = dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closed before the window reads the file, so that the bytes are on disk and not in the
        // buffer.
        f.close();
        MessageRecorder boxes;
        auto w = matchPage(path, "RadioGoods");
        QCOMPARE(page(w.get()), 0);
        // Exactly one message: a refused file must not be reported twice.
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().contains(QStringLiteral("没有导入任何数据")), qPrintable(boxes.last()));
    }

    // A sheet part inflating to 1 GiB and rows reaching column XFD: the window names the file,
    // stays on its first page and goes on with the next file.
    void hostileWorkbookThenSoundOne()
    {
        const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
        const QByteArray row = "<row><c t=\"inlineStr\"><is><t>冷库</t></is></c></row>";
        const qint64 gib = qint64(1) << 30;
        QString wide;
        // Each of the 2000 rows has a single cell, in column 16384. Laid out as a full grid that
        // would be 2000 × 16384 = 32,768,000 cells.
        for (int r = 1; r <= 2000; ++r)
            wide += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(r);
        // Both files start as the parts of a sound workbook, and the copy is taken before either
        // is changed. Replacing last() relies on the sheet being the last part in the list.
        QList<workbook::Part> bomb = workbook::xlsxParts({{"编号"}});
        QList<workbook::Part> xfd = bomb;
        // The row is 54 bytes in UTF-8, so the division gives 19,884,107 copies, just under 1 GiB.
        bomb.last() = {sheet, workbook::deflateRepeated(row, gib / row.size()), gib};
        xfd.last() = {sheet, workbook::sheetXml(wide)};
        const QString sound = file(QStringLiteral("sound.xlsx"), goodsCase().grid);
        for (const auto& [name, parts] : {std::pair{QStringLiteral("bomb.xlsx"), bomb}, std::pair{QStringLiteral("xfd.xlsx"), xfd}}) {
            const QString path = dir.filePath(name);
            QVERIFY(workbook::writeZip(path, parts));
            MessageRecorder boxes;
            auto w = matchPage(path, "RadioGoods");
            QCOMPARE(page(w.get()), 0);
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.last().contains(QDir::toNativeSeparators(path)), qPrintable(boxes.last()));
            // The same window is used again on purpose: a refusal must leave nothing behind that
            // disturbs the next file. The message count staying at 1 shows the sound file was
            // taken silently.
            child<QLineEdit>(w.get(), "EditFile")->setText(sound);
            click(w.get(), "BtnNext");
            QCOMPARE(page(w.get()), 1);
            QCOMPARE(boxes.count(), 1);
        }
    }

    void xlsxWithoutSheetPartIsRefused()
    {
        const QString path = dir.filePath(QStringLiteral("nosheet.xlsx"));
        // A proper zip archive whose one entry is not a sheet, so opening it succeeds and the
        // refusal has to come from looking for the sheet.
        QuaZip zip(path);
        QVERIFY(zip.open(QuaZip::mdCreate));
        QuaZipFile part(&zip);
        QVERIFY(part.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("word/document.xml"))));
        part.write("<document/>");
        // The entry is closed before the archive, which writes its directory on closing.
        part.close();
        zip.close();
        MessageRecorder boxes;
        auto w = matchPage(path, "RadioVendor");
        QCOMPARE(page(w.get()), 0);
        QVERIFY(boxes.last().contains(QStringLiteral("没有导入任何数据")));
    }

    // The system menu's item and the navigation map's button open the import for the administrator.
    void openedFromMenuAndMap()
    {
        TDmData dm;
        RegisterProgramWindows();
        // Declared after dm, so the main window is destroyed first.
        std::unique_ptr<TFrmMain> main;
        TSystemInfo login;
        login.UserID = QStringLiteral("0001");
        login.SysDate = QDate::currentDate();
        showMainWindow(main, dm, *db, login);
        int opened = 0;
        // Has to be called before each opening: a modal window runs its own event loop, so
        // trigger() and click() return only after the callback has rejected the import.
        const auto closeImport = [&opened] {
            whenModal<TformDatainto>([&opened](TformDatainto& d) {
                ++opened;
                d.reject();
            });
        };
        closeImport();
        main->MenuItem(QStringLiteral("N12"))->trigger();
        QCOMPARE(opened, 1);
        auto* map = main->findChild<TFrmJieMian*>(QStringLiteral("FrmJieMian"));
        QVERIFY(map);
        // The map shows its buttons by area, so the area is selected before the button is pressed.
        map->SelectArea(QStringLiteral("XTGLBtn"));
        closeImport();
        map->findChild<QToolButton*>(QStringLiteral("SpeedButton41"))->click();
        QCOMPARE(opened, 2);
    }

    void noFileChosen()
    {
        MessageRecorder boxes;
        // An empty path makes the click inside matchPage() the step under test.
        auto w = matchPage(QString(), "RadioGoods");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有选择Excel表！")});
        QCOMPARE(page(w.get()), 0);
    }

    // The import's answer lost (the shared connection through a relay that cuts it after the
    // server answered the COMMIT, or before the server got it): the user reads what the server
    // did, never the driver's text; not done, the rows are staged again and 完成 imports them once.
    void importAnswerLost_data()
    {
        // The cut travels as an int and is cast back to CuttingRelay::Cut in the test; imported is
        // the number of rows expected right after the cut.
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("imported");
        QTest::newRow("done") << int(CuttingRelay::AnswerToCommit)
                              << "执行Excel数据导入时与数据库服务器的连接中断，现已向服务器确认：Excel数据导入已经完成，请不要重复执行。" << 2;
        QTest::newRow("not done") << int(CuttingRelay::Commit)
                                  << "执行Excel数据导入时与数据库服务器的连接中断，现已向服务器确认：Excel数据导入没有执行，服务器上的数据没有改变。请再执行一次。"
                                  << 0;
    }
    void importAnswerLost()
    {
        QFETCH(int, cut);
        QFETCH(QString, told);
        QFETCH(int, imported);
        CuttingRelay relay;
        // Redirected before the window is made, so that the whole wizard works over the relay.
        throughRelay(relay.hostName());
        MessageRecorder boxes;
        auto w = matchPage(file(QStringLiteral("lost.xlsx"), goodsCase().grid), "RadioGoods");
        click(w.get(), "BtnDefaultMatch");
        click(w.get(), "BtnNext");
        QCOMPARE(page(w.get()), 2);
        boxes.clear();
        // Set after the rows are staged and just before 完成, so no earlier commit can use up the
        // cut.
        relay.cutAtNextCommit(CuttingRelay::Cut(cut));
        click(w.get(), "BtnNext");
        // Without this a run in which nothing was cut would fail further down with a misleading
        // difference.
        QVERIFY(relay.hasCut());
        QCOMPARE(boxes.texts(), QStringList{told});
        QCOMPARE(codes("goods").size(), imported);
        // The outcome has been settled with the server, so no action may still be waiting for an
        // answer.
        QVERIFY(!HasUnsettledServerAction());
        if (imported == 0) {
            // The window must not have closed, and the staged rows must be back, or the second
            // press would have nothing to import.
            QCOMPARE(w->result(), 0);
            QCOMPARE(page(w.get()), 2);
            QCOMPARE(child<QTableWidget>(w.get(), "DBGridRows")->rowCount(), 2);
            boxes.clear();
            click(w.get(), "BtnNext");
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("成功添加2条记录！")});
            QCOMPARE(codes("goods").size(), 2);
        }
        QCOMPARE(w->result(), int(QDialog::Accepted));
        // The window goes before its connection is closed and reopened directly; the relay itself
        // ends with this function, so the connection must not stay on it for later tests.
        w.reset();
        throughRelay(TestDatabase::socketDir());
    }

    // The wizard's session ended by the server while it shows its match page: 下一步 regains it
    // and stages the rows again without a word, and 完成 imports them.
    void sessionEndedOnTheMatchPage()
    {
        MessageRecorder boxes;
        auto w = matchPage(file(QStringLiteral("ended.xlsx"), goodsCase().grid), "RadioGoods");
        click(w.get(), "BtnDefaultMatch");
        // Reads the session of the shared connection, which is the one the window was given.
        const int session = QSqlDatabase::database().isOpen() ? sessionOf(QSqlDatabase::database()) : 0;
        QVERIFY(session > 0);
        db->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {session});
        click(w.get(), "BtnNext");
        // An empty list: regaining the session is not reported to the user.
        QCOMPARE(boxes.texts(), QStringList{});
        QCOMPARE(page(w.get()), 2);
        QCOMPARE(child<QTableWidget>(w.get(), "DBGridRows")->rowCount(), 2);
        click(w.get(), "BtnNext");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("成功添加2条记录！")});
        QCOMPARE(codes("goods").size(), 2);

        // ended on the rows page: 完成 stages them again in the new session and imports them
        cleanup();
        boxes.clear();
        w = matchPage(file(QStringLiteral("ended2.xlsx"), goodsCase().grid), "RadioGoods");
        click(w.get(), "BtnDefaultMatch");
        click(w.get(), "BtnNext");
        QCOMPARE(page(w.get()), 2);
        // The session is read anew, since the one noted above has ended.
        db->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {sessionOf(QSqlDatabase::database())});
        click(w.get(), "BtnNext");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("成功添加2条记录！")});
        QCOMPARE(codes("goods").size(), 2);
    }
};

// Q_OBJECT in a .cpp file needs the moc output included after the class, as done below.
QTEST_MAIN(TestDataImport)
#include "tst_dataimport.moc"
