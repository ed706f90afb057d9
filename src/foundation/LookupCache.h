#pragma once
// The lookup cache: the datasets of codes and names on the shared connection (cntRemote) that
// bills, master data and reports read, reopened at login and when master data change, and the
// names found in them by id.
#include <QObject>
#include <QStringList>
#include <vector>

class Dataset;
class KeyedLookup;

class LookupCache : public QObject
{
    Q_OBJECT
public:
    explicit LookupCache(QObject* parent = nullptr);

    // Closes and reopens the lookups that are refreshed, in their fixed order. Each reopens
    // with the SQL it holds, so a filter set on the goods list survives. The shelf slots are
    // read at their first use, not at start-up: one still unused stays closed. The goods,
    // clients and counter-parties read by key are forgotten and read again as they are used.
    // Errors propagate.
    void RefreshLookups();
    // The lookup, opened now when it waits for its first use.
    Dataset* Ready(Dataset* lookup);
    // Reads the lookup again; one that waits for its first use stays closed until then, and
    // one read by key forgets its rows.
    void Reload(Dataset* lookup);
    // The reading by key of a lookup read so (the goods, the clients, the counter-parties), or
    // nullptr for a lookup held whole.
    KeyedLookup* keyedOf(const Dataset* lookup) const;
    // The lookup dataset of that name (its object name; Look_goods names LOOK_GOODSDanJu), or
    // nullptr.
    Dataset* lookup(const QString& name) const;
    // The tables a lookup reads that the account set lacks (see RefreshLookups in the .cpp).
    const QStringList& missingTables() const { return m_missingTables; }

    // Names by id. They read the lookups in memory, as of their last reopening, and move the
    // lookup's current row to the row found; an id not found gives the empty text, and a closed
    // lookup counts as empty. A client not held is read by key (one not found is asked again).
    QString GetStoreName(const QString& id);
    QString GetVendorName(const QString& id);
    // "9999" is always the company's own business, "自营业务".
    QString GetClientName(const QString& id);
    // The same for the id in the field of the dataset's current row. A client not read yet
    // brings the clients of every row of the dataset in one statement: reports and lists name
    // row after row.
    QString GetClientNameOfRow(Dataset& ds, const QString& field);
    QString GetVendorNameOfRow(Dataset& ds, const QString& field);
    QString GetGoodsTypeFullName(const QString& code);
    // A picked goods type: the tree type's full name, else the name of the tariff with that code.
    QString GetGoodsTypeOrTariffName(const QString& code);
    QString GetEmployeeName(const QString& id);
    QString GetEmpTypeName(const QString& code);
    QString GetAreaName(const QString& code);
    QString GetDepartmentName(const QString& id);
    QString GetTariffName(const QString& id);
    QString GetRukuTypeName(const QString& id);
    QString GetBankName(const QString& id);
    QString GetPayTypeName(const QString& id);
    QString GetInTypeName(const QString& code);
    QString GetOutTypeName(const QString& code);
    QString GetTransportUnitName(const QString& id);
    QString GetCredTypeName(const QString& id);
    // Store name, three blanks and the shelf code of a shelf slot.
    QString GetShelfName(const QString& storeShelfId);
    static QString GetInvoiceKindName(int kind);
    // JifeiSuanFaName from JifeiSuanFa (1-7); another method leaves the name as it is.
    static void SetFeeMethodName(Dataset& ds);
    // The name of a charging method 1-7; empty for any other.
    static QString FeeMethodName(int method);

    // Lookups of codes and names on cntRemote.
    Dataset* Look_stock = nullptr;
    Dataset* Look_Stock_All = nullptr;
    // The goods of the goods fills and the bills' goods combos as far as they were read: the
    // same dataset as LOOK_GOODSDanJu, which it names too.
    Dataset* Look_goods = nullptr;
    Dataset* Look_GoodsType = nullptr;
    Dataset* Look_GoodsTypeRead = nullptr;
    Dataset* LOOK_GoodsTypeDJ = nullptr;
    Dataset* LOOK_GoodsTypeDJ_DanJu = nullptr;
    Dataset* LOOK_ZaFeiDJ = nullptr;
    Dataset* LOOK_ZaFeiDJDanJu = nullptr;
    Dataset* Look_VENDOR = nullptr;
    // The clients and counter-parties as far as they were read, by key or by typed text (the
    // rows of VendorParties, Clients and ClientParties).
    Dataset* Look_VIEWVENDOR = nullptr;
    Dataset* Look_CLIENT = nullptr;
    Dataset* LOOK_VIEWCLIENT = nullptr;
    Dataset* Look_YEWUYUAN = nullptr;
    Dataset* Look_EMPTYPE = nullptr;
    Dataset* Look_Area = nullptr;
    Dataset* Look_AREAVENDOR00 = nullptr;
    Dataset* Look_AREACLIENT00 = nullptr;
    Dataset* Look_BUMEN = nullptr;
    Dataset* Look_RUKUTYPE = nullptr;
    Dataset* Look_chUKUTYPE = nullptr;
    Dataset* LOOK_INTYPE = nullptr;
    Dataset* LOOK_OUTTYPE = nullptr;
    Dataset* LOOK_BANK = nullptr;
    Dataset* LOOK_PAYTYPE = nullptr;
    Dataset* LOOK_INF_COSTINGTYPE = nullptr;
    Dataset* LOOK_INvoiceTYPE = nullptr;
    Dataset* LOOK_YunShuDW = nullptr;
    Dataset* LOOK_SFKTYPE_SK = nullptr;
    Dataset* LOOK_SFKTYPE_FK = nullptr;
    Dataset* Look_StoreHuaJia = nullptr;
    Dataset* AQryUNIT = nullptr;
    Dataset* AQryCaiZhi = nullptr;
    Dataset* LooK_ItemInfo = nullptr;       // parameter :param1 = the subject class (zl)
    Dataset* LooK_ItemInfo_New = nullptr;
    Dataset* LooK_ItemInfo_ALL = nullptr;
    Dataset* LOOK_Credtype = nullptr;
    Dataset* Look_Credtype_ALL = nullptr;
    Dataset* LOOK_CW_Cash = nullptr;
    // The shared goods list of the goods window and the goods editor; its SQL is rewritten by
    // the goods window's searches.
    Dataset* AQryGOODS = nullptr;
    // The goods of the bills' goods combos and the goods fills, a few columns of each goods
    // item read by key: the rows of Goods. Refreshing the lookups, or reloading this one,
    // forgets them.
    Dataset* LOOK_GOODSDanJu = nullptr;
    // Reads the goods by key, many keys at a time, and lists those that hold typed text.
    KeyedLookup* Goods = nullptr;
    // The same for the clients (names by id), the clients a bill names (every client and vendor
    // with its CLIENTFlag) and the counter-parties (every vendor and client with its VendorFlag).
    KeyedLookup* Clients = nullptr;
    KeyedLookup* ClientParties = nullptr;
    KeyedLookup* VendorParties = nullptr;

private:
    // When a lookup is read: at start-up and each refresh, at its first use (then at each
    // refresh), only by the windows that use it, or row by row by key (the goods and clients).
    enum class Load { AtStart, FirstUse, ByWindow, ByKey };
    struct Entry
    {
        Dataset* dataset;
        QString table;      // the relation the SQL reads
        Load load;
        KeyedLookup* keyed = nullptr;   // for Load::ByKey
    };
    const Entry* entryOf(const Dataset* lookup) const;
    std::vector<Entry> m_entries;   // in the order of RefreshLookups
    QStringList m_missingTables;
};
