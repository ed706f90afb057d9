#pragma once
// The template of the bills with a head, goods lines and fee lines (the cold-storage bills;
// caption "FormThreeTableMB"): the engine's three-table operations for new, edit, delete,
// cancel, save and reopen; line numbers; the goods-line footer; printing with the fee lines as
// the report's lines. The toolbar buttons call the handlers directly (no action list); the
// windows bind posting, un-posting, find, export and the fee-line buttons themselves.
#include "billengine/BillRoots.h"

class TFormThreeTableMB : public TFormThreeTableROOT
{
    Q_OBJECT
public:
    explicit TFormThreeTableMB(const WindowArgs& args, QWidget* parent = nullptr);

    DBGrid* wwDBGrid2;                  // fee lines
    DBComboDlg* wwDBComboDlgHuoJia;     // the windows attach its dialog

    // The record actions are the three-table calls.
    virtual void AddLine();
    virtual void DeleteLine();
    virtual void ReopenBills();
    void PrintCurrentBill() override;
    virtual void DesignPrintLayout();
    // The print's variables: the goods-line totals and the goods lines' weight total.
    QMap<QString, QString> PrintVariables(bool design);
    void FormCreate() override;
    void OnNewBill(Dataset& head) override;
    void OnNewLine(Dataset& lines) override;
    virtual void OnNewFeeLine(Dataset& feeLines);
    // EMPNAME, BUMENNAME, FLAGPOSTNAME ("已审核"), and the in and out store names where the
    // window defines instoreID/INSTORENAME and outstoreID/outSTORENAME.
    void CalcHeadFields(Dataset& head) override;
    // XuHao: the line's position, 1 for a line that has none yet.
    void CalcLineFields(Dataset& lines) override;
    virtual void CalcFeeLineFields(Dataset& feeLines);
    void OnHeadScrolled(Dataset& head) override;
    void SaveBillForClose() override { SaveBill(); }

protected:
    void FormShow() override;
    // Where wwDBComboDlgHuoJia goes: on the head for ChaCheSName, unless a window clears this
    // before FormCreate; then it is made without a place or a field, for the window to put it
    // where its bill needs it.
    bool HuoJiaEditorOnHead = true;
    virtual void WriteFooters();
};
