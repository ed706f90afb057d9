/*
 * Shows the prices and stock of one goods item in a modal dialog. The constructor only prepares
 * four read-only queries and the widgets; the first show applies the user's rights and then calls
 * load(), which opens the queries and fills the labels. Labels and fields are matched by name: a
 * label whose object name equals a field of the goods row receives that field's text. Hidden grids
 * and panels steer what load() reads and fills, so the rights must be applied before it runs.
 */
#include "foundation/TDLGFormGOODSPRICE.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/PriceRoutines.h"
#include "foundation/LookupCache.h"
#include "foundation/TZentakADOSecurity.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <tuple>

namespace {

// Calculated fields of the goods row. The constructor puts the same names together again for the
// statistics labels, for example "DCG" + "TOP" + "PRICE", so a name changed on one side only
// leaves its label empty.
const char* const kStatistics[] = {"DXSTOPPRICE", "DXSDOWNPRICE", "DXSAVGPRICE", "MXSTOPPRICE", "MXSDOWNPRICE", "MXSAVGPRICE",
                                   "DCGTOPPRICE", "DCGDOWNPRICE", "DCGAVGPRICE", "MCGTOPPRICE", "MCGDOWNPRICE", "MCGAVGPRICE"};

// A page of the last ten lines of one side, with that side's price statistics on a panel of
// its own, which the rights may withhold like the lines grid.
QWidget* tradePage(QWidget* parent, DBGrid* grid, const char* panelName, QGridLayout*& stats)
{
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);
    v->addWidget(grid, 1);
    auto* panel = new QWidget(page);
    panel->setObjectName(QString::fromLatin1(panelName));
    // The layout is handed back through the reference so that the caller can add the labels. As it
    // is already installed on the panel, each label added to it becomes a child of the panel,
    // which load() relies on.
    stats = new QGridLayout(panel);
    v->addWidget(panel);
    return page;
}

} // namespace

TDLGFormGOODSPRICE::TDLGFormGOODSPRICE(const QString& goodsId, const WindowServices& services, QWidget* parent)
    : QDialog(parent), ADOQueryGOODSM(new Dataset(this)), ADOQuerySTORED(new Dataset(this)), ADOQuerySTORED0(new Dataset(this)),
      ADOQuerySTOREDxx(new Dataset(this)), m_goodsId(goodsId), m_security(services.security)
{
    setObjectName(QStringLiteral("DLGFormGOODSPRICE"));
    setWindowTitle(QStringLiteral("价格与库存信息参考"));
    // With CustomizeWindowHint only the title is asked for, so the title bar gets no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(960, 640);

    ADOQueryGOODSM->setObjectName(QStringLiteral("ADOQueryGOODSM"));
    ADOQueryGOODSM->setReadOnly(true);
    ADOQueryGOODSM->setSql(QStringLiteral("SELECT * FROM goods WHERE goodsid = :goodsid ORDER BY code"));
    ADOQueryGOODSM->setParam(QStringLiteral("goodsid"), goodsId);
    for (const char* f : kStatistics)
        ADOQueryGOODSM->addCalcField(QString::fromLatin1(f), Field::Float);
    ADOQueryGOODSM->addCalcField(QStringLiteral("STOREMQTY"), Field::String);
    ADOQueryGOODSM->addCalcField(QStringLiteral("STOREDQTY"), Field::String);
    ADOQueryGOODSM->onCalcFields = [](Dataset& ds) { FillAllPrices(ds); };

    // the report views name the party, the store and the pricing of each line themselves
    for (const auto& [ds, name, view] : {std::tuple{ADOQuerySTORED, "ADOQuerySTORED", "viewcgrkgoodscode"},
                                         std::tuple{ADOQuerySTORED0, "ADOQuerySTORED0", "viewxsckgoodscode"}}) {
        ds->setObjectName(QString::fromLatin1(name));
        ds->setReadOnly(true);
        // The view name comes from the fixed pairs above and the goods id is bound as a parameter.
        // Lines of the same date are ordered by descending code, so the cut at ten is the same on
        // each run as far as the codes differ.
        ds->setSql(QStringLiteral("SELECT * FROM %1 WHERE goodsid = :goodsid ORDER BY billdate DESC, code DESC LIMIT 10")
                       .arg(QString::fromLatin1(view)));
        ds->setParam(QStringLiteral("goodsid"), goodsId);
    }
    ADOQuerySTOREDxx->setObjectName(QStringLiteral("ADOQuerySTOREDxx"));
    ADOQuerySTOREDxx->setReadOnly(true);
    // DISTINCT gives one row per store even when goodsinit holds several rows for the same store
    // and goods.
    ADOQuerySTOREDxx->setSql(QStringLiteral("SELECT DISTINCT storeid, goodsid FROM goodsinit WHERE goodsid = :goodsid ORDER BY storeid"));
    ADOQuerySTOREDxx->setParam(QStringLiteral("goodsid"), goodsId);
    for (const char* f : {"storeNAME", "MQTY", "EQTY"})
        ADOQuerySTOREDxx->addCalcField(QString::fromLatin1(f), Field::String);
    // The lookup pointer is copied into the handler because the services reference may be gone by
    // the time rows are calculated. The cache itself must outlive the dialog's queries.
    ADOQuerySTOREDxx->onCalcFields = [lookups = services.lookups](Dataset& ds) {
        // Without a lookup cache the store name is not set, but the quantities are still
        // calculated.
        if (lookups)
            ds.setValue(QStringLiteral("storeNAME"), lookups->GetStoreName(ds.value(QStringLiteral("STOREID")).toString()));
        FillStockQty(ds);
    };

    auto* layout = new QVBoxLayout(this);
    auto* header = new QGridLayout;
    const struct
    {
        const char* field;
        const char* caption;
    } headerFields[] = {{.field = "CODE", .caption = "钢材编号"},
                        {.field = "NAME", .caption = "钢材名称"},
                        {.field = "SPECNAME", .caption = "钢材规格"},
                        {.field = "MODELNAME", .caption = "材质"},
                        {.field = "MAKEAREA", .caption = "产地"},
                        {.field = "STOREMQTY", .caption = "库存数量"},
                        {.field = "UNIT", .caption = "数量单位"},
                        {.field = "STOREDQTY", .caption = "库存重量(吨)"},
                        {.field = "TOPQTY", .caption = "库存上限(吨)"},
                        {.field = "DOWNQTY", .caption = "库存下限(吨)"},
                        {.field = "DNEWPRICE", .caption = "最新吨价"},
                        {.field = "MQTYNEWPRICE", .caption = "最新数量价"}};
    int i = 0;
    for (const auto& h : headerFields) {
        // Three caption and value pairs go on each row. STOREMQTY has index 5, so its caption
        // lands in row 5 / 3 = 1, column (5 % 3) * 2 = 4, and its value in column 5.
        header->addWidget(new QLabel(QString::fromUtf8(h.caption) + QStringLiteral("："), this), i / 3, (i % 3) * 2, Qt::AlignRight);
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(h.field));
        header->addWidget(value, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    auto* top = new QHBoxLayout;
    top->addLayout(header, 3);
    GridStores = new DBGrid(this);
    GridStores->setObjectName(QStringLiteral("GridStores"));
    GridStores->setDataset(ADOQuerySTOREDxx);
    GridStores->setColumns({{.field = QStringLiteral("storeNAME"), .title = QStringLiteral("仓库名称")}, {.field = QStringLiteral("MQTY"), .title = QStringLiteral("数量")},
                            {.field = QStringLiteral("EQTY"), .title = QStringLiteral("重量(吨)")}});
    top->addWidget(GridStores, 2);
    layout->addLayout(top);

    auto* tabs = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("最近十次采购入库价格"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button4 = new QPushButton(QStringLiteral("最近十次销售出库价格"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    tabs->addWidget(Button1);
    tabs->addWidget(Button4);
    tabs->addStretch();
    layout->addLayout(tabs);

    GridPurchases = new DBGrid(this);
    GridPurchases->setObjectName(QStringLiteral("GridPurchases"));
    GridPurchases->setDataset(ADOQuerySTORED);
    GridSales = new DBGrid(this);
    GridSales->setObjectName(QStringLiteral("GridSales"));
    GridSales->setDataset(ADOQuerySTORED0);
    // Both grids share one column list. The first letter of the party field chooses its title:
    // VENDORNAME starts with V and gets 供应商, while CLIENTNAME gets 客户.
    auto columns = [](const char* party, const char* qty, const char* weight) {
        return QList<GridColumn>{{.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("日期")}, {.field = QStringLiteral("CODE"), .title = QStringLiteral("单号")},
                                 {QString::fromLatin1(party), QString::fromUtf8(party[0] == 'V' ? "供应商" : "客户")},
                                 {.field = QStringLiteral("UNITPRICE"), .title = QStringLiteral("单价")}, {.field = QStringLiteral("PRICETYPENAME"), .title = QStringLiteral("计价类别")},
                                 {QStringLiteral("UNITQTY"), QString::fromUtf8(qty)}, {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位")},
                                 {QStringLiteral("QUANTITY"), QString::fromUtf8(weight)}, {.field = QStringLiteral("AMT"), .title = QStringLiteral("金额")},
                                 {.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称")}, {.field = QStringLiteral("ChanDi"), .title = QStringLiteral("产地D")},
                                 {.field = QStringLiteral("CaiZhi"), .title = QStringLiteral("材质D")}, {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注")}};
    };
    GridPurchases->setColumns(columns("VENDORNAME", "采购数量", "采购重量(吨)"));
    GridSales->setColumns(columns("CLIENTNAME", "销售数量", "销售重量(吨)"));
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QGridLayout* buyStats = nullptr;
    QGridLayout* sellStats = nullptr;
    // The purchase page is added first and so has index 0, and the sales page has index 1; the two
    // buttons and showEvent use these numbers.
    PageControl1->addWidget(tradePage(PageControl1, GridPurchases, "PanelCGPRICE", buyStats));
    PageControl1->addWidget(tradePage(PageControl1, GridSales, "PanelXSPRICE", sellStats));
    auto stat = [this](QGridLayout* grid, int row, int col, const char* caption, const char* field) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, col * 2, Qt::AlignRight);
        auto* value = new QLabel(this);
        // The name is what load() uses to find the field. Adding the label to the grid below moves
        // it from the dialog to the statistics panel.
        value->setObjectName(QString::fromLatin1(field));
        grid->addWidget(value, row, col * 2 + 1);
    };
    const char* const names[] = {"最高", "最低", "平均"};
    const char* const kinds[] = {"TOP", "DOWN", "AVG"};
    for (int k = 0; k < 3; ++k) {
        const QByteArray buy = QByteArray(names[k]) + "进价";
        const QByteArray sell = QByteArray(names[k]) + "销价";
        // Row 0 takes the prices per ton and row 1 those per quantity, with highest, lowest and
        // average side by side. For k = 1 the field is DCGDOWNPRICE under the caption 最低进价[吨价]：.
        // The joined temporaries live until the call returns, so the pointers passed stay valid.
        stat(buyStats, 0, k, (buy + "[吨价]：").constData(), (QByteArray("DCG") + kinds[k] + "PRICE").constData());
        stat(buyStats, 1, k, (buy + "[数量价]：").constData(), (QByteArray("MCG") + kinds[k] + "PRICE").constData());
        stat(sellStats, 0, k, (sell + "[吨价]：").constData(), (QByteArray("DXS") + kinds[k] + "PRICE").constData());
        stat(sellStats, 1, k, (sell + "[数量价]：").constData(), (QByteArray("MXS") + kinds[k] + "PRICE").constData());
    }
    layout->addWidget(PageControl1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    Button3 = new QPushButton(QStringLiteral("关闭"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    bottom->addWidget(Button3);
    layout->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, [this] { PageControl1->setCurrentIndex(0); });
    connect(Button4, &QPushButton::clicked, this, [this] { PageControl1->setCurrentIndex(1); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    for (DBGrid* g : {GridStores, GridPurchases, GridSales}) {
        // Without edit triggers a double-click opens no cell editor and simply closes the dialog.
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(g, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    }
}

QLabel* TDLGFormGOODSPRICE::valueLabel(const QString& field) const
{
    // Searches nested widgets too, so the statistics labels inside the panels are found. The name
    // must match in case, and an unknown name gives null.
    return findChild<QLabel*>(field);
}

void TDLGFormGOODSPRICE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    PageControl1->setCurrentIndex(0);
    if (!m_loaded) {
        // Set before the work, so a further show event, or one after an exception, does not apply
        // the rights and read again. Later shows only return to the purchase page.
        m_loaded = true;
        // the user's rights first: what is withheld is neither shown nor read
        if (m_security)
            m_security->ApplySecurity(this);
        load();
    }
}

void TDLGFormGOODSPRICE::load()
{
    for (Dataset* ds : {ADOQueryGOODSM, ADOQuerySTOREDxx})
        ds->open();
    // isHidden() tells whether the grid itself was hidden. The sales grid sits on a page that the
    // stack keeps hidden at first, yet its own flag is clear, so its lines are still read;
    // isVisible() would skip them.
    if (!GridPurchases->isHidden())
        ADOQuerySTORED->open();
    if (!GridSales->isHidden())
        ADOQuerySTORED0->open();
    // An unknown goods id leaves the value labels empty.
    if (ADOQueryGOODSM->isEmpty())
        return;
    // Caption labels have no object name and are passed over. The parent test looks at the panel
    // and not at the page around it, so the statistics on the sales page are filled while the
    // purchase page is in front.
    for (QLabel* l : findChildren<QLabel*>()) {
        // a statistics panel the rights withhold keeps its labels empty
        if (l->objectName().isEmpty() || (l->parentWidget() && l->parentWidget()->isHidden()))
            continue;
        // Labels are plain copies of the field text, set once; they do not follow later changes of
        // the dataset.
        if (const Field* f = ADOQueryGOODSM->findField(l->objectName()))
            l->setText(f->displayText());
    }
}

void ShowGoodsPriceInfo(const WindowServices& services, Dataset& lines)
{
    // The goods id is read from the current row once, before the dialog opens, and the lines are
    // not written. The dialog lives on the stack and is destroyed with its queries when exec() has
    // returned.
    TDLGFormGOODSPRICE dialog(lines.value(QStringLiteral("GOODSID")).toString(), services, QApplication::activeWindow());
    dialog.exec();
}
