/*
 * Builds the outpatient counter's statements over today's charge headers and lines, and runs its
 * writes. reads derives the rows, keys, probe and picked statements that LiveQueue follows from
 * one set of conditions, so keys and rows come back in the same order. The session's
 * AdminRestriction picks the FG procedure variants and narrows the queue to prescriptions with a
 * line of the pharmacist's. Dispensing passes typed procedure parameters, while a return is one
 * composed Exec statement. No state is kept between calls.
 */
#include "OutpatientCounter.h"

#include "StockCheck.h"

#include "db/Connection.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "domain/Status.h"
#include "domain/Units.h"

#include <QStringList>

namespace {

// The prescription number as the return statement writes it, unquoted: a
// whole number, else (a number the charging side wrote otherwise) quoted
// text, so that nothing typed elsewhere runs as part of the statement.
QString numberLiteral(const QVariant& number)
{
    // A value such as " 12 " trims to 12 and is written 12, and "007" is written 7; "12a" fails
    // toInt and goes through Sql::quoted as text.
    bool whole = false;
    const int n = number.toString().trimmed().toInt(&whole);
    return whole ? QString::number(n) : Sql::quoted(number.toString());
}

} // namespace

void OutpatientQueue::normalizeAdminColumns(Connection& db)
{
    // One clause serves both tables, so both updates set admin the same way; rows that already
    // name a pharmacist are left alone.
    const QString unadministered = QStringLiteral(" set admin='' where admin is null");
    db.execute(QStringLiteral("update todayrecipe") + unadministered);
    db.execute(QStringLiteral("update ") + Pharmacy::stockTable(PharmacyKind::Western) + unadministered);
}

QueueReads OutpatientQueue::reads(const OutpatientQueueFilter& filter, const Session& session)
{
    QStringList lines;
    const QString item = QStringLiteral("item");
    lines << QStringLiteral("where ")
            + (filter.kind ? Pharmacy::itemCondition(item, *filter.kind) : Pharmacy::anyItemCondition(item));
    // The waiting view reads charged headers and the dispensed view reads dispensed ones; picked
    // reuses this same clause.
    const QString state = Status::is(QStringLiteral("status"), filter.waiting ? Status::charged() : Status::dispensed());
    lines << QStringLiteral("and ") + state;
    // Read from the queue index alone, over the kind and view whatever the
    // pharmacist: a charge joins with the newest time, a dispensing or a
    // return changes the count.
    const QString table = QStringLiteral(" from todaybalancedetail\n");
    const QString from = table + lines.join(QLatin1Char('\n'));
    // The probe takes the lines before the restriction below is appended, so it reads the same for
    // every pharmacist; appending the restriction above this point would tie the probe to one
    // user. It yields one row of two figures: the count and the newest time.
    const QString probe = QStringLiteral("select (select count(*)") + from + QStringLiteral("),(select max(time)") + from
                          + QLatin1Char(')');
    // The prescriptions with a line of the pharmacist's, each looked up in
    // the lines' (admin, serialnumber) index.
    if (session.AdminRestriction)
        lines << QStringLiteral(" and exists(select 1 from todayrecipe r where r.admin='") + Sql::text(session.CurrentUserName)
                + QStringLiteral("' and r.serialnumber=todaybalancedetail.serialnumber)");
    // From here on the conditions include the restriction, so in that mode both rows and keys list
    // only the pharmacist's prescriptions.
    const QString conditions = lines.join(QLatin1Char('\n'));
    const QString columns = QStringLiteral("select serialnumber,number,name,jiesuanfangshi,item,trueprice,doctor,"
                                           "operator,time,amount,unitprice");
    const QString order = QStringLiteral("\norder by time");
    QueueReads reads;
    reads.rows = columns + table + conditions + order;
    // Same table, conditions and order as rows, so the n-th key belongs to the n-th row; its three
    // columns follow keyFields' order.
    reads.keys = QStringLiteral("select serialnumber,number,item") + table + conditions + order;
    // In the view's state: a serial number may hold headers in another.
    reads.picked = columns + table + QStringLiteral("where ") + state + QStringLiteral("\nand serialnumber");
    reads.probe = probe;
    reads.keyFields = QStringList{QStringLiteral("serialnumber"), QStringLiteral("number"), QStringLiteral("item")};
    return reads;
}

QString OutpatientQueue::linesStatement()
{
    return QStringLiteral("select * from todayrecipe \nwhere serialnumber=:serialnumber\nand number=:number order by number2");
}

void OutpatientQueue::lineTotals(Dataset::Row& line, const QVariant& prescriptionDoses)
{
    const double multiple = doses(line.value(QStringLiteral("multiple")));
    const double whole = Units::lineQuantity(line.value(QStringLiteral("amount")).toDouble(), multiple);
    const double headerDoses = prescriptionDoses.toDouble();
    // The header's doses win when positive: a header amount of 7 over a line with multiple 1 gives
    // 7, while a null or 0 header falls back to the line's multiple.
    const double prescribed = headerDoses > 0 ? headerDoses : multiple;
    line.setValue(QStringLiteral("num"), whole);
    // Money uses the line's own multiple, not the header's doses.
    line.setValue(QStringLiteral("total"), line.value(QStringLiteral("price")).toDouble() * multiple);
    line.setValue(QStringLiteral("doses"), prescribed);
    // In the header's example, num 210 over 7 doses gives perdose 30; when no dose count is
    // positive the whole quantity is kept, so nothing is divided by zero.
    line.setValue(QStringLiteral("perdose"), prescribed > 0 ? whole / prescribed : whole);
}

bool OutpatientDispensing::stillWaiting(Connection& db, const OutpatientPrescription& prescription)
{
    return Dispensing::stillWaiting(db, QStringLiteral("todaybalancedetail"), prescription.serialnumber,
                                 prescription.number);
}

QString OutpatientDispensing::procedure(const Session& session)
{
    return session.AdminRestriction ? QStringLiteral("MZHFAYAOFG") : QStringLiteral("MZHFAYAO");
}

void OutpatientDispensing::dispense(Connection& db, const QString& procedure, const OutpatientPrescription& prescription,
                                    const Signatures& signatures)
{
    // The flag comes from the item's kind; the serial number and signatures go as fixed-size char
    // parameters and the number as a small integer.
    db.callProcedure(procedure,
                     {{QStringLiteral("@Flag"), ProcParam::Int, 0, Pharmacy::flag(prescription.kind())},
                      {QStringLiteral("@SerialNumber"), ProcParam::Char, 50, prescription.serialnumber},
                      {QStringLiteral("@Number"), ProcParam::SmallInt, 0, prescription.number.toInt()},
                      {QStringLiteral("@FayaoName"), ProcParam::Char, 10, signatures.checker},
                      {QStringLiteral("@QuyaoName"), ProcParam::Char, 10, signatures.fetcher}});
}

bool OutpatientReturn::procedureInstalled(Connection& db)
{
    return db.procedureExists(QStringLiteral("MZHTuiYao"));
}

void OutpatientReturn::returnPrescription(Connection& db, const Session& session,
                                          const OutpatientPrescription& prescription, const Signatures& signatures)
{
    // Arguments in order: flag, serial number, number, checker, fetcher, unit price. Sql::text is
    // placed inside quotes written here, while numberLiteral supplies its own quotes when the
    // number is not whole.
    db.execute((session.AdminRestriction ? QStringLiteral("Exec MZHTuiYaoFG ") : QStringLiteral("Exec MZHTuiYao "))
               + QString::number(Pharmacy::flag(prescription.kind())) + QStringLiteral(",'")
               + Sql::text(prescription.serialnumber) + QStringLiteral("',") + numberLiteral(prescription.number)
               + QStringLiteral(",'") + Sql::text(signatures.checker) + QStringLiteral("','")
               + Sql::text(signatures.fetcher) + QStringLiteral("',") + Sql::number(prescription.unitprice.toDouble()));
}

QString ChargeDetail::ofSerialNumber(const QString& serialnumber)
{
    return QStringLiteral("select * from todaybalancedetail where serialnumber=") + Sql::quoted(serialnumber);
}

QString ChargeDetail::ofPatient(const QString& name)
{
    return QStringLiteral("select * from todaybalancedetail where name=") + Sql::quoted(name);
}
