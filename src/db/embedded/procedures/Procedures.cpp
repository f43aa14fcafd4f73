/*
 * Runs the inpatient, outpatient and ledger registrations on the embedded database, in that order.
 */
#include "Procedures.h"

void Procedures::registerAll(EmbeddedBackend& db)
{
    registerInpatient(db);
    registerOutpatient(db);
    registerLedger(db);
}
