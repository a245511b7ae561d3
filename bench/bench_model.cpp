// One account's bank reconciliation in a ledger of 10,000 accounts x 24 month-ends, against the
// raw SQL of the same rows in the same run. (The lists are measured by bench_accounts.)
#include "benchsupport.h"
#include "db.h"
#include "glaccount.h"
#include "glaccountbalance.h"
#include "global.h"
#include "reconciliation.h"
#include "schema.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const Bench::Ledger ledger(10000);
    const QString date = QStringLiteral("11/30/2024");

    // One account's bank reconciliation: its balance, its open items and the documents shown.
    auto account = std::make_shared<GLAccount>();
    account->Load(QStringLiteral("6")); // kind "C"
    BankReconciliation bank;
    const int rounds = 5;
    const qint64 before = Db::statementCount();
    const Bench::Times times = Bench::timeBoth(
        [&] { bank.Load(account, date); },
        [&] {
            Bench::readAll(
                Global::getConnection(),
                QStringLiteral("SELECT * FROM GLAccountBalance WHERE glAcctID = 6 AND Date = '2024-11-30'"));
            Bench::readAll(
                Global::getConnection(),
                QStringLiteral(
                    "SELECT * FROM ReconcilingItem WHERE glAcctID = 6 AND openDate <= '2024-11-30' AND "
                    "(closeDate IS NULL OR closeDate > '2024-11-30') ORDER BY openDate, comment"));
            // The documents its sign-off vouches for, as the reconciliation reads them.
            Bench::readAll(Global::getConnection(), QStringLiteral("SELECT * FROM AttachedDocument WHERE GLAcctId = 6"));
        },
        rounds);
    const qint64 queries = (Db::statementCount() - before) / rounds;
    if (bank.allItems().count() != 5)
        return Bench::fail(QStringLiteral("bank-reconciliation: wrong items"));
    Bench::print(QStringLiteral("bank-reconciliation"), times, bank.allItems().count(), queries);
    return 0;
}
