#include "TestDatabase.h"

#include "db/Connection.h"
#include "db/embedded/EmbeddedDatabase.h"

TestDatabase::TestDatabase(bool demo)
{
    EmbeddedDatabase::create(path(), demo);
    connection_ = EmbeddedDatabase::connect(path());
}

TestDatabase::~TestDatabase() = default;

QString TestDatabase::path() const
{
    return dir_.filePath(QStringLiteral("pharmacy.db"));
}
