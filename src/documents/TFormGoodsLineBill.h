#pragma once
// The common creation of the bill windows on the goods-line templates: the engine's tables,
// prefix and stock direction, the list (every bill, or those from the current stock period
// on) or the one bill the window was opened on, then the datasets opened and the toolbar set.
#include "billengine/TFormDoubleTable.h"
#include "billengine/TFormDoubleTable2011.h"
#include "documents/BillKinds.h"

#include <initializer_list>
#include <utility>

// Grid columns from (field, title) pairs, as the windows list them.
QList<GridColumn> GridColumns(std::initializer_list<std::pair<const char*, const char*>> columns);

// A head date editor that may stay empty (it shows a blank for a missing date).
void AllowEmptyDate(QWidget* window, const char* editor);

// The engine of a goods-line window set to the kind's tables; the datasets held back.
void SetUpGoodsLineEngine(TFormDoubleTable& window, const BillKind& kind);
// The kind's bills (or the one bill) listed and opened, the toolbar set.
void OpenGoodsLineBills(TFormDoubleTable& window, const BillKind& kind, const QString& openBillId);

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

// The same on the template 2011.
class TFormGoodsLineBill2011 : public TFormDoubleTable2011
{
    Q_OBJECT
public:
    void FormCreate() override;

protected:
    TFormGoodsLineBill2011(const BillKind& kind, const WindowArgs& args, QWidget* parent);
    virtual void DefineWindowFields() {}
    virtual void SetUpWindow() {}

    const BillKind& m_kind;
    const QString m_openBillId;
};
