#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

#include <functional>

// Brings a database made by an earlier version of this program up to the schema this version
// works with. Each database keeps its version in table SchemaVersion (one row); one made before
// the version was kept there is known by its tables. Every change of the schema adds one step
// here, from the version before it.
namespace SchemaUpgrade {

enum class Kind
{
    Main,
    Documents
};

// The version this program makes and works with.
int currentVersion(Kind kind);

// The version the database is at: its SchemaVersion row, or what its tables show; 0 for a database
// that no version of this program made (no table AttachedDocument, or Document, with its column
// CreateUser).
int versionOf(const QSqlDatabase& db, Kind kind);
// Where the database stands against this version: the one rule by which a database is refused as
// another program's or a later version's, used as it is or brought up to date.
enum class Standing
{
    NotOurs, // no version of this program made it
    Earlier,
    Current,
    Later
};
Standing standingOf(const QSqlDatabase& db, Kind kind);
// True when the database was made by a version of this program before this one.
bool isEarlier(const QSqlDatabase& db, Kind kind);

// The words that refuse a database of a later version: at login, and at a store into a database
// that a later version brought up to date meanwhile.
QString laterVersionMessage();

// What the store guard makes sure of in each writing transaction, before its first write: the
// database is not of a later version than this program's (AppError in laterVersionMessage's
// words otherwise, nothing written). On a server, an upgrade of the database waits until the
// transaction ends and the check waits for an upgrade's step under way, so the version read holds
// for the whole transaction (SQLite's write transaction holds the file already). Copies share what
// they learnt: once the database is known to keep its version, the check reads that one row.
class LaterVersionCheck
{
public:
    explicit LaterVersionCheck(Kind kind) : m_kind(kind) {}
    void operator()(const QSqlDatabase& db) const;

private:
    Kind m_kind;
    std::shared_ptr<bool> m_keepsVersion = std::make_shared<bool>(false);
};

struct Outcome
{
    int from = 0;     // the version found
    int stepsRun = 0; // the steps this run made; 0 when the database was up to date already
};

// Runs the steps from the database's version to the current one, each in one transaction together
// with the version row: a step lands whole or not at all. Another upgrader of the same database at
// the same moment waits for each step and then finds it made. Tables a step makes get the rights
// roles hold on the tables there already. With `record`, a database of the current version that
// does not keep its version yet is given its version row. Raises AppError, having changed nothing
// more than the steps that landed, for a database that no version of this program made, one of a
// later version, a role that does not own every table of it (naming the owner) or may not change
// them, or a step that fails.
Outcome upgrade(const QSqlDatabase& db, Kind kind, bool record = false);

// Brings the main and then the documents database named up to date, recording the version of
// each (see upgrade), on connections of their own that are closed again. Neither is written
// unless both can be: the two names name two databases, each is this program's database of its
// kind and not of a later version, a file and its folder may be written, and on a server the role
// owns the tables of both. Returns one line for each saying what was done (also to `tell` as soon
// as it is done); raises AppError as upgrade does, the documents database untouched when the main
// one failed.
using Telling = std::function<void(const QString&)>;
QStringList upgradeDatabases(const QString& mainName, const QString& documentsName, const Telling& tell = {});

// What a login tells the user of a file it brought up to date.
QString broughtUpToDateMessage();
// The command with which a server database's owner brings both databases up to date.
QString upgradeCommand();

} // namespace SchemaUpgrade
