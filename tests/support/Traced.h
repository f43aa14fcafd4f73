#pragma once

#include "db/Connection.h"

#include <QStringList>
#include <functional>

// The statements a piece of work sends on the connection, in their order.
inline QStringList traced(Connection& db, const std::function<void()>& work)
{
    QStringList statements;
    const auto c = QObject::connect(&db, &Connection::statementSent, [&](const QString& s) { statements << s; });
    work();
    QObject::disconnect(c);
    return statements;
}
