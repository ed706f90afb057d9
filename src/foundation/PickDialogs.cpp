#include "foundation/PickDialogs.h"

#include "data/SilentAbort.h"
#include "data/SqlUtil.h"
#include "foundation/TDmData.h"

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

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// A name shown beside an id, read from a lookup of the shared data module.
void addNameLookup(Dataset* list, const char* name, Dataset* lookup, const char* key, const char* lookupKey,
                   const char* result)
{
    if (lookup)
        list->addLookupField(s(name), Field::String, lookup, {s(key)}, {s(lookupKey)}, s(result));
    else
        list->addCalcField(s(name), Field::String);
}

// The internal vendor that the vendor lists leave out.
constexpr const char* kNotInternalVendor = " AND NOT (CODE = 'ZGRKCODE') ";

} // namespace

// ---- stores and salesmen

TDlgFrmStock::TDlgFrmStock(QWidget* parent) : TPickDialog(s("DlgFrmStock"), s("请选择仓库"), parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ownList();
    setColumns({{s("STORENAME"), s("仓库名称"), 30}});
    runListQuery({s("SELECT * FROM STORE ORDER BY CODE"), {}});
    resize(360, 420);
}

TDlgFrmYewuyuan::TDlgFrmYewuyuan(QWidget* parent) : TPickDialog(s("DlgFrmYewuyuan"), s("请选择业务员"), parent)
{
    ownList();
    setColumns({{s("NAME"), s("业务员名称"), 30}});
    runListQuery({s("SELECT * FROM EMPLOY ORDER BY CODE"), {}});
    resize(360, 420);
}

// ---- departments

TDlgFrmBUMEN::TDlgFrmBUMEN(QWidget* parent) : TPickDialog(s("DlgFrmBUMEN"), s("请选择部门"), parent)
{
    ownList();
    setColumns({{s("CODE"), s("部门编码"), 12}, {s("BUMENNAME"), s("部门名称"), 30}});
    runListQuery({s("SELECT * FROM BUMEN ORDER BY CODE"), {}});
    resize(360, 420);
}

// ---- storage tariffs

TDlgFrmGoodsType::TDlgFrmGoodsType(QWidget* parent) : TPickDialog(s("DlgFrmGoodsType"), s("请选择货品类别"), parent)
{
    if (DmData && DmData->LOOK_GoodsTypeDJ)
        useList(DmData->LOOK_GoodsTypeDJ);
    setColumns({{s("CODE"), s("类别编码"), 12}, {s("NAME"), s("类别名称"), 24}, {s("JifeiSuanFaName"), s("计费算法"), 30}});
    addOkButton();
}

// ---- vendors

TDlgFrmVENDOR_2011::TDlgFrmVENDOR_2011(QWidget* parent) : TPickDialog(s("DlgFrmVENDOR_2011"), s("请选择供应商"), parent)
{
    build({s("SELECT * FROM VENDOR ORDER BY CODE"), {}});
    setColumns({{s("CODE"), s("供应商编码"), 14}, {s("NAME"), s("供应商名称"), 40}});
}

void TDlgFrmVENDOR_2011::build(const ListQuery& query)
{
    hideBorderIcons();
    addFilterEdits(s("供应商编码"), s("供应商名称"));
    addCancelButton();
    Dataset* list = ownList();
    addNameLookup(list, "AREAName", DmData ? DmData->Look_Area : nullptr, "AREAID", "LCODE", "NAME");
    runListQuery(query);
}

ListQuery TDlgFrmVENDOR_2011::codeFilter(const QString& code) const
{
    return {s("SELECT * FROM VENDOR WHERE CODE ILIKE :code") + s(kNotInternalVendor) + s("ORDER BY CODE"),
            {{s("code"), likeContains(code)}}};
}

ListQuery TDlgFrmVENDOR_2011::nameFilter(const QString& name) const
{
    return {s("SELECT * FROM VENDOR WHERE NAME ILIKE :name") + s(kNotInternalVendor) + s("ORDER BY CODE"),
            {{s("name"), likeContains(name)}}};
}

TDlgFrmVENDOR::TDlgFrmVENDOR(QWidget* parent)
    : TDlgFrmVENDOR_2011(parent), m_tree(new QTreeView(this)), m_areas(new QStandardItemModel(this)),
      m_areaList(new Dataset(this))
{
    setObjectName(s("DlgFrmVENDOR"));
    runListQuery({s("SELECT * FROM VENDOR WHERE NOT (CODE = 'ZGRKCODE') ORDER BY CODE"), {}});
    setColumns({{s("CODE"), s("供应商编码"), 14}, {s("NAME"), s("供应商名称"), 32}, {s("AREAName"), s("区域"), 14}});

    // the area tree: key LCODE, parent PREVNO
    m_tree->setObjectName(s("TreeArea"));
    m_tree->setModel(m_areas);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_areas->setHorizontalHeaderLabels({s("区域编码"), s("区域名称")});
    m_areaList->setSql(s("SELECT * FROM AREA ORDER BY LCODE"));
    m_areaList->open();
    QHash<QString, QStandardItem*> byCode;
    QList<QPair<QString, QList<QStandardItem*>>> rows;
    for (m_areaList->first(); !m_areaList->eof(); m_areaList->next()) {
        auto* code = new QStandardItem(m_areaList->value(s("LCODE")).toString());
        auto* name = new QStandardItem(m_areaList->value(s("NAME")).toString());
        byCode.insert(code->text(), code);
        rows.append({m_areaList->value(s("PREVNO")).toString(), {code, name}});
    }
    for (const auto& [parentCode, items] : rows) {
        QStandardItem* up = byCode.value(parentCode);
        if (up && up != items.first())
            up->appendRow(items);
        else
            m_areas->appendRow(items);
    }
    m_tree->expandAll();
    auto pick = guarded([this](const QModelIndex& index) {
        showArea(m_areas->itemFromIndex(index.siblingAtColumn(0))->text());
    });
    connect(m_tree, &QTreeView::clicked, this, pick);
    connect(m_tree, &QTreeView::doubleClicked, this, pick);
    listRow()->insertWidget(0, m_tree);
    resize(820, 480);
}

void TDlgFrmVENDOR::showArea(const QString& areaCode)
{
    runListQuery({s("SELECT g.* FROM AREATREE t, VENDOR g WHERE t.indirect_no = :area_no AND t.self_no = g.areaid "
                    "AND NOT (g.code = 'ZGRKCODE') ORDER BY g.code"),
                  {{s("area_no"), areaCode}}});
}

TDlgFrmVENDORWHERE::TDlgFrmVENDORWHERE(const QString& goodsId, QWidget* parent)
    : TPickDialog(s("DlgFrmVENDORWHERE"), s("请选择供应商"), parent)
{
    hideBorderIcons();
    Dataset* list = ownList();
    addNameLookup(list, "NAME", DmData ? DmData->Look_VENDOR : nullptr, "VENDORID", "VENDORID", "NAME");
    setColumns({{s("NAME"), s("供应商名称"), 40}});
    runListQuery({s("SELECT DISTINCT VENDORID FROM GOODSINITVENDOR WHERE GOODSID = :goodsid"), {{s("goodsid"), goodsId}}});
    resize(360, 360);
}

// ---- clients

TDlgFrmCLIENT_2011::TDlgFrmCLIENT_2011(QWidget* parent) : TPickDialog(s("DlgFrmCLIENT_2011"), s("请选择客户"), parent)
{
    hideBorderIcons();
    addFilterEdits(s("客户编码"), s("客户名称"));
    addCancelButton();
    Dataset* list = ownList();
    addNameLookup(list, "AREAName", DmData ? DmData->Look_Area : nullptr, "AREAID", "LCODE", "NAME");
    setColumns({{s("CODE"), s("客户编码"), 12},
                {s("NAME"), s("客户名称"), 30},
                {s("ZuCangTypeName"), s("租仓类型"), 12},
                {s("HeTongBH"), s("合同编号"), 16},
                {s("HeTongDate"), s("签订合同时间"), 12}});
    runListQuery({s("SELECT * FROM CLIENT ORDER BY CODE"), {}});
    resize(760, 460);
}

ListQuery TDlgFrmCLIENT_2011::codeFilter(const QString& code) const
{
    return {s("SELECT * FROM CLIENT WHERE CODE ILIKE :code ORDER BY CODE"), {{s("code"), likeContains(code)}}};
}

ListQuery TDlgFrmCLIENT_2011::nameFilter(const QString& name) const
{
    return {s("SELECT * FROM CLIENT WHERE NAME ILIKE :name ORDER BY CODE"), {{s("name"), likeContains(name)}}};
}

namespace {
// Package-storage contracts that do not end within three days from now.
constexpr const char* kOpenContracts = "SELECT * FROM VIEW_STOREBCHYM_CLIENT WHERE ENDDATE > now() + interval '3 days' ";
} // namespace

TDlgFrmBaoCangCLIENT::TDlgFrmBaoCangCLIENT(QWidget* parent)
    : TPickDialog(s("DlgFrmBaoCangCLIENT"), s("请选择包仓客户"), parent)
{
    hideBorderIcons();
    addFilterEdits(s("客户编码"), s("客户名称"));
    auto* note = new QLabel(s("说明：在此不显示距离合约到期3天的合约；"), this);
    note->setObjectName(s("LabelNote"));
    mainLayout()->insertWidget(1, note);
    addCancelButton();
    ownList();
    setColumns({{s("ClientCode"), s("客户编码"), 12},
                {s("ClientName"), s("客户名称"), 26},
                {s("HeTongBH"), s("合同编号"), 16},
                {s("Enddate"), s("合约到期日"), 12},
                {s("BeginDate"), s("合约开始日期"), 12},
                {s("CODE"), s("包仓合约单号"), 16}});
    runListQuery({s(kOpenContracts) + s("ORDER BY CODE"), {}});
    resize(820, 460);
}

ListQuery TDlgFrmBaoCangCLIENT::codeFilter(const QString& code) const
{
    return {s(kOpenContracts) + s("AND CLIENTCODE ILIKE :code ORDER BY CODE"), {{s("code"), likeContains(code)}}};
}

ListQuery TDlgFrmBaoCangCLIENT::nameFilter(const QString& name) const
{
    return {s(kOpenContracts) + s("AND CLIENTNAME ILIKE :name ORDER BY CODE"), {{s("name"), likeContains(name)}}};
}

// ---- goods

TDLGFormSTOREGOODS::TDLGFormSTOREGOODS(QWidget* parent) : TPickDialog(s("DLGFormSTOREGOODS"), s("选择货品"), parent)
{
    hideBorderIcons();
    const struct
    {
        const char* check;
        const char* edit;
        const char* title;
        const char* column;
    } criteria[] = {{"CheckBoxCode", "EditCode", "货品编码", "CODE"},
                    {"CheckBoxName", "EditName", "货品名称", "NAME"},
                    {"CheckBoxSpec", "EditSpec", "规格", "SPECNAME"}};
    for (const auto& c : criteria) {
        auto* check = new QCheckBox(s(c.title), this);
        check->setObjectName(s(c.check));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(s(c.edit));
        topRow()->addWidget(check);
        topRow()->addWidget(edit);
        m_criteria.append({check, edit, c.column});
    }
    QPushButton* filterButton = addButton(s("ButtonFilter"), s("过滤"));
    connect(filterButton, &QPushButton::clicked, this, guarded([this] { filterGoods(); }));
    addOkButton();
    addCancelButton();
    m_addToBill = addButton(s("Button5"), s("添加到单据"));
    connect(m_addToBill, &QPushButton::clicked, this, guarded([this] { addToBill(); }));

    ownList();
    setColumns({{s("CODE"), s("货品编码"), 16},
                {s("NAME"), s("货品名称"), 26},
                {s("SPECNAME"), s("规格"), 16},
                {s("UNIT"), s("单位"), 4},
                {s("DanZhong"), s("单件重量"), 10},
                {s("XianEQTY"), s("货架存放上限"), 20}});
    grid()->verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 11 / 10 + 8);
    filterGoods();
    resize(900, 520);
}

void TDLGFormSTOREGOODS::filterGoods()
{
    QString where = s(" WHERE 1=1 ");
    QVariantMap params;
    for (const Criterion& c : m_criteria) {
        if (!c.check->isChecked() || c.edit->text().trimmed().isEmpty())
            continue;
        const QString param = s(c.column).toLower();
        where += s(" AND %1 ILIKE :%2").arg(s(c.column), param);
        params.insert(param, likeContains(c.edit->text()));
    }
    runListQuery({s("SELECT * FROM GOODS") + where + s(" ORDER BY CODE, NAME, SPECNAME"), params});
}

void TDLGFormSTOREGOODS::addToBill()
{
    if (!m_lines)
        return;
    if (!m_lines->isEditing())
        m_lines->append();
    m_lines->setValue(s("GOODSID"), currentValue(s("GOODSID")));
    m_lines->append();
}
