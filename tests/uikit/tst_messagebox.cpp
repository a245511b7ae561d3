#include "desktopseams.h"
#include "prompter.h"
#include "recorders.h"

#include <QApplication>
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

    // Lines with tabs show as columns: each column starts at one place, whatever the width of the
    // cells before it (a date is wider than a tab stop, a time is not), and the box is wide enough
    // for every line whole.
    void tabbedLinesLineUp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("columnStarts"); // a text that begins a column on every line
        const QString head = "0 account balances were imported into Corvantis.\r\n\r\nNet amount imported DR "
                             "(CR):\t0.00 \r\n\r\nCorvantis could not import the following balances: \r\n";
        QTest::newRow("a time beside dates")
            << head + " - '12/31/2026'\tinto Account\t'1030'\tamount invalid\r\n" +
                   " - '12:30'\tinto Account\t'1040'\tamount invalid\r\n" +
                   " - '12/31/2026 18:00:00'\tinto Account\t'1050-LONG-NUMBER'\tamount invalid\r\n" +
                   " - 'abc'\tinto Account\t'1'\tamount invalid\r\n"
            << QStringList{"into Account", "amount invalid"};
    }
    void tabbedLinesLineUp()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, columnStarts);
        TestSeams seams;
        DesktopSeams::install();
        // The label's text laid out as the label lays it out.
        QTextDocument shown;
        int labelWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            shown.setDefaultFont(label->font());
            shown.setDocumentMargin(0);
            if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
                shown.setHtml(label->text());
            else
                shown.setPlainText(label->text());
            labelWidth = label->contentsRect().width();
            shown.setTextWidth(labelWidth);
            box->accept();
        });
        Prompter::show("Import Summary", text);
        shown.documentLayout()->documentSize(); // laid out whole
        for (const QString& start : columnStarts) {
            QList<qreal> xs;
            for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
                const int at = int(block.text().replace(QChar::Nbsp, u' ').indexOf(start));
                if (at < 0 || !block.layout() || block.layout()->lineCount() == 0)
                    continue;
                const QTextLine line = block.layout()->lineForTextPosition(at);
                QVERIFY2(line.isValid() && line.lineNumber() == 0, qPrintable(block.text())); // not wrapped
                xs << shown.documentLayout()->blockBoundingRect(block).x() + line.cursorToX(at);
            }
            QCOMPARE(xs.size(), text.count(start));
            for (const qreal x : std::as_const(xs))
                QCOMPARE(x, xs.first());
        }
        QVERIFY2(shown.idealWidth() <= labelWidth, qPrintable(QString::number(shown.idealWidth())));
    }
};

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
