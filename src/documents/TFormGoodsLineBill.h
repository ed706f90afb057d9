#pragma once
// The common creation of the bill windows on the goods-line template: the engine's tables,
// prefix and stock direction, the list (every bill, or those from the current stock period
// on) or the one bill the window was opened on, then the datasets opened and the toolbar set.
#include "billengine/TFormDoubleTable.h"
#include "foundation/WindowFactory.h"

class TFormGoodsLineBill : public TFormDoubleTable
{
    Q_OBJECT
public:
    struct Kind
    {
        const char* name;       // window name
        const char* caption;
        const char* master;
        const char* lines;
        const char* prefix;
        int inOut;
        bool periodList;        // list the bills of the current stock period and later
        bool ownListOnly;       // the window never opens on a preset bill
    };

    void FormCreate() override;

protected:
    TFormGoodsLineBill(const Kind& kind, const WindowArgs& args, QWidget* parent);
    // Before the template's creation: the window's own fields and default grid columns.
    virtual void DefineWindowFields() {}
    // After the template's creation: head editors, list columns, handlers.
    virtual void SetUpWindow() {}

    const Kind m_kind;
    const QString m_openBillId;
};
