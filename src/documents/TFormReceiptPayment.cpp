/*
 * Settles money with a partner in one window for both sides, sales receipts and purchase payments,
 * with a SettleSide row supplying the texts, kind numbers and side. Choosing a partner or a kind
 * loads that partner's open bills into the lines; the amounts typed in the head are then spread
 * over them, by hand or by the automatic button. WFPAMT in the head holds what is still
 * unallocated and is recalculated after each of these amount changes and again before saving. The
 * chosen kind also decides which payment fields are visible and which checks SaveBill makes.
 */
#include "documents/TFormReceiptPayment.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "documents/BillOpening.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// offsetKind and advanceKind are SFKTYPE values and must belong to the kinds that kindsSql offers.
// For receipts, kind 6 needs no pay type or account and kind 5 may be saved with money
// unallocated; for payments the same roles fall to 3 and 2. The form stores a reference to its
// row, so the rows need static lifetime.
constexpr SettleSide kSalesReceipt{
    .side = 1, .offsetKind = 6, .advanceKind = 5, .partnerLabel = "客    户：",
    .kindsSql = "select * from SFKTYPE  WHERE FLAG=1", .amountLabel = "收款金额：", .payTypeLabel = "收款方式：",
    .accountLabel = "收款去向：", .waivedLabel = "免收金额：", .autoButton = "自动收款", .settledTitle = "已收金额",
    .openTitle = "未收金额", .thisTitle = "本次收款", .noPayType = "收款方式不能为空。", .noAccount = "收款来源不能为空。",
    .notEqual = "收款金额和收款明细项总金额不相等。", .partnerTitle = "客户", .kindTitle = "收款类型",
    .amountTitle = "收款金额", .accountTitle = "收款去向", .payTypeTitle = "收款方式"};
constexpr SettleSide kPurchasePayment{
    .side = 0, .offsetKind = 3, .advanceKind = 2, .partnerLabel = "供应商：",
    .kindsSql = "select * from SFKTYPE  WHERE FLAG=0", .amountLabel = "付款金额：", .payTypeLabel = "付款方式：",
    .accountLabel = "付款来源：", .waivedLabel = "免付金额：", .autoButton = "自动付款", .settledTitle = "已付金额",
    .openTitle = "未付金额", .thisTitle = "本次付款", .noPayType = "付款方式不能为空。", .noAccount = "付款来源不能为空。",
    .notEqual = "付款金额和付款明细项总金额不相等。", .partnerTitle = "供应商", .kindTitle = "付款类型",
    .amountTitle = "付款金额", .accountTitle = "付款来源", .payTypeTitle = "付款方式"};

// The owner deletes the dataset along with itself. It is returned unopened, so the caller has to
// open it before its rows can be used.
Dataset* lookupList(QObject* owner, const char* name, const QString& sql)
{
    auto* ds = new Dataset(owner);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setSql(sql);
    ds->setReadOnly(true);
    return ds;
}

QString u(const char* text) { return QString::fromUtf8(text); }
} // namespace

TFormXSSKBILL::TFormXSSKBILL(const WindowArgs& args, QWidget* parent)
    : TFormReceiptPayment(BillKindOf<TFormXSSKBILL>(), kSalesReceipt, args, parent)
{
}

TFormCGFKBILL::TFormCGFKBILL(const WindowArgs& args, QWidget* parent)
    : TFormReceiptPayment(BillKindOf<TFormCGFKBILL>(), kPurchasePayment, args, parent)
{
}

// The kind list is created here but stays closed until FormCreate opens it with the other two
// lists. Its SQL is read from the side parameter, so it does not depend on member order.
TFormReceiptPayment::TFormReceiptPayment(const BillKind& kind, const SettleSide& side, const WindowArgs& args,
                                         QWidget* parent)
    : TFormDoubleTableSFK(args, parent), m_kind(kind), m_side(side), m_openBillId(args.billId),
      m_kinds(lookupList(this, "LookSFKTYPE", QString::fromLatin1(side.kindsSql)))
{
    setObjectName(QString::fromLatin1(kind.window));
    setWindowTitle(u(kind.caption));
    PrintTemplateName = QString::fromLatin1(kind.print);
    ButtonSelectMB->setText(u(side.autoButton));
}

void TFormReceiptPayment::FormCreate()
{
    SetEngineFromKind(*DBOperation1, m_kind);
    qryMaster->disableControls();
    qryDetail->disableControls();
    TFormDoubleTableSFK::FormCreate();
    Label3->setText(u(m_kind.caption));

    Dataset* payTypes = lookupList(this, "LookPAYTYPE", QStringLiteral("select *  from PAYTYPE"));
    Dataset* accounts = lookupList(this, "LookBANK", QStringLiteral("select *  from BANK"));
    // Order matters: the code below picks these widgets by index and casts them without a check.
    // Indexes 2 and 3 are the amounts, and 5 to 7 are the fields hidden for the offsetting kind.
    const QList<QWidget*> e = AddHeadEditors(
        {
            {.name = "wwDBComboDlg1", .caption = m_side.partnerLabel, .field = "VENDOR_CLIENT_NAME", .kind = HeadEditor::ComboDlg},
            {.name = "wwDBLookupComboSFKTYPE", .caption = "类型：", .field = "SFKTYPE", .kind = HeadEditor::Choice},
            {.name = "wwDBEditAMT", .caption = m_side.amountLabel, .field = "AMT"},
            {.name = "wwDBEditMIANAMT", .caption = m_side.waivedLabel, .field = "MIANAMT"},
            {.name = "wwDBEditWFPAMT", .caption = "未分配金额：", .field = "WFPAMT", .kind = HeadEditor::ReadOnly},
            {.name = "wwDBLookupComboPAYTYPE", .caption = m_side.payTypeLabel, .field = "PAYTYPEID", .kind = HeadEditor::Choice},
            {.name = "wwDBLookupComboBANK", .caption = m_side.accountLabel, .field = "BANKID", .kind = HeadEditor::Choice},
            {.name = "wwDBEdit4", .caption = "票  号：", .field = "OLDBILLCODE"},
        });
    auto* partner = static_cast<DBComboDlg*>(e[0]);
    wwDBLookupComboSFKTYPE = static_cast<QComboBox*>(e[1]);
    for (Dataset* ds : {m_kinds, payTypes, accounts})
        ds->open();
    FieldLink::bindLookup(wwDBLookupComboSFKTYPE, qryMaster, QStringLiteral("SFKTYPE"), m_kinds, QStringLiteral("SFKTYPE"),
                          QStringLiteral("NAME"));
    FieldLink::bindLookup(static_cast<QComboBox*>(e[5]), qryMaster, QStringLiteral("PAYTYPEID"), payTypes,
                          QStringLiteral("PAYTYPEID"), QStringLiteral("PAYTYPENAME"));
    FieldLink::bindLookup(static_cast<QComboBox*>(e[6]), qryMaster, QStringLiteral("BANKID"), accounts,
                          QStringLiteral("BANKID"), QStringLiteral("BANKNAME"));
    // Each hidden editor is listed with its label, so that no caption is left beside an empty
    // space. A label that is not found may be null here; ShowKindFields skips it.
    m_offsetHidden = {e[5], e[6], e[7], headLabel(e[5]->objectName()), headLabel(e[6]->objectName()),
                      headLabel(e[7]->objectName())};
    connect(partner, &DBComboDlg::customDlg, this, guarded([this] { PickPartner(); }));
    // Qt emits activated only when the user makes a choice, not when code changes the index.
    // Scrolling to another bill therefore does not reload its lines through this connection.
    connect(wwDBLookupComboSFKTYPE, qOverload<int>(&QComboBox::activated), this, guarded([this] { OnKindChosen(); }));
    // Both amounts count towards the unallocated rest, so leaving either one triggers the same
    // recalculation.
    for (QWidget* amount : {e[2], e[3]})
        connect(static_cast<QLineEdit*>(amount), &QLineEdit::editingFinished, this, guarded([this] { OnAmountLeft(); }));

    AddCommonHeadEditors();
    SetLineColumns(m_side.settledTitle, m_side.openTitle, m_side.thisTitle);
    DetailGrid->setColumns({{.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期")}, {.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号")},
                            {QStringLiteral("VENDOR_CLIENT_NAME"), u(m_side.partnerTitle)},
                            {QStringLiteral("SFKTYPENAME"), u(m_side.kindTitle)}, {QStringLiteral("AMT"), u(m_side.amountTitle)},
                            {QStringLiteral("BANKNAME"), u(m_side.accountTitle)},
                            {QStringLiteral("PAYTYPENAME"), u(m_side.payTypeTitle)}, {.field = QStringLiteral("OLDBILLCODE"), .title = QStringLiteral("票号")},
                            {.field = QStringLiteral("BUMENNAME"), .title = QStringLiteral("部门")}, {.field = QStringLiteral("EMPNAME"), .title = QStringLiteral("经手人")},
                            {.field = QStringLiteral("FLAGPOSTNAME"), .title = QStringLiteral("单据状态")},
                            {.field = QStringLiteral("MAKEMAN"), .title = QStringLiteral("制单人")}, {.field = QStringLiteral("POSTMAN"), .title = QStringLiteral("记帐人")}});

    OpenBillDatasets(m_kind, m_openBillId, qryMaster, qryDetail, nullptr, UseSourceAmounts(m_side.side, QStringLiteral("discamt")));
    qryDetail->enableControls();
    qryMaster->enableControls();
    // The state calls follow the move to the last row, and ShowKindFields closes the sequence so
    // that the visible fields fit the kind of the bill that is current at the end.
    qryMaster->last();
    DBOperation1->SetControlsState();
    OnHeadStateChanged();
    ShowKindFields();
}

// The bill type is written after the template's own defaults, so the value from the kind is the
// one that remains.
void TFormReceiptPayment::OnNewBill(Dataset& head)
{
    TFormDoubleTableSFK::OnNewBill(head);
    head.setValue(QStringLiteral("BILLTYPE"), m_kind.billType);
}

// Clients and vendors share VENDOR_CLIENT_ID, so the id alone does not tell which list it belongs
// to; the side decides where the name is looked up. Without lookups the name is not touched.
void TFormReceiptPayment::CalcHeadFields(Dataset& head)
{
    TFormDoubleTableSFK::CalcHeadFields(head);
    if (lookups()) {
        const QString id = QStringLiteral("VENDOR_CLIENT_ID");
        head.setValue(QStringLiteral("VENDOR_CLIENT_NAME"), m_side.side == 1 ? lookups()->GetClientNameOfRow(head, id) : lookups()->GetVendorNameOfRow(head, id));
    }
}

// The bill scrolled to may be of another kind than the last one, so the visible fields are worked
// out again.
void TFormReceiptPayment::OnHeadScrolled(Dataset& head)
{
    TFormDoubleTableSFK::OnHeadScrolled(head);
    ShowKindFields();
}

// A closed dataset, a missing field or a null kind counts as not offsetting, and the fields stay
// visible. On a receipt, SFKTYPE 6 hides them while 5 or null shows them. Only visibility changes;
// values already in the head are kept.
void TFormReceiptPayment::ShowKindFields()
{
    const Field* kind = qryMaster->isOpen() ? qryMaster->findField(QStringLiteral("SFKTYPE")) : nullptr;
    const bool offset = kind && !kind->isNull() && kind->asInteger() == m_side.offsetKind;
    for (QWidget* w : m_offsetHidden)
        if (w)
            w->setVisible(!offset);
}

// Does nothing unless the head is being edited, and a cancelled pick leaves the lines as they are.
// The partner id is read back from the head after the pick, so the bills loaded are those of the
// new partner.
void TFormReceiptPayment::PickPartner()
{
    if (!MasterEditing())
        return;
    bool picked = m_side.side == 1 ? SelectClient(services(), qryMaster, QStringLiteral("VENDOR_CLIENT_ID"))
                                   : SelectVendor2011(services(), qryMaster, QStringLiteral("VENDOR_CLIENT_ID"));
    if (!picked)
        return;
    DBOperation1->LoadOpenBills(qryMaster, qryDetail, qryMaster->value(QStringLiteral("VENDOR_CLIENT_ID")).toString(), m_side.side);
    WriteFooters();
}

// The lines are reloaded only while editing, so a saved bill keeps its own; the visible fields are
// refreshed in either case.
void TFormReceiptPayment::OnKindChosen()
{
    if (MasterEditing()) {
        DBOperation1->LoadOpenBills(qryMaster, qryDetail, qryMaster->value(QStringLiteral("VENDOR_CLIENT_ID")).toString(),
                                    m_side.side);
        WriteFooters();
    }
    ShowKindFields();
}

void TFormReceiptPayment::OnAmountLeft()
{
    RecalcUnallocated();
}

void TFormReceiptPayment::UseTemplate()
{
    // Allocation has to come first, because both the unallocated rest and the footers are derived
    // from the line amounts it writes.
    DBOperation1->AllocateReceipt(qryMaster, qryDetail);
    // what is left to allocate shows at once, not only after the save
    RecalcUnallocated();
    WriteFooters();
}

// Checks run in a fixed order: pay type, account, then the allocated total. No return follows a
// Refuse, so the method relies on that call not coming back; otherwise the bill would go on to be
// saved.
void TFormReceiptPayment::SaveBill()
{
    // Text still being typed must reach the fields first, or the checks would judge the old
    // values.
    CommitEditors();
    const int kind = qryMaster->fieldByName(QStringLiteral("SFKTYPE")).asInteger();
    // The offsetting kind skips both checks, matching the fields hidden for it. For other kinds a
    // value made only of spaces counts as empty.
    if (kind != m_side.offsetKind) {
        if (qryMaster->fieldByName(QStringLiteral("PAYTYPEID")).asString().trimmed().isEmpty())
            Refuse(u(m_side.noPayType));
        if (qryMaster->fieldByName(QStringLiteral("BANKID")).asString().trimmed().isEmpty())
            Refuse(u(m_side.noAccount));
    }
    // The rest is recalculated so that the test does not rely on an outdated WFPAMT. If it comes
    // out as 50, a receipt of kind 5 is still saved, while any other kind is refused; a negative
    // rest is refused too, as only zero passes.
    RecalcUnallocated();
    if (kind != m_side.advanceKind && !qryMaster->fieldByName(QStringLiteral("WFPAMT")).asDecimal().isZero())
        Refuse(u(m_side.notEqual));
    TFormDoubleTableSFK::SaveBill();
}
