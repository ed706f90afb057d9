#pragma once
// The levelling amounts: one tab each for the amounts waived on purchase payments and sales
// receipts and the levelling amounts of freight payments, each with its own date range, query,
// export and grid. No print.
#include "foundation/TFormRoot.h"

class DBGrid;
class Dataset;
class QCheckBox;
class QDateTimeEdit;
class QFrame;
class QPushButton;
class QTabWidget;
class QToolButton;

class TFormTPHZB : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormTPHZB(const WindowArgs& args, QWidget* parent = nullptr);

    // The three tabs in order: purchase payments, sales receipts, freight payments.
    enum Tab { Purchase, Sales, Freight };
    void Query(Tab tab);
    void Export(Tab tab);

    struct Page
    {
        QCheckBox* dates = nullptr;        // 制单日期
        QDateTimeEdit* from = nullptr;
        QDateTimeEdit* to = nullptr;
        QPushButton* query = nullptr;      // 查询
        QPushButton* exportButton = nullptr;  // 导出数据
        Dataset* result = nullptr;
        DBGrid* grid = nullptr;
    };
    const Page& page(Tab tab) const { return m_pages[tab]; }

    QToolButton* ToolButton1 = nullptr;  // 关闭
    QTabWidget* PageControl1 = nullptr;
    Dataset* ADOQuery1 = nullptr;        // scratch row (no picker uses it)

private:
    Page m_pages[3];
};
