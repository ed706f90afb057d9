/*
 * Runs one window class over four tree tables, with the table, texts, shared lookup and server
 * procedure taken from a definition row. The editable list feeds the tree view, while a second
 * read-only query feeds the parent chooser, the parent names and the check against circles. A post
 * or delete reopens that second query, which in turn invalidates the calculated parent names; row
 * changes in the list rebuild the tree. Path codes are not touched by ordinary edits: they are
 * written by the maintenance run, which repairs self-parented nodes first and then goes through
 * the nodes one by one.
 */
#include "masterdata/TreeCodeTables.h"

#include "billengine/TDBOperation.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/FieldLink.h"
#include "data/Reconnect.h"
#include "data/ServerChange.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"
#include "foundation/PublicRoutines.h"
#include "foundation/LookupCache.h"
#include "foundation/WindowFactory.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

namespace {

// Marks a missing parent in PREVNO and is also the code of the chooser's first row, so the two
// uses have to stay equal.
const QString kTop = QStringLiteral("0000");

// With no lookup named, reopenLookup does nothing for this member; the other three name one.
const TreeTableDef kGoodsType{.formName = "FormGoodsType", .title = "钢材类别", .table = "goodstype",
                              .sql = "select * from GoodsType order by LCODE", .procedure = "Bs_Update_GoodsTypeTree",
                              .codeLabel = "类别编码", .nameLabel = "类别名称", .parentLabel = "上级钢材类别", .lookup = nullptr};
const TreeTableDef kArea{.formName = "FormAREA", .title = "区域资料", .table = "area",
                         .sql = "select * from AREA order by LCODE", .procedure = "Bs_Update_AREATree",
                         .codeLabel = "区域编码", .nameLabel = "区域名称", .parentLabel = "上级区域", .lookup = "Look_Area"};
const TreeTableDef kInType{.formName = "FormINTYPE", .title = "收入类别资料", .table = "intype",
                           .sql = "select * from INTYPE order by LCODE", .procedure = "Bs_Update_INTYPETree",
                           .codeLabel = "类别编码", .nameLabel = "类别名称", .parentLabel = "上级类别", .lookup = "LOOK_INTYPE"};
const TreeTableDef kOutType{.formName = "FormOUTTYPE", .title = "支出类别资料", .table = "outtype",
                            .sql = "select * from OUTTYPE order by LCODE", .procedure = "Bs_Update_OUTTYPETree",
                            .codeLabel = "类别编码", .nameLabel = "类别名称", .parentLabel = "上级类别", .lookup = "LOOK_OUTTYPE"};

// A table name cannot be bound as a query parameter, so it is pasted into the statement text;
// every such paste in these functions goes through this check first.
QString checkedTable(const QString& table)
{
    if (!isSqlIdentifier(table))
        throw SqlError(QStringLiteral("invalid table name: ") + table);
    return table;
}

// Parent of every node of the table, by code.
QHash<QString, QString> parentsOf(const QString& table)
{
    // One query fetches the whole table, so that the walks afterwards run in memory instead of
    // asking the server for each level.
    QSqlQuery q(Reconnect::connection());
    if (!q.exec(QStringLiteral("select lcode, prevno from %1 order by lcode").arg(checkedTable(table))))
        throw SqlError(q.lastError().text());
    QHash<QString, QString> parents;
    while (q.next())
        parents.insert(q.value(0).toString(), q.value(1).toString());
    return parents;
}

// Walks up from the code; a code seen twice ends the walk, so a circle cannot hang it.
QString pathFrom(const QHash<QString, QString>& parents, const QString& code)
{
    // For 0003 under 0002 under the top node 0001, the path grows from 0003 to 00020003 to
    // 000100020003, because each parent is put in front.
    QString path = code;
    QString current = code;
    QSet<QString> seen{code};
    for (;;) {
        // A parent code that names no row has already been prepended when the walk stops here, so
        // it stays in the path as its first part.
        const auto it = parents.constFind(current);
        if (it == parents.constEnd())
            break;
        const QString p = it.value();
        if (p == kTop || seen.contains(p))
            break;
        path.prepend(p);
        seen.insert(p);
        current = p;
    }
    return path;
}
} // namespace

// Reads all parents on each call, which suits a single node; for many nodes read parentsOf once
// and share it, as RebuildTree does. A rejected table name also arrives as SqlError and so gives
// the empty result.
QString GetTreePathCode(const QString& table, const QString& code)
{
    try {
        return pathFrom(parentsOf(table), code);
    } catch (const SqlError&) {
        return {};
    }
}

void RebuildTree(Dataset& rows, const QString& table, const QString& procedure)
{
    // Checked before the server change starts, so a bad name throws before any row is altered.
    const QString t = checkedTable(table);
    // one change under a mark: a lost answer is settled from the server and told
    const auto rebuild = [&](const QSqlDatabase& db) {
        // Must run before the parents are read: a node 0005 naming 0005 is then seen with parent
        // 0000 and gets the plain path 0005.
        sqlExec(QStringLiteral("update %1 set prevno = '0000' where lcode = prevno").arg(t), {}, db);
        // the server step writes path codes only, so the parents (a node repaired above now a
        // top node) are read once for the whole walk
        const QHash<QString, QString> parents = parentsOf(t);
        // The hash gives its keys in no fixed order; sorting makes the run follow the code order.
        QStringList codes = parents.keys();
        codes.sort();
        const QString write = QStringLiteral("update %1 set goodsnojs = ? where lcode = ?").arg(t);
        for (const QString& code : codes) {
            // The server step writes path codes as well, so it comes before this node's own write;
            // the other way round it could replace the path computed here.
            const ProcResult r = callProc(procedure, {code}, db);
            // A failed step ends the run by exception, and the codes after it are not handled.
            if (!r.ok)
                throw SqlError(r.error);
            // The path is the parent's path plus the own code: for 0003 under 0002 under 0001,
            // 00010002 and 0003 give 000100020003. A top node gets its own code alone.
            const QString parent = parents.value(code);
            sqlExec(write, {parent != kTop ? pathFrom(parents, parent) + code : code, code}, db);
        }
    };
    // The answer is kept because the success message is shown only for a run that was answered;
    // the rows are refreshed in either case, provided the connection is still there.
    const bool answered = runServerChange(QStringLiteral("树型结构维护"), rebuild).answered();
    if (Reconnect::isLost(rows.database()))
        return;   // out of reach: told so
    rows.refresh();
    if (answered)
        TAccessDialog::InfoBox(QStringLiteral("树型结构维护成功"));
}

TFormGoodsType::TFormGoodsType(const WindowArgs& args, QWidget* parent) : TFormGoodsType(kGoodsType, args, parent) {}

// The definition is held by reference in m_def and read again long after construction, so a caller
// must pass one that outlives the window; the constants above do. Nothing is opened here: the
// chooser's rows are first opened in FormShow.
TFormGoodsType::TFormGoodsType(const TreeTableDef& def, const WindowArgs& args, QWidget* parent) : TFormSingleTable(args, parent), m_def(def)
{
    setObjectName(QString::fromLatin1(def.formName));
    setWindowTitle(QString::fromUtf8(def.title));
    fcLabel7->setText(QString::fromUtf8(def.title));
    fcLabel1->setText(QString::fromUtf8(def.codeLabel));
    fcLabel2->setText(QString::fromUtf8(def.nameLabel));
    ToolButtonPRINT->hide();
    ToolButtonPrintStyle->hide();
    ToolButtonSearch->hide();

    ADOTable1 = new Dataset(this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    // These rows only serve choosing and looking up parents; edits go through AQryGoodsType.
    ADOTable1->setReadOnly(true);
    // the top level heads the chooser, so that a node can be moved back to the top
    ADOTable1->setSql(QStringLiteral("select '0000' as lcode, '%2' as name, '' as prevno union all "
                                     "select lcode, name, prevno from %1 order by 1")
                          .arg(checkedTable(QString::fromLatin1(def.table)), QStringLiteral("（顶层）")));

    const QString lcode = QStringLiteral("LCODE");
    AQryGoodsType = new Dataset(this);
    AQryGoodsType->setObjectName(QStringLiteral("AQryGoodsType"));
    AQryGoodsType->setSql(QString::fromLatin1(def.sql));
    AQryGoodsType->setUpdateTable(QString::fromLatin1(def.table));
    AQryGoodsType->setKeyFields({QStringLiteral("lcode")});
    AQryGoodsType->setImmediateUpdates(true);
    AQryGoodsType->addCalcField(QStringLiteral("PrevName"), Field::String);
    AQryGoodsType->onCalcFields = [this](Dataset& ds) {
        // the parent's name from the window's own rows: every member, goods types included,
        // names its parent in its own table
        const QString p = ds.value(QStringLiteral("PREVNO")).toString();
        // The top level has a row of its own in this query, so without the test against kTop each
        // top node would show that row's caption as its parent's name. While the query is closed
        // the name is empty.
        const QVariant name = ADOTable1->isOpen() && p != kTop
                                  ? ADOTable1->lookupValue({QStringLiteral("LCODE")}, {p}, QStringLiteral("NAME"))
                                  : QVariant();
        ds.setValue(QStringLiteral("PrevName"), name.toString());
    };
    // The code is drawn before the new row exists and waits in m_nextCode until afterInsert can
    // write it into the row.
    AQryGoodsType->beforeInsert = [this](Dataset&) {
        m_nextCode = GetNextCode4(QString::fromLatin1(m_def.table), QStringLiteral("LCODE"));
    };
    AQryGoodsType->afterInsert = [this](Dataset& ds) {
        ds.setValue(QStringLiteral("LCODE"), m_nextCode);
        ds.setValue(QStringLiteral("PREVNO"), kTop);
    };
    // Runs ahead of the write, so that a refused parent never reaches the table.
    AQryGoodsType->beforePost = [this](Dataset& ds) { checkParent(ds); };
    // A new, renamed or moved node has to show up in the chooser, and checkParent reads its chains
    // from the same rows.
    AQryGoodsType->afterPost = [this](Dataset&) { reopenParents(); };
    AQryGoodsType->afterDelete = [this](Dataset&) { reopenParents(); };
    setSingleDataset(AQryGoodsType, QStringLiteral("NAME"), lcode);
    // The parent names are derived from ADOTable1, so they are stale once its rows are reset;
    // invalidating them has them worked out again.
    connect(ADOTable1, &Dataset::rowsReset, this, [this] {
        if (AQryGoodsType->isOpen())
            AQryGoodsType->invalidateCalcFields();
    });

    wwDBLookupCombo1 = new QComboBox(this);
    wwDBLookupCombo1->setObjectName(QStringLiteral("wwDBLookupCombo1"));
    addField(new QLabel(QString::fromUtf8(def.parentLabel), this), wwDBLookupCombo1);
    FieldLink::bindLookup(wwDBLookupCombo1, AQryGoodsType, QStringLiteral("PREVNO"), ADOTable1, lcode,
                          QStringLiteral("NAME"));
    ButtonMakeTree = new QPushButton(QStringLiteral("树型结构维护"), this);
    ButtonMakeTree->setObjectName(QStringLiteral("ButtonMakeTree"));
    addField(nullptr, ButtonMakeTree);
    connect(ButtonMakeTree, &QPushButton::clicked, this, [this] { runGuarded([this] { RebuildCodeTree(); }); });

    const QString name = QStringLiteral("NAME");
    cxDBTreeList->setColumns({{.field = lcode, .title = QString::fromUtf8(def.codeLabel), .width = 10}, {.field = name, .title = QString::fromUtf8(def.nameLabel), .width = 20}});
    wwDBGrid1->setColumns({{.field = lcode, .title = QStringLiteral("类别编码"), .width = 10}, {.field = name, .title = QStringLiteral("类别名称"), .width = 20}});

    // the tree takes the flat list's place
    TreeModel = new QStandardItemModel(this);
    TreeList = new QTreeView(this);
    TreeList->setObjectName(QStringLiteral("TreeList"));
    TreeList->setModel(TreeModel);
    TreeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeList->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (auto* split = qobject_cast<QSplitter*>(cxDBTreeList->parentWidget())) {
        split->replaceWidget(split->indexOf(cxDBTreeList), TreeList);
        // QSplitter leaves a replaced widget without a parent, so the window takes it back to keep
        // it owned; the old list stays in use for its column setup, only hidden.
        cxDBTreeList->setParent(this);
    }
    cxDBTreeList->hide();
    for (auto signal : {&Dataset::rowsReset, &Dataset::valuesChanged})
        connect(AQryGoodsType, signal, this, [this] { fillTree(); });
    connect(AQryGoodsType, &Dataset::rowInserted, this, [this] { fillTree(); });
    connect(AQryGoodsType, &Dataset::rowRemoved, this, [this] { fillTree(); });
    connect(AQryGoodsType, &Dataset::rowChanged, this, [this] { fillTree(); });
    // A mere change of the current row moves the selection and leaves the tree standing, which
    // spares a full rebuild.
    connect(AQryGoodsType, &Dataset::currentRowChanged, this, [this] { selectCurrent(); });
    // Only the code cell carries the code under UserRole, so a click on the name is first led to
    // column 0. During an edit the click is ignored, since it would leave the row being edited.
    connect(TreeList, &QTreeView::clicked, this, guarded([this](const QModelIndex& index) {
        if (AQryGoodsType->isOpen() && !AQryGoodsType->isEditing())
            AQryGoodsType->locate(QStringLiteral("LCODE"), index.siblingAtColumn(0).data(Qt::UserRole));
    }));
}

// Works in two passes: first items are made for all rows, then they are hung under each other. A
// child may therefore come before its parent in the list, as 0002 does when its parent is 0007.
void TFormGoodsType::fillTree()
{
    // Clearing drops the header texts together with the items, so the headers are set again, also
    // when the list is closed.
    TreeModel->clear();
    TreeModel->setHorizontalHeaderLabels({QString::fromUtf8(m_def.codeLabel), QString::fromUtf8(m_def.nameLabel)});
    Dataset* ds = AQryGoodsType;
    if (!ds->isOpen())
        return;
    const int n = ds->recordCount();
    QHash<QString, QStandardItem*> byCode;
    QList<QList<QStandardItem*>> rows;
    QStringList parents;
    for (int r = 0; r < n; ++r) {
        const QString code = ds->valueAt(r, QStringLiteral("LCODE")).toString();
        auto* c = new QStandardItem(code);
        c->setData(code, Qt::UserRole);
        auto* name = new QStandardItem(ds->valueAt(r, QStringLiteral("NAME")).toString());
        byCode.insert(code, c);
        rows.append(QList<QStandardItem*>{c, name});
        parents << ds->valueAt(r, QStringLiteral("PREVNO")).toString();
    }
    QHash<QString, QString> parentOf;
    for (int r = 0; r < n; ++r)
        parentOf.insert(rows[r].first()->text(), parents[r]);
    // a node stands under its parent unless the walk up from it comes back to it: a chain that
    // runs in a circle would hang the nodes under each other
    auto inCircle = [&parentOf](const QString& code) {
        // The set ends walks that run into a circle the node is not part of. With 0001 and 0002
        // naming each other and 0003 under 0001, the walk from 0003 goes 0001, 0002, 0001 and
        // stops with false: 0003 stays under 0001, while 0001 and 0002 both go to the top.
        QSet<QString> seen;
        for (QString p = parentOf.value(code); parentOf.contains(p) && !seen.contains(p); p = parentOf.value(p)) {
            if (p == code)
                return true;
            seen.insert(p);
        }
        return false;
    };
    for (int r = 0; r < n; ++r) {
        // A parent code without a row, normally 0000 among them, gives a null pointer here, and
        // the node goes to the top level.
        QStandardItem* up = byCode.value(parents[r]);
        if (up && up != rows[r].first() && !inCircle(rows[r].first()->text()))
            up->appendRow(rows[r]);
        else
            TreeModel->appendRow(rows[r]);
    }
    // The rebuild made new items, so the expanded state and the selection are gone and have to be
    // set up again.
    TreeList->expandAll();
    selectCurrent();
}

// Carries the dataset's current row over to the tree. Setting the current index does not emit
// clicked, so this does not loop back into locate.
void TFormGoodsType::selectCurrent()
{
    Dataset* ds = AQryGoodsType;
    if (!ds->isOpen() || ds->recNo() < 0)
        return;
    const QString code = ds->valueAt(ds->recNo(), QStringLiteral("LCODE")).toString();
    // The recursive flag is needed to reach nodes below the top level; one hit is enough, as the
    // code is the key.
    const QModelIndexList found =
        TreeModel->match(TreeModel->index(0, 0), Qt::UserRole, code, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty())
        TreeList->setCurrentIndex(found.first());
}

void RegisterTreeCodeTables()
{
    WindowFactory::registerRows<TFormGoodsType, TreeTableDef>({&kGoodsType, &kArea, &kInType, &kOutType});
}

void TFormGoodsType::FormShow()
{
    TFormSingleTable::FormShow();
    runGuarded([this] { reopenParents(); });
}

void TFormGoodsType::reopenParents()
{
    ADOTable1->close();
    ADOTable1->open();
}

// The shared lookup is a dataset apart from this window's own, so it would go on showing the old
// rows to its users after a change here.
void TFormGoodsType::reopenLookup()
{
    if (!lookups() || !m_def.lookup)
        return;
    if (Dataset* l = lookups()->lookup(QString::fromLatin1(m_def.lookup))) {
        l->close();
        l->open();
    }
}

// Climbs from the chosen parent towards the top and refuses if it meets the node itself. With 0003
// under 0002 under 0001, giving 0001 the parent 0003 climbs 0003, 0002, 0001 and is stopped. An
// empty parent is stored as the top level.
void TFormGoodsType::checkParent(Dataset& ds)
{
    const QString self = ds.value(QStringLiteral("LCODE")).toString();
    QString p = ds.value(QStringLiteral("PREVNO")).toString();
    if (p.isEmpty()) {
        ds.setValue(QStringLiteral("PREVNO"), kTop);
        return;
    }
    // a node naming itself is left to the maintenance run, which makes it a top node
    if (p == self)
        return;
    // These are the rows as last opened, without the edit in progress. The node's old parent is
    // among them but is not followed, because the climb stops on reaching the node.
    QHash<QString, QString> parents;
    for (int r = 0; r < ADOTable1->recordCount(); ++r)
        parents.insert(ADOTable1->valueAt(r, QStringLiteral("LCODE")).toString(),
                       ADOTable1->valueAt(r, QStringLiteral("PREVNO")).toString());
    // Circles already in the table that do not contain this node would otherwise keep the climb
    // going forever.
    QSet<QString> seen;
    while (p != kTop && !seen.contains(p) && parents.contains(p)) {
        if (p == self) {
            TAccessDialog::WarningBox(QStringLiteral("上级类别不能是本类别的下级类别"));
            Abort();
        }
        seen.insert(p);
        p = parents.value(p);
    }
}

void TFormGoodsType::SaveRecord()
{
    // The base class saves first, so that the reopened lookup reads the new state.
    TFormSingleTable::SaveRecord();
    reopenLookup();
}

void TFormGoodsType::RefreshList()
{
    TFormSingleTable::RefreshList();
    reopenParents();
    reopenLookup();
}

void TFormGoodsType::OnRecordStateChanged()
{
    // The base class goes first, so the states set below are the ones that stay.
    TFormSingleTable::OnRecordStateChanged();
    const bool editing = AQryGoodsType->isEditing();
    // the code is drawn, never typed
    wwDBEdit1->setEnabled(false);
    wwDBLookupCombo1->setEnabled(editing);
    // Tree and maintenance button are locked during an edit: the first would change the current
    // row, the second refreshes all rows.
    TreeList->setEnabled(!editing);
    ButtonMakeTree->setEnabled(!editing);
}

void TFormGoodsType::ExportRows()
{
    exportList(fcLabel7->text());
}

void TFormGoodsType::RebuildCodeTree()
{
    // The maintenance run refreshes the list at its end, so it starts only on an open list with no
    // edit pending.
    if (AQryGoodsType->isEditing() || !AQryGoodsType->isOpen())
        return;
    RebuildTree(*AQryGoodsType, QString::fromLatin1(m_def.table), QString::fromLatin1(m_def.procedure));
    reopenParents();
    reopenLookup();
}
