#pragma once
// The purchase return and the three small stock bills on the goods-line template: other
// inbound (入库单), processing (加工单) and the A-type cutting bill (A型切割单). Each is a row
// of the bill-kind table with its head editors and columns here.
#include "documents/TFormGoodsLineBill.h"

// What the four share: trade line defaults and the line amount (with discount and tax on
// the return, plain on the stock bills), the department picker.
class TFormStockBill : public TFormGoodsLineBill
{
    Q_OBJECT
public:
    void OnNewLine(Dataset& lines) override;
    void CalcLineFields(Dataset& lines) override;
    virtual void PickDepartment();

protected:
    TFormStockBill(const BillKind& kind, bool plainAmount, const WindowArgs& args, QWidget* parent);
    void DefineWindowFields() override;
    // The department editor of the head, with its picker.
    void AddDepartmentEditor(const char* name, const char* caption);

    const bool m_plainAmount;
};

// "采购退货": goods back to the vendor, optionally refunded in cash.
class TFormCGTHBILL : public TFormStockBill
{
    Q_OBJECT
public:
    explicit TFormCGTHBILL(const WindowArgs& args, QWidget* parent = nullptr);
    void OnNewBill(Dataset& head) override;
    void CalcHeadFields(Dataset& head) override;

protected:
    void DefineWindowFields() override;
    void SetUpWindow() override;
    void OnHeadDataChanged() override;
};

// "入库单": goods received for a reason other than purchase; CLIENTID holds the category.
class TFormQTRKBILL : public TFormStockBill
{
    Q_OBJECT
public:
    explicit TFormQTRKBILL(const WindowArgs& args, QWidget* parent = nullptr);
    void CalcHeadFields(Dataset& head) override;

protected:
    void DefineWindowFields() override;
    void SetUpWindow() override;
};

// "加工单": goods processed for a client, with the processing fee and the delivery date.
class TFormJGDBILL : public TFormStockBill
{
    Q_OBJECT
public:
    explicit TFormJGDBILL(const WindowArgs& args, QWidget* parent = nullptr);
    void OnNewBill(Dataset& head) override;

protected:
    void SetUpWindow() override;
};

// "A型切割单": one source goods from a store cut into the products on the lines.
class TFormQGADBILL : public TFormStockBill
{
    Q_OBJECT
public:
    explicit TFormQGADBILL(const WindowArgs& args, QWidget* parent = nullptr);
    void OnNewBill(Dataset& head) override;
    void CalcHeadFields(Dataset& head) override;
    virtual void PickSourceGoods();
    virtual void ToggleSourcePricing();

protected:
    void DefineWindowFields() override;
    void SetUpWindow() override;
};
