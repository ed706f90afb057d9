/*
 * Keeps a row's cells in a single malloc'd block: a small header, then one tag byte per cell, then
 * one eight-byte payload per cell. The tag decides how the payload is read, so set() and get()
 * must agree on it for every type. Values that don't fit in place live in counted boxes; each cell
 * tagged TagBox owns one count, which dropCell() gives back. A block exists only while there is at
 * least one cell, and resize() is the one place that allocates it.
 */
#include "data/DatasetCells.h"

#include "data/Decimal.h"

#include <QDate>
#include <cstdlib>
#include <cstring>
#include <limits>

DatasetCells::Box* DatasetCells::emptyText()
{
    // never freed: its count starts with a share of its own
    static Box* const empty = new Box{QVariant(QString(QLatin1String("")))};
    return empty;
}

// Returned without an added count: a caller that passes it to setBox() must retain() it first, or
// dropping the cell would take the static's own share.
DatasetCells::Box* DatasetCells::nullText()
{
    static Box* const null = new Box{QVariant(QString())};
    return null;
}

DatasetCells::DatasetCells(const DatasetCells& o)
{
    *this = o;
}

DatasetCells& DatasetCells::operator=(const DatasetCells& o)
{
    if (this == &o)
        return *this;
    release();
    if (!o.m_block)
        return *this;
    // After release() this allocates a fresh block whose cells are all invalid, so the raw copies
    // below overwrite no box that still needs an unref.
    resize(o.size());
    const int n = o.size();
    std::memcpy(tags(), o.tags(), static_cast<size_t>(n));
    std::memcpy(payload(), o.payload(), sizeof(Payload) * static_cast<size_t>(n));
    // memcpy duplicated the box pointers but not their counts; without this pass both rows would
    // give back the same count.
    for (int i = 0; i < n; ++i)
        if (tags()[i] == TagBox)
            retain(payload()[i].box);
    return *this;
}

DatasetCells& DatasetCells::operator=(DatasetCells&& o) noexcept
{
    if (this != &o) {
        release();
        m_block = o.m_block;
        o.m_block = nullptr;
    }
    return *this;
}

void DatasetCells::dropCell(int i)
{
    if (tags()[i] == TagBox)
        unref(payload()[i].box);
    // The payload keeps its stale pointer, so the tag must change to stop a second drop from
    // giving the count back twice.
    tags()[i] = TagInvalid;
}

void DatasetCells::release()
{
    if (!m_block)
        return;
    for (int i = 0; i < m_block->count; ++i)
        dropCell(i);
    std::free(m_block);
    m_block = nullptr;
}

void DatasetCells::resize(int count)
{
    if (count <= 0) {
        release();
        return;
    }
    // Shrinking keeps the capacity, and payload() is located by capacity rather than count, so the
    // payloads stay where they are.
    if (m_block && count <= m_block->capacity) {
        for (int i = count; i < m_block->count; ++i)
            dropCell(i);
        for (int i = m_block->count; i < count; ++i)
            tags()[i] = TagInvalid;
        m_block->count = count;
        return;
    }
    // Tags are rounded up to a multiple of eight to keep the payloads aligned: 10 cells take 16
    // tag bytes and 80 payload bytes after the header.
    const size_t bytes = sizeof(Block) + static_cast<size_t>(tagBytes(count)) + sizeof(Payload) * static_cast<size_t>(count);
    auto* block = static_cast<Block*>(std::malloc(bytes));
    if (!block)
        throw std::bad_alloc();
    block->count = count;
    block->capacity = count;
    auto* newTags = reinterpret_cast<std::uint8_t*>(block + 1);
    auto* newPayload = reinterpret_cast<Payload*>(reinterpret_cast<char*>(block + 1) + tagBytes(count));
    std::memset(newTags, TagInvalid, static_cast<size_t>(count));
    const int keep = size();
    if (keep > 0) {
        // the boxes move with their counts
        std::memcpy(newTags, tags(), static_cast<size_t>(keep));
        std::memcpy(newPayload, payload(), sizeof(Payload) * static_cast<size_t>(keep));
        std::free(m_block);
    }
    m_block = block;
}

QVariant DatasetCells::get(int i) const
{
    if (!m_block || i < 0 || i >= m_block->count)
        return {};
    const Payload& p = payload()[i];
    switch (tags()[i]) {
    case TagTypedNull: return QVariant(QMetaType(static_cast<int>(p.i64)));
    case TagBool: return QVariant(p.i64 != 0);
    case TagInt: return QVariant(static_cast<int>(p.i64));
    case TagLongLong: return QVariant(static_cast<qlonglong>(p.i64));
    case TagULongLong: return QVariant(static_cast<qulonglong>(p.u64));
    case TagDouble: return QVariant(p.f64);
    case TagDate: return QVariant(QDate::fromJulianDay(p.i64));
    case TagMoney: return QVariant::fromValue(Decimal::fromUnits(p.i64));
    case TagBox: return p.box->value;
    default: return {};
    }
}

DatasetCells::Box* DatasetCells::textBox(int i) const
{
    if (!m_block || i < 0 || i >= m_block->count || tags()[i] != TagBox)
        return nullptr;
    // The pointer is lent without a count; it lasts only as long as some holder keeps the box.
    Box* b = payload()[i].box;
    return b->value.typeId() == QMetaType::QString ? b : nullptr;
}

void DatasetCells::shareBox(int i, Box* b)
{
    if (!m_block || i < 0 || i >= m_block->count)
        return;
    // Counted before the drop: if the cell already holds b as its last owner, dropping first would
    // delete it.
    retain(b);
    dropCell(i);
    setBox(i, b);
}

Decimal DatasetCells::decimal(int i) const
{
    if (!m_block || i < 0 || i >= m_block->count)
        return {};
    const Payload& p = payload()[i];
    switch (tags()[i]) {
    case TagInvalid: case TagTypedNull: return {};
    case TagMoney: return Decimal::fromUnits(p.i64);
    case TagInt: case TagLongLong: return Decimal(static_cast<qint64>(p.i64));
    case TagDouble: return Decimal::fromDouble(p.f64);
    // Bool, unsigned, date and boxed cells take the slower way through a QVariant.
    default: return Decimal::fromVariant(get(i));
    }
}

bool DatasetCells::isNull(int i) const
{
    if (!m_block || i < 0 || i >= m_block->count)
        return true;
    switch (tags()[i]) {
    case TagInvalid:
    case TagTypedNull: return true;
    case TagBox: return payload()[i].box->value.isNull();
    default: return false;
    }
}

void DatasetCells::set(int i, const QVariant& v)
{
    if (!m_block || i < 0 || i >= m_block->count)
        return;
    // The typed writers overwrite tag and payload without an unref, so the old box must go first;
    // an invalid v then leaves the cell empty.
    dropCell(i);
    if (!v.isValid())
        return;
    if (v.isNull()) {
        setTypedNull(i, v.typeId());
        return;
    }
    qint64 units = 0;
    switch (v.typeId()) {
    case QMetaType::Bool: setBool(i, v.toBool()); return;
    case QMetaType::Int: setInt(i, v.toInt()); return;
    case QMetaType::LongLong: setLongLong(i, v.toLongLong()); return;
    case QMetaType::ULongLong: setULongLong(i, v.toULongLong()); return;
    case QMetaType::Double: setDouble(i, v.toDouble()); return;
    case QMetaType::QDate: setDate(i, v.toDate().toJulianDay()); return;
    case QMetaType::QString:
        // Only a non-null empty text shares the common box; a null one gets its own box below, so
        // it reads back as null.
        if (v.toString().isEmpty() && !v.toString().isNull()) {
            retain(emptyText());
            setBox(i, emptyText());
            return;
        }
        break;
    default:
        if (v.metaType() == QMetaType::fromType<Decimal>() && v.value<Decimal>().toUnits64(&units)) {
            setMoneyUnits(i, units);
            return;
        }
        break;
    }
    // The new box starts with a count of one, which the cell takes over, so no retain() is needed
    // here.
    setBox(i, box(v));
}
