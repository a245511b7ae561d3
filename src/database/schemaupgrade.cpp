// The steps that bring a database of an earlier version of this program up to date, and the one
// way they are run: each in a transaction of its own together with the version row.
#include "schemaupgrade.h"

#include "apperror.h"
#include "db.h"
#include "db_p.h"
#include "schema.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlQuery>
#include <utility>

namespace {

const QString kVersionTable = QStringLiteral("SchemaVersion");
const QString kSource = QStringLiteral("SchemaUpgrade");
// The tables whose rows tell who changed a row and when.
const char* const kAuditTables[] = {"GLAccountAudit", "GLAccountBalanceAudit", "ReconcilingItemAudit",
                                    "AmortizableItemAudit", "AmortizationAudit"};

QStringList columnsOf(const QSqlDatabase& db, const QString& table)
{
    QStringList names;
    QSqlQuery q = Db::engineOf(db).columnNames(db, table);
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QString quotedList(const QSqlDatabase& db, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted << db.driver()->escapeIdentifier(column, QSqlDriver::FieldName);
    return quoted.join(QStringLiteral(", "));
}

// The name of the index a CREATE [UNIQUE] INDEX statement makes.
QString indexName(const QString& statement)
{
    return statement.section(QStringLiteral(" ON "), 0, 0).section(QLatin1Char(' '), -1);
}

// Makes the table anew from `statements` (the table and its indexes as the schema has them now)
// with every row it held and the rights roles held on it. `numbered` names a key column the
// earlier table lacked: the rows get 1, 2, 3 ... in the order they were written, and the keys
// the database numbers go on after the last.
void rebuild(const Db::Transaction& tx, const QString& table, const QStringList& statements, const QString& numbered = {})
{
    const QSqlDatabase& db = tx.db();
    const Db::Engine& engine = Db::engineOf(db);
    const QString earlier = QStringLiteral("Earlier") + table;
    Db::exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, earlier));
    // The earlier table's indexes keep their names: they go, and the new table's take them.
    for (const QString& statement : statements)
        if (statement.contains(QStringLiteral(" INDEX ")))
            Db::exec(db, QStringLiteral("DROP INDEX IF EXISTS ") + indexName(statement));
    for (const QString& statement : statements)
        Db::exec(db, statement);
    const QStringList now = columnsOf(db, table);
    QStringList kept;
    for (const QString& column : columnsOf(db, earlier))
        if (now.contains(column, Qt::CaseInsensitive) && column.compare(numbered, Qt::CaseInsensitive) != 0)
            kept << column;
    const QString columns = quotedList(db, kept);
    if (numbered.isEmpty())
        Db::exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(table, columns, earlier));
    else
        Db::exec(db, QStringLiteral("INSERT INTO %1 (%2, %3) SELECT row_number() OVER (ORDER BY %4), %3 FROM %5")
                         .arg(table, numbered, columns, engine.writtenOrder(), earlier));
    engine.copyRights(db, earlier, table);
    Db::exec(db, QStringLiteral("DROP TABLE ") + earlier);
    if (!numbered.isEmpty())
        Db::continueKeys(db);
}

// A new table of the main schema, with the rights roles hold on `like`.
void addMainTable(const Db::Transaction& tx, const QString& table, const QString& like)
{
    for (const QString& statement : Schema::mainTableStatements(table))
        Db::exec(tx, statement);
    Db::engineOf(tx.db()).copyRights(tx.db(), like, table);
}

// The steps, each from the version before it.

// Audit rows are numbered as they are inserted: the newest change is the one with the highest number.
void numberAuditRows(const Db::Transaction& tx)
{
    for (const char* audit : kAuditTables) {
        const QString table = QString::fromLatin1(audit);
        rebuild(tx, table, Schema::mainTableStatements(table), QStringLiteral("AuditId"));
    }
}

// Who named which documents database, and when.
void addLocationAudit(const Db::Transaction& tx)
{
    // The administration's upgrade of a database without the attachment tables makes it too.
    if (!Db::tableExists(tx.db(), QStringLiteral("AttachedDocDBLocationAudit")))
        addMainTable(tx, QStringLiteral("AttachedDocDBLocationAudit"), QStringLiteral("AttachedDocDBLocation"));
}

// The balances a preparer signed off are indexed: a month's views find each account's last
// sign-off without reading its history. An index of that name made already is kept.
void indexSignOffs(const Db::Transaction& tx)
{
    const QStringList added{QStringLiteral("GLAccountBalance_Prepared"), QStringLiteral("GLAccountBalance_PreparedOn")};
    for (QString statement : Schema::mainTableStatements(QStringLiteral("GLAccountBalance")))
        if (added.contains(indexName(statement)))
            Db::exec(tx, statement.replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
}

// A document's contents end its row, so that it is written piece by piece.
void contentLast(const Db::Transaction& tx)
{
    const bool onServer = Db::engineOf(tx.db()).file(tx.db()).isEmpty();
    rebuild(tx, QStringLiteral("Document"), Schema::documentsTableStatements(QStringLiteral("Document"), onServer));
}

// After the steps, outside their transactions. The steps have landed whatever happens here: space
// that cannot be given back now (another user of the file reading) is reused by later writes.
void giveBackFreedSpace(const QSqlDatabase& db)
{
    try {
        Db::engineOf(db).giveBackFreedSpace(db);
    } catch (const AppError&) {
    }
}

using Step = void (*)(const Db::Transaction&);

// Step i brings version i + 1 to version i + 2.
const QList<Step>& stepsOf(SchemaUpgrade::Kind kind)
{
    static const QList<Step> main{numberAuditRows, addLocationAudit, indexSignOffs};
    static const QList<Step> documents{contentLast};
    return kind == SchemaUpgrade::Kind::Main ? main : documents;
}

int mainVersionByShape(const QSqlDatabase& db)
{
    for (const char* audit : kAuditTables)
        if (!Db::columnExists(db, QString::fromLatin1(audit), QStringLiteral("AuditId")))
            return 1;
    if (!Db::tableExists(db, QStringLiteral("AttachedDocDBLocationAudit")))
        return 2;
    return 3;
}

int documentsVersionByShape(const QSqlDatabase& db)
{
    const QStringList columns = columnsOf(db, QStringLiteral("Document"));
    return !columns.isEmpty() && columns.last().compare(QStringLiteral("Content"), Qt::CaseInsensitive) == 0 ? 2 : 1;
}

void recordVersion(const Db::Transaction& tx, SchemaUpgrade::Kind kind, int version)
{
    const QSqlDatabase& db = tx.db();
    if (Db::tableExists(db, kVersionTable)) {
        Db::exec(tx, QStringLiteral("DELETE FROM SchemaVersion"));
    } else {
        const bool main = kind == SchemaUpgrade::Kind::Main;
        for (const QString& statement : main ? Schema::mainTableStatements(kVersionTable)
                                             : Schema::documentsTableStatements(kVersionTable, false))
            Db::exec(tx, statement);
        Db::engineOf(db).copyRights(db, main ? QStringLiteral("Users") : QStringLiteral("Document"), kVersionTable);
    }
    Db::exec(tx, QStringLiteral("INSERT INTO SchemaVersion (Version) VALUES (?)"), {version});
}

// Raises AppError unless this program may bring a database at version `at` up to date: a version of
// it made the database, not a later one, and the session's role owns every table there (a role
// that does not would own the tables the steps make, and keep rights over the audit that no user
// of the program may have).
void refuseUnlessUpgradable(const QSqlDatabase& db, SchemaUpgrade::Kind kind, int at)
{
    const int current = SchemaUpgrade::currentVersion(kind);
    if (at == 0)
        throw AppError(AppError::DatabaseError, kSource,
                       kind == SchemaUpgrade::Kind::Main
                           ? QStringLiteral("The database is not a Corvantis main database, so it cannot be brought up to date.")
                           : QStringLiteral("The database is not a Corvantis documents database, so it cannot be brought up "
                                            "to date."));
    if (at > current)
        throw AppError(AppError::DatabaseError, kSource,
                       QStringLiteral("The database was made by a later version of Corvantis (its schema version is %1, "
                                      "this version works with %2). Open it with that version.")
                           .arg(at)
                           .arg(current));
    const QStringList owners = Db::engineOf(db).tableOwnersBesidesSession(db);
    if (!owners.isEmpty())
        throw AppError(AppError::NotPermitted, kSource,
                       QStringLiteral("The tables of the database belong to the role '%1', not to '%2', and only their "
                                      "owner brings them up to date. Run the upgrade as '%1'.")
                           .arg(owners.join(QStringLiteral("', '")), Db::role(db)));
}

// Raises AppError, having opened neither, unless the file named and its folder may be written
// (its journal goes there); a server database passes.
void refuseUnlessWritable(const QString& name)
{
    if (Db::namesFile(name) && Db::databaseExists(name) && !Db::mayBeWritten(name))
        throw AppError(AppError::NotPermitted, kSource,
                       QStringLiteral("The file \"%1\" may not be written, so it was left as it was. Run the upgrade as a "
                                      "user who may write the file and its folder.")
                           .arg(QDir::toNativeSeparators(name)));
}

} // namespace

namespace SchemaUpgrade {

int currentVersion(Kind kind)
{
    return int(stepsOf(kind).size()) + 1;
}

int versionOf(const QSqlDatabase& db, Kind kind)
{
    const bool main = kind == Kind::Main;
    if (!Db::columnExists(db, main ? QStringLiteral("AttachedDocument") : QStringLiteral("Document"),
                          QStringLiteral("CreateUser")))
        return 0;
    if (Db::tableExists(db, kVersionTable)) {
        const QVariant kept = Db::scalar(db, QStringLiteral("SELECT max(Version) FROM SchemaVersion"));
        if (!kept.isNull())
            return kept.toInt();
    }
    return main ? mainVersionByShape(db) : documentsVersionByShape(db);
}

Standing standingOf(const QSqlDatabase& db, Kind kind)
{
    const int version = versionOf(db, kind);
    const int current = currentVersion(kind);
    if (version == 0)
        return Standing::NotOurs;
    return version < current ? Standing::Earlier : version == current ? Standing::Current : Standing::Later;
}

bool isEarlier(const QSqlDatabase& db, Kind kind)
{
    return standingOf(db, kind) == Standing::Earlier;
}

QString laterVersionMessage()
{
    return QStringLiteral("The database was made or brought up to date by a later version of Corvantis. Please "
                          "install that version to work with this database.");
}

void LaterVersionCheck::operator()(const QSqlDatabase& db) const
{
    Db::engineOf(db).waitForUpgrades(db);
    // A database keeps its version from this version on; one that does not is of an earlier one.
    if (!*m_keepsVersion) {
        if (!Db::tableExists(db, kVersionTable))
            return;
        *m_keepsVersion = true;
    }
    const QVariant kept = Db::scalar(db, QStringLiteral("SELECT max(Version) FROM SchemaVersion"));
    if (!kept.isNull() && kept.toInt() > currentVersion(m_kind))
        throw AppError(AppError::ChangedMeanwhile, kSource, laterVersionMessage() + QStringLiteral(" Nothing was stored."));
}

Outcome upgrade(const QSqlDatabase& db, Kind kind, bool record)
{
    const Db::Engine& engine = Db::engineOf(db);
    // Another upgrader waits for all the steps of this one. What was read of the tables before, or
    // in a step taken back, is read again.
    engine.holdOffOtherUpgradersUntilDone(db);
    struct AfterUpgrade
    {
        const Db::Engine& engine;
        const QSqlDatabase& db;
        ~AfterUpgrade()
        {
            engine.letOtherUpgradersOn(db);
            engine.forgetCatalogue(db);
        }
    } after{engine, db};
    Outcome outcome;
    const int current = currentVersion(kind);
    for (bool first = true;; first = false) {
        Db::Transaction tx(db, QStringLiteral("bring the database up to date"));
        engine.holdOffOtherUpgraders(db);
        const int at = versionOf(db, kind);
        if (first) {
            outcome.from = at;
            if (at != current || (record && !Db::tableExists(db, kVersionTable)))
                refuseUnlessUpgradable(db, kind, at);
        }
        if (at == current) {
            if (record && !Db::tableExists(db, kVersionTable))
                recordVersion(tx, kind, at);
            tx.commit();
            if (outcome.stepsRun > 0)
                giveBackFreedSpace(db);
            return outcome;
        }
        stepsOf(kind).at(at - 1)(tx);
        recordVersion(tx, kind, at + 1);
        tx.commit();
        engine.forgetCatalogue(db);
        ++outcome.stepsRun;
    }
}

QStringList upgradeDatabases(const QString& mainName, const QString& documentsName, const Telling& tell)
{
    const QString purpose = QStringLiteral("upgrade");
    const std::pair<QString, Kind> databases[] = {{mainName, Kind::Main}, {documentsName, Kind::Documents}};
    const Db::CloseOnLeaving closers[] = {Db::CloseOnLeaving(mainName, purpose),
                                          Db::CloseOnLeaving(documentsName, purpose)};
    const auto failed = [](const QString& name, const AppError& e, const QString& more) {
        // A server gone in the middle ends this run: there is no next command to connect again.
        const QString said = e.description() == Db::lostConnectionError({}, {}).description()
                                 ? QStringLiteral("The connection to the database server was lost, so the step under way "
                                                  "was not completed and nothing of it was stored.")
                                 : e.description();
        return AppError(e.number(), kSource, QStringLiteral("%1: %2%3").arg(Db::displayName(name), said, more))
            .withDetails(e.details());
    };
    // Neither database is written unless both can be brought up to date.
    int found[2] = {};
    for (int i = 0; i < 2; ++i) {
        const auto& [name, kind] = databases[i];
        try {
            if (i == 1)
                Db::checkTwoDatabases(mainName, documentsName);
            refuseUnlessWritable(name);
            const QSqlDatabase db = Db::open(name, purpose);
            found[i] = versionOf(db, kind);
            refuseUnlessUpgradable(db, kind, found[i]);
        } catch (const AppError& e) {
            throw failed(name, e, QStringLiteral(" Neither database was changed."));
        }
    }
    QStringList said;
    for (int i = 0; i < 2; ++i) {
        const auto& [name, kind] = databases[i];
        // Another upgrader holding the database makes this one wait, a fixed number of times.
        Outcome outcome;
        for (int tries = 1;; ++tries) {
            try {
                outcome = upgrade(Db::open(name, purpose), kind, true);
                break;
            } catch (const AppError& e) {
                if (e.number() != AppError::DatabaseBusy || tries == 24)
                    throw failed(name, e, {});
            }
        }
        // One arg() for all: a server's name holds "%2F" for each "/" of its socket folder.
        const QString shown = Db::displayName(name);
        const QString current = QString::number(currentVersion(kind));
        if (outcome.stepsRun > 0)
            said << QStringLiteral("%1 was brought up to date from schema version %2 to %3.")
                        .arg(shown, QString::number(outcome.from), QString::number(outcome.from + outcome.stepsRun));
        else if (found[i] < currentVersion(kind))
            said << QStringLiteral("%1 was brought up to date meanwhile by another run (schema version %2).").arg(shown, current);
        else
            said << QStringLiteral("%1 is up to date (schema version %2).").arg(shown, current);
        if (tell)
            tell(said.last());
    }
    return said;
}

QString broughtUpToDateMessage()
{
    return QStringLiteral("The database was brought up to date for this version of Corvantis.");
}

QString upgradeCommand()
{
    return QStringLiteral("corvantis-makedb --upgrade MAIN DOCUMENTS");
}

} // namespace SchemaUpgrade
