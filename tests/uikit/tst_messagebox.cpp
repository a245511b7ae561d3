#include "desktopseams.h"
#include "prompter.h"
#include "recorders.h"
#include "waitcursor.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QAbstractTextDocumentLayout>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

// The real message box lays out a text once: a text with its own line breaks keeps those lines.
class tst_MessageBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ownLinesAreKept_data()
    {
        QTest::addColumn<QString>("text");
        const QString line = "WARNING: Changing this setting may cause some of the information to become unusable.";
        QTest::newRow("CR LF") << line + "\r\n" + line + "\r\n\r\nAre you sure you want to change it now?";
        QTest::newRow("LF") << line + "\n" + line + " Really?";
    }
    void ownLinesAreKept()
    {
        QFETCH(QString, text);
        TestSeams seams;
        DesktopSeams::install();
        QLabel shown; // the box's label as it was laid out
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            shown.setFont(label->font());
            shown.setFixedWidth(label->contentsRect().width());
            box->accept();
        });
        Prompter::show("Corvantis", text, Prompter::Buttons::YesNo, Prompter::Icon::Warning);
        for (const QString& line : QString(text).replace("\r\n", "\n").split('\n'))
            QVERIFY2(shown.fontMetrics().horizontalAdvance(line) <= shown.width(), qPrintable(line));
    }

    // Lines with tabs show as columns that start at one place whatever the cells before them hold
    // (a date is wider than a tab stop, a time is not), in a box wide enough for every line whole.
    void tabbedLinesLineUp()
    {
        const QString text = "Corvantis could not import the following balances: \r\n"
                             " - '12/31/2026'\tinto Account\t'1030'\tamount invalid\r\n"
                             " - '12:30'\tinto Account\t'1040'\tamount invalid\r\n"
                             " - '12/31/2026 18:00:00'\tinto Account\t'1050-LONG-NUMBER'\tamount invalid\r\n";
        TestSeams seams;
        DesktopSeams::install();
        QTextDocument shown; // the label's text, laid out as the label lays it out
        int labelWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            shown.setDefaultFont(label->font());
            shown.setDocumentMargin(0);
            Qt::mightBeRichText(label->text()) ? shown.setHtml(label->text()) : shown.setPlainText(label->text());
            labelWidth = label->contentsRect().width();
            shown.setTextWidth(labelWidth);
            box->accept();
        });
        Prompter::show("Import Summary", text);
        for (const QString start : {"into Account", "amount invalid"}) {
            QList<qreal> xs;
            for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
                const int at = int(block.text().indexOf(start));
                if (at < 0)
                    continue;
                shown.documentLayout()->blockBoundingRect(block); // lays the block out
                const QTextLine line = block.layout()->lineForTextPosition(at);
                xs << shown.documentLayout()->blockBoundingRect(block).x() + line.cursorToX(at);
            }
            QCOMPARE(xs, QList<qreal>(3, xs.value(0)));
        }
        QVERIFY2(shown.idealWidth() <= labelWidth, qPrintable(QString::number(shown.idealWidth())));
    }

    // A message shown under the wait cursor (work that failed while it ran) shows the arrow, and
    // the wait cursor is back once it is answered.
    void arrowWhileAMessageWaits()
    {
        TestSeams seams;
        DesktopSeams::install();
        const WaitCursor wait;
        Qt::CursorShape shown = Qt::WaitCursor;
        QTimer::singleShot(0, [&] {
            shown = QGuiApplication::overrideCursor()->shape();
            qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->accept();
        });
        Prompter::show("Corvantis", "The report could not be read.");
        QCOMPARE(shown, Qt::ArrowCursor);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
};

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
