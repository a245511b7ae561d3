#include "sessionrights.h"

#include "apperror.h"
#include "db.h"
#include "global.h"
#include "schemaupgrade.h"
#include "userstore.h"

#include <QSqlQuery>

namespace {

const QString kSource = QStringLiteral("Users");

QString signOffWords(const QString& permission)
{
    if (permission == Global::PermissionPrepare)
        return QStringLiteral("sign off as preparer");
    if (permission == Global::PermissionReview)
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
    if (right == Right::SignOff && Global::permission.isEmpty())
        throw AppError(AppError::ChangedMeanwhile, kSource,
                       QStringLiteral("You have no right to sign off, so nothing was stored."));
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
    case Right::SignOff:
        if (Global::permissionOf(q.value(1), q.value(2), q.value(3)) != Global::permission)
            throw noLongerAllowed(signOffWords(Global::permission));
        break;
    }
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
