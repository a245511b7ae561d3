/*
 * Drives the period-end balances dialog, its import dialog and BalancesImport against a seeded
 * test database. It checks the grid, the total label, the stored GLAccountBalance rows and their
 * audit rows. Every test builds a ModelFixture. Most then open a PeriodEndBalancesDialog on a
 * month with initialize, edit through the grid or import a file, press OK or Escape, and read the
 * database back with SQL; the rest call BalancesImport directly on a loaded GLAccountBalanceList.
 * Prompts and file choices go through the fixture's seams, so the tests script the answers and
 * read back every message shown. Amounts are compared in stored units, ten thousand to one
 * currency unit, so 100.10 is stored as 1001000.
 */
#include "apperror.h"
#include "arcurrency.h"
#include "balancesimport.h"
#include "balancesmodel.h"
#include "db.h"
#include "glaccount.h"
#include "glaccountbalance.h"
#include "glaccountbalancelist.h"
#include "gridview.h"
#include "modelfixture.h"
#include "periodendbalancesdialog.h"
#include "periodendbalancesimportdialog.h"
#include "titlepanels.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// The balances editor and its import: what the grid and its total show is what OK stores, OK keeps
// what other users saved meanwhile, and an import either applies every good row or changes nothing.
class tst_PeriodEndBalances : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Points QStandardPaths at test locations, so the import folder and its copies are made away
    // from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after every test function, removing the import folder with its copies and schema.ini so
    // that no copy carries over into the next test.
    void cleanup() { QDir(BalancesImport::importFolder()).removeRecursively(); }
    void editorShowsEveryAccount();
    void typedAmounts_data();
    void typedAmounts();
    void okStoresWhatIsShown();
    void okKeepsWhatOthersSaved();
    void failedOkLosesNothing_data();
    void failedOkLosesNothing();
    void cancelStoresNothing();
    void summaries_data();
    void summaries();
    void importNamesOneAccount_data();
    void importNamesOneAccount();
    void importThroughTheDialogs();
    void importErrors_data();
    void importErrors();
    void importCopies();
    void importsEveryKind_data();
    void importsEveryKind();
    void importSaysWhatItLeftOut_data();
    void importSaysWhatItLeftOut();
    void amountsLineUpOnTheDecimalPoint();
    void totalAtTheExtremes_data();
    void totalAtTheExtremes();
};

namespace {

// A month with stored balances in the fixture: account 1010 holds 192,343.04 on it.
constexpr auto kOctober = "10/31/2026";
// A month with no stored balances: every account shows 0.00 and the total is 0.00.
constexpr auto kEmptyMonth = "01/31/2020";
// The import summary after its count, and before the balances it refused.
const QString head = " account balances were imported into Corvantis.\r\n\r\nNet amount imported DR (CR):\t";
const QString refused = "\r\n\r\nCorvantis could not import the following balances: \r\n";

// Finds the balances grid by its object name; every helper below reaches the model through it.
QTableView* grid(const QDialog& d)
{
    return d.findChild<QTableView*>("grd");
}

// Reads a cell's display text, so amounts come back formatted as the user sees them, e.g.
// "1,234.56" or "(20.00)".
QString cell(const QDialog& d, int row, int column)
{
    return grid(d)->model()->index(row, column).data().toString();
}

// Scans column 0 for the account number and returns -1 when no row matches, which makes any index
// built from it invalid.
int rowOf(const QDialog& d, const QString& number)
{
    const QAbstractItemModel* m = grid(d)->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == number)
            return r;
    return -1;
}

// Types into the "DR(CR)" cell of the account as a user does, leaving the editor open.
void type(PeriodEndBalancesDialog& d, const QString& number, const QString& text)
{
    QTableView* g = grid(d);
    // Column 2 is the DR(CR) amount column, the only one the model marks editable.
    const QModelIndex index = g->model()->index(rowOf(d, number), 2);
    g->setCurrentIndex(index);
    g->edit(index);
    // The cell's line editor lives in the viewport while editing; the text is set but not
    // committed, so each test decides whether Enter, leaving the cell or OK commits it.
    auto* editor = g->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(text);
}

// The total label's text, which the tests compare with the formatted sum of the amount column.
QString total(const QDialog& d)
{
    return d.findChild<QLabel*>("lblTotal")->text();
}

qint64 storedUnits(const ModelFixture& f, const QString& number, const QString& isoDate)
{
    return f.value("SELECT b.amount FROM GLAccountBalance b JOIN GLAccount a ON a.glAcctID = b.glAcctID "
                   "WHERE a.glacctnbr = ? AND b.Date = ?",
                   {number, isoDate})
        .toLongLong();
}

// Writes the bytes to a file in the folder and returns its path; used both for import sources and
// to plant files in the import folder.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    return TestDb::textFile(folder, name, bytes);
}

// "number|amount" lines as the import reads them from a file.
// Rows written as "number|amount"; the amount "=" stands for a workbook's formula cell without a
// stored result.
BalanceRows balanceRows(const QStringList& lines)
{
    BalanceRows rows;
    for (const QString& line : lines) {
        // section with only a start index keeps everything after the first '|', so the number is
        // the part before it and the amount is the rest.
        const QString amount = line.section('|', 1);
        // A formula row keeps an empty amount text and sets the last field, so the import reports
        // it as a formula without a stored result rather than as an invalid amount.
        rows.append({line.section('|', 0, 0), amount == "=" ? QString() : amount, {}, 0, amount == "="});
    }
    return rows;
}

} // namespace

void tst_PeriodEndBalances::editorShowsEveryAccount()
{
    ModelFixture f(true);
    PeriodEndBalancesDialog d;
    // On a month with no rows every account still appears, each at 0.00.
    d.initialize(kEmptyMonth);
    QCOMPARE(d.windowTitle(), QStringLiteral("Period End Balances"));
    QCOMPARE(d.findChild<CompoundDialogTitlePanel*>("m_title")->subTitle(), QStringLiteral("As of January 31, 2020"));
    const QAbstractItemModel* m = grid(d)->model();
    QCOMPARE(m->rowCount(), f.rows("GLAccount")); // inactive accounts too
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("DR(CR)"));
    QCOMPARE(cell(d, 0, 0), QStringLiteral("1010")); // in number order
    QCOMPARE(cell(d, 0, 2), QStringLiteral("0.00"));
    QCOMPARE(total(d), QStringLiteral("0.00"));
    // Only the DR(CR) column accepts edits; number and name are read-only.
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);

    // A second dialog on the month with stored rows shows the stored amounts, and its total must
    // equal the database sum formatted by ARCurrency::display.
    PeriodEndBalancesDialog october;
    october.initialize(kOctober);
    QCOMPARE(cell(october, rowOf(october, "1010"), 2), QStringLiteral("192,343.04"));
    const qint64 sum = f.value("SELECT sum(amount) FROM GLAccountBalance WHERE Date = '2026-10-31'").toLongLong();
    QCOMPARE(total(october), ARCurrency::display(sum));
}

void tst_PeriodEndBalances::typedAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // "" when refused
    // Cents are truncated, not rounded: 1234.567 keeps .56.
    QTest::newRow("cents kept, further digits dropped") << "1234.567" << "1,234.56";
    QTest::newRow("a credit") << "-20" << "(20.00)";
    QTest::newRow("parentheses") << "(12.00)" << "(12.00)";
    QTest::newRow("grouped") << "1,234.5" << "1,234.50";
    QTest::newRow("blank is nothing") << "" << "0.00";
    QTest::newRow("letters") << "abc" << "";
    QTest::newRow("misplaced comma") << "12,3.4" << "";
    // This row and the next both exceed the largest entry, 9,223,372,036,854.77, named in the
    // summaries below; fourteen integer digits already pass it.
    QTest::newRow("too large for the money type") << "1e30" << "";
    QTest::newRow("fourteen digits are too large") << "10000000000000" << "";
    // Typed and shown with the separators of the user's locale.
    QTest::newRow("German: a decimal comma") << "7,5" << "7,50";
    // In German, '.' groups and ',' marks decimals: -1.234,567 is -1234.567, truncated to -1234.56
    // and shown in parentheses.
    QTest::newRow("German: grouped, a credit") << "-1.234,567" << "(1.234,56)";
    QTest::newRow("German: an English amount") << "1,234.56" << "";
    // In neither locale is a leading group of 0 accepted as grouping, and the three digits after
    // the separator are not taken as decimals either.
    QTest::newRow("German: a first group of zero is no grouping") << "0.005" << "";
    QTest::newRow("a first group of zero is no grouping") << "0,005" << "";
}

void tst_PeriodEndBalances::typedAmounts()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // A default-constructed QLocale copies the current default, and the scope guard puts it back
    // even when a check below returns early.
    const QLocale saved;
    if (QByteArray(QTest::currentDataTag()).startsWith("German:"))
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    ModelFixture f(true);
    PeriodEndBalancesDialog d;
    d.initialize(kEmptyMonth);
    type(d, "1020", typed);
    const bool committed = QMetaObject::invokeMethod(&d, "accept"); // OK commits the cell first
    QVERIFY(committed);
    const int row = rowOf(d, "1020");
    // An empty expected text marks an entry that must be refused.
    if (shown.isEmpty()) {
        // Refused: said so, nothing stored, the dialog open, the balance as it was.
        QCOMPARE(f.seams.prompter.messages.size(), 1);
        // A number too large is told so, with the range allowed; any other text asks for nnnn.nn,
        // with the user's decimal separator.
        const bool tooLarge = QByteArray(QTest::currentDataTag()).contains("too large");
        const QString form = QByteArray(QTest::currentDataTag()).startsWith("German:") ? "nnnn,nn" : "nnnn.nn";
        QCOMPARE(f.seams.prompter.lastText(), tooLarge ? ARCurrency::refusedEntryMessage(typed)
                                                       : QStringLiteral("Please enter an amount in %1 format.").arg(form));
        QCOMPARE(f.seams.prompter.lastText().startsWith(QStringLiteral("The amount is too large.")), tooLarge);
        QVERIFY(!d.isHidden() || d.result() != QDialog::Accepted);
        // No audit row for the month means nothing was written, since OK writes an audit row with
        // each balance row.
        QCOMPARE(f.rows("GLAccountBalanceAudit WHERE Date = '2020-01-31'"), 0);
        // The refused text is not kept in the model: the cell shows zero in the locale's format.
        QCOMPARE(cell(d, row, 2), ARCurrency::localeDisplay(0));
        return;
    }
    QCOMPARE(cell(d, row, 2), shown);
    // The month started empty, so the total equals the one typed amount.
    QCOMPARE(total(d), shown);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Formatting the stored units gives back the shown text, so the grid, the total and the
    // database agree.
    QCOMPARE(ARCurrency::localeDisplay(storedUnits(f, "1020", "2020-01-31")), shown);
}

void tst_PeriodEndBalances::okStoresWhatIsShown()
{
    ModelFixture f(true);
    // Counted beforehand because the fixture's other months already hold audit rows.
    const qint64 auditBefore = f.rows("GLAccountBalanceAudit");
    PeriodEndBalancesDialog d;
    d.initialize(kEmptyMonth);
    type(d, "1010", "100.10");
    grid(d)->setCurrentIndex(grid(d)->model()->index(0, 0)); // leaving the cell ends its edit
    QCOMPARE(total(d), QStringLiteral("100.10"));
    // Clicking the button, rather than calling accept, runs the dialog's own OK path.
    d.findChild<QPushButton*>("OKButton")->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Every account gets its row for the date, each with its audit row; the edit as shown.
    QCOMPARE(f.rows("GLAccountBalance WHERE Date = '2020-01-31'"), f.rows("GLAccount"));
    QCOMPARE(f.rows("GLAccountBalanceAudit") - auditBefore, f.rows("GLAccount"));
    // 100.10 at ten thousand units each is 1001000, and as the month's only non-zero row it is
    // also the month's sum.
    QCOMPARE(storedUnits(f, "1010", "2020-01-31"), 1001000);
    QCOMPARE(f.value("SELECT sum(amount) FROM GLAccountBalance WHERE Date = '2020-01-31'").toLongLong(), 1001000);
}

void tst_PeriodEndBalances::okKeepsWhatOthersSaved()
{
    ModelFixture f(true);
    PeriodEndBalancesDialog d;
    d.initialize(kOctober);
    // Meanwhile another user signs 1020 off, changes the amount of 1030 and stores a row of an
    // account that had none.
    f.value("UPDATE GLAccountBalance SET reviewedBy = 'Other', comment = 'checked' WHERE Date = '2026-10-31' AND "
            "glAcctID = (SELECT glAcctID FROM GLAccount WHERE glacctnbr = '1020')");
    f.value("UPDATE GLAccountBalance SET amount = 777700 WHERE Date = '2026-10-31' AND "
            "glAcctID = (SELECT glAcctID FROM GLAccount WHERE glacctnbr = '1030')");
    const QString missing = f.value("SELECT glacctnbr FROM GLAccount a WHERE NOT EXISTS (SELECT 1 FROM "
                                    "GLAccountBalance b WHERE b.glAcctID = a.glAcctID AND b.Date = '2026-10-31')")
                                .toString();
    QVERIFY(!missing.isEmpty());
    // The inserted row gives the account that had none 500 units; OK must keep that amount and
    // must not add a second row for it.
    f.value("INSERT INTO GLAccountBalance (glAcctID, Date, amount) SELECT glAcctID, '2026-10-31', 500 FROM GLAccount "
            "WHERE glacctnbr = ?",
            {missing});
    // Only 1020 is edited in the dialog; its amount, 5, becomes 50000 units.
    type(d, "1020", "5");
    d.findChild<QPushButton*>("OKButton")->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(storedUnits(f, "1020", "2026-10-31"), 50000);
    // The other user's sign-off on 1020 survives the amount change made by OK.
    QCOMPARE(f.value("SELECT b.reviewedBy || '/' || b.comment FROM GLAccountBalance b JOIN GLAccount a ON a.glAcctID = "
                     "b.glAcctID WHERE glacctnbr = '1020' AND Date = '2026-10-31'")
                 .toString(),
             QStringLiteral("Other/checked"));
    // 1030 was not edited here, so OK leaves the other user's 777700 in place instead of writing
    // back the amount the dialog loaded.
    QCOMPARE(storedUnits(f, "1030", "2026-10-31"), 777700);
    QCOMPARE(storedUnits(f, missing, "2026-10-31"), 500);
    // Still one row per account and date: the row stored meanwhile was not duplicated.
    QCOMPARE(f.rows("GLAccountBalance WHERE Date = '2026-10-31'"), f.rows("GLAccount"));
    // The audit row of the change records the row as it now stands, the sign-off included.
    QCOMPARE(f.value("SELECT reviewedBy || '/' || amount FROM GLAccountBalanceAudit WHERE Activity = 'UPDATE' ORDER BY AuditId DESC LIMIT 1")
                 .toString(),
             QStringLiteral("Other/50000"));
}

void tst_PeriodEndBalances::failedOkLosesNothing_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QByteArray>("imported"); // the file imported, else the amount is typed
    QTest::addColumn<QString>("message");     // empty: a write that fails, then works
    QTest::newRow("a write that fails") << kEmptyMonth << QByteArray() << QString();
    // The account's balance at the date stays behind its delete: no place for the amount.
    const QString deleted = "Account 1150 was deleted by Robin Chen at ";
    QTest::newRow("typed into a deleted account") << kOctober << QByteArray() << deleted;
    QTest::newRow("imported into a deleted account") << kOctober << QByteArray("1150,42\r\n") << deleted;
    if (TestDb::onServer()) // a desk whose database role may read the balances but not change them
        QTest::newRow("a role that may only read")
            << kOctober << QByteArray()
            << "The database role 'corvantis_reader' may not change the period-end balances, so nothing was stored.";
}

void tst_PeriodEndBalances::failedOkLosesNothing()
{
    QFETCH(QString, date);
    QFETCH(QByteArray, imported);
    QFETCH(QString, message);
    ModelFixture f(true);
    // The role case is recognised by its message text.
    const bool reader = message.startsWith("The database role");
    if (reader) {
        // Creating the role tolerates one that already exists, so the test also runs against a
        // server where it was made before.
        TestDb::serverAdmin("DO $$ BEGIN CREATE ROLE corvantis_reader LOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$");
        Db::exec(f.db, "GRANT SELECT ON ALL TABLES IN SCHEMA public TO corvantis_reader");
        // Connections opened after this log in as the reading role, which the grant above allows
        // to select but not to change rows.
        Global::mainDatabasePath.replace("//corvantis@", "//corvantis_reader@");
    }
    PeriodEndBalancesDialog d;
    d.initialize(date);
    // The amount 42 reaches 1150 either by typing or, when a file is given, by importing it;
    // either way it sits only in the dialog until OK.
    if (imported.isEmpty())
        type(d, "1150", "42");
    else
        d.importBalances(writeFile(f.seams.folder(), "b.csv", imported));
    if (message.isEmpty()) {
        // Makes writes to the audit table fail, so the OK below fails while storing.
        f.breakAudit("GLAccountBalanceAudit");
    } else if (!reader) { // another user deletes the account in the account setup
        // The delete runs as another user through GLAccount::remove, the same call the account
        // setup uses, and the user is set back before OK.
        Global::userName = "reviewer";
        GLAccount other;
        other.Load(f.value("SELECT glAcctID FROM GLAccount WHERE glacctnbr = '1150'").toString());
        other.remove();
        Global::userName = "preparer";
    }
    // One text of audit count, balance row count and amount sum: any row the failed OK wrote,
    // deleted or changed would alter it.
    const QString stored = "SELECT (SELECT count(*) FROM GLAccountBalanceAudit) || '/' || count(*) || '/' || "
                           "sum(amount) FROM GLAccountBalance";
    const QVariant before = f.value(stored);
    // Cleared so that the one message counted is the one OK raises, not the import summary shown
    // before.
    f.seams.prompter.clear();
    d.findChild<QPushButton*>("OKButton")->click();
    QCOMPARE(f.seams.prompter.messages.size(), 1);
    // contains with an empty message passes for any text, so the failing-write row checks only
    // that exactly one message appeared.
    QVERIFY2(f.seams.prompter.lastText().contains(message), qPrintable(f.seams.prompter.lastText()));
    QVERIFY(d.result() != QDialog::Accepted);
    QCOMPARE(f.value(stored), before);
    // The typed or imported 42 stays in the grid, so the user can press OK again without redoing
    // the work.
    QCOMPARE(cell(d, rowOf(d, "1150"), 2), QStringLiteral("42.00"));
    if (!message.isEmpty())
        return;
    // Mended, the same OK stores it all.
    f.mendAudit();
    d.findChild<QPushButton*>("OKButton")->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(f.rows("GLAccountBalance WHERE Date = '2020-01-31'"), f.rows("GLAccount"));
    // 42 at ten thousand units each.
    QCOMPARE(storedUnits(f, "1150", "2020-01-31"), 420000);
}

void tst_PeriodEndBalances::cancelStoresNothing()
{
    ModelFixture f(true);
    const qint64 audit = f.rows("GLAccountBalanceAudit");
    const qint64 before = storedUnits(f, "1010", "2026-10-31");
    PeriodEndBalancesDialog d;
    d.initialize(kOctober);
    type(d, "1010", "1");
    d.importBalances(writeFile(f.seams.folder(), "b.csv", "1020,99\r\n"));
    // Escape rejects the dialog after both a typed and an imported change: neither reaches the
    // table and no audit row is added.
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(storedUnits(f, "1010", "2026-10-31"), before);
    QCOMPARE(f.rows("GLAccountBalanceAudit"), audit);
}

void tst_PeriodEndBalances::summaries_data()
{
    QTest::addColumn<QStringList>("rows"); // "number|amount"
    QTest::addColumn<QString>("summary");
    // Each refused row reads " - 'amount'\tinto Account\t'number'\treason\r\n", after the net and
    // its trailing space.
    QTest::newRow("one known, one unknown")
        << QStringList{"1010|1234.56", "9999|12"}
        << "1" + head + "1,234.56 " + refused + " - '12'\tinto Account\t'9999'\tinvalid account\r\n";
    // An unknown account with a bad amount is reported as "both items invalid"; a date counts as
    // an invalid amount, not as a number.
    QTest::newRow("amount and both invalid, a workbook's date")
        << QStringList{"1010|abc", "9999|abc", "1020|1e30", "1030|12/31/2026"}
        << "0" + head + "0.00 " + refused + " - 'abc'\tinto Account\t'1010'\tamount invalid\r\n" +
               " - 'abc'\tinto Account\t'9999'\tboth items invalid\r\n" +
               " - '1e30'\tinto Account\t'1020'\tamount too large (more than 9,223,372,036,854.77)\r\n" +
               " - '12/31/2026'\tinto Account\t'1030'\tamount invalid\r\n";
    // The largest entry is 9,223,372,036,854.77: .78 is refused, while .775 truncates to .77 and
    // is imported, so the count is 1 and the net is that largest entry.
    QTest::newRow("amounts past the range name it")
        << QStringList{"1010|900000000000000", "1020|9e14", "1030|-9e14", "1050|(900,000,000,000,000.00)",
                       "1150|9223372036854.78", "1100|9223372036854.775", "9999|9e14"}
        << "1" + head + "9,223,372,036,854.77 " + refused +
               " - '900000000000000'\tinto Account\t'1010'\tamount too large (more than 9,223,372,036,854.77)\r\n" +
               " - '9e14'\tinto Account\t'1020'\tamount too large (more than 9,223,372,036,854.77)\r\n" +
               " - '-9e14'\tinto Account\t'1030'\tamount too large (less than -9,223,372,036,854.77)\r\n" +
               " - '(900,000,000,000,000.00)'\tinto Account\t'1050'\tamount too large (less than "
               "-9,223,372,036,854.77)\r\n" +
               " - '9223372036854.78'\tinto Account\t'1150'\tamount too large (more than 9,223,372,036,854.77)\r\n" +
               " - '9e14'\tinto Account\t'9999'\tboth items invalid\r\n";
    // An empty amount from a formula gets its own reason; with an unknown account it is still
    // "both items invalid".
    QTest::newRow("a formula without a stored result")
        << QStringList{"1010|=", "9999|=", "1020|5"}
        << "1" + head + "5.00 " + refused + " - ''\tinto Account\t'1010'\tformula without a stored result\r\n" +
               " - ''\tinto Account\t'9999'\tboth items invalid\r\n";
    // Only 1,234 is grouped correctly and is read as 1234.00; a leading group of 0 and groups of
    // two digits are refused.
    QTest::newRow("malformed groupings")
        << QStringList{"1010|0,005", "1020|-0,005.00", "1030|1,23,456.00", "1040|1,234"}
        << "1" + head + "1,234.00 " + refused + " - '0,005'\tinto Account\t'1010'\tamount invalid\r\n" +
               " - '-0,005.00'\tinto Account\t'1020'\tamount invalid\r\n" +
               " - '1,23,456.00'\tinto Account\t'1030'\tamount invalid\r\n";
    // A spreadsheet's CSV under French or German, plain or as shown: the refusal says what the
    // import reads instead; a comma before three digits may group thousands, and gets no guess.
    const QString comma = "\tamount invalid (the import reads %1; or save the file as a workbook, where "
                          "amounts are numbers)\r\n";
    // Each hint shows the amount as a decimal comma would give it: "-1.234,5" as -1234.5, "1
    // 234,56" with a narrow no-break space as 1234.56, and "7,1234", four digits after its comma,
    // as 7.1234.
    QTest::newRow("decimal commas")
        << QStringList{"1010|1234,56", "1020|-1.234,5", "1030|1\u202F234,56", "1040|0,005", "1050|7,1234"}
        << "0" + head + "0.00 " + refused + " - '1234,56'\tinto Account\t'1010'" + comma.arg("1234.56") +
               " - '-1.234,5'\tinto Account\t'1020'" + comma.arg("-1234.5") +
               " - '1\u202F234,56'\tinto Account\t'1030'" + comma.arg("1234.56") +
               " - '0,005'\tinto Account\t'1040'\tamount invalid\r\n" +
               " - '7,1234'\tinto Account\t'1050'" + comma.arg("7.1234");
    // Both rows count and both enter the net, 10 + (-25.50) = (15.50), while the account keeps
    // only the last one, -25.509 truncated to -25.50.
    QTest::newRow("listed twice: both counted, the last wins")
        << QStringList{"1010|10", "1010|-25.509"} << "2" + head + "(15.50)";
    // Net: 1,000,000,000,000.00 - 12.34 - 0.50 = 999,999,999,987.16.
    QTest::newRow("exponent, cents truncated, parentheses")
        << QStringList{"1010|1e12", "1020|-12.349", "1030|(0.50)"} << "3" + head + "999,999,999,987.16 ";
    // No rows: a count of 0, a zero net and no refused list.
    QTest::newRow("nothing") << QStringList{} << "0" + head + "0.00 ";
    // In units, 101 largest entries pass the 64-bit range, but the closing negative row brings the
    // net back to 100 of them, 922,337,203,685,477.00.
    QTest::newRow("past the range on the way, the net fits")
        << (QStringList(101, "1010|9223372036854.77") << "1020|-9223372036854.77")
        << "102" + head + "922,337,203,685,477.00 ";
}

void tst_PeriodEndBalances::summaries()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, summary);
    ModelFixture f(true);
    GLAccountBalanceList list;
    // apply works on the loaded list only; nothing is stored in this test.
    list.Load(kEmptyMonth);
    const BalancesImportOutcome outcome = BalancesImport::apply(balanceRows(rows), list);
    QCOMPARE(outcome.summary(), summary);
    // -25.50 is -255000 units.
    if (QTest::currentDataTag() == QByteArrayLiteral("listed twice: both counted, the last wins"))
        QCOMPARE(list.getGLAccountBalance("1010").getAdjustedAmount().units(), -255000);
}

void tst_PeriodEndBalances::importNamesOneAccount_data()
{
    QTest::addColumn<QStringList>("rows"); // "number|amount"
    QTest::addColumn<QString>("deleted");  // an account another user deletes once the list is loaded
    QTest::addColumn<QString>("summary");  // from the count on
    QTest::addColumn<QString>("amounts");  // STRASSE, straße
    // straße takes 100 and STRASSE takes 200: a number that matches one account exactly goes to
    // that account, even though both numbers fold alike.
    QTest::newRow("each number names its own account")
        << QStringList{"stra\u00dfe|100.00", "STRASSE|200.00"} << "" << "2" + head + "300.00 " << "200/100";
    // "Strasse" matches neither exactly and folds to both, so it is refused; the later STRASSE row
    // with 1 stands, and "x" is refused.
    QTest::newRow("a number that is neither names two")
        << QStringList{"Strasse|5", "STRASSE|1", "STRASSE|x"} << ""
        << "1" + head + "1.00 " + refused + " - '5'\tinto Account\t'Strasse'\tnames two accounts\r\n" +
               " - 'x'\tinto Account\t'STRASSE'\tamount invalid\r\n"
        << "1/0";
    // 1020 is gone from the database but still in the loaded list; its valid row is refused as
    // deleted meanwhile, its invalid one as both items invalid.
    QTest::newRow("an account deleted meanwhile")
        << QStringList{"1020|7", "stra\u00dfe|1", "1020|x"} << "1020"
        << "1" + head + "1.00 " + refused + " - '7'\tinto Account\t'1020'\taccount deleted meanwhile\r\n" +
               " - 'x'\tinto Account\t'1020'\tboth items invalid\r\n"
        << "0/1";
}

void tst_PeriodEndBalances::importNamesOneAccount()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, deleted);
    QFETCH(QString, summary);
    QFETCH(QString, amounts);
    ModelFixture f(true);
    // Two numbers that are one name under the rule, both stored before it folded "ß" as "ss".
    for (const QString& number : {QStringLiteral("STRASSE"), QStringLiteral("stra\u00dfe")})
        Db::exec(f.db, "INSERT INTO GLAccount (glacctnbr, name, active) VALUES (?, ?, 'Yes')", {number, number});
    GLAccountBalanceList list;
    list.Load(kEmptyMonth);
    // The delete comes after Load, so the list still holds the account when apply runs.
    if (!deleted.isEmpty())
        Db::exec(f.db, "DELETE FROM GLAccount WHERE glacctnbr = ?", {deleted});
    const BalancesImportOutcome outcome = BalancesImport::apply(balanceRows(rows), list);
    QCOMPARE(outcome.summary(), summary);
    // OK stores what the summary said: the net is what the month now holds.
    list.applyAmountEdit();
    QCOMPARE(f.value("SELECT sum(amount) FROM GLAccountBalance WHERE Date = '2020-01-31'").toLongLong(),
             outcome.net.units());
    // Units divided by ten thousand give whole amounts, in the order STRASSE/straße.
    QCOMPARE(QStringLiteral("%1/%2")
                 .arg(storedUnits(f, "STRASSE", "2020-01-31") / 10000)
                 .arg(storedUnits(f, "stra\u00dfe", "2020-01-31") / 10000),
             amounts);
}

void tst_PeriodEndBalances::importThroughTheDialogs()
{
    ModelFixture f(true);
    // The copies are the user's alone, whatever the umask, in a folder an older version left open.
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
    const QString importFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Corvantis/import";
    QVERIFY(QDir().mkpath(importFolder));
    // The folder is made wider than the owner's own rights before the import, so the checks below
    // see the import narrow it.
    QVERIFY(QFile::setPermissions(importFolder, QFileDevice::Permissions(0x7755)));
    PeriodEndBalancesDialog d;
    d.initialize(kEmptyMonth);
    const QString file = writeFile(f.seams.folder(), "BAL.CSV", "1010,1234.567\r\n1020,-20\r\n9999,5\r\n");
    f.seams.chooser.answers = {file};
    QString companyTitle, subtitle;
    // Replaces the modal run of the import dialog: it reads the title panel, presses OK before any
    // file is chosen, browses to the scripted answer, presses OK again, and returns 1 only when
    // the dialog approved.
    d.setDialogRunner([&](QDialog& dialog) {
        auto* import = qobject_cast<PeriodEndBalancesImportDialog*>(&dialog);
        companyTitle = dialog.findChild<CompoundDialogTitlePanel*>("m_titlePanel")->title();
        subtitle = dialog.findChild<CompoundDialogTitlePanel*>("m_titlePanel")->subTitle();
        dialog.findChild<QPushButton*>("OKButton")->click(); // no file yet: said so, stays open
        dialog.findChild<QPushButton*>("cmdBrowse")->click();
        dialog.findChild<QPushButton*>("OKButton")->click();
        return import->isApproved() ? 1 : 0;
    });
    // The import button runs the import dialog through the runner above, then imports the chosen
    // file.
    d.findChild<QPushButton*>("cmdImport")->click();
    QCOMPARE(companyTitle, QStringLiteral("Harbor Point Supply Co."));
    QCOMPARE(subtitle, QStringLiteral("For the Period Ending January 31, 2020"));
    QCOMPARE(f.seams.chooser.filters.value(0), QStringLiteral("Microsoft Excel Files (*.xls)|*.xls|Microsoft Excel Files "
                                                                "(*.xlsx)|*.xlsx|Comma Separated Value Files (*.csv)|*.csv"));
    // Two prompts: the request to browse, from the first OK, and then the import summary.
    QCOMPARE(f.seams.prompter.messages.size(), 2);
    QCOMPARE(f.seams.prompter.messages[0].text,
             QStringLiteral("Please select the location of the period end balance import button by clicking the Browse "
                            "button."));
    QCOMPARE(f.seams.prompter.lastTitle(), QStringLiteral("Import Summary"));
    // 9999 is refused, so two of the three rows count.
    QVERIFY(f.seams.prompter.lastText().startsWith("2 account balances were imported into Corvantis."));
    // The grid and its total follow the import at once, and show what OK stores.
    QCOMPARE(cell(d, rowOf(d, "1010"), 2), QStringLiteral("1,234.56"));
    QCOMPARE(cell(d, rowOf(d, "1020"), 2), QStringLiteral("(20.00)"));
    // 1,234.56 plus (20.00) is 1,214.56; 1234.567 lost its third decimal.
    QCOMPARE(total(d), QStringLiteral("1,214.56"));
    // The copy is named __balances with the chosen file's extension kept in its case, so BAL.CSV
    // gives .CSV.
    QVERIFY(QFile::exists(BalancesImport::importFolder() + "/__balances.CSV"));
    const QByteArray schema = [] {
        QFile ini(BalancesImport::importFolder() + "/schema.ini");
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }();
    // The schema declares no header row and reads both columns as text.
    QCOMPARE(schema, QByteArray("[__balances.csv]\r\nColNameHeader = False\r\nCol1=AccountNumber Text\r\nCol2=Amount Text\r\n"));
    // Both files end with owner read and write only, despite the umask set above.
    for (const QString& name : {QString("/__balances.CSV"), QString("/schema.ini")})
        QCOMPARE(QFileInfo(importFolder + name).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
    // The import folder and its parent are narrowed to the owner alone.
    for (const QString& folder : {importFolder, QFileInfo(importFolder).absolutePath()})
        QCOMPARE(QFileInfo(folder).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                      QFileDevice::WriteUser | QFileDevice::ExeUser);
    d.findChild<QPushButton*>("OKButton")->click();
    // OK stores the imported 1,234.56 as 12345600.
    QCOMPARE(storedUnits(f, "1010", "2020-01-31"), 12345600);
}

void tst_PeriodEndBalances::importErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: the file is not there
    QTest::addColumn<QString>("says");
    // The kind is decided by the extension, and .txt is not one the import reads.
    QTest::newRow("unknown kind") << "balances.txt" << QByteArray("1010,5\r\n")
                                  << "Encountered invalid file type. Don't know how to import .txt files";
    // No content, so this path is never written and the copy fails.
    QTest::newRow("gone since browse") << "gone.csv" << QByteArray() << "Unable to copy selected import file";
    // "1020," has no amount; the final check of importErrors shows that the good 1010 row before
    // it was not applied either.
    QTest::newRow("a bad line after good ones") << "b.csv" << QByteArray("1010,5\r\n1020,\r\n")
                                                << "Unable to read the period end balance data from the import file (CSV)";
    // CSV text under an .xlsx name; the message names the file.
    QTest::newRow("not a workbook") << "b.xlsx" << QByteArray("1010,5\r\n") << "b.xlsx";
    // Each amount is allowed, their net is not: nothing is applied and the line is named.
    QTest::newRow("a net too large") << "b.csv" << QByteArray("1010,1\r\n\r\n").append(QByteArray("1020,9000000000000\r\n").repeated(120))
                                     << "The net amount of the file is too large: from line 105 on (account '1020')";
    // A semicolon-separated file, here with a quoted amount that holds a comma, is recognised and
    // named rather than misread.
    QTest::newRow("another separator") << "b.csv" << QByteArray("1010;\"1,234.50\"\r\n1020;5\r\n")
                                       << "separates its fields with semicolons (;), not with commas";
    // Quoted account numbers before the semicolons are recognised the same way.
    QTest::newRow("another separator after quoted texts") << "b.csv" << QByteArray("\"1010\";1234.56\r\n\"1020\";5\r\n")
                                                        << "separates its fields with semicolons (;), not with commas";
    QTest::newRow("no import folder can be made") << "b.csv" << QByteArray("1010,5\r\n") << "import folder";
}

void tst_PeriodEndBalances::importErrors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    ModelFixture f(true);
    PeriodEndBalancesDialog d;
    d.initialize(kOctober);
    // The total before the import; every failure must leave it unchanged.
    const QString before = total(d);
    // Empty content stands for a file that was never written: only its path is made.
    const QString path = content.isEmpty() ? f.seams.path(name) : writeFile(f.seams.folder(), name, content);
    // A file where the import folder belongs stands for a folder that cannot be written.
    const bool blocked = QTest::currentDataTag() == QByteArrayLiteral("no import folder can be made");
    const QString importPath = QDir(BalancesImport::importFolder()).absolutePath();
    if (blocked) {
        // The folder is removed and a plain file named import put in its place, so the import
        // cannot create its folder.
        QDir(importPath).removeRecursively();
        writeFile(QFileInfo(importPath).absolutePath(), "import", "not a folder");
    }
    d.importBalances(path);
    // The blocking file is removed at once, so the import folder can be made again afterwards.
    if (blocked)
        QFile::remove(importPath);
    // Every failure shows exactly one prompt, titled Import Error, with the reason between a fixed
    // opening line and a fixed closing line.
    QCOMPARE(f.seams.prompter.messages.size(), 1);
    QCOMPARE(f.seams.prompter.lastTitle(), QStringLiteral("Import Error"));
    const QString text = f.seams.prompter.lastText();
    QVERIFY2(text.startsWith("Encountered an Unexpected Error while attempting to import period end balances: \r\n\r\n"),
             qPrintable(text));
    QVERIFY2(text.endsWith("\r\n\r\nIf you continue to encounter problems, please contact our technical support staff."),
             qPrintable(text));
    QVERIFY2(text.contains(says), qPrintable(text));
    // Nothing of the file was applied, not even the rows before the failure.
    QCOMPARE(total(d), before);
}

void tst_PeriodEndBalances::importCopies()
{
    ModelFixture f(true);
    GLAccountBalanceList list;
    list.Load(kEmptyMonth);
    const QString folder = BalancesImport::importFolder();
    // A stale copy with another case is never read: the copy of BAL.CSV is __balances.CSV.
    writeFile(folder, "__balances.csv", "1010,999\r\n");
    // The source is BAL.CSV, so its copy is __balances.CSV and the stale lowercase file is not
    // what gets read: 1010 gets 1, that is 10000 units.
    BalancesImport::run(writeFile(f.seams.folder(), "BAL.CSV", "1010,1\r\n"), list);
    QCOMPARE(list.getGLAccountBalance("1010").getAdjustedAmount().units(), 10000);
    // Choosing the import folder's own copy reads it and leaves it whole.
    const QString own = folder + "/__balances.csv";
    // Importing the copy itself: 999 is read as 9990000 units, and the file still holds its one
    // line afterwards.
    const BalancesImportOutcome outcome = BalancesImport::run(own, list);
    QCOMPARE(outcome.imported, 1);
    QCOMPARE(list.getGLAccountBalance("1010").getAdjustedAmount().units(), 9990000);
    QFile copy(own);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("1010,999\r\n"));
    copy.close();
    // A copy the disk cuts short (a file-size limit stands in for a full disk) imports nothing and
    // leaves the previous copy whole.
    const QString longer = writeFile(f.seams.folder(), "long.csv", "1010,5\r\n1020,6\r\n1030,7\r\n1040,8\r\n");
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 20 bytes is less than long.csv's 32, four lines of 8 bytes, so the copy is cut short.
    small.rlim_cur = 20;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    try {
        BalancesImport::run(longer, list);
    } catch (const AppError& e) {
        error = e.description();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY2(error.contains("Unable to copy selected import file"), qPrintable(error));
    QCOMPARE(list.getGLAccountBalance("1010").getAdjustedAmount().units(), 9990000);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("1010,999\r\n"));
    // An existing schema.ini is left as it is.
    writeFile(folder, "schema.ini", "mine");
    BalancesImport::createSchemaIniFileIfNecessary(folder);
    QFile ini(folder + "/schema.ini");
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), QByteArray("mine"));
}

void tst_PeriodEndBalances::importsEveryKind_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("amount1020");
    QTest::addColumn<QString>("amount1050");
    // The CSV fixture holds other amounts for 1020 and 1050 than the two workbook fixtures.
    QTest::newRow("csv") << "balances.csv" << "-200000" << "1000";
    QTest::newRow("xls") << "balances.xls" << "1000" << "75000";
    QTest::newRow("xlsx") << "balances.xlsx" << "1000" << "75000";
}

void tst_PeriodEndBalances::importsEveryKind()
{
    QFETCH(QString, fixture);
    QFETCH(QString, amount1020);
    QFETCH(QString, amount1050);
    ModelFixture f(true);
    PeriodEndBalancesDialog d;
    d.initialize(kEmptyMonth);
    // The fixtures folder comes from a build-time macro.
    d.importBalances(QStringLiteral(CORVANTIS_FIXTURES "/") + fixture);
    QCOMPARE(f.seams.prompter.lastTitle(), QStringLiteral("Import Summary"));
    const QString summary = f.seams.prompter.lastText();
    QVERIFY2(summary.startsWith("2 account balances were imported into Corvantis."), qPrintable(summary));
    // Every fixture has account 1030 with the amount "abc", which is refused, and two rows that
    // are imported.
    QVERIFY2(summary.contains(" - 'abc'\tinto Account\t'1030'\tamount invalid\r\n"), qPrintable(summary));
    d.findChild<QPushButton*>("OKButton")->click();
    QCOMPARE(QString::number(storedUnits(f, "1020", "2020-01-31")), amount1020);
    QCOMPARE(QString::number(storedUnits(f, "1050", "2020-01-31")), amount1050);
}

void tst_PeriodEndBalances::importSaysWhatItLeftOut_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("summary");
    // Only the row worth 100.00 is imported; the two amounts written with separators are refused
    // and quoted as they stand.
    QTest::newRow("an unquoted thousands separator")
        << "split-thousands.csv"
        << "1" + head + "100.00 " + refused + " - '1,234.56'\tinto Account\t'1310'\tamount invalid\r\n" +
               " - '$1,000.00'\tinto Account\t'1030'\tamount invalid\r\n";
    // The import stops at the first row without an account number and names the row below it that
    // still held data.
    QTest::newRow("data below the first empty row")
        << "blank-row-midway.xlsx"
        << "6" + head +
               "(895.02)\r\n\r\nThe import stopped at row 7, the first row without an account number; "
               "row 8 below it holds data that was not imported.";
}

void tst_PeriodEndBalances::importSaysWhatItLeftOut()
{
    QFETCH(QString, fixture);
    QFETCH(QString, summary);
    ModelFixture f(true);
    PeriodEndBalancesDialog d;
    d.initialize("11/30/2026");
    d.importBalances(QStringLiteral(CORVANTIS_FIXTURES "/") + fixture);
    QCOMPARE(f.seams.prompter.lastTitle(), QStringLiteral("Import Summary"));
    QCOMPARE(f.seams.prompter.lastText(), summary);
}

void tst_PeriodEndBalances::amountsLineUpOnTheDecimalPoint()
{
    ModelFixture f(true);
    PeriodEndBalancesDialog d;
    d.initialize("11/30/2026");
    d.resize(d.sizeHint() + QSize(150, 0)); // an enlarged editor keeps the total under its column
    d.show();
    // Lets the shown dialog lay out before any position is measured.
    QCoreApplication::processEvents();
    auto* grid = d.findChild<QTableView*>("grd");
    auto* total = d.findChild<QLabel*>("lblTotal");
    const int amount = BalancesModel::AmountColumn;
    // The amount column's right edge, mapped from viewport coordinates into the dialog's.
    const int columnRight =
        grid->viewport()
            ->mapTo(&d, QPoint(grid->columnViewportPosition(amount) + grid->columnWidth(amount), 0))
            .x();
    // QRect::topRight lies one pixel left of the rectangle's end, hence the +1 so both edges are
    // compared alike.
    const int textRight = total->mapTo(&d, total->contentsRect().topRight()).x() + 1;
    // The total's text must end where the column's right margin for that text begins, within one
    // pixel.
    QVERIFY2(qAbs(textRight - (columnRight - GridView::amountRightMargin(grid, total->text()))) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(textRight).arg(columnRight)));
    // A positive leaves the room of the ")" that closes a negative.
    QCOMPARE(GridView::amountRightMargin(grid, "1.00") - GridView::amountRightMargin(grid, "(1.00)"),
             grid->fontMetrics().horizontalAdvance(QLatin1Char(')')));
}

// The total is exact whatever the running sum, shows whole however wide, and one too large for the
// money type says so in its box: the editor stays open with the typed work.
void tst_PeriodEndBalances::totalAtTheExtremes_data()
{
    // The largest single entry in units; the rows below are built from it.
    const qint64 max = ARCurrency::largestEntry().units();
    QTest::addColumn<QList<qint64>>("balances"); // of accounts added
    QTest::addColumn<QString>("typed");          // then typed into 1010, Enter
    QTest::addColumn<QString>("total");
    // 100 largest entries come within 57,807 units of the 64-bit limit, so typing 1.00, which is
    // 10000 units, into 1010 pushes the total past it.
    QTest::newRow("past the range once typed") << QList<qint64>(100, max) << "1.00" << ARCurrencySum::tooLargeText();
    // The running sum passes the 64-bit range at the 101st row, and the final -max brings it back
    // to 100 largest entries.
    QTest::newRow("past the range on the way, the total fits")
        << (QList<qint64>(101, max) << -max) << "" << "922,337,203,685,477.00";
    // 2000900000000 units is 200,090,000.00.
    QTest::newRow("a total wider than the column") << QList<qint64>{2000900000000} << "" << "200,090,000.00";
    // The negative of the widest total, shown with both parentheses.
    QTest::newRow("the widest credit") << QList<qint64>(100, -max) << "" << "(922,337,203,685,477.00)";
}

void tst_PeriodEndBalances::totalAtTheExtremes()
{
    QFETCH(QList<qint64>, balances);
    QFETCH(QString, typed);
    QFETCH(QString, total);
    ModelFixture f(true);
    // The added accounts and balances are inserted in one transaction and committed before the
    // dialog loads them.
    Db::Transaction tx(f.db);
    // Each new account is numbered 90000 plus its index and gets one balance on 2020-01-31 with a
    // zero target.
    for (int i = 0; i < balances.size(); ++i)
        Db::exec(f.db,
                 "INSERT INTO GLAccountBalance (glAcctID, Date, amount, targetAmount) VALUES (?, ?, ?, 0)",
                 {Db::insertReturningId(f.db, "INSERT INTO GLAccount (glacctnbr) VALUES (?)",
                                        {QString::number(90000 + i)}),
                  "2020-01-31", balances[i]});
    tx.commit();
    PeriodEndBalancesDialog d;
    d.initialize(kEmptyMonth);
    d.show();
    if (!typed.isEmpty()) {
        type(d, "1010", typed);
        // Enter commits the cell instead of OK, so the dialog stays open for the checks below.
        QTest::keyClick(grid(d)->viewport()->findChild<QLineEdit*>(), Qt::Key_Return);
        QCoreApplication::processEvents(); // the grid commits a cell on Enter from its event loop
        QCOMPARE(cell(d, rowOf(d, "1010"), 2), typed);
    }
    // A too-large total raises no message and leaves the editor open.
    QVERIFY(d.isVisible() && f.seams.prompter.messages.isEmpty());
    auto* box = d.findChild<QLabel*>("lblTotal");
    QCOMPARE(box->text(), total);
    QVERIFY(box->contentsRect().width() >= box->fontMetrics().horizontalAdvance(total)); // whole
}

QTEST_MAIN(tst_PeriodEndBalances)
#include "tst_periodendbalances.moc"
