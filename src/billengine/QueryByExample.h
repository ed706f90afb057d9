#pragma once
// Query by example, shared by the find-bill dialogs and the filter dialogs of the master lists.
// The user picks a criterion in a list and enters a value on its page; when the focus leaves
// the page, the page writes a condition row (label, condition text, column expression) into
// the condition list. The rows are joined in list order into a condition with placeholders:
// what the user typed goes in as bound values, never into the SQL text, and the column
// expressions come only from the dialog's own criteria. Texts are matched literally, so a
// quote, "%" or "_" in an entry is searched for as it stands.
#include <QDate>
#include <QDialog>
#include <QTableWidget>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class Dataset;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// An SQL text with named placeholders and their values.
struct QbeQuery
{
    QString sql;
    QVariantMap params;   // placeholder name without the colon -> value

    bool isEmpty() const { return sql.isEmpty(); }
    // Sets the dataset's SQL and values (the dataset is closed by the new SQL).
    void applyTo(Dataset& ds) const;
};

// "%", "_" and "\" escaped so that LIKE ... ESCAPE '\' matches the text as it stands.
QString likeLiteral(const QString& text);

// What a condition row compares its column expression with.
struct QbePredicate
{
    enum Op { Like, Equal, Less, Greater, GreaterEqual, LessEqual };
    Op op = Equal;
    QVariant value;
    QString closing;    // brackets that close the column expression's sub-queries
    QString shown;      // what the condition list shows; empty: the sign and the value

    // The predicate with the placeholder, e.g. "LIKE :qbe1 ESCAPE '\'))".
    QString sql(const QString& placeholder) const;
    // The condition as users read it: 前包含“XK”, 包含“现金”, = 12, >= 2013-08-01, 已记帐.
    QString shownText() const;
};

// The condition list ("条件项目", "条件符号及条件值"): rows in the order they were first written,
// labels unique. It selects whole rows and cannot be typed into; Ctrl+Delete removes the
// current row.
class QbeConditionList : public QTableWidget
{
    Q_OBJECT
public:
    struct Row
    {
        QString label;
        QString text;       // the condition as the list shows it
        QString column;     // the column expression (not shown)
        QbePredicate predicate;
    };
    enum Join {
        AndEach,        // " and " + column + " " + predicate for every row
        Parenthesized,  // "(" + column + " " + predicate + ")" joined by " and "
    };

    explicit QbeConditionList(QWidget* parent = nullptr);

    // Appends a row; when a row with that label is listed already, replaces its condition text
    // (with updateText, or the text without its leading blank) and its predicate, and the row
    // keeps its column expression.
    void write(const QString& label, const QString& text, const QString& column, const QbePredicate& predicate,
               const QString& updateText = {});
    const QList<Row>& rows() const { return m_rows; }
    int rowIndex(const QString& label) const;
    void removeRowAt(int row);
    void clearRows();
    // Removes the current row on a double click; when only one row is left, empties the list.
    void setDoubleClickRemoves(bool on) { m_doubleClickRemoves = on; }

    // The rows joined into one condition; `expand` turns a row's column expression into SQL.
    QbeQuery joined(Join join, const std::function<QString(const QString&)>& expand = {}) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void show(int row);

    QList<Row> m_rows;
    bool m_doubleClickRemoves = false;
};

// One criterion page. A page is "touched" when the focus enters it or one of its values
// changes; a touched page records its rows when it is left, once.
class QbePage : public QWidget
{
    Q_OBJECT
public:
    explicit QbePage(QWidget* parent = nullptr) : QWidget(parent) {}

    // Writes the page's rows (nothing when the page has no condition to give).
    virtual void record(QbeConditionList& list) { Q_UNUSED(list); }
    // Called whenever the user chooses a criterion in the list.
    virtual void criterionChosen() {}

    bool isTouched() const { return m_touched; }
    void touch() { m_touched = true; }
    void untouch() { m_touched = false; }

protected:
    // Marks the page touched whenever the control's value changes.
    void watch(QWidget* control);

private:
    bool m_touched = false;
};

// A text criterion on one edit (optionally a drop-down with free text).
class QbeTextPage : public QbePage
{
    Q_OBJECT
public:
    enum Form {
        BeginsOrContains,   // choice "前包含" (default) / "包含"; records when the edit is not empty
        Contains,           // records when the edit is not empty
        ContainsAlways,     // records also an empty entry (it matches every non-NULL value)
        Equals,             // records " ='" + entry + "'", also an empty entry
    };
    QbeTextPage(const QString& caption, const QString& label, const QString& column, const QString& closing, Form form,
                QWidget* parent = nullptr);
    // A drop-down with these items and free text in place of the plain edit.
    void setItems(const QStringList& items);
    void setNote(const QString& note);

    void record(QbeConditionList& list) override;
    QString entry() const;
    void setEntry(const QString& text);
    bool containsChosen() const;
    // The page asks for the same column under another label (an account is 付款来源 on a
    // payment, 收款去向 on a receipt): its title and the rows it writes carry that label.
    void relabel(const QString& label);
    const QString& label() const { return m_label; }

    QLineEdit* edit() const { return m_edit; }
    QRadioButton* beginsButton() const { return m_begins; }
    QRadioButton* containsButton() const { return m_contains; }

private:
    QString m_label, m_column, m_closing;
    Form m_form;
    QLabel* m_title;
    QLineEdit* m_edit = nullptr;
    QComboBox* m_combo = nullptr;
    QRadioButton* m_begins = nullptr;
    QRadioButton* m_contains = nullptr;
};

// A whole-number criterion: an edit and the choice "任意值" (default) / "=" / "<" / ">". When the
// page is left, an entry that is not a whole number becomes "0".
class QbeNumberPage : public QbePage
{
    Q_OBJECT
public:
    QbeNumberPage(const QString& caption, const QString& label, const QString& column, const QString& closing,
                  QWidget* parent = nullptr);
    void record(QbeConditionList& list) override;

    QLineEdit* edit() const { return m_edit; }
    QComboBox* choice() const { return m_choice; }

private:
    QString m_label, m_column, m_closing;
    QLineEdit* m_edit;
    QComboBox* m_choice;
};

// A choice of a few options, each writing a fixed value (or nothing).
class QbeChoicePage : public QbePage
{
    Q_OBJECT
public:
    struct Option
    {
        QString caption;
        QString value;          // compared with the column; empty: the option records nothing
        QString text;           // condition text on first entry
        QString updateText;     // on update; empty: text without its leading blank
    };
    QbeChoicePage(const QString& caption, const QString& label, const QString& column, const QList<Option>& options,
                  QWidget* parent = nullptr);
    void record(QbeConditionList& list) override;
    QRadioButton* option(int i) const { return m_buttons.value(i); }
    int chosen() const;

private:
    QString m_label, m_column;
    QList<Option> m_options;
    QList<QRadioButton*> m_buttons;
};

// A date range: a start row and an end row. With a message, a start later than the end shows
// the message and records nothing.
class QbeDateRangePage : public QbePage
{
    Q_OBJECT
public:
    struct Texts
    {
        QString startLabel, endLabel;
        QString startPrefix, endPrefix;     // " >= '" and " <= '", or ">= '" and "<= '"
        QString message;                    // empty: the dates are not compared
    };
    QbeDateRangePage(const QString& caption, const QString& column, const Texts& texts, QWidget* parent = nullptr);
    void record(QbeConditionList& list) override;
    // The pickers show this date.
    void setDates(const QDate& date);
    // criterionChosen() sets the pickers to the current date.
    void setResetOnChoice(bool on) { m_resetOnChoice = on; }
    void criterionChosen() override;

    QDateEdit* startEdit() const { return m_start; }
    QDateEdit* endEdit() const { return m_end; }

private:
    QString m_column;
    Texts m_texts;
    QDateEdit* m_start;
    QDateEdit* m_end;
    bool m_resetOnChoice = false;
};

// The dialog frame: criteria list, criterion pages (no visible tabs: only the list switches
// them) and the condition list, with the buttons "清除", "取消" and "查找" ("查找" closes with OK).
class QbeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QbeDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~QbeDialog() override;

    QListWidget* ListBox1;
    QStackedWidget* PageControl1;
    QbeConditionList* VLE1;
    QPushButton* ButtonClear;
    QPushButton* ButtonCancel;
    QPushButton* ButtonFind;

    // Adds a page under the next index; the page is also named (object name) after it.
    int addPage(QbePage* page, const QString& objectName);
    QbePage* page(int index) const;
    QbePage* currentPage() const;
    void showPage(int index);
    // Records the current page when it was touched since it last recorded.
    void leaveCurrentPage();

protected:
    // The page of a chosen criterion, -1 to leave the current page showing.
    virtual int pageForItem(QListWidgetItem* item) = 0;
    // "查找": the condition rows are complete; the dialog then closes with OK.
    virtual void find() {}

private:
    void chooseCriterion(QListWidgetItem* item);
};
