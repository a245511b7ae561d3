// The chart of accounts and the balances of one date over 10,000 accounts x 24 month-ends: the
// account list, the balances list's load and its store (a new month and a stored month, each row
// with its audit row), each against the raw SQL of the same rows in the same run.
#include "benchsupport.h"
#include "daterules.h"
#include "db.h"
#include "glaccount.h"
#include "glaccountbalance.h"
#include "glaccountbalancelist.h"
#include "global.h"
#include "schema.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

const QString kStored = QStringLiteral("11/30/2024"); // every account has a row at this date
const QString kNew = QStringLiteral("01/31/2025");    // no account has one

// The same rows written with two statements prepared once, in one transaction, each value in the
// form ours stores it (texts and sign-off dates as stored, not as shown), so that ours, loading the
// month after the baseline wrote it, finds the rows as its own store left them. Its audit rows are
// written as "baseline", apart from ours'.
void rawStore(const QSqlDatabase& db, GLAccountBalanceList& list, const QString& dbDate, bool insert)
{
    const QString columns = QStringLiteral("glAcctID, Date, amount, targetAmount, preparedBy, comment, ReconciledInd, "
                                           "reconciledDate, reviewedBy, approvedBy, PreparedByDate, ReviewedByDate, "
                                           "ApprovedByDate, CalcBasis, CreateDate, CreateUser");
    Db::Transaction tx(db);
    QSqlQuery row(db), audit(db);
    if (insert)
        row.prepare(QStringLiteral("INSERT INTO GLAccountBalance (%1) VALUES "
                                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(columns));
    else
        row.prepare(QStringLiteral("UPDATE GLAccountBalance SET glAcctID = ?, Date = ?, amount = ?, "
                                   "targetAmount = ?, "
                                   "preparedBy = ?, comment = ?, ReconciledInd = ?, reconciledDate = ?, reviewedBy = ?, "
                                   "approvedBy = ?, PreparedByDate = ?, ReviewedByDate = ?, ApprovedByDate = ?, "
                                   "CalcBasis = ?, CreateDate = ?, CreateUser = ? WHERE glAcctID = ? AND Date = ?"));
    audit.prepare(QStringLiteral("INSERT INTO GLAccountBalanceAudit (%1, Activity, ActivityDate, ActivityUser) VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(columns));
    const QString now = QStringLiteral("2025-02-03 09:00:00");
    for (qint64 i = 1; i <= list.count(); ++i) {
        const GLAccountBalance& b = list.getGLAccountBalanceAt(i);
        const QVariantList values{b.getGLAccount()->getID().toLongLong(),
                                  dbDate,
                                  b.amount().units(),
                                  b.targetAmount().units(),
                                  Db::text(b.getPreparedBy()),
                                  Db::text(b.getComment()),
                                  b.isReconciled() ? 1 : 0,
                                  QVariant(),
                                  Db::text(b.getReviewedBy()),
                                  Db::text(b.getApprovedBy()),
                                  DateRules::toDb(b.getPreparedByDate()),
                                  DateRules::toDb(b.getReviewedByDate()),
                                  DateRules::toDb(b.getApprovedByDate()),
                                  Db::text(b.getCalcBalance()),
                                  now,
                                  QStringLiteral("bench")};
        for (int c = 0; c < values.size(); ++c)
            row.bindValue(c, values[c]);
        if (!insert) {
            row.bindValue(16, values[0]);
            row.bindValue(17, dbDate);
        }
        row.exec();
        for (int c = 0; c < values.size(); ++c)
            audit.bindValue(c, values[c]);
        audit.bindValue(16, insert ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"));
        audit.bindValue(17, now);
        audit.bindValue(18, QStringLiteral("baseline"));
        audit.exec();
    }
    tx.commit();
}

qint64 rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    return Db::scalar(db, sql, values).toLongLong();
}

// Statements run between start() and count(), reused prepared ones included.
class StatementCounter
{
public:
    void start() { m_statements = Db::statementCount(); }
    qint64 count(int runs = 1) const { return (Db::statementCount() - m_statements) / runs; }

private:
    qint64 m_statements = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int accounts = 10000;
    const Bench::Ledger ledger(accounts);
    const QSqlDatabase db = Global::getConnection();
    StatementCounter counter;
    constexpr int kRuns = 5;
    // Warm the reference lists: they are read once per connection, not per load.
    GLAccountList();

    // The chart of accounts.
    qint64 loaded = 0;
    const QString accountsSql =
        QStringLiteral("SELECT %1 FROM GLAccount ORDER BY glacctnbr").arg(GLAccount::selectColumns());
    counter.start();
    Bench::Times times = Bench::timeBoth([&] { loaded = GLAccountList().count(); },
                                         [&] { Bench::readAll(db, accountsSql); }, kRuns);
    qint64 queries = counter.count(kRuns);
    if (loaded != accounts)
        return Bench::fail(QStringLiteral("account-list-load: loaded %1 accounts").arg(loaded));
    Bench::print(QStringLiteral("account-list-load"), times, loaded, queries);

    // The balances of a stored month.
    const QString join = QStringLiteral("SELECT %1, %2 FROM GLAccount a LEFT JOIN GLAccountBalance b ON b.glAcctID = "
                                        "a.glAcctID AND b.Date = ? ORDER BY a.glacctnbr")
                             .arg(GLAccount::selectColumns(QStringLiteral("a")),
                                  GLAccountBalance::selectColumns(QStringLiteral("b")));
    GLAccountBalanceList stored;
    counter.start();
    times = Bench::timeBoth(
        [&] {
            stored = GLAccountBalanceList();
            stored.Load(kStored);
        },
        [&] { Bench::readAll(db, join, {QStringLiteral("2024-11-30")}); }, kRuns);
    queries = counter.count(kRuns);
    if (stored.count() != accounts || stored.getGLAccountBalanceAt(1).isNew())
        return Bench::fail(QStringLiteral("balance-list-load: wrong members"));
    Bench::print(QStringLiteral("balance-list-load"), times, stored.count(), queries);

    // The balances of a new month: 10,000 inserts, each with its "INSERT" audit row. Each run of
    // ours starts from an empty month and a freshly loaded list, so that every run does the same
    // work; the baseline writes the same rows into the month after, emptied with ours' month.
    const QString newMonth = QStringLiteral("2025-01-31");
    const QString baselineMonth = QStringLiteral("2025-02-28");
    GLAccountBalanceList fresh;
    const auto emptyMonths = [&] {
        for (const QString& month : {newMonth, baselineMonth}) {
            Db::exec(db, QStringLiteral("DELETE FROM GLAccountBalance WHERE Date = ?"), {month});
            Db::exec(db, QStringLiteral("DELETE FROM GLAccountBalanceAudit WHERE Date = ?"), {month});
        }
        fresh = GLAccountBalanceList();
        fresh.Load(kNew);
    };
    times = Bench::timeBoth(
        emptyMonths,
        [&] {
            counter.start();
            fresh.applyEdit();
            queries = counter.count();
        },
        [&] { rawStore(db, fresh, baselineMonth, true); }, kRuns);
    const qint64 written = rows(db,
                                QStringLiteral("SELECT count(*) FROM GLAccountBalanceAudit WHERE Date = ? AND "
                                               "Activity = 'INSERT'"),
                                {newMonth});
    if (rows(db, QStringLiteral("SELECT count(*) FROM GLAccountBalance WHERE Date = ?"), {newMonth}) != accounts ||
        written != accounts || fresh.getGLAccountBalanceAt(accounts).isNew())
        return Bench::fail(QStringLiteral("balance-list-store-new: wrong rows"));
    Bench::print(QStringLiteral("balance-list-store-new"), times, fresh.count(), queries);

    // The balances of a stored month changed and stored again: 10,000 updates with "UPDATE" rows.
    // Each run of ours stores a freshly loaded list, as the baseline's rows in between changed
    // what ours loaded; ours' audit rows (not the baseline's) must show every row and amount. The
    // cents change from run to run: a balance stored as it was loaded records nothing.
    int run = 0;
    const auto changeAll = [&] {
        stored = GLAccountBalanceList();
        stored.Load(kStored);
        const QString cents = ++run % 2 ? QStringLiteral("25") : QStringLiteral("75");
        for (qint64 i = 1; i <= stored.count(); ++i)
            stored.getGLAccountBalanceAt(i).setAdjustedAmount(QStringLiteral("%1.%2").arg(i).arg(cents));
    };
    const auto updates = [&] {
        return rows(db, QStringLiteral("SELECT count(*) FROM GLAccountBalanceAudit WHERE Activity = 'UPDATE' AND "
                                       "ActivityUser <> 'baseline'"));
    };
    const qint64 updatesBefore = updates();
    times = Bench::timeBoth(
        changeAll,
        [&] {
            counter.start();
            stored.applyEdit();
            queries = counter.count();
        },
        [&] { rawStore(db, stored, QStringLiteral("2024-11-30"), false); }, kRuns);
    if (updates() - updatesBefore != qint64(accounts) * kRuns ||
        rows(db,
             QStringLiteral("SELECT count(*) FROM GLAccountBalanceAudit WHERE Activity = 'UPDATE' AND ActivityUser <> "
                            "'baseline' AND glAcctID = ? AND Date = '2024-11-30' AND amount IN (72500, 77500)"),
             {stored.getGLAccountBalanceAt(7).getGLAccount()->getID()}) != kRuns)
        return Bench::fail(QStringLiteral("balance-list-store: wrong rows"));
    Bench::print(QStringLiteral("balance-list-store"), times, stored.count(), queries);
    return 0;
}
