#pragma once

#include "domain/PharmacyKind.h"

#include <QDate>
#include <QString>
#include <optional>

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
// A long period finds a hundred thousand prescriptions: the one statement of
// the prescriptions is read as the grid asks for its rows, and the sum comes
// from its own statement, so it covers every prescription found however few
// rows are read.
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
    // Every prescription found, ordered by 流水号.
    const QString& prescriptions() const { return prescriptions_; }

private:
    QString prescriptions_;
    QString lines_;
    QString totals_;
};
