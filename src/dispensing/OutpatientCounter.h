#pragma once

// The outpatient counter without its window: today's queue of charged
// prescriptions and their lines, a patient's charges of the day, and
// dispensing and returning a prescription through the database's
// procedures.

#include "Dispensing.h"
#include "LiveQueue.h"

#include "db/Dataset.h"
#include "domain/PharmacyKind.h"

#include <QString>
#include <QVariant>
#include <optional>

class Connection;
struct Session;

// The queue as the pharmacist chose it.
struct OutpatientQueueFilter {
    bool waiting = true;              // else the dispensed view
    std::optional<PharmacyKind> kind; // both pharmacies when none
};

namespace OutpatientQueue {

// Lines and stock rows without an administering pharmacist get an empty
// one, so that they never match a user's name.
void normalizeAdminColumns(Connection& db);
// Today's headers of the kind and view, with the pharmacist's own
// prescriptions only in pharmacy-administration mode, oldest first: the
// columns the queue shows and the counter acts on. A header is named by its
// serial number, number and item.
QueueReads reads(const OutpatientQueueFilter& filter, const Session& session);
// The lines of the queue's current header (:serialnumber, :number), in line
// order.
QString linesStatement();
// A line as the counter shows it: its whole quantity and money over all its
// doses (num, total), the prescription's doses (doses) and the quantity of
// one dose (perdose). The doses are the header's `amount` (付), else the
// line's own: the pharmacy's charging writes a line's doses into its amount
// (30 克 x 7 付 as 210 克, multiple 1) and keeps them on the header.
void lineTotals(Dataset::Row& line, const QVariant& prescriptionDoses);

}

// The header a counter acts on, read from the queue when the button is
// pressed.
struct OutpatientPrescription {
    QString serialnumber;
    QVariant number;
    QString item;
    QVariant unitprice; // of the return: the money of one dose

    PharmacyKind kind() const { return Pharmacy::ofItem(item); }
};

namespace OutpatientDispensing {

bool stillWaiting(Connection& db, const OutpatientPrescription& prescription);
// MZHFAYAO, or MZHFAYAOFG in pharmacy-administration mode.
QString procedure(const Session& session);
void dispense(Connection& db, const QString& procedure, const OutpatientPrescription& prescription,
              const Signatures& signatures);

}

namespace OutpatientReturn {

// Whether the database holds the return procedure (the plain one stands for
// both variants).
bool procedureInstalled(Connection& db);
// Returns the prescription through MZHTuiYao, or MZHTuiYaoFG in
// pharmacy-administration mode, as one execute statement.
void returnPrescription(Connection& db, const Session& session, const OutpatientPrescription& prescription,
                        const Signatures& signatures);

}

namespace ChargeDetail {

// Everything charged today under the serial number.
QString ofSerialNumber(const QString& serialnumber);
// Everything charged today to the patient of that name.
QString ofPatient(const QString& name);

}
