/*
 * Applies a table of field descriptions to a dataset, creating each missing field and then setting
 * only the properties its entry gives.
 */
#include "billengine/BillFields.h"

void defineBillFields(Dataset& ds, std::initializer_list<BillField> fields)
{
    for (const BillField& d : fields) {
        const QString name = QString::fromLatin1(d.name);
        // Also skips a second entry of the same name within one table.
        if (ds.findField(name))
            continue;
        // A calculated field without a type becomes a String.
        Field& f = d.flags & BillField::Calc ? ds.addCalcField(name, d.type == Field::Unknown ? Field::String : d.type)
                                             : ds.defineField(name, d.type);
        if (d.label)
            f.setDisplayLabel(QString::fromUtf8(d.label));
        if (d.width > 0)
            f.setDisplayWidth(d.width);
        // 0 is a real setting here; -1 means not given.
        if (d.decimals >= 0)
            f.setDecimals(d.decimals);
        if (d.flags & BillField::Hidden)
            f.setVisible(false);
        if (d.flags & BillField::ReadOnly)
            f.setReadOnly(true);
        if (d.flags & BillField::ZeroShownEmpty)
            f.setZeroShownEmpty(true);
    }
}
