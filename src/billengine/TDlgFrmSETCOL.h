#pragma once
// The column dialog "自定义列": the grid column settings of one window kind, edited in a grid.
// Titles, widths, shown flags and groups are stored by "确定" and dropped by "取消"; moving a
// column up or down is stored at once and leaves those edits pending.
#include <QDialog>
#include <QSqlDatabase>

class Dataset;
class DatasetModel;
class QPushButton;
class QTableView;

class TDlgFrmSETCOL : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmSETCOL(QWidget* parent = nullptr);

    // Opens the rows of the window kind; hides the group column when the first row has no
    // groups (or there is no row). Throws on a database failure.
    void openSettings(const QString& billName, const QString& progName, const QSqlDatabase& db);

    Dataset* ADOQuerySETCOL;
    QTableView* wwDBGrid1;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QPushButton* BtnDefault;
    QPushButton* BtnUp;
    QPushButton* BtnDown;

private:
    void save();
    void restoreDefaults();
    // Swaps the current row's position with the previous (-1) or next (+1) row.
    void move(int step);
    // Closes the dialog while a step's outcome cannot be known.
    void stepAsideWhileUnknown();

    DatasetModel* m_model;
    QSqlDatabase m_db;
};
