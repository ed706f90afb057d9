/*
 * Runs the pick dialogs modally and writes the choice into the caller's dataset. Most pickers
 * build a dialog on the stack and hand it to pick with a list of source and target fields; the
 * dialog has to outlive exec because the chosen row is read from it afterwards. Goods go through
 * runGoodsList and pickGoods instead, as that dialog can add lines while it is open. A result of
 * true means an id was written, and posting the record is left to the caller.
 */
#include "foundation/Pickers.h"

#include "data/Dataset.h"
#include "foundation/PickDialogs.h"

#include <QApplication>
#include <QPushButton>

namespace {

// The first entry of a list is the id and goes to the field named by the caller, so its target is
// ignored. Later entries need a real target.
struct Write
{
    const char* target;  // caller's field; nullptr: the picker's field name
    const char* source;  // field of the chosen row
};

QWidget* owner()
{
    // This is null when no window of the application is active; the dialog then simply has no
    // parent.
    return QApplication::activeWindow();
}

// The protocol every picker follows: run the list; on OK write the chosen row's id as text and
// the further fields; an empty list (no id) then cancels the caller's dataset.
bool pick(TPickDialog& dialog, Dataset* ds, const QString& fieldName, std::initializer_list<Write> writes)
{
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The list must hold at least the id entry, as the first element is read without a check.
    const Write& id = *writes.begin();
    const QVariant chosen = dialog.currentValue(QString::fromLatin1(id.source));
    // A missing id is written as an empty string, and the further fields are written too, before
    // the cancel below ends the edit. When the user cancels the dialog, none of this runs and the
    // dataset is left alone.
    ds->setValue(fieldName, chosen.isNull() ? QString() : chosen.toString());
    for (auto w = writes.begin() + 1; w != writes.end(); ++w)
        ds->setValue(QString::fromLatin1(w->target), dialog.currentValue(QString::fromLatin1(w->source)));
    if (chosen.isNull()) {
        ds->cancel();
        return false;
    }
    return true;
}

// Runs the goods list; the chosen GOODSID, or an invalid value when it was not confirmed.
QVariant runGoodsList(const WindowServices& services, Dataset* lines, bool addToBill)
{
    TDLGFormSTOREGOODS dialog(services, owner());
    dialog.setLines(lines);
    dialog.addToBillButton()->setVisible(addToBill);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Three results are kept apart: an invalid variant for a cancelled dialog, a valid but null
    // one for a confirmation without goods, and otherwise the id. The last line turns an invalid
    // field value into the null form so that it is not mistaken for a cancel.
    const QVariant goodsId = dialog.currentValue(QStringLiteral("GOODSID"));
    return goodsId.isValid() ? goodsId : QVariant(QMetaType::fromType<QString>());
}

bool pickGoods(const WindowServices& services, Dataset* lines, bool addToBill)
{
    const QVariant goodsId = runGoodsList(services, lines, addToBill);
    // After a cancel the lines stay as the dialog left them, including those its add button
    // already put in.
    if (!goodsId.isValid())
        return false;
    // The add button leaves an empty line in edit; it is reused here, so confirming does not
    // append a second one.
    if (!lines->isEditing())
        lines->append();
    lines->setValue(QStringLiteral("GOODSID"), goodsId);
    // Confirmed without goods: the pending line, whether new or reused, is cancelled.
    if (goodsId.isNull()) {
        lines->cancel();
        return false;
    }
    return true;
}

} // namespace

bool SelectStore(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmStock dialog(services, owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "STOREID"}});
}

bool SelectGoodsType(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmGoodsType dialog(services, owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "CODE"}});
}

bool SelectGoodsCategory(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmGoodsKind dialog(services, owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "LCODE"}});
}

bool SelectTransportUnit(const WindowServices& services, Dataset* ds, const QString& idField, const QString& carNoField)
{
    TDlgFrmYunShuDW dialog(services, owner());
    // Write keeps a bare pointer, so this byte array must stay alive until pick returns; a
    // temporary inside the list would be harder to keep right.
    const QByteArray carNo = carNoField.toLatin1();
    return pick(dialog, ds, idField, {
        {.target = nullptr, .source = "YunShuDWID"},
        {.target = carNo.constData(), .source = "CARNO"},
    });
}

bool SelectVendor(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmVENDOR dialog(services, owner());
    // Edit mode starts before the dialog is shown, so the dataset remains in it when the user
    // cancels.
    if (!ds->isEditing())
        ds->edit();
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "VENDORID"}});
}

bool SelectGoodsVendor(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    // GOODSID of the current record decides which vendors are offered, so it has to be filled
    // before this call.
    TDlgFrmVENDORWHERE dialog(ds->value(QStringLiteral("GOODSID")).toString(), services, owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "VENDORID"}});
}

bool SelectSalesman(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmYewuyuan dialog(services, owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "EMPID"}});
}

bool SelectDepartment(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmBUMEN dialog(services, owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "BUMENID"}});
}

bool SelectVendor2011(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmVENDOR_2011 dialog(services, owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "VENDORID"}});
}

bool SelectClient(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmCLIENT_2011 dialog(services, owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "CLIENTID"}});
}

bool SelectClientForReport(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    return SelectClient(services, ds, fieldName);
}

// The caller's dataset needs fields named HeTongBH and HeTongBILLID, since these targets are fixed
// and only the id field can be chosen.
bool SelectClientContract(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmCLIENT_2011 dialog(services, owner());
    return pick(dialog, ds, fieldName,
                {
                    {.target = nullptr, .source = "CLIENTID"},
                    {.target = "HeTongBH", .source = "HeTongBH"},
                    {.target = "HeTongBILLID", .source = "HeTongBILLID"},
                });
}

bool SelectBaoCangClient(const WindowServices& services, Dataset* ds, const QString& fieldName)
{
    TDlgFrmBaoCangCLIENT dialog(services, owner());
    return pick(dialog, ds, fieldName, {
        {.target = nullptr, .source = "CLIENTID"},
        {.target = "HeTongBH", .source = "HeTongBH"},
        {.target = "HeTongBILLID", .source = "BILLID"},
    });
}

bool SelectGoodsForBill(const WindowServices& services, Dataset* lines)
{
    return pickGoods(services, lines, true);
}

bool SelectGoods(const WindowServices& services, Dataset* lines)
{
    return pickGoods(services, lines, false);
}

QVariant ChooseGoods(const WindowServices& services)
{
    // With no lines given, nothing is written to a dataset. Callers can test isNull, which is true
    // both for a cancel and for a confirmation without goods.
    return runGoodsList(services, nullptr, false);
}
