#include "Procedures.h"

void Procedures::registerAll(EmbeddedBackend& db)
{
    registerInpatient(db);
    registerOutpatient(db);
    registerStock(db);
    registerStocktake(db);

    registerLedger(db);
}
