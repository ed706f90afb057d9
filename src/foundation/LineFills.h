#pragma once
// The line fills of the bill windows: master data copied from a lookup cache into the current
// row of a bill's lines, head or master-data row (in edit or insert state), and the tariff and
// fee fills of the storage bills. They read the lookups in memory (the goods by key, from the
// server when not yet read; a key the server lacked is asked again once the lookups are
// refreshed) and move the lookup's current row to the row found; an id not found leaves the
// fields unchanged, a closed lookup counts as empty, and a dataset without a named field throws
// DatasetError.
#include <QString>

class Dataset;
class Decimal;
class LookupCache;

class LineFills
{
public:
    explicit LineFills(LookupCache& lookups) : m_lookups(lookups) {}

    void FillGoodsFields(Dataset& ds);
    // A field of the row's goods (GoodsID), found as the goods fills find it, for one goods
    // value without a whole fill; null when the goods is not found.
    QVariant GoodsValue(Dataset& ds, const char* field);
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
    // FuZhuQTY := the row's pieces (UnitQTY) in packs and pieces ("2箱5件"), by the pack unit,
    // pieces a pack and unit of the row's goods (GoodsID), found as GoodsValue finds them: the
    // row is not calculated for them.
    void CalcAuxQuantityText(Dataset& ds);
    // The text itself; a rate that is not above 0 makes no packs.
    static QString AuxQuantityText(const Decimal& pieces, const Decimal& rate, const QString& packUnit, const QString& unit);
    // Keys, code, costing method and goods type of a new goods row.
    void AQryGOODSAfterInsert(Dataset& ds);

    // Tariff and fee fills of the storage bills: each writes the current row of a line or
    // fee-line dataset (in edit or insert state); a source row that is not found changes nothing.
    // The tariff of the goods' category (the goods list's GoodsTypeDJID in LOOK_GoodsTypeDJ), with
    // the contract's prices.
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

private:
    LookupCache& m_lookups;
};
