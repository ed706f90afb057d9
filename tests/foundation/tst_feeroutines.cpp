// Tariff and fee fills of the storage bills, the contract fee loaders, the price and stock
// fills, and the sheet of the tree-list export, against a seeded cold store.
#include "data/Dataset.h"
#include "foundation/ExportRoutines.h"
#include "foundation/PriceRoutines.h"
#include "foundation/StoragePickers.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TDmData.h"
#include "server/ServerFixture.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <freexl.h>
#include <QtTest>
#include <memory>

using namespace kvtest;

namespace {
// An empty dataset of a table's rows with one new row being inserted.
std::unique_ptr<Dataset> newRow(const char* table)
{
    // WHERE false yields the table's columns and types without reading a row, and append() puts
    // the one new row into insert state so that fields can be set. The row is not posted here, so
    // the fills under test work on it without changing the seeded tables.
    auto ds = std::make_unique<Dataset>();
    ds->setSql(QStringLiteral("SELECT * FROM %1 WHERE false").arg(QString::fromLatin1(table)));
    ds->open();
    ds->append();
    return ds;
}

// Callers spell fields in mixed case while the SQL in this file has them in lower case, so these
// helpers rely on a lookup that ignores case.
QString text(Dataset& ds, const char* field)
{
    return ds.fieldByName(QString::fromLatin1(field)).asString();
}

// Goes through Decimal, so a price such as 0.015 is compared as exact decimal text and not as a
// rounded binary number.
QString number(Dataset& ds, const char* field)
{
    return ds.fieldByName(QString::fromLatin1(field)).asDecimal().toString();
}
} // namespace

// The test functions share one seeded database and one TDmData, both built in initTestCase. The
// expected values are worked out from that seed, so a changed price, quantity or date there has to
// be followed through the data tables below.
class TestFeeRoutines : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Declared after db, so it is also destroyed before db if cleanupTestCase has not reset it.
    std::unique_ptr<TDmData> dm;

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        seedColdStore(*db);
        // These are the two prices that pricesAndStock expects back in DXSPrice and MXSPrice.
        db->exec(QStringLiteral("UPDATE goods SET dsprice = 48000, mqtysprice = 480 WHERE goodsid = 'G1'"));
        // The items' own prices differ from the contract prices below, so a result shows where it
        // came from: F1 costs 0.5 here, 0.4 in HT1 and 0.3 in BC1.
        db->exec(QStringLiteral("INSERT INTO zafeidj (zafeidjid, code, name, unit, unitprice) VALUES "
                                "('F1', 'F1', '装卸费', '件', 0.5), ('F2', 'F2', '搬运费', '吨', 15), ('F3', 'F3', '打冷费', '托', 20)"));
        // a rented-storage contract with its own prices for tariff T1 and two fee items, and a
        // package-storage contract with one
        head(*db, QStringLiteral("storezchym"), QStringLiteral("HT1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}});
        // Both prices differ from the tariff's own 0.02 and 0.03, which tariffFromGoods expects
        // when no contract is given.
        line(*db, QStringLiteral("storezchyd"), QStringLiteral("HT1"), QStringLiteral("HT1-1"),
             {{QStringLiteral("goodstypedjid"), QStringLiteral("T1")}, {QStringLiteral("unitprice"), 0.015},
              {QStringLiteral("chaoqiprice"), 0.025}});
        // F2 comes before F1 on purpose: contractFeeLoading expects the contract's line order,
        // which sorting by fee item would reverse.
        line(*db, QStringLiteral("storezchys"), QStringLiteral("HT1"), QStringLiteral("HT1-S1"),
             {{QStringLiteral("zafeidjid"), QStringLiteral("F2")}, {QStringLiteral("unitprice"), 12}});
        line(*db, QStringLiteral("storezchys"), QStringLiteral("HT1"), QStringLiteral("HT1-S2"),
             {{QStringLiteral("zafeidjid"), QStringLiteral("F1")}, {QStringLiteral("unitprice"), 0.4}});
        head(*db, QStringLiteral("storezchym"), QStringLiteral("HT2"), {{QStringLiteral("clientid"), QStringLiteral("C2")}});
        line(*db, QStringLiteral("storezchys"), QStringLiteral("HT2"), QStringLiteral("HT2-S1"),
             {{QStringLiteral("zafeidjid"), QStringLiteral("F3")}, {QStringLiteral("unitprice"), 18}});
        head(*db, QStringLiteral("storebchym"), QStringLiteral("BC1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}});
        line(*db, QStringLiteral("storebchys"), QStringLiteral("BC1"), QStringLiteral("BC1-S1"),
             {{QStringLiteral("zafeidjid"), QStringLiteral("F1")}, {QStringLiteral("unitprice"), 0.3}});
        // C1 on slot 01H1: frozen shrimp by the day, then pork by the month four days later
        coldIn(*db, QStringLiteral("IN1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}}, QStringLiteral("2024-03-01"));
        // The same slot now holds two batches of one client, G1 from 1 March and G2 from 5 March,
        // which lets feesFromShelf tell a match by goods from the fallback to the oldest batch.
        coldIn(*db, QStringLiteral("IN2"), {{QStringLiteral("01H1"), QStringLiteral("G2"), 6}}, QStringLiteral("2024-03-05"));
        // Set while the bill is still unposted, so that the shelf batch made from this line
        // carries 3 pallets; IN1's line is left alone and gives 0.
        db->exec(QStringLiteral("UPDATE storeqgdd SET banshu = 3 WHERE itemno = 'IN2-L1'"));
        // the company's own goods on 01H2
        coldIn(*db, QStringLiteral("IN3"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 7}}, QStringLiteral("2024-03-01"),
               QStringLiteral("9999"));
        // The fills read stock, which these bills yield once posted. A code other than 2 fails
        // initTestCase, and Qt Test then runs none of the test functions.
        for (const char* bill : {"IN1", "IN2", "IN3"})
            QCOMPARE(post(QStringLiteral("storeqgdm"), QString::fromLatin1(bill)).code, 2);
        // Created after the seeding, so the lookups that RefreshLookups loads include the seeded
        // tariffs, such as T2 in feeMethodNames.
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
    }
    void cleanupTestCase()
    {
        // The data module goes first, while the database it works on still exists.
        dm.reset();
        db.reset();
    }

    void feeMethodNames_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("name");
        // 0 and 8 lie just outside the named methods 1 to 7, so the preset name has to survive
        // there.
        QTest::newRow("0 leaves the name") << 0 << "留";
        QTest::newRow("1") << 1 << "按天周期计费";
        QTest::newRow("3") << 3 << "按月周期计费不足一月按一月计费";
        QTest::newRow("6") << 6 << "固定天数计费超期单独计费";
        QTest::newRow("7") << 7 << "按天计费不足N天按N天计费";
        QTest::newRow("8 leaves the name") << 8 << "留";
    }
    void feeMethodNames()
    {
        QFETCH(int, method);
        QFETCH(QString, name);
        Dataset ds;
        // The method number replaces the question mark in the text itself and is not a bound
        // parameter. The preset name is a marker that shows whether the routine wrote the field.
        ds.setSql(QStringLiteral("SELECT ?::int AS jifeisuanfa, '留'::text AS jifeisuanfaname").replace(QLatin1Char('?'), QString::number(method)));
        ds.open();
        ds.edit();
        LookupCache::SetFeeMethodName(ds);
        QCOMPARE(text(ds, "JifeiSuanFaName"), name);
        // the tariff lists name their methods themselves
        QVERIFY(dm->Lookups->LOOK_GoodsTypeDJ->locate(QStringLiteral("GOODSTYPEDJID"), QStringLiteral("T2")));
        // T2 uses method 3, so this is the same name as in row "3" above, here without a call to
        // SetFeeMethodName in the test.
        QCOMPARE(text(*dm->Lookups->LOOK_GoodsTypeDJ, "JifeiSuanFaName"), QStringLiteral("按月周期计费不足一月按一月计费"));
    }

    void tariffFromGoods_data()
    {
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QStringList>("expected");   // method, basis, price, overdue, weight per piece
        // The contract overrides just the two prices; method, basis and weight per piece are the
        // same as in the next row, which has no contract.
        QTest::newRow("contract price of the tariff") << "G1" << "HT1" << QStringList{"1", "按重量", "0.015", "0.025", "20"};
        QTest::newRow("no contract: the tariff's prices") << "G1" << "" << QStringList{"1", "按重量", "0.02", "0.03", "20"};
        // HT1 has no line for G2's tariff, so the tariff's own 8 and 0 are used. The overdue price
        // of 0 is written too and replaces the preset 2.
        QTest::newRow("contract without the tariff") << "G2" << "HT1" << QStringList{"3", "按件数", "8", "0", "25"};
        QTest::newRow("goods without tariff keeps the line") << "G3" << "HT1" << QStringList{"9", "原样", "1", "2", "3"};
    }
    void tariffFromGoods()
    {
        QFETCH(QString, goods);
        QFETCH(QString, contract);
        QFETCH(QStringList, expected);
        auto line = newRow("storeqgdd");
        // Presets that differ from the filled values field by field, so a field the fill skipped
        // shows up at once. The G3 row expects exactly these five back.
        line->setValue(QStringLiteral("JifeiSuanFa"), 9);
        line->setValue(QStringLiteral("JiJiaShuLiang"), QStringLiteral("原样"));
        line->setValue(QStringLiteral("UNITPrice"), 1);
        line->setValue(QStringLiteral("ChaoQiPrice"), 2);
        line->setValue(QStringLiteral("DanZhong"), 3);
        line->setValue(QStringLiteral("GOODSID"), goods);
        dm->Fills->FillTariffFromGoods(*line, contract);
        QCOMPARE((QStringList{text(*line, "JifeiSuanFa"), text(*line, "JiJiaShuLiang"), number(*line, "UNITPrice"),
                              number(*line, "ChaoQiPrice"), number(*line, "DanZhong")}),
                 expected);
    }

    void feesFromShelf_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("batchOfLine");   // the bill line whose batch the line names
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QStringList>("expected");  // method, price, pallets
        QTest::newRow("the line's own batch") << "01H1" << "C1" << "IN2-L1" << "G2" << QStringList{"3", "8", "3"};
        // Without a batch the goods decide: G2 leads to IN2 although IN1 is older on that slot.
        QTest::newRow("the line's goods") << "01H1" << "C1" << "" << "G2" << QStringList{"3", "8", "3"};
        // G3 does not lie on the slot, so the oldest batch, IN1, supplies method 1 and price 0.02,
        // and its 0 pallets replace the preset 5.
        QTest::newRow("else the oldest batch") << "01H1" << "C1" << "" << "G3" << QStringList{"1", "0.02", "0"};
        QTest::newRow("another client's slot") << "01H1" << "C2" << "" << "G1" << QStringList{"9", "1", "5"};
        // The slot does hold G1, but it belongs to client 9999, so the presets 9, 1 and 5 stay.
        QTest::newRow("a slot without the client's stock") << "01H2" << "C1" << "" << "G1" << QStringList{"9", "1", "5"};
        // Pasted into SQL text, this id would make the client condition true for other clients'
        // rows and IN1's fees would appear. The presets stay because it is compared as a plain
        // value.
        QTest::newRow("a quote in the client id") << "01H1" << "C1' OR ''='" << "" << "G1" << QStringList{"9", "1", "5"};
    }
    void feesFromShelf()
    {
        QFETCH(QString, slot);
        QFETCH(QString, client);
        QFETCH(QString, batchOfLine);
        QFETCH(QString, goods);
        QFETCH(QStringList, expected);
        auto master = newRow("storeqtckm");
        master->setValue(QStringLiteral("CLIENTID"), client);
        auto line = newRow("storeqtckd");
        line->setValue(QStringLiteral("JifeiSuanFa"), 9);
        line->setValue(QStringLiteral("UNITPrice"), 1);
        line->setValue(QStringLiteral("BanShu"), 5);
        line->setValue(QStringLiteral("STOREID"), slot);
        // Left unset when the row names no batch, which sends the fill on to the goods and then to
        // the oldest batch.
        if (!batchOfLine.isEmpty())
            line->setValue(QStringLiteral("BATCHREFID"), batchOf(*db, batchOfLine));
        line->setValue(QStringLiteral("GOODSID"), goods);
        dm->Fills->FillFeesFromShelf(*master, *line);
        QCOMPARE((QStringList{text(*line, "JifeiSuanFa"), number(*line, "UNITPrice"), number(*line, "BanShu")}), expected);
    }

    void extraFeePrices_data()
    {
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("contract");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("price");
        QTest::newRow("rented contract's price") << "F2" << "HT1" << 1 << "12";
        // HT2 prices F3 at 18, but the line belongs to HT1, so the item's own 20 applies.
        QTest::newRow("fee item not in the contract") << "F3" << "HT1" << 1 << "20";
        // Kind 2 looks in the package-storage contracts, kind 1 in the rented-storage ones.
        QTest::newRow("package contract's price") << "F1" << "BC1" << 2 << "0.3";
        QTest::newRow("unknown fee item") << "FX" << "HT1" << 1 << "0";
    }
    void extraFeePrices()
    {
        QFETCH(QString, fee);
        QFETCH(QString, contract);
        QFETCH(int, kind);
        QFETCH(QString, price);
        Dataset fees;
        // The three added text columns give FillExtraFeeFields somewhere to write the item's code,
        // name and unit.
        fees.setSql(QStringLiteral("SELECT s.*, ''::text AS zafeidjcode, ''::text AS zafeidjname, ''::text AS unit "
                                   "FROM storeqgds s WHERE false"));
        fees.open();
        fees.append();
        fees.setValue(QStringLiteral("ZaFeiDJID"), fee);
        dm->Fills->FillExtraFeeContractPrice(fees, contract, kind);
        QCOMPARE(number(fees, "UNITPRICE"), price);
        dm->Fills->FillExtraFeeFields(fees);
        if (fee == QLatin1String("F2"))
            QCOMPARE((QStringList{text(fees, "ZaFeiDJCode"), text(fees, "ZaFeiDJName"), text(fees, "UNIT")}),
                     (QStringList{"F2", "搬运费", "吨"}));
    }

    void contractFeeLoading()
    {
        Dataset fees;
        fees.setSql(QStringLiteral("SELECT * FROM storeqgds WHERE false"));
        fees.open();
        // Reads by row number and does not step through the records, because the current record
        // decides which line the next load removes.
        auto items = [&fees] {
            QStringList out;
            for (int r = 0; r < fees.recordCount(); ++r)
                out << fees.valueAt(r, QStringLiteral("ZaFeiDJID")).toString() + QLatin1Char('=')
                           + Decimal::fromVariant(fees.valueAt(r, QStringLiteral("UNITPRICE"))).toString();
            return out;
        };
        // a new bill's first fee line is still empty: it is the current one and goes
        fees.append();
        // Posted so that the empty line is an ordinary current record when the loader removes it.
        fees.post();
        LoadZCHYFeePrices(fees, QStringLiteral("HT1"));
        QCOMPARE(items(), (QStringList{"F2=12", "F1=0.4"}));
        // a second contract: only the current line goes, its items follow the others
        fees.first();
        // first() made F2=12 the current line, so that one goes and HT2's F3=18 is added behind
        // F1=0.4.
        LoadZCHYFeePrices(fees, QStringLiteral("HT2"));
        QCOMPARE(items(), (QStringList{"F1=0.4", "F3=18"}));
        // a contract without fee items only removes the current line; a bound id finds nothing
        LoadZCHYFeePrices(fees, QStringLiteral("HT1' OR ''='"));
        // The previous load left its new line F3 current, so F3 is the one removed here.
        QCOMPARE(items(), (QStringList{"F1=0.4"}));
        LoadBCHYFeePrices(fees, QStringLiteral("BC1"));
        // F1=0.4 was the current and last remaining line; the package contract's own F1 at 0.3
        // takes its place.
        QCOMPARE(items(), (QStringList{"F1=0.3"}));
    }

    void pricesAndStock()
    {
        Dataset row;
        // One row of typed literals offers the fields the fills read and write, with no table
        // behind it.
        row.setSql(QStringLiteral("SELECT 'G1'::text AS goodsid, '01H2'::text AS storeid, 0::numeric AS dxsprice, "
                                  "0::numeric AS mxsprice, ''::text AS mqty, ''::text AS eqty, 0::numeric AS unitprice, "
                                  "0::numeric AS price"));
        row.open();
        row.edit();
        FillSalesPrices(row);
        FillStockQty(row);
        FillBookQty(row);
        // IN3 put 7 pieces of G1 on 01H2; at 20 per piece that is 140, shown as 0.14 in the unit a
        // thousand times larger.
        QCOMPARE((QStringList{number(row, "DXSPrice"), number(row, "MXSPrice"), text(row, "MQTY"), text(row, "EQTY"),
                              number(row, "UNITPRICE"), number(row, "PRICE")}),
                 (QStringList{"48000", "480", "7", "0.14", "7", "0.14"}));
        // the client's goods on 01H1 are not the company's stock
        row.setValue(QStringLiteral("STOREID"), QStringLiteral("01H1"));
        // 01H1 holds 10 pieces of G1 for C1. UNITPRICE has to drop from 7 to 0, so finding no
        // stock overwrites the old figure.
        FillBookQty(row);
        QCOMPARE(number(row, "UNITPRICE"), QStringLiteral("0"));
        QCOMPARE(GetEPrice(QStringLiteral("nothing"), QStringLiteral("01")), Decimal());
    }

    // The workbook keeps the list's field types, as a spreadsheet program reads them: integer
    // fields as integer cells, numbers as number cells, texts (also digit codes) as texts, and
    // an empty value as an empty cell.
    void treeListSheet()
    {
        Dataset list;
        // The casts in the first row fix the column types; PostgreSQL gives them to the second row
        // as well, so its NULL is an empty numeric.
        list.setSql(QStringLiteral("SELECT * FROM (VALUES ('0001'::varchar, 5, 2.5::numeric), ('0002', -3, NULL)) "
                                   "v (code, qty, price)"));
        list.open();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xls"));
        QString error;
        QVERIFY2(ExportTreeListToXls(path, true, list,
                                     {{QStringLiteral("CODE"), QStringLiteral("编码")}, {QStringLiteral("QTY"), QStringLiteral("数量")},
                                      {QStringLiteral("PRICE"), QStringLiteral("单价")}},
                                     &error),
                 qPrintable(error));
        const void* book = nullptr;
        QCOMPARE(freexl_open(QFile::encodeName(path).constData(), &book), FREEXL_OK);
        // FreeXL reads dimensions and cells from the active sheet, so one has to be selected
        // first.
        QVERIFY(freexl_select_active_worksheet(book, 0) == FREEXL_OK);
        unsigned int rows = 0;
        unsigned short columns = 0;
        QVERIFY(freexl_worksheet_dimensions(book, &rows, &columns) == FREEXL_OK);
        QStringList cells;
        // Goes row by row, so the list holds the three headings first and then three cells for
        // each of the two records.
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                QVERIFY(freexl_get_cell_value(book, r, c, &v) == FREEXL_OK);
                // The kind is kept beside the value, so a code 0001 exported as a number would
                // read "int 1" or "number 1" and fail. Both text kinds count as text, however the
                // workbook stores them.
                switch (v.type) {
                case FREEXL_CELL_INT: cells << QStringLiteral("int %1").arg(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: cells << QStringLiteral("number %1").arg(v.value.double_value); break;
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_TEXT: cells << QStringLiteral("text ") + QString::fromUtf8(v.value.text_value); break;
                case FREEXL_CELL_NULL: cells << QStringLiteral("empty"); break;
                // An unexpected kind, such as a date cell, enters the list with its type number
                // and so shows in the failed comparison.
                default: cells << QStringLiteral("type %1").arg(v.type);
                }
            }
        }
        // The texts were already copied into QStrings; FreeXL's own pointers end with the handle.
        freexl_close(book);
        QCOMPARE(cells, (QStringList{"text 编码", "text 数量", "text 单价", "text 0001", "int 5", "number 2.5",
                                     "text 0002", "int -3", "empty"}));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestFeeRoutines)
#include "tst_feeroutines.moc"
