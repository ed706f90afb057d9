#pragma once
// The template of the bills with a head and money lines (caption "双表模板00"): a head booked
// against a cash or bank account (VENDORID) and lines that each name an income or expense
// category (STOREID) with a summary and an amount (QUANTITY). Every record action goes to the
// bill engine; lines without a category are dropped when the bill is saved. The windows on it
// give their client, category list and print.
#include "billengine/BillRoots.h"

class DBComboDlg;
class QComboBox;
class QPushButton;

class TFormDouble : public TFormDoubleROOT
{
    Q_OBJECT
public:
    explicit TFormDouble(const WindowArgs& args, QWidget* parent = nullptr);

    QComboBox* wwDBLookupCombo5 = nullptr;   // the bill's cash or bank account
    DBComboDlg* wwDBComboDlg3 = nullptr;     // the employee
    QPushButton* ButtonXian;

    // ---- the action list: the record actions are the money-line calls (lines without a category
    // go at the save, a bill left without lines is refused, head and lines are saved in one
    // transaction and read again). The money windows print themselves; the template prints nothing.
    void PrintCurrentBill() override {}

    // ---- other handlers
    virtual void AddLine();
    virtual void DeleteLine();
    virtual void ReopenBills();
    virtual void SearchBills();
    virtual void ToggleBillList();
    virtual void PickEmployee();
    virtual void DesignPrintLayout() {}

    void FormCreate() override;
    void OnNewBill(Dataset& head) override;
    void OnNewLine(Dataset& lines) override;
    void CalcHeadFields(Dataset& head) override;
    void CalcLineFields(Dataset& lines) override;
    void OnHeadScrolled(Dataset& head) override;
    void OnHeadDataChanged() override;
    void OnHeadStateChanged() override;

protected:
    void FormShow() override;
    // "合计" and the sum of the lines' QUANTITY with thousands separators and two decimals.
    virtual void WriteFooters();
};
