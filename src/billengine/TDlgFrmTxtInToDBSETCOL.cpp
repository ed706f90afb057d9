/*
 * Loads a window's grid column settings from a tab-separated text file into setcol, replacing the
 * rows stored for that window. The file name without its last four characters names the window.
 * ImportColumnSettings reads and decodes a bounded number of bytes, checks the lines against the
 * server's column widths and gathers them as JSON; after that a single server action deletes the
 * old rows and inserts the new. Problems come out as exceptions, so returning means the rows are
 * stored. The dialog supplies the path and reports success.
 */
#include "billengine/TDlgFrmTxtInToDBSETCOL.h"

#include "billengine/ColumnSettings.h"
#include "data/ServerChange.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"
#include "foundation/NamedButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <climits>
#include <stdexcept>

namespace {
// Files written by the earlier system are in the Chinese code page; newer ones in UTF-8.
// *undecodable: bytes that are text in neither became U+FFFD.
QString decodeText(const QByteArray& bytes, bool* undecodable)
{
    // UTF-8 goes first because its rules are strict: Chinese code page text seldom passes as
    // UTF-8, while UTF-8 bytes can often be read as GB18030 without an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    *undecodable = false;
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    // GB18030 is not available in every Qt build; the local encoding then stands in and
    // undecodable stays false.
    if (!gb.isValid())
        return QString::fromLocal8Bit(bytes);
    text = gb.decode(bytes);
    *undecodable = gb.hasError();
    return text;
}

// Why a line of the file cannot be stored (a control character, a byte that is no text), or
// the empty text.
QString badCharacter(const QString& line, bool undecodable)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        // A tab is let through as the field separator; the line ends are gone before the call.
        if ((c < 0x20 && c != u'\t') || c == 0x7F)
            return QStringLiteral("第%1个字符是不能保存的控制字符（代码%2）").arg(i + 1).arg(int(c));
        // A U+FFFD that was really in a cleanly decoded file is accepted; it counts as damage only
        // when decoding failed.
        if (c == 0xFFFD && undecodable)
            return QStringLiteral("第%1个字符无法识别（文件应当是UTF-8或GBK编码的文本）").arg(i + 1);
    }
    return {};
}
} // namespace

// Accepts both kinds of slash and cuts four characters whatever they are: C:\sets\Orders.txt gives
// Orders, and a name of four characters or fewer gives the empty text, which the import refuses.
QString ColumnSettingsBillName(const QString& path)
{
    QString name = path;
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    return name.chopped(std::min<qsizetype>(4, name.size()));
}

namespace {
// The file's fields in order: the column they go to and the name the column dialog gives it.
struct ImportField
{
    const char* column;
    const char* caption;
};
// The order is fixed by the file and by the INSERT, which picks these values as r.f->>0 to
// r.f->>4.
constexpr ImportField kImportFields[] = {
    {.column = "feildname", .caption = "字段名"}, {.column = "len", .caption = "列宽"},
    {.column = "chinesename", .caption = "列名称"}, {.column = "fabc", .caption = "只读标志"},
    {.column = "fgroup", .caption = "列分组"},
};

// Longest text each column of SETCOL takes, as the server has it.
QHash<QString, int> settingsWidths(const QSqlDatabase& db)
{
    // PostgreSQL keeps varchar(n) as n + 4 in atttypmod, so 24 means 20 characters. A column
    // without a limit is missing from the result, and if the query fails the result is empty; the
    // field check then takes INT_MAX.
    QSqlQuery q(db);
    QHash<QString, int> widths;
    if (q.exec(QStringLiteral("SELECT attname, atttypmod - 4 FROM pg_catalog.pg_attribute WHERE attrelid = to_regclass('setcol') "
                              "AND attnum > 0 AND NOT attisdropped AND atttypmod > 4 "
                              "AND atttypid IN ('pg_catalog.varchar'::regtype, 'pg_catalog.bpchar'::regtype)")))
        while (q.next())
            widths.insert(q.value(0).toString(), q.value(1).toInt());
    return widths;
}

// Adds that the old settings are unchanged, so it may be called only while nothing has been
// stored. The reason passed in ends with its own punctuation because that sentence follows it
// directly.
[[noreturn]] void refuseImport(const QString& why)
{
    throw std::runtime_error((why + QStringLiteral("列设置没有导入，原有的列设置没有改变。")).toStdString());
}
} // namespace

int ImportColumnSettings(const QString& path, const QString& progName, const QSqlDatabase& db)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("不能打开文件 %1：%2").arg(path, file.errorString()).toStdString());
    const QString shown = QDir::toNativeSeparators(path);
    const auto tooLarge = [&] {
        refuseImport(QStringLiteral("文件“%1”超过%2MB，不是列设置文件（每行一列的设置，最多%3行），")
                         .arg(shown, QString::number(MaxColumnSettingsBytes / (1024 * 1024)), QString::number(MaxColumnSettingsLines)));
    };
    if (file.size() > MaxColumnSettingsBytes)
        tooLarge();
    // at most one byte past the limit is read: a file that grows meanwhile is no larger in memory
    const QByteArray bytes = file.read(MaxColumnSettingsBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("不能读取文件 %1：%2").arg(path, file.errorString()).toStdString());
    if (bytes.size() > MaxColumnSettingsBytes)
        tooLarge();
    const QString billName = ColumnSettingsBillName(path);
    const QHash<QString, int> widths = settingsWidths(db);
    if (billName.trimmed().isEmpty() || billName.size() > widths.value(QStringLiteral("billname"), INT_MAX))
        refuseImport(QStringLiteral("文件名“%1”不是有效的窗口名称（1到%2个字符）。")
                         .arg(billName).arg(widths.value(QStringLiteral("billname"))));

    // Every line is checked before anything is stored: a refusal names the file's line and
    // the field.
    static const QRegularExpression tabs(QStringLiteral("\t+"));
    bool undecodable = false;
    QStringList lines = decodeText(bytes, &undecodable).split(QLatin1Char('\n'));
    // Text ending in a newline splits into one piece too many, which would otherwise count against
    // the line limit.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();   // the end of the last line
    if (lines.size() > MaxColumnSettingsLines)
        refuseImport(QStringLiteral("文件“%1”超过%2行，不是列设置文件（每行一列的设置），").arg(shown, QString::number(MaxColumnSettingsLines)));
    QJsonArray rows;
    bool grouped = false;
    int lineNo = 0;
    for (QString line : lines) {
        ++lineNo;
        // Has to come before badCharacter, which would refuse the carriage return of a CRLF
        // ending.
        line.remove(QLatin1Char('\r'));
        if (const QString bad = badCharacter(line, undecodable); !bad.isEmpty())
            refuseImport(QStringLiteral("文件“%1”第%2行的%3，").arg(shown, QString::number(lineNo), bad));
        // A run of tabs is one separator, so a field in the middle cannot be left empty: Name, two
        // tabs and 8 gives just the fields Name and 8.
        line.replace(tabs, QStringLiteral("\t"));
        while (line.startsWith(QLatin1Char('\t')))
            line.remove(0, 1);
        QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.value(0).trimmed().isEmpty())
            continue;   // an empty line has no column to give
        // A trailing tab must not count as a field, or four values with a tab after them would
        // pass for five and switch grouping on.
        if (fields.last().isEmpty())
            fields.removeLast();
        // One line with five fields turns havegroup on for all rows of the import.
        grouped = grouped || fields.size() >= 5;
        QJsonArray row;
        for (int i = 0; i < 5; ++i) {
            // Missing fields become empty text, and those past the fifth are not stored.
            const QString value = fields.value(i);
            const int width = widths.value(QString::fromLatin1(kImportFields[i].column), INT_MAX);
            // Counted in code points, as the server counts characters; size() would count a
            // character outside the basic plane twice.
            if (value.toUcs4().size() > width)
                refuseImport(QStringLiteral("文件“%1”第%2行的%3“%4”超过%5个字符，")
                                 .arg(shown, QString::number(lineNo), QString::fromUtf8(kImportFields[i].caption),
                                      value.left(20) + (value.size() > 20 ? QStringLiteral("…") : QString()), QString::number(width)));
            row.append(value);
        }
        rows.append(row);
    }

    // The old rows go only together with the new ones stored, all in one statement each, under a
    // mark: a lost answer is settled from the server and told.
    const QString rowsJson = QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    const auto write = [&](const QSqlDatabase& on) {
        sqlExec(QStringLiteral("DELETE FROM setcol WHERE billname = ?"), {billName}, on);
        // Ids follow the order of the kept lines, padded to two digits: 3 becomes 03, while 120
        // stays 120 because greatest() keeps lpad from cutting it. The width and title also go
        // into qslen and qschinesename, the values the column dialog restores as defaults.
        sqlExec(QStringLiteral("INSERT INTO setcol (billname, programname, id, feildname, len, chinesename, showflag, fabc, fgroup, "
                               "havegroup, qslen, qschinesename, qsshowflag) "
                               "SELECT ?, ?, lpad(r.n::text, greatest(2, length(r.n::text)), '0'), r.f->>0, r.f->>1, r.f->>2, 1, "
                               "r.f->>3, r.f->>4, ?, r.f->>1, r.f->>2, 1 "
                               "FROM jsonb_array_elements(?::jsonb) WITH ORDINALITY r (f, n)"),
                {billName, progName, grouped ? 1 : 0, rowsJson}, on);
    };
    // what it writes names the import: the same import clicked again once found done is not
    // written twice
    const ServerActionResult r = runServerAction(
        {.what = QStringLiteral("导入列设置"), .args = {billName, progName, grouped, rowsJson}, .body = statementsBody(write)}, db);
    // A refusal by the server is reported with its error code; other failures have already been
    // told, so they end in Abort() without a second message.
    if (r.outcome == ServerActionResult::Refused)
        refuseImport(QStringLiteral("数据库服务器拒绝了导入的内容（错误代码%1），").arg(r.answer.sqlState));
    if (!r.done())
        Abort();   // told what became of it
    return int(rows.size());
}

TDlgFrmTxtInToDBSETCOL::TDlgFrmTxtInToDBSETCOL(const QString& progName, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_progName(progName), m_db(db)
{
    setObjectName(QStringLiteral("DlgFrmTxtInToDBSETCOL"));
    setWindowTitle(QStringLiteral("导入列设置参数向导"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("请选择外部文件名称："), this));
    auto* fileRow = new QHBoxLayout;
    EditFileName = new QLineEdit(this);
    EditFileName->setObjectName(QStringLiteral("EditFileName"));
    ButtonBrowse = namedButton(QStringLiteral("ButtonBrowse"), QStringLiteral("浏览..."), this);
    fileRow->addWidget(EditFileName);
    fileRow->addWidget(ButtonBrowse);
    l->addLayout(fileRow);
    l->addWidget(new QLabel(QStringLiteral("导入的文本文件格式应该如下："), this));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems({QStringLiteral("货品编号,数量,单价"), QStringLiteral("111,12.3,34.5"),
                        QStringLiteral("333,11.9,97.1"), QStringLiteral("216,5.1,1.5")});
    l->addWidget(ListBox1);
    auto* buttons = new QHBoxLayout;
    ButtonImport = namedButton(QStringLiteral("ButtonImport"), QStringLiteral("导入数据库"), this);
    ButtonClose = namedButton(QStringLiteral("ButtonClose"), QStringLiteral("关闭"), this);
    buttons->addStretch();
    buttons->addWidget(ButtonImport);
    buttons->addWidget(ButtonClose);
    l->addLayout(buttons);

    connect(ButtonBrowse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("请选择外部文件名"), EditFileName->text(),
                                                          QStringLiteral("文本文件(*.txt)"));
        // A cancelled file picker returns an empty name; the typed path is kept then.
        if (!name.isEmpty())
            EditFileName->setText(name);
    });
    connect(ButtonImport, &QPushButton::clicked, this, guarded([this](bool) { import(); }));
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Success is told only if the import returned without throwing. The dialog stays open, so another
// file can follow.
void TDlgFrmTxtInToDBSETCOL::import()
{
    const QString path = EditFileName->text().trimmed();
    if (path.isEmpty()) {
        TAccessDialog::WarningBox(QStringLiteral("请先选择外部文件"));
        return;
    }
    ImportColumnSettings(path, m_progName, m_db);
    TAccessDialog::InfoBox(QStringLiteral("成功导入"));
}

void ShowImportColumnSettings(const QString& progName, const QSqlDatabase& db, QWidget* parent)
{
    TDlgFrmTxtInToDBSETCOL dlg(progName, db, parent ? parent : QApplication::activeWindow());
    dlg.exec();
}
