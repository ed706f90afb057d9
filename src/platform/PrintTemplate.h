#pragma once
// Print templates: where they lie, what they receive, and how they become HTML.
//
// A template is an HTML file with Mustache tags, one per bill master table or report window:
// the master table's name ("STOREXSCKM.html") or the window's class name without its leading T
// ("FormSTORELEDGER.html" for TFormSTORELEDGER); a bill with two formats adds "01" or "02" before the
// extension. Our templates use the extension ".html" (the report designer's ".apt" format is not
// read). The shipped templates lie in Moskelin/Report under the program folder; a copy the user
// edited in the designer lies in Moskelin/Report under the data folder and takes precedence.
// Names are matched without regard to case, as the file system of the original did.
//
// What a template sees:
//   {{变量名}}                 a report variable (text), e.g. {{金额合计}}
//   {{#单据从表}}…{{/单据从表}}  a dataset: the block repeats for every row; inside it the row's
//                             fields by name ({{GOODSNAME}}, {{QUANTITY}}) and {{_index}}, the
//                             row number counted from 1; {{^单据从表}}…{{/单据从表}} shows when
//                             the dataset has no rows
//   {{#单据主表}}{{CODE}}{{/单据主表}}  the bill head (a dataset of one row)
//   {{#money}}{{AMT}}{{/money}}         two decimals with thousands separators ("1,234.50")
//   {{#weight}}{{QUANTITY}}{{/weight}}  three decimals with thousands separators ("1,234.500")
// Field and variable names are matched without regard to case of their Latin letters (the
// server gives column names in lower case). Empty and null values count as false in sections.
// Dates print as yyyy-MM-dd. Values are HTML-escaped unless written with triple braces.
// A formatter given a text that is not a number prints the text unchanged.
// A template that needs the page's width (many columns) asks for landscape pages in its head:
//   <meta name="page-orientation" content="landscape">
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace PrintTemplates {

// Our template format's extension.
inline constexpr const char* Extension = ".html";

// Dataset names of the bill templates: the head and the lines; on bills with fee lines the
// lines dataset carries the fee lines, and the goods lines go under GoodsLinesDataset.
inline constexpr const char* MasterDataset = "单据主表";
inline constexpr const char* DetailDataset = "单据从表";
inline constexpr const char* GoodsLinesDataset = "货品明细";

// The template folder under a base folder: base + "/Moskelin/Report".
QString folderUnder(const QString& baseDir);
// Shipped templates (program folder) and the user's edited copies (data folder).
QString shippedFolder();
QString userFolder();

// File name of a template: name + Extension.
QString fileName(const QString& name);
// Template name of a report window: the class name without its leading "T", starting with
// "Form" ("TFormSTORELEDGER" gives "FormSTORELEDGER").
QString windowTemplateName(const QString& className);

// The file a template is read from: the user's copy when there is one, else the shipped file;
// empty when neither exists.
QString locate(const QString& name);
// The file a template is expected at when it is missing (the shipped file's path), for messages.
QString expectedPath(const QString& name);
// Where the designer saves a template: the data folder, keeping the case of an existing copy.
QString userPath(const QString& name);

} // namespace PrintTemplates

// The named report variables and datasets handed to a template.
struct ReportData
{
    QMap<QString, QString> variables;
    QMap<QString, QList<QVariantMap>> datasets;

    // Sets a variable, creating it when missing.
    void setVariable(const QString& name, const QString& value) { variables.insert(name, value); }
    void setDataset(const QString& name, const QList<QVariantMap>& rows) { datasets.insert(name, rows); }
};

// Number formatting used by the templates' formatters and available to callers.
namespace ReportFormat {

// A number with the given decimals (rounded half away from zero) and thousands separators;
// texts, integers and doubles are read exactly as written ("1234.565" gives "1,234.57"), and so
// are number types of other layers that register a conversion to QString. An empty text when
// the value is null or not a number.
QString decimal(const QVariant& value, int decimals);
inline QString money(const QVariant& value) { return decimal(value, 2); }
inline QString weight(const QVariant& value) { return decimal(value, 3); }

// Whether the value holds an integer type.
bool isInteger(const QVariant& value);

// The text a template prints for a field value.
QString valueText(const QVariant& value);

} // namespace ReportFormat

// The outcome of filling a template.
struct RenderResult
{
    bool ok = false;
    QString html;  // the filled template
    QString error; // a message naming the file when something failed
};

// Limits of a template: its size in characters and how deep its sections may nest. A template
// beyond them is refused with a message naming the file.
constexpr qsizetype kMaxTemplateChars = 4 * 1024 * 1024;
constexpr int kMaxSectionDepth = 64;
// The work of filling a template: the dataset rows its sections expand (a row of a section
// nested in another counts once per row of the outer one) and the characters it puts out.
// Past either, filling stops with a message naming the file.
constexpr qint64 kMaxRowsExpanded = 100'000;
constexpr qint64 kMaxOutputChars = 32 * 1024 * 1024;

// Fills template source text; `path` names the file in messages.
RenderResult renderTemplateText(const QString& source, const ReportData& data, const QString& path);
// Reads and fills a template file.
RenderResult renderTemplateFile(const QString& path, const ReportData& data);
// Locates the template by name and fills it; a missing template is an error naming the file.
RenderResult renderTemplate(const QString& name, const ReportData& data);
