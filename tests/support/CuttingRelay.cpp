/*
 * Passes PostgreSQL connections from a socket in a folder of its own to the server's socket, and
 * breaks one at a chosen message, so that a client can be left not knowing whether its COMMIT took
 * effect. An acceptor thread gives each connection a thread in pass(), which takes the client's
 * bytes apart into messages and compares them with the armed cut in m_cut. An unnoticed cut leaves
 * the server's side open in m_unnoticed until releaseUnnoticed() ends it, with or without the
 * withheld COMMIT. RelayedConnection is a Qt connection signed in through the relay.
 */
#include "support/CuttingRelay.h"

#include "support/TestDatabase.h"

#include "data/Reconnect.h"

#include <QByteArray>
#include <chrono>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The socket a PostgreSQL client looks for in a folder (default port).
QByteArray socketIn(const QString& dir) { return (dir + QStringLiteral("/.s.PGSQL.5432")).toLocal8Bit(); }

sockaddr_un addressOf(const QByteArray& path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The path must leave room for a closing zero, which the zeroed struct supplies: with the 108
    // bytes of Linux, 107 is the longest that passes.
    if (size_t(path.size()) >= sizeof a.sun_path)
        throw std::runtime_error("socket path too long: " + path.toStdString());
    std::copy(path.begin(), path.end(), a.sun_path);
    return a;
}

// Repeats send() until all n bytes are taken, as a socket may accept only part of them.
// MSG_NOSIGNAL turns a peer that has gone into a false result; without it SIGPIPE would end the
// whole test process.
bool sendAll(int fd, const char* data, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

quint32 bigEndian(const char* p)
{
    // The step through quint8 keeps a byte above 127 from being sign-extended over the higher
    // ones. The bytes 0, 0, 1, 2 give 258.
    return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8) | quint32(quint8(p[3]));
}
} // namespace

CuttingRelay::CuttingRelay(const QString& serverDir) : m_serverDir(serverDir.isEmpty() ? TestDatabase::socketDir() : serverDir)
{
    // none of its sockets is handed down to a program started meanwhile (a restarted server
    // would hold a cut connection open)
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = addressOf(socketIn(m_dir.path()));
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0
        || ::listen(m_listener, 16) != 0)
        throw std::runtime_error("the relay cannot listen");
    // Started last, since the thread polls m_listener at once and needs it bound and listening.
    m_acceptor = std::thread([this] { listen(); });
}

CuttingRelay::~CuttingRelay()
{
    m_stop = true;
    // The acceptor ends first, so that m_threads no longer grows while its threads are joined.
    // Held connections are released after that, because a passing thread may add one until it
    // ends.
    m_acceptor.join();
    {
        std::lock_guard lock(m_mutex);
        for (std::thread& t : m_threads)
            t.join();
    }
    releaseUnnoticed();
    ::close(m_listener);
}

// Ends every held server connection once. Closing one without its COMMIT makes the server roll the
// transaction back; Committed sends the COMMIT first. The list is swapped out under the lock, so
// the waits on the server run without it, and a pending releaseUnnoticedOn() is disarmed.
void CuttingRelay::releaseUnnoticed(Release how)
{
    std::vector<Held> held;
    {
        std::lock_guard lock(m_unnoticedMutex);
        held.swap(m_unnoticed);
        m_releaseOn.clear();
    }
    for (const Held& h : held) {
        if (how == Committed && sendAll(h.server, h.commit.constData(), h.commit.size())) {
            // the server has committed once it answers
            QByteArray answer;
            char buf[4096];
            while (!answered(answer)) {
                pollfd p{.fd = h.server, .events = POLLIN, .revents = 0};
                // Each wait for more of the answer lasts at most 10 seconds; after that, or when
                // the server has gone, the connection is closed all the same.
                if (::poll(&p, 1, 10000) <= 0)
                    break;
                const ssize_t n = ::recv(h.server, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                answer.append(buf, n);
            }
        }
        ::close(h.server);
    }
}

void CuttingRelay::releaseUnnoticedOn(const QByteArray& statementText, int occurrence, Release how)
{
    std::lock_guard lock(m_unnoticedMutex);
    m_releaseOn = statementText;
    m_releaseAfter = occurrence;
    m_releaseHow = how;
}

void CuttingRelay::holdNextSave(int* cuts, bool againCut, bool endsWithinWait, Release ends)
{
    *cuts = 0;
    // The callback runs in the relay's thread and keeps the pointer, so the counter must outlive
    // the cuts. With againCut the first cut arms a second one, which loses the next COMMIT too.
    setOnCut([this, cuts, againCut] {
        if (++*cuts == 1 && againCut)
            cutAtNextCommit(Commit);
    });
    cutAtNextCommit(CommitUnnoticed);
    if (endsWithinWait)
        releaseUnnoticedOn("save_outcome", 2, ends);
}

bool CuttingRelay::releaseIfDue(const QByteArray& statement)
{
    std::lock_guard lock(m_unnoticedMutex);
    // The count falls only on a statement that contains the text. With an occurrence of 2, the
    // first match leaves 1 and the second reaches 0 and is due; later matches go below 0 and are
    // not.
    return !m_releaseOn.isEmpty() && statement.contains(m_releaseOn) && --m_releaseAfter == 0;
}

void CuttingRelay::listen()
{
    while (!m_stop) {
        // The 50 ms limit lets the loop notice m_stop when no client comes.
        pollfd p{.fd = m_listener, .events = POLLIN, .revents = 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (m_outOfReach) {
            ::close(client);
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_threads.emplace_back([this, client] { pass(client); });
    }
}

bool CuttingRelay::answered(const QByteArray& fromServer)
{
    // messages of the server: a type byte, a length and the contents; ReadyForQuery ends an answer
    for (qsizetype at = 0; at + 5 <= fromServer.size();) {
        if (fromServer.at(at) == 'Z')
            return true;
        // The length counts itself but not the type byte. A CommandComplete of COMMIT has length 4
        // + 7 = 11, so the next message starts 12 bytes on. The bytes must therefore begin at a
        // message boundary.
        at += 1 + bigEndian(fromServer.constData() + at + 1);
    }
    return false;
}

void CuttingRelay::cutNow()
{
    m_didCut = true;
    // The callback runs before the client's socket is closed, so whatever it arms is in place when
    // the client notices the loss.
    if (m_onCut)
        m_onCut();
}

// Passes one connection through. The client's bytes are cut into protocol messages (the first
// one untyped: length and contents; then a type byte, a length and the contents), so that a
// simple-query COMMIT is seen whole.
void CuttingRelay::pass(int client)
{
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = addressOf(socketIn(m_serverDir));
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
        return;
    }
    QByteArray pending, answer;
    bool started = false;
    bool awaitingAnswer = false;
    bool cutOnceSent = false;
    bool releaseDue = false;
    bool open = true;
    char buf[65536];
    while (open && !m_stop) {
        pollfd p[2] = {{.fd = client, .events = POLLIN, .revents = 0}, {.fd = server, .events = POLLIN, .revents = 0}};
        if (::poll(p, 2, 50) <= 0)
            continue;
        if (p[1].revents) {
            const ssize_t n = ::recv(server, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            if (awaitingAnswer) {
                // the server has done it and answers: the client never hears it
                answer.append(buf, n);
                if (!answered(answer))
                    continue;
                cutNow();
                break;
            }
            if (!sendAll(client, buf, n))
                break;
        }
        if (p[0].revents) {
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            pending.append(buf, n);
            for (;;) {
                const int head = started ? 5 : 4;
                if (pending.size() < head)
                    break;
                // A COMMIT query has length 11 and a size of 12 with its type byte. The untyped
                // first message has its length at offset 0 and no extra byte.
                const qsizetype size = (started ? 1 : 0) + bigEndian(pending.constData() + head - 4);
                if (pending.size() < size)
                    break;
                const QByteArray message = pending.left(size);
                pending.remove(0, size);
                const bool commit = started && message.at(0) == 'Q'
                                    && message.mid(5).chopped(1).trimmed().toUpper() == "COMMIT";
                // a simple query, or the statement of a call with values (Parse)
                const bool statement = started && (message.at(0) == 'Q' || message.at(0) == 'P');
                started = true;
                const Cut armed = m_cut.load();
                const bool hit = armed == AnswerToStatement || armed == StatementSent ? statement && message.contains(m_statement)
                                                                                      : commit && armed != Nothing;
                // The exchange disarms the cut before it is carried out, so one arming cuts one
                // connection and the callback can arm the next.
                const Cut cut = hit ? m_cut.exchange(Nothing) : Nothing;
                if (cut == Commit || cut == CommitUnnoticed) {
                    // The COMMIT has not been forwarded here, so the server's transaction is still
                    // open.
                    cutNow();
                    open = false;
                    if (cut == CommitUnnoticed) {
                        ::close(client);
                        std::lock_guard lock(m_unnoticedMutex);
                        // The server's socket now belongs to the held list; the return skips the
                        // closing at the end, which would roll the transaction back.
                        m_unnoticed.push_back({.server = server, .commit = message});
                        return;
                    }
                    break;
                }
                if (!sendAll(server, message.constData(), message.size())) {
                    open = false;
                    break;
                }
                releaseDue = releaseDue || (statement && releaseIfDue(message));
                if (releaseDue && (message.at(0) == 'S' || message.at(0) == 'Q')) {
                    // the statement whole on the server: it runs into the held transaction first
                    releaseDue = false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    releaseUnnoticed(m_releaseHow);
                }
                // The client's messages are still forwarded while the answer is awaited: after a
                // Parse the server sends ReadyForQuery only once the Sync has reached it.
                if (cut == AnswerToCommit || cut == AnswerToStatement)
                    awaitingAnswer = true;
                cutOnceSent = cutOnceSent || cut == StatementSent;
                // the statement is whole with its Sync (a call with values) or by itself
                if (cutOnceSent && (message.at(0) == 'S' || message.at(0) == 'Q')) {
                    cutNow();
                    open = false;
                    break;
                }
            }
        }
    }
    ::close(client);
    ::close(server);
}

RelayedConnection::RelayedConnection(const CuttingRelay& relay, const TestDatabase& db, const QString& name) : m_name(name)
{
    QSqlDatabase conn = TestDatabase::addConnection(name, db.name());
    // Set before open(), so that the session runs through the relay from its first byte.
    conn.setHostName(relay.hostName());
    if (!conn.open())
        throw std::runtime_error("cannot connect through the relay");
    db.signIn(name, QStringLiteral("0001"));
    // A reopened connection is a new server session and has to be signed in again; a failed
    // sign-in is reported as false instead of an exception.
    Reconnect::setReopenStep(name, [&db, name](const QSqlDatabase& c) {
        try {
            TestDatabase::signInOn(c, QStringLiteral("0001"));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
}

RelayedConnection::~RelayedConnection()
{
    Reconnect::setReopenStep(m_name, {});
    // Fetched without reopening it, and as a temporary, so that no handle is left in use when the
    // connection is removed.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}
