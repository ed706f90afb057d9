#pragma once
// Reads the rows of one statement straight from the PostgreSQL connection under a Qt
// connection, one row at a time (libpq's single-row mode), handing out each value's text as
// the server sent it. Values of a user bind as they do through Qt: named placeholders
// (":billid") become parameters whose type the server infers from the statement.
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <memory>

class QSqlDatabase;
struct pg_conn;
struct pg_result;

// The libpq connection under a Qt connection; null for a closed one or another driver.
pg_conn* pgConnection(const QSqlDatabase& db);
// The text form of a value, which the server reads for a parameter of any type (the type is
// inferred from the statement, as for the driver's prepared statements); false for a type
// left to the driver. A null value sets `null`.
bool pgParamText(const QVariant& v, QByteArray& text, bool& null);

// The server's text of a value read as the driver reads it, for the dataset's rows and the
// procedures' results alike.
namespace PgText {
enum class ColumnKind { Bool, Int, Int8, Float, Numeric, Date, Time, Timestamp, Bytes, Text };
// How a column of the server's type (oid) is read.
ColumnKind kindOf(unsigned oid);
QDate dateOf(const char* s, int len);
QTime timeOf(const char* s, int len);
double doubleOf(const char* s, int len);
QDateTime dateTimeOf(const char* s, int len);
// The value the driver gives for the text (numeric as text, for its full precision).
QVariant valueOf(const char* s, int len, ColumnKind kind);
} // namespace PgText

class PgRowReader
{
public:
    // Starts the statement; null when the connection cannot be read directly (another driver,
    // a statement of the connection still being read, a parameter of a type only the driver
    // writes): the caller then reads through the driver.
    static std::unique_ptr<PgRowReader> start(const QSqlDatabase& db, const QString& sql, const QVariantMap& params);
    ~PgRowReader();

    // Moves to the next row; false after the last. A failed statement answers false with
    // failed() set; the columns are known once next() was called.
    bool next();
    bool failed() const { return !m_error.isEmpty(); }
    // The driver's text of a failure: the server's message and "(SQLSTATE)".
    const QString& errorText() const { return m_error; }
    const QString& sqlState() const { return m_sqlState; }

    int columnCount() const;
    QString columnName(int c) const;
    unsigned columnType(int c) const;   // the server's type oid
    // Places of a numeric column as the server declares them (numeric(18,2): 2); -1 when it
    // declares none (a computed value, a function's result).
    int columnScale(int c) const;
    bool isNull(int c) const;
    const char* text(int c) const;
    int length(int c) const;

private:
    PgRowReader() = default;
    void fail(pg_result* res);
    void drain();

    pg_conn* m_conn = nullptr;
    pg_result* m_row = nullptr;     // the result holding the current row
    int m_at = 0;                   // the current row in it
    pg_result* m_shape = nullptr;   // first result: the columns
    bool m_done = false;
    QString m_error;
    QString m_sqlState;
};
