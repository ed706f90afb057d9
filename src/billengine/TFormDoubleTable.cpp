/*
 * Builds the bill window for goods lines, in a plain and a 2011 edition that differ by the flag in
 * m_template. The constructor makes the buttons and grids, FormCreate declares the fields and
 * binds the engine, and FormShow lays out saved columns, opens the reference lists and draws the
 * footers. An edited cell goes through OnLineFieldChanged, which derives further line fields,
 * while CalcLineFields fills the calculated ones and WriteFooters sums the shown columns. Posting
 * checks the right first and then asks about lines that exceed the stock. Record work itself is
 * done by the base class and the engine in DBOperation1.
 */
#include "billengine/TFormDoubleTable.h"

#include "billengine/ColumnSettings.h"
#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/ServerPeriods.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/SettingsReaders.h"
#include "foundation/TDLGFormGOODSPRICE.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TSystemInfo.h"
#include "platform/AppInfo.h"

#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QToolButton>

namespace {
constexpr auto C = BillField::Calc;
constexpr auto S = Field::String;
constexpr auto F = Field::Float;
} // namespace

// Plain leaves edition2011 at its default. Code that depends on the edition tests this flag and
// not the caption, so a caption can change without changing behaviour.
const GoodsLineTemplate GoodsLineTemplates::Plain = {.caption = "双表模板00"};
const GoodsLineTemplate GoodsLineTemplates::Edition2011 = {.caption = "双表模板2011", .edition2011 = true};

TFormDoubleTable::TFormDoubleTable(const WindowArgs& args, QWidget* parent)
    : TFormDoubleTable(GoodsLineTemplates::Plain, args, parent)
{
}

TFormDoubleTable::TFormDoubleTable(const GoodsLineTemplate& tpl, const WindowArgs& args, QWidget* parent)
    : TFormDoubleTableROOT(args, parent), AQryCaiZhi(new Dataset(this)), AQryChanDi(new Dataset(this)), m_template(tpl)
{
    setWindowTitle(QString::fromUtf8(tpl.caption));
    RecordActions.use(BillRecordActions::GoodsLines);
    // Both reference lists are children of the window, which deletes them. They are only prepared
    // here; FormShow opens them.
    AQryCaiZhi->setObjectName(QStringLiteral("AQryCaiZhi"));
    AQryCaiZhi->setSql(QStringLiteral("select * from CaiZhi"));
    AQryCaiZhi->setReadOnly(true);
    AQryChanDi->setObjectName(QStringLiteral("AQryChanDi"));
    AQryChanDi->setSql(QStringLiteral("select * from ChanDi"));
    AQryChanDi->setReadOnly(true);

    CreateActionList();
    QToolButton* refresh = AddToolButton(QStringLiteral("ToolButton10"), QStringLiteral("刷新"), QStringLiteral("ToolButtonSearch"));
    connect(refresh, &QToolButton::clicked, this, guarded([this] { ReopenBills(); }));
    // The result is used without a null check, so the base or CreateActionList must have made a
    // button of this name before this line.
    QToolButton* search = toolButton(QStringLiteral("ToolButtonSearch"));
    search->setToolTip(QStringLiteral("单据查找"));
    connect(search, &QToolButton::clicked, this, guarded([this] { SearchBills(); }));
    connect(toolButton(QStringLiteral("ToolButtonSETCOL")), &QToolButton::clicked, this,
            guarded([this] { EditColumnSettings(); }));
    connect(N1, &QAction::triggered, this, guarded([this] { DesignPrintLayout(); }));
    connect(N2, &QAction::triggered, this, guarded([this] { EditColumnSettings(); }));
    FollowLineEdits(qryDetail, [this] { WriteFooters(); });

    struct LineButton
    {
        const char* name;
        const char* caption;
        void (TFormDoubleTable::*handler)();
    };
    const LineButton buttons[] = {{.name = "ButtonPRICE", .caption = "库存与价格",
                                   .handler = &TFormDoubleTable::ShowStockAndPrices},
                                  {.name = "ButtonLLJZ", .caption = "理论计重",
                                   .handler = &TFormDoubleTable::WeighByTheory},
                                  {.name = "ButtonLLJL", .caption = "理论计量",
                                   .handler = &TFormDoubleTable::CountByTheory},
                                  {.name = "ButtonADD", .caption = "增加明细", .handler = &TFormDoubleTable::AddLine},
                                  {.name = "ButtonDEL", .caption = "删除明细", .handler = &TFormDoubleTable::DeleteLine},
                                  {.name = "ButtonFIND", .caption = "货品查找", .handler = &TFormDoubleTable::PickGoods},
                                  {.name = "ButtonXian", .caption = "显示/隐藏单据列表",
                                   .handler = &TFormDoubleTable::ToggleBillList},
                                  {.name = "ButtonMiZhong", .caption = "以米计重",
                                   .handler = &TFormDoubleTable::WeighByMetres},
                                  {.name = "ButtonMiChang", .caption = "以重计米",
                                   .handler = &TFormDoubleTable::MeasureByWeight}};
    for (const LineButton& b : buttons) {
        // The two metre conversions work on MiZhong and ZongLen, which FormCreate declares for the
        // 2011 edition only, so the plain template gets no buttons for them.
        const bool metres = b.handler == &TFormDoubleTable::WeighByMetres || b.handler == &TFormDoubleTable::MeasureByWeight;
        if (metres && !tpl.edition2011)
            continue;
        QPushButton* button = AddLineButton(QString::fromLatin1(b.name), QString::fromUtf8(b.caption));
        // Copied into a local so that the lambda holds the member pointer by value. Capturing b by
        // reference would leave it pointing into the buttons array, which is gone once the
        // constructor returns.
        auto handler = b.handler;
        connect(button, &QPushButton::clicked, this, guarded([this, handler] { (this->*handler)(); }));
    }
    ButtonXian = findChild<QPushButton*>(QStringLiteral("ButtonXian"));

    // the bill list and the lines until the window or the column settings say otherwise
    DetailGrid = new DBGrid(PanelBILLM);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    // The grid is bound to the heads, so it lists bills, and its edit triggers are off. The goods
    // lines are in wwDBGrid1.
    DetailGrid->setDataset(qryMaster);
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BillListPage()->addWidget(DetailGrid);
    DetailGrid->setColumns({{.field = QStringLiteral("BILLCODE"), .title = QStringLiteral("单号")}, {.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期")},
                            {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("商品名称")}, {.field = QStringLiteral("GOODSCODE"), .title = QStringLiteral("商品编码")},
                            {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位")}, {.field = QStringLiteral("QUANTITY"), .title = QStringLiteral("订货数量")},
                            {.field = QStringLiteral("TAXAMT"), .title = QStringLiteral("订货金额")}, {.field = QStringLiteral("WCQTY"), .title = QStringLiteral("已执行数量")},
                            {.field = QStringLiteral("WCTAXAMT"), .title = QStringLiteral("已执行金额")}, {.field = QStringLiteral("WEIQTY"), .title = QStringLiteral("未执行数量")},
                            {.field = QStringLiteral("WEITAXAMT"), .title = QStringLiteral("未执行金额")}});
    wwDBGrid1->setColumns({{.field = QStringLiteral("STOREID"), .title = QStringLiteral("仓库编码")}, {.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称")},
                           {.field = QStringLiteral("GOODSID"), .title = QStringLiteral("货品编码")}, {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("货品名称")},
                           {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格")}, {.field = QStringLiteral("AMT"), .title = QStringLiteral("金额")},
                           {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注")}, {QStringLiteral("UNITPRICE"), {}},
                           {QStringLiteral("UNITQTY"), {}}});
    // The column name is put in upper case first, so the spelling in the column list does not
    // matter. A double click acts only while the bill is being edited: on a goods column it opens
    // the goods editor, on UNIT it switches the pricing.
    connect(wwDBGrid1, &DBGrid::cellDoubleClicked, this, guarded([this](const QString& field) {
        const QString f = field.toUpper();
        if (MasterEditing() && (f == QLatin1String("GOODSID") || f == QLatin1String("GOODSCODE") || f == QLatin1String("GOODSNONO")))
            OnGoodsEditorDoubleClicked();
        else if (MasterEditing() && f == QLatin1String("UNIT"))
            TogglePricing();
    }));
    // Moving to another line can change what the dialogs may do, so the engine sets their state
    // again on each move.
    connect(qryDetail, &Dataset::currentRowChanged, this, guarded([this] { OnLineRowChanged(); }));
}

void TFormDoubleTable::FormCreate()
{
    // These fields exist in the 2011 edition alone. Code that reads VendorHKSum, MiZhong or
    // ZongLen has to stay behind the same flag or behind a button that only this edition has.
    if (m_template.edition2011) {
        defineBillFields(*qryMaster, {{.name = "VendorHKSum", .label = nullptr, .type = Field::Float}});
        defineBillFields(*qryDetail, {
            {.name = "SpecNameD", .label = "规格D"},
            {.name = "MiZhong", .label = "米重(公斤)", .type = F, .flags = C},
            {.name = "ChangDuMi", .label = "长度(米)", .type = F, .flags = C},
            {.name = "ZongLen", .label = "总长度(米)"},
            {.name = "DXSPrice", .label = "销售价(吨)"},
            {.name = "MXSPrice", .label = "销售价(数量)"},
        });
    }
    defineBillFields(*qryMaster, {
        {.name = "VendorCONTATOR", .label = nullptr, .type = S, .flags = C},
        {.name = "VendorPHONE", .label = nullptr, .type = S, .flags = C},
        {.name = "ClientPHONE", .label = nullptr, .type = S, .flags = C},
        {.name = "ClientCONTATOR", .label = nullptr, .type = S, .flags = C},
    });
    // Fields flagged C are calculated and not entered: LLZhongLiang, for one, is worked out in
    // CalcLineFields. JianShu and LingTou carry no such flag; they are the entered packs and loose
    // pieces from which OnLineFieldChanged derives UNITQTY.
    defineBillFields(*qryDetail,
                     {
                         {.name = "JianShu", .label = "件数", .type = Field::Integer},
                         {.name = "LingTou", .label = "零头", .type = F},
                         {.name = "LLZhongLiang", .label = "理论重量", .type = F, .flags = C, .decimals = 3},
                         {.name = "MAXRate", .label = nullptr, .type = F, .flags = C},
                         {.name = "MINRate", .label = nullptr, .type = F, .flags = C},
                         {.name = "CaiZhi"},
                         {.name = "ChanDi"},
                         {.name = "DISC"},
                         {.name = "UNITPRICE", .label = "单价"},
                         {.name = "UNITQTY", .label = "数量", .type = Field::Unknown, .flags = BillField::Data, .decimals = 2},
                         {.name = "MQTYMINSPRICE", .label = nullptr, .type = F, .flags = C},
                         {.name = "MQTYMAXPPRICE", .label = nullptr, .type = F, .flags = C},
                         {.name = "DMAXPPRICE", .label = nullptr, .type = F, .flags = C},
                         {.name = "DMINSPRICE", .label = nullptr, .type = F, .flags = C},
                         {.name = "LSRATE", .label = nullptr, .type = F, .flags = C},
                         {.name = "Unit1", .label = nullptr, .type = S, .flags = C},
                         {.name = "Rate1", .label = nullptr, .type = F, .flags = C},
                         {.name = "FuZhuQTY", .label = "辅助数量"},
                         {.name = "T", .label = nullptr, .type = S, .flags = C},
                         {.name = "USERNAME1", .label = "自定义列1", .type = S, .flags = C},
                         {.name = "USERNAME2", .label = "自定义列2", .type = S, .flags = C},
                     });
    TFormDoubleTableROOT::FormCreate();
    BindEngine(TDBOperation::bkGoodsLines);
    AddHeadEditors({
        {.name = "wwDBEdit3", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBComboDlg3", .caption = "业务员：", .field = "EMPNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEdit5", .caption = "记帐人：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit2", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
    });
    // Found by name and not by position, so the list above can be reordered. The name and the
    // ComboDlg kind must stay in step with this cast.
    wwDBComboDlg3 = static_cast<DBComboDlg*>(headEditor(QStringLiteral("wwDBComboDlg3")));
    connect(wwDBComboDlg3, &DBComboDlg::customDlg, this, guarded([this] { PickSalesman(); }));
    connect(wwDBComboDlg3, &DBComboDlg::clicked, this, guarded([this] { OnSalesmanClicked(); }));
    // CaiZhiNAME is both the lookup field and the only listed column, so the choice is made by
    // name. The list dataset is still closed at this point and is opened in FormShow.
    wwDBGrid1->setLookupColumn(QStringLiteral("modelNAME"), AQryCaiZhi, QStringLiteral("CaiZhiNAME"),
                               {QStringLiteral("CaiZhiNAME")}, QStringLiteral("wwDBLookupCombo5"));
    wwDBGrid1->setLookupColumn(QStringLiteral("MAKEAREA"), AQryChanDi, QStringLiteral("ChanDiNAME"),
                               {QStringLiteral("ChanDiNAME")}, QStringLiteral("wwDBLookupCombo6"));
    if (m_template.edition2011) {
        // The list passed in has a single entry, so first() is the department editor and the cast
        // matches its kind.
        wwDBComboDlgBuMen = static_cast<DBComboDlg*>(
            AddHeadEditors({
                {.name = "wwDBComboDlgBuMen", .caption = "部门：", .field = "BUMENNAME", .kind = HeadEditor::ComboDlg},
            }).first());
        connect(wwDBComboDlgBuMen, &DBComboDlg::customDlg, this, guarded([this] { PickDepartment(); }));
        // A plain click opens the department picker only while the bill is being edited. The
        // dialog signal above has no such test of its own.
        connect(wwDBComboDlgBuMen, &DBComboDlg::clicked, this, guarded([this] {
            if (MasterEditing())
                PickDepartment();
        }));
    }
    // the window's own columns are the defaults a user's saved layout rebuilds when the window
    // is first shown, its lines open with every field a saved row may name
    SetUpWindow();
}

void TFormDoubleTable::ApplySavedColumns()
{
    runGuarded([this] {
        // The layout is looked up by the master table name and the program name.
        // EditColumnSettings passes the same pair, which is how a layout saved there is found
        // here; change both together.
        ApplyColumnSettings(wwDBGrid1, qryDetail, DBOperation1->MasterTableName, DBOperation1->ProgName,
                            DBOperation1->connection());
    });
}

void TFormDoubleTable::FormShow()
{
    TFormDoubleTableROOT::FormShow();
    // FormShow can run again when the window is shown again, and the saved layout should not then
    // overwrite the columns in use. The flag is set before the call, so a failed attempt is not
    // repeated either.
    if (!m_columnsLaidOut) {
        m_columnsLaidOut = true;
        ApplySavedColumns();
    }
    // An open list is left alone, so showing the window again does not read the two tables a
    // second time.
    for (Dataset* ds : {AQryChanDi, AQryCaiZhi})
        if (!ds->isOpen())
            ds->open();
    ApplyBillDecimals(*qryDetail);
    WriteFooters();
    // SetControlsState comes last, when the engine already has the current period.
    DBOperation1->CURRYYYYMM = SysInfo.StockPeriod;
    DBOperation1->SetControlsState();
}

// ---------------------------------------------------------------- record actions

void TFormDoubleTable::NewBill()
{
    // Cleared before the base call, so that whatever the base triggers while it starts the bill
    // already sees a new one.
    EditingExistingBill = false;
    TFormDoubleTableROOT::NewBill();
}

void TFormDoubleTable::EditBill()
{
    TFormDoubleTableROOT::EditBill();
    // Set only after the base call. If that call leaves by an exception, the flag keeps its old
    // value and no edit is recorded that never began.
    EditingExistingBill = true;
}

void TFormDoubleTable::CancelEdits()
{
    EditingExistingBill = false;
    TFormDoubleTableROOT::CancelEdits();
}

void TFormDoubleTable::SaveBill()
{
    // The number of a new bill is checked against the bills saved meanwhile by the engine's save
    // (which draws a fresh one when another workstation took it).
    TFormDoubleTableROOT::SaveBill();
    // If NeedSaveFlag is still set, the bill has unsaved changes and the window stays in its
    // editing mode. The flag is dropped only once the engine reports nothing left to save.
    if (!DBOperation1->NeedSaveFlag)
        EditingExistingBill = false;
}

void TFormDoubleTable::PostBill()
{
    // the right first: a denied operator learns nothing of the bill
    DBOperation1->CheckRight(TDBOperation::rtPost);
    // The stock check is handed over as a callback, so post decides when it runs. A refusal inside
    // it leaves through Abort and not through a return value.
    RecordActions.post([this] { CheckStockBeforePosting(); });
}

void TFormDoubleTable::CheckStockBeforePosting()
{
    // Option 1 compares pieces and option 0 compares QUANTITY. With any other value, an empty one
    // included, no check is made.
    const QString option = GetOptionFuKuCunOUTQty(DBOperation1->connection());
    if (option != QLatin1String("1") && option != QLatin1String("0"))
        return;
    const int billType = qryMaster->fieldByName(QStringLiteral("BILLTYPE")).asInteger();
    const bool byPieces = option == QLatin1String("1");
    // A bill with INOUTFLAG 1 is never checked. This return comes before the server is asked, so
    // such bills cost no stock query.
    if (DBOperation1->INOUTFLAG == 1 || SkipsStockCheck(billType, byPieces))
        return;
    // The line field and the server function below must measure the same thing: UnitQty goes with
    // getgoodsidmeqty, QUANTITY with getgoodsideqty.
    const QString quantity = byPieces ? QStringLiteral("UnitQty") : QStringLiteral("QUANTITY");
    // the stock of every line in one statement; a line whose stock cannot be read counts as
    // having none, so that the question is asked
    QJsonArray wanted;
    for (int r = 0; r < qryDetail->recordCount(); ++r) {
        // For bill type 5 the store is the head's CLIENTID and so the same for all lines; for
        // other types each line names its own STOREID.
        const QString store = billType == 5 ? qryMaster->value(QStringLiteral("CLIENTID")).toString()
                                            : qryDetail->valueAt(r, QStringLiteral("STOREID")).toString();
        wanted.append(QJsonObject{{QStringLiteral("n"), r}, {QStringLiteral("s"), store},
                                  {QStringLiteral("g"), qryDetail->valueAt(r, QStringLiteral("GOODSID")).toString()}});
    }
    // One slot for each line, filled beforehand with a value far below any real stock. A line of 5
    // whose stock stays unread is compared as 5 > -99999999, which raises the question.
    std::vector<Decimal> stock(static_cast<size_t>(qryDetail->recordCount()), Decimal(-99999999));
    QSqlQuery q(DBOperation1->connection());
    // High precision makes the driver hand over numerics as text, so Decimal gets the digits
    // without a detour through double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.prepare(byPieces ? QStringLiteral("SELECT x.n, (SELECT p.meqty FROM getgoodsidmeqty(x.s, x.g, ?) p LIMIT 1) "
                                        "FROM json_to_recordset(?::json) AS x(n integer, s text, g text)")
                       : QStringLiteral("SELECT x.n, (SELECT p.eqty FROM getgoodsideqty(x.s, x.g, ?) p LIMIT 1) "
                                        "FROM json_to_recordset(?::json) AS x(n integer, s text, g text)"));
    // The bindings follow the order of the placeholders: the period stands in the inner select and
    // comes first, the JSON rows second.
    q.addBindValue(StockPeriodNow());
    q.addBindValue(QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact)));
    // A failed query is not reported here. The slots then keep their starting value, and the
    // question is asked for the lines as if they had no stock.
    if (q.exec())
        while (q.next()) {
            const size_t n = static_cast<size_t>(q.value(0).toInt());
            bool ok = false;
            const Decimal d = Decimal::fromVariant(q.value(1), &ok);
            // The row number came back from the server, so it is checked against the size first; a
            // negative one turns into a huge size_t and fails too. A null or unreadable stock
            // leaves the starting value in place.
            if (n < stock.size() && !q.value(1).isNull() && ok)
                stock[n] = d;
        }
    // The loop moves the current row on purpose, because StockQuestion reads the goods from it. It
    // relies on recNo() counting from 0 in the same order as the rows were numbered for the query.
    for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
        // Only a quantity above the stock raises the question: with 10 in stock, 12 asks and 10
        // does not. AskYesNo stands second in the condition, so no dialog appears for a line that
        // is covered. The answer no ends the posting, with the short line still current.
        if (qryDetail->fieldByName(quantity).asDecimal() > stock[static_cast<size_t>(qryDetail->recNo())]
            && !TAccessDialog::AskYesNo(StockQuestion(), AppInfo::title()))
            Abort();
    }
}

// Types 6 and 12 are left out in both editions. Type 106 is left out only in the 2011 edition when
// pieces are compared; with option 0 its QUANTITY is still checked.
bool TFormDoubleTable::SkipsStockCheck(int billType, bool byPieces) const
{
    // the template 2011 never asks about a direct shipment's pieces
    return billType == 6 || billType == 12 || (m_template.edition2011 && byPieces && billType == 106);
}

QString TFormDoubleTable::StockQuestion() const
{
    // Both wordings read the current line, so the caller must have placed qryDetail on the line in
    // question.
    if (m_template.edition2011)
        return qryDetail->value(QStringLiteral("GoodsCode")).toString() + QStringLiteral("  ")
               + qryDetail->value(QStringLiteral("GOODSNAME")).toString() + QStringLiteral("不够出库的！是否继续记帐?");
    return QStringLiteral("货品:") + qryDetail->value(QStringLiteral("GOODSNAME")).toString() + QStringLiteral("不够出库的！是否继续记帐?");
}

void TFormDoubleTable::UnpostBill()
{
    // The right is checked before the base does anything, so an operator without it changes
    // nothing.
    DBOperation1->CheckRight(TDBOperation::rtUnPost);
    TFormDoubleTableROOT::UnpostBill();
}

void TFormDoubleTable::AddLine() { DBOperation1->AppendDetailLine(); }

void TFormDoubleTable::DeleteLine()
{
    BeforeDeleteLine();
    DBOperation1->DeleteDetailLine();
}

void TFormDoubleTable::RefreshBill() { DBOperation1->RefreshBill(); }
void TFormDoubleTable::ReopenBills() { DBOperation1->ReopenBill(); }
void TFormDoubleTable::SearchBills() { FindBills(true); }

void TFormDoubleTable::EditColumnSettings()
{
    // ApplySavedColumns reads with the same table and program name, so both calls must keep using
    // this pair.
    ShowColumnSettings(DBOperation1->MasterTableName, DBOperation1->ProgName, DBOperation1->connection(), this);
}

// ---------------------------------------------------------------- printing

QMap<QString, QString> TFormDoubleTable::PrintVariables(bool design)
{
    QMap<QString, QString> v = GoodsLinePrintVariables(design);
    if (!m_template.edition2011)
        return v;
    // The purchase total is taken from the grid's footer and not summed again, so the print shows
    // what WriteFooters last put there.
    if (IsDirectShipment())
        v.insert(QStringLiteral("采购金额合计"), FooterText(wwDBGrid1, QStringLiteral("CGamt")));
    // VendorHKSum is declared only for the 2011 edition, so this has to stay below the early
    // return for the plain one. The one value is printed twice, in digits and in Chinese capital
    // numerals.
    const Decimal goods = qryMaster->fieldByName(QStringLiteral("VendorHKSum")).asDecimal();
    v.insert(QStringLiteral("货款总计"), goods.toString());
    v.insert(QStringLiteral("货款总计大写"), AmountToChineseCapital(goods));
    return v;
}

void TFormDoubleTable::PrintCurrentBill()
{
    PrintBill(PrintVariables(false), qryDetail, false);
}

void TFormDoubleTable::DesignPrintLayout()
{
    // The design flag goes to the variables and to the print call alike; the two must agree, here
    // as in PrintCurrentBill.
    PrintBill(PrintVariables(true), qryDetail, true);
}

// ---------------------------------------------------------------- datasets

void TFormDoubleTable::OnNewBill(Dataset& head)
{
    NewBillDefaults(head);
}

void TFormDoubleTable::OnNewLine(Dataset& lines)
{
    NewLineDefaults(lines, DBOperation1->DetailTableName);
    // Set after the common defaults so that they cannot replace it. A new line thus starts with
    // price type 1, which TogglePricing switches to 0 and back.
    lines.setValue(QStringLiteral("PRICETYPE"), 1);
}

void TFormDoubleTable::CalcHeadFields(Dataset& head)
{
    // Without a lookup cache nothing is written to the head, not even FLAGPOSTNAME, which needs no
    // lookup.
    if (!lookups())
        return;
    head.setValue(QStringLiteral("VENDORNAME"), lookups()->GetVendorNameOfRow(head, QStringLiteral("VENDORID")));
    head.setValue(QStringLiteral("CLIENTNAME"), lookups()->GetClientNameOfRow(head, QStringLiteral("CLIENTID")));
    head.setValue(QStringLiteral("BUMENNAME"), lookups()->GetDepartmentName(head.value(QStringLiteral("BUMENID")).toString()));
    head.setValue(QStringLiteral("EMPNAME"), lookups()->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head));
}

void TFormDoubleTable::CalcLineFields(Dataset& lines)
{
    TFormDoubleTableROOT::CalcLineFields(lines);
    if (lookups()) {
        fills()->FillGoodsFields(lines);
        lines.setValue(QStringLiteral("STORENAME"), lookups()->GetStoreName(lines.value(QStringLiteral("STOREID")).toString()));
    }
    // Theoretical weight is LSRATE times 0.001 times UNITQTY: a rate of 12.5 and 100 pieces give
    // 1.25. WeighByTheory uses the same formula to fill the entered weight, so the two must change
    // together.
    lines.setValue(QStringLiteral("LLZhongLiang"),
                   (lines.fieldByName(QStringLiteral("LSRATE")).asDecimal() * Decimal::fromString(QStringLiteral("0.001"))
                    * lines.fieldByName(QStringLiteral("UNITQTY")).asDecimal())
                       .toVariant());
    // the full goods fill with the metre weight, so that the theoretical weight, the packs and
    // the four conversions of the template 2011 have their rates
    if (m_template.edition2011 && lookups())
        fills()->FillGoodsFieldsMeter(lines);
}

void TFormDoubleTable::WriteFooters()
{
    if (!qryDetail->isOpen())
        return;
    wwDBGrid1->setFooter(QStringLiteral("GoodsNAME"), FooterCaption());
    struct Total
    {
        const char* field;
        int decimals;
        // Marks a sum that is rounded to four places before it is formatted. Only the theoretical
        // weight needs it here, being a product with a factor of 0.001 that can carry many
        // decimals.
        bool rounded4;
    };
    // as the rows stand, a line being typed included
    for (const Total t : {Total{.field = "Amt", .decimals = 2, .rounded4 = false},
                          Total{.field = "UNITQTY", .decimals = PiecesDecimals, .rounded4 = false},
                          Total{.field = "LLZhongLiang", .decimals = WeightDecimals, .rounded4 = true},
                          Total{.field = "TAXJIN", .decimals = 2, .rounded4 = false},
                          Total{.field = "QUANTITY", .decimals = WeightDecimals, .rounded4 = false},
                          Total{.field = "TAXAMT", .decimals = 2, .rounded4 = false}}) {
        const QString field = QString::fromLatin1(t.field);
        if (!wwDBGrid1->showsField(field))
            continue;   // a column the grid does not show is skipped
        const Decimal sum = SumShownValues(*qryDetail, field);
        SetFooterSum(wwDBGrid1, field, t.rounded4 ? RoundMoneyPlaces(sum, 4) : sum, t.decimals);
    }
    // Purchase amounts are totalled only when the current head is a direct shipment, so the column
    // stays out of the loop above.
    if (m_template.edition2011 && IsDirectShipment() && wwDBGrid1->showsField(QStringLiteral("CGAmt")))
        SetFooterSum(wwDBGrid1, QStringLiteral("CGAmt"), RoundMoneyPlaces(SumShownValues(*qryDetail, QStringLiteral("CGAmt")), 4), 2);
}

bool TFormDoubleTable::IsDirectShipment() const
{
    return qryMaster->fieldByName(QStringLiteral("BILLTYPE")).asInteger() == 106;
}

void TFormDoubleTable::OnHeadScrolled(Dataset&)
{
    WriteFooters();
}

void TFormDoubleTable::OnHeadDataChanged()
{
    // During an edit the footers are left to FollowLineEdits, which calls WriteFooters for line
    // changes. This path covers changes of data while nobody is typing.
    if (!qryDetail->isEditing() && !qryMaster->isEditing())
        WriteFooters();
}

void TFormDoubleTable::OnHeadStateChanged()
{
    // The base goes first, and the engine then sets the dialog editors for the state just reached.
    TFormDoubleTableROOT::OnHeadStateChanged();
    DBOperation1->SetComboDlgState();
}

void TFormDoubleTable::OnLineRowChanged()
{
    DBOperation1->SetComboDlgState();
}

// ---------------------------------------------------------------- line arithmetic

void TFormDoubleTable::OnLineFieldChanged(const QString& field)
{
    TFormDoubleTableROOT::OnLineFieldChanged(field);
    if (!MasterEditing())
        return;
    // Field names arrive in mixed case, such as UnitQty and UNITQTY, so they are compared in upper
    // case. The literals below must be upper case as well, or they never match.
    const QString f = field.toUpper();
    if (f == QLatin1String("GOODSID"))
        OnGoodsEditorLeft();
    else if (f == QLatin1String("STOREID"))
        OnStoreEditorLeft();
    if (f == QLatin1String("JIANSHU") || f == QLatin1String("LINGTOU")) {
        // Pieces are packs times the rate per pack plus the loose ones: 3 packs at a Rate1 of 20
        // with 5 loose give 3 * 20 + 5 = 65. A change of either entry recalculates the whole
        // quantity, replacing one typed in by hand.
        const Decimal packs(qryDetail->fieldByName(QStringLiteral("JianShu")).asInteger());
        qryDetail->setValue(QStringLiteral("UnitQty"),
                            (packs * qryDetail->fieldByName(QStringLiteral("Rate1")).asDecimal()
                             + qryDetail->fieldByName(QStringLiteral("LingTou")).asDecimal())
                                .toVariant());
    }
    // The pack fields are listed again because they have just changed UnitQty, from which the
    // auxiliary text is made.
    if (f == QLatin1String("UNITQTY") || f == QLatin1String("JIANSHU") || f == QLatin1String("LINGTOU")) {
        if (!qryDetail->isEditing())
            qryDetail->edit();
        // Without a lookup cache the units and rates are unknown, so the text is made from the
        // quantity alone.
        if (lookups())
            fills()->CalcAuxQuantityText(*qryDetail);
        else
            qryDetail->setValue(QStringLiteral("FuZhuQTY"),
                                LineFills::AuxQuantityText(qryDetail->fieldByName(QStringLiteral("UnitQTY")).asDecimal(), {}, {}, {}));
        // This is the dataset's post and has nothing to do with PostBill. It stores the line with
        // its derived fields, and edit opens it again at once so that typing can go on.
        qryDetail->post();
        qryDetail->edit();
    }
}

void TFormDoubleTable::WeighByTheory()
{
    const Decimal rate = qryDetail->fieldByName(QStringLiteral("LSRATE")).asDecimal();
    // A rate of zero would give a weight of zero for any number of pieces, so the conversion is
    // refused with the name of the goods.
    if (rate.isZero())
        Refuse(QStringLiteral("钢材:【") + qryDetail->value(QStringLiteral("goodsname")).toString()
               + QStringLiteral("】没有定义理算系数，不可以进行从数量→重量的换算"));
    // The line is opened only if the bill itself is being edited; this conversion does not start
    // an edit of the bill.
    if (MasterEditing() && !qryDetail->isEditing())
        qryDetail->edit();
    // Weight is pieces times rate times 0.001: 100 pieces at 12.5 give 1.25. It overwrites a
    // weight already entered.
    qryDetail->setValue(QStringLiteral("quantity"),
                        (qryDetail->fieldByName(QStringLiteral("unitqty")).asDecimal() * rate
                         * Decimal::fromString(QStringLiteral("0.001")))
                            .toVariant());
}

void TFormDoubleTable::CountByTheory()
{
    const Decimal rate = qryDetail->fieldByName(QStringLiteral("LSRATE")).asDecimal();
    // The rate is a divisor below and has no other guard, so Refuse must leave the method here.
    if (rate.isZero())
        Refuse(QStringLiteral("钢材:【") + qryDetail->value(QStringLiteral("goodsname")).toString()
               + QStringLiteral("】没有定义理算系数，不可以进行从重量→数量的换算"));
    if (MasterEditing() && !qryDetail->isEditing())
        qryDetail->edit();
    // The reverse of WeighByTheory: a weight of 1.25 at a rate of 12.5 is 1.25 / 0.0125 = 100
    // pieces.
    qryDetail->setValue(QStringLiteral("UNITQTY"),
                        (qryDetail->fieldByName(QStringLiteral("QUANTITY")).asDecimal()
                         / (rate * Decimal::fromString(QStringLiteral("0.001"))))
                            .toVariant());
}

// Weight from the total metres, or the total metres from the weight, by the metre weight.
void TFormDoubleTable::ConvertByMetreWeight(bool toWeight)
{
    // MiZhong is in kilograms for each metre, so this factor brings the weight to tonnes.
    const Decimal kilo = Decimal::fromString(QStringLiteral("0.001"));
    const Decimal perMetre = qryDetail->fieldByName(QStringLiteral("MiZhong")).asDecimal();
    // One test serves both directions: going to metres it prevents a division by zero, going to
    // weight a result that is always zero. Only the message differs.
    if (perMetre.isZero())
        Refuse(QStringLiteral("钢材:【") + qryDetail->value(QStringLiteral("goodsname")).toString()
               + (toWeight ? QStringLiteral("】没有定义米重，不可以进行从总米数→重量的换算")
                           : QStringLiteral("】没有定义米重，不可以进行从重量→总米数的换算")));
    if (MasterEditing() && !qryDetail->isEditing())
        qryDetail->edit();
    // With 1.58 kg a metre, 600 metres give 600 * 1.58 * 0.001 = 0.948, and back again 0.948 *
    // 1000 / 1.58 = 600. Each direction overwrites the field the other one reads.
    if (toWeight)
        qryDetail->setValue(QStringLiteral("quantity"),
                            (qryDetail->fieldByName(QStringLiteral("Zonglen")).asDecimal() * perMetre * kilo).toVariant());
    else
        qryDetail->setValue(QStringLiteral("Zonglen"),
                            (qryDetail->fieldByName(QStringLiteral("quantity")).asDecimal() * Decimal(1000) / perMetre).toVariant());
}

void TFormDoubleTable::WeighByMetres()
{
    ConvertByMetreWeight(true);
}

void TFormDoubleTable::MeasureByWeight()
{
    ConvertByMetreWeight(false);
}

void TFormDoubleTable::TogglePricing()
{
    // Opens the line without asking whether the bill is being edited; the double-click handler
    // tests MasterEditing before it calls this.
    if (!qryDetail->isEditing())
        qryDetail->edit();
    const Field& type = qryDetail->fieldByName(QStringLiteral("PRICETYPE"));
    // Only 1 becomes 0. A null, a 0 or any other value becomes 1, so a line without a price type
    // gets the same one as a new line.
    qryDetail->setValue(QStringLiteral("PRICETYPE"), !type.isNull() && type.asInteger() == 1 ? 0 : 1);
}

// ---------------------------------------------------------------- pickers and editors

void TFormDoubleTable::OnGoodsEditorLeft()
{
    wwDBGrid1->setFocus();
    // The default store is filled only into a line that is open for editing, and only when there
    // is a lookup cache to work from.
    if (qryDetail->isEditing() && lookups())
        fills()->FillGoodsDefaultStore(*qryDetail);
}

void TFormDoubleTable::OnStoreEditorLeft()
{
    wwDBGrid1->setFocus();
}

void TFormDoubleTable::PickGoods()
{
    SelectGoodsForBill(services(), qryDetail);
    // The focus goes back to the grid after the picker, so that entry can continue in the lines.
    wwDBGrid1->setFocus();
}

void TFormDoubleTable::ShowStockAndPrices()
{
    ShowGoodsPriceInfo(services(), *qryDetail);
}

void TFormDoubleTable::PickSalesman()
{
    SelectSalesman(services(), qryMaster, QStringLiteral("EMPID"));
}

void TFormDoubleTable::ToggleBillList()
{
    PanelBILLM->setVisible(!PanelBILLM->isVisible());
}

void TFormDoubleTable::PickDepartment()
{
    SelectDepartment(services(), qryMaster, QStringLiteral("BUMENID"));
}

void TFormDoubleTable::PickVendor()
{
    // Opens the line only within an edited bill. If it is still not in edit afterwards, no picker
    // appears and the method just returns the focus to the grid.
    if (MasterEditing() && !qryDetail->isEditing())
        qryDetail->edit();
    const bool lineEditing = qryDetail->isEditing();
    // The field is looked up by findField and tested for null, so a window whose lines have no
    // vendorflag offers no picker here.
    const Field* flag = qryDetail->findField(QStringLiteral("vendorflag"));
    if (lineEditing && flag && flag->asInteger() == 1) {
        // INOUTFLAG selects the picker: 1 opens SelectVendor, -1 opens SelectGoodsVendor, and any
        // other value opens none. Both are given the line dataset, so the choice concerns the
        // line's VENDORID and not the head's.
        if (DBOperation1->INOUTFLAG == 1)
            SelectVendor(services(), qryDetail, QStringLiteral("VENDORID"));
        else if (DBOperation1->INOUTFLAG == -1)
            SelectGoodsVendor(services(), qryDetail, QStringLiteral("VENDORID"));
    }
    wwDBGrid1->setFocus();
}
