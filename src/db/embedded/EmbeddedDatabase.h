#pragma once

#include <QString>
#include <memory>

class Connection;

namespace EmbeddedDatabase {

// A connection to an existing pharmacy database file; a missing, read-only,
// locked, damaged or foreign file is refused with a DbError naming it, and is
// left unchanged (EmbeddedBackend::open).
std::unique_ptr<Connection> connect(const QString& path);

// A connection to a new, empty database file, for tools and tests that build
// their own tables. Refuses a file that already exists.
std::unique_ptr<Connection> createEmpty(const QString& path);

// Builds a new database file with every shared table and, with `demo`, the
// demo hospital, under a temporary name beside `path`, and renames it into
// place when complete. Refuses a file that already exists.
void create(const QString& path, bool demo);

// The statements that create every shared table and index, in T-SQL.
QStringList schemaStatements();
// Fills a fresh database with the demo hospital, dated from Clock::now().
void loadDemo(Connection& connection);
// The finance office's months of settled charges and ward stays (DemoFinance.cpp).
void loadFinanceDemo(Connection& connection);

}
