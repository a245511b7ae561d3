// The .xlsx balances reader: column A (account) and column B (amount) of the workbook's active
// worksheet, from row 1 down to the first row whose column A is empty.
#include "balancefilereader.h"
#include "balancefilereader_p.h"
#include "xlsxpackage_p.h"

#include <QHash>
#include <QXmlStreamReader>

using namespace BalanceFileReader::detail;

namespace {

// The value of <t> elements up to the end of the current element (a shared string item or an
// inline string): plain or split into rich-text runs; phonetic guides (<rPh>) are not part of it.
// Walked with a depth count, not by recursion, so runs nested however deep cannot exhaust the stack.
QString readRichText(QXmlStreamReader& xml)
{
    QString text;
    int runDepth = 0; // <r> elements open below the starting element
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (runDepth == 0)
                break;
            --runDepth;
        } else if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (name == QLatin1String("t"))
                text += xml.readElementText();
            else if (name == QLatin1String("r"))
                ++runDepth;
            else
                xml.skipCurrentElement();
        }
    }
    return text;
}

// The widest sheet: columns A to XFD.
constexpr int kLastColumn = 16384;

// Column number of a cell reference ("B12" is 2), 0 when it has no letters, -1 when its letters
// name a column beyond the sheet's last.
int columnOf(QStringView reference)
{
    int column = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        column = column * 26 + (u - u'A' + 1);
        if (column > kLastColumn)
            return -1;
    }
    return column;
}

class XlsxWorkbook
{
public:
    explicit XlsxWorkbook(const QString& path) : m_package(path) {}

    BalanceRows rows()
    {
        const QString workbookPart = m_package.officeDocumentPart();
        const QHash<QString, Relationship> relationships = m_package.readRelationships(workbookPart);
        const QString sheetPart = activeWorksheetPart(workbookPart, relationships);
        const QStringList sharedStrings = readSharedStrings(relationships, folderOf(workbookPart));
        m_cellFormats = readCellFormats(relationships);
        return readSheet(sheetPart, sharedStrings);
    }

private:
    // The worksheet the workbook was left showing: the workbook view's active tab, an index into
    // the sheet list. When that names no visible worksheet (a chart sheet, a hidden sheet, or no
    // sheet at all), the first visible worksheet; a hidden sheet is never read. Also notes the
    // workbook's date system.
    QString activeWorksheetPart(const QString& workbookPart,
                                const QHash<QString, Relationship>& relationships)
    {
        struct Sheet
        {
            QString part; // empty for a sheet that is no worksheet
            bool visible;
        };
        QList<Sheet> sheets;
        qsizetype activeTab = 0;
        bool viewSeen = false;
        const bool found = m_package.readPart(workbookPart, [&](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                const auto attributes = xml.attributes();
                if (xml.name() == QLatin1String("workbookPr")) {
                    const auto date1904 = attributes.value(QLatin1String("date1904"));
                    m_date1904 = date1904 == QLatin1String("1") || date1904 == QLatin1String("true");
                } else if (xml.name() == QLatin1String("workbookView") && !viewSeen) {
                    viewSeen = true; // the first window's view is the one the workbook opens in
                    bool ok = false;
                    const qsizetype tab = attributes.value(QLatin1String("activeTab")).toLongLong(&ok);
                    activeTab = ok ? tab : 0;
                } else if (xml.name() == QLatin1String("sheet")) {
                    Sheet sheet{QString(),
                                attributes.value(QLatin1String("state")).isEmpty() ||
                                    attributes.value(QLatin1String("state")) == QLatin1String("visible")};
                    // r:id, whatever prefix the writer bound to the relationships namespace.
                    for (const QXmlStreamAttribute& attribute : attributes) {
                        if (attribute.name() != QLatin1String("id") || attribute.namespaceUri().isEmpty())
                            continue;
                        const auto r = relationships.constFind(attribute.value().toString());
                        if (r != relationships.constEnd() && r->type.endsWith(kSheetRelationship))
                            sheet.part = r->part;
                    }
                    sheets.append(sheet);
                } else if (xml.name() == QLatin1String("definedNames") ||
                           xml.name() == QLatin1String("calcPr")) {
                    return; // past the views and the sheet list
                }
            }
        });
        if (!found)
            m_package.failDamaged();
        if (activeTab >= 0 && activeTab < sheets.size() && !sheets.at(activeTab).part.isEmpty() &&
            sheets.at(activeTab).visible)
            return sheets.at(activeTab).part;
        bool hiddenOnly = false;
        for (const Sheet& sheet : std::as_const(sheets)) {
            if (!sheet.part.isEmpty() && sheet.visible)
                return sheet.part;
            hiddenOnly = hiddenOnly || !sheet.part.isEmpty();
        }
        if (hiddenOnly)
            failHiddenOnly(m_package.path());
        fail(QStringLiteral("The workbook %1 has no worksheet.").arg(quotedPath(m_package.path())));
    }

    // For each cell format of the workbook (a cell's "s"), how it shows its number.
    QList<NumberFormat> readCellFormats(const QHash<QString, Relationship>& relationships)
    {
        QString part;
        for (const Relationship& r : relationships)
            if (r.type.endsWith(kStylesRelationship))
                part = r.part;
        QHash<int, QString> formatCodes; // the workbook's own number formats
        QList<NumberFormat> cellFormats;
        if (part.isEmpty())
            return cellFormats;
        m_package.readPart(part, [&](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("numFmts")) {
                    while (xml.readNextStartElement()) {
                        if (xml.name() == QLatin1String("numFmt"))
                            formatCodes.insert(
                                xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                xml.attributes().value(QLatin1String("formatCode")).toString());
                        xml.skipCurrentElement();
                    }
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    while (xml.readNextStartElement()) {
                        if (xml.name() == QLatin1String("xf")) {
                            const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                            const auto code = formatCodes.constFind(id);
                            cellFormats.append(numberFormat(
                                id, code == formatCodes.cend() ? std::nullopt : std::optional<QString>(*code)));
                        }
                        xml.skipCurrentElement();
                    }
                    return; // the cell formats come after the number formats
                } else if (xml.name() != QLatin1String("styleSheet")) {
                    xml.skipCurrentElement(); // fonts, fills, borders, the style formats
                }
            }
        });
        return cellFormats;
    }

    QStringList readSharedStrings(const QHash<QString, Relationship>& relationships, const QString& folder)
    {
        QString part = folder + QStringLiteral("sharedStrings.xml");
        for (const Relationship& r : relationships)
            if (r.type.endsWith(kSharedStringsRelationship))
                part = r.part;
        QStringList strings;
        m_package.readPart(part, [&](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                    strings.append(readRichText(xml));
            }
        });
        return strings;
    }

    // The text of the cell element the reader stands on, read to its end. `withoutResult` tells
    // a formula whose result was never stored: a workbook written by a program that does not
    // calculate leaves the value out (or empty) for the spreadsheet program to fill in.
    QString cellText(QXmlStreamReader& xml, const QStringList& sharedStrings, bool& withoutResult)
    {
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        const qsizetype style = xml.attributes().value(QLatin1String("s")).toLongLong();
        QString value;
        QString inlineText;
        bool formula = false;
        bool valueStored = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
                valueStored = true;
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = readRichText(xml);
            } else {
                formula = formula || xml.name() == QLatin1String("f");
                xml.skipCurrentElement(); // the formula, extensions
            }
        }
        // An empty value is a result only as a formula's empty text.
        withoutResult = formula && type != QLatin1String("inlineStr") &&
                        (!valueStored || (value.isEmpty() && type != QLatin1String("str")));
        if (type == QLatin1String("inlineStr"))
            return inlineText;
        if (value.isEmpty())
            return {};
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= sharedStrings.size())
                m_package.failDamaged();
            return sharedStrings.at(index);
        }
        if (type == QLatin1String("b"))
            return value == QLatin1String("0") ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
        if (type.isEmpty() || type == QLatin1String("n")) {
            if (style >= 0 && style < m_cellFormats.size() && m_cellFormats.at(style).kind != NumberFormat::Number) {
                bool ok = false;
                const double number = value.toDouble(&ok);
                if (ok)
                    return serialDateText(number, m_date1904, m_cellFormats.at(style)); // a date is no amount
            }
            return BalanceFileReader::storedNumberText(value).value_or(value);
        }
        return value; // "str" (a formula's text), "e" (an error such as #N/A), "d" (a date)
    }

    // Streams the sheet's rows until the first row whose column A is empty and the first row with
    // data below it are known. A row missing from the file is an empty row.
    BalanceRows readSheet(const QString& sheetPart, const QStringList& sharedStrings)
    {
        WorksheetRows sheet;
        const bool found = m_package.readPart(sheetPart, [&](QXmlStreamReader& xml) {
            qint64 previousRow = 0;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("sheetData"))
                    return;
                if (!xml.isStartElement() || xml.name() != QLatin1String("row"))
                    continue;
                const QXmlStreamAttributes rowAttributes = xml.attributes();
                const QStringView r = rowAttributes.value(QLatin1String("r"));
                const qint64 row = r.isEmpty() ? previousRow + 1 : r.toLongLong();
                if (row <= previousRow)
                    return; // rows come in order, each once: a file out of order is read no further
                previousRow = row;

                QString cells[2];
                bool withoutResult[2] = {false, false};
                int previousColumn = 0;
                while (xml.readNextStartElement()) {
                    if (xml.name() != QLatin1String("c")) {
                        xml.skipCurrentElement();
                        continue;
                    }
                    const QXmlStreamAttributes cellAttributes = xml.attributes();
                    const QStringView reference = cellAttributes.value(QLatin1String("r"));
                    const int column = reference.isEmpty() ? previousColumn + 1 : columnOf(reference);
                    if (column < 0 || column > kLastColumn)
                        m_package.failDamaged();
                    previousColumn = column;
                    if (column == 1 || column == 2)
                        cells[column - 1] = cellText(xml, sharedStrings, withoutResult[column - 1]);
                    else
                        xml.skipCurrentElement();
                }
                if (!sheet.take(row, cells[0], std::move(cells[1]), withoutResult[1]))
                    return;
            }
        });
        if (!found)
            m_package.failDamaged();
        return std::move(sheet).rows();
    }

    XlsxPackage m_package;
    bool m_date1904 = false;
    QList<NumberFormat> m_cellFormats;
};

} // namespace

BalanceRows BalanceFileReader::readXlsx(const QString& path)
{
    requireReadableFile(path);
    return XlsxWorkbook(path).rows();
}
