#pragma once
// A loose-storage inbound bill in a head and a lines dataset, as the bill windows hold one:
// for the tests that cut or crash the connection under a save.
#include "data/Dataset.h"

#include <QDate>

namespace kvtest {

// Binds head and lines as a bill window does: the heads of headTable the query's WHERE picks,
// each with its lines of lineTable.
inline void bindBill(Dataset& head, Dataset& lines, const QString& headTable, const QString& lineTable, const QString& headWhere)
{
    head.setSql(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY billid").arg(headTable, headWhere));
    head.setUpdateTable(headTable);
    head.setKeyFields({QStringLiteral("billid")});
    lines.setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY itemno").arg(lineTable));
    lines.setUpdateTable(lineTable);
    lines.setKeyFields({QStringLiteral("itemno")});
    lines.setMaster(&head, {QStringLiteral("billid")});
}

// Binds head and lines as a loose-storage inbound window does.
inline void bindLooseBill(Dataset& head, Dataset& lines, const QString& headWhere)
{
    bindBill(head, lines, QStringLiteral("storeqgdm"), QStringLiteral("storeqgdd"), headWhere);
}

// Opens head and lines on bill billId (none yet: both empty).
inline void openLooseBill(Dataset& head, Dataset& lines, const QString& billId)
{
    bindLooseBill(head, lines, QStringLiteral("billid = '%1'").arg(billId));
    head.open();
    lines.open();
}

// Enters the bill anew: a head of 2024-03-05 coded "QG-<billId>" and five lines of goods G1
// with 1 to 5 pieces, itemno "<billId>-1" ….
inline void enterLooseBill(Dataset& head, Dataset& lines, const QString& billId)
{
    head.append();
    head.setValue(QStringLiteral("billid"), billId);
    head.setValue(QStringLiteral("code"), QStringLiteral("QG-") + billId);
    head.setValue(QStringLiteral("billdate"), QDate(2024, 3, 5));
    head.post();
    for (int i = 1; i <= 5; ++i) {
        lines.append();
        lines.setValue(QStringLiteral("billid"), billId);
        lines.setValue(QStringLiteral("itemno"), QStringLiteral("%1-%2").arg(billId).arg(i));
        lines.setValue(QStringLiteral("goodsid"), QStringLiteral("G1"));
        lines.setValue(QStringLiteral("unitqty"), i);
        lines.post();
    }
}

} // namespace kvtest
