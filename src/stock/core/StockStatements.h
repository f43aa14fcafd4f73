#pragma once

// Pieces of statement the stock tabs share.

#include "domain/PharmacyKind.h"
#include "domain/StatisticalDay.h"

#include <QString>

struct Session;

namespace StockStatements {

// Every stock row of the drug in the pharmacy (in pharmacy-administration
// mode the user's rows only), as the transfer check and the plan read them.
QString drugRows(PharmacyKind pharmacy, const QString& medication, const Session& session);

// "column between 'yyyy-MM-dd 00:00:00' and 'yyyy-MM-dd 23:59:59'" for a
// period of whole days.
QString between(const QString& column, const Period& period);

}
