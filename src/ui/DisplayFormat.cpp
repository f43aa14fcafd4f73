/*
 * Turns cell values into the text the grid shows, and tells numbers and dates apart for the export
 * code. number reads a small pattern: after the point each '0' is a decimal always shown and each
 * '#' one shown only when not zero; before the point a ',' groups thousands and a '0' keeps a lone
 * leading zero. value uses number when a format is given and the value reads as a number, and
 * otherwise converts by type; isNumber and isDateTime write their out-parameters only when they
 * return true.
 */
#include "DisplayFormat.h"

#include "db/Sql.h"
#include "domain/Money.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

QString DisplayFormat::number(double value, const QString& format)
{
    if (format.isEmpty())
        return Sql::number(value);
    if (format == kPrice)
        return Money::priceText(value);
    const int dot = static_cast<int>(format.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? format : format.left(dot);
    const QString fracPart = dot < 0 ? QString() : format.mid(dot + 1);
    // Only the counts matter, not the positions: "0.0##" gives minFrac 1 and maxFrac 3.
    const int minFrac = static_cast<int>(fracPart.count(QLatin1Char('0')));
    const int maxFrac = minFrac + static_cast<int>(fracPart.count(QLatin1Char('#')));
    const bool grouped = intPart.contains(QLatin1Char(','));
    const bool leadingZero = intPart.contains(QLatin1Char('0'));

    // Round half away from zero on the decimal value the user sees: 1.005
    // is stored as 1.00499999..., and a pharmacist expects 1.01.
    const double scale = std::pow(10.0, maxFrac);
    const double scaled = value * scale;
    // The 1e-7 nudge goes in the value's own direction before std::round, which rounds exact
    // halves away from zero, so 100.4999... becomes 100.5000001 and rounds to 101, and -1.005
    // likewise gives -1.01.
    double rounded = std::round(scaled + (scaled >= 0 ? 1e-7 : -1e-7)) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0.00"

    // The text is formatted without its sign, so the grouping below counts digits only; the sign
    // comes back at the end from rounded.
    QString text = QString::number(std::fabs(rounded), 'f', maxFrac);
    if (maxFrac > minFrac) {
        int end = static_cast<int>(text.size());
        // minEnd is the position just after the last required decimal: with "0.##", 2.50 trims to
        // "2.5" and 2.00 to "2.", whose lone point is then dropped.
        const int minEnd = static_cast<int>(text.indexOf(QLatin1Char('.'))) + 1 + minFrac;
        while (end > minEnd && text[end - 1] == QLatin1Char('0'))
            --end;
        text.truncate(end);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    int intDigits = static_cast<int>(text.indexOf(QLatin1Char('.')));
    if (intDigits < 0)
        intDigits = static_cast<int>(text.size());
    // Only an integer part of exactly "0" is dropped, so a zero value under "#.##" becomes empty
    // text.
    if (!leadingZero && text.startsWith(QLatin1String("0")) && intDigits == 1) {
        text.remove(0, 1); // "#.##" shows 0.5 as ".5"
        intDigits = 0;
    }
    // Commas go in from the right of the integer part: 1234567.89 gets one at 4, then one at 1,
    // giving 1,234,567.89.
    if (grouped)
        for (int i = intDigits - 3; i > 0; i -= 3)
            text.insert(i, QLatin1Char(','));
    return rounded < 0 ? QLatin1Char('-') + text : text;
}

bool DisplayFormat::isNumericType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool DisplayFormat::isNumber(const QVariant& value, double* out)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (isNumericType(value)) {
        if (out)
            *out = value.toDouble();
        return true;
    }
    // Only text is parsed, and it is trimmed first; bool, byte arrays and other types never count
    // as numbers.
    if (value.typeId() != QMetaType::QString)
        return false;
    bool ok = false;
    const double v = value.toString().trimmed().toDouble(&ok);
    if (ok && out)
        *out = v;
    return ok;
}

bool DisplayFormat::isDateTime(const QVariant& value, QDateTime* out, bool* withTime)
{
    QDateTime at;
    bool timed = true;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        at = value.toDateTime();
        break;
    case QMetaType::QDate:
        at = value.toDate().startOfDay();
        timed = false;
        break;
    case QMetaType::QString: {
        static const QRegularExpression re(QStringLiteral(
            "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
        const QString text = value.toString();
        // A cheap length check before the regex: 10 characters is a bare date, and 23 is the
        // longest form, the one with milliseconds.
        if (text.size() < 10 || text.size() > 23 || !text[0].isDigit())
            return false;
        const auto m = re.match(text);
        if (!m.hasMatch())
            return false;
        // Optional groups that are absent capture empty text, which toInt reads as 0. Milliseconds
        // are padded on the right, so ".5" means 500. An impossible date such as month 13 gives an
        // invalid QDate, and the validity check below rejects it.
        at = QDateTime(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                       QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                             m.captured(7).leftJustified(3, QLatin1Char('0')).toInt()));
        timed = m.capturedLength(4) > 0;
        break;
    }
    default:
        return false;
    }
    if (!at.isValid())
        return false;
    if (out)
        *out = at;
    if (withTime)
        *withTime = timed;
    return true;
}

QString DisplayFormat::value(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    double n = 0;
    if (!format.isEmpty() && isNumber(value, &n))
        return number(n, format);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Sql::number(value.toDouble());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return value.toString();
    }
}
