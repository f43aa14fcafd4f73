/*
 * Builds the rows of a small inpatient ward for tests by writing insert statements through a
 * borrowed Connection: stock rows into a named pharmacy table, in-hospital patients, prescription
 * headers and prescription lines. Drug codes are built as 'C-' plus the drug name in both stock
 * and lines, so the lines match the stock rows they draw from. Small helpers read single values
 * back. snapshot captures every table the ward counter may write, so a test can compare its state
 * before and after an action.
 */
#pragma once

// Rows of a small ward for the inpatient tests: stock rows, patients,
// prescription headers and lines, and a snapshot of everything the ward
// counter may change.

#include "TableSnapshot.h"
#include "db/Connection.h"
#include "db/Sql.h"

#include <QStringList>

class WardFixture {
public:
    // Only a reference is held, so the connection must outlive the fixture.
    explicit WardFixture(Connection& c) : c_(c) {}

    void stock(const QString& table, const QString& drug, const QString& small, const QString& big, int standard,
               int smallamount, int saleamount, const QString& admin = QString(), double bigprice = 12)
    {
        // The table name goes into the statement as given, while text values pass through
        // Sql::text; the cost and special prices and the batch '0000' are fixed for every stock
        // row.
        c_.execute(QStringLiteral("insert into %1 (code, medication, producingarea, smallunit, bigunit, standard, "
                                  "bigprice, costprice, tebiejia, tebiejia2, smallamount, saleamount, pihao, admin) "
                                  "values ('C-%2', '%2', '青岚制药', '%3', '%4', %5, %6, 10, 11, 11.5, %7, %8, '0000', '%9')")
                       .arg(table, Sql::text(drug), Sql::text(small), Sql::text(big))
                       .arg(standard)
                       .arg(Sql::number(bigprice))
                       .arg(smallamount)
                       .arg(saleamount)
                       .arg(Sql::text(admin)));
    }

    void patient(const QString& wardnumber, const QString& name, const QString& paytype = QStringLiteral("医保"))
    {
        // Every patient is inserted with the status 在院 (in hospital).
        c_.execute(QStringLiteral("insert into wardbeinhospital (wardnumber, name, paytype, status2) "
                                  "values ('%1', '%2', '%3', '在院')")
                       .arg(Sql::text(wardnumber), Sql::text(name), Sql::text(paytype)));
    }

    // A prescription header; returns its id.
    int header(const QString& serial, const QString& number, const QString& item, const QString& status,
               const QString& section = QStringLiteral("内科"), const QString& wardnumber = QStringLiteral("Z001"),
               const QString& time = QStringLiteral("2026-03-10 09:00:00"), double totalprice = 10)
    {
        // A null number is written as SQL NULL rather than as an empty string; caiwu repeats the
        // item, and checkto is 中药房 for the herbal fee and 西药房 for any other item.
        c_.execute(QStringLiteral("insert into wardbalancedetail (serialnumber, number, item, status, section, "
                                  "wardnumber, time, totalprice, doctor, operator, checkto, caiwu) "
                                  "values ('%1', %2, '%3', '%4', '%5', '%6', '%7', %8, '王医生', '护士甲', '%9', '%3')")
                       .arg(Sql::text(serial), number.isNull() ? QStringLiteral("NULL") : "'" + Sql::text(number) + "'",
                            Sql::text(item), Sql::text(status), Sql::text(section), Sql::text(wardnumber), time,
                            Sql::number(totalprice),
                            item == QStringLiteral("草药费") ? QStringLiteral("中药房") : QStringLiteral("西药房")));
        // The id is taken as the largest in the table, which is the row just inserted only as long
        // as ids grow with each insert.
        return c_.scalar(QStringLiteral("select max(id) from wardbalancedetail")).toInt();
    }

    void line(const QString& serial, int number, int number2, const QString& drug, double amount, const QString& unit,
              int multiple = 1, const QString& status = QStringLiteral("已付"),
              const QString& caiwu = QStringLiteral("西药费"), const QString& section = QStringLiteral("内科"),
              const QString& admin = QString(), double unitprice = 1.5)
    {
        // price is unitprice × amount and ignores multiple: 4 units at 1.5 give 6 whatever the
        // multiple; the batch is 'P-1' and the ward Z001, matching the header's default ward.
        c_.execute(QStringLiteral("insert into wardrecipe (serialnumber, number, number2, section, code, medication, "
                                  "amount, unit, multiple, unitprice, price, status, caiwu, pihao, admin, wardnumber) "
                                  "values ('%1', %2, %3, '%4', 'C-%5', '%5', %6, '%7', %8, %9, %10, '%11', '%12', "
                                  "'P-1', '%13', 'Z001')")
                       .arg(Sql::text(serial))
                       .arg(number)
                       .arg(number2)
                       .arg(Sql::text(section), Sql::text(drug), Sql::number(amount), Sql::text(unit))
                       .arg(multiple)
                       .arg(Sql::number(unitprice), Sql::number(unitprice * amount), Sql::text(status),
                            Sql::text(caiwu), Sql::text(admin)));
    }

    // value and integer return the first column of the first row of any query, converted to text
    // or int.
    QString value(const QString& sql) { return c_.scalar(sql).toString(); }
    int integer(const QString& sql) { return c_.scalar(sql).toInt(); }

    int saleamount(const QString& drug, const QString& table = QStringLiteral("xiyaofang"))
    {
        // Reads a drug's sale amount from the Western pharmacy table unless another table is
        // named.
        return integer(QStringLiteral("select saleamount from %1 where medication='%2'").arg(table, Sql::text(drug)));
    }

    // Every row of the tables the ward counter writes, to compare before and after.
    QStringList snapshot()
    {
        // These are the header, line, both pharmacy stock and ledger tables, so a write to any of
        // them shows up in the comparison.
        return tableSnapshot(c_, {"wardbalancedetail", "wardrecipe", "xiyaofang", "zhongyaofang", "taizhang"});
    }

private:
    Connection& c_;
};
