/*
 * Turns flat rows into a nested list in two passes: the first creates an item per row and indexes
 * it by code, the second hangs each item under its parent or at the top. A parent may therefore
 * come after its children in the rows. The widgets are built once, while fill can run repeatedly
 * because it clears items, total and footer before reading.
 */
#include "reports/ReportTreeList.h"

#include "data/Dataset.h"
#include "reports/TFormReportRoot.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

ReportTreeList::ReportTreeList(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    cxDBTreeList1 = new QTreeWidget(this);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setHeaderLabels({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("金额")});
    cxDBTreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBTreeList1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    l->addWidget(cxDBTreeList1, 1);
    footer = new QLabel(this);
    footer->setObjectName(QStringLiteral("cxDBTreeList1Footer"));
    footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(footer);
}

void ReportTreeList::fill(Dataset& rows)
{
    cxDBTreeList1->clear();
    m_total = Decimal();
    footer->clear();
    if (!rows.isOpen())
        return;
    QHash<QString, QTreeWidgetItem*> byCode;
    QList<std::pair<QTreeWidgetItem*, QString>> items;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QString code = rows.valueAt(r, QStringLiteral("LCODE")).toString();
        const Decimal amount = Decimal::fromVariant(rows.valueAt(r, QStringLiteral("QUANTITY")));
        auto* item = new QTreeWidgetItem(
            {code, rows.valueAt(r, QStringLiteral("NAME")).toString(), TFormReportRoot::FooterText(amount, 2)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // Keeps the raw QUANTITY beside the formatted text, so the total is not parsed back from
        // the display.
        item->setData(2, Qt::UserRole, rows.valueAt(r, QStringLiteral("QUANTITY")));
        byCode.insert(code, item);
        items << std::pair{item, rows.valueAt(r, QStringLiteral("PREVNO")).toString()};
    }
    for (const auto& [item, parent] : items) {
        // A row naming itself as parent goes to the top, as does one whose PREVNO matches no code.
        QTreeWidgetItem* up = parent != item->text(0) ? byCode.value(parent) : nullptr;
        if (up) {
            up->addChild(item);
        } else {
            cxDBTreeList1->addTopLevelItem(item);
            // A parent of 100 over children of 60 and 40 adds 100, not 200.
            m_total += Decimal::fromVariant(item->data(2, Qt::UserRole));
        }
    }
    // Column 1 is the name, so siblings run in descending name order.
    cxDBTreeList1->sortItems(1, Qt::DescendingOrder);
    cxDBTreeList1->expandAll();
    footer->setText(QStringLiteral("金额合计：") + TFormReportRoot::FooterText(m_total, 2));
}
