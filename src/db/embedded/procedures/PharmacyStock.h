#pragma once

// What the procedures that move pharmacy stock share: the pharmacy a call
// works on, its stock rows of a drug, and the movement of small units in or
// out of a row with its ledger row.

#include "domain/PharmacyKind.h"

#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>

class EmbeddedBackend;

namespace PharmacyStock {

// The pharmacy a call works on (flag 1: Western, 0: herbal).
struct Side {
    PharmacyKind kind = PharmacyKind::Western;
    QString item() const { return Pharmacy::chargeItem(kind); }
    QString stockTable() const { return Pharmacy::stockTable(kind); }
    QString name() const { return Pharmacy::name(kind); }
};

// The side a procedure's @Flag names; anything but 1 or 0 is refused.
Side sideOf(const QString& procedure, const QVariant& flag);

// A text parameter without its surrounding blanks (the call's binding has
// cut it to the parameter's size).
QString text(const QVariant& v);

struct Row {
    qlonglong rowid = 0;
    QVariantList drug;   // code, medication, bigunit, smallunit, standard
    QVariantList prices; // bigprice, costprice, tebiejia, tebiejia2
    QString smallunit, bigunit;
    double standard = 0;
    qlonglong onHand = 0; // smallamount - saleamount
    QString admin;

    // Small units a line moves (Units::smallUnits), rounded to whole units;
    // nothing for a line in neither unit.
    std::optional<qlonglong> smallUnits(const QString& unit, double amount, double multiple) const;
};

// The first stock row of the side with the drug's name; with `admin`, the
// first among the rows that pharmacist administers.
std::optional<Row> find(EmbeddedBackend& db, const Side& side, const QString& medication,
                        const std::optional<QString>& admin);

// The row of the side with the drug's name and batch (a missing batch
// matches a missing one), the first one made.
std::optional<Row> findBatch(EmbeddedBackend& db, const Side& side, const QString& medication, const QVariant& pihao);

// The side's rows of the drug (with `admin`, that pharmacist's rows), the
// batch that expires first first; rows without an expiry date last.
QVector<Row> byExpiry(EmbeddedBackend& db, const Side& side, const QString& medication,
                      const std::optional<QString>& admin);

// Moves `store` small units (negative for an issue) in or out of the row and
// writes its ledger row. An issue of more than the row holds is refused.
void move(EmbeddedBackend& db, const Side& side, const Row& row, qlonglong store, const QString& serialnumber,
          const QString& text, const QString& admin);

// Receives `store` small units into the row: its base and its received total
// rise, it takes `newPrices` (bigprice, costprice, tebiejia, tebiejia2; a
// null keeps the row's price), and the ledger row shows the prices before and
// after.
void receive(EmbeddedBackend& db, const Side& side, const Row& row, qlonglong store, const QVariantList& newPrices,
             const QString& serialnumber, const QString& text, const QString& admin);
// The ledger row of a movement of `store` small units out of or into the
// row: stock on hand before, the movement, and what remains.
void ledger(EmbeddedBackend& db, const Side& side, const Row& row, qlonglong store, const QString& serialnumber,
            const QString& text, const QString& admin);

}
