#include "Units.h"

Units::LineUnit Units::of(const QString& unit, const QString& smallunit, const QString& bigunit)
{
    if (unit == smallunit)
        return LineUnit::Small;
    if (bigunit != smallunit && unit == bigunit)
        return LineUnit::Big;
    return LineUnit::Other;
}

double Units::smallUnits(LineUnit unit, double amount, double multiple, double standard)
{
    switch (unit) {
    case LineUnit::Small: return amount * multiple;
    case LineUnit::Big: return amount * multiple * standard;
    case LineUnit::Other: break;
    }
    return 0;
}

double Units::lineQuantity(double amount, double multiple)
{
    // Counted in its own unit, a line is a line of the small unit.
    return smallUnits(LineUnit::Small, amount, multiple, 1);
}
