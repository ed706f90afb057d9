#pragma once
// Inside the dataset: value comparison, key texts, the table's columns and the writer that
// turns cached rows into bound INSERT, UPDATE and DELETE statements. Not for other code.
#include "data/Dataset.h"
#include "data/DatasetError.h"
#include "data/OverflowText.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace datasetdetail {
inline bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

inline QString keyText(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("\x02");
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// A column of a table as the server has it: its type as the server writes it
// ("character varying(20)", "numeric(18,2)") and its type category ('S' text, 'N' number).
struct ColumnType
{
    QString name;
    char category = 'X';
};

// Columns of a table as the server has them, cached per connection.
inline QHash<QString, ColumnType> tableColumns(const QSqlDatabase& db, const QString& table)
{
    static QHash<QString, QHash<QString, ColumnType>> cache;
    const QString key = db.connectionName() + QLatin1Char('/') + db.databaseName() + QLatin1Char('/') + table;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), t.typcategory::text "
                             "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                             "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped"));
    q.addBindValue(table);
    QHash<QString, ColumnType> cols;
    if (q.exec())
        while (q.next())
            cols.insert(q.value(0).toString(),
                        ColumnType{.name = q.value(1).toString(), .category = q.value(2).toString().isEmpty() ? 'X' : q.value(2).toString().at(0).toLatin1()});
    if (!cols.isEmpty())
        cache.insert(key, cols);
    return cols;
}

// The optimistic check that a column still holds the value read (or written) for it, with the
// value bound to the one mark: the value is compared as the server stores it (cast to the
// column's type: a char column's padding, a numeric column's places), and an empty text or a
// zero counts as no value (a value left out of an insert is stored as the column's '' or 0).
inline QString stillHolds(const QString& column, const ColumnType& type)
{
    static const QRegularExpression plainType(QStringLiteral("^[a-z][a-z0-9 ,()_]*$"));
    const QString value = plainType.match(type.name).hasMatch() ? QStringLiteral("CAST(? AS %1)").arg(type.name) : QStringLiteral("?");
    switch (type.category) {
    case 'S': return QStringLiteral("coalesce(%1, '') = coalesce(%2, '')").arg(column, value);
    case 'N': return QStringLiteral("coalesce(%1, 0) = coalesce(%2, 0)").arg(column, value);
    default: break;
    }
    return QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(column, value);
}

// Rows written at once whose answer was lost: each dataset's row as that write sent it, until
// it is settled; and whether a cancel is settling one (edits made since it are dropped).
struct LostWrites
{
    QHash<const Dataset*, DatasetCells> sent;
    bool cancelling = false;
};
inline LostWrites& lostWrites()
{
    static LostWrites all;
    return all;
}

} // namespace datasetdetail

using namespace datasetdetail;

struct Dataset::Writer
{
    Dataset& ds;
    QSqlDatabase db;
    QHash<QString, ColumnType> columns;
    std::vector<Field*> keys;
    QHash<QString, QSqlQuery> prepared;

    explicit Writer(Dataset& d) : ds(d), db(d.database())
    {
        if (ds.m_updateTable.isEmpty() || !isSqlIdentifier(ds.m_updateTable))
            throw ApplyError(QStringLiteral("%1: no table to write to").arg(ds.what()), QString());
        columns = tableColumns(db, ds.m_updateTable);
        if (columns.isEmpty())
            throw ApplyError(QStringLiteral("%1: table '%2' not found").arg(ds.what(), ds.m_updateTable), QStringLiteral("42P01"));
        for (const QString& k : std::as_const(ds.m_keyFields))
            keys.push_back(&ds.fieldByName(k));
    }

    bool writable(const Field* f) const
    {
        return f->m_kind == Field::Data && f->m_fromQuery && columns.contains(f->m_name.toLower());
    }

    static QVariant bindable(const QVariant& v)
    {
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>().toString();
        return v;
    }

    int run(const QString& sql, const QVariantList& values)
    {
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            QSqlQuery q(db);
            if (!q.prepare(sql))
                fail(q);
            it = prepared.insert(sql, q);
        }
        for (int i = 0; i < values.size(); ++i)
            it->bindValue(i, bindable(values[i]));
        if (!it->exec())
            fail(*it);
        return it->numRowsAffected();
    }

    [[noreturn]] void fail(const QSqlQuery& q)
    {
        const QSqlError e = q.lastError();
        // an overflow's limit is told only on the server's detail line, which the short form drops
        throw ApplyError(OverflowText::isOverflow(e.nativeErrorCode()) && !e.databaseText().isEmpty() ? e.databaseText()
                                                                                                    : SqlError::message(e),
                         e.nativeErrorCode());
    }

    void requireKeys()
    {
        if (keys.empty())
            throw ApplyError(QStringLiteral("%1: no key fields to find the row by").arg(ds.what()), QString());
    }

    void remove(const Row& r)
    {
        requireKeys();
        const auto& o = r.orig.empty() ? r.v : r.orig;
        QVariantList vals;
        for (Field* k : keys)
            vals << o[k->m_index];
        if (!ds.m_deleteFunction.isEmpty()) {
            if (!isSqlIdentifier(ds.m_deleteFunction))
                throw ApplyError(QStringLiteral("%1: no function to delete with").arg(ds.what()), QString());
            QStringList marks;
            for (qsizetype i = 0; i < vals.size(); ++i)
                marks << QStringLiteral("?");
            run(QStringLiteral("SELECT %1(%2)").arg(ds.m_deleteFunction, marks.join(QLatin1Char(','))), vals);
            return;
        }
        // A row that is gone already (removed with its master) is what we wanted. The server
        // removes it: a workstation holds no DELETE of its own (SqlUtil.h).
        QVariantList args{ds.m_updateTable.toLower()};
        for (Field* k : keys)
            args << k->m_name.toLower();
        run(deleteRowsStatement(qsizetype(keys.size())), args + vals);
    }

    void update(const Row& r)
    {
        requireKeys();
        QStringList set, where;
        QVariantList setVals, whereVals;
        for (Field* f : ds.m_fieldList) {
            if (!writable(f) || sameValue(r.v[f->m_index], r.orig[f->m_index]))
                continue;
            set << f->m_name.toLower() + QStringLiteral(" = ?");
            setVals << r.v[f->m_index];
            // optimistic: the column must still hold what we read
            where << stillHolds(f->m_name.toLower(), columns.value(f->m_name.toLower()));
            whereVals << r.orig[f->m_index];
        }
        if (set.isEmpty())
            return;
        QStringList keyWhere;
        QVariantList keyVals;
        for (Field* k : keys) {
            keyWhere << k->m_name.toLower() + QStringLiteral(" = ?");
            keyVals << r.orig[k->m_index];
        }
        const int n = run(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(ds.m_updateTable, set.join(QStringLiteral(", ")),
                                                                        (keyWhere + where).join(QStringLiteral(" AND "))),
                          setVals + keyVals + whereVals);
        if (n == 0)
            throw ApplyError(QStringLiteral("数据已被其他用户修改或删除，请重新打开后再输入修改。"), QStringLiteral("40001"));
    }

    void insert(const Row& r)
    {
        QStringList cols, marks;
        QVariantList vals;
        for (Field* f : ds.m_fieldList) {
            if (!writable(f) || r.v[f->m_index].isNull())
                continue;
            cols << f->m_name.toLower();
            marks << QStringLiteral("?");
            vals << r.v[f->m_index];
        }
        if (cols.isEmpty())
            run(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(ds.m_updateTable), {});
        else
            run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(ds.m_updateTable, cols.join(u','), marks.join(u',')), vals);
    }

    void row(const Row& r)
    {
        if (r.status == Inserted)
            insert(r);
        else if (r.status == Modified)
            update(r);
    }
};
