#pragma once
// "销售出库单": goods of an owner (the company itself unless the bill names another) taken from
// their shelf slots (the outbound bill's stock pick and tariff) to a customer, priced per weight or per piece, with fee lines; the customer
// owes the goods and the fees once the bill is posted. The purchase inbound and the store
// transfer windows are this window with their differences.
#include "documents/TFormQTCKBILL.h"

class TFormXSCKBILL : public TFormQTCKBILL
{
    Q_OBJECT
public:
    explicit TFormXSCKBILL(const WindowArgs& args = {}, QWidget* parent = nullptr);

    // The customer (NewCLIENTID) from the client list.
    void wwDBComboDlg1CustomDlg() override;
    // Pricing of the current line: per weight (1) becomes per piece (0), anything else per weight.
    virtual void wwDBComboDlgGOODSUNITCustomDlg();

    void qryMasterCalcFields(Dataset& head) override;
    // The storage fields, then PRICETYPENAME and the goods amount AMT.
    void qryDetailCalcFields(Dataset& lines) override;

protected:
    // A window of another kind with this one's handlers.
    TFormXSCKBILL(const Kind& kind, const WindowArgs& args, QWidget* parent);
    void SetUpWindow() override;
    void NewBillOwnDefaults(Dataset& head) override;
    QStringList EditOnlyControls() const override;
    // Pieces of the goods lines; goods amounts plus fee amounts.
    void WriteTotals() override;

    // Fields of the trade lines beyond the storage ones.
    void DefineTradeFields();
    struct Column
    {
        const char* field;
        const char* title;
        int width;
    };
    void SetTradeGoodsColumns(std::initializer_list<Column> columns);
    // The pricing editor (wwDBComboDlgGOODSUNIT) beside the shelf editor; the pricing column's
    // double-click toggles too.
    void PlacePricingEditor();
    // The bill list's title: the caption and "列表".
    void SetListTitle();
};
