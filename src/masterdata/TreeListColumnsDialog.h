#pragma once
// The column settings of the tree lists ("自定义列"): the stored layout rows of one window
// (SETCOLDBTREE), edited in place and written row by row as they are posted. The rows come
// from the set-up scripts; the dialog never adds or removes one.
#include <QDialog>

class DBGrid;
class Dataset;
class QPushButton;

class TDlgFrmSETDBTreeCol : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmSETDBTreeCol(QWidget* parent = nullptr);

    // Lists the layout rows of the window name under the program key, in column order.
    void openFor(const QString& billName);

    Dataset* ADOQuerySETCOL;
    DBGrid* wwDBGrid1;
    QPushButton* Button1;   // "确定"
    QPushButton* Button2;   // "取消"
    QPushButton* Button3;   // "恢复缺省值"
    QPushButton* BitBtnUp;  // "向上移动"
    QPushButton* BitBtnDown;// "向下移动"

private:
    void restoreDefaults();
    void move(int step);
    void setIndex(int index);
    void reopenAt(int row);

    QString m_billName;
};

// The dialog on the window's columns, modal.
void ShowTreeColumnSettings(const QString& billName, QWidget* parent = nullptr);
