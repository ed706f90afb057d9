#pragma once
// The pickers: each shows its modal pick list and, when the list is confirmed, writes the id of
// the chosen row (as text) into the caller's dataset field, with the further fields some of them
// carry. Confirmed on an empty list, the id written is empty and the caller's dataset is then
// cancelled (its pending insert or edit is dropped); a cancelled list changes nothing. The
// caller's dataset must be editing or inserting (SelectVendor starts an edit itself).
// Each answers true when it wrote a chosen row. The services are those of the window that
// asks; the pick list reads its lookups from them.
#include "foundation/WindowServices.h"

#include <QString>

class Dataset;

bool SelectStore(const WindowServices& services, Dataset* ds, const QString& fieldName);
// A storage tariff of the shared data module's tariff list.
bool SelectGoodsType(const WindowServices& services, Dataset* ds, const QString& fieldName);
// A goods type of the tree goods carry (GOODS.LCODE); writes its LCODE.
bool SelectGoodsCategory(const WindowServices& services, Dataset* ds, const QString& fieldName);
// A carrier: its id into IdField and its default car number into CarNoField.
bool SelectTransportUnit(const WindowServices& services, Dataset* ds, const QString& idField, const QString& carNoField);
// Vendors with the area tree; puts the dataset into edit state when it is browsing.
bool SelectVendor(const WindowServices& services, Dataset* ds, const QString& fieldName);
// The vendors recorded for the goods item in the dataset's GOODSID.
bool SelectGoodsVendor(const WindowServices& services, Dataset* ds, const QString& fieldName);
bool SelectSalesman(const WindowServices& services, Dataset* ds, const QString& fieldName);
bool SelectDepartment(const WindowServices& services, Dataset* ds, const QString& fieldName);
bool SelectVendor2011(const WindowServices& services, Dataset* ds, const QString& fieldName);
bool SelectClient(const WindowServices& services, Dataset* ds, const QString& fieldName);
// The same list as SelectClient, for report filters, invoices and vouchers.
bool SelectClientForReport(const WindowServices& services, Dataset* ds, const QString& fieldName);
// The client with its rented-storage contract: also HeTongBH and HeTongBILLID.
bool SelectClientContract(const WindowServices& services, Dataset* ds, const QString& fieldName);
// A package-storage contract's client: also HeTongBH and HeTongBILLID (the contract's BILLID).
bool SelectBaoCangClient(const WindowServices& services, Dataset* ds, const QString& fieldName);

// The goods picker of the bill lines: the chosen goods item goes into GOODSID of the line being
// edited, or of a new line when none is; confirmed on an empty list, that line is cancelled.
// Its "添加到单据" adds goods to the lines while it stays open.
bool SelectGoodsForBill(const WindowServices& services, Dataset* lines);
// The same without "添加到单据".
bool SelectGoods(const WindowServices& services, Dataset* lines);
// The goods list alone: the chosen GOODSID (null when confirmed on an empty list), an invalid
// value when it was not confirmed.
QVariant ChooseGoods(const WindowServices& services);
