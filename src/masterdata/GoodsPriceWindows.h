#pragma once
// Setting the sales prices of the goods ("钢材产品定价") and of the purchase batches still in
// stock ("钢材产品定价-按采购批次"): the rows found by the filter, their prices edited in the grid
// and saved together, or one price column of every listed row raised, lowered or set at once.
#include "foundation/TFormRoot.h"

class DBGrid;
class Dataset;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDBOperation;

// One row per price window: its name, caption and whether it lists the purchase batches
// (CGRKGoodsPrice) instead of the goods.
struct GoodsPriceListDef
{
    const char* formName = nullptr;
    const char* caption = nullptr;
    bool batches = false;
};

class TFormGoodsPrice : public TFormRoot
{
    Q_OBJECT
public:
    // The goods' prices.
    explicit TFormGoodsPrice(const WindowArgs& args, QWidget* parent = nullptr);
    // The window of that row.
    TFormGoodsPrice(const GoodsPriceListDef& def, const WindowArgs& args, QWidget* parent = nullptr);

    TDBOperation* DBOperation1;     // the grid's column settings
    Dataset* AQrySum;               // the listed goods, written when saved
    DBGrid* DetailGrid;
    DBGrid* cxDBTreeList1;          // the goods types ("类别编码")
    QToolButton* ToolButtonQuery;   // "查询"
    QToolButton* ToolButtonEDIT;    // "修改"
    QToolButton* ToolButtonPOST;    // "保存"
    QToolButton* ToolButtonPRINT;
    QToolButton* ToolButtonPrintStyle;
    QToolButton* ToolButtonDataTo;  // "导出数据"
    QToolButton* ToolButtonClose;
    QCheckBox* CheckBox1;           // "钢材类别"
    QLineEdit* EditLCODE;           // the picked type's code, not shown
    QLineEdit* EditLCODEName;
    QPushButton* ButtonPickType;    // ":::"
    QCheckBox* CheckBox2;           // "钢材编码"
    QLineEdit* EditCODE;
    QCheckBox* CheckBox3;           // "钢材名称"
    QLineEdit* EditNAME;
    QCheckBox* CheckBox4;           // "钢材规格" (batch window)
    QLineEdit* EditSPECNAME;
    QList<QLineEdit*> PriceEdits;   // the detail panel's price edits
    QRadioButton* RadioUp;          // "价格上调"
    QRadioButton* RadioDown;        // "价格下调"
    QRadioButton* RadioSet;         // "产品定价"
    QList<QRadioButton*> RadioColumns;  // "销售报价", "销售报价-含税价", "最低报价", "最低报价-含税价"
    QLineEdit* EditAmount;          // "价格(吨)："
    QPushButton* ButtonBatch;       // "批量设置"

protected:
    virtual void QueryPrices();
    virtual void EditPrices();
    virtual void SavePrices();
    virtual void PickGoodsType();
    virtual void UpdatePriceTable();
    virtual void ShowGoodsOfType();
    virtual void PrintList();
    virtual void DesignPrintLayout();

private:
    void reopen(const QString& sql, const QVariantMap& params);
    void setEditing(bool on);
    QString reportVariable(QCheckBox* box, QLineEdit* shown) const;

    const bool m_batches;
    bool m_inBatch = false;
};

// Registers FormGoodsPrice and FormGoodsPriceBATCH, one row each.
void RegisterGoodsPriceWindows();
