#include "foundation/Pickers.h"

#include "data/Dataset.h"
#include "foundation/PickDialogs.h"

#include <QApplication>
#include <QPushButton>

namespace {

struct Write
{
    const char* target;  // caller's field; nullptr: the picker's field name
    const char* source;  // field of the chosen row
};

QWidget* owner()
{
    return QApplication::activeWindow();
}

// The protocol every picker follows: run the list; on OK write the chosen row's id as text and
// the further fields; an empty list (no id) then cancels the caller's dataset.
bool pick(TPickDialog& dialog, Dataset* ds, const QString& fieldName, std::initializer_list<Write> writes)
{
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const Write& id = *writes.begin();
    const QVariant chosen = dialog.currentValue(QString::fromLatin1(id.source));
    ds->setValue(fieldName, chosen.isNull() ? QString() : chosen.toString());
    for (auto w = writes.begin() + 1; w != writes.end(); ++w)
        ds->setValue(QString::fromLatin1(w->target), dialog.currentValue(QString::fromLatin1(w->source)));
    if (chosen.isNull()) {
        ds->cancel();
        return false;
    }
    return true;
}

bool pickGoods(Dataset* lines, bool addToBill)
{
    TDLGFormSTOREGOODS dialog(owner());
    dialog.setLines(lines);
    dialog.addToBillButton()->setVisible(addToBill);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!lines->isEditing())
        lines->append();
    const QVariant goodsId = dialog.currentValue(QStringLiteral("GOODSID"));
    lines->setValue(QStringLiteral("GOODSID"), goodsId);
    if (goodsId.isNull()) {
        lines->cancel();
        return false;
    }
    return true;
}

} // namespace

bool SelectStore(Dataset* ds, const QString& fieldName)
{
    TDlgFrmStock dialog(owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "STOREID"}});
}

bool SelectGoodsType(Dataset* ds, const QString& fieldName)
{
    TDlgFrmGoodsType dialog(owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "CODE"}});
}

bool SelectGoodsCategory(Dataset* ds, const QString& fieldName)
{
    TDlgFrmGoodsKind dialog(owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "LCODE"}});
}

bool SelectTransportUnit(Dataset* ds, const QString& idField, const QString& carNoField)
{
    TDlgFrmYunShuDW dialog(owner());
    const QByteArray carNo = carNoField.toLatin1();
    return pick(dialog, ds, idField, {
        {.target = nullptr, .source = "YunShuDWID"},
        {.target = carNo.constData(), .source = "CARNO"},
    });
}

bool SelectVendor(Dataset* ds, const QString& fieldName)
{
    TDlgFrmVENDOR dialog(owner());
    if (!ds->isEditing())
        ds->edit();
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "VENDORID"}});
}

bool SelectGoodsVendor(Dataset* ds, const QString& fieldName)
{
    TDlgFrmVENDORWHERE dialog(ds->value(QStringLiteral("GOODSID")).toString(), owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "VENDORID"}});
}

bool SelectSalesman(Dataset* ds, const QString& fieldName)
{
    TDlgFrmYewuyuan dialog(owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "EMPID"}});
}

bool SelectDepartment(Dataset* ds, const QString& fieldName)
{
    TDlgFrmBUMEN dialog(owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "BUMENID"}});
}

bool SelectVendor2011(Dataset* ds, const QString& fieldName)
{
    TDlgFrmVENDOR_2011 dialog(owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "VENDORID"}});
}

bool SelectClient(Dataset* ds, const QString& fieldName)
{
    TDlgFrmCLIENT_2011 dialog(owner());
    return pick(dialog, ds, fieldName, {{.target = nullptr, .source = "CLIENTID"}});
}

bool SelectClientForReport(Dataset* ds, const QString& fieldName)
{
    return SelectClient(ds, fieldName);
}

bool SelectClientContract(Dataset* ds, const QString& fieldName)
{
    TDlgFrmCLIENT_2011 dialog(owner());
    return pick(dialog, ds, fieldName,
                {
                    {.target = nullptr, .source = "CLIENTID"},
                    {.target = "HeTongBH", .source = "HeTongBH"},
                    {.target = "HeTongBILLID", .source = "HeTongBILLID"},
                });
}

bool SelectBaoCangClient(Dataset* ds, const QString& fieldName)
{
    TDlgFrmBaoCangCLIENT dialog(owner());
    return pick(dialog, ds, fieldName, {
        {.target = nullptr, .source = "CLIENTID"},
        {.target = "HeTongBH", .source = "HeTongBH"},
        {.target = "HeTongBILLID", .source = "BILLID"},
    });
}

bool SelectGoodsForBill(Dataset* lines)
{
    return pickGoods(lines, true);
}

bool SelectGoods(Dataset* lines)
{
    return pickGoods(lines, false);
}
