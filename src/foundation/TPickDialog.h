#pragma once
// The pick lists behind the pickers: a modal, read-only list over a dataset. A double-click on
// the list (or "确定" where the dialog has it) closes the dialog with OK and leaves the chosen
// row current; "取消" and the window's close key cancel. Dialogs with code and name edits filter
// their list by what the user typed, always as bound values.
#include "data/DBGrid.h"
#include "foundation/WindowServices.h"

#include <QDialog>
#include <QVariantMap>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A list query: SQL with placeholders and the values bound to them.
struct ListQuery
{
    QString sql;
    QVariantMap params;
};

class TPickDialog : public QDialog
{
    Q_OBJECT
public:
    ~TPickDialog() override;

    // The list whose current row the picker reads.
    Dataset* list() const { return m_list; }
    const WindowServices& services() const { return m_services; }
    LookupCache* lookups() const { return m_services.lookups; }
    LineFills* fills() const { return m_services.fills; }
    TZentakADOSecurity* security() const { return m_services.security; }
    DBGrid* grid() const { return m_grid; }
    // The field of the list's current row; null when the list has no row.
    QVariant currentValue(const QString& field) const;
    // Runs the dialog; on OK the current row's source field goes into the field of the rows
    // (which are being edited), and a list without a row cancels their edit. True when a
    // value was taken.
    bool pickInto(Dataset& rows, const QString& field, const QString& source);
    // Replaces the list's query and reopens it, the grid frozen meanwhile.
    void runListQuery(const ListQuery& query);

public slots:
    // "过滤": the code filter when the code edit is not blank, then the name filter when the
    // name edit is not blank (so the name wins); both blank leave the list as it is.
    void filter();

protected:
    // The services come from the window that opens the dialog.
    TPickDialog(const QString& name, const QString& caption, const WindowServices& services, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The dialog's own list on the shared connection, read-only; runListQuery opens it.
    Dataset* ownList();
    // A list kept elsewhere (a lookup of the shared data module), shown as it is.
    void useList(Dataset* shared);
    void setColumns(const QList<GridColumn>& columns);

    // Code and name edits with their labels and the button "过滤" above the list.
    void addFilterEdits(const QString& codeLabel, const QString& nameLabel);
    QLineEdit* codeEdit() const { return m_code; }
    QLineEdit* nameEdit() const { return m_name; }
    virtual ListQuery codeFilter(const QString& code) const;
    virtual ListQuery nameFilter(const QString& name) const;

    // Buttons in the row under the list.
    QPushButton* addButton(const QString& name, const QString& text);
    QPushButton* addOkButton();
    QPushButton* addCancelButton();
    // The window has no close button (the close key still cancels).
    void hideBorderIcons();

    QHBoxLayout* topRow() const { return m_top; }
    // The row that holds the list; a dialog may put a tree before it.
    QHBoxLayout* listRow() const { return m_middle; }
    QVBoxLayout* mainLayout() const { return m_layout; }

private:
    const WindowServices m_services;
    Dataset* m_list = nullptr;
    Dataset* m_own = nullptr;
    DBGrid* m_grid;
    QVBoxLayout* m_layout;
    QHBoxLayout* m_top;
    QHBoxLayout* m_middle;
    QHBoxLayout* m_buttons;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
};
