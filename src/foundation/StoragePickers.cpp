/*
 * Fills the lines of storage bills from two sources: the fee items of a contract, copied by
 * loadFeeItems, and a shelf row chosen in a modal dialog, written by pickShelf. The public
 * functions are thin wrappers that choose the contract table, or the dialog name and the target
 * the row is written to. The free-shelf list uses the same dialog creation but writes nothing
 * back.
 */
#include "foundation/StoragePickers.h"

#include "foundation/WindowFactory.h"
#include "data/Dataset.h"
#include "foundation/TShelfPickDialog.h"

#include <QApplication>
#include <memory>
#include <stdexcept>

namespace {
void loadFeeItems(Dataset& feeLines, const char* contractFees, const QString& contractBillId)
{
    Dataset items;
    items.setObjectName(QStringLiteral("qryTemp"));
    items.setSql(QStringLiteral("SELECT zafeidjid, unitprice FROM %1 WHERE billid = :billid ORDER BY itemno")
                     .arg(QString::fromLatin1(contractFees)));
    items.setParam(QStringLiteral("billid"), contractBillId);
    items.open();
    // The items are read before this point, so an exception from open() leaves the fee lines as
    // they were. With three fee lines and two contract items the bill ends with 3 - 1 + 2 = 4
    // lines.
    if (feeLines.isOpen() && !feeLines.isEmpty())
        feeLines.remove();
    for (items.first(); !items.eof(); items.next()) {
        feeLines.append();
        feeLines.setValue(QStringLiteral("ZaFeiDJID"), items.fieldByName(QStringLiteral("ZaFeiDJID")).asString());
        feeLines.setValue(QStringLiteral("UNITPRICE"), QVariant::fromValue(items.fieldByName(QStringLiteral("UNITPRICE")).asDecimal()));
        feeLines.post();
    }
}

std::unique_ptr<QWidget> createDialog(const char* name)
{
    std::unique_ptr<QWidget> w(WindowFactory::create(QString::fromLatin1(name)));
    if (!w)
        throw std::logic_error(std::string("the dialog ") + name + " is not registered");
    w->setParent(QApplication::activeWindow(), w->windowFlags());
    // The unique_ptr owns the dialog; deletion on close would free it a second time and pull it
    // away before the chosen row is read.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
}

bool pickShelf(const char* dialogName, Dataset& lines, TShelfPickDialog::Target target, const QString& clientId,
               Dataset* master)
{
    std::unique_ptr<QWidget> w = createDialog(dialogName);
    auto* dialog = qobject_cast<TShelfPickDialog*>(w.get());
    if (!dialog)
        throw std::logic_error(std::string("the dialog ") + dialogName + " is not a shelf list");
    dialog->setLines(&lines);
    dialog->setTarget(target);
    dialog->setClientId(clientId);
    dialog->setMaster(master);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    // The lines are touched only after OK. An edit already under way is kept, so the values typed
    // so far stay beside the chosen row.
    if (!lines.isEditing()) {
        if (lines.isEmpty())
            lines.append();
        else
            lines.edit();
    }
    // The cancel also drops an edit that was open before the dialog was shown.
    if (!dialog->hasChosenSlot()) {
        lines.cancel();
        return false;
    }
    // The line is not posted here; posting it is left to the caller.
    dialog->writeChosen(lines);
    return true;
}
} // namespace

void LoadZCHYFeePrices(Dataset& feeLines, const QString& contractBillId)
{
    loadFeeItems(feeLines, "storezchys", contractBillId);
}

void LoadBCHYFeePrices(Dataset& feeLines, const QString& contractBillId)
{
    loadFeeItems(feeLines, "storebchys", contractBillId);
}

bool SelectClientShelf(Dataset& lines, const QString& clientId)
{
    return pickShelf("DLGFormLEDGERHUOJIA2013", lines, TShelfPickDialog::SlotToStore, clientId, nullptr);
}

bool SelectClientInShelf(Dataset& lines, const QString& clientId)
{
    return pickShelf("DLGFormLEDGERHUOJIA2013", lines, TShelfPickDialog::SlotToInStore, clientId, nullptr);
}

bool SelectContractShelf(Dataset& lines, const QString& clientId)
{
    return pickShelf("DLGFormHUOJIABaoCang", lines, TShelfPickDialog::SlotToStore, clientId, nullptr);
}

bool SelectShelfStock(Dataset& lines, Dataset& master)
{
    return pickShelf("DLGFormSTORELEDGERHUOJIA", lines, TShelfPickDialog::StockRow, QString(), &master);
}

void ShowFreeShelves()
{
    std::unique_ptr<QWidget> w = createDialog("DLGFormLEDGERHUOJIA2000");
    if (auto* dialog = qobject_cast<QDialog*>(w.get()))
        dialog->exec();
}
