#include "apperror.h"
#include "db.h"
#include "db_p.h"
#include "global.h"
#include "persistence.h"
#include "recorders.h"
#include "schema.h"
#include "schemaupgrade.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include <unistd.h>

using SchemaUpgrade::Kind;

namespace {

QString fixture(const QString& name)
{
    QFile f(QStringLiteral(CORVANTIS_FIXTURES "/earlier-schemas/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(f.readAll());
}

const QStringList kAuditTables{"GLAccountAudit", "GLAccountBalanceAudit", "ReconcilingItemAudit", "AmortizableItemAudit",
                               "AmortizationAudit"};

// The definition of every index of the database, as its engine tells it.
QStringList indexesOf(const QString& name)
{
    QStringList out;
    {
        QSqlQuery q = Db::exec(Db::open(name, "indexes"),
                               TestDb::onServer() ? "SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema()"
                                                  : "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
        while (q.next())
            out << q.value(0).toString();
    }
    Db::close(name, "indexes");
    out.sort();
    return out;
}

struct Pair
{
    QString main;
    QString docs;
};

// A main and a documents database as an earlier version made and filled them: its schema and
// tutorial scripts, two changes of one balance in one second, a document and its location. With
// `kept`, the main database keeps its version, as the versions since the third do.
Pair earlier(const QString& folder, int mainVersion, int docsVersion, int tutorial, const QString& suffix = {},
             bool kept = false)
{
    Pair pair{TestDb::newDatabase(folder, "main" + suffix + ".db"), TestDb::newDatabase(folder, "docs" + suffix + ".db")};
    {
        QSqlDatabase db = Db::create(pair.main);
        Db::Transaction tx(db);
        Db::runScript(db, fixture(QString("main-%1.sql").arg(mainVersion)));
        if (kept) {
            for (const QString& statement : Schema::mainTableStatements("SchemaVersion"))
                Db::exec(db, statement);
            Db::exec(db, "INSERT INTO SchemaVersion (Version) VALUES (?)", {mainVersion});
        }
        Db::runScript(db, fixture(QString("tutorial-%1.sql").arg(tutorial)));
        Db::continueKeys(db);
        for (const char* user : {"admin", "reviewer"})
            Db::exec(db, "INSERT INTO GLAccountBalanceAudit (glAcctID, Date, amount, Activity, ActivityDate, ActivityUser) "
                         "VALUES (5, '2026-11-30', 1, 'UPDATE', '2026-12-20 09:00:00', ?)",
                     {user});
        Db::exec(db, "INSERT INTO AttachedDocDBLocation (DocDBLocation) VALUES (?)", {pair.docs});
        tx.commit();
    }
    Db::close(pair.main);
    {
        QSqlDatabase db = Db::create(pair.docs);
        Db::runScript(db, fixture(QString("documents-%1.sql").arg(docsVersion)));
        Db::exec(db, "INSERT INTO Document (FileName, Content, CreateDate, CreateUser, OpenDate, DocDesc) VALUES (?, ?, ?, ?, ?, ?)",
                 {"{A1}.pdf", QByteArray("%PDF\0one", 8), "2026-12-01", "preparer", "2026-11-30", "Statement"});
    }
    Db::close(pair.docs);
    return pair;
}

// Every row of every table but the version's, as text: an audit table's in the order its rows
// were written (`numbered`: by AuditId), any other's sorted. AuditId itself is left out.
QStringList contents(const QString& name, bool numbered)
{
    QStringList out;
    {
        QSqlDatabase db = Db::open(name, "contents");
        const bool server = TestDb::onServer();
        QSqlQuery tables = Db::exec(db, server ? "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                                 "current_schema() ORDER BY 1"
                                               : "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                                 "'sqlite%' ORDER BY lower(name)");
        QStringList names;
        while (tables.next())
            names << tables.value(0).toString();
        for (const QString& table : names) {
            if (table.compare("SchemaVersion", Qt::CaseInsensitive) == 0)
                continue;
            QStringList columns;
            bool numberedAlready = false;
            QSqlQuery c = Db::engineOf(db).columnNames(db, table);
            while (c.next()) {
                numberedAlready |= c.value(0).toString().compare("AuditId", Qt::CaseInsensitive) == 0;
                // The login stores a plain-text password hashed.
            if (c.value(0).toString().compare("AuditId", Qt::CaseInsensitive) != 0 &&
                c.value(0).toString().compare("Password", Qt::CaseInsensitive) != 0)
                    columns << db.driver()->escapeIdentifier(c.value(0).toString(), QSqlDriver::FieldName);
            }
            columns.sort(Qt::CaseInsensitive);
            const bool audit = kAuditTables.contains(table, Qt::CaseInsensitive);
            const QString order = numbered || numberedAlready ? "AuditId" : server ? "ActivityDate, ctid" : "rowid";
            QSqlQuery q = Db::exec(db, QString("SELECT %1 FROM %2%3").arg(columns.join(", "), table,
                                                                          audit ? " ORDER BY " + order : QString()));
            QStringList rows;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < columns.size(); ++i)
                    values << (q.isNull(i) ? "<null>" : q.value(i).toString());
                rows << values.join('|');
            }
            if (!audit)
                rows.sort();
            if (rows.isEmpty())
                continue; // a table an upgrade adds holds nothing yet
            out << table.toLower() + ": " + QString::number(rows.size()) << rows;
        }
    }
    Db::close(name, "contents");
    return out;
}

// The name with another role in place of the owner's.
QString as(QString name, const QString& role)
{
    return name.replace("//corvantis@", "//" + role + "@");
}

// Runs the statements in each database as its owner.
void runIn(const QStringList& names, const QStringList& statements)
{
    for (const QString& name : names) {
        for (const QString& statement : statements)
            Db::exec(Db::open(name, "prep"), statement);
        Db::close(name, "prep");
    }
}

int versionOf(const QString& name, Kind kind)
{
    int version = 0;
    {
        version = SchemaUpgrade::versionOf(Db::open(name, "version"), kind);
    }
    Db::close(name, "version");
    return version;
}

// The build's form of the tool, on a program folder: its exit code and what it said.
QPair<int, QString> makeTutorialFolder(const QString& programFolder)
{
    QProcess tool;
    tool.start(QStringLiteral(CORVANTIS_MAKEDB), {programFolder});
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return {-1, QStringLiteral("the tool did not end")};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError())};
}

qint64 scalarOn(const QString& name, const QString& sql)
{
    qint64 value = 0;
    {
        value = Db::scalar(Db::open(name, "look"), sql).toLongLong();
    }
    Db::close(name, "look");
    return value;
}

} // namespace

class tst_SchemaUpgrade : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Db::closeAll(); }
    void newDatabasesKeepTheirVersion();
    void earlierVersionsBroughtUpToDate_data();
    void earlierVersionsBroughtUpToDate();
    void failedStepLeavesTheDatabaseAsItWas();
    void refusedBeforeEitherIsWritten_data();
    void refusedBeforeEitherIsWritten();
    void serverGoneToldInTheToolsWords();
    void rightsFollowTheTables();
    void upgradersAtOnceMakeOneUpgrade();
    void upgradedFileGivesBackFreedSpace_data();
    void upgradedFileGivesBackFreedSpace();
    void tutorialFolderKeepsWhatWasDone_data();
    void tutorialFolderKeepsWhatWasDone();
};

void tst_SchemaUpgrade::newDatabasesKeepTheirVersion()
{
    TestSeams seams;
    const QString main = TestDb::emptyMain(seams.folder());
    const QString docs = TestDb::documents(seams.folder());
    QCOMPARE(versionOf(main, Kind::Main), SchemaUpgrade::currentVersion(Kind::Main));
    QCOMPARE(versionOf(docs, Kind::Documents), SchemaUpgrade::currentVersion(Kind::Documents));
    // The version row, not the shape, is what counts once it is there.
    Db::exec(Db::open(main, "v"), "UPDATE SchemaVersion SET Version = 99");
    Db::close(main, "v");
    QCOMPARE(versionOf(main, Kind::Main), 99);
    const QByteArray before = TestDb::snapshot(main);
    QVERIFY_THROWS_EXCEPTION(AppError, SchemaUpgrade::upgradeDatabases(main, docs));
    QCOMPARE(TestDb::snapshot(main), before);
    // Another program's database is none of this program's versions.
    const QString foreign = TestDb::madeDatabase(seams.folder(), "other.db", {"CREATE TABLE Users (UserName TEXT)"});
    QCOMPARE(versionOf(foreign, Kind::Main), 0);
    QVERIFY_THROWS_EXCEPTION(AppError, SchemaUpgrade::upgradeDatabases(foreign, docs));
}

void tst_SchemaUpgrade::earlierVersionsBroughtUpToDate_data()
{
    QTest::addColumn<int>("mainVersion");
    QTest::addColumn<int>("docsVersion");
    QTest::addColumn<int>("tutorial");
    QTest::addColumn<bool>("kept"); // the main database keeps its version
    QTest::newRow("the first") << 1 << 1 << 1 << false;
    QTest::newRow("documents' contents last") << 1 << 2 << 2 << false;
    QTest::newRow("audit rows numbered") << 2 << 2 << 2 << false;
    QTest::newRow("location's audit rows, before versions were kept") << 3 << 2 << 2 << false;
    QTest::newRow("sign-offs indexed") << 3 << 2 << 2 << true;
}

void tst_SchemaUpgrade::earlierVersionsBroughtUpToDate()
{
    QFETCH(int, mainVersion);
    QFETCH(int, docsVersion);
    QFETCH(int, tutorial);
    QFETCH(bool, kept);
    TestSeams seams;
    const Pair pair = earlier(seams.folder(), mainVersion, docsVersion, tutorial, {}, kept);
    QCOMPARE(versionOf(pair.main, Kind::Main), mainVersion);
    QCOMPARE(versionOf(pair.docs, Kind::Documents), docsVersion);
    const QStringList mainBefore = contents(pair.main, false);
    const QStringList docsBefore = contents(pair.docs, false);
    const int current = SchemaUpgrade::currentVersion(Kind::Main);

    // A file is brought up to date at its login; a server's desk is told to leave it to the owner.
    const QByteArray untouched = TestDb::snapshot(pair.main);
    const Global::LoginResult login = Global::checkLogin(pair.main, "admin", "admin");
    if (mainVersion == current)
        QCOMPARE(login, Global::LoginResult::Accepted);
    else if (TestDb::onServer()) {
        QCOMPARE(login, Global::LoginResult::OwnerUpgrades);
        QCOMPARE(TestDb::snapshot(pair.main), untouched);
    } else
        QCOMPARE(login, Global::LoginResult::AcceptedUpgraded);
    Global::resetState();
    Db::closeAll();

    // Another run brings the documents database up to date while this one upgrades the main.
    const QStringList said = SchemaUpgrade::upgradeDatabases(pair.main, pair.docs, [&](const QString& line) {
        if (line.startsWith(Db::displayName(pair.main)))
            SchemaUpgrade::upgrade(Db::open(pair.docs, "another run"), Kind::Documents, true);
    });
    QCOMPARE(said.size(), 2);
    QVERIFY2(said.at(1).endsWith(docsVersion < SchemaUpgrade::currentVersion(Kind::Documents)
                                     ? "was brought up to date meanwhile by another run (schema version 2)."
                                     : "is up to date (schema version 2)."),
             qPrintable(said.at(1)));
    QVERIFY2(said.at(0).endsWith(mainVersion == current || !TestDb::onServer()
                                     ? QString("is up to date (schema version %1).").arg(current)
                                     : QString("from schema version %1 to %2.").arg(mainVersion).arg(current)),
             qPrintable(said.at(0)));
    QCOMPARE(versionOf(pair.main, Kind::Main), current);
    QCOMPARE(versionOf(pair.docs, Kind::Documents), SchemaUpgrade::currentVersion(Kind::Documents));

    // Every row kept, the audit rows numbered in the order they were written.
    QCOMPARE(contents(pair.main, true), mainBefore);
    QCOMPARE(contents(pair.docs, false), docsBefore);
    QSqlDatabase db = Db::open(pair.main);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM SchemaVersion").toInt(), 1);
    const auto lastBy = [&](int account) {
        return Persistence::lastChangeBy(db, "GLAccountBalanceAudit", {"glAcctID", "Date"}, {account, "2026-11-30"});
    };
    QVERIFY2(lastBy(3).startsWith("Pat Rivera on 12/04/2026"), qPrintable(lastBy(3)));
    QVERIFY2(lastBy(4).startsWith("Robin Chen on 12/05/2026"), qPrintable(lastBy(4)));
    QVERIFY2(lastBy(5).startsWith("Robin Chen on 12/20/2026"), qPrintable(lastBy(5))); // the later of one second

    // A store of every kind goes on: each audit table numbers its next row after the last.
    for (const QString& table : kAuditTables) {
        const qint64 last = Db::scalar(db, "SELECT max(AuditId) FROM " + table).toLongLong();
        const qint64 next = Db::insertReturningId(
            db, "INSERT INTO " + table + " (Activity, ActivityDate, ActivityUser) VALUES ('UPDATE', '2027-01-04 08:00:00', 'admin')", {});
        QCOMPARE(next, last + 1);
    }
    Db::exec(db, "UPDATE AttachedDocDBLocation SET DocDBLocation = ?", {pair.docs});
    Db::exec(db, "INSERT INTO AttachedDocDBLocationAudit (DocDBLocation, Activity, ActivityDate, ActivityUser) VALUES (?, 'UPDATE', '2027-01-04 08:00:00', 'admin')",
             {pair.docs});
    QVERIFY(Persistence::lastChangeBy(db, "AttachedDocDBLocationAudit", {"DocDBLocation"}, {pair.docs}).startsWith("Alex Morgan"));
    QSqlDatabase docs = Db::open(pair.docs);
    Db::exec(docs, "INSERT INTO Document (FileName, CreateDate, CreateUser, Content) VALUES (?, ?, ?, ?)",
             {"{B2}.txt", "2027-01-04", "admin", QByteArray("two")});
    QCOMPARE(Db::scalar(docs, "SELECT Content FROM Document WHERE FileName = ?", {"{A1}.pdf"}).toByteArray(),
             QByteArray("%PDF\0one", 8));
    docs = QSqlDatabase();
    db = QSqlDatabase();
    Db::closeAll();

    // Every index a database made now has.
    QCOMPARE(indexesOf(pair.main), indexesOf(TestDb::emptyMain(seams.folder(), "new.db")));

    // A second run changes nothing.
    const QByteArray mainDone = TestDb::snapshot(pair.main);
    const QByteArray docsDone = TestDb::snapshot(pair.docs);
    const QStringList again = SchemaUpgrade::upgradeDatabases(pair.main, pair.docs);
    QVERIFY2(again.at(0).endsWith(QString("is up to date (schema version %1).").arg(current)) &&
                 again.at(1).endsWith("is up to date (schema version 2)."),
             qPrintable(again.join(' ')));
    Db::closeAll();
    QCOMPARE(TestDb::snapshot(pair.main), mainDone);
    QCOMPARE(TestDb::snapshot(pair.docs), docsDone);
}

void tst_SchemaUpgrade::failedStepLeavesTheDatabaseAsItWas()
{
    TestSeams seams;
    const Pair pair = earlier(seams.folder(), 1, 1, 1);
    // The last audit table of the step cannot be made anew: the step fails after the others were.
    Db::exec(Db::open(pair.main, "prep"), "CREATE TABLE EarlierAmortizationAudit (x INTEGER)");
    Db::close(pair.main, "prep");
    const QByteArray main = TestDb::snapshot(pair.main);
    const QByteArray docs = TestDb::snapshot(pair.docs);
    QVERIFY_THROWS_EXCEPTION(AppError, SchemaUpgrade::upgradeDatabases(pair.main, pair.docs));
    if (!TestDb::onServer()) {
        try {
            Global::checkLogin(pair.main, "admin", "admin");
            QFAIL("the login may not go on");
        } catch (const AppError& e) {
            QVERIFY2(e.description().startsWith("The database could not be brought up to date for this version"),
                     qPrintable(e.description()));
        }
        QVERIFY(!Global::isLoggedIn);
    }
    Db::closeAll();
    QCOMPARE(TestDb::snapshot(pair.main), main);
    QCOMPARE(TestDb::snapshot(pair.docs), docs); // not reached: the main failed first
    QCOMPARE(versionOf(pair.main, Kind::Main), 1);
}

void tst_SchemaUpgrade::refusedBeforeEitherIsWritten_data()
{
    QTest::addColumn<QString>("docs"); // what the documents name names (see the test)
    QTest::addColumn<QString>("role"); // who runs the tool: "" the owner, "nobody" a user who may not write the files
    QTest::addColumn<QString>("said");
    QTest::newRow("documents missing") << "missing" << "" << (TestDb::onServer() ? "has no such database" : "Could not find file");
    QTest::newRow("documents another program's") << "foreign" << "" << "is not a Corvantis documents database";
    QTest::newRow("documents a main database") << "main database" << "" << "is not a Corvantis documents database";
    QTest::newRow("documents of a later version") << "later" << "" << "made by a later version of Corvantis";
    QTest::newRow("main named twice") << "main" << "" << "name one database";
    if (!TestDb::onServer()) {
        QTest::newRow("files that may not be written") << "docs" << "nobody" << "may not be written, so it was left as it was";
        return;
    }
    // Where every role may create tables in the schema, a desk's role could make the new ones its own.
    QTest::newRow("a desk's role, schema open to all") << "docs" << "upgrade_desk" << "belong to the role 'corvantis', not to 'upgrade_desk'";
    QTest::newRow("the server's superuser") << "docs" << "corvantis" << "belong to the role 'upgrade_owner', not to 'corvantis'";
}

void tst_SchemaUpgrade::refusedBeforeEitherIsWritten()
{
    QFETCH(QString, docs);
    QFETCH(QString, role);
    QFETCH(QString, said);
    TestSeams seams;
    // A desk's role could make the new tables of the second version's steps, not remake the first's.
    const Pair pair = role == "upgrade_desk" ? earlier(seams.folder(), 2, 2, 2) : earlier(seams.folder(), 1, 1, 1);
    QString main = pair.main;
    QString named = pair.docs;
    if (docs == "missing")
        named = TestDb::onServer() ? TestDb::serverName("corvantis_no_such_docs") : seams.path("missing.db");
    else if (docs == "foreign")
        named = TestDb::madeDatabase(seams.folder(), "other.db", {"CREATE TABLE Document (CreateDate TEXT)"});
    else if (docs == "main database")
        named = earlier(seams.folder(), 1, 1, 1, "second").main;
    else if (docs == "later")
        runIn({pair.docs}, {"CREATE TABLE SchemaVersion (Version INTEGER)", "INSERT INTO SchemaVersion VALUES (99)"});
    else if (docs == "main")
        named = pair.main;
    QString program = QStringLiteral(CORVANTIS_MAKEDB);
    QStringList args{"--upgrade", main, named};
    const auto modes = [&](QFile::Permissions file, QFile::Permissions folder) {
        QVERIFY(QFile::setPermissions(pair.main, file) && QFile::setPermissions(pair.docs, file));
        QVERIFY(QFile::setPermissions(seams.folder(), folder));
    };
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions searchable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    if (role == "nobody") {
        // Root writes wherever he likes: the tool runs as nobody, who may read the files, not write them.
        modes(readable | QFile::WriteOwner, searchable | QFile::WriteOwner);
        if (geteuid() == 0) {
            args.prepend(program);
            args = QStringList{"-u", "nobody", "--"} + args;
            program = "runuser";
        } else
            modes(readable, searchable);
    } else if (role == "upgrade_desk") {
        TestDb::loginRole(role);
        runIn({pair.main, pair.docs}, {"GRANT CREATE ON SCHEMA public TO PUBLIC",
                                       "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO upgrade_desk",
                                       "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO upgrade_desk"});
        args = QStringList{"--upgrade", as(main, role), as(named, role)};
    } else if (role == "corvantis") {
        // The tables are the owner's; the superuser made the databases and runs the tool.
        TestDb::loginRole("upgrade_owner");
        runIn({pair.main, pair.docs}, {"GRANT CREATE ON SCHEMA public TO upgrade_owner",
                                       "DO $$ DECLARE t text; BEGIN FOR t IN SELECT tablename FROM pg_tables WHERE "
                                       "schemaname = 'public' LOOP EXECUTE format('ALTER TABLE %I OWNER TO upgrade_owner', t); "
                                       "END LOOP; END $$"});
    }
    Db::closeAll();
    const auto snapshot = [&](const QString& name) { return docs == "missing" && name == named ? QByteArray() : TestDb::snapshot(name); };
    const QByteArray mainBefore = snapshot(main);
    const QByteArray docsBefore = snapshot(named);
    QProcess tool;
    tool.start(program, args);
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    if (role == "nobody")
        modes(readable | QFile::WriteOwner, searchable | QFile::WriteOwner);
    QVERIFY2(tool.exitCode() == 1 && out.contains(said) && out.contains("Neither database was changed."), qPrintable(out));
    QVERIFY2(!out.contains("readonly") && !out.contains("ERROR"), qPrintable(out));
    Db::closeAll();
    QCOMPARE(snapshot(main), mainBefore);
    QCOMPARE(snapshot(named), docsBefore);

    if (role != "corvantis")
        return;
    // Their owner brings them up to date, and every table of both, old or new, stays his.
    tool.start(program, {"--upgrade", as(main, "upgrade_owner"), as(named, "upgrade_owner")});
    QVERIFY(tool.waitForFinished(120000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    for (const QString& name : {main, named})
        QCOMPARE(Db::scalar(Db::open(name), "SELECT string_agg(DISTINCT tableowner, ',') FROM pg_tables WHERE "
                                            "schemaname = 'public'")
                     .toString(),
                 QString("upgrade_owner"));
}

// The server ends the tool's session in the middle of a step (while it waits for another user's
// lock): it says so in its own words only, none of the driver's and no promise of a next command.
void tst_SchemaUpgrade::serverGoneToldInTheToolsWords()
{
    if (!TestDb::onServer())
        QSKIP("a file does not go away");
    TestSeams seams;
    const Pair pair = earlier(seams.folder(), 1, 1, 1);
    QSqlDatabase other = Db::open(pair.main, "another user");
    Db::Transaction tx(other);
    Db::exec(other, "LOCK TABLE GLAccountAudit IN ACCESS EXCLUSIVE MODE");
    QProcess tool;
    tool.start(QStringLiteral(CORVANTIS_MAKEDB), {"--upgrade", pair.main, pair.docs});
    QVERIFY(tool.waitForStarted());
    QVariant waiting;
    for (int round = 0; round < 6000 && waiting.isNull() && tool.state() == QProcess::Running; ++round) {
        waiting = Db::scalar(other, "SELECT min(pid) FROM pg_locks WHERE locktype = 'relation' AND NOT granted AND "
                                    "database = (SELECT oid FROM pg_database WHERE datname = current_database())");
        QTest::qWait(20);
    }
    QVERIFY(!waiting.isNull());
    Db::exec(other, "SELECT pg_terminate_backend(?)", {waiting});
    QVERIFY(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    QVERIFY2(tool.exitCode() == 1 && out.contains("The connection to the database server was lost") &&
                 !out.contains("next command") && out.count('\n') == 1,
             qPrintable(out));
    QCOMPARE(versionOf(pair.main, Kind::Main), 1);
}

// A team's roles hold their rights through groups granted on every table (the README's step 3):
// the tables an upgrade makes, anew or for the first time, are theirs to use as the others are.
void tst_SchemaUpgrade::rightsFollowTheTables()
{
    if (!TestDb::onServer())
        QSKIP("a file has no roles");
    TestSeams seams;
    const Pair pair = earlier(seams.folder(), 1, 1, 1);
    TestDb::serverAdmin("DO $$ BEGIN CREATE ROLE corvantis_upgrade_users NOLOGIN; CREATE ROLE corvantis_upgrade_readers "
                        "NOLOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$");
    for (const char* role : {"upgrade_robin", "upgrade_auditor"})
        TestDb::loginRole(QString::fromLatin1(role));
    TestDb::serverAdmin("GRANT corvantis_upgrade_users TO upgrade_robin");
    TestDb::serverAdmin("GRANT corvantis_upgrade_readers TO upgrade_auditor");
    for (const QString& name : {pair.main, pair.docs}) {
        QSqlDatabase db = Db::open(name, "grant");
        Db::exec(db, "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO corvantis_upgrade_users");
        Db::exec(db, "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO corvantis_upgrade_users");
        Db::exec(db, "GRANT SELECT ON ALL TABLES IN SCHEMA public TO corvantis_upgrade_readers");
        db = QSqlDatabase();
        Db::close(name, "grant");
    }
    SchemaUpgrade::upgradeDatabases(pair.main, pair.docs);
    Db::closeAll();

    const auto as = [](QString name, const QString& role) { return name.replace("//corvantis@", "//" + role + "@"); };
    QSqlDatabase robin = Db::open(as(pair.main, "upgrade_robin"));
    for (const QString& table : kAuditTables + QStringList{"AttachedDocDBLocationAudit"})
        QVERIFY(Db::insertReturningId(robin, "INSERT INTO " + table + " (Activity, ActivityUser) VALUES ('UPDATE', 'admin')", {}) > 0);
    QCOMPARE(Db::scalar(robin, "SELECT Version FROM SchemaVersion").toInt(), SchemaUpgrade::currentVersion(Kind::Main));
    QSqlDatabase robinDocs = Db::open(as(pair.docs, "upgrade_robin"));
    Db::exec(robinDocs, "INSERT INTO Document (FileName, CreateUser) VALUES ('{C3}.txt', 'admin')");
    QCOMPARE(Db::scalar(robinDocs, "SELECT count(*) FROM Document").toInt(), 2);
    QSqlDatabase auditor = Db::open(as(pair.main, "upgrade_auditor"));
    QCOMPARE(Db::scalar(auditor, "SELECT count(*) FROM AttachedDocDBLocationAudit").toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(AppError, Db::exec(auditor, "DELETE FROM GLAccountAudit"));
    QCOMPARE(Db::scalar(Db::open(as(pair.docs, "upgrade_auditor")), "SELECT Version FROM SchemaVersion").toInt(),
             SchemaUpgrade::currentVersion(Kind::Documents));
}

// Several runs of the tool on one pair of the first version at the same moment, a fixed number of
// rounds: each ends well, and the steps land once.
void tst_SchemaUpgrade::upgradersAtOnceMakeOneUpgrade()
{
    TestSeams seams;
    for (int round = 0; round < 3; ++round) {
        const Pair pair = earlier(seams.folder(), 1, 1, 1, QString::number(round));
        const QStringList before = contents(pair.main, false);
        QProcess tools[3];
        for (QProcess& tool : tools)
            tool.start(QStringLiteral(CORVANTIS_MAKEDB), {"--upgrade", pair.main, pair.docs});
        QString said;
        for (QProcess& tool : tools) {
            QVERIFY(tool.waitForFinished(120000));
            const QString out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
            QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0, qPrintable(out));
            said += out;
        }
        // Each step ran once. On a server one run makes all the steps of each database, and the
        // others, waiting for the last of them, find them made; a file's writer may lose the file to
        // another between two steps.
        QCOMPARE(said.count("from schema version 1 to"), 2);
        if (TestDb::onServer())
            QVERIFY2(said.count("brought up to date from") == 2, qPrintable(said));
        QCOMPARE(contents(pair.main, true), before);
        QSqlDatabase db = Db::open(pair.main);
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM SchemaVersion").toInt(), 1);
        for (const QString& table : kAuditTables)
            QCOMPARE(Db::scalar(db, "SELECT max(AuditId) - count(*) FROM " + table).toInt(), 0);
        db = QSqlDatabase();
        QCOMPARE(versionOf(pair.docs, Kind::Documents), SchemaUpgrade::currentVersion(Kind::Documents));
        Db::closeAll();
    }
}

void tst_SchemaUpgrade::upgradedFileGivesBackFreedSpace_data()
{
    QTest::addColumn<bool>("atLogin");
    QTest::newRow("by the tool") << false;
    QTest::newRow("at the login") << true;
}

// A step writes a table anew and frees the pages of the one it replaced: the file gives them back
// rather than growing by the size of what it holds.
void tst_SchemaUpgrade::upgradedFileGivesBackFreedSpace()
{
    QFETCH(bool, atLogin);
    if (TestDb::onServer())
        QSKIP("a server reuses the space itself");
    TestSeams seams;
    const Pair pair = earlier(seams.folder(), 1, 1, 1);
    {
        const QString rows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ";
        Db::exec(Db::open(pair.main, "pad"),
                 rows.arg(20000) + "INSERT INTO GLAccountBalanceAudit (glAcctID, Date, amount, comment, Activity, "
                                   "ActivityDate, ActivityUser) SELECT 5, '2026-11-30', i, printf('%0200d', i), "
                                   "'UPDATE', '2026-12-20 09:00:00', 'admin' FROM n");
        Db::exec(Db::open(pair.docs, "pad"), rows.arg(40) + "INSERT INTO Document (FileName, Content, CreateUser) "
                                                            "SELECT 'f' || i, randomblob(100000), 'admin' FROM n");
    }
    Db::closeAll();
    const qint64 mainBefore = QFileInfo(pair.main).size();
    const qint64 docsBefore = QFileInfo(pair.docs).size();
    const QString countAudits = "SELECT count(*) FROM GLAccountBalanceAudit";
    const qint64 audits = scalarOn(pair.main, countAudits);
    if (atLogin) {
        QCOMPARE(Global::checkLogin(pair.main, "admin", "admin"), Global::LoginResult::AcceptedUpgraded);
        Global::resetState();
    } else {
        SchemaUpgrade::upgradeDatabases(pair.main, pair.docs);
    }
    Db::closeAll();
    QStringList upgraded{pair.main};
    if (!atLogin) // the documents database is the shell's to bring up to date at a login
        upgraded << pair.docs;
    for (const QString& name : upgraded) {
        const qint64 before = name == pair.main ? mainBefore : docsBefore;
        QVERIFY2(QFileInfo(name).size() < before * 3 / 2,
                 qPrintable(QString("%1: %2 bytes before, %3 after").arg(name).arg(before).arg(QFileInfo(name).size())));
        QCOMPARE(scalarOn(name, "PRAGMA freelist_count"), 0);
    }
    QCOMPARE(versionOf(pair.main, Kind::Main), SchemaUpgrade::currentVersion(Kind::Main));
    QCOMPARE(scalarOn(pair.main, countAudits), audits);
}

void tst_SchemaUpgrade::tutorialFolderKeepsWhatWasDone_data()
{
    QTest::addColumn<QString>("shape"); // what the folder holds when the build runs the tool
    QTest::newRow("no pair yet") << "missing";
    QTest::newRow("a pair worked in") << "worked";
    QTest::newRow("a pair of the first version") << "earlier";
    QTest::newRow("the documents file deleted") << "no documents";
    QTest::newRow("the main file deleted") << "no main";
    QTest::newRow("a main file of a later version") << "later";
    QTest::newRow("another program's file as documents") << "other";
}

// The build runs the tool on its own program folder after every change of the schema or the
// tutorial: it makes what is missing and brings what is there up to date, and never takes away
// what a user did in the tutorial.
void tst_SchemaUpgrade::tutorialFolderKeepsWhatWasDone()
{
    QFETCH(QString, shape);
    if (TestDb::onServer())
        QSKIP("the program's tutorial folder holds files");
    TestSeams seams;
    const QString folder = seams.folder() + "/Database";
    const QString main = folder + "/CorvantisTutorialReconciliations.db";
    const QString docs = folder + "/CorvantisTutorialDocuments.db";
    QStringList earlierContents;
    if (shape == "earlier") {
        QVERIFY(QDir().mkpath(folder));
        const Pair pair = earlier(folder, 1, 1, 1);
        QVERIFY(QFile::rename(pair.main, main) && QFile::rename(pair.docs, docs));
        earlierContents = contents(main, false);
    } else if (shape != "missing") {
        QCOMPARE(makeTutorialFolder(seams.folder()).first, 0);
        // Worked in: account 1040's balance changed, with its audit row, and a document kept.
        QSqlDatabase db = Db::open(main, "work");
        Db::exec(db, "UPDATE GLAccountBalance SET amount = 7777700 WHERE glAcctID = 4 AND Date = '2026-11-30'");
        Db::exec(db, "INSERT INTO GLAccountBalanceAudit (glAcctID, Date, amount, Activity, ActivityDate, ActivityUser) "
                     "VALUES (4, '2026-11-30', 7777700, 'UPDATE', '2026-12-20 09:00:00', 'preparer')");
        Db::exec(Db::open(docs, "work"), "INSERT INTO Document (FileName, Content, CreateDate, CreateUser) "
                                         "VALUES ('{A1}.pdf', ?, '2026-12-20', 'preparer')",
                 {QByteArray("%PDF one")});
        db = QSqlDatabase();
        Db::closeAll();
    }
    if (shape == "no documents")
        QVERIFY(QFile::remove(docs));
    if (shape == "no main")
        QVERIFY(QFile::remove(main));
    if (shape == "later") {
        Db::exec(Db::open(main, "work"), "UPDATE SchemaVersion SET Version = Version + 1");
        Db::close(main, "work");
    }
    if (shape == "other") {
        QVERIFY(QFile::remove(docs));
        TestDb::textFile(folder, "CorvantisTutorialDocuments.db", "notes, not a database\n");
    }
    const QByteArray mainBytes = TestDb::snapshot(main);
    const QByteArray docsBytes = TestDb::snapshot(docs);

    const auto [code, said] = makeTutorialFolder(seams.folder());
    if (shape == "later" || shape == "other") {
        // Neither file written, and the way to a fresh tutorial said.
        QCOMPARE(code, 1);
        QVERIFY2(said.contains("to start the tutorial over, delete the folder " + QDir::toNativeSeparators(folder)),
                 qPrintable(said));
        QCOMPARE(TestDb::snapshot(main), mainBytes);
        QCOMPARE(TestDb::snapshot(docs), docsBytes);
        return;
    }
    QVERIFY2(code == 0, qPrintable(said));
    QCOMPARE(versionOf(main, Kind::Main), SchemaUpgrade::currentVersion(Kind::Main));
    QCOMPARE(versionOf(docs, Kind::Documents), SchemaUpgrade::currentVersion(Kind::Documents));
    const bool mainWorked = shape == "worked" || shape == "no documents";
    const bool docsWorked = shape == "worked" || shape == "no main";
    QCOMPARE(scalarOn(main, "SELECT amount FROM GLAccountBalance WHERE glAcctID = 4 AND Date = '2026-11-30'") == 7777700,
             mainWorked);
    QCOMPARE(scalarOn(main, "SELECT count(*) FROM GLAccountBalanceAudit WHERE ActivityUser = 'preparer' AND "
                            "ActivityDate = '2026-12-20 09:00:00'"),
             qint64(mainWorked));
    QCOMPARE(scalarOn(docs, "SELECT count(*) FROM Document WHERE FileName = '{A1}.pdf'"), qint64(docsWorked || shape == "earlier"));
    if (shape == "earlier")
        QCOMPARE(contents(main, true), earlierContents);
    else
        QCOMPARE(scalarOn(main, "SELECT count(*) FROM Users"), 3);
    if (shape == "no main") { // the tutorial company made anew names the documents kept
        QCOMPARE(Db::scalar(Db::open(main, "look"), "SELECT DocDBLocation FROM AttachedDocDBLocation").toString(), docs);
        Db::close(main, "look");
    }

    // The build running it again changes nothing.
    const QByteArray mainDone = TestDb::snapshot(main);
    const QByteArray docsDone = TestDb::snapshot(docs);
    QCOMPARE(makeTutorialFolder(seams.folder()).first, 0);
    QCOMPARE(TestDb::snapshot(main), mainDone);
    QCOMPARE(TestDb::snapshot(docs), docsDone);
}

QTEST_MAIN(tst_SchemaUpgrade)
#include "tst_schemaupgrade.moc"
