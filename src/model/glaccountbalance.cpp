/*
 * Reads and writes one account's balance at one date as a row of table GLAccountBalance. Load or
 * readRow fill the Fields and keep the raw columns in m_loaded. store validates, opens a
 * transaction, checks the sign-off right and the evidence shown when a sign-off changed, requires
 * the account as loaded, then storeIn writes through Persistence::storeRow. The write uses
 * m_loaded to refuse a row changed meanwhile. RestoreOnFailure guards put the fields back when any
 * step throws, while beginEdit, cancelEdit and applyEdit keep a snapshot to undo an edit without
 * touching what counts as stored.
 */
#include "glaccountbalance.h"
#include "glaccountbalance_p.h"

#include "apperror.h"
#include "daterules.h"
#include "datavalidationerror.h"
#include "db.h"
#include "glaccount.h"
#include "global.h"
#include "persistence.h"
#include "reconciliationevidence.h"
#include "recordid.h"
#include "sessionrights.h"

#include <QSqlQuery>

using namespace GLAccountBalanceTable;

namespace {

// Shown when an insert collides with a row another user stored for the same account and date after
// this one was opened.
const QString kStoredMeanwhile =
    QStringLiteral("Another user stored a balance of this account at this date after you opened it, so yours was "
                   "not stored. Close this window and open the date again to see the stored balance.");

// Sign-off dates are held as passed; one that reads as a date is stored in the database's form.
QVariant signOffDateToDb(const QString& text)
{
    // A blank or all-space sign-off date is stored as null.
    if (text.trimmed().isEmpty())
        return Db::null();
    // Text that parses as a date is stored in the database's date form; anything else, such as
    // "next week", is stored verbatim.
    const auto d = DateRules::fromText(text);
    return d ? DateRules::toDb(*d) : QVariant(text);
}

QString signOffDateOf(const QVariant& stored)
{
    // A column holding a date comes back in display form; any other stored text comes back
    // unchanged.
    const QString asDate = DateRules::fromDb(stored);
    return asDate.isEmpty() ? Db::textOf(stored) : asDate;
}

AppError validationError(const QString& code)
{
    return DataValidationError::raise(QStringLiteral("GLAccountBalance"), code);
}

} // namespace

QVariant GLAccountBalanceTable::accountIdOf(const IGLAccountBalance::Account& account)
{
    return RecordId::toDb(account ? account->getID() : QString(), QStringLiteral("GLAccountBalance"),
                          QStringLiteral("account id"));
}

// Keeps the error's source, turns it into a DatabaseConflict with the readable message, and moves
// the original description into the details.
AppError GLAccountBalanceTable::storedMeanwhile(const AppError& e)
{
    return AppError(AppError::DatabaseConflict, e.source(), kStoredMeanwhile).withDetails(e.description());
}

GLAccountBalance::GLAccountBalance() = default;
GLAccountBalance::~GLAccountBalance() = default;
GLAccountBalance::GLAccountBalance(GLAccountBalance&& other) noexcept = default;
GLAccountBalance& GLAccountBalance::operator=(GLAccountBalance&& other) noexcept = default;

// Default-constructs the members, then copies through the assignment below.
GLAccountBalance::GLAccountBalance(const GLAccountBalance& other)
{
    *this = other;
}

GLAccountBalance& GLAccountBalance::operator=(const GLAccountBalance& other)
{
    if (this == &other)
        return *this;
    m_f = other.m_f;
    m_isNew = other.m_isNew;
    m_loaded = other.m_loaded;
    // Deep-copies the edit snapshot so two balances never share one; m_shown is shared, as it is
    // const.
    m_copy = other.m_copy ? std::make_unique<GLAccountBalance>(*other.m_copy) : nullptr;
    m_shown = other.m_shown;
    return *this;
}

void GLAccountBalance::initialize(const Account& account, const QString& date, const QString& amount,
                                  const QString& targetAmount, const QString& preparedBy, const QString& comment,
                                  bool reconciled, const QString& reconciledDate, const QString& reviewedBy,
                                  const QString& approvedBy, const QString& preparedByDate,
                                  const QString& reviewedByDate, const QString& approvedByDate,
                                  const QString& createDate, const QString& createUser, const QString& calcBasis)
{
    m_f.account = account;
    m_f.date.setDate(date);
    m_f.amount.setVal(amount);
    m_f.targetAmount.setVal(targetAmount);
    m_f.preparedBy = preparedBy;
    m_f.comment = comment;
    m_f.reconciled = reconciled;
    m_f.reconciledDate.setDate(reconciledDate);
    m_f.reviewedBy = reviewedBy;
    m_f.approvedBy = approvedBy;
    m_f.preparedByDate = preparedByDate;
    m_f.reviewedByDate = reviewedByDate;
    m_f.approvedByDate = approvedByDate;
    m_f.createDate = createDate;
    m_f.createUser = createUser;
    m_f.calcBasis = calcBasis;
}

ARCurrency GLAccountBalance::getDebitAmount() const
{
    // The amount counts as a debit only for a debit-type account; without an account, or for
    // another type, the result is a default ARCurrency.
    return m_f.account && m_f.account->getAccountType().isDebit() ? m_f.amount : ARCurrency();
}

ARCurrency GLAccountBalance::getCreditAmount() const
{
    return m_f.account && m_f.account->getAccountType().isCredit() ? m_f.amount : ARCurrency();
}

ARCurrency GLAccountBalance::getUnidentifiedDifference(const ARCurrency& otherItems) const
{
    // Example: amount 1000, target 900, other items 60 gives 1000 - 900 - 60 = 40.
    return ARCurrencySum(m_f.amount).subtract(m_f.targetAmount).subtract(otherItems).value();
}

QString GLAccountBalance::getLastReconciledDate() const
{
    // Takes the highest date of a prepared row at or before this date. With no such row MAX yields
    // null.
    const QVariant last = Db::scalar(
        Global::getConnection(),
        QStringLiteral("SELECT MAX(Date) FROM GLAccountBalance WHERE glAcctID = ? AND PreparedByDate IS NOT NULL "
                       "AND Date <= ?"),
        {accountIdOf(m_f.account), DateRules::toDb(getDate())});
    return DateRules::fromDb(last);
}

QString GLAccountBalance::selectColumns(const QString& alias)
{
    // Example: alias "b" gives "b." before each column, in kColumns order; readRow indexes the
    // results by Column, so the two orders must agree.
    QStringList cols;
    for (const QString& c : kColumns)
        cols << alias + QLatin1Char('.') + c;
    return cols.join(QStringLiteral(", "));
}

void GLAccountBalance::readRow(const QSqlQuery& q, int first, const Account& account, const ARDateField* date)
{
    // The raw values are kept for the conflict check in storeIn and for signOffRightNeeded.
    m_loaded = Persistence::loadedValues(q, first, int(ColumnCount));
    const auto v = [this](Column c) -> const QVariant& { return m_loaded[c]; };
    m_f.account = account;
    // A date given by the caller is used as is, so a query of one date's rows parses it once.
    if (date)
        m_f.date = *date;
    else
        m_f.date.setDate(DateRules::fromDb(v(Date)));
    m_f.amount = Persistence::moneyOf(v(Amount));
    m_f.targetAmount = Persistence::moneyOf(v(TargetAmount));
    m_f.preparedBy = Db::textOf(v(PreparedBy));
    m_f.comment = Db::textOf(v(Comment));
    // Any nonzero value counts as reconciled.
    m_f.reconciled = v(Reconciled).toInt() != 0;
    m_f.reconciledDate.setDate(DateRules::fromDb(v(ReconciledDate)));
    m_f.reviewedBy = Db::textOf(v(ReviewedBy));
    m_f.approvedBy = Db::textOf(v(ApprovedBy));
    m_f.preparedByDate = signOffDateOf(v(PreparedByDate));
    m_f.reviewedByDate = signOffDateOf(v(ReviewedByDate));
    m_f.approvedByDate = signOffDateOf(v(ApprovedByDate));
    m_f.calcBasis = Db::textOf(v(CalcBasis));
    m_f.createDate = Db::textOf(v(CreateDate));
    m_f.createUser = Db::textOf(v(CreateUser));
    // A balance read from a row is stored by update from now on.
    m_isNew = false;
}

void GLAccountBalance::Load(const Account& account, const QString& date)
{
    m_f.account = account;
    setDate(date);
    // Without an account or a date there is nothing to look up, and no query runs.
    if (!account || getDate().isEmpty())
        return;
    QSqlQuery q = Db::exec(Global::getConnection(),
                           QStringLiteral("SELECT %1 FROM GLAccountBalance b WHERE b.glAcctID = ? AND b.Date = ?")
                               .arg(selectColumns(QStringLiteral("b"))),
                           {accountIdOf(account), DateRules::toDb(getDate())});
    if (q.next())
        readRow(q, 0, account);
}

bool GLAccountBalance::isValid() const
{
    // Follows the same rules validate raises errors for, but answers true or false instead.
    return m_f.account && !m_f.date.isNull() && (m_f.reconciledDate.isNull() || m_f.reconciledDate.isAfter(m_f.date));
}

void GLAccountBalance::validate() const
{
    if (!m_f.account)
        throw validationError(QStringLiteral("GLAccountMissing"));
    if (m_f.date.isNull())
        throw validationError(QStringLiteral("DateInvalid"));
    // Example: balance date 12/31/2025 with reconciled date 12/31/2025 is refused, because the
    // reconciled date must be strictly later.
    if (!m_f.reconciledDate.isNull() && !m_f.reconciledDate.isAfter(m_f.date))
        throw validationError(QStringLiteral("ReconciledDateInvalid"));
}

QVariantList GLAccountBalance::columnValues() const
{
    // In the order of Column.
    return {accountIdOf(m_f.account),
            Persistence::date(m_f.date),
            Persistence::money(m_f.amount),
            Persistence::money(m_f.targetAmount),
            Persistence::freeText(m_f.preparedBy),
            Persistence::freeText(m_f.comment),
            m_f.reconciled ? 1 : 0,
            Persistence::date(m_f.reconciledDate),
            Persistence::freeText(m_f.reviewedBy),
            Persistence::freeText(m_f.approvedBy),
            signOffDateToDb(m_f.preparedByDate),
            signOffDateToDb(m_f.reviewedByDate),
            signOffDateToDb(m_f.approvedByDate),
            Persistence::freeText(m_f.calcBasis),
            Persistence::freeText(m_f.createDate),
            Persistence::freeText(m_f.createUser)};
}

Persistence::Conflict GLAccountBalance::conflict() const
{
    return {QStringLiteral("The balance of account %1 at %2")
                .arg(m_f.account ? m_f.account->getNumber() : QString(), getDate()),
            QStringLiteral("the account")};
}

void GLAccountBalance::requireAccount(const QSqlDatabase& db) const
{
    // What remains of a deleted account's balances is no place for new work.
    GLAccount::requireStored(db, accountIdOf(m_f.account), m_f.account->getNumber());
}

std::optional<SessionRights::Right> GLAccountBalance::signOffRightNeeded() const
{
    const QVariantList values = columnValues();
    // Compares trimmed text, so " Ann" against "Ann" is no change; a new balance has no loaded
    // values and compares against "".
    const auto changed = [&](Column name, Column date) {
        for (const Column c : {name, date}) {
            const QString loaded = m_loaded.isEmpty() ? QString() : Db::textOf(m_loaded.at(c));
            if (Db::textOf(values.at(c)).trimmed() != loaded.trimmed())
                return true;
        }
        return false;
    };
    // Reviewer is tested first, so a store that signs as preparer and reviewer at once needs only
    // SignOffAsReviewer.
    if (changed(ReviewedBy, ReviewedByDate))
        return SessionRights::Right::SignOffAsReviewer;
    if (changed(ApprovedBy, ApprovedByDate))
        return SessionRights::Right::SignOffAsApprover;
    if (changed(PreparedBy, PreparedByDate))
        return SessionRights::Right::SignOffAsPreparer;
    return std::nullopt;
}

void GLAccountBalance::store()
{
    // Invalid input is refused before any transaction opens.
    validate();
    Db::Transaction tx(Global::getConnection(), QStringLiteral("change the reconciliation"));
    // Both guards put the fields, the new flag and the loaded values back if anything below
    // throws, the commit included.
    Persistence::RestoreOnFailure keep(m_f, m_isNew);
    Persistence::RestoreOnFailure keepLoaded(m_loaded);
    // Only a store that changes a sign-off checks the right and the figures shown; editing only
    // amounts or the comment skips both checks.
    if (const auto needed = signOffRightNeeded()) {
        SessionRights::require(tx.db(), *needed);
        // The signer vouches for the figures he saw: they must be the stored ones, and stay so
        // until this store ends.
        if (m_shown)
            m_shown->lockAndRequireAsShown(tx.db(), accountIdOf(m_f.account), getDate());
    }
    // Stored under the account as this user opened it: a reconciliation of a kind the account no
    // longer has is no reconciliation of it.
    m_f.account->requireAsLoaded(tx.db());
    storeIn(tx.db(), Persistence::now());
    tx.commit();
    // The guards are released only after the commit succeeds, so a failed commit still restores
    // the object.
    keep.release();
    keepLoaded.release();
}

void GLAccountBalance::storeIn(const QSqlDatabase& db, const QString& now)
{
    validate();
    Persistence::RestoreOnFailure keep(m_f, m_isNew);
    // Create stamps are set only on insert; an update keeps the original ones.
    const bool adding = m_isNew;
    if (adding) {
        m_f.createDate = now;
        m_f.createUser = Global::userName;
    }
    Persistence::Row row{kStored, columnValues()};
    // An update finds the row by account and date and writes only while the row still holds
    // m_loaded; conflict() names the row in the refusal.
    if (!adding) {
        row.keyValues = {accountIdOf(m_f.account), DateRules::toDb(getDate())};
        row.loaded = m_loaded;
        row.conflict = conflict();
    }
    try {
        Persistence::storeRow(db, adding, row);
    } catch (const AppError& e) {
        // Only an insert's conflict gets the "stored meanwhile" message; any other error, and an
        // update's conflict, propagate unchanged.
        if (!adding || e.number() != AppError::DatabaseConflict)
            throw;
        throw storedMeanwhile(e);
    }
    m_isNew = false;
    keep.release();
    // The values just written become what the next store compares against.
    m_loaded = row.values;
}

void GLAccountBalance::vouchFor(const ReconciliationEvidence& shown)
{
    // Copied into a const shared object, so copies of the balance share it.
    m_shown = std::make_shared<const ReconciliationEvidence>(shown);
}

void GLAccountBalance::beginEdit()
{
    // The old snapshot is dropped first so the new copy does not nest it.
    m_copy.reset();
    m_copy = std::make_unique<GLAccountBalance>(*this);
}

void GLAccountBalance::cancelEdit()
{
    if (!m_copy)
        return;
    // The snapshot is moved out before the assignment; the new flag and loaded values are then
    // kept, because they describe what is stored, not the edit.
    std::unique_ptr<GLAccountBalance> copy = std::move(m_copy);
    const bool isNew = m_isNew;
    QVariantList loaded = std::move(m_loaded);
    *this = *copy;
    m_isNew = isNew;
    m_loaded = std::move(loaded);
}

void GLAccountBalance::applyEdit()
{
    // If store throws, the snapshot is kept, so cancelEdit can still undo the edit.
    store();
    m_copy.reset();
}
