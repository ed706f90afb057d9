/*
 * Fetches prices and stock figures by running a server procedure with the row's goods id, and for
 * stock its StoreID, both as text. The fills share one table-driven writer, so each comes down to
 * a procedure name and a list of output and field pairs. They write into the row they read the
 * keys from and post nothing themselves. The unit cost is returned instead of written, and the
 * stock alarm is a dialog made by name and run modally.
 */
#include "foundation/PriceRoutines.h"

#include "foundation/WindowFactory.h"
#include "data/Dataset.h"
#include "data/ServerProc.h"

#include <QDialog>
#include <memory>
#include <stdexcept>

namespace {
QString textOf(Dataset& rows, const char* field)
{
    return rows.fieldByName(QString::fromLatin1(field)).asString();
}

// One copy step: the procedure's output column and the dataset field that receives it. The two
// names may differ, as with MEQTY going into STOREMQTY.
struct Output
{
    const char* output;
    const char* field;
    // When true the field gets the decimal's string form, otherwise the Decimal itself.
    bool asText = false;
};

// Writes the outputs in order as each is read; false at the first that the call did not give
// as a number (a failed call gives none).
bool writeOutputs(Dataset& rows, const ProcResult& r, std::initializer_list<Output> outputs)
{
    if (!r.ok || !r.hasRow())
        return false;
    for (const Output& o : outputs) {
        const QVariant v = r.value(QString::fromLatin1(o.output));
        bool ok = false;
        const Decimal d = Decimal::fromVariant(v, &ok);
        // If the third of FillAllPrices' fourteen outputs is null, the first two fields are
        // already written, and the third and the eleven after it keep their old values.
        if (v.isNull() || !ok)
            return false;
        rows.setValue(QString::fromLatin1(o.field), o.asText ? QVariant(d.toString()) : QVariant::fromValue(d));
    }
    return true;
}

ProcResult stockOf(Dataset& rows)
{
    return callProc(QStringLiteral("GET_MQTY_EQTY_2011"), {textOf(rows, "GOODSID"), textOf(rows, "StoreID")});
}
} // namespace

Decimal GetEPrice(const QString& goodsId, const QString& storeId)
{
    const ProcResult r = callProc(QStringLiteral("GET_EPRICE"), {goodsId, storeId});
    bool ok = false;
    const Decimal price = Decimal::fromVariant(r.value(QStringLiteral("EPRICE")), &ok);
    // A successful call whose EPRICE is not a number also gives the default Decimal.
    return r.ok && ok ? price : Decimal();
}

void FillSalesPrices(Dataset& rows)
{
    // DXSPrice may already be written when MXSPrice turns out empty, so both are reset and no new
    // price stands beside an old one.
    if (!writeOutputs(rows, callProc(QStringLiteral("GETXSPrice"), {textOf(rows, "GOODSID")}),
                      {{.output = "DXSPrice", .field = "DXSPrice"}, {.output = "MXSPrice", .field = "MXSPrice"}})) {
        rows.setValue(QStringLiteral("DXSPrice"), QVariant::fromValue(Decimal()));
        rows.setValue(QStringLiteral("MXSPrice"), QVariant::fromValue(Decimal()));
    }
}

void FillAllPrices(Dataset& rows)
{
    // The result is ignored, so nothing is zeroed here, unlike in FillSalesPrices.
    writeOutputs(rows, callProc(QStringLiteral("GETALLPRICE"), {textOf(rows, "GOODSID")}),
                 {
                     {.output = "DXSTOPPRICE", .field = "DXSTOPPRICE"},
                     {.output = "DXSDOWNPRICE", .field = "DXSDOWNPRICE"},
                     {.output = "DXSAVGPRICE", .field = "DXSAVGPRICE"},
                     {.output = "MXSTOPPRICE", .field = "MXSTOPPRICE"},
                     {.output = "MXSDOWNPRICE", .field = "MXSDOWNPRICE"},
                     {.output = "MXSAVGPRICE", .field = "MXSAVGPRICE"},
                     {.output = "DCGTOPPRICE", .field = "DCGTOPPRICE"},
                     {.output = "DCGDOWNPRICE", .field = "DCGDOWNPRICE"},
                     {.output = "DCGAVGPRICE", .field = "DCGAVGPRICE"},
                     {.output = "MCGTOPPRICE", .field = "MCGTOPPRICE"},
                     {.output = "MCGDOWNPRICE", .field = "MCGDOWNPRICE"},
                     {.output = "MCGAVGPRICE", .field = "MCGAVGPRICE"},
                     {.output = "MEQTY", .field = "STOREMQTY", .asText = true},
                     {.output = "EQTY", .field = "STOREDQTY", .asText = true},
                 });
}

void FillStockQty(Dataset& rows)
{
    writeOutputs(rows, stockOf(rows), {
        {.output = "MEQTY", .field = "MQTY", .asText = true},
        {.output = "EQTY", .field = "EQTY", .asText = true},
    });
}

void FillBookQty(Dataset& rows)
{
    // Same call as FillStockQty, but the figures go in as Decimal, not as text.
    writeOutputs(rows, stockOf(rows), {
        {.output = "MEQTY", .field = "UNITPRICE"},
        {.output = "EQTY", .field = "PRICE"},
    });
}

void ShowStockAlarm()
{
    std::unique_ptr<QWidget> w(WindowFactory::create(QStringLiteral("DLGFormSTORELEDGER_BJ")));
    // Null both when nothing was created and when the window is not a QDialog; either way it
    // throws.
    auto* dialog = qobject_cast<QDialog*>(w.get());
    if (!dialog)
        throw std::logic_error("the stock alarm dialog is not registered");
    // designed visible: it shows itself only through the modal run
    dialog->setVisible(false);
    // The unique_ptr owns the dialog; deletion on close would free it a second time.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->exec();
}
