/*
 * Runs the trade bills: purchase order, sales order, purchase inbound and direct shipment.
 * TFormTradeBill holds the common flow, and its side value decides wording, destination fields,
 * price filling and the sales checks. Its SetUpWindow calls the derived window's AddOwnHeadEditors
 * first, then adds the freight editors and the handlers that keep freight totals in step with
 * lines and head. Saving may refuse a bill, while posting asks the operator about doubtful lines;
 * both then hand over to the base. Stopping an order and issuing an invoice work on the bill as
 * stored, so their buttons are off during editing.
 */
#include "documents/TradeBillWindows.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/ServerAction.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"
#include "data/ToolButtons.h"
#include "foundation/BillTexts.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/OrderLineDialogs.h"
#include "foundation/Pickers.h"
#include "foundation/PriceRoutines.h"
#include "foundation/SettingsReaders.h"
#include "foundation/LookupCache.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/TDLGFormKJFP.h"
#include "platform/AppInfo.h"

#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>

namespace {
constexpr auto C = BillField::Calc;
constexpr auto S = Field::String;

// Reads the field as a Decimal instead of a double, so the price and weight limits below are
// compared in decimal arithmetic.
Decimal dec(Dataset& ds, const char* field)
{
    return ds.fieldByName(QString::fromLatin1(field)).asDecimal();
}
} // namespace

// ---------------------------------------------------------------- the trade-bill set

TFormTradeBill::TFormTradeBill(const BillKind& kind, TradeSide s, const WindowArgs& args, QWidget* parent)
    : TFormGoodsLineBill(kind, args, parent, GoodsLineTemplates::Edition2011), side(s)
{
}

void TFormTradeBill::DefineWindowFields()
{
    DefineTradeLineFields(*qryDetail);
    DefineFreightFields(*qryMaster);
    // Names for display, filled by CalcHeadFields from the ids and the invoice flag. The sales
    // order uses PAYTYPENAME for a store name instead.
    defineBillFields(*qryMaster, {
        {.name = "INVOICENAME", .label = "发票类型", .type = S, .flags = C},
        {.name = "PAYTYPENAME", .label = nullptr, .type = S, .flags = C},
        {.name = "BANKNAME", .label = nullptr, .type = S, .flags = C},
    });
}

void TFormTradeBill::SetUpWindow()
{
    // The derived window's part runs before the freight editors are added, so code in
    // AddOwnHeadEditors cannot count on wwRadioGroup1 or the contractor editors being there.
    AddOwnHeadEditors();
    const bool sales = side == TradeSide::Sales;
    AddHeadEditors({
        {.name = "wwDBComboDlgChaCheName", .caption = "叉车商：", .field = "ChaCheSName", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditChaCheCarNO", .caption = "车号：", .field = "ChaCheSCarNO"},
        {.name = "wwDBEditChaChePrice", .caption = "元/吨：", .field = "ChaChePrice"},
    });
    // The destination of each haul is entered on the sales side only; a purchase window has no
    // such editor, so a search for it by name there finds nothing.
    if (sales)
        AddHeadEditors({{.name = "wwDBEditChaCheCarTO", .caption = "送往：", .field = "ChaCheSCarTO"}});
    AddHeadEditors({
        {.name = "wwDBComboDlgPanYunName", .caption = "盘运商：", .field = "PanYunSName", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditPanYunCarNO", .caption = "车号：", .field = "PanYunSCarNO"},
        {.name = "wwDBEditPanYunPrice", .caption = "元/吨：", .field = "PanYunPrice"},
    });
    if (sales)
        AddHeadEditors({{.name = "wwDBEditPanYunCarTO", .caption = "送往：", .field = "PanYunSCarTO"}});
    AddHeadEditors({
        {.name = "wwDBEditQiTaFeiYong", .caption = "其他费用：", .field = "QiTaFeiYong"},
        {.name = "wwRadioGroup1", .caption = "运费支付方向：", .field = "YunFeiZhiFuFX", .kind = HeadEditor::Choice},
        {.name = "fcLabelChaCheSum", .caption = "叉车总计：", .field = "ChaCheSum", .kind = HeadEditor::Label},
        {.name = "fcLabelPanYunSum", .caption = "盘运总计：", .field = "PanYunSum", .kind = HeadEditor::Label},
        {.name = "fcLabelYunFeiSum", .caption = "运费总计：", .field = "YunFeiSum", .kind = HeadEditor::Label},
    });
    AddHeadEditors({
        {.name = "fcLabelVendorHKSum", .caption = sales ? "应收客户货款总计：" : "应付供应货款总计：", .field = "VendorHKSum", .kind = HeadEditor::Label},
        {.name = "fcLabelGeXiangFYSum", .caption = "各项费用款总计：", .field = "GeXiangFYSum", .kind = HeadEditor::Label},
    });
    // The editors are found by the object names given in the tables above, so a name changed there
    // must be changed here as well.
    wwDBComboDlgChaCheName = findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlgChaCheName"));
    wwDBComboDlgPanYunName = findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlgPanYunName"));
    connect(wwDBComboDlgChaCheName, &DBComboDlg::customDlg, this, guarded([this] { PickForkliftContractor(); }));
    connect(wwDBComboDlgPanYunName, &DBComboDlg::customDlg, this, guarded([this] { PickHaulageContractor(); }));

    // the direction texts are the system's own, listed from a constant query
    auto* directions = new Dataset(this);
    directions->setObjectName(QStringLiteral("qryYunFeiZhiFuFX"));
    // Two texts are needed, since both are taken by index. They go into quoted SQL literals as
    // they are, so they must stay free of single quotes.
    const QStringList texts = FreightDirections(side);
    directions->setSql(QStringLiteral("SELECT '%1'::varchar AS name UNION ALL SELECT '%2'::varchar").arg(texts[0], texts[1]));
    directions->setReadOnly(true);
    directions->open();
    wwRadioGroup1 = findChild<QComboBox*>(QStringLiteral("wwRadioGroup1"));
    // The text is both key and display value, so YunFeiZhiFuFX holds the direction text itself and
    // not a code. The default written by OnNewBill has to equal one of the two texts to be found
    // in this list.
    FieldLink::bindLookup(wwRadioGroup1, qryMaster, QStringLiteral("YunFeiZhiFuFX"), directions, QStringLiteral("name"),
                          QStringLiteral("name"));

    QPushButton* allocate = AddLineButton(QStringLiteral("ButtonFenTan"), QStringLiteral("按重量分摊运费"));
    connect(allocate, &QPushButton::clicked, this, guarded([this] { AllocateFreightByWeight(); }));

    // Runs after a line is posted to the dataset. The footer reads SumQuantity once
    // ApplyFreightTotals has finished, so it shows the head as that call left it.
    qryDetail->afterPost = [this](Dataset&) {
        ApplyFreightTotals(*qryMaster, *qryDetail);
        SetFooterSum(wwDBGrid1, QStringLiteral("QUANTITY"), dec(*qryMaster, "SumQuantity"), WeightDecimals);
    };
    qryMaster->onFieldChange = [this](Field& f) {
        // The names must be in lower case here, because the changed field's name is lowered before
        // the search. Totals such as ChaCheSum are not listed, so writing them to the head does
        // not start another calculation.
        static const QStringList totalsOn = {QStringLiteral("chacheprice"), QStringLiteral("panyunprice"), QStringLiteral("qitafeiyong"),
                                             QStringLiteral("yunfeizhifufx")};
        if (totalsOn.contains(f.name().toLower()))
            ApplyFreightTotals(*qryMaster, *qryDetail);
    };
}

void TFormTradeBill::AddStopButton(const char* name)
{
    // m_stop stays null in windows that do not call this, which is why OnHeadStateChanged tests
    // it. The caller chooses the object name, as the two order windows use different ones.
    m_stop = AddLineButton(QString::fromLatin1(name), QStringLiteral("终止执行"));
    connect(m_stop, &QPushButton::clicked, this, guarded([this] { StopOrder(); }));
}

void TFormTradeBill::AddInvoiceButton(int partyKind)
{
    m_invoice = AddLineButton(QStringLiteral("ButtonKJFP"), QStringLiteral("开具发票"));
    // The party kind is captured by value at setup and handed on at each click: the purchase
    // inbound passes 1, the direct shipment 0.
    connect(m_invoice, &QPushButton::clicked, this, guarded([this, partyKind] { IssueBillInvoice(partyKind); }));
}

// An invoice needs a current bill with FLAGPOST 1, STATUS 0 and a YaoPiaoFlag other than 0. The
// checks rely on Refuse leaving the method, so the first one that fails decides the message and
// IssueInvoice is not reached.
void TFormTradeBill::IssueBillInvoice(int partyKind)
{
    if (MasterEmpty())
        Refuse(QStringLiteral("没有单据可以开发票"));
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger() != 1)
        Refuse(QStringLiteral("单据未记帐,不能开具发票！"));
    if (qryMaster->fieldByName(QStringLiteral("STATUS")).asInteger() != 0)
        Refuse(QStringLiteral("单据已经开具发票！不能重复开具！"));
    if (qryMaster->fieldByName(QStringLiteral("YaoPiaoFlag")).asInteger() == 0)
        Refuse(QStringLiteral("此单据不要票！不能开具！"));
    // the server checks the same again under a lock, so two workstations never invoice twice
    IssueInvoice(services(), qryMaster, qryDetail, partyKind);
}

void TFormTradeBill::OnHeadStateChanged()
{
    TFormGoodsLineBill::OnHeadStateChanged();
    // The buttons are open while the bill is not being edited, the freight direction while it is.
    // The null tests cover windows without a given button and a call made before SetUpWindow has
    // found the combo box.
    if (m_stop)
        m_stop->setEnabled(!MasterEditing());
    if (m_invoice)
        m_invoice->setEnabled(!MasterEditing());
    if (wwRadioGroup1)
        wwRadioGroup1->setEnabled(MasterEditing());
}

void TFormTradeBill::OnNewBill(Dataset& head)
{
    TFormGoodsLineBill::OnNewBill(head);
    // Set after the base call, so the company-pays default stands whatever the base wrote.
    // BILLTYPE is written only for bill kinds that ask for it.
    head.setValue(QStringLiteral("YunFeiZhiFuFX"), CompanyPaysFreight());
    if (m_kind.writesType)
        head.setValue(QStringLiteral("BILLTYPE"), m_kind.billType);
}

void TFormTradeBill::OnNewLine(Dataset& lines)
{
    TFormGoodsLineBill::OnNewLine(lines);
    TradeLineDefaults(lines);
}

void TFormTradeBill::CalcHeadFields(Dataset& head)
{
    TFormGoodsLineBill::CalcHeadFields(head);
    CalcFreightHead(head, lookups());
    // The invoice kind's name comes from a static function and is set even without the lookup
    // cache; the pay type and bank names below need the cache.
    head.setValue(QStringLiteral("INVOICENAME"), LookupCache::GetInvoiceKindName(head.fieldByName(QStringLiteral("INVOICEFLAG")).asInteger()));
    if (lookups()) {
        head.setValue(QStringLiteral("PAYTYPENAME"), lookups()->GetPayTypeName(head.value(QStringLiteral("PAYTYPEID")).toString()));
        head.setValue(QStringLiteral("BANKNAME"), lookups()->GetBankName(head.value(QStringLiteral("BANKID")).toString()));
    }
}

void TFormTradeBill::CalcLineFields(Dataset& lines)
{
    TFormGoodsLineBill::CalcLineFields(lines);
    // The side goes along because the line's money is worked out by a routine shared between
    // purchase and sales. The direct shipment adds its purchase amount after this.
    CalcTradeLineMoney(lines, side);
}

void TFormTradeBill::SaveBill()
{
    // Values still held in the editors have to reach the datasets first, or the checks below would
    // judge the old ones.
    CommitEditors();
    if (MasterEditing()) {
        // An empty text means there is no objection. The check is skipped when nothing is being
        // edited, and the base save is called all the same.
        const QString refusal = FreightSaveRefusal(*qryMaster, *qryDetail, side);
        if (!refusal.isEmpty())
            Refuse(refusal);
        // The price floor binds the sales side when the option is "1", except for user "0001". The
        // option is tested last, so it is read only when the first two conditions hold.
        if (side == TradeSide::Sales && SysInfo.UserID != QLatin1String("0001")
            && GetOptionXSPriceXZ(DBOperation1->connection()) == QLatin1String("1")) {
            // The loop moves the grid's own line cursor. A refusal leaves it on the line named in
            // the message; if no line is refused, it has run past the last one.
            for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
                const Decimal floor = dec(*qryDetail, "DMINSPRICE");
                // Only lines with PRICETYPE 1 and a floor other than 0 are checked. With a floor
                // of 4200, a price of 4199.99 is refused and 4200 passes.
                if (qryDetail->fieldByName(QStringLiteral("PRICETYPE")).asInteger() == 1 && !floor.isZero()
                    && dec(*qryDetail, "UNITPrice") < floor)
                    Refuse(QStringLiteral("此") + qryDetail->value(QStringLiteral("GOODSNAME")).toString()
                           + QStringLiteral(" 销售单价不能小于最低销售价,不能保存单据"));
            }
        }
    }
    TFormGoodsLineBill::SaveBill();
}

// Sales side (order and direct shipment): a goods item changed while editing brings its
// sales quotes and its size into the line.
void TFormTradeBill::OnLineFieldChanged(const QString& field)
{
    TFormGoodsLineBill::OnLineFieldChanged(field);
    // Changes to other fields end here, so the quotes are filled again only for a new goods id and
    // prices typed in later are kept.
    if (side != TradeSide::Sales || field.compare(QLatin1String("GOODSID"), Qt::CaseInsensitive) != 0 || !MasterEditing())
        return;
    // The line must be in edit state before values are written to it; a line already being edited
    // is left as it is.
    if (!qryDetail->isEditing())
        qryDetail->edit();
    FillSalesPrices(*qryDetail);
    // SpecNameD starts as a copy of the goods' size. It is overwritten at each change of goods,
    // including a text entered by hand before that.
    qryDetail->setValue(QStringLiteral("SpecNameD"), qryDetail->value(QStringLiteral("SpecName")));
}

QString TFormTradeBill::GoodsInQuestion() const
{
    // Code and name are joined without a space, from the line the cursor stands on. Callers must
    // therefore be on the line they ask about, as the loop in PostBill is.
    return qryDetail->value(QStringLiteral("GoodsCode")).toString() + qryDetail->value(QStringLiteral("GoodsName")).toString();
}

void TFormTradeBill::PostBill()
{
    // the right first: a denied operator is asked nothing about the bill
    DBOperation1->CheckRight(TDBOperation::rtPost);
    // Purchase bills, an empty head and bills already posted skip the questions and go straight to
    // the base.
    if (side == TradeSide::Sales && !MasterEmpty() && qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger() != 1) {
        // Both options are read once before the loop, so the same rules hold for the whole bill
        // and the lines cost no further queries.
        const bool byWeight = GetOptionZhongLiangXZ(DBOperation1->connection()) == QLatin1String("1");
        const bool byPrice = GetOptionXSPriceXZ(DBOperation1->connection()) == QLatin1String("1");
        auto ask = [this](const char* text) {
            // Any answer but yes calls Abort, which leaves PostBill before the base posts
            // anything. The wording comes from the virtual GoodsInQuestion, so the sales order
            // names the goods without their code.
            if (!TAccessDialog::AskYesNo(QStringLiteral("此") + GoodsInQuestion() + QString::fromUtf8(text), AppInfo::title()))
                Abort();
        };
        // One line can raise more than one question, and the next line is reached only after a yes
        // to each. The cursor stays on the line in question when the operator stops.
        for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
            const Decimal max = dec(*qryDetail, "MaxRate"), min = dec(*qryDetail, "MinRate"), theory = dec(*qryDetail, "LSRate");
            const Decimal weight = dec(*qryDetail, "QUANTITY"), pieces = dec(*qryDetail, "UNITQTY");
            // The limits are weights per piece. With MaxRate 0.12, MinRate 0.10 and 50 pieces the
            // allowed range is 5.0 to 6.0: a weight of 6.3 asks here, 4.8 asks below, and exactly
            // 6.0 asks nothing. A zero limit switches off its own test, and a zero LSRate switches
            // off both.
            if (byWeight && !max.isZero() && !theory.isZero() && weight > max * pieces)
                ask("吨数高于理论重量限定值, 是否继续记账？");
            if (byWeight && !min.isZero() && !theory.isZero() && min * pieces > weight)
                ask("吨数低于理论重量限定值, 是否继续记账？");
            const Decimal floor = dec(*qryDetail, "DMinSPrice");
            // Compares DunPrice whatever the line's PRICETYPE, where SaveBill compares UNITPrice
            // on lines of type 1. It is a question and not a refusal, and user "0001" is asked
            // too.
            if (byPrice && !floor.isZero() && floor > dec(*qryDetail, "DunPrice"))
                ask("吨价格低于最低售货价, 是否继续记账？");
        }
    }
    TFormGoodsLineBill::PostBill();
}

void TFormTradeBill::AllocateFreightByWeight()
{
    // The shares are written into the open bill, so outside editing the button does nothing and
    // gives no message.
    if (!MasterEditing())
        return;
    AllocateFreight(*qryMaster, *qryDetail, side);
}

void TFormTradeBill::PickForkliftContractor()
{
    // Hands over the fields for the contractor's id and vehicle number. The editor itself shows
    // ChaCheSName, which is not among them.
    if (MasterEditing())
        SelectTransportUnit(services(), qryMaster, QStringLiteral("ChaCheSID"), QStringLiteral("ChaCheSCarNO"));
}

void TFormTradeBill::PickHaulageContractor()
{
    // The same picker as for the forklift contractor, pointed at the haulage fields, so the two
    // choices do not touch each other.
    if (MasterEditing())
        SelectTransportUnit(services(), qryMaster, QStringLiteral("PanYunSID"), QStringLiteral("PanYunSCarNO"));
}

// Checks the posting right, then that there is an order and that it is not stopped yet, and asks
// the operator before the server is called. An answer of no returns quietly with the order
// unchanged.
void TFormTradeBill::StopOrder()
{
    // stopping changes a posted order as its posting does
    DBOperation1->CheckRight(TDBOperation::rtPost);
    if (MasterEmpty())
        Refuse(QStringLiteral("没有订单单据可以终止"));
    const QString code = qryMaster->value(QStringLiteral("CODE")).toString();
    if (qryMaster->fieldByName(QStringLiteral("SFLAG")).asInteger() == 1)
        Refuse(QStringLiteral("此") + code + QStringLiteral("订单已经中止执行了"));
    if (!TAccessDialog::AskYesNo(QStringLiteral("中止执行此") + code + QStringLiteral("订单吗？"), AppInfo::title()))
        return;
    // The master table's name goes along with the bill id, so one procedure serves both purchase
    // and sales orders.
    const ServerActionResult r = runServerAction({.what = QStringLiteral("中止订单"),
                                                  .proc = QStringLiteral("stop_order"),
                                                  .args = {DBOperation1->MasterTableName, qryMaster->value(QStringLiteral("BILLID"))}},
                                                 DBOperation1->connection());
    // Only an outright refusal ends here, with a general message when the server gave no reason.
    // Other outcomes go on to the refresh.
    if (r.outcome == ServerActionResult::Refused)
        Refuse(r.refusal().isEmpty() ? QStringLiteral("中止订单没有完成，请稍后再试。") : r.refusal());
    // a lost answer has been told; the order is shown as the server keeps it
    DBOperation1->RefreshBill();
}

// ---------------------------------------------------------------- purchase order

TFormCGDDBILL::TFormCGDDBILL(const WindowArgs& args, QWidget* parent)
    : TFormTradeBill(BillKindOf<TFormCGDDBILL>(), TradeSide::Purchase, args, parent)
{
}

void TFormCGDDBILL::AddOwnHeadEditors()
{
    // These editors must be added before BindPartyPicker and AddStopButton, since the picker is
    // attached to wwDBComboDlg1 by name.
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "供应商：", .field = "VENDORName", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditOLDBILLCODE", .caption = "原始单号：", .field = "OLDBILLCODE"},
        {.name = "wwCheckBoxYaoPiao", .caption = "要  票：", .field = "YaoPiaoFlag", .kind = HeadEditor::CheckBox},
        {.name = "wwCheckBoxSFLAG", .caption = "终止执行：", .field = "SFLAG", .kind = HeadEditor::CheckBox},
    });
    AddInvoiceKindEditor(false);
    BindPartyPicker("wwDBComboDlg1", &SelectVendor2011, "VENDORID", "VendorFlag", "wwDBLookupVendor",
                    lookups() ? lookups()->Look_VENDOR : nullptr);
    // This object name is also the one AddInvoiceButton uses. A window must not call both with it,
    // or a search by name could find either button.
    AddStopButton("ButtonKJFP");
    wwDBGrid1->setColumns(GridColumns({{"STOREID", "仓库编码"}, {"STORENAME", "仓库名称"}, {"GOODSID", "钢材编号"}, {"GOODSNAME", "钢材名称"}, {"SPECNAME", "规格"},
                    {"ChangDuMi", "长度(米)"}, {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"MAKEAREA", "产地D"}, {"MODELNAME", "材质D"}, {"JianShu", "件数"},
                    {"Rate1", "每件数量"}, {"LingTou", "零头"}, {"UNITQTY", "数量"}, {"UNIT", "单位"}, {"FuZhuQTY", "辅助数量"}, {"QUANTITY", "重量(吨)"},
                    {"LSRATE", "理算系数"}, {"LLZhongLiang", "理论重量(吨)"}, {"UNITPRICE", "单价"}, {"PRICETYPENAME", "计价类别"}, {"DISC", "折扣比率"},
                    {"TAXRATE", "税率"}, {"TAXJIN", "税金"}, {"AMT", "货款金额"}, {"TAXAMT", "价税合计"}, {"YunFeiFT", "运费分摊"}, {"WCunitqty", "完成数量"},
                    {"WCquantity", "完成重量"}, {"MEMO", "备注"}, {"REGJRKCODE", "估价入库单号"}, {"USERNAME1", "自定义列1"}, {"USERNAME2", "自定义列2"},
                    {"MiZhong", "米重(公斤)"}, {"ZongLen", "总长度(米)"}}));
    DetailGrid->setColumns(GridColumns({{"BILLDATE", "单据日期"}, {"CODE", "单据号"}, {"VENDORName", "供应商"}, {"SFLAG", "终止执行"}, {"YaoPiaoFlag", "要票"},
                    {"FLAGPOSTNAME", "单据状态"}, {"INVOICENAME", "发票类型"}, {"OLDBILLCODE", "原始单号"}, {"MAKEMAN", "制单人"},
                    {"POSTMAN", "记帐人"}}));
}

// ---------------------------------------------------------------- sales order

TFormXSDDBILL::TFormXSDDBILL(const WindowArgs& args, QWidget* parent)
    : TFormTradeBill(BillKindOf<TFormXSDDBILL>(), TradeSide::Sales, args, parent)
{
}

void TFormXSDDBILL::AddOwnHeadEditors()
{
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "客户名称：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditOLDBILLCODE", .caption = "原始单号：", .field = "OLDBILLCODE"},
        {.name = "wwDBEditStore", .caption = "仓库：", .field = "PAYTYPENAME", .kind = HeadEditor::ReadOnly},
        {.name = "wwCheckBoxYaoPiao", .caption = "要  票：", .field = "YaoPiaoFlag", .kind = HeadEditor::CheckBox},
        {.name = "wwCheckBoxSFLAG", .caption = "终止执行：", .field = "SFLAG", .kind = HeadEditor::CheckBox},
    });
    // The tick only shows the state here; an order is stopped through StopOrder, which checks the
    // right and asks first. The box is used without a null test, so it must have been added above.
    findChild<QWidget*>(QStringLiteral("wwCheckBoxSFLAG"))->setEnabled(false);
    AddInvoiceKindEditor(false);
    BindPartyPicker("wwDBComboDlg1", &SelectClient, "CLIENTID", "ClientFlag", "wwDBLookupClient",
                    lookups() ? lookups()->LOOK_VIEWCLIENT : nullptr);
    AddStopButton("Buttonzhongz");
    // SpecNameD and the quotes DXSPrice and MXSPrice are listed here and not in the purchase
    // order, as OnLineFieldChanged fills lines only on the sales side.
    wwDBGrid1->setColumns(GridColumns({{"STOREID", "仓库编码"}, {"STORENAME", "仓库名称"}, {"GOODSID", "钢材编号"}, {"GOODSNAME", "钢材名称"}, {"SPECNAME", "规格"},
                    {"SpecNameD", "规格D"}, {"ChangDuMi", "长度(米)"}, {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"MAKEAREA", "产地D"}, {"MODELNAME", "材质D"},
                    {"JianShu", "件数"}, {"Rate1", "每件数量"}, {"LingTou", "零头"}, {"UNITQTY", "数量"}, {"UNIT", "单位"}, {"FuZhuQTY", "辅助数量"},
                    {"QUANTITY", "重量(吨)"}, {"LSRATE", "理算系数"}, {"LLZhongLiang", "理论重量(吨)"}, {"UNITPRICE", "单价"}, {"PRICETYPENAME", "计价类别"},
                    {"DISC", "折扣比率"}, {"TAXRATE", "税率"}, {"TAXJIN", "税金"}, {"AMT", "货款金额"}, {"TAXAMT", "价税合计"}, {"YunFeiFT", "运费分摊"},
                    {"WCunitqty", "完成数量"}, {"WCquantity", "完成重量"}, {"MEMO", "备注"}, {"USERNAME1", "自定义列1"}, {"USERNAME2", "自定义列2"},
                    {"DXSPrice", "销售价(吨)"}, {"MXSPrice", "销售价(数量)"}, {"MiZhong", "米重(公斤)"}, {"ZongLen", "总长度(米)"}}));
    DetailGrid->setColumns(GridColumns({{"BILLDATE", "单据日期"}, {"CODE", "单据号"}, {"CLIENTNAME", "客户"}, {"SFLAG", "终止执行"}, {"FLAGPOSTNAME", "单据状态"},
                    {"YaoPiaoFlag", "要票"}, {"INVOICENAME", "发票类型"}, {"OLDBILLCODE", "原始单号"}, {"BUMENNAME", "部门名称"},
                    {"EMPNAME", "业务员"}, {"MAKEMAN", "制单人"}, {"POSTMAN", "记帐人"}}));
}

void TFormXSDDBILL::OnNewBill(Dataset& head)
{
    TFormTradeBill::OnNewBill(head);
    // the order's store: the first store kept for sale
    head.setValue(QStringLiteral("PAYTYPEID"),
                  sqlScalar(QStringLiteral("SELECT storeid FROM store WHERE liuhflag = 1 ORDER BY code LIMIT 1"), {},
                            DBOperation1->connection()));
}

void TFormXSDDBILL::CalcHeadFields(Dataset& head)
{
    TFormTradeBill::CalcHeadFields(head);
    // Must follow the base call, which looks the same id up as a pay type and puts that result in
    // PAYTYPENAME. Without the cache neither lookup is made.
    if (lookups())
        head.setValue(QStringLiteral("PAYTYPENAME"), lookups()->GetStoreName(head.value(QStringLiteral("PAYTYPEID")).toString()));
}

QString TFormXSDDBILL::GoodsInQuestion() const
{
    // Leaves out the goods code that the base version puts in front, which changes the questions
    // asked by PostBill.
    return qryDetail->value(QStringLiteral("GoodsName")).toString();
}

// ---------------------------------------------------------------- purchase inbound on goods lines

TFormStoreDouble::TFormStoreDouble(const WindowArgs& args, QWidget* parent)
    : TFormTradeBill(BillKindOf<TFormStoreDouble>(), TradeSide::Purchase, args, parent)
{
}

void TFormStoreDouble::AddOwnHeadEditors()
{
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "供应商：", .field = "VENDORName", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditINVOICECODE", .caption = "发票号：", .field = "INVOICECODE"},
        {.name = "wwDBDateINVOICEDATE", .caption = "发票日期：", .field = "INVOICEDATE", .kind = HeadEditor::Date},
        {.name = "wwDBEditOLDBILLCODE", .caption = "原始单号：", .field = "OLDBILLCODE"},
        {.name = "wwCheckBox1", .caption = "现款采购", .field = "SFLAG", .kind = HeadEditor::CheckBox},
        {.name = "wwDBLookupComboPAYTYPE", .caption = "付款方式：", .field = "PAYTYPEID", .kind = HeadEditor::Choice},
        {.name = "wwDBLookupComboBANK", .caption = "付款来源：", .field = "BANKID", .kind = HeadEditor::Choice},
        {.name = "wwCheckBoxYaoPiao", .caption = "要  票：", .field = "YaoPiaoFlag", .kind = HeadEditor::CheckBox},
    });
    AddInvoiceKindEditor(true);
    // Comes after AddHeadEditors because the date editor is named here and has to exist. A
    // purchase can then be kept with no invoice date.
    AllowEmptyDate(this, "wwDBDateINVOICEDATE");
    BindPartyPicker("wwDBComboDlg1", &SelectVendor2011, "VENDORID", "VendorFlag", "wwDBLookupVendor",
                    lookups() ? lookups()->Look_VENDOR : nullptr);
    // Party kind 1 goes with the supplier side; the direct shipment, which invoices its client,
    // passes 0.
    AddInvoiceButton(1);
    QPushButton* pull = AddLineButton(QStringLiteral("ButtonSELECT"), QStringLiteral("选择订单"));
    connect(pull, &QPushButton::clicked, this, guarded([this] { PullOrderLines(); }));
    wwDBGrid1->setColumns(GridColumns({{"STOREID", "仓库编码"}, {"STORENAME", "仓库名称"}, {"GOODSID", "钢材编号"}, {"GOODSNAME", "钢材名称"}, {"SPECNAME", "规格"},
                    {"ChangDuMi", "长度(米)"}, {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"MAKEAREA", "产地D"}, {"MODELNAME", "材质D"}, {"JianShu", "件数"},
                    {"Rate1", "每件数量"}, {"LingTou", "零头"}, {"UNITQTY", "数量"}, {"UNIT", "单位"}, {"FuZhuQTY", "辅助数量"}, {"QUANTITY", "重量(吨)"},
                    {"LSRATE", "理算系数"}, {"LLZhongLiang", "理论重量(吨)"}, {"UNITPRICE", "单价"}, {"PRICETYPENAME", "计价类别"}, {"DISC", "折扣比率"},
                    {"TAXRATE", "税率"}, {"TAXJIN", "税金"}, {"AMT", "货款金额"}, {"TAXAMT", "价税合计"}, {"YunFeiFT", "运费分摊"}, {"RECODE", "订单号"},
                    {"MEMO", "备注"}, {"USERNAME1", "自定义列1"}, {"USERNAME2", "自定义列2"}, {"MiZhong", "米重(公斤)"}, {"ZongLen", "总长度(米)"}}));
    DetailGrid->setColumns(GridColumns({{"BILLDATE", "单据日期"}, {"CODE", "单据号"}, {"VENDORName", "供应商"}, {"SFLAG", "现款采购"}, {"YaoPiaoFlag", "要票"},
                    {"FLAGPOSTNAME", "单据状态"}, {"INVOICECODE", "发票号"}, {"INVOICEDATE", "发票日期"}, {"INVOICENAME", "发票类型"},
                    {"OLDBILLCODE", "原始单号"}, {"MAKEMAN", "制单人"}, {"POSTMAN", "记帐人"}}));
    // Both combos store the id and show the name. Without the lookup cache they are left unbound
    // and offer no list.
    if (lookups()) {
        FieldLink::bindLookup(findChild<QComboBox*>(QStringLiteral("wwDBLookupComboPAYTYPE")), qryMaster, QStringLiteral("PAYTYPEID"),
                              lookups()->LOOK_PAYTYPE, QStringLiteral("PAYTYPEID"), QStringLiteral("PAYTYPEName"));
        FieldLink::bindLookup(findChild<QComboBox*>(QStringLiteral("wwDBLookupComboBANK")), qryMaster, QStringLiteral("BANKID"),
                              lookups()->LOOK_BANK, QStringLiteral("BANKID"), QStringLiteral("BANKName"));
    }
}

// Pay type and source are shown only for a cash purchase; unticking keeps their values.
void TFormStoreDouble::OnHeadDataChanged()
{
    TFormTradeBill::OnHeadDataChanged();
    // An empty head counts as no cash purchase, so both editors are hidden then; SFLAG is not read
    // in that case.
    const bool cash = !MasterEmpty() && qryMaster->fieldByName(QStringLiteral("SFLAG")).asInteger() == 1;
    for (const char* name : {"wwDBLookupComboPAYTYPE", "wwDBLookupComboBANK"})
        ShowHeadEditor(name, cash);
}

// Printing and layout design differ only in the design flag, which must be given the same value in
// PrintVariables and in PrintBill.
void TFormStoreDouble::PrintCurrentBill()
{
    PrintBill(PrintVariables(false), nullptr, false, qryDetail);
}

void TFormStoreDouble::DesignPrintLayout()
{
    PrintBill(PrintVariables(true), nullptr, true, qryDetail);
}

void TFormStoreDouble::PullOrderLines()
{
    // The supplier is checked before the editing state: without one the operator gets a message
    // even outside editing, while with one the click does nothing unless the bill is being edited.
    // An id made of blanks counts as none.
    const QString vendor = qryMaster->value(QStringLiteral("VENDORID")).toString().trimmed();
    if (vendor.isEmpty())
        Refuse(QStringLiteral("先选择供应商"));
    if (!MasterEditing())
        return;
    PullPurchaseOrderLines(services(), qryDetail, vendor);
}

// ---------------------------------------------------------------- direct shipment

TFormZFDBILL::TFormZFDBILL(const WindowArgs& args, QWidget* parent)
    : TFormTradeBill(BillKindOf<TFormZFDBILL>(), TradeSide::Sales, args, parent)
{
}

void TFormZFDBILL::DefineWindowFields()
{
    // The common fields are defined first and the purchase side is added to them, as this bill
    // carries a purchase and a sales price on the same line.
    TFormTradeBill::DefineWindowFields();
    defineBillFields(*qryDetail, {
        {.name = "CGUNITPRICE", .label = "采购单价"},
        {.name = "CGAMT", .label = "采购金额", .type = Field::Float, .flags = C | BillField::ZeroShownEmpty, .decimals = 2},
    });
}

void TFormZFDBILL::AddOwnHeadEditors()
{
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "客户：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBComboDlg2", .caption = "供应商：", .field = "VENDORName", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditOLDBILLCODE", .caption = "原始单号：", .field = "OLDBILLCODE"},
        {.name = "wwDBEditINVOICECODE", .caption = "发票号：", .field = "INVOICECODE"},
        {.name = "wwDBDateINVOICEDATE", .caption = "发票日期：", .field = "INVOICEDATE", .kind = HeadEditor::Date},
        {.name = "wwCheckBoxYaoPiao", .caption = "要  票：", .field = "YaoPiaoFlag", .kind = HeadEditor::CheckBox},
    });
    AddInvoiceKindEditor(true);
    AllowEmptyDate(this, "wwDBDateINVOICEDATE");
    // Two parties stand on one head, so each picker gets its own id field, flag field and combo
    // name; mixing them up would write the client into the supplier's fields.
    BindPartyPicker("wwDBComboDlg1", &SelectClient, "CLIENTID", "ClientFlag", "wwDBLookupClient",
                    lookups() ? lookups()->LOOK_VIEWCLIENT : nullptr);
    BindPartyPicker("wwDBComboDlg2", &SelectVendor2011, "VENDORID", "VendorFlag", "wwDBLookupVendor",
                    lookups() ? lookups()->Look_VIEWVENDOR : nullptr);
    AddInvoiceButton(0);
    QPushButton* pull = AddLineButton(QStringLiteral("ButtonSELECT"), QStringLiteral("选择订单"));
    connect(pull, &QPushButton::clicked, this, guarded([this] { PullOrderLines(); }));
    // the print button's drop-down: two more formats; the settings menu: their layouts
    auto* formats = new QMenu(this);
    formats->setObjectName(QStringLiteral("PopupMenu2"));
    // The inherited N1 action becomes the layout entry for format one, and a second entry for
    // format two is put in front of N2.
    N1->setText(QStringLiteral("设置打印格式一"));
    QAction* layoutTwo = new QAction(QStringLiteral("设置打印格式二"), this);
    guardedBy(layoutTwo, "X")->setObjectName(QStringLiteral("N3"));
    PopupMenu1->insertAction(N2, layoutTwo);
    // Drops the handlers already connected to N1, so a click does not also run the inherited
    // layout action. It must stay ahead of the loop below, or it would remove the new connection
    // as well.
    disconnect(N1, &QAction::triggered, nullptr, nullptr);
    // Ties four menu actions to a format number and a design flag, so printing and layout design
    // share PrintFormat.
    const struct
    {
        QAction* action;
        int format;
        bool design;
    } uses[] = {{.action = formats->addAction(QStringLiteral("打印格式一")), .format = 1, .design = false},
                {.action = formats->addAction(QStringLiteral("打印格式二")), .format = 2, .design = false},
                {.action = N1, .format = 1, .design = true},
                {.action = layoutTwo, .format = 2, .design = true}};
    for (const auto& u : uses) {
        // Copied into locals for the lambda to capture by value: the table is gone when this
        // method ends, but the clicks come later.
        const int format = u.format;
        const bool design = u.design;
        connect(u.action, &QAction::triggered, this, guarded([this, format, design] { PrintFormat(format, design); }));
    }
    // The positions follow the order of the two addAction calls in the table, format one first.
    // Swapping those rows would swap the object names.
    formats->actions().at(0)->setObjectName(QStringLiteral("MenuItem1"));
    formats->actions().at(1)->setObjectName(QStringLiteral("MenuItem2"));
    QToolButton* print = toolButton(QStringLiteral("ToolButtonPRINT"));
    print->setMenu(formats);
    // The button's main part keeps its own click, and only the arrow beside it opens the list of
    // formats.
    print->setPopupMode(QToolButton::MenuButtonPopup);
    wwDBGrid1->setColumns(GridColumns({{"GOODSID", "钢材编号"}, {"GOODSNAME", "钢材名称"}, {"SPECNAME", "规格"}, {"SpecNameD", "规格D"}, {"ChangDuMi", "长度(米)"},
                    {"ChanDi", "产地"}, {"CaiZhi", "材质"}, {"MAKEAREA", "产地D"}, {"MODELNAME", "材质D"}, {"JianShu", "件数"}, {"Rate1", "每件数量"},
                    {"LingTou", "零头"}, {"UNITQTY", "数量"}, {"UNIT", "单位"}, {"FuZhuQTY", "辅助数量"}, {"QUANTITY", "重量(吨)"}, {"LSRATE", "理算系数"},
                    {"LLZhongLiang", "理论重量(吨)"}, {"PRICETYPENAME", "计价类别"}, {"CGUNITPRICE", "采购单价"}, {"CGAMT", "采购金额"}, {"UNITPRICE", "销售单价"},
                    {"DISC", "折扣比率"}, {"TAXRATE", "税率"}, {"TAXJIN", "税金"}, {"AMT", "货款金额"}, {"TAXAMT", "价税合计"}, {"YunFeiFT", "运费分摊"}, {"MEMO", "备注"},
                    {"USERNAME1", "自定义列1"}, {"USERNAME2", "自定义列2"}, {"DXSPrice", "销售价(吨)"}, {"MXSPrice", "销售价(数量)"}, {"MiZhong", "米重(公斤)"},
                    {"ZongLen", "总长(米)"}}));
    DetailGrid->setColumns(GridColumns({{"BILLDATE", "单据日期"}, {"CODE", "单据号"}, {"VENDORName", "供应商"}, {"CLIENTNAME", "客户"}, {"FLAGPOSTNAME", "单据状态"},
                    {"YaoPiaoFlag", "要票"}, {"STATUS", "已开发票"}, {"INVOICECODE", "发票号"}, {"INVOICEDATE", "发票日期"},
                    {"INVOICENAME", "发票类型"}, {"OLDBILLCODE", "原始单号"}, {"MAKEMAN", "制单人"}, {"POSTMAN", "记帐人"}}));
}

void TFormZFDBILL::PrintFormat(int format, bool design)
{
    // The template name is changed just for this call, and the format number is padded to two
    // digits: format 2 gives STOREZFDM02. The old name is put back on both ways out, and an
    // exception is passed on so the caller still learns that printing stopped.
    const QString kept = PrintTemplateName;
    PrintTemplateName = QStringLiteral("STOREZFDM%1").arg(format, 2, 10, QLatin1Char('0'));
    try {
        PrintBill(PrintVariables(design), qryDetail, design);
    } catch (...) {
        PrintTemplateName = kept;
        throw;
    }
    PrintTemplateName = kept;
}

void TFormZFDBILL::CalcLineFields(Dataset& lines)
{
    TFormTradeBill::CalcLineFields(lines);
    const Field& type = lines.fieldByName(QStringLiteral("PRICETYPE"));
    // A missing price type, or one other than 0 and 1, leaves CGAMT untouched by this method.
    if (type.isNull() || (type.asInteger() != 0 && type.asInteger() != 1))
        return;
    // Type 1 charges by weight, type 0 by quantity. With QUANTITY 2.5 and a purchase price of
    // 4000, type 1 gives 10000.00; with UNITQTY 100 and a price of 25.5, type 0 gives 2550.00.
    const Decimal q = type.asInteger() == 1 ? dec(lines, "QUANTITY") : dec(lines, "UNITQTY");
    lines.setValue(QStringLiteral("CGAMT"), RoundMoneyPlaces(q * dec(lines, "CGUNITPRICE"), 2).toVariant());
}

void TFormZFDBILL::PullOrderLines()
{
    // Order lines are fetched for one client, so the client must be chosen first. As in the
    // purchase inbound, a missing party is reported even outside editing, while a bill not being
    // edited is passed over without a message.
    const QString client = qryMaster->value(QStringLiteral("CLIENTID")).toString().trimmed();
    if (client.isEmpty())
        Refuse(QStringLiteral("先选择客户"));
    if (!MasterEditing())
        return;
    PullSalesOrderLines(services(), qryDetail, client);
}
