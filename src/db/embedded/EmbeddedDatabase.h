#pragma once

#include <QString>
#include <memory>

class Connection;

namespace EmbeddedDatabase {

// A connection to an embedded database file.
std::unique_ptr<Connection> connect(const QString& path);

// Builds a new database file with every shared table and, with `demo`, the
// demo hospital. Refuses a file that already exists.
void create(const QString& path, bool demo);

// The statements that create every shared table and index, in T-SQL.
QStringList schemaStatements();
// Fills a fresh database with the demo hospital, dated from Clock::now().
void loadDemo(Connection& connection);
// The finance office's months of settled charges and ward stays (DemoFinance.cpp).
void loadFinanceDemo(Connection& connection);

}
