/*
 * Tests ARCurrency, a signed 64-bit count of ten-thousandths (12.34 is 123400 units, 0.0001 is 1
 * unit), through its text, number and arithmetic entry points. Data rows go through setVal,
 * isNumeric and fromTypedText. Rows whose tag carries a locale prefix switch the default QLocale
 * for that row only, and a scope guard puts the old default back. Other slots check that overflow
 * leaves the old value in place, the display forms and their round trip, and exact running sums in
 * ARCurrencySum, including sums built from 32-bit halves.
 */
#include "apperror.h"
#include "arcurrency.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTest>
#include <limits>

class tst_ARCurrency : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setVal_data();
    void setVal();
    void setValFromNumbers();
    void overflowKeepsValue();
    void toString_data();
    void toString();
    void plainText_data();
    void plainText();
    void arithmetic();
    void exactSums_data();
    void exactSums();
    void independentOfLocale();
};

// Rows whose name starts with "German:" run under a German locale ("." groups, "," is the decimal
// point), "French:" under a French one (a narrow blank groups) and "Swiss:" under a Swiss German
// one ("’" groups, "." is the decimal point): there only what a user types is read with the
// locale's separators.
namespace {
// One locale row kind: the data-tag prefix that selects it, the locale it runs under, and the
// amount form the refusal message is expected to name.
struct RowLocale
{
    const char* prefix;
    QLocale locale;
    QString askedForm; // the form the message asks for
};

// Finds the locale for the running data row by matching its tag against each prefix; the first
// match wins, and untagged rows get nullptr. The array is static, so the returned pointer stays
// valid after the call.
const RowLocale* rowLocale()
{
    static const RowLocale locales[] = {
        {"German:", QLocale(QLocale::German, QLocale::Germany), QStringLiteral("nnnn,nn")},
        {"French:", QLocale(QLocale::French, QLocale::France), QStringLiteral("nnnn,nn")},
        {"Swiss:", QLocale(QLocale::German, QLocale::Switzerland), QStringLiteral("nnnn.nn")},
    };
    for (const RowLocale& l : locales)
        if (QByteArray(QTest::currentDataTag()).startsWith(l.prefix))
            return &l;
    return nullptr;
}

bool localeRow()
{
    return rowLocale() != nullptr;
}
} // namespace

void tst_ARCurrency::setVal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<bool>("numeric");
    // Under German separators: 1234.567 loses its third decimal, so 1234.56 × 10000 = 12345600.
    QTest::newRow("German: grouped, decimal comma, cents truncated") << "1.234,567" << qint64(12345600) << true;
    QTest::newRow("German: a decimal comma") << "7,5" << qint64(75000) << true;
    // The display form read back: parentheses make the amount negative, and the trailing blank
    // printed after positives is tolerated here too.
    QTest::newRow("German: as shown, in parentheses") << "(1.234,50) " << qint64(-12345000) << true;
    QTest::newRow("German: negative") << "-0,07" << qint64(-700) << true;
    QTest::newRow("German: an English amount is none") << "1,234.56" << qint64(0) << false;
    QTest::newRow("German: a point does not end the whole part") << "12.5" << qint64(0) << false;
    QTest::newRow("German: blank") << " " << qint64(0) << false;
    // A lone 0 before a group separator is refused, not read as five thousandths.
    QTest::newRow("German: a first group of zero is no grouping") << "0.005" << qint64(0) << false;
    QTest::newRow("German: a first group with a leading zero") << "01.234,50" << qint64(0) << false;
    QTest::newRow("German: a group of two after the first") << "1.23,45" << qint64(0) << false;
    QTest::newRow("French: a first group of zero is no grouping") << "0 005" << qint64(0) << false;
    QTest::newRow("Swiss: grouped with the typed apostrophe") << "1'234.56" << qint64(12345600) << true;
    QTest::newRow("truncates to cents") << "12.349" << qint64(123400) << true;
    QTest::newRow("negative truncates toward zero") << "-12.349" << qint64(-123400) << true;
    // Rounded to four decimals first (12.3500), then cut to cents (12.35), giving 123500 and not
    // 123400.
    QTest::newRow("fourth decimal rounds first") << "12.34999" << qint64(123500) << true;
    // As a double, 0.29 lies just below 0.29, yet the expected result is exactly 2900.
    QTest::newRow("no binary drift") << "0.29" << qint64(2900) << true;
    QTest::newRow("grouped thousands") << "1,234.567" << qint64(12345600) << true;
    QTest::newRow("parentheses are negative") << "(12.00)" << qint64(-120000) << true;
    QTest::newRow("as printed, grouped") << "(1,234,567.50)" << qint64(-12345675000) << true;
    QTest::newRow("as printed, a blank after") << "1,234.50 " << qint64(12345000) << true;
    // Every group after the first must have three digits.
    QTest::newRow("grouping of two") << "1,23.00" << qint64(0) << false;
    QTest::newRow("a first group of zero is no grouping") << "0,005" << qint64(0) << false;
    QTest::newRow("a first group of zero, negative") << "-0,005.00" << qint64(0) << false;
    QTest::newRow("a first group of zero after the currency sign") << "$0,005" << qint64(0) << false;
    QTest::newRow("a first group with a leading zero") << "(012,345.00)" << qint64(0) << false;
    QTest::newRow("minus zero") << "-0" << qint64(0) << true;
    // 1e5 is 100000, which is 1000000000 units.
    QTest::newRow("exponent") << "1e5" << qint64(1000000000) << true;
    QTest::newRow("currency sign") << "$1,000" << qint64(10000000) << true;
    QTest::newRow("blank") << "   " << qint64(0) << false;
    QTest::newRow("empty") << "" << qint64(0) << false;
    QTest::newRow("word") << "abc" << qint64(0) << false;
    QTest::newRow("misplaced grouping") << "12,3.4" << qint64(0) << false;
    QTest::newRow("two points") << "1.2.3" << qint64(0) << false;
    QTest::newRow("trailing garbage") << "12abc" << qint64(0) << false;
    QTest::newRow("lone sign") << "-" << qint64(0) << false;
    // Accepted because the value is zero, even though the exponent alone would overflow.
    QTest::newRow("zero with a large exponent") << "0e21" << qint64(0) << true;
    QTest::newRow("plus then minus") << "+-5" << qint64(0) << false;
    QTest::newRow("minus, currency sign, minus") << "-$-5" << qint64(0) << false;
    QTest::newRow("parentheses round a minus after the currency sign") << "($-5)" << qint64(0) << false;
    QTest::newRow("leading point") << ".5" << qint64(5000) << true;
    // The top of the range that text may hold; the overflow slot expects 9223372036854.78 to
    // raise.
    QTest::newRow("largest accepted") << "9223372036854.77" << qint64(92233720368547700) << true;
    // The plain form's short path must agree with the full reading at its edges.
    QTest::newRow("plain, trailing point") << "5." << qint64(50000) << true;
    // After rounding to four decimals, truncating toward zero to cents leaves 0.
    QTest::newRow("plain, five decimals round") << "-0.00005" << qint64(0) << true;
    QTest::newRow("plain, leading zeros") << "000012.5" << qint64(125000) << true;
    QTest::newRow("plain, lone point") << "." << qint64(0) << false;
}

void tst_ARCurrency::setVal()
{
    QFETCH(QString, text);
    QFETCH(qint64, units);
    QFETCH(bool, numeric);
    // Copies the current default locale, so the guard below can put it back even when a QCOMPARE
    // returns early.
    const QLocale saved;
    if (localeRow())
        QLocale::setDefault(rowLocale()->locale);
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    // Locale rows hold only typed text, so the stored and imported readers are checked only on
    // untagged rows.
    if (!localeRow()) { // the stored and imported forms, whatever the locale
        ARCurrency c;
        c.setVal(text);
        QCOMPARE(c.getVal(), units);
        QCOMPARE(ARCurrency::isNumeric(text), numeric);
    }
    // A typed text: blank is 0, any other text is an amount or is refused with the nnnn.nn message.
    const auto typed = ARCurrency::fromTypedText(text);
    // Blank typed text is taken as zero, even though isNumeric refuses it.
    QCOMPARE(typed.has_value(), numeric || text.trimmed().isEmpty());
    // Refused rows fall back to a default ARCurrency, so their expected units are 0.
    QCOMPARE(typed.value_or(ARCurrency()).units(), units);
    const QString form = localeRow() ? rowLocale()->askedForm : QStringLiteral("nnnn.nn");
    if (!typed)
        QCOMPARE(ARCurrency::refusedEntryMessage(text), QStringLiteral("Please enter an amount in %1 format.").arg(form));
}

void tst_ARCurrency::setValFromNumbers()
{
    ARCurrency c;
    // A double goes in without binary drift; -12.349 is cut toward zero to -123400.
    c.setVal(0.29);
    QCOMPARE(c.getVal(), qint64(2900));
    c.setVal(-12.349);
    QCOMPARE(c.getVal(), qint64(-123400));
    c.setVal(42);
    QCOMPARE(c.getVal(), qint64(420000));
    // A null QVariant gives zero.
    c.setVal(QVariant());
    QVERIFY(c.isZero());
}

void tst_ARCurrency::overflowKeepsValue()
{
    ARCurrency c;
    c.setVal("5.00");
    // Each of these raises Overflow, and after each one the earlier 5.00 (50000 units) must still
    // be held.
    for (const char* big : {"12345678901234567890", "9223372036854.78", "-9223372036854.78", "1e20"}) {
        try {
            c.setVal(QString::fromLatin1(big));
            QFAIL("an amount beyond the range must raise");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), AppError::Overflow);
        }
        QCOMPARE(c.getVal(), qint64(50000));
    }
    // isNumeric judges the form only, not the range.
    QVERIFY(ARCurrency::isNumeric("12345678901234567890")); // a number, only too large

    ARCurrency max = ARCurrency::fromUnits(std::numeric_limits<qint64>::max());
    ARCurrency one;
    one.setVal("1");
    // An add that overflows raises and leaves the left operand at qint64 max.
    QVERIFY_THROWS_EXCEPTION(AppError, max.add(one));
    QCOMPARE(max.getVal(), std::numeric_limits<qint64>::max());
}

void tst_ARCurrency::toString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("parens");
    // The parens column shows negatives in parentheses and gives positives a trailing blank.
    QTest::newRow("negative grouped") << "-1234.5" << "-1,234.50" << "(1,234.50)";
    QTest::newRow("positive gets a blank") << "1234.5" << "1,234.50" << "1,234.50 ";
    QTest::newRow("zero gets a blank") << "0" << "0.00" << "0.00 ";
    QTest::newRow("leading zero") << "0.07" << "0.07" << "0.07 ";
    QTest::newRow("millions") << "1234567.89" << "1,234,567.89" << "1,234,567.89 ";
    QTest::newRow("below a thousand") << "-999.99" << "-999.99" << "(999.99)";
    QTest::newRow("German: negative grouped") << "-1234.5" << "-1.234,50" << "(1.234,50)";
    QTest::newRow("German: zero") << "0" << "0,00" << "0,00 ";
    QTest::newRow("German: millions") << "1234567.89" << "1.234.567,89" << "1.234.567,89 ";
}

void tst_ARCurrency::toString()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QFETCH(QString, parens);
    ARCurrency c;
    c.setVal(text);
    const QLocale saved;
    if (localeRow())
        QLocale::setDefault(rowLocale()->locale);
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    // On screen in the user's locale, and read back as typed.
    QCOMPARE(c.toLocaleString(false), plain);
    QCOMPARE(c.toLocaleString(true), parens);
    // The parenthesized display, read back as typed text, gives back the same value.
    QCOMPARE(ARCurrency::fromTypedText(parens), c);
    // localeDisplay is the parenthesized form with its blanks taken out, e.g. "1,234.50 " becomes
    // "1,234.50".
    QCOMPARE(ARCurrency::localeDisplay(c.units()), QString(parens).remove(u' '));
    // toString ignores the locale, so it is only checked on untagged rows.
    if (!localeRow()) {
        QCOMPARE(c.toString(false), plain);
        QCOMPARE(c.toString(true), parens);
    }
}

void tst_ARCurrency::plainText_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("trailing zeros dropped") << qint64(12345000) << "1234.5";
    QTest::newRow("whole") << qint64(-70000) << "-7";
    QTest::newRow("below one") << qint64(-2500) << "-0.25";
    QTest::newRow("four decimals") << qint64(1) << "0.0001";
    QTest::newRow("no grouping") << qint64(12345678900000) << "1234567890";
    // The full qint64 range is shown with all four decimals.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-922337203685477.5808";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "922337203685477.5807";
}

void tst_ARCurrency::plainText()
{
    QFETCH(qint64, units);
    QFETCH(QString, text);
    // The German default shows that plainText keeps a point as the decimal and uses no grouping,
    // whatever the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(ARCurrency::plainText(units), text);
    QLocale::setDefault(QLocale::c());
}

void tst_ARCurrency::arithmetic()
{
    ARCurrency a, b;
    // "1.10" and "1.1" both come to 11000 units, so they are equal.
    a.setVal("1.10");
    b.setVal("1.1");
    QVERIFY(a.equals(b));
    a.add(b);
    QCOMPARE(a.toString(false), QStringLiteral("2.20"));
    a.subtract(b);
    a.subtract(b);
    QVERIFY(a.isZero());
    a.subtract(b);
    QVERIFY(a.isLessThanZero());
    // A thousand additions of 0.10 are exactly 100.00.
    ARCurrency sum, dime;
    dime.setVal("0.10");
    // A dime is 1000 units, so a thousand of them add exactly to 1000000 units, with no float
    // drift.
    for (int i = 0; i < 1000; ++i)
        sum.add(dime);
    QCOMPARE(sum.toString(false), QStringLiteral("100.00"));
}

// A sum is exact on its way whatever its size; only a total outside the money type is refused.
void tst_ARCurrency::exactSums_data()
{
    // With max = 9223372036854775807 units, max + max - max passes beyond qint64 on the way yet
    // ends at max, which shows as 922,337,203,685,477.58.
    const qint64 max = std::numeric_limits<qint64>::max();
    QTest::addColumn<QList<qint64>>("amounts");
    QTest::addColumn<QString>("total"); // display form, "" for refused
    QTest::newRow("past the range on the way, back in it") << QList<qint64>{max, max, -max} << "922,337,203,685,477.58";
    QTest::newRow("below the range on the way") << QList<qint64>{-max, -100, 100} << "(922,337,203,685,477.58)";
    // A total outside qint64 shows tooLargeText, and value() raises.
    QTest::newRow("past the range") << QList<qint64>{max, 100} << "";
    QTest::newRow("below the range") << QList<qint64>{-max, -100} << "";
}

void tst_ARCurrency::exactSums()
{
    QFETCH(QList<qint64>, amounts);
    QFETCH(QString, total);
    ARCurrencySum sum, byHalves; // the halves a database sums: the high one signed, the low one not
    for (qint64 units : amounts) {
        sum.add(ARCurrency::fromUnits(units));
        // The arithmetic shift gives the signed high half and the mask the unsigned low half. For
        // -1 that is high -1 and low 4294967295, and -1 × 2^32 + 4294967295 = -1.
        byHalves.addHalves(units >> 32, units & 0xFFFFFFFF);
    }
    QCOMPARE(sum.display(), total.isEmpty() ? ARCurrencySum::tooLargeText() : total);
    QCOMPARE(byHalves.display(), sum.display());
    if (total.isEmpty())
        QVERIFY_THROWS_EXCEPTION(AppError, sum.value());
}

void tst_ARCurrency::independentOfLocale()
{
    // Under a German default, stored text, display, import text and doubles all keep the point
    // decimal and comma grouping.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ARCurrency c;
    c.setVal("1,234.56");
    QCOMPARE(c.toString(false), QStringLiteral("1,234.56"));
    QCOMPARE(ARCurrency::display(-c.units()), QStringLiteral("(1,234.56)"));
    QCOMPARE(ARCurrency::fromText("1,234.56"), c); // as an import file holds it
    c.setVal(1234.56);
    QCOMPARE(c.getVal(), qint64(12345600));
    // Only the too-large message names its range as the user reads amounts.
    QVERIFY(ARCurrency::refusedEntryMessage("1e20").endsWith("-9.223.372.036.854,77 and 9.223.372.036.854,77."));
    // Resets the default to the C locale, not to the one that was in force before.
    QLocale::setDefault(QLocale::c());
}

QTEST_GUILESS_MAIN(tst_ARCurrency)
#include "tst_arcurrency.moc"
