// The store guard: the check a guarded connection makes once in each writing transaction, before
// its first write.
#include "db_p.h"

namespace {

// The guarded connection's check (Db::guardWrites), and the depth of the transaction level that
// made it in the transaction now open: 0 while it is still to be made.
struct WriteGuardState
{
    QString connection;
    Db::WriteGuard check;
    int madeAt = 0;
};
WriteGuardState g_guard;

bool isOn(const QString& connection)
{
    return g_guard.connection == connection;
}

} // namespace

namespace Db {

bool isGuarded(const QSqlDatabase& db)
{
    return g_guard.check && isOn(db.connectionName());
}

// The check, inside the transaction (run() puts a write outside one into one of its own). Its own
// reads are no writes, so it does not come back here.
void guardWrite(const QSqlDatabase& db)
{
    if (!isGuarded(db) || g_guard.madeAt != 0)
        return;
    const WriteGuard check = g_guard.check; // the check may move the guard
    check(db);
    guardPassed(db);
}

void guardTransactionBegun(const QString& connection)
{
    if (isOn(connection))
        g_guard.madeAt = 0; // each transaction checks anew
}

void guardLevelEnded(const QString& connection, int level, bool committed)
{
    // A savepoint's locks are the enclosing level's now; the outermost transaction's end them.
    // What a check made in a level rolled back held goes with it.
    if (isOn(connection) && g_guard.madeAt > level)
        g_guard.madeAt = committed ? level : 0;
}

void forgetGuard(const QString& connection)
{
    // The session's guard stays with its database when the connection opens again.
    if (isOn(connection))
        g_guard.madeAt = 0;
}

void forgetAllGuards()
{
    g_guard = {};
}

void guardWrites(const QSqlDatabase& db, WriteGuard guard)
{
    g_guard = {};
    if (guard)
        g_guard = {db.connectionName(), std::move(guard), 0};
}

void guardPassed(const QSqlDatabase& db)
{
    const int depth = transactionDepth(db.connectionName());
    if (depth > 0 && isOn(db.connectionName()) && g_guard.madeAt == 0)
        g_guard.madeAt = depth;
}

} // namespace Db
