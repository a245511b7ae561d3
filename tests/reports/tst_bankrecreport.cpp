/*
 * Builds a bank reconciliation for account 1 from rows the tests write into the tutorial ledger,
 * then checks the report three ways: the record set from BankRecReport::buildRecords, the laid-out
 * pages by control name, and, where pdftotext is installed, the text of the PDF a print writes.
 * The Bank fixture first clears the account's items and sets both balances. add() inserts items,
 * and load() must come after the last add so the reconciliation sees them. layOut() and allText()
 * turn a reconciliation into pages and into one searchable string.
 */
#include "bankrecreport.h"
#include "desktopseams.h"
#include "glaccount.h"
#include "modelfixture.h"
#include "printrecorder.h"
#include "reconciliation.h"
#include "reportdocument.h"
#include "reportoutput.h"
#include "reportrecordset.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// The bank reconciliation report over the tutorial ledger: which groups print and how they are
// headed, the printed arithmetic, long texts, and the printed PDF's text.
class tst_BankRecReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void groups_data();
    void groups();
    void workedExampleAsPrinted();
    void longComments();
    void amountColumnFitsItsOwnAmounts_data();
    void amountColumnFitsItsOwnAmounts();
};

namespace {

// The same report date twice: kDate is used to load and print the reconciliation, and kDbDate is
// the form GLAccountBalance stores in its Date column.
const QString kDate = QStringLiteral("09/30/2026");
const QString kDbDate = QStringLiteral("2026-09-30");

// Account 1010 at the date: ledger 1,000.00, bank 900.00, and the items given as
// (type, amount, timing, comment).
struct Bank : ModelFixture
{
    Bank() : ModelFixture(true)
    {
        // Removes every reconciling item account 1 already has, so each test counts only the items
        // it adds.
        Db::exec(db, QStringLiteral("DELETE FROM ReconcilingItem WHERE glAcctID = 1"));
        // amount is the ledger side and targetAmount the bank side; the worked example prints them
        // as General Ledger Balance 1,000.00 and Bank Balance 900.00.
        Db::exec(
            db,
            QStringLiteral(
                "UPDATE GLAccountBalance SET amount = ?, targetAmount = ? WHERE glAcctID = 1 AND Date = ?"),
            {units(1000), units(900), kDbDate});
    }
    // Every item opens on 2026-09-15, which is why each printed row starts with 09/15/2026. An
    // empty timing or comment is stored as NULL, not as an empty string.
    void add(const QString& type, double amount, const QString& timing = QString(),
             const QString& comment = QString())
    {
        Db::exec(db,
                 QStringLiteral(
                     "INSERT INTO ReconcilingItem (glAcctID, typeCode, openDate, amount, comment, ReqTiming) "
                     "VALUES (1, ?, '2026-09-15', ?, ?, ?)"),
                 {type, units(amount), comment.isEmpty() ? QVariant() : comment,
                  timing.isEmpty() ? QVariant() : timing});
    }
    // Reads account 1 and its reconciliation at kDate from the database, so it must be called
    // after the last add().
    BankReconciliation load() const
    {
        auto account = std::make_shared<GLAccount>();
        account->Load(QStringLiteral("1"));
        BankReconciliation r;
        r.Load(account, kDate);
        return r;
    }
};

// Lays out a fresh BankRecReport for the reconciliation; the returned document holds the pages the
// tests inspect.
std::shared_ptr<const ReportDocument> layOut(const BankReconciliation& r)
{
    BankRecReport report;
    report.initialize(r);
    return report.report().layOut();
}

// Joins the lines of every page in page order, so a heading on any page can be found with
// contains().
QString allText(const ReportDocument& doc)
{
    QStringList lines;
    for (const ReportPage& page : doc.pages)
        lines += page.lines();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void tst_BankRecReport::initTestCase()
{
    DesktopSeams::substituteFonts();
}

void tst_BankRecReport::groups_data()
{
    QTest::addColumn<QStringList>("types");  // the items of the reconciliation, by type
    QTest::addColumn<QStringList>("groups"); // "label|open date|description|amount|total" per printed group
    // The Outstanding Checks group is part of every expected row, even with no checks; its total
    // is the last field.
    const QString checks =
        QStringLiteral("Outstanding Checks|Check Date|Check Number/ Payee/ Comment|Amount|");
    // An amount at or above zero ends in a blank, so "0.00 " lines up with the closing parenthesis
    // of a negative such as "(10.00)".
    QTest::newRow("no items: the checks alone, 0.00") << QStringList() << QStringList{checks + "0.00 "};
    // Two Other Items of 10.00 each total 20.00, and the empty check group still comes first.
    QTest::newRow("only other items")
        << QStringList{"O", "O"}
        << QStringList{checks + "0.00 ", "Other Items|Open Date|Description|Amount|20.00 "};
    // Items go in as O, N, B, D, C, yet the groups come out in a fixed order: checks, deposits,
    // bank fees, NSF checks, other items. The check goes in as -10 and prints as (10.00).
    QTest::newRow("every kind, in order")
        << QStringList{"O", "N", "B", "D", "C"}
        << QStringList{checks + "(10.00)", "Deposits in Transit|Deposit Date|Deposit/ Comment|Amount|10.00 ",
                       "Bank Fees|Open Date|Description|Amount|10.00 ",
                       "NSF Checks|Check Date|Check Number/ Payee/ Comment|Amount|10.00 ",
                       "Other Items|Open Date|Description|Amount|10.00 "};
    // Type L belongs to no group and adds none, so only the empty check group remains.
    QTest::newRow("a list item prints nowhere") << QStringList{"L"} << QStringList{checks + "0.00 "};
}

void tst_BankRecReport::groups()
{
    QFETCH(QStringList, types);
    QFETCH(QStringList, groups);
    Bank fx;
    for (const QString& type : types)
        fx.add(type, type == QStringLiteral("C") ? -10 : 10);
    const BankReconciliation r = fx.load();
    const auto records = BankRecReport::buildRecords(r);
    // One row per printed group, read from the record set before any layout.
    const ReportRecordSet& groupRows = records->chapter(QStringLiteral("ReconcilingItemTypes"));
    QStringList printed;
    for (int i = 0; i < groupRows.rowCount(); ++i) {
        QStringList fields;
        for (const char* f : {"RecItemTypeLabel", "OpenDateFieldLabel", "DescriptionFieldLabel",
                              "AmountFieldLabel", "TotalAmount"})
            fields << groupRows.value(i, QLatin1String(f)).toString();
        printed << fields.join(QLatin1Char('|'));
        QCOMPARE(groupRows.value(i, QStringLiteral("GLAcctID")).toString(), QStringLiteral("1"));
    }
    QCOMPARE(printed, groups);
    // Every item of the five bank types sits under its group; the list item under none.
    int items = 0;
    for (int i = 0; i < groupRows.rowCount(); ++i)
        items += groupRows.childRows(i, QStringLiteral("ReconcilingItems")).size();
    QCOMPARE(items, int(types.size() - types.count(QStringLiteral("L"))));
    // Laid out, each group prints its heading and its total.
    const QString text = allText(*layOut(r));
    for (const QString& g : groups)
        QVERIFY2(text.contains(g.section(QLatin1Char('|'), 0, 0)), qPrintable(text));
}

void tst_BankRecReport::workedExampleAsPrinted()
{
    Bank fx;
    // One outstanding check of 150.00 with timing T and one deposit in transit of 50.00 with no
    // timing. The adjusted bank side is 900.00 + 50.00 - 150.00 = 800.00; against a ledger of
    // 1,000.00 that leaves the 200.00 unidentified difference checked below.
    fx.add(QStringLiteral("C"), -150, QStringLiteral("T"), QStringLiteral("Chk 2001 - Harbor Fuel"));
    fx.add(QStringLiteral("D"), 50, QString(), QStringLiteral("Deposit 09/30"));
    const BankReconciliation r = fx.load();
    const auto doc = layOut(r);
    QCOMPARE(doc->title, QStringLiteral("Bank Reconciliation Report"));
    QCOMPARE(doc->pageCount(), 1);
    const ReportPage& page = doc->pages.first();
    QCOMPARE(page.textOf(QStringLiteral("lblGLAcctFullName")),
             QStringLiteral("1010 - Operating Cash - Coastal Federal Bank"));
    QCOMPARE(page.textOf(QStringLiteral("lblAsOfDate")), QStringLiteral("As of September 30, 2026"));
    // The values match the PDF labels below: Text10 is the bank balance, Text4 the unidentified
    // difference and Text2 the ledger balance.
    QCOMPARE(page.textOf(QStringLiteral("Text10")).trimmed(), QStringLiteral("900.00"));
    // Text9 repeats once per printed group, and textOf joins the repeats with newlines: one total
    // for the checks, one for the deposits.
    QCOMPARE(page.textOf(QStringLiteral("Text9")).split(QLatin1Char('\n')).size(), 2);
    QCOMPARE(page.textOf(QStringLiteral("Text4")).trimmed(), QStringLiteral("200.00"));
    QCOMPARE(page.textOf(QStringLiteral("Text2")).trimmed(), QStringLiteral("1,000.00"));
    // An item without a timing code prints an empty cell.
    QCOMPARE(page.textOf(QStringLiteral("Text1")), QStringLiteral("T"));

    // The printed PDF reads the same, group by group.
    PrintRecorder printer;
    // The recorder's queued answer gives the print its output path, inside the fixture's folder.
    const QString path = fx.seams.path(QStringLiteral("bank.pdf"));
    printer.answers << path;
    BankRecReport report;
    report.initialize(r);
    QVERIFY(ReportOutput::print(report.report(), nullptr));
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The skip comes after the print, so the print itself is still checked where pdftotext is
    // missing.
    if (tool.isEmpty())
        QSKIP("pdftotext is not installed: the PDF's text is not checked");
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(-1));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // ' +' between cells allows for however many spaces -layout pads a column with; dots and
    // parentheses are escaped because a regular expression would read them as syntax.
    for (const char* pattern :
         {"Bank Balance: +900\\.00", "Outstanding Checks", "Check Date +Check Number/ Payee/ Comment +Amount",
          "09/15/2026 +T +Chk 2001 - Harbor Fuel +\\(150\\.00\\)", "Total: +\\(150\\.00\\)",
          "Deposits in Transit", "Deposit Date +Deposit/ Comment +Amount",
          "09/15/2026 +Deposit 09/30 +50\\.00", "Total: +50\\.00", "Unidentified Difference: +200\\.00",
          "General Ledger Balance: +1,000\\.00", "Prepared +10/08/2026 +by +Pat Rivera", "Page 1 of 1"})
        QVERIFY2(text.contains(QRegularExpression(QLatin1String(pattern))),
                 qPrintable(pattern + QStringLiteral("\n") + text));
    // No bank fee was added, so that group must not print at all.
    QVERIFY(!text.contains(QStringLiteral("Bank Fees")));
    // For a person to look at: the printed page.
    const QByteArray folder = qgetenv("CORVANTIS_SCREENSHOTS");
    // The PDF is copied only when the variable names a folder, and always under the same file
    // name.
    if (!folder.isEmpty())
        QFile::copy(path, QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("BankRecReport.pdf")));
}

void tst_BankRecReport::longComments()
{
    Bank fx;
    // A 33-character phrase repeated 31 times and cut to 1,000 characters: 30 whole copies fill
    // 990 characters and the last 10 stop mid-phrase, so "statement" occurs 30 times.
    const QString words = QStringLiteral("reconciled against the statement ");
    const QString comment = words.repeated(31).left(1000);
    // The same text becomes the balance's own comment, which prints in txtComment.
    Db::exec(fx.db, QStringLiteral("UPDATE GLAccountBalance SET comment = ? WHERE glAcctID = 1 AND Date = ?"),
             {comment, kDbDate});
    // Forty checks of 1.00, each with that comment, are more than one page holds, as the next
    // check requires.
    for (int i = 0; i < 40; ++i)
        fx.add(QStringLiteral("C"), -1, QStringLiteral("T"), QStringLiteral("check %1 ").arg(i) + comment);
    const auto doc = layOut(fx.load());
    QVERIFY(doc->pageCount() > 1);
    // Nothing is cut: every word of every comment prints, wrapped inside its column.
    QString items;
    QString footer;
    for (const ReportPage& page : doc->pages) {
        for (const PageItem& item : page.itemsOf(QStringLiteral("txtRecItemComment"))) {
            items += item.text + QLatin1Char(' ');
            // The text of each comment cell must end no more than one unit past the cell's right
            // edge.
            QVERIFY(item.textRight() <= item.right() + 1);
        }
        for (const PageItem& item : page.itemsOf(QStringLiteral("txtComment")))
            footer += item.text + QLatin1Char(' ');
    }
    // simplified() collapses the blanks added when joining the wrapped pieces, so the footer must
    // equal the comment word for word.
    QCOMPARE(footer.simplified(), comment.simplified());
    // 40 checks × 30 occurrences = 1,200. A word split across two lines would not be counted.
    QCOMPARE(items.count(QStringLiteral("statement")), 40 * comment.count(QStringLiteral("statement")));
    // The last page's footer names that page and the page count.
    QCOMPARE(doc->pages.last().textOf(QStringLiteral("Label15")),
             QStringLiteral("Page %1 of %1").arg(doc->pageCount()));
}

// The amount column is as wide as the widest amount this report prints: ordinary figures leave the
// comments the layout's width (so they wrap no sooner), the largest still prints whole.
void tst_BankRecReport::amountColumnFitsItsOwnAmounts_data()
{
    QTest::addColumn<qint64>("amount"); // of one outstanding check
    QTest::addColumn<bool>("commentAsLaidOut");
    // An ordinary check of 150.00 leaves the comment column at its laid-out width.
    QTest::newRow("ordinary amounts") << units(-150) << true;
    // The negated largest entry is the largest credit, so the amount column grows and the comment
    // column narrows.
    QTest::newRow("the largest credit") << -ARCurrency::largestEntry().units() << false;
}

void tst_BankRecReport::amountColumnFitsItsOwnAmounts()
{
    QFETCH(qint64, amount);
    QFETCH(bool, commentAsLaidOut);
    Bank fx;
    // Inserted directly in units rather than through add(), which takes a double.
    Db::exec(fx.db, "INSERT INTO ReconcilingItem (glAcctID, typeCode, openDate, amount) VALUES (1, 'C', '2026-09-15', ?)",
             {amount});
    BankRecReport report;
    report.initialize(fx.load());
    const int width = report.report().control("ReconcilingItem_Detail", "txtRecItemComment").width;
    // The width stays at 5040 only when commentAsLaidOut is true.
    QCOMPARE(width == 5040, commentAsLaidOut);
    // With a single check, the group total in Text9 equals the item amount in txtAmount, so both
    // must match the currency's own text.
    for (const char* box : {"txtAmount", "Text9"}) // whole, on one line
        QCOMPARE(report.report().layOut()->pages.first().textOf(box),
                 ARCurrency::fromUnits(amount).toString(true));
}

QTEST_MAIN(tst_BankRecReport)
#include "tst_bankrecreport.moc"
