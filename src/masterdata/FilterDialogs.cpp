/*
 * Builds the conditions that narrow the employee, client, vendor and goods lists. A table per list
 * describes each criterion: its entry, the SQL text of its column and its form. MasterFilterDialog
 * turns such a table into pages and remembers which page belongs to which list entry; the four
 * subclasses supply table, titles and first page. Each Get function shows its dialog modally and
 * hands back the joined condition. The caller passes that with its select to OpenFilteredList,
 * which reopens the dataset filtered or, failing that, with every record.
 */
#include "masterdata/FilterDialogs.h"

#include "data/Dataset.h"

#include <QApplication>
#include <QListWidget>
#include <QStackedWidget>
#include <memory>

namespace {
using F = FilterCriterion;

// The date the employee dialog's pickers open on, every time.
const QDate kPickerDate(2004, 7, 12);

// The last entry has an empty text, not a null one: it still takes a row in the list box, and
// NoPage leaves that row without a page. A null item does the opposite and adds a page without a
// list row.
const QList<FilterCriterion>& employCriteria()
{
    static const QList<FilterCriterion> c{
        {.item = "员工编码", .label = nullptr, .column = "CODE", .closing = ""},
        {.item = "员工名称", .label = nullptr, .column = "name", .closing = ""},
        {.item = "出生日期", .label = nullptr, .column = "BIRTHDAY", .closing = "", .form = F::DateRange},
        {.item = "性别", .label = nullptr, .column = "", .closing = "", .form = F::Sex},
        {.item = "籍贯", .label = nullptr, .column = "rootADDRESS", .closing = ""},
        {.item = "学历", .label = nullptr, .column = "CULTURE", .closing = "", .form = F::Contains, .note = nullptr, .items = {QStringLiteral("小学"), QStringLiteral("小学大班")}},
        {.item = "员工类型", .label = nullptr, .column = "EMPTYPEID", .closing = "", .form = F::Contains, .note = nullptr, .items = {QStringLiteral("小学"), QStringLiteral("小学大班")}},
        {.item = "入职日期", .label = nullptr, .column = "joIndate", .closing = "", .form = F::DateRange},
        {.item = "身份证号码", .label = nullptr, .column = "IDCARD", .closing = ""},
        {.item = "职务", .label = nullptr, .column = "duty", .closing = ""},
        {.item = "家庭电话", .label = nullptr, .column = "homephone", .closing = ""},
        {.item = "常用电话", .label = nullptr, .column = "tel1", .closing = ""},
        {.item = "备用电话", .label = nullptr, .column = "tel2", .closing = ""},
        {.item = "邮编", .label = nullptr, .column = "zip", .closing = ""},
        {.item = "住址", .label = nullptr, .column = "ADDRESS", .closing = ""},
        {.item = "EMAIL", .label = nullptr, .column = "EMAIL", .closing = ""},
        {.item = "", .label = nullptr, .column = "", .closing = "", .form = F::NoPage},
    };
    return c;
}

// The client and vendor criteria; the client's department and salesman expressions end in a
// blank, the vendor's do not.
QList<FilterCriterion> partyCriteria(bool client)
{
    // The column text opens a subquery that the closing text ends. For an entry of 北 the joined
    // row reads in effect (areaid in(select lcode from area where name like '%北%')), so parties
    // are found by the name of their area. Changing one half without the other unbalances the
    // parentheses.
    const F area{.item = "所属区域", .label = nullptr, .column = "areaid in(select lcode from area where name", .closing = ")"};
    const F dept{.item = "跟踪部门", .label = nullptr,
                 .column = client ? "bumenid in (select bumenid from bumen where bumenname " : "bumenid in (select bumenid from bumen where bumenname",
                 .closing = ")"};
    const F emp{.item = "业务员", .label = nullptr,
                .column = client ? "empid in (select empid from EMPLOY where name " : "empid in (select empid from EMPLOY where name",
                .closing = ")"};
    const F legal{.item = "法人代表", .label = nullptr, .column = "legalrep", .closing = ""};
    const F contact{.item = "联系人", .label = nullptr, .column = "contator", .closing = ""};
    const F mobile{.item = "手机号码", .label = nullptr, .column = "mobilephone", .closing = ""};
    const F phone{.item = "联系电话", .label = nullptr, .column = "phone", .closing = ""};
    const F tel2{.item = "备用电话", .label = nullptr, .column = "tel2", .closing = ""};
    const F fax{.item = "传真", .label = nullptr, .column = "fax", .closing = ""};
    const F zip{.item = "邮政编码", .label = nullptr, .column = "zip", .closing = ""};
    const F address{.item = "地址", .label = nullptr, .column = "address", .closing = ""};
    const F bank{.item = "开户银行", .label = nullptr, .column = "BANK", .closing = ""};
    const F bankId{.item = "银行帐号", .label = nullptr, .column = "BANKID", .closing = ""};
    const F taxId{.item = "纳税号", .label = nullptr, .column = "TAXID", .closing = ""};
    const F email{.item = "Email", .label = "EMAIL", .column = "EMAIL", .closing = ""};
    const F url{.item = "网址", .label = nullptr, .column = "URL", .closing = ""};
    const F shipType{.item = "运输方式", .label = nullptr, .column = "shiptype", .closing = ""};
    const F shipTo{.item = "送货地点", .label = nullptr, .column = "shipto", .closing = ""};
    const F memo{.item = "备注", .label = nullptr, .column = "memo", .closing = ""};
    // Position matters in both returned lists, because pages are numbered in this order and the
    // dialogs open on a fixed number. Here code is 0, name 1 and level 2, which puts 所属区域 on page
    // 3, the number TFormClientFilter passes. An entry inserted before it shifts that page.
    if (client)
        return {{.item = "客户编码", .label = nullptr, .column = "CODE", .closing = ""},
                {.item = "客户名称", .label = nullptr, .column = "name", .closing = ""},
                {.item = "客户等级", .label = nullptr, .column = "lev", .closing = "", .form = F::Equal, .note = "注：请输入数字"},
                area, dept, emp, legal, contact, mobile, phone, tel2, fax, zip, address, bank, bankId, taxId,
                // the credit limit is a number: compared as its text, as the contains form expects
                {.item = "信誉额度", .label = nullptr, .column = "CAST(credit AS varchar)", .closing = ""},
                email, url, shipType, shipTo, memo};
    // Without level and credit limit, and with some shared criteria in another order, the numbers
    // differ from the client's: 网址 is page 14 here, the one TFormVENDORFilter opens on.
    return {{.item = "供应商编码", .label = nullptr, .column = "CODE", .closing = ""},
            {.item = "供应商名称", .label = nullptr, .column = "name", .closing = ""},
            area, dept, emp, legal, contact, phone, mobile, tel2, fax, zip, address, email, url, bank, bankId, taxId,
            shipType, shipTo, memo};
}

const QList<FilterCriterion>& goodsCriteria()
{
    // In the type criterion the dot before the wildcard keeps neighbours apart: a matched type 01
    // takes in 01 itself and 01.02, but not 011.
    static const QList<FilterCriterion> c{
        {.item = "钢材编号", .label = nullptr, .column = "CODE", .closing = ""},
        {.item = "钢材名称", .label = nullptr, .column = "name", .closing = ""},
        {.item = "规格", .label = "钢材规格", .column = "SPECname", .closing = ""},
        {.item = "材质", .label = "钢材材质", .column = "MODELNAME", .closing = ""},
        {.item = "产地", .label = nullptr, .column = "MAKEAREA", .closing = ""},
        {.item = "单位", .label = "基本单位", .column = "unit", .closing = ""},
        // goods carry codes of the goods-type tree; a type takes in the types under it
        {.item = "钢材类别", .label = nullptr,
         .column = "LCODE  IN (SELECT N.LCODE FROM GOODSTYPENEW N JOIN GOODSTYPENEW T ON (N.LCODE = T.LCODE OR N.LCODE LIKE T.LCODE || '.%') WHERE T.NAME",
         .closing = ")"},
        {.item = "成本核算方法", .label = nullptr, .column = "INF_COSTINGTYPEID IN (SELECT INF_COSTINGTYPEID FROM INF_COSTINGTYPE WHERE NAME", .closing = ")"},
        {.item = "备注", .label = nullptr, .column = "MEMO", .closing = ""},
        // pages no list item shows: the shelf page shows when the dialog opens
        {nullptr, "存放货架", "HUOJIANAME", ""},
    };
    return c;
}

// Runs one dialog from construction to destruction. The condition is returned by value before the
// unique_ptr deletes the dialog, so it outlives the rows it was joined from. Closing without
// acceptance gives an empty query, which OpenFilteredList reads as no filter.
template<class D>
QbeQuery runFilter()
{
    auto dialog = std::make_unique<D>(qApp->activeWindow());
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->condition();
}
} // namespace

// Walks the criteria once, adding a page where the form has one and a list row where the item is
// not null. The two are independent, so m_pageOfItem records the link. In the employee list 出生日期
// comes third and gets page 2, named TabSheet3.
MasterFilterDialog::MasterFilterDialog(const QString& objectName, const QString& caption,
                                       const QList<FilterCriterion>& criteria, int firstPage, QWidget* parent,
                                       Qt::WindowFlags flags)
    : QbeDialog(parent, flags)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    for (const FilterCriterion& c : criteria) {
        const QString item = QString::fromUtf8(c.item ? c.item : "");
        const QString label = c.label ? QString::fromUtf8(c.label) : item;
        const QString column = QString::fromUtf8(c.column);
        QbePage* page = nullptr;
        switch (c.form) {
        case F::Contains:
        case F::Equal: {
            auto* p = new QbeTextPage(label, label, column, QString::fromUtf8(c.closing),
                                      c.form == F::Equal ? QbeTextPage::Equals : QbeTextPage::ContainsAlways, this);
            if (!c.items.isEmpty())
                p->setItems(c.items);
            if (c.note)
                p->setNote(QString::fromUtf8(c.note));
            page = p;
            break;
        }
        case F::DateRange: {
            auto* p = new QbeDateRangePage(label, column,
                                           {label, label + QLatin1Char(' '), QStringLiteral(">= '"),
                                            QStringLiteral("<= '"), QString()},
                                           this);
            p->setDates(kPickerDate);
            page = p;
            break;
        }
        case F::Sex:
            page = new QbeChoicePage(label, label, column,
                                     {{QStringLiteral("男"), {}, {}, {}}, {QStringLiteral("女"), {}, {}, {}}}, this);
            break;
        case F::NoPage:
            break;
        }
        const int index = page ? addPage(page, QStringLiteral("TabSheet%1").arg(PageControl1->count() + 1)) : -1;
        // m_pageOfItem grows only together with ListBox1, so a list row is also its index there.
        // Adding to one without the other would make later entries open the wrong page.
        if (c.item) {
            ListBox1->addItem(item);
            m_pageOfItem << index;
        }
    }
    showPage(firstPage);
}

// Answers -1 for an entry without a page, and also for an item outside the list, where value falls
// back to its default.
int MasterFilterDialog::pageForItem(QListWidgetItem* item)
{
    return m_pageOfItem.value(ListBox1->row(item), -1);
}

QbeQuery MasterFilterDialog::condition() const
{
    return VLE1->joined(QbeConditionList::Parenthesized);
}

TuformfilterEMPLOY1::TuformfilterEMPLOY1(QWidget* parent)
    : MasterFilterDialog(QStringLiteral("uformfilterEMPLOY1"), QStringLiteral("员工资料过滤"), employCriteria(), 0,
                         parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint)
{
    VLE1->setObjectName(QStringLiteral("VLe1"));
    VLE1->setDoubleClickRemoves(true);
}

TFormClientFilter::TFormClientFilter(QWidget* parent)
    : MasterFilterDialog(QStringLiteral("FormClientFilter"), QStringLiteral("客户资料过滤"), partyCriteria(true), 3, parent)
{
    VLE1->setDoubleClickRemoves(true);
}

TFormVENDORFilter::TFormVENDORFilter(QWidget* parent)
    : MasterFilterDialog(QStringLiteral("FormVENDORFilter"), QStringLiteral("供应商资料过滤"), partyCriteria(false), 14,
                         parent)
{
    VLE1->setDoubleClickRemoves(true);
}

// Opens on page 9, the shelf page. It has no list entry, so once another criterion is chosen no
// entry leads back to it.
TformGOODsfilter::TformGOODsfilter(QWidget* parent)
    : MasterFilterDialog(QStringLiteral("formGOODsfilter"), QStringLiteral("货品资料过滤"), goodsCriteria(), 9, parent)
{
}

QbeQuery GetEmployFilter()
{
    return runFilter<TuformfilterEMPLOY1>();
}

QbeQuery GetClientFilter()
{
    return runFilter<TFormClientFilter>();
}

QbeQuery GetVendorFilter()
{
    return runFilter<TFormVENDORFilter>();
}

QbeQuery GetGoodsFilter()
{
    return runFilter<TformGOODsfilter>();
}

// The select must not bring a where or order by of its own, because the condition is appended
// behind it. Only a failure of the filtered open is swallowed; an error in the plain select
// reaches the caller.
void OpenFilteredList(Dataset& ds, const QString& select, const QbeQuery& condition)
{
    ds.close();
    if (!condition.isEmpty()) {
        QbeQuery q = condition;
        q.sql = select + QStringLiteral(" where ") + condition.sql;
        q.applyTo(ds);
        try {
            ds.open();
            return;
        } catch (const std::exception&) {
            // a condition the server cannot evaluate lists every record
        }
    }
    // Reached without a condition or after the filtered open failed. In the second case the
    // dataset still carries the filter's text and values, so both are replaced: the plain select
    // has no placeholder for a leftover value.
    ds.setSql(select);
    ds.clearParams();
    ds.open();
}
