/*
 * Builds the finance reconciliation summary in the shared working table caiwuhuizong, and gives
 * the statements and pick lists its window uses. build() runs as one transaction. It resets the
 * table to one row per charge group, fills in each group's outpatient and inpatient takings, adds
 * the income total and sets the display order. It then appends the patient counts, the deposit
 * figures and the all-time ward cash rows. report() reads the result in display order, and a
 * filter left empty adds no condition.
 */
#include "Reconciliation.h"

#include "PickList.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Sql.h"
#include "domain/PharmacyKind.h"
#include "domain/Status.h"

namespace {

// The first entry of each pick list below.
const QString kAll = QStringLiteral("全部");

// A sum read back into an inserted value: plain decimal, at most 15
// significant digits (what the working table's columns can hold and more).
QString amount(double value)
{
    // Example: 0.1 + 0.2 is 0.30000000000000004 as a double, and at 15 significant digits it
    // becomes 0.3 before Sql::number writes it.
    return Sql::number(QString::number(value, 'g', 15).toDouble());
}

double sumOf(const ResultSet& rs, const char* field)
{
    const int c = rs.columnIndex(QLatin1String(field));
    // A sum over no rows comes back as NULL, which reads as 0, as do an empty result and a missing
    // column.
    return rs.rows.isEmpty() || c < 0 ? 0 : rs.rows.first().at(c).toDouble();
}

// " and column='value'" when the filter is in force.
QString equals(const QString& column, const QString& value)
{
    // Example: equals("operator", value) gives " and operator=" followed by Sql::quoted(value); an
    // empty value gives nothing.
    return value.isEmpty() ? QString() : QStringLiteral(" and ") + column + QStringLiteral("=") + Sql::quoted(value);
}

// " and wardnumber in(select wardnumber from wardbeinhospital where column='value')"
// when the filter is in force; `in` is how the statement writes the test.
QString patientsWhere(const QString& in, const QString& column, const QString& value)
{
    // Unlike equals(), the value is escaped with Sql::text and quoted here. With "=", SQL Server
    // needs the subquery to yield at most one ward number.
    return value.isEmpty() ? QString()
                           : QStringLiteral(" and wardnumber ") + in
                                 + QStringLiteral("(select wardnumber from wardbeinhospital where ") + column
                                 + QStringLiteral("='") + Sql::text(value) + QStringLiteral("')");
}

QString notReturned()
{
    return QStringLiteral(" and not ") + Status::is(QStringLiteral("status"), Status::returned());
}

} // namespace

QString Reconciliation::workingTable()
{
    return QStringLiteral("select * from caiwuhuizong");
}

// Ordered by the px values build() sets; workingTable() gives the same rows unordered.
QString Reconciliation::report()
{
    return QStringLiteral("select * from caiwuhuizong order by px");
}

QStringList Reconciliation::operators(Connection& db)
{
    // The bracketed table name holds no "select", so PickList builds "select [name] from [caozuo]
    // " and puts kAll first.
    return PickList::read(db, kAll, QStringLiteral("[caozuo]"), QStringLiteral("name"), QString());
}

QStringList Reconciliation::methods(Connection& db)
{
    return PickList::read(db, kAll, QStringLiteral("[jiesuan]"), QStringLiteral("jiesuanfangshi"), QString());
}

QStringList Reconciliation::wards(Connection& db)
{
    // The condition keeps only the sections of one type.
    return PickList::read(db, kAll, QStringLiteral("[section]"), QStringLiteral("section"),
                          QStringLiteral(" where type='住院'"));
}

QString Reconciliation::inpatients()
{
    return QStringLiteral("select * from wardbeinhospital");
}

QString Reconciliation::inpatientByNumber(const QString& wardNumber)
{
    // The number is passed through Sql::quoted, as the name is in the next statement.
    return QStringLiteral("select * from wardbeinhospital where wardnumber=") + Sql::quoted(wardNumber);
}

QString Reconciliation::inpatientsByName(const QString& name)
{
    return QStringLiteral("select * from wardbeinhospital where name=") + Sql::quoted(name);
}

void Reconciliation::build(Connection& db, const Filter& f)
{
    // period holds the start, a closing quote, " and '", the end and its closing quote. Every use
    // writes "between '" in front of it, so the opening quote comes from the statement.
    const QString period = Sql::dateTime(f.start) + QStringLiteral("' and '") + Sql::dateTime(f.end)
                           + QStringLiteral("'");
    const QString opLine = equals(QStringLiteral("operator"), f.operatorName);
    const QString methodLine = equals(QStringLiteral("jiesuanfangshi"), f.method);
    // The one method filter is tested against jiesuanfangshi on outpatient lines and against
    // paytype on inpatient records.
    const QString paytypeLine = equals(QStringLiteral("paytype"), f.method);
    // The operator filter tested against the settling operator, used by the discharge-based
    // figures.
    const QString settledBy = equals(QStringLiteral("jiesuanoperator"), f.operatorName);
    const QString paytypeIn = patientsWhere(QStringLiteral("in"), QStringLiteral("paytype"), f.method);
    // Ward, inpatient number and name of the inpatient part.
    const QString patientLines = patientsWhere(QStringLiteral("in"), QStringLiteral("wardname"), f.ward)
                                 + patientsWhere(QStringLiteral("="), QStringLiteral("wardnumber"), f.wardNumber)
                                 + patientsWhere(QStringLiteral("in "), QStringLiteral("name"), f.patientName);

    // By finance category the drug rows are the charge items, by accounting
    // department the pharmacies.
    const QString group = f.byCategory ? QStringLiteral("caiwu") : QStringLiteral("checkto");
    const auto drugLabel = [&f](PharmacyKind kind) {
        return f.byCategory ? Pharmacy::chargeItem(kind) : Pharmacy::name(kind);
    };
    const QString westernItem = Pharmacy::itemCondition(QStringLiteral("item"), PharmacyKind::Western);
    const QString herbalItem = Pharmacy::itemCondition(QStringLiteral("item"), PharmacyKind::Herbal);

    // Everything below, including the delete of the working table, is committed together at the
    // end.
    Connection::Transaction transaction(db);
    db.execute(QStringLiteral("delete from caiwuhuizong"));

    // One row per group value ever charged, and the two diagnosis-fee rows.
    db.execute(QStringLiteral("insert into caiwuhuizong (caiwu)(select distinct ") + group
               + QStringLiteral(" from balancedetail)"));
    db.execute(QStringLiteral("insert into caiwuhuizong (caiwu)(select distinct ") + group
               + QStringLiteral(" from wardbalancedetail)"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu)values('西药诊断费')"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu)values('中药诊断费')"));
    const QString temp = QStringLiteral("#temp_caiwu") + Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    // A value charged in both detail tables was inserted twice, so the copy through a temporary
    // table leaves each group value once. The timestamp makes the name differ from second to
    // second, and the # prefix makes it a session-local temporary table in SQL Server.
    db.execute(QStringLiteral("select distinct caiwu into ") + temp + QStringLiteral(" from caiwuhuizong"));
    db.execute(QStringLiteral("delete from caiwuhuizong"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu)(select distinct caiwu from ") + temp
               + QStringLiteral(")"));
    db.execute(QStringLiteral("drop table ") + temp);

    // Outpatient: the settled takings of each group, the drug rows without
    // their surcharge, and the surcharges as the diagnosis-fee rows.
    const QString outpatientFilters = notReturned() + opLine + methodLine;
    // Every row first gets the sum of its group. A group with no matching line gets NULL, which is
    // set to 0 further down.
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=(select sum(trueprice) from balancedetail where balancedetail.")
               + group + QStringLiteral("=caiwuhuizong.caiwu and jiezhangtime between '") + period
               + outpatientFilters + QStringLiteral(")"));
    // This must follow the update above. It overwrites the drug rows (both pharmacy labels and the
    // two fixed labels) with the takings less their surcharge jiashou.
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=(select sum(trueprice-jiashou) from balancedetail where  balancedetail.")
               + group + QStringLiteral("=caiwuhuizong.caiwu and jiezhangtime between '") + period
               + outpatientFilters + QStringLiteral(") where (caiwu='") + drugLabel(PharmacyKind::Western)
               + QStringLiteral("' or caiwu='") + drugLabel(PharmacyKind::Herbal)
               + QStringLiteral("' or caiwu='新门诊西药费' or caiwu='新门诊草药费')"));
    // The diagnosis-fee rows get the surcharges of the Western and herbal items, under the same
    // period, returned-status, operator and method filters.
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=(select sum(jiashou) from balancedetail where ")
               + westernItem + QStringLiteral(" and jiezhangtime between '") + period + outpatientFilters
               + QStringLiteral(") where caiwu='西药诊断费'"));
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=(select sum(jiashou) from balancedetail where ")
               + herbalItem + QStringLiteral(" and jiezhangtime between '") + period + outpatientFilters
               + QStringLiteral(") where caiwu='中药诊断费'"));

    // Inpatient: by booking time, or the lines of the patients discharged in
    // the period.
    if (!f.bySettlementTime) {
        // This writes into wardbalancedetail itself: non-drug lines without fayaotime take their
        // booking time, so the between test below counts them. Drug lines keep their own
        // fayaotime, and those without one fall outside the period.
        db.execute(QStringLiteral("update wardbalancedetail set fayaotime=time where not ") + westernItem
                   + QStringLiteral(" and not ") + herbalItem + QStringLiteral(" and fayaotime is null"));
        db.execute(QStringLiteral("update caiwuhuizong set zhuyuan=(select sum(totalprice) from wardbalancedetail where wardbalancedetail.")
                   + group + QStringLiteral("=caiwuhuizong.caiwu and fayaotime between '") + period + notReturned()
                   + opLine + paytypeIn + patientLines + QStringLiteral(")"));
    } else {
        // notReturned() comes after the patient subquery closes, so it tests the detail lines. The
        // discharge status, settling operator, pay type and patient filters test the patients.
        db.execute(QStringLiteral("update caiwuhuizong set zhuyuan=(select sum(totalprice) from wardbalancedetail where wardbalancedetail.")
                   + group + QStringLiteral("=caiwuhuizong.caiwu and wardnumber in(select wardnumber from wardbeinhospital where outdatetime between '")
                   + period + QStringLiteral(" and status2='出院'") + settledBy + paytypeLine + patientLines
                   + QStringLiteral(")") + notReturned() + QStringLiteral(")"));
    }

    // Income total.
    const ResultSet totals = db.query(QStringLiteral("select sum(menzhen) as m,sum(zhuyuan) as z from caiwuhuizong"));
    // These sums are read before any count or figure row is inserted, so the income total covers
    // only the group and diagnosis-fee rows. sum skips NULLs, so the zeroing below does not change
    // them.
    const double m = sumOf(totals, "m");
    const double z = sumOf(totals, "z");
    // NULL takings become 0 so every group row shows a number.
    db.execute(QStringLiteral("update caiwuhuizong set menzhen=0 where menzhen is null"));
    db.execute(QStringLiteral("update caiwuhuizong set zhuyuan=0 where zhuyuan is null"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,menzhen,zhuyuan)values('收入合计',") + amount(m)
               + QStringLiteral(",") + amount(z) + QStringLiteral(")"));

    // Display order: the groups by their own order, then the diagnosis
    // fees, the groups without an order, the counts and figures below, and
    // the income total last. A hospital without a category list gives every
    // category the same place.
    if (!f.byCategory)
        db.execute(QStringLiteral("update caiwuhuizong set px=(select top 1 px from section where section=caiwuhuizong.caiwu)"));
    else if (!db.query(QStringLiteral("select * from syscolumns where name='px' and id=object_id('caiwuliebei') ")).rows.isEmpty())
        db.execute(QStringLiteral("update caiwuhuizong set px=(select top 1 px from caiwuliebei where caiwu=caiwuhuizong.caiwu)"));
    // The fixed places 3 and 4 override whatever the lookup gave the diagnosis-fee rows.
    db.execute(QStringLiteral("update caiwuhuizong set px=3 where caiwu='西药诊断费'"));
    db.execute(QStringLiteral("update caiwuhuizong set px=4 where caiwu='中药诊断费'"));
    // Example: groups ordered 1 to 10 give maxOrder 10. Groups without an order then get 11, the
    // count and figure rows get 12 at the end, and the income total gets 255. maxOrder is at least
    // 4 because of the two diagnosis-fee rows.
    const int maxOrder = db.scalar(QStringLiteral("select max(px) as max from caiwuhuizong")).toInt();
    db.execute(QStringLiteral("update caiwuhuizong set px=%1 where px is null").arg(maxOrder + 1));
    db.execute(QStringLiteral("update caiwuhuizong set px=255 where caiwu='收入合计'"));

    // Patient counts (distinct serial or inpatient numbers).
    const auto count = [&db](const QString& sql) { return static_cast<int>(db.query(sql).rows.size()); };
    // The outpatient count uses the operator and method filters, with no returned-status test.
    const int outpatients = count(QStringLiteral("select distinct serialnumber from balancedetail where jiezhangtime between '")
                                  + period + opLine + methodLine);
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,menzhen)values('门诊人次',%1)").arg(outpatients));
    const int admitted = count(QStringLiteral("select distinct wardnumber from wardbeinhospital where indatetime between '")
                               + period + opLine + paytypeLine);
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('入院人次',%1)").arg(admitted));
    // Discharges are filtered by the settling operator, while admissions and current inpatients
    // are filtered by operator.
    const int discharged = count(QStringLiteral("select distinct wardnumber from wardbeinhospital where outdatetime between '")
                                 + period + settledBy + paytypeLine);
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('出院人次',%1)").arg(discharged));
    const int inHospital =
        count(QStringLiteral("select distinct wardnumber from wardbeinhospital where status2='在院'") + opLine + paytypeLine);
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('在院人数',%1)").arg(inHospital));

    // Deposits received and refunded in the period.
    const QString depositFilters = opLine + patientsWhere(QStringLiteral("in "), QStringLiteral("paytype"), f.method);
    // The ">" sign sums receipts and "<" sums refunds, which stay negative.
    const auto deposits = [&](const char* sign) {
        return sumOf(db.query(QStringLiteral("select sum(money) as z from warddeposit where datetime between '") + period
                              + QStringLiteral(" and money") + QLatin1String(sign) + QStringLiteral("0") + depositFilters),
                     "z");
    };
    const double received = deposits(">");
    const double refunded = deposits("<");
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('住院预收金',") + amount(received)
               + QStringLiteral(")"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('退住院金',") + amount(refunded)
               + QStringLiteral(")"));
    // received + refunded nets the refunds out: 5000 received and -1200 refunded give 3800.
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,menzhen,zhuyuan)values('实收现金额',") + amount(m)
               + QStringLiteral(",") + amount(received + refunded) + QStringLiteral(")"));
    // z - refunded adds the refunds back: z of 4000 with -1200 refunded gives 5200.
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('冲减预收金',") + amount(z - refunded)
               + QStringLiteral(")"));

    // Ward cash over all time: taken as deposits, handed in, and the rest.
    const QString cashBy = f.operatorName.isEmpty()
                               ? QString()
                               : QStringLiteral(" where operator=") + Sql::quoted(f.operatorName);
    // warddeposit has no other condition, so its operator filter opens with "where"; jiaokuan
    // already has one, so it takes opLine's "and".
    const double taken = sumOf(db.query(QStringLiteral("select sum(money) as zj from warddeposit") + cashBy), "zj");
    const double handedIn =
        sumOf(db.query(QStringLiteral("select sum(money) as zj from jiaokuan where type='住院'") + opLine), "zj");
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('住院收现累计',") + amount(taken)
               + QStringLiteral(")"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('住院交款累计',") + amount(handedIn)
               + QStringLiteral(")"));
    db.execute(QStringLiteral("insert into caiwuhuizong(caiwu,zhuyuan)values('住院余款累计',") + amount(taken - handedIn)
               + QStringLiteral(")"));

    // Every row inserted since the ordering step has no px. maxOrder + 2 puts these rows after the
    // groups without an order, and before the income total while maxOrder + 2 stays below 255.
    db.execute(QStringLiteral("update caiwuhuizong set px=%1 where px is null").arg(maxOrder + 2));
    // Only here do the rebuilt rows and the fayaotime updates to wardbalancedetail take effect
    // together.
    transaction.commit();
}
