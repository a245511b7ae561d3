/*
 * Tests the general-ledger account model, its reference lists and the company record against a
 * test database. Each slot builds its own Fixture, acts through the model's public calls, and then
 * checks the outcome three ways: the object's own state, direct SQL reads, and the ordered list of
 * audit activities. Some tests make audit inserts fail through TestDb, which shows that a failed
 * store or remove changes neither the table nor the identity and create fields of the object. The
 * uniqueness test is data-driven: each row from uniqueness_data runs it once.
 */
#include "apperror.h"
#include "db.h"
#include "company.h"
#include "datavalidationerror.h"
#include "glaccount.h"
#include "glaccountbalance.h"
#include "glaccountbalancelist.h"
#include "global.h"
#include "modelfixture.h"

#include <QTest>

// Accounts through their results and the rows they leave: the row, its audit twin, nothing else.
class tst_GLAccount : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void referenceLists();
    void newAccountDefaults();
    void storeWritesRowAndAudit();
    void updateKeepsCreateAndAudits();
    void failedStoreRestoresObject();
    void removeOnceOnly();
    void validation();
    void uniqueness_data();
    void uniqueness();
    void loadDefaultsAndSelected();
    void unknownErpCodeIsKept();
    void listInNumberOrder();
    void editProtocol();
    void company();
    void equalsReadsEmptyFlagsAsYes();
    void numbersDifferingInCaseStillLoad();
    void failedUpdateOrRemoveLeavesRow();
    void companyReadOncePerConnection();
};

namespace {

// Each test makes its own Fixture. Nothing is carried from one test to the next except Global
// values that a test sets itself.
struct Fixture : ModelFixture
{
    // Stored rows take their create user from Global::userName, so the tests can compare against a
    // name they already know.
    Fixture() { Global::userName = "maria"; }
    GLAccount account(const QString& number, const QString& name = "Cash")
    {
        GLAccount a;
        // From the later checks, the second and third arguments are the number and name, "A" and
        // "C" pick the account and reconciliation types, key control is "Yes" and active is "No".
        // The account is returned unstored.
        a.initialize("", number, name, "", "", "A", "C", "Yes", "No", "", "", "");
        return a;
    }
    // The tests compare the whole list, so any extra or missing audit row fails them, not only a
    // wrong last entry.
    QStringList activities() const { return ModelFixture::activities("GLAccountAudit"); }
};

} // namespace

void tst_GLAccount::referenceLists()
{
    Fixture fx;
    GLAccountTypeList types;
    // There are six account types. Lookup by code ignores case: "x" finds Expense, whose code at
    // position 5 reads "X".
    QCOMPARE(types.count(), 6);
    QCOMPARE(types.getGLAccountType("x").getName(), QStringLiteral("Expense"));
    QVERIFY(types.getGLAccountType("x").isDebit());
    QVERIFY(types.getGLAccountType("C").isCredit());
    // An unknown code gives a null type that reports neither debit nor credit.
    QVERIFY(types.getGLAccountType("Q").isNull());
    QVERIFY(!types.getGLAccountType("Q").isDebit());
    RecTypeList recTypes;
    QVERIFY(recTypes.count() >= 6);
    // An empty code maps to the reconciliation type "N".
    QCOMPARE(recTypes.getRecType("").getCode(), QStringLiteral("N"));
    QCOMPARE(recTypes.getRecType("c").getCode(), QStringLiteral("C"));
    QCOMPARE(ERPNumberList::getNull().getERPNumberDesc(), QStringLiteral("Null"));
    // Read once per connection: a new row shows after reload().
    Db::exec(fx.db, "INSERT INTO ReconciliationType (recTypeCode, name) VALUES ('Z', 'Zed')");
    // The list is read once per connection, so the inserted 'Z' row stays invisible until reload()
    // rereads it.
    QVERIFY(RecTypeList().getRecType("Z").isNull());
    RecTypeList::reload();
    QCOMPARE(RecTypeList().getRecType("Z").getName(), QStringLiteral("Zed"));
    const RecType none = RecTypeList().getRecType("");
    QCOMPARE(none.getName(), QStringLiteral("Null"));
    QCOMPARE(none.getHelp(), QString());

    QStringList names;
    for (const GLAccountType& t : types)
        names << t.getName();
    // Iteration follows this fixed order, and the positional lookups below depend on it.
    QCOMPARE(names, (QStringList{"Asset", "Liability", "Equity", "Income", "Expense", "Contra-Asset"}));
    // A combo box's index plus 1 selects by position.
    QCOMPARE(types.getGLAccountTypeAt(5).getCode(), QStringLiteral("X"));
    QVERIFY_THROWS_EXCEPTION(AppError, types.getGLAccountTypeAt(7));
    QCOMPARE(RecTypeList().getRecTypeAt(1).getCode(), RecTypeList().begin()->getCode());
    QVERIFY_THROWS_EXCEPTION(AppError, RecTypeList().getRecTypeAt(0));

    GLAccountClassification help;
    // A code pair with no classification row leaves the help empty instead of raising.
    help.Load("A", "Q");
    QCOMPARE(help.getHelp(), QString()); // no row: nothing
    // The help text goes in as a bound parameter, so its apostrophe reaches the table unchanged.
    Db::exec(fx.db, "INSERT INTO GLAccountClassification (AccountTypeCode, RecTypeCode, Help) VALUES ('A', 'Q', ?)",
             {"It's a tip"});
    help.Load("A", "Q");
    QCOMPARE(help.getHelp(), QStringLiteral("It's a tip"));
}

// A new account has null types, ERP number "N", and both flags set to "Yes".
void tst_GLAccount::newAccountDefaults()
{
    Fixture fx;
    GLAccount a;
    QVERIFY(a.isNew());
    QVERIFY(a.getAccountType().isNull());
    QVERIFY(a.getRecType().isNull());
    QCOMPARE(a.getERPNumber().getERPNumber(), QStringLiteral("N"));
    QCOMPARE(a.getKeyControl(), QStringLiteral("Yes"));
    QCOMPARE(a.getActive(), QStringLiteral("Yes"));
}

void tst_GLAccount::storeWritesRowAndAudit()
{
    Fixture fx;
    // The number has a quote in it and the name is all blanks, which tests quoting on write and
    // blank handling in one store.
    GLAccount a = fx.account("O'Brien-1", "  ");
    a.store();
    QVERIFY(!a.isNew());
    QCOMPARE(fx.rows("GLAccount"), 1);
    QCOMPARE(fx.activities(), QStringList{"INSERT"});
    QVERIFY(Db::scalar(fx.db, "SELECT name FROM GLAccount").isNull()); // blank stored as NULL
    QCOMPARE(a.getCreateUser(), QStringLiteral("maria"));
    QVERIFY(!a.getCreateDate().isEmpty());
    GLAccount b;
    b.Load(a.getID());
    QCOMPARE(b.getNumber(), QStringLiteral("O'Brien-1"));
    QCOMPARE(b.getName(), QString()); // blank reads back as the empty default
    // Setting the blank name back makes the loaded copy equal to the stored object, which shows
    // every other field round-trips unchanged.
    b.setName("  ");
    QVERIFY(b.equals(a));
}

void tst_GLAccount::updateKeepsCreateAndAudits()
{
    Fixture fx;
    GLAccount a = fx.account("1000");
    a.store();
    const QString created = a.getCreateDate();
    Global::userName = "pat";
    // The clock seam moves time forward, so a rewritten create date would show up in the
    // comparison below.
    fx.seams.clock.set(QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    a.setName("Cash at bank");
    a.store();
    a.store(); // a second store, without a change, keeps the create columns and records nothing
    QCOMPARE(fx.activities(), (QStringList{"INSERT", "UPDATE"}));
    QCOMPARE(Db::scalar(fx.db, "SELECT CreateUser FROM GLAccount").toString(), QStringLiteral("maria"));
    QCOMPARE(Db::scalar(fx.db, "SELECT CreateDate FROM GLAccount").toString(), created);
    // The update's audit row takes the user current at update time, while the account row keeps
    // its original creator.
    QCOMPARE(Db::scalar(fx.db, "SELECT CreateUser FROM GLAccountAudit WHERE Activity = 'UPDATE'").toString(),
             QStringLiteral("pat"));
}

void tst_GLAccount::failedStoreRestoresObject()
{
    Fixture fx;
    // With audit inserts failing, the account insert must be undone as well: the row count stays
    // at 0.
    TestDb::failInserts(fx.db, "GLAccountAudit");
    GLAccount a = fx.account("1000");
    QVERIFY_THROWS_EXCEPTION(AppError, a.store());
    // The object returns to new, with no create user, so the same object can be stored again.
    QVERIFY(a.isNew());
    QVERIFY(a.getCreateUser().isEmpty());
    QCOMPARE(fx.rows("GLAccount"), 0);
    TestDb::mendInserts(fx.db, "GLAccountAudit");
    a.store(); // the retry works
    QCOMPARE(fx.rows("GLAccount"), 1);
    // The failed attempt leaves no audit row, so only the retry's INSERT is recorded.
    QCOMPARE(fx.activities(), QStringList{"INSERT"});
}

void tst_GLAccount::removeOnceOnly()
{
    Fixture fx;
    GLAccount a = fx.account("1000");
    a.store();
    Db::exec(fx.db, "INSERT INTO GLAccountBalance (glAcctID, Date, amount) VALUES (?, '2024-01-31', 1)", {a.getID()});
    a.remove();
    QCOMPARE(fx.rows("GLAccount"), 0);
    // Removing an account does not cascade to its balance rows.
    QCOMPARE(fx.rows("GLAccountBalance"), 1); // children stay
    // A second remove of the same account raises and records no second DELETE.
    QVERIFY_THROWS_EXCEPTION(AppError, a.remove());
    QCOMPARE(fx.activities(), (QStringList{"INSERT", "DELETE"}));
    GLAccount gone = a;
    gone.setName("x");
    // A copy of the removed account cannot be stored either, because the update finds no row and
    // writes no audit entry.
    QVERIFY_THROWS_EXCEPTION(AppError, gone.store()); // an update of a deleted row
    QCOMPARE(fx.activities(), (QStringList{"INSERT", "DELETE"}));
}

void tst_GLAccount::validation()
{
    Fixture fx;
    GLAccount a;
    QVERIFY(!a.validate());
    // Missing fields are listed in this order, one per line, joined with CRLF, and shown with an
    // information icon.
    QCOMPARE(fx.seams.prompter.lastText(), QStringLiteral("Please enter the following fields\r\n"
                                                          "   -  Account Number\r\n   -  Account Name\r\n"
                                                          "   -  Account Type\r\n   -  Reconciliation Type\r\n"));
    QCOMPARE(fx.seams.prompter.messages.last().icon, Prompter::Icon::Information);
    GLAccount ok = fx.account("1000");
    QVERIFY(ok.validate());
    // A control character inside or at the end of the number makes isValid false. validate raises
    // an error that DataValidationError turns into a fixed message.
    for (const QString& number : {QStringLiteral("10\u000100"), QStringLiteral("1000\t")}) {
        GLAccount control = fx.account(number);
        QVERIFY(!control.isValid());
        try {
            control.validate();
            QFAIL("a control character must be refused");
        } catch (const AppError& e) {
            QCOMPARE(DataValidationError(e).getMessage(),
                     QStringLiteral("Please enter an Account Number without control characters."));
        }
    }
}

// Case folding, sharp s, a combining accent against a precomposed one, and the invisible
// characters named in the rows all count as the same number. A leading blank, a different base
// letter or an added quote keeps a number distinct.
void tst_GLAccount::uniqueness_data()
{
    // An account numbered `stored` is there; may another take `number`? The lists that find an
    // account by a typed number (the balances import's matching among them) answer alike.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("unique");
    QTest::newRow("same") << "1000-A" << "1000-A" << false;
    QTest::newRow("other case") << "1000-A" << "1000-a" << false;
    QTest::newRow("accented, other case") << "Ä1" << "ä1" << false;
    QTest::newRow("sharp s") << "STRASSE-9" << "straße-9" << false;
    QTest::newRow("quotes, other case") << "x'9\"1" << "X'9\"1" << false;
    QTest::newRow("accent typed apart, other case") << "JOSÉ-3" << "jose\u0301-3" << false;
    QTest::newRow("capital I with dot") << "İ-7" << "i\u0307-7" << false;
    QTest::newRow("zero-width space") << "1000-A" << "1000\u200B-A" << false;
    QTest::newRow("Hangul and halfwidth fillers, blank braille, grapheme joiner")
        << "1000-A" << "1000\u115F\u034F-\u1160A\u3164\uFFA0\u2800" << false;
    QTest::newRow("language tag outside 16 bits") << "1000-A" << "1000-A\U000E0001" << false;
    QTest::newRow("dotless i is not I") << "ISIK-2" << "ısık-2" << true;
    QTest::newRow("leading blank") << "1000-A" << " 1000-A" << true;
    QTest::newRow("accent differs") << "Ä1" << "A1" << true;
    QTest::newRow("quote") << "1000-A" << "10'00" << true;
}

void tst_GLAccount::uniqueness()
{
    QFETCH(QString, stored);
    QFETCH(QString, number);
    QFETCH(bool, unique);
    Fixture fx;
    GLAccount first = fx.account(stored);
    first.store();
    // The stored account validates, so the uniqueness check leaves out the account's own row.
    QVERIFY(first.validate()); // its own number is no conflict
    GLAccount a = fx.account(number);
    // The account, the account list and the balance list are three separate routes, and each must
    // give the same answer for every row.
    QCOMPARE(a.isNumberUnique(), unique);
    QCOMPARE(GLAccountList().exists(number), !unique);
    GLAccountBalanceList balances;
    balances.Load("03/31/2024");
    QCOMPARE(balances.exists(number), !unique);
    if (!unique) {
        try {
            a.validate();
            QFAIL("a duplicate number must raise");
        } catch (const AppError& e) {
            // A duplicate raises an AppError with this source and the object error base number,
            // not a data-validation message.
            QCOMPARE(e.source(), QStringLiteral("GLAccount:AccountNumberNotUnique"));
            QCOMPARE(e.number(), AppError::ObjectErrorBase);
        }
    }
}

void tst_GLAccount::loadDefaultsAndSelected()
{
    Fixture fx;
    const qint64 id = 40000;
    // Only the id and reconciliation code are set, so the rest of the row shows the defaults that
    // Load applies to NULL columns.
    Db::exec(fx.db, "INSERT INTO GLAccount (glAcctID, recTypeCode) VALUES (?, 'S')", {id});
    GLAccount a;
    a.Load(QString::number(id));
    // The id 40000 is above 16 bits, which shows that ids are not truncated.
    QCOMPARE(a.getID(), QStringLiteral("40000")); // above 16 bits
    QCOMPARE(a.getNumber(), QStringLiteral("0000"));
    QCOMPARE(a.getAccountType().getCode(), QStringLiteral("A"));
    GLAccount missing;
    // An id with no row leaves the object new instead of raising.
    missing.Load("99999");
    QVERIFY(missing.isNew());
    Global::selectedGLAcctID = 40000;
    GLAccount selected;
    // An empty id falls back to Global::selectedGLAcctID.
    selected.Load("");
    QCOMPARE(selected.getID(), QStringLiteral("40000"));
}

void tst_GLAccount::unknownErpCodeIsKept()
{
    Fixture fx;
    GLAccount a;
    // The ERP code is not in the list, yet it is stored as given, and the empty key control is
    // written as "Yes".
    a.initialize("", "1000", "Cash", "", "", "A", "C", "", "", "ZZ-99", "", "");
    a.store();
    QCOMPARE(Db::scalar(fx.db, "SELECT ERPNumber FROM GLAccount").toString(), QStringLiteral("ZZ-99"));
    QCOMPARE(Db::scalar(fx.db, "SELECT keycontrol FROM GLAccount").toString(), QStringLiteral("Yes"));
}

void tst_GLAccount::listInNumberOrder()
{
    Fixture fx;
    for (const QString n : {"3000", "1000", "2000"})
        fx.account(n).store();
    GLAccountList list;
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.at(0).getNumber(), QStringLiteral("1000"));
    QCOMPARE(list.at(2).getNumber(), QStringLiteral("3000"));
    QVERIFY(list.find("2000"));
}

void tst_GLAccount::editProtocol()
{
    Fixture fx;
    GLAccount a = fx.account("1000");
    // cancelEdit without a beginEdit changes nothing.
    a.cancelEdit(); // without an edit: nothing
    QCOMPARE(a.getNumber(), QStringLiteral("1000"));
    a.beginEdit();
    a.setName("Changed");
    a.setRecTypeCode("S");
    // Cancelling restores every field set since beginEdit, the reconciliation type included.
    a.cancelEdit();
    QCOMPARE(a.getName(), QStringLiteral("Cash"));
    QCOMPARE(a.getRecType().getCode(), QStringLiteral("C"));
    a.beginEdit();
    a.setName("Changed");
    // applyEdit stores the changes and ends the edit, as the direct read of the name shows.
    a.applyEdit();
    QVERIFY(!a.isEditing());
    QCOMPARE(Db::scalar(fx.db, "SELECT name FROM GLAccount").toString(), QStringLiteral("Changed"));
}

void tst_GLAccount::company()
{
    Fixture fx;
    Company c;
    // The company row of a new database has no name, and a name of blanks counts as missing.
    QCOMPARE(c.getName(), QString()); // a new database's row has no name yet
    c.setName("   ");
    try {
        c.store();
        QFAIL("a blank name must be refused");
    } catch (const AppError& e) {
        QCOMPARE(e.source(), QStringLiteral("Company:NameMissing"));
    }
    c.beginEdit();
    c.setName("  Harbor Point  ");
    c.setCurr(" ");
    // On apply the name is trimmed and a blank currency becomes "USD".
    c.applyEdit();
    QCOMPARE(Company().getName(), QStringLiteral("Harbor Point"));
    QCOMPARE(Company().getCurr(), QStringLiteral("USD"));
    Db::exec(fx.db, "DELETE FROM Company");
    // Once the company row is deleted, storing raises instead of quietly updating zero rows.
    QVERIFY_THROWS_EXCEPTION(AppError, c.store()); // no row: an error, not a silent success
}

void tst_GLAccount::equalsReadsEmptyFlagsAsYes()
{
    Fixture fx;
    GLAccount a;
    // The empty flags of a new account read as "Yes", so an account equals itself.
    QVERIFY(a.equals(a)); // a new account's empty flags read as "Yes" on both sides
    GLAccount b = fx.account("1000");
    b.setKeyControl("");
    GLAccount c = b;
    c.setKeyControl("Yes");
    // An empty key control and "Yes" compare equal in both directions.
    QVERIFY(b.equals(c));
    QVERIFY(c.equals(b));
    c.setActive("Yes"); // b is inactive
    // The fixture made b inactive ("No"), so c differs from it once c is set active.
    QVERIFY(!b.equals(c));
    // Assigning b to c again resets c, so the ERP check below changes only one field.
    c = b;
    c.SetERPNumber("ZZ");
    QVERIFY(!b.equals(c));
}

void tst_GLAccount::numbersDifferingInCaseStillLoad()
{
    Fixture fx;
    // Stored by another program or an older version: the dialogs refuse such a pair.
    Db::exec(fx.db, "INSERT INTO GLAccount (glAcctID, glacctnbr, name, recTypeCode) VALUES "
                    "(40001, 'ab-1', 'First', 'S'), (40002, 'AB-1', 'Second', 'S'), (40003, 'ab-0', 'Zero', 'S')");
    GLAccountList list;
    QCOMPARE(list.count(), 3);
    // The list sorts by number, so "ab-0" comes first even though it was inserted last.
    QCOMPARE(list.at(0).getName(), QStringLiteral("Zero"));
    // find ignores case. Of the two numbers that differ only in case, it returns the first in list
    // order.
    QCOMPARE(list.find("Ab-1")->getName(), QStringLiteral("First"));
    QVERIFY(!list.exists("ab-2"));
    GLAccount added = fx.account("ab-2", "Added");
    list.add(added);
    // An account added to the list is found by the same case-insensitive lookup.
    QCOMPARE(list.find("AB-2")->getName(), QStringLiteral("Added"));
    list.add(fx.account("AB-1", "Third"));
    // Adding a number that matches an existing one does not take over lookups of it.
    QCOMPARE(list.find("ab-1")->getName(), QStringLiteral("First")); // the first one stays found
}

void tst_GLAccount::failedUpdateOrRemoveLeavesRow()
{
    Fixture fx;
    GLAccount a = fx.account("1000");
    a.store();
    const QString id = a.getID();
    const QString created = a.getCreateDate();
    TestDb::failInserts(fx.db, "GLAccountAudit");
    a.setName("Renamed");
    QVERIFY_THROWS_EXCEPTION(AppError, a.store());
    // The failed update leaves the table row as it was, and the object keeps its id and create
    // date.
    QCOMPARE(Db::scalar(fx.db, "SELECT name FROM GLAccount").toString(), QStringLiteral("Cash"));
    QCOMPARE(a.getID(), id);
    QCOMPARE(a.getCreateDate(), created);
    QCOMPARE(a.getName(), QStringLiteral("Renamed")); // the edit is kept for the retry
    // Removing also needs an audit insert, so it fails too and the row stays.
    QVERIFY_THROWS_EXCEPTION(AppError, a.remove());
    QCOMPARE(fx.rows("GLAccount"), 1);
    TestDb::mendInserts(fx.db, "GLAccountAudit");
    a.store();
    QCOMPARE(Db::scalar(fx.db, "SELECT name FROM GLAccount").toString(), QStringLiteral("Renamed"));
    // The failed update and remove leave no audit rows, so only the successful INSERT and UPDATE
    // appear.
    QCOMPARE(fx.activities(), (QStringList{"INSERT", "UPDATE"}));
}

void tst_GLAccount::companyReadOncePerConnection()
{
    Fixture fx;
    Db::exec(fx.db, "UPDATE Company SET CompanyName = 'Before', Currency = NULL");
    QCOMPARE(Company().getName(), QStringLiteral("Before"));
    // A NULL currency reads back as empty text, not as the "USD" default that applyEdit uses.
    QCOMPARE(Company().getCurr(), QString()); // NULL reads as the empty text
    Db::exec(fx.db, "UPDATE Company SET CompanyName = 'Changed elsewhere'");
    // The company is read once per connection, so changes made outside the model stay hidden until
    // Company::reload().
    QCOMPARE(Company().getName(), QStringLiteral("Before"));
    Company::reload();
    QCOMPARE(Company().getName(), QStringLiteral("Changed elsewhere"));
    Company c;
    c.setName(" Stored ");
    c.setCurr("EUR");
    c.store();
    // store updates the cached copy with the trimmed name, and the table still has a single
    // company row.
    QCOMPARE(Company().getName(), QStringLiteral("Stored")); // a store keeps the copy current
    QCOMPARE(Db::scalar(fx.db, "SELECT count(*) FROM Company").toInt(), 1);
}

// Runs the suite without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(tst_GLAccount)
#include "tst_glaccount.moc"
