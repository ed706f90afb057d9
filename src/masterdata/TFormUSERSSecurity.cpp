/*
 * Shows one operator's rights as a tree and writes changes to the Security table by two paths. A
 * single tick goes through the AQrySecurity dataset, which posts it at once; the buttons and kind
 * boxes run an update statement as a server change and then reopen the dataset. Either way the
 * tree is rebuilt from the dataset by fillTree and holds no data of its own. AQrySecurity is a
 * detail of the operator list, so moving to another operator brings up other rights. The flag
 * m_filling keeps a rebuild from being taken for the user's ticks.
 */
#include "masterdata/TFormUSERSSecurity.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/Reconnect.h"
#include "data/ServerChange.h"
#include "data/SilentAbort.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"
#include "foundation/NamedButton.h"
#include "foundation/TFrmMain.h"
#include "platform/AppInfo.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// One check box for a kind of right: name becomes the object name, caption the visible text, and
// letter is compared with CONTROL_TYPE in setKind.
struct Kind
{
    const char* name;
    const char* caption;
    const char* letter;
};
const Kind kKinds[] = {{.name = "CheckBoxE", .caption = "编辑", .letter = "E"},
                       {.name = "CheckBoxJ", .caption = "记帐", .letter = "J"},
                       {.name = "CheckBoxC", .caption = "取消记帐", .letter = "C"},
                       {.name = "CheckBoxP", .caption = "打印", .letter = "P"},
                       {.name = "CheckBoxX", .caption = "打印格式", .letter = "X"},
                       {.name = "CheckBoxD", .caption = "导出数据", .letter = "D"}};
} // namespace

TFormUSERSSecurity::TFormUSERSSecurity(const WindowArgs& args, QWidget* parent) : TFormSingleTable(args, parent)
{
    setObjectName(QStringLiteral("FormUSERSSecurity"));
    setWindowTitle(QStringLiteral("用户授权"));
    fcLabel7->setText(QStringLiteral("用户授权"));
    fcLabel1->setText(QStringLiteral("用户编码"));
    fcLabel2->setText(QStringLiteral("用户名称"));
    fcLabel3->hide();
    wwDBEdit2->hide();
    // the window is for rights only: the operator's name is shown, not edited
    wwDBEdit8->setReadOnly(true);
    for (QToolButton* b : {ToolButtonNEW, ToolButtonDELETE, ToolButtonCANCEL, ToolButtonRefresh, ToolButtonPRINT,
                           ToolButtonDataTo, ToolButtonPrintStyle, ToolButtonSearch})
        b->hide();
    // Hiding the buttons only takes them off the toolbar; the actions are disabled as well so that
    // they cannot be triggered another way.
    for (QAction* a : {ActionNew, ActionEdit, ActionDelete, ActionCancel, ActionPost})
        a->setEnabled(false);

    // The source of the two lookup fields below: the names and the tree structure come from here,
    // not from the rights rows.
    LOOK_Security = new Dataset(this);
    LOOK_Security->setObjectName(QStringLiteral("LOOK_Security"));
    LOOK_Security->setReadOnly(true);
    LOOK_Security->setSql(QStringLiteral("select * from FunctionM "));

    AQryGoodsType = new Dataset(this);
    AQryGoodsType->setObjectName(QStringLiteral("AQryGoodsType"));
    AQryGoodsType->setReadOnly(true);
    AQryGoodsType->setSql(QStringLiteral(" select * from Users ORDER BY USERID"));
    setSingleDataset(AQryGoodsType, QStringLiteral("User_name"), QStringLiteral("USERID"));
    cxDBTreeList->setColumns({{.field = QStringLiteral("USERID"), .title = QStringLiteral("用户编码"), .width = 10},
                              {.field = QStringLiteral("User_name"), .title = QStringLiteral("用户名称"), .width = 10}});

    AQrySecurity = new Dataset(this);
    AQrySecurity->setObjectName(QStringLiteral("AQrySecurity"));
    // Two parameters narrow the rows: :USERID follows the current operator through the master
    // link, and :prog, set once below, keeps only the functions of this program.
    AQrySecurity->setSql(QStringLiteral("select * from Security where USERID = :USERID and Function_Id in "
                                        "(select Function_Id from FunctionM where Program_Name = :prog) "
                                        "ORDER BY Function_Id"));
    AQrySecurity->setParam(QStringLiteral("prog"), QString::fromLatin1(AppInfo::ProgName));
    AQrySecurity->setUpdateTable(QStringLiteral("security"));
    AQrySecurity->setKeyFields({QStringLiteral("userid"), QStringLiteral("function_id")});
    // Each post is written to the server at once, which is why rightTicked needs no separate store
    // step.
    AQrySecurity->setImmediateUpdates(true);
    // Both lookups find the catalogue row with the same Function_Id: one brings its description
    // for the second column, the other its parent id, from which fillTree builds the levels.
    AQrySecurity->addLookupField(QStringLiteral("Function_NAME"), Field::String, LOOK_Security,
                                 {QStringLiteral("Function_Id")}, {QStringLiteral("Function_Id")},
                                 QStringLiteral("Function_Desc"));
    AQrySecurity->addLookupField(QStringLiteral("Parent_Function_Id"), Field::String, LOOK_Security,
                                 {QStringLiteral("Function_Id")}, {QStringLiteral("Function_Id")},
                                 QStringLiteral("Parent_Function_Id"));
    AQrySecurity->setMaster(AQryGoodsType, {QStringLiteral("USERID")});

    cxDBTreeListRights = new QTreeWidget(this);
    cxDBTreeListRights->setObjectName(QStringLiteral("cxDBTreeListRights"));
    cxDBTreeListRights->setHeaderLabels({QStringLiteral("功能编码"), QStringLiteral("功能名称"), QStringLiteral("是否授权")});

    auto* buttons = new QWidget(this);
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    ButtonSelectAll = namedButton(QStringLiteral("ButtonSelectAll"), QStringLiteral("全选"), buttons);
    ButtonClearAll = namedButton(QStringLiteral("ButtonClearAll"), QStringLiteral("全清"), buttons);
    bl->addWidget(ButtonSelectAll);
    bl->addWidget(ButtonClearAll);
    // The boxes act as commands on a click: setKind gets the new tick state, and their ticks are
    // not loaded from the stored rights. The letter is copied into the handler because k is gone
    // once the loop ends.
    for (const Kind& k : kKinds) {
        auto* box = new QCheckBox(QString::fromUtf8(k.caption), buttons);
        box->setObjectName(QString::fromLatin1(k.name));
        bl->addWidget(box);
        KindBoxes << box;
        const QString letter = QString::fromLatin1(k.letter);
        connect(box, &QCheckBox::clicked, this, guarded([this, letter](bool on) { setKind(letter, on); }));
    }
    bl->addStretch();
    // the rights tree takes the height the record panel keeps free below its fields, the
    // buttons under it
    auto* record = qobject_cast<QVBoxLayout*>(wwDBEdit1->parentWidget()->layout());
    // Only a spacer in last place is removed; left in, it would share the free height with the
    // tree. takeAt hands over ownership, hence the delete.
    if (record && record->count() > 0 && record->itemAt(record->count() - 1)->spacerItem())
        delete record->takeAt(record->count() - 1);
    if (record) {
        record->addWidget(cxDBTreeListRights, 1);
        record->addWidget(buttons);
    } else {
        addField(nullptr, cxDBTreeListRights);
        addField(nullptr, buttons);
    }

    connect(ButtonSelectAll, &QPushButton::clicked, this, guarded([this](bool) { setAll(1); }));
    connect(ButtonClearAll, &QPushButton::clicked, this, guarded([this](bool) { setAll(0); }));
    // Both signals lead to a full rebuild, which destroys the existing tree items. No code may
    // hold on to a QTreeWidgetItem across a change of the dataset.
    connect(AQrySecurity, &Dataset::rowsReset, this, [this] { fillTree(); });
    connect(AQrySecurity, &Dataset::valuesChanged, this, [this] { fillTree(); });
    // itemChanged is sent for changes in any column and for changes made by code; column 2 is the
    // tick, and rightTicked itself drops what comes from a rebuild.
    connect(cxDBTreeListRights, &QTreeWidget::itemChanged, this,
            guarded([this](QTreeWidgetItem* item, int column) {
                if (column == 2)
                    rightTicked(item);
            }));
    runGuarded([this] { LOOK_Security->open(); });
}

void TFormUSERSSecurity::FormShow()
{
    TFormSingleTable::FormShow();
    runGuarded([this] {
        AQryGoodsType->disableControls();
        // The rights are closed while the operators are made ready, and opened only after them,
        // because the detail query takes its USERID from the operators' current row.
        AQrySecurity->close();
        // The template normally has the list open by now; this opens it if that did not succeed.
        if (!AQryGoodsType->isOpen())
            AQryGoodsType->open();
        AQrySecurity->open();
        AQryGoodsType->enableControls();
        fillTree();
    });
}

void TFormUSERSSecurity::UpdateToolButtons()
{
    // The template enables the buttons by the dataset's state, so switching these two off must
    // come after it, on each update. They stay visible, unlike the hidden ones.
    TFormSingleTable::UpdateToolButtons();
    ToolButtonEDIT->setEnabled(false);
    ToolButtonPOST->setEnabled(false);
}

void TFormUSERSSecurity::requireAdministrator() const
{
    if (!TFrmMain::IsAdministrator()) {
        TAccessDialog::WarningBox(QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户"));
        Abort();
    }
}

// Gives an empty string when the list is closed or has no rows, so callers need not look at the
// dataset first.
QString TFormUSERSSecurity::currentUser() const
{
    return AQryGoodsType->isOpen() && !AQryGoodsType->isEmpty() ? AQryGoodsType->value(QStringLiteral("USERID")).toString()
                                                                  : QString();
}

// The value goes straight into CanAccess. The operator is read once before the change starts, so
// the statement works on the one chosen at the click.
void TFormUSERSSecurity::setAll(int canAccess)
{
    requireAdministrator();
    const QString user = currentUser();
    storeRights([&](const QSqlDatabase& db) {
        sqlExec(QStringLiteral("update Security set CanAccess = ? where userid = ?"), {canAccess, user}, db);
    });
}

// Giving and taking are not mirror images. Ticking "打印" sets CanAccess to 1 for the operator's P
// and H rows; clearing it sets only the P rows to 0, so the H rows stay at 1 for the other kinds
// that still need the menu.
void TFormUSERSSecurity::setKind(const QString& kind, bool on)
{
    requireAdministrator();
    const QString user = currentUser();
    storeRights([&](const QSqlDatabase& db) {
        if (on)
            sqlExec(QStringLiteral("update Security set CanAccess = 1 where userid = ? and CONTROL_TYPE in (?, 'H')"), {user, kind},
                    db);
        else
            sqlExec(QStringLiteral("update Security set CanAccess = 0 where userid = ? and CONTROL_TYPE = ?"), {user, kind}, db);
    });
}

void TFormUSERSSecurity::storeRights(const std::function<void(const QSqlDatabase&)>& statements)
{
    // under a mark of its own: a lost answer is settled from the server and told; the ticks
    // show what is stored whatever became of it, once the server can be read
    runServerChange(QStringLiteral("设置操作权限"), statements);
    // With the connection lost, reopening would only fail again, and closing would empty the tree;
    // the rows last read are kept.
    if (Reconnect::isLost(AQrySecurity->database()))
        return;   // out of reach: told so
    // The statements bypass the dataset, so it has to be read again. The reset it signals rebuilds
    // the tree.
    AQrySecurity->close();
    AQrySecurity->open();
}

void TFormUSERSSecurity::rightTicked(QTreeWidgetItem* item)
{
    // Changes made while fillTree is building are not the user's and must not be written back.
    if (m_filling)
        return;
    // Read before the dataset is touched: once a value change rebuilds the tree, item is deleted
    // and must not be used.
    const int value = item->checkState(2) == Qt::Checked ? 1 : 0;
    // The right is checked inside the try because the tick has already changed on screen; a
    // refusal by Abort must also reach the handler that puts it back.
    try {
        requireAdministrator();
        Dataset& ds = *AQrySecurity;
        // Besides finding the right, this makes its row the current one, which the edit below
        // works on.
        if (!ds.locate(QStringLiteral("Function_Id"), item->text(0)))
            return;
        ds.edit();
        ds.setValue(QStringLiteral("CanAccess"), value);
        ds.post();
    } catch (...) {
        // Ends the open edit before the tree is rebuilt, so that the stored value is shown. The
        // exception then goes on to the guarded wrapper of the signal.
        AQrySecurity->cancel();
        fillTree();   // the tick shows what is stored
        throw;
    }
}

// Builds the tree in two passes, since a right may be read before its parent. The first pass makes
// an item for each row and notes its parent id; the second hangs the items together once all of
// them can be found by id.
void TFormUSERSSecurity::fillTree()
{
    m_filling = true;
    cxDBTreeListRights->clear();
    Dataset& ds = *AQrySecurity;
    QHash<QString, QTreeWidgetItem*> items;
    QList<std::pair<QTreeWidgetItem*, QString>> parents;
    if (ds.isOpen()) {
        for (int r = 0; r < ds.recordCount(); ++r) {
            auto* item = new QTreeWidgetItem;
            const QString id = ds.valueAt(r, QStringLiteral("Function_Id")).toString();
            item->setText(0, id);
            item->setText(1, ds.valueAt(r, QStringLiteral("Function_NAME")).toString());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // A null CanAccess converts to 0 and shows as not ticked; any other number than 0
            // shows as ticked.
            item->setCheckState(2, ds.valueAt(r, QStringLiteral("CanAccess")).toInt() != 0 ? Qt::Checked : Qt::Unchecked);
            items.insert(id, item);
            parents.append({item, ds.valueAt(r, QStringLiteral("Parent_Function_Id")).toString()});
        }
    }
    for (const auto& [item, parent] : parents) {
        QTreeWidgetItem* p = items.value(parent);
        // A right whose parent is not among the rows, or that names itself as parent, goes to the
        // top level. An item "A" with parent "A" would otherwise be its own child and never
        // appear.
        if (p && p != item)
            p->addChild(item);
        else
            cxDBTreeListRights->addTopLevelItem(item);
    }
    // Has to follow the second pass, as it opens only the items already in the tree.
    cxDBTreeListRights->expandAll();
    // codes and names read whole
    cxDBTreeListRights->resizeColumnToContents(0);
    cxDBTreeListRights->resizeColumnToContents(1);
    // Reset last; from here on a changed tick counts as the user's and is stored.
    m_filling = false;
}
