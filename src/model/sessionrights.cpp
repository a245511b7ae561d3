#include "sessionrights.h"

#include "apperror.h"
#include "db.h"
#include "global.h"
#include "schemaupgrade.h"
#include "userstore.h"

#include <QSqlQuery>

namespace {

const QString kSource = QStringLiteral("Users");

// How far a sign-off right reaches, as the sign-off boxes open for it: the preparer's right
// changes the preparer's sign-off, the approver's that and the approval, the reviewer's all three.
int reachOf(const QString& permission)
{
    if (permission == Global::PermissionPrepare)
        return 1;
    if (permission == Global::PermissionApprove)
        return 2;
    if (permission == Global::PermissionReview)
        return 3;
    return 0;
}

int reachNeeded(SessionRights::Right right)
{
    switch (right) {
    case SessionRights::Right::SignOffAsPreparer:
        return 1;
    case SessionRights::Right::SignOffAsApprover:
        return 2;
    case SessionRights::Right::SignOffAsReviewer:
        return 3;
    default:
        return 0;
    }
}

QString signOffWords(SessionRights::Right right)
{
    if (right == SessionRights::Right::SignOffAsPreparer)
        return QStringLiteral("sign off as preparer");
    if (right == SessionRights::Right::SignOffAsReviewer)
        return QStringLiteral("sign off as reviewer");
    return QStringLiteral("sign off as approver");
}

AppError noLongerAllowed(const QString& what)
{
    return AppError(
        AppError::ChangedMeanwhile, kSource,
        QStringLiteral("You no longer have the right to %1: an administrator changed your rights after "
                       "you logged in, so nothing was stored.")
            .arg(what));
}

// The user's row names him otherwise than his session does: another session renamed him or changed
// the full name his sign-offs carry. What he stores from now on would carry a name the row no longer
// has (or, once the old name is given to someone else, that person's), so he logs in again first.
AppError renamed(const QString& storedName, const QString& storedFullName)
{
    if (storedName != Global::userName)
        return AppError(AppError::ChangedMeanwhile, kSource,
                        QStringLiteral("User %1 was renamed %2 after you logged in, so nothing was stored. Log in "
                                       "again as %2 to go on.")
                            .arg(Global::userName, storedName));
    return AppError(AppError::ChangedMeanwhile, kSource,
                    QStringLiteral("The full name your sign-offs carry was changed from \"%1\" to \"%2\" after you "
                                   "logged in, so nothing was stored. Log in again to go on.")
                        .arg(Global::reportName, storedFullName));
}

} // namespace

namespace SessionRights {

void require(const QSqlDatabase& db, Right right)
{
    // A right on top of being a user is checked behind what every store checks (the guard's own
    // check of the user comes back here and goes on).
    if (right != Right::StillAUser)
        Db::guardNow(db);
    if (!Global::isLoggedIn)
        return;
    // Held, not only read: an administrator's change of this user waits for the store, or the
    // store waits for it and then reads the user as it changed. The user's other stores hold the
    // row too, at the same time.
    QSqlQuery q =
        Db::exec(db,
                 QStringLiteral("SELECT Role, ChkPreparedBy, ChkReviewedBy, ChkApprovedBy, UserName, rptname "
                                "FROM Users WHERE UserId = ?") +
                     Db::sharingRows(db),
                 {Global::userID.toLongLong()});
    if (!q.next())
        throw AppError(
            AppError::DeletedMeanwhile, kSource,
            QStringLiteral("User %1 was deleted by an administrator after you logged in, so nothing was "
                           "stored.")
                .arg(Global::userName));
    // Compared exactly: a change of letter case is a new name on every row he writes.
    const QString storedName = Db::textOf(q.value(4));
    const QString storedFullName = Db::textOf(q.value(5));
    if (storedName != Global::userName || storedFullName != Global::reportName)
        throw renamed(storedName, storedFullName);
    switch (right) {
    case Right::StillAUser:
        break;
    case Right::ManageUsers:
        if (Db::textOf(q.value(0)) != UserStore::administratorRole())
            throw noLongerAllowed(QStringLiteral("manage the users"));
        break;
    default:
        // The right he holds now, whichever he logged in with: an administrator may have given
        // him another one since, and the dialog he opened since then offered what it allows.
        if (reachOf(Global::permissionOf(q.value(1), q.value(2), q.value(3))) >= reachNeeded(right))
            break;
        if (Global::permission.isEmpty())
            throw AppError(AppError::ChangedMeanwhile, kSource,
                           QStringLiteral("You have no right to sign off, so nothing was stored."));
        throw noLongerAllowed(signOffWords(right));
    }
}

QString signOffRight()
{
    if (!Global::isLoggedIn)
        return Global::permission;
    QSqlQuery q = Db::exec(Global::getConnection(),
                           QStringLiteral("SELECT ChkPreparedBy, ChkReviewedBy, ChkApprovedBy FROM Users WHERE UserId = ?"),
                           {Global::userID.toLongLong()});
    return q.next() ? Global::permissionOf(q.value(0), q.value(1), q.value(2)) : Global::permission;
}

void guardStores(const QSqlDatabase& db)
{
    Db::unguardAll(); // an earlier session's databases are left
    Db::guardWrites(db, [later = SchemaUpgrade::LaterVersionCheck(SchemaUpgrade::Kind::Main)](const QSqlDatabase& on) {
        later(on);
        require(on, Right::StillAUser);
    });
}

void guardDocumentStores(const QSqlDatabase& db)
{
    // The main database itself, named as the documents database too, keeps its own guard.
    if (!Db::isGuarded(db))
        Db::guardWrites(db, SchemaUpgrade::LaterVersionCheck(SchemaUpgrade::Kind::Documents));
}

} // namespace SessionRights
