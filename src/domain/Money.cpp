#include "Money.h"

#include <cmath>

double Money::cents(double amount)
{
    // A figure such as 1.005 is held as 1.00499999…: nudge it by far less
    // than a cent's fraction before rounding so that halves go up as written.
    const double scaled = amount * 100.0;
    const double nudge = std::abs(scaled) * 1e-12 + 1e-9;
    return std::round(scaled + (scaled < 0 ? -nudge : nudge)) / 100.0;
}

QString Money::text(double amount)
{
    return QString::number(cents(amount), 'f', 2);
}

QString Money::priceText(double price)
{
    QString t = QString::number(price, 'f', 4);
    while (t.endsWith(QLatin1Char('0')) && t.indexOf(QLatin1Char('.')) < t.size() - 3)
        t.chop(1);
    return t == QStringLiteral("-0.00") ? QStringLiteral("0.00") : t;
}

Money::Sum& Money::Sum::operator+=(double amount)
{
    cents_ += std::llround(cents(amount) * 100.0);
    return *this;
}

double Money::Sum::value() const
{
    return static_cast<double>(cents_) / 100.0;
}
