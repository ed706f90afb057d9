/*
 * Keeps rows of a table in one dataset, reading them from the server only as their values are
 * asked for. The locate methods look among the rows held, have fetch read what is lacking in one
 * statement, then look again. Values already asked for are remembered by field in m_asked, so a
 * fill does not repeat a query that found nothing. The searches go through read, which uses a
 * dataset of its own and leaves the held rows alone. forget drops both the rows and the memory of
 * what was asked.
 */
#include "data/KeyedLookup.h"

#include "data/Dataset.h"
#include "data/ServerProc.h"
#include "data/SqlUtil.h"

namespace {
// Typed text as a LIKE pattern that holds it anywhere: its %, _ and \ stand for themselves.
QString containsPattern(QString text)
{
    // The backslash goes first: done later, it would double those put before % and _. So 5%_a
    // becomes %5\%\_a%.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    text.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + text + QLatin1Char('%');
}

void requireIdentifier(const QString& name)
{
    if (!isSqlIdentifier(name))
        throw DatasetError(QStringLiteral("keyed lookup: '%1' is no field name").arg(name));
}
} // namespace

// The names checked here go into the SQL text itself, not as parameters, so a bad one throws
// before any statement is built.
KeyedLookup::KeyedLookup(Dataset* rows, Source source, QObject* parent)
    : QObject(parent), m_rows(rows), m_source(std::move(source))
{
    requireIdentifier(m_source.table);
    requireIdentifier(m_source.keyField);
    for (const QString& f : std::as_const(m_source.searchFields))
        requireIdentifier(f);
}

QString KeyedLookup::select(const QString& where) const
{
    // ORDER BY ends the statement, so read can append its LIMIT.
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
        .arg(m_source.columns, m_source.table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
             m_source.order);
}

// True also for a value that was asked for and not found: it means that asking again is needless,
// not that a row exists.
bool KeyedLookup::known(const QString& field, const QVariant& value) const
{
    const QString key = value.toString();
    if (m_asked.value(field.toLower()).contains(key))
        return true;
    return m_rows && m_rows->isOpen() && m_rows->findField(field)
        && !m_rows->lookupValue({field}, {key}, field).isNull();
}

void KeyedLookup::fetch(const QString& field, const QVariantList& values, bool again)
{
    if (!m_rows)
        return;
    requireIdentifier(field);
    QSet<QString>& asked = m_asked[field.toLower()];
    QStringList wanted;
    QSet<QString> seen;
    for (const QVariant& v : values) {
        const QString key = v.isNull() ? QString() : v.toString();
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        // again overrides only the memory of earlier questions; a value whose row is held is still
        // skipped below.
        if (!again && asked.contains(key))
            continue;
        if (m_rows->isOpen() && !m_rows->lookupValue({field}, {key}, field).isNull())
            continue;
        wanted << key;
    }
    if (wanted.isEmpty())
        return;
    // counted as asked first: a failing server is not asked again for every cell painted
    for (const QString& key : std::as_const(wanted))
        asked.insert(key);
    const QString anyOf = QStringLiteral(" = ANY(CAST(:keys AS text[]))");
    const bool byKey = field.compare(m_source.keyField, Qt::CaseInsensitive) == 0;
    if (!m_rows->isOpen()) {
        // the dataset's own statement reads the rows held by their keys (a reconnect re-reads them)
        m_rows->setSql(select(m_source.keyField + anyOf));
        // Opened for another field, the dataset starts with no keys and so no rows; the wanted
        // rows are then appended below. Opened by key, it has read them already.
        m_rows->setParam(QStringLiteral("keys"), byKey ? pgArrayText(wanted) : QStringLiteral("{}"));
        m_rows->open();
        if (byKey)
            return;
    }
    if (m_rows->appendRead(select(field + anyOf), {{QStringLiteral("keys"), pgArrayText(wanted)}}) == 0)
        return;
    // The dataset's statement must name every row held, or reading it again would lose the
    // appended ones: opened with A, then given B, it needs {A,B}.
    QStringList held;
    const int keyIndex = m_rows->fieldIndex(m_source.keyField);
    for (int r = 0, n = m_rows->recordCount(); r < n; ++r)
        held << m_rows->valueAt(r, keyIndex).toString();
    m_rows->setParam(QStringLiteral("keys"), pgArrayText(held));
}

void KeyedLookup::fetchColumn(const QString& field, const Dataset& ds, int column)
{
    QVariantList values;
    values.reserve(ds.recordCount());
    for (int r = 0, n = ds.recordCount(); r < n; ++r)
        values << ds.valueAt(r, column);
    // Repeated and empty values are dropped by fetch: 500 rows with 20 different codes ask for at
    // most 20.
    fetch(field, values);
}

bool KeyedLookup::locate(const QString& field, const QVariant& value)
{
    const QString key = value.isNull() ? QString() : value.toString();
    if (key.isEmpty() || !m_rows)
        return false;
    // a row held already is found in place: reports locate row after row
    if (const Field* held = m_rows->isOpen() ? m_rows->findField(field) : nullptr; held && m_rows->locate(*held, key))
        return true;
    // Asks even if an earlier question found nothing, so a row added since then is found.
    fetch(field, {key}, true);
    return m_rows->isOpen() && m_rows->locate(field, key);
}

bool KeyedLookup::locateForRow(const QString& field, const QVariant& value, const Dataset& ds, int column)
{
    const QString key = value.isNull() ? QString() : value.toString();
    if (key.isEmpty() || !m_rows)
        return false;
    if (const Field* held = m_rows->isOpen() ? m_rows->findField(field) : nullptr; held && m_rows->locate(*held, key))
        return true;
    // Not held but asked for before: the server had no such row, and a fill would otherwise query
    // once for each line showing it.
    if (known(field, key))
        return false;
    // The first line that misses reads the values of the whole column, so the following lines find
    // their rows held.
    if (column >= 0 && ds.recordCount() > 1)
        fetchColumn(field, ds, column);
    else
        fetch(field, {key});
    return m_rows->isOpen() && m_rows->locate(field, key);
}

bool KeyedLookup::locate(const QStringList& fields, const QVariantList& values)
{
    if (fields.size() == 1)
        return locate(fields.first(), values.value(0));
    const QVariant first = values.value(0);
    if (fields.isEmpty() || !m_rows || first.isNull() || first.toString().isEmpty())
        return false;
    if (m_rows->isOpen() && m_rows->locate(fields, values))
        return true;
    // the other rows of that key were read with it: ask again only when none is held
    if (m_rows->isOpen() && !m_rows->lookupValue({fields.first()}, {first}, fields.first()).isNull())
        return false;
    // Only the first field narrows the query; the others are matched among the rows it brought.
    fetch(fields.first(), {first}, true);
    return m_rows->isOpen() && m_rows->locate(fields, values);
}

namespace {
// Text without letters of two cases (digits, Chinese) is compared as it is, which the server
// does several times faster than without case.
bool cased(const QString& text)
{
    // "12" is the same in both cases and gives false; "a1" differs from "A1" and gives true.
    return text.toLower() != text.toUpper();
}
} // namespace

QList<KeyedLookup::Entry> KeyedLookup::search(const QString& text, const QStringList& shownFields, int limit,
                                               const QString& tagField) const
{
    QStringList holds;
    for (const QString& f : std::as_const(m_source.searchFields))
        holds << (cased(text) ? QStringLiteral("lower(%1) LIKE lower(:pattern)").arg(f) : f + QStringLiteral(" LIKE :pattern"));
    // With nothing to filter by, the first rows in the source's order are listed, up to limit.
    if (text.isEmpty() || holds.isEmpty())
        return read({}, {}, shownFields, limit, tagField);
    return read(QLatin1Char('(') + holds.join(QStringLiteral(" OR ")) + QLatin1Char(')'), containsPattern(text), shownFields,
                limit, tagField);
}

QList<KeyedLookup::Entry> KeyedLookup::searchEqual(const QString& field, const QString& text, const QStringList& shownFields,
                                                    int limit, const QString& tagField) const
{
    // The name goes into the SQL text; the search fields were checked on construction, so being
    // one of them is enough.
    if (!m_source.searchFields.contains(field, Qt::CaseInsensitive))
        throw DatasetError(QStringLiteral("keyed lookup: '%1' is no search field").arg(field));
    // The text is bound unescaped, since % and _ have no special meaning to =.
    return read(cased(text) ? QStringLiteral("lower(%1) = lower(:pattern)").arg(field) : field + QStringLiteral(" = :pattern"),
                text, shownFields, limit, tagField);
}

QList<KeyedLookup::Entry> KeyedLookup::read(const QString& where, const QString& pattern, const QStringList& shownFields,
                                             int limit, const QString& tagField) const
{
    QList<Entry> out;
    if (!m_rows)
        return out;
    // A separate dataset on the same connection: a search neither moves the current row of m_rows
    // nor adds to it.
    Dataset found(nullptr, m_rows->database().connectionName());
    found.setObjectName(m_rows->objectName());
    found.setSql(select(where) + QStringLiteral(" LIMIT :limit"));
    if (!where.isEmpty())
        found.setParam(QStringLiteral("pattern"), pattern);
    found.setParam(QStringLiteral("limit"), limit);
    found.open();
    const int key = found.fieldIndex(m_source.keyField);
    const int tag = tagField.isEmpty() ? -1 : found.fieldIndex(tagField);
    std::vector<int> shown;
    for (const QString& f : shownFields)
        shown.push_back(found.fieldIndex(f));
    for (int r = 0, n = found.recordCount(); r < n; ++r) {
        Entry e{.key = found.valueAt(r, key), .texts = {}, .tag = tag < 0 ? QVariant() : found.valueAt(r, tag)};
        // A field that is not in the result gives an empty text, so texts keeps the order and
        // length of shownFields.
        for (int f : shown)
            e.texts << (f < 0 ? QString() : found.valueAt(r, f).toString());
        out << e;
    }
    return out;
}

void KeyedLookup::forget()
{
    // Cleared and closed before the signal, because its receivers may list and look up again at
    // once and would otherwise meet the old rows.
    m_asked.clear();
    if (m_rows)
        m_rows->close();
    emit forgotten();
}
