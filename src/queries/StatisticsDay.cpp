/*
 * Reads the statistical day's cut-off from queryset and applies it to a start and an end picker.
 */
#include "StatisticsDay.h"

#include "db/Connection.h"

#include <QDateTimeEdit>

QTime StatisticsDay::cutoff(Connection& db)
{
    const ResultSet rs = db.query(QStringLiteral("select * from queryset"));
    if (rs.rows.isEmpty())
        return QTime(0, 0);
    const int hour = rs.columnIndex(QStringLiteral("tongjishi"));
    const int minute = rs.columnIndex(QStringLiteral("tongjifen"));
    // Missing columns count as zero, and an invalid time such as 25:70 falls back to midnight.
    const int h = hour >= 0 ? rs.rows.first().at(hour).toInt() : 0;
    const int m = minute >= 0 ? rs.rows.first().at(minute).toInt() : 0;
    const QTime t(h, m);
    return t.isValid() ? t : QTime(0, 0);
}

void StatisticsDay::applyCutoff(QDateTimeEdit* start, QDateTimeEdit* end, QTime cutoff)
{
    start->setDateTime(QDateTime(start->date(), cutoff));
    // With an 08:00 cut-off, end date D becomes D 07:59:59.999; with midnight, it becomes the day
    // before D at 23:59:59.999.
    end->setDateTime(QDateTime(end->date(), cutoff).addMSecs(-1));
}
