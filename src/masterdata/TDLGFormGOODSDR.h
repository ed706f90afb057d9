#pragma once
// "选择钢材和仓库": a store and a filtered goods list, for bills that take a line for every goods
// item shown. GetGoodsFilterWhere runs it and answers the choice as a condition over the goods
// table with bound values.
#include "foundation/TPickDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TDLGFormGOODSDR : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDLGFormGOODSDR(const WindowServices& services, QWidget* parent = nullptr);

    // The filter as the last "过滤" set it ("GGGG": no filter).
    QString StoreID;
    QString LCODE = QStringLiteral("GGGG");
    QString GoodsCode = QStringLiteral("GGGG");
    QString GoodsName = QStringLiteral("GGGG");
    int CostingType = 0;

    QComboBox* ComboBox1;    // store
    QCheckBox* CheckBox3;    // goods type
    QLineEdit* Edit5;        // type code (hidden)
    QLineEdit* Edit7;        // type name
    QPushButton* Button2;    // ":::" type picker
    QCheckBox* CheckBox1;    // goods code
    QLineEdit* Edit1;
    QCheckBox* CheckBox4;    // goods name
    QLineEdit* Edit2;
    QPushButton* Button1;    // "过滤"
    QPushButton* Button3;    // "全部添加到单据"
    QPushButton* Button4;    // "取消"

    void FilterGoods();
    void PickGoodsType();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_shown = false;
};

struct GoodsFilterChoice
{
    QString storeId;     // empty: no store chosen (cancelled, or all stores)
    QString where;       // " where 1 = 1 …" over the goods table, with :names for the values
    QVariantMap params;
};

GoodsFilterChoice GetGoodsFilterWhere(const WindowServices& services);
