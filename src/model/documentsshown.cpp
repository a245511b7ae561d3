#include "documentsshown.h"

#include "daterules.h"
#include "db.h"
#include "global.h"
#include "persistence.h"
#include "recordid.h"
#include "samename.h"

#include <QList>

namespace {

// The documents of the account valid at the date, and those of its items open at it (the
// conditions the lists load by).
const QString kShown = QStringLiteral(
    "SELECT DocPath, FileSource, CreateUser, CreateDate FROM AttachedDocument WHERE GLAcctId = ? AND ("
    "(RecItemId < 0 AND AmortizableItemId < 0 AND OpenDate <= ? AND (CloseDate IS NULL OR CloseDate > ?)) "
    "OR RecItemId IN (SELECT RecItemId FROM ReconcilingItem WHERE glAcctID = ? AND openDate <= ? AND "
    "(closeDate > ? OR closeDate IS NULL)) "
    "OR AmortizableItemId IN (SELECT AmortizableItemID FROM AmortizableItem WHERE glAcctID = ? AND "
    "openDate <= ? AND (endDate >= ? OR endDate IS NULL)))");

QSqlQuery shownNow(const QSqlDatabase& db, const QVariant& accountId, const QString& date,
                   const QString& ending)
{
    const QVariant day = DateRules::toDb(date);
    return Db::exec(db, kShown + ending, {accountId, day, day, accountId, day, day, accountId, day, day});
}

// A document as the attachment lists name it: by the name of the file picked, else its stored name.
QString nameOf(const QString& docPath, const QString& fileSource)
{
    const QString name =
        fileSource.size() < 4 ? fileSource : fileSource.mid(fileSource.lastIndexOf(QLatin1Char('/')) + 1);
    return name.isEmpty() ? docPath : name;
}

struct OwnChange
{
    QString user;
    QString docPath;
    bool added;
};

// Every document this program's users attached or removed, in order.
QList<OwnChange>& ownChanges()
{
    static QList<OwnChange> changes;
    return changes;
}

bool ownSince(qsizetype mark, const QString& docPath, bool added)
{
    const QList<OwnChange>& changes = ownChanges();
    for (qsizetype i = mark; i < changes.size(); ++i) {
        const OwnChange& c = changes.at(i);
        if (c.added == added && c.docPath == docPath && SameName::sameUser(c.user, Global::loginName()))
            return true;
    }
    return false;
}

} // namespace

DocumentsShown DocumentsShown::read(const QSqlDatabase& db, const QString& accountId, const QString& date)
{
    DocumentsShown shown;
    shown.m_read = true;
    shown.m_mark = ownChanges().size();
    const std::optional<qint64> id = RecordId::parse(accountId);
    if (!id)
        return shown;
    QSqlQuery q = shownNow(db, *id, date, QString());
    while (q.next()) {
        const QString docPath = Db::textOf(q.value(0));
        shown.m_names.insert(docPath, nameOf(docPath, Db::textOf(q.value(1))));
    }
    return shown;
}

std::optional<DocumentsShown::Change>
DocumentsShown::firstChange(const QSqlDatabase& db, const QVariant& accountId, const QString& date) const
{
    if (!m_read || accountId.isNull())
        return std::nullopt;
    const auto subject = [](const QString& name) { return QStringLiteral("The document \"%1\"").arg(name); };
    QHash<QString, QString> gone = m_names;
    QSqlQuery q = shownNow(db, accountId, date, Db::lockingRows(db));
    while (q.next()) {
        const QString docPath = Db::textOf(q.value(0));
        if (gone.remove(docPath) || ownSince(m_mark, docPath, true))
            continue;
        // The table keeps no audit twin: the row's own creation columns tell who added it, and on
        // which day.
        const QString user = Db::textOf(q.value(2));
        const QString day = DateRules::fromDb(q.value(3));
        QString by = user.isEmpty() ? QString() : Persistence::userNameOf(db, user);
        if (!by.isEmpty() && !day.isEmpty())
            by += QStringLiteral(" on ") + day;
        return Change{true, subject(nameOf(docPath, Db::textOf(q.value(1)))), by};
    }
    for (auto it = gone.cbegin(); it != gone.cend(); ++it) {
        // Still stored but no longer among the shown: its item went, which the items tell.
        if (ownSince(m_mark, it.key(), false) ||
            Db::scalar(db, QStringLiteral("SELECT 1 FROM AttachedDocument WHERE DocPath = ?"), {it.key()})
                .isValid())
            continue;
        return Change{false, subject(it.value()), QString()};
    }
    return std::nullopt;
}

void DocumentsShown::noteAdded(const QString& docPath)
{
    ownChanges().append({Global::loginName(), docPath, true});
}

void DocumentsShown::noteRemoved(const QString& docPath)
{
    ownChanges().append({Global::loginName(), docPath, false});
}
