#include "data/FieldLink.h"

#include "data/DBGrid.h"
#include "data/DatasetError.h"
#include "data/DropTyped.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QThread>

namespace {
// The link of each bound editor, to find the one with the focus at once (a post runs this on
// every row of a fill).
QHash<const QWidget*, FieldLink*>& linkOfEditor()
{
    static QHash<const QWidget*, FieldLink*> all;
    return all;
}

// How far above the focused widget its editor may be: a combo's or a spin box's own line edit,
// a grid's cell editor inside its viewport.
constexpr int kEditorDepth = 3;
} // namespace

void FieldLink::watchFocusedEditors()
{
    Dataset::setTypedSource(&FieldLink::commitFocused);
}

bool FieldLink::commitFocused(Dataset& ds)
{
    // editors live in the user's thread; a dataset of a background call has none
    if (!qApp || QThread::currentThread() != qApp->thread())
        return true;
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* w = focus;
    for (int depth = 0; w && depth <= kEditorDepth; ++depth, w = w->parentWidget()) {
        if (auto* grid = qobject_cast<DBGrid*>(const_cast<QWidget*>(w))) {
            // the open cell of the row being posted, not of another one
            if (grid->dataset() != &ds || grid->currentIndex().row() != ds.recNo())
                return true;
            return grid->commitEdit();
        }
        if (FieldLink* link = linkOfEditor().value(w); link && link->m_ds == &ds) {
            if (link->m_refusalWaiting)
                return false;
            link->commit();
            return !link->refused();
        }
    }
    return true;
}

FieldLink::~FieldLink()
{
    const auto it = linkOfEditor().find(m_editorKey);
    if (it != linkOfEditor().end() && it.value() == this)
        linkOfEditor().erase(it);
}

#include <utility>

FieldLink::FieldLink(QWidget* editor, Dataset* ds, const QString& field)
    : QObject(editor), m_editor(editor), m_ds(ds), m_field(field), m_editorKey(editor)
{
    watchFocusedEditors();
    // an editor shows one field: a window that binds a template's editor to a field of its own
    // takes it from the template's field, which would otherwise overwrite what it shows
    for (FieldLink* earlier : editor->findChildren<FieldLink*>(Qt::FindDirectChildrenOnly))
        if (earlier != this)
            delete earlier;
    linkOfEditor().insert(editor, this);
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        m_readOnlyEditor = e->isReadOnly();
    else if (auto* e = qobject_cast<QPlainTextEdit*>(editor))
        m_readOnlyEditor = e->isReadOnly();
    else if (auto* e = qobject_cast<QAbstractSpinBox*>(editor))
        m_readOnlyEditor = e->isReadOnly();
    connect(ds, &Dataset::currentRowChanged, this, &FieldLink::refresh);
    connect(ds, &Dataset::rowChanged, this, [this](int row) { if (row == m_ds->recNo()) refresh(); });
    connect(ds, &Dataset::rowsReset, this, &FieldLink::refresh);
    connect(ds, &Dataset::valuesChanged, this, &FieldLink::refresh);
    connect(ds, &Dataset::stateChanged, this, [this] { updateReadOnly(); refresh(); });
    connect(ds, &Dataset::editabilityChanged, this, [this] { updateReadOnly(); refresh(); });

    auto commitLater = [this] { commitLeft(); };
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        connect(e, &QLineEdit::editingFinished, this, commitLater);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) {
        connect(e, &QPlainTextEdit::textChanged, this, commitLater);
    } else if (auto* e = qobject_cast<QDateTimeEdit*>(editor)) {
        connect(e, &QDateTimeEdit::dateTimeChanged, this, commitLater);
    } else if (auto* e = qobject_cast<QCheckBox*>(editor)) {
        connect(e, &QCheckBox::toggled, this, commitLater);
    } else if (auto* e = qobject_cast<QSpinBox*>(editor)) {
        connect(e, &QSpinBox::editingFinished, this, commitLater);
    } else if (auto* e = qobject_cast<QDoubleSpinBox*>(editor)) {
        connect(e, &QDoubleSpinBox::editingFinished, this, commitLater);
    } else if (auto* e = qobject_cast<QComboBox*>(editor)) {
        connect(e, qOverload<int>(&QComboBox::activated), this, commitLater);
        if (e->isEditable())
            connect(e->lineEdit(), &QLineEdit::editingFinished, this, commitLater);
    }
}

FieldLink* FieldLink::bind(QWidget* editor, Dataset* ds, const QString& field)
{
    auto* link = new FieldLink(editor, ds, field);
    // a bound date shows blank while the field is empty (no bill, or no date yet), not the
    // picker's minimum
    if (auto* e = qobject_cast<QDateTimeEdit*>(editor); e && e->specialValueText().isEmpty())
        e->setSpecialValueText(QStringLiteral(" "));
    link->updateReadOnly();
    link->refresh();
    return link;
}

FieldLink* FieldLink::bindLookup(QComboBox* combo, Dataset* ds, const QString& field, Dataset* lookup,
                                 const QString& keyField, const QString& displayField)
{
    return bindLookup(combo, ds, field,
                      {.rows = lookup, .keyed = nullptr, .keyField = keyField, .shownFields = {displayField}, .tagField = {}, .values = {}});
}

FieldLink* FieldLink::bindLookup(QComboBox* combo, Dataset* ds, const QString& field, const LookupList& list)
{
    auto* link = new FieldLink(combo, ds, field);
    link->m_list = list;
    // listed again when the list is read again, or forgets what it read by key
    const auto relist = [link] { link->fillLookup(); link->refresh(); };
    if (list.keyed)
        connect(list.keyed, &KeyedLookup::forgotten, link, relist);
    else if (list.rows)
        connect(list.rows, &Dataset::rowsReset, link, relist);
    link->fillLookup();
    link->updateReadOnly();
    link->refresh();
    return link;
}

void FieldLink::fillLookup()
{
    auto* combo = qobject_cast<QComboBox*>(m_editor.data());
    if (!combo || !m_list.isValid())
        return;
    m_updating = true;
    m_list.fill(combo, false);
    m_updating = false;
    // a long list takes typed text: leaving the text commits it
    if (combo->isEditable())
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, &FieldLink::commitTyped, Qt::UniqueConnection);
}

void FieldLink::commitTyped()
{
    commitLeft();
}

void FieldLink::commitLeft()
{
    if (m_updating)
        return;
    // Reached from the editor's own signals (Enter, focus leaving it): a box now would run its
    // loop inside the editor's event handling; it is shown once that is done, and the editor,
    // showing the field's value again, then takes the focus back.
    bool ok = true;
    {
        TAccessDialog::Deferral boxesWait;
        m_badValue = false;
        m_listTyped = false;
        ok = commit();
    }
    if (ok || !m_refused)
        return;
    // until its box is shown, a save must not take the field as it is
    m_refusalWaiting = true;
    TAccessDialog::afterDeferred(this, [this] {
        m_refusalWaiting = false;
        QWidget* e = m_editor;
        if (!m_badValue || !e || !e->isVisible() || !e->isEnabled())
            return;
        e->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(e)) {
            line->selectAll();
        } else if (auto* combo = qobject_cast<QComboBox*>(e); combo && combo->lineEdit()) {
            // the rows the text may mean, listed for the user to choose
            if (std::exchange(m_listTyped, false)) {
                m_updating = true;
                LookupList::listFor(combo, combo->currentText());
                m_updating = false;
                combo->showPopup();
            }
            combo->lineEdit()->selectAll();
        }
    });
}

QVariant FieldLink::editorValue() const
{
    QWidget* w = m_editor;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->toPlainText();
    if (auto* e = qobject_cast<QDateEdit*>(w)) {
        // a picker with a special value text shows a missing date at its minimum
        if (!e->specialValueText().isEmpty() && e->date() == e->minimumDate())
            return QVariant(QDate());
        return e->date();
    }
    if (auto* e = qobject_cast<QDateTimeEdit*>(w)) {
        if (!e->specialValueText().isEmpty() && e->dateTime() == e->minimumDateTime())
            return QVariant(QDateTime());
        return e->dateTime();
    }
    if (auto* e = qobject_cast<QCheckBox*>(w))
        return e->isChecked();
    if (auto* e = qobject_cast<QSpinBox*>(w))
        return e->value();
    if (auto* e = qobject_cast<QDoubleSpinBox*>(w))
        return QString::number(e->value(), 'f', e->decimals());
    if (auto* e = qobject_cast<QComboBox*>(w)) {
        if (m_list.isValid())
            return e->currentIndex() >= 0 ? e->currentData() : QVariant();
        return e->currentText();
    }
    return {};
}

QVariantList FieldLink::editorState() const
{
    QVariantList state{editorValue()};
    if (auto* e = qobject_cast<QComboBox*>(m_editor.data()))
        state << e->currentIndex() << e->currentText();
    return state;
}

QString FieldLink::shownText(const Field& f) const
{
    return f.displayText(!writable() || qobject_cast<QLabel*>(m_editor.data()));
}

bool FieldLink::writable() const
{
    const Field* f = m_ds ? m_ds->findField(m_field) : nullptr;
    return !m_readOnlyEditor && m_ds && m_ds->isOpen() && !m_ds->isReadOnly() && (!f || !f->isReadOnly())
           && (m_ds->isEditing() || m_ds->autoEdit());
}

void FieldLink::setEditorValue(const QVariant& v)
{
    QWidget* w = m_editor;
    Field* f = m_ds->findField(m_field);
    const QString text = f ? shownText(*f) : QString();
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->text() != text)
            e->setText(text);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        if (e->toPlainText() != text)
            e->setPlainText(text);
    } else if (auto* e = qobject_cast<QDateEdit*>(w)) {
        e->setDate(v.toDate().isValid() ? v.toDate() : e->minimumDate());
    } else if (auto* e = qobject_cast<QDateTimeEdit*>(w)) {
        e->setDateTime(v.toDateTime().isValid() ? v.toDateTime() : e->minimumDateTime());
    } else if (auto* e = qobject_cast<QCheckBox*>(w)) {
        e->setChecked(f && f->asBoolean());
    } else if (auto* e = qobject_cast<QSpinBox*>(w)) {
        e->setValue(f ? f->asInteger() : 0);
    } else if (auto* e = qobject_cast<QDoubleSpinBox*>(w)) {
        e->setValue(f ? f->asFloat() : 0.0);
    } else if (auto* e = qobject_cast<QLabel*>(w)) {
        e->setText(text);
    } else if (auto* e = qobject_cast<QComboBox*>(w)) {
        if (m_list.isValid()) {
            int i = v.isNull() ? -1 : e->findData(v);
            if (i < 0 && !v.isNull()) {
                // a long list lists the first rows: the value's row is read by key and added
                KeyedLookup::Entry row;
                try {
                    row = m_list.entryOf(v);
                } catch (const DatasetError&) {
                    // not read: the combo shows no row
                }
                if (!row.key.isNull())
                    i = LookupList::add(e, row);
            }
            e->setCurrentIndex(i);
        } else if (e->isEditable()) {
            e->setEditText(text);
        } else {
            e->setCurrentIndex(e->findText(text));
        }
    }
}

void FieldLink::refresh()
{
    if (!m_editor || !m_ds || m_updating)
        return;
    m_refused = false;
    m_updating = true;
    Field* f = m_ds->findField(m_field);
    setEditorValue(f && m_ds->recNo() >= 0 ? f->value() : QVariant());
    m_shown = editorState();
    m_updating = false;
}

void FieldLink::updateReadOnly()
{
    if (!m_editor || !m_ds)
        return;
    const bool writable = this->writable();
    QWidget* w = m_editor;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
        // a field that cannot be typed into is drawn on the window's colour, not as an edit
        QPalette p = w->palette();
        const QPalette app = QApplication::palette(w);
        p.setColor(QPalette::Base, writable ? app.color(QPalette::Base) : app.color(QPalette::Window));
        w->setPalette(p);
    }
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(!writable);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setReadOnly(!writable);
    else if (auto* e = qobject_cast<QAbstractSpinBox*>(w))
        e->setReadOnly(!writable);
    else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w))
        w->setEnabled(writable);
}

QString FieldLink::caption() const
{
    if (!m_editor || !m_editor->parentWidget())
        return {};
    // the label sits beside the editor, or beside the row the editor shares with its buttons
    for (const QWidget* panel = m_editor->parentWidget(); panel && panel != m_editor->window();
         panel = panel->parentWidget())
        for (const QLabel* l : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == m_editor) {
                QString text = l->text().trimmed();
                while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':')))
                    text.chop(1);
                return text;
            }
    return {};
}

bool FieldLink::commit()
{
    m_refused = false;
    if (!m_editor || !m_ds || !m_ds->isOpen() || m_ds->recNo() < 0)
        return false;
    Field* f = m_ds->findField(m_field);
    if (!f)
        return false;
    // Only what the user changed is written: a label shows, an editor nobody could type into
    // (or a read-only, calculated or looked-up field) holds only what it was shown, and an
    // editor still showing the field (a combo whose list lacks the stored value shows no row)
    // would write back less than the field holds.
    if (qobject_cast<QLabel*>(m_editor.data()) || !writable() || editorState() == m_shown)
        return true;
    if (auto* e = qobject_cast<QComboBox*>(m_editor.data()); e && m_list.isValid() && e->isEditable()) {
        // Typed text stands for the row it names (an exact code first); text no row holds, or
        // that several hold and none names, is refused and stays for the user to mend or to
        // choose among the rows it may mean. Nothing typed leaves the field as it is.
        const QString typed = e->currentText().trimmed();
        if (typed.isEmpty()) {
            refresh();
            return true;
        }
        int i = LookupList::chosenIndex(e);
        if (i < 0) {
            LookupList::Typed t;
            try {
                t = m_list.resolve(typed);
            } catch (const DatasetError& err) {
                // told as every failed read is: a lost connection in Chinese, and regained
                runGuarded([&] { throw err; });
                m_refused = true;
                return false;
            }
            if (t.outcome != LookupList::Typed::One) {
                const bool several = t.outcome == LookupList::Typed::Several;
                TAccessDialog::WarningBox(several ? LookupList::severalText(typed, caption()) : LookupList::noneText(typed, caption()));
                m_badValue = true;
                m_refused = true;
                m_listTyped = several;
                return false;
            }
            m_updating = true;
            i = LookupList::indexOf(e, t.entry);
            m_updating = false;
        }
        if (i != e->currentIndex() || e->currentText() != e->itemText(i)) {
            m_updating = true;
            e->setCurrentIndex(i);
            e->setEditText(e->itemText(i));
            m_updating = false;
            emit e->activated(i);   // taken as the user's choice, by this link and the window alike
            return true;
        }
    }
    const QVariant v = editorValue();
    // nothing typed: no edit starts
    const QVariant cur = f->value();
    if (shownText(*f) == (v.metaType().id() == QMetaType::QString ? v.toString() : QString()) && !cur.isNull())
        return true;
    if (cur.isNull() && ((v.metaType().id() == QMetaType::QString && v.toString().isEmpty()) || v.isNull()
                          || (v.metaType().id() == QMetaType::QDate && !v.toDate().isValid())
                          || (v.metaType().id() == QMetaType::QDateTime && !v.toDateTime().isValid())))
        return true;
    if (v.metaType() == cur.metaType() && v == cur)
        return true;
    bool notEditable = false;
    const bool ok = runGuarded([&] {
        if (!m_ds->isEditing()) {
            if (!m_ds->autoEdit()) {
                notEditable = true;
                Abort();
            }
            m_ds->edit();
        }
        try {
            f->setTypedValue(v);
        } catch (const BadValueError& e) {
            m_badValue = true;
            const QString shown = caption();
            if (shown.isEmpty())
                throw;
            throw e.forCaption(shown);
        }
    });
    // refused text stays for the user to mend; anything else shows the field again
    if (!ok && !m_badValue)
        refresh();
    m_refused = !ok && !notEditable;
    return ok;
}

void DropTyped(const Dataset& ds)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* grid = qobject_cast<DBGrid*>(w); grid && grid->dataset() == &ds)
            grid->closeEditors();
    // the bound editors show the field again (a refusal's box still to come finds nothing)
    const QList<FieldLink*> links = linkOfEditor().values();
    for (FieldLink* link : links)
        if (link->dataset() == &ds)
            link->refresh();
}

bool FieldLink::commitEditors(QWidget* scope, bool allLinks)
{
    bool ok = true;
    for (DBGrid* grid : scope->findChildren<DBGrid*>())
        if (grid->refusalWaiting() || !grid->commitEdit())
            ok = false;
    const QWidget* focus = QApplication::focusWidget();
    for (FieldLink* link : scope->findChildren<FieldLink*>()) {
        const QWidget* e = link->m_editor;
        const bool focused = e && focus && (e == focus || e->isAncestorOf(focus));
        if (!link->m_refusalWaiting && (allLinks || focused))
            link->commit();
        if (link->refused())
            ok = false;
    }
    return ok;
}
