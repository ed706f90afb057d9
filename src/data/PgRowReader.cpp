#include "data/PgRowReader.h"

#include "data/Decimal.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <libpq-fe.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

namespace {
int digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

} // namespace

namespace PgText {
ColumnKind kindOf(unsigned oid)
{
    switch (oid) {
    case 16: return ColumnKind::Bool;
    case 21: case 23: return ColumnKind::Int;
    case 20: return ColumnKind::Int8;
    case 700: case 701: return ColumnKind::Float;
    case 1700: return ColumnKind::Numeric;
    case 1082: return ColumnKind::Date;
    case 1083: case 1266: return ColumnKind::Time;
    case 1114: case 1184: return ColumnKind::Timestamp;
    case 17: return ColumnKind::Bytes;
    default: return ColumnKind::Text;
    }
}


QDate dateOf(const char* s, int len)
{
    if (len == 10 && s[4] == '-' && s[7] == '-') {
        const int y = digits(s, 4), m = digits(s + 5, 2), d = digits(s + 8, 2);
        if (y > 0 && m > 0 && d > 0)
            return QDate(y, m, d);
    }
    return QDate::fromString(QString::fromLatin1(s, len), Qt::ISODate);
}

double doubleOf(const char* s, int len)
{
    const QByteArray text = QByteArray::fromRawData(s, len);
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    return text.toDouble();
}

QDateTime dateTimeOf(const char* s, int len)
{
    // the server writes "2024-01-31 10:20:30.123456" with the session's zone offset on a
    // timestamptz ("+08", "+05:30"); read as ISO text to the millisecond, in local time
    QString text = QString::fromLatin1(s, len);
    const qsizetype zone = std::max(text.lastIndexOf(u'+'), text.lastIndexOf(u'-'));
    if (zone > 10 && text.size() - zone == 3)
        text += QLatin1String(":00");
    return QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime();
}
QTime timeOf(const char* s, int len)
{
    return QTime::fromString(QString::fromLatin1(s, len), Qt::ISODate);
}

QVariant valueOf(const char* s, int len, ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Bool: return QVariant(s[0] == 't');
    case ColumnKind::Int: return QVariant(static_cast<int>(std::strtol(s, nullptr, 10)));
    case ColumnKind::Int8:   // as the driver does
        return s[0] == '-' ? QVariant(qlonglong(std::strtoll(s, nullptr, 10))) : QVariant(qulonglong(std::strtoull(s, nullptr, 10)));
    case ColumnKind::Float: return QVariant(doubleOf(s, len));
    case ColumnKind::Numeric: return QVariant(QString::fromLatin1(s, len));
    case ColumnKind::Date: return QVariant(dateOf(s, len));
    case ColumnKind::Time: return QVariant(timeOf(s, len));
    case ColumnKind::Timestamp: return QVariant(dateTimeOf(s, len));
    case ColumnKind::Bytes: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        QByteArray bytes(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(n));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    case ColumnKind::Text: break;
    }
    return QVariant(QString::fromUtf8(s, len));
}
} // namespace PgText

PGconn* pgConnection(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle names its type by the typedef or by the struct behind it.
    const bool pgconn = handle.isValid()
                        && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0);
    return pgconn ? *static_cast<PGconn* const*>(handle.data()) : nullptr;
}

namespace {
// The statement with its named placeholders numbered ($1 ...) in order of first use, and their
// names; quoted texts, quoted names, comments and casts ("::") are left alone.
QByteArray numbered(const QString& sql, QStringList& names)
{
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    auto word = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            out += QLatin1String("::");
            i += 2;
        } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_') && (i == 0 || !word(sql[i - 1]))) {
            qsizetype j = i + 1;
            while (j < n && word(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype at = names.indexOf(name);
            if (at < 0) {
                names << name;
                at = names.size() - 1;
            }
            out += QLatin1Char('$') + QString::number(at + 1);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out.toUtf8();
}

} // namespace

bool pgParamText(const QVariant& v, QByteArray& text, bool& null)
{
    null = !v.isValid() || v.isNull();
    if (null)
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: text = v.toString().toUtf8(); return true;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        text = v.toString().toLatin1();
        return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        text = std::isnan(d) ? QByteArray("NaN") : std::isinf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                                                  : QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::Bool: text = v.toBool() ? "true" : "false"; return true;
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return false;
        text = v.toDate().toString(Qt::ISODate).toLatin1();
        return true;
    default:
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            text = v.value<Decimal>().toString().toLatin1();
            return true;
        }
        return false;
    }
}
std::unique_ptr<PgRowReader> PgRowReader::start(const QSqlDatabase& db, const QString& sql, const QVariantMap& params)
{
#ifdef __GLIBC__
    // Each row comes in a result of its own, freed as the next arrives; with the allocator's
    // default the memory it frees at the top of the heap goes back to the system and is asked
    // for again a row later, which costs more than reading the row. Keep up to 32 MB. Blocks
    // below that size (a result's row table, the hash of its keys) come from the same heap:
    // mapped on their own, each reading would map them anew and fault them in page by page.
    static const bool tuned = mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024) == 1
        && mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024) == 1;
    Q_UNUSED(tuned);
#endif
    PGconn* conn = pgConnection(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) == PQTRANS_ACTIVE || PQisBusy(conn))
        return nullptr;
    QStringList names;
    const QByteArray statement = numbered(sql, names);
    std::vector<QByteArray> texts(static_cast<size_t>(names.size()));
    std::vector<const char*> values(static_cast<size_t>(names.size()), nullptr);
    for (qsizetype i = 0; i < names.size(); ++i) {
        bool null = false;
        if (!pgParamText(params.value(names[i].toLower()), texts[size_t(i)], null))
            return nullptr;
        if (!null)
            values[size_t(i)] = texts[size_t(i)].constData();
    }
    // a statement without values goes as it is, as the driver sends it (several commands allowed)
    const int sent = names.isEmpty() ? PQsendQuery(conn, statement.constData())
                                     : PQsendQueryParams(conn, statement.constData(), int(values.size()), nullptr,
                                                         values.data(), nullptr, nullptr, 0);
    if (!sent)
        return nullptr;
    std::unique_ptr<PgRowReader> r(new PgRowReader);
    r->m_conn = conn;
    // without single-row mode the rows come in one result, which next() walks as well
    PQsetSingleRowMode(conn);
    return r;
}

PgRowReader::~PgRowReader()
{
    if (m_row && m_row != m_shape)
        PQclear(m_row);
    if (m_shape)
        PQclear(m_shape);
    drain();
}

void PgRowReader::drain()
{
    // the connection is left idle for the next statement
    if (!m_conn)
        return;
    while (PGresult* res = PQgetResult(m_conn))
        PQclear(res);
    m_done = true;
}

void PgRowReader::fail(pg_result* res)
{
    m_error = QString::fromUtf8(PQerrorMessage(m_conn));
    if (res) {
        m_sqlState = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        if (!m_sqlState.isEmpty())
            m_error += QStringLiteral("(%1)").arg(m_sqlState);
    }
    if (m_error.isEmpty())
        m_error = QStringLiteral("数据库服务器没有执行这条语句");
}

bool PgRowReader::next()
{
    if (m_row && ++m_at < PQntuples(m_row))
        return true;
    if (m_row && m_row != m_shape)
        PQclear(m_row);
    m_row = nullptr;
    m_at = 0;
    while (!m_done) {
        PGresult* res = PQgetResult(m_conn);
        if (!res) {
            m_done = true;
            break;
        }
        switch (PQresultStatus(res)) {
        case PGRES_SINGLE_TUPLE:
            if (!m_shape) {
                m_shape = res;
                m_row = res;
                return true;
            }
            if (PQnfields(res) != PQnfields(m_shape)) {   // a later command's rows are not ours
                PQclear(res);
                continue;
            }
            m_row = res;
            return true;
        case PGRES_TUPLES_OK:   // the end of a command's rows, or all of them at once
            if (!m_shape) {
                m_shape = res;
                if (PQntuples(res) > 0) {
                    m_row = res;
                    return true;
                }
            } else if (PQntuples(res) > 0 && PQnfields(res) == PQnfields(m_shape)) {
                m_row = res;
                return true;
            } else {
                PQclear(res);
            }
            continue;
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            PQclear(res);
            continue;
        default:
            if (!failed())
                fail(res);
            PQclear(res);
            drain();
            return false;
        }
    }
    return false;
}

int PgRowReader::columnCount() const { return m_shape ? PQnfields(m_shape) : 0; }
QString PgRowReader::columnName(int c) const { return QString::fromUtf8(PQfname(m_shape, c)); }
unsigned PgRowReader::columnType(int c) const { return PQftype(m_shape, c); }
int PgRowReader::columnTypmod(int c) const { return PQfmod(m_shape, c); }
bool PgRowReader::isNull(int c) const { return PQgetisnull(m_row, m_at, c) != 0; }
const char* PgRowReader::text(int c) const { return PQgetvalue(m_row, m_at, c); }
int PgRowReader::length(int c) const { return PQgetlength(m_row, m_at, c); }
