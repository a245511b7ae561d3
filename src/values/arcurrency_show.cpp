// Money shown: in the fixed form ("1,234.56", "(1,234.56)"), in the user's locale, and as plain
// text without grouping.
#include "arcurrency_p.h"

#include <iterator>

using namespace MoneyText;

namespace {

// A text in the fixed form ("," groups, "." is the decimal point) with the user's separators.
QString inUserLocale(const QString& fixed)
{
    const UserSeparators s;
    if (s.areFixed())
        return fixed;
    QString text;
    text.reserve(fixed.size());
    for (const QChar c : fixed)
        text += c == u',' ? s.group : c == u'.' ? s.decimal : QString(c);
    return text;
}

} // namespace

QString ARCurrency::format(qint64 units, bool useParens)
{
    // Round to cents half away from zero, as the display format does.
    Wide v = units;
    const bool negative = v < 0;
    if (negative)
        v = -v;
    Wide cents = (v + UnitsPerCent / 2) / UnitsPerCent;
    const Wide whole = cents / 100;
    const int frac = static_cast<int>(cents % 100);

    // Written from the right into a buffer: a list formats an amount a row. The widest amount,
    // 128-bit wholes with their commas, parentheses and all, fits in 64 characters.
    char16_t buffer[64];
    char16_t* begin = std::end(buffer);
    const bool shownNegative = negative && cents != 0;
    if (useParens)
        *--begin = shownNegative ? u')' : u' ';
    *--begin = char16_t(u'0' + frac % 10);
    *--begin = char16_t(u'0' + frac / 10);
    *--begin = u'.';
    auto w = static_cast<quint64>(whole); // a 64-bit amount's wholes fit
    int n = 0;
    do {
        if (n > 0 && n % 3 == 0)
            *--begin = u',';
        *--begin = char16_t(u'0' + static_cast<int>(w % 10));
        w /= 10;
        ++n;
    } while (w > 0);
    if (shownNegative)
        *--begin = useParens ? u'(' : u'-';
    return QString(reinterpret_cast<const QChar*>(begin), std::end(buffer) - begin);
}

QString ARCurrency::display(qint64 units)
{
    QString text = format(units, true);
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QStringList ARCurrency::widestDisplays(qint64 least, qint64 greatest)
{
    if (least == greatest)
        return {display(least)};
    return {display(least), display(greatest)};
}

QString ARCurrency::localeDisplay(qint64 units)
{
    return inUserLocale(display(units));
}

QStringList ARCurrency::widestLocaleDisplays(qint64 least, qint64 greatest)
{
    QStringList widest = widestDisplays(least, greatest);
    for (QString& text : widest)
        text = inUserLocale(text);
    return widest;
}

QString ARCurrency::plainText(qint64 units)
{
    // Written digit by digit from the right: the exports write one for every amount they hold.
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    const Wide v = units < 0 ? -Wide(units) : Wide(units);
    int fraction = static_cast<int>(v % UnitsPerWhole);
    if (fraction != 0) {
        int digits = 4;
        for (; fraction % 10 == 0; fraction /= 10)
            --digits;
        for (; digits > 0; --digits, fraction /= 10)
            *--p = static_cast<char>('0' + fraction % 10);
        *--p = '.';
    }
    auto whole = static_cast<quint64>(v / UnitsPerWhole);
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (units < 0)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

QString ARCurrency::toString(bool useParens) const
{
    return format(m_units, useParens);
}

QString ARCurrency::toLocaleString(bool useParens) const
{
    return inUserLocale(format(m_units, useParens));
}

QString ARCurrencySum::display() const
{
    return fits() ? ARCurrency::display(static_cast<qint64>(m_units)) : tooLargeText();
}

QString ARCurrencySum::localeDisplay() const
{
    return fits() ? ARCurrency::localeDisplay(static_cast<qint64>(m_units)) : tooLargeText();
}

QString ARCurrencySum::tooLargeText()
{
    return QStringLiteral("Too large to show");
}
