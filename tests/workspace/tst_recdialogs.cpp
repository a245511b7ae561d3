/*
 * Drives each reconciliation dialog through a Fixture that opens one for a ledger account id, then
 * types, pastes, tabs and clicks through widgets found by object name. Each check reads three
 * places: what the dialog shows, the messages the fixture's prompter recorded, and the columns the
 * fixture reads back from the database. Each `_data` function feeds rows to the test slot of the
 * same name. Locale changes are undone by scope guards. Failures are set up in the database (a
 * lock, a broken audit table, refused inserts) and mended before a save is tried again. The count
 * of audit rows for an account is the mark of whether a store happened.
 */
#include "accountfigures.h"
#include "accountinfotexts.h"
#include "amortizableitemlist.h"
#include "amountbox.h"
#include "apperror.h"
#include "baserecpanel.h"
#include "calcbalrecdialog.h"
#include "ctlattachedfiles.h"
#include "glaccount.h"
#include "glaccountbalance.h"
#include "modelfixture.h"
#include "printrecorder.h"
#include "recdialogfactory.h"
#include "recdialogfixture.h"
#include "recdialogframe.h"
#include "recitemdialog.h"
#include "recitemlistpanel.h"
#include "reconcilingitem.h"
#include "reconcilingitemlist.h"
#include "recrules.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// The reconciliation dialogs on their shared frame, driven headless over the tutorial ledger: the
// factory's codes, the target amount box, the save and comment rules per kind, one difference per
// account, the basis of calculation, and saves that fail part-way.
class tst_RecDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void factory_data();
    void factory();
    void commentRule_data();
    void commentRule();
    void targetAmount_data();
    void targetAmount();
    // The slots with no `_data` partner run once, each on a fresh Fixture.
    void enterMovesOnNeverSaves();
    void correctionAfterRefusalIsSaved_data();
    void correctionAfterRefusalIsSaved();
    void saveRule_data();
    void saveRule();
    void oneDifferencePerAccount_data();
    void oneDifferencePerAccount();
    void overflowIsShownNeverAFigure();
    void basisOfCalculation();
    void failedStore_data();
    void failedStore();
    void staleSave_data();
    void staleSave();
    void failedDocumentsSave_data();
    void failedDocumentsSave();
    void previewAndPrint_data();
    void previewAndPrint();
    void screenshots();
};

using namespace RecDialogTest;

// Each row pairs an account id with either the object name the factory's dialog must carry or the
// error its refusal must carry, never both.
void tst_RecDialogs::factory_data()
{
    QTest::addColumn<qint64>("accountId");
    QTest::addColumn<QString>("setCode"); // the account's kind changed first, when given
    QTest::addColumn<QString>("dialog");  // "" when none is made
    QTest::addColumn<QString>("error");
    QTest::newRow("S subledger") << qint64(6) << "" << "SubledgerRecDialog" << "";
    QTest::newRow("H calculated") << qint64(4) << "" << "CalcBalRecDialog" << "";
    QTest::newRow("L list") << qint64(8) << "" << "ListRecDialog" << "";
    QTest::newRow("C bank") << qint64(1) << "" << "BankRecDialog" << "";
    QTest::newRow("A prepaid") << qint64(11) << "" << "PrepaidRecDialog" << "";
    // Accounts 26 and 31 already carry the codes B and N, which the factory refuses; the message
    // quotes the code.
    QTest::newRow("B") << qint64(26) << "" << "" << "Not expecting a 'B' code in the create() method";
    QTest::newRow("N") << qint64(31) << "" << "" << "Not expecting a 'N' code in the create() method";
    // A code that is not known is added as a new reconciliation type first, so the account can be
    // set to it; the factory must still refuse it.
    QTest::newRow("unknown") << qint64(31) << "Q" << "" << "Not expecting a 'Q' code in the create() method";
    // A lower-case code is not read as its upper-case twin: it is refused as a code of its own.
    QTest::newRow("case counts") << qint64(31) << "q" << "" << "Not expecting a 'q' code in the create() method";
}

// A dialog is expected only for rows with no error text, and the AppError catch handles only rows
// that have one. Between them, each row lands on exactly one path.
void tst_RecDialogs::factory()
{
    QFETCH(qint64, accountId);
    QFETCH(QString, setCode);
    QFETCH(QString, dialog);
    QFETCH(QString, error);
    Fixture fx;
    // The type row is inserted before the account is pointed at it, so the account holds a code
    // that has no dialog.
    if (!setCode.isEmpty()) {
        Db::exec(fx.db, QStringLiteral("INSERT INTO ReconciliationType (recTypeCode, name) VALUES (?, 'Other')"),
                 {setCode});
        Db::exec(fx.db, QStringLiteral("UPDATE GLAccount SET recTypeCode = ? WHERE glAcctID = ?"), {setCode, accountId});
    }
    try {
        const auto made = fx.open(accountId);
        // Reaching here means open() did not throw, so the row must expect no error.
        QVERIFY(error.isEmpty());
        // A null result compares as an empty name, which matches rows whose dialog column is
        // empty.
        QCOMPARE(made ? made->objectName() : QString(), dialog);
        if (!made)
            return;
        GLAccount account;
        account.Load(QString::number(accountId));
        // The title is "Account " followed by the number of a freshly loaded GLAccount for the
        // same id.
        QCOMPARE(made->windowTitle(), QStringLiteral("Account ") + account.getNumber());
        // The account's page is built when first shown, with the account as the dialog loaded it,
        // its controls taking the focus by Tab between the tabs and the documents.
        QVERIFY(!made->findChild<QPlainTextEdit*>(QStringLiteral("txtHelp")));
        auto* tabs = child<QTabWidget>(made.get(), QStringLiteral("SSTab1"));
        // Showing the second tab is what builds the page, so txtHelp is absent before this line.
        // After it, the label and texts must match the loaded account.
        tabs->setCurrentIndex(1);
        QCOMPARE(child<QLabel>(made.get(), QStringLiteral("lblRecType"))->text(), account.getRecType().getName());
        QCOMPARE(child<QPlainTextEdit>(made.get(), QStringLiteral("txtDesc"))->toPlainText(),
                 AccountInfoTexts::description(account));
        QCOMPARE(child<QPlainTextEdit>(made.get(), QStringLiteral("txtHelp"))->toPlainText(),
                 AccountInfoTexts::helpfulTips(account));
        QVERIFY(child<QPlainTextEdit>(made.get(), QStringLiteral("txtHelp"))->isVisibleTo(made.get()));
        QStringList tabOrder;
        // The walk starts at the tab bar and follows the focus chain. It keeps the name of each
        // widget that takes Tab focus and is visible within the dialog. It stops only when five
        // names are gathered.
        for (QWidget* w = tabs->findChild<QTabBar*>(); tabOrder.size() < 5; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(made.get()))
                tabOrder << w->objectName();
        QCOMPARE(tabOrder, (QStringList{"qt_tabwidget_tabbar", "txtDesc", "txtPolicy", "txtHelp", "lvwItemList"}));
        // Each call makes a dialog of its own.
        QVERIFY(fx.open(accountId).get() != made.get());
    } catch (const AppError& e) {
        // The refusal must carry the factory's error number and name the factory as its source,
        // not only the expected text.
        QCOMPARE(e.description(), error);
        QCOMPARE(e.number(), AppError::ObjectError1001);
        QCOMPARE(e.source(), QStringLiteral("RecDialogFactory"));
    }
}

// Amounts are held in units of ten thousand per currency unit, so -100 reads (0.01). Negatives are
// shown in parentheses, and others end in a blank so the digits line up. A comment is required
// whenever there is a difference or an overflow, unless the comment has a character other than a
// blank.
void tst_RecDialogs::commentRule_data()
{
    QTest::addColumn<bool>("overflow");
    QTest::addColumn<qint64>("difference");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero, no comment") << false << qint64(0) << "" << false << "0.00 ";
    // -100 units is -0.01. That is a difference, and there is no comment, so a comment is
    // required.
    QTest::newRow("a cent short") << false << qint64(-100) << "" << true << "(0.01)";
    // The amount is tested, not its text: zero reads "0,00" there.
    QTest::newRow("in a German locale, zero, no comment") << false << qint64(0) << "" << false << "0,00 ";
    // -12345000 units is -1,234.50; the German locale groups with a point and uses a decimal
    // comma.
    QTest::newRow("in a German locale, a thousand short") << false << qint64(-12345000) << "" << true << "(1.234,50)";
    // Blanks and a tab trim to nothing, so a difference of 0.01 still needs a comment.
    QTest::newRow("blanks are no comment") << false << qint64(100) << "  \t " << true << "0.01 ";
    QTest::newRow("one letter") << false << qint64(100) << "x" << false << "0.01 ";
    // Overflow is carried as an empty optional. It shows the word Overflow and, with no comment,
    // requires one, as any difference does.
    QTest::newRow("overflow, no comment") << true << qint64(0) << "" << true << "Overflow";
    QTest::newRow("overflow explained") << true << qint64(0) << "too large" << false << "Overflow";
}

// Only rows whose tag begins "in a German locale" change the default locale. The guard puts it
// back even when a QCOMPARE fails and returns early.
void tst_RecDialogs::commentRule()
{
    QFETCH(bool, overflow);
    QFETCH(qint64, difference);
    QFETCH(QString, comment);
    QFETCH(bool, required);
    QFETCH(QString, shown);
    // A default-constructed QLocale is the current default, so this captures the locale in force
    // on entry.
    const QLocale saved;
    if (QByteArray(QTest::currentDataTag()).startsWith("in a German locale"))
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    // The overflow rows pass an empty optional; the others turn the units into an ARCurrency.
    const auto d = overflow ? std::optional<ARCurrency>() : ARCurrency::fromUnits(difference);
    QCOMPARE(RecRules::commentRequired(d, comment), required);
    QCOMPARE(RecRules::differenceText(d), shown);
}

// Each row gives the text typed or pasted, the refusal message ("" when the amount is taken), the
// units stored and the text the box then shows. Rows whose tag holds a locale name before a colon
// run under that locale.
void tst_RecDialogs::targetAmount_data()
{
    const QString format = QStringLiteral("Please enter an amount in nnnn.nn format.");
    const QString tooLarge = QStringLiteral("The amount is too large. Please enter an amount between "
                                            "-9,223,372,036,854.77 and 9,223,372,036,854.77.");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // the message, "" when the amount is taken
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cleared is zero") << "" << "" << qint64(0) << "0.00 ";
    // 1234.567 keeps 1234.56; times 10000 that is 12345600. The third decimal is dropped, not
    // rounded up.
    QTest::newRow("cents cut") << "1234.567" << "" << qint64(12345600) << "1,234.56 ";
    // -12.349 becomes -12.34, dropping toward zero, which is -123400 units.
    QTest::newRow("negative cut toward zero") << "-12.349" << "" << qint64(-123400) << "(12.34)";
    QTest::newRow("grouped") << "1,234.56" << "" << qint64(12345600) << "1,234.56 ";
    // -9223372036854.77 times 10000 is -92233720368547700, the lowest amount the range message
    // allows.
    QTest::newRow("largest") << "-9223372036854.77" << "" << qint64(-92233720368547700) << "(9,223,372,036,854.77)";
    // A sign, a point or two points make no number, so they get the format message rather than the
    // range one.
    QTest::newRow("sign alone") << "-" << format << qint64(0) << "";
    QTest::newRow("point alone") << "." << format << qint64(0) << "";
    QTest::newRow("two points") << "1.2.3" << format << qint64(0) << "";
    // One cent past the bound gets the range message, not the format one.
    QTest::newRow("a cent beyond the largest") << "9223372036854.78" << tooLarge << qint64(0) << "";
    QTest::newRow("twenty nines") << "99999999999999999999" << tooLarge << qint64(0) << "";
    // Under a locale named before the colon, with its own separators; a text with a line break is
    // pasted, as a spreadsheet's cell comes.
    const QString commaFormat = QStringLiteral("Please enter an amount in nnnn,nn format.");
    // A line break in the text makes the test paste it through the clipboard instead of typing it.
    QTest::newRow("en_US: pasted with a line break") << "181,460.17\n" << "" << qint64(1814601700) << "181,460.17 ";
    QTest::newRow("en_US: pasted with blanks around") << "  -12.5 \r\n" << "" << qint64(-125000) << "(12.50)";
    QTest::newRow("en_US: pasted, still no amount") << "1.2.3\n" << format << qint64(0) << "";
    // A grouped number whose first group is zero, such as 0,005, is refused with the format
    // message.
    QTest::newRow("en_US: a first group of zero") << "0,005" << format << qint64(0) << "";
    QTest::newRow("de_DE: pasted with a line break") << "181.460,17\n" << "" << qint64(1814601700) << "181.460,17 ";
    // Under de_DE the format message shows a decimal comma, so the expected text uses commaFormat.
    QTest::newRow("de_DE: a first group of zero") << "0.005" << commaFormat << qint64(0) << "";
    QTest::newRow("de_DE: two decimal commas") << "1,2,3" << commaFormat << qint64(0) << "";
    // In what it shows, fr_FR groups digits with a narrow no-break space (U+202F). A pasted text
    // that uses ordinary no-break spaces (U+00A0) is read too, and shown back with narrow ones.
    QTest::newRow("fr_FR: pasted as shown, with a line break")
        << "-1\u202F234,50\n" << "" << qint64(-12345000) << "(1\u202F234,50)";
    QTest::newRow("fr_FR: pasted with no-break blanks") << "1\u00A0234\u00A0567,8\r\n" << "" << qint64(12345678000)
                                                          << "1\u202F234\u202F567,80 ";
    QTest::newRow("fr_FR: a first group of zero") << "0 005" << commaFormat << qint64(0) << "";
    // de_CH groups with a right single quotation mark (U+2019). Plain apostrophes in a paste are
    // read, and shown back with that mark.
    QTest::newRow("de_CH: pasted as shown, with a line break")
        << "1\u2019234.56\n" << "" << qint64(12345600) << "1\u2019234.56 ";
    QTest::newRow("de_CH: pasted with apostrophes") << "1'234'567.8\n" << "" << qint64(12345678000)
                                                      << "1\u2019234\u2019567.80 ";
    // de_CH uses a decimal point, so its refusal is the point format, not commaFormat.
    QTest::newRow("de_CH: a first group of zero") << "0'005" << format << qint64(0) << "";
}

// Each account opened gets three steps: a paste of letters is refused, the row's text is entered,
// then Tab. Rows that are refused cancel the dialog and go on to the next account. Rows that are
// accepted check the stored target, the shown text and the difference, then cancel.
void tst_RecDialogs::targetAmount()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(qint64, units);
    QFETCH(QString, shown);
    const bool accepted = refusal.isEmpty();
    const QLocale saved;
    const QByteArray tag = QTest::currentDataTag();
    // A tag is a locale row when its colon sits at index 5, as in "en_US:". Its first five
    // characters then name the locale made the default.
    const bool localeRow = tag.indexOf(':') == 5;
    if (localeRow)
        QLocale::setDefault(QLocale(QString::fromLatin1(tag.left(5))));
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    Fixture fx;
    // The subledger, calculated and bank balances; one box reads a locale's texts for all.
    for (const qint64 accountId : localeRow ? QList<qint64>{6} : QList<qint64>{6, 4, 1}) {
        const auto d = fx.open(accountId);
        // The target, the explained units and the difference text are taken before any typing, so
        // a refusal can be shown to change nothing.
        const qint64 before = d->balance().targetAmount().units();
        const qint64 explained = explainedUnits(*d);
        const QString differenceBefore = child<QLabel>(d.get(), "lblDifference")->text();
        AmountBox* box = d->targetAmountBox();
        // The focus shows the plain amount; a paste of letters is refused whole, and said so.
        typeTarget(*d, QString());
        // Pasting "12abc" must leave the box empty and raise exactly one message starting with the
        // format text. The prompter is then cleared, so later checks count from zero.
        QGuiApplication::clipboard()->setText(QStringLiteral("12abc"));
        QTest::keySequence(box, QKeySequence::Paste);
        QCOMPARE(box->text(), QString());
        QCoreApplication::processEvents();
        QCOMPARE(fx.seams.prompter.messages.size(), 1);
        QVERIFY(fx.seams.prompter.lastText().startsWith(QStringLiteral("Please enter an amount in nnnn")));
        fx.seams.prompter.clear();
        // Texts with a line break are pasted, as a spreadsheet cell arrives. All others are typed
        // key by key.
        if (typed.contains(u'\n')) {
            QGuiApplication::clipboard()->setText(typed);
            QTest::keySequence(box, QKeySequence::Paste);
        } else {
            QTest::keyClicks(box, typed);
        }
        // Tab takes the focus out of the box, and that is when the typed amount is read.
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents(); // a refusal is told once the focus change is over
        // A refusal shows only the row's message and keeps the focus in the box. The target and
        // the difference label stay as they were. Cancel then closes this dialog.
        if (!accepted) {
            QCOMPARE(fx.seams.prompter.texts(), QStringList{refusal});
            QVERIFY(box->hasFocus());
            QCOMPARE(d->balance().targetAmount().units(), before);
            QCOMPARE(child<QLabel>(d.get(), "lblDifference")->text(), differenceBefore);
            fx.seams.prompter.clear();
            click(d.get(), "CmdCancel");
            continue;
        }
        QVERIFY(fx.seams.prompter.messages.isEmpty());
        QVERIFY(!box->hasFocus());
        QCOMPARE(d->balance().targetAmount().units(), units);
        QCOMPARE(box->text(), shown);
        // The difference is the general-ledger balance minus the target minus the explained items.
        // With a balance of 0 and nothing explained, a target of 12345600 units gives -12345600,
        // shown as (1,234.56).
        const qint64 expected = d->balance().amount().units() - units - explained;
        QCOMPARE(child<QLabel>(d.get(), "lblDifference")->text(), ARCurrency::fromUnits(expected).toLocaleString(true));
        // Back in the box the amount reads plain, and leaving it unchanged changes nothing.
        box->setFocus();
        // Passing false to toLocaleString gives the plain text the focused box shows. The label
        // uses true, the form with parentheses and a trailing blank.
        QCOMPARE(box->text(), ARCurrency::fromUnits(units).toLocaleString(false));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(d->balance().targetAmount().units(), units);
        // Cancel stores nothing and puts the loaded target back.
        click(d.get(), "CmdCancel");
        // Cancel puts back both the target the dialog holds and the stored column, which both
        // equal the target loaded at opening.
        QCOMPARE(d->balance().targetAmount().units(), before);
        QCOMPARE(fx.balanceColumn(accountId, QStringLiteral("targetAmount")).toLongLong(), before);
    }
}

// Each row names a field, a text it must refuse, a correction, and the value the correction must
// store.
void tst_RecDialogs::correctionAfterRefusalIsSaved_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<QString>("stored");
    // 250.5 times 10000 is 2505000 units.
    QTest::newRow("item amount") << "txtAmount" << "1.2.3" << "250.5" << "2505000";
    // A month of 13 and a day of 45 are refused. The accepted date is stored as year-month-day
    // text.
    QTest::newRow("item close date") << "dtpCloseDate" << "13/45/2026" << "01/15/2027" << "2027-01-15";
    QTest::newRow("bank balance") << "txtTargetAmount" << "1.2.3" << "250.5" << "2505000";
}

// The bank row works in the bank dialog's target box. The other rows work in a RecItemDialog on a
// new item for account 8. The correction is typed while the Save button has the focus, so no
// focus-out check reads it, and Save must take it itself.
void tst_RecDialogs::correctionAfterRefusalIsSaved()
{
    QFETCH(QString, box);
    QFETCH(QString, refused);
    QFETCH(QString, corrected);
    QFETCH(QString, stored);
    Fixture fx;
    const bool bank = box == "txtTargetAmount";
    ReconcilingItem item;
    // The item is not stored before the dialog opens. Its id is read after Save to find the stored
    // row.
    item.initialize({}, "8", "12/01/2026", {}, {}, "3", "L", {}, {}, "T");
    GLAccount account;
    account.Load("8");
    std::unique_ptr<QDialog> d;
    if (bank) {
        auto frame = fx.open(1);
        // The comment is filled so the bank save is not stopped by the comment rule, whatever
        // difference is left.
        frame->baseRecPanel()->commentBox()->setPlainText("outstanding items explained");
        d = std::move(frame);
    } else {
        auto itemDialog = std::make_unique<RecItemDialog>();
        itemDialog->initialize(item, account, "12/31/2026");
        itemDialog->show();
        QApplication::setActiveWindow(itemDialog.get());
        // The close-date row ticks ChkCloseDate before the date box is typed into.
        if (box == "dtpCloseDate")
            child<QCheckBox>(itemDialog.get(), "ChkCloseDate")->click();
        d = std::move(itemDialog);
    }
    auto* field = child<QLineEdit>(d.get(), box);
    // The whole field is selected and deleted before the text is typed key by key, so no earlier
    // text is left behind.
    const auto retype = [field](const QString& text) {
        field->selectAll();
        field->del();
        QTest::keyClicks(field, text);
    };
    field->setFocus();
    // Typing the refused text and then Tab must raise exactly one message.
    retype(refused);
    QTest::keyClick(field, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCOMPARE(fx.seams.prompter.messages.size(), 1);
    // The message closed, the focus is elsewhere and no check ran (a desktop without a window
    // manager); the user types the correction and presses Save.
    auto* save = child<QPushButton>(d.get(), bank ? "cmdOK" : "OKButton");
    // Moving the focus straight to Save runs no check on the field, so the correction sits there
    // unread when Save is clicked.
    save->setFocus(Qt::OtherFocusReason);
    retype(corrected);
    save->click();
    // The count is still one: Save takes the correction without a second refusal.
    QCOMPARE(fx.seams.prompter.messages.size(), 1);
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // The item rows read amount or closeDate from the item's row. The bank row reads the balance's
    // targetAmount.
    const QString column = box == "txtAmount" ? "amount" : "closeDate";
    QCOMPARE(bank ? fx.balanceColumn(1, "targetAmount").toString()
                  : fx.value("SELECT " + column + " FROM ReconcilingItem WHERE RecItemId = ?", {item.getID()})
                        .toString(),
             stored);
}

// Return in the target box takes the amount and moves the focus on: 10 becomes 100000 units. The
// dialog stays open and no audit row is added, so Return never saves.
void tst_RecDialogs::enterMovesOnNeverSaves()
{
    Fixture fx;
    const auto d = fx.open(6);
    const qint64 audits = fx.audits(6);
    typeTarget(*d, QStringLiteral("10"));
    QTest::keyClick(d->targetAmountBox(), Qt::Key_Return);
    QVERIFY(!d->targetAmountBox()->hasFocus());
    QCOMPARE(d->balance().targetAmount().units(), qint64(100000));
    QVERIFY(d->isVisible());
    QCOMPARE(fx.audits(6), audits);
}

// For each of the five kinds, four rows are made. A zero difference saves without a comment. A
// cent either way needs a comment with more than blanks.
void tst_RecDialogs::saveRule_data()
{
    QTest::addColumn<qint64>("accountId");
    QTest::addColumn<qint64>("remaining"); // the difference left, in units
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("saved");
    // Each pair is a kind letter and an account id. The letter goes into the row name through
    // addRow's printf-style format.
    for (const auto& [kind, id] :
         {std::pair{"S", 6}, std::pair{"H", 4}, std::pair{"L", 8}, std::pair{"C", 1}, std::pair{"A", 11}}) {
        QTest::addRow("%s zero, no comment", kind) << qint64(id) << qint64(0) << "" << true;
        QTest::addRow("%s a cent, no comment", kind) << qint64(id) << qint64(-100) << "" << false;
        QTest::addRow("%s a cent, blanks", kind) << qint64(id) << qint64(100) << "   " << false;
        QTest::addRow("%s a cent, explained", kind) << qint64(id) << qint64(100) << "Timing" << true;
    }
}

// The difference is set to the row's remaining units, the comment is filled, and Save is clicked.
// The test then checks either the refusal or what was stored and audited.
void tst_RecDialogs::saveRule()
{
    QFETCH(qint64, accountId);
    QFETCH(qint64, remaining);
    QFETCH(QString, comment);
    QFETCH(bool, saved);
    Fixture fx;
    const auto d = fx.open(accountId);
    const qint64 audits = fx.audits(accountId);
    // The three balance columns are read before and after, to tell whether the save changed
    // anything that should add an audit row.
    const auto stored = [&] {
        QVariantList values;
        for (const char* column : {"targetAmount", "amount", "comment"})
            values << fx.balanceColumn(accountId, QString::fromLatin1(column));
        return values;
    };
    const QVariantList before = stored();
    if (d->targetAmountBox()) {
        // targetLeaving is given the dialog and the remaining difference, and the text it returns
        // is typed as the target.
        typeTarget(*d, targetLeaving(*d, remaining));
    } else {
        // The list and the prepaid have no target: the general-ledger balance moves the difference.
        const qint64 amount = d->balance().amount().units() - d->difference()->units() + remaining;
        d->baseRecPanel()->amountBox()->setText(ARCurrency::fromUnits(amount).toString(false));
        d->baseRecPanel()->amountBox()->setFocus();
    }
    d->baseRecPanel()->commentBox()->setPlainText(comment);
    click(d.get(), "cmdOK"); // the mnemonic's click: the box being edited is taken first
    // Whether or not the save goes through, the dialog's difference must by now be the row's
    // remaining units.
    QCOMPARE(d->difference()->units(), remaining);
    if (!saved) {
        QCOMPARE(fx.seams.prompter.texts(), QStringList{RecRules::commentRequiredMessage()});
        // The refusal carries the application's name as its title.
        QCOMPARE(fx.seams.prompter.messages.last().title, QStringLiteral("Corvantis"));
        QVERIFY(d->isVisible());
        QCOMPARE(fx.audits(accountId), audits);
        return;
    }
    QVERIFY(fx.seams.prompter.messages.isEmpty());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // The balance as it was stored, typed again, is no change to record.
    const bool changed = stored() != before;
    // One audit row is added only when one of the three columns changed; an unchanged save adds
    // none.
    QCOMPARE(fx.audits(accountId), audits + (changed ? 1 : 0));
    QCOMPARE(fx.balanceColumn(accountId, QStringLiteral("targetAmount")).toLongLong(),
             d->balance().targetAmount().units());
    QCOMPARE(fx.balanceColumn(accountId, QStringLiteral("amount")).toLongLong(), d->balance().amount().units());
    // A blank comment is stored as no comment.
    const QVariant storedComment = fx.balanceColumn(accountId, QStringLiteral("comment"));
    // The column is null exactly when the typed comment trims to nothing. Otherwise it holds the
    // text as typed, blanks included.
    QCOMPARE(storedComment.isNull(), comment.trimmed().isEmpty());
    if (!storedComment.isNull())
        QCOMPARE(storedComment.toString(), comment);
    // The newest audit row for the account, with Activity and ActivityUser joined, must read
    // UPDATE followed by the current user name.
    if (changed)
        QCOMPARE(fx.value(QStringLiteral("SELECT Activity || ActivityUser FROM GLAccountBalanceAudit WHERE glAcctID = ? "
                                         "ORDER BY AuditId DESC LIMIT 1"),
                          {accountId})
                     .toString(),
                 QStringLiteral("UPDATEpreparer"));
}

// An empty panelType means the item panel lists items of every type; "O" means it lists only type
// O.
void tst_RecDialogs::oneDifferencePerAccount_data()
{
    QTest::addColumn<qint64>("accountId");
    QTest::addColumn<QString>("panelType"); // the type the item panel lists; "" every type
    QTest::newRow("S") << qint64(6) << "";
    QTest::newRow("H lists every kind of item too") << qint64(4) << "";
    QTest::newRow("L") << qint64(8) << "";
    // The bank's difference leaves out its subledger item; its panel lists the other items only.
    QTest::newRow("C") << qint64(1) << "O";
    QTest::newRow("A lists every kind of item too") << qint64(11) << "";
    // Accounts 12 and 13 are further prepaid accounts, checked the same way as 11.
    QTest::newRow("A software") << qint64(12) << "";
    QTest::newRow("A rent") << qint64(13) << "";
}

// The dialog's difference, its label and the item panel must agree with the grid's figures for the
// same account and date. They must still agree after the list reloads, and Save must then be
// refused for the missing comment.
void tst_RecDialogs::oneDifferencePerAccount()
{
    QFETCH(qint64, accountId);
    QFETCH(QString, panelType);
    Fixture fx;
    // Items of another kind, as an account whose kind was changed keeps them.
    fx.addItem(accountId, QStringLiteral("O"), 1234500);
    fx.addItem(accountId, QStringLiteral("S"), -20000);
    // The comment is cleared so that Save must refuse while the difference is not zero.
    Db::exec(fx.db, QStringLiteral("UPDATE GLAccountBalance SET comment = NULL WHERE glAcctID = ? AND Date = ?"),
             {accountId, kDbDate});
    const auto d = fx.open(accountId);
    // The figures come from the query behind the grid, for all accounts at kDate. The row for this
    // account is the reference the dialog must match.
    const QList<AccountFigures> all = AccountFiguresQuery::load(kDate, QStringLiteral("All Accounts"));
    const auto figures = std::find_if(all.begin(), all.end(), [&](const AccountFigures& f) { return f.accountId == accountId; });
    QVERIFY(figures != all.end());
    QVERIFY(!figures->unidentifiedDifference().value().isZero()); // so Save & Exit needs a comment
    // This counts the items open at the date: opened on or before it and not closed by it. An
    // empty panelType makes the last test true for every type.
    const qint64 listed = fx.value(QStringLiteral("SELECT count(*) FROM ReconcilingItem WHERE glAcctID = ? AND "
                                                  "openDate <= ? AND (closeDate IS NULL OR closeDate > ?) AND "
                                                  "(? = '' OR typeCode = ?)"),
                                   {accountId, kDbDate, kDbDate, panelType, panelType})
                              .toLongLong();
    // The list, the difference shown and the items a report is built from stay the grid's, from
    // the opening on and after the list reloads.
    const auto sameAsGrid = [&] {
        QCOMPARE(d->difference()->units(), figures->unidentifiedDifference().value().units());
        QCOMPARE(child<QLabel>(d.get(), "lblDifference")->text(), figures->unidentifiedDifference().value().toString(true));
        QCOMPARE(d->recItemListPanel()->listView()->topLevelItemCount(), int(listed));
        QCOMPARE(d->recItemListPanel()->getItems().count(), listed);
    };
    sameAsGrid();
    // A failed QCOMPARE returns only from the lambda, so the test checks currentTestFailed to stop
    // there.
    if (QTest::currentTestFailed())
        return;
    // New, then Esc in the item dialog: nothing stored, the list reloaded.
    d->recItemListPanel()->setDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    click(d.get(), "cmdNew");
    sameAsGrid();
    if (QTest::currentTestFailed())
        return;
    const qint64 audits = fx.audits(accountId);
    // Save must show only the comment message, keep the dialog open and add no audit row.
    click(d.get(), "cmdOK");
    QCOMPARE(fx.seams.prompter.texts(), QStringList{RecRules::commentRequiredMessage()});
    QVERIFY(d->isVisible());
    QCOMPARE(fx.audits(accountId), audits);
}

void tst_RecDialogs::overflowIsShownNeverAFigure()
{
    Fixture fx;
    // Each amount fits the money type; the difference of the two does not.
    Db::exec(fx.db, QStringLiteral("UPDATE GLAccountBalance SET amount = ?, targetAmount = ? WHERE glAcctID = 6 AND Date = ?"),
             {qint64(9000000000000000000), qint64(-9000000000000000000), kDbDate});
    const auto d = fx.open(6);
    QVERIFY(!d->difference());
    QCOMPARE(child<QLabel>(d.get(), "lblDifference")->text(), QStringLiteral("Overflow"));
    // With no figure to show and no comment, Save is refused just as for a non-zero difference.
    click(d.get(), "cmdOK");
    QCOMPARE(fx.seams.prompter.texts(), QStringList{RecRules::commentRequiredMessage()});
    // A target that brings it back in range shows the figure again.
    typeTarget(*d, QStringLiteral("0"));
    QTest::keyClick(d->targetAmountBox(), Qt::Key_Tab);
    QVERIFY(d->difference());
    QCOMPARE(child<QLabel>(d.get(), "lblDifference")->text(), d->difference()->toString(true));
}

// The first block reopens a stored balance whose basis is longer than the limit. The second opens
// a date with no balance row, pastes too much, and cancels.
void tst_RecDialogs::basisOfCalculation()
{
    Fixture fx;
    // A stored basis longer than what may be typed is shown and stored whole.
    const QString stored = QString(1200, QLatin1Char('b'));
    Db::exec(fx.db, QStringLiteral("UPDATE GLAccountBalance SET CalcBasis = ? WHERE glAcctID = 4 AND Date = ?"),
             {stored, kDbDate});
    {
        const auto d = fx.open(4);
        auto* basis = static_cast<CalcBalRecDialog*>(d.get())->basisBox();
        QCOMPARE(basis->toPlainText(), stored);
        // The calculated balance comes first in the tab order, the basis next.
        QCOMPARE(d->targetAmountBox()->nextInFocusChain(), basis);
        basis->setFocus();
        basis->moveCursor(QTextCursor::End);
        // The box is already past its limit, so typing at the end adds nothing, and the stored
        // text comes back unchanged after Save.
        QTest::keyClicks(basis, "more");
        QCOMPARE(basis->toPlainText(), stored);
        d->baseRecPanel()->commentBox()->setPlainText(QStringLiteral("checked"));
        click(d.get(), "cmdOK");
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(fx.balanceColumn(4, QStringLiteral("CalcBasis")).toString(), stored);
    }
    // A new balance: the basis is empty, 1,200 pasted characters keep 1,000, typing in it does
    // not move the difference, and Cancel stores no row.
    const QString fresh = QStringLiteral("12/31/2026");
    // The second argument opens the account at a date with no stored balance.
    const auto d = fx.open(4, fresh);
    auto* basis = static_cast<CalcBalRecDialog*>(d.get())->basisBox();
    QCOMPARE(basis->toPlainText(), QString());
    QCOMPARE(d->targetAmountBox()->text(), QStringLiteral("0.00 "));
    const QString difference = child<QLabel>(d.get(), "lblDifference")->text();
    basis->setFocus();
    basis->insertPlainText(QString(1200, QLatin1Char('p')));
    QCOMPARE(basis->toPlainText().size(), CalcBalRecDialog::BasisLimit);
    // The balance's calculation text follows the box, cut to the same limit.
    QCOMPARE(d->balance().getCalcBalance().size(), CalcBalRecDialog::BasisLimit);
    QCOMPARE(child<QLabel>(d.get(), "lblDifference")->text(), difference);
    click(d.get(), "CmdCancel");
    // Counting rows through balanceColumn with that date shows that Cancel left no row behind.
    QCOMPARE(fx.balanceColumn(4, QStringLiteral("count(*)"), QStringLiteral("2026-12-31")).toLongLong(), qint64(0));
}

// Each failure, a locked table or a refused audit row, is followed by either Save again or Cancel.
void tst_RecDialogs::failedStore_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("thenCancel");
    QTest::newRow("locked, save again") << "locked" << false;
    QTest::newRow("locked, cancel") << "locked" << true;
    QTest::newRow("audit refused, save again") << "trigger" << false;
    QTest::newRow("audit refused, cancel") << "trigger" << true;
}

// A save is made to fail. The test then checks that nothing was stored and that the dialog still
// holds what was typed, and finishes with either a successful Save or a Cancel back to the loaded
// target.
void tst_RecDialogs::failedStore()
{
    QFETCH(QString, failure);
    QFETCH(bool, thenCancel);
    Fixture fx;
    const auto d = fx.open(6);
    const qint64 loaded = d->balance().targetAmount().units();
    const qint64 audits = fx.audits(6);
    // 77 becomes 770000 units.
    typeTarget(*d, QStringLiteral("77"));
    d->baseRecPanel()->commentBox()->setPlainText(QStringLiteral("explained"));

    QSqlDatabase holder;
    if (failure == QStringLiteral("locked")) {
        // The fixture's connection is given a wait of 200 before a second connection, named
        // holder, locks the balance table.
        TestDb::waitBusyOnly(fx.db, 200);
        holder = Db::open(Global::mainDatabasePath, QStringLiteral("holder"));
        TestDb::lockOut(holder, QStringLiteral("GLAccountBalance"));
    } else {
        // The other failure: the audit table refuses new rows, so the store fails after the
        // balance write.
        fx.breakAudit(QStringLiteral("GLAccountBalanceAudit"));
    }
    click(d.get(), "cmdOK");
    QCOMPARE(fx.seams.prompter.messages.size(), 1);
    QVERIFY(d->isVisible());
    // The lock is released by rolling back the holder's transaction, or else the audit table is
    // mended. This happens before the checks and the retry.
    if (holder.isValid())
        Db::exec(holder, QStringLiteral("ROLLBACK"));
    else
        fx.mendAudit();
    // Nothing half-written, and the dialog holds what the user typed.
    QCOMPARE(fx.audits(6), audits);
    // The stored target is the loaded one and no audit row was added, while the dialog still holds
    // 770000.
    QCOMPARE(fx.balanceColumn(6, QStringLiteral("targetAmount")).toLongLong(), loaded);
    QCOMPARE(d->balance().targetAmount().units(), qint64(770000));

    if (thenCancel) {
        click(d.get(), "CmdCancel");
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(d->balance().targetAmount().units(), loaded);
        QCOMPARE(fx.audits(6), audits);
    } else {
        // The retry stores 770000 and adds exactly one audit row.
        click(d.get(), "cmdOK");
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(fx.balanceColumn(6, QStringLiteral("targetAmount")).toLongLong(), qint64(770000));
        QCOMPARE(fx.audits(6), audits + 1);
    }
}

// Each row names what another user stored while the dialog was open. The sign-off rows also tick
// Prepared, so the test can check that the tick is kept but not stored.
void tst_RecDialogs::staleSave_data()
{
    QTest::addColumn<qint64>("accountId");
    QTest::addColumn<QString>("change"); // what another user did meanwhile
    for (const auto& [kind, id] :
         {std::pair{"S", 6}, std::pair{"H", 4}, std::pair{"L", 8}, std::pair{"C", 1}, std::pair{"A", 11}})
        QTest::addRow("%s signed off meanwhile", kind) << qint64(id) << QStringLiteral("signed off");
    QTest::newRow("C account deleted meanwhile") << qint64(1) << QStringLiteral("deleted");
    QTest::newRow("S account made balance-only meanwhile") << qint64(6) << QStringLiteral("type B");
    QTest::newRow("C account made a list meanwhile") << qint64(1) << QStringLiteral("type L");
    // The user signs: the figures he saw must be the stored ones.
    QTest::newRow("S sign-off over an item changed meanwhile") << qint64(6) << QStringLiteral("item");
    QTest::newRow("C sign-off over an item changed meanwhile") << qint64(1) << QStringLiteral("item");
    QTest::newRow("A sign-off over a prepaid item changed meanwhile") << qint64(11) << QStringLiteral("prepaid");
    QTest::newRow("S sign-off over a document attached meanwhile") << qint64(6) << QStringLiteral("document");
    QTest::newRow("C sign-off over a document attached meanwhile") << qint64(1) << QStringLiteral("document");
}

void tst_RecDialogs::staleSave()
{
    QFETCH(qint64, accountId);
    QFETCH(QString, change);
    const bool deleted = change == QStringLiteral("deleted");
    const bool document = change == QStringLiteral("document");
    // In the item, prepaid and document rows the user ticks Prepared before saving, so these rows
    // start with every sign-off cleared.
    const bool signs = change == QStringLiteral("item") || change == QStringLiteral("prepaid") || document;
    Fixture fx;
    if (signs)
        Db::exec(fx.db, "UPDATE GLAccountBalance SET preparedBy = NULL, PreparedByDate = NULL, approvedBy = NULL, "
                        "ApprovedByDate = NULL, reviewedBy = NULL, ReviewedByDate = NULL WHERE glAcctID = ?",
                 {accountId});
    // The dialog is opened, and its comment filled, before any of the other user's changes.
    const auto d = fx.open(accountId);
    d->baseRecPanel()->commentBox()->setPlainText(QStringLiteral("explained"));
    auto* prepared = child<QCheckBox>(d->baseRecPanel(), QStringLiteral("ChkPreparedBy"));
    if (signs)
        prepared->click();
    // Another user, with the same account open in another window, stores first.
    Global::userName = QStringLiteral("other");
    auto account = std::make_shared<GLAccount>();
    account->Load(QString::number(accountId));
    if (deleted) {
        account->remove();
    } else if (change.startsWith(QStringLiteral("type "))) {
        account->setRecTypeCode(change.mid(5));
        account->store();
    } else if (change == QStringLiteral("item")) {
        ReconcilingItemList items;
        items.Load(account->getID(), kDate, QString());
        (*items.begin())->getAmount().add(ARCurrency::fromUnits(10000));
        (*items.begin())->store();
    } else if (document) {
        // The document row is inserted straight into the table. The message names the file from
        // the end of FileSource and gives CreateDate in month/day/year form.
        Db::exec(fx.db,
                 "INSERT INTO AttachedDocument (GLAcctId, RecItemId, AmortizableItemId, DocPath, DocDesc, "
                 "FileSource, OpenDate, CreateDate, CreateUser) VALUES (?, -2, -2, "
                 "'{0A1B2C3D-0000-4000-8000-000000000001}.pdf', 'Statement', '/home/other/statement.pdf', "
                 "'2000-01-01', '2024-03-15', 'other')",
                 {accountId});
    } else if (change == QStringLiteral("prepaid")) {
        AmortizableItemList items;
        items.Load(account->getID(), kDate);
        // A copy of the first prepaid item gets a new comment and is stored.
        AmortizableItem item = **items.begin();
        item.setComment(QStringLiteral("renewed"));
        item.store();
    } else {
        // In the signed-off rows, a second GLAccountBalance for the same account and date is
        // loaded, given an approver and stored.
        GLAccountBalance theirs;
        theirs.Load(account, kDate);
        theirs.setApprovedBy(QStringLiteral("Robin Chen"));
        theirs.store();
    }
    Global::userName = QStringLiteral("preparer");
    const qint64 audits = fx.audits(accountId);

    // Save must show one message and keep the dialog open, with the typed comment. No audit row is
    // added and the comment is not stored.
    click(d.get(), "cmdOK");
    QCOMPARE(fx.seams.prompter.messages.size(), 1);
    // The deleted row expects "deleted" and the others "changed". The document row replaces this
    // with its own text.
    QString told = deleted ? QStringLiteral(" was deleted by other at ")
                           : QStringLiteral(" was changed by other at ");
    if (document)
        told = QStringLiteral("The document \"statement.pdf\" was added by other on 03/15/2024");
    QVERIFY2(fx.seams.prompter.lastText().contains(told), qPrintable(fx.seams.prompter.lastText()));
    QVERIFY(d->isVisible());
    QCOMPARE(d->baseRecPanel()->commentBox()->toPlainText(), QStringLiteral("explained"));
    QCOMPARE(fx.audits(accountId), audits);
    QVERIFY(fx.balanceColumn(accountId, QStringLiteral("comment")).toString() != QStringLiteral("explained"));
    // The other user's approver stays in place.
    if (change == QStringLiteral("signed off"))
        QCOMPARE(fx.balanceColumn(accountId, QStringLiteral("approvedBy")).toString(),
                 QStringLiteral("Robin Chen"));
    if (signs) {
        // The sign-off stays ticked in the dialog, and is not stored.
        QVERIFY(prepared->isChecked());
        QVERIFY(fx.balanceColumn(accountId, QStringLiteral("preparedBy")).isNull());
        // In the item and prepaid rows the message names which kind of item changed.
        if (!document)
            QVERIFY2(fx.seams.prompter.lastText().contains(
                         change == QStringLiteral("item") ? "The reconciling item " : "The prepaid item "),
                     qPrintable(fx.seams.prompter.lastText()));
    }
}

// Both the subledger and the bank account are tried. After the failed save, the user either saves
// again or cancels.
void tst_RecDialogs::failedDocumentsSave_data()
{
    QTest::addColumn<qint64>("accountId");
    QTest::addColumn<bool>("thenCancel");
    QTest::newRow("save again") << qint64(6) << false;
    QTest::newRow("cancel") << qint64(6) << true;
    QTest::newRow("bank, cancel") << qint64(1) << true;
}

// A document is attached in the dialog. Its insert is then refused, and the test checks that
// neither the balance nor the document was stored. It finishes with Cancel or a successful retry.
void tst_RecDialogs::failedDocumentsSave()
{
    QFETCH(qint64, accountId);
    QFETCH(bool, thenCancel);
    Fixture fx;
    const auto d = fx.open(accountId);
    const qint64 audits = fx.audits(accountId);
    const QVariant target = fx.balanceColumn(accountId, QStringLiteral("targetAmount"));
    // A document attached in the dialog, whose row the main database then refuses.
    const QString source = TestDb::textFile(fx.seams.folder(), QStringLiteral("statement.pdf"), "%PDF-1.4 test");
    // The runner fills the attach dialog's path, description and open date, clicks OK, and returns
    // that dialog's result.
    d->attachments()->setDialogRunner([&](QDialog& a) {
        child<QLineEdit>(&a, QStringLiteral("txtFilePathAndName"))->setText(source);
        child<QLineEdit>(&a, QStringLiteral("txtAttchDocDesc"))->setText(QStringLiteral("September statement"));
        child<QLineEdit>(&a, QStringLiteral("dtpRecDocOpenDate"))->setText(kDate);
        click(&a, "btnOK");
        return a.result();
    });
    click(d->attachments(), "btnAdd");
    QCOMPARE(d->attachments()->listView()->topLevelItemCount(), 1);
    // From here on, inserts into AttachedDocument are refused, so the Save fails when it stores
    // the documents.
    TestDb::failInserts(fx.db, QStringLiteral("AttachedDocument"));
    typeTarget(*d, QStringLiteral("88"));
    d->baseRecPanel()->commentBox()->setPlainText(QStringLiteral("explained"));
    click(d.get(), "cmdOK");
    // Neither the balance nor the documents are stored, the user is told, and the dialog keeps
    // what was typed.
    QCOMPARE(fx.seams.prompter.messages.size(), 1);
    QVERIFY(fx.seams.prompter.lastText().contains(QStringLiteral("refused")));
    QVERIFY(d->isVisible());
    QCOMPARE(fx.audits(accountId), audits);
    QCOMPARE(fx.balanceColumn(accountId, QStringLiteral("targetAmount")), target);
    QCOMPARE(d->balance().targetAmount().units(), qint64(880000));
    // No document row exists for the account, and the stored target is the old one: the balance
    // and the documents are stored together or not at all.
    QCOMPARE(fx.rows(QStringLiteral("AttachedDocument WHERE GLAcctId = %1").arg(accountId)), qint64(0));
    // Inserts are allowed again before Cancel or the retry.
    TestDb::mendInserts(fx.db, QStringLiteral("AttachedDocument"));

    if (thenCancel) {
        // Cancel returns to what was loaded, and ends without a fault.
        click(d.get(), "CmdCancel");
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(fx.balanceColumn(accountId, QStringLiteral("targetAmount")), target);
        QVERIFY(d->balance().targetAmount().units() != qint64(880000));
        return;
    }
    click(d.get(), "cmdOK");
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // The retry stores the document and the 880000 target, and adds one audit row.
    QCOMPARE(fx.rows(QStringLiteral("AttachedDocument WHERE GLAcctId = %1").arg(accountId)), qint64(1));
    QCOMPARE(fx.balanceColumn(accountId, QStringLiteral("targetAmount")).toLongLong(), qint64(880000));
    QCOMPARE(fx.audits(accountId), audits + 1);
}

void tst_RecDialogs::previewAndPrint_data()
{
    QTest::addColumn<qint64>("accountId");
    QTest::addColumn<QString>("title");
    // The report title expected in the preview depends on the account's kind.
    QTest::newRow("S") << qint64(6) << "Subledger Reconciliation Report";
    QTest::newRow("H") << qint64(4) << "Calculated Balance Report";
}

// Print previews the report, and the target typed in the box is taken first. The report's Print
// then writes a PDF to the answered path without storing or closing anything.
void tst_RecDialogs::previewAndPrint()
{
    QFETCH(qint64, accountId);
    QFETCH(QString, title);
    Fixture fx;
    // PrintRecorder records each preview and supplies the answers the print dialog would give.
    PrintRecorder printer;
    const auto d = fx.open(accountId);
    typeTarget(*d, QStringLiteral("321"));
    click(d.get(), "cmdPrint"); // the target being typed is taken before the report is built
    QCOMPARE(printer.previews.size(), 1);
    QCOMPARE(printer.previews.first().title, title);
    QVERIFY(printer.previews.first().modal);
    // 321 becomes 3210000 units.
    QCOMPARE(d->balance().targetAmount().units(), qint64(3210000));
    const QString pdf = fx.seams.path(QStringLiteral("report.pdf"));
    // The answer is the PDF path, so the report's Print writes there. A file over 1000 bytes shows
    // a report was written.
    printer.answers = {pdf};
    click(d.get(), "btnPrint");
    QVERIFY(QFileInfo(pdf).size() > 1000);
    QVERIFY(fx.seams.prompter.messages.isEmpty());
    QVERIFY(d->isVisible()); // the reports store nothing and close nothing
}

void tst_RecDialogs::screenshots()
{
    // For a person to look at: the subledger, calculated-balance, list and bank dialogs as they open.
    const QString folder = screenshotFolder();
    // Without the CORVANTIS_SCREENSHOTS folder the test is skipped, not failed.
    if (folder.isEmpty())
        QSKIP("set CORVANTIS_SCREENSHOTS to a folder to write the screenshots");
    Fixture fx;
    // Each dialog is opened for the shot and closed when the loop moves on; account ids 6, 4, 8, 1
    // and 11 are covered.
    for (const qint64 id : {6, 4, 8, 1, 11})
        QVERIFY(saveScreenshot(*fx.open(id), folder));
}

// QTEST_MAIN builds the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_RecDialogs)
#include "tst_recdialogs.moc"
