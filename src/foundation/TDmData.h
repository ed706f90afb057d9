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
    // Closes and reopens the lookups that are refreshed, in their fixed order. Each reopens
    // with the SQL it holds, so a filter set on the goods list survives. Errors propagate.
    void RefreshLookups();
    // The lookup dataset of that name (its object name), or nullptr.
    Dataset* lookup(const QString& name) const;
    // The tables a lookup reads that the account set lacks (see RefreshLookups in the .cpp).
    const QStringList& missingTables() const { return m_missingTables; }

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
    struct Entry
    {
        Dataset* dataset;
        QString table;      // the relation the SQL reads
        bool refreshed;
    };
    std::vector<Entry> m_entries;   // in the order of RefreshLookups
    QStringList m_missingTables;
};

extern TDmData* DmData;
