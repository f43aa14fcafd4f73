#pragma once

#include "queries/core/PrescribedQuantities.h"

#include "domain/StatisticalDay.h"

#include <QHash>
#include <QString>
#include <optional>

class Connection;
class Dataset;

// The prescription rankings over whole days: the Western medicines by the
// quantity prescribed (outpatient and ward lines together), and the doctors
// who prescribed one of them. Each ranking is kept in a working table of the
// shared database (kaidanchaxun, yishipaihang; the start-up makes them),
// emptied and filled in one transaction, so that another workstation never
// reads a half-filled ranking.
class DrugRanking {
public:
    // The drugs prescribed in the days. With a code fragment (the code filter
    // in force, even empty) only those whose code holds it, and of the
    // outpatient lines only the dispensed ones.
    static QString drugs(const PeriodText& days, const std::optional<QString>& code);

    // Reads the dispensed lines of the days and the drugs' units.
    void load(Connection& db, const PeriodText& days);
    // A drug's total in small units of its ledger reference, and that unit;
    // a drug without a ledger row in the days is totalled in its lines'
    // amounts and shown in its last line's unit.
    struct Figures {
        QString unit;
        qlonglong total = 0;
    };
    Figures figures(const QString& drug) const;

    // Empties kaidanchaxun and fills it with the drugs' rows (medication,
    // unit, totalamount).
    static void fill(Connection& db, const Dataset& drugs);
    // The ranking, the largest total first.
    static QString ranked();

private:
    PrescribedQuantities quantities_;
    QHash<QString, PrescribedQuantities::Reference> references_;
};

class DoctorRanking {
public:
    // The doctors who prescribed the drug in the days.
    static QString doctors(const PeriodText& days, const QString& drug);

    // Reads every line of the drug in the days, whatever its state, and the
    // drug's units.
    void load(Connection& db, const PeriodText& days, const QString& drug);
    qlonglong total(const QString& doctor) const;

    // Empties yishipaihang and fills it with the doctors' rows (doctor,
    // totalamount).
    static void fill(Connection& db, const Dataset& doctors);
    static QString ranked();

private:
    PrescribedQuantities quantities_;
    std::optional<PrescribedQuantities::Reference> reference_;
};
