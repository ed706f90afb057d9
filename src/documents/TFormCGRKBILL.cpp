/*
 * Turns the cold-storage bill into a purchase receipt, where the head's party is a vendor while
 * the slots are still those of the head's CLIENTID. PickParty works on VENDORID, which PickSlot
 * demands before it offers slots. Choosing goods on a line makes OnLineFieldChanged ask a server
 * procedure for the purchase price, and CalcHeadFields supplies the vendor name shown in the list.
 */
#include "documents/TFormCGRKBILL.h"

#include "foundation/Pickers.h"
#include "foundation/StoragePickers.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "data/Decimal.h"
#include "data/ServerProc.h"

TFormCGRKBILL::TFormCGRKBILL(const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(BillKindOf<TFormCGRKBILL>(), args, parent) {}

void TFormCGRKBILL::SetUpWindow()
{
    DefineStorageFields();
    // The two units are shown in the goods columns but are not open to typing.
    for (const char* f : {"UNIT", "ZhongLiangDanWei"})
        defineBillFields(*qryDetail, {
            {.name = f, .label = nullptr, .type = Field::Unknown, .flags = BillField::ReadOnly},
        });
    // the template's price is a goods price here: money, two places as the amounts beside it
    qryDetail->fieldByName(QStringLiteral("UNITPRICE")).setDecimals(2);
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "供应商：", .field = "VENDORName", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEdit4", .caption = "入库总件数：", .field = "SUMQTY", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit6", .caption = "应付款总金额：", .field = "SUMAMT", .kind = HeadEditor::ReadOnly},
        // whether the bill wants an invoice: the invoice register lists only such posted bills
        {.name = "wwCheckBoxYaoPiao", .caption = "要  票：", .field = "YaoPiaoFlag", .kind = HeadEditor::CheckBox},
        {.name = "wwDBEdit5", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
        {.name = "wwDBEdit2", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit3", .caption = "审核：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
    });
    PlaceShelfEditor();
    PlacePricingEditor();
    SetGoodsColumns({
        {.field = "STORENAME", .title = "仓库名称与货架号", .width = 24},
        {.field = "GOODSID", .title = "货品编码", .width = 10},
        {.field = "GOODSNAME", .title = "货品名称", .width = 14},
        {.field = "SPECNAME", .title = "规格", .width = 12},
        {.field = "UNIT", .title = "单位", .width = 4},
        {.field = "ZhongLiangDanWei", .title = "重量单位", .width = 6},
        {.field = "DanZhong", .title = "单重", .width = 8},
        {.field = "UNITQTY", .title = "件数", .width = 8},
        {.field = "ZongZhong", .title = "总重量", .width = 10},
        {.field = "PRICETYPENAME", .title = "计价类别", .width = 8},
        {.field = "UNITPRICE", .title = "单价", .width = 10},
        {.field = "AMT", .title = "货款金额", .width = 12},
    });
    // the list names the vendor the goods were bought from
    SetFeeAndListColumns("单价", "计费数量", {{.field = "VendorNAME", .title = "供应商", .width = 0}});
}

void TFormCGRKBILL::PickParty()
{
    SelectVendor2011(services(), qryMaster, QStringLiteral("VENDORID"));
}

void TFormCGRKBILL::PickSlot()
{
    // The vendor only opens the way here: the slots offered are selected by CLIENTID, not by
    // VENDORID. No return follows the refusal, so the check counts on Refuse leaving the method.
    if (headText("VENDORID").isEmpty())
        Refuse(QStringLiteral("先选择供应商"));
    SelectClientShelf(*qryDetail, headText("CLIENTID"));
}

void TFormCGRKBILL::CalcHeadFields(Dataset& head)
{
    // The base calculates first, then the vendor name is added from the row's VENDORID. Without
    // lookups the field stays as the base left it.
    TFormColdStorageBill::CalcHeadFields(head);
    if (lookups())
        head.setValue(QStringLiteral("VendorNAME"), lookups()->GetVendorNameOfRow(head, QStringLiteral("VENDORID")));
}

void TFormCGRKBILL::OnLineFieldChanged(const QString& field)
{
    // The base handles every field first, so the purchase price set below replaces any price it
    // has put on the line. Only a change of GOODSID, in any letter case, while the head is being
    // edited goes on to the price query.
    TFormColdStorageBill::OnLineFieldChanged(field);
    if (field.compare(QLatin1String("GOODSID"), Qt::CaseInsensitive) != 0 || !MasterEditing())
        return;
    // A line without a pricing is asked for as pricing 1: a null PRICETYPE sends the goods id with
    // 1, a PRICETYPE of 2 sends it with 2.
    const Field& pricing = qryDetail->fieldByName(QStringLiteral("PRICETYPE"));
    const ProcResult r = callProc(QStringLiteral("get_cgprice"),
                                  {qryDetail->fieldByName(QStringLiteral("GOODSID")).asString(),
                                   pricing.isNull() ? 1 : pricing.asInteger()},
                                  TDmData::cntRemote());
    // The flag stays false when the call fails or returns no row. UNITPRICE is then cleared, so
    // the price of the goods chosen before does not stay on the line.
    bool ok = false;
    const Decimal price = r.ok && r.hasRow() ? Decimal::fromVariant(r.value(QStringLiteral("unitprice")), &ok) : Decimal();
    qryDetail->setValue(QStringLiteral("UNITPRICE"), ok ? QVariant::fromValue(price) : QVariant());
}
