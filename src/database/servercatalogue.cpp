// The server's catalogue as the engine reads it (information_schema and pg_catalog), the rights
// that roles hold on tables and sequences, and the advisory locks with which makers and upgraders
// of the tables wait for each other.
#include "servercatalogue.h"

#include "db_p.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>

namespace {

// What the layer has read of a database's catalogue, by table: its columns' types and its numbered
// key column. Kept per database (and role, which sees what it may use), and read again after any
// connection to it closes or opens: another program may have changed the tables meanwhile.
struct Catalogue
{
    QHash<QString, QHash<QString, QString>> types; // table -> column -> type
    QHash<QString, QString> keyColumns;            // table -> its numbered column, "" for none
};

QHash<QString, Catalogue>& catalogues()
{
    static QHash<QString, Catalogue> all;
    return all;
}

QString databaseOf(const QSqlDatabase& db)
{
    return QStringLiteral("%1@%2:%3/%4").arg(db.userName(), db.hostName(), QString::number(db.port()), db.databaseName());
}

Catalogue& catalogueOf(const QSqlDatabase& db)
{
    return catalogues()[databaseOf(db)];
}

struct Right
{
    QString grantee; // quoted as the server needs it, or PUBLIC
    QString right;
    bool grantable = false;
};

// The rights that roles hold on a table or sequence (its owner's own included).
QList<Right> rightsOn(const QSqlDatabase& db, const QString& relation)
{
    QList<Right> rights;
    QSqlQuery q = Db::exec(db,
                           QStringLiteral("SELECT CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(r.rolname) END, "
                                          "a.privilege_type, a.is_grantable FROM pg_class c CROSS JOIN LATERAL "
                                          "aclexplode(c.relacl) a LEFT JOIN pg_roles r ON r.oid = a.grantee "
                                          "WHERE c.oid = to_regclass(lower(?)) ORDER BY 1, 2"),
                           {relation});
    while (q.next())
        rights.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toBool()});
    return rights;
}

// The sequence that numbers the table's key, as the server names it; "" for a table without one.
QString sequenceOf(const QSqlDatabase& db, const QString& table)
{
    const QVariant sequence = Db::scalar(
        db,
        QStringLiteral("SELECT pg_get_serial_sequence(table_name, column_name) FROM information_schema.columns WHERE "
                       "table_schema = current_schema() AND table_name = lower(?) AND is_identity = 'YES'"),
        {table});
    return Db::textOf(sequence);
}

// A word as a shell takes it whole: quoted where it holds more than letters, digits and the
// punctuation of names, hosts and folders.
QString shellWord(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// The options with which dropdb and createdb reach the server and role the connection reaches.
QString clientOptions(const QSqlDatabase& db)
{
    QStringList options;
    if (!db.hostName().isEmpty())
        options << QStringLiteral("-h ") + shellWord(db.hostName());
    if (db.port() > 0)
        options << QStringLiteral("-p ") + QString::number(db.port());
    options << QStringLiteral("-U ") + shellWord(Db::role(db));
    return options.join(QLatin1Char(' '));
}

} // namespace

namespace ServerCatalogue {

// The type of a table's column ("" when it has no such column). A table not found is not
// remembered: it may be made later on the same connection.
QString columnType(const QSqlDatabase& db, const QString& table, const QString& column)
{
    const QString key = table.toLower();
    if (!catalogueOf(db).types.contains(key)) {
        QHash<QString, QString> byColumn;
        QSqlQuery q = Db::exec(db,
                               QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE "
                                              "table_schema = current_schema() AND table_name = lower(?)"),
                               {table});
        while (q.next())
            byColumn.insert(q.value(0).toString(), q.value(1).toString());
        if (byColumn.isEmpty())
            return {};
        // Looked up anew: the statement may have connected again, which forgets the catalogue.
        catalogueOf(db).types.insert(key, byColumn);
    }
    QString name = column.toLower();
    name.remove(QLatin1Char('"'));
    return catalogueOf(db).types.value(key).value(name);
}

QString numberedColumn(const QSqlDatabase& db, const QString& table)
{
    const QString cacheKey = table.toLower();
    // Looked up anew after each statement: a statement may connect again, which forgets the catalogue.
    QString column = catalogueOf(db).keyColumns.value(cacheKey);
    if (!catalogueOf(db).keyColumns.contains(cacheKey)) {
        column = Db::scalar(db,
                            QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                           "current_schema() AND table_name = lower(?) AND is_identity = 'YES'"),
                            {table})
                     .toString();
        // A table without a numbered key is remembered so only while it is there.
        columnType(db, table, QString());
        if (!column.isEmpty() || catalogueOf(db).types.contains(cacheKey))
            catalogueOf(db).keyColumns.insert(cacheKey, column);
    }
    return column;
}

void forget(const QSqlDatabase& db)
{
    catalogues().remove(databaseOf(db));
}

// The tables of the database in every schema, also one outside the role's search path or whose
// tables it may not use: the catalogue lists them all, where information_schema leaves out what
// the role cannot use.
qint64 tableCount(const QSqlDatabase& db)
{
    return Db::scalar(db, QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
                                         "c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND n.nspname NOT IN "
                                         "('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\\_toast%' AND "
                                         "n.nspname NOT LIKE 'pg\\_temp\\_%'"))
        .toLongLong();
}

// Until the transaction ends, anyone else making this system's tables in the same database waits
// (an advisory lock is the database's own; it needs no right).
void holdOffOtherMakers(const QSqlDatabase& db)
{
    Db::exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('corvantis: making the tables'))"));
}

// The tables compare and sort text by Unicode's rules, which a database in another encoding
// (SQL_ASCII, as a cluster made without a UTF-8 locale has) cannot give them.
QString encodingRefusal(const QSqlDatabase& db, const QString& name)
{
    const QString encoding = Db::scalar(db, QStringLiteral("SELECT current_setting('server_encoding')")).toString();
    if (encoding == QStringLiteral("UTF8"))
        return {};
    QSqlQuery q = Db::exec(db, QStringLiteral("SELECT datname, pg_get_userbyid(datdba) FROM pg_database "
                                              "WHERE datname = current_database()"));
    const QString database = q.next() ? shellWord(q.value(0).toString()) : QString();
    const QString owner = shellWord(q.value(1).toString());
    return QStringLiteral("The database '%1' keeps its text as %2, not as UTF-8, which this system "
                          "needs; nothing was made. Make it again in UTF-8 while it is empty: dropdb %5 %3, "
                          "then createdb %5 --encoding=UTF8 --locale=C.UTF-8 --template=template0 "
                          "--owner=%4 %3.")
        .arg(Db::displayName(name), encoding, database, owner, clientOptions(db));
}

bool tableExists(const QSqlDatabase& db, const QString& table)
{
    return Db::scalar(db,
                      // A view of the name is no table, as on SQLite.
                      QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                     "current_schema() AND lower(table_name) = lower(?) AND table_type = "
                                     "'BASE TABLE'"),
                      {table})
               .toLongLong() > 0;
}

QSqlQuery columnNames(const QSqlDatabase& db, const QString& table)
{
    return Db::exec(db,
                    QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                   "table_schema = current_schema() AND lower(table_name) = lower(?) "
                                   "ORDER BY ordinal_position"),
                    {table});
}

// information_schema hides a table the role may not use; the catalogue shows it.
bool mayNotRead(const QSqlDatabase& db, const QString& table)
{
    return Db::scalar(db, QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class WHERE relname = lower(?) AND "
                                         "pg_catalog.pg_table_is_visible(oid) AND NOT "
                                         "pg_catalog.has_table_privilege(oid, 'SELECT')"),
                      {table})
               .toLongLong() > 0;
}

void continueKeys(const QSqlDatabase& db)
{
    QList<QPair<QString, QString>> keys;
    {
        QSqlQuery q = Db::exec(db, QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                                  "WHERE table_schema = current_schema() AND is_identity = 'YES'"));
        while (q.next())
            keys.append({q.value(0).toString(), q.value(1).toString()});
    }
    const QSqlDriver* driver = db.driver();
    for (const auto& [table, column] : keys) {
        // The names come from the server's catalog, never from a user.
        const QString t = driver->escapeIdentifier(table, QSqlDriver::TableName);
        const QString c = driver->escapeIdentifier(column, QSqlDriver::FieldName);
        Db::exec(db, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)")
                         .arg(c, t),
                 {t, column});
    }
}

void holdOffOtherUpgraders(const QSqlDatabase& db)
{
    // An upgrade takes longer than a store: the next one (and the upgrade itself, for the tables
    // it changes) waits minutes, not seconds.
    Db::exec(db, QStringLiteral("SELECT set_config('lock_timeout', '300s', true), "
                                "pg_advisory_xact_lock(hashtext('corvantis: upgrading the tables'))"));
}

void holdOffOtherUpgradersUntilDone(const QSqlDatabase& db)
{
    Db::exec(db, QStringLiteral("SELECT set_config('lock_timeout', '300s', false), "
                                "pg_advisory_lock(hashtext('corvantis: upgrading the tables'))"));
    Db::exec(db, QStringLiteral("SELECT set_config('lock_timeout', '%1', false)").arg(Db::BusyTimeoutMs));
}

void letOtherUpgradersOn(const QSqlDatabase& db)
{
    // A session that ended let go of its locks with it; a new one holds none.
    if (!db.isOpen())
        return;
    try {
        Db::exec(db, QStringLiteral("SELECT pg_advisory_unlock(hashtext('corvantis: upgrading the tables'))"));
    } catch (const AppError&) {
    }
}

void waitForUpgrades(const QSqlDatabase& db)
{
    Db::exec(db, QStringLiteral("SELECT pg_advisory_xact_lock_shared(hashtext('corvantis: upgrading the tables'))"));
}

QStringList tableOwners(const QSqlDatabase& db)
{
    QStringList owners;
    QSqlQuery q = Db::exec(db, QStringLiteral("SELECT DISTINCT pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c "
                                              "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
                                              "n.nspname = current_schema() AND c.relkind IN ('r', 'p') AND "
                                              "pg_get_userbyid(c.relowner) <> current_user ORDER BY 1"));
    while (q.next())
        owners << q.value(0).toString();
    return owners;
}

void copyRights(const QSqlDatabase& db, const QString& from, const QString& to)
{
    const QString sequenceTo = sequenceOf(db, to);
    const QString sequenceFrom = sequenceOf(db, from);
    // The names of roles and rights come from the server's catalogue, the tables' from the code.
    for (const auto& [grantee, right, grantable] : rightsOn(db, from)) {
        Db::exec(db, QStringLiteral("GRANT %1 ON TABLE %2 TO %3%4")
                         .arg(right, to, grantee, grantable ? QStringLiteral(" WITH GRANT OPTION") : QString()));
        if (!sequenceTo.isEmpty() && sequenceFrom.isEmpty() && right == QStringLiteral("INSERT"))
            Db::exec(db, QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(sequenceTo, grantee));
    }
    if (sequenceTo.isEmpty() || sequenceFrom.isEmpty())
        return;
    for (const auto& [grantee, right, grantable] : rightsOn(db, sequenceFrom))
        Db::exec(db, QStringLiteral("GRANT %1 ON SEQUENCE %2 TO %3%4")
                         .arg(right, sequenceTo, grantee, grantable ? QStringLiteral(" WITH GRANT OPTION") : QString()));
}

} // namespace ServerCatalogue
