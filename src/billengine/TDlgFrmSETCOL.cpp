#include "billengine/TDlgFrmSETCOL.h"

#include "billengine/ColumnSettings.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/ServerChange.h"
#include "data/SilentAbort.h"
#include "data/SqlUtil.h"
#include "foundation/NamedButton.h"

#include <QApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace {
// A check box over an integer column: 1 checked, 0 clear.
class FlagDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = index.data(Qt::EditRole).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
    }

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                     const QModelIndex& index) override
    {
        const bool click = event->type() == QEvent::MouseButtonRelease
                           && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool key = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        if (!(click || key) || !(index.flags() & Qt::ItemIsEditable))
            return false;
        return model->setData(index, index.data(Qt::EditRole).toInt() == 1 ? 0 : 1, Qt::EditRole);
    }
};

struct Column
{
    const char* field;
    const char* title;
    int width;
    bool readOnly;
};
const Column kColumns[] = {
    {.field = "ID", .title = "序号", .width = 6, .readOnly = true},
    {.field = "QSCHINESENAME", .title = "缺省名称", .width = 16, .readOnly = true},
    {.field = "CHINESENAME", .title = "列名称", .width = 16, .readOnly = false},
    {.field = "LEN", .title = "列宽", .width = 6, .readOnly = false},
    {.field = "SHOWFLAG", .title = "是否显示", .width = 8, .readOnly = false},
    {.field = "FGROUP", .title = "列分组", .width = 14, .readOnly = false},
};
// The moved row passes through a position no row can hold: positions are positive numbers,
// and a window kind may have a row at 999.
const char* kTempId = "-1";
} // namespace

TDlgFrmSETCOL::TDlgFrmSETCOL(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DlgFrmSETCOL"));
    setWindowTitle(QStringLiteral("自定义列"));
    ADOQuerySETCOL = new Dataset(this);
    ADOQuerySETCOL->setObjectName(QStringLiteral("ADOQuerySETCOL"));
    ADOQuerySETCOL->setUpdateTable(QStringLiteral("setcol"));
    ADOQuerySETCOL->setKeyFields({QStringLiteral("billname"), QStringLiteral("programname"), QStringLiteral("id")});
    for (const Column& c : kColumns)
        ADOQuerySETCOL->defineField(QString::fromLatin1(c.field)).setReadOnly(c.readOnly);

    auto* l = new QVBoxLayout(this);
    // a grid of the program's own: a box about a typed value waits until its editor is done
    auto* grid = new DBGrid(this);
    wwDBGrid1 = grid;
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->verticalHeader()->hide();
    wwDBGrid1->setItemDelegateForColumn(4, new FlagDelegate(wwDBGrid1));
    l->addWidget(wwDBGrid1);
    grid->setDataset(ADOQuerySETCOL);
    m_model = grid->datasetModel();

    auto* buttons = new QHBoxLayout;
    BtnUp = namedButton(QStringLiteral("BtnUp"), QStringLiteral("向上移动"), this);
    BtnDown = namedButton(QStringLiteral("BtnDown"), QStringLiteral("向下移动"), this);
    BtnDefault = namedButton(QStringLiteral("BtnDefault"), QStringLiteral("恢复缺省值"), this);
    BtnOK = namedButton(QStringLiteral("BtnOK"), QStringLiteral("确定"), this);
    BtnCancel = namedButton(QStringLiteral("BtnCancel"), QStringLiteral("取消"), this);
    for (QPushButton* b : {BtnUp, BtnDown, BtnDefault})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    l->addLayout(buttons);
    resize(640, 420);

    connect(BtnOK, &QPushButton::clicked, this, guarded([this](bool) { save(); }));
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnDefault, &QPushButton::clicked, this, guarded([this](bool) { restoreDefaults(); }));
    connect(BtnUp, &QPushButton::clicked, this, guarded([this](bool) { move(-1); }));
    connect(BtnDown, &QPushButton::clicked, this, guarded([this](bool) { move(1); }));
}

void TDlgFrmSETCOL::openSettings(const QString& billName, const QString& progName, const QSqlDatabase& db)
{
    m_db = db;
    ADOQuerySETCOL->close();
    ADOQuerySETCOL->setConnectionName(db.connectionName());
    ADOQuerySETCOL->setSql(ColumnSettingsSql());
    ADOQuerySETCOL->setParam(QStringLiteral("billname"), billName);
    ADOQuerySETCOL->setParam(QStringLiteral("programname"), progName);
    ADOQuerySETCOL->open();
    const bool grouped = !ADOQuerySETCOL->isEmpty()
                         && ADOQuerySETCOL->valueAt(0, QStringLiteral("HAVEGROUP")).toInt() != 0;
    QList<GridColumn> columns;
    for (const Column& c : kColumns)
        if (grouped || qstrcmp(c.field, "FGROUP") != 0)
            columns << GridColumn{QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width};
    m_model->setColumns(columns);
    ADOQuerySETCOL->first();
}

void TDlgFrmSETCOL::save()
{
    // under a mark: a lost answer is settled from the server and told; not done, the edits stay
    if (applyAsServerChange(QStringLiteral("保存栏目设置"), *ADOQuerySETCOL))
        accept();
    else
        stepAsideWhileUnknown();
}

void TDlgFrmSETCOL::restoreDefaults()
{
    Dataset& ds = *ADOQuerySETCOL;
    ds.checkBrowseMode();
    const int current = ds.recNo();
    ds.disableControls();
    for (int r = 0; r < ds.recordCount(); ++r) {
        ds.moveTo(r);
        ds.edit();
        ds.setValue(QStringLiteral("LEN"), ds.value(QStringLiteral("QSLEN")));
        ds.setValue(QStringLiteral("CHINESENAME"), ds.value(QStringLiteral("QSCHINESENAME")));
        ds.setValue(QStringLiteral("SHOWFLAG"), ds.value(QStringLiteral("QSSHOWFLAG")));
        ds.post();
    }
    if (current >= 0)
        ds.moveTo(current);
    ds.enableControls();
}

void TDlgFrmSETCOL::move(int step)
{
    Dataset& ds = *ADOQuerySETCOL;
    ds.checkBrowseMode();
    const int cur = ds.recNo();
    const int other = cur + step;
    if (cur < 0 || other < 0 || other >= ds.recordCount())
        return;
    const QString bill = ds.value(QStringLiteral("BILLNAME")).toString();
    const QString prog = ds.value(QStringLiteral("PROGRAMNAME")).toString();
    const QString curId = ds.value(QStringLiteral("ID")).toString();
    const QString otherId = ds.valueAt(other, QStringLiteral("ID")).toString();
    // Titles, widths, shown flags and groups typed so far stay pending (取消 drops them): they
    // are noted by the rows' positions, which the swap exchanges, and laid over the rows read
    // again.
    static const char* const kEditable[] = {"CHINESENAME", "LEN", "SHOWFLAG", "FGROUP"};
    QHash<QString, QVariantList> pending;
    for (int r = 0; r < ds.recordCount(); ++r) {
        if (ds.rowStatus(r) == Dataset::Unchanged)
            continue;
        QString id = ds.valueAt(r, QStringLiteral("ID")).toString();
        id = id == curId ? otherId : id == otherId ? curId : id;
        QVariantList values;
        for (const char* f : kEditable)
            values << ds.valueAt(r, QString::fromLatin1(f));
        pending.insert(id, values);
    }
    // The swap is stored at once (the server's key does not let two rows hold one position, so
    // the moved row passes through a free one).
    const QString setId = QStringLiteral("UPDATE setcol SET id = ? WHERE billname = ? AND programname = ? AND id = ?");
    const auto swap = [&](const QSqlDatabase& db) {
        sqlExec(setId, {QString::fromLatin1(kTempId), bill, prog, curId}, db);
        sqlExec(setId, {curId, bill, prog, otherId}, db);
        sqlExec(setId, {otherId, bill, prog, QString::fromLatin1(kTempId)}, db);
    };
    if (!runServerChange(QStringLiteral("调整栏目顺序"), swap, m_db).done()) {
        stepAsideWhileUnknown();
        return;   // told; the rows are as they were
    }
    // read the rows again in their new order, whether or not edits were pending, so that rows,
    // positions and the keys 确定 updates by are the server's
    ds.disableControls();
    ds.cancelUpdates();
    ds.refresh();
    for (int r = 0; r < ds.recordCount(); ++r) {
        const auto values = pending.constFind(ds.valueAt(r, QStringLiteral("ID")).toString());
        if (values == pending.cend())
            continue;
        ds.moveTo(r);
        ds.edit();
        for (std::size_t f = 0; f < std::size(kEditable); ++f)
            ds.setValue(QString::fromLatin1(kEditable[f]), values->at(int(f)));
        ds.post();
    }
    ds.locate(QStringLiteral("ID"), otherId);
    ds.enableControls();
}

void TDlgFrmSETCOL::stepAsideWhileUnknown()
{
    // the rows shown may no longer be the server's, and a step on them could undo the one the
    // server still holds: opened again, the dialog reads what the server has
    if (HasUnsettledServerAction())
        reject();
}

void ShowColumnSettings(const QString& billName, const QString& progName, const QSqlDatabase& db, QWidget* parent)
{
    TDlgFrmSETCOL dlg(parent ? parent : QApplication::activeWindow());
    dlg.openSettings(billName, progName, db);
    dlg.exec();
}
