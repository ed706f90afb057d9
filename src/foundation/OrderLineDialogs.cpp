/*
 * Lets the user pick lines of a party's sales or purchase orders and copies what is still open on
 * them into a bill. The dialog holds two read-only datasets, the orders and, tied to the current
 * order, its open lines. CopyCurrentLine() fills one bill row from the current line; AddToBill()
 * also posts it and keeps the dialog open for more. The two Pull functions run the dialog and copy
 * the current line when it is accepted.
 */
#include "foundation/OrderLineDialogs.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The names that differ between sales and purchase orders. Table and column names are put straight
// into the SQL text, so they must be fixed identifiers; partyCaption is UTF-8 text for the grid.
struct OrderTables
{
    const char* dialog;
    const char* master;
    const char* lines;
    const char* party;
    const char* partyCaption;
};

// The tables are function statics, so the returned reference stays valid. Any kind other than
// SalesOrders gets the purchase names.
const OrderTables& tablesOf(TDLGFormOrderLines::Kind kind)
{
    static const OrderTables sales{"DLGFormXSDDMX", "STOREXSDDM", "STOREXSDDD", "ClientID", "客户"};
    static const OrderTables purchase{"DLGFormCGDDMX", "STORECGDDM", "STORECGDDD", "VendorID", "供应商"};
    return kind == TDLGFormOrderLines::SalesOrders ? sales : purchase;
}

// Open: pieces and weight both left beyond what was executed.
const char* const kOpen = "unitqty - coalesce(wcunitqty, 0) > 0 AND quantity - coalesce(wcquantity, 0) > 0";

} // namespace

TDLGFormOrderLines::TDLGFormOrderLines(Kind kind, Dataset* billLines, const QString& partyId, const WindowServices& services,
                                       QWidget* parent)
    : QDialog(parent), Orders(new Dataset(this)), OrderLines(new Dataset(this)), m_billLines(billLines)
{
    const OrderTables& t = tablesOf(kind);
    setObjectName(QString::fromLatin1(t.dialog));
    setWindowTitle(QStringLiteral("选择钢材"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(900, 560);

    const QString party = QString::fromLatin1(t.party);
    Orders->setObjectName(QStringLiteral("ADOQueryM"));
    Orders->setReadOnly(true);
    // An order is listed when at least one of its lines is open. Both amounts must be left: a line
    // with 10 of 10 pieces and 4 of 5 in weight done is not open. A null done amount counts as 0.
    // The party id is bound as a parameter, not written into the text.
    Orders->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid IN (SELECT billid FROM %2 WHERE %3) AND coalesce(sflag, 0) = 0 "
                                  "AND coalesce(status, 0) = 0 AND flagpost = 1 AND %4 = :party ORDER BY code")
                       .arg(QString::fromLatin1(t.master), QString::fromLatin1(t.lines), QString::fromLatin1(kOpen), party));
    Orders->setParam(QStringLiteral("party"), partyId);
    // The handler runs after the constructor has returned, so it holds its own copies of the
    // column name and the lookup pointer. Without lookups PartyName is simply not set.
    Orders->onCalcFields = [party, lookups = services.lookups](Dataset& ds) {
        if (!lookups)
            return;
        ds.setValue(QStringLiteral("PartyName"), party == QLatin1String("ClientID") ? lookups->GetClientNameOfRow(ds, party) : lookups->GetVendorNameOfRow(ds, party));
    };
    Orders->addCalcField(QStringLiteral("PartyName"), Field::String);
    OrderLines->setObjectName(QStringLiteral("ADOQueryD"));
    OrderLines->setReadOnly(true);
    OrderLines->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid AND %2 ORDER BY itemno")
                           .arg(QString::fromLatin1(t.lines), QString::fromLatin1(kOpen)));
    // BILLID of the current order supplies :billid, so moving in the upper grid changes the lines
    // shown below.
    OrderLines->setMaster(Orders, {QStringLiteral("BILLID")}, {QStringLiteral("billid")});
    for (const char* f : {"GoodsCode", "GoodsName", "SPECNAME", "UNIT"})
        OrderLines->addCalcField(QString::fromLatin1(f), Field::String);
    OrderLines->onCalcFields = [fills = services.fills](Dataset& ds) {
        if (fills)
            fills->FillGoodsBasicFields(ds);
    };

    auto* layout = new QVBoxLayout(this);
    wwDBGrid1 = new DBGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setDataset(Orders);
    wwDBGrid1->setColumns({{.field = QStringLiteral("PartyName"), .title = QString::fromUtf8(t.partyCaption)}, {.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号")},
                           {.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期")}});
    DetailGrid = new DBGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetailGrid->setDataset(OrderLines);
    DetailGrid->setColumns({{.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("钢材编码")}, {.field = QStringLiteral("GoodsName"), .title = QStringLiteral("钢材名称")},
                            {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格")}, {.field = QStringLiteral("CaiZhi"), .title = QStringLiteral("材质")},
                            {.field = QStringLiteral("UNITQTY"), .title = QStringLiteral("订单数量")}, {.field = QStringLiteral("WCunitqty"), .title = QStringLiteral("完成数量")},
                            {.field = QStringLiteral("QUANTITY"), .title = QStringLiteral("订单重量")}, {.field = QStringLiteral("WCquantity"), .title = QStringLiteral("完成重量")}});
    layout->addWidget(wwDBGrid1, 1);
    layout->addWidget(DetailGrid, 2);
    EditVendorID = new QLineEdit(partyId, this);
    EditVendorID->setObjectName(QStringLiteral("EditVendorID"));
    EditVendorID->setVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Captures by reference, which is fine because it is called only inside the constructor. The
    // buttons appear in the order of the calls.
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    Button5 = button("Button5", "添加到单据");
    Button3 = button("Button3", "确定");
    Button4 = button("Button4", "取消");
    layout->addLayout(buttons);
    // Accepting copies nothing by itself; pull() does that after exec() returns. A double click on
    // an order therefore acts like 确定 and takes the current line of that order.
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button5, &QPushButton::clicked, this, guarded([this] { AddToBill(); }));
    connect(wwDBGrid1, &QAbstractItemView::doubleClicked, this, &QDialog::accept);

    // The orders open first, since the lines need a current order for their parameter.
    Orders->open();
    OrderLines->open();
}

// Fills the bill row being edited, or a new one if none is, and leaves it unposted so the caller
// or the user can go on with it. Returns false when the order shows no open line; the pending bill
// row is then cancelled.
bool TDLGFormOrderLines::CopyCurrentLine()
{
    Dataset& bill = *m_billLines;
    if (!bill.isEditing())
        bill.append();
    if (OrderLines->isEmpty()) {
        bill.cancel();
        return false;
    }
    Dataset& from = *OrderLines;
    // A field is copied only if both datasets have it, so the list may name fields that one of the
    // tables lacks.
    for (const char* f : {"GOODSID", "STOREID", "UNITPRICE", "PRICETYPE", "DISC", "MEMO", "CaiZhi", "ChanDi", "JianShu", "LingTou",
                          "FuZhuQTY", "ZongLen"})
        // what the order left empty keeps what the goods step filled (the goods' store)
        if (bill.findField(QString::fromLatin1(f)) && from.findField(QString::fromLatin1(f))
            && !from.fieldByName(QString::fromLatin1(f)).isNull())
            bill.setValue(QString::fromLatin1(f), from.value(QString::fromLatin1(f)));
    // The order's code and line number go along, so the bill row can be traced back to the order
    // line it came from.
    bill.setValue(QStringLiteral("RECODE"), Orders->value(QStringLiteral("CODE")));
    bill.setValue(QStringLiteral("REITEMNO"), from.value(QStringLiteral("ITEMNO")));
    // What is still to be done: with 10 ordered and 4 done the bill gets 6. The subtraction is
    // made in Decimal, not in binary doubles.
    auto open = [&from](const char* total, const char* done) {
        return (from.fieldByName(QString::fromLatin1(total)).asDecimal() - from.fieldByName(QString::fromLatin1(done)).asDecimal())
            .toVariant();
    };
    bill.setValue(QStringLiteral("UNITQTY"), open("UNITQTY", "WCunitqty"));
    bill.setValue(QStringLiteral("QUANTITY"), open("QUANTITY", "WCquantity"));
    return true;
}

// The fresh row appended after posting is already in edit, so the next CopyCurrentLine() fills it
// and does not overwrite the line just posted. With no open line nothing is posted.
void TDLGFormOrderLines::AddToBill()
{
    if (CopyCurrentLine()) {
        m_billLines->post();
        m_billLines->append();
    }
}

namespace {
// The dialog is still alive after exec(), with its datasets on the chosen rows, so the line can be
// copied then. The copied row is left for the caller to post.
void pull(const WindowServices& services, TDLGFormOrderLines::Kind kind, Dataset* lines, const QString& party)
{
    TDLGFormOrderLines dialog(kind, lines, party, services, QApplication::activeWindow());
    if (dialog.exec() == QDialog::Accepted)
        dialog.CopyCurrentLine();
}
} // namespace

void PullSalesOrderLines(const WindowServices& services, Dataset* lines, const QString& clientId)
{
    pull(services, TDLGFormOrderLines::SalesOrders, lines, clientId);
}

void PullPurchaseOrderLines(const WindowServices& services, Dataset* lines, const QString& vendorId)
{
    pull(services, TDLGFormOrderLines::PurchaseOrders, lines, vendorId);
}
