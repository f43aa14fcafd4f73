#pragma once

#include <QHash>
#include <QStringList>

class Connection;

// Where the pharmacy's stock and its ledger (taizhang) disagree, one line per
// fault, for both pharmacies: each ledger row of a drug must start where the
// drug's previous row ended (stockpile) and end at stockpile + store, never
// below 0, and the drug's last row must end at the stock on hand of its first
// stock row, the row the procedures move. Holds for a drug with one stock row
// (the demo hospital's). Empty when they agree.
QStringList stockLedgerMismatches(Connection& connection);

// Stock on hand of every drug of both pharmacies (all its rows, every batch)
// and the last ledger row, at one moment.
struct StockLedgerMark {
    QHash<QString, qlonglong> stock; // "pharmacy drug"
    qlonglong lastLedgerId = 0;
};
StockLedgerMark markStockAndLedger(Connection& connection);

// Where stock moved since the mark without its ledger rows, one line per
// fault: for every drug of both pharmacies the change of its stock on hand
// equals the sum moved by the ledger rows written since, and each of those
// rows runs from its stockpile by its store to its remain, never below 0.
// (A ledger row gives the stock of the batch it moved, so with several
// batches of a drug its rows do not form one chain.)
QStringList stockMovedWithoutLedger(Connection& connection, const StockLedgerMark& mark);
