// The figures of every account at one date (the summary report, the review grid, the status
// export) over 10,000 accounts x 24 month-ends with 5 open items each and 2,000 prepaid items of
// 12 months: our grouped queries and arithmetic against the same raw queries only read. Then the
// same figures at the last of 60 month-ends of history against a ledger of that one month-end
// holding the same open items: a month's figures cost what the month holds.
#include "accountfigures.h"
#include "benchsupport.h"
#include "db.h"
#include "global.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

namespace {

int history(Bench::Engine engine, int accounts)
{
    const Bench::Ledger oneMonth(accounts, engine, 1);
    const Bench::Ledger years(accounts, engine, 60);
    QList<AccountFigures> ours, baseline;
    const auto figuresIn = [](const Bench::Ledger& ledger, QList<AccountFigures>& figures) {
        Global::mainDatabasePath = ledger.path();
        figures = AccountFiguresQuery::load(QStringLiteral("12/31/2024"), QStringLiteral("All Accounts"));
    };
    // More rounds than the others: two ledgers' reads of a tenth of a second each, whose best run a
    // busy moment of the machine would otherwise decide.
    const int rounds = 9;
    const qint64 before = Db::statementCount();
    const Bench::Times times =
        Bench::timeBoth([&] { figuresIn(years, ours); }, [&] { figuresIn(oneMonth, baseline); }, rounds);
    const qint64 queries = (Db::statementCount() - before) / (2 * rounds);
    const QString name = Bench::named(QStringLiteral("account-figures-history"), engine);
    if (ours.size() != accounts || baseline.size() != accounts)
        return Bench::fail(name + QStringLiteral(": wrong rows"));
    for (qsizetype i = 0; i < ours.size(); ++i)
        if (ours[i].unidentifiedDifference() != baseline[i].unidentifiedDifference() ||
            ours[i].itemsTotal != baseline[i].itemsTotal || ours[i].prepaidRemaining != baseline[i].prepaidRemaining)
            return Bench::fail(name + QStringLiteral(": the figures of %1 differ").arg(ours[i].number));
    Bench::print(name, times, accounts, queries);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int accounts = 10000;
    int failed = 0;
    {
        const Bench::Ledger ledger(accounts);
        Global::getConnection();

        QList<AccountFigures> figures;
        const int rounds = 5;
        const qint64 before = Db::statementCount();
        const Bench::Times times = Bench::timeBoth(
            [&] { figures = AccountFiguresQuery::load(QStringLiteral("11/30/2024"), QStringLiteral("All Accounts")); },
            [&] { Bench::readFigureRows(Global::getConnection(), QStringLiteral("2024-11-30")); }, rounds);
        const qint64 queries = (Db::statementCount() - before) / rounds;
        if (figures.size() != accounts || figures.first().itemsTotal == ARCurrencySum())
            return Bench::fail(QStringLiteral("account-figures: wrong rows"));
        Bench::print(QStringLiteral("account-figures"), times, accounts, queries);
    }
    for (const Bench::Engine engine : Bench::engines())
        failed |= history(engine, accounts);
    return failed;
}
