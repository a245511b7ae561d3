#pragma once

// What the server engine reads of a database's catalogue and the rights roles hold there, and the
// locks with which makers and upgraders of the tables wait for each other (servercatalogue.cpp).

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace ServerCatalogue {

// The type of a table's column ("" when it has no such column), read once per database and role.
QString columnType(const QSqlDatabase& db, const QString& table, const QString& column);
// The table's numbered key column, read once per database and role; "" for a table without one.
QString numberedColumn(const QSqlDatabase& db, const QString& table);
// Forgets what was read of the database's catalogue.
void forget(const QSqlDatabase& db);

// Why tables cannot be made in the database named: the words for a database not in UTF-8, with
// the commands that make it again; "" for one in UTF-8.
QString encodingRefusal(const QSqlDatabase& db, const QString& name);
// The tables of the database in every schema.
qint64 tableCount(const QSqlDatabase& db);
bool tableExists(const QSqlDatabase& db, const QString& table);
QSqlQuery columnNames(const QSqlDatabase& db, const QString& table);
bool mayNotRead(const QSqlDatabase& db, const QString& table);
// Makes each table's numbered key continue after its largest stored key.
void continueKeys(const QSqlDatabase& db);

// Until the transaction ends, anyone else making this system's tables in the database waits.
void holdOffOtherMakers(const QSqlDatabase& db);
// Until the transaction ends, anyone else upgrading the database waits.
void holdOffOtherUpgraders(const QSqlDatabase& db);
// The same for all the steps of one upgrade, outside their transactions, until letOtherUpgradersOn
// (which never raises).
void holdOffOtherUpgradersUntilDone(const QSqlDatabase& db);
void letOtherUpgradersOn(const QSqlDatabase& db);
// Until the transaction ends, no upgrade of the database begins, and one under way is waited for.
void waitForUpgrades(const QSqlDatabase& db);
// The roles besides the session's that own tables in the database's schema.
QStringList tableOwners(const QSqlDatabase& db);
// Gives table `to` the rights roles hold on table `from` (see Db::Engine::copyRights).
void copyRights(const QSqlDatabase& db, const QString& from, const QString& to);

} // namespace ServerCatalogue
