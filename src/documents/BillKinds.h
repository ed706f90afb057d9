#pragma once
// The bill kinds of the client, one row each: the window that keeps them, their tables on the
// server, number prefix, stock direction, bill type, print template, list, contract and what
// their windows do differently on the shared templates. Window registration, the open-bill
// dispatcher and the bill-type names are filled from these rows; a server test compares them
// with the server's billkind table. A new bill kind is one row here plus its window's fields.
#include "foundation/WindowFactory.h"

#include <QList>
#include <QString>

class QWidget;

// Which bills a window lists when opened normally.
enum class BillList { All, Period, AllNeverOne };

// The contract a bill's client and fee prices come from.
enum class Contract { None = 0, Rented = 1, Package = 2 };

// Cold-storage lines: where the shelf editor picks a line's slot, and where a line's tariff
// comes from when its goods change.
enum class SlotPick { ClientSlots, ClientStock, ContractSlots };
enum class TariffFrom { GoodsAtContract, GoodsAtList, Stock, None };

// Trade lines priced per weight or per piece (the pricing editor toggles); a new line's
// pricing.
enum class LinePricing { None, Toggle, ToggleWeightFirst };

// What the save writes into SUMAMT.
enum class AmountTotal { Fees, GoodsAndFees };

struct BillKind
{
    const char* window = nullptr;       // window name, as rights, menus and column settings store it
    const char* caption = nullptr;
    const char* master = nullptr;       // master, lines and fee-lines tables
    const char* lines = nullptr;
    const char* fees = nullptr;
    const char* prefix = nullptr;       // bill-number prefix
    int inOut = 0;                      // INOUTFLAG
    int billType = 0;                   // BILLTYPE of the kind's bills (the server's default)
    bool writesType = true;             // the window writes billType into a new bill
    const char* typeName = nullptr;     // the name lists show for billType (nullptr: none)
    QList<int> opensFor = {};          // bill types the open-bill dispatcher opens this window for
    const char* print = nullptr;        // print template
    BillList list = BillList::All;
    Contract contract = Contract::None;
    bool onServer = true;               // a row of the server's billkind
    QWidget* (*create)(const WindowArgs&) = nullptr;  // nullptr: registered elsewhere (the voucher, by the books)

    // ---- new-bill defaults and totals
    bool outDate = false;               // INVOICEDATE := the business date
    bool ownBusiness = false;           // CLIENTID := "9999", the company's own business
    AmountTotal amountTotal = AmountTotal::Fees;
    // ---- cold-storage lines
    SlotPick slotPick = SlotPick::ClientSlots;
    TariffFrom tariff = TariffFrom::GoodsAtContract;
    LinePricing pricing = LinePricing::None;
    const char* listTitle = nullptr;    // title over the bill list (nullptr: caption + "单据列表")
};

template<class W>
QWidget* makeBillWindow(const WindowArgs& args)
{
    return new W(args);
}

// Every row.
const QList<BillKind>& BillKinds();
// The row of a window name (without regard to case), nullptr when there is none.
const BillKind* FindBillKind(const QString& window);
// The row whose window is W.
template<class W>
const BillKind& BillKindOf()
{
    for (const BillKind& k : BillKinds())
        if (k.create == &makeBillWindow<W>)
            return k;
    qFatal("a bill window without its row in the bill-kind table");
}

// Registers the built windows by name and fills the bill-type names and the dispatcher.
void RegisterBillKinds();
