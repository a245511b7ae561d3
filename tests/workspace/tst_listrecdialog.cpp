/*
 * Drives the list reconciliation dialog without a visible user against the sample database, one Qt
 * Test slot per behaviour, with each data-driven slot fed by its _data companion. Each slot builds
 * a Fixture, which logs a user in by setting the Global user name, report name and permission, and
 * then opens a ListRecDialog on account 20 at kDate. Controls are found by object name through
 * child() and driven with click, typeInto and selectRow. Item and attachment dialogs are answered
 * through setDialogRunner callbacks such as answerItem. Results are checked in GLAccountBalance
 * and ReconcilingItem columns, in audit row counts and in the messages the fixture's prompter
 * recorded.
 */
#include "amountbox.h"
#include "apperror.h"
#include "baserecpanel.h"
#include "ctlattachedfiles.h"
#include "datebox.h"
#include "glaccount.h"
#include "listrecdialog.h"
#include "modelfixture.h"
#include "msgboxutil.h"
#include "printrecorder.h"
#include "recitemdialog.h"
#include "recitemlistpanel.h"
#include "recrules.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// The list reconciliation as the tutorial's users work it, headless: signing as each right
// allows with what lands in the database, the comment rule, items added, edited and deleted with
// their audit rows, bad input in every field, failures at Save, Esc, Enter, preview and print.
class tst_ListRecDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each slot that declares a _data partner runs once per row that partner adds, and reads that
    // row's columns with QFETCH.
    void signsAsRightsAllow_data();
    void signsAsRightsAllow();
    void commentRule_data();
    void commentRule();
    void amounts_data();
    void amounts();
    void itemsAreStoredWithAudit();
    void itemDialogDates_data();
    void itemDialogDates();
    void itemDialogTextAndTiming();
    void saveFailuresKeepTheDialog();
    void newBalanceIsInserted();
    void attachmentsRetriedAfterFailure();
    void laterDatedIsToldOnce_data();
    void laterDatedIsToldOnce();
    void escEnterAndNoSelection();
    void previewAndPrint();
    void itemListDialog();
    void screenshots();
};

namespace {

// The reconciliation date in the MM/DD/YYYY form the dialogs take. The SQL in this file addresses
// the same day as '2026-11-30'.
const QString kDate = QStringLiteral("11/30/2026");

// Looks a control up by object name anywhere below the parent, so nested panels and tabs are
// searched too.
template <typename W>
W* child(QObject* parent, const QString& name)
{
    W* w = parent->findChild<W*>(name);
    // qFatal ends the whole test run, so callers can dereference the result without a null check.
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

void click(QObject* parent, const QString& name)
{
    child<QPushButton>(parent, name)->click();
}

// The tutorial with its documents database, one of its users logged in.
struct Fixture : ModelFixture
{
    // ModelFixture is built with true. The documents database location is then read from the main
    // database before the user logs in.
    explicit Fixture(const QString& user = QStringLiteral("preparer")) : ModelFixture(true)
    {
        Global::docDBPath = value("SELECT DocDBLocation FROM AttachedDocDBLocation").toString();
        Global::isDocDBValid = true;
        login(user);
    }

    // Sets the session globals directly instead of going through a login screen.
    void login(const QString& user)
    {
        Global::userName = user;
        Global::reportName = value("SELECT rptname FROM Users WHERE UserName = ?", {user}).toString();
        // Only these three user names get a right. Any other name, such as "nobody", gets an empty
        // permission.
        Global::permission = user == "admin"      ? QStringLiteral("CAN_APPROVE")
                             : user == "reviewer" ? QStringLiteral("CAN_REVIEW")
                             : user == "preparer" ? QStringLiteral("CAN_PREPARE")
                                                  : QString();
    }
    // Sets the stored sign-offs of account 2200 at the date: "P", "A", "R" signed by the
    // tutorial's users, the rest empty.
    void signOffs(const QString& state) const
    {
        // Yields the text when the state letter is present and a null QVariant otherwise. For
        // "PA", for example, the preparer and approver columns are filled and both reviewer
        // columns are set to NULL.
        const auto v = [&](QChar c, const char* text) { return state.contains(c) ? QVariant(text) : QVariant(); };
        Db::exec(db,
                 "UPDATE GLAccountBalance SET preparedBy = ?, PreparedByDate = ?, approvedBy = ?, ApprovedByDate = ?, "
                 "reviewedBy = ?, ReviewedByDate = ? WHERE glAcctID = 20 AND Date = '2026-11-30'",
                 {v('P', "Pat Rivera"), v('P', "2026-12-04"), v('A', "Alex Morgan"), v('A', "2026-12-05"),
                  v('R', "Robin Chen"), v('R', "2026-12-06")});
    }
    QVariant balanceColumn(const QString& column) const
    {
        // The column name is concatenated into the SQL, so callers pass only column names of
        // GLAccountBalance.
        return value("SELECT " + column + " FROM GLAccountBalance WHERE glAcctID = 20 AND Date = '2026-11-30'");
    }
    // Loads the account and initializes a new dialog at kDate. An AppError while opening aborts
    // the run with its source and description.
    std::unique_ptr<ListRecDialog> open(const QString& accountId = QStringLiteral("20")) const
    {
        auto dialog = std::make_unique<ListRecDialog>();
        GLAccount account;
        account.Load(accountId);
        QString date = kDate;
        try {
            dialog->initialize(account, date);
        } catch (const AppError& e) {
            qFatal("opening failed: %s %s", qPrintable(e.source()), qPrintable(e.description()));
        }
        return dialog;
    }
};

// Types text into a field as the user does and leaves it by the dialog's Save & Exit.
void typeInto(QWidget* field, const QString& text)
{
    // Focus comes first so that the focus-out handling of the field runs when another control
    // takes over.
    field->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // Selecting everything and pressing Backspace clears the old text through the keyboard.
        // keyClicks then sends each character through the field's key handling, so an empty text
        // leaves the field empty.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        // insertPlainText replaces the selection. Widgets that are neither a line edit nor a plain
        // text edit are left untouched.
        plain->selectAll();
        plain->insertPlainText(text); // as a paste would
    }
}

// Answers the item dialog: every field given is typed in, then Save & Exit (or Cancel).
DialogRunner answerItem(const QString& amount, const QString& comment, bool save = true,
                        std::function<void(QDialog&)> more = {})
{
    // A null QString skips its field, while "" is still typed. The order is comment, amount, any
    // extra steps, then the button. The callback returns the dialog's result so that the panel
    // sees Accepted or Rejected.
    return [=](QDialog& d) {
        if (!comment.isNull())
            child<QPlainTextEdit>(&d, "txtComment")->setPlainText(comment);
        if (!amount.isNull())
            typeInto(child<QLineEdit>(&d, "txtAmount"), amount);
        if (more)
            more(d);
        click(&d, save ? "OKButton" : "CancelButton");
        return d.result();
    };
}

// The row index must exist, because topLevelItem returns null for a row out of range.
void selectRow(RecItemListPanel* panel, int row)
{
    QTreeWidget* list = panel->listView();
    // The row is made current and also marked selected before Edit or Delete is clicked.
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
}

} // namespace

// One row per signing case: who logs in, which sign-offs are already stored, which box is tried,
// the column it fills and the name expected there afterwards.
void tst_ListRecDialog::signsAsRightsAllow_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("nameColumn");
    QTest::addColumn<QString>("name");
    // A non-empty value rewrites the user's right in the Users table after the Fixture has already
    // logged him in.
    QTest::addColumn<QString>("rightNow"); // his right as the dialog opens, given since his login; "": as then
    QTest::newRow("preparer prepares") << "preparer" << "" << "ChkPreparedBy" << "preparedBy" << "Pat Rivera" << "";
    QTest::newRow("approver approves") << "admin" << "P" << "ChkApprovedBy" << "approvedBy" << "Alex Morgan" << "";
    QTest::newRow("reviewer reviews") << "reviewer" << "PA" << "ChkReviewedBy" << "reviewedBy" << "Robin Chen" << "";
    // The box stays disabled, so nothing is clicked and approvedBy stays empty.
    QTest::newRow("preparer cannot approve") << "preparer" << "P" << "ChkApprovedBy" << "approvedBy" << "" << "";
    // The stored "Pat Rivera" remains. Because 'P' is already stored, no new date or audit row is
    // expected.
    QTest::newRow("approved balance is closed to the preparer")
        << "preparer" << "PA" << "ChkPreparedBy" << "preparedBy" << "Pat Rivera" << "";
    // An empty permission leaves the box closed, so preparedBy stays null.
    QTest::newRow("no right signs nothing") << "nobody" << "" << "ChkPreparedBy" << "preparedBy" << "" << "";
    // The expected name shows that the approve box follows the right stored now, not the
    // CAN_REVIEW set at login.
    QTest::newRow("reviewer made approver approves")
        << "reviewer" << "P" << "ChkApprovedBy" << "approvedBy" << "Robin Chen" << "CAN_APPROVE";
    // Holding only the approve right now, the reviewer finds the review box closed and reviewedBy
    // stays empty.
    QTest::newRow("reviewer made approver cannot review")
        << "reviewer" << "PA" << "ChkReviewedBy" << "reviewedBy" << "" << "CAN_APPROVE";
    QTest::newRow("preparer made reviewer reviews")
        << "preparer" << "PA" << "ChkReviewedBy" << "reviewedBy" << "Pat Rivera" << "CAN_REVIEW";
}

// Opens the dialog, clicks the box only when it is enabled, saves, and then checks the name, the
// date, the audit count and the untouched sign-offs.
void tst_ListRecDialog::signsAsRightsAllow()
{
    QFETCH(QString, user);
    QFETCH(QString, stored);
    QFETCH(QString, box);
    QFETCH(QString, nameColumn);
    QFETCH(QString, name);
    QFETCH(QString, rightNow);
    Fixture fx(user);
    fx.signOffs(stored);
    // Global::isLoggedIn and userID are set so that the stored rights of this user can be found.
    if (!rightNow.isEmpty()) {
        // An administrator, at his own desk, gave the user another right after he logged in.
        Global::isLoggedIn = true;
        Global::userID = fx.value("SELECT UserId FROM Users WHERE UserName = ?", {user}).toString();
        // The change goes through a second connection, so the dialog must read it from the
        // database and cannot find it in the fixture's session.
        Db::exec(Db::open(Global::mainDatabasePath, "administrator"),
                 "UPDATE Users SET ChkPreparedBy = ?, ChkReviewedBy = ?, ChkApprovedBy = ? WHERE UserName = ?",
                 {int(rightNow == "CAN_PREPARE"), int(rightNow == "CAN_REVIEW"), int(rightNow == "CAN_APPROVE"), user});
    }
    const qint64 audits = fx.rows("GLAccountBalanceAudit");
    auto dialog = fx.open();
    QCheckBox* check = child<QCheckBox>(dialog.get(), box);
    // Whether a disabled box was expected is shown by the name column: an empty expected name with
    // the box closed means nothing is written.
    const bool opened = check->isEnabled();
    if (opened)
        check->click();
    click(dialog.get(), "cmdOK");
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(fx.balanceColumn(nameColumn).toString(), name);
    // Derives the date column from the name column. For "preparedBy", left(size - 2) gives
    // "prepared", and adding "ByDate" gives "preparedByDate".
    const QString dateColumn = nameColumn.left(nameColumn.size() - 2) + "ByDate";
    // The first letter upper-cased ('P', 'A' or 'R') is compared with the stored state.
    // "approvedBy" with state "P" signs now, while "preparedBy" with state "PA" does not.
    const bool signedNow = opened && !name.isEmpty() && !stored.contains(nameColumn[0].toUpper());
    if (signedNow)
        QCOMPARE(fx.balanceColumn(dateColumn).toString(), QStringLiteral("2024-03-15")); // the clock's today
    // Save & Exit without a change records none.
    QCOMPARE(fx.rows("GLAccountBalanceAudit"), audits + (signedNow ? 1 : 0));
    if (signedNow) {
        // The newest audit row must be an UPDATE written under the logged-in user's name.
        QCOMPARE(fx.activities("GLAccountBalanceAudit").last(), QStringLiteral("UPDATE"));
        QCOMPARE(fx.value("SELECT ActivityUser FROM GLAccountBalanceAudit ORDER BY AuditId DESC LIMIT 1").toString(),
                 user);
    }
    // The other stored sign-offs are kept as they were.
    if (stored.contains('P') && nameColumn != "preparedBy")
        QCOMPARE(fx.balanceColumn("PreparedByDate").toString(), QStringLiteral("2026-12-04"));
}

void tst_ListRecDialog::commentRule_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("stored");
    // The items open at 11/30/2026 explain the credit balance of 18,852.91 exactly.
    QTest::newRow("zero difference, no comment") << "-18852.91" << "" << true;
    // One cent less than the items explain leaves a difference of 0.01, which needs a comment
    // before Save is accepted.
    QTest::newRow("difference, no comment") << "-18852.90" << "" << false;
    // A comment of only blanks and line breaks is treated as no comment.
    QTest::newRow("difference, blanks only") << "-18852.90" << "   \n " << false;
    // Quotes and an apostrophe must be stored exactly as they were entered.
    QTest::newRow("difference, comment") << "-18852.90" << "O'Brien \"x\" owes a cent" << true;
}

void tst_ListRecDialog::commentRule()
{
    QFETCH(QString, amount);
    QFETCH(QString, comment);
    QFETCH(bool, stored);
    Fixture fx;
    const qint64 audits = fx.rows("GLAccountBalanceAudit");
    auto dialog = fx.open();
    // The comment is typed before the amount, so the amount field is the one still being edited
    // when OK is clicked.
    typeInto(child<QPlainTextEdit>(dialog.get(), "txtComment"), comment);
    typeInto(dialog->baseRecPanel()->amountBox(), amount);
    click(dialog.get(), "cmdOK"); // the amount is committed first
    QCOMPARE(dialog->result() == QDialog::Accepted, stored);
    // The balance typed again as stored, without a comment, is no change to record.
    const bool changed = stored && !comment.isEmpty();
    QCOMPARE(fx.rows("GLAccountBalanceAudit"), audits + (changed ? 1 : 0));
    if (stored) {
        // An empty comment must be stored as NULL, not as an empty string.
        QCOMPARE(fx.balanceColumn("comment").isNull(), comment.isEmpty());
        QCOMPARE(fx.balanceColumn("comment").toString(), comment);
        QVERIFY(fx.seams.prompter.messages.isEmpty());
    } else {
        // The refusal is exactly one informational message, and the dialog stays open with the
        // difference on show.
        QCOMPARE(fx.seams.prompter.texts(), QStringList{RecRules::commentRequiredMessage()});
        QCOMPARE(fx.seams.prompter.messages.last().icon, Prompter::Icon::Information);
        // Positive amounts are shown with a trailing space, while negatives are shown in
        // parentheses, as the amounts rows also show.
        QCOMPARE(child<QLabel>(dialog.get(), "lblDifference")->text(), QStringLiteral("0.01 "));
    }
}

void tst_ListRecDialog::amounts_data()
{
    QTest::addColumn<QString>("typed");
    // Each row gives the text typed and the text shown after commit. An empty shown value means
    // the entry is refused with a message.
    QTest::addColumn<QString>("shown"); // "" when refused
    QTest::newRow("lone minus") << "-" << "";
    QTest::newRow("two points") << "1.2.3" << "";
    // Sixteen digits are too long for the field and are refused as a whole.
    QTest::newRow("16 digits") << "1234567890123456" << "";
    QTest::newRow("20 digits") << "12345678901234567890" << "";
    // A third decimal is cut, not rounded: 1,234.567 becomes 1,234.56.
    QTest::newRow("third decimal cut") << "1,234.567" << "1,234.56 ";
    QTest::newRow("negative") << "-5" << "(5.00)";
    QTest::newRow("empty") << "" << "0.00 ";
    // Letters are dropped at the keystroke, so only "12" reaches the field.
    QTest::newRow("letters are not taken") << "12abc" << "12.00 ";
    // Typed and shown with the separators of the user's locale.
    QTest::newRow("German: a decimal comma") << "7,5" << "7,50 ";
    QTest::newRow("German: grouped, a credit") << "-1.234,567" << "(1.234,56)";
    // Under a German locale the comma is a group separator and the point a decimal separator, so
    // the English form is refused.
    QTest::newRow("German: an English amount") << "1,234.56" << "";
}

void tst_ListRecDialog::amounts()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // A default-constructed QLocale captures the current default locale, so it can be restored
    // later.
    const QLocale saved;
    // The row tag decides the locale, so every German row must keep the "German:" prefix.
    if (QByteArray(QTest::currentDataTag()).startsWith("German:"))
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The guard restores the locale even when a QCOMPARE fails and returns from the slot early.
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    Fixture fx;
    auto dialog = fx.open();
    AmountBox* box = dialog->baseRecPanel()->amountBox();
    // The amount is kept in units, so a refused entry can be checked to have left it unchanged.
    const qint64 before = dialog->balance().amount().units();
    typeInto(box, typed);
    click(dialog.get(), "cmdPrint"); // Preview commits the field first
    if (shown.isEmpty()) {
        QCOMPARE(fx.seams.prompter.texts(), QStringList{ARCurrency::refusedEntryMessage(typed)});
        // A refused entry stays in the box so the user can correct it instead of retyping it.
        QCOMPARE(box->text(), typed); // kept for mending
        QCOMPARE(dialog->balance().amount().units(), before);
    } else {
        QVERIFY(fx.seams.prompter.messages.isEmpty());
        QCOMPARE(box->text(), shown);
        QCOMPARE(dialog->balance().amount().toLocaleString(true), shown);
    }
    // Pasted letters are refused as typed ones are.
    box->selectAll();
    // insert() takes the paste path, so the letters must be filtered there as well as at
    // keystrokes.
    box->insert("abc");
    QVERIFY(!box->text().contains("abc"));
    // A stored amount too large to type is shown whole.
    box->setAmount(ARCurrency::fromUnits(9'000'000'000'000'000'000));
    QVERIFY(box->text().size() > 20);
}

void tst_ListRecDialog::itemsAreStoredWithAudit()
{
    Fixture fx;
    auto dialog = fx.open();
    RecItemListPanel* panel = dialog->recItemListPanel();
    // The account has two items open at the date, and together they explain the balance exactly,
    // so the difference starts at 0.00.
    QCOMPARE(panel->listView()->topLevelItemCount(), 2);
    QCOMPARE(child<QLabel>(dialog.get(), "lblDifference")->text(), QStringLiteral("0.00 "));
    QStringList dialogs;
    // The runner records each dialog's title and proposed open date, then answers with a new item
    // of -100.5.
    panel->setDialogRunner([&](QDialog& d) {
        dialogs << d.windowTitle() + "|" + child<QLineEdit>(&d, "dtpOpenDate")->text();
        return answerItem("-100.5", "Refund due to customer")(d);
    });
    click(dialog.get(), "cmdNew");
    QCOMPARE(dialogs, QStringList{"List or Reconciling Item|11/30/2026"});
    QCOMPARE(panel->listView()->topLevelItemCount(), 3);
    // The new item of -100.50 is no longer matched by the balance, which leaves a difference of
    // 100.50.
    QCOMPARE(child<QLabel>(dialog.get(), "lblDifference")->text(), QStringLiteral("100.50 "));
    QCOMPARE(fx.activities("ReconcilingItemAudit").last(), QStringLiteral("INSERT"));
    const QVariant id = fx.value("SELECT max(RecItemId) FROM ReconcilingItem");
    // The stored ReqTiming and typeCode are concatenated, so "UL" means timing U and type L.
    QCOMPARE(fx.value("SELECT ReqTiming || typeCode FROM ReconcilingItem WHERE RecItemId = ?", {id}).toString(),
             QStringLiteral("UL"));

    // Column 3 holds the description, and an exact match finds the new row whatever position the
    // list sorts it into.
    QTreeWidgetItem* added = panel->listView()->findItems("Refund due to customer", Qt::MatchExactly, 3).value(0);
    QVERIFY(added);
    // The columns read open date, close date (empty), timing and amount, with the credit shown in
    // parentheses.
    QCOMPARE((QStringList{added->text(0), added->text(1), added->text(2), added->text(4)}),
             (QStringList{"11/30/2026", "", "U", "(100.50)"}));
    QCOMPARE(qvariant_cast<Qt::Alignment>(added->data(4, Qt::TextAlignmentRole)), Qt::AlignRight | Qt::AlignVCenter);
    // Each row carries "ID:" followed by its RecItemId in UserRole data, which ties the row to the
    // stored item.
    QCOMPARE(added->data(0, Qt::UserRole).toString(), "ID:" + id.toString());
    const int row = panel->listView()->indexOfTopLevelItem(added);
    selectRow(panel, row);
    panel->setDialogRunner(answerItem("-50", QString()));
    click(dialog.get(), "cmdEdit");
    QCOMPARE(fx.activities("ReconcilingItemAudit").last(), QStringLiteral("UPDATE"));
    // The database holds the amount in units, so it is compared through units(-50).
    QCOMPARE(fx.value("SELECT amount FROM ReconcilingItem WHERE RecItemId = ?", {id}).toLongLong(), units(-50));
    QCOMPARE(panel->listView()->topLevelItem(row)->text(4), "(50.00)"); // the row shows what was stored

    // Cancel stores nothing, and the list still reloads.
    const qint64 audits = fx.rows("ReconcilingItemAudit");
    // TotalAmountChanged is counted as the sign that the list was reloaded.
    QSignalSpy reloads(panel, &RecItemListPanel::TotalAmountChanged);
    selectRow(panel, row);
    // The "7" is typed and then Cancel is pressed, so the typed amount must never be stored.
    panel->setDialogRunner(answerItem("7", QString(), false));
    click(dialog.get(), "cmdEdit");
    QCOMPARE(reloads.size(), 1);
    QCOMPARE(fx.rows("ReconcilingItemAudit"), audits);
    // Save & Exit without a change records none either.
    selectRow(panel, row);
    // Nothing is typed before Save & Exit, so the item is saved unchanged.
    panel->setDialogRunner(answerItem(QString(), QString()));
    click(dialog.get(), "cmdEdit");
    QCOMPARE(fx.rows("ReconcilingItemAudit"), audits);

    selectRow(panel, row);
    // The prompter answers the confirmation with No, so the item stays and no audit row is added.
    fx.seams.prompter.answers = {Prompter::No};
    click(dialog.get(), "cmdDelete");
    QCOMPARE(fx.rows("ReconcilingItemAudit"), audits);
    fx.seams.prompter.answers = {Prompter::Yes};
    click(dialog.get(), "cmdDelete");
    // The confirmation question was asked under the title "Delete".
    QCOMPARE(fx.seams.prompter.lastTitle(), QStringLiteral("Delete"));
    QCOMPARE(fx.activities("ReconcilingItemAudit").last(), QStringLiteral("DELETE"));
    QCOMPARE(fx.value("SELECT count(*) FROM ReconcilingItem WHERE RecItemId = ?", {id}).toInt(), 0);
    QCOMPARE(panel->listView()->topLevelItemCount(), 2);
    // Cancel of the reconciliation keeps the stored items.
    dialog->reject();
    QCOMPARE(fx.rows("ReconcilingItemAudit"), audits + 1);
}

void tst_ListRecDialog::itemDialogDates_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close"); // null: box not ticked
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedOpen");
    // Each row gives the open date typed, the close date (or null), the message expected (empty
    // for none) and the open date expected in the database (empty when nothing is stored).
    QTest::newRow("blank open date") << "" << QString() << "Open date cannot be emptyt." << "";
    QTest::newRow("no such date") << "13/45/2024" << QString()
                                  << "Open date entered is invalid, Please enter a valid date in MMDDYYYY format." << "";
    // Six digits are read as MMDDYY, so 013124 is stored as 2024-01-31.
    QTest::newRow("digits only") << "013124" << QString() << "" << "2024-01-31";
    // A close date equal to the open date is refused, because it must fall at least one day later.
    QTest::newRow("close equal to open")
        << "01/31/2024" << "01/31/2024"
        << "The Close Date must be after the Open Date. Please change the date so that the Close Date will be after the "
           "Open Date."
        << "";
    // February 30 does not exist, so the close date is refused even though the format is right.
    QTest::newRow("close invalid") << "01/31/2024" << "02/30/2024"
                                   << "Close date entered is invalid, Please enter a valid date in MMDDYYYY format."
                                   << "";
    QTest::newRow("close a day later") << "01/31/2024" << "02/01/2024" << "" << "2024-01-31";
}

void tst_ListRecDialog::itemDialogDates()
{
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(QString, message);
    QFETCH(QString, storedOpen);
    Fixture fx;
    auto dialog = fx.open();
    const qint64 items = fx.rows("ReconcilingItem");
    // The extra step types the dates after the comment and before the amount and Save & Exit are
    // handled by answerItem.
    dialog->recItemListPanel()->setDialogRunner(answerItem("1", "dated", true, [&](QDialog& d) {
        if (!close.isNull()) {
            child<QCheckBox>(&d, "ChkCloseDate")->click(); // proposes the day after the open date
            // The open date is typed after ticking, so the proposed close date is then overwritten
            // by the one typed next.
            typeInto(child<QLineEdit>(&d, "dtpOpenDate"), open);
            typeInto(child<QLineEdit>(&d, "dtpCloseDate"), close);
        } else {
            typeInto(child<QLineEdit>(&d, "dtpOpenDate"), open);
        }
    }));
    click(dialog.get(), "cmdNew");
    // An empty expected message requires that the last recorded text is empty.
    QCOMPARE(fx.seams.prompter.lastText(), message);
    // An item is stored only in the rows that name an expected open date.
    QCOMPARE(fx.rows("ReconcilingItem"), items + (storedOpen.isEmpty() ? 0 : 1));
    if (!storedOpen.isEmpty())
        QCOMPARE(fx.value("SELECT openDate FROM ReconcilingItem WHERE comment = 'dated'").toString(), storedOpen);
}

void tst_ListRecDialog::itemDialogTextAndTiming()
{
    Fixture fx;
    auto item = std::make_shared<ReconcilingItem>();
    // The item is built and handed to RecItemDialog directly, without the list panel, so OK on the
    // dialog writes it itself.
    item->initialize(QString(), "20", "11/01/2026", "11/20/2026", QString(), "3", "L", QString(), QString(), "t ");
    GLAccount account;
    account.Load("20");
    RecItemDialog d;
    d.initialize(*item, account, kDate);
    QVERIFY(child<QCheckBox>(&d, "optTiming")->isChecked());
    // The timing read from the item after initialize is "T", and the timing box opens checked.
    QCOMPARE(item->getReqTiming(), QStringLiteral("T"));
    child<QCheckBox>(&d, "optTiming")->click(); // clearing the chosen box keeps it
    QVERIFY(child<QCheckBox>(&d, "optTiming")->isChecked());
    // Choosing the adjustment box moves the item's timing to R and unchecks the timing box, so the
    // two behave as one exclusive choice.
    child<QCheckBox>(&d, "optReqadjustment")->click();
    QCOMPARE(item->getReqTiming(), QStringLiteral("R"));
    QVERIFY(!child<QCheckBox>(&d, "optTiming")->isChecked());
    // A close date opened with the item: cleared, then ticked again, the box stays closed but
    // the date is still checked at Save.
    auto* closeBox = child<QCheckBox>(&d, "ChkCloseDate");
    // Unticking the close box clears the item's close date straight away.
    closeBox->click();
    QCOMPARE(item->getCloseDate(), QString());
    typeInto(child<QLineEdit>(&d, "dtpOpenDate"), "11/25/2026");
    // Ticking the box again proposes the day after the new open date: 11/25/2026 gives 11/26/2026.
    closeBox->click();
    QCOMPARE(item->getCloseDate(), QStringLiteral("11/26/2026"));
    QVERIFY(!child<QLineEdit>(&d, "dtpCloseDate")->isEnabled());
    // The close date is set on the item behind the disabled field, which shows that Save checks
    // the item itself.
    item->setCloseDate("11/25/2026"); // as a stale date would stand
    click(&d, "OKButton");
    QVERIFY(fx.seams.prompter.lastText().startsWith("The Close Date must be after the Open Date."));
    // The refused Save leaves the dialog's result at Rejected, so it can be corrected and saved
    // again.
    QCOMPARE(d.result(), int(QDialog::Rejected));

    // 1,001 pasted characters keep 1,000; quotes are stored as typed.
    auto* comment = child<QPlainTextEdit>(&d, "txtComment");
    // A paste of 1,001 characters is cut to 1,000 in the item.
    typeInto(comment, QString(1001, 'c'));
    QCOMPARE(item->getComment().size(), 1000);
    typeInto(comment, "O'Brien \"x\"");
    // A close date one day after the open date lets the same dialog save on the second try.
    item->setCloseDate("11/26/2026");
    click(&d, "OKButton");
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(fx.value("SELECT comment FROM ReconcilingItem WHERE RecItemId = ?", {item->getID()}).toString(),
             QStringLiteral("O'Brien \"x\""));
    QCOMPARE(fx.value("SELECT ReqTiming FROM ReconcilingItem WHERE RecItemId = ?", {item->getID()}).toString(),
             QStringLiteral("R"));
}

void tst_ListRecDialog::saveFailuresKeepTheDialog()
{
    Fixture fx;
    auto dialog = fx.open();
    // The sign-off is made before the table is locked, so it must survive the failed Save.
    child<QCheckBox>(dialog.get(), "ChkPreparedBy")->click();
    // Another user holds the database: Save waits, says so, and keeps everything for a retry.
    TestDb::waitBusyOnly(fx.db, 100);
    const QSqlDatabase other = Db::open(Global::mainDatabasePath, "locker");
    // The second connection holds GLAccountBalance until the ROLLBACK further down.
    TestDb::lockOut(other, "GLAccountBalance");
    click(dialog.get(), "cmdOK");
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(fx.seams.prompter.messages.size(), 1);
    // Exactly one message, under the application's own title, reports the busy database.
    QCOMPARE(fx.seams.prompter.lastTitle(), QStringLiteral("Corvantis"));
    Db::exec(other, "ROLLBACK");
    // The in-memory sign-off is still there after the failure, so a retry does not need the click
    // again.
    QCOMPARE(dialog->balance().getPreparedBy(), QStringLiteral("Pat Rivera"));
    // A balance that fails validation shows its validation message.
    dialog->balance().setReconciledDate("11/15/2026"); // before the period end
    dialog->balance().setReconciled(true);
    // The prompter is cleared so that lastTitle reads only the message of this Save.
    fx.seams.prompter.clear();
    click(dialog.get(), "cmdOK");
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(fx.seams.prompter.lastTitle(), QStringLiteral("Data Validation Error"));
    // A date after the period end passes validation, and the same dialog now saves, including the
    // earlier sign-off.
    dialog->balance().setReconciledDate("12/06/2026");
    click(dialog.get(), "cmdOK");
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(fx.balanceColumn("preparedBy").toString(), QStringLiteral("Pat Rivera"));
}

void tst_ListRecDialog::newBalanceIsInserted()
{
    Fixture fx("admin");
    // With the row deleted, the dialog must create the balance, and Save must INSERT it.
    Db::exec(fx.db, "DELETE FROM GLAccountBalance WHERE glAcctID = 20 AND Date = '2026-11-30'");
    // An item of another type open at the date is listed and counts.
    Db::exec(fx.db, "INSERT INTO ReconcilingItem (glAcctID, openDate, comment, amount, typeCode, ReqTiming) "
                    "VALUES (20, '2026-11-01', 'Other', 1000000, 'O', 'U')");
    auto dialog = fx.open();
    QCOMPARE(dialog->recItemListPanel()->listView()->topLevelItemCount(), 3);
    QCOMPARE(child<QLineEdit>(dialog.get(), "txtAmount")->text(), QStringLiteral("0.00 "));
    // A new balance of 0.00 against items of -18,852.91 + 100.00 = -18,752.91 gives the difference
    // 18,752.91.
    QCOMPARE(child<QLabel>(dialog.get(), "lblDifference")->text(), QStringLiteral("18,752.91 "));
    // The difference is not zero, so a comment is required before Save is accepted.
    typeInto(child<QPlainTextEdit>(dialog.get(), "txtComment"), "Balance not yet posted");
    click(dialog.get(), "cmdOK");
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(fx.balanceColumn("comment").toString(), QStringLiteral("Balance not yet posted"));
    QCOMPARE(fx.activities("GLAccountBalanceAudit").last(), QStringLiteral("INSERT"));
}

void tst_ListRecDialog::attachmentsRetriedAfterFailure()
{
    // The same failure is followed first by a retried Save and then by a Cancel, each with a fresh
    // fixture.
    for (const bool cancel : {false, true}) {
        Fixture fx;
        auto dialog = fx.open();
        const qint64 balanceAudits = fx.rows("GLAccountBalanceAudit");
        ctlAttachedFiles1* files = dialog->attachments();
        const QString source = TestDb::textFile(fx.seams.folder(), "statement.txt", "statement");
        // The runner answers the attach dialog with the file and a description, then confirms it.
        files->setDialogRunner([&](QDialog& d) {
            child<QLineEdit>(&d, "txtFilePathAndName")->setText(source);
            child<QLineEdit>(&d, "txtAttchDocDesc")->setText("November statement");
            click(&d, "btnOK");
            return d.result();
        });
        // The attachment is only pending here. It is written at Save.
        click(files, "btnAdd");
        // The audit of AttachedDocument is made to fail, so Save fails while writing the
        // attachment.
        fx.breakAudit("AttachedDocument");
        click(dialog.get(), "cmdOK");
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(fx.seams.prompter.messages.size(), 1);
        // The audit is restored before the second step, so a retried Save can succeed.
        fx.mendAudit();
        const qint64 before = fx.rows("AttachedDocument");
        if (cancel) {
            dialog->reject(); // no edit is open any more: nothing to restore, nothing breaks
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            QCOMPARE(fx.rows("AttachedDocument"), before);
        } else {
            click(dialog.get(), "cmdOK");
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            // The retried Save stores the pending document exactly once.
            QCOMPARE(fx.rows("AttachedDocument"), before + 1);
            // A document attached is no change of the balance.
            QCOMPARE(fx.rows("GLAccountBalanceAudit"), balanceAudits);
        }
    }
}

void tst_ListRecDialog::laterDatedIsToldOnce_data()
{
    // Each row gives a new item's open date (or "" for none), the open dates of the documents
    // added, and the messages expected.
    QTest::addColumn<QString>("itemDate");    // a new item's open date; "" for none
    QTest::addColumn<QStringList>("docDates"); // open dates of account documents added
    QTest::addColumn<QStringList>("told");
    // Builds the expected text through MsgBoxUtil, so the test follows its wording.
    const auto later = [](const QString& what, const QString& date) {
        return MsgBoxUtil::listedLaterText(what, date, kDate);
    };
    // A date equal to the reconciliation date stays in the lists, so nothing is told.
    QTest::newRow("item on the date") << "11/30/2026" << QStringList() << QStringList();
    QTest::newRow("item dated later") << "12/15/2026" << QStringList() << QStringList{later("item", "12/15/2026")};
    // Two of the three documents are later than 11/30/2026. Their notes are joined by a blank line
    // into one message, while the document dated 11/30 is not mentioned.
    QTest::newRow("documents, two dated later")
        << "" << QStringList{"12/01/2026", "11/30/2026", "01/05/2027"}
        << QStringList{later("document \"s.txt\"", "12/01/2026") + "\n\n" + later("document \"s.txt\"", "01/05/2027")};
}

// Something stored with a date after the reconciliation date drops out of its lists: told once.
void tst_ListRecDialog::laterDatedIsToldOnce()
{
    QFETCH(QString, itemDate);
    QFETCH(QStringList, docDates);
    QFETCH(QStringList, told);
    Fixture fx;
    auto dialog = fx.open();
    // Items and documents are counted together before anything is added.
    const qint64 stored = fx.rows("ReconcilingItem") + fx.rows("AttachedDocument");
    dialog->recItemListPanel()->setDialogRunner(answerItem("25", "Refund", true, [&](QDialog& d) {
        typeInto(child<QLineEdit>(&d, "dtpOpenDate"), itemDate);
    }));
    // An item is added only in the rows that give it a date.
    if (!itemDate.isEmpty())
        click(dialog.get(), "cmdNew");
    const QString source = TestDb::textFile(fx.seams.folder(), "s.txt", "statement");
    // The mutable counter hands each Add its own date, in the order the row lists them.
    dialog->attachments()->setDialogRunner([&, next = 0](QDialog& d) mutable {
        child<QLineEdit>(&d, "txtFilePathAndName")->setText(source);
        child<DateBox>(&d, "dtpRecDocOpenDate")->setText(docDates.at(next++));
        click(&d, "btnOK");
        return d.result();
    });
    for (qsizetype i = 0; i < docDates.size(); ++i)
        click(dialog->attachments(), "btnAdd");
    typeInto(child<QPlainTextEdit>(dialog.get(), "txtComment"), "Refund posted in December"); // an item counted leaves a difference
    click(dialog.get(), "cmdOK");
    // Every item and document is stored, including those dated later.
    QCOMPARE(fx.rows("ReconcilingItem") + fx.rows("AttachedDocument"), stored + docDates.size() + !itemDate.isEmpty());
    QCOMPARE(fx.seams.prompter.texts(), told);
}

void tst_ListRecDialog::escEnterAndNoSelection()
{
    Fixture fx;
    auto dialog = fx.open();
    // The dialog is shown and activated so that key clicks reach it as they would for a user.
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    AmountBox* amount = dialog->baseRecPanel()->amountBox();
    typeInto(amount, "5");
    // Return commits the amount and moves focus out of the field, but does not close the dialog.
    QTest::keyClick(amount, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QVERIFY(!amount->hasFocus());
    QCOMPARE(dialog->balance().amount().toString(true), QStringLiteral("5.00 "));
    // Edit and Delete without a selected row do nothing.
    dialog->recItemListPanel()->setDialogRunner([](QDialog&) -> int { qFatal("no dialog expected"); });
    click(dialog.get(), "cmdEdit");
    click(dialog.get(), "cmdDelete");
    QVERIFY(fx.seams.prompter.messages.isEmpty());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    // Esc closes without saving, and the in-memory balance goes back to -18,852.91.
    QCOMPARE(dialog->balance().amount().units(), units(-18852.91)); // back as loaded
}

void tst_ListRecDialog::previewAndPrint()
{
    Fixture fx;
    // PrintRecorder captures previews, the file answers for printing, and whether the parent was
    // enabled while printing.
    PrintRecorder printer;
    auto dialog = fx.open();
    typeInto(dialog->baseRecPanel()->amountBox(), "1234");
    click(dialog.get(), "cmdPrint");
    QCOMPARE(printer.previews.size(), 1);
    QCOMPARE(printer.previews.first().title, QStringLiteral("List Reconciliation Report"));
    QVERIFY(printer.previews.first().modal);
    // The typed 1234 is in the balance before the report is built.
    QCOMPARE(dialog->balance().amount().units(), units(1234)); // committed before the report was built
    const QString pdf = fx.seams.path("list.pdf");
    // The single answer makes the first print write to list.pdf. The second print finds no answer
    // left and is cancelled.
    printer.answers = {pdf};
    click(dialog.get(), "btnCmdReportPrint");
    // The dialog is disabled while the print runs and enabled again afterwards.
    QCOMPARE(printer.parentEnabled, QList<bool>{false});
    QVERIFY(dialog->isEnabled());
    QVERIFY(QFileInfo(pdf).size() > 1000);
    click(dialog.get(), "btnCmdReportPrint"); // a cancelled print says nothing
    QVERIFY(fx.seams.prompter.messages.isEmpty());
    // Preview and print never save, so the stored amount is still -18,852.91.
    QCOMPARE(fx.balanceColumn("amount").toLongLong(), units(-18852.91));
}

void tst_ListRecDialog::itemListDialog()
{
    Fixture fx;
    GLAccount account;
    account.Load("1"); // the operating bank account
    ReconcilingItemList items;
    // Loads the items of type "C" open on account 1 at the date, which form the list the dialog
    // shows.
    items.Load("1", kDate, "C");
    RecItemListDialog d;
    d.initialize(items, "C", account, kDate);
    QVERIFY(d.windowTitle().contains("Outstanding Check"));
    // The total label must match the list's own total, both before and after the new item.
    QCOMPARE(child<QLabel>(&d, "lblTotalAmount")->text(), items.getTotalAmount().toString(true));
    const qint64 count = items.count();
    // A new item in this dialog takes the list's type, so "C" is checked in the database.
    d.panel()->setDialogRunner(answerItem("-12.34", "Chk 99999 - Test payee"));
    click(&d, "cmdNew");
    QCOMPARE(items.count(), count + 1);
    QCOMPARE(fx.value("SELECT typeCode FROM ReconcilingItem WHERE comment = 'Chk 99999 - Test payee'").toString(),
             QStringLiteral("C"));
    QCOMPARE(child<QLabel>(&d, "lblTotalAmount")->text(), items.getTotalAmount().toString(true));
    // The description column is wide only in a wide list.
    RecItemListPanel panel;
    panel.intitalize(items, "C", account, kDate);
    panel.show();
    QList<int> widths;
    // Two panel widths are tried, and column 3's width is read after each resize.
    for (const int width : {400, 600}) { // 6,000 and 9,000 twips
        panel.resize(width, 300);
        widths << panel.listView()->columnWidth(3);
    }
    // At 15 twips to a pixel, 2460 / 15 = 164 and 5110 / 15 = 340 after integer division.
    QCOMPARE(widths, (QList<int>{2460 / 15, 5110 / 15}));
    click(&d, "OKButton");
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

void tst_ListRecDialog::screenshots()
{
    // The slot is skipped unless the variable names an output folder.
    const QString out = qEnvironmentVariable("CORVANTIS_SCREENSHOTS");
    if (out.isEmpty())
        QSKIP("set CORVANTIS_SCREENSHOTS to a folder to write the pictures");
    Fixture fx("admin");
    auto dialog = fx.open();
    dialog->show();
    QVERIFY(dialog->grab().save(out + "/listrecdialog.png"));
    // Tab 1 is grabbed as the second picture, and then the first tab is restored for the item
    // dialog.
    child<QTabWidget>(dialog.get(), "SSTab1")->setCurrentIndex(1);
    QVERIFY(dialog->grab().save(out + "/listrecdialog-account.png"));
    child<QTabWidget>(dialog.get(), "SSTab1")->setCurrentIndex(0);
    // The runner shows and grabs the item dialog, then rejects it so that nothing is stored.
    dialog->recItemListPanel()->setDialogRunner([&](QDialog& d) {
        d.show();
        d.grab().save(out + "/recitemdialog.png");
        return QDialog::Rejected;
    });
    selectRow(dialog->recItemListPanel(), 0);
    click(dialog.get(), "cmdEdit");
    GLAccount account;
    account.Load("1");
    ReconcilingItemList items;
    items.Load("1", kDate, "C");
    RecItemListDialog list;
    list.initialize(items, "C", account, kDate);
    list.show();
    QVERIFY(list.grab().save(out + "/recitemlistdialog.png"));
}

// QTEST_MAIN supplies main(), which creates the QApplication and runs every private slot in order.
QTEST_MAIN(tst_ListRecDialog)
#include "tst_listrecdialog.moc"
