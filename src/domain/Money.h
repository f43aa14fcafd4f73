#pragma once

#include <QString>
#include <QtGlobal>

// Money is kept to the cent: every line's money is rounded when it is
// written, a header's money is the sum of its lines. Prices are kept as
// stored (up to four decimals) and never rounded on their way to a charge.
namespace Money {

// The amount rounded to the cent, halves away from zero (1.005 is 1.01).
double cents(double amount);

// Money as shown and printed: two decimals ("14.28").
QString text(double amount);

// A unit price as shown: as many decimals as it has, at least two and at
// most four ("0.068" is "0.068", "12" is "12.00").
QString priceText(double price);

// Amounts added in whole cents, each rounded to the cent first: a header's
// money, a patient's total and a settlement's takings hold no fraction of a
// cent, however many amounts they add.
class Sum {
public:
    Sum& operator+=(double amount);
    double value() const;

private:
    qint64 cents_ = 0;
};

}
