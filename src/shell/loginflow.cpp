/*
 * Carries out the OK of the login window. The main path is checked first for a usable name and for
 * existence, then the documents box for a usable server name, and then Global::checkLogin decides.
 * Its result picks one of three ends: a message that keeps the user in the window, a message
 * followed by the end of the program, or the accepted session. After an accepted login the main
 * path is remembered and the documents database is checked; when that database is a file of an
 * earlier version it is brought up to date, and a single notice then says that something was
 * upgraded. checkDocumentsDatabase and upgradeDocuments take the documents path from
 * Global::docDBPath, not from the login window. The message builders are static and are also used
 * outside the login itself.
 */
#include "loginflow.h"

#include "apperror.h"
#include "appexit.h"
#include "db.h"
#include "documentslocation.h"
#include "global.h"
#include "loginsettings.h"
#include "prompter.h"
#include "schemaupgrade.h"


namespace {

// Puts the display form of the name, as Db::displayName gives it, between double quotes, so every
// message shows a database name the same way.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + Db::displayName(name) + QLatin1Char('"');
}

// A documents database on a server is named, not selected as a file.
QString documentsDatabase(const QString& name)
{
    // Db::namesFile picks the wording: a file path gives Documents database file "…", any other
    // name gives Documents database "…".
    return (Db::namesFile(name) ? QStringLiteral("Documents database file ") : QStringLiteral("Documents database ")) +
           quoted(name);
}

// Begins with a space so it can follow a sentence directly. It asks the user to select a file or
// to name a server database, as Db::namesFile says of the name.
QString chooseInAdministration(const QString& name)
{
    return Db::namesFile(name) ? QStringLiteral(" You must go to the Administration dialog to select a valid Documents "
                                                "database file before starting working on any reconciliation.")
                               : QStringLiteral(" You must go to the Administration dialog to name a valid Documents "
                                                "database before starting working on any reconciliation.");
}

} // namespace

// The two sentences are separated by a lone carriage return.
QString LoginFlow::extensionMessage()
{
    return QStringLiteral("The file you selected for the main database is not a valid SQLite Database extension.") +
           QStringLiteral("\r") + QStringLiteral("You need to select a file with a .db or .sqlite extension");
}

QString LoginFlow::missingFileMessage()
{
    return QStringLiteral("The file you entered does not exist, please select a valid SQLite .sqlite or .db file.");
}

QString LoginFlow::outOfDateTitle()
{
    return QStringLiteral("Corvantis Database Out Of Date");
}

// The general text. It is used for OutOfDate and for any result the other overload has no text of
// its own for.
QString LoginFlow::outOfDateMessage()
{
    return QStringLiteral("The database you are attempting to open is not compatible with this version of "
                          "Corvantis. Please re-install your old version of Corvantis to open this database.") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("To upgrade this database, please contact Corvantis support at support@corvantis.example.");
}

// Only OwnerUpgrades, MayNotBeWritten and LaterVersion get their own text; every other result,
// OutOfDate included, falls to the general message. mainPath appears only in the MayNotBeWritten
// text. checkDocumentsDatabase passes the documents path here for a documents database of a later
// version.
QString LoginFlow::outOfDateMessage(Global::LoginResult result, const QString& mainPath)
{
    switch (result) {
    case Global::LoginResult::OwnerUpgrades:
        // The upgrade command is set off by blank lines so that it stands alone and can be copied
        // as it is.
        return QStringLiteral("The database you are attempting to open was made by an earlier version of Corvantis. "
                              "The owner of the database brings it up to date for this version with the command") +
               QStringLiteral("\r\n\r\n") + SchemaUpgrade::upgradeCommand() + QStringLiteral("\r\n\r\n") +
               QStringLiteral("(the main and the documents database), after which it opens here.");
    case Global::LoginResult::MayNotBeWritten:
        return QStringLiteral("The database you are attempting to open was made by an earlier version of Corvantis "
                              "and is brought up to date at its first login with this version, but the file ") +
               quoted(mainPath) +
               QStringLiteral(" may not be written, so it was left as it was. Log in once as a user who may "
                              "write the file and its folder.");
    case Global::LoginResult::LaterVersion:
        return SchemaUpgrade::laterVersionMessage();
    default:
        return outOfDateMessage();
    }
}

// Ends with the instruction to choose another database in the Administration dialog, worded for a
// file or for a server database.
QString LoginFlow::missingDocumentsMessage(const QString& path)
{
    return QStringLiteral("The ") + documentsDatabase(path) + QStringLiteral(" does not exist.") +
           chooseInAdministration(path);
}

// Shown alone for NotDocuments, and after missingDocumentsMessage for Missing.
QString LoginFlow::invalidDocumentsMessage(const QString& path)
{
    return QStringLiteral("The ") + documentsDatabase(path) +
           QStringLiteral(" is not a valid Corvantis documents database.") + chooseInAdministration(path);
}

// Shown for an AppError::DatabaseBusy, whether it is raised by the login check or rethrown by the
// documents checks.
QString LoginFlow::inUseMessage()
{
    return QStringLiteral("The database is in use by another user or program and did not become free in time. "
                          "Please try again in a moment.");
}

QString LoginFlow::ambiguousNameMessage(const QString& typedName)
{
    // The name is shown with the surrounding spaces the user typed removed.
    return QStringLiteral("More than one user of this database is named \"") + typedName.trimmed() +
           QStringLiteral("\" when letter case is not counted. Type your user name exactly as it is stored, or "
                          "ask an administrator to give each user a name of his own.");
}

QString LoginFlow::passwordKeptPlainMessage(const QString& role)
{
    // %1 is replaced by the role name passed in.
    return QStringLiteral("Your password is still stored in plain text in this database: the database role '%1' "
                          "may not change its users, so the password could not be stored hashed. For it to be "
                          "stored hashed, log in once through a database role that may write, or an administrator "
                          "who logs in through such a role sets your password anew under Application setup.")
        .arg(role);
}

QString LoginFlow::otherDocumentsMessage(const QString& shownPath, const QString& usedPath)
{
    // The closing hint follows the database that is used: select it when it is a file, name it
    // otherwise.
    return QStringLiteral("This main database keeps its attached documents in the ") + documentsDatabase(usedPath) +
           QStringLiteral(", not in ") + quoted(shownPath) +
           QStringLiteral(" shown in the login window. Attachments will be read from and written to ") +
           quoted(usedPath) +
           (Db::namesFile(usedPath)
                ? QStringLiteral(". To keep them in another file, select it in the Administration dialog.")
                : QStringLiteral(". To keep them in another database, name it in the Administration dialog."));
}

// The checks run cheapest first, and each refusal shows its message before it returns. Nothing is
// remembered until checkLogin either accepts the login or reports a database it cannot open.
LoginFlow::Outcome LoginFlow::login(const QString& mainPath, const QString& userName, const QString& password,
                                    const QString& shownDocumentsPath)
{
    // Refused when Db::mayNameDatabase rejects the name; the message speaks of the .db or .sqlite
    // extension.
    if (!Db::mayNameDatabase(mainPath)) {
        Prompter::show(Prompter::applicationTitle(), extensionMessage());
        return Outcome::Refused;
    }
    if (!Db::databaseExists(mainPath)) {
        Prompter::show(Prompter::applicationTitle(), missingFileMessage());
        return Outcome::Refused;
    }

    // The documents box is only remembered, yet by the same rule as the main box: a name that
    // cannot be used (a password in it) is refused before anything is stored.
    try {
        Db::checkServerName(shownDocumentsPath.trimmed());
    } catch (const AppError& e) {
        // Only the trimmed text is checked. An AppError from the check is shown by its
        // description, and the login is refused with nothing stored.
        Prompter::show(Prompter::applicationTitle(), e.description());
        return Outcome::Refused;
    }

    try {
        // Set for a main database upgraded by the login check, or later by upgradeDocuments.
        // Either case leads to the one shared notice at the end.
        bool upgraded = false;
        const Global::LoginResult result = Global::checkLogin(mainPath, userName, password);
        switch (result) {
        // Refused from the login check means a wrong password here. WrongPassword lets the window
        // select the password field for typing again.
        case Global::LoginResult::Refused:
            Prompter::show(QStringLiteral("Login"), QStringLiteral("Invalid Password, try again!"));
            return Outcome::WrongPassword;
        case Global::LoginResult::Ambiguous:
            Prompter::show(QStringLiteral("Login"), ambiguousNameMessage(userName), Prompter::Buttons::Ok,
                           Prompter::Icon::Warning);
            return Outcome::Refused;
        case Global::LoginResult::OutOfDate:
        case Global::LoginResult::OwnerUpgrades:
        case Global::LoginResult::MayNotBeWritten:
        case Global::LoginResult::LaterVersion:
            // For every out-of-date result the path is still remembered and isDBVersionOK is set
            // false before the message. The program is ended before ProgramEnded is returned.
            rememberPath(mainPath);
            Global::isDBVersionOK = false;
            Prompter::show(outOfDateTitle(), outOfDateMessage(result, mainPath));
            AppExit::end();
            return Outcome::ProgramEnded;
        case Global::LoginResult::AcceptedUpgraded:
            upgraded = true;
            break;
        case Global::LoginResult::AcceptedPasswordKeptPlain:
            // The login is accepted: after the warning the flow goes on exactly as for Accepted.
            Prompter::show(Prompter::applicationTitle(), passwordKeptPlainMessage(Db::role(Global::getConnection())),
                           Prompter::Buttons::Ok, Prompter::Icon::Warning);
            break;
        case Global::LoginResult::Accepted:
            break;
        }
        // Reached only by the three accepted results.
        rememberPath(mainPath);
        Global::isDBVersionOK = true;
        // The documents upgrade below is tried only when Global::isDocDBValid holds after this
        // check.
        checkDocumentsDatabase(shownDocumentsPath);
        if (Global::isDocDBValid && upgradeDocuments())
            upgraded = true;
        // One notice covers an upgrade of the main database, of the documents database, or of
        // both.
        if (upgraded)
            Prompter::show(Prompter::applicationTitle(), SchemaUpgrade::broughtUpToDateMessage(), Prompter::Buttons::Ok,
                           Prompter::Icon::Information);
    } catch (const AppError& e) {
        // An error marked as reported returns ProgramEnded with no further message.
        if (e.isReported())
            return Outcome::ProgramEnded;
        // A busy database, which the two documents checks rethrow, gets the in-use message; any
        // other error gets its own description. Both refuse the login even when it was already
        // accepted, and the remembered path and isDBVersionOK = true set before the error stay as
        // they are.
        if (e.number() == AppError::DatabaseBusy)
            Prompter::show(Prompter::applicationTitle(), inUseMessage(), Prompter::Buttons::Ok,
                           Prompter::Icon::Warning, e.details());
        else
            Prompter::show(Prompter::applicationTitle(), e.description(), Prompter::Buttons::Ok,
                           Prompter::Icon::None, e.details());
        return Outcome::Refused;
    }
    return Outcome::LoggedIn;
}

void LoginFlow::rememberPath(const QString& mainPath)
{
    // Stores the main path in the login settings, then updates the tutorial path. It is called
    // both for accepted logins and for out-of-date databases.
    LoginSettings::setMainDatabasePath(mainPath);
    Global::setTutorialPath();
}

void LoginFlow::checkDocumentsDatabase(const QString& shownPath)
{
    // Only the Valid verdict reaches the comparison with the login window's path. Every other
    // verdict shows its message and returns, and the login goes on.
    try {
        switch (DocumentsLocation::checkInUse()) {
        case DocumentsLocation::Verdict::Missing:
            // Said both ways, as a missing file is not a documents database either.
            Prompter::show(Prompter::applicationTitle(), missingDocumentsMessage(Global::docDBPath));
            Prompter::show(Prompter::applicationTitle(), invalidDocumentsMessage(Global::docDBPath));
            return;
        case DocumentsLocation::Verdict::NotDocuments:
            Prompter::show(Prompter::applicationTitle(), invalidDocumentsMessage(Global::docDBPath));
            return;
        case DocumentsLocation::Verdict::LaterVersion:
            // Refused as a main database of a later version is; the session goes on without it.
            Prompter::show(outOfDateTitle(), outOfDateMessage(Global::LoginResult::LaterVersion, Global::docDBPath));
            return;
        case DocumentsLocation::Verdict::Valid:
            break;
        }
    } catch (const AppError& e) {
        // Busy is rethrown, so that login shows the in-use message and refuses the login. Every
        // other error is only shown as a warning.
        if (e.number() == AppError::DatabaseBusy)
            throw;
        // A right missing, a connection refused or lost: nothing is wrong with the database itself,
        // and the navigator looks at it again at the next command.
        Prompter::show(Prompter::applicationTitle(), e.description(), Prompter::Buttons::Ok, Prompter::Icon::Warning,
                       e.details());
        return;
    }
    // The path in the login window is only remembered; the main database names the documents
    // database that is used. A copied pair of files still names the original's, so say which.
    // Compared as both names are kept, without what only this desk adds to open them (its role,
    // certificates, service): the box may name the database through the desk's service.
    if (!shownPath.trimmed().isEmpty() &&
        !Db::sameDatabase(Db::keptName(shownPath.trimmed()), Db::keptName(Global::docDBPath)))
        Prompter::show(Prompter::applicationTitle(), otherDocumentsMessage(shownPath, Global::docDBPath),
                       Prompter::Buttons::Ok, Prompter::Icon::Information);
}

bool LoginFlow::upgradeDocuments()
{
    // Returns true only when a documents file of an earlier version was upgraded. A current
    // database, a server database or a failure returns false.
    const QString path = Global::docDBPath;
    try {
        // Looked at on a connection of its own, closed again: the session opens its documents
        // database when it first reads or stores a document.
        bool earlier = false;
        {
            const QString look = QStringLiteral("version");
            // look names a separate read-only connection. CloseOnLeaving closes it at the end of
            // the block, before the session's documents connection is taken.
            const Db::CloseOnLeaving closer(path, look);
            earlier = SchemaUpgrade::isEarlier(Db::openReadOnly(path, look), SchemaUpgrade::Kind::Documents);
        }
        // A documents database that is not earlier than this version needs nothing more.
        if (!earlier)
            return false;
        // Taken before the file-or-server choice, so both paths open the session's documents
        // connection.
        QSqlDatabase db = Global::getDocDBConnection(path);
        // Its documents are read and stored as they are meanwhile.
        if (!Db::namesFile(path)) {
            // A server database is not upgraded from here. Its owner is told the command, and
            // false keeps the shared upgrade notice from appearing.
            Prompter::show(Prompter::applicationTitle(),
                           QStringLiteral("The ") + documentsDatabase(path) +
                               QStringLiteral(" was made by an earlier version of Corvantis. The owner of the database "
                                              "brings it up to date for this version with the command ") +
                               SchemaUpgrade::upgradeCommand() + QStringLiteral("."),
                           Prompter::Buttons::Ok, Prompter::Icon::Information);
            return false;
        }
        // Only a file gets this far; it is upgraded on the session's connection.
        SchemaUpgrade::upgrade(db, SchemaUpgrade::Kind::Documents);
        return true;
    } catch (const AppError& e) {
        // Busy goes on up to login. Any other failure leaves the database as it was, is shown with
        // its description in parentheses, and the login goes on.
        if (e.number() == AppError::DatabaseBusy)
            throw;
        Prompter::show(Prompter::applicationTitle(),
                       QStringLiteral("The ") + documentsDatabase(path) +
                           QStringLiteral(" could not be brought up to date for this version of Corvantis and was left "
                                          "as it was; its documents are read and stored as they are. (") +
                           e.description() + QStringLiteral(")"),
                       Prompter::Buttons::Ok, Prompter::Icon::Warning, e.details());
        return false;
    }
}
