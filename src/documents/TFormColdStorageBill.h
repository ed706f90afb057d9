#pragma once
// The handler set that the cold-storage bill windows share (loose-storage inbound and outbound,
// the two storage contracts, package-storage inbound and outbound): the client and its
// contract's fee items, goods lines on shelf slots with the storage tariff, fee lines priced by
// the contract, the save that writes the bill's totals with it, posting, un-posting and find.
// A window gives its tables and kind, its head and grid columns, and replaces the handlers in
// which it differs.
#include "billengine/TFormThreeTableMB.h"

#include <QStringList>
#include <initializer_list>

class TFormColdStorageBill : public TFormThreeTableMB
{
    Q_OBJECT
public:
    // The bill kind of a window.
    struct Kind
    {
        const char* name;       // window name
        const char* caption;
        const char* master;     // master, lines and fee-lines tables
        const char* lines;
        const char* fees;
        const char* prefix;     // bill-number prefix
        int inOut;              // INOUTFLAG
        int billType;           // BILLTYPE of a new bill
        int contractKind;       // 1 rented storage, 2 package storage (client pick, fee prices)
    };

    // ---- handlers of the set
    // Client and contract pick (a rented-storage contract, or a running package-storage one),
    // then the contract's fee items into the fee lines.
    virtual void wwDBComboDlg1CustomDlg();
    // Shelf pick for the current goods line; "先选择客户" without a client.
    virtual void wwDBComboDlgHuoJiaCustomDlg();
    // A goods line's field written while the head is edited (GOODSID: the tariff).
    void wwDBGrid1FieldChanged(const QString& field) override;
    // A fee line's field written while the head is edited (ZaFeiDJID: the contract's price).
    virtual void wwDBGrid2FieldChanged(const QString& field);
    // A new goods line at the cursor.
    void ButtonADDClick() override;
    // The goods picker into the goods lines.
    virtual void ButtonFINDClick();
    // Append / delete a fee line.
    virtual void Button4Click();
    virtual void Button5Click();
    // Save: fee lines without a fee item go, the totals are written into the head, and the head,
    // goods lines and fee lines are saved in one transaction.
    void ToolButtonPOSTClick() override;
    // Post and cancel posting (记账, 取消记账).
    virtual void ToolButton1Click();
    void ToolButton2Click() override;
    virtual void ToolButtonSearchClick();
    virtual void DetailGridDblClick();
    // The template's, then the head's pick and the fee-line buttons only while the head is edited.
    void dsMasterStateChange() override;

    void qryMasterAfterInsert(Dataset& head) override;
    void qryDetailAfterInsert(Dataset& lines) override;
    void qryMasterCalcFields(Dataset& head) override;
    void qryDetailCalcFields(Dataset& lines) override;
    void qrySDetailCalcFields(Dataset& feeLines) override;

    const Kind& kind() const { return m_kind; }
    // The bill the window was opened on (empty: its list).
    const QString& openBillId() const { return m_openBillId; }

protected:
    TFormColdStorageBill(const Kind& kind, QWidget* parent);

    // Set-up of a bill window: the engine's tables, the template, the fields and columns of the
    // window (SetUpWindow), the queries (one bill or the list) opened, the toolbar's state.
    void FormCreate() override;
    // The window's head editors, grid columns and fields, before the datasets open.
    virtual void SetUpWindow() = 0;
    // Head defaults of a new bill beyond the common ones and the bill type.
    virtual void NewBillOwnDefaults(Dataset& head) {}
    // The components enabled only while the head is edited.
    virtual QStringList EditOnlyControls() const;
    // The totals the save writes into the head.
    virtual void WriteTotals();
    // Whether a click on the client's text opens the client pick too (not only its button).
    virtual bool ClientPickOnClick() const { return m_kind.contractKind == 1; }

    // Fields of the storage lines and fee lines that the windows show.
    void DefineStorageFields();
    // The goods grid's columns, in the order given, with the storage bills' titles.
    void SetGoodsColumns(std::initializer_list<const char*> fields);
    // The fee grid's columns (the windows title the price and the quantity) and the bill list's.
    void SetFeeAndListColumns(const char* priceTitle, const char* quantityTitle);
    // The shelf editor (wwDBComboDlgHuoJia) above the goods lines, showing the current line's
    // slot; the slot column's double-click opens it too.
    void PlaceShelfEditor();
    [[noreturn]] static void RefuseWithoutClient();
    // "生成材料表" shown and bound: the server completes the bill's fee lines (CREAT_QGD), which
    // are then read again; a failed call says so and leaves the bill as it was.
    void OfferMaterialList();
    void MakeMaterialList();
    QString headText(const char* field) const;

private:
    // Removes the fee lines without a fee item, wherever they are.
    void dropEmptyFeeLines();

    Kind m_kind;
    QString m_openBillId;
};
