#pragma once
// The shared data module: the connection of the function windows (cntRemote, Qt's default
// connection), the login and rights component, and the lookup datasets of codes and names,
// reopened at login and when master data change.
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <vector>

class Dataset;
class TZentakADOSecurity;

class TDmData : public QObject
{
    Q_OBJECT
public:
    explicit TDmData(QObject* parent = nullptr);
    ~TDmData() override;

    TZentakADOSecurity* ZentakADOSecurity1 = nullptr;

    // The shared connection.
    static QSqlDatabase cntRemote() { return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false); }

    // Opens cntRemote with the login's account set (a first failure is tried once more; the
    // second throws SqlError) and reopens the lookups.
    void ConnectDatabase();
    // Records the logged-in operator on the shared connection, as the server requires.
    void SignIn();
    // Closes and reopens the lookups that are refreshed, in their fixed order. Each reopens
    // with the SQL it holds, so a filter set on the goods list survives. The large lists of
    // goods and clients are read at their first use, not at start-up: one still unused stays
    // closed. Errors propagate.
    void RefreshLookups();
    // The lookup, opened now when it waits for its first use.
    Dataset* Ready(Dataset* lookup);
    // Reads the lookup again; one that waits for its first use stays closed until then.
    void Reload(Dataset* lookup);
    // The lookup dataset of that name (its object name), or nullptr.
    Dataset* lookup(const QString& name) const;
    // The tables a lookup reads that the account set lacks (see RefreshLookups in the .cpp).
    const QStringList& missingTables() const { return m_missingTables; }

    // ---- shared services (TDmDataServices.cpp). The name lookups and line fills read only
    // the lookups in memory, as of their last reopening, and move the lookup's current row to
    // the row found. An id not found gives the empty text or leaves the fields unchanged; a
    // closed lookup counts as empty. A dataset without a named field throws DatasetError.
    QString GetStoreName(const QString& id);
    QString GetVendorName(const QString& id);
    // "9999" is always the company's own business, "自营业务".
    QString GetClientName(const QString& id);
    QString GetGoodsTypeFullName(const QString& code);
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

    // Copy master data into the current row of a bill's lines, head or master-data row (in
    // edit or insert state).
    void FillGoodsFields(Dataset& ds);
    void FillGoodsFieldsMeter(Dataset& ds);
    void FillGoodsBasicFields(Dataset& ds);
    void FillGoodsModelFields(Dataset& ds);
    void FillGoodsFieldsByCode(Dataset& ds);
    void FillGoodsDefaultStore(Dataset& ds);
    void FillVendorFields(Dataset& ds);
    void FillClientFields(Dataset& ds);
    void FillInTypeFields(Dataset& ds);
    void FillOutTypeFields(Dataset& ds);
    void FillSubjectFields(Dataset& ds);
    // FuZhuQTY := the pieces in packs and pieces ("2箱5件").
    static void CalcAuxQuantityText(Dataset& ds);
    // Keys, code, costing method and goods type of a new goods row.
    void AQryGOODSAfterInsert(Dataset& ds);

    // ---- tariff and fee fills of the storage bills: each writes the current row of a line or
    // fee-line dataset (in edit or insert state); a source row that is not found changes nothing.
    // The tariff of the goods' category (Look_VIEWGoods_GoodsTypeDJ), with the contract's prices.
    void FillTariffFromGoods(Dataset& lines, const QString& contractBillId);
    // UNITPrice and ChaoQiPrice of the goods under the contract (GET_UNITPrice); 0 and 0 when the
    // call fails.
    void FillContractPrices(Dataset& lines, const QString& contractBillId);
    // The tariff recorded with the client's stock on the line's shelf slot (the inbound flow
    // rows that still hold pieces): the line's own batch first, then the line's goods, then the
    // oldest storage date.
    void FillFeesFromShelf(Dataset& master, Dataset& lines);
    // Code, name and terms, and the prices, of the line's tariff category (GoodsTypeDJID).
    void FillTariffFields(Dataset& lines);
    void FillTariffPrices(Dataset& lines);
    // Code, name and unit, and the list price, of the fee line's fee item (ZaFeiDJID).
    void FillExtraFeeFields(Dataset& feeLines);
    void FillExtraFeePrice(Dataset& feeLines);
    // UNITPrice of the fee item under the contract (GET_ZaFeiPrice, kind 1 rented storage, 2
    // package storage); 0 when the call fails.
    void FillExtraFeeContractPrice(Dataset& feeLines, const QString& contractBillId, int contractKind);
    // JifeiSuanFaName from JifeiSuanFa (1-7); another method leaves the name as it is.
    static void SetFeeMethodName(Dataset& ds);
    // The name of a charging method 1-7; empty for any other.
    static QString FeeMethodName(int method);

    // True when the query gives no row. Only for the program's own statements.
    bool IsQueryEmpty(const QString& sql);
    // Recalculates the cost of the current stock period behind the wait window; failures are
    // reported in a warning box and go no further. True when the server finished it.
    bool RecalcCurrentCost();

    // One column of a tree list as its stored layout describes it.
    struct TreeColumn
    {
        QString fieldName;
        bool visible = true;
        int index = 0;
        int lineCount = 1;
        int colIndex = 0;
        int rowIndex = 0;
        int bandIndex = 0;
        QString caption;
        int width = 0;
    };
    // Applies the stored layout (SETCOLDBTREE) of the window's tree list to the columns whose
    // field has a row; the others keep their layout.
    void LoadTreeColumns(QList<TreeColumn>& columns, const QString& billName);

    // Lookups of codes and names on cntRemote.
    Dataset* Look_stock = nullptr;
    Dataset* Look_Stock_All = nullptr;
    Dataset* Look_goods = nullptr;
    Dataset* Look_GoodsType = nullptr;
    Dataset* Look_GoodsTypeRead = nullptr;
    Dataset* LOOK_GoodsTypeDJ = nullptr;
    Dataset* LOOK_GoodsTypeDJ_DanJu = nullptr;
    Dataset* Look_VIEWGoods_GoodsTypeDJ = nullptr;
    Dataset* LOOK_ZaFeiDJ = nullptr;
    Dataset* LOOK_ZaFeiDJDanJu = nullptr;
    Dataset* Look_VENDOR = nullptr;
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
    // The goods list of the bills' goods combos, never filtered.
    Dataset* LOOK_GOODSDanJu = nullptr;

private:
    // When a lookup is read: at start-up and each refresh, at its first use (then at each
    // refresh), or only by the windows that use it.
    enum class Load { AtStart, FirstUse, ByWindow };
    struct Entry
    {
        Dataset* dataset;
        QString table;      // the relation the SQL reads
        Load load;
    };
    const Entry* entryOf(const Dataset* lookup) const;
    std::vector<Entry> m_entries;   // in the order of RefreshLookups
    QStringList m_missingTables;
};

extern TDmData* DmData;
