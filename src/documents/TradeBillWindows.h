#pragma once
// The trade bills on the goods-line template 2011 with the freight block: the purchase order,
// the purchase inbound bill on goods lines, the sales order and the direct shipment. Each is a
// row of the bill-kind table and its head editors and columns here; what they share is the
// trade-bill set below, composed of the trade-line and freight helpers.
#include "documents/TFormGoodsLineBill.h"
#include "documents/TradeLines.h"

#include <initializer_list>
#include <utility>

class QComboBox;

class TFormTradeBill : public TFormGoodsLineBill
{
    Q_OBJECT
public:
    const TradeSide side;
    DBComboDlg* wwDBComboDlgChaCheName = nullptr;
    DBComboDlg* wwDBComboDlgPanYunName = nullptr;
    QComboBox* wwRadioGroup1 = nullptr;   // the direction the freight is paid in

    void OnNewBill(Dataset& head) override;
    void OnNewLine(Dataset& lines) override;
    void CalcHeadFields(Dataset& head) override;
    void CalcLineFields(Dataset& lines) override;
    void OnLineFieldChanged(const QString& field) override;
    // Freight checks (and on the sales side the minimum prices), then the template's save.
    void SaveBill() override;
    // On the sales side the weight and price questions first; then the template's posting.
    void PostBill() override;
    // "按重量分摊运费".
    virtual void AllocateFreightByWeight();
    virtual void PickForkliftContractor();
    virtual void PickHaulageContractor();
    // "终止执行" of the orders: SFLAG and the stopped rest of every line, on the server.
    virtual void StopOrder();

protected:
    TFormTradeBill(const BillKind& kind, TradeSide side, const WindowArgs& args, QWidget* parent);
    void DefineWindowFields() override;
    // Head editors of the window before the freight block, the grids' columns.
    virtual void AddOwnHeadEditors() = 0;
    void SetUpWindow() override;
    void OnHeadStateChanged() override;
    // The goods items named in the sales-side posting questions.
    virtual QString GoodsInQuestion() const;
    // A button "终止执行" under the lines, usable only while the head is not edited.
    void AddStopButton(const char* name);
    // "开具发票" under the lines, usable only while the head is not edited; the invoice dialog
    // names the bill's client (0) or vendor (1).
    void AddInvoiceButton(int partyKind);

public:
    // Refuses a bill that is missing, not posted, invoiced already or wants no invoice; else
    // the invoice dialog.
    virtual void IssueBillInvoice(int partyKind);

private:
    QPushButton* m_stop = nullptr;
    QPushButton* m_invoice = nullptr;
};

class TFormCGDDBILL : public TFormTradeBill
{
    Q_OBJECT
public:
    explicit TFormCGDDBILL(const WindowArgs& args, QWidget* parent = nullptr);

protected:
    void AddOwnHeadEditors() override;
};

class TFormXSDDBILL : public TFormTradeBill
{
    Q_OBJECT
public:
    explicit TFormXSDDBILL(const WindowArgs& args, QWidget* parent = nullptr);
    void OnNewBill(Dataset& head) override;
    void CalcHeadFields(Dataset& head) override;

protected:
    void AddOwnHeadEditors() override;
    QString GoodsInQuestion() const override;
};

// "采购入库" on goods lines, with the open lines of the vendor's purchase orders.
class TFormStoreDouble : public TFormTradeBill
{
    Q_OBJECT
public:
    explicit TFormStoreDouble(const WindowArgs& args, QWidget* parent = nullptr);
    virtual void PullOrderLines();
    // The template it shares with the purchase inbound bill on fee lines takes the goods lines
    // as "货品明细"; it has no fee lines.
    void PrintCurrentBill() override;
    void DesignPrintLayout() override;

protected:
    void AddOwnHeadEditors() override;
    void OnHeadDataChanged() override;
};

// "直发单": the vendor delivers straight to the client; purchase and sales price per line.
class TFormZFDBILL : public TFormTradeBill
{
    Q_OBJECT
public:
    explicit TFormZFDBILL(const WindowArgs& args, QWidget* parent = nullptr);
    void CalcLineFields(Dataset& lines) override;
    virtual void PullOrderLines();
    // "打印格式一", "打印格式二" and their layouts: the templates STOREZFDM01 and STOREZFDM02.
    virtual void PrintFormat(int format, bool design);

protected:
    void DefineWindowFields() override;
    void AddOwnHeadEditors() override;
};
