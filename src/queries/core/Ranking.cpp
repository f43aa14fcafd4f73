/*
 * Builds the drug and doctor prescription rankings. A ranking's statement, drugs() or doctors(),
 * lists the keys, and load() reads their quantities through PrescribedQuantities. figures() or
 * total() then gives each key's number, fill() writes the rows the caller collected into a working
 * table, and ranked() reads it back largest first. load() must come before figures() or total(),
 * and the units come from the drug's first ledger row in the days.
 */
#include "queries/core/Ranking.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Sql.h"
#include "domain/PharmacyKind.h"
#include "domain/Status.h"

namespace {

QString between(const PeriodText& days)
{
    // Tests the line column time against the period's start and end, both written as quoted text.
    return QStringLiteral("time between '") + days.start + QStringLiteral("' and '") + days.end + QLatin1Char('\'');
}

QString western()
{
    // The Western-medicine test that Pharmacy::itemCondition builds on the caiwu column, shared by
    // both line tables.
    return Pharmacy::itemCondition(QStringLiteral("caiwu"), PharmacyKind::Western);
}

// Empties a ranking's working table and fills it with `rows` ("(…)" value
// lists) in one transaction; a statement takes up to the thousand rows SQL
// Server allows in one insert.
void refill(Connection& db, const QString& table, const QStringList& rows)
{
    // commit() comes only after the truncate and every insert, so the whole refill takes effect
    // together.
    Connection::Transaction t(db);
    db.execute(QStringLiteral("truncate table ") + table);
    // Example: 2500 rows go in as three inserts of 1000, 1000 and 500 rows; with no rows, the
    // table is only emptied.
    for (qsizetype first = 0; first < rows.size(); first += 1000)
        db.execute(QStringLiteral("insert into ") + table + QStringLiteral(" values")
                   + rows.mid(first, 1000).join(QLatin1Char(',')));
    t.commit();
}

} // namespace

QString DrugRanking::drugs(const PeriodText& days, const std::optional<QString>& code)
{
    const QString range = QStringLiteral(" and (") + between(days) + QLatin1Char(')');
    // Sql::text escapes the fragment inside the quoted like pattern. An empty fragment matches
    // every code but still brings in the dispensed test.
    const QString codeLike = code ? QStringLiteral(" and code like '%") + Sql::text(*code) + QStringLiteral("%'") : QString();
    QString sql = QStringLiteral("select distinct medication from recipe where ") + western() + QLatin1Char(' ') + range;
    // Only the outpatient part gets the dispensed test; the ward part lists drugs whatever the
    // state of their lines.
    if (code)
        sql += codeLike + QStringLiteral(" and ") + Status::is(QStringLiteral("status"), Status::dispensed());
    // union drops a drug listed by both tables, so each drug appears once.
    sql += QStringLiteral(" union ") + QStringLiteral("select  distinct medication from wardrecipe where ") + western()
           + range;
    if (code)
        sql += codeLike + QStringLiteral("  ");
    return sql;
}

void DrugRanking::load(Connection& db, const PeriodText& days)
{
    // All drugs' references for the days are read once and kept in references_. load() uses them
    // to pick the drugs without a reference for line-by-line reading, which is what lastUnit()
    // needs.
    references_ = PrescribedQuantities::references(db, days.start, days.end);
    quantities_.load(db, QStringLiteral("medication"),
                     between(days) + QStringLiteral(" and ") + Status::is(QStringLiteral("status"), Status::dispensed()),
                     &references_);
}

DrugRanking::Figures DrugRanking::figures(const QString& drug) const
{
    const auto reference = references_.constFind(drug);
    // A drug with a reference is shown in its small unit. Without one, it falls back to its last
    // line's unit and unscaled amounts.
    if (reference != references_.cend())
        return {reference->smallunit, quantities_.total(drug, *reference)};
    return {quantities_.lastUnit(drug), quantities_.total(drug, std::nullopt)};
}

void DrugRanking::fill(Connection& db, const Dataset& drugs)
{
    QStringList rows;
    for (int r = 0; r < drugs.recordCount(); ++r)
        rows << QLatin1Char('(') + Sql::quoted(drugs.valueAt(r, QStringLiteral("medication")).toString())
                    + QLatin1Char(',') + Sql::quoted(drugs.valueAt(r, QStringLiteral("unit")).toString())
                    + QLatin1Char(',') + QString::number(drugs.valueAt(r, QStringLiteral("totalamount")).toLongLong())
                    + QLatin1Char(')');
    refill(db, QStringLiteral("kaidanchaxun"), rows);
}

QString DrugRanking::ranked()
{
    return QStringLiteral("select medication as '药品名称',unit as '单位',totalamount as '开单数量' "
                          "from kaidanchaxun order by totalamount desc");
}

QString DoctorRanking::doctors(const PeriodText& days, const QString& drug)
{
    const QString range = QLatin1Char('(') + between(days) + QLatin1Char(')');
    const QString ofDrug = QStringLiteral(" and medication=") + Sql::quoted(drug);
    return QStringLiteral("select distinct doctor from recipe where ") + western() + QStringLiteral(" and ") + range
           + ofDrug + QStringLiteral(" union select distinct doctor from wardrecipe where ") + western()
           + QStringLiteral(" and ") + range + ofDrug;
}

void DoctorRanking::load(Connection& db, const PeriodText& days, const QString& drug)
{
    const QString ofDrug = QStringLiteral("medication=") + Sql::quoted(drug);
    // The references are narrowed to this one drug. With no ledger row in the days, reference_
    // stays empty and every amount counts as given.
    const auto references = PrescribedQuantities::references(db, days.start, days.end, ofDrug);
    reference_ = references.contains(drug) ? std::optional(references.value(drug)) : std::nullopt;
    // No references pointer is passed, so only doctors with a fractional amount have their lines
    // read; lastUnit() is not used per doctor.
    quantities_.load(db, QStringLiteral("doctor"),
                     ofDrug + QStringLiteral(" and (") + between(days) + QLatin1Char(')'));
}

qlonglong DoctorRanking::total(const QString& doctor) const
{
    return quantities_.total(doctor, reference_);
}

void DoctorRanking::fill(Connection& db, const Dataset& doctors)
{
    QStringList rows;
    for (int r = 0; r < doctors.recordCount(); ++r)
        rows << QLatin1Char('(') + Sql::quoted(doctors.valueAt(r, QStringLiteral("doctor")).toString())
                    + QLatin1Char(',')
                    + QString::number(doctors.valueAt(r, QStringLiteral("totalamount")).toLongLong())
                    + QLatin1Char(')');
    refill(db, QStringLiteral("yishipaihang"), rows);
}

QString DoctorRanking::ranked()
{
    return QStringLiteral("select doctor as '医师',totalamount as '开单数量' from yishipaihang order by "
                          "totalamount desc");
}
