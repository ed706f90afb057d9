#pragma once
// "销售收款" and "采购付款": money received from a client or paid to a vendor, settled against
// the partner's open posted bills and opening balance. One window with the differences in a row
// of texts and kinds per side; the money and the settlement are booked when the bill is posted.
#include "billengine/TFormDoubleTableSFK.h"
#include "documents/BillKinds.h"

class QComboBox;
class QLineEdit;

// What the sales receipt and the purchase payment do differently.
struct SettleSide
{
    int side;                    // 1 clients, 0 vendors (the engine's mode)
    int offsetKind;              // hides pay type, account and ticket number
    int advanceKind;             // loads no source bills, needs no allocated total
    const char* partnerLabel;
    const char* kindsSql;        // the kinds offered
    const char* amountLabel;
    const char* payTypeLabel;
    const char* accountLabel;
    const char* waivedLabel;
    const char* autoButton;
    const char* settledTitle;
    const char* openTitle;
    const char* thisTitle;
    const char* noPayType;
    const char* noAccount;
    const char* notEqual;
    const char* partnerTitle;    // list titles
    const char* kindTitle;
    const char* amountTitle;
    const char* accountTitle;
    const char* payTypeTitle;
};

class TFormReceiptPayment : public TFormDoubleTableSFK
{
    Q_OBJECT
public:
    QComboBox* wwDBLookupComboSFKTYPE = nullptr;

    void FormCreate() override;
    void OnNewBill(Dataset& head) override;
    void CalcHeadFields(Dataset& head) override;
    void OnHeadScrolled(Dataset& head) override;
    // The checks of pay type, account and allocated total, then the template's save.
    void SaveBill() override;
    // The automatic button: AMT + MIANAMT spread over the lines.
    void UseTemplate() override;
    // The partner's picker, then its open bills into the lines.
    virtual void PickPartner();
    // A kind chosen: written into the head while it is edited, the open bills loaded again.
    virtual void OnKindChosen();
    // The amount or the waived amount left: WFPAMT again.
    virtual void OnAmountLeft();

    const SettleSide& side() const { return m_side; }

protected:
    TFormReceiptPayment(const BillKind& kind, const SettleSide& side, const WindowArgs& args, QWidget* parent);
    bool WaivedCounts() const override { return true; }
    // Pay type, account and ticket number shown unless the head's kind is the offsetting one.
    void ShowKindFields();

private:
    const BillKind& m_kind;
    const SettleSide& m_side;
    const QString m_openBillId;
    Dataset* m_kinds;
    QList<QWidget*> m_offsetHidden;
};

class TFormXSSKBILL final : public TFormReceiptPayment
{
    Q_OBJECT
public:
    explicit TFormXSSKBILL(const WindowArgs& args, QWidget* parent = nullptr);
};

class TFormCGFKBILL final : public TFormReceiptPayment
{
    Q_OBJECT
public:
    explicit TFormCGFKBILL(const WindowArgs& args, QWidget* parent = nullptr);
};
