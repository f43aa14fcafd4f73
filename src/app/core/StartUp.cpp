/*
 * Reads the start-up data declared in StartUp.h: filter lists built from two queries each, the
 * pharmacy staff, and the queryset switches. column flattens a one-column result, mergedList puts
 * 全部 first and skips values of the second query that are already listed, and setting wraps
 * QuerySet::switchOn for a single column.
 */
#include "StartUp.h"

#include "db/Connection.h"
#include "db/QuerySet.h"
#include "domain/PharmacyKind.h"

namespace {

// Values of a one-column result in result order; null reads as empty text.
QStringList column(Connection& db, const QString& sql)
{
    QStringList values;
    const ResultSet rs = db.query(sql);
    for (const auto& row : rs.rows)
        values << (row.isEmpty() ? QString() : row.first().toString());
    return values;
}

QStringList mergedList(Connection& db, const QString& first, const QString& second)
{
    QStringList items{QStringLiteral("全部")};
    // Example: if the first query gives A, B and the second gives B, C, the list is 全部, A, B, C.
    items << column(db, first);
    for (const QString& value : column(db, second))
        if (!items.contains(value))
            items << value;
    return items;
}

bool setting(Connection& db, const QString& column)
{
    return QuerySet::switchOn(db, QStringLiteral("select ") + column + QStringLiteral(" from queryset"), column);
}

} // namespace

QStringList StartUp::doctors(Connection& db)
{
    return mergedList(db, QStringLiteral("select distinct doctor from yishi  "),
                      QStringLiteral("select distinct doctor from balancedetail "));
}

QStringList StartUp::sections(Connection& db)
{
    return mergedList(db, QStringLiteral("select distinct section from section  "),
                      QStringLiteral("select distinct section from balancedetail "));
}

QStringList StartUp::settlementMethods(Connection& db)
{
    return mergedList(db, QStringLiteral("select distinct jiesuanfangshi from jiesuan  "),
                      QStringLiteral("select distinct jiesuanfangshi from balancedetail "));
}

QStringList StartUp::cashiers(Connection& db)
{
    QStringList operators = mergedList(db, QStringLiteral("select distinct name from caozuo where degree = '收费员'  "),
                                       QStringLiteral("select distinct operator from balancedetail "));
    // The ward operators are appended without the duplicate check. Example: outpatient 全部, X plus
    // ward X gives 全部, X, X.
    return operators << column(db, QStringLiteral("select distinct operator from wardbalancedetail "));
}

QStringList StartUp::pharmacyStaff(Connection& db)
{
    QStringList staff;
    const ResultSet rs =
        db.query(QStringLiteral("select * from yishi where ") + Pharmacy::staffCondition(QStringLiteral("section")));
    // Without a doctor column, each row gives an empty name, so the list still has one entry per
    // row.
    const int doctor = rs.columnIndex(QStringLiteral("doctor"));
    for (const auto& row : rs.rows)
        staff << (doctor >= 0 ? row.at(doctor).toString() : QString());
    return staff;
}

bool StartUp::loginRequired(Connection& db)
{
    return setting(db, QStringLiteral("is_yflogin"));
}

// Null, or no row at all, is no restriction.
bool StartUp::adminRestriction(Connection& db)
{
    // Read through scalar and isOn rather than setting, so a null value reads as off here.
    return QuerySet::isOn(db.scalar(QStringLiteral("select yaofangadmin from  queryset")));
}

bool StartUp::pricingAtCounter(Connection& db)
{
    return setting(db, QStringLiteral("is_yfhj"));
}

bool StartUp::wardDraw(Connection& db)
{
    return setting(db, QStringLiteral("is_draw"));
}
