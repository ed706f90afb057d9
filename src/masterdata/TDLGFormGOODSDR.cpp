/*
 * Runs a dialog that narrows a goods list by store, type, code and name, and turns the accepted
 * choice into an SQL condition with bound values. FilterGoods copies the ticked boxes into the
 * public filter fields and loads the list from them. GetGoodsFilterWhere reads those same fields
 * once the dialog has closed, so its answer follows the last filter run and not text typed after
 * it. The first show runs the filter once, which sets the fields before the user can accept.
 */
#include "masterdata/TDLGFormGOODSDR.h"

#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Means "no filter" in two places: as an argument of getgoodssql and in the test of
// GetGoodsFilterWhere. The field initialisers in the header repeat the literal, so both have to
// change together.
const QString kNoFilter = QStringLiteral("GGGG");
// GetGoodsFilterWhere treats this store id like no store at all and answers an empty choice.
const QString kAllStores = QStringLiteral("0000");
} // namespace

TDLGFormGOODSDR::TDLGFormGOODSDR(const WindowServices& services, QWidget* parent) : TPickDialog(QStringLiteral("DLGFormGOODSDR"), QStringLiteral("选择钢材和仓库"), services, parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    hideBorderIcons();
    ownList()->addCalcField(QStringLiteral("LNAME"), Field::String);
    list()->addCalcField(QStringLiteral("INF_COSTINGTYPENAME"), Field::String);
    // Runs per row: the type name is looked up from LCODE, the costing name from its number.
    // Without lookups LNAME is left unset.
    list()->onCalcFields = [this](Dataset& ds) {
        if (lookups())
            ds.setValue(QStringLiteral("LNAME"), lookups()->GetGoodsTypeFullName(ds.value(QStringLiteral("LCODE")).toString()));
        // The empty entry at 0 keeps the ids 1 to 3 in line with their index: id 2 gives "个别计价法".
        static const char* const kinds[] = {"", "移动加权平均法", "个别计价法", "全月一次加权平均法"};
        const int k = ds.value(QStringLiteral("INF_COSTINGTYPEID")).toInt();
        // The range test guards the array: a null or unreadable id becomes 0 and, like 4, gives an
        // empty name.
        ds.setValue(QStringLiteral("INF_COSTINGTYPENAME"), k >= 1 && k <= 3 ? QString::fromUtf8(kinds[k]) : QString());
    };
    setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("钢材编号"), .width = 12}, {.field = QStringLiteral("NAME"), .title = QStringLiteral("钢材名称"), .width = 20}, {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格"), .width = 12},
                {.field = QStringLiteral("MODELNAME"), .title = QStringLiteral("材质"), .width = 10}, {.field = QStringLiteral("MAKEAREA"), .title = QStringLiteral("产地"), .width = 10}, {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 6},
                {.field = QStringLiteral("LNAME"), .title = QStringLiteral("钢材类别"), .width = 16}});

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("仓库："), this), 0, 0);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    filters->addWidget(ComboBox1, 0, 1, 1, 2);
    CheckBox3 = new QCheckBox(QStringLiteral("钢材类别"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    // Holds the type code that FilterGoods sends, while the read-only Edit7 beside it shows the
    // matching name. PickGoodsType has to set both.
    Edit5 = new QLineEdit(this);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit5->setVisible(false);
    Edit7 = new QLineEdit(this);
    Edit7->setObjectName(QStringLiteral("Edit7"));
    Edit7->setReadOnly(true);
    Button2 = new QPushButton(QStringLiteral(":::"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    filters->addWidget(CheckBox3, 1, 0);
    filters->addWidget(Edit7, 1, 1);
    filters->addWidget(Button2, 1, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("钢材编号"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    filters->addWidget(CheckBox1, 2, 0);
    filters->addWidget(Edit1, 2, 1);
    CheckBox4 = new QCheckBox(QStringLiteral("钢材名称"), this);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    filters->addWidget(CheckBox4, 3, 0);
    filters->addWidget(Edit2, 3, 1);
    Button1 = new QPushButton(QStringLiteral("过滤"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    filters->addWidget(Button1, 3, 2);
    topRow()->addLayout(filters);
    topRow()->addStretch();

    Button3 = addButton(QStringLiteral("Button3"), QStringLiteral("全部添加到单据"));
    Button4 = addButton(QStringLiteral("Button4"), QStringLiteral("取消"));
    connect(Button1, &QPushButton::clicked, this, guarded([this] { FilterGoods(); }));
    connect(Button2, &QPushButton::clicked, this, guarded([this] { PickGoodsType(); }));
    // Accepting does not run the filter again, so text typed since the last "过滤" is not taken
    // over.
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);

    // the stores of the shared lookup, in code order
    if (lookups() && lookups()->Look_stock->isOpen()) {
        const Dataset* stores = lookups()->Look_stock;
        for (int r = 0; r < stores->recordCount(); ++r) {
            const QVariant id = stores->valueAt(r, QStringLiteral("STOREID"));
            // The item's data carries the store id, which FilterGoods reads back; the text is for
            // display only.
            ComboBox1->addItem(id.toString() + QStringLiteral("    ") + stores->valueAt(r, QStringLiteral("STORENAME")).toString(), id);
        }
    }
    resize(720, 520);
}

void TDLGFormGOODSDR::showEvent(QShowEvent* e)
{
    TPickDialog::showEvent(e);
    // A window can be shown more than once. The flag keeps later shows from resetting the store
    // and running the query again.
    if (m_shown)
        return;
    m_shown = true;
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    runGuarded([this] { FilterGoods(); });
}

void TDLGFormGOODSDR::FilterGoods()
{
    // The fields go back to "no filter" first, so a box unticked since the last run leaves no old
    // value behind. A ticked box with blank text counts as unticked.
    CostingType = 0;
    LCODE = GoodsCode = GoodsName = kNoFilter;
    if (CheckBox3->isChecked() && !Edit5->text().trimmed().isEmpty())
        LCODE = Edit5->text();
    if (CheckBox1->isChecked() && !Edit1->text().trimmed().isEmpty())
        GoodsCode = Edit1->text();
    if (CheckBox4->isChecked() && !Edit2->text().trimmed().isEmpty())
        GoodsName = Edit2->text();
    // With no stores in the box the current data is invalid and this becomes an empty string,
    // which GetGoodsFilterWhere answers with an empty choice.
    StoreID = ComboBox1->currentData().toString().trimmed();
    grid()->setEnabled(false);
    // The destructor enables the grid again on every way out, also when runListQuery leaves by an
    // exception.
    struct Enable
    {
        QWidget* w;
        ~Enable() { w->setEnabled(true); }
    } enable{grid()};
    runListQuery({QStringLiteral("SELECT * FROM getgoodssql(:storeid, :lcode, :goodscode, :goodsname, :costing)"),
                  {{QStringLiteral("storeid"), StoreID}, {QStringLiteral("lcode"), LCODE},
                   {QStringLiteral("goodscode"), GoodsCode}, {QStringLiteral("goodsname"), GoodsName},
                   {QStringLiteral("costing"), CostingType}}});
}

void TDLGFormGOODSDR::PickGoodsType()
{
    // a scratch row takes the picked code
    Dataset scratch;
    // Gives an open dataset with one text column and no rows; the cast is what gives the column
    // its type. The row appended below is what the picker writes its code into.
    scratch.setSql(QStringLiteral("SELECT CAST(NULL AS varchar) AS vendorid WHERE false"));
    scratch.open();
    scratch.append();
    // A cancelled pick leaves both edits as they were. A successful one only fills them: the list
    // changes when CheckBox3 is ticked and the filter is run.
    if (SelectGoodsCategory(services(), &scratch, QStringLiteral("VENDORID"))) {
        const QString code = scratch.value(QStringLiteral("VENDORID")).toString();
        Edit5->setText(code);
        Edit7->setText(lookups() ? lookups()->GetGoodsTypeFullName(code) : code);
    }
    // The row exists only to carry the code, so it is dropped and not posted.
    if (scratch.isEditing())
        scratch.cancel();
}

GoodsFilterChoice GetGoodsFilterWhere(const WindowServices& services)
{
    GoodsFilterChoice choice;
    TDLGFormGOODSDR dialog(services, QApplication::activeWindow());
    // Cancelling, an empty store and "0000" all give the untouched choice, whose storeId and where
    // are both empty. Callers have to test storeId before using the condition.
    if (dialog.exec() != QDialog::Accepted || dialog.StoreID.isEmpty() || dialog.StoreID == kAllStores)
        return choice;
    choice.storeId = dialog.StoreID;
    // The always-true start lets each clause below begin with AND, whichever of them are used.
    choice.where = QStringLiteral(" WHERE 1 = 1");
    // the filters of the last "过滤", where their boxes are still ticked
    const struct
    {
        QCheckBox* box;
        // Refers to the dialog's own field, which is valid because the dialog lives until this
        // function returns.
        const QString& value;
        const char* clause;
        // The value to bind. The type code gets a trailing %, so 01 also finds 0102; code and name
        // go in plain, because strpos looks for the text itself and knows no wildcards.
        QString pattern;
    } filters[] = {
        {.box = dialog.CheckBox3, .value = dialog.LCODE,
         .clause = " AND goodsid IN (SELECT goodsid FROM goods WHERE lcode LIKE :lcode)",
         .pattern = dialog.LCODE + QLatin1Char('%')},
        {.box = dialog.CheckBox1, .value = dialog.GoodsCode,
         .clause = " AND goodsid IN (SELECT goodsid FROM goods WHERE strpos(lower(code), lower(:code)) > 0)",
         .pattern = dialog.GoodsCode},
        {.box = dialog.CheckBox4, .value = dialog.GoodsName,
         .clause = " AND goodsid IN (SELECT goodsid FROM goods WHERE strpos(lower(name), lower(:name)) > 0)",
         .pattern = dialog.GoodsName},
    };
    // Same order as the filters above, and each name has to match the placeholder in its clause.
    const char* const names[] = {"lcode", "code", "name"};
    for (int i = 0; i < 3; ++i) {
        // Both tests are needed. A box unticked after the last run still has a value, and one
        // ticked after it still has "GGGG"; neither adds a clause. With type 01 and code ab both
        // applied, params holds lcode = "01%" and code = "ab".
        if (!filters[i].box->isChecked() || filters[i].value == kNoFilter)
            continue;
        choice.where += QString::fromLatin1(filters[i].clause);
        choice.params.insert(QString::fromLatin1(names[i]), filters[i].pattern);
    }
    if (dialog.CostingType != 0) {
        choice.where += QStringLiteral(" AND goodsid IN (SELECT goodsid FROM goods WHERE inf_costingtypeid = :costing)");
        choice.params.insert(QStringLiteral("costing"), dialog.CostingType);
    }
    return choice;
}
