/*
 * Shows and edits sales prices, either per goods item on the goods table or per purchase batch on
 * cgrkgoodsprice. One window class serves both: m_batches, taken from the definition, decides
 * table, key, columns and queries. A query or a click in the type list fills AQrySum. Edits stay
 * in its rows, with change handlers deriving the dependent prices, until SavePrices or the batch
 * change writes them to the server. setEditing switches between browsing and typing, and both
 * writers turn it off while they move through the rows. Printing reads the same rows.
 */
#include "masterdata/GoodsPriceWindows.h"

#include "foundation/WindowFactory.h"

#include "billengine/ColumnSettings.h"
#include "foundation/GridExportDialog.h"
#include "billengine/QueryByExample.h"
#include "billengine/TDBOperation.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/DatasetRows.h"
#include "data/ServerProc.h"
#include "data/ServerChange.h"
#include "data/SqlError.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/TGlobal.h"
#include "data/ToolButtons.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TDmData.h"
#include "masterdata/ListReports.h"
#include "platform/ReportPrinter.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kOrder = " order by name,SPECname,QieChangDu,QieKuanDu,code ";

// The editable prices: field, caption, batch column.
struct PriceColumn
{
    const char* field;
    const char* caption;
    const char* batchCaption;   // nullptr: not offered in the batch change
};
// This one list drives the grid's price columns, the editors and the batch choices, in this order.
// MQTYSPRICE has no batch caption and so cannot be picked for a batch change.
const QList<PriceColumn> kGoodsPrices = {
    {.field = "DSPRICE", .caption = "销售报价(吨)", .batchCaption = "销售报价"},
    {.field = "DSPRICETax", .caption = "销售报价(吨)-含税价", .batchCaption = "销售报价-含税价"},
    {.field = "DMINSPRICE", .caption = "最低报价(吨)", .batchCaption = "最低报价"},
    {.field = "DMinSPRICETax", .caption = "最低报价(吨)-含税", .batchCaption = "最低报价-含税价"},
    {.field = "MQTYSPRICE", .caption = "销售报价(每数量单位)", .batchCaption = nullptr},
};
// MSPRICE and MSPRICETax are not offered for the batch change, but onFieldChange computes them
// from the per-ton prices, so changing DSPRICE in a batch updates MSPRICE along the way.
const QList<PriceColumn> kBatchPrices = {
    {.field = "DSPRICE", .caption = "销售报价(吨)", .batchCaption = "销售报价"},
    {.field = "DSPRICETax", .caption = "销售报价(吨)-含税价", .batchCaption = "销售报价-含税价"},
    {.field = "MSPRICE", .caption = "销售报价(件)", .batchCaption = nullptr},
    {.field = "MSPRICETax", .caption = "销售报价(件)-含税价", .batchCaption = nullptr},
};
// The batch window's derived prices: per piece from per ton.
const std::pair<const char*, const char*> kPiecePrices[] = {{"DSPRICE", "MSPRICE"}, {"DSPRICETax", "MSPRICETax"}};
} // namespace

namespace {
const GoodsPriceListDef kGoodsPriceList{.formName = "FormGoodsPrice", .caption = "钢材产品定价", .batches = false};
const GoodsPriceListDef kBatchPriceList{.formName = "FormGoodsPriceBATCH", .caption = "钢材产品定价-按采购批次", .batches = true};
} // namespace

// Registers the same class twice, once per definition. The factory is given addresses, which is
// why the definitions live at namespace scope; a local one would be gone when a window is opened.
void RegisterGoodsPriceWindows()
{
    WindowFactory::registerRows<TFormGoodsPrice, GoodsPriceListDef>({&kGoodsPriceList, &kBatchPriceList});
}

TFormGoodsPrice::TFormGoodsPrice(const WindowArgs& args, QWidget* parent) : TFormGoodsPrice(kGoodsPriceList, args, parent) {}

TFormGoodsPrice::TFormGoodsPrice(const GoodsPriceListDef& def, const WindowArgs& args, QWidget* parent)
    : TFormRoot(args.services, parent), m_batches(def.batches)
{
    const bool batches = def.batches;
    setObjectName(QString::fromLatin1(def.formName));
    setWindowTitle(QString::fromUtf8(def.caption));
    const QList<PriceColumn>& prices = batches ? kBatchPrices : kGoodsPrices;
    DBOperation1 = new TDBOperation(this);
    DBOperation1->setObjectName(QStringLiteral("DBOperation1"));
    DBOperation1->ProgName = QStringLiteral("TORVANEX");
    DBOperation1->FORMCOM = this;
    DBOperation1->Security = security();

    AQrySum = named(new Dataset(this), "AQrySum");
    // Table and key under which changed rows are written back: a batch is identified by ID, a
    // goods item by GOODSID. SavePrices tests the same key fields, so a change here has to be made
    // there too.
    AQrySum->setUpdateTable(batches ? QStringLiteral("cgrkgoodsprice") : QStringLiteral("goods"));
    AQrySum->setKeyFields({batches ? QStringLiteral("ID") : QStringLiteral("GOODSID")});
    // The batch select reads cgrkgoodsprice alone, so the goods texts and the warehouse name are
    // calculated fields. onCalcFields fills them per row, the warehouse name by looking up
    // STOREID.
    if (batches) {
        for (const char* f : {"goodsCODE", "goodsname", "UNIT", "SPECNAME", "MODELNAME", "MAKEAREA", "STORENAME"})
            AQrySum->addCalcField(QString::fromLatin1(f), Field::String);
        AQrySum->onCalcFields = [this](Dataset& ds) {
            fills()->FillGoodsModelFields(ds);
            ds.setValue(QStringLiteral("STORENAME"), lookups()->GetStoreName(ds.value(QStringLiteral("STOREID")).toString()));
        };
        // With DSPRICE 4000 and LSRate 0.5 this sets MSPRICE to 2000. Should setting it raise the
        // handler again, the chain ends there, because MSPRICE is not one of the per-ton names.
        AQrySum->onFieldChange = [this](Field& f) {
            // the price per piece follows the price per ton, also in a batch change
            for (const auto& [perTon, perPiece] : kPiecePrices)
                if (f.name().compare(QLatin1String(perTon), Qt::CaseInsensitive) == 0)
                    AQrySum->setValue(QString::fromLatin1(perPiece),
                                      (f.asDecimal() * AQrySum->fieldByName(QStringLiteral("LSRate")).asDecimal()).toVariant());
        };
    } else {
        for (const char* f : {"CODE", "NAME", "SPECNAME", "CHANGDU", "MATERIAL", "MAKEAREA", "UNIT"})
            AQrySum->defineField(QString::fromLatin1(f)).setReadOnly(true);
        AQrySum->onFieldChange = [this](Field& f) {
            // the price per unit of quantity follows the price per ton, except in a batch change
            if (m_inBatch || f.name().compare(QLatin1String("DSPRICE"), Qt::CaseInsensitive) != 0)
                return;
            // With DSPRICE 4000 per ton and RATE 25, the price per quantity unit is 4000 * 25 *
            // 0.001 = 100. The factor is made from text so that it is exactly 0.001, which a
            // binary double cannot hold.
            const Decimal rate = AQrySum->fieldByName(QStringLiteral("RATE")).asDecimal();
            AQrySum->setValue(QStringLiteral("MQTYSPRICE"),
                              (f.asDecimal() * rate * Decimal::fromString(QStringLiteral("0.001"))).toVariant());
        };
    }

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto tool = [&](const char* name, const char* text) {
        auto* b = newToolButton(this, QString::fromLatin1(name), QString::fromUtf8(text));
        bar->addWidget(b);
        return b;
    };
    ToolButtonQuery = tool("ToolButtonQuery", "查询");
    ToolButtonEDIT = tool("ToolButtonEDIT", "修改");
    ToolButtonPOST = tool("ToolButtonPOST", "保存");
    ToolButtonPRINT = tool("ToolButtonPRINT", "打印");
    ToolButtonPrintStyle = tool("ToolButtonPrintStyle", "打印格式");
    ToolButtonDataTo = tool("ToolButtonDataTo", "导出数据");
    ToolButtonClose = tool("ToolButtonClose", "关闭");
    bar->addStretch();
    main->addLayout(bar);

    // the filter
    auto* filter = new QHBoxLayout;
    // Each check box switches the edit beside it. For the type, the code that the query uses sits
    // in the hidden EditLCODE, while the read-only EditLCODEName shows the name; PickGoodsType
    // sets both together.
    CheckBox1 = named(new QCheckBox(QStringLiteral("钢材类别"), this), "CheckBox1");
    EditLCODE = named(new QLineEdit(this), "EditLCODE");
    EditLCODE->hide();
    EditLCODEName = named(new QLineEdit(this), "EditLCODEName");
    EditLCODEName->setReadOnly(true);
    ButtonPickType = named(new QPushButton(QStringLiteral(":::"), this), "ButtonPickType");
    CheckBox2 = named(new QCheckBox(QStringLiteral("钢材编码"), this), "CheckBox2");
    EditCODE = named(new QLineEdit(this), "EditCODE");
    CheckBox3 = named(new QCheckBox(QStringLiteral("钢材名称"), this), "CheckBox3");
    EditNAME = named(new QLineEdit(this), "EditNAME");
    CheckBox4 = named(new QCheckBox(QStringLiteral("钢材规格"), this), "CheckBox4");
    EditSPECNAME = named(new QLineEdit(this), "EditSPECNAME");
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, EditLCODEName, ButtonPickType, CheckBox2, EditCODE,
                                                      CheckBox3, EditNAME, CheckBox4, EditSPECNAME})
        filter->addWidget(w);
    CheckBox4->setVisible(batches);
    EditSPECNAME->setVisible(batches);
    main->addLayout(filter);

    auto* split = new QSplitter(this);
    cxDBTreeList1 = named(new DBGrid(split), "cxDBTreeList1");
    cxDBTreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBTreeList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxDBTreeList1->setDataset(lookups()->Look_GoodsType);
    cxDBTreeList1->setColumns({{.field = QStringLiteral("LCodeName"), .title = QStringLiteral("类别编码"), .width = 20}});
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    DetailGrid = named(new DBGrid(right), "DetailGrid");
    DetailGrid->setDataset(AQrySum);
    QList<GridColumn> columns;
    if (batches)
        columns = {{.field = QStringLiteral("goodsCODE"), .title = QStringLiteral("编码"), .width = 10}, {.field = QStringLiteral("goodsname"), .title = QStringLiteral("名称"), .width = 16},
                   {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格"), .width = 10},  {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 6},
                   {.field = QStringLiteral("BILLDate"), .title = QStringLiteral("入库日期"), .width = 10}, {.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库"), .width = 10},
                   {.field = QStringLiteral("DEQTY"), .title = QStringLiteral("剩余重量"), .width = 10}, {.field = QStringLiteral("MEQTY"), .title = QStringLiteral("剩余件数"), .width = 8},
                   {.field = QStringLiteral("CGDSPRICE"), .title = QStringLiteral("采购单价(吨)"), .width = 10}, {.field = QStringLiteral("CGMSPRICE"), .title = QStringLiteral("采购单价(件)"), .width = 10},
                   {.field = QStringLiteral("LSRate"), .title = QStringLiteral("换算率"), .width = 8}};
    else
        columns = {{.field = QStringLiteral("CODE"), .title = QStringLiteral("编码"), .width = 10},      {.field = QStringLiteral("NAME"), .title = QStringLiteral("名称"), .width = 16},
                   {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格"), .width = 10},  {.field = QStringLiteral("CHANGDU"), .title = QStringLiteral("长度"), .width = 8},
                   {.field = QStringLiteral("MATERIAL"), .title = QStringLiteral("材质"), .width = 8},   {.field = QStringLiteral("MAKEAREA"), .title = QStringLiteral("产地"), .width = 8},
                   {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 6}};
    // Appended from the same list that makes the editors below, so a price added there appears in
    // the grid and as an editor alike.
    for (const PriceColumn& p : prices)
        columns.append({QString::fromLatin1(p.field), QString::fromUtf8(p.caption), 12});
    DetailGrid->setColumns(columns);
    rl->addWidget(DetailGrid);

    // the current row
    auto* detail = new QFormLayout;
    for (const auto& [field, caption] : {std::pair{batches ? "goodsCODE" : "CODE", "编码"},
                                         std::pair{batches ? "goodsname" : "NAME", "名称"}, std::pair{"SPECNAME", "规格"}}) {
        auto* l = new QLabel(right);
        l->setObjectName(QStringLiteral("Label") + QString::fromLatin1(field));
        detail->addRow(QString::fromUtf8(caption), l);
        FieldLink::bind(l, AQrySum, QString::fromLatin1(field));
    }
    for (const PriceColumn& p : prices) {
        auto* e = new QLineEdit(right);
        e->setObjectName(QStringLiteral("Edit") + QString::fromLatin1(p.field).toUpper());
        detail->addRow(QString::fromUtf8(p.caption), e);
        FieldLink::bind(e, AQrySum, QString::fromLatin1(p.field));
        PriceEdits << e;
    }
    rl->addLayout(detail);

    auto* group = named(new QGroupBox(QStringLiteral("批量调价与定价"), right), "GroupBox1");
    auto* gl = new QHBoxLayout(group);
    auto* kinds = new QVBoxLayout;
    RadioUp = named(new QRadioButton(QStringLiteral("价格上调"), group), "RadioUp");
    RadioDown = named(new QRadioButton(QStringLiteral("价格下调"), group), "RadioDown");
    RadioSet = named(new QRadioButton(QStringLiteral("产品定价"), group), "RadioSet");
    for (QRadioButton* r : {RadioUp, RadioDown, RadioSet})
        kinds->addWidget(r);
    RadioUp->setChecked(true);
    gl->addLayout(kinds);
    // These radio buttons get a parent of their own because Qt makes radio buttons exclusive among
    // siblings: placed directly in the group box, choosing a column would clear the choice of up,
    // down or set.
    auto* columnBox = named(new QWidget(group), "RadioGroupColumn");
    auto* cl = new QVBoxLayout(columnBox);
    // Buttons are made only for entries with a batch caption, so RadioColumns holds four for goods
    // and two for batches. UpdatePriceTable walks the same list by the same rule to turn the
    // checked button back into a field.
    for (const PriceColumn& p : prices)
        if (p.batchCaption) {
            auto* r = new QRadioButton(QString::fromUtf8(p.batchCaption), columnBox);
            r->setObjectName(QStringLiteral("Radio") + QString::fromLatin1(p.field).toUpper());
            cl->addWidget(r);
            RadioColumns << r;
        }
    RadioColumns.first()->setChecked(true);
    gl->addWidget(columnBox);
    gl->addWidget(new QLabel(QStringLiteral("价格(吨)："), group));
    EditAmount = named(new QLineEdit(group), "EditAmount");
    gl->addWidget(EditAmount);
    ButtonBatch = guardedBy(named(new QPushButton(QStringLiteral("批量设置"), group), "ButtonBatch"), "E");
    gl->addWidget(ButtonBatch);
    rl->addWidget(group);
    split->addWidget(cxDBTreeList1);
    // A click in the type list runs ShowGoodsOfType, whose queries read Goods, so the batch window
    // hides the list.
    cxDBTreeList1->setVisible(!batches);
    split->addWidget(right);
    split->setStretchFactor(1, 4);
    main->addWidget(split);

    connect(ToolButtonQuery, &QToolButton::clicked, this, guarded([this] { QueryPrices(); }));
    connect(ToolButtonEDIT, &QToolButton::clicked, this, guarded([this] { EditPrices(); }));
    connect(ToolButtonPOST, &QToolButton::clicked, this, guarded([this] { SavePrices(); }));
    connect(ButtonPickType, &QPushButton::clicked, this, guarded([this] { PickGoodsType(); }));
    connect(ButtonBatch, &QPushButton::clicked, this, guarded([this] { UpdatePriceTable(); }));
    connect(cxDBTreeList1, &QAbstractItemView::clicked, this, guarded([this] { ShowGoodsOfType(); }));
    connect(ToolButtonPRINT, &QToolButton::clicked, this, guarded([this] { PrintList(); }));
    connect(ToolButtonPrintStyle, &QToolButton::clicked, this, guarded([this] { DesignPrintLayout(); }));
    connect(ToolButtonDataTo, &QToolButton::clicked, this, guarded([this] {
                DBOperation1->CheckRight(TDBOperation::rtExport);
                GridExportDialog::exportGrid(this, DetailGrid, QStringLiteral("钢材产品定价"), GridExportDialog::Format::Sylk);
            }));
    connect(ToolButtonClose, &QToolButton::clicked, this, &QWidget::close);

    setEditing(false);
    runGuarded([this] {
        // an empty list gives the grid its fields for the stored column settings
        reopen(m_batches ? QStringLiteral("SELECT * From CGRKGoodsPrice WHERE 1=0") : QStringLiteral("SELECT * From Goods WHERE 1=0"),
               {});
        ApplyColumnSettings(DetailGrid, AQrySum, QStringLiteral("FormGoodsBATCHPrice"), DBOperation1->ProgName);
        if (!lookups()->Look_GoodsType->isOpen())
            lookups()->Look_GoodsType->open();
    });
}

// The list is closed before its text and values change, so the rows of the earlier query are gone
// even if the new one fails to open.
void TFormGoodsPrice::reopen(const QString& sql, const QVariantMap& params)
{
    AQrySum->close();
    QbeQuery{sql, params}.applyTo(*AQrySum);
    AQrySum->open();
}

// Switches grid, buttons and price editors together. The edit and save buttons are kept opposite,
// and UpdatePriceTable reads the save button's state to learn whether editing was on, so enabling
// that button elsewhere would mislead it.
void TFormGoodsPrice::setEditing(bool on)
{
    // stopping: an editor left open would take typing into a list no longer edited
    if (!on)
        DetailGrid->closeEditors();
    DetailGrid->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    ToolButtonEDIT->setEnabled(!on);
    ToolButtonPOST->setEnabled(on);
    for (QLineEdit* e : PriceEdits)
        e->setEnabled(on);
}

// For batches the server procedure refreshes the price table before it is selected; the other way
// round, the list would show the remaining stock of the last refresh. Each active filter then adds
// one condition and one bound value.
void TFormGoodsPrice::QueryPrices()
{
    if (m_batches) {
        // the batches and what is left of them, as posted so far
        rebuildOnServer(QStringLiteral("整理批次价格"), QStringLiteral("CGRKGoodsPrice_Update"), {}, TDmData::cntRemote());
    }
    // Both base texts already hold a where clause, for goods just 1=1, so each filter can simply
    // begin with AND.
    QString sql = m_batches ? QStringLiteral("SELECT *  From CGRKGoodsPrice  WHERE    ( DEQTY>0 OR MEQTY>0)  ")
                            : QStringLiteral("SELECT *  From Goods  WHERE     1=1  ");
    QVariantMap params;
    // A ticked box beside a blank edit counts as unticked, since a pattern of bare wildcards would
    // still drop goods whose field is null.
    const auto checked = [](QCheckBox* box, QLineEdit* edit) { return box->isChecked() && !edit->text().trimmed().isEmpty(); };
    // The type is matched from the start of its code: 01 takes in 01 and 01.02. The other filters
    // search anywhere in the text and ignore case. likeLiteral is applied to the typed text alone,
    // and the wildcards are added after it.
    if (checked(CheckBox1, EditLCODE)) {
        sql += QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods  where LCODE LIKE :lcode   )");
        params.insert(QStringLiteral("lcode"), likeLiteral(EditLCODE->text().trimmed()) + QLatin1Char('%'));
    }
    if (checked(CheckBox2, EditCODE)) {
        sql += QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods   where  CODE ILIKE :code  )");
        params.insert(QStringLiteral("code"), QLatin1Char('%') + likeLiteral(EditCODE->text().trimmed()) + QLatin1Char('%'));
    }
    if (checked(CheckBox3, EditNAME)) {
        sql += QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods   where  name ILIKE :name  )");
        params.insert(QStringLiteral("name"), QLatin1Char('%') + likeLiteral(EditNAME->text().trimmed()) + QLatin1Char('%'));
    }
    if (m_batches && checked(CheckBox4, EditSPECNAME)) {
        sql += QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods   where  specname ILIKE :specname  )");
        params.insert(QStringLiteral("specname"),
                      QLatin1Char('%') + likeLiteral(EditSPECNAME->text().trimmed()) + QLatin1Char('%'));
    }
    reopen(sql + (m_batches ? QStringLiteral(" order by goodsid,billdate ") : QString::fromLatin1(kOrder)), params);
    setEditing(false);
}

// Lists the goods whose type code begins with that of the clicked type, without consulting the
// filter boxes. Does nothing while a row is in edit, as reopening would close the list under the
// typed values.
void TFormGoodsPrice::ShowGoodsOfType()
{
    Dataset* types = lookups()->Look_GoodsType;
    if (AQrySum->isEditing() || !types->isOpen() || types->isEmpty())
        return;
    const QString code = types->value(QStringLiteral("LCODE")).toString();
    const QString order = QStringLiteral("  order by G.name,G.SPECname,G.QieChangDu,G.QieKuanDu,G.code");
    // 00 is the top of the type tree and lists every goods item; taken as a prefix it would find
    // only codes that start with 00.
    if (code == QLatin1String("00"))
        reopen(QStringLiteral(" select G.* from  Goods G ") + order, {});
    else
        reopen(QStringLiteral(" select G.* from  Goods G where Lcode like :lcode") + order,
               {{QStringLiteral("lcode"), likeLiteral(code) + QLatin1Char('%')}});
}

// SelectGoodsCategory puts its answer into a field of a dataset, so a throwaway one is set up: the
// select with 1=0 yields columns but no row, and insert adds a row to write to. VENDORID merely
// carries the type code here. If nothing is picked, the filter keeps its earlier type. The cancel
// at the end discards the row, and nothing goes to the server.
void TFormGoodsPrice::PickGoodsType()
{
    Dataset scratch;
    scratch.setSql(QStringLiteral("SELECT * from SYSTEM WHERE 1=0"));
    scratch.open();
    scratch.insert();
    if (SelectGoodsCategory(services(), &scratch, QStringLiteral("VENDORID"))) {
        const QString code = scratch.value(QStringLiteral("VENDORID")).toString();
        EditLCODE->setText(code);
        EditLCODEName->setText(lookups()->GetGoodsTypeFullName(code));
    }
    scratch.cancel();
}

// The right is asked for before the list is looked at. A closed or empty list leaves the window
// browsing; otherwise the current row goes into edit before the editors are enabled.
void TFormGoodsPrice::EditPrices()
{
    requireRight({QStringLiteral("ToolButtonEDIT")});
    if (!AQrySum->isOpen() || AQrySum->isEmpty())
        return;
    AQrySum->edit();
    setEditing(true);
    DetailGrid->setFocus();
}

void TFormGoodsPrice::SavePrices()
{
    // Typed text has to reach the row before setEditing closes and disables the editors. A refused
    // value ends the save here, with editing still on.
    if (!FieldLink::commitEditors(this, true))
        return;
    // what was typed is in the rows: the grid edits no more while they are moved and written
    // (a cell the save lands on would open for typing); a failed save goes on editing
    setEditing(false);
    // Runs on every way out until it is dismissed, exceptions from the post or the write included,
    // so the user is back in an editable list. Only a completed write dismisses it and leaves the
    // window browsing.
    auto failed = qScopeGuard([this] { setEditing(true); });
    if (AQrySum->isEditing())
        AQrySum->post();
    if (!AQrySum->isEmpty()) {
        // a row appended in the grid and left empty is dropped
        AQrySum->last();
        if (AQrySum->value(m_batches ? QStringLiteral("ID") : QStringLiteral("GOODSID")).toString().trimmed().isEmpty())
            AQrySum->remove();
    }
    if (!Global().FAccessDB.ApplySingleDataSet(AQrySum, TDmData::cntRemote()))
        return;
    failed.dismiss();
}

// Applies one price change to every row now listed, so the last query or type click sets its
// reach, and writes it to the server at once. Edits made earlier but not yet saved go out with the
// same write.
void TFormGoodsPrice::UpdatePriceTable()
{
    if (!AQrySum->isOpen())
        return;
    requireRight({QStringLiteral("ToolButtonEDIT"), QStringLiteral("ButtonBatch")});
    if (!TAccessDialog::AskYesNo(QStringLiteral("确定要更新以下表格中钢材价格表吗？")))
        return;
    bool ok = false;
    const Decimal amount = Decimal::fromString(EditAmount->text(), &ok);
    if (!ok && !EditAmount->text().trimmed().isEmpty()) {
        TAccessDialog::WarningBox(QStringLiteral("价格(吨)：") + EditAmount->text());
        return;
    }
    // Turns the checked radio button back into a field name. The counter advances only for entries
    // with a batch caption, because && skips the increment otherwise: for goods the third button,
    // index 2, gives DMINSPRICE, and for batches the two per-piece entries are passed over.
    QString field;
    int column = 0;
    for (const PriceColumn& p : m_batches ? kBatchPrices : kGoodsPrices)
        if (p.batchCaption && RadioColumns.value(column++)->isChecked())
            field = QString::fromLatin1(p.field);
    const int mode = RadioUp->isChecked() ? 1 : RadioDown->isChecked() ? 2 : 3;
    if (!FieldLink::commitEditors(this, true))
        return;
    if (AQrySum->isEditing())
        AQrySum->post();
    // the rows the change walks through open no cell editor; the grid edits again afterwards
    // as before
    const bool editing = ToolButtonPOST->isEnabled();
    setEditing(false);
    // Restores the earlier state on each way out, also after a failed write: a window that was
    // browsing goes on browsing.
    const auto again = qScopeGuard([this, editing] { setEditing(editing); });
    // Keeps the goods handler from recomputing MQTYSPRICE for each changed row. The batch window's
    // handler does not look at the flag, so MSPRICE still follows DSPRICE there.
    m_inBatch = true;
    // Clears the flag even when a row throws. Left set, it would stop MQTYSPRICE from following
    // DSPRICE in later single edits.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_inBatch};
    for (AQrySum->first(); !AQrySum->eof(); AQrySum->next()) {
        AQrySum->edit();
        const Decimal old = AQrySum->fieldByName(field).asDecimal();
        // With an amount of 50, a price of 4000 becomes 4050 going up, 3950 going down and 50 when
        // set.
        const Decimal value = mode == 1 ? old + amount : mode == 2 ? old - amount : amount;
        AQrySum->setValue(field, value.toVariant());
        AQrySum->post();
    }
    if (!Global().FAccessDB.ApplySingleDataSet(AQrySum, TDmData::cntRemote()))
        return;
    TAccessDialog::WarningBox(QStringLiteral("批量更新完毕"));
    // Reloaded only after a successful write, so the shared goods list picks up what was just
    // stored.
    lookups()->Reload(lookups()->Look_goods);
}

QString TFormGoodsPrice::reportVariable(QCheckBox* box, QLineEdit* shown) const
{
    return box->isChecked() ? shown->text() : QString();
}

namespace {
// Packs the listed rows and the filter texts into a printer, used for printing as well as for
// layout design. A closed list gives no rows but still a printer with its dataset names and
// variables.
ReportPrinter priceReport(TFormGoodsPrice* w, const QString& type, const QString& code, const QString& name)
{
    ReportPrinter printer(QStringLiteral("FormGoodsPrice"));
    const QList<QVariantMap> rows = w->AQrySum->isOpen() ? datasetRows(*w->AQrySum) : QList<QVariantMap>{};
    // the rows under the windows' own name, which the shipped template uses, and under the name
    // older templates know
    printer.setDataset(QStringLiteral("货品价格"), rows);
    printer.setDataset(QStringLiteral("当前库存表"), rows);
    printer.setVariable(QStringLiteral("钢材类别"), type);
    printer.setVariable(QStringLiteral("钢材编码"), code);
    printer.setVariable(QStringLiteral("钢材名称"), name);
    return printer;
}
} // namespace

// The print right is checked before any report is built. Without a template the preview is
// skipped.
void TFormGoodsPrice::PrintList()
{
    DBOperation1->CheckRight(TDBOperation::rtPrint);
    ReportPrinter printer = priceReport(this, reportVariable(CheckBox1, EditLCODEName), reportVariable(CheckBox2, EditCODE),
                                        reportVariable(CheckBox3, EditNAME));
    if (printer.templateExists())
        PreviewListReport(this, printer);
}

// Hands over a printer built just as in PrintList, so a layout is designed against the dataset and
// variable names that printing supplies.
void TFormGoodsPrice::DesignPrintLayout()
{
    DesignListReport(this, priceReport(this, reportVariable(CheckBox1, EditLCODEName), reportVariable(CheckBox2, EditCODE),
                                       reportVariable(CheckBox3, EditNAME)));
}
