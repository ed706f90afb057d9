// The code-table windows against the test account set: each lists, adds, edits and deletes
// through its toolbar; keys come from the server; saves reach the server at once, reopen the
// shared lookups and are seen by a second workstation; the template's state rules; store and
// shelf saves pair the shelf slots; the list export.
#include "foundation/GridExportDialog.h"
#include "billengine/TDBOperation.h"
#include "foundation/WindowFactory.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/MessageRoutines.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "masterdata/CodeTableWindows.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/StoreShelfWindows.h"
#include "masterdata/StoreWindows.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"
#include "platform/TemplateDesigner.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
// Drives the master-data windows through their toolbar buttons and named edits, then checks the
// outcome in the database, in the shared lookups and over a second connection named ws2. One test
// database and one data module, both made in initTestCase, serve the whole run. Rows written by
// one test are still there for the next, so tests compare with counts taken at their start, clear
// a table first or insert with ON CONFLICT DO NOTHING. A MessageRecorder answers the questions and
// keeps their texts; an answer has to be set before the click that brings the question up.
std::unique_ptr<TFormSingleTable> open(const QString& name)
{
    return openWindow(name);
}

// Reads over the second workstation's connection, which sees committed rows only, so a value found
// here proves that the save was committed. The SQL takes exactly one placeholder. A failing query
// or an empty result gives an invalid QVariant, which reads as 0 or as empty text.
QVariant ws2Scalar(const QString& sql, const QVariant& arg)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("ws2")));
    q.prepare(sql);
    q.addBindValue(arg);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// Looks at the lookup as it stands and does not refresh it, so finding the key shows that the save
// reopened it. An unknown name, a closed lookup and a missing key all give false. A hit moves the
// lookup's current row.
bool lookupHas(LookupCache& lookups, const QString& lookup, const QString& keyField, const QString& key)
{
    Dataset* l = lookups.lookup(lookup);
    return l && l->isOpen() && l->locate(keyField, key);
}
} // namespace

class TestCodeTables : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Declared after db, so it is destroyed first, while the database still exists.
    std::unique_ptr<TDmData> dm;

private slots:
    // The windows must be registered before a test opens one: openWindow ends the program for a
    // name the engine does not know. The lookups are opened once here, which gives later tests a
    // state to compare with.
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        db->open(QStringLiteral("ws2"));
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        RegisterMasterDataWindows();
    }

    // An empty lookup name makes the test skip the check of the shared lookup. The key length is
    // that of the key the server hands out: eight characters for shelves, two for the other
    // tables.
    void eachWindowListsAddsEditsAndDeletes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("title");
        QTest::newRow("employee types") << "FormEMPTYPE" << "emptype" << "emptypeid" << 2 << "Look_EMPTYPE" << "员工类型";
        QTest::newRow("departments") << "FormBUMEN" << "bumen" << "bumenid" << 2 << "Look_BUMEN" << "部门资料";
        QTest::newRow("units") << "FormUNIT" << "unit" << "unitid" << 2 << "" << "计量单位";
        QTest::newRow("outbound types") << "FormCHUKUTYPE" << "chukutype" << "chukutypeid" << 2 << "Look_chUKUTYPE"
                                        << "出库类别资料";
        QTest::newRow("carriers") << "FormYunShuDW" << "yunshudw" << "yunshudwid" << 2 << "LOOK_YunShuDW" << "运输单位资料";
        QTest::newRow("stores") << "FormSTORE" << "store" << "storeid" << 2 << "" << "仓库资料";
        QTest::newRow("shelves") << "FormHUOJIA" << "huojia" << "huojiaid" << 8 << "" << "货架资料(或库位资料)";
        QTest::newRow("pay types") << "FormPAYTYPE" << "paytype" << "paytypeid" << 2 << "LOOK_PAYTYPE" << "收付款方式";
        QTest::newRow("cash and bank") << "FormBANK" << "bank" << "bankid" << 2 << "LOOK_BANK" << "现金银行资料";
    }

    // Takes one row through its whole life, from new through edit to delete, and so leaves the
    // table with as many rows as it found.
    void eachWindowListsAddsEditsAndDeletes()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        QFETCH(int, keyLength);
        QFETCH(QString, lookup);
        QFETCH(QString, title);
        MessageRecorder boxes;
        auto w = open(window);
        QCOMPARE(w->objectName(), window);
        QCOMPARE(w->windowTitle(), title);
        Dataset* ds = w->dsSingle();
        // The count is taken first because earlier tests and the account set itself may have left
        // rows.
        const int before = db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
        QCOMPARE(ds->recordCount(), before);

        // new: the server's key in the key column and in CODE; the list is locked meanwhile
        click(w.get(), "ToolButtonNEW");
        QCOMPARE(ds->state(), Dataset::Insert);
        // The key is there as soon as the row is new, before anything is saved, and identifies the
        // row in the checks that follow.
        const QString key = ds->value(keyField).toString();
        QCOMPARE(key.size(), keyLength);
        QCOMPARE(ds->value(QStringLiteral("CODE")).toString(), key);
        QVERIFY(!w->cxDBTreeList->isEnabled());
        QVERIFY(w->ToolButtonPOST->isEnabled() && !w->ToolButtonNEW->isEnabled() && !w->ToolButtonClose->isEnabled());
        // The coloured field shows the state: red while a row is being added, blue when browsing,
        // as templateStateRules checks.
        QCOMPARE(w->ShapeState->palette().color(QPalette::Window), QColor(Qt::red));
        // pressing new again while inserting does nothing
        w->ActionNew->trigger();
        // The toolbar button is disabled while inserting, so the action was triggered directly;
        // one extra row means the second call added none.
        QCOMPARE(ds->recordCount(), before + 1);
        type(w.get(), "wwDBEdit8", QStringLiteral("新的；名称"));
        type(w.get(), "wwDBEdit2", QStringLiteral("备注一"));
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(ds->state(), Dataset::Browse);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QVERIFY(w->cxDBTreeList->isEnabled());
        // The remark was typed into the edit, so finding it on the server shows that typed text
        // reaches the row and is saved with it.
        QCOMPARE(db->scalar(QStringLiteral("SELECT remark FROM %1 WHERE %2 = ?").arg(table, keyField), {key}).toString(),
                 QStringLiteral("备注一"));
        QCOMPARE(ws2Scalar(QStringLiteral("SELECT code FROM %1 WHERE %2 = ?").arg(table, keyField), key).toString(), key);
        if (!lookup.isEmpty())
            QVERIFY(lookupHas(*dm->Lookups, lookup, keyField, key));

        // edit: the code may be typed over
        QVERIFY(ds->locate(keyField, key));
        // Edit works on the current row, hence the locate before it.
        click(w.get(), "ToolButtonEDIT");
        QVERIFY(child(w.get(), "wwDBEdit1")->isEnabled());
        type(w.get(), "wwDBEdit1", QStringLiteral("X") + key);
        click(w.get(), "ToolButtonPOST");
        // The key column keeps its value while the code changes: a row with key 05 now has code
        // X05 and is still found under 05.
        QCOMPARE(ws2Scalar(QStringLiteral("SELECT code FROM %1 WHERE %2 = ?").arg(table, keyField), key).toString(),
                 QStringLiteral("X") + key);

        // delete: No keeps the row, Yes removes it on the server
        QVERIFY(ds->locate(keyField, key));
        // Set before the click, because the question is answered while the click is still being
        // handled.
        boxes.answer(QMessageBox::No);
        click(w.get(), "ToolButtonDELETE");
        QCOMPARE(boxes.last(), QStringLiteral("如果删除, 记录不能恢复,  是否继续?"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), before + 1);
        boxes.answer(QMessageBox::Yes);
        click(w.get(), "ToolButtonDELETE");
        // The count is back at its starting value and the second connection no longer finds the
        // key, so the delete was committed too.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), before);
        QCOMPARE(ws2Scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, keyField), key).toInt(), 0);
    }

    // A row that a bill uses is not deleted: after the question the window shows the server's
    // reason in Chinese, and the row stays on the server and in the list.
    void rowsInUseAreKept_data()
    {
        // Runs once, before the first data row, so the rows below are inserted a single time and
        // shared by the cases. Their order follows their use: stores and shelves before the slots,
        // goods and partners before the bills that name them.
        db->exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('U1', 'U1', '冷库甲'), ('U2', 'U2', '冷库乙')"));
        db->exec(QStringLiteral("INSERT INTO huojia (huojiaid, code) VALUES ('UH', '9行')"));
        // Pairs store U1 with shelf UH. The slot's key is the two keys joined, U1UH, which is what
        // the inbound bill line below puts in storeid.
        db->exec(QStringLiteral("SELECT kv_pair_slots('U1', 'UH')"));
        db->exec(QStringLiteral("INSERT INTO unit (unitid, code, unitname) VALUES ('UU', 'UU', '筐')"));
        db->exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name, jifeisuanfa) VALUES ('UT', 'UT', '冷冻', 1)"));
        // Goods refer to their unit by name, 筐, and not by the key UU, so the unit counts as used
        // through its name.
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, unit, goodstypedjid) VALUES ('UG', 'UG', '冻虾', '筐', 'UT')"));
        db->exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('UC', 'UC', '冷链客户')"));
        db->exec(QStringLiteral("INSERT INTO vendor (vendorid, code, name) VALUES ('UV', 'UV', '水产供应')"));
        db->exec(QStringLiteral("INSERT INTO employ (empid, code, name) VALUES ('UE', 'UE', '赵六')"));
        db->exec(QStringLiteral("INSERT INTO bank (bankid, code, bankname) VALUES ('UB', 'UB', '建设银行')"));
        db->exec(QStringLiteral("INSERT INTO zafeidj (zafeidjid, code, name) VALUES ('UZ', 'UZ', '冷冻费')"));
        db->exec(QStringLiteral("INSERT INTO yunshudw (yunshudwid, code, yunshudwname) VALUES ('UY', 'UY', '顺风运输')"));
        db->exec(QStringLiteral("INSERT INTO storeqgdm (billid, code, billdate, yyyymm, clientid) VALUES ('UQ1', 'QG-U1', '2024-03-01', '202403', 'UC')"));
        db->exec(QStringLiteral("INSERT INTO storeqgdd (billid, itemno, goodsid, storeid, unitqty) VALUES ('UQ1', 'UQ1-1', 'UG', 'U1UH', 1)"));
        db->exec(QStringLiteral("INSERT INTO storeqgds (billid, itemno, zafeidjid, unitqty) VALUES ('UQ1', 'UQ1-F1', 'UZ', 1)"));
        // One purchase bill uses a vendor, an employee, an account and a carrier at once; the
        // carrier's key goes into chachesid.
        db->exec(QStringLiteral("INSERT INTO storecgrkm (billid, code, billdate, yyyymm, vendorid, empid, bankid, chachesid) "
                                "VALUES ('UP1', 'RK-U1', '2024-03-01', '202403', 'UV', 'UE', 'UB', 'UY')"));
        // This line names store U2 itself, without a shelf, so U2 is in use directly, whereas U1
        // is used through its slot.
        db->exec(QStringLiteral("INSERT INTO storecgrkd (billid, itemno, goodsid, storeid, unitqty) VALUES ('UP1', 'UP1-1', 'UG', 'U2', 1)"));

        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        // The reasons are Chinese and need fromUtf8; the window, table and key names are plain
        // Latin text.
        const auto row = [](const char* name, const char* window, const char* table, const char* keyField, const char* key,
                            const char* reason) {
            QTest::newRow(name) << QString::fromLatin1(window) << QString::fromLatin1(table) << QString::fromLatin1(keyField)
                                << QString::fromLatin1(key) << QString::fromUtf8(reason);
        };
        row("clients", "FormClient", "client", "clientid", "UC", "客户【UC 冷链客户】已经被入库单(零仓)QG-U1使用，不能删除");
        row("vendors", "FormVENDOR", "vendor", "vendorid", "UV", "供应商【UV 水产供应】已经被采购入库单RK-U1使用，不能删除");
        row("stores", "FormSTORE", "store", "storeid", "U2", "仓库【U2 冷库乙】已经被采购入库单RK-U1使用，不能删除");
        // The shelf is refused because of its slot: no bill names UH, but QG-U1 uses U1UH. The
        // reason therefore gives the store's name together with the shelf's code.
        row("shelves", "FormHUOJIA", "huojia", "huojiaid", "UH", "货架号【冷库甲 9行】已经被入库单(零仓)QG-U1使用，不能删除");
        // The reason names the goods data and no bill, since a unit is held by the goods and not
        // by a bill line.
        row("units", "FormUNIT", "unit", "unitid", "UU", "计量单位【筐】已经被货品资料使用，不能删除");
        row("tariffs", "FormGoodsTypeDJ", "goodstypedj", "goodstypedjid", "UT", "货品类别与定价【UT 冷冻】已经被货品资料使用，不能删除");
        row("fee items", "FormZaFeiDJ", "zafeidj", "zafeidjid", "UZ", "杂费【UZ 冷冻费】已经被入库单(零仓)QG-U1使用，不能删除");
        row("employees", "FormEMPLOY", "employ", "empid", "UE", "员工【UE 赵六】已经被采购入库单RK-U1使用，不能删除");
        row("accounts", "FormBANK", "bank", "bankid", "UB", "现金银行帐户【UB 建设银行】已经被采购入库单RK-U1使用，不能删除");
        row("carriers", "FormYunShuDW", "yunshudw", "yunshudwid", "UY", "运输单位【UY 顺风运输】已经被采购入库单RK-U1使用，不能删除");
    }
    void rowsInUseAreKept()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        MessageRecorder boxes;
        auto w = open(window);
        Dataset* ds = w->dsSingle();
        // Delete works on the current row, so the row in use has to be found first.
        QVERIFY(ds->locate(keyField, key));
        boxes.answer(QMessageBox::Yes);
        click(w.get(), "ToolButtonDELETE");
        // told as the delete it was, in the server's words alone
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("如果删除, 记录不能恢复,  是否继续?"), reason}));
        // The refused delete must leave no trace: the row is on the server, can be found in the
        // list, and the dataset is back in Browse, ready for the next action.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, keyField), {key}).toInt(), 1);
        QVERIFY(ds->locate(keyField, key));
        QCOMPARE(ds->state(), Dataset::Browse);
    }

    // A shelf slot a bill uses stays when the assignment window deletes it.
    void aSlotInUseIsKeptByTheAssignmentWindow()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormSTOREHUOJIA>(QStringLiteral("FormSTOREHUOJIA"));
        w->show();
        // Uses store U1, shelf UH and bill QG-U1 from rowsInUseAreKept_data. The store is chosen
        // first, as the slots in the second list belong to it.
        QVERIFY(w->MasterQuery->locate(QStringLiteral("STOREID"), QStringLiteral("U1")));
        QVERIFY(w->DetailQuery->locate(QStringLiteral("STOREIDHUOJIAID"), QStringLiteral("U1UH")));
        // No answer is prepared, because this window deletes a slot without asking; the server's
        // reason is the only text expected.
        QTest::mouseClick(w->ButtonDELETE, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("货架号【冷库甲 9行】已经被入库单(零仓)QG-U1使用，不能删除")}));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storehuojia WHERE storeidhuojiaid = 'U1UH'")).toInt(), 1);
        QVERIFY(w->DetailQuery->locate(QStringLiteral("STOREIDHUOJIAID"), QStringLiteral("U1UH")));
    }

    void templateStateRules()
    {
        MessageRecorder boxes;
        // Empties the table so that delete and edit find no current row.
        db->exec(QStringLiteral("DELETE FROM emptype"));
        auto w = open(QStringLiteral("FormEMPTYPE"));
        Dataset* ds = w->dsSingle();
        // an empty table: delete and edit ask nothing and do nothing
        click(w.get(), "ToolButtonDELETE");
        click(w.get(), "ToolButtonEDIT");
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(ds->state(), Dataset::Browse);

        // Added behind the window's back, so the list shows it only after the refresh button.
        db->exec(QStringLiteral("INSERT INTO emptype (emptypeid, code, name) VALUES ('90', '90', '临时工')"));
        click(w.get(), "ToolButtonRefresh");
        QCOMPARE(ds->recordCount(), 1);
        // a click on the list posts the row unchanged
        QTest::mouseClick(w->cxDBTreeList->viewport(), Qt::LeftButton, {},
                          w->cxDBTreeList->visualRect(w->cxDBTreeList->model()->index(0, 0)).center());
        // The dataset must not stay in Edit after a mere click, and the name on the server is
        // unchanged.
        QCOMPARE(ds->state(), Dataset::Browse);
        QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM emptype WHERE emptypeid = '90'")).toString(),
                 QStringLiteral("临时工"));
        QCOMPARE(w->ShapeState->palette().color(QPalette::Window), QColor(Qt::blue));

        // closing with a row being edited asks; Cancel keeps the window and the edit
        click(w.get(), "ToolButtonEDIT");
        type(w.get(), "wwDBEdit8", QStringLiteral("小时工"));
        boxes.answer(QMessageBox::Cancel);
        // close() returns false when the window stays. With Cancel the dataset is still in Edit
        // and the typed text is kept; with Yes the same text is saved and the window closes.
        QVERIFY(!w->close());
        QCOMPARE(ds->state(), Dataset::Edit);
        boxes.answer(QMessageBox::Yes);
        QVERIFY(w->close());
        QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM emptype WHERE emptypeid = '90'")).toString(),
                 QStringLiteral("小时工"));
    }

    void aWindowWhoseTableCannotBeOpened()
    {
        MessageRecorder boxes;
        QTemporaryDir dir;
        const QString cwd = QDir::currentPath();
        // The working folder is a temporary one while the window opens and the log is read, and is
        // put back before the folder is deleted.
        QDir::setCurrent(dir.path());
        // Renaming the table makes opening fail. It gets its name back straight after the window
        // is built, before the checks, because a failing check leaves the function and later tests
        // need the table.
        db->exec(QStringLiteral("ALTER TABLE unit RENAME TO unit_away"));
        auto w = open(QStringLiteral("FormUNIT"));
        db->exec(QStringLiteral("ALTER TABLE unit_away RENAME TO unit"));
        // The user sees only the general text; what went wrong with which table goes to the error
        // log.
        QCOMPARE(boxes.texts(), QStringList{GetMessageText(2)});
        QFile log(ErrorLogFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is written in GB18030, so its bytes have to be decoded before Chinese text can
        // be searched for.
        QVERIFY(QString(QStringDecoder("GB18030").decode(log.readAll())).contains(QStringLiteral("打开计量单位出错!")));
        QDir::setCurrent(cwd);
        // The window exists without an open table. Its actions, triggered directly, must answer
        // with a message and not touch the dataset.
        w->ActionNew->trigger();
        QCOMPARE(boxes.last(), QStringLiteral("单据数据资料表还没打开,不能新增单据记录！"));
        w->ActionDelete->trigger();
        QCOMPARE(boxes.last(), QStringLiteral("单据数据资料表还没打开,不能删除单据记录！"));
    }

    void storeAndShelfSavesPairTheSlots()
    {
        MessageRecorder boxes;
        // Makes sure there is at least one shelf, so the comparison of slots with shelves below is
        // not 0 against 0.
        db->exec(QStringLiteral("INSERT INTO huojia (huojiaid, code) VALUES ('H0000001', '1行-1列') ON CONFLICT DO NOTHING"));
        auto store = open(QStringLiteral("FormSTORE"));
        click(store.get(), "ToolButtonNEW");
        // Read before saving, since the key is already set when the row is new; the slot queries
        // below need it.
        const QString storeId = store->dsSingle()->value(QStringLiteral("STOREID")).toString();
        type(store.get(), "wwDBEdit8", QStringLiteral("冷库一"));
        click(store.get(), "ToolButtonPOST");
        const QString pairs = QStringLiteral("SELECT count(*) FROM storehuojia WHERE storeid = ?");
        // A new store gets one slot for each shelf: with three shelves, three rows in storehuojia.
        QCOMPARE(db->scalar(pairs, {storeId}).toInt(), db->scalar(QStringLiteral("SELECT count(*) FROM huojia")).toInt());
        // a remark changed: the pairing runs again
        db->exec(QStringLiteral("DELETE FROM storehuojia WHERE storeid = ?"), {storeId});
        // The store's slots were deleted on the server, so any found after this save were made by
        // it, although only the remark changed.
        click(store.get(), "ToolButtonEDIT");
        type(store.get(), "wwDBEdit2", QStringLiteral("只改备注"));
        click(store.get(), "ToolButtonPOST");
        QVERIFY(db->scalar(pairs, {storeId}).toInt() > 0);

        auto shelf = open(QStringLiteral("FormHUOJIA"));
        click(shelf.get(), "ToolButtonNEW");
        const QString shelfId = shelf->dsSingle()->value(QStringLiteral("HUOJIAID")).toString();
        // The code starts out as the key and is then typed over; the pairing goes by the key, so
        // the new code does not matter to it.
        QCOMPARE(shelf->dsSingle()->value(QStringLiteral("CODE")).toString(), shelfId);
        type(shelf.get(), "wwDBEdit1", QStringLiteral("2行-3列-1层"));
        click(shelf.get(), "ToolButtonPOST");
        // Pairing also works from the shelf's side: saving the shelf gives it exactly one slot in
        // the store made above.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storehuojia WHERE huojiaid = ? AND storeid = ?"),
                            {shelfId, storeId})
                     .toInt(),
                 1);
        QVERIFY(boxes.texts().isEmpty());
        // The windows are never shown here, so isVisible() would be false for every button;
        // isVisibleTo tells a hidden one from one that would appear with its window.
        QVERIFY(!store->ToolButtonSearch->isVisibleTo(store.get()));

        // "打印格式" opens the list's print template in the designer
        QString source;
        // Must be set up before the click: the designer is modal and keeps the click from
        // returning until it is closed. The handler reads the template and rejects the dialog.
        whenModal<TemplateDesigner>([&source](TemplateDesigner& d) {
            source = d.source();
            d.reject();
        });
        click(shelf.get(), "ToolButtonPrintStyle");
        QVERIFY(source.contains(QStringLiteral("{{#单据从表}}")));
        QVERIFY(boxes.texts().isEmpty());
    }

    void carrierAndBankFieldsFollowTheState()
    {
        MessageRecorder boxes;
        auto carrier = open(QStringLiteral("FormYunShuDW"));
        // The field belongs to this window and not to the common template, and has to be locked
        // and unlocked with the state: off when browsing, on for a new row, off again after
        // Cancel.
        QVERIFY(!child(carrier.get(), "EditCarNO")->isEnabled());
        click(carrier.get(), "ToolButtonNEW");
        QVERIFY(child(carrier.get(), "EditCarNO")->isEnabled());
        click(carrier.get(), "ToolButtonCANCEL");
        QVERIFY(!child(carrier.get(), "EditCarNO")->isEnabled());
        for (const char* b : {"ToolButtonPRINT", "ToolButtonPrintStyle", "ToolButtonSearch"})
            QVERIFY(!child(carrier.get(), b)->isVisibleTo(carrier.get()));

        // The account's name is what the pay type's list shows further down, so this row serves
        // both halves of the test.
        db->exec(QStringLiteral("INSERT INTO bank (bankid, code, bankname) VALUES ('B1', 'B1', '现金') ON CONFLICT DO NOTHING"));
        auto bank = open(QStringLiteral("FormBANK"));
        QVERIFY(bank->dsSingle()->locate(QStringLiteral("BANKID"), QStringLiteral("B1")));
        click(bank.get(), "ToolButtonEDIT");
        QVERIFY(child(bank.get(), "EditBEGINAMOUNT")->isEnabled());
        type(bank.get(), "EditBEGINAMOUNT", QStringLiteral("1234.5"));
        click(bank.get(), "ToolButtonPOST");
        // Compared as text, so the two decimals the server keeps are visible: 1234.5 comes back as
        // 1234.50.
        QCOMPARE(db->scalar(QStringLiteral("SELECT beginamount::text FROM bank WHERE bankid = 'B1'")).toString(),
                 QStringLiteral("1234.50"));
        // with the stock account set enabled the opening balance stays read-only
        db->exec(QStringLiteral("UPDATE accinfo SET status = 1"));
        // The status was changed while the window was open, so it has to be looked up when editing
        // starts and not just when the window opens.
        click(bank.get(), "ToolButtonEDIT");
        QVERIFY(!child(bank.get(), "EditBEGINAMOUNT")->isEnabled());
        click(bank.get(), "ToolButtonCANCEL");
        // Put back because the later tests share this database.
        db->exec(QStringLiteral("UPDATE accinfo SET status = 0"));

        // a pay type's default account comes from the window's own account list
        auto pay = open(QStringLiteral("FormPAYTYPE"));
        click(pay.get(), "ToolButtonNEW");
        auto* combo = child<QComboBox>(pay.get(), "ComboBANK");
        // The list shows account names while the row stores the key: choosing 现金 must save B1.
        const int i = combo->findText(QStringLiteral("现金"));
        QVERIFY(i >= 0);
        combo->setCurrentIndex(i);
        // Setting the index from code does not emit activated(), which Qt keeps for a choice made
        // by the user, so the test emits it.
        emit combo->activated(i);
        type(pay.get(), "wwDBEdit8", QStringLiteral("现金支付"));
        click(pay.get(), "ToolButtonPOST");
        QCOMPARE(db->scalar(QStringLiteral("SELECT bankid FROM paytype WHERE paytypename = '现金支付'")).toString(),
                 QStringLiteral("B1"));
        QVERIFY(boxes.texts().isEmpty());
    }

    void listExportWritesTheTypedFormat()
    {
        MessageRecorder boxes;
        QTemporaryDir dir;
        // The semicolon in the name is deliberate: it separates fields in a SYLK sheet and must be
        // doubled there, while the HTML table keeps it as it is.
        db->exec(QStringLiteral("INSERT INTO store (storeid, code, storename, remark) VALUES "
                                "('S9', 'S9', '冷库;二号', '12.5') ON CONFLICT DO NOTHING"));
        auto w = open(QStringLiteral("FormSTORE"));
        QString proposed;
        QString path = dir.filePath(QStringLiteral("stores.html"));
        // Takes the place of the file dialog. The path is captured by reference, so assigning a
        // new one changes the answer for the next export.
        const auto previous = GridExportDialog::setPrompt([&](QWidget*, const QString& name, const QString&) {
            proposed = name;
            return path;
        });
        // an .html name gets an HTML table
        click(w.get(), "ToolButtonDataTo");
        const QDate today = QDate::currentDate();
        // Month and day carry no leading zeros: 9 July 2024 gives 仓库资料202479.xls. The proposed
        // name ends in .xls even when the user then types another ending.
        QCOMPARE(proposed, QStringLiteral("仓库资料%1%2%3.xls").arg(today.year()).arg(today.month()).arg(today.day()));
        QFile h(path);
        QVERIFY(h.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(h.readAll()).contains(QStringLiteral("<td>冷库;二号</td>")));
        // an .xls name the SYLK sheet
        path = dir.filePath(QStringLiteral("stores.xls"));
        click(w.get(), "ToolButtonDataTo");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString sylk = QString::fromUtf8(f.readAll());
        f.close();
        // The extension typed by the user decides the format: the same button now writes a SYLK
        // sheet, which opens with an ID record.
        QVERIFY(sylk.startsWith(QLatin1String("ID;P")));
        QVERIFY(sylk.contains(QStringLiteral("K\"仓库名称\"")));
        QVERIFY(sylk.contains(QStringLiteral("K\"冷库;;二号\"")));

        // an existing file is replaced only after the question
        boxes.answer(QMessageBox::No);
        // The exported sheet is replaced by a file with known content, so an overwrite would show.
        QFile::remove(path);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        click(w.get(), "ToolButtonDataTo");
        QVERIFY(boxes.last().contains(QStringLiteral("已经存在")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        // After No the file still holds exactly its old content, so it was not even emptied.
        QCOMPARE(old.readAll(), QByteArray("old"));
        // The replacement refers to local variables of this test, so the earlier prompt has to be
        // back before they go out of scope.
        GridExportDialog::setPrompt(previous);
    }

    void closingReopensTheSharedLookups()
    {
        auto w = open(QStringLiteral("FormUNIT"));
        db->exec(QStringLiteral("INSERT INTO unit (unitid, code, unitname) VALUES ('U9', 'U9', '箱')"));
        // The row was written past the window and the open lookup does not know it yet. Nothing is
        // saved in the window, so finding the row afterwards is due to the closing alone.
        QVERIFY(!dm->Lookups->AQryUNIT->locate(QStringLiteral("UNITID"), QStringLiteral("U9")));
        QVERIFY(w->close());
        QVERIFY(dm->Lookups->AQryUNIT->locate(QStringLiteral("UNITID"), QStringLiteral("U9")));
    }
};

// The tests run in the order they are declared, and later ones build on rows of earlier ones, such
// as the slot U1UH.
QTEST_MAIN(TestCodeTables)
#include "tst_codetables.moc"
