#pragma once

#include <QStringList>

class Connection;

// Every row of the given tables as "table:cell|cell|...", in table order, to
// compare what a database holds before and after an action.
QStringList tableSnapshot(Connection& connection, const QStringList& tables);
