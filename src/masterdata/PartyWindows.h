#pragma once
// The client and vendor windows: the code-table template laid out for records of many columns,
// the record's fields on tabs beside the list. Each record belongs to an area (the first area
// on insert) and carries its opening balance, which is fixed once the stock account set is
// enabled. "查找" lists the records that the filter dialog's conditions select.
#include "billengine/QueryByExample.h"
#include "data/DatasetModel.h"
#include "masterdata/TFormSingleTable.h"

#include <QMap>

class QComboBox;
class QMenu;
class QTabWidget;

class TFormClientGong : public TFormSingleTable
{
    Q_OBJECT
public:
    QTabWidget* PageControl1;
    Dataset* AQrySingle;        // the record list
    Dataset* AQryTREE;          // the area list ("DSTREE")
    QLineEdit* EditBEGINAMOUNT = nullptr;
    QMenu* MenuExport;          // "导出EXCEL格式", "导出文本格式", "导出HTML格式"

    // The edit of a column, by its name.
    QWidget* editor(const QString& field) const { return m_editors.value(field.toLower()); }

    struct Texts
    {
        const char* formName;
        const char* title;
        const char* table;
        const char* keyField;
        const char* word;           // 供应商 / 客户
        const char* exportPrefix;
        const char* reportName;     // the print template and the report's data set
        const char* reportDataset;
        const char* select;         // the whole list, unordered
        QbeQuery (*filter)();       // the list's filter dialog
        const char* openingCaption;
        QStringList lookups;        // the shared lookups reopened after a save and a refresh
    };

protected:
    TFormClientGong(const Texts& texts, const WindowArgs& args, QWidget* parent);

    // Adds an edit for the column on the tab; `followsState`: enabled only while editing.
    QLineEdit* addEdit(QWidget* tab, const QString& field, const QString& caption, bool followsState = true);
    QWidget* addTab(const QString& caption);
    // The tabs both windows share: contact, other contact and the opening balance.
    void addContactTabs();
    QWidget* TabBasic = nullptr;
    void followState(QWidget* editor) { m_stateEditors << editor; }
    // Columns of the list (and of the tree-list exports).
    void setColumns(const QList<GridColumn>& columns);

    void FormShow() override;
    void AddRecord() override;
    void EditRecord() override;
    void SaveRecord() override;
    void RefreshList() override;
    void OnRecordStateChanged() override;
    // A click on the list only moves to the row.
    void OnListRowClicked() override {}
    void PrintList() override;
    void DesignPrintLayout() override;
    virtual void SearchRecords();

    const Texts& m_texts;

private:
    void AfterInsert(Dataset& ds);
    void exportList(int kind);

    QMap<QString, QWidget*> m_editors;
    QList<QWidget*> m_stateEditors;
    QList<GridColumn> m_columns;
};

class TFormVENDOR : public TFormClientGong
{
    Q_OBJECT
public:
    explicit TFormVENDOR(const WindowArgs& args, QWidget* parent = nullptr);
};

class TFormClient : public TFormClientGong
{
    Q_OBJECT
public:
    explicit TFormClient(const WindowArgs& args, QWidget* parent = nullptr);
    Dataset* AQryLEV;
    Dataset* AQryBUMEN;
    QComboBox* ComboLEV;
};
