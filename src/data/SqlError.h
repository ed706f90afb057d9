#pragma once
// A database failure that the caller did not expect to handle itself; the application's
// exception handler shows its text in an error box.
#include <QSqlError>
#include <QString>
#include <stdexcept>

class SqlError : public std::runtime_error
{
public:
    explicit SqlError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    SqlError(const QSqlError& e, const QString& context = {})
        : SqlError(context.isEmpty() ? message(e) : context + QStringLiteral(": ") + message(e))
    {
        m_state = e.nativeErrorCode();
    }
    const QString& text() const { return m_text; }
    // The server's SQLSTATE, when the failure came from the server.
    const QString& sqlState() const { return m_state; }

    // The server's text when there is one, else the driver's.
    static QString message(const QSqlError& e)
    {
        return e.databaseText().isEmpty() ? e.text() : serverMessage(e.databaseText());
    }
    // What the server says, as a user reads it: its message without the severity word, the
    // context lines of the server function that raised it and the driver's error code.
    static QString serverMessage(const QString& databaseText)
    {
        QString text = databaseText.section(QLatin1Char('\n'), 0, 0);
        for (const char* severity : {"ERROR:", "FATAL:", "PANIC:"})
            if (text.startsWith(QLatin1String(severity)))
                text = text.mid(int(qstrlen(severity)));
        text = text.trimmed();
        return text.isEmpty() ? databaseText : text;
    }

    // The server's own reason when it gave one in words a user reads (a refusal raised in
    // Chinese by a server function), else nothing: the driver's and the server's English stay
    // out of the boxes.
    static QString reasonFor(const QString& errorText)
    {
        const QString text = serverMessage(errorText);
        for (const QChar c : text)
            if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
                return text;
        return {};
    }

private:
    QString m_text;
    QString m_state;
};
