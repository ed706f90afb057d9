/*
 * Runs one bill window for both expenses and other income: two thin subclasses hand a bill kind
 * and a row of captions and table names to the shared constructor, and the later steps read their
 * differences from those two. FormCreate prepares the engine and the category query, lets the
 * template build its part, adds head editors, the client picker and columns, and opens the
 * datasets last. After that the overrides keep things current: category names are worked out per
 * line, and the head editors follow the editing state. Both print entries collect the same totals
 * first and differ in one flag.
 */
#include "documents/TFormMoneyLineBill.h"

#include "documents/PartyLookup.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "documents/BillOpening.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {
// The form keeps only a reference to the row it is given, so both rows must live as long as any
// window; at namespace scope they do. categoryTable is pasted into SQL text and has to be a plain
// table name.
constexpr MoneyLineSide kExpense{.categoryTable = "OUTTYPE", .categoryTitle = "费用类别", .payTypeLabel = "付款方式：",
                                 .accountLabel = "付款来源：", .listPayTypeTitle = "付款方式", .listAccountTitle = "付款来源"};
constexpr MoneyLineSide kIncome{.categoryTable = "INTYPE", .categoryTitle = "收入类别", .payTypeLabel = "收款方式：",
                                .accountLabel = "收款去向：", .listPayTypeTitle = "收款方式", .listAccountTitle = "收款去向"};
// Amounts of these bills sit in QUANTITY. The grid column, its footer and the sum in words share
// this name and must keep agreeing on it.
const QString kAmount = QStringLiteral("QUANTITY");
} // namespace

TFormStoreFYKZBILL::TFormStoreFYKZBILL(const WindowArgs& args, QWidget* parent)
    : TFormMoneyLineBill(BillKindOf<TFormStoreFYKZBILL>(), kExpense, args, parent)
{
}

TFormStoreDouble2005::TFormStoreDouble2005(const WindowArgs& args, QWidget* parent)
    : TFormMoneyLineBill(BillKindOf<TFormStoreDouble2005>(), kIncome, args, parent)
{
}

// The bill id is copied because FormCreate needs it later, when args may be gone; kind and side
// are held by reference and must outlive the window.
TFormMoneyLineBill::TFormMoneyLineBill(const BillKind& kind, const MoneyLineSide& side, const WindowArgs& args,
                                       QWidget* parent)
    : TFormDouble(args, parent), m_kind(kind), m_side(side), m_openBillId(args.billId)
{
    setObjectName(QString::fromLatin1(kind.window));
    setWindowTitle(QString::fromUtf8(kind.caption));
    PrintTemplateName = QString::fromLatin1(kind.print);
}

void TFormMoneyLineBill::FormCreate()
{
    SetEngineFromKind(*DBOperation1, m_kind);
    // Both datasets stay detached from their controls while columns and bindings are built and the
    // bill is opened. Each call here is paired with an enableControls after OpenBillDatasets.
    qryMaster->disableControls();
    qryDetail->disableControls();
    // leaf categories only: none that is another's parent
    const QString table = QString::fromLatin1(m_side.categoryTable);
    // Both %1 marks take the same table. With categories 01, 0101 (PREVNO 01) and 02, the list
    // offers 0101 and 02, since 01 is a parent.
    LookLEIBIEADQry->setSql(QStringLiteral("select  *  from %1 \nWHERE LCODE NOT IN (SELECT PREVNO FROM %1)\norder by LCODE").arg(table));
    TFormDouble::FormCreate();
    Label3->setText(QString::fromUtf8(m_kind.caption));
    headLabel(QStringLiteral("wwDBLookupCombo5"))->setText(QString::fromUtf8(m_side.accountLabel));

    // The widgets are used by position below, with unchecked casts: e[0] must stay the ComboDlg
    // and e[1] the Choice, so a new editor belongs at the end of the list.
    const QList<QWidget*> e = AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "客   户：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBLookupCombo2", .caption = m_side.payTypeLabel, .field = "PAYTYPEID", .kind = HeadEditor::Choice},
        {.name = "wwDBEdit4", .caption = "票   号：", .field = "OLDBILLCODE"},
    });
    // the client is picked or chosen in the drop-down beside the picker; either way its flag goes in
    m_client = new PartyLookup(static_cast<DBComboDlg*>(e[0]), qryMaster,
                               {.combo = "wwDBLookupClient", .idField = "CLIENTID", .flagField = "ClientFlag",
                                .list = lookups() ? lookups()->Ready(lookups()->LOOK_VIEWCLIENT) : nullptr,
                                .listKey = "CLIENTID", .keyed = lookups() ? lookups()->keyedOf(lookups()->LOOK_VIEWCLIENT) : nullptr},
                               [this] { return MasterEditing(); });
    connect(static_cast<DBComboDlg*>(e[0]), &DBComboDlg::customDlg, this, guarded([this] { PickClient(); }));
    // LookGoodsADQry supplies pay types here: the head stores PAYTYPEID and the box shows
    // PAYTYPENAME.
    FieldLink::bindLookup(static_cast<QComboBox*>(e[1]), qryMaster, QStringLiteral("PAYTYPEID"), LookGoodsADQry,
                          QStringLiteral("PAYTYPEID"), QStringLiteral("PAYTYPENAME"));
    // STOREID carries the category's LCODE in these bills, not a store; the lookup column set
    // below shows the category NAME for it.
    wwDBGrid1->setColumns({{.field = QStringLiteral("STOREID"), .title = QString::fromUtf8(m_side.categoryTitle), .width = 20},
                           {.field = QStringLiteral("MEMO"), .title = QStringLiteral("摘要"), .width = 40}, {kAmount, QStringLiteral("金额"), 14}});
    wwDBGrid1->setLookupColumn(QStringLiteral("STOREID"), LookLEIBIEADQry, QStringLiteral("LCODE"), {QStringLiteral("NAME")},
                               QStringLiteral("wwDBLookupCombo1"));
    DetailGrid->setColumns({{.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期")}, {.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号")},
                            // the party under its own title, the pay type under its own
                            {.field = QStringLiteral("CLIENTNAME"), .title = QStringLiteral("客户")},
                            {QStringLiteral("PAYTYPENAME"), QString::fromUtf8(m_side.listPayTypeTitle)},
                            {QStringLiteral("VENDORName"), QString::fromUtf8(m_side.listAccountTitle)},
                            {.field = QStringLiteral("OLDBILLCODE"), .title = QStringLiteral("票号")},
                            {.field = QStringLiteral("FLAGPOSTNAME"), .title = QStringLiteral("单据状态")}, {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注")},
                            {.field = QStringLiteral("EMPNAME"), .title = QStringLiteral("经手人")}, {.field = QStringLiteral("MAKEMAN"), .title = QStringLiteral("制单人")},
                            {.field = QStringLiteral("POSTMAN"), .title = QStringLiteral("记帐人")}});

    OpenBillDatasets(m_kind, m_openBillId, qryMaster, qryDetail);
    qryDetail->enableControls();
    qryMaster->enableControls();
    // The cursor is moved before the state calls, so they see the row that stays current.
    // OnHeadStateChanged is called directly to give the editors added above their first enabled
    // state.
    qryMaster->last();
    DBOperation1->SetControlsState();
    OnHeadStateChanged();
}

// Puts the category name into STORENAME from the code in STOREID. Bill type 13 reads the expense
// names and any other type the income names, so a further expense kind would need this test
// widened. Without lookups the name is left as the template set it.
void TFormMoneyLineBill::CalcLineFields(Dataset& lines)
{
    TFormDouble::CalcLineFields(lines);
    if (!lookups())
        return;
    const QString code = lines.value(QStringLiteral("STOREID")).toString();
    lines.setValue(QStringLiteral("STORENAME"), m_kind.billType == 13 ? lookups()->GetOutTypeName(code) : lookups()->GetInTypeName(code));
}

// The names cover editors added in FormCreate as well as ones that are not in its list. A name
// with no widget is skipped, so the method can run before the editors exist.
void TFormMoneyLineBill::OnHeadStateChanged()
{
    TFormDouble::OnHeadStateChanged();
    const bool editing = MasterEditing();
    for (const char* name : {"wwDBLookupCombo2", "wwDBLookupCombo5", "wwDBEdit4", "wwDBComboDlg1", "wwDBEdit2", "wwDBComboDlg3"})
        if (QWidget* w = headEditor(QString::fromLatin1(name)))
            w->setEnabled(editing);
}

// Needs m_client, so it can run only after FormCreate has built it. The editing test was given to
// PartyLookup there.
void TFormMoneyLineBill::PickClient()
{
    m_client->pick([this] { return SelectClient(services(), qryMaster, QStringLiteral("CLIENTID")); });
}

// Footers are rewritten first because the total is taken from the grid's footer text. The amount
// in Chinese capitals is summed from the lines instead, as it needs a number rather than formatted
// text.
QMap<QString, QString> TFormMoneyLineBill::PrintVariables()
{
    WriteFooters();
    return {{QStringLiteral("金额合计"), FooterText(wwDBGrid1, kAmount)},
            {QStringLiteral("金额大写"), AmountToChineseCapital(DBOperation1->SumField(qryDetail, kAmount))}};
}

// The last argument chooses between printing (false) and designing the layout (true); both get the
// same variables, so a layout is designed with the current bill's values.
void TFormMoneyLineBill::PrintCurrentBill() { PrintBill(PrintVariables(), qryDetail, false); }
void TFormMoneyLineBill::DesignPrintLayout() { PrintBill(PrintVariables(), qryDetail, true); }
