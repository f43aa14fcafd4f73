#pragma once

#include <QStringList>

class Connection;

// Where the pharmacy's stock and its ledger (taizhang) disagree, one line per
// fault, for both pharmacies: each ledger row of a drug must start where the
// drug's previous row ended (stockpile) and end at stockpile + store, never
// below 0, and the drug's last row must end at the stock on hand of its first
// stock row, the row the procedures move. Empty when they agree.
QStringList stockLedgerMismatches(Connection& connection);
