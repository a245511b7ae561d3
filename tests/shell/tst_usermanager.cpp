/*
 * Tests the user-management window against an AdminSession whose database the tests expect to hold
 * three users: admin (UserId 1, Administrator), preparer (UserId 2) and reviewer (UserId 3).
 * Helpers pick a user by double-clicking his list entry, fill the form, click buttons by object
 * name and read a stored password. Each test drives the window, then checks the messages collected
 * by s.seams.prompter, the Users rows read through the session, and whether Global::validateLogin
 * accepts the name and password. Confirmations take the prompter's queued answers, and changes
 * made through a second database connection between pick and save stand for another administrator
 * working at the same time.
 */
#include "adminsession.h"
#include "frmusermanager.h"
#include "passwordhash.h"
#include "userstore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

// The user manager: what an administrator and anyone else may change, passwords hashed and never
// shown, the user the window shows as the one acted on, and an administrator always left.
class tst_UserManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addUser_data();
    void addUser();
    void adminEditsUser_data();
    void adminEditsUser();
    void sameName_data();
    void sameName();
    void nameLimitCountsCharacters();
    void longStoredNameKept();
    void deleteActsOnShownUser();
    void administratorsStay_data();
    void administratorsStay();
    void staleUser_data();
    void staleUser();
    void newUserRole_data();
    void newUserRole();
    void singleRole();
    void userChangesOwnPassword();
    void ownPasswordOverAdministratorsReset();
    void nameTakenMeanwhileIsListed();
};

namespace {

// The entry must match the name exactly in the first column; emitting itemDoubleClicked runs
// whatever the window connected to it, which the tests rely on to load that user into the form.
void pick(frmUserManager& w, const QString& name)
{
    auto* list = child<QTreeWidget>(w, "lstViewUsers");
    const auto items = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    emit list->itemDoubleClicked(items.first(), 0);
}

// Sets the three text fields and checks one right radio button, OptPrepare unless another is
// named; passing nullptr leaves the radio buttons as they are.
void fill(frmUserManager& w, const QString& name, const QString& password, const QString& fullName,
          const char* right = "OptPrepare")
{
    child<QLineEdit>(w, "txtUserName")->setText(name);
    child<QLineEdit>(w, "txtPassword")->setText(password);
    child<QLineEdit>(w, "txtRptName")->setText(fullName);
    if (right)
        child<QRadioButton>(w, right)->setChecked(true);
}

void click(frmUserManager& w, const char* button)
{
    child<QPushButton>(w, button)->click();
}

QString storedPassword(const AdminSession& s, const QString& name)
{
    // The name is bound as a parameter, so names containing quotes still find their row.
    return s.value(QStringLiteral("SELECT Password FROM Users WHERE UserName = ?"), {name}).toString();
}

} // namespace

// Each row types a new user's name, password and full name and states the single message and
// whether a fourth row is stored. Worked cases: Preparer with a trailing blank clashes with the
// seeded preparer once trimmed and compared without case, yet the message repeats it as typed,
// hence two blanks; zero-width characters and the Hangul filler count as nothing, so such a name
// or password is missing; U+3000 and U+00A0 around a name are trimmed like plain blanks.
void tst_UserManager::addUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");
    QTest::newRow("quote kept literally") << "O'Brien" << "pw1" << "Pat O'Brien" << "User Created successfully." << true;
    QTest::newRow("SQL text kept literally") << "a\";DROP--" << "pw2" << "X" << "User Created successfully." << true;
    // A 41-character password, longer than a name may be, checks that the password box takes it
    // whole.
    QTest::newRow("password longer than the name") << "longpass" << QString(40, u'p') + "!" << "Long Pass"
                                                   << "User Created successfully." << true;
    QTest::newRow("name of another in other case and blanks")
        << "Preparer " << "pw" << "Someone" << "User Preparer  already exists in the system." << false;
    QTest::newRow("no password for a new user")
        << "newbie" << "" << "New Bie" << "Please enter the following fields.\n     -  Password\n" << false;
    QTest::newRow("password of invisible characters only") << "newbie" << "\u200B\u2060\u200D" << "New Bie"
                                                          << "Please enter the following fields.\n     -  Password\n" << false;
    QTest::newRow("zero-width space alone")
        << "\u200B" << "pw" << "Nobody" << "Please enter the following fields.\n     -  UserName\n" << false;
    QTest::newRow("Hangul filler alone")
        << "\u3164" << "pw" << "Nobody" << "Please enter the following fields.\n     -  UserName\n" << false;
    QTest::newRow("control character")
        << "new\u0001bie" << "pw" << "New Bie" << "Please enter a User Name without control characters." << false;
    QTest::newRow("wide and no-break blanks around") << "\u3000newbie\u00A0" << "pw" << "New Bie"
                                                     << "User Created successfully." << true;
    QTest::newRow("every field empty")
        << "" << "" << ""
        << "Please enter the following fields.\n     -  UserName\n     -  Password\n     -  Full Name\n" << false;
}

void tst_UserManager::addUser()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, fullName);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    AdminSession s;
    frmUserManager w;
    click(w, "btnAddnew");
    // Add New puts the window in new-user mode before anything is typed.
    QVERIFY(w.isNewUser());
    QVERIFY2(!child<QPushButton>(w, "btnDelete")->isEnabled(), "a user not saved yet cannot be deleted");
    QCOMPARE(child<QComboBox>(w, "cmbRole")->currentText(), QStringLiteral("USER")); // the ordinary role
    QCOMPARE(child<QLineEdit>(w, "txtPassword")->echoMode(), QLineEdit::Password);
    fill(w, name, password, fullName);
    QCOMPARE(child<QLineEdit>(w, "txtPassword")->text(), password); // taken whole, never cut
    click(w, "btnSave");

    QCOMPARE(s.seams.prompter.texts(), QStringList{message});
    // The three seeded users become four only when the insert is stored.
    QCOMPARE(s.count("Users"), stored ? 4 : 3);
    if (!stored) {
        QCOMPARE(child<QLineEdit>(w, "txtUserName")->text(), name); // kept for correcting
        return;
    }
    // QString::trimmed also removes U+3000 and U+00A0, so this lookup finds the row stored for the
    // wide-blank case.
    const QString hash = storedPassword(s, name.trimmed()); // stored without the blanks around it
    // The column holds a hash that verifies against the typed password, not the password itself.
    QVERIFY(PasswordHash::isHashed(hash));
    QVERIFY(PasswordHash::verify(password, hash));
    QVERIFY(child<QTreeWidget>(w, "lstViewUsers")->findItems(name.trimmed(), Qt::MatchExactly).size() == 1);
    // Login is tried with the name as typed, surrounding blanks included, and must still succeed.
    QVERIFY(Global::validateLogin(s.mainPath, name, password));
}

// Each row edits reviewer with a password and a name, always switching the right to approve, and
// states the message. An empty password keeps the stored hash; REVIEWER is reviewer's own name in
// other case, not a clash; Admin clashes with admin.
void tst_UserManager::adminEditsUser_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("rename");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty password keeps the stored one") << "" << "reviewer" << "User information updated successfully.";
    QTest::newRow("new password") << "fresh" << "reviewer" << "User information updated successfully.";
    QTest::newRow("own name in other case") << "" << "REVIEWER" << "User information updated successfully.";
    QTest::newRow("another user's name") << "" << "Admin" << "User Admin already exists in the system.";
    // Unlike an empty password, which keeps the stored one, a password of a blank, a zero-width
    // space and a no-break space counts as missing and refuses the whole save.
    QTest::newRow("password of blanks and invisible characters")
        << " \u200B\u00A0" << "reviewer" << "Please enter the following fields.\n     -  Password\n";
}

void tst_UserManager::adminEditsUser()
{
    QFETCH(QString, password);
    QFETCH(QString, rename);
    QFETCH(QString, message);
    AdminSession s;
    // The hash is read before the window opens, so unchanged cases can compare it exactly.
    const QString before = storedPassword(s, "reviewer");
    frmUserManager w;
    pick(w, "reviewer");
    QCOMPARE(w.shownUserId(), qint64(3));
    QVERIFY2(child<QLineEdit>(w, "txtPassword")->text().isEmpty(), "a stored password is never shown");
    QCOMPARE(child<QLineEdit>(w, "txtRptName")->text(), QStringLiteral("Robin Chen"));
    QVERIFY(child<QRadioButton>(w, "OptReview")->isChecked());
    child<QLineEdit>(w, "txtUserName")->setText(rename);
    child<QLineEdit>(w, "txtPassword")->setText(password);
    child<QRadioButton>(w, "OptApprove")->setChecked(true);
    click(w, "btnSave");

    QCOMPARE(s.seams.prompter.texts(), QStringList{message});
    // Any message other than the success text means the save was refused and nothing was written.
    const bool refused = message != QStringLiteral("User information updated successfully.");
    QCOMPARE(s.value("SELECT UserName FROM Users WHERE UserId = 3").toString(), refused ? "reviewer" : rename);
    // The OptApprove choice made above is stored as ChkApprovedBy 1 only when the save goes
    // through.
    QCOMPARE(s.value("SELECT ChkApprovedBy FROM Users WHERE UserId = 3").toInt(), refused ? 0 : 1);
    QCOMPARE(Global::userName, QStringLiteral("admin")); // another user's change leaves the session alone
    const QString after = s.value("SELECT Password FROM Users WHERE UserId = 3").toString();
    // An empty password or a refused save must leave the hash as it was; otherwise the new
    // password must log in.
    if (password.isEmpty() || refused)
        QCOMPARE(after, before);
    else
        QVERIFY(Global::validateLogin(s.mainPath, "reviewer", password));
}

void tst_UserManager::sameName_data()
{
    // A user named `stored` is there: adding `typed`, renaming another to it and logging in as it agree.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("same");
    // Rows marked same match after case folding, including ß against SS, after trimming, after
    // joining an accent typed apart with its letter, and after dropping zero-width spaces and the
    // Hangul filler. Rows marked different keep dotless ı apart from i, ä apart from a, and a
    // blank inside the name.
    QTest::newRow("accented, other case") << "ärger" << "ÄRGER" << true;
    QTest::newRow("sharp s") << "Straße" << "STRASSE" << true;
    QTest::newRow("surrounding blanks") << "maria" << "  MARIA " << true;
    QTest::newRow("accent composed or typed apart") << "José" << "JOSE\u0301" << true;
    QTest::newRow("zero-width space") << "maria" << "ma\u200Bria" << true;
    QTest::newRow("Hangul filler after") << "maria" << "maria\u3164" << true;
    QTest::newRow("dotless i is not i") << "Isık" << "Isik" << false;
    QTest::newRow("accent differs") << "ärger" << "arger" << false;
    QTest::newRow("inner blank") << "ma ria" << "maria" << false;
}

void tst_UserManager::sameName()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, same);
    AdminSession s;
    // The count check relies on the new id equalling the number of users: with three seeded, the
    // plain user gets id 4 and four rows remain after a refused insert, five after a stored one.
    const qint64 id = TestDb::addPlainUser(s.mainPath, stored, "pw1");
    frmUserManager w;
    click(w, "btnAddnew");
    fill(w, typed, "pw2", "New User");
    click(w, "btnSave");
    QCOMPARE(s.count("Users"), same ? id : id + 1);
    Db::exec(s.db(), "DELETE FROM Users WHERE UserId > ?", {id}); // only the insert was asked about
    // The same typed name then goes into a rename of reviewer, which must be refused exactly when
    // the insert was.
    pick(w, "reviewer");
    child<QLineEdit>(w, "txtUserName")->setText(typed);
    click(w, "btnSave");
    QCOMPARE(s.value("SELECT UserName FROM Users WHERE UserId = 3").toString(), same ? "reviewer" : typed);
    // When the names match, the clash message appears twice: once for the refused insert and once
    // for the refused rename.
    QCOMPARE(s.seams.prompter.texts().count(UserStore::nameTakenMessage(typed)), same ? 2 : 0);
    // Logging in with the typed name and the stored user's password succeeds only when the two
    // names count as the same.
    QCOMPARE(Global::validateLogin(s.mainPath, typed, "pw1"), same);
}

// The name box's limit counts characters, not UTF-16 units: of 16 letters from U+10400, each a
// surrogate pair, 15 fit, giving 30 units ending in U+1040E, with no letter split.
void tst_UserManager::nameLimitCountsCharacters()
{
    AdminSession s;
    frmUserManager w;
    click(w, "btnAddnew");
    auto* box = child<QLineEdit>(w, "txtUserName");
    for (char32_t letter = 0x10400; letter < 0x10410; ++letter) // 16 letters outside the basic plane
        box->insert(QString::fromUcs4(&letter, 1));
    QCOMPARE(box->text().size(), 30);                 // the first 15, each whole (two UTF-16 units)
    QCOMPARE(box->text().toUcs4().constLast(), 0x1040Eu);
}

// The 20-character name is longer than the 15 the box accepts when typing, yet loading it and
// saving without changes keeps it whole.
void tst_UserManager::longStoredNameKept()
{
    AdminSession s;
    const QString longName = QStringLiteral("reviewer-of-accounts"); // stored before names were limited
    Db::exec(s.db(), "UPDATE Users SET UserName = ? WHERE UserId = 3", {longName});
    frmUserManager w;
    pick(w, longName);
    click(w, "btnSave");
    QCOMPARE(s.value("SELECT UserName FROM Users WHERE UserId = 3").toString(), longName);
}

void tst_UserManager::deleteActsOnShownUser()
{
    AdminSession s;
    frmUserManager w;
    pick(w, "preparer");
    // Answers are used in order; No to the confirmation leaves all three users.
    s.seams.prompter.answers = {Prompter::No};
    click(w, "btnDelete");
    QCOMPARE(s.count("Users"), 3);
    s.seams.prompter.answers = {Prompter::Yes};
    click(w, "btnDelete");
    QCOMPARE(s.seams.prompter.lastText(), QStringLiteral("User successfully deleted"));
    QCOMPARE(s.value("SELECT count(*) FROM Users WHERE UserId = 2").toInt(), 0);
    QCOMPARE(s.value("SELECT count(*) FROM Users WHERE UserId = 1").toInt(), 1); // not the logged-in one
    // After the delete no user is shown, so Delete is disabled while Add New stays available.
    QVERIFY(!child<QPushButton>(w, "btnDelete")->isEnabled());
    QVERIFY(child<QPushButton>(w, "btnAddnew")->isEnabled());

    // Save with nobody shown changes nothing and says why.
    s.seams.prompter.clear();
    fill(w, "ghost", "pw", "Ghost");
    click(w, "btnSave");
    QCOMPARE(s.count("Users"), 2);
    QVERIFY(s.seams.prompter.lastText().contains("no user to save"));
}

// Each row tries to delete admin, or to save him with the role USER, from a session whose user is
// loggedInId. As admin himself both are refused; as preparer, a plain user, the refusal says the
// session may no longer manage users.
void tst_UserManager::administratorsStay_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("loggedInId");
    QTest::addColumn<QString>("message");
    QTest::newRow("delete himself") << true << "1" << "You cannot delete the user you are logged in as.";
    QTest::newRow("demote himself") << false << "1"
                                    << "You cannot take the Administrator role from the user you are logged in as.";
    QTest::newRow("delete the last administrator as a plain user")
        << true << "2" << "You no longer have the right to manage the users";
    QTest::newRow("demote the last administrator as a plain user")
        << false << "2" << "You no longer have the right to manage the users";
}

void tst_UserManager::administratorsStay()
{
    QFETCH(bool, remove);
    QFETCH(QString, loggedInId);
    QFETCH(QString, message);
    AdminSession s;
    // The administrator seen from a session that is not his: that user's, as his row names him.
    Global::userID = loggedInId;
    Global::userName = s.value("SELECT UserName FROM Users WHERE UserId = ?", {loggedInId}).toString();
    Global::reportName = s.value("SELECT rptname FROM Users WHERE UserId = ?", {loggedInId}).toString();
    frmUserManager w;
    pick(w, "admin");
    // Setting the role text to USER is the demotion; it only reaches the database through Save.
    child<QComboBox>(w, "cmbRole")->setEditText("USER");
    s.seams.prompter.answers = {Prompter::Yes};
    click(w, remove ? "btnDelete" : "btnSave");
    QVERIFY2(s.seams.prompter.lastText().startsWith(message), qPrintable(s.seams.prompter.lastText()));
    // In every row UserId 1 keeps the Administrator role.
    QCOMPARE(s.value("SELECT Role FROM Users WHERE UserId = 1").toString(), QStringLiteral("Administrator"));
}

// In left an empty string means the row is gone; otherwise it holds name, role, and the password
// only when it is the literal reset.
void tst_UserManager::staleUser_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("password"); // typed before saving
    QTest::addColumn<QString>("theirs");   // another administrator's change, after the pick
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("left"); // the reviewer's row afterwards
    const QString deleted = "DELETE FROM Users WHERE UserId = 3";
    const QString promoted = "UPDATE Users SET UserName = 'auditlead', Role = 'Administrator' WHERE UserId = 3";
    const QString reset = "UPDATE Users SET Password = 'reset' WHERE UserId = 3";
    const QString gone = "User reviewer was deleted by another user after you opened it";
    const QString changed = "User reviewer was changed by another user";
    QTest::newRow("save a deleted user") << false << "" << deleted << gone << "";
    QTest::newRow("delete a deleted user") << true << "" << deleted << gone << "";
    QTest::newRow("delete a changed user") << true << "" << promoted << changed << "auditlead|Administrator|";
    // The reset is written after the pick, so a password typed over it is refused as a change by
    // another user.
    QTest::newRow("password over another's password") << false << "pwB" << reset << changed << "reviewer|USER|reset";
}

void tst_UserManager::staleUser()
{
    QFETCH(bool, remove);
    QFETCH(QString, password);
    QFETCH(QString, theirs);
    QFETCH(QString, message);
    QFETCH(QString, left);
    AdminSession s;
    frmUserManager w;
    pick(w, "reviewer");
    child<QLineEdit>(w, "txtPassword")->setText(password);
    // The change runs on a separate connection after the pick, so the window acts on a copy of
    // reviewer that is no longer current.
    Db::exec(Db::open(s.mainPath, "other administrator"), theirs);
    s.seams.prompter.answers = {Prompter::Yes};
    click(w, remove ? "btnDelete" : "btnSave");
    QVERIFY2(s.seams.prompter.lastText().contains(message), qPrintable(s.seams.prompter.lastText()));
    // The CASE hides hashed passwords and shows only the literal reset.
    QCOMPARE(s.value("SELECT UserName || '|' || Role || '|' || CASE WHEN Password = 'reset' THEN Password ELSE '' "
                     "END FROM Users WHERE UserId = 3")
                 .toString(),
             left);
}

void tst_UserManager::newUserRole_data()
{
    // The administrator role comes first, the others by name; with the tutorial's two alone
    // addUser holds it.
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<bool>("keepUser");
    QTest::addColumn<QString>("offered");
    // Admin Assistant would precede Administrator in a plain name sort, yet the administrator role
    // must still be item 0; in both rows a new user is offered USER. Without USER nothing is
    // preselected and saving reports Role as missing.
    QTest::newRow("a role sorting before Administrator") << QStringList{"Admin Assistant"} << true << "USER";
    QTest::newRow("a role sorting after it") << QStringList{"Auditor"} << true << "USER";
    QTest::newRow("no ordinary role") << QStringList{"Auditor"} << false << "";
}

void tst_UserManager::newUserRole()
{
    QFETCH(QStringList, added);
    QFETCH(bool, keepUser);
    QFETCH(QString, offered);
    AdminSession s;
    for (const QString& role : added)
        Db::exec(s.db(), "INSERT INTO SystemType (SystemType, Value) VALUES ('ROLE', ?)", {role});
    if (!keepUser)
        Db::exec(s.db(), "DELETE FROM SystemType WHERE SystemType = 'ROLE' AND Value = 'USER'");
    frmUserManager w;
    // Checked before Add New, right after the window has loaded the roles.
    QCOMPARE(child<QComboBox>(w, "cmbRole")->itemText(0), UserStore::administratorRole());
    click(w, "btnAddnew");
    QCOMPARE(child<QComboBox>(w, "cmbRole")->currentText(), offered);
    fill(w, "newbie", "pw", "New Bie");
    click(w, "btnSave");
    if (offered.isEmpty()) {
        QCOMPARE(s.seams.prompter.lastText(), QStringLiteral("Please enter the following fields.\n     -  Role\n"));
        QCOMPARE(s.count("Users"), 3);
    } else {
        QCOMPARE(s.value("SELECT Role FROM Users WHERE UserName = 'newbie'").toString(), offered);
    }
}

void tst_UserManager::singleRole()
{
    AdminSession s;
    // With the USER role removed and reviewer's role stored as admin, picking reviewer must show
    // the administrator entry.
    Db::exec(s.db(), "DELETE FROM SystemType WHERE SystemType = 'ROLE' AND Value = 'USER'");
    Db::exec(s.db(), "UPDATE Users SET Role = 'admin' WHERE UserId = 3");
    frmUserManager w;
    pick(w, "reviewer");
    QCOMPARE(child<QComboBox>(w, "cmbRole")->currentText(), QStringLiteral("Administrator")); // "admin" as shown
}

// A non-admin session opens the window on its own account, under the stored lowercase name,
// read-only, with the password blank, no user list, and no role, add or delete.
void tst_UserManager::userChangesOwnPassword()
{
    AdminSession s(QStringLiteral("PREPARER")); // typed in upper case at login
    QVERIFY(!Global::isAdminUser);
    frmUserManager w;
    QVERIFY(child<QLineEdit>(w, "txtUserName")->isReadOnly());
    QCOMPARE(child<QLineEdit>(w, "txtUserName")->text(), QStringLiteral("preparer"));
    QVERIFY(child<QLineEdit>(w, "txtPassword")->text().isEmpty());
    QVERIFY(!child<QPushButton>(w, "btnDelete")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "btnAddnew")->isEnabled());
    QVERIFY(!child<QComboBox>(w, "cmbRole")->isEnabled());
    QCOMPARE(child<QTreeWidget>(w, "lstViewUsers")->topLevelItemCount(), 0);

    // Saving with the password still blank, then with only invisible characters, gives the same
    // refusal both times and keeps the window open with result 0.
    click(w, "btnSave");
    child<QLineEdit>(w, "txtPassword")->setText("\u200B\u2060");
    click(w, "btnSave");
    QCOMPARE(s.seams.prompter.texts(), QStringList(2, "Password is a required field!"));
    QCOMPARE(w.result(), 0);

    child<QLineEdit>(w, "txtPassword")->setText("n3w");
    click(w, "btnSave");
    QCOMPARE(s.seams.prompter.lastText(), QStringLiteral("User information updated successfully."));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // rptname and ChkPreparedBy are joined with no separator, so Pat Rivera1 is the unchanged full
    // name followed by ChkPreparedBy 1.
    QCOMPARE(s.value("SELECT UserName || '|' || Role || '|' || rptname || ChkPreparedBy FROM Users WHERE UserId = 2")
                 .toString(),
             QStringLiteral("preparer|USER|Pat Rivera1"));
    // The earlier password, preparer, no longer logs in.
    QVERIFY(!Global::validateLogin(s.mainPath, "preparer", "preparer"));
    QVERIFY(Global::validateLogin(s.mainPath, "preparer", "n3w"));
}

// The user's own window saves his password over the one it found: an administrator's reset since
// stays, and the window stays open to say so.
void tst_UserManager::ownPasswordOverAdministratorsReset()
{
    AdminSession s(QStringLiteral("preparer"));
    frmUserManager w;
    // The reset comes through another connection after the window has read the user, so the save
    // below meets a row changed since.
    Db::exec(Db::open(s.mainPath, "administrator"), "UPDATE Users SET Password = 'reset' WHERE UserId = 2");
    child<QLineEdit>(w, "txtPassword")->setText("n3w");
    click(w, "btnSave");
    QVERIFY2(s.seams.prompter.lastText().startsWith("User preparer was changed by another user"),
             qPrintable(s.seams.prompter.lastText()));
    // Result 0 means the window stays open, and the stored reset is kept.
    QCOMPARE(w.result(), 0);
    QCOMPARE(storedPassword(s, "preparer"), QStringLiteral("reset"));
}

// A name another administrator took after the window was filled is refused, and the list then
// shows his user.
void tst_UserManager::nameTakenMeanwhileIsListed()
{
    AdminSession s;
    frmUserManager w;
    // Sam is added directly through UserStore after the window has filled its list, so the list
    // does not show him yet.
    QVERIFY(UserStore::insert({0, "Sam", "Sam Ortiz", "USER", UserAccount::Right::Review, {}, {}}, "pw") > 0);
    click(w, "btnAddnew");
    fill(w, "sam", "pw2", "Sam Other");
    click(w, "btnSave");
    // sam clashes with Sam regardless of case, and the message repeats the name as typed.
    QCOMPARE(s.seams.prompter.lastText(), QStringLiteral("User sam already exists in the system."));
    // After the refusal the list is reloaded and Sam appears exactly once.
    QCOMPARE(child<QTreeWidget>(w, "lstViewUsers")->findItems("Sam", Qt::MatchExactly).size(), 1);
    QCOMPARE(child<QLineEdit>(w, "txtRptName")->text(), QStringLiteral("Sam Other")); // what was typed stays
}

QTEST_MAIN(tst_UserManager)
#include "tst_usermanager.moc"
