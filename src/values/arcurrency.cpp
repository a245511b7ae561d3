// The money type's value and its checked arithmetic, and the sums that may grow past it.
#include "arcurrency_p.h"

using namespace MoneyText;

AppError MoneyText::overflowError(const QString& source)
{
    return AppError(AppError::Overflow, source, QStringLiteral("Overflow: the amount is too large."));
}

ARCurrency ARCurrency::fromUnits(qint64 units)
{
    return ARCurrency(units);
}

ARCurrency ARCurrency::largestEntry()
{
    return ARCurrency(static_cast<qint64>(kMaxInputUnits / UnitsPerCent * UnitsPerCent));
}

void ARCurrency::add(const ARCurrency& other)
{
    // The sum is taken in 128 bits, so it cannot wrap before checked() compares it with the range;
    // on overflow the throw comes before the assignment, so the amount is unchanged.
    m_units = checked(Wide(m_units) + other.m_units, "ARCurrency.add");
}

void ARCurrency::subtract(const ARCurrency& other)
{
    m_units = checked(Wide(m_units) - other.m_units, "ARCurrency.subtract");
}

ARCurrencySum& ARCurrencySum::add(const ARCurrency& amount)
{
    // Unchecked: the 128-bit total may leave the money range, and only value() refuses it.
    m_units += amount.m_units;
    return *this;
}

ARCurrencySum& ARCurrencySum::subtract(const ARCurrency& amount)
{
    m_units -= amount.m_units;
    return *this;
}

ARCurrencySum& ARCurrencySum::add(const ARCurrencySum& other)
{
    m_units += other.m_units;
    return *this;
}

ARCurrencySum& ARCurrencySum::subtract(const ARCurrencySum& other)
{
    m_units -= other.m_units;
    return *this;
}

ARCurrencySum& ARCurrencySum::addHalves(qint64 high, qint64 low)
{
    // This rebuilds each amount as high·2^32 + low; for units 4294967301, high is 1 and low is 5.
    m_units += Wide(high) * (Wide(1) << 32) + low;
    return *this;
}

bool ARCurrencySum::fits() const
{
    // The range is symmetric, so the 64-bit minimum counts as not fitting.
    return m_units <= kMaxUnits && m_units >= -kMaxUnits;
}

ARCurrency ARCurrencySum::value() const
{
    // The overflow is reported under the source name "ARCurrency.add".
    return ARCurrency(checked(m_units, "ARCurrency.add"));
}

