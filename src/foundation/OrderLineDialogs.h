#pragma once
// "选择钢材": the open lines of a counter-party's posted, unstopped orders, from which bills
// that execute orders take their lines (TDLGFormXSDDMX for sales orders, TDLGFormCGDDMX for
// purchase orders). A line is open while it still has pieces and weight left beyond what later
// bills executed. "确定" (or a double-click on an order) copies the current open line into the
// bill; "添加到单据" copies it and stays open for the next one.
#include "foundation/WindowServices.h"

#include <QDialog>

class Dataset;
class DBGrid;
class QLineEdit;
class QPushButton;

class TDLGFormOrderLines : public QDialog
{
    Q_OBJECT
public:
    enum Kind { SalesOrders, PurchaseOrders };
    TDLGFormOrderLines(Kind kind, Dataset* billLines, const QString& partyId, const WindowServices& services,
                       QWidget* parent = nullptr);

    Dataset* Orders;        // the orders offered
    Dataset* OrderLines;    // the open lines of the current order
    DBGrid* wwDBGrid1;
    DBGrid* DetailGrid;
    QLineEdit* EditVendorID;   // the counter-party
    QPushButton* Button3;      // 确定
    QPushButton* Button4;      // 取消
    QPushButton* Button5;      // 添加到单据

    // The current open line into the bill: a row is inserted unless one is being edited.
    // False when there is no open line (the bill's pending row is then dropped).
    bool CopyCurrentLine();
    // "添加到单据": the line copied, then a new empty row ready for the next pick.
    void AddToBill();

private:
    Dataset* m_billLines;
};

// The open sales-order lines of the client; the chosen one becomes a bill line.
void PullSalesOrderLines(const WindowServices& services, Dataset* lines, const QString& clientId);
// The open purchase-order lines of the vendor.
void PullPurchaseOrderLines(const WindowServices& services, Dataset* lines, const QString& vendorId);
