#pragma once
// The list of a lookup combo (a grid cell's editor, a bill head's combo of clients): every row
// of a short list, or, for a long one, the rows that hold what the user types, asked of the
// server for a list read by key. Each entry stores the row's key, and its tag when one is named.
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

    // Rows a long list shows at once; the others are found by typing.
    static constexpr int kListedRows = 200;
    static constexpr int TagRole = Qt::UserRole + 1;

    static LookupList of(KeyedLookup* keyed, const QStringList& shownFields, const QString& tagField = {});

    bool isValid() const { return rows || keyed; }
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
    // The entry typed text in an editable combo stands for: the current one when the text is its
    // text, otherwise the first listed row (first is the index of the first row); -1 when the
    // text names none.
    static int typedIndex(const QComboBox* combo, int first);
};
