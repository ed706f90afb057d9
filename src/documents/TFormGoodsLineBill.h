#pragma once
// The common creation of the bill windows on the goods-line templates: the engine's tables,
// prefix and stock direction, the list (every bill, or those from the current stock period
// on) or the one bill the window was opened on, then the datasets opened and the toolbar set.
#include "billengine/TFormDoubleTable.h"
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
    TFormGoodsLineBill(const BillKind& kind, const WindowArgs& args, QWidget* parent,
                       const GoodsLineTemplate& tpl = GoodsLineTemplates::Plain);
    // Before the template's creation: the window's own fields and default grid columns.
    // After the template's head editors, SetUpWindow adds the window's own head editors, list
    // columns and handlers; the saved column settings are laid over them when the window is
    // first shown.
    virtual void DefineWindowFields() {}
    // "发票类型：", a drop-down over the invoice types on INVOICEFLAG; with `issued` also the
    // check box "已开发票" on STATUS, which only shows the state.
    void AddInvoiceKindEditor(bool issued);
    // A head editor shown or hidden together with its caption.
    void ShowHeadEditor(const char* name, bool shown);
    // The party's picker on a head editor (its flag set to a client or vendor of the list), and
    // the party's lookup combo on `list` in the editor's place with the picker's button beside it.
    void BindPartyPicker(const char* editor, bool (*picker)(const WindowServices&, Dataset*, const QString&), const char* idField,
                         const char* flagField, const char* lookupName, Dataset* list);

    const BillKind& m_kind;
    const QString m_openBillId;

private:
    static bool isGoodsField(const QString& field);
};
