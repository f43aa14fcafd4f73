#pragma once

#include <QString>

// Numbers the pharmacist types into a plain edit (a refresh interval, a
// quantity limit) are read as "%d" reads them.
namespace TypedNumber {

// The whole number a text starts with: blanks, a sign, digits ("15秒" is 15,
// " -3" is -3); 0 when it starts with none. Beyond the range of an int it
// stops at the range's end.
int leadingInteger(const QString& text);

}
