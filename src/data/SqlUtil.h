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

// A LIKE pattern (for a bound value) that finds the text anywhere: "%" + text + "%", with the
// text's own "%", "_" and "\" taken literally.
QString likeContains(const QString& text);

// Texts as one bound array value ('{"a","b"}') for a text[] parameter: each quoted, its
// backslashes and quotes escaped.
QString pgArrayText(const QStringList& values);
