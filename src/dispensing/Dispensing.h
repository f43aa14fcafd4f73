#pragma once

// What the ward and outpatient counters share beside the stock checks.

#include <QString>
#include <QVariant>

class Connection;

// Who signs a dispensing or a return: the checking pharmacist and the one
// who fetches (or brings back) the drugs.
struct Signatures {
    QString checker;
    QString fetcher;
};

namespace Dispensing {

// queryset.tuiyao forbids returns at both counters.
bool returnsForbidden(Connection& db);

// Whether the prescription header (serial number and number) of `table` is
// still charged and waiting, as the database has it now: another seat may
// have dispensed or changed it since the queue was read.
bool stillWaiting(Connection& db, const QString& table, const QString& serialnumber, const QVariant& number);

}
