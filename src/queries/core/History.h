#pragma once

#include "domain/PharmacyKind.h"

#include <QDate>
#include <QString>
#include <optional>

class Dataset;

// What the history search looks for. The typed filters count when they are
// not empty; the pick lists (operator, doctor, status, section, method)
// when they are in force.
struct HistoryFilter {
    std::optional<PharmacyKind> kind; // the pharmacy's charge item; none: both
    bool ward = false;                // ward prescriptions instead of settled outpatient ones
    QDate first, last;                // whole days
    QString name;                     // part of the patient's name
    QString age, serial, sex;
    QString op, doctor, status, section, method;
};

// The statements of one history search: the prescriptions (outpatient ones
// dated by settlement, ward ones by booking), the lines of the selected
// prescription, and the sum of the charges found.
//
// A long period finds a hundred thousand prescriptions, so they are read in
// steps of whole prescriptions ordered by serial number: each step is the
// header statement with its conditions, narrowed to the serial numbers of a
// top-N over the same conditions after the last one read.
class HistorySearch {
public:
    explicit HistorySearch(const HistoryFilter& filter);

    // An age the search takes: empty, or a whole number from 1 to 120 (text
    // that is no number counts as 0).
    static bool ageAccepted(const QString& age);

    // The lines of the prescription the headers' current row names
    // (parameters :流水号 and :处方号).
    const QString& lines() const { return lines_; }
    // The sum of 计费 over every prescription found.
    const QString& totals() const { return totals_; }
    // Every row of the next `prescriptions` prescriptions after the serial
    // number `after` (null: from the first), ordered by 流水号.
    QString step(int prescriptions, const QString& after) const;

    // The prescriptions among the rows from `firstRow` on (a prescription's
    // rows follow each other) and the serial number of the last.
    struct StepRead {
        int prescriptions = 0;
        QString lastSerial;
    };
    static StepRead read(const Dataset& headers, int firstRow);

private:
    QString columns_;
    QString fromWhere_;
    QString serialColumn_;
    QString lines_;
    QString totals_;
};
