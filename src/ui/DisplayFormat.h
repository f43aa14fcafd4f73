#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Number display formats as the screens and printouts write them: "0.00"
// (two decimals), "0.000", "0" (whole numbers), "0.##" (up to two decimals),
// "#,##0.00" (thousands grouped). Halves round away from zero, as money does.
namespace DisplayFormat {

// The format of a unit-price column: a price shows as many decimals as it
// has, two to four, as Money::priceText writes it; a spreadsheet takes the
// same number format.
inline const QString kPrice = QStringLiteral("0.00##");

QString number(double value, const QString& format);

// A cell value as the grid shows it: numbers through `format` when one is
// given, null as empty text, other values as their text.
QString value(const QVariant& value, const QString& format = {});

// A number held in a cell: a numeric value, or text that reads as a number.
bool isNumber(const QVariant& value, double* out = nullptr);

// A value of a numeric type (text that reads as a number is not one).
bool isNumericType(const QVariant& value);

// A date held in a cell: a date value, or text as the databases hand dates
// over ("yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.zzz]]"). `withTime`: whether the
// value carries a time of day.
bool isDateTime(const QVariant& value, QDateTime* out = nullptr, bool* withTime = nullptr);

}
