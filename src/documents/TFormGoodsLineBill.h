#pragma once
// The common creation of the bill windows on the goods-line template: the engine's tables,
// prefix and stock direction, the list (every bill, or those from the current stock period
// on) or the one bill the window was opened on, then the datasets opened and the toolbar set.
#include "billengine/TFormDoubleTable.h"
#include "documents/BillKinds.h"

class TFormGoodsLineBill : public TFormDoubleTable
{
    Q_OBJECT
public:
    void FormCreate() override;

protected:
    TFormGoodsLineBill(const BillKind& kind, const WindowArgs& args, QWidget* parent);
    // Before the template's creation: the window's own fields and default grid columns.
    virtual void DefineWindowFields() {}
    // After the template's creation: head editors, list columns, handlers.
    virtual void SetUpWindow() {}

    const BillKind& m_kind;
    const QString m_openBillId;
};
