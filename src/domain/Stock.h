#pragma once

#include <QString>

#include <optional>

// A pharmacy stock row keeps what came in (smallamount) and what went out
// (saleamount) in small units; its price is per big unit of `standard`
// small units.
namespace Stock {

// Stock on hand in small units.
inline double onHand(double smallamount, double saleamount) { return smallamount - saleamount; }
// Stock on hand as the statements compute it: "smallamount-saleamount".
inline QString onHandSql() { return QStringLiteral("smallamount-saleamount"); }

// The price of one small unit; none for a row without a standard.
std::optional<double> smallUnitPrice(double bigprice, double standard);

// The money of `smallUnits` small units at `bigprice` a big unit of
// `standard` small units: 0 when price × units is 0, whatever the standard;
// none for a row without a standard.
std::optional<double> smallUnitsMoney(double bigprice, double smallUnits, double standard);

}
