#include "apperror.h"
#include "db.h"
#include "db_p.h"
#include "global.h"
#include "otherwriter.h"
#include "persistence.h"
#include "recorders.h"
#include "schema.h"
#include "testdb.h"
#include "tlsgreeter.h"
#include "userstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <optional>

class tst_Database : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openingNeverCreates();
    void refusesWhatIsNoDatabase();
    void oneConnectionPerPath();
    void readOnlyConnectionChangesNothing();
    void boundValuesTakeAnyText();
    void transactionRollsBackUnlessCommitted();
    void nestedTransactionRollsBackItsPart();
    void execOneRaisesWhenNoRowChanges();
    void storeRowWritesTheRowAndItsAuditTwin();
    void failedStoreRestoresTheObject();
    void fieldExists();
    void firstFieldValue();
    void securityErrorEndsProgram_data();
    void securityErrorEndsProgram();
    void tutorialDatabases();
    void tutorialBooksBalanceAndSignOffsFollowTheirOrder();
    void currentRecDate();
    void folders();
    void tutorialDocument();
    void uniqueKeyClashIsAConflict();
    void sumsOfMoneyStayExact();
    void storedDatesReadAlike();
    void textsCompareInMemoryAsTheEngineDoes();
    void serverNamesRefused_data();
    void serverNamesRefused();
    void connectionParts_data();
    void connectionParts();
    void newDatabasesCheckedFirst_data();
    void newDatabasesCheckedFirst();
    void twoMakersOfOneDatabaseAtOnce_data();
    void twoMakersOfOneDatabaseAtOnce();
    void lostConnection_data();
    void lostConnection();
    void rowHeldByAnotherWriterIsBusy();
    void lostRaceRunsAgainOnce_data();
    void lostRaceRunsAgainOnce();
    void rolesKeepTheirOrderWhenTheTableIsRewritten();
    void catalogueFollowsTheTables();
};

void tst_Database::openingNeverCreates()
{
    TestSeams seams;
    const QString missing = seams.path("missing.db");
    QVERIFY_THROWS_EXCEPTION(AppError, Db::open(missing));
    QVERIFY(!QFile::exists(missing));
    QVERIFY_THROWS_EXCEPTION(AppError, Db::open(seams.folder())); // a folder
    QVERIFY(!Global::fieldExists("Document", "CreateUser", missing));
    QVERIFY(!QFile::exists(missing));
}

void tst_Database::refusesWhatIsNoDatabase()
{
    TestSeams seams;
    const QString text = TestDb::textFile(seams.folder(), "notes.db", "just some text\n");
    QVERIFY_THROWS_EXCEPTION(AppError, Db::open(text));
    QFile f(text);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("just some text\n")); // left untouched
    QVERIFY(!Global::fieldExists("Document", "CreateUser", text));
}

void tst_Database::oneConnectionPerPath()
{
    TestSeams seams;
    const QString a = TestDb::emptyMain(seams.folder(), "a.db");
    const QString b = TestDb::emptyMain(seams.folder(), "b.db");
    Db::exec(Db::open(a), "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"Alpha"});
    Db::exec(Db::open(b), "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"Beta"});
    QCOMPARE(Db::scalar(Db::open(a), "SELECT ERPNumber FROM ERPNumbers").toString(), QStringLiteral("Alpha"));
    QCOMPARE(Db::scalar(Db::open(b), "SELECT ERPNumber FROM ERPNumbers").toString(), QStringLiteral("Beta"));
    const QString sameA = TestDb::onServer() ? QString(a).replace("postgresql://", "postgres://") : seams.folder() + "/./a.db";
    QCOMPARE(Db::open(a).connectionName(), Db::open(sameA).connectionName());
}

void tst_Database::readOnlyConnectionChangesNothing()
{
    TestSeams seams;
    const QString path = TestDb::emptyMain(seams.folder());
    QVERIFY_THROWS_EXCEPTION(AppError, Db::exec(Db::openReadOnly(path, "look"), "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"Alpha"}));
    Db::close(path, "look");
    QCOMPARE(Db::scalar(Db::open(path), "SELECT count(*) FROM ERPNumbers").toInt(), 0);
}

void tst_Database::boundValuesTakeAnyText()
{
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::emptyMain(seams.folder()));
    const QStringList names = {"O'Brien", "100%", "a_b", "' OR 1=1 --", "Zoë Ünal", QString(500, 'x')};
    for (const QString& n : names)
        Db::exec(db, "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {n});
    for (const QString& n : names)
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM ERPNumbers WHERE ERPNumber = ?", {n}).toInt(), 1);
}

void tst_Database::transactionRollsBackUnlessCommitted()
{
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::emptyMain(seams.folder()));
    {
        Db::Transaction tx(db);
        Db::exec(tx, "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"Lost"});
    }
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM ERPNumbers").toInt(), 0);
    {
        Db::Transaction tx(db);
        Db::exec(tx, "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"Kept"});
        tx.commit();
    }
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM ERPNumbers").toInt(), 1);
}

namespace {

// A stored object as the business classes keep one: its fields in one struct, the new flag apart.
struct Note
{
    struct Fields
    {
        QString id;
        QString text;
    } f;
    bool isNew = true;

    // The store every class runs: row and audit row in one transaction, the object put back
    // unless it commits.
    void store(const QSqlDatabase& db, bool failBeforeCommit)
    {
        Db::Transaction tx(db);
        Persistence::RestoreOnFailure keep(f, isNew);
        f.text = f.text.trimmed();
        static const Persistence::StoredTable table("Note", {"text"}, "id = ?");
        Persistence::Row row{table, {f.text}};
        if (!isNew)
            row.keyValues = {f.id};
        const QVariant id = Persistence::storeRow(tx, isNew, row);
        if (isNew)
            f.id = id.toString();
        isNew = false;
        if (failBeforeCommit)
            throw AppError(AppError::DatabaseError, "Note.store", "failed before the commit");
        tx.commit();
        keep.release();
    }
};

QSqlDatabase noteDatabase(const QString& folder)
{
    QSqlDatabase db = Db::open(TestDb::emptyMain(folder));
    Db::exec(db, "CREATE TABLE Note (id INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT)");
    Db::exec(db, "CREATE TABLE NoteAudit (AuditId INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT, Activity TEXT, ActivityDate TEXT, ActivityUser TEXT)");
    return db;
}

} // namespace

void tst_Database::storeRowWritesTheRowAndItsAuditTwin()
{
    TestSeams seams;
    QSqlDatabase db = noteDatabase(seams.folder());
    Global::userName = "maria";
    Note note;
    note.f.text = " first ";
    note.store(db, false);
    QVERIFY(!note.isNew);
    QCOMPARE(Db::scalar(db, "SELECT text FROM Note WHERE id = ?", {note.f.id}).toString(), QStringLiteral("first"));
    note.f.text = "second";
    note.store(db, false);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Note").toInt(), 1);
    QSqlQuery audit = Db::exec(db, "SELECT text, Activity, ActivityUser FROM NoteAudit ORDER BY AuditId");
    QStringList rows;
    while (audit.next())
        rows << audit.value(0).toString() + "/" + audit.value(1).toString() + "/" + audit.value(2).toString();
    QCOMPARE(rows, (QStringList{"first/INSERT/maria", "second/UPDATE/maria"}));
    // An update of a row that is gone raises and writes no audit row.
    Db::exec(db, "DELETE FROM Note");
    QVERIFY_THROWS_EXCEPTION(AppError, note.store(db, false));
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM NoteAudit").toInt(), 2);
}

void tst_Database::failedStoreRestoresTheObject()
{
    TestSeams seams;
    QSqlDatabase db = noteDatabase(seams.folder());
    Note note;
    note.f.text = " kept as typed ";
    QVERIFY_THROWS_EXCEPTION(AppError, note.store(db, true));
    // Nothing landed, and the object is as it was: still new, no id, its text untouched.
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Note").toInt(), 0);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM NoteAudit").toInt(), 0);
    QVERIFY(note.isNew);
    QVERIFY(note.f.id.isEmpty());
    QCOMPARE(note.f.text, QStringLiteral(" kept as typed "));
    // So the same store can be retried.
    note.store(db, false);
    QVERIFY(!note.isNew);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM NoteAudit").toInt(), 1);
}

void tst_Database::nestedTransactionRollsBackItsPart()
{
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::emptyMain(seams.folder()));
    {
        Db::Transaction outer(db);
        Db::exec(outer, "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"Outer"});
        try {
            Db::Transaction inner(db);
            Db::exec(inner, "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"Inner"});
            Db::exec(inner, "INSERT INTO NoSuchTable VALUES (1)");
            inner.commit();
        } catch (const AppError&) {
        }
        outer.commit();
    }
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM ERPNumbers").toInt(), 1);
    QCOMPARE(Db::scalar(db, "SELECT ERPNumber FROM ERPNumbers").toString(), QStringLiteral("Outer"));
}

void tst_Database::execOneRaisesWhenNoRowChanges()
{
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::emptyMain(seams.folder()));
    QVERIFY_THROWS_EXCEPTION(AppError, Db::execOne(db, "UPDATE ERPNumbers SET ERPNumber = ? WHERE 1 = 0", {"x"}));
}

void tst_Database::fieldExists()
{
    TestSeams seams;
    const QString docs = TestDb::documents(seams.folder());
    QVERIFY(Global::fieldExists("Document", "CreateUser", docs));
    QVERIFY(Global::fieldExists("document", "createuser", docs));
    QVERIFY(!Global::fieldExists("Document", "NoSuchColumn", docs));
    QVERIFY(!Global::fieldExists("NoSuchTable", "CreateUser", docs));
    // A documents database of an older version: the table without the column.
    const QString old = TestDb::madeDatabase(seams.folder(), "old-docs.db", {"CREATE TABLE Document (DocPath TEXT)"});
    QVERIFY(!Global::fieldExists("Document", "CreateUser", old));
}

void tst_Database::firstFieldValue()
{
    TestSeams seams;
    Global::mainDatabasePath = TestDb::emptyMain(seams.folder());
    QCOMPARE(Global::getFirstFieldValue("SELECT DocDBLocation FROM AttachedDocDBLocation"), QString());
    Db::exec(Global::getConnection(), "INSERT INTO AttachedDocDBLocation (DocDBLocation) VALUES (?)", {"/x/docs.db"});
    QCOMPARE(Global::getFirstFieldValue("SELECT DocDBLocation FROM AttachedDocDBLocation"), QStringLiteral("/x/docs.db"));
    QCOMPARE(Global::getFirstFieldValue("SELECT 42"), QStringLiteral("42"));
    QVERIFY(Global::tableExists("Users"));
    QVERIFY(!Global::tableExists("NoSuchTable"));
}

void tst_Database::securityErrorEndsProgram_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("no table Users") << "CREATE TABLE Songs (Title TEXT)";
    QTest::newRow("another program's table Users") << "CREATE TABLE Users (Name TEXT, Pass TEXT)";
}

void tst_Database::securityErrorEndsProgram()
{
    QFETCH(QString, table);
    TestSeams seams;
    // A database of another program.
    const QString foreign = TestDb::madeDatabase(seams.folder(), "other.db", {table});
    const QByteArray before = TestDb::snapshot(foreign);
    Global::mainDatabasePath = foreign;
    try {
        Global::getConnection();
        QFAIL("a foreign file must not open as a main database");
    } catch (const AppError& e) {
        QVERIFY(e.isReported());
    }
    QVERIFY(seams.exits.ended());
    QCOMPARE(seams.prompter.messages.size(), 1);
    QVERIFY(seams.prompter.lastText().startsWith(
        "Corvantis encountered an unexpected security error while attempting to connect to the database: "));
    QVERIFY2(seams.prompter.lastText().endsWith("is not a Corvantis database."), qPrintable(seams.prompter.lastText()));
    QCOMPARE(TestDb::snapshot(foreign), before);
}

void tst_Database::tutorialDatabases()
{
    TestSeams seams;
    const QString mainPath = TestDb::tutorial(seams.folder());
    QSqlDatabase db = Db::open(mainPath);
    QSqlQuery q = Db::exec(db, "SELECT Password FROM Users");
    int users = 0;
    while (q.next()) {
        ++users;
        QVERIFY(q.value(0).toString().startsWith("pbkdf2-sha256$"));
    }
    QCOMPARE(users, 3);
    const QString docs = Db::scalar(db, "SELECT DocDBLocation FROM AttachedDocDBLocation").toString();
    if (!TestDb::onServer())
        QCOMPARE(docs, seams.path("tutorial-docs.db"));
    QVERIFY(Global::fieldExists("Document", "CreateUser", docs));
    QVERIFY(Db::columnExists(db, "AttachedDocument", "CreateUser"));
    // Every reconciliation kind and item type is there to try.
    QVERIFY(Db::scalar(db, "SELECT count(DISTINCT recTypeCode) FROM GLAccount").toInt() >= 6);
    QVERIFY(Db::scalar(db, "SELECT count(DISTINCT typeCode) FROM ReconcilingItem").toInt() >= 8);
    QVERIFY(Db::scalar(db, "SELECT count(DISTINCT Date) FROM GLAccountBalance").toInt() >= 12);
}

void tst_Database::tutorialBooksBalanceAndSignOffsFollowTheirOrder()
{
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::tutorial(seams.folder()));
    // Debits positive, credits negative: every month end is a trial balance of 0.00.
    QSqlQuery q = Db::exec(db, "SELECT Date, SUM(amount), count(*) FROM GLAccountBalance GROUP BY Date");
    int monthEnds = 0;
    while (q.next()) {
        ++monthEnds;
        QVERIFY2(q.value(2).toInt() >= 25, qPrintable(q.value(0).toString()));
        QVERIFY2(q.value(1).toLongLong() == 0, qPrintable(q.value(0).toString()));
    }
    QCOMPARE(monthEnds, 12);
    QVERIFY(Db::scalar(db, "SELECT count(*) FROM GLAccountBalance b JOIN GLAccount a USING (glAcctID) "
                           "WHERE a.accountTypeCode IN ('L', 'E', 'I') AND b.amount > 0")
                .toInt() == 0);
    // Prepared, then approved, then reviewed, each on or after the one before.
    QCOMPARE(
        Db::scalar(db,
                   "SELECT count(*) FROM GLAccountBalance WHERE "
                   "(approvedBy IS NOT NULL AND (preparedBy IS NULL OR ApprovedByDate < PreparedByDate)) OR "
                   "(reviewedBy IS NOT NULL AND (approvedBy IS NULL OR ReviewedByDate < ApprovedByDate))")
            .toInt(),
        0);
    // Every reconciliation of the months before the latest is fully signed off.
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM GLAccountBalance b JOIN GLAccount a USING (glAcctID) "
                            "WHERE a.recTypeCode IN ('A', 'C', 'H', 'L', 'S') AND b.reviewedBy IS NULL "
                            "AND b.Date < (SELECT MAX(Date) FROM GLAccountBalance)")
                 .toInt(),
             0);
    // The latest month shows every state the program produces.
    QCOMPARE(Db::scalar(
                 db,
                 "SELECT count(DISTINCT CASE WHEN reviewedBy IS NOT NULL THEN 3 WHEN approvedBy IS NOT NULL "
                 "THEN 2 WHEN preparedBy IS NOT NULL THEN 1 ELSE 0 END) FROM GLAccountBalance "
                 "WHERE Date = (SELECT MAX(Date) FROM GLAccountBalance)")
                 .toInt(),
             4);
}

void tst_Database::currentRecDate()
{
    TestSeams seams;
    QCOMPARE(Global::getCurrentRecDate(), QStringLiteral("02/29/2024")); // today 03/15/2024
    Global::setCurrentRecDate("01/31/2024");
    QCOMPARE(Global::getCurrentRecDate(), QStringLiteral("01/31/2024"));
    Global::resetState();
    seams.clock.set(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    QCOMPARE(Global::getCurrentRecDate(), QStringLiteral("12/31/2023"));
}

void tst_Database::folders()
{
    TestSeams seams;
    const QString data = Global::getAppDataFolder();
    QVERIFY(data.endsWith("/Corvantis"));
    QVERIFY(QFileInfo(data).isDir());
    QVERIFY(QFileInfo(Global::getAttachedDocFolder()).isDir());
    QVERIFY(Global::isVistaOrLater("6.1.7601"));
    QVERIFY(Global::isVistaOrLater("10.0.19045"));
    QVERIFY(!Global::isVistaOrLater("5.1.2600"));
}

void tst_Database::tutorialDocument()
{
    TestSeams seams;
    Global::tutorialPath = seams.path("missing.pdf");
    Global::showTutorial();
    QCOMPARE(seams.prompter.lastTitle(), QStringLiteral("Application Error"));
    QVERIFY(seams.prompter.lastText().contains("(cannot find '" + seams.path("missing.pdf") + "')."));
    QVERIFY(seams.opener.opened.isEmpty());
    Global::tutorialPath = TestDb::textFile(seams.folder(), "help.pdf", "%PDF-1.4");
    Global::showTutorial();
    QCOMPARE(seams.opener.opened, QStringList{Global::tutorialPath});
    QCOMPARE(seams.prompter.messages.size(), 1);
    // No program for PDF documents: the user is told where the tutorial is.
    seams.opener.opens = false;
    Global::showTutorial();
    QCOMPARE(seams.prompter.messages.size(), 2);
    QVERIFY(seams.prompter.lastText().contains("'" + QDir::toNativeSeparators(Global::tutorialPath) + "'"));
}

void tst_Database::uniqueKeyClashIsAConflict()
{
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::emptyMain(seams.folder()));
    Db::exec(db, "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"4000"});
    try {
        Db::Transaction tx(db);
        Db::exec(tx, "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"4000"});
        QFAIL("a second row with the same key must be refused");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), AppError::DatabaseConflict);
    }
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM ERPNumbers").toInt(), 1);
}

void tst_Database::sumsOfMoneyStayExact()
{
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::emptyMain(seams.folder()));
    // Three balances whose total lies beyond 2^53 ten-thousandths, where a double drops units.
    const qint64 big = (qint64(1) << 53) + 1;
    const QList<qint64> amounts = {big, big + 2, -3};
    for (int i = 0; i < amounts.size(); ++i)
        Db::exec(db, "INSERT INTO GLAccountBalance (glAcctID, Date, amount) VALUES (?, ?, ?)",
                 {1, QStringLiteral("2024-0%1-28").arg(i + 1), amounts.at(i)});
    const QVariant total = Db::scalar(db, "SELECT SUM(amount) FROM GLAccountBalance");
    QCOMPARE(total.toLongLong(), 2 * big - 1);
    QSqlQuery q = Db::exec(db, "SELECT glAcctID, SUM(amount), MAX(amount) FROM GLAccountBalance GROUP BY glAcctID");
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toLongLong(), 2 * big - 1);
    QCOMPARE(q.value(2).toLongLong(), big + 2);
}

void tst_Database::textsCompareInMemoryAsTheEngineDoes()
{
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::emptyMain(seams.folder()));
    const QString text = QStringLiteral("CAST(? AS TEXT)") + Db::exactCollation(db);
    const QString sql = QStringLiteral("SELECT CASE WHEN %1 < %1 THEN -1 WHEN %1 = %1 THEN 0 ELSE 1 END").arg(text);
    // Case, prefixes, and the characters past U+FFFF against those just below and above them.
    const QStringList texts = {"", "a", "B", "b", "ab", "a b", QStringLiteral("\u00E9"), QStringLiteral("\uD7FF"),
                               QStringLiteral("\uE000"), QStringLiteral("\uFFFD"), QStringLiteral("\U00010000"),
                               QStringLiteral("\U0001F600x"), QStringLiteral("\U0001F600")};
    for (const QString& a : texts)
        for (const QString& b : texts) {
            const int inMemory = Db::compareExactly(a, b);
            QCOMPARE((inMemory > 0) - (inMemory < 0), Db::scalar(db, sql, {a, b, a, b}).toInt());
        }
}

void tst_Database::storedDatesReadAlike()
{
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::emptyMain(seams.folder()));
    // A list reads each stored date as a single read does, however often it recurs among the rows
    // and whichever came first, and no date as none.
    const QVariantList stored = {"2024-01-31", "2024-02-29", "2024-01-31", Db::null(), "2024-02-29"};
    for (int i = 0; i < stored.size(); ++i)
        Db::exec(db, "INSERT INTO AmortizableItem (glAcctID, openDate, amount) VALUES (?, ?, 0)", {i, stored.at(i)});
    Persistence::DateFields dates;
    QStringList read;
    QSqlQuery q = Db::exec(db, "SELECT openDate FROM AmortizableItem ORDER BY glAcctID");
    while (q.next()) {
        read << dates.of(q.value(0)).getDate();
        QCOMPARE(read.constLast(), Persistence::dateOf(q.value(0)));
    }
    QCOMPARE(read, (QStringList{"01/31/2024", "02/29/2024", "01/31/2024", "", "02/29/2024"}));
}

namespace {

// Certificates for TLS, made by the openssl program: a team's authority and another, the
// listener's own, and a desk's key with a certificate of the team's authority that has expired
// and one of the other authority.
class Certificates
{
public:
    Certificates()
    {
        for (const char* authority : {"team-ca", "other-ca"})
            make({"req", "-x509", "-subj", "/CN=" + QString::fromLatin1(authority), "-days", "30", "-keyout",
                  path(authority) + ".key", "-out", path(authority) + ".crt"});
        make({"req", "-x509", "-subj", "/CN=127.0.0.1", "-days", "30", "-keyout", path("server.key"), "-out",
              path("server.crt")});
        make({"req", "-new", "-subj", "/CN=corvantis", "-keyout", path("desk.key"), "-out", path("desk.csr")});
        // Issued a day ago for no days: expired.
        issue("expired.crt", "team-ca", "-1", 1);
        issue("foreign.crt", "other-ca", "30", 2);
        QFile(path("desk.key")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    // A new key on the way: EC keys are made at once.
    void make(QStringList args) const
    {
        args << "-newkey" << "ec" << "-pkeyopt" << "ec_paramgen_curve:prime256v1" << "-nodes";
        run(args);
    }
    void issue(const QString& name, const QString& authority, const QString& days, int serial) const
    {
        run({"x509", "-req", "-in", path("desk.csr"), "-CA", path(authority + ".crt"), "-CAkey", path(authority + ".key"),
             "-set_serial", QString::number(serial), "-days", days, "-out", path(name)});
    }
    static void run(const QStringList& args)
    {
        QProcess openssl;
        openssl.start("openssl", args);
        if (!openssl.waitForFinished(-1) || openssl.exitCode() != 0)
            qFatal("openssl %s: %s", qPrintable(args.join(' ')), openssl.readAllStandardError().constData());
    }

    QTemporaryDir m_dir;
};

} // namespace

void tst_Database::serverNamesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QByteArray>("password"); // as libpq finds it in PGPASSWORD; null: none
    QTest::newRow("password in the user part") << "postgresql://corvantis:secret@localhost/main" << "password" << QByteArray();
    QTest::newRow("password as a setting") << "postgresql://corvantis@localhost/main?password=secret" << "password" << QByteArray();
    QTest::newRow("no database") << "postgresql://corvantis@localhost" << "names no database" << QByteArray();
    QTest::newRow("password smuggled into a setting's value")
        << "postgresql://corvantis@localhost/main?sslmode=disable;password=secret" << "the setting 'sslmode'" << QByteArray();
    QTest::newRow("password file as a setting") << "postgresql://c@localhost/m?passfile=%2Fsecret" << "password" << QByteArray();
    QTest::newRow("setting not understood") << "postgresql://c@localhost/m?krbsrvname=x" << "not understood" << QByteArray();
    // Host, role and database given as settings take the rules of every other setting's value.
    QTest::newRow("blank in the host setting") << "postgresql://c@localhost/m?host=a%20b" << "setting 'host' may not" << QByteArray();
    QTest::newRow("empty role setting") << "postgresql://c@localhost/m?user=" << "setting 'user' may not" << QByteArray();
    QTest::newRow("quote in the database setting") << "postgresql://c@localhost/m?dbname=a\"b" << "setting 'dbname' may not" << QByteArray();
    QTest::newRow("quote in another setting") << "postgresql://c@localhost/m?application_name=a\"b" << "setting 'application_name' may not" << QByteArray();
    for (const char* port : {":0/m", ":-1/m", ":65536/m", "/m?port=0"})
        QTest::newRow(port) << "postgresql://c@localhost" + QString::fromLatin1(port) << "from 1 to 65535" << QByteArray();
    // The desk's own files for TLS, told as the desk's: the server is not asked anything.
    static const TlsGreeter greeter;
    const QString tls = QStringLiteral("postgresql://corvantis@127.0.0.1:%1/postgres?gssencmode=disable&").arg(greeter.port());
    const QString missing = QDir::tempPath() + "/corvantis-no-such-root.crt";
    const QString noCertificate = QCoreApplication::applicationFilePath(); // a file, but no certificate
    QTest::newRow("root certificate file missing") << tls + "sslmode=verify-full&sslrootcert=" + missing
                                                   << "this desk's root certificate file \"" + missing + "\" does not exist"
                                                   << QByteArray();
    QTest::newRow("root certificate file without a certificate")
        << tls + "sslmode=verify-ca&sslrootcert=" + noCertificate
        << "this desk's root certificate file \"" + noCertificate + "\" holds no certificate" << QByteArray();
    QTest::newRow("certificate file without a certificate")
        << tls + "sslmode=require&sslcert=" + noCertificate
        << "this desk's certificate file \"" + noCertificate + "\" holds no certificate" << QByteArray();
    // The desk's certificate as a server that asks for one refuses it: told as the desk's, naming the file.
    static const Certificates certificates;
    static const TlsGreeter server({certificates.path("server.crt"), certificates.path("server.key"),
                                    certificates.path("team-ca.crt")});
    const QString asked = QStringLiteral("postgresql://corvantis@127.0.0.1:%1/postgres?gssencmode=disable&sslmode=require&"
                                         "sslkey=%2&sslcert=")
                              .arg(server.port())
                              .arg(certificates.path("desk.key"));
    QTest::newRow("certificate expired") << asked + certificates.path("expired.crt")
                                         << "the server did not accept this desk's certificate \"" +
                                                certificates.path("expired.crt") + "\": it has expired"
                                         << QByteArray();
    QTest::newRow("certificate of another authority")
        << asked + certificates.path("foreign.crt")
        << "the server did not accept this desk's certificate \"" + certificates.path("foreign.crt") +
               "\": it was not issued by an authority the server trusts"
        << QByteArray();
    const QString noFile = QDir::tempPath() + "/corvantis-no-such-desk.crt";
    QTest::newRow("certificate file missing") << asked + noFile
                                              << "this desk's certificate file \"" + noFile + "\" does not exist"
                                              << QByteArray();
    // An encryption the desk cannot make is the desk's setting, not the server's refusal.
    QTest::newRow("GSS encryption without a ticket")
        << QStringLiteral("postgresql://corvantis@127.0.0.1:%1/postgres?gssencmode=require").arg(greeter.port())
        << "which this desk cannot make" << QByteArray();
    if (!TestDb::onServer())
        return;
    // The test server lets this role in only with its password.
    TestDb::serverAdmin("DO $$ BEGIN CREATE ROLE corvantis_pw LOGIN PASSWORD 'right'; "
                        "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$");
    const QString passwordRole = TestDb::serverName("postgres", "corvantis_pw");
    QTest::newRow("wrong password") << passwordRole << "the server refused the password of the role 'corvantis_pw'" << QByteArray("secret");
    QTest::newRow("no password") << passwordRole << "the server asks for the password of the role 'corvantis_pw', and this desk has none" << QByteArray();
    QTest::newRow("missing database") << TestDb::serverName("no_such_database") << "no_such_database" << QByteArray();
    QTest::newRow("unknown role") << TestDb::serverName("postgres", "nobody_here") << "nobody_here" << QByteArray();
    QTest::newRow("no server at the socket")
        << "postgresql://corvantis@" + QString::fromLatin1(QUrl::toPercentEncoding(QDir::tempPath() + "/no-server-here")) + "/postgres"
        << "Could not connect" << QByteArray();
}

void tst_Database::serverNamesRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, said);
    QFETCH(QByteArray, password);
    TestSeams seams; // a home without ~/.pgpass
    if (!password.isNull())
        qputenv("PGPASSWORD", password);
    QVERIFY(Db::isServerName(name));
    QElapsedTimer timer;
    timer.start();
    try {
        Db::open(name);
        QFAIL("the name must be refused");
    } catch (const AppError& e) {
        QVERIFY2(e.description().contains(said), qPrintable(e.description() + " / " + e.details()));
        QVERIFY2(!e.description().contains("secret"), qPrintable(e.description()));
        QVERIFY2(!e.description().contains("FATAL") && !e.description().contains("fe_sendauth"), qPrintable(e.description()));
    }
    qunsetenv("PGPASSWORD");
    QVERIFY(timer.elapsed() < (Db::ConnectTimeoutSeconds + 1) * 1000);
    QVERIFY(!Db::isOpen(name));
}

void tst_Database::connectionParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("options"); // before the connect timeout
    QTest::newRow("socket folder with a port") << "postgresql://u@%2Frun%2Fpg:5454/db?sslmode=require&application_name=desk%2D1"
                                               << "/run/pg" << 5454 << "u" << "db" << "sslmode=require;application_name=desk-1;";
    QTest::newRow("address in brackets with a port") << "postgresql://u@[::1]:5473/db" << "::1" << 5473 << "u" << "db" << "";
    QTest::newRow("address in brackets") << "postgres://[fe80::2]/db" << "fe80::2" << -1 << "" << "db" << "";
    QTest::newRow("parts as settings") << "postgresql:///x?host=db.example&port=5433&user=ann&dbname=books"
                                       << "db.example" << 5433 << "ann" << "books" << "";
    QTest::newRow("a service names the rest") << "postgresql://?service=team" << "" << -1 << "" << "" << "service=team;";
}

void tst_Database::connectionParts()
{
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, database);
    QFETCH(QString, options);
    {
        QSqlDatabase db = Db::plainConnection(name, "parts");
        QCOMPARE(db.hostName(), host);
        QCOMPARE(db.port(), port);
        QCOMPARE(db.userName(), user);
        QCOMPARE(db.databaseName(), database);
        QCOMPARE(db.connectOptions(), options + QStringLiteral("connect_timeout=%1").arg(Db::ConnectTimeoutSeconds));
    }
    QSqlDatabase::removeDatabase("parts");
    if (TestDb::onServer()) // the test server's socket folder with the port it listens on
        QVERIFY(Db::open(qEnvironmentVariable("CORVANTIS_TEST_SERVER") + ":5432/postgres").isOpen());
}

void tst_Database::newDatabasesCheckedFirst_data()
{
    // What the database tool makes: a main and a documents database, neither written unless both can be.
    QTest::addColumn<QString>("docs");      // how the documents database is named (see the test)
    QTest::addColumn<QString>("said");      // in the refusal; "": whatever it says
    QTest::addColumn<bool>("tutorial");
    QTest::addColumn<QString>("mainHolds"); // statements run in the main database first (by its owner)
    QTest::addColumn<QString>("docsHolds"); // the same in the documents database
    QTest::addColumn<QString>("role");      // the role both names carry on a server; "": the owner's
    QTest::addColumn<QString>("password");  // the administrator's
    QTest::addColumn<QString>("mainIs");    // "new"; "tables": a database with tables; "text": a text file
    const auto row = [](const char* name, const QString& docs, const QString& said, bool tutorial = false,
                        const QString& mainHolds = {}, const QString& docsHolds = {}, const QString& role = {},
                        const QString& password = "pw", const QString& mainIs = "new") {
        QTest::newRow(name) << docs << said << tutorial << mainHolds << docsHolds << role << password << mainIs;
    };
    // Nobody could log in with a blank password.
    row("empty password", "new", "Password is a required field!", false, {}, {}, {}, "");
    row("password of blanks only", "new", "Password is a required field!", false, {}, {}, {}, "   ");
    row("password of invisible characters only", "new", "Password is a required field!", false, {}, {}, {},
        "\u200B\u2060\uFEFF");
    row("documents database holds tables", "tables", "already");
    // What is there already is never the tool's to replace, a file that is no database least of all.
    row("tutorial, documents database holds tables", "tables", "already", true);
    row("tutorial, documents name is a text file", "text", "already exists", true);
    row("tutorial, main database holds tables", "new", "already", true, {}, {}, {}, "pw", "tables");
    row("tutorial, main name is a text file", "new", "already exists", true, {}, {}, {}, "pw", "text");
    row("documents name smuggles a password", "password", "");
    row("documents folder missing", "missing folder", "does not exist");
    row("tutorial, documents folder missing", "missing folder", "does not exist", true);
    row("documents folder is a file", "file as folder", "is not a folder");
    if (geteuid() != 0) // root writes wherever he likes
        row("documents folder may not be written", "read-only folder", "may not be written");
    row("one database named twice", "main", "name one database");
    row("tutorial, one database named twice", "main", "name one database", true);
    row("one database by another path", "main by another path", "name one database");
    if (!TestDb::onServer())
        return;
    // A database that does not keep its text in UTF-8 is told so before anything is made, with the
    // commands that make it again on the server and as the role named.
    row("documents database in SQL_ASCII", "sql_ascii", "keeps its text as SQL_ASCII, not as UTF-8, which this system "
                                                        "needs; nothing was made. Make it again in UTF-8 while it is empty: dropdb -h /");
    row("tutorial, main database in SQL_ASCII", "new", " -U corvantis --encoding=UTF8", true, {}, {}, {}, "pw", "sql_ascii");
    row("main's only table in another schema", "new", "already holds tables", false,
        "CREATE SCHEMA other; CREATE TABLE other.t (x BIGINT)");
    const QString mayCreate = "GRANT CREATE ON SCHEMA public TO corvantis_maker";
    row("one database by another role", "main by another role", "name one database", false, mayCreate, "", "corvantis_maker");
    const QString refused = "The database role 'corvantis_maker' may not create tables in the database '";
    for (bool tutorial : {false, true})
        row(tutorial ? "tutorial, role may create in the main, not in the documents"
                     : "role may create in the main, not in the documents",
            "new", refused, tutorial, mayCreate, "", "corvantis_maker");
    row("role may create in no schema of the documents", "new", refused, false, mayCreate,
        "REVOKE USAGE ON SCHEMA public FROM PUBLIC", "corvantis_maker");
    row("role may not create in the main", "new", refused, false, "", mayCreate, "corvantis_maker");
    // Every check passes, and the documents database still fails half-way: the main is taken back.
    row("documents fail half-way", "new", "refused", false, "",
        "CREATE FUNCTION refuse() RETURNS event_trigger LANGUAGE plpgsql AS $$ BEGIN RAISE 'refused'; END $$; "
        "CREATE EVENT TRIGGER refuse ON ddl_command_start WHEN TAG IN ('ALTER TABLE') EXECUTE FUNCTION refuse()");
}

void tst_Database::newDatabasesCheckedFirst()
{
    QFETCH(QString, docs);
    QFETCH(QString, said);
    QFETCH(bool, tutorial);
    QFETCH(QString, mainHolds);
    QFETCH(QString, docsHolds);
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(QString, mainIs);
    TestSeams seams;
    const auto inSqlAscii = [&](const QString& name) { // an empty server database made without UTF-8
        const QString made = TestDb::newDatabase(seams.folder(), name);
        const QString database = made.section('/', -1);
        TestDb::serverAdmin("DROP DATABASE " + database);
        TestDb::serverAdmin("CREATE DATABASE " + database + " ENCODING 'SQL_ASCII' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
        return made;
    };
    if (!role.isEmpty())
        TestDb::serverAdmin("DO $$ BEGIN CREATE ROLE " + role + " LOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$");
    const auto as = [&](QString name) { return role.isEmpty() ? name : name.replace("//corvantis@", "//" + role + "@"); };
    const QString owned = mainIs == "tables"      ? TestDb::emptyMain(seams.folder(), "main.db")
                          : mainIs == "text"      ? TestDb::textFile(seams.folder(), "main.db", "notes\n")
                          : mainIs == "sql_ascii" ? inSqlAscii("main.db")
                                                  : TestDb::newDatabase(seams.folder(), "main.db");
    // The owner's statements, several in one text, as his own client sends them.
    const auto ownerRuns = [](const QSqlDatabase& db, const QString& statements) {
        QSqlQuery q(db);
        QVERIFY2(q.exec(statements), qPrintable(q.lastError().text()));
    };
    if (!mainHolds.isEmpty())
        ownerRuns(Db::open(owned, "count"), mainHolds);
    const QString main = as(owned);
    QString made; // the documents database as its owner names it, when there is one
    QString named = seams.path("missing/docs.db");
    if (docs == "tables") {
        named = made = TestDb::documents(seams.folder(), "docs.db");
    } else if (docs == "text") {
        named = TestDb::textFile(seams.folder(), "docs.db", "more notes\n");
    } else if (docs == "sql_ascii") {
        named = made = inSqlAscii("docs.db");
    } else if (docs == "password") {
        made = TestDb::newDatabase(seams.folder(), "docs.db");
        named = (TestDb::onServer() ? made : "postgresql://u@192.0.2.1/d") + "?sslmode=disable;password=secret";
    } else if (docs == "new") {
        made = TestDb::newDatabase(seams.folder(), "docs.db");
        if (!docsHolds.isEmpty())
            ownerRuns(Db::open(made, "count"), docsHolds);
        named = as(made);
    } else if (docs == "file as folder") {
        named = TestDb::textFile(seams.folder(), "plain.txt", "text") + "/docs.db";
    } else if (docs == "read-only folder") {
        QDir(seams.folder()).mkdir("ro");
        QFile::setPermissions(seams.path("ro"), QFile::ReadOwner | QFile::ExeOwner);
        named = seams.path("ro/docs.db");
    } else if (docs == "main") {
        named = main;
    } else if (docs == "main by another path") { // a link to the folder; on a server, its socket folder spelled "//..."
        QFile::link(seams.folder(), seams.path("link"));
        named = TestDb::onServer() ? QString(main).replace("@%2F", "@%2F%2F") : seams.path("link/main.db");
    } else if (docs == "main by another role") {
        named = owned;
    }
    if (!Db::isServerName(named))
        made = named;
    // A database's tables in every schema; a file that is no database, byte for byte.
    const auto tables = [](const QString& path) {
        if (path.isEmpty())
            return QByteArray("none");
        if (!Db::isServerName(path)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return QByteArray("none");
            const QByteArray bytes = file.readAll();
            if (!bytes.startsWith("SQLite format 3"))
                return bytes;
        }
        const QByteArray count =
            Db::scalar(Db::open(path, "count"), Db::isServerName(path) ? "SELECT count(*) FROM pg_tables WHERE "
                                                                         "schemaname NOT LIKE 'pg\\_%' AND schemaname <> 'information_schema'"
                                                                       : "SELECT count(*) FROM sqlite_master")
                .toByteArray();
        Db::closeAll(); // nothing else reads a file while it is connected
        return count;
    };
    Db::closeAll();
    const QList<QByteArray> before{tables(owned), tables(made)};
    try {
        tutorial ? Schema::createTutorialDatabases(main, named) : Schema::createStartingDatabases(main, named, "admin", password);
        QFAIL("neither database may be made");
    } catch (const AppError& e) {
        QVERIFY2(e.description().contains(said), qPrintable(e.description()));
        QVERIFY(!e.description().contains("secret"));
        // A check's refusal is said in the system's words; an unforeseen failure as the server said it.
        if (!docsHolds.contains("EVENT TRIGGER"))
            QVERIFY2(!e.description().contains("ERROR"), qPrintable(e.description()));
    }
    Db::closeAll();
    QCOMPARE((QList<QByteArray>{tables(owned), tables(made)}), before);
}

namespace {

// True once the program is blocked reading its standard input (Linux tells it in /proc); false
// when it ended first.
bool waitsForInput(QProcess& program)
{
    QFile syscall(QStringLiteral("/proc/%1/syscall").arg(program.processId()));
    bool reads = false;
    return QTest::qWaitFor(
        [&] {
            if (program.state() != QProcess::Running)
                return true;
            if (!syscall.open(QIODevice::ReadOnly))
                return reads = true; // nothing to tell it by: it reads when it gets there
            reads = syscall.readAll().startsWith("0 0x0 "); // read(0, ...)
            syscall.close();
            return reads;
        },
        120000) &&
           reads;
}

} // namespace

void tst_Database::twoMakersOfOneDatabaseAtOnce_data()
{
    QTest::addColumn<bool>("tutorial");
    QTest::addColumn<int>("users"); // the users the made main database holds, "admin" among them
    QTest::newRow("empty") << false << 1;
    QTest::newRow("tutorial") << true << 3;
}

// Two runs of the database tool making the same new databases at the same moment, a fixed number
// of rounds: one makes them, the other is refused in the system's words and takes nothing of the
// first's away.
void tst_Database::twoMakersOfOneDatabaseAtOnce()
{
    QFETCH(bool, tutorial);
    QFETCH(int, users);
    TestSeams seams;
    const int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        const QString main = TestDb::newDatabase(seams.folder(), QStringLiteral("main%1.db").arg(round));
        const QString docs = TestDb::newDatabase(seams.folder(), QStringLiteral("docs%1.db").arg(round));
        QProcess makers[2];
        for (QProcess& maker : makers) {
            maker.start(QStringLiteral(CORVANTIS_MAKEDB), tutorial ? QStringList{"--tutorial", main, docs}
                                                                   : QStringList{"--empty", main, docs, "admin"});
            QVERIFY(maker.waitForStarted());
        }
        // Once both wait for the password on their input, given it together they check and make together.
        if (!tutorial) {
            for (QProcess& maker : makers)
                QVERIFY(waitsForInput(maker));
            for (QProcess& maker : makers) {
                maker.write("secret\n");
                QVERIFY(maker.waitForBytesWritten());
            }
        }
        int made = 0;
        for (QProcess& maker : makers) {
            QVERIFY(maker.waitForFinished(-1));
            const QString said = QString::fromUtf8(maker.readAllStandardError());
            if (maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0) {
                ++made;
                continue;
            }
            QVERIFY2(TestDb::onServer() ? said.contains("already holds tables")
                                        : said.contains("'" + QDir::toNativeSeparators(main) + "' already exists"),
                     qPrintable(said));
            QVERIFY2(!said.contains("ERROR") && !said.contains("table "), qPrintable(said));
        }
        QCOMPARE(made, 1);
        // The databases as the one that made them left them.
        QSqlDatabase db = Db::open(main, "count");
        if (!TestDb::onServer())
            QCOMPARE(Db::scalar(db, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Users").toInt(), users);
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Users WHERE UserName = 'admin'").toInt(), 1);
        QCOMPARE(Db::scalar(db, "SELECT DocDBLocation FROM AttachedDocDBLocation").toString(), Db::keptName(docs));
        QVERIFY(Db::tableExists(Db::open(docs, "count"), "Document"));
        db = QSqlDatabase();
        Db::closeAll();
    }
}

void tst_Database::lostConnection_data()
{
    QTest::addColumn<QString>("shape"); // where the session ends
    QTest::addColumn<QString>("said");  // what the unit of work says; empty: it runs
    QTest::addColumn<int>("rows");      // rows the unit left
    QTest::newRow("while idle, then a store") << "idle store" << "" << 1;
    QTest::newRow("while idle, then a read") << "idle read" << "" << 0;
    QTest::newRow("while idle, then a column check") << "idle check" << "" << 0;
    // A server restarted at once ends its sessions without a word: all there is, is the driver's text.
    QTest::newRow("without a word, under a store") << "silent" << "connection to the database server was lost" << 0;
    QTest::newRow("in a store that a check then refuses") << "in refused" << "refused by a check" << 0;
    QTest::newRow("in a transaction, then a table check and a write")
        << "in table check" << "connection to the database server was lost" << 0;
}

void tst_Database::lostConnection()
{
    QFETCH(QString, shape);
    QFETCH(QString, said);
    QFETCH(int, rows);
    if (!TestDb::onServer())
        QSKIP("a file has no connection to lose");
    TestSeams seams;
    QSqlDatabase db = Db::open(TestDb::emptyMain(seams.folder()));
    const QString insert = "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)";
    const auto store = [&](const QString& number) {
        Db::runTransaction(db, [&](Db::Transaction& tx) {
            Db::exec(tx, insert, {number});
            tx.commit();
        });
    };
    const auto count = [&] { return Db::scalar(db, "SELECT count(*) FROM ERPNumbers").toInt(); };
    store("0"); // the statement is prepared on the first session
    Db::exec(db, "DELETE FROM ERPNumbers");
    const QString pid = Db::scalar(db, "SELECT pg_backend_pid()").toString();
    try {
        std::optional<Db::Transaction> tx;
        if (shape.startsWith("in ")) {
            tx.emplace(db);
            Db::exec(*tx, insert, {"A"});
        }
        TestDb::serverAdmin("SELECT pg_terminate_backend(" + pid + ", 10000)");
        if (shape == "idle store") {
            store("A");
        } else if (shape == "idle read") {
            QCOMPARE(count(), 0);
        } else if (shape == "idle check") {
            QVERIFY(Db::columnExists(db, "ERPNumbers", "ERPDescription"));
        } else if (shape == "silent") {
            throw Db::dbError(db, "Db.exec",
                              QSqlError("QPSQL: Unable to create query",
                                        "server closed the connection unexpectedly\n\tThis probably means the server "
                                        "terminated abnormally\n\tbefore or while processing the request.\n()",
                                        QSqlError::StatementError));
        } else if (shape == "in refused") {
            throw AppError(AppError::DatabaseError, "test", "refused by a check");
        } else {
            Db::tableExists(db, "ERPNumbers"); // as an upgrade asks before it creates a table
            Db::exec(*tx, insert, {"B"});
            tx->commit();
        }
        QVERIFY2(said.isEmpty(), "the unit of work must fail");
    } catch (const AppError& e) {
        QVERIFY2(!said.isEmpty() && e.description().contains(said), qPrintable(e.description()));
    }
    QCOMPARE(count(), rows);
    // The stores after it land, each of them, on a new session.
    try {
        for (const char* number : {"1", "2", "3"})
            store(number);
    } catch (const AppError& e) {
        QFAIL(qPrintable("a store after the loss failed: " + e.description()));
    }
    QCOMPARE(count(), rows + 3);
    QVERIFY(Db::scalar(db, "SELECT pg_backend_pid()").toString() != pid);
}

void tst_Database::rowHeldByAnotherWriterIsBusy()
{
    if (!TestDb::onServer())
        QSKIP("the file's own busy case is in tst_sharedaccess");
    TestSeams seams;
    const QString name = TestDb::emptyMain(seams.folder());
    QSqlDatabase db = Db::open(name);
    Db::exec(db, "INSERT INTO ERPNumbers (ERPNumber, ERPDescription) VALUES (?, ?)", {"4000", "Sales"});
    QSqlDatabase other = Db::open(name, "other");
    Db::Transaction held(other);
    Db::exec(held, "UPDATE ERPNumbers SET ERPDescription = ? WHERE ERPNumber = ?", {"held", "4000"});
    try {
        Db::Transaction tx(db);
        Db::exec(tx, "UPDATE ERPNumbers SET ERPDescription = ? WHERE ERPNumber = ?", {"mine", "4000"});
        tx.commit();
        QFAIL("a row another writer holds past the busy time must be reported busy");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), AppError::DatabaseBusy);
    }
    // The connection is still good: the same store lands once the other writer is done.
    held.commit();
    Db::exec(db, "UPDATE ERPNumbers SET ERPDescription = ? WHERE ERPNumber = ?", {"mine", "4000"});
    QCOMPARE(Db::scalar(db, "SELECT ERPDescription FROM ERPNumbers").toString(), QStringLiteral("mine"));
}

void tst_Database::lostRaceRunsAgainOnce_data()
{
    QTest::addColumn<QString>("failure"); // what goes wrong between the store's two writes
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("said"); // empty: the store lands
    QTest::newRow("nothing") << "" << 1 << "";
    QTest::newRow("unique key clash") << "clash" << 1 << "UNIQUE";
    if (!TestDb::onServer())
        return;
    QTest::newRow("deadlock with another writer") << "deadlock" << 2 << "";
    QTest::newRow("lost the second time too") << "serialization" << 2 << "at the same moment";
    QTest::newRow("connection lost") << "terminate" << 1 << "connection to the database server was lost";
}

void tst_Database::lostRaceRunsAgainOnce()
{
    QFETCH(QString, failure);
    QFETCH(int, runs);
    QFETCH(QString, said);
    TestSeams seams;
    const QString name = TestDb::emptyMain(seams.folder());
    QSqlDatabase db = Db::open(name);
    for (const char* number : {"1", "2"})
        Db::exec(db, "INSERT INTO ERPNumbers (ERPNumber, ERPDescription) VALUES (?, ?)", {number, "before"});
    const QString setMine = "UPDATE ERPNumbers SET ERPDescription = ? WHERE ERPNumber = ?";
    const QString pid = TestDb::onServer() ? Db::scalar(db, "SELECT pg_backend_pid()").toString() : QString();
    std::optional<OtherWriter> other;
    int ran = 0;
    try {
        Db::runTransaction(db, [&](Db::Transaction& tx) {
            ++ran;
            if (failure == "deadlock" && ran == 2)
                other.reset(); // the other writer gets row 1 and finishes before this one runs again
            Db::exec(tx, setMine, {"mine", "1"});
            if (failure == "deadlock" && ran == 1) {
                // The other writer takes row 2, then waits for row 1: the server ends this
                // transaction, whose wait began first, and the other one goes on.
                other.emplace(name,
                              QStringList{"BEGIN; SET LOCAL deadlock_timeout = '60s'; UPDATE ERPNumbers SET "
                                          "ERPDescription = 'other' WHERE ERPNumber = '2'",
                                          "UPDATE ERPNumbers SET ERPDescription = 'other' WHERE ERPNumber = '1'"},
                              OtherWriter::Hold::UntilDestroyed);
            } else if (failure == "serialization") {
                Db::exec(tx, "DO $$ BEGIN RAISE EXCEPTION 'lost' USING ERRCODE = 'serialization_failure'; END $$");
            } else if (failure == "terminate") {
                TestDb::serverAdmin("SELECT pg_terminate_backend(" + pid + ")");
            } else if (failure == "clash") {
                Db::exec(tx, "INSERT INTO ERPNumbers (ERPNumber) VALUES (?)", {"2"});
            }
            Db::exec(tx, setMine, {"mine", "2"});
            tx.commit();
        });
        QVERIFY2(said.isEmpty(), "the store must be refused");
    } catch (const AppError& e) {
        QVERIFY2(!said.isEmpty() && e.description().contains(said, Qt::CaseInsensitive), qPrintable(e.description()));
    }
    other.reset();
    QCOMPARE(ran, runs);
    // All of the store or none of it.
    const QString stored = said.isEmpty() ? "mine" : "before";
    QSqlQuery q = Db::exec(Db::open(name), "SELECT ERPDescription FROM ERPNumbers ORDER BY ERPNumber");
    for (int row = 0; row < 2; ++row) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), stored);
    }
}

void tst_Database::rolesKeepTheirOrderWhenTheTableIsRewritten()
{
    TestSeams seams;
    Global::mainDatabasePath = TestDb::emptyMain(seams.folder());
    const QStringList roles{"Administrator", "USER"}; // the second is a new user's
    QCOMPARE(UserStore::roles(), roles);
    // A role retyped as it was, then the table rewritten by its administrator.
    QSqlDatabase db = Global::getConnection();
    Db::exec(db, "UPDATE SystemType SET Value = Value WHERE Value = 'Administrator'");
    Db::exec(db, TestDb::onServer() ? "VACUUM FULL SystemType" : "VACUUM");
    QCOMPARE(UserStore::roles(), roles);
}

// What the layer read of the tables is read again when they change under it: a table made after
// it was looked for in vain, and a column another program added while the connection was closed.
void tst_Database::catalogueFollowsTheTables()
{
    TestSeams seams;
    const QString path = TestDb::emptyMain(seams.folder());
    QSqlDatabase db = Db::open(path);
    const QString exact = Db::exactCollation(db);
    QCOMPARE(Db::exactCollation(db, "Later", "note"), TestDb::onServer() ? QString() : exact);
    Db::exec(db, "CREATE TABLE Later (note TEXT)");
    QCOMPARE(Db::exactCollation(db, "Later", "note"), exact);
    QCOMPARE(Db::exactCollation(db, "Later", "remark"), TestDb::onServer() ? QString() : exact);

    db = QSqlDatabase();
    Db::close(path);
    QVERIFY(OtherWriter(path, QStringList{"BEGIN", "ALTER TABLE Later ADD COLUMN remark TEXT"},
                        OtherWriter::Hold::UntilDestroyed, "COMMIT")
                .holds());
    db = Db::open(path);
    QCOMPARE(Db::exactCollation(db, "Later", "remark"), exact);
}

QTEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
