/*
 * Builds the fund statistics statements as text. methods() reads the distinct settlement methods
 * of the outpatient drug lines. lines() turns each of those methods into one SUM column, then
 * appends the operator, item, period and grouping lines. The list passed to lines() should come
 * from methods() for the same Data, since the column aliases are taken from it. Inpatient data
 * ignores the list and reads wardbalancedetail.
 */
#include "FundStatistics.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "domain/Status.h"

namespace {

// Settled maps to balancedetail and anything else to todaybalancedetail; lines() never calls it
// for inpatient data.
QString outpatientTable(FundStatistics::Data data)
{
    return data == FundStatistics::Data::Settled ? QStringLiteral("balancedetail") : QStringLiteral("todaybalancedetail");
}

// The settlement method a line counts under. A settled charge paid by a
// method the hospital no longer lists counts as cash; the charge itself keeps
// the method it was paid by. A line without a method keeps none.
QString methodOf(FundStatistics::Data data)
{
    const QString column = outpatientTable(data) + QStringLiteral(".jiesuanfangshi");
    // Only settled lines are checked against the jiesuan list; unsettled lines compare the raw
    // method.
    if (data != FundStatistics::Data::Settled)
        return column;
    return QStringLiteral("(case when ") + column + QStringLiteral(" is null or ") + column
           + QStringLiteral(" in (select jiesuanfangshi from jiesuan) then ") + column + QStringLiteral(" else '现金' end)");
}

} // namespace

QStringList FundStatistics::methods(Connection& db, Data data)
{
    const QString status = QStringLiteral("status");
    // For settled data the distinct values are the mapped methods, so all methods missing from
    // jiesuan collapse into one 现金 entry.
    const QString method = data == Data::Settled ? methodOf(data) : QStringLiteral("jiesuanfangshi");
    const ResultSet rs = db.query(QStringLiteral("select distinct ") + method + QStringLiteral(" FROM ") + outpatientTable(data)
                                  + QStringLiteral(" where (") + status + QStringLiteral(" =")
                                  + Status::literal(Status::charged()) + QStringLiteral(" or ")
                                  + Status::is(status, Status::dispensed()) + QStringLiteral(") and ")
                                  + Pharmacy::anyItemCondition(QStringLiteral("item")));
    QStringList methods;
    // A null method reads as an empty string, which lines() skips instead of making a column.
    for (const auto& row : rs.rows)
        methods << row.value(0).toString();
    return methods;
}

QStringList FundStatistics::lines(const Query& q, const QStringList& methods)
{
    const QString status = QStringLiteral("status");
    const QString group = q.byDoctor ? QStringLiteral("SELECT doctor AS 开单医师, ") : QStringLiteral("SELECT section AS 开单科室, ");
    QStringList lines;
    // Ward lines get no method columns, and only dispensed lines count.
    if (q.data == Data::Inpatient) {
        lines << group + QStringLiteral("SUM(totalprice) AS 药费, SUM(totalprice) AS 合计 FROM wardbalancedetail where (")
                     + Status::is(status, Status::dispensed()) + QStringLiteral(")")
                     + (q.byDoctor ? QString() : QStringLiteral(" "));
    } else {
        const QString table = outpatientTable(q.data);
        QString columns;
        // E.g. a settled line with trueprice 10 and jiashou 2 under a listed method adds 8 to that
        // method's column, 2 to 诊断费 and 10 to 合计.
        for (const QString& method : methods) {
            // A line without a method matches no column; it counts in 合计.
            if (method.isEmpty())
                continue;
            // The method names its column as a quoted alias, so that a method
            // with a blank, a bracket or a quote still names it.
            columns += QStringLiteral("SUM(CASE ") + methodOf(q.data) + QStringLiteral("  WHEN '") + Sql::text(method)
                       + QStringLiteral("' THEN ") + table + QStringLiteral(".trueprice-") + table
                       + QStringLiteral(".jiashou  ELSE '' END) AS ") + Sql::quoted(method) + QStringLiteral(",");
        }
        lines << group + columns + QStringLiteral(" SUM(jiashou) AS 诊断费 ,SUM(trueprice) AS '合计' FROM ") + table
                     + QStringLiteral(" where (") + Status::is(status, Status::dispensed()) + QStringLiteral(" or ")
                     + Status::is(status, Status::charged()) + QStringLiteral(")")
                     + (q.data == Data::Settled ? QStringLiteral(" ") : QString());
    }
    // An empty operator name adds no line, so every operator counts.
    if (!q.operatorName.isEmpty())
        lines << QStringLiteral(" and operator = ") + Sql::quoted(q.operatorName);
    const QString item = QStringLiteral("item");
    lines << QStringLiteral(" and ")
                 + (q.kind ? Pharmacy::itemCondition(item, *q.kind) : Pharmacy::anyItemCondition(item));
    // The period is matched on dispensing time for ward lines, settlement time for settled lines
    // and booking time for unsettled lines.
    const QString column = q.data == Data::Inpatient ? QStringLiteral("fayaotime")
                           : q.data == Data::Settled ? QStringLiteral("jiezhangtime")
                                                     : QStringLiteral("time");
    lines << QStringLiteral(" and ") + column + QStringLiteral(" between '") + Sql::dateTime(q.period.start)
                 + QStringLiteral("' and '") + Sql::dateTime(q.period.end) + QStringLiteral("'");
    // The grouping follows byDoctor, the same choice that named the first column.
    lines << (q.byDoctor ? QStringLiteral(" GROUP BY doctor ORDER BY doctor ")
                         : QStringLiteral(" GROUP BY section ORDER BY section "));
    return lines;
}
