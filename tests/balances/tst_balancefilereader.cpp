/*
 * Data-driven Qt tests of BalanceFileReader: each *_data slot adds named rows of input and
 * expectation, and the slot of the same name fetches them, reads and compares. Inputs are fixture
 * files, bytes written into the per-run temporary directory m_dir, or TestWorkbook objects saved
 * there as .xls or .xlsx. Read rows are compared first as describe text, so a failure prints both
 * whole lists, and then as values. Further slots check the AppError thrown for bad input, that
 * large CSV and xlsx files are read whole in time, that a huge sheet is refused without large
 * memory growth, and how numbers become text.
 */
#include "apperror.h"
#include "balancefilereader.h"
#include "testdb.h"
#include "testworkbook.h"
#include "timelimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cmath>

// These declarations let QTest::addColumn and QFETCH carry both types in test data rows.
Q_DECLARE_METATYPE(BalanceRows)
Q_DECLARE_METATYPE(TestWorkbook)

namespace {

QString fixture(const QString& name)
{
    // CORVANTIS_FIXTURES is a string literal, so it joins "/" at compile time;
    // "faults/formulas.xls" then names a file below that directory.
    return QStringLiteral(CORVANTIS_FIXTURES "/") + name;
}

BalanceRows readAny(const QString& path)
{
    // Only the suffix picks the reader, case-insensitively: "CSV" goes to readCsv, and any suffix
    // other than csv or xls, none included, goes to readXlsx.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return BalanceFileReader::readCsv(path);
    if (suffix == QLatin1String("xls"))
        return BalanceFileReader::readXls(path);
    return BalanceFileReader::readXlsx(path);
}

// Rows written as {"account", "amount", "account", "amount", ...}.
BalanceRows rows(std::initializer_list<const char*> texts)
{
    BalanceRows result;
    // Steps two texts at a time, so the list needs an even count: rows({"1", "2", "3", "4"}) gives
    // {1, 2} and {3, 4}.
    for (auto it = texts.begin(); it != texts.end(); it += 2)
        result.append({QString::fromUtf8(*it), QString::fromUtf8(*(it + 1))});
    return result;
}

// The rows every test workbook starts with: accounts as numbers and texts, a word, an empty
// amount cell and a text with blanks.
BalanceRows commonWorkbookRows()
{
    // Amounts stay text: "abc" is kept as a word, "" as an empty amount and "  7.5 " with its
    // blanks.
    return rows(
        {"1000", "1234.56", "1010-00", "-20", "1020", "0.1", "1030", "abc", "1040", "", "1050", "  7.5 "});
}

QString describe(const BalanceRows& list)
{
    QStringList lines;
    // Each row prints as [account|amount], adding |further only when it is non-empty and a marker
    // for formulaWithoutResult; {"1010-00", "1,234.56", "note"} gives [1010-00|1,234.56|note].
    for (const BalanceRow& r : list)
        lines << QStringLiteral("[%1|%2%3%4]")
                     .arg(r.accountNumber, r.amount, r.further.isEmpty() ? QString() : u'|' + r.further,
                          r.formulaWithoutResult ? QStringLiteral("|formula without a result") : QString());
    return lines.join(QLatin1Char(' '));
}

// A minimal workbook whose first sheet holds `count` rows: account 1..count, amount count/100.
void writeLargeWorkbook(const QString& path, int count)
{
    // QVERIFY and QCOMPARE here and in the lambda return only from there, so the caller must ask
    // QTest::currentTestFailed afterwards.
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdCreate));
    const auto add = [&](const QString& name, const QByteArray& content) {
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        QCOMPARE(file.write(content), content.size());
        file.close();
        QCOMPARE(file.getZipError(), 0);
    };
    // Only the workbook, its relationships and one sheet are written, with no styles or shared
    // strings, so every cell is a plain number.
    add(QStringLiteral("xl/workbook.xml"),
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Big\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    add(QStringLiteral("xl/_rels/workbook.xml.rels"),
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData>";
    // Amounts carry two decimals: row 32768 gets 327.68 and row 40000 gets 400.00.
    for (int r = 1; r <= count; ++r)
        sheet += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><v>%2</v></c></row>")
                     .arg(r)
                     .arg(r / 100.0, 0, 'f', 2)
                     .toLatin1();
    sheet += "</sheetData></worksheet>";
    add(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    zip.close();
    QCOMPARE(zip.getZipError(), 0);
}

} // namespace

class tst_BalanceFileReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void csv_data();
    void csv();
    void workbooks_data();
    void workbooks();
    void activeSheetAndDateCells_data();
    void activeSheetAndDateCells();
    void workbookStopsAtFirstEmptyRow_data();
    void workbookStopsAtFirstEmptyRow();
    void failures_data();
    void failures();
    void largeCsvIsReadWhole();
    void xlsxReadsPastRow32767();
    void xlsxHugeSheetIsRefusedInBoundedMemory();
    void numberText_data();
    void numberText();
    void storedNumberText_data();
    void storedNumberText();

private:
    // Every generated file goes here; QTemporaryDir removes the directory when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void tst_BalanceFileReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The failure message is the fixture directory itself, so a wrong build setting shows at once.
    QVERIFY2(QFileInfo::exists(fixture(QStringLiteral("balances.xlsx"))), CORVANTIS_FIXTURES);
}

void tst_BalanceFileReader::csv_data()
{
    QTest::addColumn<QString>("file"); // a fixture, or empty to read `content`
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<BalanceRows>("expected");

    // The expected rows show quoted fields keeping inner quotes and commas, as in Smith "Jr",
    // Inc., and a third field landing in further.
    QTest::newRow("BOM, CR LF, quotes, blanks, blank line, UTF-8")
        << QStringLiteral("balances.csv") << QByteArray()
        << BalanceRows{{"1000", "1234.56"}, {"1010-00", "1,234.56", "note"},
                       {"1020", "-20"},     {"1030", "abc", "Smith \"Jr\", Inc."},
                       {"1040", "12\"5"},   {"1060-\u00c4", "3"},
                       {"1050", "0.1"}};
    QTest::newRow("Windows-1252 bytes") << QStringLiteral("cp1252.csv") << QByteArray()
                                        << BalanceRows{{"1000", "12.50", "Caf\u00e9"}, {"1010\u2013A", "7"}};
    // Nothing is skipped as a heading: "Account" and "Amount" come back as an ordinary first row.
    QTest::newRow("a heading line is data")
        << QStringLiteral("heading.csv") << QByteArray() << rows({"Account", "Amount", "1000", "1234.56"});
    QTest::newRow("LF, no final line end")
        << QString() << QByteArray("1,2\n3,4") << rows({"1", "2", "3", "4"});
    // A lone CR ends a line just as LF and CR LF do, and a final line end adds no empty row.
    QTest::newRow("lone CR line ends") << QString() << QByteArray("1,2\r3,4\r") << rows({"1", "2", "3", "4"});
    QTest::newRow("blank and whitespace lines skipped")
        << QString() << QByteArray("\r\n  \r\n1,2\r\n\t\r\n\r\n3,4\r\n\r\n") << rows({"1", "2", "3", "4"});
    // Inside quotes neither a semicolon nor a tab separates fields, so the values keep them.
    QTest::newRow("a semicolon inside quotes is text")
        << QString() << QByteArray("\"1010;A\",5\r\n\"1020\t\",6\r\n") << rows({"1010;A", "5", "1020\t", "6"});
    // Blanks outside the quotes are trimmed and blanks inside belong to the value, so " 1 " keeps
    // both.
    QTest::newRow("quoted blanks kept, outer blanks trimmed")
        << QString() << QByteArray("\" 1 \" , \" 2\" \n") << rows({" 1 ", " 2"});
    QTest::newRow("line break inside quotes is data")
        << QString() << QByteArray("\"10\r\n20\",5\r\n30,6\r\n") << rows({"10\r\n20", "5", "30", "6"});
    // An empty file gives an empty list rather than an error.
    QTest::newRow("empty file") << QString() << QByteArray() << BalanceRows();
    // A field after the amount is kept as further: "1,234.56" written unquoted splits into 1 and
    // 234.56, so the import can see the split.
    QTest::newRow("further fields with text are kept for the import's check")
        << QStringLiteral("split-thousands.csv") << QByteArray()
        << BalanceRows{{"1010", "100.00"}, {"1310", "1", "234.56"}, {"1030", "$1", "000.00"}};
    // Trailing empty or blank fields add nothing, so "1,2,," gives no further field at all.
    QTest::newRow("empty further fields are dropped")
        << QString() << QByteArray("1,2,,\r\n3,4, ,\"\"x\r\n") << BalanceRows{{"1", "2"}, {"3", "4", ",x"}};
    // WriteBom puts the UTF-16 LE byte-order mark before the text, which lets the reader choose
    // the encoding.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16 with byte-order mark")
        << QString() << QByteArray(utf16.encode(QStringLiteral("1000,5\r\n1010,-1\r\n")))
        << rows({"1000", "5", "1010", "-1"});
}

void tst_BalanceFileReader::csv()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(BalanceRows, expected);
    // An empty file column means the content bytes are written as in.csv in m_dir; otherwise the
    // fixture is read as it is.
    const QString path =
        file.isEmpty() ? TestDb::textFile(m_dir.path(), QStringLiteral("in.csv"), content) : fixture(file);
    const BalanceRows actual = BalanceFileReader::readCsv(path);
    // The text comparison prints both whole lists on a mismatch; the second one compares the
    // values themselves.
    QCOMPARE(describe(actual), describe(expected));
    QCOMPARE(actual, expected);
}

void tst_BalanceFileReader::workbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<BalanceRows>("expected");

    // Each workbook has a blank row after these rows and a second sheet: neither is read.
    QTest::newRow("xls") << QStringLiteral("balances.xls") << commonWorkbookRows();
    // Saved by a spreadsheet program: formula cells read as the results the workbook stored.
    QTest::newRow("xls, formulas, from a spreadsheet program")
        << QStringLiteral("faults/formulas.xls")
        << rows({"1010", "1234.56", "1020", "200.50", "1030", "1435.06", "1100", "-5000", "1110", "0.3", "1150",
                 "1234.565"});
    QTest::newRow("xlsx, shared strings, formulas, boolean")
        << QStringLiteral("balances.xlsx")
        << BalanceRows(commonWorkbookRows() +
                       rows({"1060-10", "6", "1070", "TRUE", "1080", "n/a", "1090", "#DIV/0!"}));
    QTest::newRow("xlsx, inline strings, absolute targets")
        << QStringLiteral("balances-openpyxl.xlsx") << commonWorkbookRows();
    QTest::newRow("xlsx, hand-made: runs, cells without reference, skipped row")
        << QStringLiteral("inline-strings.xlsx")
        << rows({"2000", "1.5", "2010", "text result", "2020", "", "2030", "#N/A", "2040", "FALSE", "2050",
                 "-0.5"});
    // An empty A1 ends the list before its first row, so no rows come back.
    QTest::newRow("xlsx, A1 empty") << QStringLiteral("empty-a1.xlsx") << BalanceRows();
}

void tst_BalanceFileReader::workbooks()
{
    QFETCH(QString, file);
    QFETCH(BalanceRows, expected);
    const BalanceRows actual = readAny(fixture(file));
    QCOMPARE(describe(actual), describe(expected));
    QCOMPARE(actual, expected);
}

void tst_BalanceFileReader::activeSheetAndDateCells_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<TestWorkbook>("workbook");
    QTest::addColumn<BalanceRows>("expected");

    using W = TestWorkbook;
    // Rows, then hidden; its amount 999999 is in no expected list, so reading this sheet by
    // mistake fails the case.
    const W::Sheet hiddenFirst{{{1010, 999999}}, true};
    // The braces nest sheets, one sheet, its rows and one row; 46387.75 is expected as 12/31/2026
    // plus 0.75 of a day, 18:00:00.
    W dateTime{{{{{1010, 46387.75, W::Custom}}}}};
    W notADate{{{{{1010, 5.5, W::Custom}}}}};
    // Quoted letters and a bracketed colour must not make the format a date, so 5.5 stays a
    // number.
    notADate.customFormat = QStringLiteral("#,##0.00 \"Dr\";[Red]-#,##0.00_)");
    W elapsed{{{{{1010, 1.5, W::Custom}}}}};
    // An elapsed-hours format shows 1.5 days as 36:00, since 1.5 × 24 = 36 hours.
    elapsed.customFormat = QStringLiteral("[h]:mm");
    W from1904{{{{{1010, 44925, W::BuiltInDate}}}}};
    // 44925 plus the 1462 days between the two date systems is 46387, the same 12/31/2026 as in
    // the 1900 cases.
    from1904.date1904 = true;
    // A workbook that defines its own formats below 164, as some spreadsheet programs write them.
    W ownDate{{{{{1010, 46387, W::Custom}}}}};
    ownDate.customFormatId = 100;
    ownDate.customFormat = QStringLiteral("m/d/yyyy");
    // 0.5208333333333334 of a day is 12.5 hours, expected as 12:30.
    W ownTime{{{{{1010, 0.5208333333333334, W::Custom}}}}};
    ownTime.customFormatId = 100;
    ownTime.customFormat = QStringLiteral("h:mm");
    // Id 14 is redefined as a number format, so the value must show as 14 and not as a date.
    W ownNumber{{{{{1010, 14, W::Custom}}}}}; // a built-in date id the workbook redefines as a number
    ownNumber.customFormatId = 14;
    ownNumber.customFormat = QStringLiteral("#,##0.00");
    W twelveHours{{{{{1010, 46387.75, W::Custom}}}}};
    twelveHours.customFormat = QStringLiteral("h:mm:ss AM/PM");
    // Each case is a name, a workbook W{sheets, activeTab} and its expected rows; both writers
    // take every case.
    const QList<std::tuple<const char*, W, BalanceRows>> cases{
        {"hidden first sheet, the second active", W{{hiddenFirst, {{{1010, 1234.56}}}}, 1},
         rows({"1010", "1234.56"})},
        {"the third sheet active", W{{{{{1, 1}}}, {{{2, 2}}}, {{{3, 3}}}}, 2}, rows({"3", "3"})},
        {"active tab past the sheets: the first visible one", W{{hiddenFirst, {{{1020, 2}}}}, 5},
         rows({"1020", "2"})},
        {"a date in a built-in format", W{{{{{1010, 46387, W::BuiltInDate}, {1020, 7}}}}},
         rows({"1010", "12/31/2026", "1020", "7"})},
        {"date and time in a format of the workbook", dateTime, rows({"1010", "12/31/2026 18:00:00"})},
        {"an elapsed time", elapsed, rows({"1010", "36:00"})},
        {"a date in a format the workbook defines below 164", ownDate, rows({"1010", "12/31/2026"})},
        {"a time in a format the workbook defines below 164", ownTime, rows({"1010", "12:30"})},
        {"a built-in date id the workbook defines as a number", ownNumber, rows({"1010", "14"})},
        {"a time of day in a format of the workbook", twelveHours, rows({"1010", "6:00:00 PM"})},
        {"a time in a built-in format", W{{{{{1010, 0.5208333333333334, W::BuiltInTime}}}}}, rows({"1010", "12:30"})},
        {"a date in a built-in format of an East Asian locale", W{{{{{1010, 46387, W::LocaleDate}}}}},
         rows({"1010", "12/31/2026"})},
        {"a hidden tab named active: the first visible one", W{{hiddenFirst, {{{1020, 3}}}}, 0},
         rows({"1020", "3"})},
        {"a very hidden tab named active", W{{{{{1030, 4}}}, {{{1010, 999999}}, false, true}, {{{1020, 5}}}}, 1},
         rows({"1030", "4"})},
        {"a date of the 1904 system", from1904, rows({"1010", "12/31/2026"})},
        {"a format with quoted letters and a colour is no date", notADate, rows({"1010", "5.5"})},
    };
    // Every case is added twice, as "xls: name" and "xlsx: name"; kind picks the writer and the
    // file suffix.
    for (const char* kind : {"xls", "xlsx"})
        for (const auto& [name, workbook, expected] : cases)
            QTest::addRow("%s: %s", kind, name) << QString::fromLatin1(kind) << workbook << expected;
    // Written by a program that does not calculate: the result a spreadsheet program stores is missing.
    BalanceRows noResults = rows({"1010", "", "1020", "", "1030", "7"});
    // Both formula rows come back with an empty amount and the flag set, while the plain 7 has no
    // flag.
    noResults[0].formulaWithoutResult = noResults[1].formulaWithoutResult = true;
    // Only xlsx: writeXls stores every amount as a number and writes no formula.
    QTest::newRow("xlsx: formulas without a stored result")
        << "xlsx" << W{{{{{1010, 0, W::General, W::ResultLeftOut}, {1020, 0, W::General, W::ResultEmpty}, {1030, 7}}}}}
        << noResults;
}

void tst_BalanceFileReader::activeSheetAndDateCells()
{
    QFETCH(QString, kind);
    QFETCH(TestWorkbook, workbook);
    QFETCH(BalanceRows, expected);
    // All rows of one kind write to the same path in m_dir.
    const QString path = m_dir.filePath(QStringLiteral("made.") + kind);
    QVERIFY(kind == QLatin1String("xls") ? workbook.writeXls(path) : workbook.writeXlsx(path));
    const BalanceRows actual = readAny(path);
    // Only the describe texts are compared, which cover account, amount, further and the formula
    // flag.
    QCOMPARE(describe(actual), describe(expected));
}

void tst_BalanceFileReader::workbookStopsAtFirstEmptyRow_data()
{
    QTest::addColumn<QString>("file");
    // count is the number of rows read, stoppedAtRow the 1-based row whose emptiness ended
    // reading, and dataBelowRow the row under it that still holds data.
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qint64>("stoppedAtRow");
    QTest::addColumn<qint64>("dataBelowRow");
    QTest::newRow("xlsx: row 8 below the empty row 7")
        << QStringLiteral("blank-row-midway.xlsx") << qsizetype(6) << qint64(7) << qint64(8);
    QTest::newRow("xls: row 8 below the empty row 7")
        << QStringLiteral("balances.xls") << qsizetype(6) << qint64(7) << qint64(8);
    QTest::newRow("xlsx: a row left out ends the list")
        << QStringLiteral("inline-strings.xlsx") << qsizetype(6) << qint64(7) << qint64(8);
    // With A1 empty, reading stops at row 1 before any row is read, yet row 2 is reported as
    // holding data.
    QTest::newRow("xlsx: A1 empty") << QStringLiteral("empty-a1.xlsx") << qsizetype(0) << qint64(1)
                                    << qint64(2);
}

void tst_BalanceFileReader::workbookStopsAtFirstEmptyRow()
{
    QFETCH(QString, file);
    QFETCH(qsizetype, count);
    QFETCH(qint64, stoppedAtRow);
    QFETCH(qint64, dataBelowRow);
    const BalanceRows actual = readAny(fixture(file));
    QCOMPARE(actual.size(), count);
    QCOMPARE(actual.stoppedAtRow, stoppedAtRow);
    QCOMPARE(actual.dataBelowRow, dataBelowRow);
}

void tst_BalanceFileReader::failures_data()
{
    QTest::addColumn<QString>("file"); // a fixture, or empty to read `content` as in.csv
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("words"); // what the description must say
    QTest::addColumn<bool>("namesFile");

    // csvCase rows never require the file name in the message; every fileCase row does.
    const auto csvCase = [](const char* name, const char* content, QStringList words) {
        QTest::newRow(name) << QString() << QByteArray(content) << words << false;
    };
    csvCase("csv: empty amount", "1000,5\r\n1010,\r\n", {"Line 2", "no amount"});
    csvCase("csv: blank amount", "1000,   \r\n", {"Line 1", "no amount"});
    csvCase("csv: empty account", "1000,5\n,12\n", {"Line 2", "no account number"});
    csvCase("csv: quoted empty account", "\"\",5\n", {"Line 1", "no account number"});
    csvCase("csv: lone comma", "1000,5\n\n,\n", {"Line 3", "no account number"});
    csvCase("csv: one field", "1000,5\n1010\n", {"Line 2", "only one field", "comma"});
    csvCase("csv: unclosed quote", "1000,5\n\"1010,7\n1020,8\n", {"Line 2", "double quote", "never closed"});
    csvCase("csv: lines counted past a quoted line break", "\"a\nb\",1\n2,\n", {"Line 3", "no amount"});
    // Both UTF-16 byte orders without a byte-order mark must be named as such, together with the
    // file.
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE})
        QTest::addRow("csv: UTF-16 without byte-order mark (%s)", QStringConverter::nameForEncoding(encoding))
            << QString() << QByteArray(QStringEncoder(encoding).encode(QStringLiteral("1000,5\r\n")))
            << QStringList{"UTF-16", "without a byte-order mark"} << true;
    // The explicit length 18 is needed because the bytes hold NULs: 8 for "1000,5\r\n", 8 in the
    // binary run and 2 for the last CR LF; without it the array would end at the first NUL.
    QTest::newRow("csv: zero bytes of another kind")
        << QString() << QByteArray("1000,5\r\n\0\0\0\x01\x02\0\0\0\r\n", 18)
        << QStringList{"not a CSV text file", "zero bytes"} << true;
    QTest::newRow("csv: semicolons") << QStringLiteral("semicolon.csv") << QByteArray()
                                     << QStringList{"semicolons (;), not with commas"} << false;
    // Split at the comma inside the quoted amounts, the first lines would read as two fields.
    csvCase("csv: semicolons, quoted amounts with a comma",
            "1000;\"1,234.50\"\r\n1010;\"2,000.00\"\r\n1020;\"-3,000.00\"\r\n1030;5\r\n",
            {"semicolons (;), not with commas", "Save it as CSV with a comma"});
    csvCase("csv: tabs", "1000\t\"1,234.50\"\r\n1010\t7\r\n", {"with tabs, not with commas"});
    // One line with semicolons among comma lines is still reported as a semicolon problem.
    csvCase("csv: a line of one field with semicolons", "1000,5\r\n1010;7\r\n", {"semicolons (;)"});
    // Spreadsheet programs quote the texts: the separator follows the closing quote.
    csvCase("csv: semicolons, quoted texts", "\"1010\";1234.56\r\n\"1020\";5\r\n", {"semicolons (;), not with commas"});
    csvCase("csv: semicolons, every field quoted", "\"1010\";\"1234,56\"\r\n", {"semicolons (;), not with commas"});
    csvCase("csv: tabs, quoted texts", "\"1010\"\t1234.56\r\n", {"with tabs, not with commas"});
    csvCase("csv: a quoted line of one field with semicolons", "1000,5\r\n\"1010\";7\r\n", {"semicolons (;)"});

    const auto fileCase = [](const char* name, const char* file, QStringList words) {
        QTest::newRow(name) << QString::fromLatin1(file) << QByteArray() << words << true;
    };
    // A missing file must be reported as such for each of the three readers.
    fileCase("csv: missing", "missing.csv", {"does not exist"});
    fileCase("xls: missing", "missing.xls", {"does not exist"});
    fileCase("xlsx: missing", "missing.xlsx", {"does not exist"});
    fileCase("xls: truncated", "truncated.xls", {"damaged or password-protected"});
    fileCase("xls: an xlsx renamed", "xlsx-renamed.xls", {"(.xlsx) with the .xls extension", "Rename"});
    fileCase("xls: a csv renamed", "csv-renamed.xls", {"not an Excel 97-2003 workbook (.xls)", "damaged"});
    fileCase("xls: password", "protected.xls", {"password-protected"});
    fileCase("xls: one byte inserted", "faults/freexl-overread.xls", {"damaged"});
    fileCase("xlsx: a part whose data ends before its size", "faults/ends-early.xlsx", {"damaged"});
    fileCase("xlsx: truncated", "truncated.xlsx", {"not an Excel workbook (.xlsx)", "damaged"});
    fileCase("xlsx: a csv renamed", "csv-renamed.xlsx", {"not an Excel workbook (.xlsx)", "damaged"});
    fileCase("xlsx: damaged compressed data", "damaged-data.xlsx",
             {"not an Excel workbook (.xlsx)", "damaged"});
    fileCase("xlsx: part fails its checksum", "bad-checksum.xlsx",
             {"not an Excel workbook (.xlsx)", "damaged"});
    fileCase("xlsx: compound file (encrypted)", "compound-file.xlsx", {"password-protected"});
    fileCase("xlsx: no worksheet", "no-worksheet.xlsx", {"has no worksheet"});
    // A malformed column reference counts as damage instead of being read as some other column.
    fileCase("xlsx: column reference that wraps to B", "faults/colref-wrap.xlsx", {"damaged"});
    fileCase("xlsx: column reference that overflows", "faults/longcolref.xlsx", {"damaged"});
    // 120,000 nested runs are read without recursion; the sheet then names strings it lacks.
    fileCase("xlsx: deeply nested runs", "faults/nest-120000.xlsx", {"damaged"});
}

void tst_BalanceFileReader::failures()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, words);
    QFETCH(bool, namesFile);
    const QString path =
        file.isEmpty() ? TestDb::textFile(m_dir.path(), QStringLiteral("in.csv"), content) : fixture(file);
    // A read that throws nothing fails the row, and the message shows what was accepted.
    try {
        const BalanceRows read = readAny(path);
        QFAIL(qPrintable(QStringLiteral("read without error: ") + describe(read)));
    } catch (const AppError& e) {
        // Every failure carries the same error number, so only the description tells the cases
        // apart.
        QCOMPARE(e.number(), AppError::ObjectError1001);
        for (const QString& word : words)
            QVERIFY2(e.description().contains(word), qPrintable(e.description()));
        // The path is looked for in native form, e.g. with backslashes on Windows.
        if (namesFile)
            QVERIFY2(e.description().contains(QDir::toNativeSeparators(path)), qPrintable(e.description()));
    }
}

void tst_BalanceFileReader::largeCsvIsReadWhole()
{
    constexpr int count = 100000;
    QByteArray content;
    // Lines run from 20 bytes for "100001,\"1.25\",memo\r\n" to 25 for the last, so 24 a line
    // reserves enough.
    content.reserve(count * 24);
    for (int i = 1; i <= count; ++i)
        content += QByteArray::number(100000 + i) + ",\"" + QByteArray::number(i) + ".25\",memo\r\n";
    const QString path = TestDb::textFile(m_dir.path(), QStringLiteral("large.csv"), content);

    QElapsedTimer timer;
    timer.start();
    const BalanceRows read = BalanceFileReader::readCsv(path);
    const qint64 elapsed = timer.elapsed();
    qInfo("read %d CSV rows in %lld ms", int(read.size()), elapsed);
    QCOMPARE(read.size(), count);
    // The quotes around the amount are removed and memo becomes the further field.
    QCOMPARE(read.first(),
             (BalanceRow{QStringLiteral("100001"), QStringLiteral("1.25"), QStringLiteral("memo")}));
    QCOMPARE(read.last(),
             (BalanceRow{QStringLiteral("200000"), QStringLiteral("100000.25"), QStringLiteral("memo")}));
    // The bound goes through timeLimitMs and is wide, so only a reader far slower than linear
    // fails it.
    QVERIFY2(elapsed < timeLimitMs(10000), "far too slow: the reader is not linear");
}

void tst_BalanceFileReader::xlsxReadsPastRow32767()
{
    constexpr int count = 40000;
    const QString path = m_dir.filePath(QStringLiteral("large.xlsx"));
    writeLargeWorkbook(path, count);
    // Failures inside writeLargeWorkbook return only from the helper, so the test stops here
    // instead of reading a broken file.
    if (QTest::currentTestFailed())
        return;
    const BalanceRows read = BalanceFileReader::readXlsx(path);
    QCOMPARE(read.size(), count);
    // Index 32767 is the 32768th row, one past the largest signed 16-bit number, and its amount
    // 327.68 is read as written.
    QCOMPARE(read.at(32767), (BalanceRow{QStringLiteral("32768"), QStringLiteral("327.68")}));
    // The last amount was written as 400.00 and must come back as 400.
    QCOMPARE(read.last(), (BalanceRow{QStringLiteral("40000"), QStringLiteral("400")}));
}

namespace {
// The process's peak resident memory so far, in kB.
qint64 peakMemoryKb()
{
    // Where the status file cannot be opened the result is 0, so the memory check then compares 0
    // with 0 and passes.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}
} // namespace

void tst_BalanceFileReader::xlsxHugeSheetIsRefusedInBoundedMemory()
{
    // 880 KB that unzip to 900 million blanks before the first row.
    const qint64 before = peakMemoryKb();
    QElapsedTimer timer;
    timer.start();
    try {
        BalanceFileReader::readXlsx(fixture("faults/ws-900MB.xlsx"));
        QFAIL("a worksheet of 900 MB was read");
    } catch (const AppError& e) {
        QVERIFY2(e.description().contains("larger than"), qPrintable(e.description()));
    }
    // 100 * 1024 kB allows at most 100 MB of growth in the peak resident memory while the sheet is
    // refused.
    QVERIFY2(peakMemoryKb() - before < 100 * 1024, qPrintable(QString::number(peakMemoryKb() - before)));
    // The time bound also goes through timeLimitMs and fails the test when refusing the sheet
    // takes too long.
    QVERIFY2(timer.elapsed() < timeLimitMs(20000), qPrintable(QString::number(timer.elapsed())));
}

void tst_BalanceFileReader::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimals") << 1234.56 << "1234.56";
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("negative whole") << -5.0 << "-5";
    QTest::newRow("negative fraction") << -0.5 << "-0.5";
    // Every case expects at most 15 significant digits, so 0.1 + 0.2, stored as
    // 0.30000000000000004, shows as 0.3.
    QTest::newRow("binary drift rounded to 15 digits") << 0.1 + 0.2 << "0.3";
    QTest::newRow("drift in a large amount") << 1234567.89 * 3 << "3703703.67";
    QTest::newRow("no exponent at 10^13") << 1e13 << "10000000000000";
    QTest::newRow("15 digits kept") << 123456789012345.0 << "123456789012345";
    // Of 1234567890.123456789, 15 significant digits keep 10 before the point and 5 after, and the
    // 16th digit 6 rounds 12345 up to 12346.
    QTest::newRow("digits past 15 rounded") << 1234567890.123456789 << "1234567890.12346";
    QTest::newRow("small fraction") << 0.00001 << "0.00001";
    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero shows without its sign, the same as zero.
    QTest::newRow("negative zero") << -0.0 << "0";
    // Below 10^15 the text is plain digits, as 1e13 shows; from 10^15 on it takes the E form.
    QTest::newRow("exponent from 10^15") << 1e15 << "1E+15";
}

void tst_BalanceFileReader::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // Compares numberText's result with the expected text exactly.
    QCOMPARE(BalanceFileReader::numberText(value), text);
}

// A workbook's stored number shows as numberText shows its value, whether or not the text is
// already in that form.
void tst_BalanceFileReader::storedNumberText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("as shown") << "1234.56" << "1234.56";
    QTest::newRow("negative fraction") << "-0.5" << "-0.5";
    QTest::newRow("small fraction") << "0.00001" << "0.00001";
    QTest::newRow("15 digits") << "123456789.012345" << "123456789.012345";
    QTest::newRow("trailing zero") << "1000.250" << "1000.25";
    QTest::newRow("point without fraction") << "12." << "12";
    // Leading zeros are dropped, so "007" shows as 7, as for the number 7.
    QTest::newRow("leading zero") << "007" << "7";
    QTest::newRow("fraction without whole") << ".5" << "0.5";
    QTest::newRow("negative zero") << "-0" << "0";
    QTest::newRow("zero with fraction") << "0.000" << "0";
    QTest::newRow("plus sign") << "+5" << "5";
    // An exponent in the stored text is resolved, so "1.5E3" shows as 1500.
    QTest::newRow("exponent") << "1.5E3" << "1500";
    QTest::newRow("16 digits rounded") << "1234567890.123456" << "1234567890.12346";
    QTest::newRow("drift stored") << "0.30000000000000004" << "0.3";
    QTest::newRow("from 10^15") << "1000000000000000" << "1E+15";
    // Text that is not wholly a number gives no value, which value_or turns into an empty string.
    QTest::newRow("no number") << "12a" << "";
}

void tst_BalanceFileReader::storedNumberText()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QCOMPARE(BalanceFileReader::storedNumberText(stored).value_or(QString()), text);
    // Whenever text comes back it must equal numberText of the parsed double, e.g. "1.5E3" →
    // 1500.0 → "1500".
    if (const auto shown = BalanceFileReader::storedNumberText(stored); shown)
        QCOMPARE(*shown, BalanceFileReader::numberText(stored.toDouble()));
}

// The macro runs the tests under a QCoreApplication; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_BalanceFileReader)
#include "tst_balancefilereader.moc"
