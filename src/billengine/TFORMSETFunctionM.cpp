/*
 * Keeps the function catalogue of one program key in a dataset and shows the same rows as a tree
 * and as a form of single fields. The navigation buttons act on the dataset, and after a
 * successful delete or post the tree is built again from its rows. Selection runs both ways: a
 * tree item moves the dataset to its row, and a change of the dataset's row selects the matching
 * item, with m_building keeping the two from answering each other. A drop in the tree goes to
 * reparent, which changes the parent field, posts the row and rebuilds.
 */
#include "billengine/TFORMSETFunctionM.h"

#include "data/Dataset.h"
#include "data/DropTyped.h"
#include "data/FieldLink.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/TGlobal.h"

#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The order is relied on elsewhere: rebuildTree takes position 0 as the row's id and position 5 as
// its parent's id, and the tree's header labels are listed in the same order. A column moved here
// must be moved in both places.
const QStringList kColumns = {QStringLiteral("function_id"),   QStringLiteral("program_name"),
                              QStringLiteral("function_desc"), QStringLiteral("control_owner"),
                              QStringLiteral("control_name"),  QStringLiteral("parent_function_id"),
                              QStringLiteral("control_type")};

// A tree whose drops re-parent the dragged row on the server instead of moving items.
class CatalogueTree : public QTreeWidget
{
public:
    explicit CatalogueTree(TFORMSETFunctionM* owner) : QTreeWidget(owner), m_owner(owner) {}

protected:
    // Turns a drop into a call of reparent. The base class is not called and the event stays
    // ignored, so no item is moved here; the new arrangement appears when reparent rebuilds the
    // tree.
    void dropEvent(QDropEvent* e) override
    {
        QTreeWidgetItem* dragged = currentItem();
        QTreeWidgetItem* target = itemAt(e->position().toPoint());
        e->ignore();
        if (!dragged || target == dragged)
            return;
        // Walks from the drop target up to the top. If the dragged node is met, the target lies
        // inside its own branch, and storing that parent would make a ring.
        for (QTreeWidgetItem* p = target; p; p = p->parent())
            if (p == dragged)
                return;   // a node cannot go below itself
        // A drop on the empty area has no target and passes an empty parent id, which makes the
        // row a top node. The ids go over as strings because the rebuild deletes both items.
        m_owner->reparent(dragged->text(0), target ? target->text(0) : QString());
    }

private:
    TFORMSETFunctionM* m_owner;
};
} // namespace

TFORMSETFunctionM::TFORMSETFunctionM(const QString& progName, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), ProgName(progName)
{
    setObjectName(QStringLiteral("FORMSETFunctionM"));
    setWindowTitle(QStringLiteral("功能编码维护"));
    m_ds = new Dataset(this, db.connectionName());
    m_ds->setObjectName(QStringLiteral("AQryFunctionM"));
    m_ds->setSql(QStringLiteral(" Select * from FunctionM WHERE   Program_Name = :progname ORDER BY function_id"));
    m_ds->setParam(QStringLiteral("progname"), ProgName);
    m_ds->setUpdateTable(QStringLiteral("functionm"));
    m_ds->setKeyFields({QStringLiteral("function_id")});
    m_ds->setDeleteFunction(QStringLiteral("delete_catalogue_row"));
    // With this set, a post or a delete is the moment of storing, so there is no separate save
    // step and closing the window has nothing left to store.
    m_ds->setImmediateUpdates(true);   // rows are stored when posted
    // Fills the key and the program key of a new row. The program key must match the one in the
    // query's condition, or the row would be absent when the rows are next read.
    m_ds->onNewRecord = [this](Dataset& ds) {
        const ProcResult r = callProc(QStringLiteral("GETKEYVALUE"), {QStringLiteral("FunctionM")}, ds.database());
        const QString key = r.ok ? r.text(QStringLiteral("r_keyvalue")) : QString();
        // A failed call and an empty answer both end in the first id, 00000001.
        ds.setValue(QStringLiteral("function_id"), key.isEmpty() ? QStringLiteral("00000001") : key);
        ds.setValue(QStringLiteral("program_name"), ProgName);
    };

    auto* nav = new QHBoxLayout;
    struct NavButton { const char* name; const char* text; const char* hint; std::function<void()> run; };
    const NavButton buttons[] = {
        {.name = "NavFirst", .text = "|<", .hint = "移动到第一条记录", .run = [this] { m_ds->first(); }},
        {.name = "NavPrior", .text = "<", .hint = "向前移动一条记录", .run = [this] { m_ds->prior(); }},
        {.name = "NavNext", .text = ">", .hint = "移动到下一条记录", .run = [this] { m_ds->next(); }},
        {.name = "NavLast", .text = ">|", .hint = "移动到最后一条记录", .run = [this] { m_ds->last(); }},
        {.name = "NavInsert", .text = "+", .hint = "插入一条记录", .run = [this] { m_ds->insert(); }},
        {.name = "NavDelete", .text = "-", .hint = "删除当前记录",
         .run = [this] { DropTyped(*m_ds); if (Global().FAccessDB.SafeDelete(m_ds)) rebuildTree(); }},
        {.name = "NavEdit", .text = "^", .hint = "编辑当前记录", .run = [this] { m_ds->edit(); }},
        {.name = "NavPost", .text = "√", .hint = "保存当前记录的改变",
         .run = [this] { if (Global().FAccessDB.SafePost(m_ds)) rebuildTree(); }},
        {.name = "NavCancel", .text = "×", .hint = "取消对当前记录的改变", .run = [this] { DropTyped(*m_ds); m_ds->cancel(); }},
    };
    for (const NavButton& b : buttons) {
        auto* t = new QToolButton(this);
        t->setObjectName(QString::fromLatin1(b.name));
        t->setText(QString::fromUtf8(b.text));
        t->setToolTip(QString::fromUtf8(b.hint));
        // The array of buttons is local to the constructor, so the handler keeps its own copy of
        // the function for as long as the button lives.
        const auto run = b.run;
        connect(t, &QToolButton::clicked, this, [this, run] { storeOrReport(run); });
        nav->addWidget(t);
    }
    nav->addStretch();

    auto* form = new QFormLayout;
    m_functionId = new QLineEdit(this);
    m_functionId->setObjectName(QStringLiteral("EditFunctionID"));
    form->addRow(QStringLiteral("功能代号"), m_functionId);
    const struct { const char* name; const char* label; const char* field; } edits[] = {
        {.name = "DBEditControlOwner", .label = "窗口名称", .field = "control_owner"},
        {.name = "DBEditControlName", .label = "控件名称", .field = "control_name"},
        {.name = "DBEditFunctionDesc", .label = "功能名称", .field = "function_desc"},
        {.name = "DBEditProgramName", .label = "系统代号", .field = "program_name"},
        {.name = "DBEditControlType", .label = "控件类型", .field = "control_type"},
    };
    for (const auto& e : edits) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(e.name));
        FieldLink::bind(edit, m_ds, QString::fromLatin1(e.field));
        form->addRow(QString::fromUtf8(e.label), edit);
    }

    m_tree = new CatalogueTree(this);
    m_tree->setObjectName(QStringLiteral("cxDBTreeList1"));
    m_tree->setHeaderLabels({QStringLiteral("功能代号"), QStringLiteral("系统代号"), QStringLiteral("功能名称"),
                             QStringLiteral("窗口名称"), QStringLiteral("控件名称"), QStringLiteral("上级代号"),
                             QStringLiteral("控件类型")});
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    // A selection made by the user moves the dataset to the same row. While m_building is set the
    // change comes from the code itself and is passed over, as is a null item, which the tree
    // reports when it is left without a current one.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_building && item)
            storeOrReport([this, item] { m_ds->locate(QStringLiteral("function_id"), item->text(0)); });
    });
    connect(m_ds, &Dataset::currentRowChanged, this, [this] { selectCurrent(); });

    auto* legend = new QLabel(QStringLiteral("区域资料\nE  代表编辑\nJ  代表记帐\nC  代表取消记帐\nP  代表打印\n"
                                             "X  代表打印格式\nD  代表导出数据\nH  代表主菜单"),
                              this);
    legend->setObjectName(QStringLiteral("LabelLegend"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addWidget(legend);
    side->addStretch();
    side->addWidget(close);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tree, 1);
    body->addLayout(side);
    auto* top = new QVBoxLayout(this);
    top->addLayout(nav);
    top->addLayout(body);
    resize(900, 560);

    // The opening is guarded, so a failed read is reported and the window still comes up;
    // rebuildTree then works with whatever rows the dataset has.
    storeOrReport([this] { m_ds->open(); });
    rebuildTree();
}

TFORMSETFunctionM::~TFORMSETFunctionM()
{
    m_ds->close();
}

void TFORMSETFunctionM::storeOrReport(const std::function<void()>& step)
{
    // a step that told its own outcome (a lost answer) ends quietly; a lost connection is told
    // in Chinese and regained
    runGuarded(step);
}

// Makes the items in one pass and hangs them under their parents in a second, because a row's
// parent may come later in the id order than the row itself.
void TFORMSETFunctionM::rebuildTree()
{
    // Clearing and filling the tree changes its current item; the flag keeps those changes from
    // moving the dataset.
    m_building = true;
    m_tree->clear();
    QHash<QString, QTreeWidgetItem*> items;
    QList<QPair<QString, QTreeWidgetItem*>> pending;
    for (int r = 0; r < m_ds->recordCount(); ++r) {
        QStringList texts;
        for (const QString& c : kColumns)
            texts << m_ds->valueAt(r, c).toString();
        auto* item = new QTreeWidgetItem(texts);
        items.insert(texts[0], item);
        pending.append({texts[5], item});
    }
    for (const auto& [parent, item] : pending) {
        QTreeWidgetItem* p = items.value(parent);
        // A row whose parent is missing, or lies below it, stands at the top.
        bool loop = false;
        // Climbs from the intended parent through the links made so far. Say A names B as parent
        // and B names A: A is hung under B first, then the climb for B goes from A to B itself, so
        // B becomes a top node and both rows stay visible.
        for (QTreeWidgetItem* a = p; a && !loop; a = a->parent())
            loop = a == item;
        if (p && !loop && p != item)
            p->addChild(item);
        else
            m_tree->addTopLevelItem(item);
    }
    m_tree->expandAll();
    // The flag has to be cleared before selectCurrent, which returns at once while it is set.
    m_building = false;
    selectCurrent();
}

// Shows the dataset's current id in the edit and selects its item, searching all levels of the
// tree. A closed or empty dataset leaves both as they were.
void TFORMSETFunctionM::selectCurrent()
{
    if (m_building || !m_ds->isOpen() || m_ds->isEmpty())
        return;
    const QString id = m_ds->value(QStringLiteral("function_id")).toString();
    m_functionId->setText(id);
    const auto found = m_tree->findItems(id, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (!found.isEmpty() && m_tree->currentItem() != found.first()) {
        // Setting the current item would otherwise call locate for the row that is already
        // current.
        m_building = true;
        m_tree->setCurrentItem(found.first());
        m_building = false;
    }
}

// The row is looked up by id first, since the dragged item and the dataset's current row need not
// be the same. The tree is rebuilt whatever the outcome of the post, so it shows the parents the
// dataset holds.
void TFORMSETFunctionM::reparent(const QString& functionId, const QString& parentId)
{
    storeOrReport([&] {
        if (!m_ds->locate(QStringLiteral("function_id"), functionId))
            return;
        m_ds->edit();
        // A top node gets NULL as its parent, not an empty string.
        m_ds->setValue(QStringLiteral("parent_function_id"), parentId.isEmpty() ? QVariant() : QVariant(parentId));
    });
    // a refused row is told as any refused save, in Chinese
    Global().FAccessDB.SafePost(m_ds);
    rebuildTree();
}
