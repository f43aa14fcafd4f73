/*
 * Builds the alarm-list and plan-list statements for a pharmacy, fills the alarm rows' calculated
 * fields, and interprets a new request's typed values. condition() turns a filter's category into
 * a where clause around the on-hand expression from Stock. plans() selects yaofangjihua rows by
 * waiting or processed status. waits() and batchList() read datasets the caller already opened,
 * without querying. Nothing is kept between calls.
 */
#include "stock/core/TransferPlan.h"

#include "stock/core/StockStatements.h"

#include "db/Session.h"
#include "db/Sql.h"
#include "domain/Status.h"
#include "domain/Stock.h"


namespace TransferPlan {

namespace {

QString onHand()
{
    // The parentheses keep the on-hand expression one operand, whatever it contains, before it is
    // compared.
    return QLatin1Char('(') + Stock::onHandSql() + QLatin1Char(')');
}

// Any text that is not listed, an empty string included, gives ">".
QString comparisonOperator(const QString& choice)
{
    if (choice == QStringLiteral("小于"))
        return QStringLiteral("<");
    if (choice == QStringLiteral("小于或等于"))
        return QStringLiteral("<=");
    if (choice == QStringLiteral("大于或等于"))
        return QStringLiteral(">=");
    if (choice == QStringLiteral("等于"))
        return QStringLiteral("=");
    return QStringLiteral(">");
}

QString condition(const AlarmFilter& filter)
{
    switch (filter.category) {
    // At alarm means the alarm level is at or above the stock on hand.
    case Category::AtAlarm: return QStringLiteral("alarm>=") + onHand();
    case Category::OutOfStock: return onHand() + QStringLiteral("<=0");
    case Category::ExpiringBy:
        // The expiry date is compared as 'yyyy-MM-dd' text, so a drug expiring on the chosen day
        // is included.
        return QStringLiteral("xiaoqi<=") + Sql::quoted(filter.expiry.toString(QStringLiteral("yyyy-MM-dd")));
    case Category::Quantity: break;
    }
    // Only Quantity reaches this line. For example, "小于或等于" with 20 gives "(on hand)<=" followed
    // by Sql::number(20).
    return onHand() + comparisonOperator(filter.comparison) + Sql::number(filter.quantity);
}

} // namespace

QString startAlarms()
{
    // The start list always reads the Western table with every alarm level of 0 or more. It has no
    // admin restriction and no order.
    return QStringLiteral("select * from ") + Pharmacy::stockTable(PharmacyKind::Western)
        + QStringLiteral(" where alarm>=0");
}

QString startPlans()
{
    return QStringLiteral("select * from yaofangjihua order by time1");
}

QString alarms(const AlarmFilter& filter, const Session& session)
{
    // The admin line is appended after the condition, so it narrows the chosen category rather
    // than replacing it.
    QString sql = QStringLiteral("select * from ") + Pharmacy::stockTable(filter.pharmacy) + QStringLiteral(" where\n")
        + condition(filter);
    if (session.AdminRestriction)
        sql += QLatin1Char('\n') + session.adminLine();
    return sql + QStringLiteral("\norder by medication");
}

QStringList alarmFields()
{
    return {QStringLiteral("store"), QStringLiteral("smallprice")};
}

void calculateAlarm(Dataset::Row& row)
{
    // Unlike the loss list, store keeps the on-hand count as a double, with no cast to a whole
    // number.
    row.setValue(QStringLiteral("store"), Stock::onHand(row.value(QStringLiteral("smallamount")).toDouble(),
                                                        row.value(QStringLiteral("saleamount")).toDouble()));
    const std::optional<double> price = Stock::smallUnitPrice(row.value(QStringLiteral("bigprice")).toDouble(),
                                                              row.value(QStringLiteral("standard")).toDouble());
    row.setValue(QStringLiteral("smallprice"), price ? QVariant(*price) : QVariant());
}

QString plans(PharmacyKind pharmacy, const std::optional<Period>& processed)
{
    const QString requester = QStringLiteral("and ") + Pharmacy::nameCondition(QStringLiteral("yaofang"), pharmacy);
    // Without a period, the waiting requests are listed in request order (time1). With a period,
    // the processed ones within it are listed by processing time (time2).
    if (!processed)
        return QStringLiteral("select * from yaofangjihua where ")
            + Status::is(QStringLiteral("status"), Status::requestWaiting()) + QLatin1Char('\n') + requester
            + QStringLiteral("  order by time1");
    // The herbal pharmacy's processed list has one blank before its order.
    return QStringLiteral("select * from yaofangjihua where ")
        + Status::is(QStringLiteral("status"), Status::requestProcessed()) + QStringLiteral("\nand ")
        + StockStatements::between(QStringLiteral("time2"), *processed) + QLatin1Char('\n') + requester
        + (pharmacy == PharmacyKind::Western ? QStringLiteral("  order by time2") : QStringLiteral(" order by time2"));
}

bool waits(const Dataset& plans, const QString& medication)
{
    // Every row is scanned. A match needs the exact drug name and the waiting status, so a
    // processed request for the drug does not count.
    for (int r = 0; r < plans.recordCount(); ++r)
        if (plans.valueAt(r, QStringLiteral("medication")).toString() == medication
            && plans.valueAt(r, QStringLiteral("status")).toString() == Status::requestWaiting())
            return true;
    return false;
}

std::optional<int> alarmLevel(const QString& typed)
{
    bool whole = false;
    // " 15 " gives 15, while "0", "-2", "2.5" and "abc" give none, because toInt fails or the
    // level is not above 0.
    const int level = typed.trimmed().toInt(&whole);
    return whole && level > 0 ? std::optional(level) : std::nullopt;
}

int requestAmount(PharmacyKind pharmacy)
{
    return pharmacy == PharmacyKind::Western ? 10 : 1000;
}

QString batchList(const Dataset& stock)
{
    QString rows;
    for (int r = 0; r < stock.recordCount(); ++r) {
        // Each row is numbered from 1 and its on-hand count is cut to a whole number. An empty
        // dataset gives an empty string, and two rows give two lines, each ending in "\r\n".
        const auto onHand = static_cast<qint64>(Stock::onHand(stock.valueAt(r, QStringLiteral("smallamount")).toLongLong(),
                                                               stock.valueAt(r, QStringLiteral("saleamount")).toLongLong()));
        rows += QStringLiteral("%1、%2").arg(r + 1).arg(stock.valueAt(r, QStringLiteral("medication")).toString()
                                                   + QStringLiteral(" 批号:")
                                                   + stock.valueAt(r, QStringLiteral("pihao")).toString()
                                                   + QStringLiteral("  库存量："))
            + QStringLiteral("%1%2").arg(onHand).arg(stock.valueAt(r, QStringLiteral("smallunit")).toString())
            + QStringLiteral("\r\n");
    }
    return rows;
}


}
