#include "apperror.h"
#include "clsattachedfilelist.h"
#include "documentslocation.h"
#include "glaccount.h"
#include "glaccountbalance.h"
#include "modelfixture.h"
#include "modutility.h"
#include "schemaupgrade.h"

#include <QTest>
#include <functional>

// The store guard on the session's connections: no statement that can write passes it unchecked,
// whatever its form, and no store lands in a database that a later version brought up to date.
class tst_StoreGuard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void writeAroundTheGuard_data();
    void writeAroundTheGuard();
    void storeIntoLaterVersion_data();
    void storeIntoLaterVersion();
    void vacuumBehindItsOwnCheck();
};

namespace {

// Another user's statement on a connection of his own, committed before this user goes on.
void byAnotherConnection(const QString& database, const QString& statement)
{
    Db::exec(Db::open(database, QStringLiteral("another user")), statement);
    Db::close(database, QStringLiteral("another user"));
}

// A store as a desk holds it ready (what its window loaded), run later.
using Store = std::function<std::function<void()>(const QString& folder)>;

std::function<void()> signOff(const QString&)
{
    auto account = std::make_shared<GLAccount>();
    account->Load(QStringLiteral("10"));
    auto balance = std::make_shared<GLAccountBalance>();
    balance->Load(account, QStringLiteral("11/30/2026"));
    balance->setPreparedBy(Global::reportName);
    balance->setPreparedByDate(QStringLiteral("12/09/2026"));
    return [balance] { balance->store(); };
}

// A statement attached to account 1010: a row in each database.
std::function<void()> attach(const QString& folder)
{
    Global::docDBPath = DocumentsLocation::inUse();
    auto files = std::make_shared<clsAttachedfileList>();
    files->setAccountId(1, QStringLiteral("1010"));
    files->setItemType(2);
    const QString source = TestDb::textFile(folder, "november.pdf", "%PDF of November");
    files->AddFile(modUtility::GetUniqueFileName(source), "Statement", source, "11/30/2026");
    return [files] { files->SaveFiles(); };
}

} // namespace

Q_DECLARE_METATYPE(Store)

void tst_StoreGuard::initTestCase()
{
    ModelFixture made(true); // the tutorial is made before the first row
}

// A statement on the session's connection outside a store, each as a store would not send it
// (outside a transaction, behind blanks or a comment, after WITH, changing the tables, a second
// statement behind a read, a read that locks or makes a table, a setting of the file): after the
// user was deleted none of them lands. A statement that can only read still runs.
void tst_StoreGuard::writeAroundTheGuard_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<QString>("probe");   // what the write changes
    QTest::addColumn<QString>("refusal"); // the words' start; "" for a read, which runs

    const QString deleted = QStringLiteral("User preparer was deleted by an administrator");
    const QString second = QStringLiteral("The statement holds a second statement");
    const QString companies = QStringLiteral("SELECT count(*) FROM Company");
    const QString companyName = QStringLiteral("SELECT CompanyName FROM Company");
    const QString accounts = QStringLiteral("SELECT count(*) FROM GLAccount");
    const QString addColumn = QStringLiteral("ALTER TABLE Company ADD COLUMN Motto TEXT");
    const QString hasColumn = QStringLiteral("SELECT count(*) FROM Company WHERE Motto IS NULL");
    const QString deleteWith = QStringLiteral("WITH gone AS (SELECT glAcctID FROM GLAccount) DELETE FROM GLAccount "
                                              "WHERE glAcctID IN (SELECT glAcctID FROM gone)");
    const QString rename = QStringLiteral("UPDATE Company SET CompanyName = 'Other'");
    const QString fileVersion = QStringLiteral("PRAGMA user_version");
    const bool server = TestDb::onServer();
    for (const bool inTransaction : {false, true}) {
        const char* where = inTransaction ? "in a transaction" : "outside a transaction";
        const auto row = [&](const char* name, const QString& write, const QString& probe, const QString& refusal) {
            QTest::addRow("%s %s", name, where) << write << inTransaction << probe << refusal;
        };
        if (!inTransaction)
            row("insert", QStringLiteral("INSERT INTO Company (CompanyName) VALUES ('Other')"), companies, deleted);
        row("update behind blanks and a comment", "  -- the name\n /* as shown */ " + rename, companyName, deleted);
        row("delete after WITH", deleteWith, accounts, deleted);
        row("create a table", QStringLiteral("CREATE TABLE Scratch AS SELECT * FROM Company"), companies, deleted);
        row("alter a table", addColumn, hasColumn, deleted);
        row("an update behind a read", "SELECT 1; " + rename, companyName, second);
        row("an update behind VALUES", "VALUES (1); " + rename + ";", companyName, second);
        row("VALUES", QStringLiteral("VALUES (1)"), companies, deleted);
        row("select", companyName + ";", companies, {});
        row("select after WITH", QStringLiteral("WITH c AS (SELECT CompanyName FROM Company) SELECT * FROM c"),
            companies, {});
        row("select of a text with a ';'",
            QStringLiteral("SELECT 'a; ' || \"companyname\" || '''; UPDATE' FROM Company /* ; */ -- ; DELETE"),
            companies, {});
        if (server) {
            row("DO", "DO $$ BEGIN " + rename + "; END $$", companyName, deleted);
            row("DO with a tag", "DO $x$ BEGIN " + rename + "; END $x$", companyName, deleted);
            row("select into", QStringLiteral("SELECT * INTO Scratch FROM Company"), companies, deleted);
            row("a writing CTE", "WITH moved AS (" + rename + " RETURNING 1) SELECT count(*) FROM moved", companyName,
                deleted);
            row("a row lock", companyName + " FOR UPDATE", companyName, deleted);
            row("an update behind a text with an escaped quote", "SELECT E'\\''; " + rename, companyName, second);
            row("show", QStringLiteral("SHOW lock_timeout"), companies, {});
        } else {
            row("a setting of the file", fileVersion + " = 77", fileVersion, deleted);
            row("a setting of the file in parentheses", fileVersion + "(77)", fileVersion, deleted);
            row("a read of a table's columns", QStringLiteral("PRAGMA table_info(Company)"), companies, {});
            if (!inTransaction)
                row("vacuum", QStringLiteral("VACUUM"), companies, deleted);
        }
    }
}

void tst_StoreGuard::writeAroundTheGuard()
{
    QFETCH(QString, write);
    QFETCH(bool, inTransaction);
    QFETCH(QString, probe);
    QFETCH(QString, refusal);
    ModelFixture fx(true);
    QVERIFY(Global::validateLogin(Global::mainDatabasePath, "preparer", "preparer"));
    byAnotherConnection(Global::mainDatabasePath, QStringLiteral("DELETE FROM Users WHERE UserId = 2"));
    const auto stateOf = [&] {
        // What the write changes, and whether it made its table: a refused one leaves neither.
        try {
            return fx.value(probe).toString() + "/" + QString::number(Db::tableExists(fx.db, "Scratch"));
        } catch (const AppError& e) {
            return e.description(); // the column the write adds is not there
        }
    };
    const QString before = stateOf();
    try {
        std::optional<Db::Transaction> tx;
        if (inTransaction)
            tx.emplace(fx.db);
        Db::exec(fx.db, write);
        if (tx)
            tx->commit();
        QVERIFY2(refusal.isEmpty(), "a write passed the guard after the user was deleted");
    } catch (const AppError& e) {
        QVERIFY2(!refusal.isEmpty() && e.description().startsWith(refusal),
                 qPrintable(e.description() + " " + e.details()));
    }
    QCOMPARE(stateOf(), before);
}

// A desk that stays logged in while a later version brings its main or its documents database up
// to date (another connection sets the version) stores nothing more, in either database.
void tst_StoreGuard::storeIntoLaterVersion_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<bool>("documentsLater"); // else the main database is of the later version
    QTest::addColumn<QString>("probe");       // what the store changes in the main database

    const QString attached = QStringLiteral("SELECT count(*) FROM AttachedDocument");
    QTest::newRow("sign-off, main database later")
        << Store(signOff) << false << QStringLiteral("SELECT count(*) FROM GLAccountBalanceAudit");
    QTest::newRow("document, main database later") << Store(attach) << false << attached;
    QTest::newRow("document, documents database later") << Store(attach) << true << attached;
}

void tst_StoreGuard::storeIntoLaterVersion()
{
    QFETCH(Store, store);
    QFETCH(bool, documentsLater);
    QFETCH(QString, probe);
    ModelFixture fx(true);
    QVERIFY(Global::validateLogin(Global::mainDatabasePath, "preparer", "preparer"));
    const std::function<void()> mine = store(fx.seams.folder());
    const QString documentsPath = DocumentsLocation::inUse();
    const QString documents = QStringLiteral("SELECT count(*) FROM Document");
    const QVariant before = fx.value(probe);
    const QVariant documentsBefore = Db::scalar(Global::getDocDBConnection(documentsPath), documents);
    byAnotherConnection(documentsLater ? documentsPath : Global::mainDatabasePath,
                        QStringLiteral("UPDATE SchemaVersion SET Version = Version + 1"));
    try {
        mine();
        QFAIL("stored into a database of a later version");
    } catch (const AppError& e) {
        QVERIFY2(e.description().contains(SchemaUpgrade::laterVersionMessage()), qPrintable(e.description()));
    }
    QCOMPARE(fx.value(probe), before);
    QCOMPARE(Db::scalar(Global::getDocDBConnection(documentsPath), documents), documentsBefore);
}

// What runs only outside a transaction (a vacuum, a checkpoint of the file's log) runs after a
// check of its own for a user who still is one.
void tst_StoreGuard::vacuumBehindItsOwnCheck()
{
    ModelFixture fx(true);
    QVERIFY(Global::validateLogin(Global::mainDatabasePath, "preparer", "preparer"));
    const QStringList statements = TestDb::onServer() ? QStringList{"VACUUM Company"}
                                                      : QStringList{"VACUUM", "PRAGMA wal_checkpoint(TRUNCATE)"};
    for (const QString& statement : statements)
        Db::exec(fx.db, statement); // raises when it is sent inside a transaction
}

QTEST_MAIN(tst_StoreGuard)
#include "tst_storeguard.moc"
