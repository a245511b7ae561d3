#include "ownfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace OwnFiles {

QString folder(const QString& path, const QString& called)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(name.constData(), &st) != 0) {
        // The folders above are the user's general ones; only the program's own is narrowed.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
            (::mkdir(name.constData(), FolderMode) != 0 && errno != EEXIST) ||
            ::stat(name.constData(), &st) != 0)
            return QStringLiteral("Could not create the %1 '%2'.").arg(called, shown);
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("Could not create the %1 '%2': %3")
            .arg(called, shown, qt_error_string(ENOTDIR));
    // Set whatever the umask took away or an older version left open.
    if ((st.st_mode & 07777) != FolderMode && ::chmod(name.constData(), FolderMode) != 0)
        return QStringLiteral("Could not make the %1 '%2' readable by you alone: %3")
            .arg(called, shown, qt_error_string(errno));
    return {};
}

QString claim(int fd)
{
    return ::fchmod(fd, FileMode) == 0 ? QString() : qt_error_string(errno);
}

} // namespace OwnFiles
