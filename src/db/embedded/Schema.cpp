#include "EmbeddedDatabase.h"

#include <QStringList>

QStringList EmbeddedDatabase::schemaStatements()
{
    return {
        QStringLiteral("create table queryset (tongjishi int, tongjifen int)"),
    };
}
