#include "data/ServerProc.h"

#include "data/Reconnect.h"

#include "data/PgRowReader.h"
#include "data/SqlError.h"
#include "data/Transaction.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <vector>

bool isSqlIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QVariant ProcResult::value(const QString& name) const
{
    for (int i = 0; i < row.count(); ++i)
        if (row.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return row.value(i);
    return {};
}

namespace {
// SELECT * FROM name($1, ...) in one round trip, the values apart from the statement text
// (text form; a null stays NULL). A failure gives the server's whole text as the driver does
// (severity, message, context), or only its message.
ProcResult execProc(PGconn* conn, const QString& name, const std::vector<std::optional<QByteArray>>& values,
                    bool messageOnly = false)
{
    ProcResult r;
    QStringList marks;
    std::vector<const char*> pointers;
    for (size_t i = 0; i < values.size(); ++i) {
        marks << QStringLiteral("$%1").arg(i + 1);
        pointers.push_back(values[i] ? values[i]->constData() : nullptr);
    }
    const QByteArray sql = QStringLiteral("SELECT * FROM %1(%2)").arg(name.toLower(), marks.join(QLatin1Char(','))).toUtf8();
    std::unique_ptr<PGresult, decltype(&PQclear)> res(
        PQexecParams(conn, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0), &PQclear);
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK) {
        const char* primary = res ? PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        const char* whole = res ? PQresultErrorMessage(res.get()) : nullptr;
        r.error = QString::fromUtf8(messageOnly && primary ? primary : whole && *whole ? whole : PQerrorMessage(conn));
        if (messageOnly)
            r.error = r.error.trimmed();
        const char* state = res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr;
        r.sqlState = QString::fromLatin1(state ? state : "");
        return r;
    }
    if (PQntuples(res.get()) > 0) {
        for (int c = 0; c < PQnfields(res.get()); ++c) {
            QSqlField f(QString::fromUtf8(PQfname(res.get(), c)));
            if (!PQgetisnull(res.get(), 0, c))
                f.setValue(PgText::valueOf(PQgetvalue(res.get(), 0, c), PQgetlength(res.get(), 0, c),
                                           PgText::kindOf(PQftype(res.get(), c))));
            r.row.append(f);
        }
    }
    r.ok = true;
    return r;
}

// Why this session would put a password into the server's log, or empty when it would not:
// the values of a failing call's parameters (any session may ask for them), the plans that
// carry them (debug_print_plan, auto_explain), and the statements logged with their values.
QString passwordLogRisk(PGconn* conn, QString* error)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> res(
        PQexec(conn, "SELECT name, setting FROM pg_catalog.pg_settings WHERE name IN ("
                     "'log_parameter_max_length_on_error', 'log_parameter_max_length', 'debug_print_plan', "
                     "'log_statement', 'log_min_duration_statement', 'log_min_duration_sample', "
                     "'log_statement_sample_rate', 'log_transaction_sample_rate') "
                     "UNION ALL SELECT 'auto_explain.log_min_duration', "
                     "pg_catalog.current_setting('auto_explain.log_min_duration', true)"),
        &PQclear);
    if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK) {
        const char* primary = res ? PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        *error = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
        return {};
    }
    QHash<QString, QString> v;
    for (int i = 0; i < PQntuples(res.get()); ++i)
        if (!PQgetisnull(res.get(), i, 1))
            v.insert(QString::fromUtf8(PQgetvalue(res.get(), i, 0)), QString::fromUtf8(PQgetvalue(res.get(), i, 1)));
    const auto nonNegative = [&v](const char* name) {
        return v.contains(QLatin1String(name)) && !v.value(QLatin1String(name)).startsWith(QLatin1Char('-'));
    };
    const auto positive = [&v](const char* name) { return v.value(QLatin1String(name)).toDouble() > 0; };
    QStringList risks;
    if (v.value(QStringLiteral("log_parameter_max_length_on_error"), QStringLiteral("0")) != QLatin1String("0"))
        risks << QStringLiteral("log_parameter_max_length_on_error");
    if (v.value(QStringLiteral("debug_print_plan")) == QLatin1String("on"))
        risks << QStringLiteral("debug_print_plan");
    if (nonNegative("auto_explain.log_min_duration"))
        risks << QStringLiteral("auto_explain.log_min_duration");
    if (v.value(QStringLiteral("log_parameter_max_length"), QStringLiteral("0")) != QLatin1String("0")) {
        if (v.value(QStringLiteral("log_statement")) == QLatin1String("all"))
            risks << QStringLiteral("log_statement");
        if (nonNegative("log_min_duration_statement"))
            risks << QStringLiteral("log_min_duration_statement");
        if (nonNegative("log_min_duration_sample") && positive("log_statement_sample_rate"))
            risks << QStringLiteral("log_min_duration_sample");
        if (positive("log_transaction_sample_rate"))
            risks << QStringLiteral("log_transaction_sample_rate");
    }
    return risks.join(QStringLiteral("、"));
}

// The captions of the server functions' arguments, as the windows call the fields they pass.
QString argumentCaption(const QString& argName)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("p_begin_date"), QStringLiteral("开始日期")}, {QStringLiteral("p_from"), QStringLiteral("开始日期")},
        {QStringLiteral("p_end_date"), QStringLiteral("结束日期")}, {QStringLiteral("p_to"), QStringLiteral("结束日期")},
        {QStringLiteral("p_sysdate"), QStringLiteral("业务日期")}, {QStringLiteral("p_billdate"), QStringLiteral("单据日期")},
        {QStringLiteral("p_invoicedate"), QStringLiteral("开票日期")}, {QStringLiteral("p_start_yyyymmdd"), QStringLiteral("启用日期")},
        {QStringLiteral("p_yyyymm"), QStringLiteral("会计期间")}, {QStringLiteral("p_curr_yyyymm"), QStringLiteral("会计期间")},
        {QStringLiteral("p_current_yyyymm"), QStringLiteral("会计期间")}, {QStringLiteral("p_yearmonth"), QStringLiteral("会计期间")},
        {QStringLiteral("p_begin_yyyymm"), QStringLiteral("开始期间")}, {QStringLiteral("p_end_yyyymm"), QStringLiteral("结束期间")},
        {QStringLiteral("p_start_yyyymm"), QStringLiteral("启用期间")}, {QStringLiteral("p_billid"), QStringLiteral("单据")},
        {QStringLiteral("p_billids"), QStringLiteral("单据")}, {QStringLiteral("p_table"), QStringLiteral("单据表")},
        {QStringLiteral("p_tablename"), QStringLiteral("单据表")}, {QStringLiteral("p_billcode"), QStringLiteral("单据号")},
        {QStringLiteral("p_inoutflag"), QStringLiteral("单据号前缀")}, {QStringLiteral("p_invoicecode"), QStringLiteral("发票号码")},
        {QStringLiteral("p_invoiceflag"), QStringLiteral("发票类型")}, {QStringLiteral("p_storeid"), QStringLiteral("仓库")},
        {QStringLiteral("p_goodsid"), QStringLiteral("货品")}, {QStringLiteral("p_goodscode"), QStringLiteral("货品编码")},
        {QStringLiteral("p_goodsname"), QStringLiteral("货品名称")}, {QStringLiteral("p_clientid"), QStringLiteral("客户")},
        {QStringLiteral("p_vendorid"), QStringLiteral("供应商")}, {QStringLiteral("p_partner"), QStringLiteral("往来单位")},
        {QStringLiteral("p_empid"), QStringLiteral("业务员")}, {QStringLiteral("p_bumenid"), QStringLiteral("部门")},
        {QStringLiteral("p_lcode"), QStringLiteral("类别")}, {QStringLiteral("p_modelname"), QStringLiteral("材质")},
        {QStringLiteral("p_huajiacode"), QStringLiteral("货架号")}, {QStringLiteral("p_itembm"), QStringLiteral("科目代码")},
        {QStringLiteral("p_beginitembm"), QStringLiteral("开始科目")}, {QStringLiteral("p_enditembm"), QStringLiteral("结束科目")},
        {QStringLiteral("p_kemujibie"), QStringLiteral("科目级别")}, {QStringLiteral("p_userid"), QStringLiteral("操作员")},
        {QStringLiteral("p_unitqty_xs"), QStringLiteral("件数小数位")}, {QStringLiteral("p_quantity_xs"), QStringLiteral("重量小数位")},
        {QStringLiteral("p_wait_ms"), QStringLiteral("等待时间")}, {QStringLiteral("p_pricetype"), QStringLiteral("计价类别")},
    };
    return captions.value(argName.toLower());
}

// A call the server refused for one of its arguments, before or inside the function (a text that
// is no date, a number past its type, a text too long), said in Chinese with the field the
// argument is, where the server's words are English. The argument is the one whose value the
// server quotes, else the longest; its name comes from the catalogue, its caption from above.
void explainArgument(ProcResult& r, const QString& name, const QVariantList& args, const QSqlDatabase& db)
{
    if (!r.sqlState.startsWith(QLatin1String("22")) || !SqlError::reasonFor(r.error).isEmpty())
        return;
    const QString server = SqlError::serverMessage(r.error);
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    const QRegularExpressionMatch m = quoted.match(server);
    int index = -1;
    QString value;
    for (int i = 0; i < args.size(); ++i) {
        const QString text = args[i].toString();
        if (m.hasMatch() ? text.trimmed() == m.captured(1).trimmed() : (index < 0 || text.size() > value.size())) {
            index = i;
            value = text;
            if (m.hasMatch())
                break;
        }
    }
    if (m.hasMatch() && index < 0)
        value = m.captured(1);
    QString caption;
    if (index >= 0 && pgConnection(db) && PQtransactionStatus(pgConnection(db)) == PQTRANS_IDLE) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT (proargnames)[?] FROM pg_catalog.pg_proc WHERE proname = ? "
                                 "AND pronamespace = 'dbo'::regnamespace AND pronargs >= ? LIMIT 1"));
        q.addBindValue(index + 1);
        q.addBindValue(name.toLower());
        q.addBindValue(int(args.size()));
        if (q.exec() && q.next())
            caption = argumentCaption(q.value(0).toString());
    }
    if (caption.isEmpty())
        caption = QStringLiteral("输入的值");
    const QString shown = value.size() > 20 ? value.left(20) + QStringLiteral("…") : value;
    const QString state = r.sqlState;
    if (state == QLatin1String("22001"))
        r.error = QStringLiteral("%1的内容太长（%2个字符），服务器不能处理，请缩短后再试").arg(caption).arg(value.size());
    else if (state == QLatin1String("22003"))
        r.error = QStringLiteral("%1的值“%2”超出了服务器能处理的范围，请重新输入").arg(caption, shown);
    else if (state == QLatin1String("22007") || state == QLatin1String("22008"))
        r.error = QStringLiteral("%1“%2”不是有效的日期（年-月-日），请重新输入").arg(caption, shown);
    else if (state == QLatin1String("22P02"))
        r.error = QStringLiteral("%1“%2”不是有效的数值，请重新输入").arg(caption, shown);
    else
        r.error = QStringLiteral("%1“%2”不是服务器能处理的值，请重新输入").arg(caption, shown);
}

} // namespace

static ProcResult callProcRaw(const QString& name, const QVariantList& args, const QSqlDatabase& db);

ProcResult callProc(const QString& name, const QVariantList& args, const QSqlDatabase& db)
{
    ProcResult r = callProcRaw(name, args, db);
    if (!r.ok)
        explainArgument(r, name, args, db);
    return r;
}

ProcResult callProcAgainIfBroken(const QString& name, const QVariantList& args, const QSqlDatabase& db)
{
    // only a session that worked before the call: one found broken already is regained by the
    // call's own check, and a regain that failed there has told the user
    PGconn* before = pgConnection(db);
    const bool working = before && PQstatus(before) == CONNECTION_OK;
    const int session = working ? PQbackendPID(before) : 0;
    ProcResult r = callProc(name, args, db);
    if (r.ok || !working || Tx::active(db))
        return r;
    // broken under the call: closed by the driver, known broken, or regained meanwhile; the
    // next call's check regains it
    PGconn* conn = pgConnection(db);
    if (!conn || PQstatus(conn) == CONNECTION_BAD || conn != before || PQbackendPID(conn) != session)
        r = callProc(name, args, db);
    return r;
}

// (The call itself.)
static ProcResult callProcRaw(const QString& name, const QVariantList& args, const QSqlDatabase& db)
{
    ProcResult r;
    if (!isSqlIdentifier(name)) {
        r.error = QStringLiteral("invalid procedure name: %1").arg(name);
        return r;
    }
    // open and signed in, or nothing is sent (the user has been told why)
    if (!Reconnect::ready(db)) {
        r.error = QStringLiteral("与数据库服务器的连接不可用，没有执行。");
        return r;
    }
    // One round trip where it can (a procedure drawn for every bill line or posting a bill):
    // the driver's own path prepares, executes and frees a statement, three round trips.
    std::vector<std::optional<QByteArray>> values;
    for (const QVariant& a : args) {
        QByteArray text;
        bool null = false;
        if (!pgParamText(a, text, null))
            break;
        values.push_back(null ? std::optional<QByteArray>() : std::optional<QByteArray>(text));
    }
    PGconn* conn = values.size() == size_t(args.size()) ? pgConnection(db) : nullptr;
    if (conn && PQtransactionStatus(conn) != PQTRANS_ACTIVE)
        return execProc(conn, name, values);

    QStringList marks;
    for (int i = 0; i < args.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT * FROM %1(%2)").arg(name.toLower(), marks.join(QLatin1Char(','))))) {
        r.error = q.lastError().text();
        return r;
    }
    for (const QVariant& a : args)
        q.addBindValue(a);
    if (!q.exec()) {
        r.error = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
        r.sqlState = q.lastError().nativeErrorCode();
        return r;
    }
    if (q.next())
        r.row = q.record();
    r.ok = true;
    return r;
}

// Nothing is sent when the session's settings would log the values (of a failing call, with a
// logged statement, in a printed plan): the call then fails with a message naming them.
ProcResult callProcPrivately(const QString& name, const QStringList& args, const QSqlDatabase& db)
{
    ProcResult r;
    if (!isSqlIdentifier(name)) {
        r.error = QStringLiteral("invalid procedure name: %1").arg(name);
        return r;
    }
    PGconn* conn = pgConnection(db);
    if (!conn) {
        r.error = QStringLiteral("数据库连接没有打开");
        return r;
    }
    // The secret is sent only where the server will not write it down.
    const QString risk = passwordLogRisk(conn, &r.error);
    if (!r.error.isEmpty())
        return r;
    if (!risk.isEmpty()) {
        r.error = QStringLiteral("数据库会话的日志设置（%1）会把密码写入服务器日志，密码没有发送；"
                                 "请系统管理员检查数据库服务器和工作站登录的日志设置。")
                      .arg(risk);
        return r;
    }
    std::vector<std::optional<QByteArray>> values;
    for (const QString& a : args)
        values.push_back(a.toUtf8());
    return execProc(conn, name, values, true);
}
