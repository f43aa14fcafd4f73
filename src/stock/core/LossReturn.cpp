/*
 * Builds the SQL for the loss/return stock list and the records list, fills each row's calculated
 * fields from that row's own columns, parses the typed quantity and books an operation through a
 * stored procedure. A caller sets stockList or records on a Dataset, lists stockFields or
 * recordFields as its calculated fields, and calls calculateStock or calculateRecord for each row.
 * book receives the quantity already checked by quantity() inside an Operation. No function keeps
 * state between calls.
 */
#include "stock/core/LossReturn.h"

#include "stock/core/StockStatements.h"

#include "db/Connection.h"
#include "db/QuerySet.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "domain/Stock.h"

namespace LossReturn {

QString stockList(PharmacyKind pharmacy, const QString& code, const Session& session)
{
    // A typed code matches anywhere in the code: "AB" gives "where code like '%AB%'".
    QString sql = QStringLiteral("select * from ") + Pharmacy::stockTable(pharmacy);
    const bool byCode = !code.isEmpty();
    if (byCode)
        sql += QStringLiteral("\nwhere code like ") + Sql::quoted(QLatin1Char('%') + code + QLatin1Char('%'));
    // With a code filter, the session's admin line continues the existing where clause. Without
    // one, the where clause is started here on admin equal to the current user name.
    if (session.AdminRestriction)
        sql += QLatin1Char('\n')
            + (byCode ? session.adminLine() : QStringLiteral("where admin=") + Sql::quoted(session.CurrentUserName));
    return sql + QStringLiteral("\norder by code");
}

QStringList stockFields()
{
    return {QStringLiteral("remain"), QStringLiteral("uprice")};
}

void calculateStock(Dataset::Row& row)
{
    // The on-hand count is cast to a whole number, because stock is kept in whole small units.
    row.setValue(QStringLiteral("remain"),
                 static_cast<qlonglong>(Stock::onHand(row.value(QStringLiteral("smallamount")).toLongLong(),
                                                      row.value(QStringLiteral("saleamount")).toLongLong())));
    const std::optional<double> price = Stock::smallUnitPrice(row.value(QStringLiteral("bigprice")).toDouble(),
                                                              row.value(QStringLiteral("standard")).toDouble());
    // A null uprice leaves the cell empty when smallUnitPrice gives no price.
    row.setValue(QStringLiteral("uprice"), price ? QVariant(*price) : QVariant());
}

QString records(const Period& period)
{
    // There is no pharmacy condition, so the records of both pharmacies are listed together,
    // oldest first.
    return QStringLiteral("select * from xiyaofangbaosuntuiku where ") + StockStatements::between(QStringLiteral("time"), period)
        + QStringLiteral(" order by time");
}

QStringList recordFields()
{
    return {QStringLiteral("total"), QStringLiteral("costtotal")};
}

void calculateRecord(Dataset::Row& row)
{
    const double shuliang = row.value(QStringLiteral("shuliang")).toDouble();
    // The total is quantity times the operation's price, for example 12 × 0.5 = 6.
    row.setValue(QStringLiteral("total"), shuliang * row.value(QStringLiteral("jiage")).toDouble());
    // costprice is the price of a big unit, so the money for the small-unit quantity needs the
    // standard. The field stays null when smallUnitsMoney gives none.
    const std::optional<double> cost = Stock::smallUnitsMoney(row.value(QStringLiteral("costprice")).toDouble(), shuliang,
                                                              row.value(QStringLiteral("standard")).toDouble());
    row.setValue(QStringLiteral("costtotal"), cost ? QVariant(*cost) : QVariant());
}

bool forbidden(Connection& db)
{
    return QuerySet::read(db).on(QStringLiteral("yaofangbaosun"));
}

Quantity quantity(const QString& typed)
{
    // Cases after trimming: "" and "0" and "-3" give Missing, "2.5" and "abc" give NotWhole
    // because toLongLong fails, and " 12 " gives Whole 12. The empty case is tested before the
    // failed parse, so empty text is reported as Missing.
    const QString t = typed.trimmed();
    bool whole = false;
    const qint64 value = t.toLongLong(&whole);
    if (t.isEmpty() || (whole && value <= 0))
        return {Quantity::Missing, 0};
    if (!whole)
        return {Quantity::NotWhole, 0};
    return {Quantity::Whole, value};
}

bool book(const Session& session, const Operation& op)
{
    Connection& db = session.db();
    const bool byAdmin = session.AdminRestriction;
    const QString procedure = byAdmin ? QStringLiteral("BSTuiKuFG") : QStringLiteral("BSTuiKu");
    // The check runs before anything is built or sent, so a missing procedure leaves the database
    // untouched.
    if (!db.procedureExists(procedure))
        return false;
    // Administration mode sends @ShuLiang as a float and allows a 12-character @Operator.
    // Otherwise @ShuLiang is an integer and @Operator allows 8 characters.
    QVector<ProcParam> params{
        {QStringLiteral("@Flag"), ProcParam::Int, 0, Pharmacy::flag(op.pharmacy)},
        {QStringLiteral("@Medication"), ProcParam::Char, 40, op.medication},
        {QStringLiteral("@JiaGe"), ProcParam::Float, 0, op.price},
        byAdmin ? ProcParam{QStringLiteral("@ShuLiang"), ProcParam::Float, 0, double(op.quantity)}
                : ProcParam{QStringLiteral("@ShuLiang"), ProcParam::Int, 0, op.quantity},
        {QStringLiteral("@YuanYin"), ProcParam::Char, kReasonLength, op.reason},
        {QStringLiteral("@LeiBie"), ProcParam::Char, 8, op.category},
        {QStringLiteral("@Operator"), ProcParam::Char, byAdmin ? 12 : 8, op.signer}};
    // Only the administration procedure gets @admin, so the booking lands on the current user's
    // stock rows.
    if (byAdmin)
        params.push_back({QStringLiteral("@admin"), ProcParam::Char, 16, session.CurrentUserName});
    db.callProcedure(procedure, params);
    return true;
}

}
