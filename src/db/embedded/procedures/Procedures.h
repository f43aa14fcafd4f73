#pragma once

// The embedded bodies of the database's stored procedures, one file per area
// of the pharmacy's work. Each area adds its procedures to a new connection's
// registry; `registerAll` is called once when an embedded database opens.

#include "db/embedded/EmbeddedBackend.h"

namespace Procedures {

void registerAll(EmbeddedBackend& db);

// One per area.
void registerInpatient(EmbeddedBackend& db);  // ZHYFAYAO, ZHYFAYAOFG, AllDraw
void registerOutpatient(EmbeddedBackend& db); // MZHFAYAO(FG), MZHTuiYao(FG)
void registerLedger(EmbeddedBackend& db);     // YPTaiZhang

}
