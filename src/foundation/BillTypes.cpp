/*
 * Keeps two separate maps keyed by bill type, one for display names and one for the windows that
 * open such bills, and leads callers from a type or a master table to FrmMain->OpenBill. The
 * register functions fill the maps, and the lookups return an empty text for an unknown code. The
 * database is asked only when several windows share a type.
 */
#include "foundation/BillTypes.h"

#include "data/Dataset.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>

namespace {
struct TypeWindow
{
    QString window;
    QString master;
};

QHash<int, QString>& names()
{
    static QHash<int, QString> n;
    return n;
}

QHash<int, QList<TypeWindow>>& windows()
{
    static QHash<int, QList<TypeWindow>> w;
    return w;
}

// Whether the master table keeps the bill; the table comes from the registered kinds.
bool holdsBill(const QString& master, const QString& billId)
{
    if (master.isEmpty())
        return false;
    QSqlQuery q(TDmData::cntRemote());
    // A table name cannot be bound as a parameter, so it goes into the statement text; only the
    // bill id is bound. A query that fails counts as "not here", and the search moves on.
    q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE billid = :billid").arg(master.toLower()));
    q.bindValue(QStringLiteral(":billid"), billId);
    return q.exec() && q.next();
}
} // namespace

void RegisterBillTypeName(int billType, const QString& name)
{
    names().insert(billType, name);
}

void RegisterBillTypeWindow(int billType, const QString& window, const QString& masterTable)
{
    // operator[] creates the list on the type's first window. A window registered again in another
    // letter case is skipped, and the first entry keeps its master table.
    QList<TypeWindow>& list = windows()[billType];
    for (const TypeWindow& w : std::as_const(list))
        if (w.window.compare(window, Qt::CaseInsensitive) == 0)
            return;
    list.append({window, masterTable});
}

void ClearBillTypes()
{
    names().clear();
    windows().clear();
}

QString BillTypeName(int billType)
{
    return names().value(billType);
}

void SetBillTypeName(Dataset& rows, const QString& codeField, const QString& nameField)
{
    const QString name = BillTypeName(rows.fieldByName(codeField).asInteger());
    if (!name.isEmpty())
        rows.setValue(nameField, name);
}

QString BillTypeWindow(int billType)
{
    const QList<TypeWindow> list = windows().value(billType);
    return list.isEmpty() ? QString() : list.first().window;
}

QString BillTypeWindowFor(int billType, const QString& billId)
{
    const QList<TypeWindow> list = windows().value(billType);
    // Registration order decides, both in the search and in the fallback to the first window.
    if (list.size() > 1)
        for (const TypeWindow& w : list)
            if (holdsBill(w.master, billId))
                return w.window;
    return list.isEmpty() ? QString() : list.first().window;
}

void OpenBillByType(int billType, const QString& billId)
{
    if (!FrmMain)
        return;
    const QString window = BillTypeWindowFor(billType, billId);
    if (!window.isEmpty())
        FrmMain->OpenBill(window, billId);
}

void OpenBillOfTable(const QString& masterTable, const QString& billId)
{
    if (!FrmMain)
        return;
    for (const QList<TypeWindow>& list : std::as_const(windows()))
        for (const TypeWindow& w : list)
            if (w.master.compare(masterTable, Qt::CaseInsensitive) == 0) {
                FrmMain->OpenBill(w.window, billId);
                return;
            }
}
