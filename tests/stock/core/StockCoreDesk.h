#pragma once

// A database of the stock core's tests, the session of the pharmacist at
// the desk (in pharmacy-administration mode when asked) and the statement
// trace; rows written and read back as the warehouse and the tests see them.

#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Session.h"
#include "db/Sql.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

struct StockCoreDesk {
    TestDatabase db;
    Session session;
    QStringList trace;

    explicit StockCoreDesk(bool admin = false, const QString& user = QStringLiteral("孙晓梅"))
    {
        session.connection = &db.connection();
        session.AdminRestriction = admin;
        session.CurrentUserName = user;
        QObject::connect(&db.connection(), &Connection::statementSent, [this](const QString& sql) { trace << sql; });
    }

    void insert(const QString& table, const QVector<std::pair<QString, QVariant>>& columns)
    {
        QStringList names, values;
        for (const auto& [name, value] : columns) {
            names << name;
            values << Sql::literal(value);
        }
        db.connection().execute(
            QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(','), values.join(',')));
    }

    // Rows of a statement as "a|b|c".
    QStringList rows(const QString& sql)
    {
        QStringList out;
        for (const auto& row : db.connection().query(sql).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};
