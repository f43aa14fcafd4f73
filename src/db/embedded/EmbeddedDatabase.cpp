#include "EmbeddedDatabase.h"

#include "EmbeddedBackend.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QFileInfo>

std::unique_ptr<Connection> EmbeddedDatabase::connect(const QString& path)
{
    return std::make_unique<Connection>(EmbeddedBackend::open(path));
}

void EmbeddedDatabase::create(const QString& path, bool demo)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("%1 already exists; a new database is never written over an existing file").arg(path));
    auto conn = connect(path);
    auto& backend = static_cast<EmbeddedBackend&>(conn->backend());
    backend.inTransaction([&] {
        for (const QString& statement : schemaStatements())
            conn->execute(statement);
        if (demo)
            loadDemo(*conn);
    });
}
