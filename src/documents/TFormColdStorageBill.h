#pragma once
// The handler set that the bill windows with goods lines on shelf slots and fee lines share
// (loose-storage and package-storage inbound and outbound, the storage contracts, purchase
// inbound, sales outbound, store transfer): the client and its contract's fee items, goods lines
// on shelf slots with the storage tariff, fee lines priced by the contract, the save that writes
// the bill's totals with it, posting, un-posting and find. What differs by kind is read from
// the kind's row (slot pick, tariff, pricing, defaults, totals); a window gives its head and grid
// columns and replaces the few handlers in which it alone differs.
#include "billengine/TFormThreeTableMB.h"
#include "documents/BillKinds.h"

#include <QStringList>

class DBComboDlg;
#include <initializer_list>

class TFormColdStorageBill : public TFormThreeTableMB
{
    Q_OBJECT
public:
    // ---- handlers of the set
    // Client and contract pick (a rented-storage contract, or a running package-storage one),
    // then the contract's fee items into the fee lines.
    virtual void PickParty();
    // Slot pick for the current goods line (a slot of the client, the client's stock on a slot, or
    // a slot under the client's package-storage contracts); "先选择客户" without a client.
    virtual void PickSlot();
    // A goods line's field written while the head is edited (GOODSID: the tariff, from the goods
    // or from the stock the line leaves).
    void OnLineFieldChanged(const QString& field) override;
    // A fee line's field written while the head is edited (ZaFeiDJID: the contract's price).
    virtual void OnFeeLineFieldChanged(const QString& field);
    // A new goods line at the cursor.
    void AddLine() override;
    // The goods picker into the goods lines.
    virtual void PickGoods();
    // Append / delete a fee line.
    virtual void AppendFeeLine();
    virtual void DeleteFeeLine();
    // Save: fee lines without a fee item go, the totals are written into the head, and the head,
    // goods lines and fee lines are saved in one transaction.
    void SaveBill() override;
    // Post and cancel posting (记账, 取消记账).
    void PostBill() override;
    void UnpostBill() override;
    virtual void SearchBills();
    virtual void ShowBillPage();
    // Pricing of the current line: per weight (1) becomes per piece (0), anything else per weight.
    virtual void TogglePricing();
    // The template's, then the head's pick and the fee-line buttons only while the head is edited.
    void OnHeadStateChanged() override;

    void OnNewBill(Dataset& head) override;
    void OnNewLine(Dataset& lines) override;
    void CalcHeadFields(Dataset& head) override;
    void CalcLineFields(Dataset& lines) override;
    void CalcFeeLineFields(Dataset& feeLines) override;

    const BillKind& kind() const { return m_kind; }
    // The bill the window was opened on (empty: its list).
    const QString& openBillId() const { return m_openBillId; }

protected:
    TFormColdStorageBill(const BillKind& kind, const WindowArgs& args, QWidget* parent);

    // Set-up of a bill window: the engine's tables, the template, the fields and columns of the
    // window (SetUpWindow), the queries (one bill or the list) opened, the toolbar's state.
    void FormCreate() override;
    // The window's head editors, grid columns and fields, before the datasets open.
    virtual void SetUpWindow() = 0;
    // Head defaults of a new bill beyond the common ones, the kind's and the bill type.
    virtual void NewBillOwnDefaults(Dataset& head) {}
    // The components enabled only while the head is edited.
    virtual QStringList EditOnlyControls() const;
    // The totals the save writes into the head: the pieces of the goods lines, and the fee
    // amounts (with the goods amounts where the kind says so).
    virtual void WriteTotals();
    // Whether a click on the client's text opens the client pick too (not only its button).
    virtual bool ClientPickOnClick() const { return m_kind.contract == Contract::Rented; }

    // Fields of the storage lines and fee lines that the windows show.
    void DefineStorageFields();
    // The goods grid's columns, in the order given, with the storage bills' titles, or with
    // titles of the window's own.
    void SetGoodsColumns(std::initializer_list<const char*> fields);
    struct Column
    {
        const char* field;
        const char* title;
        int width;
    };
    void SetGoodsColumns(std::initializer_list<Column> columns);
    // The fee grid's columns (the windows title the price and the quantity) and the bill list's,
    // whose party columns follow the number (the stock owner "客户" unless the window names its
    // own party).
    void SetFeeAndListColumns(const char* priceTitle, const char* quantityTitle,
                              std::initializer_list<Column> parties = {{.field = "CLIENTNAME", .title = "客户", .width = 0}});
    // The shelf editor (wwDBComboDlgHuoJia) above the goods lines, showing the current line's
    // slot; the slot column's double-click opens it too.
    void PlaceShelfEditor();
    // A key typed into the line editor, or into the field's cell while the head is edited,
    // opens the pick as the button does.
    void PickOnTyping(DBComboDlg* editor, const QString& field, void (TFormColdStorageBill::*pick)());
    // The pricing editor (wwDBComboDlgGOODSUNIT) beside the shelf editor; the pricing column's
    // double-click toggles too.
    void PlacePricingEditor();
    // An editor of the current goods line in the row under the goods lines, after `after` (at
    // the start when nullptr): its label, the button editor on the field, its pick on the button
    // and on a double-click into the field's column while the head is edited.
    DBComboDlg* AddLineEditor(const QString& name, const QString& label, const QString& field,
                              void (TFormColdStorageBill::*pick)(), QWidget* after = nullptr,
                              DBComboDlg* editor = nullptr);
    // Fields, head and shelf editor of the bills that take a client's goods out of storage: lines
    // picked from stock keep their storage date and tariff read-only; the head has the outbound
    // date and the pieces.
    void SetUpStockOut();
    [[noreturn]] static void RefuseWithoutClient();
    // "生成材料表" shown and bound: the server completes the bill's fee lines (CREAT_QGD), which
    // are then read again; a failed call says so and leaves the bill as it was.
    void OfferMaterialList();
    void MakeMaterialList();
    QString headText(const char* field) const;

private:
    // PRICETYPENAME and the goods amount AMT of a priced line.
    void CalcLineAmount(Dataset& lines);
    // Removes the fee lines without a fee item, wherever they are.
    void dropEmptyFeeLines();

    const BillKind& m_kind;
    QString m_openBillId;
};
