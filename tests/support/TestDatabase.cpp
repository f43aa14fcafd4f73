#include "TestDatabase.h"

#include "db/Connection.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QFile>

// Building the schema takes most of a small test's time, so the schema-only
// database is built once per test run and copied. A demo database holds
// dates of the test's clock and is built each time.
TestDatabase::TestDatabase(bool demo)
{
    if (demo) {
        EmbeddedDatabase::create(path(), true);
    } else {
        static QTemporaryDir built;
        const QString schema = built.filePath(QStringLiteral("schema.db"));
        if (!QFile::exists(schema))
            EmbeddedDatabase::create(schema, false);
        if (!QFile::copy(schema, path()))
            qFatal("cannot copy the test database to %s", qPrintable(path()));
    }
    connection_ = EmbeddedDatabase::connect(path());
}

TestDatabase::~TestDatabase() = default;

QString TestDatabase::path() const
{
    return dir_.filePath(QStringLiteral("pharmacy.db"));
}
