/*
 * Tests Global::validateLogin and Global::checkLogin against copies of a template database whose
 * Users table holds several users. Each login is judged by its result, by the session globals it
 * sets and by the file it leaves behind. initTestCase() builds the template once, and each test
 * copies it into the folder of its own TestSeams, so a change made by one login never reaches
 * another test. The seams also record prompts and program ends, which the tests inspect instead of
 * showing messages or exiting. PasswordHash is checked directly and through the rehash a login
 * performs on a plain password.
 */
#include "apperror.h"
#include "db.h"
#include "global.h"
#include "passwordhash.h"
#include "recorders.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QFile>
#include <limits>
#include <QSqlQuery>
#include <QTest>
#include <unistd.h>

// The login check against table Users: who may log in, what the session then holds, and that a
// failed check changes nothing.
class tst_Login : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void matching_data();
    void matching();
    void permissionFollowsFirstRight();
    void administratorRoleIsExact();
    void plainPasswordIsStoredHashed();
    void failedLoginKeepsSession();
    void emptyUsersRefusesEveryone();
    void loginNeverCreatesOrChangesFiles();
    void refusedDatabaseIsLeftUnchanged_data();
    void refusedDatabaseIsLeftUnchanged();
    void passwordHash();
    void unknownNameCostsAsMuchAsKnown();

private:
    // Path of the template database that every test copies; built once by initTestCase().
    QString m_template;
    // Owns the folder holding the template for the whole run.
    QTemporaryDir m_dir;
};

void tst_Login::initTestCase()
{
    TestSeams seams;
    m_template = TestDb::emptyMain(m_dir.path(), "template.db");
    // The arguments after the role are three rights flags and a report name; the flags give
    // prepare, review and approve, in that order.
    TestDb::addPlainUser(m_template, "Maria", "Secret1", "User", 1, 0, 0, "Maria Lopez");
    TestDb::addPlainUser(m_template, "O'Brien", "pa'ss", "User", 0, 1, 1, "Sean O'Brien");
    TestDb::addPlainUser(m_template, "Zoë", "ünïcode", "Administrator", 0, 0, 1, "Zoë Ünal");
    // A user whose Password is NULL, so no typed password may match it.
    TestDb::addPlainUser(m_template, "nullpass", QString(), "User");
    // An older file may hold one name in two spellings: the spelling typed exactly picks the user.
    TestDb::addPlainUser(m_template, "ärger", "pA");
    TestDb::addPlainUser(m_template, "ÄRGER", "pB");
}

namespace {
// Copies the template into the given folder as main.db and returns its path.
QString copyOf(const QString& source, const QString& folder)
{
    return TestDb::copyOf(source, folder, "main.db");
}
} // namespace

void tst_Login::matching_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // Names are trimmed and compared without regard to case, while passwords must match exactly;
    // quotes, SQL text and LIKE wildcards count as plain characters.
    QTest::newRow("exact") << "Maria" << "Secret1" << true;
    QTest::newRow("name in other case") << "MARIA" << "Secret1" << true;
    QTest::newRow("password in other case") << "Maria" << "secret1" << false;
    QTest::newRow("quotes") << "o'brien" << "pa'ss" << true;
    QTest::newRow("non-ascii name") << "ZOË" << "ünïcode" << true;
    QTest::newRow("surrounding blanks") << " maria  " << "Secret1" << true;
    QTest::newRow("name held twice, one spelling") << " ärger" << "pA" << true;
    QTest::newRow("name held twice, the other") << "ÄRGER " << "pB" << true;
    QTest::newRow("name held twice, other's password") << "ÄRGER" << "pA" << false;
    // "Ärger" matches both stored spellings when case is ignored but neither exactly, so it is
    // refused.
    QTest::newRow("name held twice, neither spelling") << "Ärger" << "pA" << false;
    QTest::newRow("injection in name") << "' OR 1=1 --" << "x" << false;
    QTest::newRow("injection in password") << "Maria" << "' OR '1'='1" << false;
    QTest::newRow("wildcards") << "%" << "Secret1" << false;
    QTest::newRow("underscore") << "Mari_" << "Secret1" << false;
    QTest::newRow("long name") << QString(500, 'x') << "x" << false;
    QTest::newRow("null password never matches") << "nullpass" << "" << false;
    QTest::newRow("empty") << "" << "" << false;
}

void tst_Login::matching()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    // Each row gets fresh seams and a fresh copy, so a rehash done by an earlier accepted login
    // does not carry over.
    TestSeams seams;
    const QString path = copyOf(m_template, seams.folder());
    QCOMPARE(Global::validateLogin(path, user, password), accepted);
    QCOMPARE(Global::isLoggedIn, accepted);
    // No login outcome may show a prompt.
    QVERIFY(seams.prompter.messages.isEmpty());
    if (accepted) {
        QCOMPARE(Global::userName.toUpper(), user.trimmed().toUpper());
        // In every accepted row except "Maria" the typed text differs from the stored name the
        // session must hold.
        QVERIFY(Global::userName != user || user == "Maria"); // the stored form of the name
        QCOMPARE(Global::mainDatabasePath, path);
    }
}

void tst_Login::permissionFollowsFirstRight()
{
    TestSeams seams;
    const QString path = copyOf(m_template, seams.folder());
    // Maria has only the first flag, O'Brien the second and third, Zoë only the third; the first
    // flag set decides the permission.
    QVERIFY(Global::validateLogin(path, "maria", "Secret1"));
    QCOMPARE(Global::permission, QStringLiteral("CAN_PREPARE"));
    QCOMPARE(Global::reportName, QStringLiteral("Maria Lopez"));
    QCOMPARE(Global::userName, QStringLiteral("Maria"));
    QVERIFY(Global::validateLogin(path, "O'Brien", "pa'ss"));
    QCOMPARE(Global::permission, QStringLiteral("CAN_REVIEW")); // reviewed before approved
    QVERIFY(Global::validateLogin(path, "Zoë", "ünïcode"));
    QCOMPARE(Global::permission, QStringLiteral("CAN_APPROVE"));
    // A user with no flags must clear the permission left by the previous login.
    TestDb::addPlainUser(path, "norights", "pw", "User", 0, 0, 0);
    QVERIFY(Global::validateLogin(path, "norights", "pw"));
    QCOMPARE(Global::permission, QString()); // not the previous user's
}

void tst_Login::administratorRoleIsExact()
{
    TestSeams seams;
    const QString path = copyOf(m_template, seams.folder());
    // Only the role spelled "Administrator" exactly makes an admin; the lowercase role is kept as
    // stored but grants nothing.
    TestDb::addPlainUser(path, "lower", "pw", "administrator");
    QVERIFY(Global::validateLogin(path, "Zoë", "ünïcode"));
    QVERIFY(Global::isAdminUser);
    QVERIFY(Global::validateLogin(path, "lower", "pw"));
    QVERIFY(!Global::isAdminUser);
    QCOMPARE(Global::role, QStringLiteral("administrator"));
}

void tst_Login::plainPasswordIsStoredHashed()
{
    TestSeams seams;
    const QString path = copyOf(m_template, seams.folder());
    // The first login replaces the plain password with a hash in the file.
    QVERIFY(Global::validateLogin(path, "Maria", "Secret1"));
    const QString stored = Db::scalar(Db::open(path), "SELECT Password FROM Users WHERE UserName = ?", {"Maria"}).toString();
    QVERIFY(PasswordHash::isHashed(stored));
    QVERIFY(!stored.contains("Secret1"));
    // The hashed password still logs in, and only with the right text.
    QVERIFY(Global::validateLogin(path, "Maria", "Secret1"));
    QVERIFY(!Global::validateLogin(path, "Maria", "Secret2"));
}

void tst_Login::failedLoginKeepsSession()
{
    TestSeams seams;
    const QString first = copyOf(m_template, seams.folder());
    QVERIFY(Global::validateLogin(first, "Zoë", "ünïcode"));
    QDir().mkpath(seams.path("other"));
    // The failed login on a second copy must leave every session global, and the open connection,
    // on the first.
    const QString second = copyOf(m_template, seams.path("other"));
    QVERIFY(!Global::validateLogin(second, "Zoë", "wrong"));
    QVERIFY(Global::isLoggedIn);
    QVERIFY(Global::isAdminUser);
    QCOMPARE(Global::userName, QStringLiteral("Zoë"));
    QCOMPARE(Global::mainDatabasePath, first);
    QCOMPARE(Global::getConnection().connectionName(), Db::open(first).connectionName());
}

void tst_Login::emptyUsersRefusesEveryone()
{
    TestSeams seams;
    // An empty Users table refuses everyone, even an empty name and password.
    const QString path = TestDb::emptyMain(seams.folder());
    QVERIFY(!Global::validateLogin(path, "admin", "admin"));
    QVERIFY(!Global::validateLogin(path, "", ""));
}

void tst_Login::loginNeverCreatesOrChangesFiles()
{
    TestSeams seams;
    const QString missing = seams.path("missing.db");
    // A missing path throws, ends the program through the seam and creates no file.
    QVERIFY_THROWS_EXCEPTION(AppError, Global::validateLogin(missing, "a", "b"));
    QVERIFY(!QFile::exists(missing));
    QVERIFY(seams.exits.ended());
    QVERIFY(!Global::isLoggedIn);

    // A file that is not a database throws and keeps its bytes.
    const QString text = TestDb::textFile(seams.folder(), "text.db", "hello");
    QVERIFY_THROWS_EXCEPTION(AppError, Global::validateLogin(text, "a", "b"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("hello"));
}

void tst_Login::refusedDatabaseIsLeftUnchanged_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("ends"); // refused as a foreign database, which ends the program
    QTest::addColumn<int>("result"); // what the login check says otherwise
    const int outOfDate = int(Global::LoginResult::OutOfDate);
    QTest::newRow("no tables") << QStringList{} << true << outOfDate;
    QTest::newRow("another program's Users")
        << QStringList{"CREATE TABLE Users (UserName TEXT, Password TEXT)", "INSERT INTO Users VALUES ('Maria', 'Secret1')"}
        << true << outOfDate;
    // No version of this program made it: the attachments' table without its CreateUser column.
    QTest::newRow("older schema") << QStringList{"ALTER TABLE AttachedDocument DROP COLUMN CreateUser"} << false << outOfDate;
    // A later version made it: this one cannot know what it holds.
    QTest::newRow("later version") << QStringList{"UPDATE SchemaVersion SET Version = 99"} << false
                                   << int(Global::LoginResult::LaterVersion);
    // An earlier version's file that may not be written stays as it was (root writes wherever he likes).
    if (!TestDb::onServer() && geteuid() != 0)
        QTest::newRow("earlier version, read-only")
            << QStringList{"DROP TABLE SchemaVersion", "DROP TABLE AttachedDocDBLocationAudit", "read-only"} << false
            << int(Global::LoginResult::MayNotBeWritten);
    // On a server, the owner brings it up to date: the desk changes nothing.
    if (TestDb::onServer())
        QTest::newRow("earlier version on a server")
            << QStringList{"DROP TABLE SchemaVersion", "DROP TABLE AttachedDocDBLocationAudit"} << false
            << int(Global::LoginResult::OwnerUpgrades);
}

void tst_Login::refusedDatabaseIsLeftUnchanged()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, ends);
    QFETCH(int, result);
    TestSeams seams;
    QString path;
    if (ends) {
        // Rows that end the program build their database from the statements alone; the others
        // alter a copy of the template.
        path = TestDb::madeDatabase(seams.folder(), "refused.db", statements);
    } else {
        path = copyOf(m_template, seams.folder());
        {
            // A connection of its own runs the changes and is closed before the check opens the
            // file.
            QSqlDatabase db = Db::open(path, "older");
            for (const QString& statement : statements)
                if (statement != "read-only")
                    Db::exec(db, statement);
        }
        Db::close(path, "older");
        // "read-only" is a marker, not SQL: it takes write permission from both the file and its
        // folder.
        if (statements.contains("read-only")) {
            QFile::setPermissions(path, QFile::ReadOwner);
            QFile::setPermissions(seams.folder(), QFile::ReadOwner | QFile::ExeOwner);
        }
    }
    // A snapshot taken before the check must equal the one taken after, whatever the outcome.
    const QByteArray before = TestDb::snapshot(path);
    if (ends) {
        QVERIFY_THROWS_EXCEPTION(AppError, Global::checkLogin(path, "Maria", "Secret1"));
        QVERIFY(seams.exits.ended());
    } else {
        // The plain-text password stays as it was: nothing is written to a refused database.
        QCOMPARE(int(Global::checkLogin(path, "Maria", "Secret1")), result);
        QVERIFY(!PasswordHash::isHashed(
            Db::scalar(Db::open(path), "SELECT Password FROM Users WHERE UserName = ?", {"Maria"}).toString()));
    }
    QVERIFY(!Global::isLoggedIn);
    QCOMPARE(TestDb::snapshot(path), before);
    // Gives the folder back its write permission after a read-only row.
    QFile::setPermissions(seams.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void tst_Login::passwordHash()
{
    const QString a = PasswordHash::hash("same");
    const QString b = PasswordHash::hash("same");
    QVERIFY(a != b); // salted
    QVERIFY(a.startsWith("pbkdf2-sha256$100000$"));
    QVERIFY(PasswordHash::verify("same", a));
    QVERIFY(!PasswordHash::verify("Same", a));
    // A stored value not in hash form is compared as plain text.
    QVERIFY(PasswordHash::verify("plain", "plain"));
    // A value with the hash prefix whose remainder does not verify is refused.
    QVERIFY(!PasswordHash::verify("plain", "pbkdf2-sha256$100000$AAAA$BBBB"));
}

void tst_Login::unknownNameCostsAsMuchAsKnown()
{
    TestSeams seams;
    const QString path = copyOf(m_template, seams.folder());
    QVERIFY(Global::validateLogin(path, "Maria", "Secret1")); // stored hashed from now on
    // The fastest of several interleaved tries of each, so that a busy machine slows all alike.
    const QStringList users{"Maria", "Nobody", "O'Brien"};
    // Each user's fastest time starts at the largest qint64, so the first try always replaces it.
    QList<qint64> fastest(users.size(), std::numeric_limits<qint64>::max());
    for (int round = 0; round < 5; ++round)
        for (qsizetype i = 0; i < users.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            QVERIFY(!Global::validateLogin(path, users[i], "wrong"));
            fastest[i] = std::min(fastest[i], timer.nsecsElapsed());
        }
    // A refusal takes about as long whether the name exists or not, with a hashed or a plain
    // password (without the equal cost an unknown name answered twenty times sooner).
    const auto report = [&](qsizetype i) {
        return QString("%1 %2 ns against %3 ns").arg(users[i]).arg(fastest[i]).arg(fastest[0]);
    };
    // Nobody, an unknown name, and O'Brien, still with a plain password in this copy, must each
    // take more than a quarter of Maria's hashed check.
    QVERIFY2(fastest[1] * 4 > fastest[0], qPrintable(report(1)));
    QVERIFY2(fastest[2] * 4 > fastest[0], qPrintable(report(2)));
}

QTEST_GUILESS_MAIN(tst_Login)
#include "tst_login.moc"
