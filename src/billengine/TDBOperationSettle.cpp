// The bill engine: lines of receipts, payments and invoice registers filled from the partner's
// open or invoiceable bills, and the amount spread over them.
#include "billengine/TDBOperation.h"

#include "billengine/TDLGFormSELECTGJRKBILL.h"

#include "data/DatasetError.h"
#include "foundation/BillTexts.h"
#include "data/SqlError.h"

#include <QApplication>

#include <memory>

namespace {
const QString kAmt = QStringLiteral("AMT");
const QString kOpen = QStringLiteral("REBILL_WS_AMT");

// Type 2 or 5 marks an advance; no head, no SFKTYPE field or a null value counts as not an
// advance, so the bill gets the ordinary treatment.
bool isAdvance(Dataset* head)
{
    const Field* kind = head ? head->findField(QStringLiteral("SFKTYPE")) : nullptr;
    return kind && !kind->isNull() && (kind->asInteger() == 2 || kind->asInteger() == 5);
}

void ensureEditing(Dataset* ds)
{
    if (!ds->isEditing())
        ds->edit();
}
} // namespace

void TDBOperation::LoadOpenBills(Dataset* head, Dataset* lines, const QString& partnerId, int mode)
{
    loadSourceBills(head, lines, QStringLiteral("load_open_bills"), partnerId, mode, QStringLiteral("DISCAMT"), true);
}

// The last argument keeps the lines coming even for an advance head, while LoadOpenBills passes
// true and leaves such a head without lines.
void TDBOperation::LoadInvoiceableBills(Dataset* head, Dataset* lines, const QString& partnerId, int mode)
{
    loadSourceBills(head, lines, QStringLiteral("load_invoiceable_bills"), partnerId, mode, QStringLiteral("FAPIAOAMT"), false);
}

// Runs the named server function and replaces the lines with its rows. The function name is
// spliced into the SQL because an identifier cannot be bound, so callers must pass a fixed name,
// as both here do; side and partner are bound. A null lines does nothing.
void TDBOperation::loadSourceBills(Dataset* head, Dataset* lines, const QString& function, const QString& partnerId,
                                   int mode, const QString& settledColumn, bool skipAdvances)
{
    if (!lines)
        return;
    std::unique_ptr<Dataset> own;
    // ADOCopyRight is borrowed when it is set, so its former query is lost; otherwise own holds a
    // temporary dataset that is freed on return.
    Dataset* scratch = ADOCopyRight;
    if (!scratch) {
        own = std::make_unique<Dataset>(nullptr, AConnection);
        scratch = own.get();
    }
    try {
        scratch->close();
        scratch->setReadOnly(true);
        scratch->clearParams();
        scratch->setSql(QStringLiteral("SELECT * FROM %1(:side, :partner)").arg(function));
        scratch->setParam(QStringLiteral("side"), mode == 1 ? 1 : 0);
        scratch->setParam(QStringLiteral("partner"), partnerId);
        // Opening comes before the old lines are touched: if the query throws, the handlers below
        // leave them as they were.
        scratch->open();
        if (lines->isEditing())
            lines->post();
        while (!lines->isEmpty()) {
            lines->first();
            lines->remove();
        }
        // Checked after the removal, so an advance ends with no lines instead of keeping its old
        // ones.
        if (!(skipAdvances && isAdvance(head))) {
            for (scratch->first(); !scratch->eof(); scratch->next()) {
                lines->append();
                lines->setValue(QStringLiteral("REBILLID"), scratch->value(QStringLiteral("BILLID")));
                lines->setValue(QStringLiteral("REBILLTYPE"), scratch->value(QStringLiteral("BILLTYPE")));
                lines->setValue(QStringLiteral("REBILLSUMAMT"), scratch->value(QStringLiteral("SUMAMT")));
                lines->setValue(QStringLiteral("REBILLDISCAMT"), scratch->value(settledColumn));
                lines->setValue(QStringLiteral("REBILLCODE"), scratch->value(QStringLiteral("CODE")));
                lines->setValue(QStringLiteral("REBILLDATE"), scratch->value(QStringLiteral("BILLDATE")));
                lines->post();
            }
        }
        lines->first();
        if (!lines->isEmpty())
            lines->edit();
    } catch (const DatasetError&) {
        // the lines stay as far as they were filled
    } catch (const SqlError&) {
    }
}

void TDBOperation::AllocateReceipt(Dataset* head, Dataset* lines) { allocate(head, lines, true); }
void TDBOperation::AllocateInvoice(Dataset* head, Dataset* lines) { allocate(head, lines, false); }

// Spreads the head's amount over the lines in their order, each taking its open amount until the
// rest runs short. With 100 over open amounts 60 and 50, the first gets 60 and the second the
// remaining 40. A zero amount works the other way: the lines are filled in full and the head gets
// their sum.
void TDBOperation::allocate(Dataset* head, Dataset* lines, bool withWaived)
{
    if (!head || !lines)
        return;
    // the lines of a posted bill are what the server booked: refused like every other change
    if (const Field* posted = head->findField(QStringLiteral("FLAGPOST")); posted && posted->asInteger() == 1)
        refuse(BillTexts::postedNoEdit());
    // only a bill being edited is spread; a shown one keeps its lines
    if (!head->isEditing())
        return;
    if (!isAdvance(head)) {
        if (lines->isEditing())
            lines->post();
        Decimal total = head->fieldByName(kAmt).asDecimal();
        // For a receipt the waived amount counts too: 90 in AMT and 10 in MIANAMT cover 100 of
        // open bills.
        if (withWaived)
            if (const Field* waived = head->findField(QStringLiteral("MIANAMT")))
                total += waived->asDecimal();
        if (!total.isZero()) {
            for (lines->first(); !lines->eof(); lines->next()) {
                lines->edit();
                const Decimal open = lines->fieldByName(kOpen).asDecimal();
                // An exact cover is not short: 40 left against 40 open goes on and leaves zero.
                // The row that does fall short stays in edit, unposted, after the break.
                if (total - open < Decimal()) {
                    // the first bill the amount cannot cover takes the rest; the walk ends here
                    lines->setValue(kAmt, total.toVariant());
                    break;
                }
                lines->setValue(kAmt, open.toVariant());
                lines->post();
                // A negative open amount adds to the rest: 100 left and -20 open gives 120 for the
                // following lines.
                total -= open;
            }
        } else {
            Decimal sum;
            for (lines->first(); !lines->eof(); lines->next()) {
                lines->edit();
                const Decimal open = lines->fieldByName(kOpen).asDecimal();
                lines->setValue(kAmt, open.toVariant());
                lines->post();
                sum += open;
            }
            ensureEditing(head);
            head->setValue(kAmt, sum.toVariant());
        }
    }
    // Outside the advance test, so a line is left ready for typing for advances as well.
    if (!lines->isEmpty())
        ensureEditing(lines);
}

// Adds the chosen bill's open lines to lines. False means a null lines, a cancelled dialog or an
// empty bill list; a chosen bill without open lines still gives true.
bool TDBOperation::SelectSourceBill(Dataset* lines, const QString& partnerId, int mode)
{
    if (!lines)
        return false;
    TDLGFormSELECTGJRKBILL dialog(AConnection, partnerId, mode, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.qryMaster->isEmpty())
        return false;
    Dataset* source = dialog.qryDetail;
    const QVariant code = dialog.qryMaster->value(QStringLiteral("CODE"));
    for (source->first(); !source->eof(); source->next()) {
        // a row being edited takes the first source line
        if (!lines->isEditing())
            lines->append();
        for (const char* f : {"GOODSID", "STOREID", "UNITPRICE", "UNITQTY", "disc", "taxrate"})
            lines->setValue(QString::fromLatin1(f), source->value(QString::fromLatin1(f)));
        lines->setValue(QStringLiteral("REGJRKCODE"), code);
        lines->setValue(QStringLiteral("REGJRKITEMNO"), source->value(QStringLiteral("ITEMNO")));
        lines->setValue(QStringLiteral("quantity"), (source->fieldByName(QStringLiteral("quantity")).asDecimal()
                                                     - source->fieldByName(QStringLiteral("RETURNQTY")).asDecimal())
                                                        .toVariant());
        lines->post();
    }
    return true;
}
