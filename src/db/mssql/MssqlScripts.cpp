/*
 * Loads the procedure scripts built into the program, cuts each into batches at its GO lines, and
 * groups the batches into procedures, each group ending with the batch that creates one. install
 * then runs each group in its own transaction, skipping or replacing procedures the database
 * already has. schema instead writes the embedded database's statements as one script with a GO
 * after each.
 */
#include "MssqlScripts.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QFile>
#include <QRegularExpression>

namespace MssqlScripts {

QVector<Script> procedures()
{
    // The order of this array is the order of installation; a file absent from the resources
    // throws before anything is installed.
    static const char* const files[] = {"PharmacyStock.sql", "Inpatient.sql", "Outpatient.sql",
                                        "StockControl.sql", "Stocktaking.sql", "Ledger.sql"};
    QVector<Script> scripts;
    for (const char* name : files) {
        QFile f(QStringLiteral(":/mssql/procedures/") + QLatin1String(name));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("The procedure script %1 is missing from the program").arg(QLatin1String(name)));
        scripts.push_back({QLatin1String(name), QString::fromUtf8(f.readAll())});
    }
    return scripts;
}

QString schema()
{
    // These header comment lines fall into the first batch together with the first statement,
    // since batches only cuts at GO lines.
    QString script = QStringLiteral(
        "-- The shared tables of the hospital database for a new, empty SQL Server\n"
        "-- database (a pilot or a training installation), with their indexes.\n"
        "-- Make the database with a Chinese collation (Chinese_PRC_CI_AS) first:\n"
        "-- the workstations write Chinese text in plain literals.\n\n");
    for (const QString& statement : EmbeddedDatabase::schemaStatements())
        script += statement + QStringLiteral(";\nGO\n\n");
    return script;
}

QStringList batches(const QString& script)
{
    // Anchored to the whole line, so a "go" inside a statement does not cut it; a line of "  Go  "
    // does.
    static const QRegularExpression go(QStringLiteral("^\\s*go\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QString current;
    // Only text that is not blank becomes a batch, so two GO lines in a row or a trailing GO add
    // no empty batch.
    auto flush = [&] {
        if (!current.trimmed().isEmpty())
            out << current;
        current.clear();
    };
    // A line from CRLF text keeps its '\r', which the \s* of the pattern takes in on GO lines.
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (go.match(line).hasMatch())
            flush();
        else
            current += line + QLatin1Char('\n');
    }
    flush();
    return out;
}

QString createdProcedure(const QString& batch)
{
    // Allows leading "--" lines, PROC or PROCEDURE, and an optional dbo schema with or without
    // brackets: "-- note\nCREATE PROC [dbo].[ZHYFAYAO]" gives ZHYFAYAO.
    static const QRegularExpression create(
        QStringLiteral("^(?:\\s*--[^\\n]*\\n)*\\s*create\\s+proc(?:edure)?\\s+(?:\\[?dbo\\]?\\.)?\\[?(\\w+)\\]?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = create.match(batch);
    return m.hasMatch() ? m.captured(1) : QString();
}

QVector<Procedure> procedureSteps(const QVector<Script>& scripts)
{
    QVector<Procedure> steps;
    for (const Script& script : scripts) {
        // Batches gather until one creates a procedure; that batch closes the group, so the
        // batches before it go in the same step.
        Procedure current;
        for (const QString& batch : batches(script.text)) {
            current.batches << batch;
            current.name = createdProcedure(batch);
            if (!current.name.isEmpty()) {
                steps << current;
                current = {};
            }
        }
        // Batches after the last CREATE would never run, so the script is rejected.
        if (!current.batches.isEmpty())
            throw DbError(QStringLiteral("%1 ends with batches that create no procedure").arg(script.name));
    }
    return steps;
}

QVector<Installed> install(Connection& connection, bool replace)
{
    QVector<Installed> done;
    for (const Procedure& p : procedureSteps(procedures())) {
        const bool exists = connection.procedureExists(p.name);
        if (exists && !replace) {
            done.push_back({p.name, Installed::Skipped});
            continue;
        }
        // A failing batch throws before the commit and ends the installation; procedures installed
        // before it stay committed.
        Connection::Transaction transaction(connection);
        for (const QString& batch : p.batches)
            connection.execute(batch);
        transaction.commit();
        done.push_back({p.name, exists ? Installed::Replaced : Installed::Created});
    }
    return done;
}

QString describe(const Installed& step)
{
    switch (step.action) {
    case Installed::Created: return QStringLiteral("created %1").arg(step.name);
    case Installed::Replaced: return QStringLiteral("replaced %1").arg(step.name);
    case Installed::Skipped: break;
    }
    // Skipped leaves the switch and ends here.
    return QStringLiteral("skipped %1: the database already has it (--replace replaces it)").arg(step.name);
}

}
