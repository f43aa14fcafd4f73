/*
 * Reads the number at the start of typed text, ignoring whatever follows.
 */
#include "TypedNumber.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

int TypedNumber::leadingInteger(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    qint64 n = 0;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i)
        n = std::min<qint64>(n * 10 + (t[i].unicode() - '0'), INT_MAX);
    return static_cast<int>(negative ? -n : n);
}

double TypedNumber::leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0;
}
