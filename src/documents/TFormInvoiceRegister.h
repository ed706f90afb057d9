#pragma once
// "销售发票登记" and "采购发票登记": an invoice issued to a client or received from a vendor,
// its amount spread over the partner's posted bills that want an invoice and are not fully
// invoiced. One window with its differences in a row per side; the invoiced amounts of the
// source bills grow when the register is posted.
#include "billengine/TFormDoubleTableSFK.h"
#include "documents/BillKinds.h"

class QDateEdit;

struct InvoiceSide
{
    int side;                   // 1 clients, 0 vendors
    const char* partnerLabel;
    const char* partnerTitle;   // list title
    bool focusMissing;          // an empty date or number takes the focus
};

class TFormInvoiceRegister : public TFormDoubleTableSFK
{
    Q_OBJECT
public:
    QDateEdit* wwDBDateTimePickerINVOICEDATE = nullptr;

    void FormCreate() override;
    void OnNewBill(Dataset& head) override;
    void CalcHeadFields(Dataset& head) override;
    // Invoice date and number, then the allocated total, then the template's save.
    void SaveBill() override;
    // 自动开票: AMT spread over the lines.
    void UseTemplate() override;
    virtual void PickPartner();
    virtual void PickDepartment();
    virtual void OnAmountLeft();

protected:
    TFormInvoiceRegister(const BillKind& kind, const InvoiceSide& side, const WindowArgs& args, QWidget* parent);

private:
    const BillKind& m_kind;
    const InvoiceSide& m_side;
    const QString m_openBillId;
};

class TFormXSFPBILL final : public TFormInvoiceRegister
{
    Q_OBJECT
public:
    explicit TFormXSFPBILL(const WindowArgs& args, QWidget* parent = nullptr);
};

class TFormCGFPBILL final : public TFormInvoiceRegister
{
    Q_OBJECT
public:
    explicit TFormCGFPBILL(const WindowArgs& args, QWidget* parent = nullptr);
};
