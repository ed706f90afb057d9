#pragma once
// The import wizard "导入列设置参数向导": loads one window kind's grid column settings from a
// tab-separated text file. The file is read as data only: one line per column in display order,
// fields separated by TAB (runs of TABs count as one, leading TABs are ignored): field name,
// width, title, read-only flag, group title (optional; any line with one makes the window kind
// grouped). The file's base name is the window kind.
#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QListWidget;
class QPushButton;

// A settings file holds a line per grid column: at most this many lines and bytes, far beyond
// any grid (a line takes at most about 250 characters). A larger file is refused before it is
// read whole.
inline constexpr int MaxColumnSettingsLines = 20000;
inline constexpr qint64 MaxColumnSettingsBytes = 4 * 1024 * 1024;

// Replaces the settings of the window kind named by the file (for every program key) by the
// file's lines under the program key, in one transaction; answers the number of rows stored.
// Every line is checked first: a control character (NUL, say) or a byte that is no text, and a
// value longer than its column takes, refuse the file with a message naming the line (and the
// field). A file that cannot be read or is refused, or a failed store, changes nothing. Throws
// std::runtime_error with a message for the user.
int ImportColumnSettings(const QString& path, const QString& progName, const QSqlDatabase& db = QSqlDatabase::database());

// The window kind a settings file is for: its name without the directory and the last four
// characters (the extension ".txt").
QString ColumnSettingsBillName(const QString& path);

class TDlgFrmTxtInToDBSETCOL : public QDialog
{
    Q_OBJECT
public:
    TDlgFrmTxtInToDBSETCOL(const QString& progName, const QSqlDatabase& db, QWidget* parent = nullptr);

    QLineEdit* EditFileName;
    QPushButton* ButtonBrowse;
    QListWidget* ListBox1;
    QPushButton* ButtonImport;
    QPushButton* ButtonClose;

private:
    void import();

    QString m_progName;
    QSqlDatabase m_db;
};
