#pragma once
// Prices and stock figures from the server for the current row of a bill line or reference
// list, and the stock alarm on demand. Each fill runs one lookup procedure with the row's
// GOODSID (and StoreID) and writes its outputs into fields of the same row (in edit or insert
// state). None shows a message; what a failed call leaves is told per routine.
#include "data/Decimal.h"

#include <QString>

class Dataset;

// Stock unit cost of the goods in the store (GET_EPRICE); 0 when the call fails.
Decimal GetEPrice(const QString& goodsId, const QString& storeId);
// DXSPrice and MXSPrice, the goods' sales prices per weight and per piece (GETXSPrice); both 0
// when the call fails or an output is empty.
void FillSalesPrices(Dataset& rows);
// The twelve highest, lowest and average sales and purchase prices (DXSTOPPRICE … MCGAVGPRICE)
// and the stock STOREMQTY (pieces) and STOREDQTY (weight) as text (GETALLPRICE), written in
// that order; a failed call or an empty output stops the filling, earlier fields keep theirs.
void FillAllPrices(Dataset& rows);
// MQTY and EQTY as text: pieces and weight in stock at the row's StoreID
// (GET_MQTY_EQTY_2011); a failure leaves them.
void FillStockQty(Dataset& rows);
// The book quantity of a stocktaking line: UNITPRICE := pieces and PRICE := weight at the
// line's StoreID; a failure leaves them.
void FillBookQty(Dataset& rows);
// The stock alarm dialog, modal; it closes by itself when nothing is to report.
void ShowStockAlarm();
