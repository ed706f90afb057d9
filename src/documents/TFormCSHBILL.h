#pragma once
// "库存初始化": the stock that exists when the account set is started. Bills are dated
// 1999-12-12 and can be entered, posted and un-posted only before the start.
#include "documents/TFormGoodsLineBill.h"

class TFormCSHBILL : public TFormGoodsLineBill
{
    Q_OBJECT
public:
    explicit TFormCSHBILL(const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* ADOGOODSDR;    // the goods of the bulk fill

    void NewBill() override;
    void PostBill() override;
    void UnpostBill() override;
    void OnNewBill(Dataset& head) override;
    void CalcLineFields(Dataset& lines) override;
    void OnLineFieldChanged(const QString& field) override;
    void OnHeadStateChanged() override;
    // "从货品资料导入单据": a line for every goods item the filter dialog chose, at its store.
    void PickGoods() override;

protected:
    void DefineWindowFields() override;
    void SetUpWindow() override;

private:
    void RefuseWhenStarted();
};
