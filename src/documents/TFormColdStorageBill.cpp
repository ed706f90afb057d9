/*
 * Drives the cold-storage bills, each with a head, goods lines and fee lines, by the settings of
 * its bill kind. The kind decides the tables, the contract that gives the prices, where a line's
 * tariff comes from, how a line is priced and which dialog picks a slot. A written line value
 * reaches the change handlers through the datasets; they load tariffs and fee prices, and the
 * calculated fields work out weights, volumes and amounts. SaveBill removes empty fee lines and
 * writes the totals into the head before the base saves. Derived windows supply columns and
 * editors in SetUpWindow, which FormCreate calls before the data is opened.
 */
#include "documents/TFormColdStorageBill.h"

#include "foundation/BillTexts.h"
#include "foundation/FigurePlaces.h"
#include "billengine/TDBOperation.h"
#include "documents/BillOpening.h"
#include "data/DBComboDlg.h"
#include "data/DropTyped.h"
#include "data/FieldLink.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/ServerAction.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/ToolButtons.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/StoragePickers.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TSystemInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

TFormColdStorageBill::TFormColdStorageBill(const BillKind& kind, const WindowArgs& args, QWidget* parent)
    : TFormThreeTableMB(args, parent), m_kind(kind), m_openBillId(args.billId)
{
    const QString caption = QString::fromUtf8(kind.caption);
    setObjectName(QString::fromLatin1(kind.window));
    setWindowTitle(caption);
    Label3->setText(caption);
    PrintTemplateName = QString::fromLatin1(kind.print);
    // A kind without a list title of its own gets its caption with "单据列表" added.
    if (auto* listTitle = findChild<QLabel*>(QStringLiteral("Label1")))
        listTitle->setText(kind.listTitle ? QString::fromUtf8(kind.listTitle) : caption + QStringLiteral("单据列表"));
    // the template's export button is the material list here, a right only where it is offered
    guardedBy(toolButton(QStringLiteral("ToolButtonDataTo")), "")->setText(QStringLiteral("生成材料表"));
    // The shelf editor belongs to the goods lines here; PlaceShelfEditor puts it into the row of
    // line buttons.
    HuoJiaEditorOnHead = false;

    // Written values of the lines reach the handlers whoever writes them: the grid, a picker or
    // a loader; the grids' own notices would call them a second time.
    disconnect(wwDBGrid1, &DBGrid::fieldChanged, this, nullptr);
    disconnect(wwDBGrid2, &DBGrid::fieldChanged, this, nullptr);
    // Runs for each value written to a goods line. Values written while the head is not being
    // edited are ignored, so viewing a bill never reloads its tariff.
    qryDetail->onFieldChange = [this](Field& f) {
        if (MasterEditing())
            OnLineFieldChanged(f.name());
    };
    qrySDetail->onFieldChange = [this](Field& f) {
        if (MasterEditing())
            OnFeeLineFieldChanged(f.name());
    };

    using T = TFormColdStorageBill;
    BindClicks<T>(this, {
        {.button = "ToolButton1", .handler = &T::PostBill},
        {.button = "ToolButton2", .handler = &T::UnpostBill},
        {.button = "ToolButtonSearch", .handler = &T::SearchBills},
        {.button = "ButtonFIND", .handler = &T::PickGoods},
        {.button = "Button4", .handler = &T::AppendFeeLine},
        {.button = "Button5", .handler = &T::DeleteFeeLine},
    });
    // This button has no use in these windows; the base must have created it, as the result of the
    // search is used directly.
    findChild<QPushButton*>(QStringLiteral("Button6"))->setVisible(false);
    connect(DetailGrid, &QAbstractItemView::doubleClicked, this, guarded([this] { ShowBillPage(); }));
}

QString TFormColdStorageBill::headText(const char* field) const
{
    return qryMaster->fieldByName(QString::fromLatin1(field)).asString();
}

// ---------------------------------------------------------------- set-up

void TFormColdStorageBill::FormCreate()
{
    // The engine has to know its tables, number prefix and stock direction before the base's
    // creation runs.
    DBOperation1->MasterTableName = QString::fromLatin1(m_kind.master);
    DBOperation1->DetailTableName = QString::fromLatin1(m_kind.lines);
    DBOperation1->SDetailTableName = QString::fromLatin1(m_kind.fees);
    DBOperation1->StrFlagDH = QString::fromLatin1(m_kind.prefix);
    DBOperation1->INOUTFLAG = m_kind.inOut;
    DBOperation1->GetMaxKeyVSql.clear();
    // The controls of all three datasets are detached until the data is open and are attached
    // again near the end.
    for (Dataset* ds : {qryMaster, qryDetail, qrySDetail})
        ds->disableControls();
    TFormThreeTableMB::FormCreate();
    // Must come before the search for wwDBComboDlg1 below, because the window creates that editor
    // in here.
    SetUpWindow();
    // the tariff's units and basis take only the values a tariff has
    wwDBGrid1->setChoiceColumn(QStringLiteral("ZhongLiangDanWei"), {QStringLiteral("公斤"), QStringLiteral("吨")},
                               QStringLiteral("wwDBComboBoxZhongLiangDanWei"));
    wwDBGrid1->setChoiceColumn(QStringLiteral("TiJiDanWei"), {QStringLiteral("立方米"), QStringLiteral("平方米")},
                               QStringLiteral("wwDBComboBoxTiJiDanWei"));
    // The basis on which the tariff counts: weight, volume or area, pieces, or pallets.
    wwDBGrid1->setChoiceColumn(QStringLiteral("JiJiaShuLiang"),
                               {QStringLiteral("按重量"), QStringLiteral("按体积(面积)"), QStringLiteral("按件数"),
                                QStringLiteral("按板数")},
                               QStringLiteral("wwDBComboBoxJiJiaShuLiang"));
    // A window without a client editor simply gets no picker.
    if (auto* client = findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlg1"))) {
        connect(client, &DBComboDlg::customDlg, this, guarded([this] { PickParty(); }));
        // Some windows open the client list on a plain click as well as on the dialog button.
        if (ClientPickOnClick())
            connect(client, &DBComboDlg::clicked, this, guarded([this] { PickParty(); }));
    }

    // The calculated fields and editors exist by now, so the rows arrive in a finished window.
    OpenBillDatasets(m_kind, m_openBillId, qryMaster, qryDetail, qrySDetail);
    // tariff and fee prices with two places at least, as every price column shows them
    ApplyFigurePlaces(*qryDetail, {{.field = "UNITPRICE", .figure = Figure::Price}, {.field = "ChaoQiPrice", .figure = Figure::Price}},
                      FigurePlaces{});
    ApplyFigurePlaces(*qrySDetail, {{.field = "UNITPRICE", .figure = Figure::Price}}, FigurePlaces{});
    // The head comes last, so both sets of lines are attached again before the head's controls
    // are.
    for (Dataset* ds : {qrySDetail, qryDetail, qryMaster})
        ds->enableControls();
    DBOperation1->SetControlsState();
    OnHeadStateChanged();
}

void TFormColdStorageBill::DefineStorageFields()
{
    constexpr auto C = BillField::Calc;
    // These three are filled by CalcLineFields. Weight is shown with three places and volume or
    // area with four.
    defineBillFields(*qryDetail, {
        {.name = "JifeiSuanFaName", .label = "计费算法", .type = Field::String, .flags = C},
        {.name = "ZongZhong", .label = "总重量", .type = Field::Money, .flags = C, .decimals = 3},
        {.name = "ZongTiJi", .label = "总体积(或总面积)", .type = Field::Money, .flags = C, .decimals = 4},
    });
}

// Builds the grid from field names alone, taking title and width from the table below.
void TFormColdStorageBill::SetGoodsColumns(std::initializer_list<const char*> fields)
{
    struct Title
    {
        const char* field;
        const char* title;
        int width;
    };
    // GOODSID and GoodsCode carry the same title, so a window can show either one as its goods
    // code.
    static const Title titles[] = {
        {.field = "STORENAME", .title = "仓库名称与货架号", .width = 24},
        {.field = "GOODSID", .title = "货品编码", .width = 10},
        {.field = "GoodsCode", .title = "货品编码", .width = 10},
        {.field = "GOODSNAME", .title = "货品名称", .width = 14},
        {.field = "SPECNAME", .title = "规格", .width = 12},
        {.field = "GoodsDate", .title = "存放日期", .width = 16},
        {.field = "UNIT", .title = "单位", .width = 4},
        {.field = "JiJiaShuLiang", .title = "计价数量属性", .width = 10},
        {.field = "ZhongLiangDanWei", .title = "重量单位", .width = 6},
        {.field = "DanZhong", .title = "单重", .width = 8},
        {.field = "UNITQTY", .title = "件数", .width = 8},
        {.field = "ZongZhong", .title = "总重量", .width = 10},
        {.field = "BanShu", .title = "板数", .width = 6},
        {.field = "JifeiSuanFaName", .title = "计费算法", .width = 24},
        {.field = "UNITPRICE", .title = "计费单价", .width = 8},
        {.field = "TiJiDanWei", .title = "体积(或面积)单位", .width = 10},
        {.field = "danTiji", .title = "单体积(或单面积)", .width = 10},
        {.field = "ZongTiJi", .title = "总体积(或总面积)", .width = 10}};
    QList<GridColumn> columns;
    // The outer loop runs over the requested names, so the columns follow the caller's order and
    // not the table's. The comparison is case-sensitive, and a name that the table lacks adds no
    // column.
    for (const char* f : fields)
        for (const Title& t : titles)
            if (qstrcmp(t.field, f) == 0)
                columns.append({QString::fromLatin1(t.field), QString::fromUtf8(t.title), t.width});
    wwDBGrid1->setColumns(columns);
}

void TFormColdStorageBill::SetGoodsColumns(std::initializer_list<Column> columns)
{
    // For windows whose titles or widths differ from the common table; the columns are taken as
    // given.
    QList<GridColumn> list;
    for (const Column& c : columns)
        list.append({QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width});
    wwDBGrid1->setColumns(list);
}

void TFormColdStorageBill::SetFeeAndListColumns(const char* priceTitle, const char* quantityTitle,
                                                std::initializer_list<Column> parties)
{
    // Only the titles of price and quantity vary between the windows; the fields beneath them are
    // the same.
    wwDBGrid2->setColumns({{.field = QStringLiteral("ZaFeiDJID"), .title = QStringLiteral("杂费编码"), .width = 16},
                           {.field = QStringLiteral("ZaFeiDJName"), .title = QStringLiteral("杂费名称"), .width = 16},
                           {QStringLiteral("UNITPRICE"), QString::fromUtf8(priceTitle), 10},
                           {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 6},
                           {QStringLiteral("UNITQTY"), QString::fromUtf8(quantityTitle), 10},
                           {.field = QStringLiteral("AMT"), .title = QStringLiteral("杂费金额"), .width = 12},
                           {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注"), .width = 30}});
    QList<GridColumn> list = {{.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期"), .width = 12},
                              {.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号"), .width = 20}};
    // The window's party columns stand between the bill's number and its status.
    for (const Column& c : parties)
        list.append({QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width});
    list << GridColumn{.field = QStringLiteral("FLAGPOSTNAME"), .title = QStringLiteral("单据状态")}
         << GridColumn{.field = QStringLiteral("MAKEMAN"), .title = QStringLiteral("制单人")}
         << GridColumn{.field = QStringLiteral("POSTMAN"), .title = QStringLiteral("审核人")};
    DetailGrid->setColumns(list);
}

DBComboDlg* TFormColdStorageBill::AddLineEditor(const QString& name, const QString& label, const QString& field,
                                                void (TFormColdStorageBill::*pick)(), QWidget* after, DBComboDlg* editor)
{
    // An editor passed in is reused and keeps its name; only without one is a new editor created
    // under the given name.
    if (!editor) {
        editor = new DBComboDlg(this);
        editor->setObjectName(name);
    }
    FieldLink::bind(editor, qryDetail, field);
    QHBoxLayout* row = LineButtonRow();
    // The label and editor go directly behind the given widget. With a label at 0 and the shelf
    // editor at 1, the new label lands at 2 and its editor at 3. A widget that is not in the row
    // gives -1 + 1 = 0, the front, just as when none is given.
    const int at = after ? row->indexOf(after) + 1 : 0;
    row->insertWidget(at, new QLabel(label, this));
    row->insertWidget(at + 1, editor);
    // The picker is a member pointer called on this window, so a virtual one still reaches the
    // derived window's override.
    connect(editor, &DBComboDlg::customDlg, this, guarded([this, pick] { (this->*pick)(); }));
    // A double click in the grid cell of the same field does the same as the editor's button, but
    // only while the head is being edited.
    connect(wwDBGrid1, &DBGrid::cellDoubleClicked, this, guarded([this, field, pick](const QString& f) {
                if (f.compare(field, Qt::CaseInsensitive) == 0 && MasterEditing())
                    (this->*pick)();
            }));
    return editor;
}

void TFormColdStorageBill::PlaceShelfEditor()
{
    wwDBComboDlgHuoJia->setMinimumWidth(220);
    // The base's shelf editor is handed over, so it is bound to the lines and moved and no second
    // one is made.
    AddLineEditor(wwDBComboDlgHuoJia->objectName(), QStringLiteral("仓库名称与货架号："), QStringLiteral("STORENAME"),
                  &TFormColdStorageBill::PickSlot, nullptr, wwDBComboDlgHuoJia);
    PickOnTyping(wwDBComboDlgHuoJia, QStringLiteral("STORENAME"), &TFormColdStorageBill::PickSlot);
}

void TFormColdStorageBill::PickOnTyping(DBComboDlg* editor, const QString& field, void (TFormColdStorageBill::*pick)())
{
    // a slot is chosen in its dialog, never typed: typing into its editor or its cell opens it
    editor->setTypingOpens(true);
    wwDBGrid1->setTypingOpens(field, guarded([this, pick] {
        // Typing into the cell while the bill is only being viewed must not open the dialog.
        if (MasterEditing())
            (this->*pick)();
    }));
}

void TFormColdStorageBill::PlacePricingEditor()
{
    // Placed behind the shelf editor, so PlaceShelfEditor has to run first; otherwise this editor
    // would land at the front of the row.
    AddLineEditor(QStringLiteral("wwDBComboDlgGOODSUNIT"), QStringLiteral("计价类别："), QStringLiteral("PRICETYPENAME"),
                  &TFormColdStorageBill::TogglePricing, wwDBComboDlgHuoJia);
}

// The common set-up of the stock-out windows: storage fields, head editors and the shelf editor.
void TFormColdStorageBill::SetUpStockOut()
{
    DefineStorageFields();
    // Storage date, basis, units and unit sizes cannot be typed at stock-out, so the figures
    // behind the line's total weight and volume are not changed by hand.
    for (const char* f : {"GoodsDate", "JiJiaShuLiang", "ZhongLiangDanWei", "DanZhong", "danTiji"})
        defineBillFields(*qryDetail, {
            {.name = f, .label = nullptr, .type = Field::Unknown, .flags = BillField::ReadOnly},
        });
    // SUMQTY is open for typing, but WriteTotals replaces it with the sum of the lines when
    // changes are saved.
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "客户名称：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBDateTimePickerVOICEDATE", .caption = "出库日期：", .field = "INVOICEDATE", .kind = HeadEditor::Date},
        {.name = "wwDBEdit8", .caption = "出库总件数：", .field = "SUMQTY"},
        {.name = "wwDBEdit6", .caption = "费用总金额：", .field = "SUMAMT", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit5", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
        {.name = "wwDBEdit2", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit3", .caption = "审核：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
    });
    PlaceShelfEditor();
}

QStringList TFormColdStorageBill::EditOnlyControls() const
{
    // Names of controls that a window does not have may stand here; OnHeadStateChanged passes over
    // them.
    return {QStringLiteral("wwDBComboDlg1"), QStringLiteral("wwDBComboDlgHuoJia"), QStringLiteral("Button4"),
            QStringLiteral("Button5"), QStringLiteral("Button6"), QStringLiteral("wwDBComboDlgGOODSUNIT")};
}

// ---------------------------------------------------------------- handlers

void TFormColdStorageBill::PickParty()
{
    // whatever the pick did, the fee lines follow the bill's contract
    if (m_kind.contract == Contract::Package) {
        // The contract key is read from the head after the pick, so the fee prices belong to the
        // contract that the head holds by then. A package contract and a rental contract have
        // separate price loaders.
        SelectBaoCangClient(services(), qryMaster, QStringLiteral("CLIENTID"));
        LoadBCHYFeePrices(*qrySDetail, headText("HeTongBILLID"));
    } else {
        SelectClientContract(services(), qryMaster, QStringLiteral("CLIENTID"));
        LoadZCHYFeePrices(*qrySDetail, headText("HeTongBILLID"));
    }
}

void TFormColdStorageBill::RefuseWithoutClient()
{
    Refuse(QStringLiteral("先选择客户"));
}

void TFormColdStorageBill::OfferMaterialList()
{
    // The constructor only gives the button its text; a window that wants the material list calls
    // this method. Call it once per window, since each call adds another connection and one click
    // would then run the list several times.
    SetToolButtonVisible(QStringLiteral("ToolButtonDataTo"), true);
    // it writes the fee lines: a right of its own beside the edit
    guardedBy(toolButton(QStringLiteral("ToolButtonDataTo")), "E");
    connect(toolButton(QStringLiteral("ToolButtonDataTo")), &QToolButton::clicked, this,
            guarded([this] { MakeMaterialList(); }));
}

void TFormColdStorageBill::MakeMaterialList()
{
    // Checked again when the action runs, with the button's own right and the edit right both
    // named.
    requireRight({QStringLiteral("ToolButtonDataTo"), QStringLiteral("ToolButtonEDIT")});
    if (MasterEmpty())
        Refuse(QStringLiteral("没有单据可以生成"));
    // A posted bill must keep its fee lines, so the list is refused before the operator is asked
    // anything.
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger() == 1)
        Refuse(QStringLiteral("此单据已经记账，不能生成"));
    if (!TAccessDialog::AskYesNo(QStringLiteral("生成此") + headText("CODE") + QStringLiteral("单据的材料表吗？")))
        return;
    // The server procedure works on the stored bill, identified by BILLID, and adds the lines
    // there. The window sees them only after reading the fee lines again.
    const ServerActionResult a = runServerAction(
        {.what = QStringLiteral("生成材料表"), .proc = QStringLiteral("CREAT_QGD"), .args = {headText("BILLID")}},
        DBOperation1->connection());
    // A refusal shows the server's reason when there is one, and the fee lines on the screen stay
    // as they are.
    if (a.outcome == ServerActionResult::Refused) {
        // the server's reason (a withdrawn right among them) says why
        const QString why = a.refusal();
        TAccessDialog::InfoBox(why.isEmpty() ? QStringLiteral("生成失败！") : QStringLiteral("生成失败！") + why);
        return;
    }
    // Without an answer it is not known whether lines were added, so the fee lines are read again
    // to show what the server really holds.
    if (!a.answered()) {
        // told; the lines as the server keeps them
        qrySDetail->close();
        qrySDetail->open();
        return;
    }
    const ProcResult& r = a.answer;
    // the server answers whether it added anything, and whether the client has a contract
    const int added = r.toInt(QStringLiteral("flagreturn"));
    // The sign of the answer decides: below 0 the client has no rental contract, 0 means that
    // nothing was added, and above 0 lines were added and have to be read again.
    if (added < 0)
        Refuse(QStringLiteral("此客户没有租仓合约，不能生成材料表，请先为客户签订租仓合约并记账"));
    if (added == 0) {
        TAccessDialog::InfoBox(QStringLiteral("没有可以增加的材料，材料表没有改变"));
        return;
    }
    TAccessDialog::InfoBox(QStringLiteral("生成完毕！"));
    qrySDetail->close();
    qrySDetail->open();
}

void TFormColdStorageBill::PickSlot()
{
    // Each of the dialogs below searches by client, so an empty CLIENTID ends the action here.
    if (headText("CLIENTID").isEmpty())
        RefuseWithoutClient();
    // ClientStock passes both datasets because it chooses from stock that lies on a shelf; the
    // other two need only the client's key to list slots.
    switch (m_kind.slotPick) {
    case SlotPick::ClientSlots:
        SelectClientShelf(*qryDetail, headText("CLIENTID"));
        break;
    case SlotPick::ClientStock:
        SelectShelfStock(*qryDetail, *qryMaster);
        break;
    case SlotPick::ContractSlots:
        SelectContractShelf(*qryDetail, headText("CLIENTID"));
        break;
    }
}

void TFormColdStorageBill::OnLineFieldChanged(const QString& field)
{
    TFormThreeTableMB::OnLineFieldChanged(field);
    // Only a new goods code brings a new tariff. Prices and units changed by hand afterwards stay,
    // because their fields leave here.
    if (field.compare(QLatin1String("GOODSID"), Qt::CaseInsensitive) != 0 || !MasterEditing() || !lookups())
        return;
    switch (m_kind.tariff) {
    // Hands over the head's contract key, so prices agreed in that contract can apply to the line.
    case TariffFrom::GoodsAtContract:
        fills()->FillTariffFromGoods(*qryDetail, headText("HeTongBILLID"));
        break;
    case TariffFrom::GoodsAtList:
        // a package-storage contract's key may be a rented one's too: the tariff's own prices
        fills()->FillTariffFromGoods(*qryDetail, QString());
        break;
    // The tariff comes from the stock on the shelf, which takes the head as well as the line to
    // find.
    case TariffFrom::Stock:
        fills()->FillFeesFromShelf(*qryMaster, *qryDetail);
        break;
    case TariffFrom::None:
        break;
    }
}

void TFormColdStorageBill::OnFeeLineFieldChanged(const QString& field)
{
    // The kind of contract goes along with its key, because the same key can exist among package
    // and rental contracts.
    if (field.compare(QLatin1String("ZaFeiDJID"), Qt::CaseInsensitive) == 0 && MasterEditing() && lookups())
        fills()->FillExtraFeeContractPrice(*qrySDetail, headText("HeTongBILLID"), int(m_kind.contract));
}

void TFormColdStorageBill::TogglePricing()
{
    if (qryDetail->isEmpty())
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    Field& pricing = qryDetail->fieldByName(QStringLiteral("PRICETYPE"));
    // Only 1 counts as pricing by weight. A line at 1 goes to 0, and a line at 0 or without a
    // value goes to 1.
    const bool perWeight = !pricing.isNull() && pricing.asInteger() == 1;
    pricing.setValue(perWeight ? 0 : 1);
}

void TFormColdStorageBill::AddLine()
{
    // a plain insert before the current line; the keys go on in the grid, on the new line
    qryDetail->insert();
    wwDBGrid1->setFocus();
}

void TFormColdStorageBill::PickGoods()
{
    SelectGoodsForBill(services(), qryDetail);
    wwDBGrid1->setFocus();
}

void TFormColdStorageBill::AppendFeeLine()
{
    // Fee lines are added at the end, unlike goods lines, which are inserted before the current
    // one.
    qrySDetail->append();
}

void TFormColdStorageBill::DeleteFeeLine()
{
    if (qrySDetail->isEmpty())
        return;
    // what is typed into the line goes with it
    DropTyped(*qrySDetail);
    qrySDetail->remove();
}

void TFormColdStorageBill::dropEmptyFeeLines()
{
    // A line still being typed is settled first, so the walk below sees it like the others.
    qrySDetail->checkBrowseMode();
    qrySDetail->first();
    // Removing a line makes the following one current, so the cursor moves on only past a line
    // that is kept. With A, blank, blank, B, a step after the first removal would jump over the
    // second blank line.
    while (!qrySDetail->eof()) {
        if (qrySDetail->fieldByName(QStringLiteral("ZaFeiDJID")).asString().trimmed().isEmpty())
            qrySDetail->remove();
        else
            qrySDetail->next();
    }
}

void TFormColdStorageBill::WriteTotals()
{
    // the pieces and amounts of the lines that the save keeps (a line without goods is dropped)
    qryDetail->checkBrowseMode();
    Decimal pieces, goods;
    // The rows are read by index, so the current line in the grid does not move.
    for (int r = 0; r < qryDetail->recordCount(); ++r)
        if (!qryDetail->valueAt(r, QStringLiteral("GOODSID")).toString().trimmed().isEmpty()) {
            // A new line starts with one piece, so it would count even without goods. Lines of 10
            // and 5 pieces beside an untouched new one give 15, not 16.
            pieces += Decimal::fromVariant(qryDetail->valueAt(r, QStringLiteral("UNITQTY")));
            // Whether goods amounts enter the total depends on the kind. With goods of 200.00 and
            // fees of 50.00, SUMAMT is 250.00 or just 50.00.
            if (m_kind.amountTotal == AmountTotal::GoodsAndFees)
                goods += Decimal::fromVariant(qryDetail->valueAt(r, QStringLiteral("AMT")));
        }
    qryMaster->setValue(QStringLiteral("SUMQTY"), QVariant::fromValue(pieces));
    qryMaster->setValue(QStringLiteral("SUMAMT"), QVariant::fromValue(goods + SumAmt(*qrySDetail)));
}

void TFormColdStorageBill::SaveBill()
{
    // Text still standing in an editor has to reach the datasets before NeedSaveFlag is read, or
    // the last entry could be missed.
    CommitEditors();
    // With nothing to save, the fee lines and totals are left alone, and the head is not put into
    // edit for their sake.
    if (DBOperation1->NeedSaveFlag) {
        dropEmptyFeeLines();
        // the totals are part of the head the save writes, in the same transaction
        if (!MasterEditing())
            qryMaster->edit();
        // Comes after the empty fee lines are gone and the head is in edit, because it sums what
        // remains and writes two head fields.
        WriteTotals();
    }
    TFormThreeTableMB::SaveBill();
}

void TFormColdStorageBill::PostBill()
{
    // the right first: a denied operator learns nothing of the bill
    DBOperation1->CheckRight(TDBOperation::rtPost);
    // The empty case comes before FLAGPOST is read, as there is no bill to read it from.
    if (MasterEmpty())
        Refuse(BillTexts::noBillToPost());
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger() == 1)
        Refuse(BillTexts::postedTwice());
    DBOperation1->PostBill();
}

void TFormColdStorageBill::UnpostBill()
{
    // The right comes first here too, as in PostBill.
    DBOperation1->CheckRight(TDBOperation::rtUnPost);
    if (MasterEmpty())
        Refuse(BillTexts::noBillToUnPost());
    DBOperation1->UnPostBill();
}

void TFormColdStorageBill::SearchBills()
{
    FindBills(true);
}

void TFormColdStorageBill::ShowBillPage()
{
    PageControl1->setCurrentIndex(0);
}

void TFormColdStorageBill::OnHeadStateChanged()
{
    // The base sets its own controls first; the window's list is applied on top, so it decides for
    // the controls it names.
    TFormThreeTableMB::OnHeadStateChanged();
    const bool editing = MasterEditing();
    // The list is virtual and is asked for on each change, so a derived window can extend or
    // replace it.
    for (const QString& name : EditOnlyControls())
        if (auto* w = findChild<QWidget*>(name))
            w->setEnabled(editing);
}

// ---------------------------------------------------------------- datasets

void TFormColdStorageBill::OnNewBill(Dataset& head)
{
    NewBillDefaults(head);
    if (m_kind.outDate)
        head.setValue(QStringLiteral("INVOICEDATE"), SysInfo.SysDate);
    // A bill of the firm's own business has no client to pick and starts with the fixed code 9999.
    if (m_kind.ownBusiness)
        head.setValue(QStringLiteral("CLIENTID"), QStringLiteral("9999"));
    // The window's own defaults come after the common ones and can replace them. BILLTYPE is
    // written last, so they cannot change the type that the kind prescribes.
    NewBillOwnDefaults(head);
    if (m_kind.writesType)
        head.setValue(QStringLiteral("BILLTYPE"), m_kind.billType);
}

void TFormColdStorageBill::OnNewLine(Dataset& lines)
{
    TFormThreeTableMB::OnNewLine(lines);
    // The storage date is the business date at the start of the day, without the current time.
    lines.setValue(QStringLiteral("GoodsDate"), SysInfo.SysDate.startOfDay());
    lines.setValue(QStringLiteral("UNITQTY"), 1);
    // These lines start with pricing by weight; TogglePricing can switch them to pieces.
    if (m_kind.pricing == LinePricing::ToggleWeightFirst)
        lines.setValue(QStringLiteral("PRICETYPE"), 1);
}

void TFormColdStorageBill::CalcHeadFields(Dataset& head)
{
    // Without the lookups the names are left unset, but the posting status below is still written.
    if (lookups()) {
        head.setValue(QStringLiteral("CLIENTNAME"), lookups()->GetClientNameOfRow(head, QStringLiteral("CLIENTID")));
        head.setValue(QStringLiteral("EMPNAME"), lookups()->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
        head.setValue(QStringLiteral("BUMENNAME"),
                      lookups()->GetDepartmentName(head.value(QStringLiteral("BUMENID")).toString()));
    }
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head, QStringLiteral("已记账")));
}

void TFormColdStorageBill::CalcLineFields(Dataset& lines)
{
    if (lookups()) {
        // Basic goods fields and the slot name come first; the totals below are then taken from
        // the line.
        fills()->FillGoodsBasicFields(lines);
        lines.setValue(QStringLiteral("STORENAME"), lookups()->GetShelfName(lines.value(QStringLiteral("STOREID")).toString()));
    }
    LookupCache::SetFeeMethodName(lines);
    const Decimal pieces = lines.fieldByName(QStringLiteral("UNITQTY")).asDecimal();
    // A unit weight of 12.5 with 40 pieces gives 500. The figure is in the line's own weight unit,
    // kilograms or tons, and is not converted here.
    lines.setValue(QStringLiteral("ZongZhong"),
                   QVariant::fromValue(lines.fieldByName(QStringLiteral("DanZhong")).asDecimal() * pieces));
    // The same for volume or area: 0.03 for each of 40 pieces gives 1.2.
    lines.setValue(QStringLiteral("ZongTiJi"),
                   QVariant::fromValue(lines.fieldByName(QStringLiteral("danTiji")).asDecimal() * pieces));
    // Must follow the total weight, because pricing by weight reads ZongZhong.
    if (m_kind.pricing != LinePricing::None)
        CalcLineAmount(lines);
}

void TFormColdStorageBill::CalcLineAmount(Dataset& lines)
{
    const Field& pricing = lines.fieldByName(QStringLiteral("PRICETYPE"));
    // A line without a pricing kind keeps its amount and kind name as they are.
    if (pricing.isNull())
        return;
    const Decimal price = lines.fieldByName(QStringLiteral("UNITPRICE")).asDecimal();
    Decimal base;
    // With a total weight of 500, 40 pieces and a price of 0.35, kind 1 gives 175.00 and kind 0
    // gives 14.00.
    if (pricing.asInteger() == 1) {
        lines.setValue(QStringLiteral("PRICETYPENAME"), QStringLiteral("重量"));
        base = lines.fieldByName(QStringLiteral("ZongZhong")).asDecimal();
    } else if (pricing.asInteger() == 0) {
        lines.setValue(QStringLiteral("PRICETYPENAME"), QStringLiteral("数量"));
        base = lines.fieldByName(QStringLiteral("UNITQTY")).asDecimal();
    } else {
        // An unknown kind leaves before AMT is written, so no amount is made up for it.
        return;
    }
    // Rounded to two places on each line, so the goods total in WriteTotals is the sum of the
    // amounts shown in the grid.
    lines.setValue(QStringLiteral("AMT"), QVariant::fromValue(RoundMoneyPlaces(base * price, 2)));
}

void TFormColdStorageBill::CalcFeeLineFields(Dataset& feeLines)
{
    // The fee's own fields are filled before quantity and price are read for the amount.
    if (lookups())
        fills()->FillExtraFeeFields(feeLines);
    const Decimal amount = feeLines.fieldByName(QStringLiteral("UNITQTY")).asDecimal()
                         * feeLines.fieldByName(QStringLiteral("UNITPRICE")).asDecimal();
    // Three units at 15.50 give 46.50. A fee line has no pricing kind; its amount is always
    // quantity times price.
    feeLines.setValue(QStringLiteral("AMT"), QVariant::fromValue(RoundMoneyPlaces(amount, 2)));
}
