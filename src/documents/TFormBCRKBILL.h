#pragma once
// "包仓入库单": goods a client brings onto the shelf slots of a running package-storage
// contract; the fee lines come from that contract. Package storage pays its rent through the
// contract, never by the day.
#include "documents/TFormColdStorageBill.h"

class TFormBCRKBILL : public TFormColdStorageBill
{
    Q_OBJECT
public:
    explicit TFormBCRKBILL(const WindowArgs& args, QWidget* parent = nullptr);

protected:
    void SetUpWindow() override;
};
