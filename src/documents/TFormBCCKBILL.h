#pragma once
// "包仓出库单": goods a client takes out of package storage, each line picked from the client's
// stock on a slot with the tariff it came in with; the fee lines come from the client's running
// package-storage contract.
#include "documents/TFormColdStorageBill.h"

class TFormBCCKBILL : public TFormColdStorageBill
{
    Q_OBJECT
public:
    explicit TFormBCCKBILL(const WindowArgs& args, QWidget* parent = nullptr);

protected:
    void SetUpWindow() override;
};
