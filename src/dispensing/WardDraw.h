#pragma once

// A nurse's draw of everything a ward department waits for, of one
// pharmacy: the department and staff lists, the drugs waiting, what each
// drug comes to in small units and money, and the draw itself.

#include "domain/PharmacyKind.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

class Connection;
struct Session;

namespace WardDraw {

// The ward departments, not the pharmacies.
QStringList departments(Connection& db);
// The pharmacy staff who sign a draw.
QStringList pharmacyStaff(Connection& db);

// The drugs of the department's waiting lines of the pharmacy's kind, one
// row (medication) per drug.
QString drugsStatement(const QString& department, PharmacyKind kind);

// What the department waits for of one drug: its waiting lines of either
// kind over all their doses, counted in small units of the pharmacy's
// first stock row of the drug. Without a stock row the lines' quantities
// add up as written and there is no unit or price.
struct DrugNeed {
    double total = 0;
    QVariant smallunit;               // of the stock row
    QVariant standard;                // of the stock row
    std::optional<double> unitprice;  // of one small unit; none without a standard
    std::optional<double> totalprice; // unitprice x total
};
DrugNeed need(const Session& session, const QString& department, PharmacyKind kind, const QString& medication);

// The list's quantities added up unit by unit, in the order the units first
// appear: "106片 30粒 5瓶". Tablets and bottles do not add up to one figure.
// A drug without a stock row has no unit (its lines' amounts as written) and
// is left out.
struct UnitQuantity {
    QString unit;
    double quantity = 0;
};
QString totalsPerUnit(const QVector<UnitQuantity>& quantities);

// Whether the database holds the draw procedure.
bool procedureInstalled(Connection& db);
// Hands every waiting line of the department and pharmacy to the nurse:
// "Exec AllDraw 1,'<department>','<checker>','<nurse>'" (0 for herbal).
void draw(Connection& db, PharmacyKind kind, const QString& department, const QString& checker, const QString& nurse);

}
