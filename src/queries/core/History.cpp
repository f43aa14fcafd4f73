/*
 * Turns a HistoryFilter into the three statements of one history search. The constructor picks
 * columns and a base condition for settled outpatient data (balancedetail, recipe) or ward data
 * (wardbalancedetail and wardrecipe joined to wardbeinhospital). It then appends each filter in
 * force to the shared condition. The sum and the prescriptions share that condition, so they count
 * the same rows. Only the status and method filters also reach the lines statement.
 */
#include "queries/core/History.h"

#include "queries/core/Filter.h"

#include "db/Sql.h"
#include "domain/StatisticalDay.h"

namespace {

// With a kind only its charge item matches; without one either item does, in parentheses so the or
// stays inside the and.
QString itemPiece(const std::optional<PharmacyKind>& kind)
{
    const auto item = [](PharmacyKind k) { return QStringLiteral("caiwu = '") + Pharmacy::chargeItem(k) + QLatin1Char('\''); };
    if (kind)
        return QStringLiteral("and ") + item(*kind);
    return QStringLiteral("and (") + item(PharmacyKind::Western) + QStringLiteral(" or ") + item(PharmacyKind::Herbal)
           + QLatin1Char(')');
}

} // namespace

HistorySearch::HistorySearch(const HistoryFilter& f)
{
    const PeriodText days = PeriodText::wholeDays(f.first, f.last);
    QString columns;
    QString where;
    if (!f.ward) {
        columns = QStringLiteral(
            "select serialnumber as '流水号',number as '处方号',name as '姓名',sex as '性别',age as '年龄',trueprice as "
            "'计费',jiesuanfangshi as '结算方式',status as '状态',caiwu as '类别',doctor as '医师',section as '开单科室',"
            "time as '发生时间',jiezhangtime as '结帐时间',operator as '操作员'");
        where = QStringLiteral(" from balancedetail where jiezhangtime between '") + days.start
                     + QStringLiteral("'and '") + days.end + QStringLiteral("'");
        // 金额 is computed here as amount times unit price, whereas ward lines read
        // wardrecipe.price.
        lines_ = QStringLiteral(
            "select medication as '药品名称',amount as '数量',unit as '单位',unitprice as '单价',recipe.amount*unitprice as "
            "'金额',recipe.jiesuanfangshi as '结算方式',recipe.status as '状态',recipe.caiwu as '类别' from recipe where "
            "recipe.serialnumber=:流水号 and recipe.number=:处方号");
    } else {
        // Ward rows take the patient's name, sex, age and payment type from wardbeinhospital
        // through the join on wardnumber.
        columns = QStringLiteral(
            "SELECT wardbalancedetail.serialnumber AS 流水号,number as '处方号', wardbeinhospital.name AS 姓名,"
            "wardbeinhospital.sex AS 性别, wardbeinhospital.age AS 年龄,wardbalancedetail.totalprice AS 计费,"
            "wardbeinhospital.paytype as '结算方式' , wardbalancedetail.status AS 状态,  wardbalancedetail.caiwu AS 类别, "
            "wardbalancedetail.doctor AS 医师,     wardbalancedetail.section AS 开单科室, wardbalancedetail.[time] AS "
            "发生时间,wardbalancedetail.fayaotime as 发药时间,wardbalancedetail.operator AS 操作员");
        where = QStringLiteral(
                         " FROM wardbalancedetail INNER JOIN  wardbeinhospital ON wardbalancedetail.wardnumber = "
                         "wardbeinhospital.wardnumber  where (time between '")
                     + days.start + QStringLiteral("'and '") + days.end + QStringLiteral("')");
        lines_ = QStringLiteral(
            " select medication as '药品名称',amount as '数量',unit as '单位',unitprice as '单价',wardrecipe.price as "
            "'金额',wardbeinhospital.paytype as '结算方式',wardrecipe.status as '状态',wardrecipe.caiwu as '类别' from "
            "wardrecipe INNER JOIN  wardbeinhospital ON wardrecipe.wardnumber = wardbeinhospital.wardnumber where "
            "wardrecipe.serialnumber=:流水号 and wardrecipe.number=:处方号");
    }

    where += itemPiece(f.kind);
    // The name matches anywhere in the patient's name: Sql::text goes inside the literal's own
    // quotes and % signs, while the other filters use Sql::quoted.
    if (!f.name.isEmpty())
        where += QStringLiteral(" and name like '%") + Sql::text(f.name) + QStringLiteral("%'");
    if (!f.age.isEmpty())
        where += QStringLiteral(" and age =") + Sql::quoted(f.age);
    // The serial number is compared whole, qualified by the table of the chosen data.
    if (!f.serial.isEmpty())
        where += (f.ward ? QStringLiteral(" and wardbalancedetail.serialnumber =")
                         : QStringLiteral(" and balancedetail.serialnumber = "))
                 + Sql::quoted(f.serial);
    if (!f.sex.isEmpty())
        where += QStringLiteral(" and sex =") + Sql::quoted(f.sex);
    // A pick list left empty or at 全部 adds nothing.
    if (filterInForce(f.op))
        where += (f.ward ? QStringLiteral(" and wardbalancedetail.operator =") : QStringLiteral(" and operator ="))
                 + Sql::quoted(f.op);
    if (filterInForce(f.doctor))
        where += QStringLiteral(" and doctor =") + Sql::quoted(f.doctor);
    // Status also narrows the lines, so the selected prescription shows only lines of the chosen
    // status.
    if (filterInForce(f.status)) {
        where += QStringLiteral(" and status =") + Sql::quoted(f.status);
        lines_ += QStringLiteral(" and status =") + Sql::quoted(f.status);
    }
    if (filterInForce(f.section))
        where += QStringLiteral(" and section=") + Sql::quoted(f.section);
    // The method likewise narrows both; on ward data it is the inpatient's paytype rather than a
    // per-line method.
    if (filterInForce(f.method)) {
        const QString method = Sql::quoted(f.method);
        where += (f.ward ? QStringLiteral(" and wardbeinhospital.paytype=") : QStringLiteral(" and jiesuanfangshi="))
                 + method;
        lines_ += (f.ward ? QStringLiteral(" and wardbeinhospital.paytype=") : QStringLiteral(" and jiesuanfangshi ="))
                  + method;
    }

    // The total is built after every filter, so it takes the full condition but no ordering; with
    // nothing in force it sums trueprice over every settled western or herbal line of the days.
    totals_ = QStringLiteral("select sum(")
              + (f.ward ? QStringLiteral("wardbalancedetail.totalprice") : QStringLiteral("trueprice"))
              + QStringLiteral(") as 计费") + where;
    prescriptions_ = columns + where + QStringLiteral(" order by 流水号");
}

bool HistorySearch::ageAccepted(const QString& age)
{
    if (age.isEmpty())
        return true;
    // E.g. "45" passes, while "0", "abc" (read as 0) and "130" fail.
    const int years = age.toInt(); // text that is no number counts as 0
    return years >= 1 && years <= 120;
}
