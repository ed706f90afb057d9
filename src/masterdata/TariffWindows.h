#pragma once
// The cold-storage tariffs ("货品类别与定价") and the fee items ("杂费资料与定价"): code tables
// whose rows carry the charging terms that the storage bills copy into their lines.
#include "masterdata/CodeTableWindows.h"

class QComboBox;

// Tariffs: the charged quantity, the units, the prices, the charging method and its days.
class TFormGoodsTypeDJ : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormGoodsTypeDJ(const WindowArgs& args, QWidget* parent = nullptr);

    QComboBox* wwDBComboBox1;   // JiJiaShuLiang
    QComboBox* wwDBComboBox2;   // ZhongLiangDanWei
    QComboBox* wwDBComboBox3;   // JifeiSuanFa, shown by name
    QComboBox* wwDBComboBox4;   // TiJiDanWei

protected:
    void AfterInsert(Dataset& ds) override;

private:
    void showMethod();
};

// Fee items: a unit of measure by its name and a unit price; the tariff columns are kept
// without controls.
class TFormZaFeiDJ : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormZaFeiDJ(const WindowArgs& args, QWidget* parent = nullptr);

    QComboBox* ComboUNIT;

protected:
    void AfterInsert(Dataset& ds) override;
};
