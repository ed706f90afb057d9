#pragma once
// The tree list of the tree reports: the result rows placed under the row whose LCODE is their
// PREVNO (rows without such a parent at the top), columns 编码, 名称 and 金额, and a footer with
// the sum of QUANTITY over the top-level rows, which carry their sub-categories' amounts.
#include "data/Decimal.h"

#include <QWidget>

class Dataset;
class QLabel;
class QTreeWidget;

class ReportTreeList : public QWidget
{
    Q_OBJECT
public:
    explicit ReportTreeList(QWidget* parent = nullptr);

    // Rebuilds the tree from the rows of the open dataset (cleared when it is closed).
    void fill(Dataset& rows);
    Decimal total() const { return m_total; }

    QTreeWidget* cxDBTreeList1 = nullptr;
    QLabel* footer = nullptr;

private:
    Decimal m_total;
};
