#pragma once

#include <QString>
#include <QVariant>

// Number display formats as the screens and printouts write them: "0.00"
// (two decimals), "0.000", "0" (whole numbers), "0.##" (up to two decimals),
// "#,##0.00" (thousands grouped). Halves round away from zero, as money does.
namespace DisplayFormat {

QString number(double value, const QString& format);

// A cell value as the grid shows it: numbers through `format` when one is
// given, null as empty text, other values as their text.
QString value(const QVariant& value, const QString& format = {});

// A number held in a cell: a numeric value, or text that reads as a number.
bool isNumber(const QVariant& value, double* out = nullptr);

}
