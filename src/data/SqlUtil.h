#pragma once
// Small helpers for one-off statements with bound values.
#include <QSqlDatabase>
#include <QVariant>
#include <QStringList>
#include <QVariantList>

// Runs the statement with positional '?' values and answers the first column of the first
// row (invalid when there is no row). Numeric values keep full precision. Throws SqlError.
QVariant sqlScalar(const QString& sql, const QVariantList& args = {},
                   const QSqlDatabase& db = QSqlDatabase::database());
// Runs a statement with positional '?' values; answers the number of rows affected.
// Throws SqlError.
int sqlExec(const QString& sql, const QVariantList& args = {},
            const QSqlDatabase& db = QSqlDatabase::database());

// Removes the table's rows whose columns hold the values, through the server's delete_rows: a
// workstation holds no DELETE of its own (with it, it could lock the whole table). Answers the
// number of rows removed. Throws SqlError.
int deleteRows(const QString& table, const QStringList& columns, const QVariantList& values,
               const QSqlDatabase& db = QSqlDatabase::database());
// The statement deleteRows runs for that many key columns: the table, the columns' names, then
// their values, all bound.
QString deleteRowsStatement(qsizetype keys);

// A LIKE pattern (for a bound value) that finds the text anywhere: "%" + text + "%", with the
// text's own "%", "_" and "\" taken literally.
QString likeContains(const QString& text);

// Texts as one bound array value ('{"a","b"}') for a text[] parameter: each quoted, its
// backslashes and quotes escaped.
QString pgArrayText(const QStringList& values);
