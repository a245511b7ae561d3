// The .xlsx workbook's package: the zip of XML parts, each part read through a stream that bounds
// what it keeps, and the relationships between the parts.
#include "xlsxpackage_p.h"

#include <QFile>
#include <QStringList>

namespace BalanceFileReader::detail {

namespace {

// What a workbook file starts with tells its real kind, whatever its extension says.
enum class FileKind { CompoundFile, Zip, Other };

FileKind fileKind(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("The file %1 cannot be opened: %2.").arg(quotedPath(path), file.errorString()));
    const QByteArray start = file.read(8);
    // The container of .xls workbooks, and of password-protected .xlsx workbooks.
    if (start == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return FileKind::CompoundFile;
    if (start.startsWith("PK\x03\x04"))
        return FileKind::Zip;
    return FileKind::Other;
}

// A relationship target is relative to the folder of the part that owns it, or absolute.
QString resolveTarget(const QString& folder, const QString& target)
{
    QString part = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
    // Resolve "../" steps.
    QStringList steps;
    for (const QString& step : part.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("..")) {
            if (!steps.isEmpty())
                steps.removeLast();
        } else if (step != QLatin1String("."))
            steps.append(step);
    }
    return steps.join(QLatin1Char('/'));
}

} // namespace

QString folderOf(const QString& part)
{
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

qint64 PartStream::readData(char* data, qint64 maxSize)
{
    while (!m_failed) {
        const qint64 read = m_file.read(data, maxSize);
        if (read <= 0) {
            // Nothing more comes, even from a damaged part that still claims more data.
            m_failed = true;
            return read;
        }
        m_total += read;
        if (m_total > MaxPartSize) {
            m_tooLarge = m_failed = true;
            return -1;
        }
        const qint64 kept = compact(data, read);
        if (kept < 0) {
            m_failed = true;
            return -1;
        }
        if (kept > 0)
            return kept;
    }
    return -1;
}

qint64 PartStream::compact(char* data, qint64 size)
{
    qint64 out = 0;
    for (qint64 i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '<' || c == '>') {
            m_inTag = c == '<';
            m_run = m_blankRun = 0;
        } else if (!m_inTag && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (++m_blankRun > MaxBlankRun)
                continue;
        } else {
            m_blankRun = 0;
        }
        if (++m_run > MaxRun)
            return -1;
        data[out++] = c;
    }
    return out;
}

XlsxPackage::XlsxPackage(const QString& path) : m_path(path), m_zip(path)
{
    // A password-protected workbook is stored as a compound file that holds the encrypted
    // zip; so is an older-format workbook that was given the .xlsx extension.
    if (fileKind(path) == FileKind::CompoundFile)
        fail(QStringLiteral("The workbook %1 cannot be read: it is password-protected, or it is an Excel "
                            "97-2003 workbook with the .xlsx extension. Remove the password or save it "
                            "as an Excel workbook (.xlsx) and import it again.")
                 .arg(quotedPath(path)));
    if (!m_zip.open(QuaZip::mdUnzip))
        failDamaged();
}

void XlsxPackage::failDamaged() const
{
    fail(QStringLiteral("The file %1 is not an Excel workbook (.xlsx) or it is damaged.")
             .arg(quotedPath(m_path)));
}

bool XlsxPackage::openPart(QuaZipFile& file, const QString& part)
{
    if (!m_zip.setCurrentFile(part, QuaZip::csInsensitive))
        return false;
    if (!file.open(QIODevice::ReadOnly))
        failDamaged();
    return true;
}

QString XlsxPackage::officeDocumentPart()
{
    const auto root = readRelationships(QString());
    for (const Relationship& r : root)
        if (r.type.endsWith(kOfficeDocumentRelationship))
            return r.part;
    return QStringLiteral("xl/workbook.xml");
}

QHash<QString, Relationship> XlsxPackage::readRelationships(const QString& owner)
{
    const QString folder = folderOf(owner);
    const QString relsPart =
        folder + QStringLiteral("_rels/") + owner.mid(folder.size()) + QStringLiteral(".rels");
    QHash<QString, Relationship> relationships;
    readPart(relsPart, [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement ||
                xml.name() != QLatin1String("Relationship"))
                continue;
            const auto attributes = xml.attributes();
            if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            relationships.insert(
                attributes.value(QLatin1String("Id")).toString(),
                {attributes.value(QLatin1String("Type")).toString(),
                 resolveTarget(folder, attributes.value(QLatin1String("Target")).toString())});
        }
    });
    return relationships;
}

} // namespace BalanceFileReader::detail
