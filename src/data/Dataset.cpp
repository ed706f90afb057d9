/*
 * Keeps the rows of a query in memory as a page of cells with one current row, and lets callers
 * move, search, edit, post and delete there. Rows come through PgRowReader, or through the Qt
 * driver if that cannot start, and bindFields maps query columns to row slots before rows are
 * stored. Moving ends an edit first, and moves and changes finish with syncDetails, so that linked
 * datasets bring in the page of the new master row. Calculated cells are filled when read, with
 * the calculated row standing in for the current one. Searches build hash indexes, which are
 * dropped when rows or indexed values change.
 */
#include "data/Dataset.h"

#include "data/DatasetError.h"
#include "data/DateText.h"
#include "data/DatasetWriter.h"
#include "data/PgRowReader.h"
#include "data/Reconnect.h"
#include "data/SilentAbort.h"
#include "data/Transaction.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <libpq-fe.h>
#include <limits>
#include <utility>

namespace {
constexpr int kNumericOid = 1700;

// Anything the switch does not list is kept as text, so an unusual server type can still be shown.
Field::Type typeOf(const QSqlField& f)
{
    switch (f.metaType().id()) {
    case QMetaType::QString: return Field::String;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return Field::Integer;
    case QMetaType::Double: case QMetaType::Float:
        // The driver gives numeric as a floating type as well, so only the oid tells an exact
        // amount from a real float.
        return f.typeID() == kNumericOid ? Field::Money : Field::Float;
    case QMetaType::QDate: return Field::Date;
    case QMetaType::QDateTime: case QMetaType::QTime: return Field::DateTime;
    case QMetaType::Bool: return Field::Boolean;
    case QMetaType::QByteArray: return Field::Bytes;
    default: return Field::String;
    }
}
// What a column of the server's type (oid and type modifier) holds: numeric(p, s), varchar(n)
// and char(n) say it in the modifier, smallint and integer in their type.
Field::ColumnLimit limitOf(unsigned oid, int typmod)
{
    switch (oid) {
    case 21:
        return {.maxInteger = 32767};
    case 23:
        return {.maxInteger = 2147483647};
    case kNumericOid:
        // The modifier is offset by 4, with the precision in the upper 16 bits and the scale in
        // the lower: numeric(18,2) arrives as 18 * 65536 + 2 + 4 = 1179654, which gives back 18
        // and 2. A numeric without precision has -1 and gets no limit.
        if (typmod >= 4) {
            const int p = ((typmod - 4) >> 16) & 0xffff, s = (typmod - 4) & 0xffff;
            // A scale that comes out above the precision gives no limit at all rather than a
            // misleading one.
            if (s <= p)
                return {.precision = p, .scale = s};
        }
        return {};
    case 1042: case 1043:
        // The same offset of 4: varchar(20) arrives as 24 and gives length 20, while a varchar
        // without length has -1 and stays unlimited.
        return typmod > 4 ? Field::ColumnLimit{.length = typmod - 4} : Field::ColumnLimit{};
    default:
        return {};
    }
}

// The same from the driver's field, which gives numeric(p, s) as length p and precision s and
// varchar(n) as length n.
Field::ColumnLimit limitOf(const QSqlField& f)
{
    const int oid = f.typeID();
    // Without a length the oid alone decides: smallint and integer still get their range, numeric
    // and the text types get no limit.
    if (f.length() <= 0)
        return limitOf(oid, -1);
    // The driver's numbers are packed back into the server's modifier, so that one function holds
    // the rules: length 18 and precision 2 become 1179654 again, a varchar of 20 becomes 24.
    return limitOf(oid, oid == kNumericOid ? ((f.length() << 16) | std::max(0, f.precision())) + 4 : f.length() + 4);
}

// The name of a dataset's connection (empty: the shared one), without opening anything.
QString ownConnectionName(const QString& name)
{
    // The empty name is spelled out, so that it can be compared with the name a connection
    // reports, as reopenUnchanged does.
    return name.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : name;
}

// Every dataset alive, for re-reading after a regained connection.
QList<Dataset*>& liveDatasets()
{
    // A static inside the function is made on first use, so it exists before the first dataset
    // registers, whenever that one is constructed.
    static QList<Dataset*> all;
    return all;
}
} // namespace


// ---------------------------------------------------------------- Dataset basics

bool Dataset::Page::pending() const
{
    // Tells masterChanged whether a page must be parked when the master moves on; a page with
    // nothing to send is dropped and read again later.
    if (hasDeletes())
        return true;
    for (const auto& r : rows)
        if (r->status != Unchanged)
            return true;
    return false;
}

// Rows withdrawn before they were saved also lie in the deleted list, still marked Inserted. They
// do not count here, since the server is not known to hold them.
bool Dataset::Page::hasDeletes() const
{
    return std::any_of(deleted.begin(), deleted.end(), [](const auto& r) { return r->status != Inserted; });
}

Dataset::Dataset(QObject* parent, const QString& connectionName)
    : QObject(parent), m_connection(connectionName)
{
    liveDatasets().append(this);
}

// Links are cut on both sides, so that neither the master nor a detail keeps a pointer to this
// dataset. The details stay open with the rows they have.
Dataset::~Dataset()
{
    liveDatasets().removeOne(this);
    // The entries are found by the dataset's address; one left behind could be taken for that of a
    // later dataset at the same address.
    lostWrites().sent.remove(this);
    // The cursor is held past its transaction and would otherwise stay on the server until the
    // session ends.
    closeCursor();
    if (m_master) {
        auto& d = m_master->m_details;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    for (Dataset* d : m_details)
        d->m_master = nullptr;
}

QSqlDatabase Dataset::database() const
{
    // ready and signed in: a connection the server dropped is regained, never opened bare
    return Reconnect::connection(m_connection);
}

QString Dataset::what() const
{
    return objectName().isEmpty() ? QStringLiteral("dataset") : objectName();
}

void Dataset::requireOpen(const char* step) const
{
    if (m_state == Inactive)
        throw DatasetError(QStringLiteral("%1: cannot %2 a closed dataset").arg(what(), QLatin1String(step)));
}

// The parameters are kept, so a new statement finds the values set for the earlier one under the
// same names.
void Dataset::setSql(const QString& sql)
{
    close();
    m_sql = sql;
}

// Names are stored in lower case and without the colon: ":Id" and "ID" both set "id". The driver
// path looks its placeholders up in the same form.
void Dataset::setParam(const QString& name, const QVariant& value)
{
    QString n = name.toLower();
    if (n.startsWith(u':'))
        n.remove(0, 1);
    m_params.insert(n, value);
}

// Tells only of real changes. Several methods set m_state directly instead, because their signals
// must wait until the current row and the flags are in place.
void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    if (notify())
        emit stateChanged(s);
}

void Dataset::emitReset()
{
    // The index goes before the signals, so a handler that searches is not led to row numbers of
    // the earlier rows.
    invalidateIndex();
    if (notify()) {
        emit aboutToReset();
        emit rowsReset();
        emit currentRowChanged(m_cur);
    }
}

// Calls nest: only the one that brings the count back to zero catches up on the signals, and a
// call with the count already at zero does nothing.
void Dataset::enableControls()
{
    if (m_disabled > 0 && --m_disabled == 0) {
        if (m_resetWhileDisabled) {
            m_resetWhileDisabled = false;
            emit aboutToReset();
            emit rowsReset();
            emit stateChanged(m_state);
            emit currentRowChanged(m_cur);
        }
        // syncDetails returns at once while controls are disabled, so the details catch up here,
        // whether or not a reset was held back.
        syncDetails();
    }
}

// ---------------------------------------------------------------- fields

Field* Dataset::findField(const QString& name) const
{
    // handlers name the same fields row after row: each spelling is lowered once
    if (const auto it = m_fieldBySpelling.constFind(name); it != m_fieldBySpelling.constEnd())
        return *it;
    // Only hits are remembered per spelling. A name not found is looked up afresh each time, so a
    // field defined later is found.
    Field* f = m_fieldByName.value(name.toLower(), nullptr);
    if (f)
        m_fieldBySpelling.insert(name, f);
    return f;
}

// Made for names written as literals in the code: first a small table by the literal's address,
// then a hash by its bytes, and last the lookup by QString. A missing field answers null and
// leaves nothing in the caches.
Field* Dataset::findField(const char* name) const
{
    // Has to stay a power of two, because the slot is cut out with a mask of kSlots - 1.
    constexpr quintptr kSlots = 128;
    const quintptr at = reinterpret_cast<quintptr>(name);
    // Mixes two parts of the address so that neighbouring literals spread out: 0x1000 gives (0x200
    // ^ 0x4) & 127 = 4, and 0x1008 gives 5.
    const quintptr slot = ((at >> 3) ^ (at >> 10)) & (kSlots - 1);
    if (!m_literalSlots.empty()) {
        const LiteralSlot& s = m_literalSlots[slot];
        // The address alone is not enough: a buffer can be filled with another name later, so the
        // text is compared as well.
        if (s.at == name && qstrcmp(name, s.text.constData()) == 0)
            return s.field;
    }
    const QByteArray key = QByteArray::fromRawData(name, qstrlen(name));   // no copy
    auto it = m_fieldByLiteral.constFind(key);
    if (it == m_fieldByLiteral.constEnd()) {
        Field* f = findField(QString::fromUtf8(key));   // as a literal converts
        if (!f)
            return nullptr;
        // The key used for the search only points at the caller's bytes; what goes into the hash
        // is a copy that outlives them.
        it = m_fieldByLiteral.insert(QByteArray(name), f);
    }
    if (m_literalSlots.empty())
        m_literalSlots.resize(kSlots);
    // Two names that share a slot simply replace each other there; the hash behind it still knows
    // both.
    m_literalSlots[slot] = LiteralSlot{.at = name, .text = it.key(), .field = *it};
    return *it;
}

// For fields the caller cannot do without: a missing one throws with the dataset's name. Where a
// field may be absent, findField answers null instead.
Field& Dataset::fieldByName(const char* name)
{
    Field* f = findField(name);
    if (!f)
        throw DatasetError(QStringLiteral("%1: field '%2' not found").arg(what(), QString::fromUtf8(name)));
    return *f;
}

Field& Dataset::fieldByName(const QString& name)
{
    Field* f = findField(name);
    if (!f)
        throw DatasetError(QStringLiteral("%1: field '%2' not found").arg(what(), name));
    return *f;
}

int Dataset::fieldIndex(const QString& name) const
{
    // fields are listed in the order of their row slots
    Field* f = findField(name);
    return f ? f->m_index : -1;
}

// Fields can be added while the dataset is open, so the rows held are widened too: shown, deleted
// and parked ones, their originals and the edit backup. Cells are reached by slot number, and a
// shorter row would have no cell for the new field.
Field* Dataset::makeField(const QString& name, Field::Kind kind, Field::Type type)
{
    auto f = std::unique_ptr<Field>(new Field(this, name, kind, type));
    // The slot is also the field's place in m_fieldList, because both grow together here; valueAt
    // relies on that.
    f->m_index = m_slots++;
    Field* raw = f.get();
    m_fieldStore.push_back(std::move(f));
    m_fieldList.push_back(raw);
    m_fieldByName.insert(name.toLower(), raw);
    // rows already held get the new slot
    auto grow = [this](Page* p) {
        if (!p) return;
        // An empty original means that none was kept, which post and remove test for, so it must
        // stay empty and is not widened.
        for (auto& r : p->rows) { r->v.resize(m_slots); if (!r->orig.empty()) r->orig.resize(m_slots); }
        for (auto& r : p->deleted) { r->v.resize(m_slots); if (!r->orig.empty()) r->orig.resize(m_slots); }
    };
    grow(m_page.get());
    for (auto& p : m_parked)
        grow(p.second.get());
    // As with the originals, empty means that there is no backup.
    if (!m_editBackup.empty())
        m_editBackup.resize(m_slots);
    return raw;
}

// A field that exists is returned as it is: the type asked for is not applied to it.
Field& Dataset::defineField(const QString& name, Field::Type type)
{
    if (Field* f = findField(name))
        return *f;
    return *makeField(name, Field::Data, type);
}

// Unlike defineField this refuses a known name, since one name cannot be both stored and
// calculated.
Field& Dataset::addCalcField(const QString& name, Field::Type type)
{
    if (findField(name))
        throw DatasetError(QStringLiteral("%1: field '%2' defined twice").arg(what(), name));
    return *makeField(name, Field::Calculated, type);
}

// A field with its own calculation can be worked out alone by valueAt, without running the handler
// for the whole row. Such a calculation should therefore not count on onCalcFields having run.
Field& Dataset::addCalcField(const QString& name, Field::Type type, std::function<void(Dataset&)> ownCalc)
{
    Field& f = addCalcField(name, type);
    f.m_ownCalc = std::move(ownCalc);
    return f;
}

Field& Dataset::addLookupField(const QString& name, Field::Type type, Dataset* lookup, const QStringList& keyFields,
                               const QStringList& lookupKeyFields, const QString& resultField)
{
    if (findField(name))
        throw DatasetError(QStringLiteral("%1: field '%2' defined twice").arg(what(), name));
    Field* f = makeField(name, Field::Lookup, type);
    f->m_lookupDef = Field::LookupDef{lookup, keyFields, lookupKeyFields, resultField};
    // found on its own: a column of it (a grid's, a total's) calculates no whole row
    f->m_ownCalc = [f](Dataset& ds) { ds.resolveLookup(*f); };
    // A change in the rows looked up can alter a result in any row here, so all calculated cells
    // are marked stale. Moving the lookup's current row changes no result and is not listened to.
    auto stale = [this] { invalidateCalcFields(); };
    connect(lookup, &Dataset::rowsReset, this, stale);
    connect(lookup, &Dataset::rowChanged, this, stale);
    connect(lookup, &Dataset::rowRemoved, this, stale);
    connect(lookup, &Dataset::rowInserted, this, stale);
    connect(lookup, &Dataset::rowsAppended, this, stale);
    return *f;
}

void Dataset::setAutoEdit(bool on)
{
    if (on == m_autoEdit)
        return;
    m_autoEdit = on;
    emit editabilityChanged();
}

// Only marks the rows; the work is done when a cell is next read. Parked pages are marked too,
// because they come back later without being read again.
void Dataset::invalidateCalcFields()
{
    auto inv = [](Page* p) { if (p) for (auto& r : p->rows) r->calcValid = false; };
    inv(m_page.get());
    for (auto& p : m_parked)
        inv(p.second.get());
    if (notify())
        emit valuesChanged();
}

// While a row is being calculated it stands in for the current one, so that handlers reading
// fields see that row. Null means closed, empty or without a current row.
Dataset::Row* Dataset::activeRow() const
{
    if (m_calcRow)
        return m_calcRow;
    if (!m_page || m_cur < 0 || m_cur >= static_cast<int>(m_page->rows.size()))
        return nullptr;
    return m_page->rows[m_cur].get();
}

// Answers -1 when the calculated row is not in the shown page.
int Dataset::activeRecNo() const
{
    if (!m_calcRow)
        return m_cur;
    // the caller of the calculation knows the row's place; a search is the fallback
    if (m_page && m_calcIndex >= 0 && m_calcIndex < recordCount() && m_page->rows[m_calcIndex].get() == m_calcRow)
        return m_calcIndex;
    if (m_page)
        for (int i = 0; i < static_cast<int>(m_page->rows.size()); ++i)
            if (m_page->rows[i].get() == m_calcRow)
                return i;
    return -1;
}

// Runs the work with the given row as the active one. What was set before is put back by the
// destructor, so it also happens when the work throws, and a calculation can start another inside
// it.
void Dataset::calcIn(Row* row, int index, const std::function<void()>& work) const
{
    Row* previousRow = m_calcRow;
    const int previousIndex = m_calcIndex;
    const State previousState = m_state;
    struct Restore
    {
        const Dataset* ds;
        Row* row;
        int index;
        State state;
        ~Restore()
        {
            ds->m_calcRow = row;
            ds->m_calcIndex = index;
            const_cast<Dataset*>(ds)->m_state = state;
        }
    } restore{this, previousRow, previousIndex, previousState};
    m_calcRow = row;
    m_calcIndex = index;
    // Set without a signal: views must not hear of a state that lasts only for the calculation.
    // setFieldValue knows by this state that calculated cells may be written.
    const_cast<Dataset*>(this)->m_state = CalcFields;
    work();
}

// Fills the calculated cells of one row unless they are still valid. The index is only a hint for
// activeRecNo.
void Dataset::ensureCalc(Row* row, int index) const
{
    if (row->calcValid)
        return;
    // Marked before the handlers run, so that a calculation that comes back to this row, through a
    // lookup for instance, reads the cells as they are instead of starting over without end.
    row->calcValid = true;
    bool any = false;
    for (Field* f : m_fieldList)
        if (f->m_kind != Field::Data) {
            // Cleared first, so that a field its handler leaves alone reads as null and not as the
            // value of an earlier calculation.
            row->v.clearCell(f->m_index);
            any = true;
        }
    if (!any)
        return;
    auto* self = const_cast<Dataset*>(this);
    calcIn(row, index, [&] {
        // own handlers first, lookup fields among them
        for (Field* f : m_fieldList)
            if (f->m_ownCalc)
                f->m_ownCalc(*self);
        // Runs last, so it can read what the fields' own calculations and lookups found.
        if (onCalcFields)
            onCalcFields(*self);
    });
}

// Works on the row being calculated and does nothing outside a calculation. The result is
// converted to this field's type, whatever type the lookup's field has.
void Dataset::resolveLookup(const Field& f) const
{
    Row* row = m_calcRow;
    if (!row || !f.m_lookupDef.dataset)
        return;
    QVariantList keys;
    for (const QString& k : f.m_lookupDef.keyFields) {
        Field* kf = findField(k);
        // A key field this dataset lacks takes part as a null, so the number of keys still matches
        // the lookup's key fields.
        keys << (kf ? row->v[kf->m_index] : QVariant());
    }
    row->v.set(f.m_index, convert(f, f.m_lookupDef.dataset->lookupValue(f.m_lookupDef.lookupKeyFields, keys,
                                                                       f.m_lookupDef.resultField)));
}

// Gives the row a field is read from and makes sure its calculated cells are filled. Inside a
// calculation nothing more is started: handlers see the cells as far as they have been filled.
Dataset::Row* Dataset::rowOf(const Field& f) const
{
    Row* r = activeRow();
    if (!r || f.m_index < 0)
        return nullptr;
    if (f.m_kind != Field::Data && !m_calcRow)
        ensureCalc(r, m_cur);
    return r;
}

QVariant Dataset::fieldValue(const Field& f) const
{
    const Row* r = rowOf(f);
    return r ? r->v[f.m_index] : QVariant();
}

// Brings a value into the type a field stores. Text that is no number or date throws BadValueError
// with the field's label, so that the user can be told what was refused and where.
QVariant Dataset::convert(const Field& f, const QVariant& v) const
{
    // Nulls of every type become the same invalid variant, so clearing a field does not depend on
    // how the caller wrote the null.
    if (!v.isValid() || v.isNull())
        return {};
    switch (f.m_type) {
    case Field::Money: {
        bool ok = true;
        const Decimal d = Decimal::fromVariant(v, &ok);
        if (!ok) {
            // Blank text that cannot be read as a number clears the field instead of being
            // refused.
            if (v.toString().trimmed().isEmpty())
                return {};
            throw BadValueError(v.toString(), BadValueError::Number, f.displayLabel());
        }
        return QVariant::fromValue(d);
    }
    case Field::Float: {
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>().toDouble();
        if (v.metaType().id() == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty())
                return {};
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (!ok)
                throw BadValueError(v.toString(), BadValueError::Number, f.displayLabel());
            return d;
        }
        return v.toDouble();
    }
    case Field::Integer: {
        // A decimal is cut to its whole part, 2.9 to 2, whereas the text "2.9" is refused below,
        // because it is not an integer.
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>().toInt64Truncated();
        if (v.metaType().id() == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty())
                return {};
            bool ok = false;
            const qlonglong n = v.toString().trimmed().toLongLong(&ok);
            if (!ok)
                throw BadValueError(v.toString(), BadValueError::Integer, f.displayLabel());
            return n;
        }
        return v.toLongLong();
    }
    case Field::String:
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>().toString();
        return v.toString();
    case Field::Date:
    case Field::DateTime: {
        QDateTime dt;
        if (v.metaType().id() == QMetaType::QString) {
            // typed text: a day it names exactly, or none
            if (v.toString().trimmed().isEmpty())
                return {};
            dt = DateText::parse(v.toString());
            if (!dt.isValid())
                throw BadValueError(v.toString(), BadValueError::Date, f.displayLabel());
        } else if (v.metaType().id() == QMetaType::QDate) {
            // A plain day becomes its first moment, so that a field with a time can hold it.
            dt = v.toDate().startOfDay();
        } else {
            dt = v.toDateTime();
        }
        // A field of type Date drops the time of day, whatever form the value came in.
        if (f.m_type == Field::Date)
            return dt.date();
        return dt;
    }
    case Field::Boolean:
        // Only "1" and "true" in any case count as true. Other text, blank text included, is false
        // and is not refused.
        if (v.metaType().id() == QMetaType::QString)
            return v.toString().trimmed() == QLatin1String("1") || v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return v.toBool();
    default:
        return v;
    }
}

// Has two ways: inside a calculation a calculated cell is simply filled, without signals or
// handlers. Otherwise a stored field of the row in editing is changed, and views, handlers and
// details are told.
void Dataset::setFieldValue(Field& f, const QVariant& v)
{
    if (m_calcRow && m_state == CalcFields) {
        // Stored values stay fixed during a calculation: reading a row must not turn into changing
        // it.
        if (f.m_kind == Field::Data)
            throw DatasetError(QStringLiteral("%1: field '%2' cannot be changed while fields are calculated").arg(what(), f.m_name));
        m_calcRow->v.set(f.m_index, convert(f, v));
        return;
    }
    if (f.m_kind != Field::Data)
        throw DatasetError(QStringLiteral("%1: calculated field '%2' cannot be modified").arg(what(), f.m_name));
    if (!isEditing())
        throw DatasetError(QStringLiteral("%1: not in edit or insert mode, field '%2' cannot be changed").arg(what(), f.m_name));
    Row* r = activeRow();
    // The conversion comes first and may throw; the cell then keeps its old value and no handler
    // runs.
    r->v.set(f.m_index, convert(f, v));
    r->calcValid = false;
    m_modified = true;
    // Only fields that took part in a search are watched, so ordinary typing does not cost a new
    // index.
    if (m_indexedSlots.contains(f.m_index))
        invalidateIndex();
    if (notify())
        emit rowChanged(m_cur);
    // The handlers run after the value is stored and may set further fields, which come through
    // here again. The details follow last, when a master key changed by a handler has its new
    // value.
    if (f.onChange)
        f.onChange(f);
    if (onFieldChange)
        onFieldChange(f);
    syncDetails();
}

void Dataset::setFieldFrom(Field& f, const Field& from, Field::CopyAs as)
{
    // Inside the calculation a stored value goes from cell to cell, converted as setFieldValue
    // would: a text (or a null, which reads as the null text) shares its box.
    const Row* src = from.m_kind == Field::Data && from.m_index >= 0 ? from.m_dataset->activeRow() : nullptr;
    // The short way holds only for stored sources read while calculating; everything else takes
    // the general way at the end, with its checks.
    if (src && m_calcRow && m_state == CalcFields && f.m_kind != Field::Data) {
        DatasetCells& cells = m_calcRow->v;
        const int i = f.m_index;
        if (as == Field::CopyAs::Text && f.m_type == Field::String) {
            // No box comes back for a cell that does not hold text. Unless that cell is null, such
            // a value is turned into text by the general way below.
            DatasetCells::Box* b = src->v.textBox(from.m_index);
            if (!b && src->v.isNull(from.m_index))
                b = DatasetCells::nullText();
            if (b) {
                cells.shareBox(i, b);
                return;
            }
        } else if (as == Field::CopyAs::Integer && f.m_type == Field::Integer) {
            // The old content is let go before the bare number is written into the cell.
            cells.clearCell(i);
            cells.setLongLong(i, from.asInteger());
            return;
        }
    }
    switch (as) {
    case Field::CopyAs::Text: setFieldValue(f, from.asString()); break;
    case Field::CopyAs::Number: setFieldDecimal(f, from.asDecimal()); break;
    case Field::CopyAs::Integer: setFieldValue(f, from.asInteger()); break;
    }
}

// Float cells in a calculation are filled without wrapping the decimal in a variant; other targets
// go through setFieldValue.
void Dataset::setFieldDecimal(Field& f, const Decimal& v)
{
    if (m_calcRow && m_state == CalcFields && f.m_kind != Field::Data && f.m_type == Field::Float) {
        m_calcRow->v.clearCell(f.m_index);
        m_calcRow->v.setDouble(f.m_index, v.toDouble());   // as convert() makes it
        return;
    }
    setFieldValue(f, QVariant::fromValue(v));
}

Decimal Dataset::fieldDecimal(const Field& f) const
{
    const Row* r = rowOf(f);
    return r ? r->v.decimal(f.m_index) : Decimal();
}

// ---------------------------------------------------------------- reading

void Dataset::bindFields(const std::vector<Column>& columns)
{
    // Cleared for all stored fields first: a field the new statement no longer brings stays
    // defined but is not counted as coming from the query.
    for (Field* f : m_fieldList)
        if (f->m_kind == Field::Data)
            f->m_fromQuery = false;
    // A slot of -1 marks a column that is not stored; the reading loops skip it.
    m_colSlot.assign(columns.size(), -1);
    m_colType.assign(columns.size(), Field::String);
    for (size_t i = 0; i < columns.size(); ++i) {
        Field* f = findField(columns[i].name);
        if (f && f->m_kind != Field::Data)
            continue;   // a calculated field of that name wins over the column
        const Field::Type t = columns[i].type;
        // A column without a field gets one. A type set beforehand is kept, and only an unknown
        // one is taken from the column.
        if (!f)
            f = makeField(columns[i].name, Field::Data, t);
        else if (f->m_type == Field::Unknown)
            f->m_type = t;
        // a money column (numeric(18,2)) shows as money unless the window said otherwise
        if (columns[i].limit.precision > 0 && columns[i].limit.scale == 2 && f->m_decimals < 0)
            f->m_decimals = 2;
        f->m_fromQuery = true;
        f->m_limit = columns[i].limit;
        // Two columns of the same name lead to the same slot, and the later one is what the row
        // ends up with.
        m_colSlot[i] = f->m_index;
        // The column's own type is kept beside the field's, because values are stored by what the
        // query sends, not by what the window declared.
        m_colType[i] = t;
    }
}

namespace {
using PgText::ColumnKind;
using PgText::dateOf;
using PgText::dateTimeOf;
using PgText::doubleOf;
using PgText::kindOf;

// The types given to null cells. Numeric is typed as double here although its values are held as
// decimals, in line with the driver's own record.
QMetaType metaTypeOf(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Bool: return QMetaType::fromType<bool>();
    case ColumnKind::Int: return QMetaType::fromType<int>();
    case ColumnKind::Int8: return QMetaType::fromType<qlonglong>();
    case ColumnKind::Float: case ColumnKind::Numeric: return QMetaType::fromType<double>();
    case ColumnKind::Date: return QMetaType::fromType<QDate>();
    case ColumnKind::Time: return QMetaType::fromType<QTime>();
    case ColumnKind::Timestamp: return QMetaType::fromType<QDateTime>();
    case ColumnKind::Bytes: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

// Has to agree with typeOf for the same column, or a field's type would depend on which of the two
// readers was used.
Field::Type fieldTypeOf(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Bool: return Field::Boolean;
    case ColumnKind::Int: case ColumnKind::Int8: return Field::Integer;
    case ColumnKind::Float: return Field::Float;
    case ColumnKind::Numeric: return Field::Money;
    case ColumnKind::Date: return Field::Date;
    case ColumnKind::Time: case ColumnKind::Timestamp: return Field::DateTime;
    case ColumnKind::Bytes: return Field::Bytes;
    default: return Field::String;
    }
}

} // namespace

// The dataset's own statement set aside while another one over the same columns is read, and
// put back after.
class OtherStatement
{
public:
    // The parameters are emptied with the swap, so the other statement starts without those of the
    // dataset's own.
    OtherStatement(QString& sql, QVariantMap& params, const QString& other)
        : m_sql(sql), m_params(params), m_ownSql(std::exchange(sql, other)), m_ownParams(std::exchange(params, {}))
    {
    }
    // Puts the statement back when the read throws as well. The strings it refers to must outlive
    // this object.
    ~OtherStatement()
    {
        m_sql = std::move(m_ownSql);
        m_params = std::move(m_ownParams);
    }
    // A copy would put the statement back a second time.
    OtherStatement(const OtherStatement&) = delete;
    OtherStatement& operator=(const OtherStatement&) = delete;

private:
    QString& m_sql;
    QVariantMap& m_params;
    QString m_ownSql;
    QVariantMap m_ownParams;
};

// Texts that repeat down a column (codes, units, names of a report's goods) share one copy;
// a column whose first rows hardly repeat is left alone.
struct Dataset::SharedTexts
{
    // Finds the box made for a text from the bytes the server sent, before a QString has been
    // built for them.
    QHash<QByteArray, DatasetCells::Box*> seen;
    bool off = false;
};

// Reads the whole result of m_sql into a new page and leaves the page shown alone. The cursor
// methods use it too, by swapping the statement for a FETCH.
std::unique_ptr<Dataset::Page> Dataset::fetch()
{
    if (m_sql.trimmed().isEmpty())
        throw DatasetError(QStringLiteral("%1: no SQL to open").arg(what()));
    auto reader = PgRowReader::start(database(), m_sql, m_params);
    // Without a reader the same statement goes through the driver, which gives the same kind of
    // page.
    if (!reader)
        return fetchThroughDriver();
    auto page = std::make_unique<Page>();
    // The first step comes before the columns are asked for, and a failed statement shows here,
    // before any field is bound to it.
    const bool any = reader->next();
    if (reader->failed())
        throw DatasetError(QStringLiteral("%1: %2").arg(what(), reader->errorText()));
    const int cols = reader->columnCount();
    std::vector<ColumnKind> kinds(static_cast<size_t>(cols));
    std::vector<int> nullTypes(static_cast<size_t>(cols));
    std::vector<Column> columns;
    for (int i = 0; i < cols; ++i) {
        kinds[size_t(i)] = kindOf(reader->columnType(i));
        nullTypes[size_t(i)] = metaTypeOf(kinds[size_t(i)]).id();
        columns.push_back(Column{.name = reader->columnName(i), .type = fieldTypeOf(kinds[size_t(i)]),
                                 .limit = limitOf(reader->columnType(i), reader->columnTypmod(i))});
    }
    // Binding comes before the first row is built: it may add fields, and the rows are sized by
    // the number of slots.
    bindFields(columns);
    const int* colSlots = m_colSlot.data();
    std::vector<SharedTexts> shared(static_cast<size_t>(cols));
    constexpr int kProbeRows = 4096;
    constexpr qsizetype kMaxShared = 200000;
    int rowsRead = 0;
    for (bool more = any; more; more = reader->next()) {
        auto row = std::make_unique<Row>();
        row->v.resize(m_slots);
        DatasetCells& v = row->v;
        for (int i = 0; i < cols; ++i) {
            const int slot = colSlots[i];
            if (slot < 0)
                continue;
            if (reader->isNull(i)) {
                // The null keeps the type of its column, so that it can still be told what kind of
                // value is missing.
                v.setTypedNull(slot, nullTypes[size_t(i)]);
                continue;
            }
            const char* s = reader->text(i);
            const int len = reader->length(i);
            switch (kinds[size_t(i)]) {
            case ColumnKind::Bool: v.setBool(slot, s[0] == 't'); break;
            case ColumnKind::Int: v.setInt(slot, static_cast<int>(std::strtol(s, nullptr, 10))); break;
            case ColumnKind::Int8:
                // The sign picks the stored type: "-5" is kept as signed and "5" as unsigned 64
                // bits, so one column can hold both.
                if (s[0] == '-')
                    v.setLongLong(slot, std::strtoll(s, nullptr, 10));
                else
                    v.setULongLong(slot, std::strtoull(s, nullptr, 10));
                break;
            case ColumnKind::Float: v.setDouble(slot, doubleOf(s, len)); break;
            case ColumnKind::Numeric: {
                qint64 units = 0;
                const Decimal d = Decimal::fromAscii(s, len);
                // An amount that fits is kept as 64-bit units right in the cell; one too large for
                // that is kept as a full decimal, so no digits are lost.
                if (d.toUnits64(&units))
                    v.setMoneyUnits(slot, units);
                else
                    v.set(slot, QVariant::fromValue(d));
                break;
            }
            case ColumnKind::Date: v.setDate(slot, dateOf(s, len).toJulianDay()); break;
            case ColumnKind::Time: v.set(slot, PgText::timeOf(s, len)); break;
            case ColumnKind::Timestamp: v.set(slot, dateTimeOf(s, len)); break;
            case ColumnKind::Bytes: v.set(slot, PgText::valueOf(s, len, ColumnKind::Bytes)); break;
            case ColumnKind::Text: {
                if (len == 0) {
                    // The empty text is one box for all, and the cell needs a reference of its own
                    // to it.
                    DatasetCells::retain(DatasetCells::emptyText());
                    v.setBox(slot, DatasetCells::emptyText());
                    break;
                }
                SharedTexts& sh = shared[size_t(i)];
                if (!sh.off) {
                    // The search uses the reader's bytes without copying them; only a text seen
                    // for the first time is copied, a few lines below.
                    const auto it = sh.seen.constFind(QByteArray::fromRawData(s, len));
                    if (it != sh.seen.constEnd()) {
                        // One more cell holds the box, so its count goes up before the cell takes
                        // it.
                        DatasetCells::retain(*it);
                        v.setBox(slot, *it);
                        break;
                    }
                }
                DatasetCells::Box* b = DatasetCells::box(QString::fromUtf8(s, len));
                if (!sh.off)
                    sh.seen.insert(QByteArray(s, len), b);
                v.setBox(slot, b);
                break;
            }
            }
        }
        page->rows.push_back(std::move(row));
        // a column of (nearly) one text per row stops being looked up; the check repeats as
        // the rows double, so keys that repeat only across many rows (a report's goods in
        // order of date) still share
        if (++rowsRead % kProbeRows == 0 && (rowsRead & (rowsRead - 1)) == 0)
            for (SharedTexts& sh : shared)
                if (!sh.off && (sh.seen.size() > rowsRead * 19 / 20 || sh.seen.size() > kMaxShared)) {
                    // Looked at when 4096, 8192, 16384 and so on rows have been read. At 4096 the
                    // limit is 4096 * 19 / 20 = 3891, so a column with 3892 or more distinct texts
                    // is given up; so is one with over 200000, however often they repeat.
                    sh.off = true;
                    // The memory of the lookup is given back; cells that share a text go on
                    // sharing it.
                    sh.seen = {};
                }
    }
    // A read that breaks off midway gives no page at all, so a part of the rows is never taken for
    // the whole.
    if (reader->failed())
        throw DatasetError(QStringLiteral("%1: %2").arg(what(), reader->errorText()));
    return page;
}

// Through the driver: for a connection libpq cannot be reached on, or values only the driver
// writes.
std::unique_ptr<Dataset::Page> Dataset::fetchThroughDriver()
{
    QSqlQuery q(database());
    // Numerics then arrive as text, from which the decimal is made without passing through a
    // double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // The rows are copied into the page once, in order, so the driver need not keep them for going
    // back.
    q.setForwardOnly(true);
    bool ok;
    // A colon after another colon or a word character is no placeholder: ":id" is one, while the
    // cast in "a::int" is not.
    static const QRegularExpression named(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
    // A statement without placeholders is sent as it stands, without being prepared.
    if (!named.match(m_sql).hasMatch()) {
        ok = q.exec(m_sql);
    } else {
        ok = q.prepare(m_sql);
        if (ok) {
            // placeholders keep the case they were written in; values are found without case
            for (auto m = named.globalMatch(m_sql); m.hasNext();) {
                const QString p = m.next().captured(1);
                // A parameter that was never set is bound as null rather than reported.
                q.bindValue(QLatin1Char(':') + p, m_params.value(p.toLower()));
            }
            ok = q.exec();
        }
    }
    if (!ok)
        throw DatasetError(QStringLiteral("%1: %2").arg(what(), q.lastError().databaseText().isEmpty()
                                                                     ? q.lastError().text() : q.lastError().databaseText()));
    const QSqlRecord rec = q.record();
    std::vector<Column> columns;
    for (int i = 0; i < rec.count(); ++i)
        columns.push_back(Column{.name = rec.fieldName(i), .type = typeOf(rec.field(i)), .limit = limitOf(rec.field(i))});
    bindFields(columns);
    auto page = std::make_unique<Page>();
    const int cols = rec.count();
    while (q.next()) {
        auto row = std::make_unique<Row>();
        row->v.resize(m_slots);
        for (int i = 0; i < cols; ++i) {
            if (m_colSlot[size_t(i)] < 0)
                continue;
            QVariant val = q.value(i);
            // Goes by the type of the column, not of the field, so the cells match those of the
            // other reader.
            if (m_colType[size_t(i)] == Field::Money && !val.isNull())
                val = QVariant::fromValue(Decimal::fromString(val.toString()));
            row->v.set(m_colSlot[size_t(i)], val);
        }
        page->rows.push_back(std::move(row));
    }
    return page;
}

// Only half of a reset: the caller must place m_cur and the flags for the new page and then emit
// rowsReset. Until then the old current row may lie outside the new rows.
void Dataset::setPage(std::unique_ptr<Page> page)
{
    if (notify())
        emit aboutToReset();
    m_page = std::move(page);
    invalidateIndex();
}

// Each value is closed with a separator, so that ("a", "bc") and ("ab", "c") give different keys.
QString Dataset::keyOf(const QVariantList& values) const
{
    QString k;
    for (const QVariant& v : values) {
        k += keyText(v);
        k += QChar(0x1f);
    }
    return k;
}

// Changes a row that is not saved yet without putting the dataset into editing: the field's
// handlers do not run, the row is not marked as modified and the details are not synced.
// followMasterKey is there for details whose master key changes this way.
void Dataset::renewInsertedValue(int row, const QString& field, const QVariant& value)
{
    const Field& f = fieldByName(field);
    if (!m_page || row < 0 || row >= int(m_page->rows.size()) || m_page->rows[row]->status != Inserted || f.m_kind != Field::Data)
        throw DatasetError(QStringLiteral("%1: only a stored field of a row not yet saved can be renewed ('%2')").arg(what(), field));
    Row* r = m_page->rows[row].get();
    r->v.set(f.m_index, convert(f, value));
    r->calcValid = false;
    invalidateIndex();
    if (notify())
        emit rowChanged(row);
}

// Takes the master's new key for the page already shown. Otherwise the next sync would see another
// key and swap the page, with its unsaved lines, for that key's rows.
void Dataset::followMasterKey()
{
    if (m_master)
        m_pageKey = masterKey();
}

bool Dataset::hasMasterKey() const
{
    return m_master && m_master->m_state != Inactive && m_master->activeRow();
}

QString Dataset::masterKey() const
{
    // Stands for "no master row". It cannot be mistaken for a key, since a key of one or more
    // values ends with the separator.
    if (!hasMasterKey())
        return QStringLiteral("\x01");
    QVariantList vals;
    for (const QString& f : m_masterFields)
        vals << m_master->fieldByName(f).value();
    return keyOf(vals);
}

void Dataset::open()
{
    if (m_state != Inactive)
        return;
    if (beforeOpen)
        beforeOpen(*this);
    if (m_master) {
        // Without a master row the parameters are bound as null, so that no values of an earlier
        // master row remain in them.
        for (int i = 0; i < m_masterFields.size(); ++i)
            setParam(m_masterParams.value(i), hasMasterKey() ? m_master->fieldByName(m_masterFields[i]).value() : QVariant());
        m_pageKey = masterKey();
    }
    // The rows are read before the page and state are touched, so a read that throws leaves the
    // dataset closed.
    auto page = readRows(0);
    setPage(std::move(page));
    // Set directly, because the signals below must find the current row and both flags already in
    // place.
    m_state = Browse;
    m_cur = m_page->rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_page->rows.empty();
    m_modified = false;
    if (notify()) {
        emit rowsReset();
        emit stateChanged(m_state);
        emit currentRowChanged(m_cur);
    }
    if (afterOpen)
        afterOpen(*this);
    if (afterScroll)
        afterScroll(*this);
    syncDetails();
}

// Unsaved changes are dropped with the page, and so are those in parked pages; a caller who wants
// them must have them written first. A closed dataset runs no handlers here.
void Dataset::close()
{
    if (m_state == Inactive)
        return;
    if (beforeClose)
        beforeClose(*this);
    closeCursor();
    setPage(nullptr);
    m_parked.clear();
    m_pageKey.clear();
    m_state = Inactive;
    m_cur = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_editBackup.clear();
    if (notify()) {
        emit rowsReset();
        emit stateChanged(m_state);
        emit currentRowChanged(m_cur);
    }
    if (afterClose)
        afterClose(*this);
    syncDetails();
}

// Reads the rows again and returns to the same row by its key. Changes waiting in the shown page
// go with it, while parked pages are left as they are.
void Dataset::refresh()
{
    requireOpen("refresh");
    settleWrite();
    if (isEditing())
        throw DatasetError(QStringLiteral("%1: cannot refresh while editing").arg(what()));
    // The key is copied out now, because the row it comes from is freed when the page is replaced.
    QVariantList key;
    if (Row* r = activeRow())
        for (const QString& k : std::as_const(m_keyFields))
            if (Field* f = findField(k))
                key << r->v[f->m_index];
    const int oldCur = m_cur;
    // Asks for at least as many rows as are shown, so a list the user has scrolled far into does
    // not shrink to its first page.
    setPage(m_master ? readMasterPage() : readRows(recordCount()));
    const int n = static_cast<int>(m_page->rows.size());
    // Where the key is not found the place is kept as far as possible: with row 9 current and 5
    // rows left, row 4 becomes current.
    m_cur = n == 0 ? -1 : std::clamp(oldCur, 0, n - 1);
    // A key of which a field is missing is not searched for, as a part of it could match the wrong
    // row.
    if (!key.isEmpty() && key.size() == m_keyFields.size()) {
        const QString want = keyOf(key);
        for (int i = 0; i < n; ++i) {
            QVariantList vals;
            for (const QString& k : std::as_const(m_keyFields))
                vals << m_page->rows[i]->v[findField(k)->m_index];
            if (keyOf(vals) == want) {
                m_cur = i;
                break;
            }
        }
    }
    settleAfterReload();
}

namespace {
// Runs a read on the named connection; when it failed because the server dropped the
// connection since its last statement, regains it (signed in again) and reads once more.
// Inside a transaction the loss is its owner's to settle.
template<typename F>
auto againOnRegained(const QString& connectionName, F read)
{
    try {
        return read();
    } catch (const DatasetError&) {
        // Fetched without opening it, so that the question whether it was lost is put to the
        // connection as it failed.
        const QSqlDatabase db = QSqlDatabase::database(ownConnectionName(connectionName), false);
        if (Tx::active(db) || !Reconnect::isLost(db))
            throw;
        if (!Reconnect::regain(db))
            Abort();
        // Only one more try: an error from this second read goes to the caller.
        return read();
    }
}
} // namespace

// Reads the current row alone from its table, and falls back on a full refresh wherever that
// cannot be done, as with a detail dataset or a row with unsaved changes.
void Dataset::refreshRow()
{
    requireOpen("refresh");
    if (isEditing())
        throw DatasetError(QStringLiteral("%1: cannot refresh while editing").arg(what()));
    Row* r = activeRow();
    // Table and key names go into the statement as text, so they must be plain identifiers; the
    // key values are bound.
    bool single = r && r->status == Unchanged && !m_master && !m_keyFields.isEmpty() && isSqlIdentifier(m_updateTable);
    QStringList where;
    // Builds numbered placeholders that the loop below binds in the same order: the keys id and
    // line become "id = :k0 AND line = :k1".
    for (const QString& k : std::as_const(m_keyFields)) {
        single = single && isSqlIdentifier(k) && findField(k);
        where << QStringLiteral("%1 = :k%2").arg(k).arg(where.size());
    }
    if (!single) {
        refresh();
        return;
    }
    QVariantList keys;
    for (const QString& k : std::as_const(m_keyFields))
        keys << r->v[findField(k)->m_index];
    // a regain re-reads the lists: the row is found again by its key
    QSqlQuery q = againOnRegained(m_connection, [&] {
        QSqlQuery read(database());
        read.setNumericalPrecisionPolicy(QSql::HighPrecision);
        read.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(m_updateTable, where.join(QStringLiteral(" AND "))));
        for (int i = 0; i < keys.size(); ++i)
            read.bindValue(QStringLiteral(":k%1").arg(i), keys[i]);
        if (!read.exec())
            throw DatasetError(QStringLiteral("%1: %2").arg(what(), read.lastError().databaseText().isEmpty()
                                                                         ? read.lastError().text() : read.lastError().databaseText()));
        return read;
    });
    // The pointer from before may belong to a page replaced in the meantime, so the row is fetched
    // anew and its key compared.
    r = activeRow();
    bool same = r != nullptr;
    for (int i = 0; same && i < keys.size(); ++i)
        same = keyText(r->v[findField(m_keyFields[i])->m_index]) == keyText(keys[i]);
    if (!same)
        return;   // regained, and the list read afresh with it
    if (!q.next()) {   // gone on the server: the whole list tells what is left
        refresh();
        return;
    }
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        Field* f = findField(rec.fieldName(i));
        if (!f || f->m_kind != Field::Data)
            continue;
        // stored as the full read stores it: by the type of the query column behind the field
        const auto col = std::find(m_colSlot.begin(), m_colSlot.end(), f->m_index);
        // The table can have columns that the dataset's own statement does not select; these are
        // left out.
        if (col == m_colSlot.end())
            continue;
        QVariant val = q.value(i);
        if (m_colType[static_cast<size_t>(col - m_colSlot.begin())] == Field::Money && !val.isNull())
            val = QVariant::fromValue(Decimal::fromString(val.toString()));
        // Compared before the cell is overwritten: the index is dropped only when an indexed value
        // really differs.
        if (m_indexedSlots.contains(f->m_index) && keyText(val) != keyText(r->v[f->m_index]))
            invalidateIndex();
        r->v.set(f->m_index, val);
    }
    r->calcValid = false;
    if (notify()) {
        emit rowChanged(m_cur);
        // The place is the same, but what depends on the current row has to show its new values.
        emit currentRowChanged(m_cur);
    }
    if (afterScroll)
        afterScroll(*this);
    syncDetails();
}

// Adds the rows of another statement to the page and returns their number. The current row stays,
// unless there was none, in which case the first row becomes current.
int Dataset::appendRead(const QString& sql, const QVariantMap& params)
{
    requireOpen("read more into");
    if (isEditing())
        throw DatasetError(QStringLiteral("%1: cannot read more while editing").arg(what()));
    std::unique_ptr<Page> more;
    {
        // The block ends the swap before any signal goes out, so handlers find the dataset's own
        // statement again. If the read throws, the page is unchanged.
        const OtherStatement other(m_sql, m_params, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            setParam(it.key(), it.value());
        more = fetch();
    }
    const int n = static_cast<int>(more->rows.size());
    if (n == 0)
        return 0;
    if (notify())
        emit aboutToReset();
    for (auto& row : more->rows)
        m_page->rows.push_back(std::move(row));
    invalidateIndex();
    const bool wasEmpty = m_cur < 0;
    if (wasEmpty)
        m_cur = 0;
    m_eof = false;
    if (notify()) {
        emit rowsReset();
        if (wasEmpty)
            emit currentRowChanged(m_cur);
    }
    return n;
}

// ---------------------------------------------------------------- reading in pages

namespace {
// Counted for the whole process, so two datasets on the same connection do not give their cursors
// the same name.
std::atomic<quint64> cursorSerial{0};

// False also for a connection that is broken or not reachable through libpq; the caller then reads
// the rows whole.
bool outsideTransaction(const QSqlDatabase& db)
{
    PGconn* conn = pgConnection(db);
    return conn && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

// Runs a statement that answers no rows on the connection; false with the server's text.
bool command(const QSqlDatabase& db, const QString& sql, const QVariantMap& params, QString* error)
{
    auto r = PgRowReader::start(db, sql, params);
    if (!r) {
        *error = QStringLiteral("现在无法从数据库服务器读取数据，请检查网络和服务器后再试");
        return false;
    }
    // Steps to the end even though no rows are expected, because failed() is asked only after
    // that.
    while (r->next()) {
    }
    *error = r->errorText();
    return !r->failed();
}
} // namespace

// Reads the first rows for an open or a refresh: through a cursor when the dataset is paged,
// otherwise all at once. atLeast lets a refresh get back as many rows as were shown.
std::unique_ptr<Dataset::Page> Dataset::readRows(int atLeast)
{
    const auto once = [&] {
        // A cursor of the previous read would otherwise stay open on the server with nobody
        // reading it.
        closeCursor();
        // a cursor declared inside a transaction would end with it
        if (m_pageRows <= 0 || m_master || !outsideTransaction(database()))
            return fetch();
        declareCursor();
        if (m_cursor.isEmpty())
            return fetch();
        // With pages of 100 rows and 350 rows shown before, 350 are fetched in one go.
        return readCursor(std::max(m_pageRows, atLeast));
    };
    try {
        return once();
    } catch (const DatasetError&) {
        // The server dropped the connection since its last statement: regained and signed in
        // again, the rows are read once more on it. Inside a transaction the loss is its
        // owner's to settle.
        const QSqlDatabase db = QSqlDatabase::database(ownConnectionName(m_connection), false);
        if (Tx::active(db) || !Reconnect::isLost(db))
            throw;
        if (!Reconnect::regain(db))
            Abort();
        // Forgotten without a CLOSE, since the cursor went with the lost session.
        m_cursor.clear();
        return once();
    }
}

// Leaves m_cursor empty when the cursor cannot be declared this way; callers take that as the sign
// to read without one.
void Dataset::declareCursor()
{
    if (m_sql.trimmed().isEmpty())
        throw DatasetError(QStringLiteral("%1: no SQL to open").arg(what()));
    QString query = m_sql.trimmed();
    while (query.endsWith(QLatin1Char(';')))
        query.chop(1);
    // held past its own transaction, which runs the statement through: the rows are those of
    // the moment it opened, as a whole read would give them
    const QString name = QStringLiteral("kv_rows_%1").arg(++cursorSerial);
    auto r = PgRowReader::start(database(), QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR %2").arg(name, query), m_params);
    if (!r)
        return;   // values only the driver writes: read whole
    while (r->next()) {
    }
    if (r->failed())
        throw DatasetError(QStringLiteral("%1: %2").arg(what(), r->errorText()));
    // Stored only once the server has accepted the cursor, so a name found here stands for one
    // that was declared.
    m_cursor = name;
    m_cursorRead = 0;
}

// Fetches the given number of rows from the cursor, or all that are left for 0. The dataset's own
// parameters are not sent along: they went in with the DECLARE.
std::unique_ptr<Dataset::Page> Dataset::readCursor(int rows)
{
    std::unique_ptr<Page> page;
    {
        const OtherStatement other(m_sql, m_params, rows > 0 ? QStringLiteral("FETCH FORWARD %1 FROM %2").arg(rows).arg(m_cursor)
                                                             : QStringLiteral("FETCH ALL FROM %1").arg(m_cursor));
        page = fetch();
    }
    m_cursorRead += static_cast<qint64>(page->rows.size());
    // Fewer rows than asked for means the end: 60 of 100 close the cursor. Exactly 100 leave it
    // open, and the next fetch then brings nothing and closes it.
    if (rows <= 0 || static_cast<int>(page->rows.size()) < rows)
        closeCursor();
    return page;
}

void Dataset::closeCursor()
{
    if (m_cursor.isEmpty())
        return;
    // The name is cleared before the command is sent, so a CLOSE that fails does not leave a
    // cursor to be read from.
    const QString name = std::exchange(m_cursor, QString());
    m_cursorRead = 0;
    // a cursor the session lost already, or cannot close now, ends with the session
    QString ignored;
    command(QSqlDatabase::database(ownConnectionName(m_connection), false), QStringLiteral("CLOSE %1").arg(name), {}, &ignored);
}

// Reads the next page and appends it, returning the number of new rows; 0 means that there are no
// more.
int Dataset::fetchMore()
{
    if (m_cursor.isEmpty() || m_state == Inactive)
        return 0;
    std::unique_ptr<Page> more;
    try {
        more = readCursor(m_pageRows);
    } catch (const DatasetError&) {
        // the session lost its cursor (a connection made anew): the statement once more, on
        // past the rows read
        const qint64 read = m_cursorRead;
        m_cursor.clear();
        declareCursor();
        // No new cursor could be declared, so the first error is the one the caller gets.
        if (m_cursor.isEmpty())
            throw;
        QString error;
        // Steps over what the page already holds: after 200 rows read the new cursor moves on by
        // 200, and the fetch starts with the 201st.
        if (read > 0 && !command(database(), QStringLiteral("MOVE FORWARD %1 IN %2").arg(read).arg(m_cursor), {}, &error)) {
            closeCursor();
            throw DatasetError(QStringLiteral("%1: %2").arg(what(), error));
        }
        m_cursorRead = read;
        more = readCursor(m_pageRows);
    }
    const int n = static_cast<int>(more->rows.size());
    if (n == 0)
        return 0;
    const int first = recordCount();
    // Views are told of an append and not of a reset, since the earlier rows and the current one
    // keep their places.
    if (notify())
        emit rowsAboutToBeAppended(first, first + n - 1);
    for (auto& row : more->rows)
        m_page->rows.push_back(std::move(row));
    // An index made before lacks the new rows and would report their keys as not found.
    invalidateIndex();
    if (notify())
        emit rowsAppended(first, first + n - 1);
    return n;
}

// Reads the rest of the rows, if there are any. Searches and new rows at the end need the complete
// list.
void Dataset::fetchAll()
{
    while (canFetchMore() && m_state != Inactive) {
        const int before = m_pageRows;
        // A page size of 0 makes readCursor fetch all that is left; the real size is put back on
        // both ways out.
        m_pageRows = 0;   // the rest in one read
        try {
            fetchMore();
        } catch (...) {
            m_pageRows = before;
            throw;
        }
        m_pageRows = before;
    }
}

// Reads pages until the row is there: with 100 rows held and pages of 100, row 250 takes two more
// fetches. Answers false for a negative row or one past the last.
bool Dataset::readTo(int row)
{
    while (row >= recordCount() && canFetchMore())
        if (fetchMore() == 0)
            break;
    return row >= 0 && row < recordCount();
}

// The rows were read again with m_cur already placed: tell the views, then scroll as usual.
void Dataset::settleAfterReload()
{
    // Counts as the beginning on the first row and also when there is no row.
    m_bof = m_cur <= 0;
    m_eof = recordCount() == 0;
    if (notify()) {
        emit rowsReset();
        emit currentRowChanged(m_cur);
    }
    if (afterScroll)
        afterScroll(*this);
    syncDetails();
}

// ---------------------------------------------------------------- navigation

int Dataset::recordCount() const
{
    return m_page ? static_cast<int>(m_page->rows.size()) : 0;
}

// The one way to change the current row by moving. It leaves m_bof and m_eof to its callers,
// because only they know whether a step went past an end.
void Dataset::scrollTo(int row, bool force)
{
    // During an edit even a move to the same row goes on, so that the edit is ended as with any
    // other move.
    if (row == m_cur && !force && !isEditing())
        return;
    checkBrowseMode();
    // Counted after the edit has ended, because cancelling an untouched new row takes it out of
    // the page.
    const int n = recordCount();
    if (n == 0) {
        m_cur = -1;
        return;
    }
    row = std::clamp(row, 0, n - 1);
    if (row == m_cur && !force)
        return;
    // Runs while the old row is still current; a handler that throws here keeps the move from
    // happening.
    if (beforeScroll)
        beforeScroll(*this);
    m_cur = row;
    // The row's calculated fields are worked out again when it becomes current.
    m_page->rows[m_cur]->calcValid = false;
    if (notify())
        emit currentRowChanged(m_cur);
    if (afterScroll)
        afterScroll(*this);
    syncDetails();
}

void Dataset::first()
{
    requireOpen("move in");
    scrollTo(0);
    m_bof = true;
    m_eof = recordCount() == 0;
}

void Dataset::last()
{
    requireOpen("move in");
    // The last row of the statement is only known once all of them have been read.
    fetchAll();
    scrollTo(recordCount() - 1);
    m_bof = recordCount() == 0;
    m_eof = true;
}

void Dataset::next()
{
    requireOpen("move in");
    // The end flag is set by a step that finds no row, not by reaching the last one: with 3 rows
    // the third next() from the first row sets it and stays on the last. A loop until the end thus
    // sees each row once.
    if (readTo(m_cur + 1)) {
        scrollTo(m_cur + 1);
        m_bof = m_eof = false;
    } else {
        // Even where there is no row to go to, the call ends an edit under way.
        checkBrowseMode();
        m_eof = true;
    }
}

void Dataset::prior()
{
    requireOpen("move in");
    if (m_cur > 0) {
        scrollTo(m_cur - 1);
        m_bof = m_eof = false;
    } else {
        checkBrowseMode();
        m_bof = true;
    }
}

// Unlike scrollTo, which brings a number into range, this refuses a row that does not exist.
void Dataset::moveTo(int row)
{
    requireOpen("move in");
    if (!readTo(row))
        throw DatasetError(QStringLiteral("%1: no row %2").arg(what()).arg(row));
    scrollTo(row);
    m_bof = m_eof = false;
}

// Moves to the first row that matches and answers whether there was one; without a match the
// current row stays. Values missing from the list are compared as nulls.
bool Dataset::locate(const QStringList& fields, const QVariantList& values, int options)
{
    requireOpen("search in");
    std::vector<Field*> fs;
    bool plain = options == 0;
    for (const QString& n : fields) {
        fs.push_back(&fieldByName(n));
        plain = plain && fs.back()->m_kind == Field::Data;
    }
    // an exact match on stored fields goes through the hash index; a calculated key or a
    // partial or case-blind match has to look at every row
    if (plain) {
        // The rows at hand are tried first, and only a miss reads the rest. Reading on drops the
        // index, so the second call builds it with the new rows.
        int row = indexedRow(fs, values);
        if (row < 0 && canFetchMore()) {
            fetchAll();
            row = indexedRow(fs, values);
        }
        if (row < 0)
            return false;
        moveTo(row);
        return true;
    }
    // Reads page by page while searching, so that a match in an early page saves reading the rest.
    for (int i = 0; i < recordCount() || readTo(i); ++i) {
        Row* r = m_page->rows[i].get();
        bool match = true;
        for (size_t j = 0; j < fs.size() && match; ++j) {
            if (fs[j]->m_kind != Field::Data)
                ensureCalc(r, i);
            const QVariant& v = r->v[fs[j]->m_index];
            const QVariant& w = values.value(static_cast<int>(j));
            if (options == 0) {
                match = keyText(v) == keyText(w);
            } else {
                const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                const QString a = keyText(v), b = keyText(w);
                // With PartialKey the wanted text needs only to be the beginning: "AB" finds
                // "ABC". Without it the whole texts must be equal.
                match = (options & PartialKey) ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
            }
        }
        if (match) {
            moveTo(i);
            return true;
        }
    }
    return false;
}

int Dataset::indexedRow(const std::vector<Field*>& keyFields, const QVariantList& values) const
{
    if (keyFields.size() == 1)
        return indexedRow(*keyFields.front(), values.value(0));
    QString sig;
    // The index is named by the slots of its fields in the order given, so the same fields in
    // another order get an index of their own.
    for (Field* f : keyFields)
        sig += QString::number(f->m_index) + QChar(0x1f);
    auto it = m_index.constFind(sig);
    if (it == m_index.constEnd()) {
        QHash<QString, int> idx;
        idx.reserve(recordCount());
        // Going backwards, the insert of an earlier row replaces that of a later one with the same
        // key.
        for (int i = recordCount() - 1; i >= 0; --i) {   // first row wins
            const auto& v = m_page->rows[i]->v;
            QVariantList vals;
            for (Field* f : keyFields)
                vals << v[f->m_index];
            idx.insert(keyOf(vals), i);
        }
        // Remembers which fields the index rests on, so that setFieldValue and refreshRow know
        // which changes must drop it.
        for (Field* f : keyFields)
            m_indexedSlots.insert(f->m_index);
        it = m_index.insert(sig, std::move(idx));
    }
    // Gives -1 for a key that none of the rows at hand holds; the callers then decide whether to
    // read on.
    return it->value(keyOf(values), -1);
}

int Dataset::indexedRow(const Field& keyField, const QVariant& value) const
{
    // One key field, the usual case, is indexed by its value's text alone: a search builds no
    // strings.
    auto it = m_singleIndex.constFind(keyField.m_index);
    if (it == m_singleIndex.constEnd()) {
        QHash<QString, int> idx;
        idx.reserve(recordCount());
        for (int i = recordCount() - 1; i >= 0; --i)   // first row wins
            idx.insert(keyText(m_page->rows[i]->v[keyField.m_index]), i);
        m_indexedSlots.insert(keyField.m_index);
        it = m_singleIndex.insert(keyField.m_index, std::move(idx));
    }
    return it->value(keyText(value), -1);
}

bool Dataset::locate(const Field& field, const QVariant& value)
{
    requireOpen("search in");
    // A calculated field, or one of another dataset, cannot use the index by slot here and is
    // looked for by name instead.
    if (field.m_dataset != this || field.m_kind != Field::Data)
        return locate(field.m_name, value);
    int row = indexedRow(field, value);
    if (row < 0 && canFetchMore()) {
        fetchAll();
        row = indexedRow(field, value);
    }
    if (row < 0)
        return false;
    moveTo(row);
    return true;
}

// Reads a value from the row with the given key without moving there: the current row, an edit and
// the scroll handlers are not touched. No match gives a null.
QVariant Dataset::lookupValue(const Field& keyField, const QVariant& value, const Field& resultField) const
{
    if (keyField.m_dataset != this || keyField.m_kind != Field::Data || resultField.m_dataset != this)
        return lookupValue(QStringList{keyField.m_name}, QVariantList{value}, resultField.m_name);
    if (m_state == Inactive || !m_page)
        return {};
    int row = indexedRow(keyField, value);
    if (row < 0 && canFetchMore()) {
        const_cast<Dataset*>(this)->fetchAll();   // the rows of the statement, read on
        row = indexedRow(keyField, value);
    }
    if (row < 0)
        return {};
    Row* r = m_page->rows[row].get();
    // The row found may not have been shown yet, so its calculated cells may still have to be
    // filled.
    if (resultField.m_kind != Field::Data)
        ensureCalc(r, row);
    return r->v[resultField.m_index];
}

QVariant Dataset::lookupValue(const QStringList& keyFields, const QVariantList& values, const QString& resultField) const
{
    // A closed lookup answers null where locate would throw, and it does so before the field names
    // are checked.
    if (m_state == Inactive || !m_page)
        return {};
    Field* result = findField(resultField);
    if (!result)
        throw DatasetError(QStringLiteral("%1: field '%2' not found").arg(what(), resultField));
    std::vector<Field*> fs;
    for (const QString& k : keyFields) {
        Field* f = findField(k);
        if (!f)
            throw DatasetError(QStringLiteral("%1: field '%2' not found").arg(what(), k));
        fs.push_back(f);
    }
    int row = indexedRow(fs, values);
    if (row < 0 && canFetchMore()) {
        const_cast<Dataset*>(this)->fetchAll();   // the rows of the statement, read on
        row = indexedRow(fs, values);
    }
    if (row < 0)
        return {};
    Row* r = m_page->rows[row].get();
    if (result->m_kind != Field::Data)
        ensureCalc(r, row);
    return r->v[result->m_index];
}

// Reads any cell without changing the current row, as a view needs it. A place outside the rows or
// fields gives null instead of an error.
QVariant Dataset::valueAt(int row, int fieldIndex) const
{
    if (!m_page || row < 0 || row >= recordCount() || fieldIndex < 0 || fieldIndex >= static_cast<int>(m_fieldList.size()))
        return {};
    Row* r = m_page->rows[row].get();
    Field* f = m_fieldList[fieldIndex];
    if (f->m_kind != Field::Data && !m_calcRow) {
        // A field with its own calculation is worked out alone, which spares the rest of the row.
        // The row is not marked as valid, so this repeats with each read until the whole row has
        // been calculated.
        if (f->m_ownCalc && !r->calcValid) {
            r->v.clearCell(f->m_index);
            calcIn(r, row, [&] { f->m_ownCalc(*const_cast<Dataset*>(this)); });
        } else {
            // A field without a calculation of its own gets its value from onCalcFields, which
            // works on the whole row.
            ensureCalc(r, row);
        }
    }
    return r->v[f->m_index];
}

QVariant Dataset::valueAt(int row, const QString& field) const
{
    return valueAt(row, fieldIndex(field));
}

Dataset::RowStatus Dataset::rowStatus(int row) const
{
    if (!m_page || row < 0 || row >= recordCount())
        return Unchanged;
    return m_page->rows[row]->status;
}

// ---------------------------------------------------------------- editing

void Dataset::checkBrowseMode()
{
    if (!isEditing())
        return;
    // An edit with changes is posted, one without is cancelled. A new row the user has not touched
    // therefore disappears when he moves away.
    if (m_modified)
        post();
    else
        cancel();
}

// Puts a new row into the page and starts editing it: at the end for append, before the current
// row for insert.
void Dataset::beginInsert(bool atEnd)
{
    requireOpen("insert into");
    settleWrite(true);   // an edit under way is posted below
    if (m_readOnly)
        throw DatasetError(QStringLiteral("%1: the dataset is read-only").arg(what()));
    if (atEnd)
        fetchAll();   // a new row goes after every row of the statement
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    auto row = std::make_unique<Row>();
    row->v.resize(m_slots);
    row->status = Inserted;
    // Without a current row the new one goes to the end, which in an empty dataset is row 0.
    const int at = atEnd || m_cur < 0 ? recordCount() : m_cur;
    if (notify())
        emit rowAboutToBeInserted(at);
    m_page->rows.insert(m_page->rows.begin() + at, std::move(row));
    invalidateIndex();
    m_cur = at;
    m_bof = m_eof = false;
    // A new row needs no backup, because cancelling it takes the whole row out.
    m_editBackup.clear();
    if (notify())
        emit rowInserted(at);
    // Comes before onNewRecord, whose handler can set fields only while the dataset is in editing.
    setState(Insert);
    if (onNewRecord)
        onNewRecord(*this);
    // Defaults filled in by onNewRecord do not count as the user's changes, so a row with nothing
    // else in it is still dropped by checkBrowseMode.
    m_modified = false;
    if (notify())
        emit currentRowChanged(m_cur);
    if (afterInsert)
        afterInsert(*this);
    if (afterScroll)
        afterScroll(*this);
    syncDetails();
}

void Dataset::append() { beginInsert(true); }
void Dataset::insert() { beginInsert(false); }

namespace {
// The current row's key values while a delete of that row is still open, else nothing.
QVariantList keyOfOpenDelete(Dataset& ds, bool deleteOpen)
{
    // An empty list, for want of an open delete, a row or key fields, turns off the comparison
    // that edit() and remove() make with it.
    QVariantList key;
    if (deleteOpen && ds.recNo() >= 0)
        for (const QString& f : ds.keyFields())
            key << ds.value(f);
    return key;
}
} // namespace

void Dataset::edit()
{
    requireOpen("edit");
    // an earlier delete found done took the row away: a step meant for it (editing it, deleting
    // it once more) ends there rather than falling on the row that took its place
    const QVariantList meant = keyOfOpenDelete(*this, hasUnsettledWrite() && m_unsettledAction == ChangeWords::Delete);
    settleWrite();
    // Another key is current now, or no row at all: the row this call was meant for has gone.
    if (!meant.isEmpty() && keyOfOpenDelete(*this, true) != meant)
        return;
    if (isEditing())
        return;
    // In an empty dataset there is nothing to edit, so a new row is begun instead.
    if (recordCount() == 0) {
        append();
        return;
    }
    if (m_readOnly)
        throw DatasetError(QStringLiteral("%1: the dataset is read-only").arg(what()));
    if (beforeEdit)
        beforeEdit(*this);
    // A copy of all cells: cancel puts it back, post keeps it as the row's original, and
    // editChangesRow compares with it.
    m_editBackup = activeRow()->v;
    m_modified = false;
    setState(Edit);
    if (afterEdit)
        afterEdit(*this);
}

namespace {
Dataset::TypedSource& typedSource()
{
    static Dataset::TypedSource source = nullptr;
    return source;
}
} // namespace

// One source serves all datasets of the program; null turns the asking off.
void Dataset::setTypedSource(TypedSource source)
{
    typedSource() = source;
}

// Asks the open editor to hand over what was typed before a post. False means that the value was
// refused.
bool Dataset::takeTyped()
{
    // the editor's own commit may post (a handler of the field): it hands over once
    static bool taking = false;
    // The flag is shared by all datasets, so a post started from within the hand-over goes through
    // without asking again.
    if (!typedSource() || taking || m_state == Inactive)
        return true;
    const QScopedValueRollback busy(taking, true);
    return typedSource()(*this);
}

// Ends the edit and keeps its values. An immediate dataset writes the row to the server now;
// otherwise the row stays marked in the page until the changes are saved.
void Dataset::post()
{
    settleWrite(true);
    // a refused value stays in its editor, and the row with what it had
    if (!takeTyped())
        Abort();
    // Asked only after the editor has handed over, since its commit may already have posted the
    // row.
    if (!isEditing())
        return;
    if (beforePost)
        beforePost(*this);
    Row* r = activeRow();
    // Kept so that a failed write can put the row's marks back as they were.
    const RowStatus prevStatus = r->status;
    const DatasetCells prevOrig = r->orig;
    // A new row stays Inserted however often it is edited. A changed one keeps the original of its
    // first edit: stored as 5, changed to 6 and then to 7, its original is still 5.
    if (m_state == Edit && m_modified && r->status == Unchanged) {
        r->status = Modified;
        if (r->orig.empty())
            r->orig = m_editBackup;
    }
    if (m_immediate && r->status != Unchanged) {
        try {
            writeNow(r->status == Inserted ? ChangeWords::Save : ChangeWords::Change, [r](Writer& w) { w.row(*r); });
        } catch (...) {
            // the row stays in editing with the user's values; what was sent is kept while
            // nobody can tell whether it is stored
            if (hasUnsettledWrite())
                lostWrites().sent.insert(this, r->v);
            r->status = prevStatus;
            r->orig = prevOrig;
            throw;
        }
        // The write went through, so the row now equals the stored one and needs no original.
        r->status = Unchanged;
        r->orig.clear();
    }
    m_modified = false;
    m_editBackup.clear();
    setState(Browse);
    if (notify())
        emit rowChanged(m_cur);
    if (afterPost)
        afterPost(*this);
    syncDetails();
}

// Whether ending the edit would really alter the row, not just whether a field was set: a value
// changed from 5 to 6 and back to 5 does not count. A new row counts as a change.
bool Dataset::editChangesRow() const
{
    if (m_state == Insert)
        return true;
    const Row* r = m_state == Edit && m_modified ? activeRow() : nullptr;
    // A backup of another size cannot be compared cell by cell, so the row is taken as changed.
    if (!r || m_editBackup.size() != r->v.size())
        return r != nullptr;
    return std::any_of(m_fieldList.begin(), m_fieldList.end(), [&](const Field* f) {
        return f->m_kind == Field::Data && !sameValue(r->v[f->m_index], m_editBackup[f->m_index]);
    });
}

// Gives the edit up: a new row is taken out of the page, an edited one gets its backup back.
void Dataset::cancel()
{
    {
        // edits made since a lost write found done go with the cancel
        const QScopedValueRollback cancelling(lostWrites().cancelling, true);
        settleWrite();
    }
    if (!isEditing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    const bool wasInsert = m_state == Insert;
    m_state = Browse;   // signals below must not find the row still in editing
    // The details' pages go before the row does, because masterKey() reads the key from the
    // master's current row.
    if (wasInsert) {
        // lines entered for a head that was never saved go with it
        for (Dataset* d : m_details)
            d->dropPage(d->masterKey());
        const int at = m_cur;
        if (notify())
            emit rowAboutToBeRemoved(at);
        m_page->rows.erase(m_page->rows.begin() + at);
        invalidateIndex();
        // The row that moves up becomes current; after the last row it is the one before, and -1
        // when none is left.
        m_cur = std::min(at, recordCount() - 1);
        if (notify())
            emit rowRemoved(at);
    } else {
        Row* r = activeRow();
        r->v = m_editBackup;
        r->calcValid = false;
        // The edit may have changed indexed values, and the backup has just changed them back.
        invalidateIndex();
        if (notify())
            emit rowChanged(m_cur);
    }
    m_modified = false;
    m_editBackup.clear();
    if (notify())
        emit stateChanged(m_state);
    if (afterCancel)
        afterCancel(*this);
    // Only a cancelled insert changes which row is current, so the scroll handler runs only here.
    if (wasInsert) {
        m_bof = m_cur <= 0;
        m_eof = m_cur < 0;
        if (notify())
            emit currentRowChanged(m_cur);
        if (afterScroll)
            afterScroll(*this);
    }
    syncDetails();
}

// Deletes the current row, at once on the server for an immediate dataset and otherwise by setting
// it aside for the next save. A row still being inserted is simply cancelled.
void Dataset::remove()
{
    requireOpen("delete from");
    // as for an edit
    const QVariantList meant = keyOfOpenDelete(*this, hasUnsettledWrite() && m_unsettledAction == ChangeWords::Delete);
    settleWrite(true);   // as for an insert
    if (!meant.isEmpty() && keyOfOpenDelete(*this, true) != meant)
        return;
    if (m_state == Insert) {
        cancel();
        return;
    }
    if (recordCount() == 0)
        throw DatasetError(QStringLiteral("%1: cannot delete from an empty dataset").arg(what()));
    if (m_readOnly)
        throw DatasetError(QStringLiteral("%1: the dataset is read-only").arg(what()));
    checkBrowseMode();
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    Row* r = activeRow();
    // Written while the row is still in the page: if the write throws, the row stays where it is.
    if (m_immediate && r->status != Inserted)
        writeNow(ChangeWords::Delete, [r](Writer& w) { w.remove(*r); });
    // As with a cancelled insert, the lines entered for an unsaved head go with it, and this must
    // come before the head leaves the page.
    if (r->status == Inserted)
        for (Dataset* d : m_details)
            d->dropPage(d->masterKey());
    const int at = m_cur;
    if (notify())
        emit rowAboutToBeRemoved(at);
    std::unique_ptr<Row> taken = std::move(m_page->rows[at]);
    m_page->rows.erase(m_page->rows.begin() + at);
    // A new row is kept too, withdrawn: a save whose answer was lost may have stored it, and
    // once that save is found stored it is deleted as a stored row. Nothing is sent for it
    // otherwise.
    if (!m_immediate) {
        // An unchanged row has no original, and its present values are the stored ones. A modified
        // row already has its original and keeps it.
        if (taken->orig.empty() && taken->status != Inserted)
            taken->orig = taken->v;
        m_page->deleted.push_back(std::move(taken));
    }
    invalidateIndex();
    m_cur = std::min(at, recordCount() - 1);
    m_bof = m_cur <= 0;
    m_eof = m_cur < 0;
    if (notify()) {
        emit rowRemoved(at);
        emit currentRowChanged(m_cur);
    }
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
    syncDetails();
}

// ---------------------------------------------------------------- master-detail

void Dataset::setMaster(Dataset* master, const QStringList& masterFields, const QStringList& paramNames)
{
    // A dataset has one master at a time: it leaves the list of the old one first. Null as the new
    // master only unlinks it.
    if (m_master) {
        auto& d = m_master->m_details;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    m_master = master;
    m_masterFields = masterFields;
    m_masterParams.clear();
    // A missing parameter name falls back on the master's field name: fields Id and Year with the
    // single name "head" give "head" and "year". Nothing is read here; the link takes effect at
    // the next open or sync.
    for (int i = 0; i < masterFields.size(); ++i)
        m_masterParams << (i < paramNames.size() ? paramNames[i] : masterFields[i]).toLower();
    if (master)
        master->m_details.push_back(this);
}

// Lets the open details follow the current row. Each of them ends by syncing its own details, so
// the step runs down the whole chain.
void Dataset::syncDetails()
{
    if (m_disabled > 0)
        return;
    for (Dataset* d : m_details)
        if (d->m_state != Inactive)
            d->masterChanged();
}

// Throws away the lines kept for one master key, whether shown or parked. No cancel handlers run,
// and an edit in the shown page ends without being posted.
void Dataset::dropPage(const QString& key)
{
    if (m_state == Inactive)
        return;
    if (key == m_pageKey && m_page) {
        if (isEditing()) {
            m_modified = false;
            m_editBackup.clear();
            m_state = Browse;
        }
        setPage(std::make_unique<Page>());
        m_pageKey = QStringLiteral("\x03");   // forces a fresh read at the next sync
        m_cur = -1;
        if (notify())
            emit rowsReset();
    } else {
        m_parked.erase(key);
    }
}

void Dataset::masterChanged()
{
    const QString key = masterKey();
    // A master row not stored yet has no lines on the server, even under a key a stored row
    // holds (the fixed key of a key draw that failed): its page is its own, never that row's.
    const Row* newHead = hasMasterKey() && m_master->activeRow()->status == Inserted ? m_master->activeRow() : nullptr;
    const auto ownPage = [newHead](const Page& p) { return !newHead || p.newHead == newHead; };
    // The usual case, as this is called after every field change of the master: the key is the
    // same and the page stays.
    if (key == m_pageKey && m_page && ownPage(*m_page))
        return;
    // An edit under way belongs to the old master row, so it is ended while that row's page is
    // still in place.
    checkBrowseMode();
    // Only a page with unsaved changes is worth keeping; any other is read afresh when its master
    // row comes back.
    if (m_page && m_page->pending())
        m_parked[m_pageKey] = std::move(m_page);
    std::unique_ptr<Page> page;
    auto it = m_parked.find(key);
    if (it != m_parked.end() && ownPage(*it->second)) {
        // A parked page comes back with its unsaved changes instead of being read from the server.
        page = std::move(it->second);
        m_parked.erase(it);
    } else {
        page = readMasterPage();
    }
    setPage(std::move(page));
    // readMasterPage sets the key itself, but a parked page comes without passing through it.
    m_pageKey = key;
    m_state = Browse;
    m_cur = m_page->rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_page->rows.empty();
    if (notify()) {
        emit rowsReset();
        emit stateChanged(m_state);
        emit currentRowChanged(m_cur);
    }
    if (afterScroll)
        afterScroll(*this);
    syncDetails();
}

std::unique_ptr<Dataset::Page> Dataset::readMasterPage()
{
    m_pageKey = masterKey();
    // A master row not stored yet has no lines on the server, even under a key a stored row
    // holds (the fixed key of a key draw that failed): its page is its own, never that row's.
    const Row* newHead = hasMasterKey() && m_master->activeRow()->status == Inserted ? m_master->activeRow() : nullptr;
    if (!hasMasterKey() || newHead) {
        auto page = std::make_unique<Page>();
        // The page remembers the unsaved head it was made for, by which masterChanged tells it
        // from the page of a stored row with the same key.
        page->newHead = newHead;
        return page;
    }
    // the values of the row shown now, whatever row the parameters were last bound for
    for (int i = 0; i < m_masterFields.size(); ++i)
        setParam(m_masterParams.value(i), m_master->fieldByName(m_masterFields[i]).value());
    // Goes to fetch directly: the rows of a detail are read whole and not through a cursor.
    return againOnRegained(m_connection, [this] { return fetch(); });
}

// Looks through the details at every depth, because reading a master again could disturb unsaved
// lines below it.
bool Dataset::hasChangesBelow() const
{
    if (isEditing() || hasPendingUpdates() || m_writing || hasUnsettledWrite())
        return true;
    return std::any_of(m_details.begin(), m_details.end(), [](const Dataset* d) { return d->hasChangesBelow(); });
}

// Reads the open datasets of the connection again, leaving out details and those with changes in
// them or below them, and returns how many succeeded.
int Dataset::reopenUnchanged(const QSqlDatabase& db)
{
    int reread = 0;
    // a refresh runs handlers that may create or free datasets
    const QList<Dataset*> all = liveDatasets();
    for (Dataset* ds : all) {
        // The live list is asked before anything is read from the dataset, since a refresh earlier
        // in this loop may have freed it.
        if (!liveDatasets().contains(ds) || ds->m_master || !ds->isOpen() || ds->hasChangesBelow()
            || ownConnectionName(ds->m_connection) != db.connectionName())
            continue;
        try {
            ds->refresh();
            ++reread;
        } catch (const std::exception&) {
            // it keeps the rows it showed; the user's next action reports what is wrong
        }
    }
    return reread;
}
