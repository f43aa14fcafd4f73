/*
 * Derives small-unit prices from big-unit prices, giving no value where a zero standard would
 * divide by zero.
 */
#include "Stock.h"

std::optional<double> Stock::smallUnitPrice(double bigprice, double standard)
{
    if (standard == 0)
        return std::nullopt;
    return bigprice / standard;
}

std::optional<double> Stock::smallUnitsMoney(double bigprice, double smallUnits, double standard)
{
    const double money = bigprice * smallUnits;
    if (money == 0)
        return 0.0;
    return smallUnitPrice(money, standard);
}
