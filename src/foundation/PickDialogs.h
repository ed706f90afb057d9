#pragma once
// The pick dialogs of the pickers (Pickers.h): stores, salesmen, tariffs, vendors, clients,
// package-storage clients and goods. Each lives for one pick.
#include "foundation/TPickDialog.h"

class QCheckBox;
class QStandardItemModel;
class QTreeView;

// "请选择仓库": the stores, stays on top.
class TDlgFrmStock : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmStock(const WindowServices& services, QWidget* parent = nullptr);
};

// "请选择业务员": the employees.
class TDlgFrmYewuyuan : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmYewuyuan(const WindowServices& services, QWidget* parent = nullptr);
};

// "请选择部门": the departments.
class TDlgFrmBUMEN : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmBUMEN(const WindowServices& services, QWidget* parent = nullptr);
};

// "请选择运输单位": the carriers with their default car number.
class TDlgFrmYunShuDW : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmYunShuDW(const WindowServices& services, QWidget* parent = nullptr);
};

// "请选择钢材类别": the goods-type tree that goods carry (GOODS.LCODE).
class TDlgFrmGoodsKind : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmGoodsKind(const WindowServices& services, QWidget* parent = nullptr);
};

// "请选择货品类别": the storage tariffs of the shared data module; "确定" also confirms.
class TDlgFrmGoodsType : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmGoodsType(const WindowServices& services, QWidget* parent = nullptr);
};

// "请选择供应商" with code and name filters. The internal vendor 'ZGRKCODE' is never listed
// once a filter ran.
class TDlgFrmVENDOR_2011 : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmVENDOR_2011(const WindowServices& services, QWidget* parent = nullptr);

protected:
    ListQuery codeFilter(const QString& code) const override;
    ListQuery nameFilter(const QString& name) const override;
    // Builds the dialog; `query` is the first list.
    void build(const ListQuery& query);
};

// "请选择供应商" with the area tree: a click on an area lists the vendors of that area and of
// the areas below it. The internal vendor is never listed.
class TDlgFrmVENDOR : public TDlgFrmVENDOR_2011
{
    Q_OBJECT
public:
    explicit TDlgFrmVENDOR(const WindowServices& services, QWidget* parent = nullptr);
    QTreeView* areaTree() const { return m_tree; }
    // Lists the vendors of the area (its LCODE) and of the areas below it.
    void showArea(const QString& areaCode);

private:
    QTreeView* m_tree;
    QStandardItemModel* m_areas;
    Dataset* m_areaList;
};

// "请选择供应商": the vendors recorded for one goods item; only a double-click or the close key
// ends it.
class TDlgFrmVENDORWHERE : public TPickDialog
{
    Q_OBJECT
public:
    TDlgFrmVENDORWHERE(const QString& goodsId, const WindowServices& services, QWidget* parent = nullptr);
};

// "请选择客户": the clients with their current storage contract, code and name filters.
class TDlgFrmCLIENT_2011 : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmCLIENT_2011(const WindowServices& services, QWidget* parent = nullptr);

protected:
    ListQuery codeFilter(const QString& code) const override;
    ListQuery nameFilter(const QString& name) const override;
};

// "请选择包仓客户": package-storage contracts that end more than three days from now.
class TDlgFrmBaoCangCLIENT : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmBaoCangCLIENT(const WindowServices& services, QWidget* parent = nullptr);

protected:
    ListQuery codeFilter(const QString& code) const override;
    ListQuery nameFilter(const QString& name) const override;
};

// "选择货品": the goods filtered by code, name and size (规格); "添加到单据" writes the
// current goods into the bill's lines without closing.
class TDLGFormSTOREGOODS : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDLGFormSTOREGOODS(const WindowServices& services, QWidget* parent = nullptr);

    // The bill's lines, which "添加到单据" fills.
    void setLines(Dataset* lines) { m_lines = lines; }
    QPushButton* addToBillButton() const { return m_addToBill; }

public slots:
    // "过滤": the ticked criteria whose edits are not blank, all of them together.
    void filterGoods();
    // "添加到单据": a new line when the lines are not being edited, the current goods into it,
    // then a further new line.
    void addToBill();

private:
    struct Criterion
    {
        QCheckBox* check;
        class QLineEdit* edit;
        const char* column;
    };
    QList<Criterion> m_criteria;
    QPointer<Dataset> m_lines;
    QPushButton* m_addToBill;
};
