#include "global.h"
#include "global_p.h"

#include "apperror.h"
#include "db.h"
#include "passwordhash.h"
#include "samename.h"
#include "schemaupgrade.h"
#include "sessionrights.h"

#include <QSqlQuery>

#include <optional>

// The login check and the session's user it fills: who typed which name and password, whether the
// main database may be used by this version, and the logged-in state, set all at once.

namespace {

const QString kLoginPurpose = QStringLiteral("login");

// One row of table Users, as the login check reads it.
struct UserRow
{
    QVariant id, name, password, prepared, reviewed, approved, role, fullName;
};

// The users a typed name means. No two users are given the same name now, but an older file may
// hold one name in two spellings ("ärger" and "ÄRGER"): there the spelling typed exactly picks
// the user. Without such a spelling the name means them all, and the login cannot tell who is
// meant rather than open whichever comes first.
QList<UserRow> meantUsers(const QList<UserRow>& named, const QString& typedUser)
{
    if (named.size() < 2)
        return named;
    QList<UserRow> exact;
    for (const UserRow& row : named)
        if (row.name.toString().trimmed() == typedUser.trimmed())
            exact.append(row);
    return exact.size() == 1 ? exact : named;
}

} // namespace

namespace Global {

namespace {

// The main database's schema at a login whose password matched: Accepted when it is this
// version's, AcceptedUpgraded once a file of an earlier version was brought up to date, and
// otherwise why it is refused.
LoginResult bringUpToDate(const QSqlDatabase& db, const QString& path)
{
    switch (SchemaUpgrade::standingOf(db, SchemaUpgrade::Kind::Main)) {
    case SchemaUpgrade::Standing::NotOurs:
        return LoginResult::OutOfDate;
    case SchemaUpgrade::Standing::Later:
        return LoginResult::LaterVersion;
    case SchemaUpgrade::Standing::Current:
        return LoginResult::Accepted;
    case SchemaUpgrade::Standing::Earlier:
        break;
    }
    if (!Db::namesFile(path))
        return LoginResult::OwnerUpgrades;
    if (!Db::mayBeWritten(path))
        return LoginResult::MayNotBeWritten;
    try {
        // Another desk's login may have made the steps meanwhile: only the one that made them says so.
        if (SchemaUpgrade::upgrade(db, SchemaUpgrade::Kind::Main).stepsRun == 0)
            return LoginResult::Accepted;
    } catch (const AppError& e) {
        if (e.number() == AppError::DatabaseBusy)
            throw;
        throw AppError(
            e.number(), QStringLiteral("Global.checkLogin"),
            QStringLiteral("The database could not be brought up to date for this version of Corvantis, "
                           "so it was left as it was. (%1)")
                .arg(e.description()))
            .withDetails(e.details());
    }
    return LoginResult::AcceptedUpgraded;
}

} // namespace

LoginResult checkLogin(const QString& databasePath, const QString& typedUser, const QString& typedPass)
{
    const Db::CloseOnLeaving closer(databasePath, kLoginPurpose);
    QSqlDatabase db = Database::openConnection(databasePath, kLoginPurpose);

    std::optional<UserRow> match;
    {
        QSqlQuery q =
            Db::exec(db, QStringLiteral("SELECT UserId, UserName, Password, ChkPreparedBy, ChkReviewedBy, "
                                        "ChkApprovedBy, Role, rptname FROM Users ORDER BY UserId"));
        QList<UserRow> named;
        while (q.next()) {
            const QVariant name = q.value(1);
            const QVariant password = q.value(2);
            if (name.isNull() || password.isNull())
                continue;
            if (SameName::sameUser(name.toString(), typedUser))
                named.append(
                    {q.value(0), name, password, q.value(3), q.value(4), q.value(5), q.value(6), q.value(7)});
        }
        // An unknown name costs what a known one does, so the answer's time tells nobody which
        // names exist.
        if (named.isEmpty())
            PasswordHash::spendVerifyTime(typedPass);
        const QList<UserRow> meant = meantUsers(named, typedUser);
        QList<UserRow> fitting;
        for (const UserRow& row : meant)
            if (PasswordHash::verify(typedPass, row.password.toString()))
                fitting.append(row);
        if (fitting.isEmpty())
            return LoginResult::Refused;
        if (meant.size() > 1)
            return LoginResult::Ambiguous;
        match = fitting.first();
    }
    // A database of another kind, or of another version that this one cannot bring up to date,
    // is refused before anything in it changes.
    const LoginResult schema = bringUpToDate(db, databasePath);
    if (schema != LoginResult::Accepted && schema != LoginResult::AcceptedUpgraded)
        return schema;

    // A password still kept in plain text is stored hashed from now on, only over the text found:
    // a password an administrator set meanwhile stays. A read-only file keeps it as it is; so does
    // a server role that may not change the users, and the user is told. Either way the login goes on.
    LoginResult accepted = schema;
    if (!PasswordHash::isHashed(match->password.toString())) {
        try {
            Db::exec(db,
                     QStringLiteral("UPDATE Users SET Password = ? WHERE UserId = ? AND Password = ?") +
                         Db::exactCollation(db, QStringLiteral("Users"), QStringLiteral("Password")),
                     {PasswordHash::hash(typedPass), match->id, match->password});
        } catch (const AppError& e) {
            if (e.number() == AppError::DatabaseBusy)
                throw;
            if (e.number() == AppError::NotPermitted)
                accepted = LoginResult::AcceptedPasswordKeptPlain;
        }
    }

    // Only now does the session change, all at once: a failure above left everything as it was.
    const QString previousPath = mainDatabasePath;
    QSqlDatabase main = Database::openConnection(databasePath);
    SessionRights::guardStores(main);
    typedUserName = typedUser;
    isLoggedIn = true;
    reportName = Db::textOf(match->fullName);
    userName = Db::textOf(match->name);
    // No right: no permission, never the previous user's.
    permission = permissionOf(match->prepared, match->reviewed, match->approved);
    role = Db::textOf(match->role);
    isAdminUser = role == QStringLiteral("Administrator");
    userID = match->id.toString();
    mainDatabasePath = databasePath;
    leaveEarlierDatabase(previousPath, main);
    return accepted;
}

QString permissionOf(const QVariant& prepared, const QVariant& reviewed, const QVariant& approved)
{
    if (prepared.toInt() == 1)
        return PermissionPrepare;
    if (reviewed.toInt() == 1)
        return PermissionReview;
    if (approved.toInt() == 1)
        return PermissionApprove;
    return {};
}

bool validateLogin(const QString& databasePath, const QString& typedUser, const QString& typedPass)
{
    const LoginResult result = checkLogin(databasePath, typedUser, typedPass);
    return result == LoginResult::Accepted || result == LoginResult::AcceptedPasswordKeptPlain ||
           result == LoginResult::AcceptedUpgraded;
}

} // namespace Global
