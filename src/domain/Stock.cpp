#include "Stock.h"

std::optional<double> Stock::smallUnitPrice(double bigprice, double standard)
{
    if (standard == 0)
        return std::nullopt;
    return bigprice / standard;
}
