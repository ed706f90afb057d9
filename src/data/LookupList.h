#pragma once
// The list of a lookup combo (a grid cell's editor, a bill head's combo of clients): every row
// of a short list, or, for a long one, the rows that hold what the user types, asked of the
// server for a list read by key. Each entry stores the row's key, and its tag when one is named.
// A list may also be a few fixed texts (a unit of weight), each its own key.
#include "data/KeyedLookup.h"

#include <QPointer>

class Dataset;
class QComboBox;

struct LookupList
{
    QPointer<Dataset> rows;        // the list held whole, or the rows of `keyed` read so far
    QPointer<KeyedLookup> keyed;   // a list read by key and by typed text; null for a list held whole
    QString keyField;
    QStringList shownFields;       // an entry's text: these fields, two blanks apart
    QString tagField;              // kept with each entry in TagRole
    QStringList values;            // a fixed list: these texts, each its own key (no rows)

    // Rows a long list shows at once; the others are found by typing.
    static constexpr int kListedRows = 200;
    static constexpr int TagRole = Qt::UserRole + 1;

    static LookupList of(KeyedLookup* keyed, const QStringList& shownFields, const QString& tagField = {});
    static LookupList ofValues(const QStringList& values);

    bool isValid() const { return rows || keyed || !values.isEmpty(); }
    // Up to limit rows whose shown fields hold the text (every row for no text), in the list's order.
    QList<KeyedLookup::Entry> entries(const QString& text, int limit) const;
    // The entry of the key (with that tag, when given), read by key when not held; an entry
    // without key when there is none.
    KeyedLookup::Entry entryOf(const QVariant& key, const QVariant& tag = {}) const;

    // Lists the rows in the combo, after an empty entry when asked. A long list makes the combo
    // editable: it lists the first rows, and then, as the user types, the rows that hold the
    // text. A server that cannot list them leaves the list empty.
    void fill(QComboBox* combo, bool emptyEntry) const;
    // The same, and a short list takes typed text as a long one does (a grid cell's editor): a
    // text no row holds then lists none, and its editor can refuse it with a box.
    void fillTyped(QComboBox* combo, bool emptyEntry) const;
    // Adds the entry at the index (the end for -1) and answers where it went.
    static int add(QComboBox* combo, const KeyedLookup::Entry& entry, int at = -1);
    // The index of the entry (by key, and tag when it has one), added at the end when the combo
    // does not list it.
    static int indexOf(QComboBox* combo, const KeyedLookup::Entry& entry);

    // What text typed into a look-up stands for. A row whose code (the first field it is looked
    // for in) is the text, in any case, wins; then a row whose next field is the text, field by
    // field; without one, the one row that holds the text. Text that several rows hold, none of
    // them by name, or that names several by the same field, is settled by none of them: the
    // user chooses among them. The rows are read from the server for a list read by key.
    struct Typed
    {
        enum Outcome { One, Several, None };
        Outcome outcome = None;
        KeyedLookup::Entry entry;   // One: the row
    };
    Typed resolve(const QString& text) const;
    // The combo's own entry when the user chose it from the list (the text is that entry's
    // text), the combo takes no typed text, or nothing is typed; -1 when the text is to be
    // resolved.
    static int chosenIndex(const QComboBox* combo);
    // Lists, in an editable combo, the rows that hold the text, keeping the text.
    static void listFor(QComboBox* combo, const QString& text);
    // The box of a typed text that no row holds or several rows hold ("项目" for no caption).
    static QString noneText(const QString& typed, const QString& caption);
    static QString severalText(const QString& typed, const QString& caption);
};
