/*
 * Lists the goods and narrows that list by a click on a tariff row, through the filter dialog, or
 * widens it again to all goods. Both datasets come from the shared lookups, so the constructor
 * fetches them before it builds the grids and connects the buttons, and FormShow opens the
 * tariffs. Adding and editing are handed to a dialog, while a delete is first tried on the server
 * and only then made in the dataset and saved. The column list m_columns feeds both goods grids
 * and the export. The goods dataset is not requeried by these actions while one of its rows is
 * being edited.
 */
#include "masterdata/GoodsWindows.h"

#include "billengine/QueryByExample.h"
#include "billengine/TDBOperation.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/DatasetRows.h"
#include "data/Reconnect.h"
#include "data/RefusalText.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "data/Transaction.h"
#include "data/TAccessDialog.h"
#include "data/TGlobal.h"
#include "data/ToolButtons.h"
#include "foundation/FigurePlaces.h"
#include "data/UnsettledSave.h"
#include "foundation/ExportRoutines.h"
#include "foundation/MessageRoutines.h"
#include "masterdata/FilterDialogs.h"
#include "masterdata/GoodsDialogs.h"
#include "masterdata/ListReports.h"
#include "masterdata/TreeListColumnsDialog.h"
#include "platform/ReportPrinter.h"
#include "foundation/LookupCache.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Sorted by name, specification and code, the same order as the query in OnListRowClicked, so
// going from one type to all goods does not reshuffle the rows.
const char* const kAllGoods = " SELECT dbo.GOODS.*   FROM dbo.GOODS   order by dbo.GOODS.name,SPECname,code ";

// The position goes into both index and colIndex; columns() sorts by index. Captions are read as
// UTF-8 because they are Chinese, field names as Latin-1.
TDmData::TreeColumn treeColumn(const char* field, const char* caption, int width, int index)
{
    TDmData::TreeColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.index = index;
    c.colIndex = index;
    return c;
}

// The cast is unchecked, so the bar must already have a QBoxLayout. Position 0 puts the button in
// front of all others.
QToolButton* barButton(QFrame* bar, const char* name, const char* text, int at)
{
    auto* b = newToolButton(bar, QString::fromLatin1(name), QString::fromUtf8(text));
    static_cast<QBoxLayout*>(bar->layout())->insertWidget(at, b);
    return b;
}
} // namespace

TFormGOODS::TFormGOODS(const WindowArgs& args, QWidget* parent) : TFormSingleTable(args, parent)
{
    setObjectName(QStringLiteral("FormGOODS"));
    setWindowTitle(QStringLiteral("货品档案资料"));
    fcLabel7->setText(QStringLiteral("货品档案资料"));
    // Checked before the first use of lookups() below; without the shared data there is nothing
    // for the window to show, so construction ends here.
    if (!lookups())
        throw std::runtime_error("the shared data module is not there");
    AQryGOODS = lookups()->Ready(lookups()->AQryGOODS);
    LOOK_GoodsTypeDJ = lookups()->LOOK_GoodsTypeDJ;
    setSingleDataset(AQryGOODS, QStringLiteral("NAME"));
    cxDBTreeList2013 = cxDBTreeList;
    // Mind the object names: this grid is called cxDBTreeList2013, while the tariff grid
    // cxDBTreeListDJ takes the name cxDBTreeList below. A search by object name has to follow
    // these, not the member names.
    cxDBTreeList2013->setObjectName(QStringLiteral("cxDBTreeList2013"));
    // a click on the goods list only moves to the row
    disconnect(cxDBTreeList2013, nullptr, this, nullptr);
    // the code and name edits stand on a tab that is not shown: goods are edited in the dialog
    for (QWidget* w : std::initializer_list<QWidget*>{fcLabel1, fcLabel2, fcLabel3, wwDBEdit1, wwDBEdit8, wwDBEdit2})
        w->hide();
    // goods are saved in the goods edit dialog
    ToolButtonPOST->hide();
    ToolButtonCANCEL->hide();

    ToolButton2 = guardedBy(barButton(ToolBar1, "ToolButton2", "全部货品", 0), "");
    // The count is read anew for each button, so each goes in just before the last item of the
    // bar. With 10 items, ToolButton6 lands at 9, ToolButton3 at 10 and ToolButton4 at 11, and the
    // old last item moves to 12.
    ToolButton6 = barButton(ToolBar1, "ToolButton6", "设置列", ToolBar1->layout()->count() - 1);
    ToolButton3 = barButton(ToolBar1, "ToolButton3", "修改类别", ToolBar1->layout()->count() - 1);
    ToolButton4 = barButton(ToolBar1, "ToolButton4", "删除类别", ToolBar1->layout()->count() - 1);
    ToolButton3->hide();
    ToolButton4->hide();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* basic = new QWidget(PageControl1);
    basic->setObjectName(QStringLiteral("TabSheet1"));
    auto* tariffs = new QWidget(PageControl1);
    tariffs->setObjectName(QStringLiteral("TabSheet2"));
    auto* picture = new QWidget(PageControl1);
    picture->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(basic, QStringLiteral("基本信息"));
    PageControl1->addTab(tariffs, QStringLiteral("货品类别与定价"));
    PageControl1->addTab(picture, QStringLiteral("图片信息"));
    // Hidden rather than removed, so the page numbers hold: FormShow selects page 1 and
    // OnRecordStateChanged switches page 2.
    PageControl1->setTabVisible(0, false);
    cxDBTreeListDJ = new DBGrid(tariffs);
    cxDBTreeListDJ->setObjectName(QStringLiteral("cxDBTreeList"));
    cxDBTreeListDJ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBTreeListDJ->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxDBTreeListDJ->setSelectionMode(QAbstractItemView::SingleSelection);
    cxDBTreeListDJ->setDataset(LOOK_GoodsTypeDJ);
    // the tariff window's own captions
    struct Caption
    {
        const char* field;
        const char* title;
    };
    static const Caption tariffCaptions[] = {
        {.field = "CODE", .title = "类别编码"},
        {.field = "NAME", .title = "类别名称"},
        {.field = "JifeiSuanFaName", .title = "计费算法"},
        {.field = "ZhongLiangDanWei", .title = "计价重量单位"},
        {.field = "JiJiaShuLiang", .title = "计价数量属性"},
        {.field = "UNITPrice", .title = "计费单价"},
        {.field = "ChaoQiPrice", .title = "超期计费单价"},
        {.field = "NDays", .title = "不足N天"},
        {.field = "TiJiDanWei", .title = "计价体积(面积)单位"},
        {.field = "MianShouDays", .title = "免收天数"},
        {.field = "GuDingDayS", .title = "固定周期(天数)"},
        {.field = "REMARK", .title = "备注"}};
    QList<GridColumn> tariffColumns;
    // Width 0 is also what columns() passes for a column without a stored width.
    for (const Caption& c : tariffCaptions)
        tariffColumns.append({QString::fromLatin1(c.field), QString::fromUtf8(c.title), 0});
    cxDBTreeListDJ->setColumns(tariffColumns);
    (new QVBoxLayout(tariffs))->addWidget(cxDBTreeListDJ);
    addField(nullptr, PageControl1);
    // Only mouse signals are connected, so moving through the tariffs with the arrow keys leaves
    // the goods list as it is. A double click merely runs the query for the same type again.
    connect(cxDBTreeListDJ, &QAbstractItemView::clicked, this, guarded([this] { OnListRowClicked(); }));
    connect(cxDBTreeListDJ, &QAbstractItemView::doubleClicked, this, guarded([this] { OnListRowClicked(); }));

    // The built-in layout, widths in pixels. EditColumnSettings loads the stored settings over it.
    m_columns = {treeColumn("CODE", "货品编码", 90, 0),      treeColumn("NAME", "货品名称", 180, 1),
                 treeColumn("SPECNAME", "规格", 100, 2),     treeColumn("UNIT", "单位", 50, 3),
                 treeColumn("DanZhong", "单件重量", 70, 4),  treeColumn("GoodsTypeDJName", "货品类别名称", 120, 5),
                 treeColumn("XianEQTY", "货架存放上限", 90, 6), treeColumn("MEMO", "备注", 160, 7)};
    showColumns();

    MenuExport = new QMenu(this);
    MenuExport->setObjectName(QStringLiteral("MenuExport"));
    const char* const formats[] = {"导出EXCEL格式", "导出文本格式", "导出HTML格式"};
    // The position in formats is the kind that exportList casts to TreeListExportKind, so the
    // order here must match that enum. It is captured by value because the loop variable is gone
    // when the menu is used.
    for (int kind = 0; kind < 3; ++kind) {
        QAction* a = MenuExport->addAction(QString::fromUtf8(formats[kind]));
        a->setObjectName(QStringLiteral("ActionExport%1").arg(kind));
        connect(a, &QAction::triggered, this, guarded([this, kind] { exportList(kind); }));
    }
    ToolButtonDataTo->setMenu(MenuExport);
    ToolButtonDataTo->setPopupMode(QToolButton::InstantPopup);

    connect(ToolButtonSearch, &QToolButton::clicked, this, guarded([this] { SearchRecords(); }));
    connect(ToolButton2, &QToolButton::clicked, this, guarded([this] { ShowAllGoods(); }));
    connect(ToolButton6, &QToolButton::clicked, this, guarded([this] { EditColumnSettings(); }));
    connect(ToolButton3, &QToolButton::clicked, this, guarded([this] { EditGoodsType(); }));
    connect(ToolButton4, &QToolButton::clicked, this, guarded([this] { DeleteGoodsType(); }));
}

// Works on a copy of the visible columns, so m_columns keeps its own order and its hidden entries.
QList<GridColumn> TFormGOODS::columns() const
{
    QList<TDmData::TreeColumn> shown;
    for (const TDmData::TreeColumn& c : m_columns)
        if (c.visible)
            shown << c;
    // A stable sort keeps columns with the same index in the order they have in m_columns.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TDmData::TreeColumn& a, const TDmData::TreeColumn& b) { return a.index < b.index; });
    // stored widths are pixels, grid widths characters
    const int cw = std::max(1, cxDBTreeList2013->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    QList<GridColumn> out;
    // With characters 7 pixels wide, a stored 90 gives (90 - 8) / 7 = 11 characters. A stored 10
    // would give 0 and is raised to 1, because 0 is kept for columns without a width.
    for (const TDmData::TreeColumn& c : shown)
        out.append({c.fieldName, c.caption, c.width > 0 ? std::max(1, (c.width - 8) / cw) : 0});
    return out;
}

// Has to be called after each change of m_columns; the grids hold what was last given to them.
void TFormGOODS::showColumns()
{
    const QList<GridColumn> list = columns();
    cxDBTreeList2013->setColumns(list);
    wwDBGrid1->setColumns(list);
}

void TFormGOODS::FormShow()
{
    runGuarded([this] {
        openShown(LOOK_GoodsTypeDJ);
        ApplyFigurePlaces(*LOOK_GoodsTypeDJ, {{.field = "UNITPrice", .figure = Figure::Price},
                                              {.field = "ChaoQiPrice", .figure = Figure::Price}},
                          FigurePlaces{});
    });
    // the goods list is usually open already and keeps its filter
    TFormSingleTable::FormShow();
    PageControl1->setCurrentIndex(1);
}

// The result of requireRight is not tested, so a refusal can stop the method only by an exception.
// The same holds for editing and deleting.
void TFormGOODS::AddRecord()
{
    requireRight({QStringLiteral("ToolButtonNEW"), QStringLiteral("ActionNew")});
    if (!AQryGOODS->isOpen()) {
        TAccessDialog::WarningBox(QStringLiteral("单据数据资料表还没打开,不能新增单据记录！"));
        return;
    }
    // Mode 1 is for a new record; EditRecord passes 2 for the current one.
    ShowGoodsEdit(services(), 1, this);
}

void TFormGOODS::EditRecord()
{
    requireRight({QStringLiteral("ToolButtonEDIT"), QStringLiteral("ActionEdit")});
    if (!AQryGOODS->isOpen()) {
        TAccessDialog::WarningBox(QStringLiteral("单据数据资料表还没打开,不能修改单据记录！"));
        return;
    }
    if (AQryGOODS->isEmpty())
        return;
    ShowGoodsEdit(services(), 2, this);
}

// The order matters: right, open list, no edit under way, confirmation, trial delete, then the
// real one. The goods may come into use between trial and save; the save can then still fail, and
// the row is brought back by cancelUpdates.
void TFormGOODS::DeleteRecord()
{
    requireRight({QStringLiteral("ToolButtonDELETE"), QStringLiteral("ActionDelete")});
    if (!AQryGOODS->isOpen()) {
        TAccessDialog::WarningBox(QStringLiteral("单据数据资料表还没打开,不能删除单据记录！"));
        return;
    }
    if (AQryGOODS->isEditing() || AQryGOODS->isEmpty())
        return;
    if (!TAccessDialog::AskYesNo(QStringLiteral("如果删除, 记录不能恢复,  是否继续?")))
        return;
    // The server is asked first, in a transaction it rolls back: goods in use are refused with
    // its reason alone, and the row stays in the list all along.
    const QString refusal = DeleteRefusal(AQryGOODS->fieldByName(QStringLiteral("GOODSID")).asString());
    if (!refusal.isEmpty()) {
        TAccessDialog::WarningBox(refusal);
        return;
    }
    if (!DBOperation1->DataSetDelete(AQryGOODS))
        return;
    // every pending change of the shared list goes to the server with the delete
    // the list shows again what the server holds; a delete whose outcome is not known yet
    // stays pending until it is settled
    if (!DBOperation1->SaveSingleDataSet(AQryGOODS) && !HasUnsettledSave(DBOperation1->accessDB()))
        AQryGOODS->cancelUpdates();
}

// An empty result means the delete would go through; a row without an ID gives the same, as there
// is nothing to try. Exceptions other than SqlError pass on to the caller.
QString TFormGOODS::DeleteRefusal(const QString& goodsId) const
{
    if (goodsId.isEmpty())
        return {};
    const QSqlDatabase db = DBOperation1->connection();
    try {
        // The transaction ends with the try block, also when deleteRows throws, so the trial is
        // already over when the catch below looks at the connection.
        Transaction tx(db);   // never committed: the delete is only tried
        deleteRows(QStringLiteral("goods"), {QStringLiteral("goodsid")}, {goodsId}, db);
    } catch (const SqlError& e) {
        // never committed: whatever went wrong, the goods are still there
        if (Reconnect::isLost(db)) {
            if (Reconnect::regain(db, QStringLiteral("商品资料没有删除，请检查网络和服务器后再试。")))
                TAccessDialog::WarningBox(QStringLiteral("删除商品资料时与数据库服务器的连接中断，商品资料没有删除，"
                                                         "服务器上的数据没有改变。现已重新连接，请再删除一次。"));
            // Reached whether or not the connection came back: the delete is not carried on over a
            // renewed connection, the user has to start it again.
            Abort();
        }
        return refusalText(e, QStringLiteral("商品资料没有删除"));
    }
    return {};
}

void TFormGOODS::RefreshList()
{
    TFormSingleTable::RefreshList();
    reopenLookups({QStringLiteral("LOOK_GOODSDanJu")});
}

// A click on a tariff would requery the dataset being edited, so that grid is locked until the
// edit ends. OnListRowClicked checks for the same state itself.
void TFormGOODS::OnRecordStateChanged()
{
    TFormSingleTable::OnRecordStateChanged();
    const bool editing = AQryGOODS->isEditing();
    cxDBTreeListDJ->setEnabled(!editing);
    PageControl1->setTabVisible(2, !editing);
}

void TFormGOODS::UpdateToolButtons()
{
    TFormSingleTable::UpdateToolButtons();
    const bool browse = AQryGOODS->state() == Dataset::Browse;
    ToolButton2->setEnabled(browse);
    ToolButton6->setEnabled(browse);
}

// Swaps the query of the shared goods dataset. The controls are off meanwhile, and the local guard
// turns them on again on each way out, exceptions included.
void TFormGOODS::reopenGoods(const QString& sql, const QVariantMap& params)
{
    AQryGOODS->disableControls();
    struct Enable
    {
        Dataset* ds;
        ~Enable() { ds->enableControls(); }
    } enable{AQryGOODS};
    AQryGOODS->close();
    QbeQuery{sql, params}.applyTo(*AQryGOODS);
    try {
        AQryGOODS->open();
    } catch (const std::exception&) {
        // If the wanted query cannot be opened, the whole table is opened without parameters, so
        // that the list stays open as adding, editing and deleting require. An error in this
        // second attempt goes to the caller.
        QbeQuery{QStringLiteral("select * from Goods"), {}}.applyTo(*AQryGOODS);
        AQryGOODS->open();
    }
}

void TFormGOODS::OnListRowClicked()
{
    if (AQryGOODS->isEditing() || !LOOK_GoodsTypeDJ->isOpen() || LOOK_GoodsTypeDJ->isEmpty())
        return;
    // The type is bound as a parameter and read from the current tariff row, not from the clicked
    // cell.
    reopenGoods(QStringLiteral(" SELECT dbo.GOODS.*   FROM dbo.GOODS   where dbo.GOODS.GoodsTypeDJID = :goodstypedjid"
                               "  order by dbo.GOODS.name,SPECname,code "),
                {{QStringLiteral("goodstypedjid"), LOOK_GoodsTypeDJ->value(QStringLiteral("GOODSTYPEDJID"))}});
}

void TFormGOODS::ShowAllGoods()
{
    if (!AQryGOODS->isEditing())
        reopenGoods(QString::fromUtf8(kAllGoods));
}

void TFormGOODS::SearchRecords()
{
    // GetGoodsFilter is evaluated inside the condition, so the filter is not asked for during an
    // edit.
    if (!AQryGOODS->isEditing())
        OpenFilteredList(*AQryGOODS, QStringLiteral("select * from Goods"), GetGoodsFilter());
}

void TFormGOODS::EditColumnSettings()
{
    ShowTreeColumnSettings(QStringLiteral("FormGOODS"), this);
    // Loaded whatever the outcome of the dialog, under the same window name it was opened with.
    TDmData::LoadTreeColumns(m_columns, QStringLiteral("FormGOODS"));
    showColumns();
}

void TFormGOODS::exportList(int kind)
{
    DBOperation1->CheckRight(TDBOperation::rtExport);
    // Passing columns() makes the export follow the visible columns and their order in the grid.
    if (AQryGOODS->isOpen())
        ExportTreeList(*AQryGOODS, columns(), static_cast<TreeListExportKind>(kind), QStringLiteral("钢材档案资料"), this);
}

namespace {
// Shared by preview and designer, so a layout is designed against the same dataset and variable
// names it is printed with. A closed dataset gives an empty table instead of an error.
ReportPrinter goodsReport(Dataset* ds)
{
    ReportPrinter printer(QStringLiteral("FormGOODS"));
    printer.setDataset(QStringLiteral("配件表"), ds->isOpen() ? datasetRows(*ds) : QList<QVariantMap>{});
    printer.setVariable(QStringLiteral("edit1"), QString());
    printer.setVariable(QStringLiteral("edit2"), QString());
    return printer;
}
} // namespace

void TFormGOODS::PrintList()
{
    DBOperation1->CheckRight(TDBOperation::rtPrint);
    PreviewListReport(this, goodsReport(AQryGOODS));
}

void TFormGOODS::DesignPrintLayout()
{
    DesignListReport(this, goodsReport(AQryGOODS));
}

// ---- the goods types, on buttons that are not shown

void TFormGOODS::EditGoodsType()
{
    // This is Look_GoodsType, not the LOOK_GoodsTypeDJ shown in the tariff grid, so the row acted
    // on is the current one of this dataset.
    Dataset* types = lookups()->Look_GoodsType;
    if (!types->isOpen() || types->isEmpty())
        return;
    const QString code = types->value(QStringLiteral("LCODE")).toString();
    if (code == QLatin1String("00")) {
        TAccessDialog::WarningBox(code + QStringLiteral("为顶级类别,不能修改!"));
        return;
    }
    cxDBTreeListDJ->setEnabled(false);
    struct Enable
    {
        QWidget* w;
        ~Enable() { w->setEnabled(true); }
    } enable{cxDBTreeListDJ};
    // the dialog leaves its change pending: it is written here, before the list is read again
    if (ShowGoodsTypeEdit(services(), 2, this) && !Global().FAccessDB.ApplySingleDataSet(types, TDmData::cntRemote()))
        return;
    // Also reached when the dialog was not confirmed. After a failed save the method has already
    // returned, leaving the change pending.
    types->refresh();
}

void TFormGOODS::DeleteGoodsType()
{
    Dataset* types = lookups()->Look_GoodsType;
    if (!types->isOpen() || types->isEmpty())
        return;
    const QString code = types->value(QStringLiteral("LCODE")).toString();
    // Asks only whether some type names this code as its parent in prevno; no row gives an invalid
    // value. It runs before the test for "00", so a top type with children gets this message.
    if (sqlScalar(QStringLiteral("SELECT 1 FROM goodstypenew WHERE prevno = ? LIMIT 1"), {code}, TDmData::cntRemote())
            .isValid()) {
        TAccessDialog::WarningBox(code + QStringLiteral("存在明细,不能删除!"));
        return;
    }
    if (code == QLatin1String("00")) {
        TAccessDialog::WarningBox(code + QStringLiteral("为顶级类别,不能删除!"));
        return;
    }
    if (!TAccessDialog::AskYesNo(QStringLiteral("是否删除 ") + code + QStringLiteral("?")))
        return;
    // Removes the row locally first. If the server does not take it, cancelUpdates restores it,
    // unlike the edit above, which keeps its change.
    types->remove();
    if (Global().FAccessDB.ApplySingleDataSet(types, TDmData::cntRemote()))
        types->refresh();
    else
        types->cancelUpdates();
}
