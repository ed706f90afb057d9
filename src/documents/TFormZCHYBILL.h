#pragma once
// "租仓合约(零仓)": a client's rented-storage contract for a period: the storage tariff lines
// (tariff category with the contract's charging and overtime prices) and the one-off fee items
// with their prices. Posted, it becomes the client's current contract, which the loose-storage
// bills pick with the client.
#include "documents/TFormStorageContract.h"

class TFormZCHYBILL : public TFormStorageContract
{
    Q_OBJECT
public:
    explicit TFormZCHYBILL(const WindowArgs& args, QWidget* parent = nullptr);

    // The tariff category's terms shown on each line.
    void CalcLineFields(Dataset& lines) override;

protected:
    void SetUpWindow() override;
};
