// The bank reconciliation of an account with 2,000 open items spread over the five bank types:
// opening its dialog against the raw SELECT of the same balance and items, and building and
// laying out its report against the plain work of formatting and measuring the same lines.
#include "bankrecdialog.h"
#include "bankrecreport.h"
#include "benchsupport.h"
#include "db.h"
#include "desktopseams.h"
#include "glaccount.h"
#include "global.h"
#include "reportdocument.h"
#include "reportfonts.h"

#include <QApplication>
#include <QDate>
#include <QFontMetricsF>
#include <QStandardPaths>
#include <cstdio>
#include <memory>

namespace {

const int kItems = 2000;
const QString kAccount = QStringLiteral("6"); // the ledger's first bank account
const QString kDate = QStringLiteral("11/30/2024");
const QString kDbDate = QStringLiteral("2024-11-30");

void addItems(const QSqlDatabase& db)
{
    // All 2,000 inserts run in one transaction committed at the end, so the setup pays one commit,
    // not one per row.
    Db::Transaction tx(db);
    const char* types[] = {"C", "D", "B", "N", "O"};
    // Item i takes type i % 5, so each of the five types holds 400 items, and opens i % 300 days
    // after 1 January 2024; its amount alternates sign and grows, so i = 0 gives +12345 and i = 1
    // gives -24690.
    for (int i = 0; i < kItems; ++i)
        Db::exec(db,
                 QStringLiteral(
                     "INSERT INTO ReconcilingItem (glAcctID, openDate, amount, typeCode, ReqTiming, comment) "
                     "VALUES (?, ?, ?, ?, 'T', ?)"),
                 {kAccount.toInt(), QDate(2024, 1, 1).addDays(i % 300).toString(Qt::ISODate),
                  qint64(i % 2 ? -1 : 1) * (i + 1) * 12345, QString::fromLatin1(types[i % 5]),
                  QStringLiteral("Item %1 - payee or depositor of the statement line").arg(i)});
    tx.commit();
}

// Seven openings of a new dialog against seven raw reads of what it shows, in turns; the
// dialog and its account are made untimed before each opening.
Bench::Times timeOpening(qint64& queries)
{
    GLAccount account;
    QString date;
    std::unique_ptr<BankRecDialog> dialog;
    // The first lambda prepares untimed, the second is ours and the third the baseline; queries
    // keeps the statement count of the last opening only, not an average over the seven.
    return Bench::timeBoth(
        [&] {
            // The previous dialog is destroyed here, so its teardown never falls inside a timed
            // opening.
            dialog.reset();
            account = GLAccount();
            account.Load(kAccount);
            date = kDate;
            dialog = std::make_unique<BankRecDialog>();
        },
        [&] {
            const qint64 before = Db::statementCount();
            dialog->initialize(account, date);
            queries = Db::statementCount() - before;
        },
        [] {
            // The baseline reads the account's balance row and the items open at the date: opened
            // on or before it and either closed after it or not closed.
            Bench::readAll(Global::getConnection(),
                           QStringLiteral("SELECT * FROM GLAccountBalance WHERE glAcctID = ? AND Date = ?"),
                           {kAccount.toInt(), kDbDate});
            Bench::readAll(
                Global::getConnection(),
                QStringLiteral("SELECT * FROM ReconcilingItem WHERE glAcctID = ? AND openDate <= ? "
                               "AND (closeDate > ? OR closeDate IS NULL) ORDER BY openDate, comment"),
                {kAccount.toInt(), kDbDate, kDbDate});
        },
        7);
}

// What any report of these items must do at least: each line's texts formatted and measured.
qint64 formatAndMeasure(const QSqlDatabase& db)
{
    // One metrics object, built once before the loop, measures all four texts of every line.
    const QFontMetricsF metrics(ReportFonts::cachedFont(ReportFont::tahoma(9.75)));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT openDate, ReqTiming, comment, amount FROM ReconcilingItem WHERE glAcctID = ? "
        "AND openDate <= ? AND (closeDate > ? OR closeDate IS NULL) ORDER BY typeCode, openDate"));
    q.addBindValue(kAccount.toInt());
    q.addBindValue(kDbDate);
    q.addBindValue(kDbDate);
    q.exec();
    qint64 lines = 0;
    double width = 0;
    // Dates are stored as ISO text and shown as MM/dd/yyyy, so 2024-01-01 is measured as
    // 01/01/2024.
    while (q.next()) {
        const QString date =
            QDate::fromString(q.value(0).toString(), Qt::ISODate).toString(QStringLiteral("MM/dd/yyyy"));
        width += metrics.horizontalAdvance(date) + metrics.horizontalAdvance(q.value(1).toString()) +
                 metrics.horizontalAdvance(q.value(2).toString()) +
                 metrics.horizontalAdvance(ARCurrency::format(q.value(3).toLongLong(), true));
        ++lines;
    }
    // A total width of zero returns 0 lines, which makes the line check in main fail when nothing
    // was really measured.
    return width > 0 ? lines : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    DesktopSeams::substituteFonts();
    const Bench::Ledger ledger(60);
    // The items go in after the ledger is built and before any timing, so every timed run sees the
    // same 2,000 extra items.
    addItems(Global::getConnection());

    qint64 queries = 0;
    const Bench::Times opening = timeOpening(queries);
    GLAccount account;
    account.Load(kAccount);
    QString date = kDate;
    // This dialog, opened outside the timed runs, holds the reconciliation that both the item
    // count and every report run read.
    BankRecDialog dialog;
    dialog.initialize(account, date);
    const BankReconciliation& r = dialog.bankReconciliation();
    // The five type lists together must hold at least the 2,000 added items; the check asks for no
    // fewer, not for exactly that many.
    const qint64 rows = r.getCheckItems().count() + r.getDepositItems().count() +
                        r.getBankFeeItems().count() + r.getNSFCheckItems().count() +
                        r.getOtherItems().count();
    if (rows < kItems)
        return Bench::fail(QStringLiteral("bank-rec-load: loaded %1 items").arg(rows));
    Bench::print(QStringLiteral("bank-rec-load"), opening, rows, queries);

    int pages = 0;
    qint64 lines = 0;
    const Bench::Times report = Bench::timeBoth(
        [&] {
            BankRecReport bankReport;
            bankReport.initialize(r);
            pages = bankReport.report().layOut()->pageCount();
        },
        [&] { lines = formatAndMeasure(Global::getConnection()); }, 5);
    // The baseline must have formatted exactly as many lines as the dialog loaded, and the
    // laid-out report must reach at least two pages.
    if (lines != rows || pages < 2)
        return Bench::fail(QStringLiteral("bank-report: %1 lines, %2 pages").arg(lines).arg(pages));
    Bench::print(QStringLiteral("bank-report"), report, rows);
    // Times are in milliseconds, so pages are divided by ours' time in seconds: 40 pages in 200 ms
    // gives 200 pages/s.
    std::printf("bank-report: %d pages, %.0f pages/s\n", pages, pages / (report.ours / 1000.0));
    return 0;
}
