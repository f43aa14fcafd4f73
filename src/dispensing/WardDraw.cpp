/*
 * Builds the statements behind a ward draw and runs them through the connection. The two lists
 * come from one-column queries. drugsStatement and need share one waiting-line condition, so the
 * drug list and each drug's total cover the same department and status. need reads the lines
 * itself, converts them through the pharmacy's stock row when there is one, and prices the total
 * per small unit. totalsPerUnit only adds up quantities the caller already holds. draw leaves the
 * work to the AllDraw procedure.
 */
#include "WardDraw.h"

#include "StockCheck.h"

#include "db/Connection.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "domain/Status.h"
#include "domain/Stock.h"
#include "domain/Units.h"

#include <algorithm>

namespace {

// Each row gives its first field as text, in the order the query returned them.
QStringList firstColumn(const ResultSet& rs)
{
    QStringList out;
    for (const auto& row : rs.rows)
        out << row.first().toString();
    return out;
}

// The condition of the department's waiting lines.
QString waitingLines(const QString& department)
{
    return QStringLiteral(" where section='") + Sql::text(department) + QStringLiteral("' and ")
        + Status::is(QStringLiteral("status"), Status::charged());
}

} // namespace

QStringList WardDraw::departments(Connection& db)
{
    return firstColumn(db.query(QStringLiteral("select section from section where type='住院' and section not like '%药房'")));
}

QStringList WardDraw::pharmacyStaff(Connection& db)
{
    return firstColumn(db.query(QStringLiteral("select doctor from yishi where section like '%药房'")));
}

QString WardDraw::drugsStatement(const QString& department, PharmacyKind kind)
{
    return QStringLiteral("select distinct medication from wardrecipe") + waitingLines(department) + QStringLiteral(" and ")
        + Pharmacy::itemCondition(QStringLiteral("caiwu"), kind);
}

WardDraw::DrugNeed WardDraw::need(const Session& session, const QString& department, PharmacyKind kind,
                                  const QString& medication)
{
    // Unlike drugsStatement, this read has no charge-item condition, so a drug's waiting lines of
    // both kinds are counted.
    const ResultSet lines = session.db().query(QStringLiteral("select * from wardrecipe") + waitingLines(department)
                                               + QStringLiteral(" and medication=") + Sql::quoted(medication));
    const std::optional<StockRow> stock = lookupStock(kind, medication, session);
    DrugNeed need;
    // With a stock row, each line goes through that row's smallUnits. Without one, amount x
    // multiple is added as written: 4 taken 3 times adds 12.
    for (const DispenseLine& line : dispenseLines(lines))
        need.total += stock ? stock->smallUnits(line) : Units::lineQuantity(line.amount, line.multiple);
    if (!stock)
        return need;
    need.smallunit = stock->smallunit;
    need.standard = stock->standard;
    // The price is per big unit, so a bigprice of 12 at a standard of 100 gives 0.12 a small unit.
    // A standard of 0 leaves both unitprice and totalprice empty.
    need.unitprice = Stock::smallUnitPrice(stock->bigprice, static_cast<double>(stock->standard));
    if (need.unitprice)
        need.totalprice = *need.unitprice * need.total;
    return need;
}

QString WardDraw::totalsPerUnit(const QVector<UnitQuantity>& quantities)
{
    QVector<UnitQuantity> sums;
    // A linear search keeps the units in first-appearance order. For example, 30片, 5瓶 and 76片 give
    // "106片 5瓶". Entries with an empty unit are skipped.
    for (const UnitQuantity& q : quantities) {
        if (q.unit.isEmpty())
            continue;
        auto sum = std::find_if(sums.begin(), sums.end(), [&](const UnitQuantity& s) { return s.unit == q.unit; });
        if (sum == sums.end())
            sums.push_back(q);
        else
            sum->quantity += q.quantity;
    }
    QStringList texts;
    for (const UnitQuantity& s : std::as_const(sums))
        texts << Sql::number(s.quantity) + s.unit;
    return texts.join(QLatin1Char(' '));
}

bool WardDraw::procedureInstalled(Connection& db)
{
    // The procedure counts as installed when sysobjects holds any row of that name with type 'P'.
    return !db.query(QStringLiteral("select name from sysobjects where name='AllDraw' and type='P'")).rows.isEmpty();
}

void WardDraw::draw(Connection& db, PharmacyKind kind, const QString& department, const QString& checker,
                    const QString& nurse)
{
    // The pharmacy goes in as Pharmacy::flag's number. The three names go through Sql::text, each
    // inside single quotes.
    db.execute(QStringLiteral("Exec AllDraw ") + QString::number(Pharmacy::flag(kind)) + QStringLiteral(",'")
               + Sql::text(department) + QStringLiteral("','") + Sql::text(checker) + QStringLiteral("','")
               + Sql::text(nurse) + QLatin1Char('\''));
}
