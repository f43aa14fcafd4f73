#pragma once

#include "domain/PharmacyKind.h"
#include "domain/StatisticalDay.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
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
    // The dates chosen: receipts count their whole days, the lines and losses
    // the statistical days between them.
    struct Days {
        QDate first, last;
        StatisticalDay statistical;
    };
    struct Query {
        PharmacyKind kind = PharmacyKind::Western;
        std::optional<Days> period; // none: every record counts
        bool includeToday = true;   // the day's unsettled outpatient lines
        // The stock query's condition lines, none for the whole stock table:
        // only the drugs it lists are read.
        QStringList stockConditions;
    };

    // The stock query: the pharmacy's stock rows in code order, a typed code
    // fragment matching anywhere in the code, and in administration mode
    // (`admin`) only the rows the pharmacist administers.
    static QString stockQuery(PharmacyKind kind);
    static QStringList stockConditions(const QString& code, const std::optional<QString>& admin);
    static QString stockOrder();

    // The value of a row's stock on hand, to the cent: 0 without stock; none
    // for a row without a standard, which cannot be valued.
    static std::optional<double> stockValue(double onHand, double bigprice, double standard);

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
        QHash<QString, QHash<QString, Group>> groups; // medication -> tag -> sums, where every quantity is whole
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
