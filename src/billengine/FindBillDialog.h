#pragma once
// The find-bill dialogs: a query-by-example condition on the bills of one bill kind, handed back
// as the master query (with bound values) with which the bill window reopens its list.
// TDLGFrmFINDBILL serves the bill windows, TDLGFrmFINDBILL_SFK the receipts, payments and
// invoices; FindBill and FindBillSFK are the bill engine's operations that run them.
#include "billengine/QueryByExample.h"

#include <QSqlDatabase>

class QLineEdit;

class FindBillDialogBase : public QbeDialog
{
    Q_OBJECT
public:
    // Hidden: the bill-table stem, and the master SQL built by "查找".
    QLineEdit* EditTableName;
    QLineEdit* EditRETURNSTR;

    // Lists the criteria that BillSeeAbout offers for the master table, in their order, and
    // keeps the stem (the master table name less its last letter). Throws SqlError when the
    // name is not a table name or BillSeeAbout has no column for it.
    virtual void prepare(const QString& masterTableName, const QSqlDatabase& db);
    // The master query built by "查找".
    const QbeQuery& query() const { return m_result; }
    QString stem() const;

protected:
    FindBillDialogBase(int lastPage, QWidget* parent);

    int pageForItem(QListWidgetItem* item) override;
    void find() override;

    // Page builders; each adds the page with the next index.
    QbeTextPage* textPage(const QString& caption, const QString& label, const char* column, const char* closing,
                          QbeTextPage::Form form = QbeTextPage::BeginsOrContains);
    QbeNumberPage* numberPage(const QString& caption, const char* column, const char* closing = "");
    QbeChoicePage* flagPage(const QString& caption, const char* column, const QStringList& captions);
    QbeDateRangePage* datePage(const QString& caption, const QString& startLabel, const QString& endLabel,
                               const char* column, const QString& message);
    void emptyPage(const QString& caption, QWidget* content = nullptr);
    int add(QbePage* page);

    // The counter-party criteria, which the two dialogs test on different columns.
    struct PartnerColumns
    {
        const char* clientCode;
        const char* clientName;
        const char* vendorCode;
        const char* vendorName;
    };
    // Pages 0 to 30, alike in both dialogs; answers the goods-code page.
    QbeTextPage* addSharedPages(const QString& page0Caption, const PartnerColumns& partner);

    QSqlDatabase m_db;

private:
    int m_lastPage;
    QbeQuery m_result;
};

// The find dialog of the bill windows (pages 0 to 34).
class TDLGFrmFINDBILL : public FindBillDialogBase
{
    Q_OBJECT
public:
    explicit TDLGFrmFINDBILL(QWidget* parent = nullptr);
    void prepare(const QString& masterTableName, const QSqlDatabase& db) override;

    // The stores of the store page.
    Dataset* Look_Stock_All;

protected:
    int pageForItem(QListWidgetItem* item) override;
};

// The find dialog of receipts, payments and invoices (pages 0 to 36): the counter-party is the
// head column VENDOR_CLIENT_ID; invoice criteria in place of the carrier, goods-size (规格D)
// and store criteria.
class TDLGFrmFINDBILL_SFK : public FindBillDialogBase
{
    Q_OBJECT
public:
    explicit TDLGFrmFINDBILL_SFK(QWidget* parent = nullptr);
};

// What a confirmed find hands the bill window: its master query and its lines query.
struct FindBillResult
{
    QbeQuery master;
    QString detailSql;
};

// Runs the find dialog for the bill kind of the master table. True, with the queries in
// result, when the user pressed "查找"; false (result untouched) otherwise. Throws SqlError
// when the criteria of the bill kind cannot be read.
bool FindBill(const QString& masterTableName, const QString& detailTableName, FindBillResult& result,
              const QSqlDatabase& db = QSqlDatabase::database());
bool FindBillSFK(const QString& masterTableName, const QString& detailTableName, FindBillResult& result,
                 const QSqlDatabase& db = QSqlDatabase::database());
