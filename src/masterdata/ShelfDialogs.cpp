/*
 * Shows shelf slots with their goods and lets the user pick one, in four dialogs built on a common
 * list. On the first show the base class fills the store box, runs the query and calls firstShow;
 * later the filter button and a change of store run the query again. Each run reads the decimal
 * places, asks the dialog for its SQL and bound values through listQuery, rounds the figures and
 * calls afterQuery for the footers. The dialogs add their columns, the calculated names and extra
 * controls. Names of goods, clients and shelves are filled row by row from shared caches.
 */
#include "masterdata/ShelfDialogs.h"

#include "data/SilentAbort.h"
#include "foundation/ServerPeriods.h"
#include "foundation/GridExportDialog.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TSystemInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString trimmedText(const QLineEdit* e)
{
    return e->text().trimmed();
}

// The shelf name of a list's slot key (store name, three blanks, shelf code).
void fillShelfName(LookupCache* lookups, Dataset& list)
{
    // STORENAME has to exist in the list before this runs. The dialogs that call it add it as a
    // calculated field, while those whose query returns STORENAME itself do not call it.
    if (lookups)
        list.setValue(QStringLiteral("STORENAME"), lookups->GetShelfName(list.value(QStringLiteral("STOREIDHUOJIAID")).toString()));
}

// Needs the calculated field ClientName in the list. Without a lookup cache the name is left unset
// and the row is shown without it.
void fillClientName(LookupCache* lookups, Dataset& list)
{
    if (lookups)
        list.setValue(QStringLiteral("ClientName"), lookups->GetClientNameOfRow(list, QStringLiteral("CLIENTID")));
}

// Weights per piece, pieces, slot limits and pallets with the account set's places.
void applyShelfPlaces(Dataset& list, const FigurePlaces& places)
{
    // One field list serves all the dialogs, though not each query returns all four fields: the
    // package-storage query selects only danzhong and eqty of them. Pallets are rounded with the
    // places of pieces.
    ApplyFigurePlaces(list, {{.field = "Danzhong", .figure = Figure::Weight}, {.field = "EQTY", .figure = Figure::Pieces},
                             {.field = "XianEQty", .figure = Figure::Pieces}, {.field = "EBanShu", .figure = Figure::Pieces}},
                      places);
}

// The two arrays run in parallel with m_parts, and slotFilter passes m_parts 0 to 4 on as row,
// column, layer, area and number. A new order here has to be followed there, or a typed value
// would get the wrong suffix.
const char* const kPartNames[] = {"EditRow", "EditColumn", "EditLayer", "EditArea", "EditNumber"};
const char* const kPartLabels[] = {"行", "列", "层", "区", "号"};
} // namespace

// ---------------------------------------------------------------- the common list

TShelfListDialog::TShelfListDialog(const QString& name, const QString& caption, int storeCodeLength, const WindowServices& services, QWidget* parent)
    : TShelfPickDialog(name, caption, services, parent), m_store(new QComboBox(this)), m_storeCodeLength(storeCodeLength)
{
    // Set before the dialog is first shown, because changing a window flag hides a visible window.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    hideBorderIcons();
    ownList();
    // Integer arithmetic: a font height of 15 gives 180 / 10 + 8 = 26 pixels for a row.
    grid()->verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 12 / 10 + 8);

    m_store->setObjectName(QStringLiteral("ComboBoxStore"));
    m_store->setMinimumContentsLength(16);
    topRow()->addWidget(new QLabel(QStringLiteral("选择仓库"), this));
    topRow()->addWidget(m_store);
    for (int i = 0; i < 5; ++i) {
        m_parts[i] = new QLineEdit(this);
        m_parts[i]->setObjectName(QString::fromUtf8(kPartNames[i]));
        m_parts[i]->setMaximumWidth(48);
        topRow()->addWidget(m_parts[i]);
        topRow()->addWidget(new QLabel(QString::fromUtf8(kPartLabels[i]), this));
    }
    QPushButton* filter = new QPushButton(QStringLiteral("过滤"), this);
    filter->setObjectName(QStringLiteral("ButtonFilter"));
    // Push buttons in a dialog are auto-default, so Enter in one of the edits could press this
    // one. Switching that off leaves the filter to a click.
    filter->setAutoDefault(false);
    connect(filter, &QPushButton::clicked, this, guarded([this] { runQuery(); }));
    topRow()->addWidget(filter);
    topRow()->addStretch();
    resize(960, 560);
}

// Builds the slot text from the parts that are filled in. Row 3, column 2 and layer 1 give
// 3行-2列-1层, and area A with number 5 adds A区-5号. The hyphen belongs to column, layer and number
// and is not a separator between parts, so column 2 alone gives -2列.
QString TShelfListDialog::SlotFilterText(const QString& row, const QString& column, const QString& layer,
                                         const QString& area, const QString& number)
{
    QString text;
    if (!row.trimmed().isEmpty())
        text += row.trimmed() + QStringLiteral("行");
    if (!column.trimmed().isEmpty())
        text += QStringLiteral("-") + column.trimmed() + QStringLiteral("列");
    if (!layer.trimmed().isEmpty())
        text += QStringLiteral("-") + layer.trimmed() + QStringLiteral("层");
    if (!area.trimmed().isEmpty())
        text += area.trimmed() + QStringLiteral("区");
    if (!number.trimmed().isEmpty())
        text += QStringLiteral("-") + number.trimmed() + QStringLiteral("号");
    // When no part is filled in, the server function receives the literal GGGG and not an empty
    // text. Other filters in these dialogs use the same literal.
    return text.isEmpty() ? QStringLiteral("GGGG") : text;
}

QString TShelfListDialog::slotFilter() const
{
    return SlotFilterText(m_parts[0]->text(), m_parts[1]->text(), m_parts[2]->text(), m_parts[3]->text(),
                          m_parts[4]->text());
}

QString TShelfListDialog::storeValue() const
{
    // The box shows the store id, four blanks and the name, and the code is cut from the front.
    // With length 4 the entry of store 01 yields 01 and two blanks, trimmed to 01; the four blanks
    // keep the name out of the cut even for a short id.
    return m_store->currentText().left(m_storeCodeLength).trimmed();
}

// The one path by which the list is filled, used by the first show, the filter button and the
// store box.
void TShelfListDialog::runQuery()
{
    // Read anew for each query, so changed places take effect with the next one. It has to come
    // before afterQuery, because piecesTotal formats with m_places.
    m_places = FigurePlaces::read();
    runListQuery(listQuery());
    applyShelfPlaces(*list(), m_places);
    afterQuery();
}

// Adds EQTY over the whole list as last queried. To be called after runQuery has set the places,
// as afterQuery does.
QString TShelfListDialog::piecesTotal() const
{
    return SumFieldValues(*list(), QStringLiteral("EQTY")).toGroupedString(m_places.pieces);
}

void TShelfListDialog::showEvent(QShowEvent* e)
{
    TShelfPickDialog::showEvent(e);
    // Qt sends a show event each time the dialog appears again; the store box must be filled only
    // once, or its entries would double.
    if (m_shown)
        return;
    // Set before the work starts, so a failing query is not repeated by a later show event.
    m_shown = true;
    runGuarded([this] {
        Dataset stores;
        stores.setSql(QStringLiteral("SELECT * FROM store ORDER BY code"));
        stores.open();
        // storeValue cuts the id out of this text again, so the id has to stay in front and the
        // blanks behind it.
        for (stores.first(); !stores.eof(); stores.next())
            m_store->addItem(stores.fieldByName(QStringLiteral("STOREID")).asString() + QStringLiteral("    ")
                             + stores.fieldByName(QStringLiteral("STOREname")).asString());
        m_store->setCurrentIndex(0);
        runQuery();
        // Connected only now, because adding the first entry to an empty combo box already changes
        // its index. An earlier connection would run a query while the box is still being filled.
        connect(m_store, &QComboBox::currentIndexChanged, this, guarded([this] { runQuery(); }));
        // Comes after the first query, so a dialog may use m_places and the list in it.
        firstShow();
    });
}

// Every dialog calls this in its constructor before it installs the calculation that fills the
// columns through fillGoodsColumns.
void TShelfListDialog::addGoodsColumns(Dataset* list)
{
    for (const char* f : {"GoodsCode", "GOODSNAME", "SPECNAME", "UNIT"})
        list->addCalcField(QString::fromUtf8(f), Field::String);
}

void TShelfListDialog::fillGoodsColumns(Dataset& list) const
{
    if (fills())
        fills()->FillGoodsBasicFields(list);
}

// ---------------------------------------------------------------- slots with their goods

TDLGFormLEDGERHUOJIA2013::TDLGFormLEDGERHUOJIA2013(const WindowArgs& args, QWidget* parent)
    : TShelfListDialog(QStringLiteral("DLGFormLEDGERHUOJIA2013"), QStringLiteral("选择仓库与货架号"), 2, args.services, parent),
      m_occupied(new Dataset(this)), m_occupiedGrid(new DBGrid(this))
{
    // STORENAME is not calculated for this list, so it has to come from the query. The second list
    // below calculates it from the slot key.
    addGoodsColumns(list());
    list()->onCalcFields = [this](Dataset& ds) { fillGoodsColumns(ds); };
    setColumns({{.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称"), .width = 12}, {.field = QStringLiteral("HUOJIACODE"), .title = QStringLiteral("货架号(或库位)"), .width = 20},
                {.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("货品编码"), .width = 12}, {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("货品名称"), .width = 20},
                {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格"), .width = 20}, {.field = QStringLiteral("Danzhong"), .title = QStringLiteral("单重"), .width = 10}, {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 10},
                {.field = QStringLiteral("EQTY"), .title = QStringLiteral("件数"), .width = 12}, {.field = QStringLiteral("XianEQty"), .title = QStringLiteral("货架存放上限"), .width = 16}});

    // A second list with the slots the client occupies. It is filled once in firstShow, so the
    // store box and the slot filter do not narrow it.
    m_occupied->setObjectName(QStringLiteral("ADOStoredProc2"));
    m_occupied->setReadOnly(true);
    addGoodsColumns(m_occupied);
    m_occupied->addCalcField(QStringLiteral("ClientName"), Field::String);
    m_occupied->addCalcField(QStringLiteral("STORENAME"), Field::String);
    m_occupied->onCalcFields = [this](Dataset& ds) {
        fillGoodsColumns(ds);
        fillClientName(lookups(), ds);
        fillShelfName(lookups(), ds);
    };
    m_occupiedGrid->setObjectName(QStringLiteral("wwDBGrid2"));
    m_occupiedGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_occupiedGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_occupiedGrid->setDataset(m_occupied);
    m_occupiedGrid->setColumns({{.field = QStringLiteral("ClientName"), .title = QStringLiteral("客户名称"), .width = 30}, {.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称与货架号(或库位)"), .width = 26},
                                {.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("货品编码"), .width = 10}, {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("货品名称"), .width = 26},
                                {.field = QStringLiteral("danzhong"), .title = QStringLiteral("单重"), .width = 10}, {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 4}, {.field = QStringLiteral("EQTY"), .title = QStringLiteral("件数"), .width = 10}});
    // A double-click goes through chooseOccupied, as the slot first has to be found in the main
    // list.
    connect(m_occupiedGrid, &QAbstractItemView::doubleClicked, this, guarded([this] { chooseOccupied(); }));
    mainLayout()->insertWidget(2, m_occupiedGrid, 1);

    addOkButton();
    addCancelButton();
    addAddToBillButton();
}

ListQuery TDLGFormLEDGERHUOJIA2013::listQuery() const
{
    // The values are bound by name, so the spelling huajiacode must be the same in the SQL and in
    // the map.
    return {QStringLiteral("SELECT * FROM storeledgerhuojia_2013(:storeid, :huajiacode)"),
            {{QStringLiteral("storeid"), storeValue()}, {QStringLiteral("huajiacode"), slotFilter()}}};
}

void TDLGFormLEDGERHUOJIA2013::firstShow()
{
    // Asks for the current stock period and the client the dialog was opened for. The places read
    // by the first runQuery are reused for rounding.
    m_occupied->setSql(QStringLiteral("SELECT * FROM clienthuojiazhanyong(:yyyymm, :clientid)"));
    m_occupied->setParam(QStringLiteral("yyyymm"), StockPeriodNow());
    m_occupied->setParam(QStringLiteral("clientid"), clientId());
    m_occupied->open();
    applyShelfPlaces(*m_occupied, m_places);
}

// Moves the main list to the same slot and then accepts, so the accepted row is always one of the
// main list. If the store or the slot filter hides that slot, locate fails and the dialog stays
// open.
void TDLGFormLEDGERHUOJIA2013::chooseOccupied()
{
    // A slot the client occupies is chosen like one of the list above, where the list shows it.
    if (m_occupied->isEmpty()
        || !list()->locate(QStringLiteral("STOREIDHUOJIAID"), m_occupied->value(QStringLiteral("STOREIDHUOJIAID"))))
        return;
    accept();
}

// ---------------------------------------------------------------- package-storage slots

TDLGFormHUOJIABaoCang::TDLGFormHUOJIABaoCang(const WindowArgs& args, QWidget* parent)
    : TShelfListDialog(QStringLiteral("DLGFormHUOJIABaoCang"), QStringLiteral("选择仓库与货架号"), 2, args.services, parent)
{
    addGoodsColumns(list());
    // The query returns the slot key but no store name, so the name is worked out from the key for
    // each row.
    list()->addCalcField(QStringLiteral("STORENAME"), Field::String);
    list()->onCalcFields = [this](Dataset& ds) {
        fillGoodsColumns(ds);
        fillShelfName(lookups(), ds);
    };
    setColumns({{.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库--货架号(或库位)"), .width = 30}, {.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("货品编码"), .width = 12},
                {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("货品名称"), .width = 20}, {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格"), .width = 20}, {.field = QStringLiteral("Danzhong"), .title = QStringLiteral("单重"), .width = 10},
                {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 10}, {.field = QStringLiteral("EQTY"), .title = QStringLiteral("件数"), .width = 12}});
    addOkButton();
    addCancelButton();
    addAddToBillButton();
}

// Since no store value is bound, a change in the store box runs the query again with the same
// values. The contract number hetongbh has no grid column but is part of the row. The slot key
// must stay in the select, as fillShelfName reads it.
ListQuery TDLGFormHUOJIABaoCang::listQuery() const
{
    // the store box is offered but the contracts decide the slots
    return {QStringLiteral("SELECT storeidhuojiaid, huojiacode, goodsid, danzhong, eqty, hetongbh "
              "FROM clienthuojiabaocang(:clientid, :huajiacode)"),
            {{QStringLiteral("clientid"), clientId()}, {QStringLiteral("huajiacode"), slotFilter()}}};
}

// ---------------------------------------------------------------- stock per slot and batch

TDLGFormSTORELEDGERHUOJIA::TDLGFormSTORELEDGERHUOJIA(const WindowArgs& args, QWidget* parent)
    : TShelfListDialog(QStringLiteral("DLGFormSTORELEDGERHUOJIA"), QStringLiteral("当前库存表(货架号)"), 4, args.services, parent),
      m_byType(new QCheckBox(QStringLiteral("货品类别"), this)), m_typeCode(new QLineEdit(this)), m_typeName(new QLineEdit(this)),
      m_byName(new QCheckBox(QStringLiteral("货品名称"), this)), m_goodsName(new QLineEdit(this)), m_clientName(new QLineEdit(this))
{
    // Goods, client and shelf names are all calculated here; the server function supplies the keys
    // and the figures.
    addGoodsColumns(list());
    list()->addCalcField(QStringLiteral("ClientName"), Field::String);
    list()->addCalcField(QStringLiteral("STORENAME"), Field::String);
    list()->onCalcFields = [this](Dataset& ds) {
        fillGoodsColumns(ds);
        fillClientName(lookups(), ds);
        fillShelfName(lookups(), ds);
    };
    setColumns({{.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称--货架号"), .width = 26}, {.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("货品编码"), .width = 10},
                {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("货品名称"), .width = 26}, {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 4},
                {.field = QStringLiteral("ZhongLiangDanWei"), .title = QStringLiteral("重量单位"), .width = 10}, {.field = QStringLiteral("danzhong"), .title = QStringLiteral("单重"), .width = 10},
                {.field = QStringLiteral("EQTY"), .title = QStringLiteral("件数"), .width = 10}, {.field = QStringLiteral("EBanShu"), .title = QStringLiteral("板数"), .width = 10}, {.field = QStringLiteral("GoodsDate"), .title = QStringLiteral("存放日期"), .width = 12},
                {.field = QStringLiteral("ClientName"), .title = QStringLiteral("客户名称"), .width = 26}, {.field = QStringLiteral("JiJiaShuLiang"), .title = QStringLiteral("计价数量属性"), .width = 10},
                {.field = QStringLiteral("TiJiDanWei"), .title = QStringLiteral("体积(或面积)单位"), .width = 10}, {.field = QStringLiteral("DanTiJi"), .title = QStringLiteral("单体积(或单面积)"), .width = 10}});
    mainLayout()->insertWidget(2, grid()->footerBar());
    grid()->setFooterVisible(true);

    auto* second = new QHBoxLayout;
    m_clientName->setObjectName(QStringLiteral("EditClientName"));
    // For display only: firstShow writes the client's name, and the query uses clientId and not
    // this text.
    m_clientName->setEnabled(false);
    m_byType->setObjectName(QStringLiteral("CheckBoxGoodsType"));
    m_typeCode->setObjectName(QStringLiteral("EditGoodsTypeCode"));
    // The hidden edit holds the code that listQuery sends, while the disabled one beside it shows
    // the name to the user. pickGoodsType keeps the two in step.
    m_typeCode->setVisible(false);
    m_typeName->setObjectName(QStringLiteral("EditGoodsTypeName"));
    m_typeName->setEnabled(false);
    QPushButton* pick = new QPushButton(QStringLiteral(":::"), this);
    pick->setObjectName(QStringLiteral("ButtonGoodsType"));
    pick->setAutoDefault(false);
    pick->setMaximumWidth(32);
    connect(pick, &QPushButton::clicked, this, guarded([this] { pickGoodsType(); }));
    m_byName->setObjectName(QStringLiteral("CheckBoxGoodsName"));
    m_goodsName->setObjectName(QStringLiteral("EditGoodsName"));
    second->addWidget(new QLabel(QStringLiteral("客户名称"), this));
    second->addWidget(m_clientName);
    second->addWidget(m_byType);
    second->addWidget(pick);
    second->addWidget(m_typeName);
    second->addWidget(m_byName);
    second->addWidget(m_goodsName);
    second->addStretch();
    // Inserted at position 1 after the footer bar went to position 2, which moves the bar to 3.
    // Swapping the two inserts would change the layout.
    mainLayout()->insertLayout(1, second);

    addOkButton();
    addCancelButton();
    addAddToBillButton();
}

// Only fills the code and the name. The list changes at the next query, and only if the goods-type
// box is ticked.
void TDLGFormSTORELEDGERHUOJIA::pickGoodsType()
{
    // The goods-type picker writes into a scratch row that is dropped again.
    Dataset scratch;
    // WHERE false returns no rows but still describes one text column named vendorid, which gives
    // the picker a field to write to without touching a table.
    scratch.setSql(QStringLiteral("SELECT CAST(NULL AS varchar(50)) AS vendorid WHERE false"));
    scratch.open();
    scratch.append();
    if (SelectGoodsType(services(), &scratch, QStringLiteral("VENDORID"))) {
        const QString code = scratch.fieldByName(QStringLiteral("VENDORID")).asString();
        m_typeCode->setText(code);
        QString name;
        // The name is looked up only in an open tariff list. Otherwise it stays empty, which also
        // clears the name of an earlier choice, while the new code is kept.
        if (lookups() && lookups()->LOOK_GoodsTypeDJ && lookups()->LOOK_GoodsTypeDJ->isOpen())
            name = lookups()->LOOK_GoodsTypeDJ->lookupValue({QStringLiteral("CODE")}, {code}, QStringLiteral("NAME")).toString();
        m_typeName->setText(name);
    }
    // Drops the appended row if it is still being edited, whether or not a type was chosen.
    if (scratch.isEditing())
        scratch.cancel();
}

ListQuery TDLGFormSTORELEDGERHUOJIA::listQuery() const
{
    // A criterion counts only when its box is ticked and its edit holds more than blanks. A ticked
    // box with an empty edit sends GGGG, the same as an unticked one.
    const QString type = m_byType->isChecked() && !trimmedText(m_typeCode).isEmpty() ? trimmedText(m_typeCode) : QStringLiteral("GGGG");
    const QString name = m_byName->isChecked() && !trimmedText(m_goodsName).isEmpty() ? m_goodsName->text() : QStringLiteral("GGGG");
    // The goods code is always sent as GGGG, as the dialog has no edit for it. The server function
    // takes seven arguments, so the place cannot be left out.
    return {QStringLiteral("SELECT * FROM storeledgerhuojia(:storeid, :yyyymm, :lcode, :goodscode, :goodsname, :clientid, :huajiacode)"),
            {{QStringLiteral("storeid"), storeValue()}, {QStringLiteral("yyyymm"), StockPeriodNow()}, {QStringLiteral("lcode"), type},
             {QStringLiteral("goodscode"), QStringLiteral("GGGG")}, {QStringLiteral("goodsname"), name}, {QStringLiteral("clientid"), clientId()},
             {QStringLiteral("huajiacode"), slotFilter()}}};
}

// The total belongs to the rows just read and is therefore set again after each query.
void TDLGFormSTORELEDGERHUOJIA::afterQuery()
{
    grid()->setFooter(QStringLiteral("Goodsname"), QStringLiteral("     合       计"));
    grid()->setFooter(QStringLiteral("eQty"), piecesTotal());
}

void TDLGFormSTORELEDGERHUOJIA::firstShow()
{
    // Done once, because neither the store nor the filters change the client.
    if (lookups())
        m_clientName->setText(lookups()->GetClientName(clientId()));
}

// ---------------------------------------------------------------- free slots

TDLGFormLEDGERHUOJIA2000::TDLGFormLEDGERHUOJIA2000(const WindowArgs& args, QWidget* parent)
    : TShelfListDialog(QStringLiteral("DLGFormLEDGERHUOJIA2000"), QStringLiteral("当前空闲货架号"), 2, args.services, parent)
{
    addGoodsColumns(list());
    list()->onCalcFields = [this](Dataset& ds) { fillGoodsColumns(ds); };
    setColumns({{.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称"), .width = 12}, {.field = QStringLiteral("HUOJIACODE"), .title = QStringLiteral("货架号"), .width = 20},
                {.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("货品编码"), .width = 12}, {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("货品名称"), .width = 20}, {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格"), .width = 16},
                {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 10}, {.field = QStringLiteral("EQTY"), .title = QStringLiteral("当前数量"), .width = 12}, {.field = QStringLiteral("XianEQty"), .title = QStringLiteral("存放上限"), .width = 10},
                {.field = QStringLiteral("Danzhong"), .title = QStringLiteral("单重"), .width = 10}});
    // The footer bar is a widget apart from the grid and has to be placed in the layout;
    // setFooterVisible then switches it on.
    mainLayout()->insertWidget(2, grid()->footerBar());
    grid()->setFooterVisible(true);
    QPushButton* exportButton = addButton(QStringLiteral("ButtonExport"), QStringLiteral("导出数据"));
    // Exports the grid as it stands, so the current store and slot filter decide which rows are
    // written.
    connect(exportButton, &QPushButton::clicked, this, guarded([this] {
                GridExportDialog::exportGrid(this, grid(), QStringLiteral("当前空闲货架号"), GridExportDialog::Format::Sylk,
                                             QString::fromUtf8(GridExport::SaveFilter));
            }));
    // The other three dialogs also add a cancel and an add-to-bill button; this one has only OK
    // beside the export.
    addOkButton();
}

ListQuery TDLGFormLEDGERHUOJIA2000::listQuery() const
{
    // Calls the same server function with the same arguments as TDLGFormLEDGERHUOJIA2013, so a
    // change to its parameters concerns both dialogs.
    return {QStringLiteral("SELECT * FROM storeledgerhuojia_2013(:storeid, :huajiacode)"),
            {{QStringLiteral("storeid"), storeValue()}, {QStringLiteral("huajiacode"), slotFilter()}}};
}

void TDLGFormLEDGERHUOJIA2000::afterQuery()
{
    grid()->setFooter(QStringLiteral("eQty"), piecesTotal());
    // Below the slot code stands the number of rows and not a sum; it follows the filter like the
    // total of pieces.
    grid()->setFooter(QStringLiteral("HUOJIACODE"), Decimal(list()->recordCount()).toGroupedString(2));
}
