// The shelf-slot lists and the stock alarm as the storage pickers and the main menu open them:
// what each lists for its filters, what a chosen row writes into the bill line, an empty list
// cancelling the line, "填加到单据", the footers and the export, and the alarm's purchase order.
#include "data/DatasetModel.h"
#include "foundation/GridExportDialog.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/PriceRoutines.h"
#include "foundation/StoragePickers.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/ShelfDialogs.h"
#include "masterdata/TDLGFormSTORELEDGER_BJ.h"
#include "server/ServerFixture.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <memory>

using namespace kvtest;

namespace {
// The steps on the modal dialog of that type; a dialog the steps left open is cancelled, so that
// a failing step cannot hang the test.
template<class D>
void whenShown(std::function<void(D*)> steps)
{
    // The steps are copied into the inner lambda because they run later, once the dialog is up,
    // when this function has returned. So whenShown must come before the blocking call that opens
    // the dialog.
    whenModal<D>([steps](D& d) {
        // A failing QVERIFY or QCOMPARE returns only from the steps' own function, so control
        // still comes back here and the dialog is ended.
        steps(&d);
        // Steps that pressed OK have already hidden the dialog. Without this check reject() would
        // overwrite the accepted result and the picker would seem cancelled.
        if (d.isVisible())
            d.reject();
    });
}

// Numbers go through Decimal so that they compare without the column's trailing zeros: "10" rather
// than "10.000". The still blank line at the end of shelfStock comes out as "0".
QStringList column(Dataset* list, const char* field)
{
    QStringList values;
    for (int r = 0; r < list->recordCount(); ++r)
        values << Decimal::fromVariant(list->valueAt(r, QString::fromLatin1(field))).toString();
    return values;
}

// The values keep the list's order and its duplicates, so a comparison checks sorting and row
// count too. A field without a value gives an empty string.
QStringList texts(Dataset* list, const char* field)
{
    QStringList values;
    for (int r = 0; r < list->recordCount(); ++r)
        values << list->valueAt(r, QString::fromLatin1(field)).toString();
    return values;
}

// The first matching row wins, so pass a value that is unique in the list as filtered: G1 lies in
// two slots, 01H3 holds one batch. When nothing matches, only this helper returns and the caller's
// next step still runs.
void chooseRow(TPickDialog* d, const char* field, const QString& value)
{
    const int row = texts(d->list(), field).indexOf(value);
    QVERIFY2(row >= 0, qPrintable(value));
    d->list()->moveTo(row);
}

void click(QWidget* d, const char* name)
{
    auto* b = d->findChild<QPushButton*>(QString::fromLatin1(name));
    // findChild also finds hidden buttons, and click() would fire them. The visibility check makes
    // sure that a user could press this one now, and it fails once the dialog has ended.
    QVERIFY2(b && b->isVisible(), name);
    b->click();
}

// This replaces the edit's text only. The callers click ButtonFilter afterwards to apply it.
void setPart(QWidget* d, const char* edit, const QString& text)
{
    d->findChild<QLineEdit*>(QString::fromLatin1(edit))->setText(text);
}
} // namespace

// The slots run in the order they are declared and share one database. The stock taken in by
// initTestCase is 10 + 6 + 4 + 9 = 29 pieces, and later footers rely on it, so a new slot must not
// change posted stock. stockAlarm comes last because it adds goods and creates an order.
class TestShelfDialogs : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Declared after db, so that it is destroyed first even when cleanupTestCase does not run.
    std::unique_ptr<TDmData> dm;

    std::unique_ptr<Dataset> lines()
    {
        auto ds = std::make_unique<Dataset>();
        // The condition gives the bill line's columns without a row, so each test starts from an
        // empty bill and counts only its own lines.
        ds->setSql(QStringLiteral("SELECT * FROM storeqtckd WHERE false"));
        ds->open();
        return ds;
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        seedColdStore(*db);
        // A bill without a client argument belongs to C1. Each entry is slot, goods and pieces.
        coldIn(*db, QStringLiteral("IN1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}}, QStringLiteral("2024-03-01"));
        coldIn(*db, QStringLiteral("IN2"),
               {{QStringLiteral("01H1"), QStringLiteral("G2"), 6}, {QStringLiteral("01H3"), QStringLiteral("G1"), 4}},
               QStringLiteral("2024-03-05"));
        // C2's 9 pieces are there to be left out: a list meant for C1 must total 20, not 29.
        coldIn(*db, QStringLiteral("IN3"), {{QStringLiteral("01H2"), QStringLiteral("G2"), 9}}, QStringLiteral("2024-03-02"),
               QStringLiteral("C2"));
        // A failure here stops the whole class, since Qt Test runs no test function after a failed
        // initTestCase.
        for (const char* bill : {"IN1", "IN2", "IN3"})
            QCOMPARE(post(QStringLiteral("storeqgdm"), QString::fromLatin1(bill)).code, 2);
        SysInfo.StockPeriod = period(*db);
        SysInfo.SysDate = QDate(2024, 3, 20);
        // stockAlarm looks for this name as the maker of the purchase order, so it must match the
        // name put into the users table below.
        SysInfo.UserName = QStringLiteral("测试员");
        // the server records the name of the operator its session belongs to
        db->exec(QStringLiteral("UPDATE users SET user_name = '测试员' WHERE userid = '0001'"));
        dm = std::make_unique<TDmData>();
        // The lookups are filled after the seeding so that they hold the seeded rows. stockAlarm
        // refreshes them again after adding goods.
        dm->Lookups->RefreshLookups();
        RegisterMasterDataWindows();
    }
    void cleanupTestCase()
    {
        // The data module goes before the database it works on.
        dm.reset();
        db.reset();
    }

    void slotFilterText_data()
    {
        QTest::addColumn<QStringList>("parts");   // 行 列 层 区 号
        QTest::addColumn<QString>("filter");
        // A part of spaces counts as blank. With no part given the result is the fixed text GGGG,
        // not an empty string.
        QTest::newRow("all blank") << QStringList{"", " ", "", "", ""} << "GGGG";
        QTest::newRow("row and layer") << QStringList{"3", "", "2", "", ""} << "3行-2层";
        // The area follows directly, while column, layer and number each bring a dash in front of
        // them.
        QTest::newRow("area without a dash") << QStringList{"1", "", "", "A", ""} << "1行A区";
        QTest::newRow("every part, trimmed") << QStringList{" 1", "2 ", "3", "B", "4"} << "1行-2列-3层B区-4号";
        // The dash belongs to the part itself and is not a separator between two parts, so it
        // stays when nothing precedes it.
        QTest::newRow("column alone keeps its dash") << QStringList{"", "2", "", "", ""} << "-2列";
    }
    void slotFilterText()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, filter);
        QCOMPARE(TShelfListDialog::SlotFilterText(parts[0], parts[1], parts[2], parts[3], parts[4]), filter);
    }

    // The slots of the chosen store with their goods, the client's occupied slots below, the
    // filter by shelf-code parts, and the chosen slot into the line's STOREID.
    void clientShelf()
    {
        auto ds = lines();
        whenShown<TDLGFormLEDGERHUOJIA2013>([](TDLGFormLEDGERHUOJIA2013* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("选择仓库与货架号"));
            QCOMPARE(d->storeBox()->itemText(0), QStringLiteral("01    冷冻库"));
            // One row per slot and goods: 01H1 appears twice because it holds both. C2's 01H2 is
            // here too, so this upper list is not limited to the client.
            QCOMPARE(texts(d->list(), "STOREIDHUOJIAID"), (QStringList{"01H1", "01H1", "01H2", "01H3"}));
            QCOMPARE(texts(d->list(), "GOODSNAME"), (QStringList{"冻虾", "冻肉", "冻肉", "冻虾"}));
            // C1's slots, not C2's
            QCOMPARE(texts(d->occupied(), "STORENAME"),
                     (QStringList{"冷冻库   1行-1列", "冷冻库   1行-1列", "冷冻库   2行-1列"}));
            // These match the names above row by row: 10 and 6 pieces in 01H1, 4 in 01H3. The slot
            // in row 2, column 1 is therefore 01H3, which the row filter below must leave.
            QCOMPARE(column(d->occupied(), "EQTY"), (QStringList{"10", "6", "4"}));
            setPart(d, "EditRow", QStringLiteral("2"));
            click(d, "ButtonFilter");
            QCOMPARE(texts(d->list(), "STOREIDHUOJIAID"), (QStringList{"01H3"}));
            // setCurrentIndex emits currentIndexChanged but not activated, so the rerun has to
            // hang on the former. EditRow still holds 2 at this point.
            d->storeBox()->setCurrentIndex(1);   // the other store reruns the list
            QCOMPARE(texts(d->list(), "STOREIDHUOJIAID"), (QStringList{"02H3"}));
            // A double click confirms without ButtonOK. It goes to the viewport, which receives an
            // item view's mouse events and whose coordinates visualRect uses.
            QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {},
                               d->grid()->visualRect(d->grid()->model()->index(0, 0)).center());
        });
        QVERIFY(SelectClientShelf(*ds, QStringLiteral("C1")));
        // The bill was empty, so the pick itself added the line.
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->value(QStringLiteral("STOREID")).toString(), QStringLiteral("02H3"));
        ds->post();

        // a slot the client occupies is chosen from the list below; into INSTOREID for a transfer
        ds->edit();
        whenShown<TDLGFormLEDGERHUOJIA2013>([](TDLGFormLEDGERHUOJIA2013* d) {
            // The signal is emitted by hand and moves no record, so the row is made current first.
            // Row 2 is the third one, C1's 4 pieces in 01H3.
            d->occupied()->moveTo(2);
            emit d->occupiedGrid()->doubleClicked(d->occupiedGrid()->model()->index(2, 0));
        });
        QVERIFY(SelectClientInShelf(*ds, QStringLiteral("C1")));
        QCOMPARE(ds->value(QStringLiteral("INSTOREID")).toString(), QStringLiteral("01H3"));
        ds->post();

        // confirmed on an empty list the line's edit is dropped; a cancelled list changes nothing
        whenShown<TDLGFormLEDGERHUOJIA2013>([](TDLGFormLEDGERHUOJIA2013* d) {
            setPart(d, "EditRow", QStringLiteral("9"));
            click(d, "ButtonFilter");
            QVERIFY(d->list()->isEmpty());
            click(d, "ButtonOK");
        });
        QVERIFY(!SelectClientShelf(*ds, QStringLiteral("C1")));
        QCOMPARE(ds->state(), Dataset::Browse);
        // The slot from the first pick is still there, so the failed pick wrote nothing.
        QCOMPARE(ds->value(QStringLiteral("STOREID")).toString(), QStringLiteral("02H3"));
        whenShown<TDLGFormLEDGERHUOJIA2013>([](TDLGFormLEDGERHUOJIA2013* d) { click(d, "ButtonCancel"); });
        QVERIFY(!SelectClientShelf(*ds, QStringLiteral("C1")));
        QCOMPARE(ds->state(), Dataset::Browse);
    }

    // The head's client's batches per slot; the chosen batch gives the line its slot, batch,
    // goods, storage date, pieces left and weight per piece.
    void shelfStock()
    {
        Dataset master;
        master.setSql(QStringLiteral("SELECT * FROM storeqtckm WHERE false"));
        master.open();
        master.append();
        // The head is never posted: the picker takes the client from its current, unsaved record.
        master.setValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
        auto ds = lines();
        ds->append();
        whenShown<TDLGFormSTORELEDGERHUOJIA>([](TDLGFormSTORELEDGERHUOJIA* d) {
            QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("EditClientName"))->text(), QStringLiteral("海鲜公司"));
            QCOMPARE(texts(d->list(), "GOODSNAME"), (QStringList{"冻虾", "冻肉", "冻虾"}));
            // pieces and weights with the account set's places (two and three), the total too
            QCOMPARE(d->grid()->footer(QStringLiteral("EQTY")), QStringLiteral("20.00"));
            // The three batches add up to 10 + 6 + 4 = 20. The loop then checks the text as
            // displayed, not the stored value.
            const DatasetModel* m = d->grid()->datasetModel();
            for (const auto& [field, places] : {std::pair{"EQTY", 2}, std::pair{"danzhong", 3}})
                for (int r = 0; r < m->rowCount(); ++r) {
                    const QString shown = m->data(m->index(r, m->columnOf(QString::fromLatin1(field)))).toString();
                    // Thousands commas are allowed but the number of decimals must be exact: with
                    // two places "10.00" passes and "10.0" fails.
                    QVERIFY2(QRegularExpression(QStringLiteral("^[\\d,]+\\.\\d{%1}$").arg(places)).match(shown).hasMatch(),
                             qPrintable(QString::fromLatin1(field) + QLatin1Char(' ') + shown));
                }
            // by goods name
            d->findChild<QCheckBox*>(QStringLiteral("CheckBoxGoodsName"))->setChecked(true);
            // Part of a name is enough: 肉 finds 冻肉 and leaves the one batch of 6 pieces.
            d->findChild<QLineEdit*>(QStringLiteral("EditGoodsName"))->setText(QStringLiteral("肉"));
            click(d, "ButtonFilter");
            QCOMPARE(texts(d->list(), "STOREIDHUOJIAID"), (QStringList{"01H1"}));
            QCOMPARE(d->grid()->footer(QStringLiteral("EQTY")), QStringLiteral("6.00"));
            chooseRow(d, "GOODSID", QStringLiteral("G2"));
            click(d, "ButtonOK");
        });
        QVERIFY(SelectShelfStock(*ds, master));
        // The values come from the first line of IN2: its slot, batch, goods and intake date, with
        // all 6 pieces left.
        QCOMPARE((QStringList{ds->value(QStringLiteral("STOREID")).toString(), ds->value(QStringLiteral("BATCHREFID")).toString(),
                              ds->value(QStringLiteral("GOODSID")).toString(),
                              ds->value(QStringLiteral("GoodsDate")).toDateTime().date().toString(Qt::ISODate),
                              Decimal::fromVariant(ds->value(QStringLiteral("UNITQTY"))).toString(),
                              Decimal::fromVariant(ds->value(QStringLiteral("DanZhong"))).toString()}),
                 (QStringList{"01H1", batchOf(*db, QStringLiteral("IN2-L1")), "G2", "2024-03-05", "6", "25"}));
        ds->post();

        // "填加到单据" fills a new line and leaves a further new one for the next pick
        whenShown<TDLGFormSTORELEDGERHUOJIA>([&ds](TDLGFormSTORELEDGERHUOJIA* d) {
            chooseRow(d, "STOREIDHUOJIAID", QStringLiteral("01H3"));
            click(d, "ButtonAddToBill");
            // The posted line, the one just filled from 01H3 and the blank one make three. They
            // are checked while the dialog is still open, which is why the lambda captures the
            // bill.
            QCOMPARE(ds->recordCount(), 3);
            QCOMPARE(ds->state(), Dataset::Insert);
            click(d, "ButtonCancel");
        });
        // Closing with cancel returns false although a line was added, so false does not mean that
        // the bill is unchanged.
        QVERIFY(!SelectShelfStock(*ds, master));
        QCOMPARE(texts(ds.get(), "STOREID"), (QStringList{"01H1", "01H3", ""}));
        QCOMPARE(column(ds.get(), "UNITQTY"), (QStringList{"6", "4", "0"}));
    }

    void freeSlotsAndExport()
    {
        MessageRecorder boxes;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("slots.xls"));
        QFile::copy(QStringLiteral(KV_SOURCE_DIR "/CMakeLists.txt"), target);   // an existing file is replaced
        // The answer is laid down beforehand because the replace question comes up inside the
        // export click.
        boxes.answer(QMessageBox::Yes);
        QString proposed;
        // The prompt is shared by all exports, and this one refers to local variables, so the
        // previous one is put back as soon as the dialog has ended.
        const auto previous = GridExportDialog::setPrompt([&](QWidget*, const QString& name, const QString&) {
            proposed = name;
            return target;
        });
        whenShown<TDLGFormLEDGERHUOJIA2000>([&](TDLGFormLEDGERHUOJIA2000* d) {
            QCOMPARE(d->grid()->footer(QStringLiteral("HUOJIACODE")), QStringLiteral("4.00"));
            // Both clients' stock counts here: 10 + 6 + 4 + 9.
            QCOMPARE(d->grid()->footer(QStringLiteral("EQTY")), QStringLiteral("29.00"));
            QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("ButtonCancel")));
            click(d, "ButtonExport");
            click(d, "ButtonOK");
        });
        ShowFreeShelves();
        GridExportDialog::setPrompt(previous);
        // The name uses the real date, not SysInfo.SysDate, and its parts are not padded: 5 March
        // 2024 would give 202435.
        const QDate today = QDate::currentDate();
        QCOMPARE(proposed, QStringLiteral("当前空闲货架号%1%2%3.xls").arg(today.year()).arg(today.month()).arg(today.day()));
        QVERIFY(boxes.last().endsWith(QStringLiteral("确认要替换吗？")));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString sylk = QString::fromUtf8(f.readAll());
        QVERIFY(sylk.startsWith(QStringLiteral("ID;")));
        QVERIFY(sylk.contains(QStringLiteral("1行-2列")));
    }

    void stockAlarm()
    {
        MessageRecorder boxes;
        // nothing to report: the alarm ends before it is seen, without a word
        {
            TDLGFormSTORELEDGER_BJ d({.services = dm->services()});
            // No steps are prepared, since the dialog has to end by itself. If it stayed open,
            // exec() would block here.
            QCOMPARE(d.exec(), int(QDialog::Accepted));
            QVERIFY(!d.isVisible());
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        }
        // The count of three messages further down starts from here.
        boxes.clear();
        // G9 has no stock and a minimum of 30, so it is reported and 50 pieces, its maximum, are
        // ordered. G8 has no stock either, but with both limits at 0 it is not listed.
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, danzhong, downqty, topqty) VALUES "
                                "('G9', 'G9', '冻鸡翅', 2, 30, 50), ('G8', 'G8', '冻鸭', 2, 0, 0)"));
        dm->Lookups->RefreshLookups();
        whenShown<TDLGFormSTORELEDGER_BJ>([&boxes](TDLGFormSTORELEDGER_BJ* d) {
            QCOMPARE(texts(d->list(), "GOODSNAME"), (QStringList{"冻鸡翅"}));
            // the order is asked for: No creates nothing
            boxes.answer(QMessageBox::No);
            click(d, "ButtonCreateOrder");
            boxes.answer(QMessageBox::Yes);
            click(d, "ButtonCreateOrder");
            // none above its maximum: the dialog ends
            click(d, "ButtonHigh");
            QVERIFY(!d->isVisible());
        });
        ShowStockAlarm();
        // Two questions, one for each click on the order button, and the message that the order
        // was created.
        QCOMPARE(boxes.texts().size(), 3);
        QVERIFY2(boxes.last().startsWith(QStringLiteral("已生成采购订单")), qPrintable(boxes.last()));
        QCOMPARE(db->scalar(QStringLiteral("SELECT d.unitqty::text || ' ' || m.makeman FROM storecgddd d "
                                           "JOIN storecgddm m ON m.billid = d.billid WHERE d.goodsid = 'G9'")).toString(),
                 QStringLiteral("50.000 测试员"));
        // Exactly one order proves that the click answered with No left nothing behind.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storecgddm")).toInt(), 1);
    }
};

// The class is defined in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestShelfDialogs)
#include "tst_shelfdialogs.moc"
