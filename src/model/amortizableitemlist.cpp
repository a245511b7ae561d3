/*
 * Loads and holds the prepaid items of one account open at a date, each with its shared account
 * and its amortization schedule. Both Load overloads lead to load, which differs only in how the
 * account object is found. load fills a local list and replaces the members only after every query
 * has succeeded. openAtTable gives other queries the same open-at-date selection over all
 * accounts.
 */
#include "amortizableitemlist.h"

#include "daterules.h"
#include "db.h"
#include "glaccount.h"
#include "global.h"
#include "persistence.h"
#include "recordid.h"

ARCurrency AmortizableItemList::getTotalRemainingBalance(const QString& date) const
{
    ARCurrencySum total;
    for (const Item& item : m_items)
        total.add(item->getRemainingBalance(date));
    return total.value();
}

void AmortizableItemList::Load(const QString& accountId, const QString& date)
{
    // The account is looked up by id only after the items are found, and only when there are any.
    load(accountId, date, [](qint64 id) { return AmortizableItem::accountFor(QString::number(id)); });
}

void AmortizableItemList::Load(const AmortizableItem::Account& account, const QString& date)
{
    // The given account is captured by reference; load calls the lambda before returning, so it is
    // still alive.
    load(account ? account->getID() : QString(), date, [&account](qint64) { return account; });
}

void AmortizableItemList::load(const QString& accountId, const QString& date,
                               const std::function<AmortizableItem::Account(qint64)>& accountOf)
{
    QList<Item> items;
    const auto account = RecordId::parse(accountId);
    const QVariant day = DateRules::toDb(date);
    // An id or date that does not parse reads no rows, yet the list is still cleared below and
    // ends empty.
    if (account && !day.isNull()) {
        const QString condition =
            QStringLiteral("m.glAcctID = ? AND m.openDate <= ? AND (m.endDate >= ? OR m.endDate IS NULL)");
        const QVariantList values{*account, day, day};
        {
            // An item without an end date comes first, whichever end of the order an engine gives NULL.
            // Descriptions compare character by character on both engines.
            const QSqlDatabase db = Global::getConnection();
            // "endDate IS NOT NULL" sorts as 0 for a missing end date, putting those items first
            // on either engine.
            QSqlQuery q =
                Db::exec(db,
                         QStringLiteral("SELECT %1 FROM AmortizableItem m WHERE %2 "
                                        "ORDER BY m.endDate IS NOT NULL, m.endDate, m.\"desc\"%3, "
                                        "m.AmortizableItemID")
                             .arg(AmortizableItem::selectColumns(), condition, Db::exactCollation(db)),
                         values);
            Persistence::DateFields dates;
            while (q.next()) {
                auto item = std::make_shared<AmortizableItem>();
                item->m_f = AmortizableItem::fromRow(q, dates);
                items.append(item);
            }
        }
        if (!items.isEmpty()) {
            // Every item of the list belongs to the one account: they share its object.
            const AmortizableItem::Account shared = accountOf(*account);
            // Each item's schedule, by item id, so that all periods can be loaded with one query
            // reusing the items' condition and values.
            QHash<qint64, AmortizationList*> schedules;
            schedules.reserve(items.size());
            for (const Item& item : std::as_const(items)) {
                item->m_f.account = shared;
                schedules.insert(RecordId::parse(item->getID()).value_or(0), &item->m_schedule);
            }
            AmortizationList::loadForItems(condition, values, schedules);
            for (const Item& item : std::as_const(items))
                item->m_f.scheduleLoaded = item->m_schedule.snapshot();
        }
    }
    // Cleared only now: a query that raised above leaves the old members in place.
    clear();
    for (const Item& item : std::as_const(items))
        add(item);
}

QString AmortizableItemList::openAtTable(const QString& columns)
{
    // The two parts are disjoint (end date missing or present), so UNION ALL lists no item twice.
    return QStringLiteral("(SELECT %1 FROM AmortizableItem WHERE endDate IS NULL AND openDate <= ? "
                          "UNION ALL SELECT %1 FROM AmortizableItem WHERE endDate >= ? AND openDate <= ?)")
        .arg(columns);
}
