#pragma once
// The template of the bills with a head and goods lines (caption "双表模板00"): every record
// action goes to the bill engine; the template adds the posting stock check, the goods-line
// arithmetic (pieces from packs, theoretical weight), the footer totals and the print
// variables.
//
// A bill window on it:
//   class TFormQTRKBILL : public TFormDoubleTable {
//       void FormCreate() override {
//           setObjectName("FormQTRKBILL");
//           DBOperation1->MasterTableName = "STOREQTRKM"; ... StrFlagDH, INOUTFLAG
//           defineBillFields(*qryDetail, {{"AMT", "金额", Field::Money}});   // its own fields first
//           TFormDoubleTable::FormCreate();
//           AddHeadEditors({{"wwDBComboDlg1", "供应商：", "VENDORName", HeadEditor::ComboDlg}});
//           qryMaster->setSql(...); qryDetail->setSql(... where billid = :billid ...);
//           qryMaster->setUpdateTable(...); qryDetail->setUpdateTable(...);
//           qryMaster->open(); qryDetail->open(); qryMaster->last();
//       }
//   };
#include "billengine/BillRoots.h"

class TFormDoubleTable : public TFormDoubleTableROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleTable(QWidget* parent = nullptr);

    // True while an existing bill is edited, false for a new one.
    bool EditingExistingBill = false;

    Dataset* AQryCaiZhi;
    Dataset* AQryChanDi;
    DBComboDlg* wwDBComboDlg3 = nullptr;   // salesman
    QWidget* ButtonXian;

    // ---- the action list
    void ActionFirstExecute() override;
    void ActionPriorExecute() override;
    void ActionNextExecute() override;
    void ActionLastExecute() override;
    void ActionNewExecute() override;
    void ActionEditExecute() override;
    void ActionDeleteExecute() override;
    void ActionCancelExecute() override;
    void ActionPostExecute() override;
    void ActionAccountExecute() override;
    void ToolButton2Click() override;
    void ToolButtonPRINTClick() override;

    // ---- other handlers
    virtual void ActionNewSubExecute();
    virtual void ActionDeleteSubExecute();
    virtual void ActionRefreshExecute();
    virtual void ToolButton10Click();
    virtual void ToolButtonSearchClick();
    virtual void ToolButtonSETCOLClick();
    virtual void ToolButtonPrintStyleClick();
    void FormCreate() override;
    void qryMasterAfterInsert(Dataset& head) override;
    void qryDetailAfterInsert(Dataset& lines) override;
    void qryMasterCalcFields(Dataset& head) override;
    void qryDetailCalcFields(Dataset& lines) override;
    void qryMasterAfterScroll(Dataset& head) override;
    void dsMasterDataChange() override;
    void dsMasterStateChange() override;
    void wwDBGrid1FieldChanged(const QString& field) override;
    virtual void wwDBGrid1RowChanged();
    virtual void wwDBLookupCombo1Exit();
    virtual void wwDBLookupCombo2Exit();
    virtual void ButtonFINDClick();
    virtual void wwDBLookupCombo1DblClick() { ButtonFINDClick(); }
    virtual void ButtonPRICEClick();
    virtual void ButtonLLJZClick();
    virtual void ButtonLLJLClick();
    virtual void wwDBComboDlgGOODSUNITCustomDlg();
    virtual void wwDBComboDlg3CustomDlg();
    virtual void wwDBComboDlg3Click() {}
    virtual void ButtonXianClick();
    virtual void wwDBComboDlgVENDORCustomDlg();

protected:
    void FormShow() override;
    // Footers of the line grid.
    virtual void WriteFooters();
    // The print variables; the layout command leaves out "重量合计".
    virtual QMap<QString, QString> PrintVariables(bool design);
    // Whether the line's quantity exceeds the stock; the question decides whether to go on.
    virtual void CheckStockBeforePosting();
};
