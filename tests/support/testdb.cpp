/*
 * Builds databases for tests, either as files in a test's folder or, when CORVANTIS_TEST_SERVER is
 * set, as PostgreSQL databases on that server, and the same calls return a file path or a server
 * name. newDatabase makes the names and records each server database so that dropMade removes them
 * when the application ends. The other helpers build on it to create schemas, copy prepared
 * databases, summarise contents, set key counters, take locks and make inserts fail. Server
 * administration goes through serverAdmin on the postgres database, which stops the program at any
 * failed statement.
 */
#include "testdb.h"

#include "db.h"
#include "db_p.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QTemporaryDir>
#include <QVariant>

namespace TestDb {

bool onServer()
{
    return qEnvironmentVariableIsSet("CORVANTIS_TEST_SERVER");
}

QString serverName(const QString& database, const QString& user)
{
    QString server = qEnvironmentVariable("CORVANTIS_TEST_SERVER");
    if (!user.isEmpty())
        server.replace(QRegularExpression(QStringLiteral("//[^@/]*@")), QStringLiteral("//") + user + QLatin1Char('@'));
    return server + QLatin1Char('/') + database;
}

void serverAdmin(const QString& statement)
{
    const QString name = serverName(QStringLiteral("postgres"));
    QSqlDatabase db = Db::open(name, QStringLiteral("testadmin"));
    QSqlQuery q(db);
    if (!q.exec(statement))
        qFatal("test server: %s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
}

void loginRole(const QString& role, const QString& password, const QString& passFile)
{
    // With no password the role gets neither a password nor membership in corvantis_password.
    const QString asked =
        password.isEmpty() ? QString() : QStringLiteral(" PASSWORD '%1' IN ROLE corvantis_password").arg(password);
    // The exception handler makes an already existing role no error, so the call can repeat for
    // the same role.
    serverAdmin(QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN%2; "
                               "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                    .arg(role, asked));
    if (passFile.isEmpty())
        return;
    QFile f(passFile);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("*:*:*:%1:%2\n").arg(role, password).toUtf8());
    // libpq ignores a password file that others can read.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

namespace {

QStringList g_made;

// The databases a test program made go when it ends, as its temporary folder does: a run of the
// whole suite would otherwise leave gigabytes on the server.
void dropMade()
{
    // Closes this process's connections before the drops, and again after, since serverAdmin opens
    // its own.
    Db::closeAll();
    for (const QString& database : std::as_const(g_made))
        serverAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    Db::closeAll();
}

} // namespace

QString newDatabase(const QString& folder, const QString& name)
{
    if (!onServer())
        return QDir(folder).filePath(name);
    // Every database of every test run is new: the process id and a count keep the names apart.
    static int made = 0;
    // Registered only once, with the first database; Qt runs it when the application object is
    // destroyed.
    if (made == 0)
        qAddPostRoutine(dropMade);
    QString base = name.section(QLatin1Char('.'), 0, 0).toLower();
    base.replace(QRegularExpression(QStringLiteral("[^a-z0-9]")), QStringLiteral("_"));
    // e.g. "Main File.db" as the third database of process 4321: the text before the first dot,
    // lowered, is "main file", becomes "main_file", giving "t4321_3_main_file"; the base is cut at
    // 30 characters.
    const QString database =
        QStringLiteral("t%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(++made).arg(base.left(30));
    serverAdmin(QStringLiteral("CREATE DATABASE ") + database);
    g_made << database;
    // On a server the folder is not used: the result is the server name with the new database.
    return serverName(database);
}

QString emptyMain(const QString& folder, const QString& name)
{
    const QString path = newDatabase(folder, name);
    Schema::createMainDatabase(path);
    return path;
}

QString emptyMainInLanguageOrder(const QString& folder)
{
    const QString path = newDatabase(folder, QStringLiteral("language.db"));
    if (onServer()) {
        const QString database = path.section(QLatin1Char('/'), -1);
        // Recreated from template0 with an ICU en-US locale so that ordering follows language
        // rules; PostgreSQL takes a different locale provider only from template0.
        serverAdmin(QStringLiteral("DROP DATABASE ") + database);
        serverAdmin(
            QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'en-US'")
                .arg(database));
    }
    Schema::createMainDatabase(path);
    return path;
}

QString documents(const QString& folder, const QString& name)
{
    const QString path = newDatabase(folder, name);
    Schema::createDocumentsDatabase(path);
    return path;
}

QString tutorial(const QString& folder)
{
    // Made once in a run and copied for each test: a file, or a database on the server, is copied
    // in a fraction of the time the tutorial's statements and its users' password hashes take.
    static QTemporaryDir run; // the files' pair, for as long as the run lasts
    static const QStringList made = [&] {
        // On a server the folder of the first caller is passed but unused; the files live in the
        // run's own temporary folder so that no test's folder holds the originals.
        const QString in = onServer() ? folder : run.path();
        const QStringList pair{newDatabase(in, QStringLiteral("tutorial.db")),
                               newDatabase(in, QStringLiteral("tutorial-docs.db"))};
        Schema::createTutorialDatabases(pair.at(0), pair.at(1));
        Db::close(pair.at(1)); // nobody has either open: a file's copy is the whole database
        return pair;
    }();
    // Each call copies both into the given folder and points the main copy at its own documents
    // copy, so tests never change the originals.
    const QString mainPath = copyOf(made.at(0), folder, QStringLiteral("tutorial.db"));
    setDocumentsLocation(mainPath, copyOf(made.at(1), folder, QStringLiteral("tutorial-docs.db")));
    return mainPath;
}

QString madeDatabase(const QString& folder, const QString& name, const QStringList& statements)
{
    const QString made = newDatabase(folder, name);
    {
        QSqlDatabase db = Db::create(made);
        for (const QString& statement : statements)
            Db::exec(db, statement);
    }
    Db::close(made);
    return made;
}

QByteArray snapshot(const QString& name)
{
    if (!Db::isServerName(name)) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Summarises a server database as "table.column type" lines in table and column order, then
    // one "table rows N" line per table: e.g. "users.id integer" and "users rows 3"; two snapshots
    // agree when columns and row counts do, whatever the values.
    const QString purpose = QStringLiteral("snapshot");
    QByteArray out;
    {
        QSqlDatabase db = Db::open(name, purpose);
        QStringList tables;
        QSqlQuery q = Db::exec(db, QStringLiteral("SELECT table_name, column_name, data_type FROM information_schema.columns "
                                                  "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position"));
        while (q.next()) {
            out += q.value(0).toString().toUtf8() + '.' + q.value(1).toString().toUtf8() + ' ' +
                   q.value(2).toString().toUtf8() + '\n';
            if (!tables.contains(q.value(0).toString()))
                tables << q.value(0).toString();
        }
        for (const QString& table : tables)
            out += table.toUtf8() + " rows " +
                   Db::scalar(db, QStringLiteral("SELECT count(*) FROM ") + db.driver()->escapeIdentifier(table, QSqlDriver::TableName))
                       .toByteArray() +
                   '\n';
    }
    Db::close(name, purpose);
    return out;
}

void continueKeys(const QSqlDatabase& db)
{
    Db::continueKeys(db);
}

void numberKeysFrom(const QSqlDatabase& db, const QString& table, qint64 next)
{
    if (onServer())
        Db::exec(db, QStringLiteral("SELECT setval(pg_get_serial_sequence(lower(?), (SELECT column_name FROM "
                                    "information_schema.columns WHERE table_schema = current_schema() AND "
                                    "table_name = lower(?) AND is_identity = 'YES')), ?, false)"),
                 {table, table, next});
    else
        Db::exec(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, next - 1});
}

QString copyOf(const QString& source, const QString& folder, const QString& name)
{
    if (!onServer()) {
        const QString target = QDir(folder).filePath(name);
        QFile::copy(source, target);
        // The copy is made readable and writable by its owner whatever the source's permissions.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    // The server copies a database that nobody is connected to.
    const QString target = newDatabase(folder, name);
    const QString database = target.section(QLatin1Char('/'), -1);
    serverAdmin(QStringLiteral("DROP DATABASE ") + database);
    serverAdmin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(database, source.section(QLatin1Char('/'), -1)));
    return target;
}

void remove(const QString& name)
{
    if (!Db::isServerName(name)) {
        QFile::remove(name);
        return;
    }
    // FORCE ends any sessions on the database; its name stays recorded, which the IF EXISTS in
    // dropMade allows.
    serverAdmin(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name.section(QLatin1Char('/'), -1)));
}

QStringList lockOut(const QString& table)
{
    // Statements in the form OtherWriter takes; the transaction is left open, and on a server
    // ACCESS EXCLUSIVE also keeps readers of the table out.
    return onServer() ? QStringList{QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table)}
                      : QStringList{QStringLiteral("BEGIN EXCLUSIVE")};
}

void lockOut(const QSqlDatabase& db, const QString& table)
{
    for (const QString& statement : lockOut(table))
        Db::exec(db, statement);
}

void waitBusyOnly(const QSqlDatabase& db, int ms)
{
    // A setting of the connection, as the engine makes it when it opens: a session's store guard
    // is no part of it.
    QSqlQuery q(db);
    // Both settings take milliseconds; a failed setting stops the program.
    if (!q.exec((onServer() ? QStringLiteral("SET lock_timeout = %1") : QStringLiteral("PRAGMA busy_timeout = %1")).arg(ms)))
        qFatal("%s", qPrintable(q.lastError().text()));
}

void failInserts(const QSqlDatabase& db, const QString& table, const QString& condition)
{
    if (onServer()) {
        // An empty condition refuses every insert: "true" on a server, no WHEN clause on a file. A
        // condition such as "NEW.Amount < 0" refuses only matching rows.
        const QString test = condition.isEmpty() ? QStringLiteral("true") : condition;
        Db::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS "
                                    "$$ BEGIN IF %1 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$")
                         .arg(test));
        Db::exec(db, QStringLiteral("CREATE TRIGGER t BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_row()").arg(table));
        return;
    }
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" WHEN ") + condition;
    Db::exec(db, QStringLiteral("CREATE TRIGGER t BEFORE INSERT ON %1%2 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table, when));
}

void mendInserts(const QSqlDatabase& db, const QString& table)
{
    // Only the trigger named t is dropped; on a server the refuse_row function remains.
    Db::exec(db, onServer() ? QStringLiteral("DROP TRIGGER t ON ") + table : QStringLiteral("DROP TRIGGER t"));
}

qint64 addPlainUser(const QString& mainPath, const QString& userName, const QString& password, const QString& role,
                    int prepared, int reviewed, int approved, const QString& fullName)
{
    QSqlDatabase db = Db::open(mainPath, QStringLiteral("testdb"));
    // The values follow the column list, so approved comes before reviewed here, unlike in the
    // parameters.
    const qint64 id = Db::insertReturningId(db,
                                            QStringLiteral("INSERT INTO Users (UserName, Password, ChkPreparedBy, "
                                                           "ChkApprovedBy, ChkReviewedBy, Role, rptname) VALUES "
                                                           "(?, ?, ?, ?, ?, ?, ?)"),
                                            {userName, password, prepared, approved, reviewed, role, fullName});
    // The handle is released before the connection is closed.
    db = QSqlDatabase();
    Db::close(mainPath, QStringLiteral("testdb"));
    return id;
}

void setDocumentsLocation(const QString& mainPath, const QString& documentsPath)
{
    QSqlDatabase db = Db::open(mainPath, QStringLiteral("testdb"));
    // Deleting first leaves exactly one location row.
    Db::exec(db, QStringLiteral("DELETE FROM AttachedDocDBLocation"));
    Db::exec(db, QStringLiteral("INSERT INTO AttachedDocDBLocation (DocDBLocation) VALUES (?)"), {documentsPath});
    db = QSqlDatabase();
    Db::close(mainPath, QStringLiteral("testdb"));
}

QString textFile(const QString& folder, const QString& name, const QByteArray& content)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    // When the file cannot be opened nothing is written, but the path is still returned.
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

} // namespace TestDb
