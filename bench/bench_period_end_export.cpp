// The period-end export over 10,000 accounts x 24 month-ends with 5 open items each (50,000 items):
// the status lines and the open-items lines made in memory, against the same queries only read.
// Then the open-items lines at the last of 60 month-ends of history against those of a ledger of
// that one month-end: the same lines, at the cost of what the month holds.
#include "benchsupport.h"
#include "db.h"
#include "exportwriter.h"
#include "global.h"
#include "periodendexport.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Times one export run, then prints its line, its rows per second and the peak memory of one run.
int measure(const QString& name, qint64 expectedRows, const std::function<qsizetype(ExportWriter&)>& ours,
            const std::function<void()>& baseline)
{
    // The first run, untimed, for its memory: the peak above what the process held before it.
    Bench::resetPeakMemory();
    const qint64 startKb = Bench::memoryKb("VmRSS");
    qsizetype fileBytes = 0;
    {
        ExportWriter writer;
        ours(writer);
        fileBytes = writer.content().size();
    }
    const qint64 peakKb = Bench::memoryKb("VmHWM");

    qsizetype rows = 0;
    const int rounds = 5;
    const qint64 before = Db::statementCount();
    const Bench::Times times = Bench::timeBoth(
        [&] {
            ExportWriter writer;
            rows = ours(writer);
        },
        baseline, rounds);
    const qint64 queries = (Db::statementCount() - before) / rounds;
    const double oursMs = times.ours;
    if (rows != expectedRows)
        return Bench::fail(name + QStringLiteral(": wrote %1 lines, expected %2").arg(rows).arg(expectedRows));
    Bench::print(name, times, rows, queries);
    std::printf("  %s: %.0f rows/s, peak memory %.1f MB (%.1f MB above the start of its first run; file %.1f MB)\n",
                qPrintable(name), rows / (oursMs / 1000.0), peakKb / 1024.0, (peakKb - startKb) / 1024.0,
                fileBytes / 1048576.0);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int accounts = 10000;
    const PeriodEndExport::Run run{QStringLiteral("11/30/2024"), QStringLiteral("12/05/2024 08:00:00"), true};
    const QString date = QStringLiteral("2024-11-30");
    int failed = 0;
    for (const Bench::Engine engine : Bench::engines()) {
        const Bench::Ledger ledger(accounts, engine);
        QSqlDatabase db = ledger.baseline();
        failed |= measure(
            Bench::named(QStringLiteral("status-export"), engine), accounts,
            [&](ExportWriter& w) { return PeriodEndExport::addStatusLines(w, run); },
            [&] {
                Bench::readFigureRows(db, date);
                Bench::readAll(db, PeriodEndExport::statusQuery(db), {date});
            });
        failed |= measure(
            Bench::named(QStringLiteral("open-items-export"), engine), accounts * 5,
            [&](ExportWriter& w) { return PeriodEndExport::addOpenItemLines(w, run); },
            [&] {
                Bench::readAll(db, PeriodEndExport::openItemsQuery(db), PeriodEndExport::openItemsValues(date));
            });
    }
    // The open items at the last of 60 month-ends of history against a ledger of that one month-end
    // holding the same open items (six for each account).
    const PeriodEndExport::Run last{QStringLiteral("12/31/2024"), QStringLiteral("01/05/2025 08:00:00"), true};
    for (const Bench::Engine engine : Bench::engines()) {
        const Bench::Ledger oneMonth(accounts, engine, 1);
        const Bench::Ledger years(accounts, engine, 60);
        QByteArray baselineFile;
        const auto exportIn = [&](const Bench::Ledger& ledger, ExportWriter& w) {
            Global::mainDatabasePath = ledger.path();
            return PeriodEndExport::addOpenItemLines(w, last);
        };
        {
            ExportWriter w;
            exportIn(oneMonth, w);
            baselineFile = w.content();
        }
        failed |= measure(
            Bench::named(QStringLiteral("open-items-export-history"), engine), accounts * 6,
            [&](ExportWriter& w) {
                const qsizetype lines = exportIn(years, w);
                return w.content() == baselineFile ? lines : -1;
            },
            [&] {
                ExportWriter w;
                exportIn(oneMonth, w);
            });
    }
    return failed;
}
