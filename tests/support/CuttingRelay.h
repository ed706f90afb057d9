#pragma once
// A relay between the program's connections and the test cluster on a Unix socket of its own,
// as a network between them: it passes everything through until it is told to cut the
// connection at the next COMMIT, either after the server answered it (the server committed,
// the client never hears so) or before the server got it (the server never commits), or once
// the server has answered the next statement holding a given text, or as soon as it has that
// statement. The cut connection is
// closed on both sides, as a broken network would leave it, or only on the client's (the
// server does not notice, and its transaction stays open until released: its COMMIT kept back,
// then dropped with the server's side, so that the server undoes it, or sent on, so that it
// commits); later connections pass through again.
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TestDatabase;

class CuttingRelay
{
public:
    enum Cut { Nothing, AnswerToCommit, Commit, CommitUnnoticed, AnswerToStatement, StatementSent };

    // Listens at once; connections reach the cluster whose socket is in serverDir (the test
    // run's cluster when empty) through hostName().
    explicit CuttingRelay(const QString& serverDir = {});
    ~CuttingRelay();
    CuttingRelay(const CuttingRelay&) = delete;
    CuttingRelay& operator=(const CuttingRelay&) = delete;

    // The "server name" of a connection through the relay (the folder of its socket).
    QString hostName() const { return m_dir.path(); }
    // Cuts the connection that sends the next COMMIT, as given.
    void cutAtNextCommit(Cut how)
    {
        m_didCut = false;
        m_cut = how;
    }
    // Cuts the connection that sends the next statement holding this text, once the server
    // has answered it (done and committed it, when it ran on its own).
    void cutAnswerTo(const QByteArray& statementText) { cutAtStatement(statementText, AnswerToStatement); }
    // Cuts the connection that sends the next statement holding this text as soon as the
    // server has it all, long before it answers (it goes on and may commit it).
    void cutAfterSending(const QByteArray& statementText) { cutAtStatement(statementText, StatementSent); }
    // Runs in the relay's thread at the moment it cuts, before either side can tell (a server
    // crash at that moment, say). Set it before the cut is asked for.
    void setOnCut(std::function<void()> f) { m_onCut = std::move(f); }
    // Whether the connection was cut since the last cutAtNextCommit().
    bool hasCut() const { return m_didCut; }
    // While set, new connections are closed at once: the server is out of reach.
    void setOutOfReach(bool on) { m_outOfReach = on; }
    // How a connection cut unnoticed ends on the server's side.
    enum Release {
        Undone,      // its side closed: the server notices and rolls the transaction back
        Committed    // the COMMIT kept back sent on, answered, then closed
    };
    // Ends the connections cut unnoticed now.
    void releaseUnnoticed(Release how = Undone);
    // Ends them as given right after the server has got the occurrence-th statement (1: the
    // next) holding this text, on whatever connection: while that statement may be waiting
    // for the held transaction.
    void releaseUnnoticedOn(const QByteArray& statementText, int occurrence, Release how);
    // A save whose COMMIT the server holds (cut unnoticed): with endsWithinWait the held
    // transaction ends as given while the second outcome question waits; with againCut the
    // save sent once more after that is cut at its COMMIT too. Counts the cuts into *cuts; the
    // caller clears the hook (setOnCut({})) when the save is done.
    void holdNextSave(int* cuts, bool againCut, bool endsWithinWait, Release ends);

private:
    void listen();
    void pass(int client);

    void cutAtStatement(const QByteArray& statementText, Cut how)
    {
        m_statement = statementText;
        cutAtNextCommit(how);
    }
    // Once the next message must not reach the client: whether the server's answer is whole.
    static bool answered(const QByteArray& fromServer);
    // Marks the cut and runs the hook.
    void cutNow();

    QTemporaryDir m_dir;
    QString m_serverDir;
    QByteArray m_statement;
    std::function<void()> m_onCut;
    int m_listener = -1;
    std::atomic<Cut> m_cut{Nothing};
    std::atomic<bool> m_didCut{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_outOfReach{false};
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    // Whether this statement is the one releaseUnnoticedOn() waits for.
    bool releaseIfDue(const QByteArray& statement);

    struct Held
    {
        int server = -1;      // the server's side, still open
        QByteArray commit{};  // the COMMIT kept back
    };
    std::mutex m_unnoticedMutex;
    std::vector<Held> m_unnoticed;   // connections cut unnoticed
    QByteArray m_releaseOn;          // guarded by m_unnoticedMutex
    int m_releaseAfter = 0;
    std::atomic<Release> m_releaseHow{Undone};
    std::thread m_acceptor;
};

// A connection to the test database through the relay, signed in as operator 0001 now and
// each time it is regained (as the login's reopen step does); closed and removed when it goes.
class RelayedConnection
{
public:
    RelayedConnection(const CuttingRelay& relay, const TestDatabase& db, const QString& name);
    ~RelayedConnection();
    RelayedConnection(const RelayedConnection&) = delete;
    RelayedConnection& operator=(const RelayedConnection&) = delete;

    const QString& name() const { return m_name; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};
