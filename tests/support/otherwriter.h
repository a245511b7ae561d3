#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class QSqlQuery;

// Another user of a database: a connection on a thread of its own that takes a lock with one
// statement ("BEGIN IMMEDIATE" to hold the write lock, "BEGIN EXCLUSIVE" to keep readers of a
// rollback-journal file out too; on a server e.g. "BEGIN; LOCK TABLE t IN EXCLUSIVE MODE"),
// holds it as long as told, then ends with its last statement (a rollback unless given).
class OtherWriter
{
public:
    enum class Hold
    {
        // Until this user waits for what the writer holds: on a server, until the server's locks
        // show a connection waiting for the writer's (looked at in a bounded number of rounds);
        // on a file, whose waiters nobody can see, until told that this user's store begins
        // (storeBegins), which then finds the file held or, at the latest, let go.
        UntilWaitedFor,
        // Until the writer is destroyed, however long this user takes to get there.
        UntilDestroyed
    };

    OtherWriter(const QString& path, const QString& beginStatement, Hold hold);
    // The same with more statements: the constructor returns once the first has run, the others
    // run after it in turn (each may wait for this user's locks); then the hold, then `end`.
    OtherWriter(const QString& path, const QStringList& statements, Hold hold,
                const QString& end = QStringLiteral("ROLLBACK"));
    ~OtherWriter(); // waits for the lock to be let go
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    // False when the lock could not be taken.
    bool holds() const { return m_holds; }
    // This user's store that is to wait for the writer begins now.
    void storeBegins();
    // True once a writer held UntilWaitedFor on a server saw a connection wait for it.
    bool waitedFor() const { return m_waitedFor; }

private:
    void started(); // by the thread, once the first statement ran (or could not)
    // By the thread: holds until the hold ends, or until the writer is destroyed.
    void holdUntil(QSqlQuery& q, Hold hold);

    std::atomic<bool> m_holds{false};
    std::atomic<bool> m_waitedFor{false};
    std::mutex m_mutex;
    std::condition_variable m_changed; // m_started, m_storeBegun or m_ending became true
    // Set by the thread, possibly after the constructor has returned: a member, not a local.
    bool m_started = false;   // guarded by m_mutex
    bool m_storeBegun = false; // guarded by m_mutex
    bool m_ending = false;    // guarded by m_mutex
    std::thread m_thread;
};

namespace FileLocks {
// True when this process holds a POSIX lock on the file (as /proc/locks lists it).
bool heldByThisProcess(const QString& path);
// Runs the sqlite3 program on the file with one statement, as another program would, and
// returns what it printed (trimmed); raises nothing, "" on failure.
QString runOtherProgram(const QString& path, const QString& sql);
} // namespace FileLocks
