#pragma once

#include <QDateTime>
#include <QVariant>

// A period of time from `start` to `end`, both included.
struct Period {
    QDateTime start;
    QDateTime end;

    // From the start of the first date to 23:59:59 of the last; reversed
    // dates are taken in order.
    static Period wholeDays(QDate first, QDate last);
    // The dates in order: the earlier first.
    static std::pair<QDate, QDate> ordered(QDate a, QDate b);
};

// The hospital's statistical day changes at the cut-off of the settings
// (queryset's tongjishi:tongjifen), not at midnight. A period chosen as a
// start and an end date runs from the start date at the cut-off to the end
// date at the cut-off less one millisecond.
class StatisticalDay {
public:
    StatisticalDay() = default;
    explicit StatisticalDay(QTime cutoff);

    // The cut-off from the settings' hour and minute. A value that is empty,
    // no whole number or out of range gives midnight: the day as the
    // calendar has it.
    static StatisticalDay fromSettings(const QVariant& hour, const QVariant& minute);

    QTime cutoff() const { return cutoff_; }

    // The period of the dates chosen; reversed dates are taken in order.
    Period period(QDate first, QDate last) const;
    // The statistical day that holds the moment.
    Period containing(const QDateTime& moment) const;

private:
    QTime cutoff_{0, 0};
};

// The bounds of whole days as the statements write them, the time written
// also at midnight: from "2026-03-05 00:00:00" to "2026-03-07 23:59:59".
struct PeriodText {
    QString start;
    QString end;

    // Period::wholeDays of the dates, as text; reversed dates are taken in
    // order.
    static PeriodText wholeDays(QDate first, QDate last);
};
