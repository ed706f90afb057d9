/*
 * Lets a user build a filter by example: pages turn entries into predicates with bound values, and
 * the condition list joins these into an SQL condition. Controls mark their page as touched
 * through watch(), and leaveCurrentPage() has a touched page write itself into the list before
 * another criterion is shown, the list is cleared or find() runs. The list keeps its rows in
 * m_rows, keyed by label, with the table widget as a parallel view. joined() numbers the
 * placeholders and gathers text and values in a QbeQuery, which applyTo() hands to a dataset.
 */
#include "billengine/QueryByExample.h"

#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/NamedButton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Year first and zero-padded, so two formatted dates compare as text in calendar order;
// QbeDateRangePage::record() relies on that.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kLongDateFormat = QStringLiteral("yyyy'年'M'月'd'日'");

QLabel* pageTitle(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A whole number with an optional sign and surrounding blanks.
bool parseWholeNumber(const QString& text, qint64* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A sign is accepted only as the first character, so "-12" passes while "1-2" and "1.5" are
    // refused.
    for (int i = 0; i < t.size(); ++i)
        if (!t[i].isDigit() && !(i == 0 && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))))
            return false;
    // The conversion still fails for a lone sign and for numbers beyond 64 bits. It then stores 0
    // in value, whereas the earlier returns leave value as it was.
    bool ok = false;
    *value = t.toLongLong(&ok);
    return ok;
}
} // namespace

// ---- query

void QbeQuery::applyTo(Dataset& ds) const
{
    ds.setSql(sql);
    // Bindings of an earlier query are dropped, so that only names occurring in this SQL text are
    // set.
    ds.clearParams();
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        ds.setParam(it.key(), it.value());
}

// Makes typed text match literally inside a LIKE pattern: "50%_a" becomes "50\%\_a". The backslash
// is escaped too, and it must stay the character named in the ESCAPE clause of
// QbePredicate::sql().
QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Gives the part of a term that follows the column: operator, placeholder and closing. Less with
// ":qbe2" and the closing ")" yields "< :qbe2)". The value never enters this text and travels as a
// parameter, but closing is inserted as raw SQL.
QString QbePredicate::sql(const QString& placeholder) const
{
    QString s;
    switch (op) {
    // typed codes and names match without regard to case
    case Like: s = QStringLiteral("ILIKE %1 ESCAPE '\\'").arg(placeholder); break;
    case Equal: s = QStringLiteral("= %1").arg(placeholder); break;
    case Less: s = QStringLiteral("< %1").arg(placeholder); break;
    case Greater: s = QStringLiteral("> %1").arg(placeholder); break;
    case GreaterEqual: s = QStringLiteral(">= %1").arg(placeholder); break;
    case LessEqual: s = QStringLiteral("<= %1").arg(placeholder); break;
    }
    return s + closing;
}

// Text for the second column of the list. A page can supply it in shown; otherwise it is derived
// from the operator and the value.
QString QbePredicate::shownText() const
{
    if (!shown.isEmpty())
        return shown;
    const QString v = value.metaType().id() == QMetaType::QDate ? value.toDate().toString(kDateFormat) : value.toString();
    if (op == Like) {
        // the entry as typed: the wildcards around it say begins-with or contains
        const bool contains = v.startsWith(QLatin1Char('%'));
        QString typed;
        // Undoes likeLiteral() and drops the outer wildcards. For the value "%a\%b%" the loop
        // starts after the first wildcard, takes "a", takes the escaped "%" as a character, takes
        // "b" and skips the final "%", giving "a%b". A begins-with entry that itself starts with
        // "%" is stored with a leading backslash, so it is not mistaken for a contains pattern.
        for (qsizetype i = contains ? 1 : 0; i < v.size(); ++i) {
            if (v[i] == QLatin1Char('\\') && i + 1 < v.size())
                typed += v[++i];
            else if (v[i] != QLatin1Char('%') || i + 1 < v.size())
                typed += v[i];
        }
        return (contains ? QStringLiteral("包含“") : QStringLiteral("前包含“")) + typed + QStringLiteral("”");
    }
    // Indexed by op, so the entries must stay in the order of the operator values. The first is
    // blank because Like has returned above.
    static const char* const signs[] = {"", "= ", "< ", "> ", ">= ", "<= "};
    return QString::fromLatin1(signs[op]) + v;
}

// ---- condition list

QbeConditionList::QbeConditionList(QWidget* parent) : QTableWidget(0, 2, parent)
{
    setObjectName(QStringLiteral("VLE1"));
    setHorizontalHeaderLabels({QStringLiteral("条件项目"), QStringLiteral("条件符号及条件值")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The label identifies a row; the answer is -1 when no row carries it.
int QbeConditionList::rowIndex(const QString& label) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].label == label)
            return i;
    return -1;
}

// Copies one entry of m_rows into the table, adding a table row first when the entry is new.
// setItem() takes ownership of the new item and deletes the one it replaces.
void QbeConditionList::show(int row)
{
    if (row >= rowCount())
        setRowCount(row + 1);
    setItem(row, 0, new QTableWidgetItem(m_rows[row].label));
    setItem(row, 1, new QTableWidgetItem(m_rows[row].predicate.shownText()));
}

// Adds a condition, or replaces the one with the same label, so that recording a page again does
// not pile up rows. On replacement the column stays that of the first write; a label therefore has
// to stand for one column throughout.
void QbeConditionList::write(const QString& label, const QString& text, const QString& column,
                             const QbePredicate& predicate, const QString& updateText)
{
    const int i = rowIndex(label);
    if (i < 0) {
        m_rows.append(Row{label, text, column, predicate});
        show(static_cast<int>(m_rows.size()) - 1);
        return;
    }
    Row& r = m_rows[i];
    // An explicit updateText wins; otherwise one leading blank is dropped, so " ='5'" is stored as
    // "='5'" on an update. This affects only the stored text: joined() builds its SQL from the
    // predicate.
    r.text = !updateText.isEmpty() ? updateText : text.startsWith(QLatin1Char(' ')) ? text.mid(1) : text;
    r.predicate = predicate;
    show(i);
}

void QbeConditionList::removeRowAt(int row)
{
    // Callers pass currentRow(), which is -1 when no cell is current.
    if (row < 0 || row >= m_rows.size())
        return;
    // Both removals belong together, since the same index addresses m_rows and the table.
    m_rows.removeAt(row);
    removeRow(row);
}

void QbeConditionList::clearRows()
{
    m_rows.clear();
    // Removes the rows but leaves the column headers in place.
    setRowCount(0);
}

// Builds the condition in row order, with the parameters named qbe1, qbe2 and so on. AndEach puts
// " and " before every term, ready to be appended to an existing condition; Parenthesized gives
// "(a = :qbe1) and (b < :qbe2)" with no leading word. An empty list gives empty SQL and no
// parameters in both modes.
QbeQuery QbeConditionList::joined(Join join, const std::function<QString(const QString&)>& expand) const
{
    QbeQuery q;
    QStringList parts;
    int n = 0;
    for (const Row& r : m_rows) {
        const QString name = QStringLiteral("qbe%1").arg(++n);
        // expand, when given, turns the stored column into the expression to query. The
        // predicate's closing comes after the placeholder, so it can close a parenthesis that the
        // column expression opened.
        const QString term = (expand ? expand(r.column) : r.column) + QLatin1Char(' ')
                              + r.predicate.sql(QLatin1Char(':') + name);
        q.params.insert(name, r.predicate.value);
        if (join == AndEach)
            q.sql += QStringLiteral(" and ") + term;
        else
            parts << QLatin1Char('(') + term + QLatin1Char(')');
    }
    if (join == Parenthesized)
        q.sql = parts.join(QStringLiteral(" and "));
    return q;
}

void QbeConditionList::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Delete removes the current condition; other keys keep the table's own handling.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        removeRowAt(currentRow());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void QbeConditionList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class handles the event first, whether or not double clicks remove rows.
    QTableWidget::mouseDoubleClickEvent(event);
    if (!m_doubleClickRemoves)
        return;
    // A sole condition goes even when no row is current; with several rows a missing current row
    // removes nothing.
    if (m_rows.size() == 1)
        clearRows();
    else
        removeRowAt(currentRow());
}

// ---- pages

void QbePage::watch(QWidget* control)
{
    // Picks the signal by control type. Buttons use clicked, which setChecked() does not emit, so
    // preselecting an option leaves the page untouched. The text, combo and date signals also fire
    // on changes made by code, so such changes do touch the page.
    if (auto* e = qobject_cast<QLineEdit*>(control))
        connect(e, &QLineEdit::textChanged, this, &QbePage::touch);
    else if (auto* c = qobject_cast<QComboBox*>(control)) {
        connect(c, &QComboBox::currentIndexChanged, this, &QbePage::touch);
        // An editable combo can change by typing alone, without a change of index.
        connect(c, &QComboBox::editTextChanged, this, &QbePage::touch);
    } else if (auto* b = qobject_cast<QAbstractButton*>(control))
        connect(b, &QAbstractButton::clicked, this, &QbePage::touch);
    else if (auto* d = qobject_cast<QDateEdit*>(control))
        connect(d, &QDateEdit::dateChanged, this, &QbePage::touch);
}

QbeTextPage::QbeTextPage(const QString& caption, const QString& label, const QString& column, const QString& closing,
                         Form form, QWidget* parent)
    : QbePage(parent), m_label(label), m_column(column), m_closing(closing), m_form(form)
{
    auto* l = new QVBoxLayout(this);
    m_title = pageTitle(caption, this);
    l->addWidget(m_title);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit"));
    l->addWidget(m_edit);
    watch(m_edit);
    // Only this form gets the two radio buttons; containsChosen() answers false for the others.
    if (form == BeginsOrContains) {
        auto* box = new QGroupBox(this);
        auto* bl = new QHBoxLayout(box);
        m_begins = new QRadioButton(QStringLiteral("前包含"), box);
        m_begins->setObjectName(QStringLiteral("RadioBegins"));
        m_contains = new QRadioButton(QStringLiteral("包含"), box);
        m_contains->setObjectName(QStringLiteral("RadioContains"));
        m_begins->setChecked(true);
        bl->addWidget(m_begins);
        bl->addWidget(m_contains);
        l->addWidget(box);
        watch(m_begins);
        watch(m_contains);
    }
    l->addStretch();
}

// The first call replaces the line edit by an editable combo; later calls only refill it. The line
// edit is hidden rather than deleted, and from then on entry() and setEntry() use the combo.
void QbeTextPage::setItems(const QStringList& items)
{
    if (!m_combo) {
        m_combo = new QComboBox(this);
        m_combo->setObjectName(QStringLiteral("Combo"));
        m_combo->setEditable(true);
        // Position 1 is directly below the title, where the line edit stood.
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_combo);
        m_edit->hide();
        watch(m_combo);
    }
    m_combo->clear();
    m_combo->addItems(items);
    // Filling an empty combo selects its first item; resetting index and text makes the page start
    // with a blank entry instead.
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(QString());
}

void QbeTextPage::setNote(const QString& note)
{
    // The last layout item is the stretch, so the note goes just above it. Each call adds another
    // label.
    static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->count() - 1, new QLabel(note, this));
}

QString QbeTextPage::entry() const
{
    return m_combo ? m_combo->currentText() : m_edit->text();
}

void QbeTextPage::setEntry(const QString& text)
{
    if (m_combo)
        m_combo->setEditText(text);
    else
        m_edit->setText(text);
}

// Changes the heading and the key under which the page records. Rows are looked up by label, so
// this belongs before the page first records.
void QbeTextPage::relabel(const QString& label)
{
    m_label = label;
    m_title->setText(label);
}

bool QbeTextPage::containsChosen() const
{
    return m_contains && m_contains->isChecked();
}

void QbeTextPage::record(QbeConditionList& list)
{
    const QString e = entry();
    QbePredicate p;
    p.closing = m_closing;
    // Equality records an empty entry as well, as a comparison with the empty string.
    if (m_form == Equals) {
        p.op = QbePredicate::Equal;
        p.value = e;
        list.write(m_label, QStringLiteral(" ='") + e + QLatin1Char('\'') + m_closing, m_column, p);
        return;
    }
    // A blank entry adds no condition here, and a row recorded earlier under this label stays.
    // ContainsAlways goes on and binds "%%", which matches any non-null text.
    if (e.isEmpty() && m_form != ContainsAlways)
        return;
    p.op = QbePredicate::Like;
    const bool begins = m_form == BeginsOrContains && !containsChosen();
    if (begins) {
        // The wildcard is added after escaping, so it alone acts as one: "A_1" is bound as
        // "A\_1%". The text handed to write() keeps the entry as typed.
        p.value = likeLiteral(e) + QLatin1Char('%');
        list.write(m_label, QStringLiteral("like '") + e + QStringLiteral("%'") + m_closing, m_column, p);
    } else {
        p.value = QLatin1Char('%') + likeLiteral(e) + QLatin1Char('%');
        list.write(m_label, QStringLiteral("like '%") + e + QStringLiteral("%'") + m_closing, m_column, p);
    }
}

QbeNumberPage::QbeNumberPage(const QString& caption, const QString& label, const QString& column,
                             const QString& closing, QWidget* parent)
    : QbePage(parent), m_label(label), m_column(column), m_closing(closing)
{
    auto* l = new QVBoxLayout(this);
    l->addWidget(pageTitle(caption, this));
    auto* row = new QHBoxLayout;
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("Choice"));
    m_choice->addItems({QStringLiteral("任意值"), QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")});
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit"));
    row->addWidget(m_choice);
    row->addWidget(m_edit);
    l->addLayout(row);
    l->addStretch();
    watch(m_choice);
    watch(m_edit);
}

void QbeNumberPage::record(QbeConditionList& list)
{
    qint64 n = 0;
    // Unusable input is shown as 0, and n is 0 in that case too, so the display and the bound
    // value agree. Setting the text touches the page again, which leaveCurrentPage() clears after
    // recording.
    if (!parseWholeNumber(m_edit->text(), &n))
        m_edit->setText(QStringLiteral("0"));
    const int c = m_choice->currentIndex();
    // Index 0 stands for any value, and a negative index for no selection; neither writes a
    // condition.
    if (c <= 0)
        return;
    // Indexed by the combo position, so it must follow the order of the items added in the
    // constructor, as must the operator choice below. Position 2 with "12" gives the text " <'12'"
    // and a Less predicate with the value 12.
    static const char* const ops[] = {"", " ='", " <'", " >'"};
    QbePredicate p;
    p.op = c == 1 ? QbePredicate::Equal : c == 2 ? QbePredicate::Less : QbePredicate::Greater;
    p.value = n;
    p.closing = m_closing;
    list.write(m_label, QString::fromLatin1(ops[c]) + QString::number(n) + QLatin1Char('\'') + m_closing, m_column, p);
}

// The radio buttons are created in the order of the options, so the index from chosen() addresses
// both m_buttons and m_options.
QbeChoicePage::QbeChoicePage(const QString& caption, const QString& label, const QString& column,
                             const QList<Option>& options, QWidget* parent)
    : QbePage(parent), m_label(label), m_column(column), m_options(options)
{
    auto* l = new QVBoxLayout(this);
    l->addWidget(pageTitle(caption, this));
    auto* box = new QGroupBox(this);
    auto* bl = new QVBoxLayout(box);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < options.size(); ++i) {
        auto* b = new QRadioButton(options[i].caption, box);
        b->setObjectName(QStringLiteral("Option%1").arg(i));
        group->addButton(b, i);
        bl->addWidget(b);
        m_buttons << b;
        watch(b);
    }
    if (!m_buttons.isEmpty())
        m_buttons.first()->setChecked(true);
    l->addWidget(box);
    l->addStretch();
}

int QbeChoicePage::chosen() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return i;
    return -1;
}

void QbeChoicePage::record(QbeConditionList& list)
{
    const int i = chosen();
    // An option with an empty value stands for no restriction and writes nothing.
    if (i < 0 || m_options[i].value.isEmpty())
        return;
    QbePredicate p;
    p.op = QbePredicate::Equal;
    p.value = m_options[i].value;
    // The list shows the option's caption instead of the operator and raw value.
    p.shown = m_options[i].caption;
    list.write(m_label, m_options[i].text, m_column, p, m_options[i].updateText);
}

QbeDateRangePage::QbeDateRangePage(const QString& caption, const QString& column, const Texts& texts, QWidget* parent)
    : QbePage(parent), m_column(column), m_texts(texts)
{
    auto* l = new QVBoxLayout(this);
    l->addWidget(pageTitle(caption, this));
    auto* form = new QFormLayout;
    auto picker = [this](const char* name) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(kLongDateFormat);
        // The date is set before the picker is watched, so today's default does not count as an
        // entry.
        d->setDate(QDate::currentDate());
        watch(d);
        return d;
    };
    m_start = picker("DateStart");
    m_end = picker("DateEnd");
    form->addRow(texts.startLabel.trimmed(), m_start);
    // Labels that look alike are displayed once. record() uses them untrimmed as row keys, so they
    // must still differ, if only by a blank; otherwise the end condition would replace the start
    // condition.
    form->addRow(texts.endLabel.trimmed() == texts.startLabel.trimmed() ? QString() : texts.endLabel.trimmed(), m_end);
    l->addLayout(form);
    l->addStretch();
}

// Sets both ends without making the page look edited: the date signals touch it, so an untouched
// page is put back to untouched, while a touched one stays so.
void QbeDateRangePage::setDates(const QDate& date)
{
    const bool t = isTouched();
    m_start->setDate(date);
    m_end->setDate(date);
    if (!t)
        untouch();
}

void QbeDateRangePage::criterionChosen()
{
    if (m_resetOnChoice)
        setDates(QDate::currentDate());
}

void QbeDateRangePage::record(QbeConditionList& list)
{
    const QString start = m_start->date().toString(kDateFormat);
    const QString end = m_end->date().toString(kDateFormat);
    // The order is checked only when a message was supplied. A reversed range is reported and
    // neither bound is written, which leaves earlier rows as they were.
    if (!m_texts.message.isEmpty() && start > end) {
        TAccessDialog::WarningBox(m_texts.message);
        return;
    }
    // The range becomes two rows on the same column, both bounds inclusive. Equal dates thus
    // select that single date.
    QbePredicate p;
    p.op = QbePredicate::GreaterEqual;
    p.value = m_start->date();
    list.write(m_texts.startLabel, m_texts.startPrefix + start + QLatin1Char('\''), m_column, p);
    p.op = QbePredicate::LessEqual;
    p.value = m_end->date();
    list.write(m_texts.endLabel, m_texts.endPrefix + end + QLatin1Char('\''), m_column, p);
}

// ---- dialog

QbeDialog::QbeDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    auto* define = new QGroupBox(QStringLiteral("定义条件"), this);
    auto* dl = new QHBoxLayout(define);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(QStringLiteral("条件项目"), define));
    ListBox1 = new QListWidget(define);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    listColumn->addWidget(ListBox1);
    dl->addLayout(listColumn, 1);
    PageControl1 = new QStackedWidget(define);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    dl->addWidget(PageControl1, 2);
    top->addWidget(define, 3);

    auto* defined = new QGroupBox(QStringLiteral("已定义数据过滤条件"), this);
    auto* vl = new QVBoxLayout(defined);
    VLE1 = new QbeConditionList(defined);
    vl->addWidget(VLE1);
    top->addWidget(defined, 2);
    main->addLayout(top);

    auto* buttons = new QHBoxLayout;
    ButtonClear = namedButton(QStringLiteral("ButtonClear"), QStringLiteral("清除"), this);
    ButtonCancel = namedButton(QStringLiteral("ButtonCancel"), QStringLiteral("取消"), this);
    ButtonFind = namedButton(QStringLiteral("ButtonFind"), QStringLiteral("查找"), this);
    buttons->addStretch();
    buttons->addWidget(ButtonClear);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonFind);
    main->addLayout(buttons);

    connect(ListBox1, &QListWidget::itemClicked, this, guarded([this](QListWidgetItem* item) { chooseCriterion(item); }));
    connect(ButtonClear, &QPushButton::clicked, this, [this] {
        // Recording first means a pending entry is cleared with the rest rather than turning up in
        // the emptied list later.
        leaveCurrentPage();
        VLE1->clearRows();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        // An untouched page records nothing, so focus changes while the dialog closes add no
        // condition and raise no date warning.
        if (QbePage* p = currentPage())
            p->untouch();
        VLE1->clearRows();
        reject();
    });
    connect(ButtonFind, &QPushButton::clicked, this, guarded([this](bool) {
        // The pending entry must be in the list before find() reads it. accept() comes last, so an
        // exception from find() leaves the dialog unaccepted.
        leaveCurrentPage();
        find();
        accept();
    }));
    // A page records when the focus moves from one of its controls to a control outside it;
    // the list and the buttons record explicitly as well (a page records once per visit).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        QbePage* p = currentPage();
        // The signal reports focus changes across the whole application, including those while
        // this dialog is hidden.
        if (!p || !isVisible())
            return;
        const bool wasIn = old && p->isAncestorOf(old);
        const bool isIn = now && p->isAncestorOf(now);
        // Entering a page counts as touching it, so a visited page records its preset choice even
        // if nothing was changed. Moves between controls of the same page land here too and do not
        // record.
        if (isIn)
            p->touch();
        else if (wasIn)
            leaveCurrentPage();
    });
    connect(VLE1, &QTableWidget::itemPressed, this, [this] { leaveCurrentPage(); });
}

QbeDialog::~QbeDialog()
{
    // the pages go before the dialog; focus changes while they go concern nobody
    disconnect(qApp, nullptr, this, nullptr);
}

// Pages are numbered from 0 in the order they are added. The stacked widget becomes the owner of
// the page.
int QbeDialog::addPage(QbePage* page, const QString& objectName)
{
    page->setObjectName(objectName);
    return PageControl1->addWidget(page);
}

// Null for an index outside the stack or a widget that is not a QbePage, so callers have to check.
QbePage* QbeDialog::page(int index) const
{
    return qobject_cast<QbePage*>(PageControl1->widget(index));
}

QbePage* QbeDialog::currentPage() const
{
    return qobject_cast<QbePage*>(PageControl1->currentWidget());
}

void QbeDialog::showPage(int index)
{
    if (index >= 0 && index < PageControl1->count())
        PageControl1->setCurrentIndex(index);
}

void QbeDialog::leaveCurrentPage()
{
    QbePage* p = currentPage();
    if (!p || !p->isTouched())
        return;
    // Cleared before recording because record() can open a message box, and the resulting focus
    // change may call this method again; the nested call then finds nothing to do. Cleared once
    // more afterwards because record() may alter a control or the focus may return to the page,
    // either of which touches it.
    p->untouch();
    p->record(*VLE1);
    p->untouch();
}

void QbeDialog::chooseCriterion(QListWidgetItem* item)
{
    // The old page records before criterionChosen() runs, since that call may reset date pages to
    // today and would lose the dates just entered.
    leaveCurrentPage();
    for (int i = 0; i < PageControl1->count(); ++i)
        if (QbePage* p = page(i))
            p->criterionChosen();
    const int index = pageForItem(item);
    // A negative index means the item has no page, and the current one stays visible.
    if (index >= 0)
        showPage(index);
}
