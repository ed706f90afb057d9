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

// What sets the goods-line templates apart, one row each: the plain template ("双表模板00") and
// the template 2011 ("双表模板2011") of the orders, the goods-line purchase inbound bill and the
// direct shipment, which adds a department on the head, conversions between metres and weight,
// the lines filled with the metre weight, the purchase amount and goods-payment totals of direct
// shipments and a stock question at posting that skips direct shipments by pieces.
struct GoodsLineTemplate
{
    const char* caption = nullptr;
    bool edition2011 = false;
};

namespace GoodsLineTemplates {
extern const GoodsLineTemplate Plain;
extern const GoodsLineTemplate Edition2011;
} // namespace GoodsLineTemplates

class TFormDoubleTable : public TFormDoubleTableROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleTable(const WindowArgs& args, QWidget* parent = nullptr);
    TFormDoubleTable(const GoodsLineTemplate& tpl, const WindowArgs& args, QWidget* parent = nullptr);

    // True while an existing bill is edited, false for a new one.
    bool EditingExistingBill = false;

    Dataset* AQryCaiZhi;
    Dataset* AQryChanDi;
    DBComboDlg* wwDBComboDlg3 = nullptr;   // salesman
    DBComboDlg* wwDBComboDlgBuMen = nullptr;   // department (template 2011)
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
    virtual void PickDepartment();
    // 以米计重: weight from the total metres and the metre weight (template 2011).
    virtual void WeighByMetres();
    // 以重计米: total metres from the weight and the metre weight (template 2011).
    virtual void MeasureByWeight();

protected:
    void FormShow() override;
    // After the template's head editors: the window's own head editors and its designed
    // columns, which the saved column settings rebuild when the window is first shown.
    virtual void SetUpWindow() {}
    // The bill kind's saved column settings over the lines grid; a broken setting is shown and
    // the window keeps the columns it got so far.
    void ApplySavedColumns();
    bool IsDirectShipment() const;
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

    const GoodsLineTemplate& m_template;

private:
    void ConvertByMetreWeight(bool toWeight);
    bool m_columnsLaidOut = false;
};
