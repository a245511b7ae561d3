#include "accountsetupdialog.h"
#include "adminsession.h"
#include "administrationdialog.h"
#include "company.h"
#include "documentslocation.h"
#include "frmusermanager.h"
#include "modregistry.h"
#include "schemaupgrade.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

// The two administration dialogs: which tabs each offers, the account grid (what it reads, where
// it stands after a change, removing an account), the company, and the documents database with
// the upgrade of an older main database.
class tst_AdministrationDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabsOfEachDialog_data();
    void tabsOfEachDialog();
    void gridReadsActiveDatabase();
    void editReturnsToAccount();
    void editOfDeletedAccount();
    void removeAccount_data();
    void removeAccount();
    void company_data();
    void company();
    void childDialogs();
    void browse_data();
    void browse();
    void browseAddsMissingLocation();
    void browseWriteFails();
    void typedDocumentsDatabase_data();
    void typedDocumentsDatabase();
    void upgrade_data();
    void upgrade();
};

namespace {

QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QTableView* grid(const AdministrationDialog& d)
{
    return child<QTableView>(d, "grd");
}

QString currentNumber(const AdministrationDialog& d)
{
    const QModelIndex at = grid(d)->currentIndex();
    return at.sibling(at.row(), 0).data().toString();
}

void selectNumber(AdministrationDialog& d, const QString& number)
{
    QAbstractItemModel* m = grid(d)->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == number) {
            grid(d)->setCurrentIndex(m->index(r, 0));
            return;
        }
    QFAIL(qPrintable("no row " + number));
}

// A message box that takes the focus from the box the user was typing in, as a modal one does:
// the box reports the end of its edit while the message is up.
class FocusTakingPrompter final : public Prompter
{
public:
    FocusTakingPrompter(PromptRecorder& recorder, QLineEdit* box) : m_recorder(recorder), m_box(box)
    {
        Prompter::install(this);
    }
    ~FocusTakingPrompter() override { Prompter::install(&m_recorder); }
    Answer ask(const Message& message) override
    {
        if (!std::exchange(m_focusTaken, true)) // the focus leaves the box once
            emit m_box->editingFinished();
        return m_recorder.ask(message);
    }

private:
    PromptRecorder& m_recorder;
    QLineEdit* m_box;
    bool m_focusTaken = false;
};

} // namespace

void tst_AdministrationDialog::tabsOfEachDialog_data()
{
    QTest::addColumn<bool>("appSetup");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("usersCaption");
    QTest::newRow("administration") << true << "Administrator" << "Administration" << 1 << "&Manage Users";
    QTest::newRow("account setup") << false << " user " << "Account Setup" << 0 << "Manage Account";
}

void tst_AdministrationDialog::tabsOfEachDialog()
{
    QFETCH(bool, appSetup);
    QFETCH(QString, role);
    QFETCH(QString, title);
    QFETCH(int, current);
    QFETCH(QString, usersCaption);
    AdminSession s;
    Global::role = role;
    std::unique_ptr<AdministrationDialog> d;
    if (appSetup)
        d = std::make_unique<ApplicationSetupDialog>();
    else
        d = std::make_unique<AccountManageDialog>();
    auto* tabs = child<QTabWidget>(*d, "SSTab1");
    QCOMPARE(tabs->currentIndex(), current);
    QCOMPARE(tabs->isTabVisible(0), !appSetup);
    QCOMPARE(tabs->isTabVisible(1), appSetup);
    QCOMPARE(tabs->isTabVisible(2), appSetup);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Accounts  "));
    QCOMPARE(child<QLabel>(*d, "lblTitle")->text(), title);
    QCOMPARE(child<QPushButton>(*d, "btnCreateUsers")->text(), usersCaption);
    if (appSetup) {
        QCOMPARE(child<QLineEdit>(*d, "txtCompanyName")->text(), s.value("SELECT CompanyName FROM Company").toString());
        QCOMPARE(child<QLabel>(*d, "lblMainDBMsg")->text(), QStringLiteral("The database is up to date."));
        QVERIFY(!child<QPushButton>(*d, "cmdMaintainDB")->isEnabled());
    }
    QVERIFY(s.seams.prompter.messages.isEmpty());
}

void tst_AdministrationDialog::gridReadsActiveDatabase()
{
    AdminSession s;
    // A path remembered in the settings that is not the session's database plays no part.
    modRegistry::setSetting("HKCU", "Software\\Corvantis\\Database", "Path", "S", s.seams.path("elsewhere.db"));
    const qint64 before = Db::statementCount();
    AccountManageDialog d;
    QVERIFY2(Db::statementCount() - before <= 3, "the grid loads with one query");
    QCOMPARE(grid(d)->model()->rowCount(), int(s.count("GLAccount")));
    QCOMPARE(grid(d)->model()->columnCount(), 10);
    QVERIFY(grid(d)->isColumnHidden(9));
    QCOMPARE(grid(d)->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("ERP Account"));
    QCOMPARE(currentNumber(d), QStringLiteral("1010"));
    QVERIFY(s.seams.prompter.messages.isEmpty());
}

void tst_AdministrationDialog::editReturnsToAccount()
{
    AdminSession s;
    AccountManageDialog d;
    grid(d)->setColumnWidth(1, 77);
    QStringList seen;
    d.setDialogRunner([&](QDialog& dialog) {
        seen << dialog.objectName() << dialog.windowTitle();
        child<QLineEdit>(dialog, "txtName")->setText("Renamed");
        child<QPushButton>(dialog, "OKButton")->click();
        return dialog.result();
    });
    selectNumber(d, "1200");
    child<QPushButton>(d, "cmdAccountProperties")->click();
    QCOMPARE(seen, (QStringList{"AccountSetupDialog", "Account 1200"}));
    QCOMPARE(s.value("SELECT name FROM GLAccount WHERE glacctnbr = '1200'").toString(), QStringLiteral("Renamed"));
    QCOMPARE(currentNumber(d), QStringLiteral("1200"));
    QCOMPARE(Global::selectedGLAcctID, qint64(0));
    QCOMPARE(grid(d)->columnWidth(1), 77); // the user's width survives the reload
    QCOMPARE(s.value("SELECT count(*) FROM GLAccountAudit WHERE Activity = 'UPDATE'").toInt(), 1);
}

void tst_AdministrationDialog::editOfDeletedAccount()
{
    AdminSession s;
    AccountManageDialog d;
    int opened = 0;
    d.setDialogRunner([&](QDialog&) { return ++opened; });
    selectNumber(d, "1030");
    Db::exec(s.db(), "DELETE FROM GLAccount WHERE glacctnbr = '1030'"); // another user, meanwhile
    child<QPushButton>(d, "cmdAccountProperties")->click();
    QCOMPARE(opened, 0);
    QCOMPARE(s.seams.prompter.lastText(), QStringLiteral("This account no longer exists; another user may have deleted it."));
    QCOMPARE(grid(d)->model()->rowCount(), int(s.count("GLAccount")));
    QCOMPARE(s.count("GLAccount WHERE glacctnbr = 'New'"), 0); // nothing stored as a new account
}

void tst_AdministrationDialog::removeAccount_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goneMeanwhile");
    QTest::addColumn<int>("deleteAudits");
    QTest::newRow("yes") << int(Prompter::Yes) << false << 1;
    QTest::newRow("no") << int(Prompter::No) << false << 0;
    QTest::newRow("deleted by another user after the pick") << int(Prompter::Yes) << true << 0;
}

void tst_AdministrationDialog::removeAccount()
{
    QFETCH(int, answer);
    QFETCH(bool, goneMeanwhile);
    QFETCH(int, deleteAudits);
    AdminSession s;
    const qint64 accounts = s.count("GLAccount");
    const qint64 balances = s.count("GLAccountBalance");
    AccountManageDialog d;
    selectNumber(d, "1050");
    s.seams.prompter.answers = {Prompter::Answer(answer)};
    if (goneMeanwhile) {
        // The account disappears between the pick and the confirmation.
        struct : Prompter
        {
            Prompter* inner;
            Answer ask(const Message& m) override
            {
                if (m.buttons == Buttons::YesNo)
                    Db::exec(Global::getConnection(), "DELETE FROM GLAccount WHERE glacctnbr = '1050'");
                return inner->ask(m);
            }
        } racing;
        racing.inner = &s.seams.prompter;
        Prompter::install(&racing);
        child<QPushButton>(d, "cmdAccountRemove")->click();
        Prompter::install(&s.seams.prompter);
        QVERIFY(s.seams.prompter.lastText().contains("Account 1050 was deleted by another user"));
    } else {
        child<QPushButton>(d, "cmdAccountRemove")->click();
    }
    QCOMPARE(s.seams.prompter.messages.first().title, QStringLiteral("Delete Account"));
    const bool removed = answer == Prompter::Yes;
    QCOMPARE(s.count("GLAccount"), removed ? accounts - 1 : accounts);
    QCOMPARE(s.value("SELECT count(*) FROM GLAccountAudit WHERE Activity = 'DELETE'").toInt(), deleteAudits);
    QCOMPARE(s.count("GLAccountBalance"), balances); // the account's history stays
    QCOMPARE(grid(d)->model()->rowCount(), int(s.count("GLAccount")));
    QVERIFY(d.isVisible() == false && d.result() == 0); // the dialog did not close under it
}

void tst_AdministrationDialog::company_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("noRow");
    QTest::addColumn<QString>("message");
    QTest::newRow("saved") << "Harbor Supply Co." << false << "";
    QTest::newRow("blank name") << "   " << false << "Please enter a Company Name.";
    QTest::newRow("no company row") << "Harbor" << true << "The database has no company row to change.";
}

void tst_AdministrationDialog::company()
{
    QFETCH(QString, name);
    QFETCH(bool, noRow);
    QFETCH(QString, message);
    AdminSession s;
    Db::exec(s.db(), "UPDATE Company SET Currency = 'XYZ'"); // not among the codes offered
    if (noRow)
        Db::exec(s.db(), "DELETE FROM Company");
    Company::reload();
    ApplicationSetupDialog d;
    auto* currency = child<QComboBox>(d, "cmbCurrency");
    QCOMPARE(currency->currentText(), noRow ? QString() : QStringLiteral("XYZ"));
    QCOMPARE(currency->itemText(0), QStringLiteral("AUD"));
    child<QTabWidget>(d, "SSTab1")->setCurrentIndex(2);
    child<QLineEdit>(d, "txtCompanyName")->setText(name);
    currency->setCurrentIndex(currency->findText("EUR"));
    emit currency->activated(currency->currentIndex());
    child<QPushButton>(d, "OKButton")->click();

    QCOMPARE(s.seams.prompter.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(d.result(), message.isEmpty() ? int(QDialog::Accepted) : 0);
    if (message.isEmpty())
        QCOMPARE(s.value("SELECT CompanyName || '/' || Currency FROM Company").toString(), name + "/EUR");
    else if (!noRow) {
        QCOMPARE(s.seams.prompter.lastTitle(), QStringLiteral("Data Validation Error"));
        QCOMPARE(child<QTabWidget>(d, "SSTab1")->currentIndex(), 1);
        QCOMPARE(s.value("SELECT Currency FROM Company").toString(), QStringLiteral("XYZ"));
    } else {
        QCOMPARE(s.count("Company"), 0);
    }
}

void tst_AdministrationDialog::childDialogs()
{
    AdminSession s;
    AccountManageDialog d;
    QStringList opened;
    d.setDialogRunner([&](QDialog& dialog) {
        opened << dialog.objectName();
        return 0;
    });
    child<QPushButton>(d, "btnCreateUsers")->click();
    child<QPushButton>(d, "btnExport")->click();
    QCOMPARE(opened, (QStringList{"frmUserManager", "PeriodEndBalDialog"}));
    QVERIFY(s.seams.prompter.texts().isEmpty());
}

void tst_AdministrationDialog::browse_data()
{
    QTest::addColumn<QString>("file"); // what is picked
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("told");
    QTest::newRow("documents database") << "docs2.db" << true << false;
    QTest::newRow("other database extension") << "docs2.sqlite" << true << false;
    QTest::newRow("path with a quote") << "we\"ird.db" << true << false;
    QTest::newRow("main database") << "main" << false << true;
    QTest::newRow("renamed text file") << "notes.db" << false << true;
    QTest::newRow("zero-byte file") << "empty.db" << false << true;
    QTest::newRow("upper-case extension") << "DOCS.DB" << false << false;
    QTest::newRow("cancelled") << "" << false << false;
}

void tst_AdministrationDialog::browse()
{
    QFETCH(QString, file);
    QFETCH(bool, accepted);
    QFETCH(bool, told);
    AdminSession s;
    const QString current = Global::docDBPath = s.value("SELECT DocDBLocation FROM AttachedDocDBLocation").toString();
    QString path;
    if (file == "main")
        path = s.mainPath;
    else if (file == "notes.db")
        path = TestDb::textFile(s.seams.folder(), file, "Account,Amount\n1010,5\n");
    else if (file == "empty.db")
        path = TestDb::textFile(s.seams.folder(), file, {});
    else if (file == "DOCS.DB" && TestDb::onServer())
        path = s.seams.path(file); // a server database's name has no extension to refuse
    else if (!file.isEmpty())
        path = TestDb::documents(s.seams.folder(), file);
    const QByteArray before = path.isEmpty() ? QByteArray() : digest(path);
    const qint64 sizeBefore = QFileInfo(path).size();
    ApplicationSetupDialog d;
    s.seams.chooser.answers = {path};
    child<QPushButton>(d, "cmdBrowser1")->click();

    QCOMPARE(s.seams.chooser.titles, QStringList{"Open Documents Database"});
    // The chooser starts beside the documents database in use; a server's has no folder.
    QCOMPARE(s.seams.chooser.startPaths,
             QStringList{TestDb::onServer() ? Global::programFolder() : QFileInfo(current).absolutePath()});
    QCOMPARE(s.seams.prompter.texts(), told ? QStringList{DocumentsLocation::invalidMessage(path)} : QStringList{});
    const QString stored = s.value("SELECT DocDBLocation FROM AttachedDocDBLocation").toString();
    QCOMPARE(s.count("AttachedDocDBLocation"), 1);
    QCOMPARE(stored, accepted ? Db::keptName(path) : current); // a server's without a role
    QCOMPARE(Global::docDBPath, accepted ? path : current);
    QCOMPARE(child<QLineEdit>(d, "txtAttachedDocDB")->text(), QDir::toNativeSeparators(Global::docDBPath));
    QVERIFY2(Global::isDocDBValid, "a failed pick leaves the valid documents database in use");
    if (!accepted && !path.isEmpty() && file != "main") {
        QCOMPARE(digest(path), before);
        QCOMPARE(QFileInfo(path).size(), sizeBefore);
        QVERIFY(!QFileInfo::exists(path + "-journal") && !QFileInfo::exists(path + "-wal"));
    }
}

void tst_AdministrationDialog::browseAddsMissingLocation()
{
    AdminSession s;
    Db::exec(s.db(), "DELETE FROM AttachedDocDBLocation");
    const QString path = TestDb::documents(s.seams.folder(), "docs2.db");
    Global::getDocDBConnection(path); // in use, in shared (WAL) mode, while it is looked at
    ApplicationSetupDialog d;
    s.seams.chooser.answers = {path};
    child<QPushButton>(d, "cmdBrowser1")->click();
    QCOMPARE(s.value("SELECT DocDBLocation FROM AttachedDocDBLocation").toString(), Db::keptName(path));
    QCOMPARE(s.count("AttachedDocDBLocation"), 1);
    QVERIFY(s.seams.prompter.messages.isEmpty());
}

void tst_AdministrationDialog::browseWriteFails()
{
    AdminSession s;
    const QString current = Global::docDBPath = s.value("SELECT DocDBLocation FROM AttachedDocDBLocation").toString();
    const QString path = TestDb::documents(s.seams.folder(), "docs2.db");
    // The location cannot be written (a read-only or full file refuses the same way).
    if (TestDb::onServer()) {
        Db::exec(s.db(), "CREATE FUNCTION full() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'disk full'; END $$");
        Db::exec(s.db(), "CREATE TRIGGER t BEFORE UPDATE ON AttachedDocDBLocation FOR EACH ROW EXECUTE FUNCTION full()");
    } else {
        Db::exec(s.db(), "CREATE TRIGGER t BEFORE UPDATE ON AttachedDocDBLocation BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    ApplicationSetupDialog d;
    s.seams.chooser.answers = {path};
    child<QPushButton>(d, "cmdBrowser1")->click();
    QCOMPARE(s.seams.prompter.messages.size(), 1);
    QVERIFY(s.seams.prompter.lastText().contains("disk full"));
    QCOMPARE(Global::docDBPath, current);
    QCOMPARE(s.value("SELECT DocDBLocation FROM AttachedDocDBLocation").toString(), current);
    QCOMPARE(child<QLineEdit>(d, "txtAttachedDocDB")->text(), QDir::toNativeSeparators(current));
}

void tst_AdministrationDialog::typedDocumentsDatabase_data()
{
    QTest::addColumn<QString>("typed"); // "docs": a new documents database ("relative": by a relative path); "main": the main one
    QTest::addColumn<QString>("told");  // what the message says, "" for none
    QTest::addColumn<QString>("meanwhile"); // after this tab showed its name, another administrator names
                                            // "other": other.db; "sslmode": the name stored with an sslmode
    QTest::newRow("documents database") << "docs" << "" << QString();
    if (!TestDb::onServer()) // kept by its absolute path, whatever the working folder later
        QTest::newRow("relative path") << "relative" << "" << QString();
    QTest::newRow("main database") << "main"
                                   << (TestDb::onServer() ? "\" you just named is not a valid Corvantis documents database"
                                                          : "\" you just selected is not a valid Corvantis documents database")
                                   << QString();
    QTest::newRow("password in the name") << "postgresql://ann:secret@localhost/docs" << "a password may not be part of it" << QString();
    QTest::newRow("password as a setting") << "postgresql://localhost/docs?password=secret" << "a password may not be part of it" << QString();
    QTest::newRow("password smuggled into a setting")
        << "postgresql://localhost/docs?sslmode=disable;password=secret" << "the value of the setting 'sslmode' may not" << QString();
    QTest::newRow("erased") << "" << "" << QString();
    QTest::newRow("the name stored") << "current" << "is the documents database already; nothing was changed." << QString();
    // Every desk asks of the documents connection what its kept name asks: that is a change.
    if (TestDb::onServer())
        QTest::newRow("sslmode added to the name stored") << "current?sslmode=require" << "" << QString();
    QTest::newRow("named by another administrator meanwhile")
        << "docs" << "after you opened this dialog, so nothing was stored" << "other";
    if (TestDb::onServer())
        QTest::newRow("sslmode added by another administrator meanwhile")
            << "docs" << "after you opened this dialog, so nothing was stored" << "sslmode";
}

// The box takes a typed name (a server database's has no file to browse to), tested as a picked
// one is; whatever it refuses leaves the box showing the database in use, no password on screen.
void tst_AdministrationDialog::typedDocumentsDatabase()
{
    QFETCH(QString, typed);
    QFETCH(QString, told);
    QFETCH(QString, meanwhile);
    AdminSession s;
    const QString current = Global::docDBPath = s.value("SELECT DocDBLocation FROM AttachedDocDBLocation").toString();
    QString kept = typed; // the name stored when the typed one is taken
    if (typed == "docs" || typed == "relative")
        kept = TestDb::documents(s.seams.folder(), "typed.db");
    else if (typed == "main")
        kept = s.mainPath;
    else if (typed.startsWith("current"))
        kept = current + typed.mid(7);
    typed = typed == "relative" ? QDir::current().relativeFilePath(kept) : kept;
    const bool accepted = told.isEmpty() && !typed.isEmpty();
    ApplicationSetupDialog d;
    const QString other = meanwhile == "other"   ? TestDb::documents(s.seams.folder(), "other.db")
                          : meanwhile == "sslmode" ? current + "?sslmode=require"
                                                   : QString();
    if (!other.isEmpty()) {
        DocumentsLocation::choose(other, current); // on another administrator's desk
        Global::docDBPath = current;               // this desk still has the one it showed
    }
    const QString now = other.isEmpty() ? current : DocumentsLocation::forThisDesk(Db::keptName(other)); // unless this desk's is taken
    auto* box = child<QLineEdit>(d, "txtAttachedDocDB");
    box->clear();
    QTest::keyClicks(box, typed);
    {
        const FocusTakingPrompter modal(s.seams.prompter, box); // one Enter, one message at most
        QTest::keyClick(box, Qt::Key_Return);
    }

    QCOMPARE(s.seams.prompter.messages.size(), told.isEmpty() ? 0 : 1);
    QVERIFY2(s.seams.prompter.lastText().contains(told), qPrintable(s.seams.prompter.lastText()));
    if (told.contains("already")) // the name as it is kept
        QCOMPARE(s.seams.prompter.lastText(), "\"" + Db::displayName(current) + "\" " + told);
    QVERIFY(!s.seams.prompter.lastText().contains("secret"));
    if (!other.isEmpty()) // which database the other named
        QVERIFY2(s.seams.prompter.lastText().contains(Db::displayName(Db::keptName(other))), qPrintable(s.seams.prompter.lastText()));
    QCOMPARE(Global::docDBPath, accepted ? DocumentsLocation::forThisDesk(Db::keptName(kept)) : now);
    QCOMPARE(s.value("SELECT DocDBLocation FROM AttachedDocDBLocation").toString(),
             accepted ? Db::keptName(kept) : !other.isEmpty() ? Db::keptName(other) : current);
    QCOMPARE(s.count("AttachedDocDBLocationAudit"), qint64(accepted) + qint64(!other.isEmpty())); // a name stored, a row
    QCOMPARE(box->text(), QDir::toNativeSeparators(Global::docDBPath));
    QCOMPARE(d.result(), int(QDialog::Rejected)); // Enter in the box never saves and closes
}

void tst_AdministrationDialog::upgrade_data()
{
    QTest::addColumn<QString>("oldSchema"); // how the older database differs
    QTest::addColumn<bool>("changes");
    const QString eightColumns =
        "DROP TABLE AttachedDocument; CREATE TABLE AttachedDocument (GLAcctId INTEGER, RecItemId INTEGER, "
        "AmortizableItemId INTEGER, DocPath TEXT, DocDesc TEXT, FileSource TEXT, OpenDate TEXT, CloseDate TEXT)";
    QTest::newRow("no location table") << "DROP TABLE AttachedDocDBLocation" << true;
    QTest::newRow("eight columns only") << eightColumns << true;
    QTest::newRow("location table without its row") << "DELETE FROM AttachedDocDBLocation" << false;
    // Made by the first version: audit rows without their number, no location audit, no version kept.
    QTest::newRow("audit rows not numbered")
        << "DROP TABLE SchemaVersion; DROP TABLE AttachedDocDBLocationAudit; DROP TABLE AmortizationAudit; "
           "CREATE TABLE AmortizationAudit (amortizableItemID INTEGER, period TEXT, amount INTEGER, CreateDate TEXT, "
           "CreateUser TEXT, Activity TEXT, ActivityUser TEXT, ActivityDate TEXT)"
        << true;
    // The location table cannot be made: the columns added before it must not stay either.
    QTest::newRow("a step fails") << eightColumns + "; DROP TABLE AttachedDocDBLocation; "
                                                    "CREATE VIEW AttachedDocDBLocation AS SELECT 1 AS DocDBLocation"
                                  << true;
    QTest::newRow("up to date") << "" << false;
}

void tst_AdministrationDialog::upgrade()
{
    QFETCH(QString, oldSchema);
    QFETCH(bool, changes);
    AdminSession s;
    // The older program's database, as it made it: not through this session's stores.
    for (const QString& statement : oldSchema.split("; ", Qt::SkipEmptyParts))
        Db::exec(Db::open(Global::mainDatabasePath, "older program"), statement);
    Db::close(Global::mainDatabasePath, "older program");
    Global::isDBVersionOK = false;
    // The path typed at login names another file: the upgrade works on the active database.
    modRegistry::setSetting("HKCU", "Software\\Corvantis\\Database", "Path", "S", s.seams.path("elsewhere.db"));
    ApplicationSetupDialog d;
    QVERIFY(!child<QPushButton>(d, "cmdBrowser1")->isEnabled());
    QCOMPARE(Global::docDBPath, DocumentsLocation::tutorialPath());
    child<QPushButton>(d, "cmdMaintainDB")->click();

    if (oldSchema.contains("VIEW")) {
        QCOMPARE(s.seams.prompter.messages.size(), 1);
        QVERIFY(s.seams.prompter.lastText().startsWith("The database could not be upgraded; nothing was changed."));
        QVERIFY(!Db::columnExists(s.db(), "AttachedDocument", "CreateUser"));
        QVERIFY(!Global::isDBVersionOK);
        QVERIFY(child<QPushButton>(d, "cmdMaintainDB")->isEnabled());
        return;
    }
    QCOMPARE(s.seams.prompter.texts(),
             changes ? QStringList{} : QStringList{DatabaseUpgrade::alreadyUpToDateMessage()});
    QVERIFY(Global::isDBVersionOK);
    QVERIFY(DatabaseUpgrade::isUpToDate());
    QCOMPARE(SchemaUpgrade::versionOf(s.db(), SchemaUpgrade::Kind::Main),
             SchemaUpgrade::currentVersion(SchemaUpgrade::Kind::Main));
    for (const char* column : {"GLAcctId", "DocPath", "OpenDate", "CloseDate", "CreateDate", "CreateUser"})
        QVERIFY2(Db::columnExists(s.db(), "AttachedDocument", column), column);
    if (changes) {
        QCOMPARE(child<QLabel>(d, "lblMainDBMsg")->text(), QStringLiteral("The database is up to date."));
        QVERIFY(child<QPushButton>(d, "cmdBrowser1")->isEnabled());
        QCOMPARE(s.count("AttachedDocDBLocation"), 1);
    }
}

QTEST_MAIN(tst_AdministrationDialog)
#include "tst_administrationdialog.moc"
