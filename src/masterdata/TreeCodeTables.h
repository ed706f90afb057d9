#pragma once
// The tree-shaped code tables: goods types, areas, income and expense categories. Each node has
// a four-digit code of its own (LCODE), its parent's code (PREVNO, "0000" at the top) and a path
// code (GOODSNOJS) that only the tree maintenance writes. One window class serves all four; the
// members change the table, the shared lookup and the maintenance procedure.
#include "masterdata/TFormSingleTable.h"

class QComboBox;
class QPushButton;
class QStandardItemModel;
class QTreeView;

// What a tree member is made of.
struct TreeTableDef
{
    const char* formName;       // object name, the class name without "T"
    const char* title;
    const char* table;          // plain identifier
    const char* sql;
    const char* procedure;      // the server's maintenance step, run per node
    const char* codeLabel;
    const char* nameLabel;
    const char* parentLabel;
    const char* lookup;         // the shared lookup reopened after a save and a refresh; nullptr: none
};

// The path code of a node: its ancestors' codes from the top down followed by its own. The walk
// ends at a top node, at a code that names no row, or at a code seen before. Empty on error.
QString GetTreePathCode(const QString& table, const QString& code);

// Tree maintenance over the window's rows: nodes that name themselves as parent become top
// nodes, then each row in list order has the server step run and its path code written.
void RebuildTree(Dataset& rows, const QString& table, const QString& procedure);

class TFormGoodsType : public TFormSingleTable
{
    Q_OBJECT
public:
    // The goods types.
    explicit TFormGoodsType(const WindowArgs& args, QWidget* parent = nullptr);
    // The member of that row.
    TFormGoodsType(const TreeTableDef& def, const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* AQryGoodsType;     // the window's list
    Dataset* ADOTable1;         // the parent chooser's rows, with the top level first
    QComboBox* wwDBLookupCombo1;
    QPushButton* ButtonMakeTree;
    // The list as a tree: each node under its parent; a node whose parent is missing or is the
    // node itself stands at the top.
    QTreeView* TreeList;
    QStandardItemModel* TreeModel;

protected:
    void FormShow() override;
    void SaveRecord() override;
    void RefreshList() override;
    void OnRecordStateChanged() override;
    void ExportRows() override;
    virtual void RebuildCodeTree();

private:
    void reopenParents();
    void reopenLookup();
    // Refuses a parent that lies under the node itself.
    void checkParent(Dataset& ds);
    void fillTree();
    void selectCurrent();

    const TreeTableDef& m_def;
    QString m_nextCode;
};

// Registers the four members (FormGoodsType, FormAREA, FormINTYPE, FormOUTTYPE), one row each.
void RegisterTreeCodeTables();
