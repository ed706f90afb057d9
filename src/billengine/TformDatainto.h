#pragma once
// The Excel import of goods, vendors and clients: choose a workbook and a table, match the
// sheet's columns to the dictionary's fields (sys_dicttable), see which rows can be added and
// which are refused with the reason, then add them in one transaction.
#include "platform/SheetReader.h"

#include <QDialog>
#include <QSqlDatabase>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class TformDatainto : public QDialog
{
    Q_OBJECT
public:
    TformDatainto(const QSqlDatabase& db, QWidget* parent = nullptr);
    ~TformDatainto() override;

    QString tableName() const { return m_tableName; }
    // Writes the refused rows' lines to a text file; false with a message when it cannot.
    bool exportRefused(const QString& path);

private:
    void next();
    void prior();
    bool openSheet();
    void enterFields();
    void match();
    void defaultMatch();
    void removeMatch();
    bool stage();
    void addRows();
    // The session is there (regained when it ended: the staging table went with it). False
    // when the server stays out of reach; the user has been told.
    bool sessionReady();
    void showPage(int page);
    void dropStaging();
    // Puts an item back into a list before the first item of a greater position.
    static void putBack(QListWidget* list, const QString& text, int position);
    void addMatch(QListWidgetItem* field, QListWidgetItem* column);

    QSqlDatabase m_db;
    QString m_tableName = QStringLiteral("GOODS");
    QString m_keyFieldName;
    SheetTable m_sheet;
    struct Field { QString name; QString display; bool must; };
    QList<Field> m_fields;
    bool m_staging = false;   // the staging table exists in the session

    QStackedWidget* m_pages = nullptr;
    QPushButton* m_prior = nullptr;
    QPushButton* m_next = nullptr;
    QLineEdit* m_file = nullptr;
    QLabel* m_opening = nullptr;
    QButtonGroup* m_table = nullptr;
    QListWidget* m_dbFields = nullptr;
    QListWidget* m_sheetColumns = nullptr;
    QTableWidget* m_matches = nullptr;
    QTableWidget* m_staged = nullptr;
    QListWidget* m_refused = nullptr;
};
