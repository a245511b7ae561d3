/*
 * Checks, inside a sign-off's transaction, that the reconciling items, prepaid items and documents
 * a window showed are still the ones stored. The window hands its lists over through addItems,
 * setPrepaidItems and setDocuments. lockAndRequireAsShown then locks rows where the engine takes
 * row locks and reloads the stored items. It turns both sides into Shown records through shownItem
 * or shownPrepaid and lets compare raise the first difference, naming who made it from the audit
 * tables.
 */
#include "reconciliationevidence.h"

#include "apperror.h"
#include "daterules.h"
#include "db.h"
#include "glaccount.h"
#include "persistence.h"
#include "recordid.h"

#include <QHash>
#include <algorithm>

namespace {

// The columns that keep their values while an item lives (its account and create stamp): they
// find its newest audit row, whatever it changed, the row of its deletion too.
const QStringList kIdentity = {QStringLiteral("glAcctID"), QStringLiteral("CreateDate"),
                               QStringLiteral("CreateUser")};

// An account id that does not parse becomes 0, so the audit lookup finds no row and the refusal
// falls back to "another user".
QVariantList identityOf(const QString& accountId, const QString& createDate, const QString& createUser)
{
    return {QVariant(RecordId::parse(accountId).value_or(0)), Db::text(createDate), Db::text(createUser)};
}

// Amounts are compared as the text of their units, not as displayed, so formatting cannot make
// equal amounts differ.
QString units(const ARCurrency& amount)
{
    return QString::number(amount.units());
}

// The refusal of a sign-off in the words of the other refusals: what became of which item, who
// did it and when, and what to reopen.
AppError refused(qint32 number, const QString& subject, const QString& happened, const QString& by)
{
    return AppError(
        number, subject,
        QStringLiteral("%1 was %2 by %3 after you opened it; reopen the reconciliation to see the "
                       "change.")
            .arg(subject, happened, by.isEmpty() ? QStringLiteral("another user") : by));
}

// Compares the items stored now with those shown, in the stored order: the first one added,
// changed or deleted since raises, named as shown (an added one as stored).
template <typename Stored>
void compare(const QSqlDatabase& db, const QList<Stored>& shown, const QList<Stored>& stored,
             const QString& auditTable, const QString& scheduleAudit = {})
{
    // Pointers into shown, which outlives the map; an id shown twice keeps only its last entry.
    QHash<QString, const Stored*> byId;
    for (const Stored& s : shown)
        byId.insert(s.id, &s);
    const auto by = [&](const QVariantList& identity) {
        return Persistence::lastChangeBy(db, auditTable, kIdentity, identity);
    };
    // The stored order decides which difference is reported: any addition or change comes before
    // any deletion, since deletions are only known once every stored item has been matched.
    for (const Stored& now : stored) {
        const Stored* was = byId.value(now.id);
        if (!was)
            throw refused(AppError::ChangedMeanwhile, now.name, QStringLiteral("added"), by(now.identity));
        if (was->state != now.state)
            throw refused(AppError::ChangedMeanwhile, was->name, QStringLiteral("changed"), by(now.identity));
        // Only prepaid items carry a schedule, so for reconciling items both sides are empty and
        // this never fires. The schedule's audit is searched by the item's own id rather than by
        // its identity.
        if (was->schedule != now.schedule)
            throw refused(AppError::ChangedMeanwhile, was->name, QStringLiteral("changed"),
                          Persistence::lastChangeBy(db, scheduleAudit, {QStringLiteral("amortizableItemID")},
                                                    {QVariant(RecordId::parse(now.id).value_or(0))}));
        // Whatever stays in byId after the loop was shown but is no longer stored.
        byId.remove(now.id);
    }
    for (const Stored& s : shown)
        if (byId.contains(s.id))
            throw refused(
                AppError::DeletedMeanwhile, s.name, QStringLiteral("deleted"),
                Persistence::lastChangeBy(db, auditTable, kIdentity, s.identity, Persistence::Delete));
}

} // namespace

// The schedule stays empty, so only the fields listed in state can count as a change.
ReconciliationEvidence::Shown ReconciliationEvidence::shownItem(const ReconcilingItem& item)
{
    return {item.getID(),
            item.conflict().subject,
            identityOf(item.getGLAccountID(), item.getCreateDate(), item.getCreateUser()),
            {item.getOpenDate(), item.getCloseDate(), item.getComment(), units(item.getAmount()),
             item.hasType() ? item.getType().getCode() : QString(), item.getReqTiming(), item.getCreateDate(),
             item.getCreateUser()},
            {}};
}

ReconciliationEvidence::Shown ReconciliationEvidence::shownPrepaid(const AmortizableItem& item)
{
    QStringList schedule;
    for (const Amortization& p : item.getAmortizationList())
        schedule << QStringLiteral("%1|%2|%3").arg(p.getID(), p.getPeriod(), units(p.getAmount()));
    // Sorted so that the order in which the amortizations were loaded is no change.
    std::sort(schedule.begin(), schedule.end());
    // A prepaid item without an account gives an empty id, which identityOf turns into 0.
    const QString accountId = item.getGLAccount() ? item.getGLAccount()->getID() : QString();
    return {item.getID(),
            QStringLiteral("The prepaid item \"%1\"").arg(item.getDescription().trimmed()),
            identityOf(accountId, item.getCreateDate(), item.getCreateUser()),
            {item.getOpenDate(), item.getStartDate(), item.getEndDate(), units(item.getAmount()),
             item.getDescription(), item.getComment(), item.getCreateDate(), item.getCreateUser()},
            schedule};
}

void ReconciliationEvidence::addItems(const ReconcilingItemList& items)
{
    // Set even for an empty list, so an item added to an account that showed none is still caught.
    m_itemsShown = true;
    m_items.append(items);
}

void ReconciliationEvidence::setPrepaidItems(const AmortizableItemList& items)
{
    m_prepaidShown = true;
    m_prepaid = items;
}

void ReconciliationEvidence::setDocuments(const DocumentsShown& documents)
{
    m_documents = documents;
}

void ReconciliationEvidence::lockAndRequireAsShown(const QSqlDatabase& db, const QVariant& accountId,
                                                   const QString& date) const
{
    // Nothing shown, or no account: the sign-off vouches for the balance alone.
    if (isEmpty() || accountId.isNull())
        return;
    const QVariant day = DateRules::toDb(date);
    const QString locking = Db::lockingRows(db);
    // An empty suffix means the engine takes no row locks, and the comparison runs without them.
    if (!locking.isEmpty()) {
        // The account's row first: every store of an item or a prepaid item holds it, so one under
        // way is waited for and a later one waits for this sign-off. Then the rows shown, which a
        // removal takes without the account.
        if (!Db::exec(db, QStringLiteral("SELECT glAcctID FROM GLAccount WHERE glAcctID = ?") + locking,
                      {accountId})
                 .next())
            return;
        // The same open-at-date condition that ReconcilingItemList::query uses, so the rows locked
        // are the rows reloaded. The selected rows are read only for their locks.
        if (m_itemsShown)
            Db::exec(
                db,
                QStringLiteral("SELECT RecItemId FROM ReconcilingItem WHERE glAcctID = ? AND openDate <= ? "
                               "AND (closeDate > ? OR closeDate IS NULL)") +
                    locking,
                {accountId, day, day});
        if (m_prepaidShown)
            Db::exec(db,
                     QStringLiteral(
                         "SELECT AmortizableItemID FROM AmortizableItem WHERE glAcctID = ? AND openDate "
                         "<= ? AND (endDate >= ? OR endDate IS NULL)") +
                         locking,
                     {accountId, day, day});
    }
    const QString account = accountId.toString();
    if (m_itemsShown) {
        ReconcilingItemList stored;
        // An empty type code reloads every type as one list. The bank's lists by type and its
        // untyped items are flattened the same way below, so they compare item for item.
        stored.Load(account, date, QString());
        QList<Shown> shown, now;
        for (const ReconcilingItemList& list : m_items)
            for (const auto& item : list)
                shown.append(shownItem(*item));
        for (const auto& item : stored)
            now.append(shownItem(*item));
        compare(db, shown, now, QStringLiteral("ReconcilingItemAudit"));
    }
    if (m_prepaidShown) {
        AmortizableItemList stored;
        stored.Load(account, date);
        QList<Shown> shown, now;
        for (const auto& item : m_prepaid)
            shown.append(shownPrepaid(*item));
        for (const auto& item : stored)
            now.append(shownPrepaid(*item));
        compare(db, shown, now, QStringLiteral("AmortizableItemAudit"), QStringLiteral("AmortizationAudit"));
    }
    // Documents are checked last, so a changed item is reported before a changed document.
    if (const auto change = m_documents.firstChange(db, accountId, date))
        throw refused(change->added ? AppError::ChangedMeanwhile : AppError::DeletedMeanwhile,
                      change->subject, change->added ? QStringLiteral("added") : QStringLiteral("deleted"),
                      change->by);
}
