/*
 * Builds the shared lookup datasets and keeps one entry for each, holding the dataset, the table
 * it reads and when it is loaded. RefreshLookups walks these entries: lists held whole are closed
 * and reopened, lists read by key forget their rows, and lists that wait for a first use or for a
 * window stay closed. The name functions then find an id or code in these datasets, which moves
 * the dataset's current row. A relation the account set lacks is remembered in m_missingTables by
 * the refresh, and Ready and the client names consult that list, so a refresh has to run before it
 * tells anything.
 */
#include "foundation/LookupCache.h"

#include "data/Dataset.h"
#include "data/KeyedLookup.h"
#include "data/SqlUtil.h"
#include "foundation/TDmData.h"

namespace {
// Set as onCalcFields of both goods type lists. It joins code and name for display, so LCODE "01"
// with NAME "Fish" gives "01 - Fish"; an empty name still leaves the separator.
void goodsTypeCalcFields(Dataset& ds)
{
    ds.setValue(QStringLiteral("LCodeName"),
                ds.value(QStringLiteral("LCODE")).toString() + QStringLiteral(" - ") + ds.value(QStringLiteral("NAME")).toString());
}

// Shared search behind most name functions. The tests run from left to right, so a missing or
// closed lookup ends in an empty text before locate is tried. A hit leaves the lookup on the found
// row, which matters to code that relies on its current row.
QString nameOf(Dataset* lookup, const char* keyField, const QString& id, const char* resultField)
{
    if (!lookup || !lookup->isOpen() || !lookup->locate(QString::fromLatin1(keyField), id))
        return {};
    return lookup->fieldByName(QString::fromLatin1(resultField)).asString();
}
} // namespace

// Creates the datasets and their settings without opening them here; RefreshLookups, Ready or a
// window does that later. The order of the add calls is kept in m_entries and so decides the
// reopening order. LOOK_GoodsTypeDJ comes before AQryGOODS, whose lookup field takes its tariff
// names from it.
LookupCache::LookupCache(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Lookups"));
    // Takes the member pointer by reference, so one call both fills the member and records the
    // entry. The object name given here is what lookup() searches for, and the table name is what
    // RefreshLookups checks for existence, so it must name the relation the SQL reads.
    auto add = [this](Dataset*& member, const char* name, const char* table, const char* sql, Load load = Load::AtStart) {
        member = new Dataset(this);
        member->setObjectName(QString::fromLatin1(name));
        member->setSql(QString::fromUtf8(sql));
        m_entries.push_back({.dataset = member, .table = QString::fromLatin1(table), .load = load});
    };
    // A list read by key and by typed text (code or name), listed by code as the combos list it.
    auto addKeyed = [&](Dataset*& member, KeyedLookup*& keyed, const char* name, const char* table, const char* columns,
                        const char* key) {
        // The SQL stays empty because the KeyedLookup is given the columns, table and order
        // instead. ByKey keeps RefreshLookups from opening the dataset itself.
        add(member, name, table, "", Load::ByKey);
        keyed = new KeyedLookup(member,
                                {.columns = QString::fromLatin1(columns),
                                 .table = QString::fromLatin1(table),
                                 .keyField = QString::fromLatin1(key),
                                 .searchFields = {QStringLiteral("code"), QStringLiteral("name")},
                                 .order = QStringLiteral("code")},
                                this);
        // back() is the entry that add has just pushed, so nothing may be added between the two
        // steps. Without this pointer keyedOf would return nullptr, and Reload would close and
        // open the dataset instead of forgetting its rows.
        m_entries.back().keyed = keyed;
    };
    // Shelf slots run to thousands of rows: read when first needed.
    constexpr Load large = Load::FirstUse;
    // The order is the order in which RefreshLookups reopens them.
    add(LOOK_GoodsTypeDJ, "LOOK_GoodsTypeDJ", "goodstypedj", "SELECT * FROM GOODSTYPEDJ ORDER BY CODE");
    // Reads the same rows as Look_GoodsType but has its own current row. GetGoodsTypeFullName
    // searches this one, so finding a name does not move the row of the list that can be edited.
    add(Look_GoodsTypeRead, "Look_GoodsTypeRead", "goodstypenew", "select * from GoodsTypeNew Order by Lcode");
    // The goods as bills see them, with the columns the goods fills, the tariff fill and the
    // combos read (the goods window keeps every column in AQryGOODS): read by key as lines
    // show or fill them, and by what the user types into a goods combo, ordered as the combos
    // list them.
    add(LOOK_GOODSDanJu, "LOOK_GOODSDanJu", "goods", "", Load::ByKey);
    // A second name for the same dataset, not a second list: moving the row through one pointer
    // moves it for the other. lookup() needs a special case for this name, since no entry carries
    // it.
    Look_goods = LOOK_GOODSDanJu;
    Goods = new KeyedLookup(LOOK_GOODSDanJu,
                            {.columns = QStringLiteral("goodsid, code, name, specname, unit, modelname, makearea, "
                                                       "inf_costingtypeid, dmaxpprice, dminsprice, mqtymaxpprice, "
                                                       "mqtyminsprice, rate, maxrate, minrate, username1, username2, "
                                                       "changdu, changdumi, mizhong, unit1, rate1, storeid, "
                                                       "goodstypedjid, danzhong"),
                             .table = QStringLiteral("goods"),
                             .keyField = QStringLiteral("goodsid"),
                             .searchFields = {QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("specname")},
                             .order = QStringLiteral("code, name")},
                            this);
    // Ties the key reader to the goods entry pushed by the add call above, as addKeyed does for
    // the client lists. The goods do it by hand because they also search specname and sort by code
    // and name.
    m_entries.back().keyed = Goods;
    add(Look_stock, "Look_stock", "store", "select * from STORE  order by code");
    add(Look_Stock_All, "Look_Stock_All", "store", "select * from STORE  ");
    // Held whole, which is why GetVendorNameOfRow can search it directly and needs no reading by
    // key.
    add(Look_VENDOR, "Look_VENDOR", "vendor", "select VENDORID,name,code from VENDOR order by code");
    // Clients run to tens of thousands: their lists are read by key and by typed text.
    // The vendors and every client as a counter-party.
    addKeyed(Look_VIEWVENDOR, VendorParties, "Look_VIEWVENDOR", "viewvendor", "vendorid, name, code, vendorflag, contator, phone",
             "vendorid");
    // names by id only: the client window keeps its own list
    addKeyed(Look_CLIENT, Clients, "Look_CLIENT", "client", "clientid, code, name", "clientid");
    add(Look_GoodsType, "Look_GoodsType", "goodstypenew", "select * from GoodsTypeNew Order by Lcode");
    add(Look_YEWUYUAN, "Look_YEWUYUAN", "employ", "select *  from EMPLOY order by code");
    add(Look_EMPTYPE, "Look_EMPTYPE", "emptype", "select * from EMPTYPE");
    add(Look_Area, "Look_Area", "area", "select * from area");
    add(Look_BUMEN, "Look_BUMEN", "bumen", "select *  from BUMEN ");
    add(Look_RUKUTYPE, "Look_RUKUTYPE", "rukutype", "select *  from RUKUTYPE");
    add(LOOK_BANK, "LOOK_BANK", "bank", "select *  from BANK");
    add(LOOK_INTYPE, "LOOK_INTYPE", "intype", "select * from INTYPE");
    add(LOOK_OUTTYPE, "LOOK_OUTTYPE", "outtype", "select * from OUTTYPE");
    add(LOOK_PAYTYPE, "LOOK_PAYTYPE", "paytype", "select *  from PAYTYPE");
    add(LOOK_INF_COSTINGTYPE, "LOOK_INF_COSTINGTYPE", "inf_costingtype", "select * from INF_COSTINGTYPE");
    add(LOOK_INvoiceTYPE, "LOOK_INvoiceTYPE", "invoicetype", "select * from INVOICETYPE");
    addKeyed(LOOK_VIEWCLIENT, ClientParties, "LOOK_VIEWCLIENT", "viewclient", "clientid, name, code, clientflag, contator, phone",
             "clientid");
    add(LOOK_YunShuDW, "LOOK_YunShuDW", "yunshudw", "select *  from YunShuDW");
    add(LooK_ItemInfo_New, "LooK_ItemInfo_New", "iteminfo", "Select *   from Iteminfo where Detailflag=1");
    add(LooK_ItemInfo_ALL, "LooK_ItemInfo_ALL", "iteminfo", "Select *   from Iteminfo ");
    add(LOOK_Credtype, "LOOK_Credtype", "credtype", "select * from Credtype where currSet=1");
    add(LOOK_CW_Cash, "LOOK_CW_Cash", "cw_cash", "select  * from CW_Cash order by CW_CashID");
    // Waits for its first use: a refresh reopens it when it is already open and otherwise leaves
    // it closed.
    add(AQryGOODS, "AQryGOODS", "goods",
        "SELECT *  FROM dbo.GOODS order by dbo.GOODS.name,SPECname,QieChangDu,QieKuanDu,code", large);
    add(AQryUNIT, "AQryUNIT", "unit", "select * from UNIT");
    add(AQryCaiZhi, "AQryCaiZhi", "caizhi", "select * from CaiZhi");
    // Holds the rows with any currSet, unlike LOOK_Credtype. GetCredTypeName searches this one, so
    // a type outside the current set still gets its name.
    add(Look_Credtype_ALL, "Look_Credtype_ALL", "credtype", "select * from Credtype ");
    add(LOOK_SFKTYPE_SK, "LOOK_SFKTYPE_SK", "sfktype", "select * from SFKTYPE  WHERE FLAG=1");
    add(LOOK_SFKTYPE_FK, "LOOK_SFKTYPE_FK", "sfktype", "select * from SFKTYPE  WHERE FLAG=0");
    add(Look_chUKUTYPE, "Look_chUKUTYPE", "chukutype", "select *  from chUKUTYPE");
    // every shelf slot of every store
    add(Look_StoreHuaJia, "Look_StoreHuaJia", "view_storehuojia", "select *  from VIEW_StoreHuoJia", large);
    add(LOOK_ZaFeiDJ, "LOOK_ZaFeiDJ", "zafeidj", "SELECT * FROM ZaFeiDJ ORDER BY CODE");
    add(LOOK_ZaFeiDJDanJu, "LOOK_ZaFeiDJDanJu", "zafeidj", "SELECT * FROM ZaFeiDJ ORDER BY CODE");
    add(LOOK_GoodsTypeDJ_DanJu, "LOOK_GoodsTypeDJ_DanJu", "goodstypedj", "SELECT * FROM GOODSTYPEDJ ORDER BY CODE");
    // Opened by the windows that use them.
    add(Look_AREAVENDOR00, "Look_AREAVENDOR00", "viewareavendor", "select *  from VIEWAreaVendor", Load::ByWindow);
    add(Look_AREACLIENT00, "Look_AREACLIENT00", "viewareaclient", "select *  from VIEWAreaCLIENT", Load::ByWindow);
    // The statement has a parameter that the opening window must supply first. ByWindow makes
    // RefreshLookups skip it.
    add(LooK_ItemInfo, "LooK_ItemInfo", "iteminfo", "select * from iteminfo where zl=:param1", Load::ByWindow);

    for (Dataset* ds : {Look_GoodsType, Look_GoodsTypeRead}) {
        ds->addCalcField(QStringLiteral("LCodeName"), Field::String);
        ds->onCalcFields = goodsTypeCalcFields;
    }
    // The charging-method name of the tariffs is filled by the fee routines' handler.
    for (Dataset* ds : {LOOK_GoodsTypeDJ, LOOK_GoodsTypeDJ_DanJu}) {
        ds->addCalcField(QStringLiteral("JifeiSuanFaName"), Field::String);
        // SetFeeMethodName is static, so it can serve as the handler of both tariff lists without
        // a LookupCache object.
        ds->onCalcFields = SetFeeMethodName;
    }
    // The goods window and its editor keep their edits in the client until they apply them.
    AQryGOODS->setUpdateTable(QStringLiteral("goods"));
    // The key by which an edited goods row is matched to its row in the table named above.
    AQryGOODS->setKeyFields({QStringLiteral("GOODSID")});
    Look_GoodsType->setUpdateTable(QStringLiteral("goodstypenew"));
    Look_GoodsType->setKeyFields({QStringLiteral("LCODE")});
    // A new goods row gets its keys from the line fills (TDmData wires afterInsert). The bills'
    // list has no calculated fields: no bill reads them, and every field costs each goods row.
    for (const char* empty : {"VENDORNAME", "INF_COSTINGTYPENAME", "LName"})
        AQryGOODS->addCalcField(QString::fromLatin1(empty), Field::String);
    // Matches the goods row's GoodsTypeDJID with the tariff's GOODSTYPEDJID and shows the tariff's
    // NAME. The pointer to the tariff list is passed as it stands now, so that list must have been
    // added before this line.
    AQryGOODS->addLookupField(QStringLiteral("GoodsTypeDJName"), Field::String, LOOK_GoodsTypeDJ, {QStringLiteral("GoodsTypeDJID")},
                              {QStringLiteral("GOODSTYPEDJID")}, QStringLiteral("NAME"));
    for (Dataset* ds : {Look_CLIENT})
        for (const char* empty : {"AREAName", "EMPNAME"})
            ds->addCalcField(QString::fromLatin1(empty), Field::String);
}

// Compares names without regard to case and does not open anything: a lookup that waits for its
// first use comes back closed unless the caller passes it to Ready.
Dataset* LookupCache::lookup(const QString& name) const
{
    if (name.compare(QLatin1String("Look_goods"), Qt::CaseInsensitive) == 0)
        return Look_goods;
    for (const Entry& e : m_entries)
        if (e.dataset->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return e.dataset;
    return nullptr;
}

// Returns a pointer into m_entries, which stays good as long as no entry is added; the constructor
// adds them. A null or foreign dataset matches no entry and gives nullptr.
const LookupCache::Entry* LookupCache::entryOf(const Dataset* lookup) const
{
    for (const Entry& e : m_entries)
        if (e.dataset == lookup)
            return &e;
    return nullptr;
}

// Opens a lookup of the FirstUse kind and hands every other dataset back unchanged. When its table
// is listed as missing, it comes back closed, so callers still test isOpen() as GetShelfName does.
Dataset* LookupCache::Ready(Dataset* lookup)
{
    const Entry* e = entryOf(lookup);
    if (e && e->load == Load::FirstUse && !lookup->isOpen() && !m_missingTables.contains(e->table))
        lookup->open();
    return lookup;
}

KeyedLookup* LookupCache::keyedOf(const Dataset* lookup) const
{
    const Entry* e = entryOf(lookup);
    return e ? e->keyed : nullptr;
}

// Three outcomes: a list read by key forgets its rows, a list still waiting for its first use is
// left alone, and any other dataset is closed and opened again, even one that was closed before.
void LookupCache::Reload(Dataset* lookup)
{
    const Entry* e = entryOf(lookup);
    if (e && e->keyed) {
        e->keyed->forget();
        return;
    }
    // For example, Look_StoreHuaJia before anyone has asked for a shelf: reading its many rows now
    // would gain nothing, as the first use reads them fresh anyway.
    const bool waiting = e && e->load == Load::FirstUse && !lookup->isOpen();
    if (!lookup || waiting)
        return;
    lookup->close();
    lookup->open();
}

void LookupCache::RefreshLookups()
{
    // While the account-set schema is still being completed, a lookup over a relation the
    // account set does not have stays closed (listed in missingTables()); every other failure
    // propagates to the caller.
    QStringList tables;
    // Several lookups share a table, such as the two tariff lists over goodstypedj, so the name is
    // asked about once.
    for (const Entry& e : m_entries)
        if (!tables.contains(e.table))
            tables << e.table;
    // One statement checks the whole list: the names go over as a single text joined by commas,
    // and to_regclass gives NULL for a relation that does not exist. If only zafeidj is absent,
    // the answer is "zafeidj"; if none is, coalesce makes it the empty text.
    const QString missing =
        sqlScalar(QStringLiteral("SELECT coalesce(string_agg(t, ','), '') FROM unnest(string_to_array(?, ',')) t "
                                 "WHERE to_regclass(t) IS NULL"),
                  {tables.join(QLatin1Char(','))}, TDmData::cntRemote())
            .toString();
    // The empty answer is handled apart because splitting an empty text would give a list with one
    // empty name instead of an empty list.
    m_missingTables = missing.isEmpty() ? QStringList() : missing.split(QLatin1Char(','));
    for (const Entry& e : m_entries) {
        // Comes before the skip below, since the keyed lists are of the ByKey kind and would
        // otherwise keep their old rows.
        if (e.keyed)
            e.keyed->forget();
        if (e.load == Load::ByWindow || e.load == Load::ByKey)
            continue;
        // Has to be read before close(), which would make every FirstUse lookup look unused. An
        // error from open() leaves the loop at once, so later entries then still hold their
        // earlier rows.
        const bool used = e.load == Load::AtStart || e.dataset->isOpen();
        e.dataset->close();
        if (used && !m_missingTables.contains(e.table))
            e.dataset->open();
    }
}

// ---------------------------------------------------------------- names

QString LookupCache::GetStoreName(const QString& id) { return nameOf(Look_Stock_All, "STOREID", id, "STOREname"); }
QString LookupCache::GetVendorName(const QString& id) { return nameOf(Look_VENDOR, "VENDORID", id, "Name"); }
QString LookupCache::GetClientName(const QString& id)
{
    if (id == QLatin1String("9999"))
        return QStringLiteral("自营业务");
    // An empty id or a missing client table ends here without asking the server. A successful
    // locate leaves Look_CLIENT on the client's row, which the next step reads.
    if (id.isEmpty() || m_missingTables.contains(QLatin1String("client")) || !Clients->locate(QStringLiteral("CLIENTID"), id))
        return {};
    return Look_CLIENT->fieldByName(QStringLiteral("Name")).asString();
}

// Gives the same answers as GetClientName but searches through locateForRow, which also gets the
// dataset and the field's index so it can gather the ids of the other rows.
QString LookupCache::GetClientNameOfRow(Dataset& ds, const QString& field)
{
    const QString id = ds.fieldByName(field).asString();
    if (id == QLatin1String("9999"))
        return QStringLiteral("自营业务");
    if (id.isEmpty() || m_missingTables.contains(QLatin1String("client")))
        return {};
    // a row's id is asked once, with the ids of every other row not asked yet; one that the
    // server did not have is not asked again row after row
    if (!Clients->locateForRow(QStringLiteral("CLIENTID"), id, ds, ds.fieldIndex(field)))
        return {};
    return Look_CLIENT->fieldByName(QStringLiteral("Name")).asString();
}

QString LookupCache::GetVendorNameOfRow(Dataset& ds, const QString& field)
{
    // the vendors are held whole
    return GetVendorName(ds.fieldByName(field).asString());
}
QString LookupCache::GetGoodsTypeFullName(const QString& code) { return nameOf(Look_GoodsTypeRead, "LCODE", code, "FullName"); }
// The tariff is tried when the tree has no such code and also when the type found has an empty
// FullName.
QString LookupCache::GetGoodsTypeOrTariffName(const QString& code)
{
    const QString name = GetGoodsTypeFullName(code);
    return name.isEmpty() ? nameOf(LOOK_GoodsTypeDJ, "CODE", code, "Name") : name;
}
QString LookupCache::GetEmployeeName(const QString& id) { return nameOf(Look_YEWUYUAN, "EMPID", id, "NAME"); }
QString LookupCache::GetEmpTypeName(const QString& code) { return nameOf(Look_EMPTYPE, "CODE", code, "Name"); }
QString LookupCache::GetAreaName(const QString& code) { return nameOf(Look_Area, "LCODE", code, "Name"); }
QString LookupCache::GetDepartmentName(const QString& id) { return nameOf(Look_BUMEN, "BUMENID", id, "BUMENName"); }
// Searches the tariffs by id, whereas GetGoodsTypeOrTariffName searches the same list by CODE; the
// two arguments are not interchangeable.
QString LookupCache::GetTariffName(const QString& id) { return nameOf(LOOK_GoodsTypeDJ, "GoodsTypeDJID", id, "Name"); }
QString LookupCache::GetRukuTypeName(const QString& id) { return nameOf(Look_RUKUTYPE, "RUKUTYPEID", id, "Name"); }
QString LookupCache::GetBankName(const QString& id) { return nameOf(LOOK_BANK, "BANKID", id, "BANKName"); }
QString LookupCache::GetPayTypeName(const QString& id) { return nameOf(LOOK_PAYTYPE, "PAYTYPEID", id, "PAYTYPEName"); }
QString LookupCache::GetInTypeName(const QString& code) { return nameOf(LOOK_INTYPE, "LCODE", code, "Name"); }
QString LookupCache::GetOutTypeName(const QString& code) { return nameOf(LOOK_OUTTYPE, "LCODE", code, "Name"); }
QString LookupCache::GetTransportUnitName(const QString& id) { return nameOf(LOOK_YunShuDW, "YunShuDWID", id, "YunShuDWName"); }
QString LookupCache::GetCredTypeName(const QString& id) { return nameOf(Look_Credtype_ALL, "CredTypeID", id, "Name"); }

// Goes through Ready because the shelf slots are read at first use, so the first call may run the
// query. A slot in store "East" with shelf code "A01" gives "East   A01".
QString LookupCache::GetShelfName(const QString& storeShelfId)
{
    Dataset* ds = Ready(Look_StoreHuaJia);
    if (!ds || !ds->isOpen() || !ds->locate(QStringLiteral("STOREIDHUOJIAID"), storeShelfId))
        return {};
    return ds->fieldByName(QStringLiteral("StoreName")).asString() + QStringLiteral("   ")
         + ds->fieldByName(QStringLiteral("huojiaCODE")).asString();
}

QString LookupCache::GetInvoiceKindName(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("收据");
    case 2: return QStringLiteral("普通发票");
    case 3: return QStringLiteral("增值税发票");
    default: return {};
    }
}

// The numbers are the values stored in JifeiSuanFa, so a text may change but a number may not be
// reused for another method.
QString LookupCache::FeeMethodName(int method)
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

// Runs as the calculation handler of the tariff lists. For a method outside 1 to 7 nothing is
// written to the name field.
void LookupCache::SetFeeMethodName(Dataset& ds)
{
    const QString name = FeeMethodName(ds.fieldByName(QStringLiteral("JifeiSuanFa")).asInteger());
    if (!name.isEmpty())
        ds.setValue(QStringLiteral("JifeiSuanFaName"), name);
}
