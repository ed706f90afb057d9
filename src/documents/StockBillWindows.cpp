/*
 * Builds the windows for purchase returns, other inbound, processing and cutting bills on a shared
 * goods-line form. A flag passed at construction picks either a plain line amount or trade-line
 * money, and the field definitions and the line calculation both follow it. Each window adds its
 * head editors by name, ties them to pickers or lookup lists, then sets the columns of its two
 * grids; an editor has to exist before later steps look it up by name. Pickers and choices write
 * stored keys, and the names shown beside them are calculated again from those keys. Overrides
 * that extend a base step call it first.
 */
#include "documents/StockBillWindows.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "documents/TradeLines.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"

#include <QComboBox>

namespace {
// Shorthand for the field tables below. A field flagged C is calculated, so its value has to be
// written in a calculation step such as CalcHeadFields or CalcLineFields.
constexpr auto C = BillField::Calc;
constexpr auto S = Field::String;
constexpr auto F = Field::Float;

// Ties a choice editor to a lookup list: the head field stores the list's key while the combo
// shows another column. The editor is found by object name, so call this after AddHeadEditors has
// created it under exactly that name.
void bindChoice(QWidget* window, const char* editor, Dataset* head, const char* field, Dataset* list, const char* key,
                const char* shown)
{
    // Without a list the combo stays on the form but unbound.
    if (list)
        FieldLink::bindLookup(window->findChild<QComboBox*>(QString::fromLatin1(editor)), head, QString::fromLatin1(field), list,
                              QString::fromLatin1(key), QString::fromLatin1(shown));
}
} // namespace

// ---------------------------------------------------------------- the set

TFormStockBill::TFormStockBill(const BillKind& kind, bool plainAmount, const WindowArgs& args, QWidget* parent)
    : TFormGoodsLineBill(kind, args, parent), m_plainAmount(plainAmount)
{
}

// Defines the line fields that CalcLineFields fills. Both methods branch on m_plainAmount, and a
// change to one branch needs its counterpart, or a value would be written to a field that was
// never defined.
void TFormStockBill::DefineWindowFields()
{
    // The plain form needs a single calculated amount, kept to two decimals; the other form takes
    // the whole set of trade-line fields.
    if (m_plainAmount)
        defineBillFields(*qryDetail, {{.name = "Amt", .label = "金额", .type = F, .flags = C, .decimals = 2}});
    else
        DefineTradeLineFields(*qryDetail);
}

void TFormStockBill::OnNewLine(Dataset& lines)
{
    // The base fills its own defaults first, so the trade-line defaults have the last word. They
    // are applied whichever amount form the window uses.
    TFormGoodsLineBill::OnNewLine(lines);
    TradeLineDefaults(lines);
}

void TFormStockBill::CalcLineFields(Dataset& lines)
{
    // The base calculation comes first, and the money is worked out on the line as it leaves it.
    TFormGoodsLineBill::CalcLineFields(lines);
    if (m_plainAmount)
        CalcPlainLineAmount(lines);
    else
        CalcTradeLineMoney(lines, TradeSide::Purchase);
}

// Runs the department picker against the head's BUMENID, the key behind the BUMENNAME that the
// editor shows. Outside editing it does nothing, so a click cannot change a bill that is only
// being viewed.
void TFormStockBill::PickDepartment()
{
    if (MasterEditing())
        SelectDepartment(services(), qryMaster, QStringLiteral("BUMENID"));
}

// Adds the department editor under the name and caption each window wants, since the same editor
// is wwDBComboDlgBuMen on one form and wwDBComboDlg1 on others.
void TFormStockBill::AddDepartmentEditor(const char* name, const char* caption)
{
    // The cast holds only because the one editor requested is of kind ComboDlg; change the kind
    // and the cast must change with it.
    auto* editor = static_cast<DBComboDlg*>(AddHeadEditors({
        {.name = name, .caption = caption, .field = "BUMENNAME", .kind = HeadEditor::ComboDlg},
    }).first());
    // Both signals lead to the same picker, and PickDepartment itself checks for editing.
    connect(editor, &DBComboDlg::customDlg, this, guarded([this] { PickDepartment(); }));
    connect(editor, &DBComboDlg::clicked, this, guarded([this] { PickDepartment(); }));
}

// ---------------------------------------------------------------- purchase return

TFormCGTHBILL::TFormCGTHBILL(const WindowArgs& args, QWidget* parent) : TFormStockBill(BillKindOf<TFormCGTHBILL>(), false, args, parent) {}

void TFormCGTHBILL::DefineWindowFields()
{
    TFormStockBill::DefineWindowFields();
    // Names for keys the head stores: CalcHeadFields derives them from INVOICEFLAG, PAYTYPEID and
    // BANKID.
    defineBillFields(*qryMaster, {
        {.name = "INVOICENAME", .label = "发票类型", .type = S, .flags = C},
        {.name = "PAYTYPENAME", .label = nullptr, .type = S, .flags = C},
        {.name = "BANKNAME", .label = nullptr, .type = S, .flags = C},
    });
}

void TFormCGTHBILL::SetUpWindow()
{
    // Some captions differ from what the column name suggests: REFERBILLCODE holds the transport
    // mode (运输方式) here, not a bill number.
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "供应商：", .field = "VENDORName", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditOLDBILLCODE", .caption = "原始单号：", .field = "OLDBILLCODE"},
        {.name = "wwDBEditREFERBILLCODE", .caption = "运输方式：", .field = "REFERBILLCODE"},
        {.name = "wwDBEditCARCODE", .caption = "车号：", .field = "CARCODE"},
        {.name = "wwDBEditINVOICECODE", .caption = "发票号：", .field = "INVOICECODE"},
        {.name = "wwDBDateINVOICEDATE", .caption = "发票日期：", .field = "INVOICEDATE", .kind = HeadEditor::Date},
        {.name = "wwCheckBox1", .caption = "退还现款", .field = "SFLAG", .kind = HeadEditor::CheckBox},
        {.name = "wwDBLookupComboPAYTYPE", .caption = "收款方式：", .field = "PAYTYPEID", .kind = HeadEditor::Choice},
        {.name = "wwDBLookupComboBANK", .caption = "收款帐户：", .field = "BANKID", .kind = HeadEditor::Choice},
        {.name = "wwCheckBoxYaoPiao", .caption = "要  票：", .field = "YaoPiaoFlag", .kind = HeadEditor::CheckBox},
    });
    AddInvoiceKindEditor(false);
    AllowEmptyDate(this, "wwDBDateINVOICEDATE");
    AddDepartmentEditor("wwDBComboDlgBuMen", "部门：");
    // Comes after AddHeadEditors, which creates the wwDBComboDlg1 named here. The list is null
    // when there are no lookups, while the picker function is passed either way.
    BindPartyPicker("wwDBComboDlg1", &SelectVendor, "VENDORID", "VendorFlag", "wwDBLookupVendor",
                    lookups() ? lookups()->Look_VENDOR : nullptr);
    if (lookups()) {
        bindChoice(this, "wwDBLookupComboPAYTYPE", qryMaster, "PAYTYPEID", lookups()->LOOK_PAYTYPE, "PAYTYPEID", "PAYTYPEName");
        bindChoice(this, "wwDBLookupComboBANK", qryMaster, "BANKID", lookups()->LOOK_BANK, "BANKID", "BANKName");
    }
    // ChanDi and MAKEAREA are separate columns, captioned 产地 and 产地D, as are CaiZhi and MODELNAME.
    // Of the four windows only this one shows the second pair, and only this one has discount and
    // tax columns, matching its trade-line fields.
    wwDBGrid1->setColumns(GridColumns({{"STOREID", "仓库编码"}, {"STORENAME", "仓库名称"}, {"GOODSID", "钢材编号"}, {"GOODSNAME", "钢材名称"}, {"SPECNAME", "规格"},
                    {"ChangDu", "长度"}, {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"MAKEAREA", "产地D"}, {"MODELNAME", "材质D"}, {"JianShu", "件数"},
                    {"Rate1", "每件数量"}, {"LingTou", "零头"}, {"UNITQTY", "数量"}, {"UNIT", "单位"}, {"FuZhuQTY", "辅助数量"}, {"QUANTITY", "重量(吨)"},
                    {"LSRATE", "理算系数"}, {"LLZhongLiang", "理论重量(吨)"}, {"UNITPRICE", "单价"}, {"PRICETYPENAME", "计价类别"}, {"DISC", "折扣比率"},
                    {"TAXRATE", "税率"}, {"TAXJIN", "税金"}, {"AMT", "货款金额"}, {"TAXAMT", "价税合计"}, {"MEMO", "备注"}, {"USERNAME1", "自定义列1"},
                    {"USERNAME2", "自定义列2"}}));
    DetailGrid->setColumns(GridColumns({{"BILLDATE", "单据日期"}, {"CODE", "单据号"}, {"VENDORNAME", "供应商"}, {"SFLAG", "退还现款"}, {"YaoPiaoFlag", "要票"},
                    {"FLAGPOSTNAME", "单据状态"}, {"INVOICECODE", "发票号"}, {"INVOICEDATE", "发票日期"}, {"INVOICENAME", "发票类型"},
                    {"OLDBILLCODE", "原始单号"}, {"MAKEMAN", "制单人"}, {"POSTMAN", "记帐人"}}));
}

// Gives a new head the vendor flag 1 before any vendor is chosen, the same value PartyLookup
// assumes when a head's flag is null.
void TFormCGTHBILL::OnNewBill(Dataset& head)
{
    TFormStockBill::OnNewBill(head);
    head.setValue(QStringLiteral("VendorFlag"), 1);
}

void TFormCGTHBILL::CalcHeadFields(Dataset& head)
{
    TFormStockBill::CalcHeadFields(head);
    // The invoice kind comes from a static cache and needs no lookups, so it is named even when
    // the two names below cannot be.
    head.setValue(QStringLiteral("INVOICENAME"), LookupCache::GetInvoiceKindName(head.fieldByName(QStringLiteral("INVOICEFLAG")).asInteger()));
    if (lookups()) {
        head.setValue(QStringLiteral("PAYTYPENAME"), lookups()->GetPayTypeName(head.value(QStringLiteral("PAYTYPEID")).toString()));
        head.setValue(QStringLiteral("BANKNAME"), lookups()->GetBankName(head.value(QStringLiteral("BANKID")).toString()));
    }
}

// The refund's pay type and account show only while "退还现款" is ticked; unticking keeps them.
void TFormCGTHBILL::OnHeadDataChanged()
{
    // An empty head counts as no cash refund, and MasterEmpty is tested first so that SFLAG is
    // read only when there is a row. With SFLAG 1 both editors show; with 0 both are hidden.
    TFormStockBill::OnHeadDataChanged();
    const bool cash = !MasterEmpty() && qryMaster->fieldByName(QStringLiteral("SFLAG")).asInteger() == 1;
    for (const char* name : {"wwDBLookupComboPAYTYPE", "wwDBLookupComboBANK"})
        ShowHeadEditor(name, cash);
}

// ---------------------------------------------------------------- other inbound

TFormQTRKBILL::TFormQTRKBILL(const WindowArgs& args, QWidget* parent) : TFormStockBill(BillKindOf<TFormQTRKBILL>(), true, args, parent) {}

void TFormQTRKBILL::DefineWindowFields()
{
    TFormStockBill::DefineWindowFields();
}

// The inbound category is stored in CLIENTID, so on this bill that column holds a RUKUTYPEID key
// and not a client's. Code that reads CLIENTID across bill kinds has to allow for this.
void TFormQTRKBILL::SetUpWindow()
{
    AddHeadEditors({
        {.name = "wwDBLookupCombo3", .caption = "入库类别：", .field = "CLIENTID", .kind = HeadEditor::Choice},
        {.name = "wwDBEditOLDBILLCODE", .caption = "原始单号：", .field = "OLDBILLCODE"},
    });
    AddDepartmentEditor("wwDBComboDlg1", "部  门：");
    if (lookups())
        bindChoice(this, "wwDBLookupCombo3", qryMaster, "CLIENTID", lookups()->Look_RUKUTYPE, "RUKUTYPEID", "NAME");
    wwDBGrid1->setColumns(GridColumns({{"STOREID", "仓库编码"}, {"STORENAME", "仓库名称"}, {"GOODSID", "钢材编号"}, {"GOODSNAME", "钢材名称"},
                    {"SPECNAME", "规格"}, {"ChangDu", "长度"}, {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"JianShu", "件数"},
                    {"Rate1", "每件数量"}, {"LingTou", "零头"}, {"UNITQTY", "数量"}, {"UNIT", "单位"}, {"QUANTITY", "重量(吨)"},
                    {"LSRATE", "理算系数"}, {"LLZhongLiang", "理论重量(吨)"}, {"PRICETYPENAME", "计价类别"}, {"UNITPRICE", "单价"},
                    {"AMT", "金额"}, {"MEMO", "备注"}, {"USERNAME1", "自定义列1"}, {"USERNAME2", "自定义列2"}}));
    DetailGrid->setColumns(GridColumns({{"BILLDATE", "单据日期"}, {"CODE", "单据号"}, {"CLIENTNAME", "入库类别"}, {"BUMENNAME", "部门"},
                    {"FLAGPOSTNAME", "单据状态"}, {"OLDBILLCODE", "原始单号"}, {"MAKEMAN", "制单人"}, {"POSTMAN", "记帐人"}}));
}

// CLIENTNAME is filled with the category's name to match what CLIENTID holds here; the list grid
// captions it 入库类别 accordingly.
void TFormQTRKBILL::CalcHeadFields(Dataset& head)
{
    TFormStockBill::CalcHeadFields(head);
    if (lookups())
        head.setValue(QStringLiteral("CLIENTNAME"), lookups()->GetRukuTypeName(head.value(QStringLiteral("CLIENTID")).toString()));
}

// ---------------------------------------------------------------- processing

TFormJGDBILL::TFormJGDBILL(const WindowArgs& args, QWidget* parent) : TFormStockBill(BillKindOf<TFormJGDBILL>(), true, args, parent) {}

// Reuses invoice columns for other facts: INVOICEAMT is the processing fee and INVOICEDATE the
// delivery date. The cutting window stores a weight in INVOICEAMT, so the column cannot be read
// alike for both kinds.
void TFormJGDBILL::SetUpWindow()
{
    AddHeadEditors({
        {.name = "wwDBComboDlg2", .caption = "客户名称：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditINVOICEAMT", .caption = "加工费用：", .field = "INVOICEAMT"},
        {.name = "wwDBDateINVOICEDATE", .caption = "交货日期：", .field = "INVOICEDATE", .kind = HeadEditor::Date},
    });
    AllowEmptyDate(this, "wwDBDateINVOICEDATE");
    AddDepartmentEditor("wwDBComboDlg1", "部  门：");
    BindPartyPicker("wwDBComboDlg2", &SelectClient, "CLIENTID", "ClientFlag", "wwDBLookupClient",
                    lookups() ? lookups()->LOOK_VIEWCLIENT : nullptr);
    wwDBGrid1->setColumns(GridColumns({{"STOREID", "仓库编码"}, {"STORENAME", "仓库名称"}, {"GOODSID", "钢材编号"}, {"GOODSNAME", "钢材名称"},
                    {"SPECNAME", "规格"}, {"ChangDu", "长度"}, {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"UNITQTY", "数量"},
                    {"UNIT", "单位"}, {"QUANTITY", "重量(吨)"}, {"LSRATE", "理算系数"}, {"LLZhongLiang", "理论重量(吨)"},
                    {"PRICETYPENAME", "计价类别"}, {"UNITPRICE", "单价"}, {"AMT", "金额"}, {"MEMO", "备注"}, {"USERNAME1", "自定义列1"},
                    {"USERNAME2", "自定义列2"}}));
    DetailGrid->setColumns(GridColumns({{"BILLDATE", "单据日期"}, {"CODE", "单据号"}, {"CLIENTNAME", "客户"}, {"INVOICEAMT", "加工费用"},
                    {"INVOICEDATE", "交货日期"}, {"FLAGPOSTNAME", "单据状态"}, {"MAKEMAN", "制单人"}, {"POSTMAN", "记帐人"}}));
}

// Sets BILLTYPE after the base defaults, so 201 replaces whatever they may have left there. The
// cutting window does the same with 203.
void TFormJGDBILL::OnNewBill(Dataset& head)
{
    TFormStockBill::OnNewBill(head);
    head.setValue(QStringLiteral("BILLTYPE"), 201);
}

// ---------------------------------------------------------------- cutting

TFormQGADBILL::TFormQGADBILL(const WindowArgs& args, QWidget* parent) : TFormStockBill(BillKindOf<TFormQGADBILL>(), true, args, parent) {}

// The cutting head names one source goods besides its lines of finished goods, so the head needs
// goods fields of its own. CalcHeadFields writes the store and pricing names itself and hands the
// head to FillGoodsFields for the goods.
void TFormQGADBILL::DefineWindowFields()
{
    TFormStockBill::DefineWindowFields();
    defineBillFields(*qryMaster,
                     {
                         {.name = "StoreName", .label = "领料仓库", .type = S, .flags = C},
                         {.name = "GoodsCode", .label = "配件编码", .type = S, .flags = C},
                         {.name = "GOODSNAME", .label = "钢材名称", .type = S, .flags = C},
                         {.name = "SPECNAME", .label = nullptr, .type = S, .flags = C},
                         {.name = "ChangDu", .label = nullptr, .type = F, .flags = C},
                         {.name = "UNIT", .label = nullptr, .type = S, .flags = C},
                         {.name = "MODELNAME", .label = nullptr, .type = S, .flags = C},
                         {.name = "MAKEAREA", .label = nullptr, .type = S, .flags = C},
                         {.name = "LSRATE", .label = nullptr, .type = F, .flags = C},
                         {.name = "MAXRate", .label = nullptr, .type = F, .flags = C},
                         {.name = "MINRate", .label = nullptr, .type = F, .flags = C},
                         {.name = "DMAXPPRICE", .label = nullptr, .type = F, .flags = C},
                         {.name = "DMINSPRICE", .label = nullptr, .type = F, .flags = C},
                         {.name = "MQTYMAXPPRICE", .label = nullptr, .type = F, .flags = C},
                         {.name = "MQTYMINSPRICE", .label = nullptr, .type = F, .flags = C},
                         {.name = "INF_COSTINGTYPEID", .label = nullptr, .type = Field::Integer, .flags = C},
                         {.name = "USERNAME1", .label = nullptr, .type = S, .flags = C},
                         {.name = "USERNAME2", .label = nullptr, .type = S, .flags = C},
                         {.name = "Unit1", .label = nullptr, .type = S, .flags = C},
                         {.name = "Rate1", .label = nullptr, .type = F, .flags = C},
                         {.name = "PRICETYPENAME", .label = "计价类别", .type = S, .flags = C},
                     });
}

void TFormQGADBILL::SetUpWindow()
{
    // The captions give the meaning of the stored columns here: SumQTY is the source quantity,
    // INVOICEAMT its weight in tons, SumAMT its unit price and DISCAMT the processing fee. Despite
    // their names, the Sum columns are typed in by the user on this form.
    AddHeadEditors({
        {.name = "wwDBLookupComboStore", .caption = "领料仓库：", .field = "StoreID", .kind = HeadEditor::Choice},
        {.name = "wwDBComboDlg1", .caption = "钢材编码：", .field = "GoodsCode", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditGOODSNAME", .caption = "钢材名称：", .field = "GOODSNAME", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEditSPECNAME", .caption = "钢材规格：", .field = "SPECNAME", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEditChangDu", .caption = "钢材长度：", .field = "ChangDu", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEditUNIT", .caption = "单位：", .field = "UNIT", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit9", .caption = "数量：", .field = "SumQTY"},
        {.name = "wwDBEditINVOICEAMT", .caption = "重量(吨)：", .field = "INVOICEAMT"},
        {.name = "wwDBEditSumAMT", .caption = "单价：", .field = "SumAMT"},
        {.name = "wwDBComboDlg2", .caption = "计价类别：", .field = "PRICETYPENAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditDISCAMT", .caption = "加工费用：", .field = "DISCAMT"},
    });
    if (lookups())
        bindChoice(this, "wwDBLookupComboStore", qryMaster, "StoreID", lookups()->Look_stock, "STOREID", "StoreNAME");
    auto* goods = findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlg1"));
    // GoodsCode is a calculated field, so the editor only displays it; the picker writes the goods
    // key behind it.
    connect(goods, &DBComboDlg::customDlg, this, guarded([this] { PickSourceGoods(); }));
    connect(goods, &DBComboDlg::clicked, this, guarded([this] { PickSourceGoods(); }));
    auto* pricing = findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlg2"));
    // Only customDlg is connected, unlike the goods editor. An action raising two connected
    // signals would flip the pricing twice and leave it where it began.
    connect(pricing, &DBComboDlg::customDlg, this, guarded([this] { ToggleSourcePricing(); }));
    // The line store is captioned as the store receiving finished goods (完工仓库), while the head's
    // StoreID is the store the source goods are drawn from (领料仓库).
    wwDBGrid1->setColumns(GridColumns({{"STOREID", "完工仓库编码"}, {"STORENAME", "完工仓库名称"}, {"GOODSID", "钢材编号"}, {"GOODSNAME", "钢材名称"},
                    {"SPECNAME", "规格"}, {"ChangDu", "长度"}, {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"UNITQTY", "数量"},
                    {"UNIT", "单位"}, {"QUANTITY", "重量(吨)"}, {"LSRATE", "理算系数"}, {"LLZhongLiang", "理论重量(吨)"},
                    {"PRICETYPENAME", "计价类别"}, {"UNITPRICE", "单价"}, {"AMT", "金额"}, {"MEMO", "备注"}, {"USERNAME1", "自定义列1"},
                    {"USERNAME2", "自定义列2"}}));
    DetailGrid->setColumns(GridColumns({{"BILLDATE", "单据日期"}, {"CODE", "单据号"}, {"StoreName", "领料仓库"}, {"GoodsCode", "钢材编码"},
                    {"GOODSNAME", "钢材名称"}, {"SumQTY", "数量"}, {"INVOICEAMT", "重量(吨)"}, {"FLAGPOSTNAME", "单据状态"},
                    {"MAKEMAN", "制单人"}, {"POSTMAN", "记帐人"}}));
}

void TFormQGADBILL::OnNewBill(Dataset& head)
{
    TFormStockBill::OnNewBill(head);
    head.setValue(QStringLiteral("BILLTYPE"), 203);
}

// Derives the head's display names from its stored keys. The pricing name is set before the
// lookups are tested because it needs none.
void TFormQGADBILL::CalcHeadFields(Dataset& head)
{
    TFormStockBill::CalcHeadFields(head);
    const Field& type = head.fieldByName(QStringLiteral("PRICETYPE"));
    // Null is tested apart from 0 so that an unset pricing shows blank and not 数量. For example 1
    // gives 重量, 0 gives 数量, and 2 gives an empty name.
    head.setValue(QStringLiteral("PRICETYPENAME"), type.isNull() ? QString()
                                                   : type.asInteger() == 1 ? QStringLiteral("重量")
                                                   : type.asInteger() == 0 ? QStringLiteral("数量") : QString());
    if (!lookups())
        return;
    head.setValue(QStringLiteral("StoreName"), lookups()->GetStoreName(head.value(QStringLiteral("StoreID")).toString()));
    fills()->FillGoodsFields(head);
}

// Picks the source goods in one of two ways: on a head being edited it changes that bill,
// otherwise it chooses first and creates the bill afterwards.
void TFormQGADBILL::PickSourceGoods()
{
    if (MasterEditing()) {
        // Fills the head under edit directly; returning here keeps the path below from starting a
        // second bill.
        SelectGoods(services(), qryMaster);
        return;
    }
    // outside editing a confirmed pick starts a new bill on the goods chosen (its defaults run);
    // an empty list starts none
    const QVariant goods = ChooseGoods(services());
    // Nothing has been changed up to here, so a cancelled pick leaves the bill on screen as it
    // was.
    if (!goods.isValid() || goods.isNull())
        return;
    // The new bill must exist before the key is written, or the goods would be aimed at the bill
    // shown before. The editing test that follows covers a NewBill that did not leave the head in
    // edit; the chosen goods is then dropped.
    NewBill();
    if (MasterEditing())
        qryMaster->setValue(QStringLiteral("GOODSID"), goods);
}

// Switches the source goods between pricing by weight and by quantity. It writes the stored
// PRICETYPE, from which CalcHeadFields derives the name the editor shows.
void TFormQGADBILL::ToggleSourcePricing()
{
    // the head goes into edit as 修改 puts it (a posted bill stays as it is)
    if (!MasterEditing())
        EditBill();
    // Tested again because EditBill may leave the head out of edit, and then nothing is written.
    if (!MasterEditing())
        return;
    const Field& type = qryMaster->fieldByName(QStringLiteral("PRICETYPE"));
    // Only a stored 1 turns to 0; null, 0 or another value turns to 1. The first toggle of an
    // unset head therefore gives 重量 and the next one 数量.
    qryMaster->setValue(QStringLiteral("PRICETYPE"), !type.isNull() && type.asInteger() == 1 ? 0 : 1);
}
