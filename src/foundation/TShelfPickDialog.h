#pragma once
// The shelf-slot pick lists of the storage bills, as their openers (StoragePickers.h) see them:
// the bill's line dataset, the client (or the bill head that names it) handed over before the
// list is shown, and the chosen row copied into a line, by the opener after OK and by the
// list's own "填加到单据" while it stays open. The lists themselves are master-data dialogs,
// created by name.
#include "foundation/TPickDialog.h"

#include <QPointer>

class TShelfPickDialog : public TPickDialog
{
    Q_OBJECT
public:
    // What a chosen row gives a line: the slot into STOREID (or, for the target slot of a
    // transfer, INSTOREID), or a stock row: the slot, its batch, goods, storage date, the
    // pieces left, weight and volume per piece.
    enum Target { SlotToStore, SlotToInStore, StockRow };

    void setLines(Dataset* lines) { m_lines = lines; }
    Dataset* lines() const { return m_lines; }
    void setClientId(const QString& id) { m_clientId = id; }
    // The bill head whose ClientID the list reads.
    void setMaster(Dataset* master) { m_master = master; }
    void setTarget(Target target) { m_target = target; }
    Target target() const { return m_target; }

    // The client of the list: the head's ClientID when a head was handed over.
    QString clientId() const;
    // Whether the list has a chosen row with a slot.
    bool hasChosenSlot() const;
    // Writes the chosen row into the line being edited, in the order the line expects (the slot
    // before the goods, so that what the goods bring is looked up on the new slot).
    void writeChosen(Dataset& lines) const;

public slots:
    // "填加到单据": a new line when none is being edited, the chosen row into it, then a further
    // new line for the next pick.
    void addToBill();

protected:
    using TPickDialog::TPickDialog;
    // The button "填加到单据" under the list.
    QPushButton* addAddToBillButton();

private:
    QPointer<Dataset> m_lines;
    QPointer<Dataset> m_master;
    QString m_clientId;
    Target m_target = SlotToStore;
};
