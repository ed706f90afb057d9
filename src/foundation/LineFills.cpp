#include "foundation/LineFills.h"

#include "data/Dataset.h"
#include "data/KeyedLookup.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "foundation/LookupCache.h"
#include "foundation/PublicRoutines.h"
#include "foundation/TDmData.h"

#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <utility>

namespace {
using As = Field::CopyAs;
struct Copy
{
    const char* from;   // names are literals
    const char* to;     // nullptr: the same name
    As as = As::Text;
};

// The fields of a copy list, named once for a pair of datasets: a report fills row after row
// from the same lookup. A plan holds while both datasets live (fields stay as long as their
// dataset) and the list names the same literals.
struct CopyPlan
{
    const Copy* list = nullptr;
    std::vector<Copy> copies;
    QPointer<Dataset> from, to;
    std::vector<std::pair<const Field*, Field*>> fields;

    bool fits(const Dataset& f, const Dataset& t, std::initializer_list<Copy> c) const
    {
        if (list != c.begin() || from.data() != &f || to.data() != &t || copies.size() != c.size())
            return false;
        auto it = c.begin();
        for (const Copy& k : copies) {
            if (k.from != it->from || k.to != it->to || k.as != it->as)
                return false;
            ++it;
        }
        return true;
    }
};

// A write's notices may run another fill before this one is done (a grid or an editor brings
// about the calculation of a row, which fills it), and that fill moves the lookup to its own
// row: this fill goes on from the row it found.
class RowKept
{
public:
    explicit RowKept(Dataset& lookup) : m_lookup(lookup), m_row(lookup.recNo()) {}
    void restore() const
    {
        if (m_lookup.recNo() != m_row && m_row >= 0 && m_lookup.isOpen() && m_row < m_lookup.recordCount())
            m_lookup.moveTo(m_row);
    }

private:
    Dataset& m_lookup;
    int m_row;
};

void copyFields(Dataset& from, Dataset& to, std::initializer_list<Copy> copies)
{
    // a list written in place may share its address with another list of the same function, so
    // its first name helps place it
    thread_local std::array<CopyPlan, 32> plans;
    const quintptr at = reinterpret_cast<quintptr>(copies.begin()) ^ (copies.size() ? reinterpret_cast<quintptr>(copies.begin()->from) : 0);
    CopyPlan& slot = plans[((at >> 3) ^ (at >> 9)) % plans.size()];
    const RowKept row(from);
    if (slot.fits(from, to, copies)) {
        // out of its slot while it writes: a fill run by a write may take the slot for its own
        // list, whose fields this one would then go on writing
        CopyPlan plan = std::exchange(slot, CopyPlan{});
        for (size_t i = 0; i < plan.fields.size(); ++i) {
            plan.fields[i].second->setFrom(*plan.fields[i].first, plan.copies[i].as);
            row.restore();
        }
        if (!slot.list)
            slot = std::move(plan);
        return;
    }
    // resolved while copying, so a missing field throws where it did and leaves no plan
    slot = CopyPlan{};
    std::vector<std::pair<const Field*, Field*>> fields;
    for (const Copy& c : copies) {
        const Field& src = from.fieldByName(c.from);
        Field& dst = to.fieldByName(c.to ? c.to : c.from);
        dst.setFrom(src, c.as);
        row.restore();
        fields.emplace_back(&src, &dst);
    }
    slot = CopyPlan{.list = copies.begin(), .copies = copies, .from = &from, .to = &to, .fields = std::move(fields)};
}

// The same from the lookup's row of that key, which stays where its current row is (a window
// may show the lookup).
void copyKeyedFields(const Dataset& from, const char* keyField, const QString& key, Dataset& to,
                     std::initializer_list<Copy> copies)
{
    for (const Copy& c : copies) {
        const QVariant v = from.lookupValue({QString::fromLatin1(keyField)}, {key}, QString::fromLatin1(c.from));
        Field& dst = to.fieldByName(c.to ? c.to : c.from);
        switch (c.as) {
        case As::Text: dst.setValue(v.toString()); break;
        case As::Number: dst.setValue(QVariant::fromValue(Decimal::fromVariant(v))); break;
        case As::Integer: dst.setValue(v.toInt()); break;
        }
    }
}

// Locates the row of the dataset's key value in the lookup; false leaves everything as it is.
bool found(Dataset* lookup, Dataset& ds, const char* field, const char* lookupField = nullptr)
{
    const QVariant key = ds.fieldByName(field).value();
    return lookup && lookup->isOpen() && lookup->locate(lookup->fieldByName(lookupField ? lookupField : field), key.toString());
}

// Reads and locates the row of the dataset's key (or code) in a list read by key, on the
// lookup's fields (the first holds the key; the others must match too); false leaves
// everything as it is. A key not read yet brings the keys of every row of the dataset in one
// statement: reports and bills fill all their rows, and one statement per row would cost a
// round trip each. A key the server lacked is not asked again until the lookups are
// refreshed: fills run at every calculation of a row.
bool keyedFound(const LookupCache& lookups, KeyedLookup* keyed, Dataset& ds, std::initializer_list<const char*> fields,
                std::initializer_list<const char*> lookupFields)
{
    if (!keyed || !keyed->rows() || lookups.missingTables().contains(keyed->table()))
        return false;
    const int column = ds.fieldIndex(QString::fromLatin1(*fields.begin()));
    if (fields.size() == 1)
        return keyed->locateForRow(QString::fromLatin1(*lookupFields.begin()), ds.fieldByName(*fields.begin()).value(), ds,
                                   column);
    QStringList names;
    QVariantList values;
    for (const char* f : fields)
        values << ds.fieldByName(f).value();
    for (const char* f : lookupFields)
        names << QString::fromLatin1(f);
    if (!keyed->known(names.first(), values.first())) {
        if (column >= 0 && ds.recordCount() > 1)
            keyed->fetchColumn(names.first(), ds, column);
        else
            keyed->fetch(names.first(), {values.first()});
    }
    return keyed->rows()->isOpen() && keyed->rows()->locate(names, values);
}

bool goodsFound(LookupCache& lookups, Dataset& ds, const char* field, const char* lookupField = "GOODSID")
{
    return keyedFound(lookups, lookups.Goods, ds, {field}, {lookupField});
}

const std::initializer_list<Copy> kGoodsHead = {
    {.from = "CODE", .to = "goodsCODE"},
    {.from = "name", .to = "goodsname"},
};
} // namespace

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

void LineFills::FillGoodsFields(Dataset& ds)
{
    if (goodsFound(m_lookups, ds, "GoodsID"))
        copyGoodsFields(*m_lookups.Look_goods, ds, true);
}

QVariant LineFills::GoodsValue(Dataset& ds, const char* field)
{
    // a goods held already is read in place: the goods list does not move row after row
    if (Dataset* goods = m_lookups.Goods ? m_lookups.Goods->rows() : nullptr; goods && goods->isOpen()) {
        const Field* id = goods->findField("GOODSID");
        const Field* wanted = goods->findField(field);
        const QVariant key = ds.fieldByName("GoodsID").value();
        if (id && wanted && !key.toString().isEmpty())
            if (const QVariant v = goods->lookupValue(*id, key, *wanted); v.isValid())
                return v;
    }
    return goodsFound(m_lookups, ds, "GoodsID") ? m_lookups.Look_goods->fieldByName(field).value() : QVariant();
}

void LineFills::FillGoodsFieldsMeter(Dataset& ds)
{
    if (!goodsFound(m_lookups, ds, "GoodsID"))
        return;
    copyGoodsFields(*m_lookups.Look_goods, ds, false);
    copyFields(*m_lookups.Look_goods, ds, {
        {.from = "ChangDuMi", .to = nullptr, .as = As::Number},
        {.from = "MiZhong", .to = nullptr, .as = As::Number},
    });
}

void LineFills::FillGoodsBasicFields(Dataset& ds)
{
    if (!goodsFound(m_lookups, ds, "GoodsID"))
        return;
    copyFields(*m_lookups.Look_goods, ds, kGoodsHead);
    copyFields(*m_lookups.Look_goods, ds, {{.from = "SPECNAME", .to = nullptr}, {.from = "unit", .to = nullptr}});
}

void LineFills::FillGoodsModelFields(Dataset& ds)
{
    if (!goodsFound(m_lookups, ds, "GoodsID"))
        return;
    copyFields(*m_lookups.Look_goods, ds, kGoodsHead);
    copyFields(*m_lookups.Look_goods, ds, {
        {.from = "unit", .to = nullptr},
        {.from = "SPECNAME", .to = nullptr},
        {.from = "MODELNAME", .to = nullptr},
        {.from = "MAKEAREA", .to = nullptr},
    });
}

void LineFills::FillGoodsFieldsByCode(Dataset& ds)
{
    if (!goodsFound(m_lookups, ds, "GoodsCODE", "CODE"))
        return;
    copyFields(*m_lookups.Look_goods, ds,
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

void LineFills::FillGoodsDefaultStore(Dataset& ds)
{
    if (!goodsFound(m_lookups, ds, "GoodsID"))
        return;
    const QString store = m_lookups.Look_goods->fieldByName(QStringLiteral("STOREID")).asString();
    if (!store.trimmed().isEmpty() && ds.fieldByName(QStringLiteral("STOREID")).asString().trimmed().isEmpty())
        ds.setValue(QStringLiteral("STOREID"), store);
}

void LineFills::FillVendorFields(Dataset& ds)
{
    if (!keyedFound(m_lookups, m_lookups.VendorParties, ds, {"VENDORID", "VendorFlag"}, {"VENDORID", "VendorFlag"}))
        return;
    copyFields(*m_lookups.Look_VIEWVENDOR, ds, {
        {.from = "Name", .to = "VendorName"},
        {.from = "CONTATOR", .to = "VendorCONTATOR"},
        {.from = "PHONE", .to = "VendorPHONE"},
    });
}

void LineFills::FillClientFields(Dataset& ds)
{
    if (!keyedFound(m_lookups, m_lookups.ClientParties, ds, {"CLIENTID"}, {"CLIENTID"}))
        return;
    copyFields(*m_lookups.LOOK_VIEWCLIENT, ds, {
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

void LineFills::FillInTypeFields(Dataset& ds) { fillCategory(m_lookups.LOOK_INTYPE, ds); }
void LineFills::FillOutTypeFields(Dataset& ds) { fillCategory(m_lookups.LOOK_OUTTYPE, ds); }

void LineFills::FillSubjectFields(Dataset& ds)
{
    if (!found(m_lookups.LooK_ItemInfo_ALL, ds, "ItemBM"))
        return;
    copyFields(*m_lookups.LooK_ItemInfo_ALL, ds, {
        {.from = "Fullname", .to = "ItemMC"},
        {.from = "JHD", .to = nullptr, .as = As::Integer},
    });
}

void LineFills::CalcAuxQuantityText(Dataset& ds)
{
    // the rate as the row's Rate1 (a floating field) holds it
    const Decimal rate = Decimal::fromDouble(Decimal::fromVariant(GoodsValue(ds, "Rate1")).toDouble());
    ds.fieldByName("FuZhuQTY")
        .setValue(AuxQuantityText(ds.fieldByName("UnitQTY").asDecimal(), rate, GoodsValue(ds, "unit1").toString(),
                                  GoodsValue(ds, "Unit").toString()));
}

QString LineFills::AuxQuantityText(const Decimal& pieces, const Decimal& rate, const QString& packUnit, const QString& unit)
{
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
            text = QString::number(n) + packUnit;
            q = q - rate * Decimal(n);
        }
    }
    QString result = q.isZero() ? text : text + q.toString() + unit;
    if (pieces.isNegative())
        result = QStringLiteral("-") + result;
    return result;
}

void LineFills::AQryGOODSAfterInsert(Dataset& ds)
{
    const QString type = m_lookups.Look_GoodsType && m_lookups.Look_GoodsType->isOpen() && !m_lookups.Look_GoodsType->isEmpty()
                             ? m_lookups.Look_GoodsType->fieldByName(QStringLiteral("LCODE")).asString()
                             : QString();
    const GoodsKey key = GetGoodsKey(type);
    ds.setValue(QStringLiteral("GOODSID"), key.id);
    ds.setValue(QStringLiteral("CODE"), key.code);
    ds.setValue(QStringLiteral("INF_COSTINGTYPEID"), 1);  // moving weighted average
    ds.setValue(QStringLiteral("LCODE"), type);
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

void LineFills::FillTariffFromGoods(Dataset& lines, const QString& contractBillId)
{
    // the goods item's storage tariff; goods without a known tariff get nothing
    Dataset* goods = m_lookups.Look_goods;
    const Dataset* tariffs = m_lookups.LOOK_GoodsTypeDJ;
    if (!goodsFound(m_lookups, lines, "GOODSID") || !tariffs || !tariffs->isOpen())
        return;
    const QString tariff = goods->fieldByName(QStringLiteral("GOODSTYPEDJID")).asString();
    if (tariff.isEmpty() || tariffs->lookupValue({QStringLiteral("GOODSTYPEDJID")}, {tariff}, QStringLiteral("GOODSTYPEDJID")).isNull())
        return;
    // by its key: the writes before may run fills that move the goods list
    const QString goodsId = goods->fieldByName(QStringLiteral("GOODSID")).asString();
    copyKeyedFields(*tariffs, "GOODSTYPEDJID", tariff, lines, kTariffUnits);
    FillContractPrices(lines, contractBillId);
    copyKeyedFields(*goods, "GOODSID", goodsId, lines, {{.from = "DanZhong", .to = nullptr, .as = As::Number}});
    copyKeyedFields(*tariffs, "GOODSTYPEDJID", tariff, lines,
                    {
                        {.from = "NDays", .to = nullptr, .as = As::Integer},
                        {.from = "GuDingDayS", .to = nullptr, .as = As::Integer},
                    });
}

void LineFills::FillContractPrices(Dataset& lines, const QString& contractBillId)
{
    const ProcResult r = callProc(QStringLiteral("GET_UNITPrice"),
                                  {lines.fieldByName(QStringLiteral("GOODSID")).asString(), contractBillId}, TDmData::cntRemote());
    Decimal price, overdue;
    if (!procPrice(r, "UNITPrice", &price) || !procPrice(r, "ChaoQiPrice", &overdue))
        price = overdue = Decimal();
    lines.setValue(QStringLiteral("UNITPrice"), QVariant::fromValue(price));
    lines.setValue(QStringLiteral("ChaoQiPrice"), QVariant::fromValue(overdue));
}

void LineFills::FillFeesFromShelf(Dataset& master, Dataset& lines)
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

void LineFills::FillTariffFields(Dataset& lines)
{
    if (!found(m_lookups.LOOK_GoodsTypeDJ, lines, "GoodsTypeDJID"))
        return;
    copyFields(*m_lookups.LOOK_GoodsTypeDJ, lines,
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

void LineFills::FillTariffPrices(Dataset& lines)
{
    if (found(m_lookups.LOOK_GoodsTypeDJ, lines, "GoodsTypeDJID"))
        copyFields(*m_lookups.LOOK_GoodsTypeDJ, lines, {
            {.from = "UNITPrice", .to = nullptr, .as = As::Number},
            {.from = "ChaoQiPrice", .to = nullptr, .as = As::Number},
        });
}

void LineFills::FillExtraFeeFields(Dataset& feeLines)
{
    if (found(m_lookups.LOOK_ZaFeiDJ, feeLines, "ZaFeiDJID"))
        copyFields(*m_lookups.LOOK_ZaFeiDJ, feeLines, {
            {.from = "CODE", .to = "ZaFeiDJCode"},
            {.from = "Name", .to = "ZaFeiDJName"},
            {.from = "UNIT", .to = nullptr},
        });
}

void LineFills::FillExtraFeePrice(Dataset& feeLines)
{
    if (found(m_lookups.LOOK_ZaFeiDJ, feeLines, "ZaFeiDJID"))
        copyFields(*m_lookups.LOOK_ZaFeiDJ, feeLines, {{.from = "UNITPRICE", .to = nullptr, .as = As::Number}});
}

void LineFills::FillExtraFeeContractPrice(Dataset& feeLines, const QString& contractBillId, int contractKind)
{
    const ProcResult r = callProc(QStringLiteral("GET_ZaFeiPrice"),
                                  {feeLines.fieldByName(QStringLiteral("ZaFeiDJID")).asString(), contractBillId, contractKind},
                                  TDmData::cntRemote());
    Decimal price;
    if (!procPrice(r, "UNITPrice", &price))
        price = Decimal();
    feeLines.setValue(QStringLiteral("UNITPrice"), QVariant::fromValue(price));
}
