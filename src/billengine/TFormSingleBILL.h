#pragma once
// The template of the bills with a head and no lines (caption "单表单据模板"): every record
// action goes to the bill engine's single-table operations; printing passes the bill's amount in
// capital characters. The windows on it give their counterparty, amount and accounts.
#include "billengine/BillRoots.h"

class DBComboDlg;

class TFormSingleBILL : public TFormSingleBILLROOT
{
    Q_OBJECT
public:
    explicit TFormSingleBILL(const WindowArgs& args, QWidget* parent = nullptr);

    DBComboDlg* wwDBComboDlg2 = nullptr;   // the employee

    // The record actions are the head-only calls.
    void PrintCurrentBill() override;

    virtual void DesignPrintLayout();
    virtual void SearchBills();
    virtual void ReopenBills();
    virtual void PickEmployee();

    void FormCreate() override;
    void OnNewBill(Dataset& head) override;
    void CalcHeadFields(Dataset& head) override;
    void OnHeadStateChanged() override;

protected:
    void FormShow() override;
    // The head field whose amount prints as "金额大写".
    virtual QString AmountField() const { return QStringLiteral("DISCAMT"); }
};
