/*
 * Carries the current row of a shelf-slot list into a bill line. The opener sets the target, the
 * lines and the client or bill head first. After that either the opener calls writeChosen on a
 * line it is editing, or the list's own button runs addToBill, which does the same for one row
 * after another while the dialog stays open.
 */
#include "foundation/TShelfPickDialog.h"

#include "data/SilentAbort.h"

#include <QPushButton>

QString TShelfPickDialog::clientId() const
{
    // m_master is a QPointer, so a destroyed head reads as null. With no head, a closed one or one
    // without a current row, the id from setClientId is used.
    if (m_master && m_master->isOpen() && m_master->recNo() >= 0)
        return m_master->fieldByName(QStringLiteral("ClientID")).asString();
    return m_clientId;
}

bool TShelfPickDialog::hasChosenSlot() const
{
    // Null covers both an empty list and a row that has no slot.
    return !currentValue(QStringLiteral("STOREIDHUOJIAID")).isNull();
}

void TShelfPickDialog::writeChosen(Dataset& lines) const
{
    const QVariant slot = currentValue(QStringLiteral("STOREIDHUOJIAID"));
    switch (m_target) {
    case SlotToStore:
        lines.setValue(QStringLiteral("STOREID"), slot);
        break;
    case SlotToInStore:
        lines.setValue(QStringLiteral("INSTOREID"), slot);
        break;
    case StockRow:
        lines.setValue(QStringLiteral("STOREID"), slot);
        lines.setValue(QStringLiteral("BATCHREFID"), currentValue(QStringLiteral("BATCHREFID")));
        lines.setValue(QStringLiteral("GOODSID"), currentValue(QStringLiteral("GOODSID")));
        lines.setValue(QStringLiteral("GoodsDate"), currentValue(QStringLiteral("GoodsDate")));
        // The slot and this quantity are the values whose field name differs between list and
        // line.
        lines.setValue(QStringLiteral("UNITQTY"), currentValue(QStringLiteral("Eqty")));
        lines.setValue(QStringLiteral("DanZhong"), currentValue(QStringLiteral("DanZhong")));
        lines.setValue(QStringLiteral("DanTiJi"), currentValue(QStringLiteral("DanTiJi")));
        break;
    }
}

void TShelfPickDialog::addToBill()
{
    if (!m_lines || !hasChosenSlot())
        return;
    // The append at the end leaves a fresh line in edit, which the next pick fills instead of
    // adding another.
    if (!m_lines->isEditing())
        m_lines->append();
    writeChosen(*m_lines);
    m_lines->append();
}

QPushButton* TShelfPickDialog::addAddToBillButton()
{
    QPushButton* b = addButton(QStringLiteral("ButtonAddToBill"), QStringLiteral("填加到单据"));
    connect(b, &QPushButton::clicked, this, guarded([this] { addToBill(); }));
    return b;
}
