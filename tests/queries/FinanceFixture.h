/*
 * Seeds a fresh embedded database for the finance query tests and gives the tabs a session over
 * it. FinanceRows renders each value with Sql::literal and sends one insert through the shared
 * Connection; its helpers fill fixed column lists for outpatient charges, ward charges and ward
 * patients. FinanceHost owns the database, points the Session at it and lets
 * EnsureReconciliationTables prepare the report tables. It then records every statement sent into
 * trace, fixes the clock, and seeds one queryset row and two settlement methods; its destructor
 * unfixes the clock.
 */
#pragma once

// A small hospital for the finance queries: reference lists, settled
// outpatient charges, ward charges with their patients, deposits and cash
// handed in, and the query tabs on a fresh embedded database with the
// reconciliation report's tables as the start-up leaves them.

#include "TestDatabase.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/SchemaUpgrade.h"
#include "db/Session.h"
#include "db/Sql.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <QtTest>

class FinanceRows {
public:
    // Holds only a reference, so the Connection must outlive these rows.
    explicit FinanceRows(Connection& c) : c_(c) {}

    // Columns and values pair up by position, each value rendered by Sql::literal, and the whole
    // row goes in as one statement.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList literals;
        for (const QVariant& v : values)
            literals << Sql::literal(v);
        c_.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(table, columns.join(QLatin1Char(',')), literals.join(QLatin1Char(','))));
    }
    // A settled outpatient charge item.
    void settled(const QString& serial, const QString& item, const QVariant& caiwu, const QVariant& checkto,
                 double trueprice, double jiashou, const QString& status, const QString& jiezhangtime,
                 const QString& op = QStringLiteral("林小红"), const QString& method = QStringLiteral("现金"),
                 const QString& doctor = QStringLiteral("周敏"), const QString& section = QStringLiteral("门诊部"))
    {
        // The price fills both trueprice and totalprice, the settlement time fills both
        // jiezhangtime and time, and the count is always 1.
        insert(QStringLiteral("balancedetail"),
               {"serialnumber", "number", "item", "caiwu", "checkto", "trueprice", "totalprice", "jiashou", "status",
                "jiezhangtime", "time", "operator", "jiesuanfangshi", "doctor", "section"},
               {serial, "1", item, caiwu, checkto, trueprice, trueprice, jiashou, status, jiezhangtime, jiezhangtime, op,
                method, doctor, section});
    }
    // A ward charge item.
    void ward(const QString& serial, const QString& item, const QString& checkto, double totalprice,
              const QString& status, const QString& time, const QVariant& fayaotime, const QString& wardnumber,
              const QString& op = QStringLiteral("唐婷"), const QString& doctor = QStringLiteral("张建国"),
              const QString& section = QStringLiteral("内科"))
    {
        // The item is also written as the caiwu category, and the count is always 1.
        insert(QStringLiteral("wardbalancedetail"),
               {"serialnumber", "number", "item", "caiwu", "checkto", "totalprice", "status", "time", "fayaotime",
                "wardnumber", "operator", "doctor", "section"},
               {serial, "1", item, item, checkto, totalprice, status, time, fayaotime, wardnumber, op, doctor, section});
    }
    // Every patient is recorded as 男, 40, admitted by the same operator; only the listed
    // parameters vary.
    void patient(const QString& wardnumber, const QString& name, const QString& wardname, const QString& paytype,
                 const QString& in, const QVariant& out, const QString& status2 = QStringLiteral("在院"),
                 const QVariant& jiesuanoperator = {})
    {
        insert(QStringLiteral("wardbeinhospital"),
               {"wardnumber", "name", "sex", "age", "wardname", "paytype", "indatetime", "outdatetime", "status2",
                "operator", "jiesuanoperator"},
               {wardnumber, name, "男", "40", wardname, paytype, in, out, status2, "刘入院", jiesuanoperator});
    }
    QString value(const QString& sql) { return c_.scalar(sql).toString(); }

private:
    Connection& c_;
};

// The tabs' host: the session, as the main window gives it to its tabs.
struct FinanceHost {
    TestDatabase db;
    Session session;
    QWidget host;
    // Declared after db, so db is built before rows takes its connection.
    FinanceRows rows{db.connection()};
    QStringList trace;

    FinanceHost()
    {
        session.connection = &db.connection();
        EnsureReconciliationTables(db.connection());
        // The host widget is the context object, so the connection ends when host is destroyed;
        // until then trace gets every statement in the order sent.
        QObject::connect(&db.connection(), &Connection::statementSent, &host,
                         [this](const QString& sql) { trace << sql; });
        // Fixed at 2026-03-10 12:00 so any time-derived text is the same on every run; the
        // destructor unfixes it.
        Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        rows.insert(QStringLiteral("queryset"), {"tongjishi", "tongjifen"}, {8, 0});
        // Two listed settlement methods; in settled data the fund statistics count a method
        // outside this list as 现金.
        for (const char* method : {"现金", "医保"})
            rows.insert(QStringLiteral("jiesuan"), {"jiesuanfangshi"}, {QString::fromUtf8(method)});
    }
    ~FinanceHost() { Clock::setNow(std::nullopt); }
};
