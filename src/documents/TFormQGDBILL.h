#pragma once
// "入库单(零仓)": goods a client brings into loose storage, each line on a shelf slot with a copy
// of the goods' storage tariff at the client's contract prices, and the contract's fee lines.
#include "documents/TFormColdStorageBill.h"

class TFormQGDBILL : public TFormColdStorageBill
{
    Q_OBJECT
public:
    explicit TFormQGDBILL(const WindowArgs& args, QWidget* parent = nullptr);

protected:
    void SetUpWindow() override;
    QStringList EditOnlyControls() const override;
};
