#pragma once
// A large code list (the goods, the clients and counter-parties) held only as far as it is
// used. Rows come from the server by key (many keys in one statement) or by what the user
// types; a key asked once is not asked again until forget(), unless the caller asks again for
// a key that was missing. The rows held so far are one dataset, which fills, grid cells and
// their editors all read.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

class Dataset;

class KeyedLookup : public QObject
{
    Q_OBJECT
public:
    struct Source
    {
        QString columns;            // the select list
        QString table;
        QString keyField;           // the field a row is known by
        QStringList searchFields;   // the fields typed text is looked for in
        QString order;              // the order searches list rows in
    };
    // rows: the dataset that holds the rows read (closed until the first read).
    KeyedLookup(Dataset* rows, Source source, QObject* parent = nullptr);

    Dataset* rows() const { return m_rows; }
    const QString& keyField() const { return m_source.keyField; }
    const QString& table() const { return m_source.table; }

    // Whether a row with the field's value is held, or the value was asked for already.
    bool known(const QString& field, const QVariant& value) const;
    // Reads, in one statement, the rows of those values of the field that are not known; with
    // again, values asked before but not found are asked once more. Errors propagate (the
    // values count as asked).
    void fetch(const QString& field, const QVariantList& values, bool again = false);
    // fetch() of the values a column of a dataset holds in all its rows: what a grid or a
    // report shows is read in one statement.
    void fetchColumn(const QString& field, const Dataset& ds, int column);
    // Moves rows() to the first row whose field holds the value, reading it when it is not
    // held (again when it was missing before); false when the server has none.
    bool locate(const QString& field, const QVariant& value);
    // The same for the value a dataset's row holds in its column, for a list or fill that goes
    // row after row: a value not asked yet brings the values of every row of the column in one
    // statement, and one the server then lacks is not asked again until forget().
    bool locateForRow(const QString& field, const QVariant& value, const Dataset& ds, int column);
    // The same on several fields together (a client and a vendor may share a key): the rows of
    // the first field's value are read, then the row of all the values is located.
    bool locate(const QStringList& fields, const QVariantList& values);

    // Up to limit rows whose search fields hold the text (as written, in any case), in the
    // list order: the key, the shown fields and the tag field (when named) of each. Read from
    // the server each time.
    struct Entry
    {
        QVariant key;
        QStringList texts;
        QVariant tag;   // a value that tells rows of one key apart (a party's flag)
    };
    QList<Entry> search(const QString& text, const QStringList& shownFields, int limit, const QString& tagField = {}) const;
    // The same for the rows whose field (one of the search fields) is the text itself, in any case.
    QList<Entry> searchEqual(const QString& field, const QString& text, const QStringList& shownFields, int limit,
                             const QString& tagField = {}) const;
    const QStringList& searchFields() const { return m_source.searchFields; }

    // Drops every row and every answer: the list is read anew as it is used.
    void forget();

signals:
    // forget() ran: lists taken from it are out of date.
    void forgotten();

private:
    QString select(const QString& where) const;
    QList<Entry> read(const QString& where, const QString& pattern, const QStringList& shownFields, int limit,
                      const QString& tagField) const;

    QPointer<Dataset> m_rows;
    Source m_source;
    QHash<QString, QSet<QString>> m_asked;   // by lower-case field: values asked for
};
