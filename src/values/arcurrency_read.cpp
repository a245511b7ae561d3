// Money read: the fixed form the imports and stored texts use (with a sign, "$", grouping and an
// exponent), the text typed with the user's separators, and the values the database hands back.
#include "arcurrency_p.h"

#include <algorithm>

using namespace MoneyText;

namespace {

// Checks that a run of integer digits with "," separators groups them in threes: a first group of
// one to three digits that does not start with "0" (nobody writes "0,005" for 5), then groups of
// exactly three.
bool validGrouping(const QString& intPart)
{
    if (!intPart.contains(QLatin1Char(',')))
        return true;
    const QStringList groups = intPart.split(QLatin1Char(','));
    if (groups.first().isEmpty() || groups.first().size() > 3 || groups.first().startsWith(QLatin1Char('0')))
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3)
            return false;
    return true;
}

// A text typed with the user's separators in the fixed form, or nothing when it holds a separator
// the user's locale does not use ("1,5" where "." is the decimal point and "," no group is no
// amount, whichever was meant).
std::optional<QString> fromUserLocale(const QString& typed)
{
    const UserSeparators s;
    if (s.areFixed())
        return typed;
    QString text;
    text.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QStringView rest = QStringView(typed).mid(i);
        if (!s.decimal.isEmpty() && rest.startsWith(s.decimal)) {
            text += u'.';
            i += s.decimal.size() - 1;
        } else if (!s.group.isEmpty() && rest.startsWith(s.group)) {
            text += u',';
            i += s.group.size() - 1;
        } else if (s.groupsWithBlank() && isBlank(typed[i]) && i > 0 && i + 1 < typed.size() && isDigit(typed[i - 1]) &&
                   isDigit(typed[i + 1])) {
            text += u',';
        } else if (s.groupsWithQuote() && s.groupAlternatives().contains(typed[i])) {
            text += u',';
        } else if (typed[i] == u',' || typed[i] == u'.') {
            return std::nullopt;
        } else {
            text += typed[i];
        }
    }
    return text;
}

// The plain forms most amounts come in ("1234.56", "-20", and as printed "(1,234.50)" or "0.00 "),
// read without building any text: up to 14 whole digits, "," grouping in threes, 4 decimals.
// Nothing for any other form, which the full reading takes.
std::optional<qint64> plainUnits(QStringView t)
{
    while (!t.isEmpty() && t.back() == QLatin1Char(' '))
        t.chop(1);
    const bool parens = t.size() >= 2 && t.front() == QLatin1Char('(') && t.back() == QLatin1Char(')');
    if (parens)
        t = t.mid(1, t.size() - 2);
    const bool negative = parens || (!t.isEmpty() && t[0] == QLatin1Char('-'));
    const qsizetype start = negative && !parens ? 1 : 0;
    qsizetype i = start;
    qint64 whole = 0;
    int wholeDigits = 0;
    int sinceComma = -1; // digits since the last ",", or -1 before any
    for (; i < t.size() && (isDigit(t[i]) || t[i] == QLatin1Char(',')); ++i) {
        if (t[i] == QLatin1Char(',')) {
            if (sinceComma < 0 ? wholeDigits < 1 || wholeDigits > 3 || t[start] == QLatin1Char('0') : sinceComma != 3)
                return std::nullopt;
            sinceComma = 0;
            continue;
        }
        if (++wholeDigits > 14)
            return std::nullopt;
        if (sinceComma >= 0)
            ++sinceComma;
        whole = whole * 10 + (t[i].unicode() - '0');
    }
    if (sinceComma >= 0 && sinceComma != 3)
        return std::nullopt;
    qint64 fraction = 0;
    int decimals = 0;
    if (i < t.size() && t[i] == QLatin1Char('.'))
        for (++i; i < t.size() && isDigit(t[i]); ++i) {
            if (++decimals > 4)
                return std::nullopt;
            fraction = fraction * 10 + (t[i].unicode() - '0');
        }
    if (i != t.size() || wholeDigits + decimals == 0)
        return std::nullopt;
    for (; decimals < 4; ++decimals)
        fraction *= 10;
    const qint64 units = whole * ARCurrency::UnitsPerWhole + fraction;
    if (units > kMaxInputUnits)
        return std::nullopt; // the full reading reports the overflow
    return negative ? -units : units;
}

// Takes the one sign an amount may have off its text: parentheses, a leading "+" or "-", or a "-"
// after the currency sign ("$-5"), the currency sign going too. True when the amount is negative,
// nothing when it has two signs.
std::optional<bool> takeSign(QString& t)
{
    bool negative = false;
    bool hasSign = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = hasSign = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        if (hasSign)
            return std::nullopt;
        negative = t[0] == QLatin1Char('-');
        hasSign = true;
        t = t.mid(1).trimmed();
    }
    if (t.startsWith(QLatin1Char('$')))
        t = t.mid(1).trimmed();
    if (!t.isEmpty() && t[0] == QLatin1Char('-')) { // "$-5"
        if (hasSign)
            return std::nullopt;
        negative = true;
        t = t.mid(1);
    }
    return negative;
}

// Takes an exponent ("e-3", up to four characters) off the end of the text: 0 when it has none,
// nothing when it is no number.
std::optional<int> takeExponent(QString& t)
{
    const qsizetype e = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e < 0)
        return 0;
    const QString expText = t.mid(e + 1);
    t = t.left(e);
    if (expText.isEmpty() || expText.size() > 4)
        return std::nullopt;
    for (qsizetype i = 0; i < expText.size(); ++i)
        if (!isDigit(expText[i]) && !(i == 0 && (expText[i] == QLatin1Char('-') || expText[i] == QLatin1Char('+'))))
            return std::nullopt;
    bool ok = false;
    const int exponent = expText.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return exponent;
}

// The digits of an amount, those before the decimal point without their grouping.
struct Digits
{
    QString whole;
    QString fraction;
};

// The digits of what is left once the sign and exponent are off: nothing unless it is digits with
// at most one decimal point, grouped in threes if grouped at all.
std::optional<Digits> splitDigits(const QString& t)
{
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    Digits d{dot >= 0 ? t.left(dot) : t, dot >= 0 ? t.mid(dot + 1) : QString()};
    if (d.whole.isEmpty() && d.fraction.isEmpty())
        return std::nullopt;
    if (!validGrouping(d.whole))
        return std::nullopt;
    d.whole.remove(QLatin1Char(','));
    for (QChar c : d.whole)
        if (!isDigit(c))
            return std::nullopt;
    for (QChar c : d.fraction)
        if (!isDigit(c))
            return std::nullopt;
    return d;
}

// Rounds the units kept up by one when the digits dropped after them are more than half a unit,
// or exactly half and the units odd (half to even, as the money type's own conversion does).
Wide roundedHalfToEven(Wide units, QStringView dropped)
{
    if (dropped.isEmpty())
        return units;
    const int first = dropped[0].unicode() - '0';
    bool beyondHalf = false;
    for (qsizetype i = 1; i < dropped.size(); ++i)
        if (dropped[i] != QLatin1Char('0'))
            beyondHalf = true;
    if (first > 5 || (first == 5 && (beyondHalf || (units % 2) == 1)))
        ++units;
    return units;
}

// The units of the digits with the decimal point moved by the exponent, keeping four decimals and
// rounding the rest. Raises the overflow when they do not fit an amount.
Wide unitsOf(const Digits& parts, int exponent)
{
    QString digits = parts.whole + parts.fraction;
    if (std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); }))
        return 0; // a zero, whatever its exponent
    qsizetype pointAt = parts.whole.size() + exponent; // digits before the decimal point
    while (!digits.isEmpty() && digits[0] == QLatin1Char('0') && pointAt > 0) {
        digits.remove(0, 1);
        --pointAt;
    }
    if (pointAt > 20)
        throw overflowError(QStringLiteral("ARCurrency.setVal"));
    if (pointAt < -8) // far below a ten-thousandth: zero
        return 0;
    if (pointAt < 0) {
        digits.prepend(QString(-pointAt, QLatin1Char('0')));
        pointAt = 0;
    }
    while (digits.size() < pointAt + 4)
        digits.append(QLatin1Char('0'));

    Wide units = 0;
    for (qsizetype i = 0; i < pointAt + 4; ++i) {
        units = units * 10 + (digits[i].unicode() - '0');
        if (units > kMaxInputUnits * 10)
            throw overflowError(QStringLiteral("ARCurrency.setVal"));
    }
    units = roundedHalfToEven(units, QStringView(digits).mid(pointAt + 4));
    if (units > kMaxInputUnits)
        throw overflowError(QStringLiteral("ARCurrency.setVal"));
    return units;
}

} // namespace

std::optional<qint64> ARCurrency::parseUnits(const QString& input)
{
    if (const auto plain = plainUnits(input))
        return plain;
    QString t = input.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto negative = takeSign(t);
    if (!negative)
        return std::nullopt;
    const auto exponent = takeExponent(t);
    if (!exponent)
        return std::nullopt;
    const auto digits = splitDigits(t);
    if (!digits)
        return std::nullopt;
    const Wide units = unitsOf(*digits, *exponent);
    return static_cast<qint64>(*negative ? -units : units);
}

bool ARCurrency::isNumeric(const QString& text)
{
    try {
        return parseUnits(text).has_value();
    } catch (const AppError&) {
        return true; // a number, only too large
    }
}

std::optional<ARCurrency> ARCurrency::fromText(const QString& text)
{
    try {
        const auto units = parseUnits(text);
        if (!units)
            return std::nullopt;
        return ARCurrency(*units / UnitsPerCent * UnitsPerCent);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

std::optional<ARCurrency> ARCurrency::fromTypedText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return ARCurrency();
    const auto fixed = fromUserLocale(text);
    return fixed ? fromText(*fixed) : std::nullopt;
}

QString ARCurrency::refusedEntryMessage(const QString& text)
{
    try {
        if (const auto fixed = fromUserLocale(text))
            parseUnits(*fixed);
    } catch (const AppError&) {
        const QString largest = largestEntry().toLocaleString(false);
        return QStringLiteral("The amount is too large. Please enter an amount between -%1 and %1.").arg(largest);
    }
    return QStringLiteral("Please enter an amount in nnnn%1nn format.").arg(UserSeparators().decimal);
}

QString ARCurrency::typedCharacters()
{
    const UserSeparators s;
    QString keys = QStringLiteral("1234567890.,-");
    for (const QChar c : s.decimal + s.group + s.groupAlternatives())
        if (!keys.contains(c))
            keys += c;
    return keys;
}

void ARCurrency::setVal(const QVariant& value)
{
    qint64 units = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const Wide whole = value.toLongLong();
        if (whole > kMaxInputUnits / UnitsPerWhole || whole < -kMaxInputUnits / UnitsPerWhole)
            throw overflowError(QStringLiteral("ARCurrency.setVal"));
        units = static_cast<qint64>(whole * UnitsPerWhole);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same double, so 0.29 is 0.29 and not 0.2899...
        units = parseUnits(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)).value_or(0);
        break;
    default:
        if (value.isNull())
            units = 0;
        else
            units = parseUnits(value.toString()).value_or(0);
    }
    m_units = units / UnitsPerCent * UnitsPerCent; // toward zero, whole cents
}
