#include "accountselection.h"

#include "accountfigures.h"
#include "daterules.h"
#include "db.h"
#include "global.h"
#include "persistence.h"
#include "reconciliation.h"

#include <QHash>
#include <QSqlQuery>

namespace {

bool flagIs(const QString& flag, const char* word)
{
    return flag.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The date of each account's latest balance with a preparer on or before the date, for accounts with
// more than one balance: a sign-off made for a later month says nothing about this one. Only an
// account whose balance at the date names no preparer shows it. Each account takes one step into
// the index of prepared balances, and those without a preparer at the date one more into their own
// balances (is there another?), however many months they hold.
QHash<qint64, QString> preparedHistory(const QSqlDatabase& db, const QString& date)
{
    QHash<qint64, QString> out;
    const QVariant at = DateRules::toDb(date);
    QSqlQuery q = Db::exec(
        db,
        QStringLiteral("SELECT s.glAcctID, s.prepared FROM (SELECT a.glAcctID, (SELECT p.Date FROM GLAccountBalance p "
                       "WHERE p.glAcctID = a.glAcctID AND p.preparedBy IS NOT NULL AND p.Date <= ? "
                       "ORDER BY p.Date DESC LIMIT 1) AS prepared FROM GLAccount a "
                       "LEFT JOIN GLAccountBalance b ON b.glAcctID = a.glAcctID AND b.Date = ? "
                       "WHERE b.preparedBy IS NULL OR b.preparedBy = '') s "
                       "WHERE s.prepared IS NOT NULL AND EXISTS (SELECT 1 FROM GLAccountBalance o "
                       "WHERE o.glAcctID = s.glAcctID AND o.Date <> s.prepared)"),
        {at, at});
    while (q.next())
        out.insert(q.value(0).toLongLong(), Persistence::dateOf(q.value(1)));
    return out;
}

} // namespace

bool AccountSelectionFilter::passes(const QString& activeFlag, const QString& keyControlFlag) const
{
    const bool activeYes = flagIs(activeFlag, "Yes"), activeNo = flagIs(activeFlag, "No");
    const bool keyYes = flagIs(keyControlFlag, "Yes"), keyNo = flagIs(keyControlFlag, "No");
    const bool activePasses = active == 0 ? activeYes : active == 1 ? activeYes || activeNo : activeNo; // Active, All, Inactive
    const bool keyPasses = keyControl == 0 ? keyYes : keyControl == 1 ? keyNo : keyYes || keyNo;   // Key, Non-Key, Both
    return activePasses && keyPasses;
}

namespace AccountSelectionQuery {

QList<AccountSelectionRow> load(const QString& date, const AccountSelectionFilter& filter, bool withFigures)
{
    const QList<AccountFigures> figures = AccountFiguresQuery::load(date, QStringLiteral("All Accounts"));
    const QHash<qint64, QString> history =
        withFigures ? preparedHistory(Global::getConnection(), date) : QHash<qint64, QString>();
    QList<AccountSelectionRow> rows;
    rows.reserve(figures.size());
    for (const AccountFigures& f : figures) {
        if (!filter.passes(f.active, f.keyControl))
            continue;
        AccountSelectionRow& row = rows.emplaceBack();
        row.id = f.accountId;
        row.number = f.number;
        row.name = f.name;
        if (f.hasBalanceRow)
            row.balance = f.amount.units();
        row.status = f.status();
        if (!withFigures)
            continue;
        if (row.status.isEmpty())
            row.status = history.value(f.accountId);
        if (ReconciliationFactory::hasKind(f.recTypeCode)) {
            row.requiredAdjustments = f.requiredAdjustments;
            row.unresolved = f.unresolved;
            row.unidentifiedDifference = f.unidentifiedDifference();
        }
    }
    return rows;
}

} // namespace AccountSelectionQuery
