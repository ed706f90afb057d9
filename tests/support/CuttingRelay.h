#pragma once
// A relay between the program's connections and the test cluster on a Unix socket of its own,
// as a network between them: it passes everything through until it is told to cut the
// connection at the next COMMIT, either after the server answered it (the server committed,
// the client never hears so) or before the server got it (the server never commits). The cut
// connection is closed on both sides, as a broken network would leave it, or only on the
// client's (the server does not notice, and its transaction stays open until released);
// later connections pass through again.
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TestDatabase;

class CuttingRelay
{
public:
    enum Cut { Nothing, AnswerToCommit, Commit, CommitUnnoticed };

    // Listens at once; connections reach the cluster through hostName().
    CuttingRelay();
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
    // Whether the connection was cut since the last cutAtNextCommit().
    bool hasCut() const { return m_didCut; }
    // While set, new connections are closed at once: the server is out of reach.
    void setOutOfReach(bool on) { m_outOfReach = on; }
    // Closes the server's side of connections cut unnoticed: the server notices now.
    void releaseUnnoticed();

private:
    void listen();
    void pass(int client);

    QTemporaryDir m_dir;
    int m_listener = -1;
    std::atomic<Cut> m_cut{Nothing};
    std::atomic<bool> m_didCut{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_outOfReach{false};
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    std::mutex m_unnoticedMutex;
    std::vector<int> m_unnoticed;   // server sides of connections cut unnoticed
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
