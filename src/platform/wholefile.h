#pragma once

#include <QByteArray>
#include <QString>

// Who may read a file written: as the user's umask says (a new file; a replaced one keeps the old
// file's permissions), or the user alone (a file of the program's data folder, see OwnFiles).
enum class FileAccess { AsUmask, OwnerOnly };

// Writes a file whole or not at all: the bytes go to a new file beside it, which replaces the old
// one only when every byte is on disk; its permissions are as `access` says and a link keeps
// pointing where it did. Only a regular file is ever replaced: a device, a pipe, a socket or a
// folder at the path is refused and left as it is. Returns why the file could not be written,
// in the system's own words for the call that failed, or an empty text.
QString writeWholeFile(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::AsUmask);

// True when something other than a regular file stands at the path (a link is followed): a
// device, a pipe, a socket or a folder, which no whole-file write replaces.
bool isSpecialFile(const QString& path);
// The reason given for such a path.
QString specialFileReason();
