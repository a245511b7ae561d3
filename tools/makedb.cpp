// Makes the databases of this system with the program's own schema code.
//
//   corvantis-makedb PROGRAM_FOLDER
//       the tutorial files beside the program: Database/CorvantisTutorialReconciliations.db and
//       Database/CorvantisTutorialDocuments.db under PROGRAM_FOLDER, made where they are missing
//       and brought up to date where an earlier version made them, never replaced: what a user
//       did in the tutorial stays (deleting the folder starts the tutorial over);
//   corvantis-makedb --tutorial MAIN DOCUMENTS
//       the tutorial company in the main and documents databases named (files that do not exist
//       yet, or server databases "postgresql://[user@]host[:port]/dbname" in UTF-8 that hold no
//       table in any schema and where the role may create tables; the two must be two databases,
//       and neither is written unless both can be made);
//   corvantis-makedb --empty MAIN DOCUMENTS ADMIN_NAME
//       the same databases without company data; the only user is the administrator ADMIN_NAME,
//       whose password is read from the first line of standard input (it may not be empty, or
//       blanks and invisible characters only);
//   corvantis-makedb --upgrade MAIN DOCUMENTS
//       brings a main and a documents database of an earlier version up to date, saying of each
//       what was done as it is done; neither is written unless both can be (run by the owner of
//       server databases' tables: no other role may change them).
// No form removes an existing file or database; a making form with names refuses one.
#include "apperror.h"
#include "schema.h"
#include "schemaupgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: corvantis-makedb PROGRAM_FOLDER\n"
                         "       corvantis-makedb --tutorial MAIN DOCUMENTS\n"
                         "       corvantis-makedb --empty MAIN DOCUMENTS ADMIN_NAME   (password on standard input)\n"
                         "       corvantis-makedb --upgrade MAIN DOCUMENTS\n");
    return 2;
}

void dropDriverWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 3 && args.at(0) == QStringLiteral("--tutorial")) {
            Schema::createTutorialDatabases(args.at(1), args.at(2));
            return 0;
        }
        if (args.size() == 3 && args.at(0) == QStringLiteral("--upgrade")) {
            // The tool's own words only: not what the database driver writes of a session it lost.
            qInstallMessageHandler(dropDriverWarnings);
            SchemaUpgrade::upgradeDatabases(args.at(1), args.at(2), [](const QString& line) {
                std::printf("%s\n", qPrintable(line));
                std::fflush(stdout);
            });
            return 0;
        }
        if (args.size() == 4 && args.at(0) == QStringLiteral("--empty")) {
            QTextStream in(stdin);
            Schema::createStartingDatabases(args.at(1), args.at(2), args.at(3), in.readLine());
            return 0;
        }
        if (args.size() != 1 || args.at(0).startsWith(QStringLiteral("--")))
            return usage();
        const QDir folder(args.at(0) + QStringLiteral("/Database"));
        if (!QDir().mkpath(folder.absolutePath())) {
            std::fprintf(stderr, "corvantis-makedb: cannot create %s\n", qPrintable(folder.absolutePath()));
            return 1;
        }
        for (const QString& line :
             Schema::keepTutorialFiles(folder.absoluteFilePath(QStringLiteral("CorvantisTutorialReconciliations.db")),
                                       folder.absoluteFilePath(QStringLiteral("CorvantisTutorialDocuments.db"))))
            std::printf("%s\n", qPrintable(line));
    } catch (const AppError& e) {
        std::fprintf(stderr, "corvantis-makedb: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
