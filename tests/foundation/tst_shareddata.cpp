// The shared data services: names from the lookups, line fills, pieces in packs, new goods
// keys, the cost recalculation and stored tree-list layouts, on the demo account set.
#include "data/Dataset.h"
#include "data/KeyedLookup.h"
#include "foundation/TDMSystem.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

#include <QtTest>
#include <memory>

using NameOf = QString (LookupCache::*)(const QString&);
// QTest keeps table cells by their meta type, so the member pointer has to be declared as one
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(NameOf)

class TestSharedData : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Declared after db, so it is also destroyed first if cleanupTestCase has not already released
    // both.
    std::unique_ptr<TDmData> dm;

private slots:
    void initTestCase()
    {
        // One demo database serves every slot. Those that add or change goods, clients or vendors
        // therefore put the rows back, since later slots expect the demo values.
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        // A client row with the company's own id and another name.
        db->exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('9999', '9999', '别的名字') ON CONFLICT (clientid) DO UPDATE SET name = excluded.name"));
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        // the long lists wait for their first use
        for (Dataset* list : {dm->Lookups->Look_VIEWVENDOR, dm->Lookups->Look_StoreHuaJia})
            QVERIFY2(!list->isOpen(), qPrintable(list->objectName()));
    }
    void cleanupTestCase()
    {
        // The services go before the database their datasets read from.
        dm.reset();
        db.reset();
    }

    void names_data()
    {
        // Each row carries the lookup routine itself as a pointer to member, so one test body
        // covers all the name lookups.
        QTest::addColumn<NameOf>("routine");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("store") << &LookupCache::GetStoreName << "02" << "二号冷藏库(0-4℃)";
        QTest::newRow("vendor") << &LookupCache::GetVendorName << "00000002" << "南通冷冻食品厂";
        QTest::newRow("client") << &LookupCache::GetClientName << "00000003" << "绿野果蔬有限公司";
        // initTestCase stored 别的名字 under 9999, so the expected text can only come from the routine
        // and not from the table.
        QTest::newRow("own business whatever the table holds") << &LookupCache::GetClientName << "9999" << "自营业务";
        QTest::newRow("unknown client") << &LookupCache::GetClientName << "0000000" << "";
        QTest::newRow("goods type") << &LookupCache::GetGoodsTypeFullName << "00" << "全部货品";
        QTest::newRow("employee") << &LookupCache::GetEmployeeName << "00000002" << "李娜";
        QTest::newRow("department") << &LookupCache::GetDepartmentName << "03" << "财务部";
        QTest::newRow("tariff") << &LookupCache::GetTariffName << "00000003" << "果蔬冷藏";
        QTest::newRow("area") << &LookupCache::GetAreaName << "0002" << "上海";
        QTest::newRow("bank") << &LookupCache::GetBankName << "02" << "工商银行";
        QTest::newRow("carrier") << &LookupCache::GetTransportUnitName << "01" << "顺达冷链运输";
        // A slot's name is put together from its store's name and its position: store 01, then row
        // 1, column 1, layer 2.
        QTest::newRow("shelf slot") << &LookupCache::GetShelfName << "0100000002" << "一号冷冻库(-18℃)   1行-1列-2层";
        QTest::newRow("shelf slot not in the view") << &LookupCache::GetShelfName << "0300000002" << "";
        // 0 is the beginning of 02, yet it must find nothing: ids are compared whole.
        QTest::newRow("part of an id") << &LookupCache::GetStoreName << "0" << "";
    }
    void names()
    {
        QFETCH(NameOf, routine);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE((dm->Lookups->*routine)(id), name);
        // These two checks need no lookup object and do not depend on the data row. A kind without
        // a name gives an empty string.
        QCOMPARE(LookupCache::GetInvoiceKindName(3), QStringLiteral("增值税发票"));
        QCOMPARE(LookupCache::GetInvoiceKindName(0), QString());
    }

    void goodsFill()
    {
        // The line is a single row of literals with the fields the fill writes, so no bill table
        // is needed. A field left out of this list would make the fill throw, as the last block
        // shows.
        Dataset line;
        line.setSql(QStringLiteral(
            "SELECT :g::text AS goodsid, ''::text AS goodscode, ''::text AS goodsname, ''::text AS unit, "
            "''::text AS specname, 0 AS inf_costingtypeid, 0::numeric AS dmaxpprice, 0::numeric AS dminsprice, "
            "0::numeric AS mqtymaxpprice, 0::numeric AS mqtyminsprice, 0::numeric AS lsrate, ''::text AS username1, "
            "''::text AS username2, 0::numeric AS changdu, ''::text AS modelname, ''::text AS makearea, "
            "0::numeric AS maxrate, 0::numeric AS minrate, ''::text AS unit1, 0::numeric AS rate1, ''::text AS storeid"));
        line.setParam(QStringLiteral("g"), QStringLiteral("00000003"));
        line.open();
        line.edit();
        dm->Fills->FillGoodsFields(line);
        // The statement names its columns in lower case; reading them as goodsCODE or SPECNAME
        // shows that field names are found in any case.
        QCOMPARE(line.value(QStringLiteral("goodsCODE")).toString(), QStringLiteral("020001"));
        QCOMPARE(line.value(QStringLiteral("goodsname")).toString(), QStringLiteral("冻猪后腿肉"));
        QCOMPARE(line.value(QStringLiteral("SPECNAME")).toString(), QStringLiteral("25公斤/件"));
        QCOMPARE(line.value(QStringLiteral("INF_COSTINGTYPEID")).toInt(), 1);

        // Nothing found: nothing written.
        line.setValue(QStringLiteral("goodsid"), QStringLiteral("nosuch"));
        // The typed text serves as a marker. A fill that blanked the fields of an unknown goods
        // would wipe it out.
        line.setValue(QStringLiteral("goodsname"), QStringLiteral("手写"));
        dm->Fills->FillGoodsFields(line);
        dm->Fills->FillGoodsBasicFields(line);
        QCOMPARE(line.value(QStringLiteral("goodsname")).toString(), QStringLiteral("手写"));

        // A dataset without a named field is the caller's fault and says so.
        Dataset bare;
        bare.setSql(QStringLiteral("SELECT '00000001'::text AS goodsid"));
        bare.open();
        bare.edit();
        // Missing fields raise a DatasetError and are not skipped, so a misspelt column in a
        // caller's statement shows up at once.
        QVERIFY_THROWS_EXCEPTION(DatasetError, dm->Fills->FillGoodsFields(bare));
    }

    // The goods and client fills read only the rows they are asked for, by key or by code. One
    // the server did not have is not asked again at every calculation of a row, but is once the
    // lookups are refreshed: another workstation may have added it meanwhile.
    void fillByKey_data()
    {
        QTest::addColumn<QString>("list");   // "goods" (by code) or "clients" (by id)
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");   // expected name; "手写" when nothing is filled
        QTest::addColumn<bool>("addedMeanwhile");   // another connection adds the key after a first miss
        QTest::newRow("known code") << "goods" << "020001" << "冻猪后腿肉" << false;
        QTest::newRow("unknown code") << "goods" << "NO-SUCH" << "手写" << false;
        QTest::newRow("goods added by another connection") << "goods" << "NEW-01" << "新到冻虾" << true;
        QTest::newRow("known client") << "clients" << "00000003" << "绿野果蔬有限公司" << false;
        QTest::newRow("unknown client") << "clients" << "NO-SUCH" << "手写" << false;
        QTest::newRow("client added by another connection") << "clients" << "NEWC1" << "新到客户" << true;
    }
    // The row starts with 手写 as its name, so an unchanged marker means that nothing was filled.
    // For a key added meanwhile the order is miss, insert, second miss, refresh, hit.
    void fillByKey()
    {
        QFETCH(QString, list);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(bool, addedMeanwhile);
        const bool goods = list == QLatin1String("goods");
        // Drops rows and remembered misses left by earlier data rows; without it the count of held
        // rows further down would include their keys.
        dm->Lookups->RefreshLookups();
        Dataset line;
        line.setSql(goods ? QStringLiteral("SELECT :c::text AS goodscode, '手写'::text AS goodsname, ''::text AS unit, ''::text AS specname, "
                                           "''::text AS username1, ''::text AS username2, 0::numeric AS changdu, ''::text AS modelname, "
                                           "''::text AS makearea, ''::text AS unit1, 0::numeric AS rate1")
                          : QStringLiteral("SELECT :c::text AS clientid, '手写'::text AS clientname, ''::text AS clientcontator, "
                                           "''::text AS clientphone"));
        line.setParam(QStringLiteral("c"), key);
        line.open();
        line.edit();
        const QString nameField = goods ? QStringLiteral("goodsname") : QStringLiteral("clientname");
        // Goods are looked up by code and clients by id, so key means a different column in each
        // branch.
        const auto fill = [&] { goods ? dm->Fills->FillGoodsFieldsByCode(line) : dm->Fills->FillClientFields(line); };
        if (addedMeanwhile) {
            fill();
            QCOMPARE(line.value(nameField).toString(), QStringLiteral("手写"));
            db->exec(goods ? QStringLiteral("INSERT INTO goods (goodsid, code, name, unit) VALUES ('NEW1', ?, '新到冻虾', '箱')")
                           : QStringLiteral("INSERT INTO client (clientid, code, name, phone) VALUES (?, 'NEWC', '新到客户', '021-1')"),
                     {key});
            // The row exists on the server by now, but the miss is remembered and the marker has
            // to stay until the lookups are refreshed.
            fill();
            QCOMPARE(line.value(nameField).toString(), QStringLiteral("手写"));
            dm->Lookups->RefreshLookups();
        }
        fill();
        QCOMPARE(line.value(nameField).toString(), name);
        // only the rows of that key were read
        const int held = goods ? dm->Lookups->LOOK_GOODSDanJu->recordCount() : dm->Lookups->LOOK_VIEWCLIENT->recordCount();
        // The expected count is taken from the server: an unknown key gives 0 on both sides, and a
        // fill that loaded the whole list would hold more than the rows of its key.
        QCOMPARE(held, db->scalar(goods ? QStringLiteral("SELECT count(*) FROM goods WHERE code = ?")
                                        : QStringLiteral("SELECT count(*) FROM viewclient WHERE clientid = ?"), {key})
                           .toInt());
        // A second field is checked as well, so a fill that wrote only the name would not pass.
        if (addedMeanwhile) {
            QCOMPARE(line.value(goods ? QStringLiteral("unit") : QStringLiteral("clientphone")).toString(),
                     goods ? QStringLiteral("箱") : QStringLiteral("021-1"));
            // The goods row is deleted by its fixed id because key holds its code there; the
            // statement then has no placeholder and gets an empty value list.
            db->exec(goods ? QStringLiteral("DELETE FROM goods WHERE goodsid = 'NEW1'") : QStringLiteral("DELETE FROM client WHERE clientid = ?"),
                     goods ? QVariantList() : QVariantList{key});
        }
    }

    // A fill's write may run another fill before the first is done: a grid or an editor that
    // shows a row calculates it when a value it depends on changes, and the calculation fills
    // the row's goods fields. Each dataset gets the fields of its own goods, the first fill as
    // the later ones that copy what the first resolved, and no calculated field is written
    // outside its row's calculation.
    void fillRunByAFillsWrite()
    {
        dm->Lookups->RefreshLookups();
        // Builds the expected text on the server, with the fields in the same order as fieldsOf
        // below. In SQL one NULL part would make the whole joined text NULL, so both goods used
        // here need all four columns filled.
        const auto goodsOf = [this](const QString& id) {
            return db->scalar(QStringLiteral("SELECT code || '|' || name || '|' || specname || '|' || unit FROM goods WHERE goodsid = ?"),
                              {id})
                .toString();
        };
        const auto fieldsOf = [](Dataset& ds) {
            return QStringList{ds.value(QStringLiteral("goodsCODE")).toString(), ds.value(QStringLiteral("goodsname")).toString(),
                               ds.value(QStringLiteral("SPECNAME")).toString(), ds.value(QStringLiteral("unit")).toString()}
                .join(QLatin1Char('|'));
        };
        // the goods fields calculated, as a bill's lines have them
        Dataset shown;
        shown.setObjectName(QStringLiteral("shown"));
        shown.setSql(QStringLiteral("SELECT '00000001'::text AS goodsid"));
        for (const char* f : {"goodsCODE", "goodsname", "SPECNAME", "unit"})
            shown.addCalcField(QString::fromLatin1(f), Field::String);
        // Calculating this row runs the same fill on the same Fills object, which is how one fill
        // comes to run inside another.
        shown.onCalcFields = [this](Dataset& ds) { dm->Fills->FillGoodsBasicFields(ds); };
        shown.open();
        // the same fields stored, written by the fill while the row is edited
        Dataset line;
        line.setSql(QStringLiteral("SELECT '00000003'::text AS goodsid, ''::text AS goodscode, ''::text AS goodsname, "
                                   "''::text AS specname, ''::text AS unit"));
        line.open();
        line.edit();
        // the other row is shown beside the code, and calculated again when the code changes
        int shownAgain = 0;
        // Called while the fill of line is still writing. Reacting to goodscode alone places the
        // nested fill between the write of the code and the fields still to come, and makes it run
        // once per outer fill.
        line.onFieldChange = [&](Field& f) {
            if (f.name().compare(QLatin1String("goodscode"), Qt::CaseInsensitive) != 0)
                return;
            shown.invalidateCalcFields();
            // The value is not used; reading it after the invalidation is what makes shown
            // calculate, and so fill, at this moment.
            shown.value(QStringLiteral("unit"));
            ++shownAgain;
        };
        // The first pass resolves the goods of both datasets, the second copies what was resolved.
        // If the nested fill disturbed the outer one, line would end up with fields of goods
        // 00000001.
        for (int pass = 1; pass <= 2; ++pass) {
            dm->Fills->FillGoodsBasicFields(line);
            QCOMPARE(fieldsOf(line), goodsOf(QStringLiteral("00000003")));
            QCOMPARE(fieldsOf(shown), goodsOf(QStringLiteral("00000001")));
        }
        // One change of the code per pass. The second pass writes the same code again and still
        // has to report it; without this count the test could pass with no nested fill at all.
        QCOMPARE(shownAgain, 2);
    }

    // Rows filled or named one by one (a report's rows, a bill's lines) read the goods or
    // clients of every row in the first row's one statement, not one statement per row.
    void keysOfAllRowsReadAtTheFirstRow_data()
    {
        // The three cases go through three different held datasets: goods by id, clients by name
        // only, and the client view used by the client fill.
        QTest::addColumn<QString>("list");
        QTest::newRow("goods fill") << "goods";
        QTest::newRow("client names") << "clients";
        QTest::newRow("client fill") << "client fill";
    }
    void keysOfAllRowsReadAtTheFirstRow()
    {
        QFETCH(QString, list);
        const bool goods = list == QLatin1String("goods");
        const bool fill = list == QLatin1String("client fill");
        dm->Lookups->RefreshLookups();
        const QString table = goods ? QStringLiteral("goods") : QStringLiteral("client");
        const QString key = goods ? QStringLiteral("goodsid") : QStringLiteral("clientid");
        // Takes the three lowest keys, joined into one text because scalar gives back a single
        // value. 9999 is left out since its name is fixed and does not come from the table.
        const QStringList ids = db->scalar(QStringLiteral("SELECT string_agg(%2, ',' ORDER BY %2) FROM "
                                                          "(SELECT %2 FROM %1 WHERE %2 <> '9999' ORDER BY %2 LIMIT 3) g")
                                               .arg(table, key))
                                    .toString()
                                    .split(QLatin1Char(','));
        QCOMPARE(ids.size(), 3);
        Dataset rows;
        // The same ids are given out as goodsid and as clientid, so one statement suits all three
        // cases. WITH ORDINALITY numbers the array elements and keeps the rows in the order of
        // ids, which makes the last row ids.at(2).
        rows.setSql(QStringLiteral("SELECT g AS goodsid, g AS clientid, ''::text AS goodscode, ''::text AS goodsname, ''::text AS unit, "
                                   "''::text AS specname, ''::text AS clientname, ''::text AS clientcontator, ''::text AS clientphone "
                                   "FROM unnest(CAST(:ids AS text[])) WITH ORDINALITY AS t(g, n) ORDER BY n"));
        // PostgreSQL array text: the keys a, b and c become {a,b,c}.
        rows.setParam(QStringLiteral("ids"), QStringLiteral("{%1}").arg(ids.join(QLatin1Char(','))));
        rows.open();
        Dataset* held = goods ? dm->Lookups->LOOK_GOODSDanJu : fill ? dm->Lookups->LOOK_VIEWCLIENT : dm->Lookups->Look_CLIENT;
        // Fills the current row, notes the name and cancels the edit, so the dataset is left as it
        // was and the next call can start from another row.
        const auto nameOfRow = [&] {
            rows.edit();
            if (goods)
                dm->Fills->FillGoodsBasicFields(rows);
            else if (fill)
                dm->Fills->FillClientFields(rows);
            else
                rows.setValue(QStringLiteral("clientname"), dm->Lookups->GetClientNameOfRow(rows, QStringLiteral("clientid")));
            const QString name = rows.value(goods ? QStringLiteral("goodsname") : QStringLiteral("clientname")).toString();
            rows.cancel();
            return name;
        };
        // Called for its effect: filling row one should bring in the keys of all the rows.
        nameOfRow();
        const int read = held->recordCount();
        // Only the first row has been filled, yet the held rows must match the server's count for
        // all three keys. A lookup that read row by row would hold just the first key's.
        QCOMPARE(read, db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ANY(CAST(? AS text[]))")
                                      .arg(fill ? QStringLiteral("viewclient") : table, key),
                                  {QStringLiteral("{%1}").arg(ids.join(QLatin1Char(',')))})
                           .toInt());
        // a later row keeps what that statement read
        const QString before = db->scalar(QStringLiteral("SELECT name FROM %1 WHERE %2 = ?").arg(table, key), {ids.at(2)}).toString();
        // The last row's name is changed on the server after the first read. If filling that row
        // sent another statement, it would come back with the new name.
        db->exec(QStringLiteral("UPDATE %1 SET name = '改过的名字' WHERE %2 = ?").arg(table, key), {ids.at(2)});
        rows.last();
        const QString later = nameOfRow();
        QVERIFY(!later.isEmpty());
        // The name is put back before the comparison, so that a mismatch there does not leave the
        // demo data changed.
        db->exec(QStringLiteral("UPDATE %1 SET name = ? WHERE %2 = ?").arg(table, key), {before, ids.at(2)});
        QCOMPARE(later, before);
        // The last row must not have added to the held rows either.
        QCOMPARE(held->recordCount(), read);
    }

    // What the user types into a goods list is looked for as written: quotes, %, _ and \ are
    // plain characters, in any case, in code, name or specname, in the order of the codes.
    void goodsListedByTypedText_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        for (const char* list : {"goods", "clients", "counter-parties"}) {
            // Starts a row named after list and case with the list column already filled in. It
            // returns the row by reference so that the callers can stream the remaining two
            // columns into it.
            const auto row = [list](const char* what) -> QTestData& { return QTest::addRow("%s: %s", list, what) << QString::fromLatin1(list); };
            // Taken as a wildcard this would list every row; as a plain character it occurs only
            // in the code Q%1.
            row("percent") << "%" << QStringList{"Q%1"};
            // As a pattern Q_ would fit all four test codes, since each has a character after the
            // Q.
            row("underscore") << "Q_" << QStringList{"Q_2"};
            row("quote") << "O'Neil" << QStringList{"Q\\3"};
            // In the C++ source this is one backslash followed by 3, the end of the code Q\3.
            row("backslash") << "\\3" << QStringList{"Q\\3"};
            row("any case") << "q%1" << QStringList{"Q%1"};
            row("in the name") << "特价" << QStringList{"Q%1"};
            // As a pattern this would find the control row QX2, because % also stands for no
            // characters at all. Read literally it matches nothing.
            row("none") << "Q%X" << QStringList{};
        }
        // Only goods have a specname. Q4 has the shorter 冻鱼 there and Q3 has it in its name, so
        // neither contains the whole typed text.
        QTest::newRow("goods: in the specname") << "goods" << "冻鱼规格" << QStringList{"Q_2"};
    }
    void goodsListedByTypedText()
    {
        QFETCH(QString, list);
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        const bool goods = list == QLatin1String("goods");
        db->exec(goods ? QStringLiteral("INSERT INTO goods (goodsid, code, name, specname) VALUES "
                                        "('Q1', 'Q%1', '五折特价', NULL), ('Q2', 'Q_2', '下划线', '冻鱼规格'), "
                                        "('Q3', 'Q\\3', 'O''Neil 冻鱼', NULL), ('Q4', 'QX2', '对照', '冻鱼')")
                       : QStringLiteral("INSERT INTO client (clientid, code, name) VALUES "
                                        "('Q1', 'Q%1', '五折特价'), ('Q2', 'Q_2', '下划线'), "
                                        "('Q3', 'Q\\3', 'O''Neil 冻鱼'), ('Q4', 'QX2', '对照')"));
        // Both client lists are tested with rows of the client table: the counter-parties take in
        // clients as well as vendors.
        KeyedLookup* keyed = goods ? dm->Lookups->Goods
                           : list == QLatin1String("clients") ? dm->Lookups->ClientParties : dm->Lookups->VendorParties;
        QStringList listed;
        // The named fields are the texts each entry brings back, CODE first, so value(0) is the
        // code. They do not limit where the search looks: specname is not among them, and text
        // found only there still has to match.
        for (const KeyedLookup::Entry& e : keyed->search(typed, {QStringLiteral("CODE"), QStringLiteral("NAME")}, 200))
            listed << e.texts.value(0);
        // Removed before the comparison, so a failed case does not leave rows behind that would
        // break the next insert.
        db->exec(goods ? QStringLiteral("DELETE FROM goods WHERE goodsid IN ('Q1', 'Q2', 'Q3', 'Q4')")
                       : QStringLiteral("DELETE FROM client WHERE clientid IN ('Q1', 'Q2', 'Q3', 'Q4')"));
        QCOMPARE(listed, codes);
    }

    // The counter-parties (every vendor and client) are read by key at the first fill and read
    // again after a refresh.
    void vendorFillNeedsTheFlag()
    {
        Dataset head;
        // Id 00000001 belongs to a client and to a vendor at the same time, so the id alone does
        // not say which party is meant.
        head.setSql(QStringLiteral("SELECT '00000001'::text AS vendorid, :flag AS vendorflag, ''::text AS vendorname, "
                                   "''::text AS vendorcontator, ''::text AS vendorphone"));
        head.setParam(QStringLiteral("flag"), 0);  // the vendor exists, but as a client it is another party
        head.open();
        head.edit();
        dm->Fills->FillVendorFields(head);
        QCOMPARE(head.value(QStringLiteral("VendorName")).toString(), QStringLiteral("上海海鲜批发有限公司"));
        // Only the flag changes and the id stays. The fill must now find the vendor 舟山水产有限公司 and
        // not reuse the client it resolved for the same id.
        head.setValue(QStringLiteral("vendorflag"), 1);
        dm->Fills->FillVendorFields(head);
        QCOMPARE(head.value(QStringLiteral("VendorName")).toString(), QStringLiteral("舟山水产有限公司"));
        QCOMPARE(head.value(QStringLiteral("VendorPHONE")).toString(), QStringLiteral("0580-2222333"));

        db->exec(QStringLiteral("UPDATE vendor SET name = '舟山水产股份公司' WHERE vendorid = '00000001'"));
        dm->Lookups->RefreshLookups();
        dm->Fills->FillVendorFields(head);
        QCOMPARE(head.value(QStringLiteral("VendorName")).toString(), QStringLiteral("舟山水产股份公司"));
        // Puts the old name back; the refresh after it drops the changed name from the lookups, so
        // later slots do not meet it.
        db->exec(QStringLiteral("UPDATE vendor SET name = '舟山水产有限公司' WHERE vendorid = '00000001'"));
        dm->Lookups->RefreshLookups();
    }

    void piecesInPacks_data()
    {
        // Pieces and rate are kept as text so that they reach the database and Decimal exactly,
        // without passing through a binary fraction.
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("packs and pieces") << "25" << "10" << "2箱5件";
        // The sign is written once, in front of the whole text: 25 pieces make 2 packs and 5
        // pieces, and the minus covers both.
        QTest::newRow("negative") << "-25" << "10" << "-2箱5件";
        QTest::newRow("whole packs") << "20" << "10" << "2箱";
        // A rate of 0 means there are no packs; nothing is divided and everything counts as
        // pieces.
        QTest::newRow("no rate") << "25" << "0" << "25件";
        QTest::newRow("less than a pack") << "7.5" << "10" << "7.5件";
        // Three packs of 0.3 take 0.9, which leaves exactly 0.1. In binary floating point 1 - 0.9
        // would come out slightly below that and spoil the text.
        QTest::newRow("fraction of a rate") << "1" << "0.3" << "3箱0.1件";
        // Nothing at all gives an empty text, not 0件.
        QTest::newRow("zero") << "0" << "10" << "";
    }
    // The row's pieces by its goods' packs; the goods is read by key, the row is not
    // calculated for it.
    void piecesInPacks()
    {
        QFETCH(QString, pieces);
        QFETCH(QString, rate);
        QFETCH(QString, text);
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, unit, unit1, rate1) VALUES ('PACK1', 'PACK-1', '装箱货', '件', '箱', ?)"),
                 {rate});
        // Each data row inserts PACK1 again with another rate; the refresh keeps the fill from
        // using the goods held from the row before.
        dm->Lookups->RefreshLookups();
        Dataset line;
        // The old text is there so that the zero case proves an empty text was written, not merely
        // that the field was empty from the start.
        line.setSql(QStringLiteral("SELECT 'PACK1'::text AS goodsid, :q::numeric AS unitqty, 'old'::text AS fuzhuqty"));
        line.setParam(QStringLiteral("q"), pieces);
        int calculated = 0;
        // The row has a calculated Rate1 of its own, and its handler counts the calls. Taking the
        // rate from this field would calculate the row, and the count below must stay 0.
        line.addCalcField(QStringLiteral("Rate1"), Field::Float);
        line.onCalcFields = [&calculated](Dataset&) { ++calculated; };
        line.open();
        line.edit();
        dm->Fills->CalcAuxQuantityText(line);
        db->exec(QStringLiteral("DELETE FROM goods WHERE goodsid = 'PACK1'"));
        QCOMPARE(line.value(QStringLiteral("FuZhuQTY")).toString(), text);
        QCOMPARE(calculated, 0);
        // The same numbers are given straight to the static routine, so the text made from a row
        // and the one made from bare values cannot drift apart.
        QCOMPARE(LineFills::AuxQuantityText(Decimal::fromString(pieces), Decimal::fromString(rate), QStringLiteral("箱"),
                                            QStringLiteral("件")),
                 text);
    }

    void newGoodsRowTakesTheTypesKey()
    {
        // The new row takes its type from the record on which the goods types stand, so they have
        // to be positioned before append.
        QVERIFY(dm->Lookups->Look_GoodsType->locate(QStringLiteral("LCODE"), QStringLiteral("01.01")));
        Dataset* goods = dm->Lookups->Ready(dm->Lookups->AQryGOODS);   // read at its first use
        goods->append();
        QCOMPARE(goods->value(QStringLiteral("LCODE")).toString(), QStringLiteral("01.01"));
        // The type's code 01.01 followed by a four-digit number, here 0002. This and the GOODSID
        // below depend on the goods in the demo set, so a change there, or a goods row left by
        // another slot, changes what is expected.
        QCOMPARE(goods->value(QStringLiteral("CODE")).toString(), QStringLiteral("01.010002"));
        QCOMPARE(goods->value(QStringLiteral("GOODSID")).toString(), QStringLiteral("00000007"));
        QCOMPARE(goods->value(QStringLiteral("INF_COSTINGTYPEID")).toInt(), 1);
        // The row was only needed for its defaults; cancelling drops it, and the goods list stays
        // as it was.
        goods->cancel();
    }

    void queriesAndTreeLayouts()
    {
        QVERIFY(!dm->IsQueryEmpty(QStringLiteral("select * from AREA")));
        QVERIFY(dm->IsQueryEmpty(QStringLiteral("select * from AREA where lcode = 'none'")));

        // Starts from an empty table so that the three rows below are the only stored layouts.
        db->exec(QStringLiteral("DELETE FROM setcoldbtree"));
        // Just the first row concerns the columns tested. NOSUCH names a field that no column has
        // and must be passed over; the FormClient row has a CODE that must not reach the code
        // column of FormGOODS.
        db->exec(QStringLiteral(
            "INSERT INTO setcoldbtree (billname, feildname, dbvisible, dbindex, dbcaption, dbwidth) VALUES "
            "('FormGOODS', 'NAME', false, 2, '品名', 180), ('FormGOODS', 'NOSUCH', true, 0, 'x', 1), "
            "('FormClient', 'CODE', false, 0, '客户编号', 90)"));
        QList<TDmData::TreeColumn> columns(2);
        columns[0].fieldName = QStringLiteral("code");
        columns[0].caption = QStringLiteral("编号");
        columns[0].width = 80;
        // Stored as NAME and asked for as name: the field is matched in any case.
        columns[1].fieldName = QStringLiteral("name");
        dm->LoadTreeColumns(columns, QStringLiteral("FormGOODS"));
        QCOMPARE(columns[0].caption, QStringLiteral("编号"));   // no row: the design layout stays
        QCOMPARE(columns[0].width, 80);
        QVERIFY(columns[0].visible);
        QCOMPARE(columns[1].caption, QStringLiteral("品名"));
        QCOMPARE(columns[1].width, 180);
        QCOMPARE(columns[1].index, 2);
        QVERIFY(!columns[1].visible);
        // A window name is a value, not SQL.
        dm->LoadTreeColumns(columns, QStringLiteral("x' OR '1'='1"));
        // Were the window name spliced into the statement, its condition would hold for every row,
        // and the CODE row of FormClient would set this caption to 客户编号.
        QCOMPARE(columns[0].caption, QStringLiteral("编号"));
    }

    void costRecalculation_data()
    {
        // The text is the flag the server function will return: 2 is success and shows no message,
        // 1 is a refusal. An empty text leaves the function out, so the call itself fails and
        // gives the message without the 000.
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("done") << "2" << QStringList();
        QTest::newRow("refused") << "1" << QStringList{QStringLiteral("不可知原因导致重算本期成本失败000，请查明后再来进行重算本期成本！")};
        QTest::newRow("failed") << "" << QStringList{QStringLiteral("不可知原因导致重算本期成本失败，请查明后再来进行重算本期成本！")};
    }
    void costRecalculation()
    {
        QFETCH(QString, procedure);
        QFETCH(QStringList, boxes);
        // Each data row needs its own version of the function, or none, so the one from the row
        // before goes first.
        db->exec(QStringLiteral("DROP FUNCTION IF EXISTS store_calculate_aprice(text)"));
        db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS recalculated (period text)"));
        // The function records the period it was called with before it returns the flag, which
        // lets the test see the argument as well as the reaction.
        if (!procedure.isEmpty())
            db->exec(QStringLiteral("CREATE FUNCTION store_calculate_aprice(p text) RETURNS TABLE (flagreturn integer) "
                                    "LANGUAGE sql AS $$ INSERT INTO recalculated VALUES (p); SELECT %1 $$")
                         .arg(procedure));
        // RecalcCurrentCost takes no argument; the period it passes to the server comes from this
        // shared object and must be set before the call.
        SysInfo.StockPeriod = QStringLiteral("201307");
        // Has to exist before the call, as it collects the messages that the recalculation shows.
        // The comparison covers their number too, so an extra box fails the test.
        MessageRecorder recorder;
        dm->RecalcCurrentCost();
        QCOMPARE(recorder.texts(), boxes);
        // With no function on the server nothing could be recorded, so the period is checked only
        // in the other two cases.
        if (!procedure.isEmpty())
            QCOMPARE(db->scalar(QStringLiteral("SELECT period FROM recalculated ORDER BY period DESC LIMIT 1")).toString(),
                     QStringLiteral("201307"));
    }
};

// Written out in place of QTEST_MAIN because the test runs under the program's own application
// class. The application is created before the test object and, as locals are destroyed in reverse
// order, outlives it.
int main(int argc, char** argv)
{
    KelvoraApplication app(argc, argv);
    TestSharedData t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shareddata.moc"
