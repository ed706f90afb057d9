#pragma once
// What the trade bills share, as helpers the windows compose: the goods-line money with
// discount and tax, the plain line amount of the stock bills, and the freight block of the
// orders, the purchase inbound bill on goods lines and the direct shipment (contractors and
// their prices per ton, other costs, the direction the freight is paid in, the totals, the
// allocation of the freight over the lines by weight and the check before saving).
#include "data/Decimal.h"

#include <QString>
#include <QStringList>

class Dataset;
class LookupCache;

// Purchase side: the company or the vendor pays the freight; sales side: the company pays or
// advances it for the client.
enum class TradeSide { Purchase, Sales };

// ---- goods lines
// A new trade line: DISC 100, UNITQTY 1, TAXRATE the account set's purchase tax rate.
void TradeLineDefaults(Dataset& lines);
// The calculated money fields of a trade line.
void DefineTradeLineFields(Dataset& lines);
// Amt, TAXAMT, TAXJIN from price, discount and tax rate over the weight (price per weight) or
// the pieces (price per piece); on the sales side also DunPrice, the price per ton with tax.
void CalcTradeLineMoney(Dataset& lines, TradeSide side);
// Amt of a stock bill's line: price over weight or pieces, no discount, no tax.
void CalcPlainLineAmount(Dataset& lines);

// ---- freight block
// "我方支付运费", the direction in which the company pays.
QString CompanyPaysFreight();
// The direction texts of a side, in the order the choice lists them.
QStringList FreightDirections(TradeSide side);
void DefineFreightFields(Dataset& head);
// ChaCheSName, PanYunSName (through the lookups, when given), ChaCheSum, PanYunSum and YunFeiSum
// of the head.
void CalcFreightHead(Dataset& head, LookupCache* lookups);
// The freight total of the head at a weight total.
Decimal FreightAt(Dataset& head, const Decimal& weight);
// The totals rule: weight total, goods total and the total of all costs; freight advanced for
// the other party is added to the goods total. Only while the head is edited.
void ApplyFreightTotals(Dataset& head, Dataset& lines);
// Spreads the freight over the lines in proportion to their weight, each share rounded to the
// cent; a line whose share would leave less than 0.1 takes all that is left, and so does the
// last weighed line, so that the shares sum to the freight. On the sales side freight the
// company only advances is not spread: every share becomes 0.
void AllocateFreight(Dataset& head, Dataset& lines, TradeSide side);
// The save check: the shares must sum to the freight (to 0.003), and on the sales side be 0
// when the company only advances the freight. Answers the refusal text, empty when it passes.
QString FreightSaveRefusal(Dataset& head, Dataset& lines, TradeSide side);
