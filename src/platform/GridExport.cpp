/*
 * Turns an ExportTable into SYLK, HTML or tab-separated text and saves it. The three formats put
 * group captions, titles, rows and footers in that order and take the text of row and footer
 * values from cellText(); SYLK and HTML also ask cellKind() whether a value is a number. The write
 * functions build the whole output in memory and hand it to writeFile(). They do not ask about an
 * existing file: that is left to prepareTarget(), which has to be called beforehand.
 */
#include "platform/GridExport.h"

#include "platform/PrintTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

#include <cmath>

namespace GridExport {

QString proposedFileName(const QString& word, const QDate& date)
{
    // Month and day are not padded: 5 March 2024 adds 202435 to the word.
    return word + QString::number(date.year()) + QString::number(date.month()) + QString::number(date.day());
}

QString replaceQuestion(const QString& path)
{
    return QDir::toNativeSeparators(path) + QString::fromUtf8(AlreadyExists) + QLatin1Char('\n')
        + QString::fromUtf8(ConfirmReplace);
}

QString cannotReplaceMessage()
{
    return QString::fromUtf8(CannotOperate) + QLatin1Char('\n') + QString::fromUtf8(CheckFileInUse);
}

bool prepareTarget(const QString& path, const std::function<bool(const QString&)>& ask,
                   const std::function<void(const QString&)>& inform)
{
    const QFileInfo info(path);
    // exists() follows a link, so one whose target is gone counts as missing; the link test makes
    // sure that it is still asked about and removed. Without an ask function an existing target is
    // refused.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!ask || !ask(replaceQuestion(path)))
        return false;
    // A folder is not removed but reported like a file that cannot be deleted.
    if (info.isDir() || !QFile::remove(path)) {
        if (inform)
            inform(cannotReplaceMessage());
        return false;
    }
    return true;
}

CellKind cellKind(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return CellKind::Empty;
    if (ReportFormat::isInteger(value))
        return CellKind::Integer;
    // Infinities and NaN are classed as text, so SYLK quotes them instead of writing them as bare
    // numbers.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return std::isfinite(value.toDouble()) ? CellKind::Number : CellKind::Text;
    const QString text = cellText(value);
    if (text.isEmpty())
        return CellKind::Empty;
    // Number types of other layers (the data layer's Decimal) go by their registered text.
    if (value.typeId() >= QMetaType::User && !ReportFormat::decimal(value, 0).isEmpty())
        return CellKind::Number;
    return CellKind::Text;
}

QString cellText(const QVariant& value)
{
    return ReportFormat::valueText(value);
}

namespace {

// A SYLK text: semicolons doubled, line breaks as ESC " :", as Excel and LibreOffice read them.
QString sylkText(QString text)
{
    // Carriage returns go first so that a CR LF pair ends up as one line break: a;b, CR LF, c
    // becomes a;;b, ESC, blank, colon, c.
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char(';'), QStringLiteral(";;"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\x1b :"));
    return text;
}

void sylkRow(QString& out, int row, const QVariantList& values)
{
    // Each record names its own row and column, counted from 1, so empty cells can be left out
    // without shifting the others. A 7 in the third column of row 2 becomes C;Y2;X3;K7.
    for (int c = 0; c < values.size(); ++c) {
        const QVariant& v = values[c];
        const CellKind kind = cellKind(v);
        if (kind == CellKind::Empty)
            continue;
        out += QStringLiteral("C;Y%1;X%2;K").arg(row).arg(c + 1);
        if (kind == CellKind::Text)
            out += QLatin1Char('"') + sylkText(cellText(v)) + QLatin1Char('"');
        else
            out += cellText(v);
        out += QStringLiteral("\r\n");
    }
}

QVariantList asRow(const QStringList& texts)
{
    QVariantList row;
    for (const QString& t : texts)
        row << t;
    return row;
}

QString htmlEscape(const QString& text)
{
    // Escaping has to come first; done afterwards it would turn the inserted break tags into
    // visible text.
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

// The group captions as a row over the titles: each caption once, over the first column of its
// run of neighbouring columns.
QStringList groupRow(const QStringList& groups)
{
    // Captions A, A, B, A give A, blank, B, A: only direct neighbours form a run.
    QStringList out;
    for (int c = 0; c < groups.size(); ++c)
        out << (c > 0 && groups[c] == groups[c - 1] ? QString() : groups[c]);
    return out;
}

QString htmlCell(const QVariant& v)
{
    const CellKind kind = cellKind(v);
    if (kind == CellKind::Integer || kind == CellKind::Number)
        return QStringLiteral("<td align=\"right\">%1</td>").arg(htmlEscape(cellText(v)));
    return QStringLiteral("<td>%1</td>").arg(htmlEscape(cellText(v)));
}

} // namespace

QByteArray toSylk(const ExportTable& table, const char* encoding)
{
    QString out = QStringLiteral("ID;PWXL;N;E\r\n");
    // Advances only when a row is written, so with no groups or titles the data starts in row 1.
    int row = 1;
    if (!table.groups.isEmpty())
        sylkRow(out, row++, asRow(groupRow(table.groups)));
    if (!table.titles.isEmpty())
        sylkRow(out, row++, asRow(table.titles));
    for (const QVariantList& values : table.rows)
        sylkRow(out, row++, values);
    if (!table.footers.isEmpty())
        sylkRow(out, row++, table.footers);
    out += QStringLiteral("E\r\n");
    // An encoding name that Qt does not know falls back to UTF-8 rather than failing.
    QStringEncoder encoder(encoding);
    if (!encoder.isValid())
        return out.toUtf8();
    return encoder.encode(out);
}

QByteArray toHtml(const ExportTable& table, const QString& title)
{
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                          "</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n")
               .arg(htmlEscape(title));
    // Group captions appear here only together with titles, unlike in toSylk() and toText(), which
    // test the two separately.
    if (!table.titles.isEmpty()) {
        out += QStringLiteral("<thead>\n");
        if (!table.groups.isEmpty()) {
            // one cell per run of a group (or per column without one), spanning its columns
            out += QStringLiteral("<tr>");
            // Captions A, A, B give cells spanning 2 and 1 columns; c moves on by the span, so the
            // spans add up to the number of captions.
            for (int c = 0; c < table.groups.size();) {
                int span = 1;
                while (c + span < table.groups.size() && table.groups[c + span] == table.groups[c])
                    ++span;
                out += QStringLiteral("<th colspan=\"%1\">%2</th>").arg(span).arg(htmlEscape(table.groups[c]));
                c += span;
            }
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("<tr>");
        for (const QString& t : table.titles)
            out += QStringLiteral("<th>%1</th>").arg(htmlEscape(t));
        out += QStringLiteral("</tr>\n</thead>\n");
    }
    out += QStringLiteral("<tbody>\n");
    for (const QVariantList& values : table.rows) {
        out += QStringLiteral("<tr>");
        for (const QVariant& v : values)
            out += htmlCell(v);
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</tbody>\n");
    if (!table.footers.isEmpty()) {
        out += QStringLiteral("<tfoot>\n<tr>");
        for (const QVariant& v : table.footers)
            out += htmlCell(v);
        out += QStringLiteral("</tr>\n</tfoot>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

QByteArray toText(const ExportTable& table)
{
    // Tabs and line breaks inside a cell would split it; they become blanks.
    const auto clean = [](QString s) {
        // CR LF is replaced as a pair before the single characters, otherwise it would leave two
        // blanks.
        s.replace(QLatin1Char('\t'), QLatin1Char(' '));
        s.replace(QLatin1String("\r\n"), QLatin1String(" "));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return s;
    };
    QString out;
    const auto line = [&](const QStringList& cells) {
        QStringList cleaned;
        for (const QString& c : cells)
            cleaned << clean(c);
        out += cleaned.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    };
    const auto values = [&](const QVariantList& row) {
        // Empty values are kept as empty cells, so later columns keep their place.
        QStringList cells;
        for (const QVariant& v : row)
            cells << cellText(v);
        line(cells);
    };
    if (!table.groups.isEmpty())
        line(groupRow(table.groups));
    if (!table.titles.isEmpty())
        line(table.titles);
    for (const QVariantList& row : table.rows)
        values(row);
    if (!table.footers.isEmpty())
        values(table.footers);
    return out.toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so after a
    // failed or short write an existing file at the path keeps its content. The tests stop at the
    // first failure, so commit() is not reached in that case.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("不能写入文件：%1\n%2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

bool writeSylk(const QString& path, const ExportTable& table, QString* error)
{
    return writeFile(path, toSylk(table), error);
}

bool writeHtml(const QString& path, const ExportTable& table, QString* error, const QString& title)
{
    return writeFile(path, toHtml(table, title), error);
}

bool writeText(const QString& path, const ExportTable& table, QString* error)
{
    return writeFile(path, toText(table), error);
}

} // namespace GridExport
