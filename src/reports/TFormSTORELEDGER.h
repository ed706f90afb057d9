#pragma once
// The current stock of the stock period by goods: with cost prices and amounts
// (FormSTORELEDGER, for users who may see cost prices) or without money columns
// (FormSTORELEDGER_QTY), two rows of one window, and by shelf slot with the client owning the goods
// (TFormSTORELEDGERHUOJIA).
#include "reports/TFormReportRoot.h"

// The store list and the goods filters both stock windows start their panel with.
class TFormStockReport : public TFormReportRoot
{
    Q_OBJECT
public:
    Dataset* ADOStoredProc1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;   // goods type
    QLineEdit* Edit5 = nullptr;       // picked type code (hidden)
    QLineEdit* Edit7 = nullptr;       // its name
    QToolButton* Button2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;   // typed goods code
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox4 = nullptr;   // typed goods name
    QLineEdit* Edit2 = nullptr;

protected:
    // `word` heads the captions ("钢材" or "货品"); `typeName` names a picked type code.
    using TypeName = QString (*)(LookupCache*, const QString&);
    TFormStockReport(const Setup& setup, StoreList stores, const QString& word, TypeName typeName, const WindowArgs& args,
                     QWidget* parent);
};

// One row per stock-by-goods window: its name, caption and whether it shows cost prices and
// amounts.
struct StockLedgerDef
{
    const char* formName = nullptr;
    const char* caption = nullptr;
    bool withMoney = false;
};

class TFormSTORELEDGER : public TFormStockReport
{
    Q_OBJECT
public:
    // With cost prices and amounts.
    explicit TFormSTORELEDGER(const WindowArgs& args, QWidget* parent = nullptr);
    // The window of that row.
    TFormSTORELEDGER(const StockLedgerDef& def, const WindowArgs& args, QWidget* parent = nullptr);

    void Query() override;

    QCheckBox* CheckBoxGCCZ = nullptr;
    QLineEdit* EditGCCZ = nullptr;
    QCheckBox* CheckBoxGCGG = nullptr;
    QLineEdit* EditGCGG = nullptr;
    QCheckBox* CheckBoxMAKEAREA = nullptr;
    QLineEdit* EditMAKEAREA = nullptr;
    QCheckBox* CheckBox2 = nullptr;            // 显示库存重量为0的货品
    QCheckBox* CheckBoxStoreIDFlag = nullptr;  // 剔除留货仓库与预售仓库

protected:
    void SetFilterVariables() override;
    QList<QVariantMap> PrintRows() const override;

private:
    void CalcRow(Dataset& ds);
    void CalcTheoreticalWeight(Dataset& ds);
    static void CalcAmount(Dataset& ds);
    void CalcAuxQuantity(Dataset& ds);

    bool m_money;
};

// Registers FormSTORELEDGER and FormSTORELEDGER_QTY, one row each.
void RegisterStockLedgerWindows();

class TFormSTORELEDGERHUOJIA : public TFormStockReport
{
    Q_OBJECT
public:
    explicit TFormSTORELEDGERHUOJIA(const WindowArgs& args, QWidget* parent = nullptr);

    void Query() override;
    // The shelf code of the five slot edits, "GGGG" when they are all blank.
    QString ShelfCode() const;

    QCheckBox* CheckBoxClient = nullptr;
    QLineEdit* EditClientID = nullptr;
    QLineEdit* EditClientName = nullptr;
    QToolButton* ButtonClient = nullptr;
    QLineEdit* EditH = nullptr;
    QLineEdit* EditL = nullptr;
    QLineEdit* EditC = nullptr;
    QLineEdit* EditQ = nullptr;
    QLineEdit* EditHao = nullptr;

protected:
    void SetFilterVariables() override;

private:
    void CalcRow(Dataset& ds);
};
