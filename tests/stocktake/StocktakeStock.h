/*
 * addStock turns one StockRow into a single insert into the named table, quoting text values
 * through Sql::text and writing numbers through QString::number or Sql::number. The producer, both
 * units, storeamount and times are the same for every row.
 */
#pragma once

// Stock rows for the stocktake tests: one statement per row, the figures that
// matter named, the rest fixed.

#include "db/Connection.h"
#include "db/Sql.h"

#include <QString>

struct StockRow {
    QString code;
    QString medication;
    QString pihao = QStringLiteral("B1");
    int standard = 10;
    double costprice = 10;
    double bigprice = 12;
    int smallamount = 100;
    int saleamount = 0;
    QString admin{};
    QString type = QStringLiteral("西药");
    int alarm = 5;
};

inline void addStock(Connection& db, const QString& table, const StockRow& r)
{
    // q wraps Sql::text of a value in single quotes. costprice also fills tebiejia and tebiejia2,
    // and the values follow the order of the column list.
    const auto q = [](const QString& s) { return QLatin1Char('\'') + Sql::text(s) + QLatin1Char('\''); };
    db.execute(QStringLiteral("insert into ") + table
               + QStringLiteral(" (code, medication, producingarea, bigunit, smallunit, standard, bigprice, costprice, "
                                "tebiejia, tebiejia2, storeamount, smallamount, saleamount, times, alarm, pihao, type, "
                                "admin) values (")
               + QStringList{q(r.code), q(r.medication), q(QStringLiteral("青岚制药")), q(QStringLiteral("盒")),
                             q(QStringLiteral("片")), QString::number(r.standard), Sql::number(r.bigprice),
                             Sql::number(r.costprice), Sql::number(r.costprice), Sql::number(r.costprice),
                             QStringLiteral("0"), QString::number(r.smallamount), QString::number(r.saleamount),
                             QStringLiteral("0"), QString::number(r.alarm), q(r.pihao), q(r.type), q(r.admin)}
                     .join(QLatin1Char(','))
               + QLatin1Char(')'));
}
