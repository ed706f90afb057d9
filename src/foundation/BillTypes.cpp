#include "foundation/BillTypes.h"

#include "data/Dataset.h"
#include "foundation/TFrmMain.h"

#include <QSqlQuery>

namespace {
struct Name
{
    int code;
    const char* name;
};
const Name kNames[] = {
    {-1, "库存初始"},  {1, "采购入库"},   {2, "销售出库"},   {3, "其他收入"},   {4, "销售收款"},   {5, "转仓单"},
    {6, "仓库盘点"},   {7, "采购退货"},   {8, "采购付款"},   {9, "其它入库"},   {10, "其它出库"},  {11, "银行存取款"},
    {12, "销售退货"},  {13, "费用开支"},  {106, "直发单"},   {205, "产品进仓"}, {213, "估价入库"}, {215, "领料单"},
    {216, "退料单"},   {217, "报损单"},   {701, "采购订单"}, {702, "销售订单"},
};

struct Window
{
    int code;
    const char* window;     // opened on the bill; it reads its own tables by the bill's key
};
const Window kWindows[] = {
    {1, "FormCGRKBILL"},     {2, "FormXSCKBILL"},       {3, "FormStoreDouble2005"}, {4, "FormYunFeiFKBILL"},
    {5, "FormCKDBBILL"},     {6, "FormCKPDBILL"},       {7, "FormCGTHBILL"},        {8, "FormCGFKBILL"},
    {9, "FormQTRKBILL"},     {10, "FormQTCKBILL"},      {11, "FormMOVEBILL"},       {12, "FormXSSKBILL"},
    {13, "FormStoreFYKZBILL"}, {31, "FormBCHYBILL"},    {32, "FormBCRKBILL"},       {33, "FormBCCKBILL"},
    {35, "FormZCHYBILL"},    {102, "FormXSDDBILL"},     {106, "FormZFDBILL"},       {201, "FormQGDBILL"},
    {202, "FormQTCKBILL"},   {-1, "FormCSHBILL"},       {203, "FormQGADBILL"},      {103, "FormCGDDBILL"},
    {888, "FormCWPingZBILL"},
};

// Bill types that two bill kinds write: the master table holding the bill names the window.
const struct
{
    const char* table;
    const char* window;
} kSharedTypes[] = {
    {"storezchym", "FormZCHYBILL"}, {"storebchym", "FormBCHYBILL"},       {"storeqgdm", "FormQGDBILL"},
    {"storejgdm", "FormJGDBILL"},   {"storexsskm", "FormXSSKBILL"},       {"storeyunfeifkm", "FormYunFeiFKBILL"},
};
} // namespace

QString BillTypeName(int billType)
{
    for (const Name& n : kNames)
        if (n.code == billType)
            return QString::fromUtf8(n.name);
    return {};
}

void SetBillTypeName(Dataset& rows, const QString& codeField, const QString& nameField)
{
    const QString name = BillTypeName(rows.fieldByName(codeField).asInteger());
    if (!name.isEmpty())
        rows.setValue(nameField, name);
}

QString BillTypeWindow(int billType)
{
    for (const Window& w : kWindows)
        if (w.code == billType)
            return QString::fromLatin1(w.window);
    return {};
}

void OpenBillByType(int billType, const QString& billId)
{
    QString window = BillTypeWindow(billType);
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT kv_bill_table(:type, :id)"));
    q.bindValue(QStringLiteral(":type"), billType);
    q.bindValue(QStringLiteral(":id"), billId);
    if (q.exec() && q.next())
        for (const auto& shared : kSharedTypes)
            if (q.value(0).toString() == QLatin1String(shared.table))
                window = QString::fromLatin1(shared.window);
    if (window.isEmpty() || !FrmMain)
        return;
    FrmMain->OpenBill(window, billId);
}
