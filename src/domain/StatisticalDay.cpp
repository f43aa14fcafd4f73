/*
 * Turns chosen dates into periods whose ends are included. Whole calendar days end at 23:59:59,
 * while statistical days end one millisecond before the next cut-off. Both kinds first put the
 * dates in order with Period::ordered, and containing reuses period for a single day.
 */
#include "StatisticalDay.h"

Period Period::wholeDays(QDate first, QDate last)
{
    const auto [a, b] = ordered(first, last);
    return {QDateTime(a, QTime(0, 0)), QDateTime(b, QTime(23, 59, 59))};
}

std::pair<QDate, QDate> Period::ordered(QDate a, QDate b)
{
    return b < a ? std::pair{b, a} : std::pair{a, b};
}

// An invalid time, such as QTime(25, 0), falls back to midnight.
StatisticalDay::StatisticalDay(QTime cutoff) : cutoff_(cutoff.isValid() ? cutoff : QTime(0, 0)) {}

StatisticalDay StatisticalDay::fromSettings(const QVariant& hour, const QVariant& minute)
{
    bool hourOk = false;
    bool minuteOk = false;
    // A null value counts as 0 and is not an error. For example, hour "8" with a null minute gives
    // 08:00, while hour "abc" gives midnight. An hour of 30 makes an invalid QTime, which the
    // constructor turns into midnight.
    const int h = hour.isNull() ? 0 : hour.toString().trimmed().toInt(&hourOk);
    const int m = minute.isNull() ? 0 : minute.toString().trimmed().toInt(&minuteOk);
    if ((!hour.isNull() && !hourOk) || (!minute.isNull() && !minuteOk))
        return StatisticalDay();
    return StatisticalDay(QTime(h, m));
}

Period StatisticalDay::period(QDate first, QDate last) const
{
    const auto [a, b] = Period::ordered(first, last);
    // With an 08:00 cut-off, the 5th to the 7th run from the 5th at 08:00:00.000 to the 7th at
    // 07:59:59.999.
    return {QDateTime(a, cutoff_), QDateTime(b, cutoff_).addMSecs(-1)};
}

Period StatisticalDay::containing(const QDateTime& moment) const
{
    // The day that began at the last cut-off at or before the moment.
    const QDate day = moment.time() < cutoff_ ? moment.date().addDays(-1) : moment.date();
    // At 07:30 on the 6th with an 08:00 cut-off, the day is the 5th, giving the 5th at 08:00 to
    // the 6th at 07:59:59.999.
    return period(day, day.addDays(1));
}

PeriodText PeriodText::wholeDays(QDate first, QDate last)
{
    const Period days = Period::wholeDays(first, last);
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return {days.start.toString(format), days.end.toString(format)};
}
