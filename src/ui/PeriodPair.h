#pragma once

#include "domain/StatisticalDay.h"

#include <QObject>

class QDateTimeEdit;

// The two date pickers ("自" ... "至") with which a screen chooses a period.
// The pickers stay the screen's; this reads them and writes them back. A
// picker's calendar is watched when it has one as the pair is made.
//
// The pharmacist chooses a start and an end date; dates given in reverse are
// taken in order. The period runs either over whole days (00:00:00 of the
// first to 23:59:59 of the last) or over statistical days (the first date at
// the cut-off to the end date at the cut-off less one millisecond). Once the
// period is shown, the end picker holds the period's last moment, which with
// a cut-off at midnight lies on the day before the end date: the date chosen
// is that of the moment just after the one the end picker holds, so showing
// the period again keeps it.
class PeriodPair : public QObject {
    Q_OBJECT
public:
    enum class Days { Whole, Statistical };

    PeriodPair(QDateTimeEdit* start, QDateTimeEdit* end, Days days, QObject* parent = nullptr);

    // The statistical day as the settings give it now (midnight until set).
    void setStatisticalDay(const StatisticalDay& day);

    // The dates chosen, the earlier first.
    std::pair<QDate, QDate> dates() const;
    // The period of those dates.
    Period period() const;
    // Puts the period on the pickers, the earlier date first, with the times
    // of its start and end, and returns it.
    Period showPeriod();
    // Shows the period of the two dates.
    void showDates(QDate first, QDate last);
    // Shows the day that holds the moment: the statistical day, or its
    // calendar day.
    void showDay(const QDateTime& moment);

signals:
    // The pharmacist chose another date: in a picker's calendar, or typed
    // and left (or confirmed with Enter).
    void picked();

private:
    void watch(QDateTimeEdit* picker);

    QDateTimeEdit* start_;
    QDateTimeEdit* end_;
    Days days_;
    StatisticalDay day_;
    bool writing_ = false;
    bool changed_ = false; // a picker changed by the pharmacist, not yet signalled
};
