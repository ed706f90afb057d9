#pragma once
// "采购入库单": goods bought from a vendor put onto shelf slots of the owner (the company
// itself), priced per weight or per piece, with fee lines; the vendor is owed the goods and the
// fees once the bill is posted.
#include "documents/TFormXSCKBILL.h"

class TFormCGRKBILL : public TFormXSCKBILL
{
    Q_OBJECT
public:
    explicit TFormCGRKBILL(const WindowArgs& args = {}, QWidget* parent = nullptr);

    // The vendor from the vendor list.
    void wwDBComboDlg1CustomDlg() override;
    // A shelf slot of the owner; "先选择供应商" without a vendor.
    void wwDBComboDlgHuoJiaCustomDlg() override;
    // GOODSID written: the goods' tariff with the contract's prices.
    void wwDBGrid1FieldChanged(const QString& field) override;

    void qryMasterCalcFields(Dataset& head) override;
    // The template's keys, then GoodsDate, one piece, priced per weight.
    void qryDetailAfterInsert(Dataset& lines) override;

protected:
    void SetUpWindow() override;
    void NewBillOwnDefaults(Dataset& head) override;
};
