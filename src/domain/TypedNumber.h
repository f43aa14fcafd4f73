#pragma once

#include <QString>

// Numbers the pharmacist types into a plain edit (a refresh interval, a
// quantity limit, a corrected count) are read as "%d" and "%f" read them.
namespace TypedNumber {

// The whole number a text starts with: blanks, a sign, digits ("15秒" is 15,
// " -3" is -3); 0 when it starts with none. Beyond the range of an int it
// stops at the range's end.
int leadingInteger(const QString& text);

// The number a text starts with, decimals included: "12" is 12, "2.5kg" is
// 2.5, ".5" is 0.5; 0 when it starts with none.
double leadingNumber(const QString& text);

}
