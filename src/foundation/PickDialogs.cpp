/*
 * Builds the list dialogs from which a user picks one row of master data. Each constructor sets up
 * a list on top of TPickDialog, names its columns and, unless it borrows a shared lookup dataset,
 * runs a first query. The dialogs with code and name edits override codeFilter and nameFilter,
 * which return a complete replacement query with the typed text as a bound parameter. The vendor
 * tree and the goods list run further queries on user actions. The callers read fields of the
 * current row by name after the dialog closes, so the queries must deliver more than the visible
 * columns, ids above all.
 */
#include "foundation/PickDialogs.h"

#include "data/SilentAbort.h"
#include "data/SqlUtil.h"
#include "foundation/LookupCache.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A name shown beside an id, read from a lookup of the shared data module.
void addNameLookup(Dataset* list, const char* name, Dataset* lookup, const char* key, const char* lookupKey,
                   const char* result)
{
    // With no lookup dataset the field is still created, as a calculated one, so a column that
    // names it has a field to refer to. With one, the value of key in the list is matched to
    // lookupKey in the lookup, and result is the field shown.
    if (lookup)
        list->addLookupField(QString::fromUtf8(name), Field::String, lookup, {QString::fromUtf8(key)}, {QString::fromUtf8(lookupKey)}, QString::fromUtf8(result));
    else
        list->addCalcField(QString::fromUtf8(name), Field::String);
}

// The internal vendor that the vendor lists leave out.
constexpr const char* kNotInternalVendor = " AND NOT (CODE = 'ZGRKCODE') ";

} // namespace

// ---- stores and salesmen

TDlgFrmStock::TDlgFrmStock(const WindowServices& services, QWidget* parent) : TPickDialog(QStringLiteral("DlgFrmStock"), QStringLiteral("请选择仓库"), services, parent)
{
    // Set in the constructor because changing window flags on a visible widget hides it in Qt.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ownList();
    setColumns({{.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称"), .width = 30}});
    // STORENAME is the sole column shown, but SELECT * also brings STOREID, which SelectStore
    // reads from the chosen row.
    runListQuery({QStringLiteral("SELECT * FROM STORE ORDER BY CODE"), {}});
    resize(360, 420);
}

TDlgFrmYewuyuan::TDlgFrmYewuyuan(const WindowServices& services, QWidget* parent) : TPickDialog(QStringLiteral("DlgFrmYewuyuan"), QStringLiteral("请选择业务员"), services, parent)
{
    ownList();
    setColumns({{.field = QStringLiteral("NAME"), .title = QStringLiteral("业务员名称"), .width = 30}});
    runListQuery({QStringLiteral("SELECT * FROM EMPLOY ORDER BY CODE"), {}});
    resize(360, 420);
}

// ---- departments

TDlgFrmBUMEN::TDlgFrmBUMEN(const WindowServices& services, QWidget* parent) : TPickDialog(QStringLiteral("DlgFrmBUMEN"), QStringLiteral("请选择部门"), services, parent)
{
    ownList();
    setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("部门编码"), .width = 12}, {.field = QStringLiteral("BUMENNAME"), .title = QStringLiteral("部门名称"), .width = 30}});
    runListQuery({QStringLiteral("SELECT * FROM BUMEN ORDER BY CODE"), {}});
    resize(360, 420);
}

TDlgFrmYunShuDW::TDlgFrmYunShuDW(const WindowServices& services, QWidget* parent)
    : TPickDialog(QStringLiteral("DlgFrmYunShuDW"), QStringLiteral("请选择运输单位"), services, parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ownList();
    setColumns({{.field = QStringLiteral("YunShuDWNAME"), .title = QStringLiteral("单位名称"), .width = 30}, {.field = QStringLiteral("CarNO"), .title = QStringLiteral("默认车号"), .width = 14}});
    // The carrier's car number is more than display here: SelectTransportUnit copies it into the
    // caller's record along with the id.
    runListQuery({QStringLiteral(" SELECT * from YunShuDW  ORDER BY CODE"), {}});
    resize(420, 420);
}

TDlgFrmGoodsKind::TDlgFrmGoodsKind(const WindowServices& services, QWidget* parent) : TPickDialog(QStringLiteral("DlgFrmGoodsKind"), QStringLiteral("请选择钢材类别"), services, parent)
{
    ownList();
    setColumns({{.field = QStringLiteral("LCODE"), .title = QStringLiteral("类别编码"), .width = 12}, {.field = QStringLiteral("FullName"), .title = QStringLiteral("类别名称"), .width = 36}});
    // The row coded '00' is left out, so it cannot be picked as a category. A NULL lcode drops out
    // as well, since the comparison is then not true.
    runListQuery({QStringLiteral("SELECT * FROM GoodsTypeNew WHERE lcode <> '00' ORDER BY LCODE"), {}});
    resize(420, 480);
}

// ---- storage tariffs

TDlgFrmGoodsType::TDlgFrmGoodsType(const WindowServices& services, QWidget* parent) : TPickDialog(QStringLiteral("DlgFrmGoodsType"), QStringLiteral("请选择货品类别"), services, parent)
{
    // This dialog runs no query of its own. Both the lookup module and its tariff dataset may be
    // absent; the columns and the button are set up all the same.
    if (lookups() && lookups()->LOOK_GoodsTypeDJ)
        useList(lookups()->LOOK_GoodsTypeDJ);
    setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("类别编码"), .width = 12}, {.field = QStringLiteral("NAME"), .title = QStringLiteral("类别名称"), .width = 24}, {.field = QStringLiteral("JifeiSuanFaName"), .title = QStringLiteral("计费算法"), .width = 30}});
    addOkButton();
}

// ---- vendors

TDlgFrmVENDOR_2011::TDlgFrmVENDOR_2011(const WindowServices& services, QWidget* parent) : TPickDialog(QStringLiteral("DlgFrmVENDOR_2011"), QStringLiteral("请选择供应商"), services, parent)
{
    // build runs the first list without the internal-vendor condition; the two filter queries
    // below add it. TDlgFrmVENDOR inherits this step and then replaces the list.
    build({QStringLiteral("SELECT * FROM VENDOR ORDER BY CODE"), {}});
    setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("供应商编码"), .width = 14}, {.field = QStringLiteral("NAME"), .title = QStringLiteral("供应商名称"), .width = 40}});
}

void TDlgFrmVENDOR_2011::build(const ListQuery& query)
{
    hideBorderIcons();
    addFilterEdits(QStringLiteral("供应商编码"), QStringLiteral("供应商名称"));
    addCancelButton();
    Dataset* list = ownList();
    // AREAID of the vendor is matched to LCODE of the area lookup. The columns of this class do
    // not show AREAName; the field is there for TDlgFrmVENDOR, which does.
    addNameLookup(list, "AREAName", lookups() ? lookups()->Look_Area : nullptr, "AREAID", "LCODE", "NAME");
    runListQuery(query);
}

ListQuery TDlgFrmVENDOR_2011::codeFilter(const QString& code) const
{
    // The condition constant begins and ends with a space, which keeps it apart from :code before
    // it and ORDER BY after it. Keep both spaces when changing it, or the joined SQL breaks.
    return {QStringLiteral("SELECT * FROM VENDOR WHERE CODE ILIKE :code") + QString::fromUtf8(kNotInternalVendor) + QStringLiteral("ORDER BY CODE"),
            {{QStringLiteral("code"), likeContains(code)}}};
}

ListQuery TDlgFrmVENDOR_2011::nameFilter(const QString& name) const
{
    // A vendor whose CODE is NULL is not found by name either: NOT applied to a NULL comparison is
    // NULL, which WHERE treats as no match. This query stands alone, so it does not narrow an
    // earlier code filter.
    return {QStringLiteral("SELECT * FROM VENDOR WHERE NAME ILIKE :name") + QString::fromUtf8(kNotInternalVendor) + QStringLiteral("ORDER BY CODE"),
            {{QStringLiteral("name"), likeContains(name)}}};
}

TDlgFrmVENDOR::TDlgFrmVENDOR(const WindowServices& services, QWidget* parent)
    : TDlgFrmVENDOR_2011(services, parent), m_tree(new QTreeView(this)), m_areas(new QStandardItemModel(this)),
      m_areaList(new Dataset(this))
{
    // The base constructor has already built the edits, button, list and columns under its own
    // object name. From here on the name, query and columns are replaced, and the area tree is
    // added.
    setObjectName(QStringLiteral("DlgFrmVENDOR"));
    runListQuery({QStringLiteral("SELECT * FROM VENDOR WHERE NOT (CODE = 'ZGRKCODE') ORDER BY CODE"), {}});
    setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("供应商编码"), .width = 14}, {.field = QStringLiteral("NAME"), .title = QStringLiteral("供应商名称"), .width = 32}, {.field = QStringLiteral("AREAName"), .title = QStringLiteral("区域"), .width = 14}});

    // the area tree: key LCODE, parent PREVNO
    m_tree->setObjectName(QStringLiteral("TreeArea"));
    m_tree->setModel(m_areas);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_areas->setHorizontalHeaderLabels({QStringLiteral("区域编码"), QStringLiteral("区域名称")});
    m_areaList->setSql(QStringLiteral("SELECT * FROM AREA ORDER BY LCODE"));
    m_areaList->open();
    // Rows are collected first and linked in a second pass, because ordering by LCODE does not
    // guarantee that a parent is read before its children. If two rows share a code, the map keeps
    // the later one, and children attach to that.
    QHash<QString, QStandardItem*> byCode;
    QList<QPair<QString, QList<QStandardItem*>>> rows;
    for (m_areaList->first(); !m_areaList->eof(); m_areaList->next()) {
        auto* code = new QStandardItem(m_areaList->value(QStringLiteral("LCODE")).toString());
        auto* name = new QStandardItem(m_areaList->value(QStringLiteral("NAME")).toString());
        byCode.insert(code->text(), code);
        rows.append({m_areaList->value(QStringLiteral("PREVNO")).toString(), {code, name}});
    }
    for (const auto& [parentCode, items] : rows) {
        // An area goes to the top level when its PREVNO matches no row, or when it names itself as
        // parent, which would otherwise make an item its own child. For example, with rows 01
        // (PREVNO 0) and 0101 (PREVNO 01) and no row 0, 01 becomes a root and 0101 its child.
        // Either way the model takes ownership of the items.
        QStandardItem* up = byCode.value(parentCode);
        if (up && up != items.first())
            up->appendRow(items);
        else
            m_areas->appendRow(items);
    }
    // Done after the rows are in, since expandAll affects just the items present at the time.
    m_tree->expandAll();
    auto pick = guarded([this](const QModelIndex& index) {
        // A click may land on the name column, so the index is moved to column 0, where the code
        // is held.
        showArea(m_areas->itemFromIndex(index.siblingAtColumn(0))->text());
    });
    connect(m_tree, &QTreeView::clicked, this, pick);
    // A double-click in the tree lists the area again; it does not confirm the dialog as one in
    // the vendor list may.
    connect(m_tree, &QTreeView::doubleClicked, this, pick);
    listRow()->insertWidget(0, m_tree);
    resize(820, 480);
}

void TDlgFrmVENDOR::showArea(const QString& areaCode)
{
    // AREATREE links an area (self_no) to the areas it is found under (indirect_no). Fixing
    // indirect_no to the clicked code gives the self_no values to match against the vendors'
    // areaid, so the depth of the tree needs no recursion here. Vendors without an areaid match
    // nothing and appear only in the full or filtered lists.
    runListQuery({QStringLiteral("SELECT g.* FROM AREATREE t, VENDOR g WHERE t.indirect_no = :area_no AND t.self_no = g.areaid "
                    "AND NOT (g.code = 'ZGRKCODE') ORDER BY g.code"),
                  {{QStringLiteral("area_no"), areaCode}}});
}

TDlgFrmVENDORWHERE::TDlgFrmVENDORWHERE(const QString& goodsId, const WindowServices& services, QWidget* parent)
    : TPickDialog(QStringLiteral("DlgFrmVENDORWHERE"), QStringLiteral("请选择供应商"), services, parent)
{
    hideBorderIcons();
    Dataset* list = ownList();
    // The query returns nothing but VENDORID, so the NAME column depends wholly on this lookup.
    addNameLookup(list, "NAME", lookups() ? lookups()->Look_VENDOR : nullptr, "VENDORID", "VENDORID", "NAME");
    setColumns({{.field = QStringLiteral("NAME"), .title = QStringLiteral("供应商名称"), .width = 40}});
    // DISTINCT folds several records of the same goods and vendor into one choice. Goods with no
    // recorded vendor give an empty list, which pick in Pickers.cpp handles as no choice.
    runListQuery({QStringLiteral("SELECT DISTINCT VENDORID FROM GOODSINITVENDOR WHERE GOODSID = :goodsid"), {{QStringLiteral("goodsid"), goodsId}}});
    resize(360, 360);
}

// ---- clients

TDlgFrmCLIENT_2011::TDlgFrmCLIENT_2011(const WindowServices& services, QWidget* parent) : TPickDialog(QStringLiteral("DlgFrmCLIENT_2011"), QStringLiteral("请选择客户"), services, parent)
{
    hideBorderIcons();
    addFilterEdits(QStringLiteral("客户编码"), QStringLiteral("客户名称"));
    addCancelButton();
    Dataset* list = ownList();
    addNameLookup(list, "AREAName", lookups() ? lookups()->Look_Area : nullptr, "AREAID", "LCODE", "NAME");
    setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("客户编码"), .width = 12},
                {.field = QStringLiteral("NAME"), .title = QStringLiteral("客户名称"), .width = 30},
                {.field = QStringLiteral("ZuCangTypeName"), .title = QStringLiteral("租仓类型"), .width = 12},
                {.field = QStringLiteral("HeTongBH"), .title = QStringLiteral("合同编号"), .width = 16},
                {.field = QStringLiteral("HeTongDate"), .title = QStringLiteral("签订合同时间"), .width = 12}});
    // SelectClientContract also reads HeTongBH and HeTongBILLID from the chosen row, so narrowing
    // SELECT * would affect it.
    runListQuery({QStringLiteral("SELECT * FROM CLIENT ORDER BY CODE"), {}});
    resize(760, 460);
}

ListQuery TDlgFrmCLIENT_2011::codeFilter(const QString& code) const
{
    // Unlike the vendor filters, no client is excluded here, so the filtered rows are always a
    // subset of the first list.
    return {QStringLiteral("SELECT * FROM CLIENT WHERE CODE ILIKE :code ORDER BY CODE"), {{QStringLiteral("code"), likeContains(code)}}};
}

ListQuery TDlgFrmCLIENT_2011::nameFilter(const QString& name) const
{
    return {QStringLiteral("SELECT * FROM CLIENT WHERE NAME ILIKE :name ORDER BY CODE"), {{QStringLiteral("name"), likeContains(name)}}};
}

namespace {
// Package-storage contracts that do not end within three days from now.
constexpr const char* kOpenContracts = "SELECT * FROM VIEW_STOREBCHYM_CLIENT WHERE ENDDATE > now() + interval '3 days' ";
} // namespace

TDlgFrmBaoCangCLIENT::TDlgFrmBaoCangCLIENT(const WindowServices& services, QWidget* parent)
    : TPickDialog(QStringLiteral("DlgFrmBaoCangCLIENT"), QStringLiteral("请选择包仓客户"), services, parent)
{
    hideBorderIcons();
    addFilterEdits(QStringLiteral("客户编码"), QStringLiteral("客户名称"));
    auto* note = new QLabel(QStringLiteral("说明：在此不显示距离合约到期3天的合约；"), this);
    note->setObjectName(QStringLiteral("LabelNote"));
    // Index 1 puts the note directly after the first item of the main layout.
    mainLayout()->insertWidget(1, note);
    addCancelButton();
    ownList();
    setColumns({{.field = QStringLiteral("ClientCode"), .title = QStringLiteral("客户编码"), .width = 12},
                {.field = QStringLiteral("ClientName"), .title = QStringLiteral("客户名称"), .width = 26},
                {.field = QStringLiteral("HeTongBH"), .title = QStringLiteral("合同编号"), .width = 16},
                {.field = QStringLiteral("Enddate"), .title = QStringLiteral("合约到期日"), .width = 12},
                {.field = QStringLiteral("BeginDate"), .title = QStringLiteral("合约开始日期"), .width = 12},
                {.field = QStringLiteral("CODE"), .title = QStringLiteral("包仓合约单号"), .width = 16}});
    // The constant ends in a space and already holds a WHERE, so callers append either ORDER BY or
    // a further AND. The bound moves with the clock: at 10:00 on the 7th it is 10:00 on the 10th,
    // and a contract ending exactly then is hidden. A NULL ENDDATE is hidden too.
    runListQuery({QString::fromUtf8(kOpenContracts) + QStringLiteral("ORDER BY CODE"), {}});
    resize(820, 460);
}

ListQuery TDlgFrmBaoCangCLIENT::codeFilter(const QString& code) const
{
    // The filter tests CLIENTCODE because CODE in this view is the contract number, which still
    // decides the order. Starting from the shared constant keeps expiring contracts out of
    // filtered lists as well.
    return {QString::fromUtf8(kOpenContracts) + QStringLiteral("AND CLIENTCODE ILIKE :code ORDER BY CODE"), {{QStringLiteral("code"), likeContains(code)}}};
}

ListQuery TDlgFrmBaoCangCLIENT::nameFilter(const QString& name) const
{
    return {QString::fromUtf8(kOpenContracts) + QStringLiteral("AND CLIENTNAME ILIKE :name ORDER BY CODE"), {{QStringLiteral("name"), likeContains(name)}}};
}

// ---- goods

TDLGFormSTOREGOODS::TDLGFormSTOREGOODS(const WindowServices& services, QWidget* parent) : TPickDialog(QStringLiteral("DLGFormSTOREGOODS"), QStringLiteral("选择货品"), services, parent)
{
    hideBorderIcons();
    // One row per criterion drives both the widgets and the SQL. column must be a plain column
    // name, as filterGoods puts it into the statement text and derives the parameter name from it.
    const struct
    {
        const char* check;
        const char* edit;
        const char* title;
        const char* column;
    } criteria[] = {{.check = "CheckBoxCode", .edit = "EditCode", .title = "货品编码", .column = "CODE"},
                    {.check = "CheckBoxName", .edit = "EditName", .title = "货品名称", .column = "NAME"},
                    {.check = "CheckBoxSpec", .edit = "EditSpec", .title = "规格", .column = "SPECNAME"}};
    for (const auto& c : criteria) {
        auto* check = new QCheckBox(QString::fromUtf8(c.title), this);
        check->setObjectName(QString::fromUtf8(c.check));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromUtf8(c.edit));
        topRow()->addWidget(check);
        topRow()->addWidget(edit);
        // Only the pointer to the column name is stored; that works because it points to a string
        // literal, which outlives the dialog.
        m_criteria.append({check, edit, c.column});
    }
    QPushButton* filterButton = addButton(QStringLiteral("ButtonFilter"), QStringLiteral("过滤"));
    connect(filterButton, &QPushButton::clicked, this, guarded([this] { filterGoods(); }));
    addOkButton();
    addCancelButton();
    // The button is always created; runGoodsList hides it for callers that want a single choice.
    m_addToBill = addButton(QStringLiteral("Button5"), QStringLiteral("添加到单据"));
    connect(m_addToBill, &QPushButton::clicked, this, guarded([this] { addToBill(); }));

    ownList();
    setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("货品编码"), .width = 16},
                {.field = QStringLiteral("NAME"), .title = QStringLiteral("货品名称"), .width = 26},
                {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格"), .width = 16},
                {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 4},
                {.field = QStringLiteral("DanZhong"), .title = QStringLiteral("单件重量"), .width = 10},
                {.field = QStringLiteral("XianEQTY"), .title = QStringLiteral("货架存放上限"), .width = 20}});
    // Row height follows the font: a font height of 20 gives 20 * 11 / 10 + 8 = 30 pixels.
    // Multiplying first matters, as 11 / 10 in integers would be 1.
    grid()->verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 11 / 10 + 8);
    // All boxes are still unticked, so this first call lists all goods. It needs m_criteria and
    // the list to be set up already.
    filterGoods();
    resize(900, 520);
}

void TDLGFormSTOREGOODS::filterGoods()
{
    // The always-true condition lets each criterion be appended with AND, whether or not it is the
    // first.
    QString where = QStringLiteral(" WHERE 1=1 ");
    QVariantMap params;
    for (const Criterion& c : m_criteria) {
        // A ticked box with a blank edit adds no condition, so it does not restrict the list.
        if (!c.check->isChecked() || c.edit->text().trimmed().isEmpty())
            continue;
        // With code and size ticked, the conditions become CODE ILIKE :code AND SPECNAME ILIKE
        // :specname. The typed text travels only in params, and distinct columns keep the
        // parameter names distinct.
        const QString param = QString::fromUtf8(c.column).toLower();
        where += QStringLiteral(" AND %1 ILIKE :%2").arg(QString::fromUtf8(c.column), param);
        params.insert(param, likeContains(c.edit->text()));
    }
    runListQuery({QStringLiteral("SELECT * FROM GOODS") + where + QStringLiteral(" ORDER BY CODE, NAME, SPECNAME"), params});
}

void TDLGFormSTOREGOODS::addToBill()
{
    // m_lines is a QPointer, so it reads as null both when no lines were given and after the
    // dataset was destroyed.
    if (!m_lines)
        return;
    // A line already being edited is filled rather than left behind; this is how the empty line
    // from the previous click gets its goods.
    if (!m_lines->isEditing())
        m_lines->append();
    m_lines->setValue(QStringLiteral("GOODSID"), currentValue(QStringLiteral("GOODSID")));
    // Leaves a fresh line for the next click, or for pickGoods, which also reuses a line in edit
    // when the dialog is confirmed.
    m_lines->append();
}
