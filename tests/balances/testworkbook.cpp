/*
 * Writes a TestWorkbook to disk as .xlsx or .xls, so tests can give the reader workbooks built in
 * code. writeXlsx builds each XML part as a string and collects name and text pairs, then zips
 * them with QuaZip. writeXls builds a little-endian record stream with Bytes: a globals part, then
 * one stream per sheet. It stores that stream as the Workbook stream of a compound file through
 * libgsf. Both read only the struct's public fields, so a test sets sheets, activeTab, date1904
 * and the custom format first, and both return false when a write fails.
 */
#include "testworkbook.h"

#include <QFile>
#include <QtEndian>
#include <bit>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-stdio.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

// The namespace attribute spliced into the worksheet, workbook and styles root elements.
constexpr auto kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
// %1 is the relationship id, %2 the last segment of its type and %3 the target path.
constexpr auto kRelationship = "<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                               "2006/relationships/%2\" Target=\"%3\"/>";

// BIFF8 records: little-endian fields after a type and a length.
struct Bytes : QByteArray
{
    // Appends sizeof(T) bytes of value, low byte first whatever the host order, so
    // put(quint16(0x1234)) appends 0x34 then 0x12; returning *this lets calls chain.
    template <typename T> Bytes& put(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        append(bytes, sizeof(T));
        return *this;
    }
    // Writes the type, then the body length as 16 bits, then the body, so a record with an empty
    // body takes exactly 4 bytes, as each 0x000A record below does.
    Bytes& record(quint16 type, const QByteArray& data)
    {
        put(type).put(quint16(data.size())).append(data);
        return *this;
    }
};

} // namespace

// Sheet n is named Sheetn with sheet id n and relationship rIdn; the styles relationship uses
// rIdStyles, so it never clashes with a sheet's id.
bool TestWorkbook::writeXlsx(const QString& path) const
{
    QString sheetList, rels = QString::fromLatin1(kRelationship).arg("rIdStyles", "styles", "styles.xml");
    QList<std::pair<QString, QString>> parts;
    // 17 significant digits make the text round-trip the double exactly, e.g. 0.1 becomes
    // 0.10000000000000001, so any rounding a test sees comes from the reader.
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        const QString n = QString::number(s + 1);
        // %1 occurs three times and takes n; %2 is the state attribute, and veryHidden wins when
        // both flags are set.
        sheetList += QStringLiteral("<sheet name=\"Sheet%1\" sheetId=\"%1\"%2 r:id=\"rId%1\"/>")
                         .arg(n, sheets[s].veryHidden ? " state=\"veryHidden\""
                                 : sheets[s].hidden   ? " state=\"hidden\""
                                                      : "");
        rels += QString::fromLatin1(kRelationship).arg("rId" + n, "worksheet", "worksheets/sheet" + n + ".xml");
        QString data;
        for (qsizetype r = 0; r < sheets[s].rows.size(); ++r) {
            const Row& row = sheets[s].rows[r];
            // This n shadows the sheet number: it is the 1-based row number used in the cell
            // references.
            const QString n = QString::number(r + 1);
            // A formula cell gets no type attribute: ResultLeftOut writes only <f>, ResultEmpty
            // adds an empty <v>, and only NoFormula stores the amount.
            const QString amount = row.formula == ResultLeftOut ? "<f>C" + n + "*2</f>"
                                   : row.formula == ResultEmpty ? "<f>C" + n + "*2</f><v></v>"
                                                                : "<v>" + number(row.amount) + "</v>";
            // The account cell takes the default style, and s is the Format value used directly as
            // a cellXfs index, e.g. General 0 gives numFmt 0, Custom 2 gives customFormatId and
            // LocaleDate 4 gives 31.
            data += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"B%1\" s=\"%3\">%4</c></row>")
                        .arg(n, number(row.account), QString::number(row.format), amount);
        }
        parts.append({"xl/worksheets/sheet" + n + ".xml",
                      QStringLiteral("<worksheet %1><sheetData>%2</sheetData></worksheet>").arg(kMain, data)});
    }
    parts.append({"xl/workbook.xml",
                  QStringLiteral("<workbook %1 xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "relationships\"><workbookPr date1904=\"%2\"/><bookViews><workbookView "
                                 "activeTab=\"%3\"/></bookViews><sheets>%4</sheets></workbook>")
                      .arg(kMain, QString::number(date1904), QString::number(activeTab), sheetList)});
    parts.append({"xl/_rels/workbook.xml.rels",
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                      rels + "</Relationships>"});
    // The style formats show dates: only the cell formats (General, date, custom, time, locale date) count.
    parts.append({"xl/styles.xml",
                  QStringLiteral("<styleSheet %1><numFmts><numFmt numFmtId=\"%2\" formatCode=\"%3\"/></numFmts>"
                                 "<cellStyleXfs><xf numFmtId=\"14\"/><xf numFmtId=\"14\"/><xf numFmtId=\"14\"/>"
                                 "</cellStyleXfs><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                                 "<xf numFmtId=\"%2\"/><xf numFmtId=\"20\"/><xf numFmtId=\"31\"/></cellXfs>"
                                 "</styleSheet>")
                      .arg(kMain, QString::number(customFormatId), customFormat.toHtmlEscaped())});

    // The archive receives the parts in list order: the sheets first, then the workbook, its
    // relationships and the styles.
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto& [name, text] : std::as_const(parts)) {
        QuaZipFile file(&zip);
        const QByteArray content = text.toUtf8();
        // The write must accept every byte of the UTF-8 text; any other count ends the method with
        // false.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || file.write(content) != content.size())
            return false;
    }
    // Errors raised while the archive closes show only in getZipError, hence the check after
    // close.
    zip.close();
    return zip.getZipError() == 0;
}

// The whole stream is assembled in memory first, because each sheet's record in the globals part
// holds the absolute offset of that sheet's stream, known only once the globals size is fixed.
bool TestWorkbook::writeXls(const QString& path) const
{
    // Only the fields the reader looks at. The first cell format is a style's, showing dates; the
    // cells use General, date, custom, time and locale date, and name their format by its place.
    Bytes globals;
    globals.record(0x0809, Bytes().put(quint16(0x0600)).put(quint16(0x0005)));
    globals.record(0x003D, Bytes().put(quint64(0)).put(quint16(0)).put(quint16(activeTab)));
    globals.record(0x0022, Bytes().put(quint16(date1904)));
    globals.record(0x041E, Bytes().put(quint16(customFormatId)).put(quint16(customFormat.size())).put(quint8(0)) +
                               customFormat.toLatin1());
    // The order of these records is the index the cells name: 0 is the style's, 1 General, 2 date,
    // 3 the custom id, 4 time and 5 locale date, which is why an amount cell writes format + 1.
    for (const int numberFormat : {14, 0, 14, customFormatId, 20, 31})
        globals.record(0x00E0, Bytes().put(quint16(0)).put(quint16(numberFormat)));
    // A BOUNDSHEET record takes 4 + 9 bytes: the first sheet starts after them and the EOF.
    const quint32 offset = quint32(globals.size() + 13 * sheets.size() + 4);
    Bytes sheetStreams;
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        // The visibility byte is 2 for veryHidden, otherwise the hidden bool as 0 or 1.
        globals.record(0x0085, Bytes().put(offset + quint32(sheetStreams.size())).put(quint8(sheets[s].veryHidden ? 2 : sheets[s].hidden)) +
                                   QByteArray("\0\x01\0S", 4));
        sheetStreams.record(0x0809, Bytes().put(quint16(0x0600)).put(quint16(0x0010)));
        for (qsizetype r = 0; r < sheets[s].rows.size(); ++r) {
            const Row& row = sheets[s].rows[r];
            // Column 0 holds the account under index 1 (General), column 1 the amount under format
            // + 1; r is the 0-based row, and each double goes out as its bit pattern, low byte
            // first.
            for (const quint16 c : {0, 1})
                sheetStreams.record(0x0203, Bytes().put(quint16(r)).put(c).put(quint16(c ? row.format + 1 : 1))
                                                .put(std::bit_cast<quint64>(c ? row.amount : row.account)));
        }
        sheetStreams.record(0x000A, {});
    }
    // The globals terminator is appended only after every sheet record, so its 4 bytes come last,
    // matching the + 4 in offset.
    globals.record(0x000A, {});
    const QByteArray stream = globals + sheetStreams;

    // A null output means the file could not be created, and the method returns before any
    // compound object exists.
    GsfOutput* file = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    if (!file)
        return false;
    GsfOutfile* compound = gsf_outfile_msole_new(file);
    GsfOutput* workbook = gsf_outfile_new_child(compound, "Workbook", FALSE);
    const bool written =
        gsf_output_write(workbook, size_t(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
    // Closing the compound file closes the file under it.
    const bool closed = gsf_output_close(workbook) && gsf_output_close(GSF_OUTPUT(compound));
    // References are dropped child first, then the compound file, then the stdio output, whether
    // or not the write succeeded.
    g_object_unref(workbook);
    g_object_unref(compound);
    g_object_unref(file);
    return written && closed;
}
