#pragma once
// The voucher templates: TFormDoublePingROOT lays out a voucher window like a bill window with
// goods lines (tool bar, head, lines grid, bill engine) whose lines are money lines, and
// TFormDoublePing gives it its behaviour: the record actions through the bill engine (the save
// is the voucher save), debit and credit in digit cells, the footer totals, the defaults of a
// new voucher and line, and printing through the template of the voucher table.
#include "billengine/TFormBillROOT.h"

class DigitCellAmount;

class TFormDoublePingROOT : public TFormBillROOT
{
    Q_OBJECT
public:
    explicit TFormDoublePingROOT(const WindowArgs& args, QWidget* parent = nullptr);

    // The amount cells' painter and editor of the money columns.
    DigitCellAmount* sncDBCurrencyInplaceEdit;
    // Exactly these field names are money columns.
    static bool IsMoneyColumn(const QString& field);
};

class TFormDoublePing : public TFormDoublePingROOT
{
    Q_OBJECT
public:
    explicit TFormDoublePing(const WindowArgs& args, QWidget* parent = nullptr);

    // The record actions are the voucher calls.
    void PrintCurrentBill() override;
    virtual void DesignPrintLayout();   // N1
    virtual void AddLine();             // ButtonADD
    virtual void DeleteLine();          // ButtonDEL

    void FormCreate() override;
    void OnNewBill(Dataset& head) override;
    void OnNewLine(Dataset& lines) override;
    void CalcHeadFields(Dataset& head) override;
    void CalcLineFields(Dataset& lines) override;
    void OnHeadDataChanged() override;

    // The footers: "合     计" under the summary, the debit and credit sums.
    void WriteFooters();
    // A money field summed over the lines to the cent, read in place (a line being entered
    // stays in editing).
    Decimal LineSum(const QString& field) const;

protected:
    void FormShow() override;
    // The print variables "借方合计" and "贷方合计".
    virtual QMap<QString, QString> PrintVariables();
};
