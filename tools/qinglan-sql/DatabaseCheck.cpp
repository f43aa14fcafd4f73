/*
 * Builds what the workstation needs of a database from the schema statements and the procedure
 * registry of the embedded database, reads what an embedded SQLite file or a SQL Server database
 * holds from its catalog, and compares the two. needed() comes first. Its result goes to
 * readEmbedded or readServer, which take the procedure names from it, and then to compare and
 * report along with the Found they return. On both sides, types are normalized to lower-case T-SQL
 * such as "nvarchar(50)". Tables, columns and procedures are matched by lower-case name. Each
 * finding is either missing (the workstation needs it) or a note.
 */
#include "DatabaseCheck.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "db/embedded/Collation.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace DatabaseCheck {

namespace {

// "nvarchar(50) collate X", "int IDENTITY", "bit null", "INT" -> "nvarchar(50)", "int", "bit", "int".
QString normalType(const QString& declared)
{
    // simplified() collapses runs of whitespace to one space, and lowercasing makes "INT" equal
    // "int". Removing the space before "(" keeps the size with the type name, so "nvarchar (50)
    // collate X" becomes "nvarchar(50) collate x" and the first word, "nvarchar(50)", is returned.
    QString t = declared.simplified().toLower();
    t.replace(QStringLiteral(" ("), QStringLiteral("("));
    return t.section(QLatin1Char(' '), 0, 0);
}

QString baseType(const QString& type)
{
    // Everything before the first "(": "nvarchar(50)" gives "nvarchar", and a type without a size
    // comes back whole.
    return type.section(QLatin1Char('('), 0, 0);
}

// Characters of a text type; -1 for max; 0 when the type has no size.
int typeSize(const QString& type)
{
    // Takes the text between the first "(" and the next ")". "nvarchar(50)" gives 50 and
    // "varchar(max)" gives -1. "int" has no "(", so the text is empty and toInt() gives 0. A
    // two-part size such as "decimal(10,2)" is not a number and also reads as 0.
    const QString inside = type.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
    if (inside == QLatin1String("max"))
        return -1;
    return inside.toInt();
}

// Within one family, compare only notes a difference. A change of family is reported as missing.
enum class Family { Text, Whole, Decimal, Date, Other };

Family family(const QString& type)
{
    static const QMap<QString, Family> families = {
        {QStringLiteral("char"), Family::Text},        {QStringLiteral("varchar"), Family::Text},
        {QStringLiteral("nchar"), Family::Text},       {QStringLiteral("nvarchar"), Family::Text},
        {QStringLiteral("text"), Family::Text},        {QStringLiteral("ntext"), Family::Text},
        {QStringLiteral("bit"), Family::Whole},        {QStringLiteral("tinyint"), Family::Whole},
        {QStringLiteral("smallint"), Family::Whole},   {QStringLiteral("int"), Family::Whole},
        {QStringLiteral("bigint"), Family::Whole},     {QStringLiteral("float"), Family::Decimal},
        {QStringLiteral("real"), Family::Decimal},     {QStringLiteral("decimal"), Family::Decimal},
        {QStringLiteral("numeric"), Family::Decimal},  {QStringLiteral("money"), Family::Decimal},
        {QStringLiteral("smallmoney"), Family::Decimal}, {QStringLiteral("datetime"), Family::Date},
        {QStringLiteral("smalldatetime"), Family::Date}, {QStringLiteral("datetime2"), Family::Date},
        {QStringLiteral("date"), Family::Date},
    };
    // Looked up by base type, so sizes do not matter. Any name not in the map is Other, and two
    // Other types count as the same family.
    return families.value(baseType(type), Family::Other);
}

bool isText(const QString& type)
{
    return family(type) == Family::Text;
}

// Narrow text (char, varchar, text) keeps its characters in the code page of
// its collation; national text holds any.
bool isNarrowText(const QString& type)
{
    const QString base = baseType(type);
    return base == QLatin1String("char") || base == QLatin1String("varchar") || base == QLatin1String("text");
}

bool holdsChinese(int codePage)
{
    // The only two code pages that the checks accept as holding Chinese text. Callers treat 0 as
    // "not told" and test for it before calling.
    return codePage == 936 || codePage == 65001;
}

QString parameterType(const ProcedureParameter& p)
{
    // Maps a registry parameter to the T-SQL type used in messages. Text parameters carry their
    // size, as in "nvarchar(20)". The empty return is reached only for a type value outside the
    // four cases.
    switch (p.type) {
    case ProcParam::Int: return QStringLiteral("int");
    case ProcParam::SmallInt: return QStringLiteral("smallint");
    case ProcParam::Float: return QStringLiteral("float");
    case ProcParam::Char: return QStringLiteral("nvarchar(%1)").arg(p.size);
    }
    return {};
}

QString signature(const QString& name, const ProcedureParameters& parameters)
{
    // The call shape shown when a procedure is missing. For example, a parameter a of int and a
    // 20-character parameter b give "name (a int, b nvarchar(20))".
    QStringList parts;
    for (const ProcedureParameter& p : parameters)
        parts << p.name + QLatin1Char(' ') + parameterType(p);
    return name + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The column definitions of "create table NAME (a type, b type(n), ...)":
// split at the commas outside parentheses; a name may be [bracketed].
Table parseCreateTable(const QString& statement)
{
    Table table;
    // The third space-separated word is the table name, so the statement must read "create table
    // NAME (" with single spaces between the words.
    table.name = statement.section(QLatin1Char(' '), 2, 2);
    const qsizetype open = statement.indexOf(QLatin1Char('('));
    // The body runs from the first "(" to the last ")". The sizes inside the column list are kept,
    // and the statement's closing parenthesis is dropped.
    const QString body = statement.mid(open + 1, statement.lastIndexOf(QLatin1Char(')')) - open - 1);
    QStringList definitions;
    // depth counts open parentheses so that the comma in "decimal(10, 2)" stays part of its
    // column. Only a comma at depth 0 ends a definition.
    int depth = 0;
    QString current;
    for (const QChar ch : body) {
        if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')'))
            --depth;
        if (ch == QLatin1Char(',') && depth == 0) {
            definitions << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    // The last definition has no comma after it, so it is added after the loop.
    definitions << current.trimmed();
    for (const QString& definition : std::as_const(definitions)) {
        // The first word is the column name. Surrounding brackets are removed, so "[order] int"
        // gives "order".
        QString name = definition.section(QLatin1Char(' '), 0, 0);
        if (name.startsWith(QLatin1Char('[')))
            name = name.mid(1, name.size() - 2);
        // The rest of the definition goes through normalType, which keeps only the type and its
        // size and drops null, identity and collate clauses.
        const QString type = normalType(definition.section(QLatin1Char(' '), 1));
        // Each text column is expected to carry the embedded database's own collation. codePage
        // stays 0 because the schema does not tell it.
        table.columns.push_back({name, type, isText(type) ? QString::fromLatin1(Collation::kName) : QString(), 0});
    }
    return table;
}

// SQLite's own catalog of a file opened read-only.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path) : path_(path)
    {
        // Without a log beside it the file holds everything and is read as
        // it lies, so that SQLite makes no log or shared memory beside it;
        // with one (a workstation is using it) SQLite reads through the log.
        QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
        // SQLite keeps the log as the file name with "-wal" added. immutable=1 is a URI parameter,
        // which SQLite reads because of SQLITE_OPEN_URI below.
        if (!QFileInfo::exists(path + QStringLiteral("-wal")))
            uri += QStringLiteral("?immutable=1");
        const QByteArray file = uri.toUtf8();
        // A failed open throws with SQLite's message. message() falls back to "out of memory" when
        // no handle was made.
        if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("%1 cannot be opened: %2").arg(path, message()));
    }
    ~ReadOnlyFile() { sqlite3_close_v2(db_); }

    // Runs one query and returns every row as a list of texts, one per column. When bind is not
    // null it fills the single parameter ?1.
    QVector<QStringList> rows(const char* sql, const QString& bind = {})
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("%1: %2").arg(path_, message()));
        // value lives until the function returns. SQLITE_STATIC tells SQLite to use the buffer
        // without copying it, so the buffer must outlast every step.
        const QByteArray value = bind.toUtf8();
        if (!bind.isNull())
            sqlite3_bind_text(stmt, 1, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
        QVector<QStringList> out;
        int rc;
        // rc keeps the last code, so a failing step can be told apart from SQLITE_DONE, the normal
        // end.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
            out << row;
        }
        // Finalized before the error test, so a failing step does not leave the statement open
        // when the exception is thrown.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw DbError(QStringLiteral("%1: %2").arg(path_, message()));
        return out;
    }

    // Asks SQLite for the declared collation of one column in the main schema. A failure, such as
    // an unknown column, throws.
    QString collation(const QString& table, const QString& column)
    {
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(db_, "main", table.toUtf8().constData(), column.toUtf8().constData(),
                                          nullptr, &collation, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("%1: %2").arg(path_, message()));
        return QString::fromUtf8(collation);
    }

private:
    QString message() const { return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory"); }
    QString path_;
    sqlite3* db_ = nullptr;
};

// Names as the rows of a table value: (N'a'),(N'b').
QString quotedList(const QStringList& names)
{
    // Quotes each name with Sql::quoted and adds the N prefix, so two names give "(N'a'),(N'b')",
    // which fits in "(values ...)" inside a from clause.
    QStringList quoted;
    for (const QString& n : names)
        quoted << QStringLiteral("(N") + Sql::quoted(n) + QLatin1Char(')');
    return quoted.join(QLatin1Char(','));
}

} // namespace

Needed needed()
{
    Needed n;
    // Only the schema's create table statements count; every other statement of the schema is
    // skipped.
    for (const QString& statement : EmbeddedDatabase::schemaStatements())
        if (statement.startsWith(QLatin1String("create table ")))
            n.tables << parseCreateTable(statement);
    // The registry of a database in memory: the procedures as the counters
    // call them, each with its SQL Server script's parameters.
    const auto registry = EmbeddedDatabase::createEmpty(QStringLiteral(":memory:"));
    // The cast relies on createEmpty giving a database whose backend is the embedded one. Only the
    // procedure registry is read from this database.
    auto& backend = static_cast<EmbeddedBackend&>(registry->backend());
    // Procedures are keyed by the name the counters call them by, so readServer searches the
    // server for exactly these names.
    for (const QString& name : backend.procedureNames())
        n.procedures.insert(name, backend.procedureParameters(name));
    return n;
}

Found readEmbedded(const QString& path, const Needed& needed)
{
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("%1 does not exist").arg(path));
    Found f;
    f.kind = QStringLiteral("embedded file %1").arg(path);
    // The file is expected to use the program's own collation, so compare notes any text column
    // with another collation or none. codePage stays 0, which turns off compare's code-page tests.
    f.collation = QString::fromLatin1(Collation::kName);
    ReadOnlyFile file(path);
    // In LIKE, '_' matches any one character. The escape '!' makes "!_" a literal underscore, so
    // only names beginning "sqlite_" are left out.
    for (const QStringList& t : file.rows("select name from sqlite_master where type = 'table' "
                                          "and name not like 'sqlite!_%' escape '!'")) {
        Table table{t.value(0), {}};
        for (const QStringList& c : file.rows("select name, type from pragma_table_info(?1)", table.name)) {
            const QString type = normalType(c.value(1));
            table.columns.push_back({c.value(0), type, isText(type) ? file.collation(table.name, c.value(0)) : QString(), 0});
        }
        // Keyed by lower-case name, which is how compare looks tables up.
        f.tables.insert(table.name.toLower(), table);
    }
    // The procedures are the program's own: present with their parameters
    // by construction.
    for (auto it = needed.procedures.cbegin(); it != needed.procedures.cend(); ++it)
        f.procedures.insert(it.key().toLower(), it.value());
    // Tells report that the procedures were taken from the program, not read from the file.
    f.proceduresBuiltIn = true;
    // Every workstation writes the file, and SQLite keeps its log and shared
    // memory beside it.
    const QFileInfo info(path);
    // Both tests use the rights of the user running this tool.
    if (!info.isWritable())
        f.missingRights << QStringLiteral("write the file %1").arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    // The folder must accept new files because SQLite creates its log and shared memory beside the
    // database.
    if (!QFileInfo(info.absolutePath()).isWritable())
        f.missingRights << QStringLiteral("create files in the folder %1 (the database's log beside it)")
                               .arg(QDir::toNativeSeparators(info.absolutePath()));
    return f;
}

Found readServer(Connection& c, const Needed& needed)
{
    Found f;
    f.kind = QStringLiteral("SQL Server");
    // Reads the database's default collation and its code page. With no row, the values fall back
    // to an empty name and 0, and 0 turns off compare's database-level code-page test.
    const ResultSet database = c.query(QStringLiteral(
        "select convert(nvarchar(128), databasepropertyex(db_name(), 'Collation')) as collation_name, "
        "convert(int, collationproperty(convert(nvarchar(128), databasepropertyex(db_name(), 'Collation')), "
        "'CodePage')) as code_page"));
    f.collation = database.rows.value(0).value(0).toString();
    f.codePage = database.rows.value(0).value(1).toInt();

    // Only base tables of schema dbo are read, so views and other schemas are left out. Ordering
    // by table and ordinal position appends each table's columns in declared order.
    const ResultSet columns = c.query(QStringLiteral(
        "select c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE, c.CHARACTER_MAXIMUM_LENGTH, c.COLLATION_NAME, "
        "convert(int, collationproperty(c.COLLATION_NAME, 'CodePage')) as CODE_PAGE "
        "from INFORMATION_SCHEMA.COLUMNS c join INFORMATION_SCHEMA.TABLES t "
        "on t.TABLE_SCHEMA = c.TABLE_SCHEMA and t.TABLE_NAME = c.TABLE_NAME "
        "where t.TABLE_TYPE = 'BASE TABLE' and c.TABLE_SCHEMA = 'dbo' order by c.TABLE_NAME, c.ORDINAL_POSITION"));
    for (const auto& row : columns.rows) {
        const QString tableName = row.value(0).toString();
        // operator[] creates the table entry with its first column, and every later row of that
        // table lands in the same entry.
        Table& table = f.tables[tableName.toLower()];
        table.name = tableName;
        QString type = row.value(2).toString().toLower();
        // Rebuilds the size that the catalog keeps in a separate column. CHARACTER_MAXIMUM_LENGTH
        // 50 on nvarchar gives "nvarchar(50)", and -1 gives "nvarchar(max)". text and ntext get no
        // size, as in the schema. Other types are kept without precision or scale.
        if (isText(type) && type != QLatin1String("text") && type != QLatin1String("ntext")) {
            const int size = row.value(3).toInt();
            type += size < 0 ? QStringLiteral("(max)") : QStringLiteral("(%1)").arg(size);
        }
        // COLLATION_NAME is null on non-text columns and reads as an empty text, and CODE_PAGE
        // likewise reads as 0.
        table.columns.push_back({row.value(1).toString(), type, row.value(4).toString(), row.value(5).toInt()});
    }

    QStringList procedureNames;
    for (auto it = needed.procedures.cbegin(); it != needed.procedures.cend(); ++it)
        procedureNames << it.key();
    // The left join makes a procedure without parameters still return one row, with a null
    // parameter name. Ordering by parameter_id keeps each list in declared order.
    const ResultSet parameters = c.query(QStringLiteral(
        "select o.name as procedure_name, p.name as parameter_name, type_name(p.user_type_id) as type_name, "
        "p.max_length from sys.objects o left join sys.parameters p on p.object_id = o.object_id "
        "where o.type = 'P' and o.name in (select name from (values %1) as n(name)) "
        "order by o.name, p.parameter_id").arg(quotedList(procedureNames)));
    for (const auto& row : parameters.rows) {
        // The entry is created before the null test. A procedure with no parameters is therefore
        // listed with an empty list, and compare sees it as present.
        ProcedureParameters& list = f.procedures[row.value(0).toString().toLower()];
        if (row.value(1).isNull())
            continue;
        const QString type = row.value(2).toString().toLower();
        // Char is the default. The branches below set a number type or the text size.
        ProcedureParameter p{row.value(1).toString(), ProcParam::Char, 0};
        const int bytes = row.value(3).toInt();
        if (type == QLatin1String("int"))
            p.type = ProcParam::Int;
        else if (type == QLatin1String("smallint"))
            p.type = ProcParam::SmallInt;
        else if (type == QLatin1String("float"))
            p.type = ProcParam::Float;
        else if (isText(type))
            p.size = bytes < 0 ? -1 : (baseType(type).startsWith(QLatin1Char('n')) ? bytes / 2 : bytes);
        else
            p.size = -2; // a type the workstation never passes
        list.push_back(p);
    }

    // The rights of the login: reading and writing every shared table,
    // running the procedures, making its working tables and adding the
    // columns of the start-up's upgrade.
    QStringList tableNames;
    // Only tables that exist are asked about, because compare already reports a missing table.
    for (const Table& t : needed.tables)
        if (f.tables.contains(t.name.toLower()))
            tableNames << t.name;
    const QStringList tableRights = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                     QStringLiteral("DELETE")};
    if (!tableNames.isEmpty()) {
        QStringList checks;
        for (const QString& right : tableRights)
            checks << QStringLiteral("has_perms_by_name(N'dbo.' + n.name, 'OBJECT', '%1')").arg(right);
        // One query covers all tables. Each row holds the name and one has_perms_by_name result
        // per right, in the order of tableRights, so value i + 1 belongs to tableRights[i].
        // Anything other than 1, null included, counts as missing.
        const ResultSet rights = c.query(QStringLiteral("select n.name, %1 from (values %2) as n(name) order by n.name")
                                             .arg(checks.join(QStringLiteral(", ")), quotedList(tableNames)));
        for (const auto& row : rights.rows)
            for (int i = 0; i < tableRights.size(); ++i)
                if (row.value(i + 1).toInt() != 1)
                    f.missingRights << QStringLiteral("%1 on %2").arg(tableRights[i].toLower(), row.value(0).toString());
    }
    QStringList present;
    for (const QString& name : std::as_const(procedureNames))
        if (f.procedures.contains(name.toLower()))
            present << name;
    if (!present.isEmpty()) {
        // The same test for EXECUTE, asked only for procedures found on the server.
        const ResultSet rights = c.query(QStringLiteral("select n.name, has_perms_by_name(N'dbo.' + n.name, 'OBJECT', "
                                                        "'EXECUTE') from (values %1) as n(name) order by n.name")
                                             .arg(quotedList(present)));
        for (const auto& row : rights.rows)
            if (row.value(1).toInt() != 1)
                f.missingRights << QStringLiteral("execute on %1").arg(row.value(0).toString());
    }
    // One row answers both database-wide rights. If the row is absent, the values read as 0 and
    // both rights count as missing.
    const ResultSet general = c.query(QStringLiteral(
        "select has_perms_by_name(db_name(), 'DATABASE', 'CREATE TABLE') as create_table, "
        "has_perms_by_name(N'dbo', 'SCHEMA', 'ALTER') as alter_schema"));
    if (general.rows.value(0).value(0).toInt() != 1)
        f.missingRights << QStringLiteral("create table in the database");
    if (general.rows.value(0).value(1).toInt() != 1)
        f.missingRights << QStringLiteral("alter on the schema dbo (working tables, the start-up's added columns)");
    return f;
}

QVector<Finding> compare(const Needed& needed, const Found& found)
{
    QVector<Finding> findings;
    // Findings are appended in the order the checks run, which is the order report prints them.
    const auto missing = [&](const QString& text) { findings.push_back({true, text}); };
    const auto note = [&](const QString& text) { findings.push_back({false, text}); };

    // Tested only when the server told a code page; the embedded side leaves it at 0.
    if (found.codePage != 0 && !holdsChinese(found.codePage))
        missing(QStringLiteral("collation %1 of the database (code page %2) cannot hold the Chinese text the "
                               "workstation writes in plain literals; the database needs a Chinese collation such as "
                               "Chinese_PRC_CI_AS")
                    .arg(found.collation)
                    .arg(found.codePage));

    for (const Table& table : needed.tables) {
        // Every lookup uses the lower-case name, matching the keys of the Found maps.
        const auto have = found.tables.constFind(table.name.toLower());
        if (have == found.tables.cend()) {
            missing(QStringLiteral("table %1 is missing (%2 columns)").arg(table.name).arg(table.columns.size()));
            continue;
        }
        QMap<QString, Column> columns;
        for (const Column& c : have->columns)
            columns.insert(c.name.toLower(), c);
        for (const Column& want : table.columns) {
            const QString where = table.name + QLatin1Char('.') + want.name;
            const auto it = columns.constFind(want.name.toLower());
            if (it == columns.cend()) {
                missing(QStringLiteral("column %1 %2 is missing").arg(where, want.type));
                continue;
            }
            const Column& got = *it;
            // A change of family, such as int for datetime, is missing. family() ignores sizes, so
            // nvarchar(50) against varchar(20) goes on to the size test.
            if (family(got.type) != family(want.type)) {
                missing(QStringLiteral("column %1 is %2; the workstation reads and writes it as %3")
                            .arg(where, got.type, want.type));
                continue;
            }
            if (got.type != want.type) {
                const int wantSize = typeSize(want.type), gotSize = typeSize(got.type);
                // For example, want nvarchar(50) and got nvarchar(30) gives the shortness note,
                // and a got size of -1 (max) never counts as shorter. A varchar that is not
                // shorter draws no note, because its code page is judged below. Other differences
                // within a family, such as nchar for nvarchar or bigint for int, get a plain note.
                if (isText(want.type) && gotSize >= 0 && (wantSize < 0 || gotSize < wantSize))
                    note(QStringLiteral("column %1 is %2; the workstation writes up to %3 characters, which the "
                                        "server refuses in a shorter column")
                             .arg(where, got.type)
                             .arg(typeSize(want.type)));
                else if (!isText(want.type) || baseType(got.type) != QLatin1String("varchar"))
                    note(QStringLiteral("column %1 is %2, not %3").arg(where, got.type, want.type));
            }
            // Collation matters only for text columns.
            if (!isText(got.type))
                continue;
            // got.codePage is non-zero only for columns read from SQL Server. National text is
            // exempt because it holds any character whatever its collation.
            if (got.codePage != 0 && isNarrowText(got.type) && !holdsChinese(got.codePage))
                missing(QStringLiteral("column %1 (%2) has collation %3 (code page %4), which cannot hold Chinese text")
                            .arg(where, got.type, got.collation)
                            .arg(got.codePage));
            else if (!found.collation.isEmpty() && got.collation.compare(found.collation, Qt::CaseInsensitive) != 0)
                note(QStringLiteral("column %1 has collation %2, not %3: text compares differently%4")
                         .arg(where, got.collation.isEmpty() ? QStringLiteral("BINARY") : got.collation,
                              found.collation,
                              found.codePage != 0 ? QStringLiteral(", and joins with the workstation's working tables "
                                                                   "fail with a collation conflict")
                                                  : QString()));
        }
    }

    for (auto it = needed.procedures.cbegin(); it != needed.procedures.cend(); ++it) {
        const auto have = found.procedures.constFind(it.key().toLower());
        if (have == found.procedures.cend()) {
            // A missing procedure is shown with its full call shape and the option that installs
            // it.
            missing(QStringLiteral("procedure %1 is missing (qinglan-sql --install-procedures installs it)")
                        .arg(signature(it.key(), it.value())));
            continue;
        }
        QMap<QString, ProcedureParameter> parameters;
        for (const ProcedureParameter& p : *have)
            parameters.insert(p.name.toLower(), p);
        for (const ProcedureParameter& want : it.value()) {
            const auto got = parameters.constFind(want.name.toLower());
            if (got == parameters.cend()) {
                missing(QStringLiteral("procedure %1 has no parameter %2 %3, which the workstation passes")
                            .arg(it.key(), want.name, parameterType(want)));
            } else if (got->type != want.type || got->size == -2) {
                // Another number type takes the value converted; text for a
                // number, or a number for text, does not.
                const bool numbers = got->type != ProcParam::Char && want.type != ProcParam::Char && got->size != -2;
                const QString text = QStringLiteral("procedure %1: parameter %2 is not %3")
                                         .arg(it.key(), want.name, parameterType(want));
                if (numbers)
                    note(text);
                else
                    missing(text);
            } else if (want.type == ProcParam::Char && got->size >= 0 && got->size < want.size) {
                // Reached only when the types match. A text parameter narrower than the
                // workstation's value, such as 10 against 20, is a note; a size of -1 (max) is
                // never narrower.
                note(QStringLiteral("procedure %1: parameter %2 holds %3 characters; the workstation passes up to %4, "
                                    "cut to %3")
                         .arg(it.key(), want.name)
                         .arg(got->size)
                         .arg(want.size));
            }
            // Removing each matched parameter leaves only the server's extra ones in the map for
            // the loop below.
            parameters.remove(want.name.toLower());
        }
        for (const ProcedureParameter& extra : std::as_const(parameters))
            note(QStringLiteral("procedure %1 has a parameter %2 the workstation does not pass: the call fails unless "
                                "it has a default")
                     .arg(it.key(), extra.name));
    }

    // The rights gathered by the readers always come last, each as a missing finding.
    for (const QString& right : found.missingRights)
        missing(QStringLiteral("right missing: %1").arg(right));
    return findings;
}

QString report(const Needed& needed, const Found& found, const QVector<Finding>& findings)
{
    QString out;
    int problems = 0;
    for (const Finding& f : findings) {
        // Both prefixes are eight characters wide, so the finding texts line up.
        out += (f.missing ? QStringLiteral("MISSING ") : QStringLiteral("NOTE    ")) + f.text + QLatin1Char('\n');
        problems += f.missing ? 1 : 0;
    }
    // The summary counts what was needed, not what was found: the columns are summed over every
    // needed table.
    qsizetype columns = 0;
    for (const Table& t : needed.tables)
        columns += t.columns.size();
    out += QStringLiteral("Checked %1: %2 tables with %3 columns, %4 procedures%5, the collation of the text "
                          "columns, the rights; ")
               .arg(found.kind)
               .arg(needed.tables.size())
               .arg(columns)
               .arg(needed.procedures.size())
               .arg(found.proceduresBuiltIn ? QStringLiteral(" (built into the program)") : QString());
    if (findings.isEmpty())
        out += QStringLiteral("no finding.\n");
    else
        out += QStringLiteral("%1 missing, %2 notes.\n").arg(problems).arg(findings.size() - problems);
    return out;
}

}
