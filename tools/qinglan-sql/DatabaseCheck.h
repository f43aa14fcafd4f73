#pragma once

#include "db/embedded/EmbeddedBackend.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Connection;

// What a hospital's database must hold for the workstation, compared with
// what it holds: the shared tables and their columns with their types (as
// the schema of a new database makes them), the stored procedures the
// counters call with their parameters (as the embedded registry declares
// them), the collation of the text columns, and the rights the workstation
// needs. Reading the database never writes to it.
namespace DatabaseCheck {

struct Column {
    QString name;
    QString type;      // T-SQL, lower case: "nvarchar(50)", "int", "datetime"
    QString collation; // text columns only
    int codePage = 0;  // of the collation, where the database tells it (SQL Server)
};

struct Table {
    QString name;
    QVector<Column> columns;
};

// What the workstation needs of a database.
struct Needed {
    QVector<Table> tables;
    QMap<QString, ProcedureParameters> procedures; // by name as called
};
Needed needed();

// What a database holds, read from its catalog.
struct Found {
    QString kind;                        // "embedded file" or "SQL Server"
    QMap<QString, Table> tables;         // by lower-case name
    // By lower-case name; a procedure is listed with its parameters. Built
    // in: the embedded database carries the procedures in the program.
    QMap<QString, ProcedureParameters> procedures;
    bool proceduresBuiltIn = false;
    QString collation;                   // the collation text columns should have
    int codePage = 0;                    // of the database's own collation, 0 when not told
    QStringList missingRights;           // "select on xiyaofang", "write the file ..."
};

// An embedded file, opened read-only; its procedures are the program's own.
Found readEmbedded(const QString& path, const Needed& needed);
// A SQL Server database through the connection (catalog views,
// HAS_PERMS_BY_NAME).
Found readServer(Connection& connection, const Needed& needed);

struct Finding {
    bool missing = false; // something the workstation needs; otherwise a note
    QString text;
};
QVector<Finding> compare(const Needed& needed, const Found& found);

// The findings, one line each, and the summary line.
QString report(const Needed& needed, const Found& found, const QVector<Finding>& findings);

}
