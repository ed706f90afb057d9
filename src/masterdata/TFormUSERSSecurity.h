#pragma once
// The rights editor ("用户授权"), for the administrator only: the operators on the left, the
// rights of the chosen operator as a tree of the function catalogue, each right ticked or
// not. A tick is stored at once; "全选" and "全清" and the six boxes of right kinds change
// the operator's rights rows on the server in one statement each.
#include "masterdata/TFormSingleTable.h"

#include <QSqlDatabase>
#include <functional>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormUSERSSecurity : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormUSERSSecurity(const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* AQryGoodsType;     // the operators
    Dataset* AQrySecurity;      // the current operator's rights
    Dataset* LOOK_Security;     // the function catalogue
    QTreeWidget* cxDBTreeListRights;
    QPushButton* ButtonSelectAll;
    QPushButton* ButtonClearAll;
    // "编辑", "记帐", "取消记帐", "打印", "打印格式", "导出数据"
    QList<QCheckBox*> KindBoxes;

protected:
    void FormShow() override;
    void UpdateToolButtons() override;
    // The operators are only listed here: a click chooses whose rights the tree shows.
    void OnListRowClicked() override {}

private:
    void requireAdministrator() const;
    // All rights of the current operator on (1) or off (0).
    void setAll(int canAccess);
    // The boxes of the right kinds: on gives the kind and the main-menu rights (H), off takes
    // the kind away.
    void setKind(const QString& kind, bool on);
    // Statements that change the current operator's rights, then the rights read again.
    void storeRights(const std::function<void(const QSqlDatabase&)>& statements);
    void rightTicked(QTreeWidgetItem* item);
    void fillTree();
    QString currentUser() const;

    bool m_filling = false;
};
