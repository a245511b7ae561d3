// The steps that bring a database of an earlier version of this program up to date, and the one
// way they are run: each in a transaction of its own together with the version row.
#include "schemaupgrade.h"

#include "apperror.h"
#include "db.h"
#include "db_p.h"
#include "schema.h"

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

bool isEarlier(const QSqlDatabase& db, Kind kind)
{
    const int version = versionOf(db, kind);
    return version > 0 && version < currentVersion(kind);
}

Outcome upgrade(const QSqlDatabase& db, Kind kind, bool record)
{
    const Db::Engine& engine = Db::engineOf(db);
    // What was read of the tables before, or in a step taken back, is read again.
    struct ForgetCatalogue
    {
        const Db::Engine& engine;
        const QSqlDatabase& db;
        ~ForgetCatalogue() { engine.forgetCatalogue(db); }
    } forget{engine, db};
    Outcome outcome;
    const int current = currentVersion(kind);
    for (bool first = true;; first = false) {
        Db::Transaction tx(db, QStringLiteral("bring the database up to date"));
        engine.holdOffOtherUpgraders(db);
        const int at = versionOf(db, kind);
        if (first)
            outcome.from = at;
        if (at == 0)
            throw AppError(AppError::DatabaseError, kSource,
                           kind == Kind::Main
                               ? QStringLiteral("The database is not a Corvantis main database, so it cannot be brought up to date.")
                               : QStringLiteral("The database is not a Corvantis documents database, so it cannot be brought up "
                                                "to date."));
        if (at > current)
            throw AppError(AppError::DatabaseError, kSource,
                           QStringLiteral("The database was made by a later version of Corvantis (its schema version is %1, "
                                          "this version works with %2). Open it with that version.")
                               .arg(at)
                               .arg(current));
        if (at == current) {
            if (record && !Db::tableExists(db, kVersionTable)) {
                recordVersion(tx, kind, at);
                tx.commit();
            }
            return outcome;
        }
        stepsOf(kind).at(at - 1)(tx);
        recordVersion(tx, kind, at + 1);
        tx.commit();
        engine.forgetCatalogue(db);
        ++outcome.stepsRun;
    }
}

QStringList upgradeDatabases(const QString& mainName, const QString& documentsName)
{
    const QString purpose = QStringLiteral("upgrade");
    QStringList said;
    for (const auto& [name, kind] : {std::pair{mainName, Kind::Main}, std::pair{documentsName, Kind::Documents}}) {
        struct CloseAfter
        {
            QString name;
            QString purpose;
            ~CloseAfter() { Db::close(name, purpose); }
        } closer{name, purpose};
        // Another upgrader holding the database makes this one wait, a fixed number of times.
        Outcome outcome;
        for (int tries = 1;; ++tries) {
            try {
                outcome = upgrade(Db::open(name, purpose), kind, true);
                break;
            } catch (const AppError& e) {
                if (e.number() != AppError::DatabaseBusy || tries == 24)
                    throw AppError(e.number(), kSource, QStringLiteral("%1: %2").arg(Db::displayName(name), e.description()))
                        .withDetails(e.details());
            }
        }
        const int current = currentVersion(kind);
        said << (outcome.stepsRun == 0
                     ? QStringLiteral("%1 is up to date (schema version %2).").arg(Db::displayName(name)).arg(current)
                     : QStringLiteral("%1 was brought up to date from schema version %2 to %3.")
                           .arg(Db::displayName(name))
                           .arg(outcome.from)
                           .arg(current));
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
