#pragma once

#include "PharmacyKind.h"

#include <QString>
#include <QVector>
#include <optional>

class Dataset;
struct Session;

// One prescription line as the stock checks see it: one dose of `amount` in
// the line's `unit`, taken `multiple` times.
struct DispenseLine {
    QString medication;
    double amount = 0;
    QString unit;
    double multiple = 1;
};

// The lines of an open prescription-lines dataset (medication, amount, unit,
// multiple), in the dataset's order.
QVector<DispenseLine> dispenseLines(const Dataset& lines);

// How a line's unit relates to its stock row: the small unit, the big unit
// (only when the row's big unit differs from its small unit), or neither.
enum class LineUnit { Small, Big, Other };
LineUnit lineUnitOf(const QString& unit, const QString& smallunit, const QString& bigunit);

// The pharmacy stock row of a drug, as the checks use it.
struct StockRow {
    QString smallunit;
    QString bigunit;
    qint64 standard = 0;
    qint64 smallamount = 0;
    qint64 saleamount = 0;

    qint64 onHand() const { return smallamount - saleamount; } // small units
    LineUnit unitOf(const QString& lineUnit) const { return lineUnitOf(lineUnit, smallunit, bigunit); }
    // Small units needed for amount x multiple of a line in `unit`; 0 for a
    // line in neither unit.
    double smallUnitsFor(const QString& unit, double amount, double multiple) const;
};

// The stock lookup of a drug: "select * from xiyaofang where medication='...'"
// (zhongyaofang for herbal), with the pharmacy-administration line when the
// session restricts stock to its own user.
QString stockLookupSql(PharmacyKind kind, const QString& medication, const Session& session);

// Runs the lookup and takes the first row returned.
std::optional<StockRow> lookupStock(PharmacyKind kind, const QString& medication, const Session& session);

// Where the ward counter and the outpatient counter check stock differently.
struct StockRules {
    // Outpatient: stock in big units is whole big units (integer division);
    // ward: a fraction.
    bool wholeBigUnits = false;
    // Ward: a drug without stock row ends the check at once; outpatient: the
    // line is refused and the remaining lines are still checked.
    bool missingDrugEndsCheck = true;
    // Text of the missing-drug notice after the drug's name.
    QString missingDrugTail;

    static StockRules inpatient();
    static StockRules outpatient();
};

// The stock checks made before a prescription is handed to a dispensing
// procedure: every line against its stock row, then every drug that appears on
// more than one line against the sum of its lines. Each problem is shown as its
// own notice. Nothing is written.
class StockCheck {
public:
    StockCheck(const Session& session, PharmacyKind kind, StockRules rules);

    // True when every line may be dispensed.
    bool run(const QVector<DispenseLine>& lines);

private:
    enum class Flow { Continue, Stop };
    Flow checkEachLine(const QVector<DispenseLine>& lines, bool& dispensable);
    Flow checkRepeatedDrugs(const QVector<DispenseLine>& lines, bool& dispensable);
    void showMissingDrug(const QString& medication) const;

    const Session& session_;
    PharmacyKind kind_;
    StockRules rules_;
};
