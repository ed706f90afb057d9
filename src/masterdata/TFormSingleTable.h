#pragma once
// The template of the code-table windows: one table edited record by record beside a list of
// its rows. A window sets its dataset (setSingleDataset), adds its fields and controls, and
// replaces or extends the handlers below. The record actions go through the bill engine's
// guarded dataset steps; the toolbar and the list follow the dataset's state; closing the
// window reopens the shared lookups.
#include "foundation/TFormRoot.h"

#include <QPointer>
#include <QSet>

class DBGrid;
class Dataset;
class QAction;
class QCheckBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TDBOperation;

class TFormSingleTable : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormSingleTable(const WindowArgs& args, QWidget* parent = nullptr);
    ~TFormSingleTable() override;

    // The edited table ("dsSingle"): code, name and remark edits bound to the code field, the
    // name field and REMARK; the flags to flag_modify and flag_active. Auto-edit is turned off.
    void setSingleDataset(Dataset* ds, const QString& nameField, const QString& codeField = QStringLiteral("CODE"));
    Dataset* dsSingle() const { return m_ds; }

    TDBOperation* DBOperation1;
    DBGrid* cxDBTreeList;       // the list of rows
    DBGrid* wwDBGrid1;          // not shown: the columns a list export writes
    QLineEdit* wwDBEdit1;       // CODE
    QLineEdit* wwDBEdit8;       // the name
    QLineEdit* wwDBEdit2;       // REMARK
    QCheckBox* DBCheckBox1;     // " 禁止修改"
    QCheckBox* DBCheckBox2;     // " 注销"
    QFrame* ShapeState;
    QLabel* fcLabel1;           // code label
    QLabel* fcLabel2;           // name label
    QLabel* fcLabel3;           // remark label
    QLabel* fcLabel7;           // title
    QLabel* fcLabel8;
    QFrame* ToolBar1;
    QToolButton* ToolButtonNEW;
    QToolButton* ToolButtonEDIT;
    QToolButton* ToolButtonDELETE;
    QToolButton* ToolButtonCANCEL;
    QToolButton* ToolButtonPOST;
    QToolButton* ToolButtonRefresh;
    QToolButton* ToolButtonPRINT;
    QToolButton* ToolButtonDataTo;
    QToolButton* ToolButtonPrintStyle;
    QToolButton* ToolButtonSearch;
    QToolButton* ToolButtonClose;
    QAction* ActionNew;
    QAction* ActionEdit;
    QAction* ActionDelete;
    QAction* ActionCancel;
    QAction* ActionPost;
    QAction* ActionClose;
    QAction* ActionPrint;

    // An edit or insert that closing would drop, or a write whose outcome is not known yet.
    bool HasUnsavedEdits() const override;
    bool SaveUnsavedEdits() override;

protected:
    // Shown: rights applied, the dataset opened (an open failure gives "打开表出错！" and an
    // error-log entry; the window stays with an empty list).
    void FormShow() override;
    // Opens a dataset the window shows; a failure gets the error box and a line in the error log.
    void openShown(Dataset* ds);
    virtual void AddRecord();
    virtual void EditRecord();
    virtual void DeleteRecord();
    virtual void CancelEdits();
    // The template's save; members add their after-save step.
    virtual void SaveRecord();
    virtual void RefreshList();
    virtual void OnRecordStateChanged();
    virtual void UpdateToolButtons();
    // A click on the list while browsing: the current row is put into edit and posted at once.
    virtual void OnListRowClicked();
    virtual void CloseWindow();
    // "导出", "打印格式" and "打印": nothing unless a window binds them.
    virtual void ExportRows() {}
    virtual void DesignPrintLayout() {}
    virtual void PrintList() {}
    // Closing: the shared lookups are reopened so that other windows see the changes.
    virtual void FormClose();

    void closeEvent(QCloseEvent* e) override;

    // Adds a labelled control to the record panel, under the common fields.
    void addField(QLabel* label, QWidget* control);
    // Closes and reopens these lookups of the shared data module, so that other windows see
    // the saved rows.
    void reopenLookups(const QStringList& names) const;
    // The export of wwDBGrid1 as SYLK, proposed under the word.
    void exportList(const QString& word);

private:
    // Every action settles first a save whose answer was lost (the window's own, or one of
    // the shared saves of master data); while it cannot be known the action does not run. One
    // found not stored before a save is stored by that save, and not told apart.
    void run(void (TFormSingleTable::*handler)());
    void settleLostSaves(bool beforeSave);

    QPointer<Dataset> m_ds;
    QFormLayout* m_fields;
    QString m_caption;
};
