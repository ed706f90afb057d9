// The find-bill dialogs: criteria offered per bill kind, condition rows written when a page is
// left, and the bills that the resulting query finds on a small bill table of the test
// account set, with quotes and wildcards in the entries matched literally.
#include "billengine/FindBillDialog.h"
#include "billengine/TDBOperation.h"
#include "data/Dataset.h"
#include "data/SqlError.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QLabel>
#include <QtTest>
#include <memory>

namespace {
// Drives the find-bill dialogs the way a user would, with clicks and typed text, and checks what
// comes out. A criterion is chosen in the list, its page is filled, and leaving the page or
// pressing the find button turns the entry into condition rows; the dialog's query is then run
// through a Dataset and the bill codes are compared. The slots share one database, filled at the
// start and added to by later slots, so their order matters. The list below gives the criteria in
// the order the dialog must show them, and is also what gets registered for the test bill kind.
const QStringList kOffered{QStringLiteral("单号"), QStringLiteral("开单日期"), QStringLiteral("单据状态"),
                           QStringLiteral("开单人"), QStringLiteral("总金额"), QStringLiteral("备注"),
                           QStringLiteral("货品类别"), QStringLiteral("数量"), QStringLiteral("明细金额"), QStringLiteral("发票类型"),
                           QStringLiteral("发票状态")};

// The dialog is prepared for TESTBILLM before it is shown, because the clicks that follow need a
// filled criteria list that is already laid out. It works on the default Qt connection, so the
// test database must exist by then.
template<class D>
std::unique_ptr<D> openDialog()
{
    auto d = std::make_unique<D>();
    d->prepare(QStringLiteral("TESTBILLM"), QSqlDatabase::database());
    d->show();
    return d;
}

// Clicking a criterion is also what leaves the current page, so an entry made before this call may
// be recorded by it. A failed QVERIFY2 returns from this helper only; the calling test goes on,
// though it is marked as failed.
void choose(QbeDialog& d, const QString& label)
{
    const auto items = d.ListBox1->findItems(label, Qt::MatchExactly);
    // Exactly one match is required: none would leave nothing to click, and with two the choice
    // would be ambiguous.
    QVERIFY2(items.size() == 1, qPrintable(label));
    // Item views take mouse events on their viewport, and visualItemRect is in viewport
    // coordinates, so the click goes there and not to the list widget itself.
    QTest::mouseClick(d.ListBox1->viewport(), Qt::LeftButton, {}, d.ListBox1->visualItemRect(items.first()).center());
}

// Looks on the current page only, because pages reuse the same object names, such as "Edit" and
// "Option1"; a search over the whole dialog could return a control of another page.
template<class W>
W* on(QbeDialog& d, const char* name)
{
    QWidget* page = d.PageControl1->currentWidget();
    W* w = page->findChild<W*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s on page %s", name, qPrintable(page->objectName()));
    // Never null: a missing control ends the whole run at qFatal above, so callers use the result
    // unchecked. Where a control may be absent, the code calls findChild itself.
    return w;
}

void type(QbeDialog& d, const QString& text)
{
    // insert passes the text through any validator of the field, which setText would skip.
    // Clearing first makes the text replace an earlier entry; an empty text just leaves the field
    // empty.
    auto* e = on<QLineEdit>(d, "Edit");
    e->clear();
    e->insert(text);   // as typed, Chinese included
}

// Chooses the criterion and fills its page: text typed (begins with, or contains), or
// "choice:N [number]", or "dates:from..to".
void enter(QbeDialog& d, const QString& criterion, const QString& entry, bool contains)
{
    choose(d, criterion);
    if (entry.startsWith(QLatin1String("dates:"))) {
        // mid(6) drops "dates:", so "dates:2013-08-01..2013-08-31" splits into the two ISO dates.
        // Both must be present, since ds[1] is read unchecked.
        const QStringList ds = entry.mid(6).split(QStringLiteral(".."));
        on<QDateEdit>(d, "DateStart")->setDate(QDate::fromString(ds[0], Qt::ISODate));
        on<QDateEdit>(d, "DateEnd")->setDate(QDate::fromString(ds[1], Qt::ISODate));
    } else if (entry.startsWith(QLatin1String("choice:"))) {
        // mid(7) drops "choice:", so "choice:1 12" gives the parts "1" and "12", while "choice:2"
        // gives one part.
        const QStringList parts = entry.mid(7).split(QLatin1Char(' '));
        const int choice = parts[0].toInt();
        // The page decides how N is meant: with a combo box named "Choice" it is the index in that
        // box and a number follows; without one it is the number in a radio button's name, so
        // "choice:2" clicks Option2.
        if (auto* combo = d.PageControl1->currentWidget()->findChild<QComboBox*>(QStringLiteral("Choice"))) {
            combo->setCurrentIndex(choice);
            // value(1) yields an empty string when no number was given, where parts[1] would be
            // out of range.
            type(d, parts.value(1));
        } else {
            on<QRadioButton>(d, QStringLiteral("Option%1").arg(choice).toLatin1())->click();
        }
    } else {
        type(d, entry);
        // A page without this radio button ignores the flag, so a caller can pass true for every
        // kind of entry.
        if (contains)
            if (auto* r = d.PageControl1->currentWidget()->findChild<QRadioButton*>(QStringLiteral("RadioContains")))
                r->click();
    }
}

// Gives the conditions as recorded, for example "单号|like 'XKA%'". The cells of the same list show
// a different wording meant for the user, which is read through item() instead.
QStringList rowTexts(const QbeConditionList& list)
{
    QStringList out;
    for (const auto& r : list.rows())
        out << r.label + QLatin1Char('|') + r.text;
    return out;
}

// Codes of the bills the query finds.
QStringList found(const QbeQuery& q)
{
    // Runs the query for real, so broken SQL shows up here as an exception. The codes come back in
    // the query's own order, and a caller that compares them sorts first.
    Dataset ds;
    q.applyTo(ds);
    ds.open();
    QStringList codes;
    for (int r = 0; r < ds.recordCount(); ++r)
        codes << ds.valueAt(r, QStringLiteral("CODE")).toString();
    return codes;
}
} // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase before the
// others, and calls a test once per row of its _data slot. The database belongs to the test object
// and so outlives the dialogs, which are local to the slots.
class TestFindBill : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        db->exec(QStringLiteral(
            "CREATE TABLE testbillm (billid varchar(20) PRIMARY KEY, code varchar(30), billdate date, "
            "sumamt numeric(18,2), memo varchar(50), makeman varchar(20), flagpost integer, clientid varchar(20), "
            "vendor_client_id varchar(20), invoiceflag integer, status integer)"));
        db->exec(QStringLiteral("CREATE TABLE testbilld (billid varchar(20), itemno integer, quantity numeric(18,3), "
                                "price numeric(18,4), goodsid varchar(25))"));
        // The rows are near misses of one another. With wildcards active, "X_K" would also match
        // XAK-0005, and "50%_" would match the memos of B2, B4 and B5 besides B1. B5's amount of
        // exactly 50 tests that < and > leave out the limit itself.
        db->exec(QStringLiteral(
            "INSERT INTO testbillm VALUES "
            "('B1', 'XK-0001', '2013-07-15', 100, '50%_off', '张三', 1, 'C1', 'C1', 1, 1),"
            "('B2', 'XK-0002', '2013-08-01', 300, '500 off', '李四', 0, 'C2', 'C2', 2, 0),"
            "('B3', 'AXK-0003', '2013-08-20', 12, 'O''Brien', 'O''Brien', 1, 'C1', 'C1', 3, 1),"
            "('B4', 'X_K-0004', '2013-09-01', 0, '50X_off', '张三', 0, 'C2', 'C2', 1, 0),"
            "('B5', 'XAK-0005', '2013-10-01', 50, '50 percent off', '李四', 0, 'C1', 'C1', 1, 0)"));
        // Quantity times price gives line amounts of 20, 300 and 12 for B1, B2 and B3. B4 and B5
        // have no lines, so a criterion on the lines must not find them.
        db->exec(QStringLiteral("INSERT INTO testbilld VALUES ('B1', 1, 2, 10, 'G1'), ('B2', 1, 10, 30, 'G2'), "
                                "('B3', 1, 1, 12, 'G1')"));
        // goods carry codes of the goods-type tree
        db->exec(QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('01', '水产品'), ('01.01', '虾类'), "
                                "('02', '肉类')"));
        // The shrimp goods hang under 01.01, not directly under 01, so a search for the upper type
        // has to reach down the tree to find them.
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, lcode) VALUES ('G1', '01.010001', '冻虾', '01.01'), "
                                "('G2', '02.0001', '冻猪肉', '02')"));
        // The criteria are bound as one PostgreSQL array literal, {单号,开单日期,...}. The names need no
        // quoting inside it as long as none holds a comma, a brace, a quote or a backslash.
        db->exec(QStringLiteral("SELECT kv_offer_find_criteria('TESTBILLM', ?)"),
                 {QStringLiteral("{") + kOffered.join(QLatin1Char(',')) + QStringLiteral("}")});
        // A later slot inserts a store, so the table must be there even when the account set does
        // not bring it.
        db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS store (storeid varchar(20) PRIMARY KEY, code varchar(20), "
                                "storename varchar(50))"));
    }

    void listsTheBillKindsCriteriaInOrder()
    {
        auto d = openDialog<TDLGFrmFINDBILL>();
        QStringList items;
        for (int i = 0; i < d->ListBox1->count(); ++i)
            items << d->ListBox1->item(i)->text();
        QCOMPARE(items, kOffered);
        // The name is shown without the final M of the master table TESTBILLM.
        QCOMPARE(d->EditTableName->text(), QStringLiteral("TESTBILL"));
        QCOMPARE(d->PageControl1->currentIndex(), 0);
        // the first page tells what to do, not its own name
        QStringList shown;
        // All labels of the page are joined, so the two checks below do not depend on which label
        // carries the hint; on failure the texts are printed.
        for (const QLabel* l : d->PageControl1->widget(0)->findChildren<QLabel*>())
            shown << l->text();
        QVERIFY2(!shown.join(QString()).contains(QStringLiteral("空面板")), qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY2(shown.join(QString()).contains(QStringLiteral("条件项目")), qPrintable(shown.join(QLatin1Char('|'))));
    }

    void refusesUnknownBillKinds()
    {
        // This dialog is never shown: prepare itself has to throw. The second call also checks
        // that a failed prepare can be followed by another on the same dialog.
        TDLGFrmFINDBILL d;
        // a table without a column in BillSeeAbout, and a name that is no table name
        QVERIFY_THROWS_EXCEPTION(SqlError, d.prepare(QStringLiteral("NOSUCHM"), QSqlDatabase::database()));
        // Pasted in front of "=1", this name would give a condition that is true for every row, so
        // it has to be refused as a name and cannot be left to fail as SQL.
        QVERIFY_THROWS_EXCEPTION(SqlError, d.prepare(QStringLiteral("STOREXSCKM=1 or 1"), QSqlDatabase::database()));
    }

    void findsBillsByEachKindOfCriterion_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QString>("entry");     // text typed, or "choice:N" / "dates:from..to"
        QTest::addColumn<bool>("contains");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("shown");     // what the condition list shows
        // The literals are UTF-8, hence fromUtf8; the lambda also keeps the expected codes short
        // enough to stand in the table rows.
        const auto L = [](std::initializer_list<const char*> l) {
            QStringList s;
            for (const char* c : l)
                s << QString::fromUtf8(c);
            return s;
        };
        QTest::newRow("code begins with") << "单号" << "XK" << false << L({"XK-0001", "XK-0002"}) << "前包含“XK”";
        // Upper and lower case are not told apart. With "contains", AXK-0003 is found too, which
        // "begins with" would leave out.
        QTest::newRow("code in another case") << "单号" << "xk-" << true << L({"AXK-0003", "XK-0001", "XK-0002"}) << "包含“xk-”";
        QTest::newRow("goods type") << "货品类别" << "虾类" << false << L({"AXK-0003", "XK-0001"}) << "前包含“虾类”";
        // 水产品 has code 01, while the goods of B1 and B3 carry 01.01, so the match runs through the
        // types below the one named.
        QTest::newRow("goods type above the goods'") << "货品类别" << "水产品" << false << L({"AXK-0003", "XK-0001"}) << "前包含“水产品”";
        QTest::newRow("code contains") << "单号" << "XK-" << true << L({"AXK-0003", "XK-0001", "XK-0002"}) << "包含“XK-”";
        QTest::newRow("underscore literal") << "单号" << "X_K" << false << L({"X_K-0004"}) << "前包含“X_K”";
        QTest::newRow("percent and underscore literal") << "备注" << "50%_" << true << L({"XK-0001"}) << "包含“50%_”";
        QTest::newRow("quote") << "备注" << "O'Brien" << true << L({"AXK-0003"}) << "包含“O'Brien”";
        QTest::newRow("quote, begins with") << "开单人" << "O'B" << false << L({"AXK-0003"}) << "前包含“O'B”";
        // Both ends count: B2 is dated on the start day itself. The range is recorded as two rows
        // and the test reads the first, so the expected text shows just the start.
        QTest::newRow("date range") << "开单日期" << "dates:2013-08-01..2013-08-31" << false << L({"AXK-0003", "XK-0002"}) << ">= 2013-08-01";
        // In the amount and quantity pages choice 1 means equal, 2 less and 3 greater.
        QTest::newRow("amount =") << "总金额" << "choice:1 12" << false << L({"AXK-0003"}) << "= 12";
        QTest::newRow("amount <") << "总金额" << "choice:2 50" << false << L({"AXK-0003", "X_K-0004"}) << "< 50";
        QTest::newRow("amount >") << "总金额" << "choice:3 50" << false << L({"XK-0001", "XK-0002"}) << "> 50";
        QTest::newRow("line quantity >") << "数量" << "choice:3 5" << false << L({"XK-0002"}) << "> 5";
        // The comparison is with quantity times price: 2 x 10 = 20 and 1 x 12 = 12 lie below 25,
        // while 10 x 30 = 300 does not.
        QTest::newRow("line amount <") << "明细金额" << "choice:2 25" << false << L({"AXK-0003", "XK-0001"}) << "< 25";
        // Option 1 stands for flagpost 1, but option 2 for flagpost 0, so the choice number is not
        // the stored value.
        QTest::newRow("posted") << "单据状态" << "choice:1" << false << L({"AXK-0003", "XK-0001"}) << "已记帐";
        QTest::newRow("not posted") << "单据状态" << "choice:2" << false << L({"X_K-0004", "XAK-0005", "XK-0002"}) << "未记帐";
    }

    void findsBillsByEachKindOfCriterion()
    {
        QFETCH(QString, criterion);
        QFETCH(QString, entry);
        QFETCH(bool, contains);
        QFETCH(QStringList, codes);
        QFETCH(QString, shown);
        auto d = openDialog<TDLGFrmFINDBILL>();
        enter(*d, criterion, entry, contains);
        // "查找" straight from the page: the page records before the query is built
        QTest::mouseClick(d->ButtonFind, Qt::LeftButton);
        // The qualified call names QDialog's own result(), the code that tells accepted from
        // rejected.
        QCOMPARE(d->QDialog::result(), QDialog::Accepted);
        // the condition as the user gave it, not as the query puts it
        QCOMPARE(d->VLE1->item(0, 1)->text(), shown);
        // Both sides are sorted the same way, since the database may order codes by a collation
        // that differs from QStringList's.
        QStringList got = found(d->query());
        got.sort();
        codes.sort();
        QCOMPARE(got, codes);
    }

    void buildsTheMasterQueryWithBoundValues()
    {
        auto d = openDialog<TDLGFrmFINDBILL>();
        // The condition 1=1 is there even with no criterion, which lets every recorded condition
        // be appended with "and".
        QTest::mouseClick(d->ButtonFind, Qt::LeftButton);
        // nothing chosen: every bill of the table
        QCOMPARE(d->query().sql, QStringLiteral("select *  from  TESTBILLM where 1=1  ORDER BY CODE"));
        QCOMPARE(found(d->query()).size(), 5);

        // The new dialog is opened before the assignment destroys the old one, and it starts with
        // an empty condition list.
        d = openDialog<TDLGFrmFINDBILL>();
        choose(*d, QStringLiteral("单号"));
        // A quote in the entry would end a string literal if the text were pasted into the SQL.
        // Here the whole entry must travel as one value.
        type(*d, QStringLiteral("XK'; drop table testbillm; --"));
        choose(*d, QStringLiteral("单据状态"));
        on<QRadioButton>(*d, "Option1")->click();
        QTest::mouseClick(d->ButtonFind, Qt::LeftButton);
        // Placeholders are numbered in the order of the rows: the code became qbe1, the status
        // qbe2. The C++ literal '\\' is a single backslash in the SQL.
        QCOMPARE(d->EditRETURNSTR->text(),
                 QStringLiteral("select *  from  TESTBILLM where 1=1  and code ILIKE :qbe1 ESCAPE '\\' and flagpost = :qbe2 "
                                "ORDER BY CODE"));
        // The entry holds no wildcard to escape, so it arrives unchanged, with the % of "begins
        // with" added at its end.
        QCOMPARE(d->query().params.value(QStringLiteral("qbe1")).toString(), QStringLiteral("XK'; drop table testbillm; --%"));
        QVERIFY(found(d->query()).isEmpty());
        // The table still has its five rows, so the statement inside the entry was matched as text
        // and not run.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM testbillm")).toInt(), 5);
    }

    void conditionRowsFollowTheLeftPages()
    {
        // Must live before the first click that can raise a message, as the text is read from it
        // further down.
        MessageRecorder boxes;
        auto d = openDialog<TDLGFrmFINDBILL>();
        // the same page left twice: one row, in its first place, with the second entry and
        // without the leading blank of the first writing
        choose(*d, QStringLiteral("单号"));
        // Nothing is recorded while typing. The row for this entry appears when the next criterion
        // is chosen.
        type(*d, QStringLiteral("XK"));
        choose(*d, QStringLiteral("总金额"));
        on<QComboBox>(*d, "Choice")->setCurrentIndex(1);
        type(*d, QStringLiteral("12.5"));
        choose(*d, QStringLiteral("单号"));
        // a number that is not whole becomes 0
        QCOMPARE(d->page(8)->findChild<QLineEdit*>(QStringLiteral("Edit"))->text(), QStringLiteral("0"));
        type(*d, QStringLiteral("XKA"));
        choose(*d, QStringLiteral("总金额"));
        // The code row was written twice and has lost its leading blank, while the amount row
        // still has the blank of its first writing. The order is that of the first entries, not of
        // the last changes.
        QCOMPARE(rowTexts(*d->VLE1), (QStringList{QStringLiteral("单号|like 'XKA%'"), QStringLiteral("总金额| ='0'")}));

        // the date page: a start after the end shows the page's message and records nothing;
        // equal dates give two rows
        choose(*d, QStringLiteral("开单日期"));
        on<QDateEdit>(*d, "DateStart")->setDate(QDate(2013, 8, 1));
        on<QDateEdit>(*d, "DateEnd")->setDate(QDate(2013, 7, 1));
        choose(*d, QStringLiteral("备注"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("开始日期不能大于终止日期")});
        QCOMPARE(d->VLE1->rows().size(), 2);
        // Coming back resets the pickers, so the refused dates of the visit before are gone and
        // both have to be set again.
        choose(*d, QStringLiteral("开单日期"));
        // choosing a criterion sets the bill-date pickers to today
        QCOMPARE(on<QDateEdit>(*d, "DateStart")->date(), QDate::currentDate());
        on<QDateEdit>(*d, "DateStart")->setDate(QDate(2013, 8, 1));
        on<QDateEdit>(*d, "DateEnd")->setDate(QDate(2013, 8, 1));
        choose(*d, QStringLiteral("单据状态"));
        // The two earlier rows are skipped. The one date criterion is recorded under two labels of
        // its own, one for the start and one for the end, even when both dates are the same.
        QCOMPARE(rowTexts(*d->VLE1).mid(2), (QStringList{QStringLiteral("开单开始日期| >= '2013-08-01'"),
                                                         QStringLiteral("开单终止日期| <= '2013-08-01'")}));

        // "any" records nothing and leaves the earlier row
        on<QRadioButton>(*d, "Option1")->click();
        // Choosing the criterion that is already current counts as leaving its page too, so
        // Option1 is recorded here, before Option0 is clicked.
        choose(*d, QStringLiteral("单据状态"));
        on<QRadioButton>(*d, "Option0")->click();
        choose(*d, QStringLiteral("备注"));
        QCOMPARE(rowTexts(*d->VLE1).last(), QStringLiteral("单据状态| ='1'"));

        // Ctrl+Delete removes the current row; "清除" empties the list and keeps the dialog
        d->VLE1->setCurrentCell(0, 0);
        QTest::keyClick(d->VLE1, Qt::Key_Delete, Qt::ControlModifier);
        // Row 0 was the code condition, so its removal moves the amount to the front.
        QCOMPARE(d->VLE1->rows().first().label, QStringLiteral("总金额"));
        QTest::mouseClick(d->ButtonClear, Qt::LeftButton);
        QVERIFY(d->VLE1->rows().isEmpty());
        QVERIFY(d->isVisible());
    }

    void pageNumbersOutsideTheDialogLeaveThePage()
    {
        // pagecontrol is the page number and sunxu the place in the list; the 1 in the testbillm
        // column offers the entry for this bill kind. The rows go in before the dialog opens, so
        // that it lists them.
        db->exec(QStringLiteral("INSERT INTO billseeabout (str, pagecontrol, sunxu, testbillm) VALUES "
                                "('坏页', 35, 99, 1), ('负页', -1, 100, 1)"));
        auto d = openDialog<TDLGFrmFINDBILL>();
        choose(*d, QStringLiteral("备注"));
        choose(*d, QStringLiteral("坏页"));
        // 14 is the page of 备注, chosen just before. Neither 35 nor -1 may move the dialog away
        // from it.
        QCOMPARE(d->PageControl1->currentIndex(), 14);
        choose(*d, QStringLiteral("负页"));
        QCOMPARE(d->PageControl1->currentIndex(), 14);
        // Later slots open dialogs for the same bill kind, so its criteria list is put back as it
        // was.
        db->exec(QStringLiteral("DELETE FROM billseeabout WHERE str IN ('坏页', '负页')"));
    }

    void receiptDialogPages()
    {
        auto d = openDialog<TDLGFrmFINDBILL_SFK>();
        // the invoice kind records the shown choice, also one clicked that was already chosen
        choose(*d, QStringLiteral("发票类型"));
        // The button number is not the recorded value: Option0 of the invoice kind gives '1', and
        // Option2 of the invoice status gives '0'.
        on<QRadioButton>(*d, "Option0")->click();
        choose(*d, QStringLiteral("发票状态"));
        on<QRadioButton>(*d, "Option1")->click();
        // Leaves and re-enters the page, so the status is recorded a first time; the second
        // writing then replaces the value in the same row, without the leading blank.
        choose(*d, QStringLiteral("发票状态"));
        on<QRadioButton>(*d, "Option2")->click();
        choose(*d, QStringLiteral("发票类型"));
        QCOMPARE(rowTexts(*d->VLE1), (QStringList{QStringLiteral("发票类型| ='1'"), QStringLiteral("发票状态|='0'")}));
        QTest::mouseClick(d->ButtonFind, Qt::LeftButton);
        QStringList got = found(d->query());
        got.sort();
        // Only B4 and B5 have invoiceflag 1 and status 0. The expected list is written in sorted
        // order, where A comes before the underscore.
        QCOMPARE(got, (QStringList{QStringLiteral("XAK-0005"), QStringLiteral("X_K-0004")}));
    }

    // The cash and bank bills keep what their criteria ask for in their own places (a payment
    // names its account 付款来源): the
    // expense and other-income bills their category in the lines and their account in the
    // head's VENDORID, their total as the lines' sum; the transfer and the freight payment their
    // amount in DISCAMT. Each criterion a kind offers finds the bills that have it.
    void findsCashAndBankBillsByWhatTheyKeep_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("codes");
        const auto row = [](const char* name, const char* master, const char* criterion, const char* entry, QStringList codes) {
            QTest::newRow(name) << QString::fromLatin1(master) << QString::fromUtf8(criterion) << QString::fromUtf8(entry) << codes;
        };
        row("expense category", "STOREFYKZM", "费用类别", "水电", {"FY-1"});
        // Both bills have a line of this category, and for FY-1 it is not the first one. Each bill
        // must appear once, however many lines it has.
        row("expense category in a second line", "STOREFYKZM", "费用类别", "差旅", {"FY-1", "FY-2"});
        row("expense account", "STOREFYKZM", "付款来源", "现金", {"FY-2"});
        // No line of FY-1 holds 120; it is the sum of its lines, 100 + 20.
        row("expense total", "STOREFYKZM", "总金额", "choice:1 120", {"FY-1"});
        row("expense number", "STOREFYKZM", "单号", "FY-2", {"FY-2"});
        row("expense maker", "STOREFYKZM", "开单人", "张", {"FY-1"});
        row("expense memo", "STOREFYKZM", "备注", "电费", {"FY-1"});
        row("expense employee", "STOREFYKZM", "业务员", "王", {"FY-2"});
        row("expense posted", "STOREFYKZM", "单据状态", "choice:2", {"FY-1", "FY-2"});
        row("expense dates", "STOREFYKZM", "开单日期", "dates:2013-08-01..2013-08-31", {"FY-2"});
        row("income category", "STOREQTSRM", "收入类别", "租金", {"QS-1"});
        row("income account", "STOREQTSRM", "收款去向", "工商", {"QS-1"});
        row("income total", "STOREQTSRM", "总金额", "choice:2 10", {"QS-2"});
        row("receipt account", "STORESKDM", "收款去向", "工商", {"SK-1"});
        row("receipt pay type", "STORESKDM", "收款方式", "现金", {"SK-1"});
        row("receipt total", "STORESKDM", "总金额", "choice:3 10", {"SK-1"});
        row("transfer amount", "STOREMOVEM", "总金额", "choice:1 500", {"MV-1"});
        // The two amount columns are seeded to disagree: YF-1 has 300 in discamt and 1 in sumamt,
        // YF-2 has 40 and 200. Reading sumamt would find YF-2 instead.
        row("freight payment amount", "STOREYUNFEIFKM", "总金额", "choice:3 100", {"YF-1"});
        row("freight payment account", "STOREYUNFEIFKM", "付款来源", "现金", {"YF-2"});
        row("freight payment carrier", "STOREYUNFEIFKM", "运输单位名称", "安捷", {"YF-2"});
        row("freight payment carrier code", "STOREYUNFEIFKM", "运输单位编码", "01", {"YF-1"});
        // the sales outbound bill's client is its buyer, not the owner of the goods it takes
        row("sales buyer", "STOREXSCKM", "客户名称", "绿野", {"XK-1"});
        // XK-2 has 00000003 as clientid and 00000004 as newclientid. A search that used clientid
        // would find nothing for this code, and would give XK-2 in place of XK-1 for 绿野.
        row("sales buyer code", "STOREXSCKM", "客户编码", "00000004", {"XK-2"});
        row("sales owner is no buyer", "STOREXSCKM", "客户名称", "自营", {});
    }
    void findsCashAndBankBillsByWhatTheyKeep()
    {
        QFETCH(QString, master);
        QFETCH(QString, criterion);
        QFETCH(QString, entry);
        QFETCH(QStringList, codes);
        static bool seeded = false;
        // The slot runs once for every data row, but the bills are to be inserted once; the static
        // flag keeps later rows from adding them again.
        if (!seeded) {
            seeded = true;
            db->exec(QStringLiteral("INSERT INTO bank (bankid, code, bankname) VALUES ('B1', 'B1', '工商银行'), ('B2', 'B2', '现金')"));
            db->exec(QStringLiteral("INSERT INTO outtype (lcode, name, prevno) VALUES ('0001', '水电费', '0000'), ('0002', '差旅费', '0000')"));
            db->exec(QStringLiteral("INSERT INTO intype (lcode, name, prevno) VALUES ('0001', '租金', '0000'), ('0002', '利息', '0000')"));
            db->exec(QStringLiteral("INSERT INTO paytype (paytypeid, code, paytypename) VALUES ('P1', '01', '现金'), ('P2', '02', '转帐')"));
            db->exec(QStringLiteral("INSERT INTO employ (empid, code, name) VALUES ('E1', '0001', '王五')"));
            db->exec(QStringLiteral("INSERT INTO yunshudw (yunshudwid, code, yunshudwname) VALUES ('Y1', '01', '顺丰冷运'), "
                                    "('Y2', '02', '安捷物流')"));
            db->exec(QStringLiteral("INSERT INTO storefykzm (billid, code, billdate, makeman, memo, vendorid, empid, flagpost) VALUES "
                                    "('F1', 'FY-1', '2013-07-01', '张三', '七月电费', 'B1', NULL, 0), "
                                    "('F2', 'FY-2', '2013-08-01', '李四', NULL, 'B2', 'E1', 0)"));
            db->exec(QStringLiteral("INSERT INTO storefykzd (itemno, billid, storeid, quantity) VALUES "
                                    "('F1-1', 'F1', '0001', 100), ('F1-2', 'F1', '0002', 20), ('F2-1', 'F2', '0002', 30)"));
            db->exec(QStringLiteral("INSERT INTO storeqtsrm (billid, code, billdate, vendorid) VALUES "
                                    "('Q1', 'QS-1', '2013-07-01', 'B1'), ('Q2', 'QS-2', '2013-07-02', 'B2')"));
            db->exec(QStringLiteral("INSERT INTO storeqtsrd (itemno, billid, storeid, quantity) VALUES "
                                    "('Q1-1', 'Q1', '0001', 80), ('Q2-1', 'Q2', '0002', 5)"));
            db->exec(QStringLiteral("INSERT INTO storeskdm (billid, code, billdate, bankid, paytypeid, sumamt) VALUES "
                                    "('S1', 'SK-1', '2013-07-01', 'B1', 'P1', 90), ('S2', 'SK-2', '2013-07-01', 'B2', 'P2', 5)"));
            db->exec(QStringLiteral("INSERT INTO storemovem (billid, code, billdate, vendorid, bumenid, discamt) VALUES "
                                    "('M1', 'MV-1', '2013-07-01', 'B1', 'B2', 500), ('M2', 'MV-2', '2013-07-01', 'B2', 'B1', 70)"));
            // The account set may already hold clients with these ids, and such rows are kept as
            // they are.
            db->exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('9999', '9999', '自营业务'), "
                                    "('00000003', '00000003', '绿野果蔬'), ('00000004', '00000004', '江苏肉联厂') "
                                    "ON CONFLICT DO NOTHING"));
            db->exec(QStringLiteral("INSERT INTO storexsckm (billid, code, billdate, clientid, newclientid) VALUES "
                                    "('X1', 'XK-1', '2013-07-01', '9999', '00000003'), "
                                    "('X2', 'XK-2', '2013-07-01', '00000003', '00000004')"));
            db->exec(QStringLiteral("INSERT INTO storeyunfeifkm (billid, code, billdate, vendorid, bankid, discamt, sumamt) VALUES "
                                    "('YF1', 'YF-1', '2013-07-01', 'Y1', 'B1', 300, 1), ('YF2', 'YF-2', '2013-07-01', 'Y2', 'B2', 40, 200)"));
        }
        // openDialog is tied to TESTBILLM, so the dialog is set up by hand for the bill kind of
        // the data row.
        TDLGFrmFINDBILL d;
        d.prepare(master, QSqlDatabase::database());
        d.show();
        enter(d, criterion, entry, true);
        QTest::mouseClick(d.ButtonFind, Qt::LeftButton);
        QCOMPARE(d.QDialog::result(), QDialog::Accepted);
        // a payment's account is asked and listed as 付款来源, the expense category as itself
        if (!entry.startsWith(QLatin1String("dates:"))) {
            QCOMPARE(d.VLE1->rows().first().label, criterion);
            // Without a name, findChild gives the first label of the page, taken here as its
            // title. The carrier code page is titled with the carrier alone, hence the exception.
            if (auto* title = d.PageControl1->currentWidget()->findChild<QLabel*>())
                QCOMPARE(title->text(), criterion == QStringLiteral("运输单位编码") ? QStringLiteral("运输单位") : criterion);
        }
        QStringList got = found(d.query());
        got.sort();
        QCOMPARE(got, codes);
    }

    // Every criterion offered for a bill kind of the account set runs on that bill kind's tables.
    void everyOfferedCriterionRunsOnItsBillKind()
    {
        db->exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('S1', '01', '一号库') "
                                "ON CONFLICT DO NOTHING"));
        const QStringList sfk{"storexsskm", "storecgfkm", "storexsfpm", "storecgfpm"};
        Dataset kinds;
        // Besides str, pagecontrol and sunxu, the columns of billseeabout are the bill kinds, so
        // the list of kinds is read from the catalog. The kind added by this test is left out.
        kinds.setSql(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_name = 'billseeabout' "
                                    "AND column_name NOT IN ('str', 'pagecontrol', 'sunxu', 'testbillm')"));
        kinds.open();
        // Without a lower bound, an empty column list would let the loop below pass without
        // testing anything.
        QVERIFY(kinds.recordCount() >= 20);
        for (int k = 0; k < kinds.recordCount(); ++k) {
            const QString table = kinds.valueAt(k, 0).toString();
            std::unique_ptr<FindBillDialogBase> d;
            // The catalog gives the names in lower case, as sfk does; prepare gets them in upper
            // case.
            if (sfk.contains(table))
                d = std::make_unique<TDLGFrmFINDBILL_SFK>();
            else
                d = std::make_unique<TDLGFrmFINDBILL>();
            d->prepare(table.toUpper(), QSqlDatabase::database());
            d->show();
            QVERIFY2(d->ListBox1->count() > 0, qPrintable(table));
            for (int i = 0; i < d->ListBox1->count(); ++i) {
                choose(*d, d->ListBox1->item(i)->text());
                QWidget* page = d->PageControl1->currentWidget();
                // Fills whichever of the known controls the page has, since pages differ from
                // criterion to criterion. An entry left empty or at "any" might record no row, and
                // its SQL would go untested.
                if (auto* c = page->findChild<QComboBox*>(QStringLiteral("Choice")))
                    c->setCurrentIndex(1);
                if (auto* e = page->findChild<QLineEdit*>(QStringLiteral("Edit")))
                    e->setText(QStringLiteral("1"));
                if (auto* r = page->findChild<QRadioButton*>(QStringLiteral("Option1")))
                    r->click();
                if (auto* c = page->findChild<QComboBox*>(QStringLiteral("Combo")))
                    c->setCurrentIndex(0);
                if (auto* e = page->findChild<QDateEdit*>(QStringLiteral("DateStart")))
                    e->setDate(QDate(2013, 1, 1));
            }
            QTest::mouseClick(d->ButtonFind, Qt::LeftButton);
            // More rows than criteria are allowed because a date range gives two.
            QCOMPARE(d->VLE1->rows().size() >= d->ListBox1->count(), true);
            try {
                // The result does not matter here, just that the statement runs with all criteria
                // of the kind at once. The message names the table, as one slot covers all kinds.
                found(d->query());
            } catch (const std::exception& e) {
                QFAIL(qPrintable(table + QStringLiteral(": ") + QString::fromUtf8(e.what())));
            }
        }
    }

    void theEngineRunsTheDialogAndPairsTheLinesQuery()
    {
        TDBOperation engine;
        engine.MasterTableName = QStringLiteral("TESTBILLM");
        engine.DetailTableName = QStringLiteral("TESTBILLD");
        // A marker text, so that any change made by a cancelled search would show.
        engine.qryDetailSQLFIND = QStringLiteral("unchanged");
        // cancelled: no result, nothing changed
        whenModal<TDLGFrmFINDBILL>([](TDLGFrmFINDBILL& d) { QTest::mouseClick(d.ButtonCancel, Qt::LeftButton); });
        QVERIFY(!engine.FindBill());
        QCOMPARE(engine.qryDetailSQLFIND, QStringLiteral("unchanged"));

        whenModal<TDLGFrmFINDBILL>([](TDLGFrmFINDBILL& d) {
            choose(d, QStringLiteral("数量"));
            on<QComboBox>(d, "Choice")->setCurrentIndex(3);
            type(d, QStringLiteral("5"));
            QTest::mouseClick(d.ButtonFind, Qt::LeftButton);
        });
        QVERIFY(engine.FindBill());
        // The lines are not narrowed to the quantity asked for: the search picks bills, and the
        // lines query shows all lines of the bill it is paired with.
        QCOMPARE(engine.qryDetailSQLFIND, QStringLiteral(" select * from  TESTBILLD where BILLID=:BILLID ORDER BY ITEMNO"));
        // the window reopens its head and lines with the found queries
        Dataset master;
        // SQL and values have to travel together, since the statement holds placeholders such as
        // :qbe1 that mean nothing without the parameters.
        QbeQuery{engine.qryMasterSQLFIND, engine.qryMasterFINDParams}.applyTo(master);
        master.open();
        QCOMPARE(master.recordCount(), 1);
        QCOMPARE(master.value(QStringLiteral("CODE")).toString(), QStringLiteral("XK-0002"));
        Dataset lines;
        lines.setSql(engine.qryDetailSQLFIND);
        // The :BILLID of the lines query is filled from the master's current record, so the master
        // must be open first. B2 has one line.
        lines.setMaster(&master, {QStringLiteral("BILLID")});
        lines.open();
        QCOMPARE(lines.recordCount(), 1);

        // the receipt dialog for the receipt kind of engine
        whenModal<TDLGFrmFINDBILL_SFK>([](TDLGFrmFINDBILL_SFK& d) {
            choose(d, QStringLiteral("发票状态"));
            on<QRadioButton>(d, "Option1")->click();
            QTest::mouseClick(d.ButtonFind, Qt::LeftButton);
        });
        QVERIFY(engine.FindBillSFK());
        // The status choice is the sole condition, so its value is bound as qbe1; Option1 gives
        // "1".
        QCOMPARE(engine.qryMasterFINDParams.value(QStringLiteral("qbe1")).toString(), QStringLiteral("1"));
    }
};

// Supplies main with an application object, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestFindBill)
#include "tst_findbill.moc"
