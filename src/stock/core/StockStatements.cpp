/*
 * Builds two statement pieces that several stock modules share: a drug's stock rows, and a between
 * condition over a date-time column.
 */
#include "stock/core/StockStatements.h"

#include "db/Session.h"
#include "db/Sql.h"

namespace StockStatements {

QString drugRows(PharmacyKind pharmacy, const QString& medication, const Session& session)
{
    // The medication name must match exactly. There is no order by, so the database decides which
    // row comes first.
    QString sql = QStringLiteral("select * from ") + Pharmacy::stockTable(pharmacy) + QStringLiteral(" where medication=")
        + Sql::quoted(medication);
    if (session.AdminRestriction)
        sql += QLatin1Char('\n') + session.adminLine();
    return sql;
}

QString between(const QString& column, const Period& period)
{
    // The format adds no times of its own. A whole-day period must therefore already carry
    // 00:00:00 and 23:59:59 in its start and end.
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return column + QStringLiteral(" between ") + Sql::quoted(period.start.toString(format)) + QStringLiteral(" and ")
        + Sql::quoted(period.end.toString(format));
}

}
