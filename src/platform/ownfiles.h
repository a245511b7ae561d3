#pragma once

#include <QString>

// What the program keeps on disk for its user (the data folder with the copies of attached
// documents and of imported files) is his alone, whatever the umask: its folders 0700, every file
// the program writes in them 0600. This is the one place that sets those modes; files written
// where the user says (exports, a document saved elsewhere) keep his umask.
namespace OwnFiles {

constexpr unsigned FolderMode = 0700;
constexpr unsigned FileMode = 0600;

// Makes the folder when it is missing (the folders above it as usual), and makes it its user's
// alone; a folder an older version made open to others is narrowed. Returns why it could not, in
// a sentence that names the folder as `called` says ("import folder"), or an empty text.
QString folder(const QString& path, const QString& called = QStringLiteral("folder"));
// Makes the open file (a descriptor) its user's alone; returns the system's reason when it could
// not, or an empty text.
QString claim(int fd);

} // namespace OwnFiles
