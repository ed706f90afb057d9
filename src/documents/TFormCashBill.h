#pragma once
// The cash and bank bills with a head only: "收款单" (a client pays into an account),
// "银行存取款单" (money moves from one account to another) and "运费付款单" (a carrier is paid).
// They share their creation from the bill-kind row; each gives its head fields and names.
#include "billengine/TFormSingleBILL.h"
#include "documents/BillKinds.h"

class TFormCashBill : public TFormSingleBILL
{
    Q_OBJECT
public:
    void FormCreate() override;

protected:
    TFormCashBill(const BillKind& kind, const WindowArgs& args, QWidget* parent);
    // The window's head editors and list columns.
    virtual void SetUpWindow() = 0;
    // A drop-down of the head over the accounts or the pay types.
    void BindAccounts(const char* editor, const char* field);
    void BindPayTypes(const char* editor, const char* field);

    const BillKind& m_kind;
    const QString m_openBillId;
};

class TFormSKDBILL final : public TFormCashBill
{
    Q_OBJECT
public:
    explicit TFormSKDBILL(const WindowArgs& args, QWidget* parent = nullptr);
    void CalcHeadFields(Dataset& head) override;
    virtual void PickClient();

protected:
    void SetUpWindow() override;
    // the receipt keeps its amount in SUMAMT
    QString AmountField() const override { return QStringLiteral("SUMAMT"); }
};

class TFormMOVEBILL final : public TFormCashBill
{
    Q_OBJECT
public:
    explicit TFormMOVEBILL(const WindowArgs& args, QWidget* parent = nullptr);
    void CalcHeadFields(Dataset& head) override;

protected:
    void SetUpWindow() override;
};

class TFormYunFeiFKBILL final : public TFormCashBill
{
    Q_OBJECT
public:
    explicit TFormYunFeiFKBILL(const WindowArgs& args, QWidget* parent = nullptr);
    void CalcHeadFields(Dataset& head) override;
    // The carrier into VENDORID and its car number into BUMENID.
    virtual void PickCarrier();

protected:
    void SetUpWindow() override;
};
