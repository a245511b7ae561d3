#pragma once

// What the .xlsx reader's files share: the workbook's package, a zip of XML parts each read through
// a stream that bounds what it keeps, and the relationships that name the parts.

#include "balancefilereader_p.h"

#include <QHash>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace BalanceFileReader::detail {

// Relationship types, by the end of their URI (the start differs between the two OOXML flavours).
constexpr QLatin1String kSheetRelationship("/worksheet");
constexpr QLatin1String kSharedStringsRelationship("/sharedStrings");
constexpr QLatin1String kStylesRelationship("/styles");
constexpr QLatin1String kOfficeDocumentRelationship("/officeDocument");

struct Relationship
{
    QString type;
    QString part; // the target's part name inside the zip, without a leading slash
};

// The folder part of a part name, with its trailing slash ("xl/" for "xl/workbook.xml").
QString folderOf(const QString& part);

// A zip part as the XML reader's input. A part whose compressed data is damaged fails a read, or
// gives nothing, while still claiming more data, and the XML reader would wait for that data for
// ever; this stream ends at the first read that gives nothing, so the reader stops with an error.
//
// The stream also keeps memory bounded by what is kept, not by the part's unzipped size: a run of
// blanks between elements is cut short (the XML reader would hold it whole as one token), a
// run of text or a tag longer than any cell can hold counts as damage, and so does a part that
// unzips beyond what any balances sheet needs.
class PartStream : public QIODevice
{
public:
    // More than a sheet of a million rows of accounts and amounts needs.
    static constexpr qint64 MaxPartSize = qint64(256) << 20;

    explicit PartStream(QuaZipFile& file) : m_file(file)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_failed || m_file.atEnd(); }
    // The part unzipped beyond MaxPartSize; the reading stopped there.
    bool tooLarge() const { return m_tooLarge; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // A cell holds at most 32,767 characters: longer blank runs carry nothing, longer text is damage.
    static constexpr qint64 MaxBlankRun = 1 << 16;
    static constexpr qint64 MaxRun = 1 << 22;

    // Drops the blanks beyond MaxBlankRun of a run between elements; -1 on a run beyond MaxRun.
    qint64 compact(char* data, qint64 size);

    QuaZipFile& m_file;
    bool m_failed = false;
    bool m_tooLarge = false;
    bool m_inTag = false;
    qint64 m_total = 0;
    qint64 m_run = 0;      // bytes kept since the last '<' or '>'
    qint64 m_blankRun = 0; // blanks in a row between elements
};

// The workbook's zip, open to be read part by part. A file that is no zip, or a damaged one, fails
// with a description that names the workbook.
class XlsxPackage
{
public:
    explicit XlsxPackage(const QString& path);

    const QString& path() const { return m_path; }

    [[noreturn]] void failDamaged() const;

    // Reads a part through, checking that the zip gave it whole and that its XML is well formed.
    template <typename Handler> bool readPart(const QString& part, Handler handle)
    {
        QuaZipFile file(&m_zip);
        if (!openPart(file, part))
            return false;
        PartStream stream(file);
        QXmlStreamReader xml(&stream);
        handle(xml);
        if (stream.tooLarge())
            fail(QStringLiteral("The workbook %1 cannot be imported: its worksheet is larger than %2 MB unpacked, "
                                "far more than a list of account balances needs. Copy the two columns of "
                                "balances into a new workbook and import that.")
                     .arg(quotedPath(m_path))
                     .arg(PartStream::MaxPartSize >> 20));
        if (xml.hasError())
            failDamaged();
        const bool readToEnd = xml.atEnd();
        file.close();
        if (readToEnd && file.getZipError() != UNZ_OK) // checksum of a part read to its end
            failDamaged();
        return true;
    }

    // The workbook part named by the package's relationships ("xl/workbook.xml" as a rule).
    QString officeDocumentPart();

    // The relationships of a part (of the package itself for an empty name), by id. They are kept
    // in "<folder>/_rels/<name>.rels"; their targets are relative to the part's folder.
    QHash<QString, Relationship> readRelationships(const QString& owner);

private:
    // Opens a part of the zip; false when there is no such part.
    bool openPart(QuaZipFile& file, const QString& part);

    QString m_path;
    QuaZip m_zip;
};

} // namespace BalanceFileReader::detail
