/*
 * Two price-list windows, one for goods categories and one for extra fees, built on the shared
 * code-table window. Each gives the base class a constant definition of its table, then adds its
 * own fields, binds them to ADQrySingle and sets the list columns. Most fields are bound directly;
 * the fee method is the exception, since it is stored as a number and shown as a name, and
 * showMethod keeps its combo in step with the current row. New rows get their starting values in
 * AfterInsert, after the base class has done its part.
 */
#include "masterdata/TariffWindows.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/LookupCache.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The table's key is GOODSTYPEDJID, an eight-character key, and not the CODE by which the rows are
// sorted and which the user sees.
const CodeTableDef kGoodsTypeDJ{.formName = "FormGoodsTypeDJ", .title = "货品类别与定价", .table = "goodstypedj",
                                .sql = "SELECT * FROM GOODSTYPEDJ ORDER BY CODE", .keyField = "GOODSTYPEDJID",
                                .keySource = CodeTableDef::EightCharacterKey, .keyTable = "GOODSTYPEDJ",
                                .nameField = "NAME", .codeLabel = "类别编码", .nameLabel = "类别名称",
                                .lookups = {QStringLiteral("LOOK_GoodsTypeDJ")}, .exportWord = "货品类别与定价",
                                .hidePrint = true, .hideSearch = true};
// Two lookups are named here, against one for the goods categories, so both have to be kept in
// this list.
const CodeTableDef kZaFeiDJ{.formName = "FormZaFeiDJ", .title = "杂费资料与定价", .table = "zafeidj",
                            .sql = "SELECT * FROM ZaFeiDJ ORDER BY CODE", .keyField = "ZaFeiDJID",
                            .keySource = CodeTableDef::EightCharacterKey, .keyTable = "ZaFeiDJ", .nameField = "NAME",
                            .codeLabel = "杂费编码", .nameLabel = "杂费名称",
                            .lookups = {QStringLiteral("LOOK_ZaFeiDJ"), QStringLiteral("LOOK_ZaFeiDJDanJu")},
                            .exportWord = "杂费资料与定价", .hidePrint = true, .hideSearch = true};

// Makes a combo with a fixed set of entries. The parent owns it, so the caller does not delete it;
// the object name is the only other handle on it.
QComboBox* choice(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// The edits made here are kept by the constructors only as local pointers; afterwards they live
// through their parent and their field link.
QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TFormGoodsTypeDJ::TFormGoodsTypeDJ(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kGoodsTypeDJ, args, parent)
{
    Dataset* ds = ADQrySingle;
    // A field that exists only in the dataset: it is filled with the name of the fee method so
    // that the list can show text where the table holds a number.
    ds->addCalcField(QStringLiteral("JifeiSuanFaName"), Field::String);
    ds->onCalcFields = LookupCache::SetFeeMethodName;

    // The entries of these three combos are the stored values themselves. Changing a wording here
    // means that rows saved with the old one no longer match an entry, and AfterInsert must be
    // changed along with it.
    wwDBComboBox1 = choice(this, "wwDBComboBox1", {QStringLiteral("按重量"), QStringLiteral("按体积(面积)"), QStringLiteral("按件数"), QStringLiteral("按板数")});
    wwDBComboBox2 = choice(this, "wwDBComboBox2", {QStringLiteral("公斤"), QStringLiteral("吨")});
    wwDBComboBox4 = choice(this, "wwDBComboBox4", {QStringLiteral("立方米"), QStringLiteral("平方米")});
    wwDBComboBox3 = new QComboBox(this);
    wwDBComboBox3->setObjectName(QStringLiteral("wwDBComboBox3"));
    // Each entry carries its method number as item data, since positions start at 0 and methods at
    // 1: method 3 stands at position 2. The names come from LookupCache, the same class that fills
    // the list column.
    for (int m = 1; m <= 7; ++m)
        wwDBComboBox3->addItem(LookupCache::FeeMethodName(m), m);
    auto* price = edit(this, "EditUNITPrice");
    auto* overdue = edit(this, "EditChaoQiPrice");
    auto* nDays = edit(this, "EditNDays");
    auto* fixedDays = edit(this, "EditGuDingDayS");
    addField(new QLabel(QStringLiteral("计价数量属性"), this), wwDBComboBox1);
    addField(new QLabel(QStringLiteral("计价重量单位"), this), wwDBComboBox2);
    addField(new QLabel(QStringLiteral("计价体积(面积)单位"), this), wwDBComboBox4);
    addField(new QLabel(QStringLiteral("计费单价"), this), price);
    addField(new QLabel(QStringLiteral("计费算法"), this), wwDBComboBox3);
    addField(new QLabel(QStringLiteral("超期计费单价"), this), overdue);
    addField(new QLabel(QStringLiteral("不足N天"), this), nDays);
    addField(new QLabel(QStringLiteral("固定周期(天数)"), this), fixedDays);
    // From here on the controls follow the dataset's current row. wwDBComboBox3 is left out on
    // purpose: a plain link would deal in its text, while the field JifeiSuanFa holds the number.
    FieldLink::bind(wwDBComboBox1, ds, QStringLiteral("JiJiaShuLiang"));
    FieldLink::bind(wwDBComboBox2, ds, QStringLiteral("ZhongLiangDanWei"));
    FieldLink::bind(wwDBComboBox4, ds, QStringLiteral("TiJiDanWei"));
    FieldLink::bind(price, ds, QStringLiteral("UNITPrice"));
    FieldLink::bind(overdue, ds, QStringLiteral("ChaoQiPrice"));
    FieldLink::bind(nDays, ds, QStringLiteral("NDays"));
    FieldLink::bind(fixedDays, ds, QStringLiteral("GuDingDayS"));

    // the method combo shows the name and stores the number
    connect(ds, &Dataset::currentRowChanged, this, [this] { showMethod(); });
    connect(ds, &Dataset::rowsReset, this, [this] { showMethod(); });
    connect(ds, &Dataset::stateChanged, this, [this] { showMethod(); });
    // activated is sent only for a choice by the user, not for setCurrentIndex, so showMethod
    // cannot write back into the row it is showing. Choosing the third entry, position 2, stores
    // 3.
    connect(wwDBComboBox3, &QComboBox::activated, this, guarded([this](int i) {
        if (ADQrySingle->isEditing())
            ADQrySingle->setValue(QStringLiteral("JifeiSuanFa"), wwDBComboBox3->itemData(i));
    }));

    const QString overdueTitle = QStringLiteral("超期计费单价");
    // Two sets of columns are handed over: a wide one with the prices and units, and a short one
    // with just code, name and remark. JifeiSuanFaName is the calculated field added above, so the
    // name must match.
    setListColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("类别编码"), .width = 10},
                    {.field = QStringLiteral("NAME"), .title = QStringLiteral("类别名称"), .width = 16},
                    {.field = QStringLiteral("JifeiSuanFaName"), .title = QStringLiteral("计费算法"), .width = 24},
                    {.field = QStringLiteral("JiJiaShuLiang"), .title = QStringLiteral("计价数量属性"), .width = 12},
                    {.field = QStringLiteral("ZhongLiangDanWei"), .title = QStringLiteral("计价重量单位"), .width = 8},
                    {.field = QStringLiteral("TiJiDanWei"), .title = QStringLiteral("计价体积(面积)单位"), .width = 8},
                    {.field = QStringLiteral("UNITPrice"), .title = QStringLiteral("计费单价"), .width = 10},
                    {QStringLiteral("ChaoQiPrice"), overdueTitle, 10},
                    {.field = QStringLiteral("REMARK"), .title = QStringLiteral("备注"), .width = 16},
                    {QStringLiteral("ChaoQiPrice"), overdueTitle, 10}},
                   {{.field = QStringLiteral("CODE"), .title = QStringLiteral("类别编码"), .width = 10},
                    {.field = QStringLiteral("NAME"), .title = QStringLiteral("类别名称"), .width = 16},
                    {.field = QStringLiteral("REMARK"), .title = QStringLiteral("备注"), .width = 16}});
}

// Does by hand for the method combo what FieldLink does for the other fields: it shows the row's
// value and allows a choice only during an edit.
void TFormGoodsTypeDJ::showMethod()
{
    // Without an open dataset and a current row there is no value to read; m then stays null and
    // the combo is blank.
    const bool row = ADQrySingle->isOpen() && ADQrySingle->recNo() >= 0;
    const QVariant m = row ? ADQrySingle->value(QStringLiteral("JifeiSuanFa")) : QVariant();
    // The number is looked up in the item data: 3 gives position 2. A null gives -1, and so does a
    // number outside 1 to 7, because findData finds nothing; both leave the combo without a
    // selection.
    wwDBComboBox3->setCurrentIndex(m.isNull() ? -1 : wwDBComboBox3->findData(m.toInt()));
    wwDBComboBox3->setEnabled(ADQrySingle->isEditing());
}

// Sets the starting values of a new category, each equal to the first entry of its combo. No fee
// method is set here, so unless the row already has one, the combo is blank until the user
// chooses.
void TFormGoodsTypeDJ::AfterInsert(Dataset& ds)
{
    // The base class goes first, so the values below have the last word.
    TFormCodeTable::AfterInsert(ds);
    ds.setValue(QStringLiteral("JiJiaShuLiang"), QStringLiteral("按重量"));
    ds.setValue(QStringLiteral("ZhongLiangDanWei"), QStringLiteral("公斤"));
    ds.setValue(QStringLiteral("TiJiDanWei"), QStringLiteral("立方米"));
}

// The simpler of the two windows: one combo for the unit and one edit for the price, with no
// calculated field and no handlers of its own for the signals.
TFormZaFeiDJ::TFormZaFeiDJ(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kZaFeiDJ, args, parent)
{
    fcLabel3->setText(QStringLiteral("备  注"));
    // Has no fixed entries: they come from the shared unit list. If lookups() gives null, the
    // combo is left empty and unbound, and the rest of the window works without it.
    ComboUNIT = new QComboBox(this);
    ComboUNIT->setObjectName(QStringLiteral("ComboUNIT"));
    auto* price = edit(this, "EditUNITPrice");
    addField(new QLabel(QStringLiteral("计费单位"), this), ComboUNIT);
    addField(new QLabel(QStringLiteral("计费单价"), this), price);
    // the unit is kept as its name: renaming a unit later leaves the fee item as it was
    if (lookups())
        FieldLink::bindLookup(ComboUNIT, ADQrySingle, QStringLiteral("UNIT"), lookups()->AQryUNIT,
                              QStringLiteral("UNITNAME"), QStringLiteral("UNITNAME"));
    // Stands outside the condition above: the price needs no lookup and is bound in either case.
    FieldLink::bind(price, ADQrySingle, QStringLiteral("UNITPrice"));
    // UNIT can be listed directly, without a lookup, because the row holds the unit's name. As in
    // the goods window, the second set keeps only code, name and remark.
    setListColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("杂费编码"), .width = 10},
                    {.field = QStringLiteral("NAME"), .title = QStringLiteral("杂费名称"), .width = 16},
                    {.field = QStringLiteral("UNIT"), .title = QStringLiteral("计费单位"), .width = 8},
                    {.field = QStringLiteral("UNITPrice"), .title = QStringLiteral("计费单价"), .width = 10},
                    {.field = QStringLiteral("REMARK"), .title = QStringLiteral("备注"), .width = 16}},
                   {{.field = QStringLiteral("CODE"), .title = QStringLiteral("杂费编码"), .width = 10},
                    {.field = QStringLiteral("NAME"), .title = QStringLiteral("杂费名称"), .width = 16},
                    {.field = QStringLiteral("REMARK"), .title = QStringLiteral("备注"), .width = 16}});
}

void TFormZaFeiDJ::AfterInsert(Dataset& ds)
{
    // Called before the values below are set, as in the goods window, so that the base class
    // prepares the row first.
    TFormCodeTable::AfterInsert(ds);
    ds.setValue(QStringLiteral("JiJiaShuLiang"), QStringLiteral("按重量"));
    ds.setValue(QStringLiteral("TiJiDanWei"), QStringLiteral("立方米"));
}
