#pragma once
// The template of the receipts, payments and invoice registers (caption "双表模板00"): a head
// that names a counterparty (VENDOR_CLIENT_ID), an amount (AMT), the part not yet given to lines
// (WFPAMT) and a kind (SFKTYPE), and lines that each refer to one source bill of that
// counterparty with the amount applied to it this time. Every record action goes to the bill
// engine; the template keeps WFPAMT, the names and open amounts, the footer, prints and finds.
// A window on it gives its counterparty, its source-bill loading and its save checks.
#include "billengine/BillRoots.h"

class DBComboDlg;
class QPushButton;

// The root: the layout with the bill list in PanelBILLM, the persistent fields of head and lines.
class TFormDoubleTableSFKROOT : public TFormBillROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleTableSFKROOT(const WindowArgs& args, QWidget* parent = nullptr);
    void FormCreate() override;
};

class TFormDoubleTableSFK : public TFormDoubleTableSFKROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleTableSFK(const WindowArgs& args, QWidget* parent = nullptr);

    DBComboDlg* wwDBComboDlgEMP = nullptr;   // 经手人
    QPushButton* ButtonDEL;                  // 删除明细
    QPushButton* ButtonSelectMB;             // 使用模板; the windows' automatic allocation
    QPushButton* ButtonXian;                 // 显示/隐藏单据列表

    // ---- the action list: the record actions are the goods-line calls (the save: at least one
    // line, head and lines in one transaction, then the bill read again; the windows check their
    // own fields first and end with it)
    void PrintCurrentBill() override;

    // ---- other handlers
    virtual void DeleteLine();
    // 使用模板: a new line (the windows replace it with their allocation).
    virtual void UseTemplate();
    virtual void SearchBills();
    virtual void ReopenBills();
    virtual void ToggleBillList();
    virtual void PickEmployee();
    virtual void EditColumnSettings();
    virtual void DesignPrintLayout();

    void FormCreate() override;
    void OnNewBill(Dataset& head) override;
    void OnNewLine(Dataset& lines) override;
    void CalcHeadFields(Dataset& head) override;
    void CalcLineFields(Dataset& lines) override;
    void OnHeadScrolled(Dataset& head) override;
    void OnHeadDataChanged() override;
    void OnHeadStateChanged() override;
    void OnLineFieldChanged(const QString& field) override;

    // Names of the kinds (SFKTYPE 1 to 6); empty for any other.
    static QString KindName(int kind);

protected:
    void FormShow() override;
    // The head editors every window on the template has (employee, maker, poster, remark),
    // after the window's own.
    void AddCommonHeadEditors();
    // WFPAMT := AMT (+ MIANAMT where the waived amount counts) − Σ line AMT while the head is
    // edited; a remainder below 0.00001 becomes exactly 0. The lines go back into edit.
    void RecalcUnallocated();
    // Whether the waived amount MIANAMT settles with the amount (receipts and payments).
    virtual bool WaivedCounts() const { return false; }
    virtual void WriteFooters();
    // The lines grid's columns with the window's titles of the settled, open and this-time
    // amounts.
    void SetLineColumns(const char* settled, const char* open, const char* thisTime);
    // The lines' statement that reads each line's source (a bill of the counter-party's side,
    // 1 clients, 0 vendors, or its opening balance) with its total and the part settled
    // (doneColumn "discamt") or invoiced ("fapiaoamt") as the server holds them now: after a
    // posting the lines show their sources settled. A source the server no longer lists as a
    // posted bill shows what the line stored. The engine's finds read lines with it too.
    QString UseSourceAmounts(int side, const QString& doneColumn);
};
