#pragma once

// The pharmacy charging's writes to the database, without the window:
// submitting a patient's charge and settling a cashier's period. Each is one
// transaction.

#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class Connection;

namespace Charging {

// Makes the three working tables a charging window enters a patient into
// when they are missing: the columns of the day tables in their order, so
// that submission copies rows with "select *", and no rows: a copied day row
// would stand in every stock figure and could join a later patient whose
// serial number it shares.
void ensureWorkingTables(Connection& db);

using Values = QVector<QPair<QString, QVariant>>; // column, value
// One row written with its values as literals.
void insertRow(Connection& db, const QString& table, const Values& columns);

enum class Submission {
    Submitted,
    NoHeaders, // the serial number has no charge header in the working tables
    NoPatient, // nor a patient row
};
// Moves the patient's working rows (patient row with its total, headers,
// lines) into the day's tables. A charge without drugs is done once charged:
// its patient row and headers become dispensed.
Submission submit(Connection& db, const QString& serialNumber);

enum class Settlement {
    Settled,
    StillWaiting, // a patient row of the user still waits at the pharmacy
    NothingLeft,  // the user has no day rows: another workstation settled first
};
// Closes `user`'s charging period: the takings of the dispensed charges by
// category go into a settlement record opened at `openingTime`, those charges
// into the history tables, and they and the returned ones leave the day
// tables. Rows still waiting stay for the next period. Without any day row
// nothing is written: a second settlement would open an empty period.
Settlement settle(Connection& db, const QString& user, const QDateTime& openingTime);

}
