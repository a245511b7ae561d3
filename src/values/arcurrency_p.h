// What reading and showing money share: the wide integer the arithmetic checks in, the largest
// amounts, the overflow, and the user's separators.
#pragma once

#include "apperror.h"
#include "arcurrency.h"

#include <QLocale>
#include <limits>

namespace MoneyText {

using Wide = __int128;

constexpr Wide kMaxUnits = std::numeric_limits<qint64>::max();
// Beyond this the hundredfold of the amount no longer fits the money type.
constexpr Wide kMaxInputUnits = kMaxUnits / ARCurrency::UnitsPerCent;

AppError overflowError(const QString& source);

inline qint64 checked(Wide value, const char* source)
{
    if (value > kMaxUnits || value < -kMaxUnits)
        throw overflowError(QString::fromLatin1(source));
    return static_cast<qint64>(value);
}

inline bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

constexpr QChar kNoBreakSpace(0x00A0);
constexpr QChar kNarrowNoBreakSpace(0x202F);
constexpr QChar kRightQuote(0x2019);

inline bool isBlank(QChar c) { return c == u' ' || c == kNoBreakSpace || c == kNarrowNoBreakSpace; }

// The user's separators of thousands and of the decimal point. A locale that groups with a blank
// (a narrow or non-breaking space) is typed with any blank; one that groups with a right single
// quotation mark is typed with the apostrophe of the keyboard too.
struct UserSeparators
{
    QString group;
    QString decimal;

    UserSeparators() : UserSeparators(QLocale()) {}
    explicit UserSeparators(const QLocale& locale) : group(locale.groupSeparator()), decimal(locale.decimalPoint()) {}
    bool areFixed() const { return group == QLatin1String(",") && decimal == QLatin1String("."); }
    bool groupsWithBlank() const { return group.size() == 1 && (group[0].isSpace() || group[0] == kNarrowNoBreakSpace); }
    bool groupsWithQuote() const { return group.size() == 1 && (group[0] == kRightQuote || group[0] == u'\''); }
    // The characters typed for the group separator besides the locale's own.
    QString groupAlternatives() const
    {
        if (groupsWithBlank())
            return QStringLiteral(" \u00A0\u202F");
        if (groupsWithQuote())
            return QStringLiteral("'\u2019");
        return {};
    }
};

} // namespace MoneyText
