#pragma once

#include <QString>

// Stock is kept in small units; a drug's big unit holds `standard` small
// units. A prescription line gives one dose of `amount` in its `unit`, taken
// `multiple` times.
namespace Units {

// How a line's unit relates to a stock row: its small unit, its big unit
// (only when the big unit differs from the small unit), or neither.
enum class LineUnit { Small, Big, Other };
LineUnit of(const QString& unit, const QString& smallunit, const QString& bigunit);

// Small units of amount x multiple in `unit`; 0 for a line in neither unit.
double smallUnits(LineUnit unit, double amount, double multiple, double standard);

// A line's whole quantity in its own unit, over all its doses: amount x
// multiple (4 片 taken 3 times is 12 片).
double lineQuantity(double amount, double multiple);

}
