/*
 * Builds the ward counter's statements over ward charge headers joined to the patients in
 * hospital, and runs the writes of ward dispensing and returns. wardQueueLines gives one set of
 * conditions, used with the patients' table for the rows and without it for the keys; LiveQueue
 * matches the two by id. The probe reads the header table alone. Dispensing calls the plain
 * procedure or its FG variant, and markDispensed sets a header's status directly. returnLine
 * returns the lines dataset's current line into stock, creating a stock row when none exists, and
 * resetHeader puts the header back to charged.
 */
#include "WardCounter.h"

#include "StockCheck.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "domain/Status.h"
#include "domain/Units.h"

#include <cmath>

QStringList WardQueue::departments(Connection& db)
{
    // Each section row of that type gives one entry; without a section column each entry is empty
    // text.
    const ResultSet rs = db.query(QStringLiteral("select * from section where type='住院'"));
    const int section = rs.columnIndex(QStringLiteral("section"));
    QStringList out;
    for (const auto& row : rs.rows)
        out << (section >= 0 ? row.at(section).toString() : QString());
    return out;
}

namespace {

// The queue's conditions and order as lines after its select line, with or
// without the patients' table (b); the order is the last line.
QStringList wardQueueLines(const WardQueueFilter& filter, const Session& session, bool patients)
{
    // The lines go in a fixed order so that reads can cut off the last one as the order clause.
    QStringList lines;
    const QString item = QStringLiteral("a.item");
    lines << QStringLiteral("where ")
            + (filter.kind ? Pharmacy::itemCondition(item, *filter.kind) : Pharmacy::anyItemCondition(item));
    const QString status = QStringLiteral("a.status");
    if (filter.waiting)
        lines << QStringLiteral("and ") + Status::is(status, Status::charged());
    // This join condition is added only when b is in the from list; the keys statement leaves it
    // out.
    if (patients)
        lines << QStringLiteral("and a.wardnumber=b.wardnumber");
    if (filter.department)
        lines << QStringLiteral("and a.section=") + Sql::quoted(*filter.department);
    // The dispensed view alone gets the dispensed status and the period's time range; the waiting
    // view has no time limit.
    if (!filter.waiting) {
        lines << QStringLiteral("and ") + Status::is(status, Status::dispensed());
        lines << QStringLiteral("and a.time between '") + Sql::dateTime(filter.period.start) + QStringLiteral("' and '")
                + Sql::dateTime(filter.period.end) + QLatin1Char('\'');
    }
    if (session.AdminRestriction)
        // The prescriptions with a line of the pharmacist's, each looked up
        // in the lines' (admin, serialnumber) index.
        lines << QStringLiteral(" and exists(select 1 from wardrecipe r where r.admin='") + Sql::text(session.CurrentUserName)
                + QStringLiteral("' and r.serialnumber=a.serialnumber)");
    // This must stay the last append: reads takes lines.last() as the order clause and the rest as
    // conditions.
    switch (filter.order) {
    case WardQueueFilter::Order::WardNumber: lines << QStringLiteral(" order by a.wardnumber"); break;
    case WardQueueFilter::Order::DispensingTime: lines << QStringLiteral(" order by fayaotime"); break;
    case WardQueueFilter::Order::Time: lines << QStringLiteral(" order by time"); break;
    }
    return lines;
}

// A comma join; the join condition comes from wardQueueLines or from picked.
const QString kWardTables = QStringLiteral(" from wardbalancedetail a,wardbeinhospital b");

} // namespace

QueueReads WardQueue::reads(const WardQueueFilter& filter, const Session& session)
{
    const QStringList lines = wardQueueLines(filter, session, true);
    // Takes every line but the order line, so the rows statement can put the order back after
    // them.
    const QString conditions = QStringList(lines.mid(0, lines.size() - 1)).join(QLatin1Char('\n'));
    const QString columns = QStringLiteral("select a.id,a.serialnumber,a.number,a.wardnumber,b.paytype as yibao,"
                                           "b.name as name,a.item,a.totalprice,a.doctor,a.operator,a.time,a.fayaotime");
    QueueReads reads;
    // The keys statement below repeats the same filter, restriction and order without the
    // patients, so its ids come in the rows' order. It reads only id, matching keyFields.
    reads.rows = columns + kWardTables + QLatin1Char('\n') + conditions + QLatin1Char('\n') + lines.last();
    // The keys without the patients: a header whose patient is missing is
    // looked for among the rows that joined and simply not found.
    reads.keys = QStringLiteral("select a.id from wardbalancedetail a\n")
                 + wardQueueLines(filter, session, false).join(QLatin1Char('\n'));
    // Picks rows by a.id in(...) with the patient join but no status, kind or department
    // condition; the keys already read decide which rows belong.
    reads.picked = columns + kWardTables + QStringLiteral("\nwhere a.wardnumber=b.wardnumber\nand a.id");
    // Read from the queue index alone, over the kind and view whatever the
    // department or the pharmacist: a charge joins with the newest time, a
    // return changes the count, and a dispensing anywhere the newest
    // dispensing time (the fayaotime index), so that one prescription
    // dispensed and another given back between two ticks still show.
    // Each figure its own select, so that the newest of each is the last
    // entry of its index rather than a comparison per row.
    QStringList range;
    const QString item = QStringLiteral("item");
    range << QStringLiteral("where ")
             + (filter.kind ? Pharmacy::itemCondition(item, *filter.kind) : Pharmacy::anyItemCondition(item));
    range << QStringLiteral("and ")
             + Status::is(QStringLiteral("status"), filter.waiting ? Status::charged() : Status::dispensed());
    // The probe follows the view's kind, status and period but not the department or restriction,
    // so a change in any department still counts as a possible change.
    if (!filter.waiting)
        range << QStringLiteral("and time between '") + Sql::dateTime(filter.period.start) + QStringLiteral("' and '")
                     + Sql::dateTime(filter.period.end) + QLatin1Char('\'');
    const QString from = QStringLiteral(" from wardbalancedetail\n") + range.join(QLatin1Char('\n'));
    // Returns one row of three figures: the count, the newest time, and the newest fayaotime over
    // the whole table with no condition.
    reads.probe = QStringLiteral("select (select count(*)") + from + QStringLiteral("),(select max(time)") + from
                  + QStringLiteral("),(select max(fayaotime) from wardbalancedetail)");
    reads.keyFields = QStringList{QStringLiteral("id")};
    return reads;
}

QString WardQueue::linesStatement(bool waiting)
{
    // These lines are filtered by the view's status, so the waiting view shows only lines that are
    // still charged.
    return QStringLiteral("select * from wardrecipe where serialnumber=:serialnumber and number=:number and ")
        + Status::is(QStringLiteral("status"), waiting ? Status::charged() : Status::dispensed())
        + QStringLiteral(" order by number2");
}

void WardDispensing::repairNumbers(Connection& db)
{
    // Both tables get the same '1', so after the repair a header and its lines still match on
    // number.
    db.execute(QStringLiteral("update wardbalancedetail set number='1' where number='' or number is null"));
    db.execute(QStringLiteral("update wardrecipe set number='1' where number='' or number is null"));
}

bool WardDispensing::stillWaiting(Connection& db, const WardPrescription& prescription)
{
    return Dispensing::stillWaiting(db, QStringLiteral("wardbalancedetail"), prescription.serialnumber, prescription.number);
}

void WardDispensing::markDispensed(Connection& db, const WardPrescription& prescription)
{
    // Updates by id alone and leaves the header's other fields as they are; the id goes into the
    // text as read.
    db.execute(QStringLiteral("update wardbalancedetail set ") + Status::is(QStringLiteral("status"), Status::dispensed())
               + QStringLiteral(" where id=") + prescription.id.toString());
}

QString WardDispensing::procedure(const Session& session)
{
    return session.AdminRestriction ? QStringLiteral("ZHYFAYAOFG") : QStringLiteral("ZHYFAYAO");
}

void WardDispensing::dispense(Connection& db, const QString& procedure, const WardPrescription& prescription,
                              const Signatures& signatures)
{
    // The number as read: a whole number goes as one.
    bool numeric = false;
    // For example, "3" is sent as 3, while "3a" fails toInt and the variant goes as read.
    const int n = prescription.number.toString().toInt(&numeric);
    db.callProcedure(procedure,
                     {{QStringLiteral("@Flag"), ProcParam::Int, 0, Pharmacy::flag(prescription.kind())},
                      {QStringLiteral("@SerialNumber"), ProcParam::Char, 50, prescription.serialnumber},
                      {QStringLiteral("@Number"), ProcParam::SmallInt, 0, numeric ? QVariant(n) : prescription.number},
                      {QStringLiteral("@ID"), ProcParam::Int, 0, prescription.id.toInt()},
                      {QStringLiteral("@FayaoName"), ProcParam::Char, 10, signatures.checker},
                      {QStringLiteral("@QuyaoName"), ProcParam::Char, 10, signatures.fetcher}});
}

void WardReturn::returnLine(const Session& session, Dataset& lines, PharmacyKind kind, const Signatures& signatures,
                            Mode mode, bool unknownType)
{
    // Works on the lines dataset's current record, so the caller must position it first; the same
    // record is edited at the end.
    const DispenseLine line = currentDispenseLine(lines);
    Dataset stock(session.db());
    stock.setSql(stockLookupSql(kind, line.medication, session));
    stock.open();
    if (stock.isEmpty()) {
        // The new row counts in the line's unit.
        const double quantity = Units::lineQuantity(line.amount, line.multiple);
        stock.append();
        stock.setValue(QStringLiteral("producingarea"), QStringLiteral("退药未知"));
        stock.setValue(QStringLiteral("smallunit"), line.unit);
        stock.setValue(QStringLiteral("bigunit"), line.unit);
        stock.setValue(QStringLiteral("standard"), 1);
        stock.setValue(QStringLiteral("storeamount"), quantity);
        stock.setValue(QStringLiteral("smallamount"), std::llround(quantity));
        stock.setValue(QStringLiteral("saleamount"), 0);
        stock.setValue(QStringLiteral("code"), lines.value(QStringLiteral("code")));
        stock.setValue(QStringLiteral("medication"), line.medication);
        // Both prices come from the line's unitprice.
        stock.setValue(QStringLiteral("costprice"), lines.value(QStringLiteral("unitprice")));
        stock.setValue(QStringLiteral("bigprice"), lines.value(QStringLiteral("unitprice")));
        stock.setValue(QStringLiteral("tebiejia"), 0);
        stock.setValue(QStringLiteral("times"), 1);
        stock.setValue(QStringLiteral("alarm"), 5);
        stock.setValue(QStringLiteral("pihao"), lines.value(QStringLiteral("pihao")));
        // The type is written only when the caller marks it unknown.
        if (unknownType)
            stock.setValue(QStringLiteral("type"), QStringLiteral("退药未知"));
        stock.post();
    } else {
        const Units::LineUnit unit =
            Units::of(line.unit, stock.text(QStringLiteral("smallunit")), stock.text(QStringLiteral("bigunit")));
        // In single-line mode, a line in neither unit returns before anything is written, so the
        // line keeps its status. Other modes go on with back at 0.
        if (unit == Units::LineUnit::Other && mode == Mode::SingleLine)
            return;
        const double back = Units::smallUnits(unit, line.amount, line.multiple, stock.number(QStringLiteral("standard")));
        // A zero quantity writes nothing to the stock row.
        if (back != 0) {
            stock.edit();
            // saleamount drops by the returned small units, rounded: 40 less 12.4 gives 28.
            stock.setValue(QStringLiteral("saleamount"), std::llround(stock.number(QStringLiteral("saleamount")) - back));
            stock.post();
        }
    }
    // In either stock branch, the line goes back to charged with the return's signatures in fayao
    // and quyao.
    lines.edit();
    lines.setValue(QStringLiteral("fayao"), signatures.checker);
    lines.setValue(QStringLiteral("quyao"), signatures.fetcher);
    lines.setValue(QStringLiteral("status"), Status::charged());
    lines.post();
}

void WardReturn::resetHeader(Connection& db, const WardPrescription& prescription)
{
    // Sets the header back to charged by id; returnLine sets its lines one by one.
    db.execute(QStringLiteral("update wardbalancedetail set ") + Status::is(QStringLiteral("status"), Status::charged())
               + QStringLiteral(" where id=") + prescription.id.toString());
}
