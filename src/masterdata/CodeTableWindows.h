#pragma once
// The simple code-table windows: one table each (employee types, departments, units, outbound
// types, carriers, pay types, cash and bank accounts), listed whole and ordered by code. A new
// row takes its key from the server into the key column and CODE; each post reaches the server
// at once; after a save (and a refresh) the shared lookups of that table are reopened.
#include "data/DatasetModel.h"
#include "masterdata/TFormSingleTable.h"

#include <QStringList>

class QComboBox;

// What a member window is made of.
struct CodeTableDef
{
    enum KeySource { TwoCharacterKey, EightCharacterKey };

    const char* formName;       // object name, the class name without "T"
    const char* title;
    const char* table;
    const char* sql;
    const char* keyField;
    KeySource keySource;
    const char* keyTable;       // the name the key procedure is asked with
    const char* nameField;
    const char* codeLabel;
    const char* nameLabel;
    QStringList lookups;        // the shared lookups reopened after a save and a refresh
    const char* exportWord;     // nullptr: the export button is hidden
    bool hidePrint = false;     // print and print-layout buttons hidden
    bool hideSearch = false;
};

class TFormCodeTable : public TFormSingleTable
{
    Q_OBJECT
    // a template: windows are rows of it, or add their own handlers on it
    Q_CLASSINFO("template", "code tables")
public:
    TFormCodeTable(const CodeTableDef& def, const WindowArgs& args, QWidget* parent = nullptr);

    // The window's list query.
    Dataset* ADQrySingle;

protected:
    // Key and CODE of a new row.
    virtual void AfterInsert(Dataset& ds);
    // The member's step after a save, run whatever the save's outcome.
    virtual void AfterSave();
    void SaveRecord() override;
    void RefreshList() override;
    void ExportRows() override;
    // Reopens the member's shared lookups.
    void ReopenLookups();
    // Columns of the list and of the export grid.
    void setListColumns(const QList<GridColumn>& list, const QList<GridColumn>& exported);

    const CodeTableDef& m_def;
};

class TFormEMPTYPE : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormEMPTYPE(const WindowArgs& args, QWidget* parent = nullptr);
};

class TFormBUMEN : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormBUMEN(const WindowArgs& args, QWidget* parent = nullptr);
};

class TFormUNIT : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormUNIT(const WindowArgs& args, QWidget* parent = nullptr);
};

class TFormCHUKUTYPE : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormCHUKUTYPE(const WindowArgs& args, QWidget* parent = nullptr);
};

// Carriers: the default car number follows the editing state.
class TFormYunShuDW : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormYunShuDW(const WindowArgs& args, QWidget* parent = nullptr);
    QLineEdit* EditCarNO;

protected:
    void OnRecordStateChanged() override;
};

// Pay types: the default account is chosen from the window's own account list.
class TFormPAYTYPE : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormPAYTYPE(const WindowArgs& args, QWidget* parent = nullptr);
    Dataset* ADQryBANK;
    QComboBox* ComboBANK;
};

// Cash and bank accounts: the opening balance may be typed only while the stock account set is
// not yet enabled.
class TFormBANK : public TFormCodeTable
{
    Q_OBJECT
public:
    explicit TFormBANK(const WindowArgs& args, QWidget* parent = nullptr);
    QLineEdit* EditBEGINAMOUNT;

protected:
    void OnRecordStateChanged() override;
};
