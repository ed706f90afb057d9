#pragma once
// "销售出库单": goods of an owner (the company itself unless the bill names another) taken from
// their shelf slots (the outbound bills' stock pick and tariff) to a customer, priced per weight
// or per piece, with fee lines; the customer owes the goods and the fees once the bill is posted.
#include "documents/TFormColdStorageBill.h"

class TFormXSCKBILL : public TFormColdStorageBill
{
    Q_OBJECT
public:
    explicit TFormXSCKBILL(const WindowArgs& args, QWidget* parent = nullptr);

    // The customer (NewCLIENTID) from the client list.
    void PickParty() override;
    void CalcHeadFields(Dataset& head) override;

protected:
    void SetUpWindow() override;
};
