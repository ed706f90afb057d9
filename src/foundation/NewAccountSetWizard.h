#pragma once
// The login window's pages that create a new account set: basic data, options, account code
// levels, voucher words, the question whether to import base data, and the import page. They
// live in the login window's page control with hidden tabs; the list page's "新建帐套" starts
// them.
#include "foundation/AccountSetCreator.h"
#include "foundation/ServerSettings.h"

#include <QObject>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStandardItemModel;
class QSortFilterProxyModel;
class QTableView;
class QWidget;

class NewAccountSetWizard : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void()> showList;    // back to the list page
        std::function<void()> reloadList;  // the server page's 确认: reads the list anew
        std::function<void()> cancel;      // closes the login window with Cancel
    };
    // Adds the pages to `pages`; `list` is the login window's account-set list.
    NewAccountSetWizard(QStackedWidget* pages, QStandardItemModel* list, const ServerSettings& settings,
                        const QString& scriptsFolder, Hooks hooks, QObject* parent);
    ~NewAccountSetWizard() override;

    // Shows the basic-data page.
    void start();

private:
    QWidget* page(const char* name);
    void buttons(QWidget* page, QList<QPushButton*> list);
    // 〈 上一步 (running back), 下一步 > (answered) and 取消 (closing the login window) of a page.
    QPushButton* stepButtons(QWidget* page, const char* prefix, const std::function<void()>& back);
    bool checkBasicData();
    NewAccountSet chosen() const;
    void create();
    void importFromChosen();
    void finish();
    void show(QWidget* page);

    QStackedWidget* m_pages;
    QStandardItemModel* m_list;
    const ServerSettings& m_settings;
    QString m_scripts;
    Hooks m_hooks;
    std::unique_ptr<AccountSetCreator> m_creator;
    QString m_created;

    QWidget* m_basic = nullptr;
    QWidget* m_options = nullptr;
    QWidget* m_levels = nullptr;
    QWidget* m_cred = nullptr;
    QWidget* m_ask = nullptr;
    QWidget* m_import = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_adminPassword = nullptr;   // the administrator's (0001) password, typed twice
    QLineEdit* m_adminAgain = nullptr;
    QButtonGroup* m_storeAccounting = nullptr;
    QCheckBox* m_negative = nullptr;
    QButtonGroup* m_jiehe = nullptr;
    QButtonGroup* m_standard = nullptr;
    QSpinBox* m_levelEdits[10] = {};
    QButtonGroup* m_credType = nullptr;
    QTableView* m_importGrid = nullptr;
    QSortFilterProxyModel* m_importSources = nullptr;
    QPushButton* m_basicNext = nullptr;
};
