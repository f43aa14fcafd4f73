#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class Connection;

// The T-SQL scripts that set up a hospital's SQL Server database for the
// pharmacy: the stored procedures the counters call, and the shared tables
// of a new database. The procedure scripts are built into the program from
// src/db/mssql/procedures/; the schema script is written from the same
// statements that make an embedded database.
namespace MssqlScripts {

struct Script {
    QString name; // file name, e.g. "Inpatient.sql"
    QString text;
};

// The procedure scripts in the order they are installed: the shared stock
// movement first, then one script per area of the pharmacy's work.
QVector<Script> procedures();

// Every shared table and index of a new database, one statement a batch.
QString schema();

// The batches of a script: the text between lines that hold only GO
// (any letter case, blanks around it allowed); empty batches are left out.
QStringList batches(const QString& script);

// The procedure a batch creates ("CREATE PROCEDURE dbo.NAME ..." after any
// comment lines), or an empty text.
QString createdProcedure(const QString& batch);

// One procedure of the scripts: the batches that make it, ending with its
// CREATE PROCEDURE; the ones before drop the procedure when it exists.
struct Procedure {
    QString name;
    QStringList batches;
};
QVector<Procedure> procedureSteps(const QVector<Script>& scripts);

// What an installation did with one procedure.
struct Installed {
    enum Action { Created, Replaced, Skipped };
    QString name;
    Action action;
};

// Creates every procedure the database lacks; one it already has is left as
// it is, or with `replace` dropped and created again. Each procedure is one
// transaction, so a workstation never finds it missing half-way.
QVector<Installed> install(Connection& connection, bool replace);

// "created ZHYFAYAO" and the like, one line per procedure.
QString describe(const Installed& step);

}
