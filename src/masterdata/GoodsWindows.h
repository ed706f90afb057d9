#pragma once
// The goods archive ("货品档案资料"): the shared goods list of the data module, kept through
// the goods edit dialog, searched, filtered by cold-storage tariff, printed and exported. The
// window owns no data: searches and tariff filters rewrite the shared list's query, which the
// bills' goods lists do not read.
#include "data/DatasetModel.h"
#include "foundation/TDmData.h"
#include "masterdata/TFormSingleTable.h"

class QMenu;
class QTabWidget;

class TFormGOODS : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormGOODS(const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* AQryGOODS;             // the shared goods list ("dsSingle")
    Dataset* LOOK_GoodsTypeDJ;      // the tariff list ("DSTREE")
    DBGrid* cxDBTreeList2013;       // the goods list (the template's list)
    DBGrid* cxDBTreeListDJ;         // the tariff list, object name "cxDBTreeList"
    QTabWidget* PageControl1;
    QToolButton* ToolButton2;       // "全部货品"
    QToolButton* ToolButton6;       // "设置列"
    QToolButton* ToolButton3;       // change a goods type (not shown)
    QToolButton* ToolButton4;       // delete a goods type (not shown)
    QMenu* MenuExport;              // "导出EXCEL格式", "导出文本格式", "导出HTML格式"

    // The goods list's columns as shown now.
    QList<GridColumn> columns() const;

protected:
    void FormShow() override;
    void AddRecord() override;
    void EditRecord() override;
    void DeleteRecord() override;
    // Why the server would refuse to delete the goods (in use, no right), tried in a
    // transaction that is rolled back; empty when it would not.
    QString DeleteRefusal(const QString& goodsId) const;
    void RefreshList() override;
    void OnRecordStateChanged() override;
    void UpdateToolButtons() override;
    // Click and double-click of the tariff list: the goods of that tariff.
    void OnListRowClicked() override;
    void PrintList() override;
    void DesignPrintLayout() override;
    virtual void SearchRecords();
    virtual void ShowAllGoods();
    virtual void EditColumnSettings();
    virtual void EditGoodsType();
    virtual void DeleteGoodsType();

private:
    // Reopens the shared list on the query (values bound); a query that fails lists every
    // goods item, unordered, without a message.
    void reopenGoods(const QString& sql, const QVariantMap& params = {});
    void exportList(int kind);
    void showColumns();

    QList<TDmData::TreeColumn> m_columns;
};
