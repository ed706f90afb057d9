#pragma once
// The administrator's window that keeps the rights catalogue (functionm) of one program key:
// rows added, edited, deleted and arranged as a tree (dragging a node re-parents it).
#include <QDialog>
#include <QSqlDatabase>

class Dataset;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;

class TFORMSETFunctionM : public QDialog
{
    Q_OBJECT
public:
    // Shows the rows of the program key on the connection.
    TFORMSETFunctionM(const QString& progName, const QSqlDatabase& db, QWidget* parent = nullptr);
    ~TFORMSETFunctionM() override;

    QString ProgName;
    Dataset* AQryFunctionM() const { return m_ds; }
    QTreeWidget* Tree() const { return m_tree; }
    // Builds the tree again from the rows.
    void rebuildTree();
    // Gives the current row a new parent (the node it was dropped on; none for a top node) and
    // stores it.
    void reparent(const QString& functionId, const QString& parentId);

private:
    void selectCurrent();
    void storeOrReport(const std::function<void()>& step);

    Dataset* m_ds = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_functionId = nullptr;
    bool m_building = false;
};
