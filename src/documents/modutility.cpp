/*
 * Names and places the files of stored documents: each stored name is a new braced upper-case GUID
 * plus the picked file's extension. storedNameProblem checks an extension against isStoredFileName
 * and DocPathLength before a name is made. ExtractDocumentFromDB streams a document's content from
 * the documents database into a DocumentFiles::Writer at the copy path, which is committed only
 * once the content has been read.
 */
#include "modutility.h"

#include "db.h"
#include "documentfiles.h"
#include "documentsdatabase.h"

#include <QRegularExpression>
#include <QUuid>
#include <optional>

namespace modUtility {

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Only the last path part is searched, so "a.b/c" has no extension; the dot is kept, so
// "x/r.tar.gz" gives ".gz".
QString GetFileExtension(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString GetFileNameFromPath(const QString& path)
{
    // Paths of fewer than four characters come back unchanged, even when they hold a slash.
    if (path.size() < 4)
        return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString GetUniqueFileName(const QString& path)
{
    return NewGuidString() + GetFileExtension(path);
}

bool isStoredFileName(const QString& docPath)
{
    // A braced GUID in either letter case, then optionally a dot and an extension free of dots,
    // slashes, backslashes and control characters, so the name can never reach another folder.
    static const QRegularExpression pattern(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}("
                       "\\.[^./\\\\\\x00-\\x1f]*)?$"));
    return docPath.size() <= DocPathLength && pattern.match(docPath).hasMatch();
}

QString storedNameProblem(const QString& path)
{
    const QString extension = GetFileExtension(path);
    // A GUID string is 38 characters; room counts the dot, so the message offers room - 1
    // characters.
    const qsizetype room = DocPathLength - NewGuidString().size();
    if (extension.size() > room)
        return QStringLiteral(
                   "The extension of the file name (\"%1\") is too long to be stored: it may have at most "
                   "%2 characters. Please rename the file or choose another one.")
            .arg(extension)
            .arg(room - 1);
    // Tested on a name built as GetUniqueFileName builds it, so the check matches what is stored.
    if (!isStoredFileName(NewGuidString() + extension))
        return QStringLiteral(
                   "The extension of the file name (\"%1\") holds a character that cannot be stored. "
                   "Please rename the file or choose another one.")
            .arg(extension);
    return {};
}

bool ExtractDocumentFromDB(const QString& docName, const QString& folder)
{
    const QString target = DocumentFiles::copyPath(folder, docName);
    // Opened only once the first piece arrives: a document that is not stored never starts a file.
    std::optional<DocumentFiles::Writer> copy;
    const bool stored = DocumentsDatabase::readContent(DocumentsDatabase::connection(), docName,
                                                       [&](const char* data, qint64 n) {
                                                           if (!copy)
                                                               copy.emplace(target, FileAccess::OwnerOnly);
                                                           copy->write(data, n);
                                                       });
    // The writer, if any, is dropped uncommitted here and leaves nothing behind.
    if (!stored)
        return false;
    // An empty document is an empty file.
    if (!copy)
        copy.emplace(target, FileAccess::OwnerOnly);
    copy->commit();
    return true;
}

} // namespace modUtility
