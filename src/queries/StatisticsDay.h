#pragma once

#include <QDateTime>

class Connection;
class QDateTimeEdit;

// The hospital's statistical day changes at the cut-off of queryset
// (tongjishi:tongjifen). A period chosen as a start and an end date runs from
// the start date at the cut-off to the end date at the cut-off less one
// millisecond.
namespace StatisticsDay {

// The cut-off as queryset holds it (midnight when it holds none).
QTime cutoff(Connection& db);

// Puts the cut-off on the start picker and the cut-off less one millisecond
// on the end picker; the dates stay.
void applyCutoff(QDateTimeEdit* start, QDateTimeEdit* end, QTime cutoff);

}
