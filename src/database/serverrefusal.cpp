// The words for a server connection that failed: where it was to go, which role it asked for, and
// why it was refused, from what libpq said (its texts in English, whatever the desk's language),
// a desk's own certificate and key files included.
#include "db_p.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace {

// A setting of the connection's ("service=team" gives "team"), "" when it has none.
QString connectOption(const QSqlDatabase& db, const QString& key)
{
    for (const QString& option : db.connectOptions().split(QLatin1Char(';')))
        if (option.section(QLatin1Char('='), 0, 0) == key)
            return option.section(QLatin1Char('='), 1);
    return {};
}

// "corvantis_main on db.example", as far as the name says it (a service may say the rest).
QString placeOf(const QSqlDatabase& db)
{
    const QString service = connectOption(db, QStringLiteral("service"));
    // A name gives its database, or a service that gives it.
    const QString database =
        db.databaseName().isEmpty() ? QStringLiteral("the service '%1' names").arg(service) : db.databaseName();
    const QString host = !db.hostName().isEmpty() ? db.hostName()
                         : service.isEmpty()      ? QStringLiteral("the local server")
                                                  : QStringLiteral("the service's server");
    return QStringLiteral("%1 on %2").arg(database, host);
}

// The role the connection asks for: the name's, else the service's, else libpq's default (PGUSER,
// or the desk's own login name).
QString askedRole(const QSqlDatabase& db)
{
    if (!db.userName().isEmpty())
        return QStringLiteral("'%1'").arg(db.userName());
    const QString service = connectOption(db, QStringLiteral("service"));
    if (!service.isEmpty())
        return QStringLiteral("that the service '%1' names").arg(service);
    const QString user = qEnvironmentVariable("PGUSER", qEnvironmentVariable("USER"));
    return user.isEmpty() ? QStringLiteral("of this desk") : QStringLiteral("'%1'").arg(user);
}

// What is wrong with one of the desk's own files for TLS (the certificates it checks the server
// by, its own certificate and key), from what libpq said before it sent anything to the server;
// "" when libpq said nothing of the desk's files.
QString deskFileProblem(const QString& said)
{
    struct Problem
    {
        const char* libpqSays; // before the file's name
        const char* then;      // after it, "" for anything
        const char* told;      // %1: the file
    };
    static const Problem problems[] = {
        {"root certificate file \"", "does not exist",
         "this desk's root certificate file \"%1\" does not exist. Put the certificate of the authority that signed "
         "the server's certificate there, or name the file that holds it with sslrootcert in this desk's name of the "
         "main database."},
        {"could not read root certificate file \"", "",
         "this desk's root certificate file \"%1\" holds no certificate this desk can read: it must hold the "
         "certificate of the authority that signed the server's certificate, in PEM form."},
        {"could not open certificate file \"", "",
         "this desk's certificate file \"%1\" cannot be opened: its user may not read it."},
        {"could not read certificate file \"", "",
         "this desk's certificate file \"%1\" holds no certificate this desk can read: it must hold the desk's own "
         "certificate, in PEM form."},
        {"certificate present, but not private key file \"", "",
         "this desk's private key file \"%1\" does not exist, though its certificate does. Put the key of the "
         "certificate there, or name the file that holds it with sslkey."},
        {"could not stat private key file \"", "", "this desk's private key file \"%1\" cannot be opened."},
        {"private key file \"", "is not a regular file", "this desk's private key file \"%1\" is not a file."},
        {"private key file \"", "has group or world access",
         "this desk's private key file \"%1\" may be read by other users of this desk. Make it readable by its owner "
         "alone (chmod 600) and try again."},
        {"could not load private key file \"", "",
         "this desk's private key file \"%1\" holds no private key this desk can read: it must hold the key of the "
         "desk's certificate, in PEM form and without a passphrase."},
        {"certificate does not match private key file \"", "",
         "this desk's private key file \"%1\" does not belong to the desk's certificate."},
    };
    for (const Problem& problem : problems) {
        const QString before = QString::fromLatin1(problem.libpqSays);
        const qsizetype at = said.indexOf(before);
        if (at < 0)
            continue;
        const qsizetype start = at + before.size();
        const qsizetype end = said.indexOf(QLatin1Char('"'), start);
        if (end < 0 || !said.mid(end).contains(QLatin1String(problem.then)))
            continue;
        return QString::fromLatin1(problem.told).arg(said.mid(start, end - start));
    }
    return {};
}

// The desk's own certificate file, as libpq looks for it: the name's sslcert, else PGSSLCERT,
// else the one in ~/.postgresql.
QString deskCertificate(const QSqlDatabase& db)
{
    QString file = connectOption(db, QStringLiteral("sslcert"));
    if (file.isEmpty())
        file = qEnvironmentVariable("PGSSLCERT");
    return file.isEmpty() ? QDir::homePath() + QStringLiteral("/.postgresql/postgresql.crt") : file;
}

// What the server's TLS said of the desk's own certificate (an alert it sent back), or of one the
// desk did not send because its file is missing (libpq then goes on without one); "" when it said
// nothing of it.
QString deskCertificateRefused(const QSqlDatabase& db, const QString& said)
{
    const auto says = [&](const char* words) { return said.contains(QLatin1String(words), Qt::CaseInsensitive); };
    const QString file = deskCertificate(db);
    if ((says("alert certificate required") || says("requires a valid client certificate")) && !QFileInfo::exists(file))
        return QStringLiteral("this desk's certificate file \"%1\" does not exist, and the server asks for the desk's "
                              "certificate. Put it there, or name the file that holds it with sslcert in this desk's "
                              "name of the main database.")
            .arg(file);
    const QString refused = QStringLiteral("the server did not accept this desk's certificate \"%1\"").arg(file);
    if (says("alert certificate expired"))
        return refused + QStringLiteral(": it has expired. Name a certificate that is still valid with sslcert in "
                                        "this desk's name of the main database.");
    if (says("alert unknown ca"))
        return refused + QStringLiteral(": it was not issued by an authority the server trusts. Ask the server's "
                                        "administrator for a certificate of the team's authority.");
    if (says("alert certificate revoked"))
        return refused + QStringLiteral(": it has been revoked.");
    if (says("alert bad certificate") || says("alert certificate unknown") || says("alert unsupported certificate"))
        return refused + QStringLiteral(".");
    return {};
}

// Why a connection failed, from what libpq said (its texts in English, whatever the desk's language).
QString whyNotConnected(const QSqlDatabase& db, const QString& said)
{
    // A desk's own file is the desk's problem: the server was not even asked.
    if (const QString desk = deskFileProblem(said); !desk.isEmpty())
        return desk;
    const auto says = [&](const char* words) { return said.contains(QLatin1String(words), Qt::CaseInsensitive); };
    // Nor was it where the name asks for an encryption this desk cannot give.
    if (says("GSSAPI encryption required but was impossible"))
        return QStringLiteral("the name asks for a connection encrypted with GSSAPI (gssencmode=require), which this "
                              "desk cannot make: it holds no Kerberos ticket (kinit gets one), or connects through a "
                              "local socket. The server was not asked.");
    if (const QString desk = deskCertificateRefused(db, said); !desk.isEmpty())
        return desk;
    if (says("certificate verify failed"))
        return QStringLiteral("the server's certificate is not one this desk's root certificate file vouches for (it "
                              "was signed by another authority, or has expired), so this desk did not trust the server.");
    if (says("server certificate for") && says("does not match host name"))
        return QStringLiteral("the server's certificate is not made out to the host name this desk connects to. Name "
                              "the server as its certificate does.");
    if (says("requires a valid client certificate") || says("certificate authentication failed"))
        return QStringLiteral("the server asks this desk for a certificate of its own that it accepts. Name the desk's "
                              "certificate and key with sslcert and sslkey in this desk's name of the main database.");
    const QString role = askedRole(db);
    if (says("no password supplied") || says("password is required"))
        return QStringLiteral("the server asks for the password of the role %1, and this desk has none for it. Put a "
                              "line host:port:database:role:password for it into ~/.pgpass (readable by you alone), "
                              "or name the file that holds it in PGPASSFILE, and try again.")
            .arg(role);
    if (says("password authentication failed") || says("authentication failed"))
        return QStringLiteral("the server refused the password of the role %1. Correct it in ~/.pgpass (or in the "
                              "file PGPASSFILE names) and try again.")
            .arg(role);
    if (says("role \"") && says("does not exist"))
        return QStringLiteral("the server has no role %1. The server's administrator can make it.").arg(role);
    if (says("database \"") && says("does not exist"))
        return QStringLiteral("the server has no such database.");
    if (says("starting up") || says("shutting down") || says("recovery mode") || says("not yet accepting connections"))
        return QStringLiteral("the server is starting up or shutting down. Please try again in a moment.");
    if (says("service") && (says("not found") || says("service file")))
        return QStringLiteral("the service '%1' is not defined on this desk (in ~/.pg_service.conf, or in the file "
                              "PGSERVICEFILE names).")
            .arg(connectOption(db, QStringLiteral("service")));
    if (says("permission denied") || says("not permitted to log in") || says("pg_hba.conf"))
        return QStringLiteral("the server does not let the role %1 connect to this database. The server's "
                              "administrator can allow it.")
            .arg(role);
    if (says("too many connections") || says("remaining connection slots"))
        return QStringLiteral("the server takes no more connections at the moment. Please try again in a moment.");
    if (says("could not connect") || says("connection refused") || says("no such file") || says("timeout") ||
        says("could not translate") || says("unreachable") || says("no route") || says("timed out"))
        return QStringLiteral("the server cannot be reached: it is not running, its name or port is wrong, or the "
                              "network is down.");
    return QStringLiteral("the server refused the connection.");
}

} // namespace

namespace Db {

AppError serverOpenError(const QSqlDatabase& db)
{
    const QString said = db.lastError().databaseText().trimmed();
    const QString details = said.isEmpty() ? db.lastError().text().trimmed() : said;
    return AppError(AppError::DatabaseError, QStringLiteral("Db.open"),
                    QStringLiteral("Could not connect to the database %1: %2").arg(placeOf(db), whyNotConnected(db, details)))
        .withDetails(details);
}

} // namespace Db
