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
    bool whole = false;
    const int n = number.toString().trimmed().toInt(&whole);
    return whole ? QString::number(n) : Sql::quoted(number.toString());
}

} // namespace

void OutpatientQueue::normalizeAdminColumns(Connection& db)
{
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
    lines << QStringLiteral("and ")
            + Status::is(QStringLiteral("status"), filter.waiting ? Status::charged() : Status::dispensed());
    if (session.AdminRestriction)
        lines << QStringLiteral(" and serialnumber in(select serialnumber from todayrecipe where admin='")
                + Sql::text(session.CurrentUserName) + QStringLiteral("')");
    const QString conditions = lines.join(QLatin1Char('\n'));
    const QString table = QStringLiteral(" from todaybalancedetail\n");
    QueueReads reads;
    reads.rowsOrder = QStringLiteral("order by time");
    reads.rows = QStringLiteral("select serialnumber,number,name,jiesuanfangshi,item,trueprice,doctor,operator,time,"
                                "amount,unitprice")
                 + table + conditions + QLatin1Char('\n') + reads.rowsOrder;
    reads.keys = QStringLiteral("select serialnumber,number,item") + table + conditions + QLatin1Char('\n')
                 + reads.rowsOrder;
    // Charges join with the newest time; a dispensed or returned one changes
    // the count, and one swapped for another the money.
    reads.probe = QStringLiteral("select count(*),max(time),sum(trueprice)") + table + conditions;
    reads.keyFields = QStringList{QStringLiteral("serialnumber"), QStringLiteral("number"), QStringLiteral("item")};
    reads.pickedBy = QStringLiteral("serialnumber");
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
    const double prescribed = headerDoses > 0 ? headerDoses : multiple;
    line.setValue(QStringLiteral("num"), whole);
    line.setValue(QStringLiteral("total"), line.value(QStringLiteral("price")).toDouble() * multiple);
    line.setValue(QStringLiteral("doses"), prescribed);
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
