#pragma once
// Routines of the storage bills: the fee lines of a storage contract loaded into a bill, and
// the shelf pickers that write a chosen shelf slot (and, from stock, its batch and goods) into
// the current bill line. A shelf slot is one key, STOREIDHUOJIAID (store and shelf), kept in a
// line's STOREID (a transfer's target slot in INSTOREID).
//
// The pickers follow the pickers' protocol (Pickers.h): on OK the line being edited, else its
// current line (a new one on an empty list), receives the chosen row; confirmed on an empty
// list, the line's edit is cancelled; a cancelled list changes nothing. They answer true when
// they wrote a row. Errors are not caught.
#include <QString>

class Dataset;

// The rented-storage (STOREZCHYS) or package-storage (STOREBCHYS) contract's fee items into
// the bill's fee lines: the current fee line is deleted when there is one (the others stay),
// then one fee line is appended and posted per fee item with its ZaFeiDJID and UNITPRICE.
void LoadZCHYFeePrices(Dataset& feeLines, const QString& contractBillId);
void LoadBCHYFeePrices(Dataset& feeLines, const QString& contractBillId);

// "选择仓库与货架号": the stores' slots, and the slots the client occupies.
bool SelectClientShelf(Dataset& lines, const QString& clientId);
// The same into INSTOREID.
bool SelectClientInShelf(Dataset& lines, const QString& clientId);
// The slots of the client's running package-storage contracts.
bool SelectContractShelf(Dataset& lines, const QString& clientId);
// "当前库存表(货架号)": the stock of the head's client per slot and batch; the line gets the slot,
// batch, goods, storage date, the pieces left, weight and volume per piece.
bool SelectShelfStock(Dataset& lines, Dataset& master);
// "当前空闲货架号", shown modally.
void ShowFreeShelves();
