#pragma once
// Export of a grid or list to a file: SYLK (read by Excel and LibreOffice), an HTML table and
// tab-separated text; the proposed file name and the replace question shared by every export.
// The Excel sheet written record by record lies in BiffSheet.h.
//
// A window exports like this:
//   path = save dialog (GridExport::SaveFilter, proposedFileName(word)); cancelled: stop
//   if (!GridExport::prepareTarget(path, ask, inform)) stop;   // replace question, delete
//   if (!GridExport::writeSylk(path, table, &error)) show error;
// with `ask` and `inform` the program's message boxes (TAccessDialog::AskYesNo and InfoBox).
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The columns and rows to export, in the grid's order. Numbers (int, double, and number types of
// other layers that register a conversion to QString, such as Decimal) are written as numbers;
// texts (also digit texts such as codes "0001") as texts; dates as yyyy-MM-dd texts.
struct ExportTable
{
    QStringList titles;
    // The caption over each title's column group (empty: none); empty when no column has one.
    QStringList groups;
    QList<QVariantList> rows;
    // The grid's footers (totals as numbers, captions as texts) when it shows a footer; empty
    // for none.
    QVariantList footers;
};

namespace GridExport {

// Texts of the replace step, for callers that word their own boxes.
inline constexpr const char* AlreadyExists = "已经存在";
inline constexpr const char* ConfirmReplace = "确认要替换吗？";
inline constexpr const char* CannotOperate = "不能对该文件操作！";
inline constexpr const char* CheckFileInUse = "请检查该文件是否被其它程序打开或者是系统错误！";

// Save-dialog filter and default suffix of the grid exports (the format stays the window's).
inline constexpr const char* SaveFilter = "execl file (*.xls);;html file (*.html)";
inline constexpr const char* DefaultSuffix = "xls";
inline constexpr const char* SaveDialogTitle = "保存文件";

// The proposed export file name: the word followed by year, month and day as plain numbers
// (库存汇总表 on 15 July 2013 gives 库存汇总表2013715).
QString proposedFileName(const QString& word, const QDate& date = QDate::currentDate());

// The question for an existing file: its name, "已经存在", a line break, "确认要替换吗？".
QString replaceQuestion(const QString& path);
// The message when an existing file cannot be removed.
QString cannotReplaceMessage();

// The replace step before writing: when the file exists, asks `ask` (Yes answers true) and
// removes the file, telling `inform` when it cannot be removed. True when the file may be
// written; false leaves the existing file untouched.
bool prepareTarget(const QString& path, const std::function<bool(const QString&)>& ask,
                   const std::function<void(const QString&)>& inform);

// The file contents. SYLK text is UTF-8 unless another encoding is named ("GBK" for Excel
// on Chinese Windows); HTML and text are UTF-8.
QByteArray toSylk(const ExportTable& table, const char* encoding = "UTF-8");
QByteArray toHtml(const ExportTable& table, const QString& title = {});
QByteArray toText(const ExportTable& table);

// Write the file whole or not at all; false with the reason in *error.
bool writeSylk(const QString& path, const ExportTable& table, QString* error);
bool writeHtml(const QString& path, const ExportTable& table, QString* error, const QString& title = {});
bool writeText(const QString& path, const ExportTable& table, QString* error);

// How a cell value is written: nothing, an integer, another number, or text.
enum class CellKind { Empty, Integer, Number, Text };
CellKind cellKind(const QVariant& value);
// The cell's text: plain digits for numbers (no exponent), yyyy-MM-dd for dates.
QString cellText(const QVariant& value);

// Writes bytes to a file whole or not at all (shared by the writers).
bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace GridExport
