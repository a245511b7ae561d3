#include "global.h"
#include "global_p.h"

#include "apperror.h"
#include "appexit.h"
#include "clock.h"
#include "daterules.h"
#include "db.h"
#include "ownfiles.h"
#include "prompter.h"
#include "sessionrights.h"
#include "shellopener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

// The main database the session logged in to. Before a login there is none, and no default
// stands in for it: nothing is opened until a user has logged in.
QString activeMainPath()
{
    if (!Global::loginSucceeded())
        throw AppError(AppError::DatabaseError, QStringLiteral("Global.getConnection"),
                       Global::notLoggedInMessage());
    return Global::mainDatabasePath;
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The documents databases the session has opened (names as opened), left with its main database.
QStringList& sessionDocuments()
{
    static QStringList names;
    return names;
}

// True when the database's open connection is `current` (the same database under another
// spelling of its name).
bool isConnection(const QString& path, const QSqlDatabase& current)
{
    if (!Db::isOpen(path))
        return false;
    try {
        return Db::open(path).connectionName() == current.connectionName();
    } catch (const AppError&) {
        return false; // gone meanwhile (a file removed, a server connection lost): closed all the same
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Database

QString Database::getConnectionString() const
{
    return QStringLiteral("Data Source=") + activeMainPath();
}

QString Database::securityErrorText(const QString& description)
{
    return QStringLiteral("Corvantis encountered an unexpected security error while attempting to ") +
           QStringLiteral("connect to the database: ") + description;
}

QSqlDatabase Database::openConnection(const QString& path, const QString& purpose)
{
    // A connection already open was checked when it was opened.
    if (Db::isOpen(path, purpose))
        return Db::open(path, purpose);
    try {
        QSqlDatabase db = Db::open(path, purpose);
        if (!isDatabaseOfThisSystem(db)) {
            // A role that may not read the tables is refused as the server refuses a role: the
            // user may try again under another name.
            const bool mayNotRead = Db::mayNotRead(db, QStringLiteral("Users"));
            const QString role = Db::role(db);
            db = QSqlDatabase();
            Db::close(path, purpose);
            if (mayNotRead)
                throw AppError(
                    AppError::DatabaseError, QStringLiteral("Database.openConnection"),
                    QStringLiteral("The database role '%1' may not read the tables of '%2'. Ask the "
                                   "server's administrator to grant it the use of them.")
                        .arg(role, Db::displayName(path)))
                    .withRetry(AppError::Retry::Later);
            throw AppError(AppError::DatabaseError, QStringLiteral("Database.openConnection"),
                           QStringLiteral("'%1' is not a Corvantis database.").arg(nativePath(path)));
        }
        if (purpose.isEmpty())
            Db::useSharedAccess(db);
        return db;
    } catch (const AppError& e) {
        // In use by another user, or a server that is down, unreachable or refuses the role or
        // the database (as a missing file would be): the caller says so, the program goes on and
        // the user may try again.
        if (e.mayTryAgain()) {
            Db::close(path, purpose);
            throw;
        }
        Prompter::show(Prompter::applicationTitle(), securityErrorText(e.description()));
        AppExit::end();
        throw AppError(e).markReported();
    }
}

bool Database::isDatabaseOfThisSystem(const QSqlDatabase& db)
{
    // The login reads these columns of table Users; another program's Users table lacks them.
    for (const char* column : {"UserId", "UserName", "Password", "ChkPreparedBy", "ChkReviewedBy",
                               "ChkApprovedBy", "Role", "rptname"})
        if (!Db::columnExists(db, QStringLiteral("Users"), QString::fromLatin1(column)))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Global: state and data access

namespace Global {

QString notLoggedInMessage()
{
    return QStringLiteral("Nobody is logged in yet. Log in to a main database in the login window first.");
}

void resetState()
{
    typedUserName.clear();
    isLoggedIn = false;
    userName.clear();
    reportName.clear();
    permission.clear();
    role.clear();
    isAdminUser = false;
    userID.clear();
    mainDatabasePath.clear();
    currentRecDate.clear();
    tutorialPath.clear();
    accountFilter.clear();
    selectedGLAcctID = 0;
    docDBPath.clear();
    isDBVersionOK = false;
    isDocDBValid = false;
    gridColumnWidths.clear();
    gridSortState = {};
    sessionDocuments().clear();
    Db::unguardAll();
}

// After a login to another main database, the session's earlier one is left, and with it every
// documents database the session opened: their connections would otherwise stay open (on a
// server, a session each) for the rest of the process. The same main database under another
// spelling of its name is the connection just opened, and stays with its documents.
void leaveEarlierDatabase(const QString& previous, const QSqlDatabase& current)
{
    if (previous.isEmpty() || isConnection(previous, current))
        return;
    Db::close(previous);
    for (const QString& documents : std::as_const(sessionDocuments()))
        if (!isConnection(documents, current))
            Db::close(documents);
    sessionDocuments().clear();
}

QSqlDatabase getConnection()
{
    return Database::openConnection(activeMainPath());
}

QSqlQuery openRecordset(const QString& sql, const QVariantList& values)
{
    return Db::exec(getConnection(), sql, values);
}

QString getFirstFieldValue(const QString& sql, const QVariantList& values)
{
    const QVariant v = Db::scalar(getConnection(), sql, values);
    return v.isNull() ? QString() : v.toString();
}

bool tableExists(const QString& table)
{
    try {
        return Db::tableExists(getConnection(), table);
    } catch (const AppError& e) {
        if (e.number() == AppError::DatabaseBusy)
            throw;
        return false;
    }
}

bool fieldExists(const QString& table, const QString& column, const QString& path)
{
    try {
        if (path.isEmpty())
            return Db::columnExists(getConnection(), table, column);
        if (!Db::databaseExists(path))
            return false;
        return Db::columnExists(Db::open(path), table, column);
    } catch (const AppError& e) {
        if (e.number() == AppError::DatabaseBusy)
            throw; // a file in use says nothing about its columns
        return false;
    }
}

bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QSqlDatabase getDocDBConnection(const QString& path)
{
    const QString name = path.isEmpty() ? docDBPath : path;
    QSqlDatabase db = Db::open(name);
    Db::useSharedAccess(db);
    SessionRights::guardDocumentStores(db);
    if (!sessionDocuments().contains(name))
        sessionDocuments().append(name);
    return db;
}

QSqlDatabase getDocDBConnectionAt(const QString& path)
{
    return getDocDBConnection(path);
}

// ---------------------------------------------------------------------------------------------
// Dates and folders

QDate getLastDayOfPreviousMonth()
{
    const QDate today = Clock::instance().today();
    return today.addDays(-today.day());
}

QString getCurrentRecDate()
{
    if (currentRecDate.isEmpty())
        currentRecDate = DateRules::toText(getLastDayOfPreviousMonth());
    return currentRecDate;
}

void setCurrentRecDate(const QString& date)
{
    currentRecDate = date;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

void setTutorialPath()
{
    tutorialPath = programFolder() + QStringLiteral("/Tutorial/") + QStringLiteral("CorvantisHelp.pdf");
}

void showTutorial()
{
    if (fileExists(tutorialPath)) {
        if (!ShellOpener::instance().open(tutorialPath))
            Prompter::show(
                Prompter::applicationTitle(),
                QStringLiteral("Corvantis could not open the tutorial: no program for PDF documents is set "
                               "up on this computer.\r\nThe tutorial is the file '") +
                    nativePath(tutorialPath) + QStringLiteral("'. Open it with a PDF viewer."));
        return;
    }
    Prompter::show(
        QStringLiteral("Application Error"),
        QStringLiteral("ERROR: The Tutorial has not been correctly installed ") +
            QStringLiteral("(cannot find '") + nativePath(tutorialPath) + QStringLiteral("').") +
            QStringLiteral("\r\n") +
            QStringLiteral("Please download the latest version or contact technical support for assistance."),
        Prompter::Buttons::Ok, Prompter::Icon::Critical);
}

QString getAppDataFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Corvantis");
    const QString problem = OwnFiles::folder(folder);
    if (!problem.isEmpty())
        throw AppError(AppError::DatabaseError, QStringLiteral("Global.getAppDataFolder"), problem);
    return folder;
}

QString getAttachedDocFolder()
{
    const QString folder = getAppDataFolder() + QStringLiteral("/AttachedDoc");
    const QString problem = OwnFiles::folder(folder);
    if (!problem.isEmpty())
        throw AppError(AppError::DatabaseError, QStringLiteral("Global.getAttachedDocFolder"), problem);
    return folder;
}

QString getOSVersion()
{
    return QSysInfo::kernelVersion();
}

bool isVistaOrLater(const QString& osVersion)
{
    return osVersion.section(QLatin1Char('.'), 0, 0).toInt() >= 6;
}

} // namespace Global
