/*
 * Runs a second database connection on a thread of its own that takes a lock with its first
 * statement and keeps it while a test drives the code being tested. The constructor blocks on
 * m_changed until the thread calls started, so when it returns the lock is either held or known
 * not to have been taken. The thread then holds in holdUntil, either by waiting on the condition
 * variable or by polling the server's lock table. The destructor sets m_ending, wakes the thread
 * and joins it, so any transaction the thread held has ended and its connection is gone before the
 * object is. FileLocks reads /proc/locks and runs the sqlite3 program as an outside process.
 */
#include "otherwriter.h"

#include "db.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUuid>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a writer held UntilWaitedFor on a server looks for a connection waiting for it, and
// the pause between two looks: the longest a store may take to reach the writer's locks.
constexpr int kLooks = 4000;
constexpr auto kBetweenLooks = std::chrono::milliseconds(5);

} // namespace

OtherWriter::OtherWriter(const QString& path, const QString& beginStatement, Hold hold)
    : OtherWriter(path, QStringList{beginStatement}, hold)
{
}

OtherWriter::OtherWriter(const QString& path, const QStringList& statements, Hold hold, const QString& end)
{
    m_thread = std::thread([this, path, statements, hold, end] {
        // A fresh name keeps this connection apart from every other named connection;
        // removeDatabase runs only once the scope holding db has closed, as Qt requires of a
        // connection being removed.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = Db::plainConnection(path, name);
            if (db.open()) {
                QSqlQuery q(db);
                // Only the first statement decides holds(); the results of the later statements
                // are not looked at.
                m_holds = q.exec(statements.value(0));
                // Called before the later statements, so the constructor can return while they
                // still wait for the test's own locks.
                started();
                for (qsizetype i = 1; m_holds && i < statements.size(); ++i)
                    q.exec(statements.at(i));
                if (m_holds) {
                    holdUntil(q, hold);
                    q.exec(end);
                }
            }
            // Covers a failed open or a failed first statement; after an earlier call it only sets
            // the same flag again.
            started();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    std::unique_lock lock(m_mutex);
    // The predicate also covers a started() that ran before this wait began.
    m_changed.wait(lock, [this] { return m_started; });
}

void OtherWriter::holdUntil(QSqlQuery& q, Hold hold)
{
    // Only the PostgreSQL driver counts as a server here; any other driver takes the waiting path
    // below.
    const bool onServer = q.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    if (hold == Hold::UntilDestroyed || !onServer) {
        std::unique_lock lock(m_mutex);
        // UntilDestroyed ends only on m_ending; UntilWaitedFor on a file also ends once
        // storeBegins is called.
        m_changed.wait(lock, [this, hold] { return m_ending || (hold == Hold::UntilWaitedFor && m_storeBegun); });
        return;
    }
    // The server's lock table is read afresh at every look (its activity view would stay as the
    // transaction first saw it).
    const QString waiting = QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE NOT granted AND "
                                           "pg_backend_pid() = ANY (pg_blocking_pids(pid)))");
    // At 5 ms between looks, plus query time, polling gives up after at least 20 s and returns
    // with m_waitedFor still false.
    for (int look = 0; look < kLooks; ++look) {
        {
            std::lock_guard lock(m_mutex);
            if (m_ending)
                return;
        }
        // True when this backend is among the pids blocking some ungranted lock, that is, another
        // connection waits for the writer.
        if (q.exec(waiting) && q.next() && q.value(0).toBool()) {
            m_waitedFor = true;
            return;
        }
        std::this_thread::sleep_for(kBetweenLooks);
    }
}

void OtherWriter::storeBegins()
{
    {
        std::lock_guard lock(m_mutex);
        m_storeBegun = true;
    }
    m_changed.notify_all();
}

void OtherWriter::started()
{
    {
        std::lock_guard lock(m_mutex);
        m_started = true;
    }
    m_changed.notify_all();
}

OtherWriter::~OtherWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

namespace FileLocks {

bool heldByThisProcess(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": the pid, then device and inode.
    const QByteArray pid = QByteArray::number(::getpid());
    // The leading colon makes inode 5678 match "08:01:5678" but not "08:01:15678".
    const QByteArray inode = ':' + QByteArray::number(static_cast<qulonglong>(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "POSIX" && fields[4] == pid && fields[5].endsWith(inode))
            return true;
    }
    return false;
}

QString runOtherProgram(const QString& path, const QString& sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, sql});
    // Waits with no time limit; a program that could not be started yields "".
    if (!sqlite.waitForFinished(-1))
        return {};
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

} // namespace FileLocks
