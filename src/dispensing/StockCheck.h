#pragma once

#include "domain/PharmacyKind.h"
#include "domain/Units.h"

#include <QStringList>

#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

class Dataset;
struct ResultSet;
struct Session;

// One prescription line as the stock checks see it: one dose of `amount` in
// the line's `unit`, taken `multiple` times.
struct DispenseLine {
    QString medication;
    double amount = 0;
    QString unit;
    double multiple = 1;
};

// A line's number of doses (multiple); a line without doses is one dose, as
// the dispensing procedures take it.
double doses(const QVariant& multiple);

// The lines of an open prescription-lines dataset (medication, amount, unit,
// multiple), in the dataset's order.
QVector<DispenseLine> dispenseLines(const Dataset& lines);
QVector<DispenseLine> dispenseLines(const ResultSet& lines);
// The current line of the dataset.
DispenseLine currentDispenseLine(const Dataset& lines);

// The pharmacy stock row of a drug, as the checks use it.
struct StockRow {
    QString smallunit;
    QString bigunit;
    qint64 standard = 0;
    qint64 smallamount = 0;
    qint64 saleamount = 0;
    double bigprice = 0;

    qint64 onHand() const; // small units
    Units::LineUnit unitOf(const QString& lineUnit) const { return Units::of(lineUnit, smallunit, bigunit); }
    // What the line takes out of this row over all its doses, in small
    // units; 0 for a line in neither unit.
    double smallUnits(const DispenseLine& line) const;
};

// The stock lookup of a drug: "select * from xiyaofang where medication='...'"
// (zhongyaofang for herbal; `columns` in place of *), with the
// pharmacy-administration line when the session restricts stock to its own
// user.
QString stockLookupSql(PharmacyKind kind, const QString& medication, const Session& session,
                       const QString& columns = QStringLiteral("*"));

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

// What the checks found: one notice per problem, in the order found, for
// the counter to show; the prescription may be dispensed only when
// `dispensable`.
struct StockFindings {
    QStringList notices;
    bool dispensable = true;
};

// The stock checks made before a prescription is handed to a dispensing
// procedure: every line over all its doses against its stock row, then
// every drug that appears on more than one line against the sum of its
// lines. Nothing is written.
class StockCheck {
public:
    StockCheck(const Session& session, PharmacyKind kind, StockRules rules);

    StockFindings run(const QVector<DispenseLine>& lines) const;

private:
    enum class Flow { Continue, Stop };
    Flow checkEachLine(const QVector<DispenseLine>& lines, StockFindings& found) const;
    Flow checkRepeatedDrugs(const QVector<DispenseLine>& lines, StockFindings& found) const;
    QString missingDrug(const QString& medication) const;

    const Session& session_;
    PharmacyKind kind_;
    StockRules rules_;
};

// A drug of a nurse's ward draw and what the department waits for of it, in
// small units over all doses.
struct DrawNeed {
    QString medication;
    double smallUnits = 0;
};

// The stock check of a ward draw, drug by drug in the list's order: the
// first drug without a stock row, or whose need is more than its first
// row's stock on hand, ends the check with its notice. Nothing is written.
StockFindings checkDraw(const Session& session, PharmacyKind kind, const QVector<DrawNeed>& needs);
