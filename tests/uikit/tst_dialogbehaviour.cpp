#include "amountbox.h"
#include "apperror.h"
#include "arcurrency.h"
#include "datavalidationerror.h"
#include "datebox.h"
#include "dialogbehaviour.h"
#include "recorders.h"
#include "waitcursor.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <stdexcept>

// The behaviour every dialog shares, and the date box that rests on it.
class tst_DialogBehaviour : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void waitCursorComesBackAfterAnyError();
    void typedKeys_data();
    void typedKeys();
    void leavingTheBox_data();
    void leavingTheBox();
    void pastes_data();
    void pastes();
    void closingIsNoLeaving_data();
    void closingIsNoLeaving();
    void refusalIsShownOnce();
    void mnemonicCommitsTheField();
    void calendarPicksADay();
    void errorsStopAtTheHandler_data();
    void errorsStopAtTheHandler();
    void plainTextLimit();
    void enterMovesOn();
};

namespace {

// A dialog with a date box, a field after it, OK, and a Cancel that does not cause validation.
struct DateDialog
{
    DateDialog()
    {
        box = new DateBox(&dialog);
        box->setObjectName("dtpDate");
        next = new QLineEdit(&dialog);
        ok = new QPushButton("&OK", &dialog);
        cancel = new QPushButton("&Cancel", &dialog);
        DialogBehaviour::setCausesValidation(cancel, false);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dialog);
        amount = new AmountBox(&dialog);
        for (QWidget* w : std::initializer_list<QWidget*>{box, next, ok, cancel, amount})
            layout->addWidget(w);
        DialogBehaviour::noAutoDefault(&dialog);
    }
    bool showWithFocusInBox()
    {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            return false;
        box->setFocus();
        return box->hasFocus();
    }
    QDialog dialog;
    DateBox* box;
    QLineEdit* next;
    QPushButton* ok;
    QPushButton* cancel;
    AmountBox* amount;
};

// Pastes the text into the box as the user does: by the paste keys, or by the context menu's Paste.
void paste(QLineEdit* box, const QString& text, bool byMenu)
{
    QGuiApplication::clipboard()->setText(text);
    if (!byMenu) {
        QTest::keySequence(box, QKeySequence::Paste);
        return;
    }
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(box, &event);
    QMenu* menu = box->findChild<QMenu*>();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    const auto action = std::find_if(actions.begin(), actions.end(),
                                     [](QAction* a) { return a->text().startsWith(QLineEdit::tr("&Paste")); });
    QVERIFY(action != actions.end());
    (*action)->trigger();
    menu->close();
}

} // namespace

void tst_DialogBehaviour::typedKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::newRow("digits and separators") << "1/31-2024" << "1/31-2024";
    QTest::newRow("letters and blanks dropped") << "0a1/ 3x1/2024" << "01/31/2024";
    QTest::newRow("dots dropped") << "1.31.2024" << "1312024";
}

void tst_DialogBehaviour::typedKeys()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    TestSeams seams;
    DateBox box;
    QTest::keyClicks(&box, keys);
    QCOMPARE(box.text(), text);
    box.clear();
    box.insert(keys); // pasting obeys the same characters (the whole paste is refused)
    QCOMPARE(box.text(), keys == text ? text : QString());
}

void tst_DialogBehaviour::leavingTheBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // the box's text after leaving
    QTest::addColumn<bool>("refused");
    QTest::newRow("six digits") << "022824" << "02/28/2024" << false;
    QTest::newRow("eight digits") << "12312026" << "12/31/2026" << false;
    QTest::newRow("short form") << "2/29/2024" << "02/29/2024" << false;
    QTest::newRow("empty passes quietly") << "" << "" << false;
    QTest::newRow("no 30th of February") << "02/30/2024" << "02/30/2024" << true;
    QTest::newRow("no 13th month") << "13/45/2024" << "13/45/2024" << true;
    QTest::newRow("no leap day in 2023") << "02/29/2023" << "02/29/2023" << true;
    QTest::newRow("separators only") << "//" << "//" << true;
}

void tst_DialogBehaviour::leavingTheBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    TestSeams seams;
    DateDialog d;
    QVERIFY(d.showWithFocusInBox());
    QSignalSpy invalid(d.box, &DateBox::invalidDate);
    d.box->setText(typed);

    QTest::keyClick(d.box, Qt::Key_Return); // Enter moves on like Tab
    QCoreApplication::processEvents();
    QCOMPARE(d.box->text(), shown);
    QCOMPARE(invalid.size(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(seams.prompter.texts(), QStringList{DateBox::defaultInvalidMessage()});
        QCOMPARE(seams.prompter.lastTitle(), QStringLiteral("Corvantis"));
        QVERIFY(d.box->hasFocus()); // back in the box to put it right
    } else {
        QVERIFY(seams.prompter.messages.isEmpty());
        QVERIFY(d.next->hasFocus());
    }
}

// A paste is the clipboard's text trimmed at its own two ends, never inside, in place of the
// whole selection, whatever the box held; one the box cannot hold is told, whatever its length.
void tst_DialogBehaviour::pastes_data()
{
    QTest::addColumn<bool>("amount"); // the amount box, else the date box
    QTest::addColumn<QString>("held"); // all of it selected
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<QString>("text");    // the box's text after the paste
    QTest::addColumn<bool>("told");       // the paste was refused with the box's message
    QTest::addColumn<QString>("accepted"); // as the box shows the amount or date accepted on leaving, "" if refused
    // Amounts under fr_FR: a pasted group separator after a first character the box held too is
    // the paste's own, and "0 005" or "1 23,45" no amount.
    for (const QString& blank : {QStringLiteral("\u202F"), QStringLiteral("\u00A0"), QStringLiteral(" ")}) {
        const QByteArray name = blank == " " ? "a blank" : blank == "\u202F" ? "U+202F" : "U+00A0";
        QTest::newRow(("0" + name + "005 over 0,00").constData()) << true << "0,00" << "0" + blank + "005" << false
                                                    << "0" + blank + "005" << false << "";
        QTest::newRow(("1" + name + "23,45 over 12,34").constData()) << true << "12,34" << "1" + blank + "23,45" << false
                                                       << "1" + blank + "23,45" << false << "";
        QTest::newRow(("1" + name + "234,56 over 12,34, by the menu").constData())
            << true << "12,34" << "\t1" + blank + "234,56\r\n" << true << "1" + blank + "234,56" << false
            << "1\u202F234,56 ";
    }
    QTest::newRow("a good amount taken exactly") << true << "0,00" << "0,05" << false << "0,05" << false << "0,05 ";
    QTest::newRow("letters refused whole") << true << "12,34" << "12abc" << false << "12,34" << true << "12,34 ";
    QTest::newRow("letters refused by the menu too") << true << "12,34" << "x" << true << "12,34" << true << "12,34 ";
    // Dates: a paste no longer than the date it replaces is no wrong key to ignore.
    for (const QString& pasted : {QStringLiteral("5.11.2026"), QStringLiteral("30.11.2026"), QStringLiteral("5 nov. 2026")})
        QTest::newRow(qPrintable(pasted + " over 11/30/2026"))
            << false << "11/30/2026" << pasted << false << "11/30/2026" << true << "11/30/2026";
    QTest::newRow("5.11.2026 by the menu") << false << "11/30/2026" << "5.11.2026" << true << "11/30/2026" << true
                                           << "11/30/2026";
    QTest::newRow("a date over a date") << false << "11/30/2026" << " 12/1/2026\n" << true << "12/1/2026" << false
                                        << "12/01/2026";
}

void tst_DialogBehaviour::pastes()
{
    QFETCH(bool, amount);
    QFETCH(QString, held);
    QFETCH(QString, pasted);
    QFETCH(bool, byMenu);
    QFETCH(QString, text);
    QFETCH(bool, told);
    QFETCH(QString, accepted);
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    TestSeams seams;
    DateDialog d;
    QVERIFY(d.showWithFocusInBox());
    QLineEdit* box = d.box;
    if (amount) {
        box = d.amount;
        box->setFocus();
        QVERIFY(box->hasFocus());
        d.amount->setAmount(*ARCurrency::fromTypedText(held));
    } else {
        box->setText(held);
    }
    QCOMPARE(box->text(), held); // the precondition: the box holds the text the paste replaces
    box->selectAll();
    paste(box, pasted, byMenu);
    QCOMPARE(box->text(), text);
    const QString message = amount ? ARCurrency::refusedEntryMessage(pasted) : DateBox::defaultInvalidMessage();
    QCOMPARE(seams.prompter.texts(), told ? QStringList{message} : QStringList());
    seams.prompter.clear();
    QCOMPARE(amount ? d.amount->commit() : d.box->commit(), !accepted.isEmpty());
    if (!accepted.isEmpty())
        QCOMPARE(amount ? d.amount->amount().toLocaleString(true) : d.box->text(), accepted);
}

void tst_DialogBehaviour::closingIsNoLeaving_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Cancel clicked") << "cancel";
    QTest::newRow("window closed") << "close";
}

void tst_DialogBehaviour::closingIsNoLeaving()
{
    QFETCH(QString, how);
    TestSeams seams;
    DateDialog d;
    QVERIFY(d.showWithFocusInBox());
    d.box->setText("13/45/2024");
    if (how == "esc")
        QTest::keyClick(d.box, Qt::Key_Escape);
    else if (how == "cancel")
        QTest::mouseClick(d.cancel, Qt::LeftButton);
    else
        d.dialog.close();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!d.dialog.isVisible());
    QVERIFY(seams.prompter.messages.isEmpty());
}

void tst_DialogBehaviour::refusalIsShownOnce()
{
    TestSeams seams;
    DateDialog d;
    QVERIFY(d.showWithFocusInBox());
    d.box->setText("02/30/2024");
    QTest::mouseClick(d.ok, Qt::LeftButton); // a click elsewhere in the dialog is moving on
    QTest::keyClick(d.ok, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(seams.prompter.messages.size(), 1);
    QVERIFY(d.box->hasFocus());
}

void tst_DialogBehaviour::mnemonicCommitsTheField()
{
    TestSeams seams;
    DateDialog d;
    QVERIFY(d.showWithFocusInBox());
    d.box->setText("013124");
    // A mnemonic presses OK with the focus still in the box: OK commits the field first.
    QVERIFY(DialogBehaviour::commitEditedFields(&d.dialog));
    QCOMPARE(d.box->text(), QStringLiteral("01/31/2024"));
    d.box->setText("99/99/2024");
    QVERIFY(!DialogBehaviour::commitEditedFields(&d.dialog));
    QCOMPARE(seams.prompter.messages.size(), 1);
    QVERIFY(d.box->hasFocus());
    d.next->setFocus(); // a field without a check commits trivially
    QVERIFY(DialogBehaviour::commitEditedFields(&d.dialog));
}

void tst_DialogBehaviour::calendarPicksADay()
{
    TestSeams seams;
    DateDialog d;
    QVERIFY(d.showWithFocusInBox());
    d.box->setText("2/29/2024");
    QTest::keyClick(d.box, Qt::Key_F4);
    auto* calendar = d.box->findChild<QCalendarWidget*>("calendarPopup");
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), QDate(2024, 2, 29)); // opens on the box's date
    QSignalSpy finished(d.box, &QLineEdit::editingFinished);
    Q_EMIT calendar->clicked(QDate(2024, 1, 31));
    QCOMPARE(d.box->text(), QStringLiteral("01/31/2024"));
    QCOMPARE(finished.size(), 1);
    QVERIFY(seams.prompter.messages.isEmpty()); // the pop-up taking the focus is no leaving
}

void tst_DialogBehaviour::errorsStopAtTheHandler_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("factory error") << 0 << "Corvantis" << "Not expecting a 'N' code in the create() method";
    QTest::newRow("validation error") << 1 << "Data Validation Error" << "Validation Error";
    QTest::newRow("already reported") << 2 << "" << "";
    QTest::newRow("other exception") << 3 << "Corvantis" << "out of range";
}

void tst_DialogBehaviour::errorsStopAtTheHandler()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    TestSeams seams;
    const bool ok = DialogBehaviour::guarded([kind] {
        switch (kind) {
        case 0:
            throw AppError(AppError::ObjectError1001, "RecDialogFactory",
                           "Not expecting a 'N' code in the create() method");
        case 1: throw DataValidationError::raise("Unknown", "X");
        case 2: throw AppError(AppError::DatabaseError, "Database", "shown").markReported();
        default: throw std::out_of_range("out of range");
        }
    });
    QVERIFY(!ok);
    QCOMPARE(seams.prompter.lastTitle(), title);
    QCOMPARE(seams.prompter.lastText(), text);
    QVERIFY(DialogBehaviour::guarded([] {}));
}

void tst_DialogBehaviour::plainTextLimit()
{
    QPlainTextEdit edit;
    DialogBehaviour::limitLength(&edit, 10);
    QTest::keyClicks(&edit, "abcdefghijKL");
    QCOMPARE(edit.toPlainText(), QStringLiteral("abcdefghij"));
    edit.clear();
    edit.insertPlainText("12345");
    edit.moveCursor(QTextCursor::Start);
    edit.insertPlainText("ABCDEFGH"); // a paste cut where it was pasted
    QCOMPARE(edit.toPlainText(), QStringLiteral("ABCDE12345"));

    // A stored text longer than the limit is shown whole and kept whole; an edit may shorten it
    // but never lengthen it.
    const QString stored = QString(14, QLatin1Char('s'));
    {
        const QSignalBlocker block(&edit);
        edit.setPlainText(stored);
    }
    QCOMPARE(edit.toPlainText(), stored);
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, "xy");
    QCOMPARE(edit.toPlainText(), stored);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.toPlainText(), stored.left(13));
    edit.moveCursor(QTextCursor::Start);
    edit.insertPlainText("pasted");
    QCOMPARE(edit.toPlainText(), stored.left(13));
}

void tst_DialogBehaviour::enterMovesOn()
{
    TestSeams seams;
    DateDialog d;
    auto* amount = new QLineEdit(&d.dialog);
    d.dialog.layout()->addWidget(amount);
    QWidget::setTabOrder(d.next, amount);
    DialogBehaviour::enterMovesOn(d.next);
    QVERIFY(d.showWithFocusInBox());
    d.next->setFocus();
    QSignalSpy accepted(&d.dialog, &QDialog::accepted);
    QTest::keyClick(d.next, Qt::Key_Return);
    QVERIFY(amount->hasFocus());
    QVERIFY(accepted.isEmpty());
}

void tst_DialogBehaviour::waitCursorComesBackAfterAnyError()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    try {
        WaitCursor wait;
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("not an AppError");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(tst_DialogBehaviour)
#include "tst_dialogbehaviour.moc"
