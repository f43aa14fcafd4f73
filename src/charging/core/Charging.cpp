#include "charging/core/Charging.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "domain/PharmacyKind.h"
#include "domain/Status.h"

namespace Charging {

void ensureWorkingTables(Connection& db)
{
    const std::pair<const char*, const char*> tables[] = {
        {"tddatatemp", "todaydata"}, {"tdbalancedetailtemp", "todaybalancedetail"}, {"tdrecipetemp", "todayrecipe"}};
    for (const auto& [work, day] : tables) {
        if (!db.query(QStringLiteral("select name from sysobjects where name='%1' and type='U'").arg(QLatin1String(work)))
                 .rows.isEmpty())
            continue;
        db.execute(QStringLiteral("select top 1 * into %1 from %2 where 1=0").arg(QLatin1String(work), QLatin1String(day)));
    }
}

void insertRow(Connection& db, const QString& table, const Values& columns)
{
    QStringList names, values;
    for (const auto& [name, value] : columns) {
        names << name;
        values << Sql::literal(value);
    }
    db.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(table, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
}

Submission submit(Connection& db, const QString& serialNumber)
{
    const QString serial = Sql::quoted(serialNumber);
    const QString where = QStringLiteral(" where serialnumber=") + serial;
    Connection::Transaction transaction(db);
    const ResultSet headers = db.query(QStringLiteral("select * from tdbalancedetailtemp") + where);
    if (headers.rows.isEmpty())
        return Submission::NoHeaders;
    const int trueprice = headers.columnIndex(QStringLiteral("trueprice"));
    const int item = headers.columnIndex(QStringLiteral("item"));
    double total = 0;
    bool drugs = false;
    for (const auto& row : headers.rows) {
        total += row[trueprice].toDouble();
        const QString i = row[item].toString();
        drugs = drugs || i == Pharmacy::chargeItem(PharmacyKind::Western) || i == Pharmacy::chargeItem(PharmacyKind::Herbal);
    }
    if (db.query(QStringLiteral("select * from tddatatemp") + where).rows.isEmpty())
        return Submission::NoPatient;
    const QString t = Sql::number(total);
    db.execute(QStringLiteral("update tddatatemp set totalprice=") + t + QStringLiteral(",xianjin=") + t
               + QStringLiteral(",yibao=0,tongchou=0") + where);
    // Charge items alone leave nothing for the pharmacy to dispense: they are
    // done once charged, so the patient row does not wait for ever and the
    // cashier can settle.
    if (!drugs) {
        for (const char* table : {"tddatatemp", "tdbalancedetailtemp"})
            db.execute(QStringLiteral("update %1 set status='").arg(QLatin1String(table)) + Status::dispensed()
                       + QLatin1Char('\'') + where);
    }
    db.execute(QStringLiteral("insert into todaydata select * from tddatatemp where serialnumber=") + serial);
    db.execute(QStringLiteral("insert into todaybalancedetail select * from tdbalancedetailtemp where serialnumber=")
               + serial);
    db.execute(QStringLiteral("insert into todayrecipe select * from tdrecipetemp where serialnumber=") + serial);
    db.execute(QStringLiteral("delete from tddatatemp where serialnumber=") + serial);
    db.execute(QStringLiteral("delete from tdbalancedetailtemp where serialnumber=") + serial);
    db.execute(QStringLiteral("delete from tdrecipetemp where serialnumber=") + serial);
    transaction.commit();
    return Submission::Submitted;
}

Settlement settle(Connection& db, const QString& user, const QDateTime& openingTime)
{
    const QString u = QStringLiteral("operator='") + Sql::text(user) + QLatin1Char('\'');
    const QString dispensed = QStringLiteral(" and status='") + Status::dispensed() + QLatin1Char('\'');
    const QString settled = QStringLiteral(" and status in ('") + Status::dispensed() + QStringLiteral("','")
        + Status::returned() + QStringLiteral("')");
    Connection::Transaction transaction(db);
    if (!db.query(QStringLiteral("select * from todaydata where ") + u + QStringLiteral(" and status='")
                  + Status::charged() + QLatin1Char('\''))
             .rows.isEmpty())
        return Settlement::StillWaiting;
    const auto patients = db.query(QStringLiteral("select * from todaydata where ") + u + settled).rows.size();
    if (patients == 0)
        return Settlement::NothingLeft;
    const auto period =
        db.query(QStringLiteral("select * from jiezhangjilu where jiezhangoperator='") + Sql::text(user) + QLatin1Char('\''))
            .rows.size();
    double western = 0, herbal = 0, other = 0;
    const ResultSet headers = db.query(QStringLiteral("select * from todaybalancedetail where ") + u + dispensed);
    const int item = headers.columnIndex(QStringLiteral("item"));
    const int trueprice = headers.columnIndex(QStringLiteral("trueprice"));
    for (const auto& row : headers.rows) {
        const QString i = row[item].toString();
        const double money = row[trueprice].toDouble();
        if (i == Pharmacy::chargeItem(PharmacyKind::Western))
            western += money;
        else if (i == Pharmacy::chargeItem(PharmacyKind::Herbal))
            herbal += money;
        else
            other += money;
    }
    insertRow(db, QStringLiteral("jiezhangjilu"),
              {{"zhangmuhao", qlonglong(period)}, {"jiezhangoperator", user}, {"jiezhangtime", openingTime},
               {"xiyaofei", western}, {"caoyaofei", herbal}, {"qitafei", other}, {"totalmoney", western + herbal + other},
               {"menzhenliang", qlonglong(patients)}});
    db.execute(QStringLiteral("insert into data select * from todaydata where ") + u + dispensed);
    db.execute(QStringLiteral("insert into balancedetail select * from todaybalancedetail where ") + u + dispensed);
    db.execute(QStringLiteral("insert into recipe select * from todayrecipe where ") + u + dispensed);
    db.execute(QStringLiteral("delete from todaydata where ") + u + settled);
    db.execute(QStringLiteral("delete from todaybalancedetail where ") + u + settled);
    db.execute(QStringLiteral("delete from todayrecipe where ") + u + settled);
    transaction.commit();
    return Settlement::Settled;
}

}
