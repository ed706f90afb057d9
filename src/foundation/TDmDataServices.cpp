// The shared data services of the data module: names by id and line fills from the lookups in
// memory, new goods keys, the cost recalculation and stored tree-list layouts.
#include "foundation/TDmData.h"

#include "data/Dataset.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "foundation/PublicRoutines.h"
#include "foundation/TSystemInfo.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QString nameOf(Dataset* lookup, const char* keyField, const QString& id, const char* resultField)
{
    if (!lookup || !lookup->isOpen() || !lookup->locate(QString::fromLatin1(keyField), id))
        return {};
    return lookup->fieldByName(QString::fromLatin1(resultField)).asString();
}

enum class As { Text, Number, Integer };
struct Copy
{
    const char* from;
    const char* to;     // nullptr: the same name
    As as = As::Text;
};

void copyFields(Dataset& from, Dataset& to, std::initializer_list<Copy> copies)
{
    for (const Copy& c : copies) {
        const Field& src = from.fieldByName(QString::fromLatin1(c.from));
        Field& dst = to.fieldByName(QString::fromLatin1(c.to ? c.to : c.from));
        switch (c.as) {
        case As::Text: dst.setValue(src.asString()); break;
        case As::Number: dst.setValue(QVariant::fromValue(src.asDecimal())); break;
        case As::Integer: dst.setValue(src.asInteger()); break;
        }
    }
}

// Locates the row of the dataset's key value in the lookup; false leaves everything as it is.
bool found(Dataset* lookup, Dataset& ds, const char* field, const char* lookupField = nullptr)
{
    const QVariant key = ds.value(QString::fromLatin1(field));
    return lookup && lookup->isOpen()
        && lookup->locate(QString::fromLatin1(lookupField ? lookupField : field), key.toString());
}

const std::initializer_list<Copy> kGoodsHead = {
    {.from = "CODE", .to = "goodsCODE"},
    {.from = "name", .to = "goodsname"},
};
} // namespace

// ---------------------------------------------------------------- names

QString TDmData::GetStoreName(const QString& id) { return nameOf(Look_Stock_All, "STOREID", id, "STOREname"); }
QString TDmData::GetVendorName(const QString& id) { return nameOf(Look_VENDOR, "VENDORID", id, "Name"); }
QString TDmData::GetClientName(const QString& id)
{
    if (id == QLatin1String("9999"))
        return QStringLiteral("自营业务");
    return nameOf(Ready(Look_CLIENT), "CLIENTID", id, "Name");
}
QString TDmData::GetGoodsTypeFullName(const QString& code) { return nameOf(Look_GoodsTypeRead, "LCODE", code, "FullName"); }
QString TDmData::GetEmployeeName(const QString& id) { return nameOf(Look_YEWUYUAN, "EMPID", id, "NAME"); }
QString TDmData::GetEmpTypeName(const QString& code) { return nameOf(Look_EMPTYPE, "CODE", code, "Name"); }
QString TDmData::GetAreaName(const QString& code) { return nameOf(Look_Area, "LCODE", code, "Name"); }
QString TDmData::GetDepartmentName(const QString& id) { return nameOf(Look_BUMEN, "BUMENID", id, "BUMENName"); }
QString TDmData::GetTariffName(const QString& id) { return nameOf(LOOK_GoodsTypeDJ, "GoodsTypeDJID", id, "Name"); }
QString TDmData::GetRukuTypeName(const QString& id) { return nameOf(Look_RUKUTYPE, "RUKUTYPEID", id, "Name"); }
QString TDmData::GetBankName(const QString& id) { return nameOf(LOOK_BANK, "BANKID", id, "BANKName"); }
QString TDmData::GetPayTypeName(const QString& id) { return nameOf(LOOK_PAYTYPE, "PAYTYPEID", id, "PAYTYPEName"); }
QString TDmData::GetInTypeName(const QString& code) { return nameOf(LOOK_INTYPE, "LCODE", code, "Name"); }
QString TDmData::GetOutTypeName(const QString& code) { return nameOf(LOOK_OUTTYPE, "LCODE", code, "Name"); }
QString TDmData::GetTransportUnitName(const QString& id) { return nameOf(LOOK_YunShuDW, "YunShuDWID", id, "YunShuDWName"); }
QString TDmData::GetCredTypeName(const QString& id) { return nameOf(Look_Credtype_ALL, "CredTypeID", id, "Name"); }

QString TDmData::GetShelfName(const QString& storeShelfId)
{
    Dataset* ds = Look_StoreHuaJia;
    if (!ds || !ds->isOpen() || !ds->locate(QStringLiteral("STOREIDHUOJIAID"), storeShelfId))
        return {};
    return ds->fieldByName(QStringLiteral("StoreName")).asString() + QStringLiteral("   ")
         + ds->fieldByName(QStringLiteral("huojiaCODE")).asString();
}

QString TDmData::GetInvoiceKindName(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("收据");
    case 2: return QStringLiteral("普通发票");
    case 3: return QStringLiteral("增值税发票");
    default: return {};
    }
}

// ---------------------------------------------------------------- line fills

namespace {
// The goods fill, with the length or, for the meter bills, without it.
void copyGoodsFields(Dataset& goods, Dataset& ds, bool withLength)
{
    copyFields(goods, ds, kGoodsHead);
    copyFields(goods, ds,
               {
                   {.from = "unit", .to = nullptr},
                   {.from = "SPECNAME", .to = nullptr},
                   {.from = "INF_COSTINGTYPEID", .to = nullptr, .as = As::Integer},
                   {.from = "Dmaxpprice", .to = nullptr, .as = As::Number},
                   {.from = "DMINSprice", .to = nullptr, .as = As::Number},
                   {.from = "MQTYmaxpprice", .to = nullptr, .as = As::Number},
                   {.from = "MQTYMINSprice", .to = nullptr, .as = As::Number},
                   {.from = "RATE", .to = "LSRATE", .as = As::Number},
                   {.from = "USERNAME1", .to = nullptr},
                   {.from = "USERNAME2", .to = nullptr},
               });
    if (withLength)
        copyFields(goods, ds, {{.from = "ChangDu", .to = nullptr, .as = As::Number}});
    copyFields(goods, ds,
               {
                   {.from = "MODELNAME", .to = nullptr},
                   {.from = "MAKEAREA", .to = nullptr},
                   {.from = "MaxRate", .to = nullptr, .as = As::Number},
                   {.from = "MinRate", .to = nullptr, .as = As::Number},
                   {.from = "UNIT1", .to = nullptr},
                   {.from = "Rate1", .to = nullptr, .as = As::Number},
               });
}
} // namespace

void TDmData::FillGoodsFields(Dataset& ds)
{
    if (found(Ready(Look_goods), ds, "GoodsID"))
        copyGoodsFields(*Look_goods, ds, true);
}

void TDmData::FillGoodsFieldsMeter(Dataset& ds)
{
    if (!found(Ready(Look_goods), ds, "GoodsID"))
        return;
    copyGoodsFields(*Look_goods, ds, false);
    copyFields(*Look_goods, ds, {
        {.from = "ChangDuMi", .to = nullptr, .as = As::Number},
        {.from = "MiZhong", .to = nullptr, .as = As::Number},
    });
}

void TDmData::FillGoodsBasicFields(Dataset& ds)
{
    if (!found(Ready(Look_goods), ds, "GoodsID"))
        return;
    copyFields(*Look_goods, ds, kGoodsHead);
    copyFields(*Look_goods, ds, {{.from = "SPECNAME", .to = nullptr}, {.from = "unit", .to = nullptr}});
}

void TDmData::FillGoodsModelFields(Dataset& ds)
{
    if (!found(Ready(Look_goods), ds, "GoodsID"))
        return;
    copyFields(*Look_goods, ds, kGoodsHead);
    copyFields(*Look_goods, ds, {
        {.from = "unit", .to = nullptr},
        {.from = "SPECNAME", .to = nullptr},
        {.from = "MODELNAME", .to = nullptr},
        {.from = "MAKEAREA", .to = nullptr},
    });
}

void TDmData::FillGoodsFieldsByCode(Dataset& ds)
{
    if (!found(Ready(Look_goods), ds, "GoodsCODE", "CODE"))
        return;
    copyFields(*Look_goods, ds,
               {
                   {.from = "name", .to = "goodsname"},
                   {.from = "unit", .to = nullptr},
                   {.from = "SPECNAME", .to = nullptr},
                   {.from = "USERNAME1", .to = nullptr},
                   {.from = "USERNAME2", .to = nullptr},
                   {.from = "ChangDu", .to = nullptr, .as = As::Number},
                   {.from = "MODELNAME", .to = nullptr},
                   {.from = "MAKEAREA", .to = nullptr},
                   {.from = "UNIT1", .to = nullptr},
                   {.from = "Rate1", .to = nullptr, .as = As::Number},
               });
}

void TDmData::FillGoodsDefaultStore(Dataset& ds)
{
    if (!found(Ready(Look_goods), ds, "GoodsID"))
        return;
    const QString store = Look_goods->fieldByName(QStringLiteral("STOREID")).asString();
    if (!store.trimmed().isEmpty() && ds.fieldByName(QStringLiteral("STOREID")).asString().trimmed().isEmpty())
        ds.setValue(QStringLiteral("STOREID"), store);
}

void TDmData::FillVendorFields(Dataset& ds)
{
    if (!Look_VIEWVENDOR || !Look_VIEWVENDOR->isOpen()
        || !Look_VIEWVENDOR->locate({QStringLiteral("VENDORID"), QStringLiteral("VendorFlag")},
                                    {ds.value(QStringLiteral("VENDORID")), ds.value(QStringLiteral("VendorFlag"))}))
        return;
    copyFields(*Look_VIEWVENDOR, ds, {
        {.from = "Name", .to = "VendorName"},
        {.from = "CONTATOR", .to = "VendorCONTATOR"},
        {.from = "PHONE", .to = "VendorPHONE"},
    });
}

void TDmData::FillClientFields(Dataset& ds)
{
    if (!found(Ready(LOOK_VIEWCLIENT), ds, "CLIENTID"))
        return;
    copyFields(*LOOK_VIEWCLIENT, ds, {
        {.from = "Name", .to = "CLIENTName"},
        {.from = "CONTATOR", .to = "CLIENTCONTATOR"},
        {.from = "PHONE", .to = "CLIENTPHONE"},
    });
}

namespace {
// The income and expense category fills open their lookup first when it is closed.
void fillCategory(Dataset* lookup, Dataset& ds)
{
    if (lookup && !lookup->isOpen())
        lookup->open();
    if (found(lookup, ds, "LCODE"))
        copyFields(*lookup, ds, {
            {.from = "LCODE", .to = nullptr},
            {.from = "PREVNO", .to = nullptr},
            {.from = "name", .to = nullptr},
        });
}
} // namespace

void TDmData::FillInTypeFields(Dataset& ds) { fillCategory(LOOK_INTYPE, ds); }
void TDmData::FillOutTypeFields(Dataset& ds) { fillCategory(LOOK_OUTTYPE, ds); }

void TDmData::FillSubjectFields(Dataset& ds)
{
    if (!found(LooK_ItemInfo_ALL, ds, "ItemBM"))
        return;
    copyFields(*LooK_ItemInfo_ALL, ds, {
        {.from = "Fullname", .to = "ItemMC"},
        {.from = "JHD", .to = nullptr, .as = As::Integer},
    });
}

void TDmData::CalcAuxQuantityText(Dataset& ds)
{
    const Decimal pieces = ds.fieldByName(QStringLiteral("UnitQTY")).asDecimal();
    const Decimal rate = ds.fieldByName(QStringLiteral("Rate1")).asDecimal();
    Decimal q = pieces.abs();
    QString text;
    if (rate > Decimal()) {
        // Whole packs, exactly: the quotient cut toward zero, checked against the rate.
        qint64 n = (q / rate).toInt64Truncated();
        while (n > 0 && rate * Decimal(n) > q)
            --n;
        while (rate * Decimal(n + 1) <= q)
            ++n;
        if (n > 0) {
            text = QString::number(n) + ds.fieldByName(QStringLiteral("unit1")).asString();
            q = q - rate * Decimal(n);
        }
    }
    QString result = q.isZero() ? text : text + q.toString() + ds.fieldByName(QStringLiteral("Unit")).asString();
    if (pieces.isNegative())
        result = QStringLiteral("-") + result;
    ds.setValue(QStringLiteral("FuZhuQTY"), result);
}

void TDmData::AQryGOODSAfterInsert(Dataset& ds)
{
    const QString type = Look_GoodsType && Look_GoodsType->isOpen() && !Look_GoodsType->isEmpty()
                             ? Look_GoodsType->fieldByName(QStringLiteral("LCODE")).asString()
                             : QString();
    const GoodsKey key = GetGoodsKey(type);
    ds.setValue(QStringLiteral("GOODSID"), key.id);
    ds.setValue(QStringLiteral("CODE"), key.code);
    ds.setValue(QStringLiteral("INF_COSTINGTYPEID"), 1);  // moving weighted average
    ds.setValue(QStringLiteral("LCODE"), type);
}

// ---------------------------------------------------------------- server work

bool TDmData::IsQueryEmpty(const QString& sql)
{
    QSqlQuery q(cntRemote());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw SqlError(q.lastError().text());
    return !q.next();
}

bool TDmData::RecalcCurrentCost()
{
    ProcResult r;
    {
        WaitScope wait(QStringLiteral("正在进行重算本期成本工作，请稍候......"));
        r = callProc(QStringLiteral("STORE_Calculate_Aprice"), {SysInfo.StockPeriod}, cntRemote());
    }
    if (!r.ok)
        TAccessDialog::WarningBox(QStringLiteral("不可知原因导致重算本期成本失败，请查明后再来进行重算本期成本！"));
    else if (r.toInt(QStringLiteral("flagreturn")) != 2)
        TAccessDialog::WarningBox(QStringLiteral("不可知原因导致重算本期成本失败000，请查明后再来进行重算本期成本！"));
    else
        return true;
    return false;
}

void TDmData::LoadTreeColumns(QList<TreeColumn>& columns, const QString& billName)
{
    QSqlQuery q(cntRemote());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT feildname, dbvisible, dbindex, dblinecount, dbcolindex, dbrowindex, dbbandindex, "
                             "dbcaption, dbwidth FROM setcoldbtree WHERE billname = ?"));
    q.addBindValue(billName);
    if (!q.exec())
        throw SqlError(q.lastError().text());
    while (q.next()) {
        const QString field = q.value(0).toString();
        for (TreeColumn& c : columns) {
            if (c.fieldName.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            c.fieldName = field;
            c.visible = q.value(1).toBool();
            c.index = q.value(2).toInt();
            c.lineCount = q.value(3).toInt();
            c.colIndex = q.value(4).toInt();
            c.rowIndex = q.value(5).toInt();
            c.bandIndex = q.value(6).toInt();
            c.caption = q.value(7).toString();
            c.width = q.value(8).toInt();
        }
    }
}

// ---------------------------------------------------------------- tariff and fee fills

namespace {
const std::initializer_list<Copy> kTariffUnits = {
    {.from = "ZhongLiangDanWei", .to = nullptr},
    {.from = "TiJiDanWei", .to = nullptr},
    {.from = "JiFeiSuanFa", .to = nullptr, .as = As::Integer},
    {.from = "JiJiaShuLiang", .to = nullptr},
};

// A price output of a lookup procedure; false when the call or the value is not usable.
bool procPrice(const ProcResult& r, const char* output, Decimal* price)
{
    if (!r.ok || !r.hasRow())
        return false;
    bool ok = false;
    *price = Decimal::fromVariant(r.value(QString::fromLatin1(output)), &ok);
    return ok;
}
} // namespace

QString TDmData::FeeMethodName(int method)
{
    switch (method) {
    case 1: return QStringLiteral("按天周期计费");
    case 2: return QStringLiteral("按周周期计费不足一周按一周计费");
    case 3: return QStringLiteral("按月周期计费不足一月按一月计费");
    case 4: return QStringLiteral("按季度周期计费不足一季度按一季度计费");
    case 5: return QStringLiteral("按天周期计费不足N天按N天计费");
    case 6: return QStringLiteral("固定天数计费超期单独计费");
    case 7: return QStringLiteral("按天计费不足N天按N天计费");
    default: return {};
    }
}

void TDmData::SetFeeMethodName(Dataset& ds)
{
    const QString name = FeeMethodName(ds.fieldByName(QStringLiteral("JifeiSuanFa")).asInteger());
    if (!name.isEmpty())
        ds.setValue(QStringLiteral("JifeiSuanFaName"), name);
}

void TDmData::FillTariffFromGoods(Dataset& lines, const QString& contractBillId)
{
    if (!found(Ready(Look_VIEWGoods_GoodsTypeDJ), lines, "GOODSID"))
        return;
    copyFields(*Look_VIEWGoods_GoodsTypeDJ, lines, kTariffUnits);
    FillContractPrices(lines, contractBillId);
    copyFields(*Look_VIEWGoods_GoodsTypeDJ, lines,
               {
                   {.from = "DanZhong", .to = nullptr, .as = As::Number},
                   {.from = "NDays", .to = nullptr, .as = As::Integer},
                   {.from = "GuDingDayS", .to = nullptr, .as = As::Integer},
               });
}

void TDmData::FillContractPrices(Dataset& lines, const QString& contractBillId)
{
    const ProcResult r = callProc(QStringLiteral("GET_UNITPrice"),
                                  {lines.fieldByName(QStringLiteral("GOODSID")).asString(), contractBillId}, cntRemote());
    Decimal price, overdue;
    if (!procPrice(r, "UNITPrice", &price) || !procPrice(r, "ChaoQiPrice", &overdue))
        price = overdue = Decimal();
    lines.setValue(QStringLiteral("UNITPrice"), QVariant::fromValue(price));
    lines.setValue(QStringLiteral("ChaoQiPrice"), QVariant::fromValue(overdue));
}

void TDmData::FillFeesFromShelf(Dataset& master, Dataset& lines)
{
    // The client's batches on the line's slot that still hold stock. Where several do, the
    // line's own batch comes first, then batches of the line's goods, then the oldest.
    const Field* batch = lines.findField(QStringLiteral("BATCHREFID"));
    Dataset flow;
    flow.setObjectName(QStringLiteral("Look_DETAILBILLFLOW"));
    flow.setSql(QStringLiteral(
        "SELECT * FROM detailbillflow WHERE inoutflag = 1 AND eqty > 0 AND storeidhuojiaid = :slot "
        "AND clientid = :client ORDER BY coalesce(batchrefid = :batch, false) DESC, "
        "coalesce(goodsid = :goods, false) DESC, goodsdate, id"));
    flow.setParam(QStringLiteral("slot"), lines.fieldByName(QStringLiteral("StoreID")).asString());
    flow.setParam(QStringLiteral("client"), master.fieldByName(QStringLiteral("ClientID")).asString());
    flow.setParam(QStringLiteral("batch"), batch ? batch->asString() : QString());
    flow.setParam(QStringLiteral("goods"), lines.fieldByName(QStringLiteral("GOODSID")).asString());
    flow.open();
    if (flow.isEmpty())
        return;
    copyFields(flow, lines, kTariffUnits);
    copyFields(flow, lines,
               {
                   {.from = "UNITPrice", .to = nullptr, .as = As::Number},
                   {.from = "ChaoQiPrice", .to = nullptr, .as = As::Number},
                   {.from = "EBanShu", .to = "BanShu", .as = As::Number},
                   {.from = "DanZhong", .to = nullptr, .as = As::Number},
                   {.from = "NDays", .to = nullptr, .as = As::Integer},
                   {.from = "MianShouDays", .to = nullptr, .as = As::Integer},
                   {.from = "GuDingDayS", .to = nullptr, .as = As::Integer},
               });
}

void TDmData::FillTariffFields(Dataset& lines)
{
    if (!found(LOOK_GoodsTypeDJ, lines, "GoodsTypeDJID"))
        return;
    copyFields(*LOOK_GoodsTypeDJ, lines,
               {
                   {.from = "CODE", .to = "GoodsTypeDJCODE"},
                   {.from = "name", .to = "GoodsTypeDJname"},
                   {.from = "JiJiaShuLiang", .to = nullptr},
                   {.from = "ZhongLiangDanWei", .to = nullptr},
                   {.from = "TiJiDanWei", .to = nullptr},
                   {.from = "JiFeiSuanFa", .to = nullptr, .as = As::Integer},
                   {.from = "NDays", .to = nullptr, .as = As::Integer},
                   {.from = "GuDingDayS", .to = nullptr, .as = As::Integer},
               });
}

void TDmData::FillTariffPrices(Dataset& lines)
{
    if (found(LOOK_GoodsTypeDJ, lines, "GoodsTypeDJID"))
        copyFields(*LOOK_GoodsTypeDJ, lines, {
            {.from = "UNITPrice", .to = nullptr, .as = As::Number},
            {.from = "ChaoQiPrice", .to = nullptr, .as = As::Number},
        });
}

void TDmData::FillExtraFeeFields(Dataset& feeLines)
{
    if (found(LOOK_ZaFeiDJ, feeLines, "ZaFeiDJID"))
        copyFields(*LOOK_ZaFeiDJ, feeLines, {
            {.from = "CODE", .to = "ZaFeiDJCode"},
            {.from = "Name", .to = "ZaFeiDJName"},
            {.from = "UNIT", .to = nullptr},
        });
}

void TDmData::FillExtraFeePrice(Dataset& feeLines)
{
    if (found(LOOK_ZaFeiDJ, feeLines, "ZaFeiDJID"))
        copyFields(*LOOK_ZaFeiDJ, feeLines, {{.from = "UNITPRICE", .to = nullptr, .as = As::Number}});
}

void TDmData::FillExtraFeeContractPrice(Dataset& feeLines, const QString& contractBillId, int contractKind)
{
    const ProcResult r = callProc(QStringLiteral("GET_ZaFeiPrice"),
                                  {feeLines.fieldByName(QStringLiteral("ZaFeiDJID")).asString(), contractBillId, contractKind},
                                  cntRemote());
    Decimal price;
    if (!procPrice(r, "UNITPrice", &price))
        price = Decimal();
    feeLines.setValue(QStringLiteral("UNITPrice"), QVariant::fromValue(price));
}
