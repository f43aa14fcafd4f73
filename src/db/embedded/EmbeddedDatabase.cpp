#include "EmbeddedDatabase.h"

#include "EmbeddedBackend.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

std::unique_ptr<Connection> EmbeddedDatabase::connect(const QString& path)
{
    return std::make_unique<Connection>(EmbeddedBackend::open(path));
}

std::unique_ptr<Connection> EmbeddedDatabase::createEmpty(const QString& path)
{
    return std::make_unique<Connection>(EmbeddedBackend::open(path, EmbeddedBackend::Open::NewFile));
}

void EmbeddedDatabase::create(const QString& path, bool demo)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("%1 already exists; a new database is never written over an existing file").arg(path));
    // Built beside the target under a name of its own and renamed into place
    // only when complete: a build that is killed half-way leaves no file
    // under the database's name, so the next --init or --demo starts afresh.
    const QFileInfo target(path);
    const QString building = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".building-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    try {
        auto conn = createEmpty(building);
        auto& backend = static_cast<EmbeddedBackend&>(conn->backend());
        backend.inTransaction([&] {
            for (const QString& statement : schemaStatements())
                conn->execute(statement);
            if (demo)
                loadDemo(*conn);
        });
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // QFile::rename never replaces an existing file.
    QFile built(building);
    if (!built.rename(path)) {
        const QString why = built.errorString();
        QFile::remove(building);
        throw DbError(QStringLiteral("%1 could not be put in place (%2); a new database is never written over an "
                                     "existing file").arg(path, why));
    }
}
