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
//           defineBillFields(*qryDetail, {{.name = "AMT", .label = "金额", .type = Field::Money}});   // its own fields first
//           TFormDoubleTable::FormCreate();
//           AddHeadEditors({{.name = "wwDBComboDlg1", .caption = "供应商：", .field = "VENDORName", .kind = HeadEditor::ComboDlg}});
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
    explicit TFormDoubleTable(const WindowArgs& args, QWidget* parent = nullptr);

    // True while an existing bill is edited, false for a new one.
    bool EditingExistingBill = false;

    Dataset* AQryCaiZhi;
    Dataset* AQryChanDi;
    DBComboDlg* wwDBComboDlg3 = nullptr;   // salesman
    QWidget* ButtonXian;

    // ---- the action list: the record actions are the goods-line calls; these keep
    // EditingExistingBill, and posting and un-posting check the right first
    void NewBill() override;
    void EditBill() override;
    void CancelEdits() override;
    void SaveBill() override;
    void PostBill() override;
    void UnpostBill() override;
    void PrintCurrentBill() override;

    // ---- other handlers
    virtual void AddLine();
    virtual void DeleteLine();
    virtual void RefreshBill();
    virtual void ReopenBills();
    virtual void SearchBills();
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
    virtual void OnLineRowChanged();
    virtual void OnGoodsEditorLeft();
    virtual void OnStoreEditorLeft();
    virtual void PickGoods();
    virtual void OnGoodsEditorDoubleClicked() { PickGoods(); }
    virtual void ShowStockAndPrices();
    virtual void WeighByTheory();
    virtual void CountByTheory();
    virtual void TogglePricing();
    virtual void PickSalesman();
    virtual void OnSalesmanClicked() {}
    virtual void ToggleBillList();
    virtual void PickVendor();

protected:
    void FormShow() override;
    // Footers of the line grid.
    virtual void WriteFooters();
    // The print variables; the layout command leaves out "重量合计".
    virtual QMap<QString, QString> PrintVariables(bool design);
    // Whether the line's quantity exceeds the stock; the question decides whether to go on.
    virtual void CheckStockBeforePosting();
    // Bill types whose posting asks no stock question, by pieces or by weight.
    virtual bool SkipsStockCheck(int billType, bool byPieces) const;
    // The question when the current line's quantity exceeds the stock.
    virtual QString StockQuestion() const;
};
