#pragma once

class QSqlDatabase;
class QString;

// What the logged-in user may still store. The session keeps the role and sign-off right read at
// login for what it shows (a reconciliation opened offers the sign-off right held as it opens:
// signOffRight); each store reads the user's row again inside its own transaction and
// holds it until the store ends, so that a user whom an administrator deleted, renamed or changed
// meanwhile stores nothing under the name or rights he had at login. The row is shared, not taken: the same user's
// stores at other desks or in other windows go on together, while an administrator's change or
// deletion of him waits for them (and they for it).
namespace SessionRights {

enum class Right {
    StillAUser,        // his row is there: every store of the session needs this much
    ManageUsers,       // the Administrator role
    SignOffAsPreparer, // a change of the preparer's sign-off: any sign-off right
    SignOffAsApprover, // of the approver's too: the approver's or the reviewer's right
    SignOffAsReviewer  // of the reviewer's too: the reviewer's right
};

// Makes every writing transaction of the session on its main database check, before its first
// write, that the database is not of a later version and that the logged-in user is still a user
// (Db::guardWrites): no store can leave it out. The guards of an earlier session go.
void guardStores(const QSqlDatabase& db);
// The same for a documents database the session writes in: it is not of a later version.
void guardDocumentStores(const QSqlDatabase& db);

// Inside the caller's transaction: raises AppError, in the words shown to the user, when the
// logged-in user's row is gone (DeletedMeanwhile), names him otherwise than the session does (his
// user name or full name changed by another session: he logs in again) or no longer gives the
// right (ChangedMeanwhile);
// the caller then writes nothing. A store that needs a right on top of being a user asks for it
// here before it writes. A process with nobody logged in (the database tools) has no session to
// check.
void require(const QSqlDatabase& db, Right right);

// The sign-off right ("CAN_PREPARE", "CAN_REVIEW", "CAN_APPROVE", "" for none) the logged-in user
// holds now, as his row in the session's main database gives it: the boxes a dialog opened now
// offers him. The one read at login when nobody is logged in or his row is gone (his store is then
// refused).
QString signOffRight();

} // namespace SessionRights
