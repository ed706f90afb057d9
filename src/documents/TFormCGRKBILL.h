#pragma once
// "采购入库单": goods bought from a vendor put onto shelf slots of the owner (the company
// itself), priced per weight or per piece, with fee lines; the vendor is owed the goods and the
// fees once the bill is posted.
#include "documents/TFormColdStorageBill.h"

class TFormCGRKBILL : public TFormColdStorageBill
{
    Q_OBJECT
public:
    explicit TFormCGRKBILL(const WindowArgs& args, QWidget* parent = nullptr);

    // The vendor from the vendor list.
    void PickParty() override;
    // A shelf slot of the owner; "先选择供应商" without a vendor.
    void PickSlot() override;
    void CalcHeadFields(Dataset& head) override;
    // New goods on a line: the tariff terms of its goods type, and as price the goods' last
    // purchase price at the line's pricing (empty when never bought so), not the storage tariff.
    void OnLineFieldChanged(const QString& field) override;

protected:
    void SetUpWindow() override;
};
