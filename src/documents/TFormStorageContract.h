#pragma once
// What the two storage contracts share on the cold-storage handler set: the client is chosen
// from the client list (lookup combo or picker) without loading fee lines, a new contract runs
// from the business date to the business date under its own bill number, its lines carry the
// goods id "00000001", fee prices come from the fee item list, and the head shows the monthly
// rent and the contract total, which the save writes as the contract's amount.
#include "documents/TFormColdStorageBill.h"

class PartyLookup;
class QComboBox;

class TFormStorageContract : public TFormColdStorageBill
{
    Q_OBJECT
public:
    QComboBox* wwDBLookupClient = nullptr;

    // The client picker; the lookup combo follows the chosen client.
    void PickParty() override;
    // GoodsTypeDJID written: the tariff category's prices.
    void OnLineFieldChanged(const QString& field) override;
    // ZaFeiDJID written: the fee item's list price.
    void OnFeeLineFieldChanged(const QString& field) override;

    void OnNewBill(Dataset& head) override;
    void OnNewLine(Dataset& lines) override;
    void CalcHeadFields(Dataset& head) override;
    void CalcFeeLineFields(Dataset& feeLines) override;

    // Monthly rent (quantity × monthly price) and contract total (the monthly rent for each 30
    // of the whole days between the begin and end dates, either way round), unrounded.
    static double MonthlyRent(Dataset& head);
    static double ContractTotal(Dataset& head);

protected:
    TFormStorageContract(const BillKind& kind, const WindowArgs& args, QWidget* parent);

    void NewBillOwnDefaults(Dataset& head) override;
    void WriteTotals() override;
    bool ClientPickOnClick() const override { return true; }
    // The head's client editors: the lookup combo on CLIENTID with the picker button at its
    // right end; and the fee grid's columns.
    void SetUpClientAndFees();

private:
    PartyLookup* m_client = nullptr;
};
