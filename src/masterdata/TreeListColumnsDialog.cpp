/*
 * Lets the user rename, resize, show, hide and reorder the columns of one window's list, whose
 * settings are rows of a server table. openFor has to come first: it picks the window and loads
 * its rows in index order, and the moves depend on that order. Each posted row goes to the table
 * at once, so there is no collected save at the end. Restoring the defaults bypasses the dataset
 * with one update, after which the rows are read anew.
 */
#include "masterdata/TreeListColumnsDialog.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/Reconnect.h"
#include "data/ServerChange.h"
#include "data/SilentAbort.h"
#include "data/SqlUtil.h"
#include "foundation/TDmData.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A row parked here while two columns exchange their places, so that no two rows of a window
// share an index at any moment.
constexpr int kParked = 999;
} // namespace

TDlgFrmSETDBTreeCol::TDlgFrmSETDBTreeCol(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgFrmSETDBTreeCol"));
    setWindowTitle(QStringLiteral("自定义列"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    ADOQuerySETCOL = new Dataset(this);
    ADOQuerySETCOL->setObjectName(QStringLiteral("ADOQuerySETCOL"));
    ADOQuerySETCOL->setUpdateTable(QStringLiteral("setcoldbtree"));
    // All four fields together identify a row, so each must be in the query's result for a post to
    // find its row.
    ADOQuerySETCOL->setKeyFields({QStringLiteral("BILLNAME"), QStringLiteral("PROGRAMNAME"), QStringLiteral("FEILDNAME"),
                                  QStringLiteral("USERID")});
    // each posted row is written at once
    ADOQuerySETCOL->setImmediateUpdates(true);
    // The place is changed through the two move buttons, which keep the indexes distinct; typed
    // numbers could collide.
    ADOQuerySETCOL->defineField(QStringLiteral("DBIndex")).setReadOnly(true);
    ADOQuerySETCOL->defineField(QStringLiteral("QSDBCaption")).setReadOnly(true);

    auto* main = new QVBoxLayout(this);
    wwDBGrid1 = new DBGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setDataset(ADOQuerySETCOL);
    wwDBGrid1->setColumns({{.field = QStringLiteral("DBIndex"), .title = QStringLiteral("序号"), .width = 4},
                           {.field = QStringLiteral("QSDBCaption"), .title = QStringLiteral("缺省名称"), .width = 14},
                           {.field = QStringLiteral("DBCaption"), .title = QStringLiteral("列名称"), .width = 14},
                           {.field = QStringLiteral("DBWidth"), .title = QStringLiteral("列宽"), .width = 6},
                           {.field = QStringLiteral("DBVisible"), .title = QStringLiteral("是否显示"), .width = 6}});
    main->addWidget(wwDBGrid1);
    auto* buttons = new QHBoxLayout;
    BitBtnUp = button(this, "BitBtnUp", "向上移动");
    BitBtnDown = button(this, "BitBtnDown", "向下移动");
    Button3 = button(this, "Button3", "恢复缺省值");
    Button1 = button(this, "Button1", "确定");
    Button2 = button(this, "Button2", "取消");
    for (QPushButton* b : {BitBtnUp, BitBtnDown, Button3, Button1, Button2})
        buttons->addWidget(b);
    main->addLayout(buttons);

    // room for a list's columns without scrolling (the goods list has eight)
    resize(560, 420);

    connect(Button1, &QPushButton::clicked, this, guarded([this] {
                // A cell value that cannot be committed keeps the dialog open; otherwise the
                // pending row is posted before closing, since it would not be written by closing
                // alone.
                if (!wwDBGrid1->commitEdit())
                    return;
                if (ADOQuerySETCOL->isEditing())
                    ADOQuerySETCOL->post();
                accept();
            }));
    // Closes without posting the row in edit; rows posted earlier are already in the table and
    // stay as they are.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, guarded([this] { restoreDefaults(); }));
    connect(BitBtnUp, &QPushButton::clicked, this, guarded([this] { move(-1); }));
    connect(BitBtnDown, &QPushButton::clicked, this, guarded([this] { move(1); }));
}

void TDlgFrmSETDBTreeCol::openFor(const QString& billName)
{
    // Kept for restoreDefaults, which limits its update to the same window.
    m_billName = billName;
    ADOQuerySETCOL->close();
    ADOQuerySETCOL->setSql(QStringLiteral("SELECT * from SETCOLDBTREE WHERE BILLNAME = :billname "
                                          "AND PROGRAMNAME = 'KELVORA' ORDER BY DBIndex"));
    ADOQuerySETCOL->setParam(QStringLiteral("billname"), billName);
    ADOQuerySETCOL->open();
}

void TDlgFrmSETDBTreeCol::restoreDefaults()
{
    // only the window the dialog was opened for: other windows keep their own layouts
    const auto restore = [this](const QSqlDatabase& db) {
        // Each setting has a twin column with the prefix QS holding its default, and one statement
        // copies all five back for every column of the window.
        sqlExec(QStringLiteral("update SETCOLDBTREE set DBVisible=QSDBVisible,DBIndex=QSDBIndex,"
                               "DBColIndex=QSDBColIndex,DBWidth=QSDBWidth,DBCaption=QSDBCaption "
                               "where BILLNAME = ? and PROGRAMNAME = 'KELVORA'"),
                {m_billName}, db);
    };
    // under a mark: a lost answer is settled from the server and told
    runServerChange(QStringLiteral("恢复默认栏目设置"), restore, TDmData::cntRemote());
    if (Reconnect::isLost(TDmData::cntRemote()))
        return;   // out of reach: told so
    // The update went past the dataset, so its rows still hold the old values until they are read
    // again.
    ADOQuerySETCOL->close();
    ADOQuerySETCOL->open();
}

// Writes both index columns with the same number, so they stay in step, and posts at once; the
// caller must have the wanted row current.
void TDlgFrmSETDBTreeCol::setIndex(int index)
{
    Dataset* ds = ADOQuerySETCOL;
    ds->edit();
    ds->setValue(QStringLiteral("DBIndex"), index);
    ds->setValue(QStringLiteral("DBColIndex"), index);
    ds->post();
}

void TDlgFrmSETDBTreeCol::reopenAt(int row)
{
    ADOQuerySETCOL->close();
    ADOQuerySETCOL->open();
    ADOQuerySETCOL->moveTo(row);
}

// Swaps the current column with its neighbour, step being -1 for up and 1 for down. With indexes
// 0, 1, 2 and the middle row moved up, that row goes to 999, the first row gets 1, the middle row
// gets 0, and after reopening it stands first.
void TDlgFrmSETDBTreeCol::move(int step)
{
    Dataset* ds = ADOQuerySETCOL;
    if (!wwDBGrid1->commitEdit())
        return;
    if (!ds->isOpen() || ds->isEmpty())
        return;
    // A pending edit is posted first, as the swap leaves this row and posts it several times.
    if (ds->isEditing())
        ds->post();
    const int row = ds->recNo();
    const int p = ds->value(QStringLiteral("DBIndex")).toInt();
    // Upwards, the first row and a column with index 0 stay put; downwards, the last row does.
    // This also keeps row + step inside the list.
    if (step < 0 ? (p == 0 || row <= 0) : row >= ds->recordCount() - 1)
        return;
    setIndex(kParked);
    // Row positions stay as loaded while the indexes change, because sorting happens in the query;
    // that is why row still finds the parked column below.
    ds->moveTo(row + step);
    const int q = ds->value(QStringLiteral("DBIndex")).toInt();
    setIndex(p);
    ds->moveTo(row);
    setIndex(q);
    // the moved column stands at its new place in the reopened list
    reopenAt(row + step);
}

void ShowTreeColumnSettings(const QString& billName, QWidget* parent)
{
    // If the settings cannot be loaded, the dialog is not shown at all. Otherwise the call returns
    // once it is closed, without telling whether it was accepted or cancelled.
    TDlgFrmSETDBTreeCol d(parent);
    if (!runGuarded([&] { d.openFor(billName); }))
        return;
    d.exec();
}
