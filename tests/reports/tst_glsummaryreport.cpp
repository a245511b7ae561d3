/*
 * Checks the general ledger summary report against the tutorial database and against small
 * databases built inside single tests. Its rows and total are compared with counts and sums taken
 * straight from SQL. The report reads its database path and account filter from Global, so each
 * test sets both before initialize(), and initialize() comes before isComplete(), layOut() and the
 * output calls. The tutorial is built once into a temporary folder and shared; tests that change
 * data work on a copy or on an empty database.
 */
#include "arcurrency.h"
#include "db.h"
#include "desktopseams.h"
#include "global.h"
#include "glsummaryreport.h"
#include "printrecorder.h"
#include "recorders.h"
#include "reportdocument.h"
#include "reportoutput.h"
#include "reportrecordset.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QTest>

// The summary report over the tutorial company: its rows, its total, the filter, and what the
// pages show.
class tst_GLSummaryReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void totals_data();
    void totals();
    void tutorialCompany();
    void filterAndStatus();
    void noAccounts();
    void totalPastSixtyFourBits_data();
    void totalPastSixtyFourBits();
    void failureIsShownAndNotComplete();
    void printsToPdf();

private:
    // Holds the tutorial database for the whole run; QTemporaryDir removes the folder when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    QString m_tutorial;
};

namespace {

// Collects the account number cell, Text2, of every detail row on every page, in printed order.
QStringList detailNumbers(const ReportDocument& doc)
{
    QStringList out;
    for (const ReportPage& p : doc.pages)
        for (const PageItem& i : p.itemsOf(QStringLiteral("Text2")))
            out << i.text;
    return out;
}

// Sums the balances at a date without going through the report. condition is pasted into the WHERE
// clause as SQL text, and COALESCE turns the sum over no rows into 0.
qint64 sqlTotal(const QString& date, const QString& condition)
{
    return Db::scalar(Global::getConnection(),
                      "SELECT COALESCE(SUM(b.amount), 0) FROM GLAccount a JOIN GLAccountBalance b ON b.glAcctID = "
                      "a.glAcctID AND b.Date = ? WHERE " + condition,
                      {date})
        .toLongLong();
}

} // namespace

void tst_GLSummaryReport::initTestCase()
{
    DesktopSeams::substituteFonts();
    TestSeams seams;
    // Built once here; the tests that point Global at this path only read it.
    m_tutorial = TestDb::tutorial(m_dir.path());
}

void tst_GLSummaryReport::totals_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00";
    // Stored amounts are in ten-thousandths: 12,345,000 units print as 1,234.50.
    QTest::newRow("thousands") << qint64(12345000) << "1,234.50";
    // Negatives print in parentheses, and a positive total carries no trailing blank.
    QTest::newRow("negative") << qint64(-12345000) << "(1,234.50)";
    QTest::newRow("millions") << qint64(12345675000) << "1,234,567.50";
    QTest::newRow("negative round") << qint64(-1234560000) << "(123,456.00)";
    QTest::newRow("below a thousand") << qint64(9999900) << "999.99";
    // -5,000 units is half a dollar, printed with a leading zero as (0.50).
    QTest::newRow("half a dollar owed") << qint64(-5000) << "(0.50)";
}

void tst_GLSummaryReport::totals()
{
    QFETCH(qint64, units);
    QFETCH(QString, text);
    QCOMPARE(GLSummaryReport::totalText(units), text);
}

void tst_GLSummaryReport::tutorialCompany()
{
    TestSeams seams;
    // The report takes its database and filter from these globals, so both must be set before
    // initialize().
    Global::mainDatabasePath = m_tutorial;
    Global::accountFilter = "All Accounts";
    GLSummaryReport report;
    report.initialize("11/30/2026");
    QVERIFY(report.isComplete());
    // A complete run shows no message at all.
    QVERIFY(seams.prompter.messages.isEmpty());
    const auto doc = report.report().layOut();

    const QStringList numbers = detailNumbers(*doc);
    // All Accounts prints one row per account, active or not.
    QCOMPARE(numbers.size(), Db::scalar(Global::getConnection(), "SELECT count(*) FROM GLAccount").toInt());
    QStringList sorted = numbers;
    // QStringList::sort compares as text, so the rows must run in ascending account-number text
    // order.
    sorted.sort();
    QCOMPARE(numbers, sorted);

    const ReportPage& first = doc->pages.first();
    QCOMPARE(first.textOf("lblCompanyName"), QStringLiteral("Harbor Point Supply Co."));
    QCOMPARE(first.textOf("lblAsOfDate"), QStringLiteral("As of November 30, 2026"));
    QCOMPARE(first.textOf("lblRptType"), QStringLiteral("All Accounts"));
    QCOMPARE(first.textOf("Label15"), QStringLiteral("Page 1 of %1").arg(doc->pageCount()));
    const QString total = doc->pages.last().textOf("lblGlSum");
    // The last page's total must equal the SQL sum of every balance at the date, formatted by the
    // same totalText.
    QCOMPARE(total, GLSummaryReport::totalText(sqlTotal("2026-11-30", "1 = 1")));
}

void tst_GLSummaryReport::filterAndStatus()
{
    TestSeams seams;
    // Works on a copy, because the updates below would otherwise change the shared tutorial for
    // later tests.
    const QString path = TestDb::copyOf(m_tutorial, seams.folder(), "main.db");
    Global::mainDatabasePath = path;
    QSqlDatabase db = Global::getConnection();
    // The lowest-id active account is signed off at all three steps, with target equal to amount.
    // Its open items are deleted below, so its row carries a status and no difference.
    Db::exec(db, "UPDATE GLAccountBalance SET preparedBy = 'P', reviewedBy = 'R', approvedBy = 'A', "
                 "targetAmount = amount WHERE Date = '2026-11-30' AND glAcctID = (SELECT MIN(glAcctID) FROM GLAccount "
                 "WHERE COALESCE(active, 'Yes') = 'Yes')");
    Db::exec(db, "DELETE FROM ReconcilingItem WHERE glAcctID = (SELECT MIN(glAcctID) FROM GLAccount "
                 "WHERE COALESCE(active, 'Yes') = 'Yes')");
    Db::exec(db, "DELETE FROM AmortizableItem WHERE glAcctID = (SELECT MIN(glAcctID) FROM GLAccount "
                 "WHERE COALESCE(active, 'Yes') = 'Yes')");
    // A NULL active flag counts as active, as in the COALESCE used by the queries here.
    Global::accountFilter = "Active Accounts";
    GLSummaryReport report;
    report.initialize("11/30/2026");
    const auto doc = report.report().layOut();
    const int active =
        Db::scalar(db, "SELECT count(*) FROM GLAccount WHERE COALESCE(active, 'Yes') = 'Yes'").toInt();
    QCOMPARE(detailNumbers(*doc).size(), active);
    QCOMPARE(doc->pages.last().textOf("lblGlSum"),
             GLSummaryReport::totalText(sqlTotal("2026-11-30", "COALESCE(a.active, 'Yes') = 'Yes'")));
    // Reads the record set behind the layout rather than the printed pages.
    const ReportRecordSet& rows = report.report().dataSource()->chapter("Accounts");
    QCOMPARE(rows.value(0, "LastReconciled").toString(), QStringLiteral("Reviewed"));
    // A blank after the dash, as after a positive amount: the dash sits under the last digits.
    QCOMPARE(rows.value(0, "UnreconciledDifference").toString(), QStringLiteral("- "));
}

void tst_GLSummaryReport::noAccounts()
{
    TestSeams seams;
    // An empty main database: no accounts at all.
    Global::mainDatabasePath = TestDb::emptyMain(seams.folder());
    Global::accountFilter = "All Accounts";
    GLSummaryReport report;
    report.initialize("01/31/2024");
    QVERIFY(report.isComplete());
    const auto doc = report.report().layOut();
    QVERIFY(detailNumbers(*doc).isEmpty());
    // With no rows the total still prints as 0.00, and the column heading still prints.
    QCOMPARE(doc->pages.last().textOf("lblGlSum"), QStringLiteral("0.00"));
    QCOMPARE(doc->pages.first().textOf("Label13"), QStringLiteral("Account No."));
}

// The total is summed exactly in account order: a running sum past the money type's range is no
// refusal when the total fits. A total or a difference that does not fit prints as too large, and
// every line still prints.
void tst_GLSummaryReport::totalPastSixtyFourBits_data()
{
    QTest::addColumn<bool>("oneCredit");      // after 101 accounts of the largest balance, one of the largest credit
    QTest::addColumn<bool>("itemsPastRange"); // the first account's open items total past the range
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("firstDifference");
    // Each of the first 101 accounts holds the largest entry, 9,223,372,036,854.77. Their running
    // sum overflows 64 bits, and the 102nd, a credit of the same size, brings the total back to
    // 100 times that amount, 922,337,203,685,477.00.
    QTest::newRow("running sum past 64 bits") << true << false << "922,337,203,685,477.00" << "9,223,372,036,854.77 ";
    // Without the credit, 101 times the largest entry does not fit, so the total prints as too
    // large.
    QTest::newRow("total past the range") << false << false << ARCurrencySum::tooLargeText() << "9,223,372,036,854.77 ";
    // Two open items of two thirds of the 64-bit maximum each push the first account's difference
    // past the range, while the total stays as in the first row.
    QTest::newRow("a difference past the range")
        << true << true << "922,337,203,685,477.00" << ARCurrencySum::tooLargeText();
}

void tst_GLSummaryReport::totalPastSixtyFourBits()
{
    QFETCH(bool, oneCredit);
    QFETCH(bool, itemsPastRange);
    QFETCH(QString, total);
    QFETCH(QString, firstDifference);
    TestSeams seams;
    Global::mainDatabasePath = TestDb::emptyMain(seams.folder());
    QSqlDatabase db = Global::getConnection();
    const qint64 max = ARCurrency::largestEntry().units();
    const int accounts = oneCredit ? 102 : 101;
    // Each account gets number 1000 + i, type L and a balance at the report date with targetAmount
    // 0, so the first row's difference is its balance.
    for (int i = 0; i < accounts; ++i)
        Db::exec(db,
                 "INSERT INTO GLAccountBalance (glAcctID, Date, amount, targetAmount) VALUES (?, ?, ?, 0)",
                 {Db::insertReturningId(db, "INSERT INTO GLAccount (glacctnbr, recTypeCode) VALUES (?, 'L')",
                                        {QString::number(1000 + i)}),
                  "2024-01-31", i < 101 ? max : -max});
    // Both items go to glAcctID 1, the id the first account inserted into the empty database is
    // expected to get, so they land on the first printed row.
    for (int i = 0; itemsPastRange && i < 2; ++i)
        Db::exec(db, "INSERT INTO ReconcilingItem (glAcctID, openDate, amount, typeCode, ReqTiming) "
                     "VALUES (1, '2024-01-01', ?, 'L', 'T')",
                 {std::numeric_limits<qint64>::max() / 3 * 2});
    Global::accountFilter = "All Accounts";
    GLSummaryReport report;
    report.initialize("01/31/2024");
    // On failure, the prompt's last text explains why.
    QVERIFY2(report.isComplete(), qPrintable(seams.prompter.lastText()));
    const auto doc = report.report().layOut();
    QCOMPARE(detailNumbers(*doc).size(), accounts);
    // Text3 is the difference column; only the first row's cell is compared.
    QCOMPARE(doc->pages.first().itemsOf(QStringLiteral("Text3")).first().text, firstDifference);
    QCOMPARE(doc->pages.last().textOf("lblGlSum"), total);
}

void tst_GLSummaryReport::failureIsShownAndNotComplete()
{
    TestSeams seams;
    Global::mainDatabasePath = TestDb::emptyMain(seams.folder());
    // Dropping a table the report reads makes its query fail.
    Db::exec(Global::getConnection(), "DROP TABLE ReconcilingItem");
    Global::accountFilter = "All Accounts";
    PrintRecorder printer;
    GLSummaryReport report;
    report.initialize("01/31/2024");
    // A failed run is not complete and shows exactly one message.
    QVERIFY(!report.isComplete());
    QCOMPARE(seams.prompter.messages.size(), 1);
    QCOMPARE(seams.prompter.lastTitle(), QStringLiteral("Corvantis"));
    // Showing an incomplete report opens no preview.
    ReportOutput::show(report);
    QVERIFY(printer.previews.isEmpty());
}

void tst_GLSummaryReport::printsToPdf()
{
    TestSeams seams;
    Global::mainDatabasePath = m_tutorial;
    Global::accountFilter = "All Accounts";
    PrintRecorder printer;
    GLSummaryReport report;
    report.initialize("11/30/2026");
    ReportOutput::show(report);
    // show() on a complete report records exactly one preview.
    QCOMPARE(printer.previews.size(), 1);
    const QString pdf = seams.path("summary.pdf");
    // The recorder answers the print's request for a path with this file.
    printer.answers = {pdf};
    QVERIFY(ReportOutput::print(report.report(), nullptr));
    // More than 1,000 bytes is taken as a PDF with pages written, not an empty file.
    QVERIFY(QFileInfo(pdf).size() > 1000);
    if (qEnvironmentVariableIsSet("KEEP_SUMMARY_PDF")) // to look at the pages
        QFile::copy(pdf, qEnvironmentVariable("KEEP_SUMMARY_PDF"));
    // The text is checked only where pdftotext exists at this path; elsewhere the test rests on
    // the size check.
    if (QFile::exists("/usr/bin/pdftotext")) {
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(p.waitForFinished(-1));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY(text.contains("General Ledger Reconciliation Summary Report"));
        QVERIFY(text.contains("Harbor Point Supply Co."));
    }
}

QTEST_MAIN(tst_GLSummaryReport)
#include "tst_glsummaryreport.moc"
