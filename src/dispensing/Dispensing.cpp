/*
 * Two checks the counters share: whether queryset's tuiyao setting forbids returns, and whether a
 * prescription header has the charged status at this moment.
 */
#include "Dispensing.h"

#include "db/Connection.h"
#include "db/QuerySet.h"
#include "db/Sql.h"
#include "domain/Status.h"

bool Dispensing::returnsForbidden(Connection& db)
{
    return QuerySet::read(db).on(QStringLiteral("tuiyao"));
}

bool Dispensing::stillWaiting(Connection& db, const QString& table, const QString& serialnumber, const QVariant& number)
{
    // The header is picked by both serial number and number, each passed through Sql::text; the
    // table name goes in as given.
    const ResultSet header = db.query(QStringLiteral("select * from ") + table + QStringLiteral(" where serialnumber='")
                                      + Sql::text(serialnumber) + QStringLiteral("' and number='")
                                      + Sql::text(number.toString()) + QLatin1Char('\''));
    const int status = header.columnIndex(QStringLiteral("status"));
    // No row, or a table without a status column, counts as not waiting; only the first row's
    // status is compared.
    return !header.rows.isEmpty() && status >= 0 && header.rows.first()[status].toString() == Status::charged();
}
