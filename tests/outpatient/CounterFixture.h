/*
 * Builds the outpatient counter's test scene. TodayRows writes stock, patient, charge-header and
 * prescription-line rows through one Connection using hand-formatted SQL. It reads back sale
 * amounts, single values and a row-by-row snapshot of the six tables that dispensing and returns
 * can change. Counter owns a TestDatabase, a Session that points at the database's connection, and
 * the OutpatientTab built on that session. It also keeps a TodayRows on the same connection and
 * records every statement the connection reports into trace.
 */
#pragma once

// A small outpatient day for the counter's tests: stock rows, patients,
// charge headers and prescription lines written as the charging side writes
// them, and the tab on a fresh embedded database.

#include "TableSnapshot.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "outpatient/OutpatientTab.h"

#include <QComboBox>
#include <QStringList>
#include <QtTest>
#include <memory>

class TodayRows {
public:
    explicit TodayRows(Connection& c) : c_(c) {}

    void stock(const QString& table, const QString& drug, const QString& small, const QString& big, int standard,
               int smallamount, int saleamount, const QString& admin = QString())
    {
        // Each chained arg fills the lowest placeholder still left, so the order of these calls
        // decides which value lands in %5 to %8. The first call fills %1 to %4 in one pass. The
        // admin column is always written as quoted text here, never NULL.
        c_.execute(QStringLiteral("insert into %1 (code, medication, smallunit, bigunit, standard, bigprice, costprice, "
                                  "tebiejia, tebiejia2, smallamount, saleamount, admin) values "
                                  "('C-%2', '%2', '%3', '%4', %5, 12.5, 10, 11, 11.5, %6, %7, '%8')")
                       .arg(table, Sql::text(drug), Sql::text(small), Sql::text(big))
                       .arg(standard)
                       .arg(smallamount)
                       .arg(saleamount)
                       .arg(Sql::text(admin)));
    }
    // Inserts the patient with status 已付 and a fixed operator; serial and name go into the SQL as
    // given.
    void patient(const QString& serial, const QString& name = QStringLiteral("张三"))
    {
        c_.execute(QStringLiteral("insert into todaydata (serialnumber, name, status, operator) values "
                                  "('%1', '%2', '已付', '收费员甲')")
                       .arg(serial, name));
    }
    // The header's number is passed as text here, while line() takes it as an integer. The
    // defaults give a total of 7.5 at a unit price of 2.5.
    void header(const QString& serial, const QString& number, const QString& item, const QString& status,
                const QString& time = QStringLiteral("2026-03-02 08:00:00"), double trueprice = 7.5,
                const QString& name = QStringLiteral("张三"), double unitprice = 2.5)
    {
        c_.execute(QStringLiteral("insert into todaybalancedetail (serialnumber, number, name, item, unitprice, "
                                  "trueprice, status, operator, time) values ('%1', '%2', '%3', '%4', %5, %6, '%7', "
                                  "'收费员甲', '%8')")
                       .arg(serial, number, name, item, Sql::number(unitprice), Sql::number(trueprice), status, time));
    }
    // multiple is the number of doses the amount is taken over: stockChecks treats 2 袋 × 3 as 6.
    // Unlike stock(), an absent admin is written as NULL and a given one is quoted.
    void line(const QString& serial, int number, int number2, const QString& drug, double amount, const QString& unit,
              int multiple, const QString& admin = QString(), const QString& status = QStringLiteral("已付"),
              double price = 0)
    {
        c_.execute(QStringLiteral("insert into todayrecipe (serialnumber, number, number2, medication, amount, unit, "
                                  "multiple, price, status, admin) values ('%1', %2, %3, '%4', %5, '%6', %7, %8, "
                                  "'%9', %10)")
                       .arg(serial)
                       .arg(number)
                       .arg(number2)
                       .arg(drug, Sql::number(amount), unit)
                       .arg(multiple)
                       .arg(Sql::number(price), status,
                            admin.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + admin + QLatin1Char('\'')));
    }
    // coalesce lets a NULL admin and an empty one both match the default empty admin argument.
    int saleamount(const QString& table, const QString& drug, const QString& admin = QString())
    {
        return c_.scalar(QStringLiteral("select saleamount from %1 where medication='%2' and coalesce(admin,'')='%3'")
                             .arg(table, drug, admin))
            .toInt();
    }
    QString value(const QString& sql) { return c_.scalar(sql).toString(); }

    // Everything dispensing and returns may touch, row by row.
    QStringList snapshot()
    {
        // Tests take this before and after a refused action to prove that none of these tables
        // changed.
        return tableSnapshot(c_, {"todaydata", "todaybalancedetail", "todayrecipe", "xiyaofang", "zhongyaofang", "taizhang"});
    }

private:
    Connection& c_;
};

// The tab on its own database, with the statement trace recorded.
struct Counter {
    // db is declared first, so it is built before rows and the constructor take its connection.
    TestDatabase db;
    Session session;
    std::unique_ptr<OutpatientTab> tab;
    TodayRows rows{db.connection()};
    // Every SQL text the connection reports; tests clear it just before the action they check.
    QStringList trace;

    // The session is filled in and the trace connected before the tab is made, because the tab is
    // built from the session last. The queryset row sets tuiyao to 0; returnRefusals later sets it
    // to 1 to forbid returns.
    explicit Counter(bool admin = false, const QString& user = QString())
    {
        session.connection = &db.connection();
        session.AdminRestriction = admin;
        session.CurrentUserName = user;
        db.connection().execute(QStringLiteral("insert into queryset (tongjishi, tongjifen, tuiyao) values (8, 0, 0)"));
        QObject::connect(&db.connection(), &Connection::statementSent,
                         [this](const QString& sql) { trace << sql; });
        tab = std::make_unique<OutpatientTab>(session);
    }

    template <typename T>
    T* find(const char* name) const
    {
        // Searches the tab's whole child tree by object name. A missing control stops the run with
        // qFatal and names the control, instead of failing one test.
        T* w = tab->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s on the outpatient tab", name);
        return w;
    }

    // Fills the signature lists as the main window does without login.
    void sign(const QString& checker, const QString& fetcher)
    {
        // ComboBox5 takes the checker and ComboBox6 the fetcher. An empty name leaves the list
        // empty with no current item, which is how the tests provoke 请签字！.
        for (auto [list, who] : {std::pair{"ComboBox5", checker}, std::pair{"ComboBox6", fetcher}}) {
            auto* box = find<QComboBox>(list);
            box->clear();
            if (!who.isEmpty()) {
                box->addItem(who);
                box->setCurrentIndex(0);
            }
        }
    }
};
