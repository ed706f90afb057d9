#pragma once
// "出库单(零仓)": goods a client takes out of loose storage, each line picked from the client's
// stock on a shelf slot (its batch), with the tariff recorded with that stock, and the
// contract's fee lines.
#include "documents/TFormColdStorageBill.h"

class TFormQTCKBILL : public TFormColdStorageBill
{
    Q_OBJECT
public:
    explicit TFormQTCKBILL(const WindowArgs& args, QWidget* parent = nullptr);

protected:
    void SetUpWindow() override;
};
