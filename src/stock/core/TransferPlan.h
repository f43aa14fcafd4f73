#pragma once

// A pharmacy's transfer plan, without the window: the drugs of its stock
// that need attention (the alarm list), its requests to the warehouse
// (yaofangjihua, one row a request, processed by the warehouse), and what a
// new request holds.

#include "db/Dataset.h"
#include "domain/PharmacyKind.h"
#include "domain/StatisticalDay.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

struct Session;

namespace TransferPlan {

// Which drugs the alarm list shows.
enum class Category {
    AtAlarm,    // stock on hand at or below the drug's alarm level
    OutOfStock, // nothing on hand, or less
    ExpiringBy, // expiring on or before a date
    Quantity,   // stock on hand passing a comparison with a quantity
};

struct AlarmFilter {
    PharmacyKind pharmacy = PharmacyKind::Western;
    Category category = Category::AtAlarm;
    QDate expiry; // ExpiringBy
    // Quantity: "等于", "大于", "小于", "小于或等于" or "大于或等于" (any other
    // text: "大于") the quantity in small units.
    QString comparison;
    int quantity = 0;
};

// The lists the main window opens at start, before the tab is shown.
QString startAlarms();
QString startPlans();

// The pharmacy's drugs of the filter by name; in pharmacy-administration mode
// the user's rows only.
QString alarms(const AlarmFilter& filter, const Session& session);
// The calculated fields of an alarm row: `store`, the small units on hand,
// and `smallprice`, the price of one small unit (none without a standard).
QStringList alarmFields();
void calculateAlarm(Dataset::Row& row);

// The pharmacy's waiting requests by request time, or with `processed` the
// requests the warehouse processed within its whole days, by processing time.
QString plans(PharmacyKind pharmacy, const std::optional<Period>& processed);

// Whether the plan list holds a waiting request for the drug.
bool waits(const Dataset& plans, const QString& medication);
// An alarm level typed: a whole number of small units above 0; none for
// anything else ("abc", "0", "2.5").
std::optional<int> alarmLevel(const QString& typed);

// What a new request asks for, in big units: 10 of a Western drug, 1000 of a
// herb.
int requestAmount(PharmacyKind pharmacy);
// The drug's stock rows, one line each, for the question whether a drug
// stocked in several batches is to be requested:
// "1、阿莫西林胶囊 批号:B1  库存量：20片\r\n".
QString batchList(const Dataset& stock);

}
