/*
 * Gives storage contracts their dates, goods id, prices and amounts. The head's quantity, monthly
 * price and two dates feed MonthlyRent and ContractTotal; CalcHeadFields puts their results in the
 * calculated head fields, and WriteTotals works the total out again for SUMAMT. A window must call
 * SetUpClientAndFees during its setup, because PickParty uses the m_client object created there.
 */
#include "documents/TFormStorageContract.h"

#include "documents/PartyLookup.h"

#include "data/DBComboDlg.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"
#include "foundation/TSystemInfo.h"

#include <QComboBox>
#include <cmath>

TFormStorageContract::TFormStorageContract(const BillKind& kind, const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(kind, args, parent)
{
    // Both amounts are calculated fields filled by CalcHeadFields. The values put in are
    // unrounded; two places are only declared here.
    defineBillFields(*qryMaster, {
        {.name = "YueZuAMT", .label = "月租金额", .type = Field::Float, .flags = BillField::Calc, .decimals = 2},
        {.name = "ZongAMT", .label = "总金额", .type = Field::Float, .flags = BillField::Calc, .decimals = 2},
    });
}

void TFormStorageContract::SetUpClientAndFees()
{
    // The wwDBComboDlg1 editor must already exist, since it is found by name. The lambda asks for
    // the editing state at the time of use instead of fixing it at setup.
    m_client = new PartyLookup(findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlg1")), qryMaster,
                               {.combo = "wwDBLookupClient", .idField = "CLIENTID", .flagField = "ClientFlag",
                                .list = lookups() ? lookups()->LOOK_VIEWCLIENT : nullptr, .listKey = "CLIENTID",
                                .keyed = lookups() ? lookups()->ClientParties : nullptr},
                               [this] { return MasterEditing(); });
    wwDBLookupClient = m_client->combo();

    SetFeeAndListColumns("单价", "计费数量");
    wwDBGrid2->setColumns({{.field = QStringLiteral("XuHao"), .title = QStringLiteral("序号"), .width = 4},
                           {.field = QStringLiteral("ZaFeiDJID"), .title = QStringLiteral("杂费编码"), .width = 16},
                           {.field = QStringLiteral("ZaFeiDJName"), .title = QStringLiteral("杂费名称"), .width = 16},
                           {.field = QStringLiteral("UNITPRICE"), .title = QStringLiteral("单价"), .width = 10},
                           {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 6},
                           {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注"), .width = 30}});
}

void TFormStorageContract::PickParty()
{
    if (SelectClient(services(), qryMaster, QStringLiteral("CLIENTID")))
        m_client->takePicked();   // the picker lists the clients
}

void TFormStorageContract::OnLineFieldChanged(const QString& field)
{
    // Names TFormThreeTableMB directly, so a TFormColdStorageBill version of this handler would
    // not run.
    TFormThreeTableMB::OnLineFieldChanged(field);
    if (field.compare(QLatin1String("GoodsTypeDJID"), Qt::CaseInsensitive) == 0 && MasterEditing() && lookups())
        fills()->FillTariffPrices(*qryDetail);
}

void TFormStorageContract::OnFeeLineFieldChanged(const QString& field)
{
    if (field.compare(QLatin1String("ZaFeiDJID"), Qt::CaseInsensitive) == 0 && MasterEditing() && lookups())
        fills()->FillExtraFeePrice(*qrySDetail);
}

void TFormStorageContract::NewBillOwnDefaults(Dataset& head)
{
    // With equal dates the day count is 0, so a new contract totals 0 until a date is changed.
    head.setValue(QStringLiteral("BeginDate"), SysInfo.SysDate);
    head.setValue(QStringLiteral("EndDate"), SysInfo.SysDate);
}

void TFormStorageContract::OnNewBill(Dataset& head)
{
    // The base runs first because the contract number is copied from CODE as it stands after that
    // call.
    TFormColdStorageBill::OnNewBill(head);
    head.setValue(QStringLiteral("HeTongBH"), head.value(QStringLiteral("CODE")));
}

void TFormStorageContract::OnNewLine(Dataset& lines)
{
    TFormColdStorageBill::OnNewLine(lines);
    // the engine's save keeps only lines with goods
    lines.setValue(QStringLiteral("GOODSID"), QStringLiteral("00000001"));
}

double TFormStorageContract::MonthlyRent(Dataset& head)
{
    return head.fieldByName(QStringLiteral("ZuCangQTY")).asFloat() * head.fieldByName(QStringLiteral("ZuCangPrice")).asFloat();
}

double TFormStorageContract::ContractTotal(Dataset& head)
{
    // Quantity 10 at 300 gives a rent of 3000; 45 days between the dates give 3000 × 1.5 = 4500. A
    // missing or invalid date counts as 0 days, so the total is 0.
    const QDate begin = head.fieldByName(QStringLiteral("BeginDate")).asDate();
    const QDate end = head.fieldByName(QStringLiteral("EndDate")).asDate();
    const qint64 days = begin.isValid() && end.isValid() ? std::llabs(begin.daysTo(end)) : 0;
    return MonthlyRent(head) * (double(days) / 30.0);
}

void TFormStorageContract::CalcHeadFields(Dataset& head)
{
    TFormColdStorageBill::CalcHeadFields(head);
    head.setValue(QStringLiteral("YueZuAMT"), MonthlyRent(head));
    head.setValue(QStringLiteral("ZongAMT"), ContractTotal(head));
}

void TFormStorageContract::CalcFeeLineFields(Dataset& feeLines)
{
    // Where both versions set the same field, the TFormColdStorageBill value stays, as it runs
    // last.
    TFormThreeTableMB::CalcFeeLineFields(feeLines);
    TFormColdStorageBill::CalcFeeLineFields(feeLines);
}

void TFormStorageContract::WriteTotals()
{
    // SUMAMT is written after the base call, so the contract total replaces any amount the base
    // put there.
    TFormColdStorageBill::WriteTotals();
    qryMaster->setValue(QStringLiteral("SUMAMT"), ContractTotal(*qryMaster));
}
