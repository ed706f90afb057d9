/*
 * Shows the stores on one side and the shelf slots paired with the current store on the other, and
 * lets the user delete a pair or bring the sort keys up to date. The store list drives the pair
 * list through STOREID, while a third dataset of shelves supplies the code shown for each pair.
 * The first display and the refresh go through the same reopening step, which loads the shelves
 * before the stores. Both changing actions check the user's right again before they touch the
 * data.
 */
#include "masterdata/StoreShelfWindows.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/Reconnect.h"
#include "data/ServerChange.h"
#include "data/SilentAbort.h"
#include "data/SqlUtil.h"
#include "data/TGlobal.h"
#include "data/ToolButtons.h"
#include "foundation/LookupCache.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, QLayout* row, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

DBGrid* readOnlyGrid(QWidget* parent, const char* name)
{
    auto* g = new DBGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}
} // namespace

TFormSTOREHUOJIA::TFormSTOREHUOJIA(const WindowArgs& args, QWidget* parent) : TFormRoot(args.services, parent)
{
    setObjectName(QStringLiteral("FormSTOREHUOJIA"));
    setWindowTitle(QStringLiteral("仓库与货架号对应关系"));

    MasterQuery = new Dataset(this);
    MasterQuery->setObjectName(QStringLiteral("MasterQuery"));
    MasterQuery->setReadOnly(true);

    HuojiaQuery = new Dataset(this);
    HuojiaQuery->setObjectName(QStringLiteral("HuojiaQuery"));
    HuojiaQuery->setReadOnly(true);
    HuojiaQuery->setSql(QStringLiteral("select *  from HUOJIA   order by code"));

    DetailQuery = new Dataset(this);
    DetailQuery->setObjectName(QStringLiteral("DetailQuery"));
    // REMARK serves as the sort key: RefreshSlotCodes copies the shelf's code into it. After a
    // shelf is recoded, HUOJIACODE shows the new code once the shelves are reloaded, but the row
    // keeps its old place until that refresh.
    DetailQuery->setSql(QStringLiteral("select * from STOREHUOJIA where STOREID=:STOREID  order by REMARK "));
    DetailQuery->setUpdateTable(QStringLiteral("storehuojia"));
    DetailQuery->setKeyFields({QStringLiteral("storeidhuojiaid")});
    DetailQuery->setImmediateUpdates(true);
    DetailQuery->addCalcField(QStringLiteral("STORENAME"), Field::String);
    DetailQuery->addLookupField(QStringLiteral("HUOJIACODE"), Field::String, HuojiaQuery, {QStringLiteral("HUOJIAID")},
                                {QStringLiteral("HUOJIAID")}, QStringLiteral("CODE"));
    // The store name is worked out per row from STOREID and stays empty when the window has no
    // lookups.
    DetailQuery->onCalcFields = [this](Dataset& ds) {
        ds.setValue(QStringLiteral("STORENAME"), lookups() ? lookups()->GetStoreName(ds.value(QStringLiteral("STOREID")).toString())
                                                        : QString());
    };
    DetailQuery->setMaster(MasterQuery, {QStringLiteral("STOREID")});

    auto* main = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // requireRight is given these same button names in DeleteSlot and RefreshSlotCodes, so a
    // rename has to be made in both places.
    ButtonDELETE = guardedBy(button(this, buttons, "ButtonDELETE", "删除一行"), "E");
    Button3 = guardedBy(button(this, buttons, "Button3", "排序刷新"), "E");
    Button2 = button(this, buttons, "Button2", "关闭");
    buttons->addStretch();
    main->addLayout(buttons);

    auto* split = new QSplitter(this);
    MasterGrid = readOnlyGrid(split, "MasterGrid");
    MasterGrid->setDataset(MasterQuery);
    MasterGrid->setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("仓库编码"), .width = 10}, {.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称"), .width = 20}});
    DetailGrid = readOnlyGrid(split, "DetailGrid");
    DetailGrid->setDataset(DetailQuery);
    DetailGrid->setColumns({{.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称"), .width = 20}, {.field = QStringLiteral("HUOJIACODE"), .title = QStringLiteral("货架号"), .width = 20}});
    split->addWidget(MasterGrid);
    split->addWidget(DetailGrid);
    main->addWidget(split);

    connect(ButtonDELETE, &QPushButton::clicked, this, guarded([this] { DeleteSlot(); }));
    connect(Button3, &QPushButton::clicked, this, guarded([this] { RefreshSlotCodes(); }));
    connect(Button2, &QPushButton::clicked, this, [this] { close(); });
}

void TFormSTOREHUOJIA::FormShow()
{
    TFormRoot::FormShow();
    runGuarded([this] { OpenStoresAndSlots(); });
}

void TFormSTOREHUOJIA::OpenStoresAndSlots()
{
    DetailQuery->close();
    MasterQuery->close();
    MasterQuery->setSql(QStringLiteral("select * from STORE  order by CODE"));
    // Closing and reopening the shelves picks up changed codes. It comes before the stores open,
    // because the pairs may load along with them and look their codes up here.
    HuojiaQuery->close();
    HuojiaQuery->open();
    MasterQuery->open();
    // Opening the master can already have opened the pairs; this covers the case where it has not.
    if (!DetailQuery->isOpen())
        DetailQuery->open();
}

void TFormSTOREHUOJIA::DeleteSlot()
{
    requireRight({QStringLiteral("ButtonDELETE")});
    if (!DetailQuery->isOpen() || DetailQuery->isEmpty())
        return;
    Global().FAccessDB.SafeDelete(DetailQuery);
}

void TFormSTOREHUOJIA::RefreshSlotCodes()
{
    requireRight({QStringLiteral("Button3")});
    // under a mark: a lost answer is settled from the server and told
    runServerChange(QStringLiteral("刷新货位编码"), [](const QSqlDatabase& db) {
        // Updates the pairs of every store, not just the current one. A pair whose remark is "A1"
        // and whose shelf now has code "B1" gets "B1"; a pair without a matching shelf keeps its
        // remark.
        sqlExec(QStringLiteral("update STOREHUOJIA set remark = b.code from HUOJIA b where STOREHUOJIA.huojiaid = b.huojiaid"), {}, db);
    });
    // Reopening starts by closing the lists, so without a connection it would take away the rows
    // still on screen.
    if (Reconnect::isLost(DetailQuery->database()))
        return;   // out of reach: told so
    OpenStoresAndSlots();
}
