// qinglan-sql: runs T-SQL statements against a pharmacy database, embedded
// (through the same compatibility layer as the workstation) or on the
// hospital's SQL Server, and prints the rows, so that anyone can check what a
// statement does. It also makes new databases, checks a hospital's database
// for what the workstation needs, and installs the pharmacy's stored
// procedures on a SQL Server that lacks them.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "db/embedded/Tsql.h"
#include "db/mssql/MssqlBackend.h"
#include "db/mssql/MssqlScripts.h"
#include "DatabaseCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace {

// Printed in full on --help and after every command-line error. main enforces the rules stated
// here about which options go together after parsing.
const char* const kUsage =
    "Usage:\n"
    "  qinglan-sql DATABASE --init schema|demo\n"
    "      Creates a new database with every shared table (schema) or also the demo\n"
    "      hospital (demo). An existing embedded file, or a SQL Server database that\n"
    "      already has tables of the hospital, is never written over. On SQL Server\n"
    "      the pharmacy's stored procedures are installed with the tables.\n"
    "  qinglan-sql DATABASE --check\n"
    "      Compares the database with what the workstation needs: every table and\n"
    "      column it reads or writes with its type, every stored procedure with its\n"
    "      parameters as the workstation calls it (on an embedded file they are\n"
    "      built into the program), the collation of the text columns, and the\n"
    "      rights the workstation needs (on SQL Server: select, insert, update and\n"
    "      delete on each table, execute on each procedure, create table, alter on\n"
    "      the schema dbo; on an embedded file: writing the file and its folder).\n"
    "      Prints one line per finding (MISSING: the workstation needs it; NOTE:\n"
    "      it works, with the difference named) and a summary. Writes nothing: an\n"
    "      embedded file is opened read-only.\n"
    "  qinglan-sql DATABASE STATEMENT...\n"
    "      Runs each argument as one statement, in order, on one connection; an\n"
    "      argument that holds a second statement after a ';' is refused and\n"
    "      nothing runs.\n"
    "  qinglan-sql DATABASE -\n"
    "      Runs the statements read from standard input, separated by lines that hold\n"
    "      only GO.\n"
    "  qinglan-sql SERVER --install-procedures [--replace]\n"
    "      Creates on SQL Server each stored procedure of the pharmacy that the\n"
    "      database lacks and lists what it created; a procedure the database already\n"
    "      has is skipped and left as it is, unless --replace is given, which drops\n"
    "      and creates it again (each procedure in one transaction).\n"
    "  qinglan-sql --script procedures|schema\n"
    "      Prints the procedure scripts or the schema script of a new SQL Server\n"
    "      database (GO-separated T-SQL, for sqlcmd or a DBA's own tools).\n"
    "\n"
    "DATABASE is one of:\n"
    "  --database FILE       an embedded database file\n"
    "  SERVER                the hospital's SQL Server database 2mydatabase, user sa,\n"
    "                        through ODBC (FreeTDS by default), with these options:\n"
    "  --settings FILE       the workstation's settings file: its [mssql] group holds\n"
    "                        server, port, password and driver\n"
    "  --server HOST         the server, over the settings file and the environment\n"
    "  --port PORT           its port (default 1433)\n"
    "SQL Server is used when --server or --settings is given, or when\n"
    "QINGLAN_MSSQL_SERVER is set and --database is not. The environment\n"
    "(QINGLAN_MSSQL_SERVER, QINGLAN_MSSQL_PORT, QINGLAN_MSSQL_PASSWORD,\n"
    "QINGLAN_MSSQL_DRIVER) overrides the settings file, and --server and --port\n"
    "override both. The password comes only from the settings file or\n"
    "QINGLAN_MSSQL_PASSWORD, never from the command line.\n"
    "\n"
    "A statement that returns rows prints a line of column names, then one line per\n"
    "row; values are separated by tabs, NULL is printed as NULL. The first statement\n"
    "that fails prints the database's message on standard error.\n"
    "\n"
    "Exit status: 0 on success, 1 when a statement fails, the database cannot be\n"
    "reached or created, or --check finds something missing, 2 for a wrong\n"
    "command line.\n";

// Writes the UTF-8 bytes straight to stdout without adding a newline; writeErr does the same for
// stderr.
void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void writeErr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

int usageError(const QString& problem)
{
    // The problem comes first, then a blank line and the whole usage text. Status 2 marks a wrong
    // command line, as against 1 for a database failure.
    writeErr(QStringLiteral("qinglan-sql: %1\n\n").arg(problem) + QString::fromLatin1(kUsage));
    return 2;
}

QString valueText(const QVariant& v)
{
    // An invalid variant and a null one both print as NULL.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool:
        // Bits print as 1 and 0, not as true and false.
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return Sql::number(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::QByteArray:
        // Binary values print as 0x followed by upper-case hex, two digits per byte, so the bytes
        // 1f and a0 give "0x1FA0".
        return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex().toUpper());
    case QMetaType::QDateTime:
        // Date-times print to the second in year-month-day order, and fractions of a second are
        // dropped.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        // Every other type, text included, goes through QVariant's own conversion.
        return v.toString();
    }
}

void print(const ResultSet& rs)
{
    // A statement that returns no columns prints nothing, not even a header.
    if (rs.columns.isEmpty())
        return;
    QStringList names;
    for (const ResultColumn& c : rs.columns)
        names << c.name;
    // The header and all rows are built first and written in one call.
    QString out = names.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const auto& row : rs.rows) {
        QStringList values;
        for (const QVariant& v : row)
            values << valueText(v);
        out += values.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    writeOut(out);
}

// How many statements an argument holds, cut at ';' as the embedded
// database cuts them. A text the tokenizer refuses (an unclosed quote) counts
// as one: the database names the fault when it runs.
qsizetype statementCount(const QString& argument)
{
    // Called for every argument before any connection opens, so a refused argument stops the run
    // before anything executes.
    try {
        return Tsql::statements(argument).size();
    } catch (const DbError&) {
        return 1;
    }
}

QString readStdin()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    // The whole input is read at once and taken as UTF-8. If stdin cannot be opened, the text is
    // empty.
    return QString::fromUtf8(in.readAll());
}

// A new SQL Server database: refused when it holds tables of the hospital
// already, or when its collation cannot keep the Chinese text the
// workstations write in plain literals. Tables, procedures and the demo
// hospital go in as one transaction, so a failure leaves the database empty.
void initServer(Connection& c, bool demo)
{
    const QStringList statements = EmbeddedDatabase::schemaStatements();
    QStringList tables;
    // The table names come from the same schema statements as DatabaseCheck::needed: the third
    // word of each create table, put in single quotes for the in-list.
    for (const QString& s : statements)
        if (s.startsWith(QLatin1String("create table ")))
            tables << QLatin1Char('\'') + Sql::text(s.section(QLatin1Char(' '), 2, 2)) + QLatin1Char('\'');
    // Type 'U' in sysobjects marks user tables. Any hospital table already present stops --init,
    // and the error lists the tables found.
    const ResultSet existing = c.query(QStringLiteral("select name from sysobjects where type = 'U' and name in (")
                                       + tables.join(QLatin1Char(',')) + QStringLiteral(") order by name"));
    if (!existing.rows.isEmpty()) {
        QStringList names;
        for (const auto& row : existing.rows)
            names << row.first().toString();
        throw DbError(QStringLiteral("The database already has tables of the hospital (%1); --init makes a new "
                                     "database and never writes over one")
                          .arg(names.join(QStringLiteral(", "))));
    }
    const int codePage = c.scalar(QStringLiteral("select collationproperty(convert(nvarchar(128), "
                                                 "databasepropertyex(db_name(), 'Collation')), 'CodePage')"))
                             .toInt();
    // The same two code pages that holdsChinese accepts. Both refusals come before the transaction
    // opens, so nothing has been written when they throw.
    if (codePage != 936 && codePage != 65001)
        throw DbError(QStringLiteral("The database's collation uses code page %1, which cannot hold the Chinese text "
                                     "the workstations write; make the database with COLLATE Chinese_PRC_CI_AS")
                          .arg(codePage));
    // Inside the one transaction, the schema batches run first, then the procedures are installed
    // without replacing, then the demo hospital is loaded when asked.
    Connection::Transaction transaction(c);
    for (const QString& batch : MssqlScripts::batches(MssqlScripts::schema()))
        c.execute(batch);
    QString report;
    // The install steps are collected into text rather than printed at once, and written only
    // after commit, so a failed run reports no steps.
    for (const auto& step : MssqlScripts::install(c, false))
        report += MssqlScripts::describe(step) + QLatin1Char('\n');
    if (demo)
        EmbeddedDatabase::loadDemo(c);
    transaction.commit();
    writeOut(report);
}

// The check's findings and summary on standard output; 1 when the database
// lacks something the workstation needs.
int checked(const DatabaseCheck::Needed& needed, const DatabaseCheck::Found& found)
{
    const QVector<DatabaseCheck::Finding> findings = DatabaseCheck::compare(needed, found);
    writeOut(DatabaseCheck::report(needed, found, findings));
    // Notes alone leave the status at 0; a single missing finding makes it 1.
    return std::any_of(findings.cbegin(), findings.cend(), [](const auto& f) { return f.missing; }) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString database, init, settingsFile, server, port, script;
    bool installProcedures = false, replace = false, fromStdin = false, check = false;
    QStringList statements;
    // Arguments are read left to right. --help stops at once with status 0, and any error returns
    // 2 before later arguments are looked at.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            writeOut(QString::fromLatin1(kUsage));
            return 0;
        }
        // An option that takes a value points at the string it fills. The next argument is taken
        // whatever it is, so "--init --check" sets init to "--check". A repeated option keeps its
        // last value.
        QString* value = a == QLatin1String("--database") ? &database
            : a == QLatin1String("--init")                ? &init
            : a == QLatin1String("--settings")            ? &settingsFile
            : a == QLatin1String("--server")              ? &server
            : a == QLatin1String("--port")                ? &port
            : a == QLatin1String("--script")              ? &script
                                                          : nullptr;
        if (value) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("%1 needs a value").arg(a));
            *value = args[++i];
        } else if (a == QLatin1String("--install-procedures")) {
            installProcedures = true;
        } else if (a == QLatin1String("--check")) {
            check = true;
        } else if (a == QLatin1String("--replace")) {
            replace = true;
        } else if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password="))) {
            return usageError(QStringLiteral("the password is never given on the command line; "
                                             "set QINGLAN_MSSQL_PASSWORD or put it in the settings file"));
        } else if (a == QLatin1String("-")) {
            fromStdin = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            // Any other argument beginning with "--" is an error. The rest are statements, kept in
            // order.
            return usageError(QStringLiteral("unknown option %1").arg(a));
        } else {
            statements << a;
        }
    }

    // --script needs no database. It prints and returns before any of the database checks below.
    if (!script.isEmpty()) {
        if (script == QLatin1String("schema")) {
            writeOut(MssqlScripts::schema());
        } else if (script == QLatin1String("procedures")) {
            for (const auto& s : MssqlScripts::procedures())
                writeOut(s.text + QLatin1Char('\n'));
        } else {
            return usageError(QStringLiteral("--script takes procedures or schema, not %1").arg(script));
        }
        return 0;
    }

    // --port counts as a server option, so on its own it selects SQL Server.
    const bool serverOptions = !server.isEmpty() || !settingsFile.isEmpty() || !port.isEmpty();
    if (!database.isEmpty() && serverOptions)
        return usageError(QStringLiteral("--database is an embedded file; leave it out with the SQL Server options"));
    // The environment variable selects SQL Server only when no --database is given.
    const bool useServer = serverOptions || (database.isEmpty() && qEnvironmentVariableIsSet("QINGLAN_MSSQL_SERVER"));
    if (!useServer && database.isEmpty())
        return usageError(QStringLiteral("name the database: --database FILE, or SQL Server with --server or --settings"));
    if (replace && !installProcedures)
        return usageError(QStringLiteral("--replace goes with --install-procedures"));
    if (installProcedures && !useServer)
        return usageError(QStringLiteral("--install-procedures is for SQL Server; an embedded database has the "
                                         "procedures built in"));
    // Statements given as arguments and "-" count together as one task. Giving both is refused a
    // few lines below.
    const int tasks = (init.isEmpty() ? 0 : 1) + (installProcedures ? 1 : 0) + (check ? 1 : 0)
        + (statements.isEmpty() && !fromStdin ? 0 : 1);
    if (tasks > 1)
        return usageError(QStringLiteral("give one of --init, --check, --install-procedures or statements"));
    if (tasks == 0)
        return usageError(QStringLiteral("no statement to run"));
    if (fromStdin && !statements.isEmpty())
        return usageError(QStringLiteral("give statements as arguments or on standard input, not both"));
    if (!init.isEmpty() && init != QLatin1String("schema") && init != QLatin1String("demo"))
        return usageError(QStringLiteral("--init takes schema or demo, not %1").arg(init));
    // Every argument is checked before any connection opens, so a single refused argument means no
    // statement runs.
    for (const QString& s : std::as_const(statements))
        if (const qsizetype n = statementCount(s); n > 1)
            return usageError(QStringLiteral("each argument is one statement; \"%1\" holds %2 statements separated "
                                             "by ';': give each statement as an argument of its own")
                                  .arg(s)
                                  .arg(n));

    MssqlSettings ms;
    if (useServer) {
        // Settings are loaded only for SQL Server, and --server and --port are then applied over
        // what load returns.
        ms = MssqlSettings::load(settingsFile);
        if (!server.isEmpty())
            ms.server = server;
        if (!port.isEmpty()) {
            bool ok = false;
            ms.port = port.toInt(&ok);
            // toInt must succeed and the port must lie between 1 and 65535, so "0" and "70000" are
            // both refused with status 2.
            if (!ok || ms.port <= 0 || ms.port > 65535)
                return usageError(QStringLiteral("--port needs a port number, not %1").arg(port));
        }
    }

    try {
        // Embedded --init creates the file and returns before the existence test below, which
        // would refuse a file that does not exist yet.
        if (!init.isEmpty() && !useServer) {
            EmbeddedDatabase::create(database, init == QLatin1String("demo"));
            return 0;
        }
        // Every other embedded task needs an existing file. Failing here gives status 1, like a
        // database that cannot be reached.
        if (!useServer && !QFile::exists(database)) {
            writeErr(QStringLiteral("qinglan-sql: %1 does not exist; create it with --init\n").arg(database));
            return 1;
        }
        // The embedded check opens the file read-only on its own and never opens a normal
        // connection to it.
        if (check && !useServer) {
            const DatabaseCheck::Needed needed = DatabaseCheck::needed();
            return checked(needed, DatabaseCheck::readEmbedded(database, needed));
        }
        if (fromStdin)
            statements = MssqlScripts::batches(readStdin());
        const auto connection =
            useServer ? std::make_unique<Connection>(openMssql(ms)) : EmbeddedDatabase::connect(database);
        if (check) {
            const DatabaseCheck::Needed needed = DatabaseCheck::needed();
            return checked(needed, DatabaseCheck::readServer(*connection, needed));
        } else if (!init.isEmpty()) {
            initServer(*connection, init == QLatin1String("demo"));
        } else if (installProcedures) {
            for (const auto& step : MssqlScripts::install(*connection, replace))
                writeOut(MssqlScripts::describe(step) + QLatin1Char('\n'));
        } else {
            // Statements run in order on one connection. The first failing statement throws, and
            // results printed before it stay printed.
            for (const QString& s : std::as_const(statements))
                print(connection->query(s));
        }
    } catch (const DbError& e) {
        // Every DbError from any task prints its message on stderr and gives status 1.
        writeErr(e.message() + QLatin1Char('\n'));
        return 1;
    }
    return 0;
}
