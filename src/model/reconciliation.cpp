/*
 * Builds the three reconciliation kinds (plain, prepaid and bank) over a GL account balance and
 * its reconciling items for one date. ReconciliationFactory picks the class from the account's
 * reconciliation type code and loads it before handing it out. Each Load goes through
 * loadBalanceAndItems, which fills the balance, the items and the shown documents, and then calls
 * vouchForShown. Each explained() passes its parts to ReconciliationKind::explained: the items
 * total, the bank-type totals for a bank reconciliation and the remaining prepaid balance for a
 * prepaid one.
 */
#include "reconciliation.h"

#include "apperror.h"
#include "daterules.h"
#include "glaccount.h"
#include "global.h"
#include "reconciliationkind.h"
#include "typecode.h"

#include <algorithm>
#include <iterator>

void ReconciliationBase::loadBalanceAndItems(const Account& account, const QString& date)
{
    // The balance is replaced by a fresh one, so nothing from an earlier Load survives if this
    // Load reads less. A null account loads the items and the documents under an empty ID.
    m_balance = GLAccountBalance();
    m_balance.Load(account, date);
    m_items.Load(account ? account->getID() : QString(), date, QString());
    m_documents = DocumentsShown::read(Global::getConnection(), account ? account->getID() : QString(), date);
    vouchForShown();
}

ReconciliationEvidence ReconciliationBase::shownEvidence() const
{
    ReconciliationEvidence shown;
    shown.addItems(m_items);
    shown.setDocuments(m_documents);
    return shown;
}

ReconciliationEvidence PrepaidReconciliation::shownEvidence() const
{
    ReconciliationEvidence shown = ReconciliationBase::shownEvidence();
    shown.setPrepaidItems(m_prepaid);
    return shown;
}

ReconciliationEvidence BankReconciliation::shownEvidence() const
{
    ReconciliationEvidence shown;
    // The six split lists are used instead of m_items. Every item is in exactly one of them after
    // Load, since items of no bank type go to m_unbanked.
    for (const ReconcilingItemList* list : {&m_checks, &m_deposits, &m_bankFees, &m_nsfChecks, &m_others, &m_unbanked})
        shown.addItems(*list);
    shown.setDocuments(m_documents);
    return shown;
}

ARCurrency ReconciliationBase::timingTotal(const QString& timing) const
{
    ARCurrencySum total;
    const auto at = DateRules::fromText(m_balance.getDate());
    for (const ReconcilingItemList::Item& item : m_items) {
        if (!TypeCode::is(item->getReqTiming(), timing))
            continue;
        const auto open = DateRules::fromText(item->getOpenDate());
        const auto close = DateRules::fromText(item->getCloseDate());
        // An item counts only while open at the balance date: opened on or before it, and either
        // never closed or closed after it. An item closed on the balance date itself is left out.
        // An item whose open date or the balance date does not parse is never counted.
        const bool isOpen = at && open && *open <= *at && (!close || *close > *at);
        if (isOpen)
            total.add(item->getAmount());
    }
    return total.value();
}

void PrepaidReconciliation::Load(const Account& account, const QString& date)
{
    loadBalanceAndItems(account, date);
    m_prepaid.Load(account, date);
    // This runs a second time, after loadBalanceAndItems already ran it, so that it also follows
    // the prepaid items just loaded.
    vouchForShown();
}

ARCurrency Reconciliation::explained() const
{
    return ReconciliationKind::explained(ReconciliationKind::Kind::Plain, {m_items.getTotalAmount(), {}, {}});
}

ARCurrency PrepaidReconciliation::explained() const
{
    return ReconciliationKind::explained(
        ReconciliationKind::Kind::Prepaid,
        {m_items.getTotalAmount(), {}, m_prepaid.getTotalRemainingBalance(m_balance.getDate())});
}

void BankReconciliation::Load(const Account& account, const QString& date)
{
    loadBalanceAndItems(account, date);
    // One read of the items: each of the five bank types is also kept in its own list.
    ReconcilingItemList* const lists[] = {&m_checks, &m_deposits, &m_bankFees, &m_nsfChecks, &m_others, &m_unbanked};
    QList<ReconcilingItemList::Item> members[std::size(lists)];
    for (const ReconcilingItemList::Item& item : m_items) {
        ReconcilingItemList* list = getItemsForType(item->getType().getCode());
        // getItemsForType returns one of these lists or null, and null is sent to m_unbanked, so
        // the search always finds an index inside the array.
        members[std::find(std::begin(lists), std::end(lists), list ? list : &m_unbanked) - std::begin(lists)].append(item);
    }
    for (std::size_t i = 0; i < std::size(lists); ++i)
        lists[i]->assignDistinct(std::move(members[i]));
    vouchForShown();
}

ReconcilingItemList* BankReconciliation::getItemsForType(const QString& code)
{
    using ReconciliationKind::BankItemType;
    const auto type = ReconciliationKind::bankItemTypeOf(code);
    // A code of no bank type gives null here. A code of type Other falls through to m_others.
    if (!type)
        return nullptr;
    switch (*type) {
    case BankItemType::Check:
        return &m_checks;
    case BankItemType::Deposit:
        return &m_deposits;
    case BankItemType::BankFee:
        return &m_bankFees;
    case BankItemType::NSFCheck:
        return &m_nsfChecks;
    case BankItemType::Other:
        break;
    }
    return &m_others;
}

ARCurrency BankReconciliation::explained() const
{
    ARCurrencySum bankItems;
    // m_unbanked is left out: only the five bank types make up the bank part.
    for (const ARCurrency& total : {getTotalOtherAmount(), getTotalNSFCheckAmount(), getTotalBankFeeAmount(),
                                    getTotalDepositAmount(), getTotalCheckAmount()})
        bankItems.add(total);
    return ReconciliationKind::explained(ReconciliationKind::Kind::Bank,
                                         {m_items.getTotalAmount(), bankItems.value(), {}});
}

bool ReconciliationFactory::hasKind(const QString& code)
{
    // Uses the same test as create, so a caller can check a code here before create would throw
    // for it.
    return ReconciliationKind::of(code).has_value();
}

std::unique_ptr<IReconciliation> ReconciliationFactory::create(const IReconciliation::Account& account,
                                                               const QString& date)
{
    // A null account gives an empty code, which goes through the same kind lookup as any other
    // code.
    const QString code = account ? account->getRecType().getCode() : QString();
    const auto kind = ReconciliationKind::of(code);
    if (!kind)
        throw AppError(AppError::ObjectError1001, QStringLiteral("ReconciliationFactory"),
                       QStringLiteral("Not expecting a '") + code + QStringLiteral("' code in the create() method"));
    std::unique_ptr<IReconciliation> r;
    switch (*kind) {
    case ReconciliationKind::Kind::Plain:
        r = std::make_unique<Reconciliation>();
        break;
    case ReconciliationKind::Kind::Prepaid:
        r = std::make_unique<PrepaidReconciliation>();
        break;
    case ReconciliationKind::Kind::Bank:
        r = std::make_unique<BankReconciliation>();
        break;
    }
    // The object is loaded before it is returned, so a caller never receives one without data.
    r->Load(account, date);
    return r;
}
