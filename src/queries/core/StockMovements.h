#pragma once

#include "domain/PharmacyKind.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class Connection;

// The movement counts of the purchase-sale-stock query: for every stock row,
// the small units received from the warehouse, dispensed to patients and
// lost or returned over a period.
//
// Each count is defined by the statements a counter would run per drug (the
// transfer records, the settled, day and ward lines by unit, the loss
// records), summed record by record with the running total cut to a whole
// number after each record. A pharmacy holds thousands of drugs and a year
// a million lines, so load() reads each source table once, grouped by drug
// and unit, and figures() puts a row's counts together from those groups:
// where every quantity of a group is whole, the sum is the record-by-record
// total; a drug with a fractional quantity in a table has that table's
// records read one by one (in one more statement) and folded as the
// record-by-record rule does.
class StockMovements {
public:
    struct Period {
        QDateTime dayStart, dayEnd;   // receipts: whole days
        QDateTime statStart, statEnd; // lines and losses: the statistics day
    };
    struct Query {
        PharmacyKind kind = PharmacyKind::Western;
        std::optional<Period> period; // none: every record counts
        bool includeToday = true;     // the day's unsettled outpatient lines
        // The stock query's condition lines ("where code like ..."), empty for
        // the whole stock table: only the drugs it lists are read.
        QString stockCondition;
    };
    struct Figures {
        qlonglong received = 0;  // inamount
        qlonglong dispensed = 0; // outamount
        qlonglong lost = 0;      // xunamount
    };

    void load(Connection& db, const Query& query);
    Figures figures(const QString& medication, const QString& bigunit, const QString& smallunit,
                    int standard) const;

    // The running total after one more record: cut to a whole number, toward zero.
    static qlonglong add(qlonglong total, double value);

    // What one source table holds for one drug.
    struct Record {
        QString tag; // the line's unit, or "B"/"S" for transfers in big or small units
        double value = 0;
        bool kept = true; // settled lines: not a settled serial number's "t" twin
    };
    struct Group {
        double sum = 0, keptSum = 0;
    };
    struct Source {
        QHash<QString, QHash<QString, Group>> groups; // medication -> tag -> sums of whole quantities
        QHash<QString, QVector<Record>> records;      // medication -> its records, when one is fractional
    };

private:
    // The running total `start` carried over the drug's records of one
    // source: a record whose tag `multiple` gives 0 is not counted.
    qlonglong total(const Source& source, const QString& medication, qlonglong start,
                    const std::function<double(const QString& tag)>& multiple, bool keptOnly) const;

    bool includeToday_ = true;
    Source receipts_, settled_, today_, ward_, losses_;
};
