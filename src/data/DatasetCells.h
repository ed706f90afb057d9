#pragma once
// The values of one dataset row in one block: a type tag and eight bytes per field. Numbers,
// dates and money that fits 64 bits of 1e-8 units are held in place; texts and every other
// value sit in a shared, counted box, so a text repeated down a column is held once and a
// copied row copies no text. A cell hands back exactly the QVariant that was put in (type,
// value and null-ness).
#include <QVariant>
#include <atomic>
#include <cstdint>

class Decimal;

class DatasetCells
{
public:
    DatasetCells() = default;
    explicit DatasetCells(int count) { resize(count); }
    DatasetCells(const DatasetCells& o);
    DatasetCells& operator=(const DatasetCells& o);
    DatasetCells(DatasetCells&& o) noexcept : m_block(o.m_block) { o.m_block = nullptr; }
    DatasetCells& operator=(DatasetCells&& o) noexcept;
    ~DatasetCells() { release(); }

    int size() const { return m_block ? m_block->count : 0; }
    bool empty() const { return size() == 0; }
    // New cells are invalid (no value); cells past the new size are dropped.
    void resize(int count);
    void clear() { release(); }

    // Read by value: cells are written through set() only.
    const QVariant operator[](int i) const { return get(i); }
    QVariant get(int i) const;
    void set(int i, const QVariant& v);
    // The cell holds no value again.
    void clearCell(int i)
    {
        if (m_block && i >= 0 && i < m_block->count)
            dropCell(i);
    }
    bool isNull(int i) const;
    // Decimal::fromVariant(get(i)), reading the cell in place.
    Decimal decimal(int i) const;

    // A shared box for a value read from the server, counted once for the caller.
    struct Box
    {
        QVariant value;
        std::atomic<int> refs{1};
    };
    static Box* box(QVariant v) { return new Box{std::move(v)}; }
    static void retain(Box* b) { b->refs.fetch_add(1, std::memory_order_relaxed); }
    static void unref(Box* b)
    {
        if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete b;
    }
    // The one empty text all rows share, and the one null text.
    static Box* emptyText();
    static Box* nullText();
    // The cell's box when it holds a text, else null.
    Box* textBox(int i) const;
    // Makes the cell hold the same box (one more count on it).
    void shareBox(int i, Box* b);

    // Writers of a freshly read row (every cell still invalid); they take the caller's count
    // on a box.
    void setBox(int i, Box* b) { tags()[i] = TagBox; payload()[i].box = b; }
    void setTypedNull(int i, int metaTypeId) { tags()[i] = TagTypedNull; payload()[i].i64 = metaTypeId; }
    void setInt(int i, int v) { tags()[i] = TagInt; payload()[i].i64 = v; }
    void setLongLong(int i, qlonglong v) { tags()[i] = TagLongLong; payload()[i].i64 = v; }
    void setULongLong(int i, qulonglong v) { tags()[i] = TagULongLong; payload()[i].u64 = v; }
    void setDouble(int i, double v) { tags()[i] = TagDouble; payload()[i].f64 = v; }
    void setBool(int i, bool v) { tags()[i] = TagBool; payload()[i].i64 = v; }
    void setDate(int i, qint64 julianDay) { tags()[i] = TagDate; payload()[i].i64 = julianDay; }
    // Money of up to 64 bits of 1e-8 units; larger values go boxed through set().
    void setMoneyUnits(int i, qint64 units) { tags()[i] = TagMoney; payload()[i].i64 = units; }

private:
    enum Tag : std::uint8_t { TagInvalid, TagTypedNull, TagBool, TagInt, TagLongLong, TagULongLong, TagDouble, TagDate,
                              TagMoney, TagBox };
    union Payload
    {
        qint64 i64;
        quint64 u64;
        double f64;
        Box* box;
    };
    struct Block
    {
        int count;
        int capacity;
    };
    static int tagBytes(int count) { return (count + 7) & ~7; }
    std::uint8_t* tags() const { return reinterpret_cast<std::uint8_t*>(m_block + 1); }
    Payload* payload() const
    {
        return reinterpret_cast<Payload*>(reinterpret_cast<char*>(m_block + 1) + tagBytes(m_block->capacity));
    }
    void dropCell(int i);
    void release();

    Block* m_block = nullptr;
};
