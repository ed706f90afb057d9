#include "data/DBGrid.h"

#include "data/Dataset.h"
#include "data/DatasetError.h"
#include "data/DateText.h"
#include "data/FieldLink.h"
#include "data/KeyedLookup.h"
#include "data/LookupList.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <vector>

namespace {
// A date cell's editor: the date as text, typed as users type dates (DateText), and a button
// that drops a calendar down to pick the day (a time of day typed stays).
class DateCellEditor : public QLineEdit
{
public:
    explicit DateCellEditor(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this))
    {
        setObjectName(QStringLiteral("DateCellEditor"));
        m_button->setText(QStringLiteral("▾"));
        m_button->setCursor(Qt::ArrowCursor);
        m_button->setFocusPolicy(Qt::NoFocus);
        setTextMargins(0, 0, sizeHint().height(), 0);
        connect(m_button, &QToolButton::clicked, this, &DateCellEditor::dropCalendar);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLineEdit::resizeEvent(e);
        const int h = height() - 2;
        m_button->setGeometry(width() - h - 1, 1, h, h);
    }

private:
    void dropCalendar()
    {
        // a child of the editor: the grid keeps the editor open while the calendar has the focus
        auto* calendar = new QCalendarWidget(this);
        calendar->setWindowFlags(Qt::Popup);
        calendar->setAttribute(Qt::WA_DeleteOnClose);
        const QDateTime shown = DateText::parse(text());
        if (shown.isValid())
            calendar->setSelectedDate(shown.date());
        connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](QDate day) {
            const QDateTime was = DateText::parse(text());
            setText(DateText::format(QDateTime(day, was.isValid() ? was.time() : QTime(0, 0))));
            calendar->close();
            setFocus();
        });
        calendar->move(mapToGlobal(QPoint(0, height())));
        calendar->show();
    }

    QToolButton* m_button;
};
} // namespace

// Edits the lookup columns through a list box, dates as text; other cells as usual.
class DBGridDelegate : public QStyledItemDelegate
{
public:
    struct Lookup
    {
        LookupList list;
        QString editorName;
    };

    DBGridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QMap<QString, Lookup> lookups;   // by lower-case field name

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto it = lookups.constFind(m_grid->fieldOf(index.column()).toLower());
        if (it == lookups.constEnd() || !it->list.isValid()) {
            if (isDate(index))
                return new DateCellEditor(parent);
            // an empty amount is typed as text like any other (a spin box would show it as 0
            // and hold no more than 99.99)
            if (emptyAmount(index))
                return new QLineEdit(parent);
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
        auto* combo = new QComboBox(parent);
        combo->setObjectName(it->editorName);
        combo->setMaxVisibleItems(12);
        // typed text as in any cell: one no row holds is refused below, and kept for correcting
        it->list.fillTyped(combo, true);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QVariant value = index.data(Qt::EditRole);
            int i = combo->findData(value);
            // a long list shows the row of the cell's value whether or not it is among the first
            const auto it = lookups.constFind(m_grid->fieldOf(index.column()).toLower());
            if (i < 0 && combo->isEditable() && !value.isNull() && it != lookups.constEnd() && it->list.isValid()) {
                KeyedLookup::Entry e;
                try {
                    e = it->list.entryOf(value);
                } catch (const DatasetError&) {
                    // not read: the list goes without the cell's row
                }
                if (!e.key.isNull())
                    i = LookupList::add(combo, e, 1);
            }
            combo->setCurrentIndex(std::max(0, i));
            // a key that opens the cell types over what it shows, as in a text cell
            if (combo->isEditable())
                combo->lineEdit()->selectAll();
            return;
        }
        if (auto* date = dynamic_cast<DateCellEditor*>(editor)) {
            const QVariant value = index.data(Qt::EditRole);
            date->setText(value.metaType().id() == QMetaType::QDate ? DateText::format(value.toDate().startOfDay())
                                                                     : DateText::format(value.toDateTime()));
            date->selectAll();
            return;
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && emptyAmount(index))
            line->clear();
        else
            QStyledItemDelegate::setEditorData(editor, index);
        editor->setProperty(kShown, shownBy(editor));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // typed text that is no entry of the list takes the row it names; text that no row
            // holds, or several hold and none names, leaves the cell as it was, and the user is
            // told (and, for several, given them to choose from)
            const int i = LookupList::chosenIndex(combo);
            if (i >= 0) {
                model->setData(index, combo->itemData(i));
                return;
            }
            const QString typed = combo->currentText().trimmed();
            const auto it = lookups.constFind(m_grid->fieldOf(index.column()).toLower());
            LookupList::Typed t;
            if (it != lookups.constEnd()) {
                try {
                    t = it->list.resolve(typed);
                } catch (const DatasetError& e) {
                    // told as every failed read is: a lost connection in Chinese, and regained
                    runGuarded([&] { throw e; });
                    m_grid->typedRefused(index, combo->currentText());
                    return;
                }
            }
            if (t.outcome == LookupList::Typed::One) {
                model->setData(index, t.entry.key);
                return;
            }
            const QString column = model->headerData(index.column(), Qt::Horizontal).toString();
            const bool several = t.outcome == LookupList::Typed::Several;
            TAccessDialog::WarningBox(several ? LookupList::severalText(typed, column) : LookupList::noneText(typed, column));
            m_grid->typedRefused(index, combo->currentText(), several);
            return;
        }
        // an editor left as it was opened writes nothing: an empty cell stays empty
        if (const QVariant shown = editor->property(kShown); shown.isValid() && shown == shownBy(editor))
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    bool isDate(const QModelIndex& index) const
    {
        const Field* f = m_grid->datasetModel() ? m_grid->datasetModel()->fieldAt(index.column()) : nullptr;
        return f && (f->type() == Field::Date || f->type() == Field::DateTime);
    }
    // What an editor showed when it was opened on its cell.
    static constexpr const char* kShown = "kv_shown";
    static QVariant shownBy(const QWidget* editor)
    {
        const QMetaProperty p = editor->metaObject()->userProperty();
        return p.isValid() ? p.read(editor) : QVariant();
    }
    bool emptyAmount(const QModelIndex& index) const
    {
        const Field* f = m_grid->datasetModel() ? m_grid->datasetModel()->fieldAt(index.column()) : nullptr;
        return f && (f->type() == Field::Money || f->type() == Field::Float) && index.data(Qt::EditRole).isNull();
    }

    DBGrid* m_grid;
};

class DBGridFooter : public QWidget
{
public:
    explicit DBGridFooter(DBGrid* grid) : QWidget(grid), m_grid(grid)
    {
        setFixedHeight(fontMetrics().height() + 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().mid().color());
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (!m_grid || !m_grid->datasetModel())
            return;
        const DatasetModel* model = m_grid->datasetModel();
        // the columns start where the grid's viewport starts, wherever the bar lies
        const int origin = m_grid->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
        const QHeaderView* header = m_grid->horizontalHeader();
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(palette().buttonText().color());
        for (int c = 0; c < model->columnCount(); ++c) {
            const Field* f = model->fieldAt(c);
            if (!f || header->isSectionHidden(c))
                continue;
            const QString text = m_grid->footer(f->name());
            if (text.isEmpty())
                continue;
            const QRect cell(origin + header->sectionViewportPosition(c) + 4, 0, header->sectionSize(c) - 8, height());
            bool number = false;
            QString(text).remove(QLatin1Char(',')).toDouble(&number);
            p.drawText(cell, Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft), text);
        }
    }

private:
    QPointer<DBGrid> m_grid;
};

// Column titles; columns that share a group caption get it drawn once across them above their
// titles, and a column without a group has its title over both tiers. The model's header data
// stays as it is.
class DBGridHeader : public QHeaderView
{
public:
    explicit DBGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setObjectName(QStringLiteral("columnHeader"));
        setSectionsClickable(true);
        setHighlightSections(true);
        // a group caption is centred over its whole run, so any move or resize repaints all
        auto repaint = [this] { viewport()->update(); };
        connect(this, &QHeaderView::sectionMoved, this, repaint);
        connect(this, &QHeaderView::sectionResized, this, repaint);
    }

    QString groupOf(int logical) const
    {
        const auto* m = qobject_cast<const DatasetModel*>(model());
        return m ? m->groupOf(logical) : QString();
    }

    QList<GridGroupSpan> spans() const
    {
        QList<GridGroupSpan> out;
        QString last;   // group of the previous shown column
        for (int v = 0; v < count(); ++v) {
            const int logical = logicalIndex(v);
            if (isSectionHidden(logical))
                continue;
            const QString group = groupOf(logical);
            if (!group.isEmpty() && group == last)
                ++out.last().count;
            else if (!group.isEmpty())
                out.append(GridGroupSpan{group, v, 1});
            last = group;
        }
        return out;
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        if (!spans().isEmpty())
            s.setHeight(2 * s.height());
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        const QString group = groupOf(logical);
        if (group.isEmpty()) {
            QHeaderView::paintSection(painter, rect, logical);
            return;
        }
        // the run of shown neighbours with the same group
        auto sameGroup = [&](int v) { return groupOf(logicalIndex(v)) == group; };
        const int at = visualIndex(logical);
        int first = at;
        int last = at;
        for (int v = at - 1; v >= 0; --v) {
            if (isSectionHidden(logicalIndex(v)))
                continue;
            if (!sameGroup(v))
                break;
            first = v;
        }
        for (int v = at + 1; v < count(); ++v) {
            if (isSectionHidden(logicalIndex(v)))
                continue;
            if (!sameGroup(v))
                break;
            last = v;
        }
        const int top = rect.height() / 2;
        auto sectionRect = [&](int v) {
            const int l = logicalIndex(v);
            return QRect(sectionViewportPosition(l), rect.top(), sectionSize(l), top);
        };
        // every member paints its own part of the one caption cell
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = sectionRect(first).united(sectionRect(last));
        opt.text = group;
        opt.textAlignment = Qt::AlignCenter;
        opt.section = logical;
        opt.position = QStyleOptionHeader::Middle;
        opt.state |= QStyle::State_Raised;
        if (isEnabled())
            opt.state |= QStyle::State_Enabled;
        painter->save();
        painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), top), Qt::IntersectClip);
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
        QHeaderView::paintSection(painter, rect.adjusted(0, top, 0, 0), logical);
    }
};

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_delegate(new DBGridDelegate(this)), m_header(new DBGridHeader(this)),
      m_footer(new DBGridFooter(this))
{
    setHorizontalHeader(m_header);
    setItemDelegate(m_delegate);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit cellDoubleClicked(fieldOf(index.column())); });
    m_footer->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    auto repaint = [this] { updateFooter(); };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
}

DBGrid::~DBGrid()
{
    delete m_footer;
}

void DBGrid::updateFooter()
{
    if (m_footer)
        m_footer->update();
}

void DBGrid::setDataset(Dataset* ds)
{
    FieldLink::watchFocusedEditors();   // a post takes what an open cell holds
    QAbstractItemModel* old = model();
    m_model = new DatasetModel(ds, this);
    for (auto it = m_delegate->lookups.cbegin(); it != m_delegate->lookups.cend(); ++it)
        if (const LookupList& l = it->list; !l.shownFields.isEmpty() && l.keyed)
            m_model->setDisplayLookup(it.key(), l.keyed, l.shownFields.first());
        else if (!l.shownFields.isEmpty())
            m_model->setDisplayLookup(it.key(), l.rows, l.keyField, l.shownFields.first());
    m_model->linkView(this);
    connect(m_model, &DatasetModel::fieldEdited, this, &DBGrid::fieldChanged);
    connect(m_model, &DatasetModel::valueRefused, this,
            [this](const QModelIndex& index, const QString& typed) { typedRefused(index, typed); });
    // a new column list may add or drop the group tier: lay the header out at once
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        updateGeometries();
        m_header->viewport()->update();
        spanRowGroups();
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this] { spanRowGroups(); });
    if (old && old->parent() == this)
        old->deleteLater();
    updateFooter();
}

Dataset* DBGrid::dataset() const
{
    return m_model ? m_model->dataset() : nullptr;
}

void DBGrid::setColumns(const QList<GridColumn>& columns)
{
    if (m_model)
        m_model->setColumns(columns);
    updateFooter();
    spanRowGroups();
}

bool DBGrid::showsField(const QString& field) const
{
    if (!m_model)
        return false;
    const int c = m_model->columnOf(field);
    return c >= 0 && !isColumnHidden(c);
}

bool DBGrid::commitEdit()
{
    if (m_reopenWaiting)
        return false;
    // asked for now (a save): a write held for a press whose release never came is not held
    m_pressOn = false;
    if (state() != QAbstractItemView::EditingState)
        return true;
    // whichever delegate made it (a window's own for some columns): the view's editor of the
    // current cell, else the one the grid opened last and has not closed (one the view let go
    // of, its rows gone, is hidden on the way out)
    QWidget* editor = indexWidget(currentIndex());
    if (!isOpenEditor(editor)) {
        editor = nullptr;
        for (auto it = m_editors.crbegin(); it != m_editors.crend() && !editor; ++it)
            if (*it && !(*it)->isHidden())
                editor = it->data();
    }
    if (!editor)
        return true;
    commitData(editor);
    const bool refused = m_refusal.has_value();
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

void DBGrid::closeEditors()
{
    m_editors.removeAll(nullptr);
    const QList<QPointer<QWidget>> open = m_editors;
    for (const QPointer<QWidget>& editor : open)
        if (editor && editor != m_committing)
            closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    m_editors.removeAll(nullptr);
    if (QWidget* editor = indexWidget(model() ? model()->buddy(index) : index); editor && !m_editors.contains(editor)) {
        m_editors.append(editor);
        editor->installEventFilter(this);
    }
    return true;
}

bool DBGrid::isOpenEditor(const QWidget* editor) const
{
    if (!editor)
        return false;
    for (const QPointer<QWidget>& e : m_editors)
        if (e && e.data() == editor)
            return true;
    return false;
}

namespace {
// Calls back once, after the event loop has finished with the next mouse release; and at once
// on it, that the press is over.
class ReleaseWatch : public QObject
{
public:
    ReleaseWatch(QObject* owner, std::function<void()> released, std::function<void()> done)
        : QObject(owner), m_released(std::move(released)), m_done(std::move(done))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && !m_fired) {
            m_fired = true;
            qApp->removeEventFilter(this);
            m_released();
            QMetaObject::invokeMethod(this, [this] { auto done = std::move(m_done); deleteLater(); done(); },
                                      Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_released, m_done;
    bool m_fired = false;
};
} // namespace

bool DBGrid::eventFilter(QObject* watched, QEvent* e)
{
    // seen before the delegate's own filter, which writes the editor as the focus leaves it: a
    // press on what takes no focus (a tool button) hands it to a frame around the grid
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason
        && isOpenEditor(qobject_cast<QWidget*>(watched))) {
        const QWidget* focus = QApplication::focusWidget();
        if (focus && focus != this && focus->isAncestorOf(this)) {
            auto* editor = static_cast<QWidget*>(watched);
            m_held = editor;
            m_pressOn = true;
            if (!m_releaseWatch)
                m_releaseWatch = new ReleaseWatch(this, [this] { m_pressOn = false; }, [this] { writeHeld(); });
        }
    }
    return QTableView::eventFilter(watched, e);
}

void DBGrid::writeHeld()
{
    QWidget* editor = m_held;
    m_held = nullptr;
    // dropped by what the press did (a cancel, the line deleted), or typed on into again
    if (!isOpenEditor(editor) || editor->isHidden())
        return;
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == editor || editor->isAncestorOf(focus)))
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::commitData(QWidget* editor)
{
    if (!isOpenEditor(editor) || m_committing || (m_pressOn && editor == m_held.data()))
        return;
    m_committing = editor;
    m_refusal.reset();
    {
        TAccessDialog::Deferral boxesWait;
        QTableView::commitData(editor);
    }
    m_committing = nullptr;
    if (m_refusal) {
        const Refusal r = *m_refusal;
        m_reopenWaiting = true;
        TAccessDialog::afterDeferred(this, [this, r] {
            m_reopenWaiting = false;
            reopenEditor(r.index, r.typed, r.listRows);
        });
    }
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // the editor being written is closed by whoever asked for the write, once it is done; one
    // whose write waits for a mouse press to end, by that write
    if (!isOpenEditor(editor) || (m_committing && editor == m_committing.data())
        || (m_pressOn && editor == m_held.data()))
        return;
    if (editor == m_held.data())
        m_held = nullptr;
    // released by the view (deleted later): no longer an open editor of the grid; a hint to
    // edit the next cell opens that cell's editor in the call
    m_editors.removeAll(editor);
    QTableView::closeEditor(editor, hint);
}

void DBGrid::typedRefused(const QModelIndex& index, const QString& typed, bool listRows)
{
    if (m_committing)
        m_refusal = Refusal{.index = QPersistentModelIndex(index), .typed = typed, .listRows = listRows};
}

void DBGrid::reopenEditor(const QPersistentModelIndex& index, const QString& typed, bool listRows)
{
    if (!index.isValid() || !model() || editTriggers() == QAbstractItemView::NoEditTriggers
        || !(model()->flags(index) & Qt::ItemIsEditable) || !isVisible())
        return;
    setCurrentIndex(index);
    setFocus();
    edit(index);
    QWidget* editor = indexWidget(index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(typed);
        line->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->isEditable()) {
        // the list holds what the text may mean; for several rows it is shown to choose from
        LookupList::listFor(combo, typed);
        combo->lineEdit()->selectAll();
        if (listRows)
            combo->showPopup();
    }
}

QString DBGrid::fieldOf(int column) const
{
    const Field* f = m_model ? m_model->fieldAt(column) : nullptr;
    return f ? f->name() : QString();
}

void DBGrid::setLookupColumn(const QString& field, Dataset* lookup, const QString& keyField,
                             const QStringList& shownFields, const QString& editorName)
{
    m_delegate->lookups.insert(field.toLower(), {.list = {.rows = lookup, .keyed = nullptr, .keyField = keyField, .shownFields = shownFields, .tagField = {}, .values = {}},
                                                 .editorName = editorName});
    if (m_model && !shownFields.isEmpty())
        m_model->setDisplayLookup(field, lookup, keyField, shownFields.first());
}

void DBGrid::setLookupColumn(const QString& field, KeyedLookup* lookup, const QStringList& shownFields,
                             const QString& editorName)
{
    if (!lookup)
        return;
    m_delegate->lookups.insert(field.toLower(), {.list = LookupList::of(lookup, shownFields), .editorName = editorName});
    if (m_model && !shownFields.isEmpty())
        m_model->setDisplayLookup(field, lookup, shownFields.first());
}

void DBGrid::setChoiceColumn(const QString& field, const QStringList& values, const QString& editorName)
{
    m_delegate->lookups.insert(field.toLower(), {.list = LookupList::ofValues(values), .editorName = editorName});
}

void DBGrid::setTypingOpens(const QString& field, std::function<void()> action)
{
    m_typingOpens.insert(field.toLower(), std::move(action));
}

bool DBGrid::openOnTyping()
{
    const QModelIndex current = currentIndex();
    const auto it = m_typingOpens.constFind(fieldOf(current.column()).toLower());
    if (it == m_typingOpens.constEnd() || !current.isValid() || state() == QAbstractItemView::EditingState)
        return false;
    (*it)();
    return true;
}

void DBGrid::keyPressEvent(QKeyEvent* e)
{
    const bool typing = !e->text().trimmed().isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                        && e->text().at(0).isPrint();
    if (typing && openOnTyping()) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DBGrid::inputMethodEvent(QInputMethodEvent* e)
{
    // Chinese from an input method is typing too
    if (!e->commitString().trimmed().isEmpty() && openOnTyping()) {
        e->accept();
        return;
    }
    QTableView::inputMethodEvent(e);
}

void DBGrid::setRowGroups(const QStringList& keyFields, const QStringList& sharedFields)
{
    m_groupKeys = keyFields;
    m_groupShared = sharedFields;
    spanRowGroups();
}

void DBGrid::spanRowGroups()
{
    if (m_groupKeys.isEmpty())
        return;
    clearSpans();
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return;
    std::vector<int> keys, shared;
    for (const QString& f : std::as_const(m_groupKeys))
        if (const int i = ds->fieldIndex(f); i >= 0)
            keys.push_back(i);
    for (const QString& f : std::as_const(m_groupShared))
        if (const int c = m_model->columnOf(f); c >= 0)
            shared.push_back(c);
    if (keys.empty() || shared.empty())
        return;
    auto sameGroup = [&](int a, int b) {
        for (int k : keys)
            if (ds->valueAt(a, k) != ds->valueAt(b, k))
                return false;
        return true;
    };
    const int rows = ds->recordCount();
    for (int first = 0; first < rows;) {
        int end = first + 1;
        while (end < rows && sameGroup(first, end))
            ++end;
        if (end - first > 1)
            for (int c : shared)
                setSpan(first, c, end - first, 1);
        first = end;
    }
}

QList<GridGroupSpan> DBGrid::groupSpans() const
{
    return m_header->spans();
}

QWidget* DBGrid::footerBar() const
{
    return m_footer;
}

void DBGrid::setFooterVisible(bool on)
{
    m_footerVisible = on;
    if (m_footer)
        m_footer->setVisible(on);
}

void DBGrid::setFooter(const QString& field, const QString& text)
{
    m_footers.insert(field.toLower(), text);
    updateFooter();
}

QString DBGrid::footer(const QString& field) const
{
    return m_footers.value(field.toLower());
}

void DBGrid::clearFooters()
{
    m_footers.clear();
    updateFooter();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0)
        updateFooter();
}
