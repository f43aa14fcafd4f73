#pragma once

// Taking drugs out of a pharmacy's stock as a loss (报损) or a return to the
// warehouse (退库), without the window: the stock list the drug is chosen
// from, the records of past operations, the settings switch that forbids the
// operation, the quantity typed, and the booking by the database procedure
// (BSTuiKu, or BSTuiKuFG in pharmacy-administration mode), which lowers the
// stock and writes the record.

#include "db/Dataset.h"
#include "domain/PharmacyKind.h"
#include "domain/StatisticalDay.h"

#include <QString>
#include <QStringList>

class Connection;
struct Session;

namespace LossReturn {

// The pharmacy's stock rows whose code contains `code` (every row when it is
// empty) in code order; in pharmacy-administration mode the user's rows only.
QString stockList(PharmacyKind pharmacy, const QString& code, const Session& session);
// The calculated fields of a stock row: `remain`, the small units on hand,
// and `uprice`, the price of one small unit (none without a standard).
QStringList stockFields();
void calculateStock(Dataset::Row& row);

// The operations of both pharmacies within the whole days of `period`.
QString records(const Period& period);
// The calculated fields of a record: `total`, its money at the operation's
// price, and `costtotal`, its money at the cost price of a big unit.
QStringList recordFields();
void calculateRecord(Dataset::Row& row);

// The settings switch queryset.yaofangbaosun forbids the operation.
bool forbidden(Connection& db);

// The quantity typed in small units: a whole number above 0.
struct Quantity {
    enum Check {
        Whole,
        Missing,  // empty, 0 or less
        NotWhole, // a fraction or no number
    };
    Check check = Missing;
    qint64 value = 0;
};
Quantity quantity(const QString& typed);

// The reason is kept in a column of 50 characters: a longer one is refused,
// never cut.
constexpr int kReasonLength = 50;

struct Operation {
    PharmacyKind pharmacy = PharmacyKind::Western;
    QString medication;
    double price = 0;  // a small unit
    qint64 quantity = 0; // small units
    QString reason;
    QString category;  // "报损" / "退库"
    QString signer;
};
// Books the operation, in pharmacy-administration mode on the user's stock
// rows. False, and nothing done, when the database has no such procedure.
bool book(const Session& session, const Operation& operation);

}
