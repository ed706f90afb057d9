// The client, vendor and employee windows against the test account set, and the filter
// dialogs of the master lists: records are added, checked, saved, found and deleted through
// the toolbars; the filter dialogs' conditions select the records on the server with what the
// user typed matched literally.
#include "foundation/GridExportDialog.h"
#include "data/Dataset.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "masterdata/EmployeeWindows.h"
#include "masterdata/FilterDialogs.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/PartyWindows.h"
#include "data/DatasetRows.h"
#include "platform/ReportPrinter.h"
#include "platform/TemplateDesigner.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Clicks the list item as a user would, so the dialog leaves the page shown before and records its
// entry. The label must match exactly one item. A failed check here returns from this helper but
// not from the test that called it, though the test is still marked as failed.
void choose(QbeDialog& d, const QString& item)
{
    const auto items = d.ListBox1->findItems(item, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(item));
    QTest::mouseClick(d.ListBox1->viewport(), Qt::LeftButton, {}, d.ListBox1->visualItemRect(items.first()).center());
}

// Types into the shown page's edit (or its drop-down's text).
void enter(QbeDialog& d, const QString& text)
{
    // Looks for the editors within the current page, because pages reuse the same object names.
    // isVisibleTo asks whether the combo itself is hidden, so a page with a hidden combo falls
    // through to its edit.
    QWidget* page = d.PageControl1->currentWidget();
    if (auto* combo = page->findChild<QComboBox*>(QStringLiteral("Combo")); combo && combo->isVisibleTo(page)) {
        combo->setEditText(text);
        return;
    }
    auto* e = page->findChild<QLineEdit*>(QStringLiteral("Edit"));
    QVERIFY2(e, qPrintable(page->objectName()));
    e->clear();
    if (text.isEmpty()) {
        // typed and rubbed out: the page was visited with an empty entry
        QTest::keyClick(e, Qt::Key_X);
        // Clearing an edit that is already empty changes nothing and sends no signal. The key pair
        // makes two real edits and still ends with an empty text.
        QTest::keyClick(e, Qt::Key_Backspace);
        return;
    }
    // One character from 0x80 up is enough to leave the key clicks: "01" is typed key by key, "华"
    // is set as a whole.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(e, text);
    else
        e->setText(text);   // key clicks carry ASCII text only
}

// Flattens each row to label, text and column joined by bars, for example "客户编码|like '%01%'|CODE",
// so that a whole list is compared at once and in order.
QStringList rowTexts(const QbeConditionList& list)
{
    QStringList out;
    for (const auto& r : list.rows())
        out << r.label + QLatin1Char('|') + r.text + QLatin1Char('|') + r.column;
    return out;
}

// Conditions entered as (list item, entry) pairs, then "查找".
using Entries = QList<QPair<QString, QString>>;
// Call it before the click that opens the dialog: it just leaves a handler for the next modal D.
// The entries are captured by value because the handler runs after this function has returned. The
// last entry needs no further choose, since the find button records the page that is shown.
template<class D>
void findWith(const Entries& entries)
{
    whenModal<D>([entries](D& d) {
        for (const auto& [item, text] : entries) {
            choose(d, item);
            enter(d, text);
        }
        QTest::mouseClick(d.ButtonFind, Qt::LeftButton);
    });
}

// Sorted, so that comparisons do not depend on the order in which the server returns the rows.
QStringList codes(Dataset* ds)
{
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, QStringLiteral("CODE")).toString();
    out.sort();
    return out;
}
} // namespace

// Drives the party and employee windows and their filter dialogs on one database that all tests
// share. The searches expect exactly the three parties inserted at the start, so a test that adds
// a client or vendor has to delete it or leave it unsaved. The employee test saves a record and
// leaves it there, which is harmless because it runs last and counts on the server.
class TestParties : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        db->exec(QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('0001', '华东', '0000'), "
                                "('0002', '华南', '0000')"));
        db->exec(QStringLiteral("INSERT INTO bumen (bumenid, code, bumenname) VALUES ('01', '01', '销售部')"));
        db->exec(QStringLiteral("INSERT INTO employ (empid, code, name) VALUES ('E1', 'E1', '王五')"));
        db->exec(QStringLiteral("INSERT INTO emptype (emptypeid, code, name) VALUES ('01', 'T1', '司机')"));
        // Both tables get the same parties, %1 giving the table name as well as the key column
        // (client, clientid). The percent sign in '50%' is followed by a quote and not a digit, so
        // arg() leaves it alone. The values are picked for the searches: PX02 against P_0, 500
        // against 50%, and a NULL credit for P2.
        for (const char* table : {"client", "vendor"})
            db->exec(QStringLiteral("INSERT INTO %1 (%1id, code, name, areaid, lev, bumenid, empid, credit, phone) VALUES "
                                    "('P1', 'P-01', 'O''Brien 商行', '0001', 3, '01', 'E1', 5000, '50%'), "
                                    "('P2', 'P-02', '华信', '0002', 1, NULL, NULL, NULL, '500'), "
                                    "('P3', 'PX02', '华丰', '0002', 3, NULL, NULL, 1200, NULL)")
                         .arg(QString::fromLatin1(table)));
        dm = std::make_unique<TDmData>();
        // The lookups are read after the inserts, so that they know the areas, departments and
        // employees added above.
        dm->Lookups->RefreshLookups();
        RegisterMasterDataWindows();
    }
    void cleanupTestCase()
    {
        dm.reset();
        db.reset();
    }

    // ---- filter dialogs

    void theRowsShowTheConditionsAndJoinInOrder()
    {
        // Each choose records the page it leaves, so the area row appears only when the grade is
        // chosen for the second time. That last choose also returns to the grade page, where the
        // new value is typed further down.
        TFormClientFilter d;
        d.show();
        choose(d, QStringLiteral("客户编码"));
        enter(d, QStringLiteral("01"));
        choose(d, QStringLiteral("客户名称"));
        enter(d, QStringLiteral("华"));
        choose(d, QStringLiteral("客户等级"));
        enter(d, QStringLiteral("3"));
        choose(d, QStringLiteral("所属区域"));
        enter(d, QStringLiteral("东"));
        choose(d, QStringLiteral("客户等级"));
        // The rows stand in the order of their first entry. For the area, the column part opens a
        // subselect that ends at "name", and the text part brings the closing bracket.
        QCOMPARE(rowTexts(*d.VLE1),
                 QStringList({QStringLiteral("客户编码|like '%01%'|CODE"), QStringLiteral("客户名称|like '%华%'|name"),
                              QStringLiteral("客户等级| ='3'|lev"),
                              QStringLiteral("所属区域|like '%东%')|areaid in(select lcode from area where name")}));
        // a repeated criterion replaces its row's text: the equal form loses its blank
        enter(d, QStringLiteral("1"));
        QTest::mouseClick(d.ButtonFind, Qt::LeftButton);
        // The grade keeps its third place although it was entered again last, and there is still
        // one row for it.
        QCOMPARE(d.VLE1->rows().at(2).text, QStringLiteral("='1'"));
        const QbeQuery q = d.condition();
        // The query carries placeholders numbered by row instead of the typed text, so the second
        // row, the name, is qbe2. The percent signs around the text are part of the parameter, not
        // of the SQL.
        QCOMPARE(q.sql, QStringLiteral("(CODE ILIKE :qbe1 ESCAPE '\\') and (name ILIKE :qbe2 ESCAPE '\\') and (lev = :qbe3) "
                                       "and (areaid in(select lcode from area where name ILIKE :qbe4 ESCAPE '\\'))"));
        QCOMPARE(q.params.value(QStringLiteral("qbe2")).toString(), QStringLiteral("%华%"));
    }

    // What each dialog shows before the first choice, and what leaving that page records.
    void eachDialogOpensOnItsOwnPage_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("row");
        QTest::newRow("employees") << 0 << "员工编码|like '%x%'|CODE";
        QTest::newRow("clients") << 1 << "所属区域|like '%x%')|areaid in(select lcode from area where name";
        QTest::newRow("vendors") << 2 << "网址|like '%x%'|URL";
        QTest::newRow("goods") << 3 << "存放货架|like '%x%'|HUOJIANAME";
    }
    // Nothing is chosen before typing, so the row that the find button records shows which
    // criterion the opening page belongs to. A dialog that opened on a page without its item would
    // give another label or no row.
    void eachDialogOpensOnItsOwnPage()
    {
        QFETCH(int, dialog);
        QFETCH(QString, row);
        std::unique_ptr<MasterFilterDialog> d;
        switch (dialog) {
        case 0: d = std::make_unique<TuformfilterEMPLOY1>(); break;
        case 1: d = std::make_unique<TFormClientFilter>(); break;
        case 2: d = std::make_unique<TFormVENDORFilter>(); break;
        default: d = std::make_unique<TformGOODsfilter>(); break;
        }
        d->show();
        enter(*d, QStringLiteral("x"));
        QTest::mouseClick(d->ButtonFind, Qt::LeftButton);
        QCOMPARE(rowTexts(*d->VLE1), QStringList{row});
    }

    // A date page records two rows, from and to, the second with a blank at the end of its label.
    // An end that is not touched keeps the preset 2004-07-12: the birthday changes its start only,
    // the entry date its end only. The sex page, left with Option1 clicked, adds no row.
    void employeeDatesSexAndEmptyItem()
    {
        TuformfilterEMPLOY1 d;
        d.show();
        QCOMPARE(d.VLE1->objectName(), QStringLiteral("VLe1"));
        QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
        choose(d, QStringLiteral("出生日期"));
        // Both date pages have a DateStart and a DateEnd, so the search has to begin at the
        // current page and not at the dialog.
        auto* start = d.PageControl1->currentWidget()->findChild<QDateEdit*>(QStringLiteral("DateStart"));
        QCOMPARE(start->date(), QDate(2004, 7, 12));
        start->setDate(QDate(1990, 1, 1));
        choose(d, QStringLiteral("性别"));
        d.PageControl1->currentWidget()->findChild<QRadioButton*>(QStringLiteral("Option1"))->click();
        choose(d, QStringLiteral("入职日期"));
        d.PageControl1->currentWidget()->findChild<QDateEdit*>(QStringLiteral("DateEnd"))->setDate(QDate(2010, 5, 6));
        const int page = d.PageControl1->currentIndex();
        // the last, empty item shows no page: the shown page stays and records when left
        d.ListBox1->setCurrentRow(d.ListBox1->count() - 1);
        // Making the item current first scrolls it into view, so that the click at its rectangle
        // lands inside the viewport.
        QTest::mouseClick(d.ListBox1->viewport(), Qt::LeftButton, {},
                          d.ListBox1->visualItemRect(d.ListBox1->item(d.ListBox1->count() - 1)).center());
        QCOMPARE(d.PageControl1->currentIndex(), page);
        QCOMPARE(rowTexts(*d.VLE1), QStringList({QStringLiteral("出生日期|>= '1990-01-01'|BIRTHDAY"),
                                                 QStringLiteral("出生日期 |<= '2004-07-12'|BIRTHDAY"),
                                                 QStringLiteral("入职日期|>= '2004-07-12'|joIndate"),
                                                 QStringLiteral("入职日期 |<= '2010-05-06'|joIndate")}));
    }

    void clearCancelAndDoubleClick()
    {
        TFormVENDORFilter d;
        d.show();
        for (const char* item : {"送货地点", "备注", "联系人"}) {
            choose(d, QString::fromUtf8(item));
            enter(d, QStringLiteral("a"));
        }
        // Choosing a fourth criterion records the third entry. Its own page is left untouched and
        // adds nothing, hence three rows.
        choose(d, QStringLiteral("供应商编码"));
        QCOMPARE(d.VLE1->rows().size(), 3);
        QCOMPARE(d.VLE1->rows().at(0).column, QStringLiteral("shipto"));
        QCOMPARE(d.VLE1->rows().at(1).column, QStringLiteral("memo"));
        // a double click removes the current row; on the last row it empties the list
        d.VLE1->selectRow(1);
        // Aims at the middle one of three rows, so that two remain for the clear button to remove.
        QTest::mouseDClick(d.VLE1->viewport(), Qt::LeftButton, {}, d.VLE1->visualItemRect(d.VLE1->item(1, 0)).center());
        QCOMPARE(d.VLE1->rows().size(), 2);
        QTest::mouseClick(d.ButtonClear, Qt::LeftButton);
        QVERIFY(d.VLE1->rows().isEmpty());
        QVERIFY(d.isVisible());

        // "取消" answers an empty condition, as does "查找" without rows
        whenModal<TFormVENDORFilter>([](TFormVENDORFilter& f) {
            // An entry is typed before cancelling, to show that it is dropped and does not end up
            // in the condition.
            choose(f, QStringLiteral("地址"));
            enter(f, QStringLiteral("x"));
            QTest::mouseClick(f.ButtonCancel, Qt::LeftButton);
        });
        QVERIFY(GetVendorFilter().isEmpty());
        // The find button is clicked on the untouched opening page. That records no row, unlike a
        // page where something was typed and rubbed out.
        whenModal<TFormVENDORFilter>([](TFormVENDORFilter& f) { QTest::mouseClick(f.ButtonFind, Qt::LeftButton); });
        QVERIFY(GetVendorFilter().isEmpty());
    }

    // ---- clients and vendors

    // "查找" through the filter dialog: what was typed is matched literally; a condition the
    // server cannot evaluate, or none, lists every record.
    void searchFindsTheRecords_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QStringList>("found");
        const QStringList all{"P-01", "P-02", "PX02"};
        const Entries none;
        QTest::newRow("vendor name and area") << "FormVENDOR"
                                              << Entries{{"供应商名称", "华"}, {"所属区域", "华南"}}
                                              << QStringList{"P-02", "PX02"};
        QTest::newRow("client grade") << "FormClient" << Entries{{"客户等级", "3"}} << QStringList{"P-01", "PX02"};
        // Taken as a wildcard, the underscore would match any character, and P_0 would find P-01,
        // P-02 and PX02. Matched literally it finds none.
        QTest::newRow("underscore is literal") << "FormClient" << Entries{{"客户编码", "P_0"}} << QStringList{};
        QTest::newRow("quote is literal") << "FormClient" << Entries{{"客户名称", "O'Brien"}} << QStringList{"P-01"};
        // The stored phones are 50%, 500 and NULL. As a wildcard the percent sign would let 500
        // through as well.
        QTest::newRow("percent is literal") << "FormVENDOR" << Entries{{"联系电话", "50%"}} << QStringList{"P-01"};
        QTest::newRow("department") << "FormClient" << Entries{{"跟踪部门", "销售"}} << QStringList{"P-01"};
        QTest::newRow("salesman") << "FormVENDOR" << Entries{{"业务员", "王"}} << QStringList{"P-01"};
        // The number is searched as text: 120 is contained in 1200 but not in 5000.
        QTest::newRow("credit limit") << "FormClient" << Entries{{"信誉额度", "120"}} << QStringList{"PX02"};
        // An empty entry becomes a pattern that any text matches, but NULL matches no pattern, so
        // P-02 with its NULL credit drops out.
        QTest::newRow("empty entry omits NULL") << "FormClient" << Entries{{"信誉额度", ""}}
                                                << QStringList{"P-01", "PX02"};
        // The grade is compared as a number, which the server cannot do with "x". The window then
        // lists all records, and the test also expects that no message is shown.
        QTest::newRow("grade not a number") << "FormClient" << Entries{{"客户等级", "x"}} << all;
        QTest::newRow("no conditions") << "FormVENDOR" << none << all;
    }
    void searchFindsTheRecords()
    {
        QFETCH(QString, window);
        QFETCH(Entries, entries);
        QFETCH(QStringList, found);
        MessageRecorder boxes;
        auto w = openWindow<TFormClientGong>(window);
        w->show();
        // The handler waits for one dialog type, so it must fit the window. It has to be in place
        // before the click, which does not return until the dialog is closed.
        if (window == QLatin1String("FormClient"))
            findWith<TFormClientFilter>(entries);
        else
            findWith<TFormVENDORFilter>(entries);
        click(w.get(), "ToolButtonSearch");
        QStringList shown = codes(w->dsSingle());
        // The account set has a record with this code besides the three test parties, and a search
        // without conditions lists it too.
        shown.removeAll(QStringLiteral("9999"));    // the company's own business
        QCOMPARE(shown, found);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }

    void eachWindowAddsEditsAndDeletes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::newRow("vendors") << "FormVENDOR" << "vendor";
        QTest::newRow("clients") << "FormClient" << "client";
    }
    // Takes one record through its whole life, checking each step on the server and not just in
    // the window. The table name gives the key column: vendor has vendorid. The record is deleted
    // at the end, which the other tests rely on.
    void eachWindowAddsEditsAndDeletes()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        MessageRecorder boxes;
        auto w = openWindow<TFormClientGong>(window);
        w->show();
        Dataset* ds = w->dsSingle();
        const QString keyField = table + QStringLiteral("id");

        click(w.get(), "ToolButtonNEW");
        QCOMPARE(ds->state(), Dataset::Insert);
        const QString key = ds->value(keyField).toString();
        QCOMPARE(key.size(), 8);
        // A new record starts with its own key as the code, so it can be saved without typing one.
        QCOMPARE(ds->value(QStringLiteral("CODE")).toString(), key);
        // the first area the server lists
        QCOMPARE(ds->value(QStringLiteral("AREAID")).toString(),
                 db->scalar(QStringLiteral("SELECT lcode FROM area LIMIT 1")).toString());
        // The editors are enabled only while a record is being added or edited; the check after
        // the save expects this one to be disabled again.
        QVERIFY(w->editor(QStringLiteral("PHONE"))->isEnabled());
        type(w.get(), "wwDBEdit8", QStringLiteral("新客商"));
        type(w.get(), "EditPHONE", QStringLiteral("021-1234"));
        type(w.get(), "EditMEMO", QStringLiteral("备注'一"));
        type(w.get(), "EditBEGINAMOUNT", QStringLiteral("12.50"));
        click(w.get(), "ToolButtonPOST");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(ds->state(), Dataset::Browse);
        QVERIFY(!w->editor(QStringLiteral("PHONE"))->isEnabled());
        // Joining with || gives NULL as soon as one part is NULL, so a single field that was not
        // saved fails the whole comparison. The amount has to come back with both decimals, 12.50.
        QCOMPARE(db->scalar(QStringLiteral("SELECT name || '/' || phone || '/' || memo || '/' || beginamount FROM %1 "
                                           "WHERE %2 = ?").arg(table, keyField), {key})
                     .toString(),
                 QStringLiteral("新客商/021-1234/备注'一/12.50"));
        // the names by id see each save: the window makes the lookups read them again
        const auto nameOf = [&] { return table == QLatin1String("client") ? dm->Lookups->GetClientName(key) : dm->Lookups->GetVendorName(key); };
        QCOMPARE(nameOf(), QStringLiteral("新客商"));

        // Goes back to the record by its key, since the edit and the deletes below act on the
        // current one.
        QVERIFY(ds->locate(keyField, key));
        click(w.get(), "ToolButtonEDIT");
        type(w.get(), "wwDBEdit1", QStringLiteral("NEW-1"));
        type(w.get(), "wwDBEdit8", QStringLiteral("改名客商"));
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(db->scalar(QStringLiteral("SELECT code FROM %1 WHERE %2 = ?").arg(table, keyField), {key}).toString(),
                 QStringLiteral("NEW-1"));
        QCOMPARE(nameOf(), QStringLiteral("改名客商"));

        // No keeps the record, Yes deletes it
        boxes.answer(QMessageBox::No);
        click(w.get(), "ToolButtonDELETE");
        // The count is still 1 after the refused deletion. The second click, answered with Yes,
        // brings it to 0.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, keyField), {key}).toInt(), 1);
        boxes.answer(QMessageBox::Yes);
        click(w.get(), "ToolButtonDELETE");
        QCOMPARE(boxes.last(), QStringLiteral("如果删除, 记录不能恢复,  是否继续?"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, keyField), {key}).toInt(), 0);
    }

    // The save refuses a record without code, name or area, and keeps it being edited.
    void saveChecksTheRequiredFields_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("vendor code of blanks") << "FormVENDOR" << "CODE" << "供应商编号不能为空";
        QTest::newRow("vendor name") << "FormVENDOR" << "NAME" << "供应商名称不能为空";
        QTest::newRow("vendor area") << "FormVENDOR" << "AREAID" << "供应商所属区域不能为空";
        QTest::newRow("client code of blanks") << "FormClient" << "CODE" << "客户编号不能为空";
        QTest::newRow("client name") << "FormClient" << "NAME" << "客户名称不能为空";
        QTest::newRow("client area") << "FormClient" << "AREAID" << "客户所属区域不能为空";
    }
    // A new record already has a code and an area, so with a name set it would pass. The field
    // under test is then filled with three blanks, so just one check can fail and exactly one
    // message is expected. In the NAME rows the second assignment replaces the first.
    void saveChecksTheRequiredFields()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, message);
        MessageRecorder boxes;
        auto w = openWindow<TFormClientGong>(window);
        w->show();
        Dataset* ds = w->dsSingle();
        const int rows = ds->recordCount();
        click(w.get(), "ToolButtonNEW");
        ds->setValue(QStringLiteral("NAME"), QStringLiteral("名称"));
        ds->setValue(field, QStringLiteral("   "));
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(ds->state(), Dataset::Insert);
        // The list was counted before the new record was added and is compared with the table on
        // the server, which shows that the refused record was not written.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(window == QLatin1String("FormClient")
                                                                               ? QStringLiteral("client")
                                                                               : QStringLiteral("vendor")))
                     .toInt(),
                 rows);
    }

    // The account set's status is changed while the window stays open, and the next edit has to
    // take it into account. The first edit is cancelled before that, so that the second one starts
    // afresh.
    void openingBalanceIsFixedOnceTheAccountSetIsEnabled()
    {
        auto w = openWindow<TFormClient>(QStringLiteral("FormClient"));
        w->show();
        click(w.get(), "ToolButtonEDIT");
        QVERIFY(w->EditBEGINAMOUNT->isEnabled());
        // the contract number may be typed, the contract date is shown only
        QVERIFY(w->editor(QStringLiteral("HeTongBH"))->isEnabled());
        QVERIFY(qobject_cast<QLabel*>(child(w.get(), "LabelHETONGDATE")));
        click(w.get(), "ToolButtonCANCEL");
        db->exec(QStringLiteral("UPDATE accinfo SET status = 1"));
        click(w.get(), "ToolButtonEDIT");
        // Kept in a variable and checked last: a failing QVERIFY leaves the function at once, and
        // the account set would then stay enabled for the tests that follow.
        const bool enabled = w->EditBEGINAMOUNT->isEnabled();
        click(w.get(), "ToolButtonCANCEL");
        db->exec(QStringLiteral("UPDATE accinfo SET status = 0"));
        QVERIFY(!enabled);
    }

    // "导出" of the vendor list as text and of the employee list as SYLK: the proposed name
    // starts with the list's word, the file holds the list's rows.
    void listsAreExported()
    {
        MessageRecorder boxes;
        QTemporaryDir dir;
        QStringList proposed;
        // Stands in for the file dialog and notes the proposed name. The count is taken after the
        // name is added, so the vendors go to list1.txt and the employees to list2.txt.
        const auto previous = GridExportDialog::setPrompt([&](QWidget*, const QString& name, const QString&) {
            proposed << name;
            return dir.filePath(QStringLiteral("list%1.txt").arg(proposed.size()));
        });
        auto vendors = openWindow<TFormVENDOR>(QStringLiteral("FormVENDOR"));
        vendors->MenuExport->findChild<QAction*>(QStringLiteral("ActionExport1"))->trigger();
        auto employees = openWindow<TFormEMPLOY>(QStringLiteral("FormEMPLOY"));
        click(employees.get(), "ToolButtonDataTo");
        // The prompt refers to local variables, so the previous one is put back before the first
        // check that could leave the function.
        GridExportDialog::setPrompt(previous);
        QCOMPARE(proposed.size(), 2);
        QVERIFY(proposed[0].startsWith(QStringLiteral("供应商资料")));
        QVERIFY(proposed[1].startsWith(QStringLiteral("员工资料")));
        for (const auto& [file, text] : {std::pair{"list1.txt", "华丰"}, std::pair{"list2.txt", "王五"}}) {
            QFile f(dir.filePath(QString::fromLatin1(file)));
            QVERIFY2(f.open(QIODevice::ReadOnly), file);
            QVERIFY2(QString::fromUtf8(f.readAll()).contains(QString::fromUtf8(text)), file);
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }

    // The shipped list layouts: "打印格式" finds the window's template, and it lays out the
    // window's rows under the dataset name the window passes.
    void listsPrintThroughTheirTemplates_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("clients") << "FormClient" << "客户表" << "华信";
        QTest::newRow("vendors") << "FormVENDOR" << "供应商表" << "华丰";
        QTest::newRow("employees") << "FormEMPLOY" << "单据主表" << "王五";
    }
    // Checks the template from two sides: its source must contain a section such as {{#客户表}}, and
    // rendering it with the rows passed under that same name must produce a known record. If the
    // two names differed, the rows would not reach the layout.
    void listsPrintThroughTheirTemplates()
    {
        QFETCH(QString, window);
        QFETCH(QString, dataset);
        QFETCH(QString, expected);
        MessageRecorder boxes;
        auto w = openWindow<TFormSingleTable>(window);
        QString source;
        // Reads the template and rejects the dialog, which ends the modal call without accepting
        // anything.
        whenModal<TemplateDesigner>([&source](TemplateDesigner& d) {
            source = d.source();
            d.reject();
        });
        click(w.get(), "ToolButtonPrintStyle");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QVERIFY(source.contains(QStringLiteral("{{#%1}}").arg(dataset)));

        ReportPrinter printer(window);
        printer.setDataset(dataset, datasetRows(*w->dsSingle()));
        QString html;
        QString error;
        QVERIFY2(printer.render(&html, &error), qPrintable(error));
        QVERIFY(html.contains(expected));
    }

    // ---- employees

    void employeesAreAddedFoundAndKeepTheirPhoto()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormEMPLOY>(QStringLiteral("FormEMPLOY"));
        w->show();
        Dataset* ds = w->dsSingle();

        click(w.get(), "ToolButtonNEW");
        const QString key = ds->value(QStringLiteral("EMPID")).toString();
        QCOMPARE(key.size(), 8);
        QCOMPARE(ds->value(QStringLiteral("CODE")).toString(), key);
        QVERIFY(w->ComboSEX->isEnabled());
        type(w.get(), "wwDBEdit8", QStringLiteral("赵六"));
        type(w.get(), "EditIDCARD", QStringLiteral("3101"));
        click(w.get(), "ToolButtonPOST");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        // The type and sex combos have to follow the editing state like the edits; this one is
        // locked again once the record is saved.
        QVERIFY(!w->ComboSEX->isEnabled());
        // the dates left empty stay empty
        QCOMPARE(db->scalar(QStringLiteral("SELECT name || '/' || idcard || '/' || (birthday IS NULL) FROM employ "
                                           "WHERE empid = ?"), {key}).toString(),
                 QStringLiteral("赵六/3101/true"));
        // The salesman lookup must contain the new employee right after the save, without a
        // refresh by the test.
        QVERIFY(dm->Lookups->lookup(QStringLiteral("Look_YEWUYUAN"))->locate(QStringLiteral("EMPID"), key));

        // the type is stored as the type's code, shown by its name
        QVERIFY(ds->locate(QStringLiteral("EMPID"), key));
        click(w.get(), "ToolButtonEDIT");
        w->ComboEMPTYPE->setCurrentIndex(w->ComboEMPTYPE->findText(QStringLiteral("司机")));
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand. The type was inserted with id 01 and code T1, which lets
        // the check below tell which of the two is stored.
        emit w->ComboEMPTYPE->activated(w->ComboEMPTYPE->currentIndex());
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(db->scalar(QStringLiteral("SELECT emptypeid FROM employ WHERE empid = ?"), {key}).toString(),
                 QStringLiteral("T1"));

        // a photo loaded while browsing reaches the server at once; deleting it asks first
        QTemporaryDir dir;
        const QString jpg = dir.filePath(QStringLiteral("p.jpg"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(jpg, "JPG"));
        // Replaces the file choice with the picture just written. The path is captured by value,
        // so the window holds its own copy.
        w->chooseImageToLoad = [jpg] { return jpg; };
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(ds->state(), Dataset::Browse);
        // The length is read from the server although no save was clicked, and the dataset is
        // still browsing.
        QVERIFY(db->scalar(QStringLiteral("SELECT length(employimage) FROM employ WHERE empid = ?"), {key}).toInt() > 0);
        QVERIFY(!w->DBImage1->pixmap().isNull());
        boxes.answer(QMessageBox::Yes);
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QCOMPARE(boxes.last(), QStringLiteral("确定要删除图象？"));
        QVERIFY(db->scalar(QStringLiteral("SELECT employimage IS NULL FROM employ WHERE empid = ?"), {key}).toBool());

        // "查找": the filter's conditions; a failing one lists everybody
        whenModal<TuformfilterEMPLOY1>([](TuformfilterEMPLOY1& d) {
            choose(d, QStringLiteral("身份证号码"));
            // The number 3101 saved above contains 310. The employee inserted at the start has no
            // identity number, so one record is found.
            enter(d, QStringLiteral("310"));
            QTest::mouseClick(d.ButtonFind, Qt::LeftButton);
        });
        click(w.get(), "ToolButtonSearch");
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->value(QStringLiteral("EMPID")).toString(), key);
        QCOMPARE(ds->value(QStringLiteral("EMPTYPEName")).toString(), QStringLiteral("司机"));
        // Cancelling gives an empty condition, and the search then lists all employees again. The
        // expected number is asked from the server instead of being written here.
        whenModal<TuformfilterEMPLOY1>([](TuformfilterEMPLOY1& d) { QTest::mouseClick(d.ButtonCancel, Qt::LeftButton); });
        click(w.get(), "ToolButtonSearch");
        QCOMPARE(ds->recordCount(), db->scalar(QStringLiteral("SELECT count(*) FROM employ")).toInt());
    }
};

QTEST_MAIN(TestParties)
#include "tst_parties.moc"
