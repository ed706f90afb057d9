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
    explicit TFormThreeTableMB(QWidget* parent = nullptr);

    DBGrid* wwDBGrid2;                  // fee lines
    DBComboDlg* wwDBComboDlgHuoJia;     // the windows attach its dialog

    virtual void ToolButton6Click();
    virtual void ToolButton4Click();
    virtual void ToolButton5Click();
    virtual void ToolButton8Click();
    virtual void ToolButtonNEWClick();
    virtual void ToolButtonEDITClick();
    virtual void ToolButtonDELETEClick();
    virtual void ToolButtonCANCELClick();
    virtual void ToolButtonPOSTClick();
    virtual void ButtonADDClick();
    virtual void ButtonDELClick();
    virtual void ToolButton10Click();
    void ToolButtonPRINTClick() override;
    virtual void N1Click();
    void FormCreate() override;
    void qryMasterAfterInsert(Dataset& head) override;
    void qryDetailAfterInsert(Dataset& lines) override;
    virtual void qrySDetailAfterInsert(Dataset& feeLines);
    // EMPNAME, BUMENNAME, FLAGPOSTNAME ("已审核"), and the in and out store names where the
    // window defines instoreID/INSTORENAME and outstoreID/outSTORENAME.
    void qryMasterCalcFields(Dataset& head) override;
    // XuHao: the line's position, 1 for a line that has none yet.
    void qryDetailCalcFields(Dataset& lines) override;
    virtual void qrySDetailCalcFields(Dataset& feeLines);
    void qryMasterAfterScroll(Dataset& head) override;
    void SaveBillForClose() override { ToolButtonPOSTClick(); }

protected:
    void FormShow() override;
    // Where wwDBComboDlgHuoJia goes: on the head for ChaCheSName, unless a window clears this
    // before FormCreate; then it is made without a place or a field, for the window to put it
    // where its bill needs it.
    bool HuoJiaEditorOnHead = true;
    virtual void WriteFooters();
};
