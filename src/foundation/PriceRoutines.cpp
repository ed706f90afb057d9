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

struct Output
{
    const char* output;
    const char* field;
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
    return r.ok && ok ? price : Decimal();
}

void FillSalesPrices(Dataset& rows)
{
    if (!writeOutputs(rows, callProc(QStringLiteral("GETXSPrice"), {textOf(rows, "GOODSID")}),
                      {{"DXSPrice", "DXSPrice"}, {"MXSPrice", "MXSPrice"}})) {
        rows.setValue(QStringLiteral("DXSPrice"), QVariant::fromValue(Decimal()));
        rows.setValue(QStringLiteral("MXSPrice"), QVariant::fromValue(Decimal()));
    }
}

void FillAllPrices(Dataset& rows)
{
    writeOutputs(rows, callProc(QStringLiteral("GETALLPRICE"), {textOf(rows, "GOODSID")}),
                 {{"DXSTOPPRICE", "DXSTOPPRICE"}, {"DXSDOWNPRICE", "DXSDOWNPRICE"}, {"DXSAVGPRICE", "DXSAVGPRICE"},
                  {"MXSTOPPRICE", "MXSTOPPRICE"}, {"MXSDOWNPRICE", "MXSDOWNPRICE"}, {"MXSAVGPRICE", "MXSAVGPRICE"},
                  {"DCGTOPPRICE", "DCGTOPPRICE"}, {"DCGDOWNPRICE", "DCGDOWNPRICE"}, {"DCGAVGPRICE", "DCGAVGPRICE"},
                  {"MCGTOPPRICE", "MCGTOPPRICE"}, {"MCGDOWNPRICE", "MCGDOWNPRICE"}, {"MCGAVGPRICE", "MCGAVGPRICE"},
                  {"MEQTY", "STOREMQTY", true}, {"EQTY", "STOREDQTY", true}});
}

void FillStockQty(Dataset& rows)
{
    writeOutputs(rows, stockOf(rows), {{"MEQTY", "MQTY", true}, {"EQTY", "EQTY", true}});
}

void FillBookQty(Dataset& rows)
{
    writeOutputs(rows, stockOf(rows), {{"MEQTY", "UNITPRICE"}, {"EQTY", "PRICE"}});
}

void ShowStockAlarm()
{
    std::unique_ptr<QWidget> w(WindowFactory::create(QStringLiteral("DLGFormSTORELEDGER_BJ")));
    auto* dialog = qobject_cast<QDialog*>(w.get());
    if (!dialog)
        throw std::logic_error("the stock alarm dialog is not registered");
    // designed visible: it shows itself only through the modal run
    dialog->setVisible(false);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->exec();
}
