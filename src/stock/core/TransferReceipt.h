#pragma once

// Receiving the warehouse's transfer documents into a pharmacy's stock,
// without the window: the documents list and a document's lines, the lines'
// unit and money, the check of a document against the pharmacy's stock and
// its booking by the database procedure. A document is the rows of chukujilu
// (drugs) or weicaioutlog (supplies) sharing one chukudanhao1; returned lines
// (tuiku) never count.

#include "db/Dataset.h"
#include "domain/PharmacyKind.h"
#include "domain/StatisticalDay.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Connection;
struct Session;

namespace TransferReceipt {

// Whose documents are listed: the drug warehouse's for either pharmacy, or
// the supplies store's, which supplies the Western pharmacy only.
enum class Source { WesternDrugs, HerbalDrugs, Supplies };

struct DocumentFilter {
    Source source = Source::WesternDrugs;
    // The checked documents issued within `period`; otherwise the unchecked
    // ones, whatever their date.
    bool checked = false;
    Period period;
};

// The documents the main window lists at start, before the tab is shown.
QString startDocuments();
// One row per document of the filter; in pharmacy-administration mode the
// user's documents only.
QString documents(const DocumentFilter& filter, const Session& session);
// The live lines of the document in the parameter :chukudanhao1, as the
// lines grid shows them (supplies under the drugs' column names).
QString lines(Source source);

// The calculated fields of a line: `unit`, the unit storenum counts in
// (small with unittype 1, else big), and `bigamount`, its money at bigprice.
QStringList lineFields();
void calculateLine(Dataset::Row& row);

// A line as the check compares it with the pharmacy's stock row.
struct Line {
    QString medication, smallunit, bigunit;
    int standard = 0;
};
// The document as it was chosen: its number, the receiving pharmacy and its
// lines in order.
struct Document {
    QString number;
    PharmacyKind pharmacy = PharmacyKind::Western;
    bool supplies = false;
    QVector<Line> lines;
};
// The current document of the documents list with every row of the lines list.
Document current(const Dataset& documents, const Dataset& lines, bool supplies);

// Checks the document against the pharmacy's stock before it is booked,
// line by line in order, on the first stock row of each line's drug: a row
// with nothing on hand is deleted at once (the received line makes a new
// one); a row whose small unit, big unit or standard differ from its line's
// stops the check. A drug not yet stocked passes. Returns the name of the
// stock row that stopped it; none when every line passed. Rows deleted
// before a stop stay deleted.
std::optional<QString> checkAgainstStock(const Session& session, const Document& document);

// Books the whole document into the pharmacy's stock with YPHeDui (drugs) or
// WCHeDui (supplies), signed by `checker`. False, and nothing done, when the
// database has no such procedure.
bool book(Connection& db, const Document& document, const QString& checker);

}
