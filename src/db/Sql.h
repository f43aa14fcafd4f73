#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Helpers for building literal statements.
namespace Sql {

// The one quoting function: text typed or read that goes between single
// quotes in a statement passes through here (a quote is doubled).
QString text(const QString& value);

// Text as a quoted literal of a statement: 'text', its quotes doubled.
QString quoted(const QString& value);

// Date-time text as the statements write it: "yyyy-MM-dd HH:mm:ss", the time
// left out when it is exactly midnight.
QString dateTime(const QDateTime& value);

// A number in its shortest plain decimal form: 9, 2.5, -0.125 (no exponent).
QString number(double value);

// A value as a literal of a statement: NULL, a plain number, or quoted text
// (date-times as date-time text).
QString literal(const QVariant& value);

}
