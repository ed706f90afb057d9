#pragma once
// The filter dialogs of the employee, client, vendor and goods lists: query by example on a
// fixed list of criteria, each with its own column expression. A dialog lives for one call of
// its routine; the routine answers the joined condition (with bound values) that the list puts
// after "where", or an empty condition when the dialog was not closed with "查找".
#include "billengine/QueryByExample.h"

// One criterion of a filter dialog.
struct FilterCriterion
{
    enum Form {
        Contains,   // "like '%entry%'", also for an empty entry
        Equal,      // " ='entry'" (on update "='entry'")
        DateRange,  // start row ">= 'date'" and end row "<= 'date'" (label and a blank)
        Sex,        // a choice of 男 / 女 that records nothing
        NoPage,     // a list item without a page
    };
    const char* item;           // list item; nullptr: a page no list item shows
    const char* label;          // row label; nullptr: the list item
    const char* column;
    const char* closing;
    Form form = Contains;
    const char* note = nullptr;
    QStringList items = {};     // drop-down items (free text allowed)
};

class MasterFilterDialog : public QbeDialog
{
    Q_OBJECT
public:
    // The criteria in list order; the page of `firstPage` shows before the first choice.
    MasterFilterDialog(const QString& objectName, const QString& caption, const QList<FilterCriterion>& criteria,
                       int firstPage, QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The rows joined: "(" + column + " " + condition + ")" separated by " and ".
    QbeQuery condition() const;

protected:
    int pageForItem(QListWidgetItem* item) override;

private:
    QList<int> m_pageOfItem;    // page per list item, -1 for none
};

class TuformfilterEMPLOY1 : public MasterFilterDialog
{
    Q_OBJECT
public:
    explicit TuformfilterEMPLOY1(QWidget* parent = nullptr);
};

class TFormClientFilter : public MasterFilterDialog
{
    Q_OBJECT
public:
    explicit TFormClientFilter(QWidget* parent = nullptr);
};

class TFormVENDORFilter : public MasterFilterDialog
{
    Q_OBJECT
public:
    explicit TFormVENDORFilter(QWidget* parent = nullptr);
};

class TformGOODsfilter : public MasterFilterDialog
{
    Q_OBJECT
public:
    explicit TformGOODsfilter(QWidget* parent = nullptr);
};

// Reopens the list with select + " where " + condition; with no condition, or one the server
// cannot evaluate, with select alone (every record), without a message.
void OpenFilteredList(Dataset& ds, const QString& select, const QbeQuery& condition);

QbeQuery GetEmployFilter();
QbeQuery GetClientFilter();
QbeQuery GetVendorFilter();
QbeQuery GetGoodsFilter();
