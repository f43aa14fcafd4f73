#pragma once

// The ward counter without its window: the queue of ward prescriptions,
// dispensing one prescription through the database's procedure, and taking
// dispensed lines back into the pharmacy's stock.

#include "Dispensing.h"
#include "LiveQueue.h"

#include "domain/PharmacyKind.h"
#include "domain/StatisticalDay.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;
class Dataset;
struct Session;

// The queue as the pharmacist chose it.
struct WardQueueFilter {
    enum class Order { WardNumber, Time, DispensingTime };

    bool waiting = true;                // else the dispensed view
    std::optional<PharmacyKind> kind;   // both pharmacies when none
    std::optional<QString> department;  // every department when none
    Period period;                      // of the dispensed view, by the charging time
    Order order = Order::Time;
};

namespace WardQueue {

// The inpatient departments.
QStringList departments(Connection& db);
// The queue of headers with their patients, as lines: the kind, the view,
// the department, the dispensed view's period, the pharmacist's own
// prescriptions in pharmacy-administration mode, the order. It reads the
// columns the queue shows and the counter acts on; rows are named by `id`.
QueueReads reads(const WardQueueFilter& filter, const Session& session);
// The lines of the queue's current header (:serialnumber, :number) in the
// state of the view, in line order.
QString linesStatement(bool waiting);

}

// The header a counter acts on, read from the queue when the button is
// pressed.
struct WardPrescription {
    QVariant id;
    QString serialnumber;
    QVariant number;
    QString item;

    PharmacyKind kind() const { return Pharmacy::ofItem(item); }
};

namespace WardDispensing {

// Headers and lines without a prescription number get number 1.
void repairNumbers(Connection& db);
// Whether the header is still charged and waiting, as the database has it now.
bool stillWaiting(Connection& db, const WardPrescription& prescription);
// A waiting header whose lines were all dispensed elsewhere follows them.
void markDispensed(Connection& db, const WardPrescription& prescription);
// ZHYFAYAO, or ZHYFAYAOFG in pharmacy-administration mode.
QString procedure(const Session& session);
// Dispenses the prescription through the procedure.
void dispense(Connection& db, const QString& procedure, const WardPrescription& prescription,
              const Signatures& signatures);

}

namespace WardReturn {

enum class Mode { WholePrescription, SingleLine };
// Takes the current line of `lines` back into the pharmacy's stock and marks
// it waiting again with the return's signatures; both rows are saved. The
// quantity is the line's amount over all its doses, as dispensing took it
// out. A drug no longer in stock gets a new stock row holding the returned
// quantity (of type "退药未知" when `unknownType`). A line in neither unit of
// its stock row gives nothing back; a single return leaves it alone.
void returnLine(const Session& session, Dataset& lines, PharmacyKind kind, const Signatures& signatures, Mode mode,
                bool unknownType);
// The header waits again once none of its lines is dispensed.
void resetHeader(Connection& db, const WardPrescription& prescription);

}
