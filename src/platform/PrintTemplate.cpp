#include "platform/PrintTemplate.h"

#include "platform/AppInfo.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <kainjow/mustache.hpp>

#include <algorithm>
#include <map>
#include <sstream>

namespace mstch = kainjow::mustache;

namespace PrintTemplates {

QString folderUnder(const QString& baseDir)
{
    return QDir::cleanPath(baseDir + QStringLiteral("/Moskelin/Report"));
}

QString shippedFolder()
{
    return folderUnder(AppInfo::programDir());
}

QString userFolder()
{
    return folderUnder(AppInfo::dataDir());
}

QString fileName(const QString& name)
{
    return name + QLatin1String(Extension);
}

QString windowTemplateName(const QString& className)
{
    QString name = className;
    if (name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    if (!name.startsWith(QLatin1String("Form"), Qt::CaseInsensitive))
        name.prepend(QStringLiteral("Form"));
    return name;
}

// The file of that name in the folder, matched without regard to case; empty when none.
static QString findInFolder(const QString& folder, const QString& file)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    if (QFileInfo(dir.filePath(file)).isFile())
        return dir.filePath(file);
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(file, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

QString locate(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString file = fileName(name);
    QString path = findInFolder(userFolder(), file);
    if (path.isEmpty())
        path = findInFolder(shippedFolder(), file);
    return path;
}

QString expectedPath(const QString& name)
{
    return QDir(shippedFolder()).filePath(fileName(name));
}

QString userPath(const QString& name)
{
    const QString existing = findInFolder(userFolder(), fileName(name));
    if (!existing.isEmpty())
        return existing;
    return QDir(userFolder()).filePath(fileName(name));
}

} // namespace PrintTemplates

namespace ReportFormat {

bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

namespace {

// A number as sign, digits and the position of the decimal point within the digits.
struct DecimalText
{
    bool negative = false;
    QString digits;
    int point = 0;
};

// Reads "-1234.5", "1.5e-3" and the like exactly; false for anything else.
bool parseDecimal(QString text, DecimalText* out)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    int i = 0;
    DecimalText d;
    if (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')) {
        d.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int intDigits = 0;
    bool anyDigit = false;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        d.digits += text[i++];
        ++intDigits;
        anyDigit = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            d.digits += text[i++];
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return false;
    int exponent = 0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        if (!ok || exponent > 400 || exponent < -400)
            return false;
        i = text.size();
    }
    if (i != text.size())
        return false;
    d.point = intDigits + exponent;
    *out = d;
    return true;
}

// The text of a value as a number, or empty when it holds none.
QString numberText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        // Fifteen significant digits: what the double stands for, without its binary tail.
        return QString::number(value.toDouble(), 'g', 15);
    }
    if (isInteger(value) || type == QMetaType::QString || type == QMetaType::QByteArray)
        return value.toString();
    // Number types of other layers (the data layer's Decimal) by their registered text.
    if (type >= QMetaType::User && value.canConvert<QString>())
        return value.toString();
    return {};
}

QString groupThousands(const QString& intPart)
{
    QString out;
    const int n = intPart.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += intPart[i];
    }
    return out;
}

} // namespace

QString decimal(const QVariant& value, int decimals)
{
    DecimalText d;
    if (!parseDecimal(numberText(value), &d))
        return {};
    // Pad so the point lies within the digits and `decimals` places follow it.
    QString digits = d.digits;
    int point = d.point;
    if (point < 1) {
        digits.prepend(QString(1 - point, QLatin1Char('0')));
        point = 1;
    }
    if (digits.size() < point + decimals + 1)
        digits.append(QString(point + decimals + 1 - digits.size(), QLatin1Char('0')));
    // Round half away from zero at the last kept place.
    const bool up = digits[point + decimals] >= QLatin1Char('5');
    QString kept = digits.left(point + decimals);
    if (up) {
        int j = kept.size() - 1;
        while (j >= 0 && kept[j] == QLatin1Char('9')) {
            kept[j] = QLatin1Char('0');
            --j;
        }
        if (j >= 0) {
            kept[j] = QChar(kept[j].unicode() + 1);
        } else {
            kept.prepend(QLatin1Char('1'));
            ++point;
        }
    }
    QString intPart = kept.left(point);
    const QString fracPart = kept.mid(point);
    while (intPart.size() > 1 && intPart[0] == QLatin1Char('0'))
        intPart.remove(0, 1);
    bool zero = true;
    for (const QChar c : kept)
        zero = zero && c == QLatin1Char('0');
    QString out = groupThousands(intPart);
    if (decimals > 0)
        out += QLatin1Char('.') + fracPart;
    if (d.negative && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString valueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // Plain digits, no exponent, no binary tail.
        DecimalText d;
        if (!parseDecimal(QString::number(value.toDouble(), 'g', 15), &d))
            return value.toString();
        QString digits = d.digits;
        int point = d.point;
        if (point < 1) {
            digits.prepend(QString(1 - point, QLatin1Char('0')));
            point = 1;
        }
        if (digits.size() < point)
            digits.append(QString(point - digits.size(), QLatin1Char('0')));
        QString intPart = digits.left(point);
        QString fracPart = digits.mid(point);
        while (intPart.size() > 1 && intPart[0] == QLatin1Char('0'))
            intPart.remove(0, 1);
        while (fracPart.endsWith(QLatin1Char('0')))
            fracPart.chop(1);
        QString out = fracPart.isEmpty() ? intPart : intPart + QLatin1Char('.') + fracPart;
        if (d.negative && out != QLatin1String("0"))
            out.prepend(QLatin1Char('-'));
        return out;
    }
    default:
        return value.toString();
    }
}

} // namespace ReportFormat

namespace {

// Latin letters folded to lower case: names match whatever case the server or the template uses.
std::string foldName(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return s;
}

std::string foldName(const QString& name)
{
    return foldName(name.toStdString());
}

mstch::data valueData(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return mstch::data(value.toBool());
    const QString text = ReportFormat::valueText(value);
    if (text.isEmpty())
        return mstch::data(false);
    return mstch::data(text.toStdString());
}

// A formatter section: fills its text, then prints it as a number with the given decimals.
mstch::data numberLambda(int decimals)
{
    return mstch::data(mstch::lambda2{[decimals](const std::string& text, const mstch::renderer& render) {
        const std::string filled = render(text);
        const QString formatted = ReportFormat::decimal(QString::fromStdString(filled), decimals);
        return formatted.isEmpty() ? filled : formatted.toStdString();
    }});
}

// The price formatter: two places at least, more where the price has them (a tariff of 0.015
// a kilogram stays 0.015), never rounded away.
mstch::data priceLambda()
{
    return mstch::data(mstch::lambda2{[](const std::string& text, const mstch::renderer& render) {
        const std::string filled = render(text);
        QString formatted = ReportFormat::decimal(QString::fromStdString(filled), 6);
        if (formatted.isEmpty())
            return filled;
        const int point = int(formatted.indexOf(QLatin1Char('.')));
        while (point >= 0 && formatted.size() > point + 3 && formatted.endsWith(QLatin1Char('0')))
            formatted.chop(1);
        return formatted.toStdString();
    }});
}

// HTML escaping that the layout engine reads back in full (&#39; for the apostrophe).
std::string escapeHtml(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + 16);
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Thrown by the lookup when filling a template passes its budget; ends the render.
struct BudgetExceeded
{
    bool rows; // the rows' budget, else the output's
};

// The Mustache lookup with names folded, like the library's own context otherwise; it also
// keeps the budget. Every row a section expands is pushed here, and every value printed is
// looked up here, so the rows and (with the template text each section repeats) the output are
// counted as they are made.
class FoldingContext : public mstch::basic_context<std::string>
{
public:
    FoldingContext(const mstch::data* root, const QSet<std::string>& rowFields, const QHash<std::string, qint64>& sectionText,
                   qint64 topText)
        : m_rowFields(rowFields), m_sectionText(sectionText), m_output(topText)
    {
        m_items.push_back(root);
    }

    void push(const mstch::data* data) override
    {
        if (data->is_object() && ++m_rows > kMaxRowsExpanded)
            throw BudgetExceeded{true};
        // the section this value opens: the name just looked up, or the list it is a row of
        qint64 text = 0;
        if (data == m_lastFound) {
            text = m_lastText;
        } else {
            for (const auto& [list, listText] : m_lists)
                if (!list->empty() && data >= &list->front() && data <= &list->back())
                    text = listText;
        }
        charge(text);
        m_items.push_back(data);
    }
    void pop() override { m_items.pop_back(); }

    const mstch::data* get(const std::string& rawName) const override
    {
        const std::string name = rawName == "." ? rawName : foldName(rawName);
        const mstch::data* found = lookup(name);
        if (!found)
            return nullptr;
        m_lastFound = found;
        m_lastText = m_sectionText.value(name);
        if (found->is_list())
            m_lists.insert_or_assign(&found->list_value(), m_lastText);
        else if (found->is_string())
            charge(qint64(found->string_value().size()));
        return found;
    }

    // Templates stand alone: partials are not looked up.
    const mstch::data* get_partial(const std::string&) const override { return nullptr; }

private:
    const mstch::data* lookup(const std::string& name) const
    {
        if (name == ".")
            return m_items.back();
        if (name.find('.') == std::string::npos) {
            // a name no row has (a dataset, a variable) is the root's: no need to ask each level
            if (!m_rowFields.contains(name))
                return m_items.front()->get(name);
            for (auto item = m_items.rbegin(); item != m_items.rend(); ++item)
                if (const mstch::data* var = (*item)->get(name))
                    return var;
            return nullptr;
        }
        std::vector<std::string> parts;
        for (size_t from = 0;;) {
            const size_t dot = name.find('.', from);
            parts.push_back(name.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
            if (dot == std::string::npos)
                break;
            from = dot + 1;
        }
        for (auto item = m_items.rbegin(); item != m_items.rend(); ++item) {
            const mstch::data* var = *item;
            for (const std::string& part : parts) {
                var = var->get(part);
                if (!var)
                    break;
            }
            if (var)
                return var;
        }
        return nullptr;
    }

    void charge(qint64 chars) const
    {
        m_output += chars;
        if (m_output > kMaxOutputChars)
            throw BudgetExceeded{false};
    }

    std::vector<const mstch::data*> m_items; // innermost last
    const QSet<std::string>& m_rowFields;
    const QHash<std::string, qint64>& m_sectionText;
    qint64 m_rows = 0;
    mutable qint64 m_output = 0;
    mutable const mstch::data* m_lastFound = nullptr;
    mutable qint64 m_lastText = 0;
    mutable std::map<const mstch::list*, qint64> m_lists;
};

// The root of what a template sees; `rowFields` gets the names of the rows' fields.
mstch::data buildRoot(const ReportData& data, QSet<std::string>* rowFields)
{
    rowFields->insert("_index");
    mstch::data root{mstch::data::type::object};
    root.set("money", numberLambda(2));
    root.set("weight", numberLambda(3));
    root.set("price_places", priceLambda());
    for (auto it = data.variables.cbegin(); it != data.variables.cend(); ++it)
        root.set(foldName(it.key()), it.value().isEmpty() ? mstch::data(false) : mstch::data(it.value().toStdString()));
    for (auto it = data.datasets.cbegin(); it != data.datasets.cend(); ++it) {
        mstch::list rows;
        rows.reserve(size_t(it.value().size()));
        for (const QVariantMap& row : it.value()) {
            mstch::data& obj = rows.emplace_back(mstch::data::type::object);
            for (auto f = row.cbegin(); f != row.cend(); ++f) {
                const std::string field = foldName(f.key());
                obj.set(field, valueData(f.value()));
                rowFields->insert(field);
            }
            obj.set("_index", std::to_string(rows.size()));
        }
        // The library copies a list deeply on every set(); the rows are moved into the root's
        // empty list instead (its lists are handed out const only).
        const std::string name = foldName(it.key());
        root.set(name, mstch::data(mstch::data::type::list));
        const_cast<mstch::list&>(root.get(name)->list_value()) = std::move(rows);
    }
    return root;
}

QString brokenMessage(const QString& path, const std::string& detail)
{
    return QStringLiteral("打印模板文件有错误：%1\n%2")
        .arg(QDir::toNativeSeparators(path), QString::fromStdString(detail));
}

// What the budget needs of a template's text: the deepest nesting of sections ({{#…}} or
// {{^…}} up to their {{/…}}), following changes of the tag delimiters ({{=<% %>=}}); for each
// section name the most template text one of its sections holds (nested sections included);
// and the text outside tags in all. Stops at once past `limit` levels.
struct TemplateShape
{
    int deepest = 0;
    QHash<std::string, qint64> sectionText;
    qint64 text = 0;
};

TemplateShape scanTemplate(const QString& source, int limit)
{
    TemplateShape shape;
    QString open = QStringLiteral("{{");
    QString close = QStringLiteral("}}");
    std::vector<std::pair<std::string, qint64>> sections; // name, text before its opening tag
    qsizetype from = 0;
    qsizetype at = 0;
    while ((at = source.indexOf(open, from)) >= 0) {
        const qsizetype start = at + open.size();
        const bool triple = open == QLatin1String("{{") && source.mid(start, 1) == QLatin1String("{");
        const QString end = triple ? QStringLiteral("}") + close : close;
        const qsizetype stop = source.indexOf(end, start);
        if (stop < 0)
            break;   // an unclosed tag: the template engine reports it
        shape.text += at - from;
        const QString tag = source.mid(start, stop - start).trimmed();
        from = stop + end.size();
        if (tag.startsWith(QLatin1Char('#')) || tag.startsWith(QLatin1Char('^'))) {
            sections.emplace_back(foldName(tag.mid(1).trimmed()), shape.text);
            shape.deepest = std::max(shape.deepest, int(sections.size()));
            if (shape.deepest > limit)
                return shape;
        } else if (tag.startsWith(QLatin1Char('/'))) {
            if (!sections.empty()) {
                qint64& most = shape.sectionText[sections.back().first];
                most = std::max(most, shape.text - sections.back().second);
                sections.pop_back();
            }
        } else if (tag.size() > 2 && tag.startsWith(QLatin1Char('=')) && tag.endsWith(QLatin1Char('='))) {
            const QStringList parts = tag.mid(1, tag.size() - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() == 2) {
                open = parts[0];
                close = parts[1];
            }
        }
    }
    shape.text += source.size() - from;
    return shape;
}

} // namespace

RenderResult renderTemplateText(const QString& source, const ReportData& data, const QString& path)
{
    RenderResult result;
    // The template engine recurses per section level and copies per level: a template nested
    // or sized beyond what a print form needs would exhaust the stack or the memory.
    if (source.size() > kMaxTemplateChars) {
        result.error = QStringLiteral("打印模板文件太大（超过%1个字符），不能使用：%2")
                           .arg(kMaxTemplateChars)
                           .arg(QDir::toNativeSeparators(path));
        return result;
    }
    const TemplateShape shape = scanTemplate(source, kMaxSectionDepth);
    if (shape.deepest > kMaxSectionDepth) {
        result.error = QStringLiteral("打印模板文件的区段嵌套超过%1层，不能使用：%2")
                           .arg(kMaxSectionDepth)
                           .arg(QDir::toNativeSeparators(path));
        return result;
    }
    mstch::mustache tmpl(source.toStdString());
    if (!tmpl.is_valid()) {
        result.error = brokenMessage(path, tmpl.error_message());
        return result;
    }
    tmpl.set_custom_escape(escapeHtml);
    QSet<std::string> rowFields;
    const mstch::data root = buildRoot(data, &rowFields);
    FoldingContext ctx(&root, rowFields, shape.sectionText, shape.text);
    std::ostringstream out;
    try {
        tmpl.render(ctx, out);
    } catch (const BudgetExceeded& over) {
        result.error = over.rows ? QStringLiteral("打印模板展开的数据超过%1行（区段嵌套太多或数据太多），已停止打印：%2")
                                       .arg(kMaxRowsExpanded)
                                       .arg(QDir::toNativeSeparators(path))
                                 : QStringLiteral("打印模板生成的内容超过%1个字符，已停止打印：%2")
                                       .arg(kMaxOutputChars)
                                       .arg(QDir::toNativeSeparators(path));
        return result;
    }
    if (!tmpl.is_valid()) {
        result.error = brokenMessage(path, tmpl.error_message());
        return result;
    }
    result.ok = true;
    result.html = QString::fromStdString(out.str());
    return result;
}

RenderResult renderTemplateFile(const QString& path, const ReportData& data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        RenderResult result;
        result.error = QStringLiteral("不能读取打印模板文件：%1\n%2")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    return renderTemplateText(QString::fromUtf8(file.readAll()), data, path);
}

RenderResult renderTemplate(const QString& name, const ReportData& data)
{
    const QString path = PrintTemplates::locate(name);
    if (path.isEmpty()) {
        RenderResult result;
        result.error = QStringLiteral("找不到打印模板文件：%1")
                           .arg(QDir::toNativeSeparators(PrintTemplates::expectedPath(name)));
        return result;
    }
    return renderTemplateFile(path, data);
}
