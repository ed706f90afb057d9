#pragma once
// Fixed texts and facts about the running program: the numbered standard messages, the
// information keys, the error log "errorlog.txt" in the working directory, the program folder
// and file versions.
#include <QString>

// The numbered standard message; "未知的信息号！" for a number without text.
QString GetMessageText(int no);
// "AppName", "MemInfo", "MachineName", "LoginUserName" (exact case); any other key answers
// the empty text.
QString GetInfoByKey(const QString& key);

// Name of the error log in the working directory.
inline QString ErrorLogFileName() { return QStringLiteral("errorlog.txt"); }
// Once the log reaches this size it is renamed to the older copy (one is kept) and a new log
// begins.
constexpr qint64 ErrorLogLimit() { return 8 * 1024 * 1024; }
inline QString ErrorLogOldFileName() { return QStringLiteral("errorlog.old.txt"); }
// Appends one entry (date and time, title, user, the message) to the error log, writing its
// header first when the file is new; what the file holds is never read or rewritten. Never
// fails: a file that cannot be written is skipped.
// The message is written as given: pass only texts of the program's own (window captions),
// never a server's error text or anything that can carry a connection detail.
void WriteErrorLog(const QString& message);

// The path with the separator appended unless it already ends with one.
QString AddBackslash(const QString& path);
// The program folder with a trailing separator.
QString GetAppDir();
// "major.minor.release.build" of the program file; the empty text for a file without version
// information; "-1" when the file cannot be read.
QString GetFileVersion(const QString& fileName);
