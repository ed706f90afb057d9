/*
 * Asks for search criteria and turns them into a parameterised select over a bill kind's heads,
 * plus a select for the lines of one bill. FindBill and FindBillSFK both go through runFind: the
 * dialog's constructor adds its pages, prepare() lists the criteria offered for the table,
 * pageForItem() picks the page for a chosen one, and find() joins what the pages recorded into the
 * result. Pages are found by their position, which the table BillSeeAbout stores, so their order
 * must not change. Line and head criteria are written as fragments that find() completes with the
 * table name.
 */
#include "billengine/FindBillDialog.h"

#include "data/Dataset.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QString kStartLater = QStringLiteral("开始日期不能大于终止日期");

// Table names cannot be bound as parameters and are joined into the SQL text, so each name has to
// pass this check before it is used.
void requireTableName(const QString& name)
{
    if (!isSqlIdentifier(name))
        throw SqlError(QStringLiteral("不是有效的表名：%1").arg(name));
}

// The store page: a drop-down of the stores; the shown store name is the entry, matched as the
// goods-code page's begins-with/contains choice says.
class StorePage : public QbePage
{
public:
    // Both pointers are borrowed and have to outlive the page. The store list is still closed at
    // this point; the drop-down gets its entries when the list reports new rows.
    StorePage(Dataset* stores, QbeTextPage* choiceFrom, QWidget* parent)
        : QbePage(parent), m_stores(stores), m_choiceFrom(choiceFrom)
    {
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLabel(QStringLiteral("仓库名称"), this));
        m_combo = new QComboBox(this);
        m_combo->setObjectName(QStringLiteral("Combo"));
        l->addWidget(m_combo);
        l->addStretch();
        watch(m_combo);
        connect(stores, &Dataset::rowsReset, this, [this] { fill(); });
    }

    void record(QbeConditionList& list) override
    {
        // With nothing chosen the name is empty and the page records no condition.
        const QString name = m_combo->currentIndex() >= 0 ? m_combo->currentData().toString() : QString();
        if (name.isEmpty())
            return;
        // Closes two parentheses: the one opened by the store subselect and the one find() puts in
        // front. For the stem STOREXSCK the condition reads billid in (select billid from
        // STOREXSCKD where StoreID in (select StoreID from Store where StoreName … )).
        const QString closing = QStringLiteral("))");
        QbePredicate p;
        p.op = QbePredicate::Like;
        p.closing = closing;
        QString text;
        if (m_choiceFrom->containsChosen()) {
            // The predicate and the text have to describe the same match. Only the predicate's
            // value goes through likeLiteral, so that pattern characters in a store name count as
            // plain characters; the percent signs are added after that.
            p.value = QLatin1Char('%') + likeLiteral(name) + QLatin1Char('%');
            text = QStringLiteral("like '%") + name + QStringLiteral("%'") + closing;
        } else {
            p.value = likeLiteral(name) + QLatin1Char('%');
            text = QStringLiteral("like '") + name + QStringLiteral("%'") + closing;
        }
        list.write(QStringLiteral("仓库名称"), text,
                   QStringLiteral("D where StoreID in (select StoreID from Store where StoreName "), p);
    }

    QComboBox* combo() const { return m_combo; }

private:
    void fill()
    {
        // Clearing the drop-down loses the choice, so the chosen name and the touched state are
        // taken first and put back at the end. Otherwise each refill would look like an entry by
        // the user.
        const QString shown = m_combo->currentData().toString();
        const bool t = isTouched();
        m_combo->clear();
        for (int r = 0; r < m_stores->recordCount(); ++r) {
            const QString name = m_stores->valueAt(r, QStringLiteral("STORENAME")).toString();
            // The entry shows name and code, but its data is the name alone, which is what
            // record() compares with StoreName.
            m_combo->addItem(name + QStringLiteral("  ") + m_stores->valueAt(r, QStringLiteral("CODE")).toString(), name);
        }
        // findData gives -1 for a store that is no longer in the list, which leaves nothing
        // chosen.
        m_combo->setCurrentIndex(shown.isEmpty() ? -1 : m_combo->findData(shown));
        if (!t)
            untouch();
    }

    Dataset* m_stores;
    QbeTextPage* m_choiceFrom;
    QComboBox* m_combo;
};

// Criteria whose column a bill kind keeps elsewhere: the expense and other-income bills keep
// their category in the lines (STOREID), their account in the head's VENDORID and their total
// only as the sum of the lines; the bank transfer and the freight payment keep their amount in
// DISCAMT; the sales outbound bill names its buyer in NEWCLIENTID (CLIENTID is the owner of the
// goods taken). Keyed by the page's column expression.
struct KindColumn
{
    const char* master;
    // Compared character by character, double and trailing spaces included. When a page's column
    // text changes, its row here has to change with it, or the page's own column is used again.
    const char* column;
    // Has to leave as many parentheses open as the column it replaces, because the page's closing
    // text follows either of them.
    const char* replacement;
};

// Category, account and total of the expense and income bills each have a row per table. Their
// totals skip lines without a category, and coalesce turns a bill without such lines into 0, so
// that a search by amount can still compare it. The inner selects refer to the heads by table
// name, which works because find() gives that table no alias.
constexpr KindColumn kKindColumns[] = {
    {.master = "STOREFYKZM", .column = "STOREID  IN (SELECT LCODE FROM outTYPE WHERE NAME",
     .replacement = "billid IN (SELECT d.billid FROM STOREFYKZD d JOIN outTYPE t ON t.LCODE = d.STOREID WHERE t.NAME"},
    {.master = "STOREFYKZM", .column = "BANKID IN(SELECT BANKID FROM BANK WHERE BANKNAME",
     .replacement = "VENDORID IN(SELECT BANKID FROM BANK WHERE BANKNAME"},
    {.master = "STOREFYKZM", .column = "SUMAMT",
     .replacement = "(SELECT coalesce(sum(d.quantity), 0) FROM STOREFYKZD d WHERE d.billid = STOREFYKZM.billid "
                    "AND coalesce(trim(d.storeid), '') <> '')"},
    {.master = "STOREQTSRM", .column = "STOREID  IN (SELECT LCODE FROM INTYPE WHERE NAME",
     .replacement = "billid IN (SELECT d.billid FROM STOREQTSRD d JOIN INTYPE t ON t.LCODE = d.STOREID WHERE t.NAME"},
    {.master = "STOREQTSRM", .column = "BANKID IN(SELECT BANKID FROM BANK WHERE BANKNAME",
     .replacement = "VENDORID IN(SELECT BANKID FROM BANK WHERE BANKNAME"},
    {.master = "STOREQTSRM", .column = "SUMAMT",
     .replacement = "(SELECT coalesce(sum(d.quantity), 0) FROM STOREQTSRD d WHERE d.billid = STOREQTSRM.billid "
                    "AND coalesce(trim(d.storeid), '') <> '')"},
    {.master = "STOREXSCKM", .column = "clientid  in ( select clientid from VIEWCLIENT where code ",
     .replacement = "newclientid  in ( select clientid from VIEWCLIENT where code "},
    {.master = "STOREXSCKM", .column = "clientid  in ( select clientid from VIEWCLIENT where name ",
     .replacement = "newclientid  in ( select clientid from VIEWCLIENT where name "},
    {.master = "STOREMOVEM", .column = "SUMAMT", .replacement = "DISCAMT"},
    {.master = "STOREYUNFEIFKM", .column = "SUMAMT", .replacement = "DISCAMT"},
};

QString kindColumn(const QString& master, const QString& column)
{
    // The table name is matched without regard to case, the column exactly. A pair without a row
    // falls through and keeps the page's column.
    for (const KindColumn& k : kKindColumns)
        if (master.compare(QLatin1String(k.master), Qt::CaseInsensitive) == 0 && column == QLatin1String(k.column))
            return QString::fromLatin1(k.replacement);
    return column;
}

// Runs one search with dialog class D. The result is written only after the user accepts, so a
// cancelled search leaves the caller's previous query as it was; a bad table name or a failed
// query throws before the dialog is shown.
template<class D>
bool runFind(const QString& masterTableName, const QString& detailTableName, FindBillResult& result,
             const QSqlDatabase& db)
{
    // head-only bills have no lines table: their find reads heads alone
    if (!detailTableName.isEmpty())
        requireTableName(detailTableName);
    D dlg(QApplication::activeWindow());
    dlg.prepare(masterTableName, db);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The query was built by find() while the dialog was open; here it is only fetched.
    result.master = dlg.query();
    // :BILLID stays a placeholder for the caller to fill with the bill whose lines it wants.
    // Head-only kinds get an empty string.
    result.detailSql = detailTableName.isEmpty() ? QString()
                                                 : QStringLiteral(" select * from  ") + detailTableName
                                                       + QStringLiteral(" where BILLID=:BILLID ORDER BY ITEMNO");
    return true;
}
} // namespace

// ---- base

FindBillDialogBase::FindBillDialogBase(int lastPage, QWidget* parent)
    : QbeDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint),
      m_lastPage(lastPage)
{
    setWindowTitle(QStringLiteral("查找单据"));
    // Two hidden editors carry state: this one the stem of the table name, the next one the text
    // of the last query built.
    EditTableName = new QLineEdit(this);
    EditTableName->setObjectName(QStringLiteral("EditTableName"));
    EditTableName->hide();
    EditRETURNSTR = new QLineEdit(this);
    EditRETURNSTR->setObjectName(QStringLiteral("EditRETURNSTR"));
    EditRETURNSTR->hide();
}

QString FindBillDialogBase::stem() const
{
    return EditTableName->text();
}

void FindBillDialogBase::prepare(const QString& masterTableName, const QSqlDatabase& db)
{
    // Checked first because the name is used below as a column name as well as for building table
    // names.
    requireTableName(masterTableName);
    m_db = db;
    ListBox1->clear();
    // Drops the last letter, so the name has to end in its M: STOREXSCKM leaves STOREXSCK, from
    // which find() forms STOREXSCKM and STOREXSCKD.
    EditTableName->setText(masterTableName.chopped(1));
    QSqlQuery q(db);
    // BillSeeAbout has one column per heads table, and a 1 in it offers the criterion for that
    // kind; SunXu sets the order in the list.
    if (!q.exec(QStringLiteral("select str from BillSeeAbout where %1=1 order by SunXu").arg(masterTableName)))
        throw SqlError(q.lastError());
    while (q.next())
        ListBox1->addItem(q.value(0).toString());
    showPage(0);
}

int FindBillDialogBase::pageForItem(QListWidgetItem* item)
{
    // The item's text is the key. A criterion without a stored page number falls back to page 0,
    // the one without a condition.
    const QVariant v = sqlScalar(QStringLiteral("select pagecontrol from BillSeeAbout where str = ?"), {item->text()}, m_db);
    const int page = v.isValid() ? v.toInt() : 0;
    // The stored number may belong to the other dialog, which has a different last page, so it is
    // checked against this dialog's range.
    if (page < 0 || page > m_lastPage)
        return -1;
    // a criterion offered under another label (付款来源 for 收款去向) asks and writes under its own
    if (auto* text = qobject_cast<QbeTextPage*>(this->page(page)); text && text->label() != item->text())
        text->relabel(item->text());
    return page;
}

void FindBillDialogBase::find()
{
    const QString s = stem();
    // The stem goes directly before the fragment, whose first letter completes the table name: "D
    // where price" becomes billid in (select billid from STOREXSCKD where price. The test is
    // exact, so a new fragment has to start with "D where" or "M where" in just this spelling.
    // Other columns belong to the heads table and may be swapped by kindColumn.
    QbeQuery conditions = VLE1->joined(QbeConditionList::AndEach, [&s](const QString& column) {
        // line criteria ("D where …") and head criteria ("M where …") test the bill through its key
        if (column.startsWith(QLatin1String("D where")) || column.startsWith(QLatin1String("M where")))
            return QStringLiteral("billid in (select billid from ") + s + column;
        return kindColumn(s + QLatin1Char('M'), column);
    });
    // 1=1 gives the conditions, each led by its own AND, something to follow. Without conditions
    // the select is still valid and reads all bills of the kind.
    m_result.sql = QStringLiteral("select *  from  ") + s + QStringLiteral("M where 1=1 ") + conditions.sql
                   + QStringLiteral(" ORDER BY CODE");
    // Values travel apart from the text and in step with its placeholders, so the two have to be
    // handed on together.
    m_result.params = conditions.params;
    EditRETURNSTR->setText(m_result.sql);
}

int FindBillDialogBase::add(QbePage* page)
{
    // The count before adding is the new page's index, and so the number by which BillSeeAbout
    // refers to it; the first page is TabSheet0.
    const int index = PageControl1->count();
    return addPage(page, QStringLiteral("TabSheet%1").arg(index));
}

// `closing` goes after the value and has to close what `column` opens, plus the parenthesis find()
// adds for a "D where" or "M where" fragment: none for makeman, one for D where batchcode, two for
// a goods subselect.
QbeTextPage* FindBillDialogBase::textPage(const QString& caption, const QString& label, const char* column,
                                          const char* closing, QbeTextPage::Form form)
{
    auto* p = new QbeTextPage(caption, label, QString::fromUtf8(column), QString::fromUtf8(closing), form, this);
    add(p);
    return p;
}

QbeNumberPage* FindBillDialogBase::numberPage(const QString& caption, const char* column, const char* closing)
{
    auto* p = new QbeNumberPage(caption, caption, QString::fromUtf8(column), QString::fromUtf8(closing), this);
    add(p);
    return p;
}

// Captions are taken by position: the first stands for no condition, the second for '1', the third
// for '0'. A missing caption shows as empty text, since value() does not fail past the end of the
// list.
QbeChoicePage* FindBillDialogBase::flagPage(const QString& caption, const char* column, const QStringList& captions)
{
    // any / yes / no
    const QList<QbeChoicePage::Option> options{
        {captions.value(0), {}, {}, {}},
        {captions.value(1), QStringLiteral("1"), QStringLiteral(" ='1'"), {}},
        {captions.value(2), QStringLiteral("0"), QStringLiteral(" ='0'"), {}},
    };
    auto* p = new QbeChoicePage(caption, caption, QString::fromUtf8(column), options, this);
    add(p);
    return p;
}

QbeDateRangePage* FindBillDialogBase::datePage(const QString& caption, const QString& startLabel,
                                               const QString& endLabel, const char* column, const QString& message)
{
    QbeDateRangePage::Texts t;
    t.startLabel = startLabel;
    t.endLabel = endLabel;
    // Both bounds are inclusive. The opening quote belongs to the prefix texts.
    t.startPrefix = QStringLiteral(" >= '");
    t.endPrefix = QStringLiteral(" <= '");
    t.message = message;
    auto* p = new QbeDateRangePage(caption, QString::fromUtf8(column), t, this);
    add(p);
    return p;
}

// Keeps a page number taken for a criterion that adds nothing to the query, so that the pages
// after it stay at their stored positions.
void FindBillDialogBase::emptyPage(const QString& caption, QWidget* content)
{
    auto* p = new QbePage(this);
    auto* l = new QVBoxLayout(p);
    l->addWidget(new QLabel(caption, p));
    if (content) {
        // The content arrives without a parent; from here on the page owns and frees it.
        content->setParent(p);
        l->addWidget(content);
    }
    l->addStretch();
    add(p);
}

// Adds pages 0 to 30, the same for both dialogs except for the partner columns and the first
// caption. The numbers at the line ends are what BillSeeAbout stores, so a page put in between
// would shift all later ones; a new page belongs after a dialog's last one, with the last page
// number in its constructor raised. Returns the goods-code page, whose match choice the store page
// shares.
QbeTextPage* FindBillDialogBase::addSharedPages(const QString& page0Caption, const PartnerColumns& partner)
{
    QbeTextPage* goodsCode = nullptr;
    using F = QbeTextPage;
    emptyPage(page0Caption);                                                                    // 0
    textPage(QStringLiteral("货品名称"), QStringLiteral("货品名称"),
             "D where goodsid in (select goodsid from goods where name ", "))");                              // 1
    textPage(QStringLiteral("开单人"), QStringLiteral("开单人"), "makeman", "");                             // 2
    // A type with code 01 takes in 01 and 01.02 but not 012, because the pattern includes the dot.
    // Three parentheses are closed: those of the type and goods subselects and the one find()
    // adds.
    textPage(QStringLiteral("货品类别"), QStringLiteral("货品类别"),
             // goods carry codes of the goods-type tree; a type takes in the types under it
             "D where goodsid in (select goodsid from goods where lcode in(select n.lcode from goodstypenew n join "
             "goodstypenew t on (n.lcode = t.lcode or n.lcode like t.lcode || '.%') where t.name ",
             ")))");                                                                                          // 3
    textPage(QStringLiteral("货品规格"), QStringLiteral("货品规格"),
             "D where goodsid in (select goodsid from goods where specname ", "))");                          // 4
    emptyPage(QStringLiteral("货品条码"), new QLineEdit);                                                    // 5
    textPage(QStringLiteral("客户编码"), QStringLiteral("客户编码"),
             partner.clientCode, ")");                              // 6
    textPage(QStringLiteral("客户名称"), QStringLiteral("客户名称"),
             partner.clientName, ")");                              // 7
    // For four heads tables kindColumn replaces SUMAMT, by a sum over the lines or by DISCAMT.
    numberPage(QStringLiteral("总金额"), "SUMAMT");                                                          // 8
    textPage(QStringLiteral("单号"), QStringLiteral("单号"), "code", "");                                    // 9
    datePage(QStringLiteral("开单日期"), QStringLiteral("开单开始日期"), QStringLiteral("开单终止日期"), "BILLDATE",
             kStartLater)->setResetOnChoice(true);                                                           // 10
    textPage(QStringLiteral("业务员"), QStringLiteral("业务员"), "empid IN(SELECT empid FROM employ WHERE name", ")"); // 11
    // The delivery date is kept in invoicedate, the same column the receipts dialog asks for as
    // the invoice date on its page 32.
    datePage(QStringLiteral("交货日期"), QStringLiteral("交货起始日期"), QStringLiteral("交货截止日期"), "invoicedate",
             QStringLiteral("起始日期不能大于终止日期"))->setResetOnChoice(true);                            // 12
    flagPage(QStringLiteral("中止执行"), "sflag", {QStringLiteral("任意"), QStringLiteral("是"), QStringLiteral("否")}); // 13
    textPage(QStringLiteral("备注"), QStringLiteral("备注"), "memo", "");                                    // 14
    // Each line criterion becomes a subselect of its own. A bill with one line matching the
    // quantity and another matching the price is therefore found, even if no single line meets
    // both.
    numberPage(QStringLiteral("数量"), "D where quantity", ")");                                             // 15
    numberPage(QStringLiteral("单价"), "D where price", ")");                                                // 16
    numberPage(QStringLiteral("明细金额"), "D where price*quantity ", ")");                                  // 17
    numberPage(QStringLiteral("已提数量"), "D where wcqty", ")");                                            // 18
    textPage(QStringLiteral("批号"), QStringLiteral("批号"), "D where batchcode", ")");                      // 19
    {
        // expiry dates: two pickers that record nothing
        auto* box = new QWidget;
        auto* bl = new QVBoxLayout(box);
        for (int i = 0; i < 2; ++i) {
            auto* d = new QDateEdit(box);
            d->setCalendarPopup(true);
            bl->addWidget(d);
        }
        emptyPage(QStringLiteral("到期日"), box);                                                            // 20
    }
    textPage(QStringLiteral("收款方式"), QStringLiteral("收款方式"),
             "paytypeid IN(SELECT paytypeid FROM paytype WHERE paytypename", ")", F::Contains);               // 21
    // This text, and those of the two category pages 24 and 30, are keys in kKindColumns and have
    // to stay identical to the entries there.
    textPage(QStringLiteral("收款去向"), QStringLiteral("收款去向"), "BANKID IN(SELECT BANKID FROM BANK WHERE BANKNAME",
             ")", F::Contains);                                                                               // 22
    textPage(QStringLiteral("支票号"), QStringLiteral("支票号"), "OLDBILLCODE", "");                         // 23
    textPage(QStringLiteral("收入类别"), QStringLiteral("收入类别"), "STOREID  IN (SELECT LCODE FROM INTYPE WHERE NAME",
             ")", F::Contains);                                                                               // 24
    textPage(QStringLiteral("供应商编码"), QStringLiteral("供应商编码"),
             partner.vendorCode, ")");                                 // 25
    textPage(QStringLiteral("供应商名称"), QStringLiteral("供应商名称"),
             partner.vendorName, ")");                                 // 26
    goodsCode = textPage(QStringLiteral("货品编码"), QStringLiteral("货品编码"),
                                      "D where goodsid in (select goodsid from goods where code ", "))");    // 27
    // The address is read from invoiceCode, which page 34 of the receipts dialog searches as the
    // invoice number.
    textPage(QStringLiteral("交货地址"), QStringLiteral("交货地址"), "invoiceCode", "");                     // 28
    flagPage(QStringLiteral("单据状态"), "flagpost",
             {QStringLiteral("全部"), QStringLiteral("已记帐"), QStringLiteral("未记帐")});                   // 29
    textPage(QStringLiteral("费用类别"), QStringLiteral("费用类别"), "STOREID  IN (SELECT LCODE FROM outTYPE WHERE NAME",
             ")", F::Contains);                                                                               // 30
    return goodsCode;
}

// ---- the bill windows' dialog

TDLGFrmFINDBILL::TDLGFrmFINDBILL(QWidget* parent) : FindBillDialogBase(34, parent)
{
    setObjectName(QStringLiteral("DLGFrmFINDBILL"));
    // Created before the pages, since the store page connects to its signal in its constructor. It
    // is opened only when a criterion is picked.
    Look_Stock_All = new Dataset(this);
    Look_Stock_All->setObjectName(QStringLiteral("Look_Stock_All"));
    Look_Stock_All->setReadOnly(true);

    // the empty first page tells what to do instead of naming itself
    QbeTextPage* goodsCode = addSharedPages(QStringLiteral("请在左边的“条件项目”中选择一个条件，输入条件值后按“查找”。"),
                                           {"clientid  in ( select clientid from VIEWCLIENT where code ",
                                            "clientid  in ( select clientid from VIEWCLIENT where name ",
                                            "vendorid IN(SELECT vendorid FROM VIEWvendor WHERE code",
                                            "vendorid IN(SELECT vendorid FROM VIEWvendor WHERE name"});
    // Carriers are looked up through vendorid as well: the id is matched against YunShuDW here and
    // against the vendor view on pages 25 and 26.
    textPage(QStringLiteral("运输单位"), QStringLiteral("运输单位编码"),
             "vendorid IN(SELECT YunShuDWid FROM YunShuDW WHERE code", ")");                                 // 31
    textPage(QStringLiteral("运输单位名称"), QStringLiteral("运输单位名称"),
             "vendorid IN(SELECT YunShuDWid FROM YunShuDW WHERE YunShuDWNAME", ")");                         // 32
    textPage(QStringLiteral("规格D"), QStringLiteral("规格D"), "D where SpecNameD ", ")");                   // 33
    // The last page; its index has to equal the 34 passed to the base, or pageForItem() would
    // refuse it.
    add(new StorePage(Look_Stock_All, goodsCode, this));                                                      // 34
}

void TDLGFrmFINDBILL::prepare(const QString& masterTableName, const QSqlDatabase& db)
{
    FindBillDialogBase::prepare(masterTableName, db);
    // Closed before the connection changes, so no rows of an earlier connection stay in the list.
    Look_Stock_All->close();
    Look_Stock_All->setConnectionName(db.connectionName());
}

int TDLGFrmFINDBILL::pageForItem(QListWidgetItem* item)
{
    const int page = FindBillDialogBase::pageForItem(item);
    // The stores are read again at each pick, whichever page it leads to. The new rows make the
    // store page refill, and it keeps its choice if that store is still there.
    Look_Stock_All->close();
    Look_Stock_All->setSql(QStringLiteral("select * from STORE Order  by code"));
    Look_Stock_All->open();
    return page;
}

// ---- the receipt, payment and invoice dialog

TDLGFrmFINDBILL_SFK::TDLGFrmFINDBILL_SFK(QWidget* parent) : FindBillDialogBase(36, parent)
{
    setObjectName(QStringLiteral("DLGFrmFINDBILL_SFK"));
    // These bills hold client and vendor in one head column, VENDOR_CLIENT_ID, so the table of the
    // subselect decides which kind of partner is meant. The returned goods-code page is not
    // needed, as this dialog has no store page.
    addSharedPages(QString(), {"VENDOR_CLIENT_ID  in ( select clientid from client where code ",
                               "VENDOR_CLIENT_ID  in ( select clientid from client where name ",
                               "VENDOR_CLIENT_ID IN(SELECT vendorid FROM vendor WHERE code",
                               "VENDOR_CLIENT_ID IN(SELECT vendorid FROM vendor WHERE name"});
    // The goods id is in the head here. The "M where" form still goes through billid, which is why
    // two parentheses are closed.
    textPage(QStringLiteral("组装件名称"), QStringLiteral("组装件名称"),
             "M where goodsid in (select goodsid from goods where name ", "))");                              // 31
    datePage(QStringLiteral("发票日期"), QStringLiteral("发票开始日期"), QStringLiteral("发票终止日期"), "INVOICEDATE",
             kStartLater);                                                                                    // 32
    {
        // No entry for any type, unlike the state page below: each choice stands for one
        // invoiceflag value, 1 to 3.
        const QList<QbeChoicePage::Option> kinds{
            {QStringLiteral("收据"), QStringLiteral("1"), QStringLiteral(" ='1'"), {}},
            {QStringLiteral("普通发票"), QStringLiteral("2"), QStringLiteral(" ='2'"), {}},
            {QStringLiteral("增值税发票"), QStringLiteral("3"), QStringLiteral(" ='3'"), {}},
        };
        add(new QbeChoicePage(QStringLiteral("发票类型"), QStringLiteral("发票类型"), QStringLiteral("invoiceflag"), kinds,
                              this));                                                                         // 33
    }
    textPage(QStringLiteral("发票号"), QStringLiteral("发票号"), "INVOICEcode", "");                         // 34
    {
        const QList<QbeChoicePage::Option> states{
            {QStringLiteral("全部"), {}, {}, {}},
            {QStringLiteral("已开发票"), QStringLiteral("1"), QStringLiteral(" = 1"), QStringLiteral("='1'")},
            {QStringLiteral("未开发票"), QStringLiteral("0"), QStringLiteral(" =0"), QStringLiteral("='0'")},
        };
        add(new QbeChoicePage(QStringLiteral("发票状态"), QStringLiteral("发票状态"), QStringLiteral("STATUS"), states,
                              this));                                                                         // 35
    }
    // Page 36 is the last one and matches the number passed to the base.
    textPage(QStringLiteral("组装件编码"), QStringLiteral("组装件编码"),
             "M where goodsid in (select goodsid from goods where code ", "))");                              // 36
}

// ---- the engine's operations

bool FindBill(const QString& masterTableName, const QString& detailTableName, FindBillResult& result,
              const QSqlDatabase& db)
{
    return runFind<TDLGFrmFINDBILL>(masterTableName, detailTableName, result, db);
}

bool FindBillSFK(const QString& masterTableName, const QString& detailTableName, FindBillResult& result,
                 const QSqlDatabase& db)
{
    // Differs from FindBill in the dialog class alone, and so in the partner columns and the pages
    // from 31 on.
    return runFind<TDLGFrmFINDBILL_SFK>(masterTableName, detailTableName, result, db);
}
