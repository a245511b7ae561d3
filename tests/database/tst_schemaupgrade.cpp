#include "apperror.h"
#include "db.h"
#include "db_p.h"
#include "global.h"
#include "persistence.h"
#include "recorders.h"
#include "schema.h"
#include "schemaupgrade.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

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

int versionOf(const QString& name, Kind kind)
{
    int version = 0;
    {
        version = SchemaUpgrade::versionOf(Db::open(name, "version"), kind);
    }
    Db::close(name, "version");
    return version;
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
    void rightsFollowTheTables();
    void upgradersAtOnceMakeOneUpgrade();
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

    const QStringList said = SchemaUpgrade::upgradeDatabases(pair.main, pair.docs);
    QCOMPARE(said.size(), 2);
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
        // Each step ran once: one run found each database at the first version, the others later.
        QCOMPARE(said.count("from schema version 1 to"), 2);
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

QTEST_MAIN(tst_SchemaUpgrade)
#include "tst_schemaupgrade.moc"
