#include "data/LookupList.h"

#include "data/Dataset.h"
#include "data/DatasetError.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
void show(QComboBox* combo, const QList<KeyedLookup::Entry>& rows, bool emptyEntry)
{
    combo->clear();
    if (emptyEntry)
        combo->addItem(QString(), QVariant());
    for (const KeyedLookup::Entry& e : rows)
        LookupList::add(combo, e);
}

// Makes the combo editable: as the user types, it lists the rows that hold the text.
void listWhatIsTyped(QComboBox* combo, const LookupList& list, bool emptyEntry)
{
    const QString shown = combo->currentText();
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setEditText(shown);
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo, list, emptyEntry](const QString& text) {
        if (!list.isValid())
            return;
        try {
            show(combo, list.entries(text.trimmed(), LookupList::kListedRows), emptyEntry);
        } catch (const DatasetError&) {
            show(combo, {}, emptyEntry);   // the server could not list them: nothing to pick
        }
        combo->setEditText(text);
    });
}
} // namespace

LookupList LookupList::of(KeyedLookup* keyed, const QStringList& shownFields, const QString& tagField)
{
    return {.rows = keyed ? keyed->rows() : nullptr, .keyed = keyed, .keyField = keyed ? keyed->keyField() : QString(),
            .shownFields = shownFields, .tagField = tagField};
}

QList<KeyedLookup::Entry> LookupList::entries(const QString& text, int limit) const
{
    if (keyed)
        return keyed->search(text, shownFields, limit, tagField);
    QList<KeyedLookup::Entry> out;
    if (!rows)
        return out;
    const Dataset& ds = *rows;
    std::vector<int> shown;
    for (const QString& f : shownFields)
        shown.push_back(ds.fieldIndex(f));
    const int key = ds.fieldIndex(keyField);
    const int tag = tagField.isEmpty() ? -1 : ds.fieldIndex(tagField);
    QStringList parts;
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
    if (key.isNull() || key.toString().isEmpty() || !rows)
        return e;
    if (keyed)
        keyed->fetch(keyField, {key});
    if (!rows->isOpen())
        return e;
    // read in place: the list's current row stays where a window may show it
    const bool tagged = !tagField.isEmpty() && rows->findField(tagField);
    QStringList fields{keyField};
    QVariantList values{key};
    if (tagged && !tag.isNull()) {
        fields << tagField;
        values << tag;
    }
    const auto valueOf = [&](const QString& f) { return rows->lookupValue(fields, values, f); };
    e.key = valueOf(keyField);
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
    if (first.size() <= kListedRows) {
        if (wasEditable)
            combo->setEditable(false);
        show(combo, first, emptyEntry);
        return;
    }
    show(combo, first.mid(0, kListedRows), emptyEntry);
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
    if (at < 0 || at > combo->count())
        at = combo->count();
    combo->insertItem(at, entry.texts.join(QStringLiteral("  ")), entry.key);
    if (!entry.tag.isNull())
        combo->setItemData(at, entry.tag, TagRole);
    return at;
}

int LookupList::typedIndex(const QComboBox* combo, int first)
{
    const int i = combo->currentIndex();
    if (!combo->isEditable() || combo->currentText().isEmpty() || combo->itemText(i) == combo->currentText())
        return i;
    return combo->count() > first ? first : -1;
}
