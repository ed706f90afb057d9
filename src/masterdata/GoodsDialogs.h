#pragma once
// The goods and goods-type edit dialogs. Both edit the shared lists of the data module in
// place (the goods list AQryGOODS, the goods types Look_GoodsType), so every window bound to
// them sees the edit at once. The goods dialog writes its rows to the server itself; the
// goods-type dialog leaves its change pending for the caller.
#include "foundation/WindowServices.h"

#include <QDialog>

class Dataset;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

class TDLGFormGOODSEDIT : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGFormGOODSEDIT(const WindowServices& services, QWidget* parent = nullptr);

    // 1 adds a goods item, 2 changes the current one.
    int Mode = 2;

    QToolButton* ToolButtonDataTo;  // "前一记录"
    QToolButton* ToolButtonNEW;     // "后一记录"
    QToolButton* ToolButtonPOST;    // "保存"
    QToolButton* ToolButtonCANCEL;  // "取消"
    QToolButton* ToolButtonEDIT;    // "保存并新增"
    QCheckBox* CheckBox1;           // "复制到下一货品"
    QTabWidget* PageControl1;
    QLineEdit* EditCODE;
    QLineEdit* EditNAME;
    QLineEdit* EditSPECNAME;
    QComboBox* ComboGoodsTypeDJID;
    QComboBox* ComboUNIT;
    QLineEdit* EditDanZhong;
    QLineEdit* EditMEMO;
    QLineEdit* EditXianEQTY;

    int exec() override;

protected:
    // Only the dialog's buttons close it.
    void reject() override {}

private:
    LookupCache* lookups() const { return m_lookups; }
    Dataset* goods() const;
    void commitEdits();
    void moveBy(int step);
    void save();
    void cancel();
    void saveAndNew();
    // Writes the list's pending changes; false (changes kept) after the error box.
    bool apply();
    void reopenGoodsLookups();

    LookupCache* const m_lookups;
};

class TDLGFormGOODSTYPEEDIT : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGFormGOODSTYPEEDIT(const WindowServices& services, QWidget* parent = nullptr);

    // 1 adds a goods type under the current one, any other mode changes the current one.
    int Mode = 2;
    QLineEdit* EditLCODE;
    QLineEdit* EditNAME;
    QPushButton* Button3;   // "新增" / "确定"
    QPushButton* Button4;   // "取消"

    int exec() override;

private:
    LookupCache* const m_lookups;
    QString m_lcode;        // the edited type's code when the dialog opened
};

// The goods dialog on the shared goods list: mode 1 inserts a row, mode 2 edits the current.
void ShowGoodsEdit(const WindowServices& services, int mode, QWidget* parent = nullptr);
// The goods-type dialog on the shared goods-type list; answers whether it closed with OK (the
// change then stays pending in the list).
bool ShowGoodsTypeEdit(const WindowServices& services, int mode, QWidget* parent = nullptr);
