#pragma once
// "费用开支" and "其他收入": money paid out for expenses or received outside trade, booked against
// a cash or bank account, each line naming a leaf expense or income category with a summary and
// an amount. One window with its differences in a row per kind; the money is booked when the
// bill is posted.
#include "billengine/TFormDouble.h"
#include "documents/BillKinds.h"

class PartyLookup;

struct MoneyLineSide
{
    const char* categoryTable;   // OUTTYPE or INTYPE
    const char* categoryTitle;
    const char* payTypeLabel;
    const char* accountLabel;
    const char* listPayTypeTitle;
    const char* listAccountTitle;
};

class TFormMoneyLineBill : public TFormDouble
{
    Q_OBJECT
public:
    void FormCreate() override;
    void CalcLineFields(Dataset& lines) override;
    void OnHeadStateChanged() override;
    void PrintCurrentBill() override;
    void DesignPrintLayout() override;
    virtual void PickClient();

protected:
    TFormMoneyLineBill(const BillKind& kind, const MoneyLineSide& side, const WindowArgs& args, QWidget* parent);
    QMap<QString, QString> PrintVariables();

private:
    PartyLookup* m_client = nullptr;   // the client drop-down beside the picker
    const BillKind& m_kind;
    const MoneyLineSide& m_side;
    const QString m_openBillId;
};

class TFormStoreFYKZBILL final : public TFormMoneyLineBill
{
    Q_OBJECT
public:
    explicit TFormStoreFYKZBILL(const WindowArgs& args, QWidget* parent = nullptr);
};

class TFormStoreDouble2005 final : public TFormMoneyLineBill
{
    Q_OBJECT
public:
    explicit TFormStoreDouble2005(const WindowArgs& args, QWidget* parent = nullptr);
};
