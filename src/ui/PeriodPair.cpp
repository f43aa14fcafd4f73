/*
 * Keeps two date pickers and a period in step. It reads the chosen dates, turns them into a
 * whole-day or statistical-day period, and writes that period back. writing_ hides the pair's own
 * writes, and changed_ records a pharmacist's edit until editingFinished or a calendar click emits
 * picked once.
 */
#include "PeriodPair.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QScopedValueRollback>

PeriodPair::PeriodPair(QDateTimeEdit* start, QDateTimeEdit* end, Days days, QObject* parent)
    : QObject(parent), start_(start), end_(end), days_(days)
{
    watch(start_);
    watch(end_);
}

void PeriodPair::watch(QDateTimeEdit* picker)
{
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // Only changes the pair did not make mark it changed.
        if (!writing_)
            changed_ = true;
    });
    const auto pickedIfChanged = [this] {
        if (!changed_)
            return;
        changed_ = false;
        emit picked();
    };
    connect(picker, &QDateTimeEdit::editingFinished, this, pickedIfChanged);
    // Queued: the picker takes the clicked date first.
    if (QCalendarWidget* calendar = picker->calendarWidget())
        connect(calendar, &QCalendarWidget::clicked, this, pickedIfChanged, Qt::QueuedConnection);
}

void PeriodPair::setStatisticalDay(const StatisticalDay& day)
{
    day_ = day;
}

std::pair<QDate, QDate> PeriodPair::dates() const
{
    // Example with a midnight cut-off: an end date of 3 May is shown as 2 May 23:59:59.999, and
    // adding 1 ms brings it back to 3 May. An end at 00:00 keeps its date.
    return Period::ordered(start_->date(), end_->dateTime().addMSecs(1).date());
}

Period PeriodPair::period() const
{
    const auto [first, last] = dates();
    return days_ == Days::Whole ? Period::wholeDays(first, last) : day_.period(first, last);
}

Period PeriodPair::showPeriod()
{
    const Period p = period();
    // The pair's own writes must not count as the pharmacist's choice, so no picked follows.
    const QScopedValueRollback writing(writing_, true);
    start_->setDateTime(p.start);
    end_->setDateTime(p.end);
    return p;
}

void PeriodPair::showDates(QDate first, QDate last)
{
    {
        const QScopedValueRollback writing(writing_, true);
        // Midnight times let showPeriod read these dates back through dates() before it writes the
        // period's real bounds.
        start_->setDateTime(QDateTime(first, QTime(0, 0)));
        end_->setDateTime(QDateTime(last, QTime(0, 0)));
    }
    showPeriod();
}

void PeriodPair::showDay(const QDateTime& moment)
{
    if (days_ == Days::Whole) {
        showDates(moment.date(), moment.date());
        return;
    }
    const Period day = day_.containing(moment);
    // The day's end plus 1 ms gives the end date that period() maps back to this same day.
    showDates(day.start.date(), day.end.addMSecs(1).date());
}
