#pragma once
// The four roots of the bill windows. Each fixes its layout and the persistent fields of its
// datasets; the templates derive from them (goods lines: TFormDoubleTable and its 2011 sibling;
// goods and fee lines: TFormThreeTableMB; money lines: TFormDouble; head only: TFormSingleBILL).
#include "billengine/TFormBillROOT.h"

// Head, goods-line grid and bill list panel. Caption "双表模板".
class TFormDoubleTableROOT : public TFormBillROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleTableROOT(const WindowArgs& args, QWidget* parent = nullptr);
    void FormCreate() override;
    // PRICETYPENAME of a goods line: 重量 for 1, 数量 for 0.
    void CalcLineFields(Dataset& lines) override;
};

// Two pages: "填制单据" (head, goods lines "货品明细" and fee lines "费用明细") and "单据列表".
// Caption "三表模板".
class TFormThreeTableROOT : public TFormBillROOT
{
    Q_OBJECT
public:
    explicit TFormThreeTableROOT(const WindowArgs& args, QWidget* parent = nullptr);
    void FormCreate() override;
};

// Head, money-line grid and bill list panel, with the pay-type, account and income-category
// lists. Caption "双表模板".
class TFormDoubleROOT : public TFormBillROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleROOT(const WindowArgs& args, QWidget* parent = nullptr);
    void FormCreate() override;

    Dataset* LookGoodsADQry;    // pay types
    Dataset* LookStoreADQry;    // cash and bank accounts
    Dataset* LookLEIBIEADQry;   // leaf income categories
};

// Head only, with the pay-type and account lists. Caption "单表单据模板Root".
class TFormSingleBILLROOT : public TFormBillROOT
{
    Q_OBJECT
public:
    explicit TFormSingleBILLROOT(const WindowArgs& args, QWidget* parent = nullptr);
    void FormCreate() override;

    Dataset* LookGoodsADQry;
    Dataset* LookStoreADQry;
};
