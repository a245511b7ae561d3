/*
 * Helpers shared by the benchmark programs: timing, result lines, throwaway ledgers and raw-SQL
 * baselines. timeIt keeps the fastest of several runs, with an untimed set-up before each, and
 * timeBoth runs ours and the baseline once each per round, keeping the best of each. Ledger makes
 * a database, either a SQLite file in a temporary folder or a new database on the server named by
 * CORVANTIS_BENCH_SERVER. It creates the schema, fills it with makeLedger or makeHistoryLedger in
 * one transaction, and then makes it the session's main database. Its destructor closes every
 * connection and drops a server database. readAll, readFigureRows and readReviewGridRows read rows
 * as the baselines, and memoryKb and resetPeakMemory read and reset this process's Linux memory
 * figures.
 */
#include "benchsupport.h"

#include "db.h"
#include "db_p.h"
#include "global.h"
#include "processtuning.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <limits>

namespace Bench {

double timeIt(const std::function<void()>& work, int runs)
{
    return timeIt([] {}, work, runs);
}

double timeIt(const std::function<void()>& setUp, const std::function<void()>& work, int runs)
{
    // Starting at the largest double means a call with runs of zero or less returns that value
    // unchanged.
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        // The set-up runs before the timer starts, so only the work is measured.
        setUp();
        QElapsedTimer t;
        t.start();
        work();
        // Nanoseconds divided by 1e6 give milliseconds with a fraction, e.g. 2,500,000 ns gives
        // 2.5 ms.
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

Times timeBoth(const std::function<void()>& ours, const std::function<void()>& baseline, int rounds)
{
    return timeBoth([] {}, ours, baseline, rounds);
}

Times timeBoth(const std::function<void()>& setUp, const std::function<void()>& ours,
               const std::function<void()>& baseline, int rounds)
{
    Times best{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (int i = 0; i < rounds; ++i) {
        // The set-up goes only to ours; the baseline is timed through the one-function timeIt,
        // whose set-up is empty.
        best.ours = std::min(best.ours, timeIt(setUp, ours, 1));
        best.baseline = std::min(best.baseline, timeIt(baseline, 1));
    }
    return best;
}

void print(const QString& name, const Times& times, qint64 rows, qint64 queries)
{
    print(name, times.ours, times.baseline, rows, queries);
}

void print(const QString& name, double ours, double baseline, qint64 rows, qint64 queries)
{
    // The ratio is ours over the baseline, e.g. 30 ms against 20 ms prints 1.50; a baseline of
    // zero or less prints 0.00 instead of dividing by it.
    QString line = QStringLiteral("bench %1: ours=%2 baseline=%3 ratio=%4 rows=%5")
                       .arg(name)
                       .arg(ours, 0, 'f', 2)
                       .arg(baseline, 0, 'f', 2)
                       .arg(baseline > 0 ? ours / baseline : 0.0, 0, 'f', 2)
                       .arg(rows);
    // The default of -1 leaves the queries field out, while a count of zero is still printed.
    if (queries >= 0)
        line += QStringLiteral(" queries=%1").arg(queries);
    std::printf("%s\n", qPrintable(line));
    // Flushing after each line sends results out at once, even when stdout is a pipe and the
    // program fails later.
    std::fflush(stdout);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "bench failed: %s\n", qPrintable(message));
    // Returns 1, so a benchmark's main can return it as its exit status.
    return 1;
}

QList<Engine> engines()
{
    // When the variable is unset or empty, only the SQLite file engine runs.
    if (qEnvironmentVariableIsEmpty("CORVANTIS_BENCH_SERVER"))
        return {Engine::File};
    return {Engine::File, Engine::Server};
}

QString named(const QString& name, Engine engine)
{
    // The "pg-" prefix keeps a server run's result line apart from the file run of the same
    // benchmark.
    return engine == Engine::Server ? QStringLiteral("pg-") + name : name;
}

namespace {

QString serverDatabaseName(const QString& database)
{
    // The variable holds a server address without a database, so "/" and the database name
    // complete it.
    return qEnvironmentVariable("CORVANTIS_BENCH_SERVER") + QLatin1Char('/') + database;
}

void onServerAdmin(const QString& statement)
{
    // CREATE and DROP DATABASE run from the server's "postgres" database, because PostgreSQL
    // cannot drop the database a session is connected to.
    const QString admin = serverDatabaseName(QStringLiteral("postgres"));
    {
        QSqlDatabase db = Db::open(admin, QStringLiteral("benchadmin"));
        Db::exec(db, statement);
    }
    Db::close(admin, QStringLiteral("benchadmin"));
}

// The month-ends from the first one given on, as "(0, ?), (1, ?)..." rows and their values.
std::pair<QString, QVariantList> monthEnds(const QDate& first, int months)
{
    QStringList rows;
    QVariantList values;
    for (int m = 0; m < months; ++m) {
        // Only the row number m is written into the SQL; each date is bound. E.g. with 2023-01-01
        // as first, m = 0 gives 2023-02-01 minus a day, 2023-01-31, and m = 1 gives 2023-02-28.
        rows << QStringLiteral("(%1, ?)").arg(m);
        values << first.addMonths(m + 1).addDays(-1).toString(Qt::ISODate);
    }
    return {rows.join(QStringLiteral(", ")), values};
}

} // namespace

QString newServerDatabase(const QString& database)
{
    // Dropping first means a database left behind by an earlier run that ended early does not make
    // CREATE fail.
    dropServerDatabase(database);
    onServerAdmin(QStringLiteral("CREATE DATABASE ") + database);
    return serverDatabaseName(database);
}

void dropServerDatabase(const QString& database)
{
    // WITH (FORCE) makes the drop go through even while other sessions are still connected.
    onServerAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
}

QSqlDatabase openRaw(const QString& name)
{
    // The connection is named "raw:" plus the database, and a second call reuses it; Ledger's
    // destructor removes the same name.
    const QString connection = QStringLiteral("raw:") + name;
    if (QSqlDatabase::contains(connection))
        return QSqlDatabase::database(connection);
    QSqlDatabase db = Db::plainConnection(name, connection);
    // qFatal ends the process, so the baselines never run without a connection.
    if (!db.open())
        qFatal("bench: cannot connect to %s: %s", qPrintable(name), qPrintable(db.lastError().text()));
    return db;
}

namespace {

// A recursive CTE that yields a = 1 up to its one placeholder. Every statement that prepends it
// binds that count as its first value.
const QString kNumbers = QStringLiteral("WITH RECURSIVE n(a) AS (SELECT 1 UNION ALL SELECT a + 1 FROM n WHERE a < ?) ");

// Accounts 1 to `accounts` of every kind: one in six is balance-only ('B').
void addAccounts(const QSqlDatabase& db, int accounts)
{
    // Account a gets number 100000 + a and is 'A' when odd and 'L' when even. recTypeCode follows
    // a % 6: 0 gives C, 1 S, 2 L, 3 H, 4 A and 5 B.
    Db::exec(db,
             QStringLiteral("INSERT INTO GLAccount (glAcctID, glacctnbr, name, accountTypeCode, recTypeCode, "
                            "active, keycontrol) ") +
                 kNumbers +
                 QStringLiteral("SELECT a, CAST(100000 + a AS TEXT), 'Account ' || CAST(a AS TEXT), "
                                "CASE a % 2 WHEN 1 THEN 'A' ELSE 'L' END, CASE a % 6 WHEN 0 THEN 'C' WHEN 1 "
                                "THEN 'S' WHEN 2 THEN 'L' WHEN 3 THEN 'H' WHEN 4 THEN 'A' ELSE 'B' END, 'Yes', "
                                "'No' FROM n"),
             {accounts});
}

} // namespace

void makeLedger(const QString& path, int accounts)
{
    const QString& numbers = kNumbers;
    {
        QSqlDatabase db = Db::open(path, QStringLiteral("fill"));
        Db::Transaction tx(db);
        addAccounts(db, accounts);
        // Twenty-four month-ends, 01/31/2023 through 12/31/2024.
        const auto [balanceMonths, balanceDates] = monthEnds(QDate(2023, 1, 1), 24);
        // Binds the account count and then the 24 dates. The amount is a * 10000 + m, e.g. account
        // 3 at m = 5 gets 30005.
        Db::exec(db,
                 QStringLiteral("INSERT INTO GLAccountBalance (glAcctID, Date, amount, targetAmount, preparedBy, "
                                "PreparedByDate) ") +
                     numbers + QStringLiteral(", months(m, d) AS (VALUES %1) ").arg(balanceMonths) +
                     QStringLiteral("SELECT a, d, a * 10000 + m, a * 9000, 'Pat', d FROM n CROSS JOIN months "
                                    "ORDER BY a, m"),
                 QVariantList{accounts} + balanceDates);
        // Five items per account, opened 06/01/2024 with amounts 0 to 4000. Odd i gives 'C' and
        // 'R', even i gives 'O' and 'U'.
        Db::exec(db,
                 QStringLiteral("INSERT INTO ReconcilingItem (glAcctID, openDate, amount, typeCode, ReqTiming) ") +
                     numbers +
                     QStringLiteral(", k(i) AS (VALUES (0), (1), (2), (3), (4)) SELECT a, '2024-06-01', 1000 * i, "
                                    "CASE i % 2 WHEN 1 THEN 'C' ELSE 'O' END, CASE i % 2 WHEN 1 THEN 'R' ELSE 'U' "
                                    "END FROM n CROSS JOIN k ORDER BY a, i"),
                 {accounts});
        // Here n counts the 2,000 prepaid items, the first placeholder. Item a goes to account (a
        // * 5) % accounts + 1, e.g. with 10,000 accounts item 3 goes to account 16.
        Db::exec(db,
                 QStringLiteral("INSERT INTO AmortizableItem (AmortizableItemID, glAcctID, openDate, startDate, "
                                "endDate, amount) ") +
                     numbers +
                     QStringLiteral("SELECT a, (a * 5) % ? + 1, '2024-06-01', '2024-06-01', '2025-05-31', 1200000 "
                                    "FROM n"),
                 {2000, accounts});
        const auto [periods, periodDates] = monthEnds(QDate(2024, 6, 1), 12);
        // Binds 2000 and then the 12 month-ends 06/30/2024 to 05/31/2025, giving each of the 2,000
        // items twelve periods of 100000. The IDs 1 to 2000 match those written above.
        Db::exec(db,
                 QStringLiteral("INSERT INTO Amortization (amortizableItemID, period, amount) ") + numbers +
                     QStringLiteral(", months(m, d) AS (VALUES %1) SELECT a, d, 100000 FROM n CROSS JOIN months "
                                    "ORDER BY a, m")
                         .arg(periods),
                 QVariantList{2000} + periodDates);
        // The keys given above: the database numbers new rows after them.
        Db::continueKeys(db);
        // The commit comes after continueKeys, so the key numbering is set in the same transaction
        // as the rows.
        tx.commit();
    }
    Db::close(path, QStringLiteral("fill"));
}

void makeHistoryLedger(const QString& path, int accounts, int kept)
{
    // Month-end m of the rows: kept - 1 is 12/31/2024; the twelve after it are when the items open
    // that day close and when the prepaid items running then are amortized.
    const QDate firstMonth = QDate(2024, 12, 1).addMonths(1 - kept);
    const auto [months, dates] = monthEnds(firstMonth, kept + 12);
    const QString withMonths = kNumbers + QStringLiteral(", months(m, d) AS (VALUES %1) ").arg(months);
    const QVariant asOf = QStringLiteral("2024-12-31");
    const int prepaid = 2000;
    const int prepaidEachMonth = 170;
    {
        QSqlDatabase db = Db::open(path, QStringLiteral("fill"));
        Db::Transaction tx(db);
        addAccounts(db, accounts);
        // Binds the accounts, the dates, then kept twice. The amount a * 10000 + kept - m comes
        // down to a * 10000 + 1 at the last kept month. Accounts with a % 6 = 5 get no preparer.
        Db::exec(db,
                 QStringLiteral("INSERT INTO GLAccountBalance (glAcctID, Date, amount, targetAmount, preparedBy, "
                                "PreparedByDate) ") +
                     withMonths +
                     QStringLiteral("SELECT a, d, a * 10000 + ? - m, a * 9000, CASE a % 6 WHEN 5 THEN NULL ELSE 'Pat' END, "
                                    "CASE a % 6 WHEN 5 THEN NULL ELSE d END FROM months CROSS JOIN n WHERE m < ? "
                                    "ORDER BY m, a"),
                 QVariantList{accounts} + dates + QVariantList{kept, kept});
        // Each item opened at month-end o.m closes at the next one, with amount 100 * (kept -
        // o.m), which is 100 for the item opened at the last kept month.
        Db::exec(db,
                 QStringLiteral("INSERT INTO ReconcilingItem (glAcctID, openDate, closeDate, amount, typeCode, "
                                "ReqTiming) ") +
                     withMonths +
                     QStringLiteral("SELECT a, o.d, c.d, 100 * (? - o.m), 'O', 'T' FROM months o JOIN months c ON c.m = "
                                    "o.m + 1 CROSS JOIN n WHERE o.m < ? ORDER BY o.m, a"),
                 QVariantList{accounts} + dates + QVariantList{kept, kept});
        // Binds the account count and 12/31/2024: five items per account opened that day with no
        // close date.
        Db::exec(db,
                 QStringLiteral("INSERT INTO ReconcilingItem (glAcctID, openDate, amount, typeCode, ReqTiming) ") +
                     kNumbers +
                     QStringLiteral(", k(i) AS (VALUES (0), (1), (2), (3), (4)) SELECT a, ?, 1000 * i, "
                                    "CASE i % 2 WHEN 1 THEN 'C' ELSE 'O' END, CASE i % 2 WHEN 1 THEN 'R' ELSE 'U' "
                                    "END FROM n CROSS JOIN k ORDER BY a, i"),
                 {accounts, asOf});
        // Every year's prepaid items, opened at a month-end and amortized over the twelve after it;
        // those opened at 12/31/2024 run on.
        Db::exec(db,
                 QStringLiteral("INSERT INTO AmortizableItem (glAcctID, openDate, startDate, endDate, amount) ") +
                     withMonths +
                     QStringLiteral("SELECT ((? - 1 - o.m) * 7 + a * 5) % ? + 1, o.d, o.d, e.d, 1200000 FROM months o "
                                    "JOIN months e ON e.m = o.m + 12 CROSS JOIN n WHERE a <= CASE WHEN o.m = ? - 1 "
                                    "THEN ? WHEN o.m < ? - 13 THEN ? ELSE 0 END ORDER BY o.m, a"),
                 QVariantList{prepaid} + dates +
                     QVariantList{kept, accounts, kept, prepaid, kept, prepaidEachMonth});
        // Binding 1 limits the numbers CTE to a single row, which this SELECT never reads. Each
        // item is amortized at the twelve month-ends after its open, those with o.m < z.m ≤ o.m +
        // 12.
        Db::exec(db,
                 QStringLiteral("INSERT INTO Amortization (amortizableItemID, period, amount) ") + withMonths +
                     QStringLiteral("SELECT i.AmortizableItemID, z.d, 100000 FROM AmortizableItem i JOIN months o "
                                    "ON o.d = i.openDate JOIN months z ON z.m > o.m AND z.m <= o.m + 12 "
                                    "ORDER BY o.m, i.AmortizableItemID, z.m"),
                 QVariantList{1} + dates);
        // Runs after every explicit-key insert, so rows added later are numbered after the largest
        // keys written.
        Db::continueKeys(db);
        tx.commit();
    }
    Db::close(path, QStringLiteral("fill"));
}

Ledger::Ledger(int accounts, Engine engine, int historyMonthEnds)
{
    ProcessTuning::keepLargeBuffers(); // as the program's start does

    if (engine == Engine::Server) {
        // One database per benchmark program and ledger: two of them never share one.
        static int made = 0;
        // The process ID and a counter make names such as bench_4321_1 and bench_4321_2, so each
        // Ledger in a program gets its own database.
        m_database = QStringLiteral("bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        m_path = newServerDatabase(m_database);
    } else {
        m_path = m_dir.filePath(QStringLiteral("bench.db"));
    }
    // The schema comes first, and then the fill opens its own "fill" connection to write the rows.
    Schema::createMainDatabase(m_path);
    if (historyMonthEnds > 0) {
        makeHistoryLedger(m_path, accounts, historyMonthEnds);
        // A company's server has read the statistics of its years of rows long since, as it does
        // on its own after a large write; a database made a moment ago has none yet.
        if (engine == Engine::Server) {
            // The "fill" connection is opened only to run ANALYZE and is closed right after.
            Db::exec(Db::open(m_path, QStringLiteral("fill")), QStringLiteral("ANALYZE"));
            Db::close(m_path, QStringLiteral("fill"));
        }
    } else {
        makeLedger(m_path, accounts);
    }
    // The session is pointed at the ledger only after the fill connection has been closed.
    Global::mainDatabasePath = m_path;
    Global::userName = QStringLiteral("bench");
}

Ledger::~Ledger()
{
    // Every connection is closed before the database is dropped.
    Db::closeAll();
    // A file ledger has no server name; its file goes away with m_dir.
    if (m_database.isEmpty())
        return;
    // Removes the "raw:" connection that baseline() may have opened through openRaw.
    QSqlDatabase::removeDatabase(QStringLiteral("raw:") + m_path);
    dropServerDatabase(m_database);
}

QSqlDatabase Ledger::baseline() const
{
    // A file ledger's baseline reads through the session's own connection, and a server ledger's
    // baseline through a raw one.
    return m_database.isEmpty() ? Global::getConnection() : openRaw(m_path);
}

qint64 readAll(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    // Forward-only lets the driver hand over rows without keeping earlier ones.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    q.exec();
    const int columns = q.record().count();
    qint64 rows = 0;
    QString sink;
    // Each column is converted to a string, so every value is actually read rather than the cursor
    // only stepping over rows.
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            sink = q.value(c).toString();
        ++rows;
    }
    return rows;
}

// The same rows read without any arithmetic: the floor our path cannot go below.
qint64 readFigureRows(const QSqlDatabase& db, const QString& date)
{
    qint64 rows = 0;
    // Three queries. The first gives each account its balance at the date, with the LEFT JOIN
    // keeping accounts that have none, plus its latest prepared month-end up to the date. The
    // second sums the items open at the date per account, type and timing. The third sums the
    // amortization left after the date per account.
    const QStringList sql = {
        QStringLiteral("SELECT a.glAcctID, a.glacctnbr, a.name, a.accountTypeCode, a.recTypeCode, b.amount, "
                       "b.targetAmount, b.preparedBy, b.reviewedBy, b.approvedBy, (SELECT MAX(p.Date) FROM "
                       "GLAccountBalance p WHERE p.glAcctID = a.glAcctID AND p.Date <= :d AND p.PreparedByDate IS NOT "
                       "NULL) FROM GLAccount a LEFT JOIN GLAccountBalance b ON b.glAcctID = a.glAcctID AND b.Date = :d "
                       "ORDER BY a.glacctnbr"),
        QStringLiteral("SELECT glAcctID, typeCode, ReqTiming, SUM(amount) FROM ReconcilingItem WHERE openDate <= :d AND "
                       "(closeDate IS NULL OR closeDate > :d) GROUP BY glAcctID, typeCode, ReqTiming"),
        QStringLiteral("SELECT m.glAcctID, SUM(z.amount) FROM AmortizableItem m JOIN Amortization z ON "
                       "z.amortizableItemID = m.AmortizableItemID WHERE m.openDate <= :d AND z.period > :d GROUP BY "
                       "m.glAcctID")};
    for (const QString& s : sql) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(s);
        q.bindValue(QStringLiteral(":d"), date);
        q.exec();
        // Only rows are counted here; unlike readAll, no values are read.
        while (q.next())
            ++rows;
    }
    return rows;
}

qint64 memoryKb(const char* field)
{
    // Returns 0 where /proc is not there, as outside Linux, and also when the field is not found.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon keeps a field such as "VmRSS" from matching a longer field name that starts the
    // same way.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void resetPeakMemory()
{
    // Writing "5" to clear_refs resets the process's peak resident size to the present one; if the
    // file cannot be opened, the peak stays as it is.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

qint64 readReviewGridRows(const QSqlDatabase& db, const QString& date)
{
    // Adds to the figure rows one row per account with more than one balance, holding its latest
    // prepared month-end up to the date.
    return readFigureRows(db, date) +
           readAll(db,
                   QStringLiteral("SELECT glAcctID, MAX(CASE WHEN preparedBy IS NOT NULL AND Date <= ? THEN Date END) "
                                  "FROM GLAccountBalance GROUP BY glAcctID HAVING COUNT(*) > 1"),
                   {date});
}

} // namespace Bench
