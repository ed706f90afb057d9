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
    const F area{"所属区域", nullptr, "areaid in(select lcode from area where name", ")"};
    const F dept{"跟踪部门", nullptr,
                 client ? "bumenid in (select bumenid from bumen where bumenname " : "bumenid in (select bumenid from bumen where bumenname",
                 ")"};
    const F emp{"业务员", nullptr,
                client ? "empid in (select empid from EMPLOY where name " : "empid in (select empid from EMPLOY where name",
                ")"};
    const F legal{"法人代表", nullptr, "legalrep", ""};
    const F contact{"联系人", nullptr, "contator", ""};
    const F mobile{"手机号码", nullptr, "mobilephone", ""};
    const F phone{"联系电话", nullptr, "phone", ""};
    const F tel2{"备用电话", nullptr, "tel2", ""};
    const F fax{"传真", nullptr, "fax", ""};
    const F zip{"邮政编码", nullptr, "zip", ""};
    const F address{"地址", nullptr, "address", ""};
    const F bank{"开户银行", nullptr, "BANK", ""};
    const F bankId{"银行帐号", nullptr, "BANKID", ""};
    const F taxId{"纳税号", nullptr, "TAXID", ""};
    const F email{"Email", "EMAIL", "EMAIL", ""};
    const F url{"网址", nullptr, "URL", ""};
    const F shipType{"运输方式", nullptr, "shiptype", ""};
    const F shipTo{"送货地点", nullptr, "shipto", ""};
    const F memo{"备注", nullptr, "memo", ""};
    if (client)
        return {{"客户编码", nullptr, "CODE", ""},
                {"客户名称", nullptr, "name", ""},
                {"客户等级", nullptr, "lev", "", F::Equal, "注：请输入数字"},
                area, dept, emp, legal, contact, mobile, phone, tel2, fax, zip, address, bank, bankId, taxId,
                // the credit limit is a number: compared as its text, as the contains form expects
                {"信誉额度", nullptr, "CAST(credit AS varchar)", ""},
                email, url, shipType, shipTo, memo};
    return {{"供应商编码", nullptr, "CODE", ""},
            {"供应商名称", nullptr, "name", ""},
            area, dept, emp, legal, contact, phone, mobile, tel2, fax, zip, address, email, url, bank, bankId, taxId,
            shipType, shipTo, memo};
}

const QList<FilterCriterion>& goodsCriteria()
{
    static const QList<FilterCriterion> c{
        {"钢材编号", nullptr, "CODE", ""},
        {"钢材名称", nullptr, "name", ""},
        {"规格", "钢材规格", "SPECname", ""},
        {"材质", "钢材材质", "MODELNAME", ""},
        {"产地", nullptr, "MAKEAREA", ""},
        {"单位", "基本单位", "unit", ""},
        // goods carry codes of the goods-type tree; a type takes in the types under it
        {"钢材类别", nullptr,
         "LCODE  IN (SELECT N.LCODE FROM GOODSTYPENEW N JOIN GOODSTYPENEW T ON (N.LCODE = T.LCODE OR N.LCODE LIKE T.LCODE || '.%') WHERE T.NAME",
         ")"},
        {"成本核算方法", nullptr, "INF_COSTINGTYPEID IN (SELECT INF_COSTINGTYPEID FROM INF_COSTINGTYPE WHERE NAME", ")"},
        {"备注", nullptr, "MEMO", ""},
        // pages no list item shows: the shelf page shows when the dialog opens
        {nullptr, "存放货架", "HUOJIANAME", ""},
    };
    return c;
}

template<class D>
QbeQuery runFilter()
{
    auto dialog = std::make_unique<D>(qApp->activeWindow());
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->condition();
}
} // namespace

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
        if (c.item) {
            ListBox1->addItem(item);
            m_pageOfItem << index;
        }
    }
    showPage(firstPage);
}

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
    ds.setSql(select);
    ds.clearParams();
    ds.open();
}
