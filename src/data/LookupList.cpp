/*
 * Turns a list of rows into combo entries, and typed text back into one row. The rows come from a
 * KeyedLookup that asks the server, a dataset held whole, or a few fixed texts; entries(),
 * entryOf() and resolve() branch on which of the pointers is set. fill() decides by the number of
 * rows whether the combo is a plain list or an editable one that is listed anew at each edit. For
 * an editable combo chosenIndex() comes first, and resolve() is for the text it answers -1 for.
 */
#include "data/LookupList.h"

#include "data/Dataset.h"
#include "data/DatasetError.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace {
void show(QComboBox* combo, const QList<KeyedLookup::Entry>& rows, bool emptyEntry)
{
    // On an editable combo, clearing and adding the first item also changes the edit text, so a
    // caller that must keep the text puts it back afterwards.
    combo->clear();
    if (emptyEntry)
        combo->addItem(QString(), QVariant());
    for (const KeyedLookup::Entry& e : rows)
        LookupList::add(combo, e);
    // the list as wide as its longest row: rows alike are told apart, not cut short alike
    QAbstractItemView* view = combo->view();
    // The size hint can be -1, which max() turns into 0; scroll bar and frame are added because
    // they take their room from the row's text.
    view->setMinimumWidth(std::max(0, view->sizeHintForColumn(0)) + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                          + 2 * view->frameWidth() + 4);
}

// Makes the combo editable: as the user types, it lists the rows that hold the text.
void listWhatIsTyped(QComboBox* combo, const LookupList& list, bool emptyEntry)
{
    // Read before the mode changes and put back below, so that the shown text survives the new
    // line edit.
    const QString shown = combo->currentText();
    combo->setEditable(true);
    // Otherwise Enter would insert the typed text as an item of its own, one without a key.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setEditText(shown);
    // The list is captured by value, since the caller's may be gone by the next keystroke; its
    // QPointers turn null with their objects, which isValid() then sees. With combo as the
    // context, the connection ends with the combo.
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo, list, emptyEntry](const QString& text) {
        if (!list.isValid())
            return;
        try {
            show(combo, list.entries(text.trimmed(), LookupList::kListedRows), emptyEntry);
        } catch (const DatasetError&) {
            show(combo, {}, emptyEntry);   // the server could not list them: nothing to pick
        }
        // show() has disturbed the edit text. setEditText() does not emit textEdited, so this does
        // not start the slot again.
        combo->setEditText(text);
    });
}
} // namespace

LookupList LookupList::of(KeyedLookup* keyed, const QStringList& shownFields, const QString& tagField)
{
    // A null keyed gives a list for which isValid() is false and entries() is empty.
    return {.rows = keyed ? keyed->rows() : nullptr, .keyed = keyed, .keyField = keyed ? keyed->keyField() : QString(),
            .shownFields = shownFields, .tagField = tagField, .values = {}};
}

LookupList LookupList::ofValues(const QStringList& values)
{
    return {.rows = nullptr, .keyed = nullptr, .keyField = {}, .shownFields = {}, .tagField = {}, .values = values};
}

QList<KeyedLookup::Entry> LookupList::entries(const QString& text, int limit) const
{
    if (keyed)
        return keyed->search(text, shownFields, limit, tagField);
    QList<KeyedLookup::Entry> out;
    if (!rows) {
        for (const QString& v : values)
            if (out.size() < limit && (text.isEmpty() || v.contains(text, Qt::CaseInsensitive)))
                out << KeyedLookup::Entry{.key = v, .texts = {v}, .tag = {}};
        return out;
    }
    const Dataset& ds = *rows;
    std::vector<int> shown;
    for (const QString& f : shownFields)
        shown.push_back(ds.fieldIndex(f));
    const int key = ds.fieldIndex(keyField);
    const int tag = tagField.isEmpty() ? -1 : ds.fieldIndex(tagField);
    QStringList parts;
    // Rows are read by number, and the scan stops once limit rows are found. Empty text takes each
    // row, even when no fields are shown.
    for (int r = 0, n = ds.recordCount(); r < n && out.size() < limit; ++r) {
        parts.clear();
        bool holds = text.isEmpty();
        for (int f : shown) {
            parts << ds.valueAt(r, f).toString();
            holds = holds || parts.last().contains(text, Qt::CaseInsensitive);
        }
        if (holds)
            out << KeyedLookup::Entry{.key = ds.valueAt(r, key), .texts = parts, .tag = tag < 0 ? QVariant() : ds.valueAt(r, tag)};
    }
    return out;
}

KeyedLookup::Entry LookupList::entryOf(const QVariant& key, const QVariant& tag) const
{
    KeyedLookup::Entry e;
    if (key.isNull() || key.toString().isEmpty())
        return e;
    if (!rows) {
        // The key must match exactly, case included, unlike typed text in entries() and resolve().
        if (values.contains(key.toString()))
            e = {.key = key.toString(), .texts = {key.toString()}, .tag = {}};
        return e;
    }
    // A key already known is not asked for again. Errors of the read pass on to the caller, as
    // nothing here catches them.
    if (keyed)
        keyed->fetch(keyField, {key});
    if (!rows->isOpen())
        return e;
    // read in place: the list's current row stays where a window may show it
    const bool tagged = !tagField.isEmpty() && rows->findField(tagField);
    QStringList fields{keyField};
    QVariantList values{key};
    // Without a tag the key alone picks the row; with one, both must match, which tells apart two
    // rows that share a key.
    if (tagged && !tag.isNull()) {
        fields << tagField;
        values << tag;
    }
    const auto valueOf = [&](const QString& f) { return rows->lookupValue(fields, values, f); };
    e.key = valueOf(keyField);
    // A null key means that no row matched, so the entry goes back without key or texts.
    if (e.key.isNull())
        return e;
    for (const QString& f : shownFields)
        e.texts << valueOf(f).toString();
    if (tagged)
        e.tag = valueOf(tagField);
    return e;
}

void LookupList::fill(QComboBox* combo, bool emptyEntry) const
{
    // a list read by key asks the server for one row more than a list shows: more means long
    QList<KeyedLookup::Entry> first;
    try {
        first = entries({}, kListedRows + 1);
    } catch (const DatasetError&) {
        // the server could not list them: an empty list, and the value stays as it is
    }
    const bool wasEditable = combo->isEditable();
    // With 200 or fewer rows the list is whole; a 201st proves that it is long, and is not shown
    // itself. A failed read leaves no rows and so counts as short.
    if (first.size() <= kListedRows) {
        // Leaving the editable mode deletes the line edit and its connection, so a later
        // listWhatIsTyped() does not add a second one.
        if (wasEditable)
            combo->setEditable(false);
        show(combo, first, emptyEntry);
        return;
    }
    show(combo, first.mid(0, kListedRows), emptyEntry);
    // A combo that is already editable is not connected here: a second connection would list the
    // rows twice at each edit.
    if (!wasEditable)
        listWhatIsTyped(combo, *this, emptyEntry);
}

void LookupList::fillTyped(QComboBox* combo, bool emptyEntry) const
{
    fill(combo, emptyEntry);
    if (!combo->isEditable())
        listWhatIsTyped(combo, *this, emptyEntry);
}

int LookupList::add(QComboBox* combo, const KeyedLookup::Entry& entry, int at)
{
    // An index outside 0 to count() means the end: with 3 items, -1 and 4 both become 3.
    if (at < 0 || at > combo->count())
        at = combo->count();
    combo->insertItem(at, entry.texts.join(QStringLiteral("  ")), entry.key);
    if (!entry.tag.isNull())
        combo->setItemData(at, entry.tag, TagRole);
    return at;
}

int LookupList::indexOf(QComboBox* combo, const KeyedLookup::Entry& entry)
{
    // An entry without a tag matches the first item of its key, whatever tag that item carries.
    for (int r = 0; r < combo->count(); ++r)
        if (combo->itemData(r) == entry.key && (entry.tag.isNull() || combo->itemData(r, TagRole) == entry.tag))
            return r;
    return add(combo, entry);
}

LookupList::Typed LookupList::resolve(const QString& typed) const
{
    const QString text = typed.trimmed();
    Typed out;
    if (text.isEmpty() || !isValid())
        return out;
    const auto one = [&out](const KeyedLookup::Entry& e) {
        out = {.outcome = Typed::One, .entry = e};
        return out;
    };
    const auto several = [&out] {
        out.outcome = Typed::Several;
        return out;
    };
    if (keyed) {
        // each field in turn by the server, code first; two rows are enough to know
        for (const QString& f : keyed->searchFields()) {
            const QList<KeyedLookup::Entry> named = keyed->searchEqual(f, text, shownFields, 2, tagField);
            if (named.size() == 1)
                return one(named.first());
            // Two rows of the same name settle it as Several; later fields are not tried to part
            // them.
            if (named.size() > 1)
                return several();
        }
        const QList<KeyedLookup::Entry> holding = keyed->search(text, shownFields, 2, tagField);
        if (holding.size() == 1)
            return one(holding.first());
        return holding.isEmpty() ? out : several();
    }
    // a list held whole: one pass over its rows (or its texts)
    const QList<KeyedLookup::Entry> holding = entries(text, std::numeric_limits<int>::max());
    // Fixed texts have no shown fields, but each of their entries holds one text, hence 1.
    const qsizetype fields = rows ? shownFields.size() : 1;
    // With the first fields A1 and A10, typing a1 is held by both but equals one, so A1 wins;
    // typing a equals neither and, with no match in later fields, gives Several. Comparing just
    // the holding rows loses none, since a field equal to the text also holds it.
    for (qsizetype f = 0; f < fields; ++f) {
        const KeyedLookup::Entry* named = nullptr;
        int count = 0;
        for (const KeyedLookup::Entry& e : holding)
            if (e.texts.value(f).trimmed().compare(text, Qt::CaseInsensitive) == 0 && count++ == 0)
                named = &e;
        if (count == 1)
            return one(*named);
        if (count > 1)
            return several();
    }
    if (holding.size() == 1)
        return one(holding.first());
    return holding.isEmpty() ? out : several();
}

int LookupList::chosenIndex(const QComboBox* combo)
{
    const int i = combo->currentIndex();
    // The current index is tested before the other items, so of two entries with the same text the
    // one picked is kept.
    if (!combo->isEditable() || combo->currentText().trimmed().isEmpty() || (i >= 0 && combo->itemText(i) == combo->currentText()))
        return i;
    // the whole text of a listed entry, as the list shows it
    for (int r = 0; r < combo->count(); ++r)
        if (!combo->itemText(r).isEmpty() && combo->itemText(r) == combo->currentText())
            return r;
    return -1;
}

void LookupList::listFor(QComboBox* combo, const QString& text)
{
    // A combo that is not editable has no line edit to emit from.
    if (!combo->isEditable())
        return;
    combo->setEditText(text);
    // as if typed: the combo lists what holds it
    emit combo->lineEdit()->textEdited(text);
}

QString LookupList::noneText(const QString& typed, const QString& caption)
{
    // One arg() call fills both places in a single pass, so a %2 within the typed text stays as
    // typed. X9 with the caption 客户 gives 没有与“X9”相符的“客户”，请重新输入。
    return QStringLiteral("没有与“%1”相符的%2，请重新输入。")
        .arg(typed, caption.isEmpty() ? QStringLiteral("项目") : QStringLiteral("“%1”").arg(caption));
}

QString LookupList::severalText(const QString& typed, const QString& caption)
{
    return QStringLiteral("有多个%2与“%1”相符，请从列表中选定一个，或输入完整的编码。")
        .arg(typed, caption.isEmpty() ? QStringLiteral("项目") : QStringLiteral("“%1”").arg(caption));
}
