#pragma once
// "出库单(零仓)": goods a client takes out of loose storage, each line picked from the client's
// stock on a shelf slot (its batch), with the tariff recorded with that stock, and the
// contract's fee lines.
#include "documents/TFormColdStorageBill.h"

class TFormQTCKBILL : public TFormColdStorageBill
{
    Q_OBJECT
public:
    explicit TFormQTCKBILL(const WindowArgs& args = {}, QWidget* parent = nullptr);

    // The stock-by-slot picker of the head's client.
    void wwDBComboDlgHuoJiaCustomDlg() override;
    // GOODSID written: the tariff of the client's stock on the line's slot.
    void wwDBGrid1FieldChanged(const QString& field) override;

protected:
    // A window of another outbound kind with this one's handlers.
    TFormQTCKBILL(const Kind& kind, const WindowArgs& args, QWidget* parent);
    void SetUpWindow() override;
    void NewBillOwnDefaults(Dataset& head) override;
};
