// The store guard: the check a guarded connection makes once in each writing transaction, before
// its first statement that can write.
#include "db_p.h"

#include <QHash>
#include <QScopeGuard>

namespace {

// A guarded connection's check (Db::guardWrites), and the depth of the transaction level that
// made it in the transaction now open: 0 while it is still to be made.
struct WriteGuardState
{
    Db::WriteGuard check;
    int madeAt = 0;
    bool checking = false; // the check's own statements pass
};
QHash<QString, WriteGuardState> g_guards; // by connection name

WriteGuardState* guardOn(const QString& connection)
{
    const auto found = g_guards.find(connection);
    return found == g_guards.end() ? nullptr : &found.value();
}

// The check was made inside the current transaction: the writes that follow do not make it again.
void passed(const QSqlDatabase& db)
{
    const int depth = Db::transactionDepth(db.connectionName());
    WriteGuardState* guard = guardOn(db.connectionName());
    if (depth > 0 && guard && guard->madeAt == 0)
        guard->madeAt = depth;
}

} // namespace

namespace Db {

bool isGuarded(const QSqlDatabase& db)
{
    return guardOn(db.connectionName()) != nullptr;
}

// Inside the transaction (run() puts a write outside one into one of its own). What the check
// itself runs (a read that holds a row is a write too) does not check again.
void guardNow(const QSqlDatabase& db)
{
    WriteGuardState* guard = guardOn(db.connectionName());
    if (!guard || guard->madeAt != 0 || guard->checking)
        return;
    const WriteGuard check = guard->check; // the check may move the guard
    guard->checking = true;
    const auto done = qScopeGuard([&db] {
        if (WriteGuardState* still = guardOn(db.connectionName()))
            still->checking = false;
    });
    check(db);
    passed(db);
}

void guardTransactionBegun(const QString& connection)
{
    if (WriteGuardState* guard = guardOn(connection))
        guard->madeAt = 0; // each transaction checks anew
}

void guardLevelEnded(const QString& connection, int level, bool committed)
{
    // A savepoint's locks are the enclosing level's now; the outermost transaction's end them.
    // What a check made in a level rolled back held goes with it.
    WriteGuardState* guard = guardOn(connection);
    if (guard && guard->madeAt > level)
        guard->madeAt = committed ? level : 0;
}

void forgetGuard(const QString& connection)
{
    // The session's guard stays with its database when the connection opens again.
    if (WriteGuardState* guard = guardOn(connection))
        guard->madeAt = 0;
}

void guardWrites(const QSqlDatabase& db, WriteGuard guard)
{
    if (guard)
        g_guards.insert(db.connectionName(), {std::move(guard), 0, false});
    else
        g_guards.remove(db.connectionName());
}

void unguardAll()
{
    g_guards.clear();
}

} // namespace Db
