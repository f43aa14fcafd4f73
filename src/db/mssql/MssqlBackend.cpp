/*
 * Connects to SQL Server through ODBC's wide-character calls and serves the Backend interface:
 * plain statements, whole results, row cursors, procedure calls, single-row edits and
 * transactions. Each statement gets its own Statement, which executes the text directly, moves to
 * the first result that has columns, and reads each value by the column's ODBC type into a
 * QVariant. FetchedRows owns its Statement and frees it after the last row. Transaction calls are
 * counted, so only the outermost begin, commit or rollback reaches the server. MssqlSettings::load
 * lays environment variables over an INI file, and openMssql refuses an empty server name before
 * any ODBC handle is made.
 */
#include "MssqlBackend.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/EditableStatement.h"
#include "db/Sql.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <memory>

#include <sql.h>
#include <sqlext.h>

namespace {

// SQLWCHAR is UTF-16 on unixODBC and Windows alike.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

// Hands ODBC the QString's own zero-terminated UTF-16 buffer without copying it, so the pointer is
// valid only while `s` lives unchanged; the const_cast is there because the ODBC parameters are
// not const.
SQLWCHAR* wide(const QString& s)
{
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(s.utf16())));
}

// A name or message the driver wrote into `buffer`, ending at its reported
// length or its terminating zero, whichever comes first: some drivers
// (SQLite's) report the length in UTF-8 bytes rather than in characters.
QString wideText(const SQLWCHAR* buffer, SQLSMALLINT reported, int capacity)
{
    const auto* chars = reinterpret_cast<const char16_t*>(buffer);
    // A negative reported length gives 0 and a long one stops one short of the buffer. For
    // example, a 20-character message reported as 40 bytes in a 1024 buffer gives a limit of 40,
    // and the loop stops at the zero after 20 characters.
    const int limit = std::clamp<int>(reported, 0, capacity - 1);
    int length = 0;
    while (length < limit && chars[length] != 0)
        ++length;
    return QString::fromUtf16(chars, length);
}

// Gathers the handle's diagnostic records, numbered from 1, until SQLGetDiagRecW stops succeeding,
// and joins them one per line.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList messages;
    SQLWCHAR state[6];
    SQLWCHAR text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // The 1024 passed here is the buffer's size in characters, matching `text`.
    for (SQLSMALLINT i = 1;
         SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, text, 1024, &length)); ++i)
        messages << wideText(text, length, 1024);
    return messages.isEmpty() ? QStringLiteral("ODBC call failed") : messages.join(QLatin1Char('\n'));
}

// Lets SQL_SUCCESS, SQL_SUCCESS_WITH_INFO and SQL_NO_DATA pass, so callers that wait for the end
// of data can test for it themselves. Any other code throws DbError carrying the diagnostics of
// the handle named by `type`.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw DbError(diagnostics(type, handle));
}

// A connection-string value, braced only where it must be (a ';', a brace,
// an '=' or blanks at either end): some drivers (SQLite's) keep the braces
// as part of the value.
QString braced(const QString& value)
{
    static const QRegularExpression needsBraces(QStringLiteral("[;{}=]|^\\s|\\s$"));
    if (!value.contains(needsBraces))
        return value;
    QString v = value;
    // Only a closing brace is doubled inside the braces. "a;b" becomes "{a;b}", "x}y" becomes
    // "{x}}y}", and "plain" is left as it is.
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// Owns one statement handle, which is freed with the object. describe must come before fetch,
// because fetch reads each column by the ODBC type that describe stored in types_.
class Statement {
public:
    Statement(SQLHDBC dbc, int timeoutSeconds)
    {
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_), SQL_HANDLE_DBC, dbc);
        // The result is not checked, so a driver that refuses the timeout still runs the
        // statement. The value is in seconds, and under ODBC 0 means no limit.
        SQLSetStmtAttrW(stmt_, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }
    SQLHSTMT handle() const { return stmt_; }

    void execDirect(const QString& sql)
    {
        check(SQLExecDirectW(stmt_, wide(sql), SQL_NTS), SQL_HANDLE_STMT, stmt_);
    }

    // Moves to the first result set that has columns (later ones are
    // skipped) and names its columns; false when there is none.
    bool describe(QVector<ResultColumn>& columns)
    {
        // Results without columns, such as an insert's row count before a select in the same
        // batch, are passed over with SQLMoreResults. Columns are appended to `columns`, so the
        // caller should pass an empty vector.
        SQLSMALLINT count = 0;
        for (;;) {
            check(SQLNumResultCols(stmt_, &count), SQL_HANDLE_STMT, stmt_);
            if (count > 0)
                break;
            const SQLRETURN more = SQLMoreResults(stmt_);
            if (more == SQL_NO_DATA)
                return false;
            check(more, SQL_HANDLE_STMT, stmt_);
        }
        // types_ is rebuilt for the result that is now current, and fetch relies on it.
        types_.resize(count);
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            check(SQLDescribeColW(stmt_, c, name, 256, &nameLength, &dataType, &size, &digits, &nullable),
                  SQL_HANDLE_STMT, stmt_);
            types_[c - 1] = dataType;
            columns.push_back({wideText(name, nameLength, 256), typeName(dataType, size)});
        }
        return true;
    }

    // Up to `count` further rows of the described result, each followed by
    // `spare` empty values; false at its end.
    bool fetch(int count, QVector<QVector<QVariant>>& rows, int spare = 0)
    {
        // This still returns true when exactly `count` rows were read. The end is found only by a
        // later call whose first SQLFetch gives SQL_NO_DATA, so a caller has to ask once more to
        // learn that the rows are used up.
        const auto columns = static_cast<SQLUSMALLINT>(types_.size());
        for (int read = 0; read < count; ++read) {
            const SQLRETURN rc = SQLFetch(stmt_);
            if (rc == SQL_NO_DATA)
                return false;
            check(rc, SQL_HANDLE_STMT, stmt_);
            // The `spare` trailing slots stay as invalid QVariants for the caller to fill.
            QVector<QVariant> row(columns + spare);
            for (SQLUSMALLINT c = 1; c <= columns; ++c)
                row[c - 1] = value(c, types_[c - 1]);
            rows.push_back(std::move(row));
        }
        return true;
    }

    // Reads every row of the first result that has columns and leaves any later results unread.
    // When there is no such result, it returns an empty ResultSet.
    ResultSet readRows()
    {
        ResultSet rs;
        if (describe(rs.columns))
            fetch(std::numeric_limits<int>::max(), rs.rows);
        return rs;
    }

private:
    // Gives ODBC type codes the names that the server's type names use. Tinyint is reported as
    // smallint, and every code not listed, including character and binary ones, becomes nvarchar
    // with the driver's column size.
    static QString typeName(SQLSMALLINT type, SQLULEN size)
    {
        switch (type) {
        case SQL_BIT: return QStringLiteral("bit");
        case SQL_TINYINT: case SQL_SMALLINT: return QStringLiteral("smallint");
        case SQL_INTEGER: return QStringLiteral("int");
        case SQL_BIGINT: return QStringLiteral("bigint");
        case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return QStringLiteral("float");
        case SQL_DECIMAL: case SQL_NUMERIC: return QStringLiteral("decimal");
        case SQL_TYPE_TIMESTAMP: case SQL_TYPE_DATE: return QStringLiteral("datetime");
        default: return QStringLiteral("nvarchar(%1)").arg(size);
        }
    }

    // Integer types of every width come back as qlonglong and exact numerics as double. A NULL
    // becomes a null QVariant, not a zero.
    QVariant value(SQLUSMALLINT c, SQLSMALLINT type)
    {
        SQLLEN indicator = 0;
        switch (type) {
        case SQL_BIT: case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: {
            SQLBIGINT v = 0;
            check(SQLGetData(stmt_, c, SQL_C_SBIGINT, &v, sizeof v, &indicator), SQL_HANDLE_STMT, stmt_);
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(static_cast<qlonglong>(v));
        }
        case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_DECIMAL: case SQL_NUMERIC: {
            double v = 0;
            check(SQLGetData(stmt_, c, SQL_C_DOUBLE, &v, sizeof v, &indicator), SQL_HANDLE_STMT, stmt_);
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case SQL_TYPE_TIMESTAMP: case SQL_TYPE_DATE: {
            SQL_TIMESTAMP_STRUCT t{};
            check(SQLGetData(stmt_, c, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicator), SQL_HANDLE_STMT, stmt_);
            if (indicator == SQL_NULL_DATA)
                return {};
            // ODBC gives the fraction in nanoseconds, so 123456789 becomes 123 ms. A date column
            // becomes a QDateTime at midnight.
            return QVariant(QDateTime(QDate(t.year, t.month, t.day),
                                      QTime(t.hour, t.minute, t.second, static_cast<int>(t.fraction / 1000000))));
        }
        default: {
            // Text of any length, read in pieces.
            QString out;
            // sizeof buffer is in bytes, which is the unit SQLGetData expects: 4096 bytes, or 2048
            // characters.
            SQLWCHAR buffer[2048];
            for (;;) {
                const SQLRETURN rc = SQLGetData(stmt_, c, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
                if (rc == SQL_NO_DATA)
                    break;
                check(rc, SQL_HANDLE_STMT, stmt_);
                if (indicator == SQL_NULL_DATA)
                    return {};
                // The indicator holds the bytes still left before this piece. When the value did
                // not fit, the buffer holds 2047 characters and a terminating zero. For a
                // 5000-character text the indicators are 10000, then 5906, then 1812 bytes, giving
                // pieces of 2047, 2047 and 906 characters. An empty text gives "" rather than
                // null.
                const qsizetype chars = (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer))
                    ? qsizetype(sizeof buffer / sizeof(SQLWCHAR) - 1)
                    : qsizetype(indicator / sizeof(SQLWCHAR));
                out += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), chars);
                // SQL_SUCCESS_WITH_INFO means the text was cut short and more pieces remain, so
                // only SQL_SUCCESS ends the loop.
                if (rc == SQL_SUCCESS)
                    break;
            }
            return out;
        }
        }
    }

    // This handle is freed by the destructor.
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    // These are the ODBC data types of the described columns, in column order.
    QVector<SQLSMALLINT> types_;
};

// A result fetched as its rows are asked for; the statement is freed after
// its last row.
class FetchedRows : public RowCursor {
public:
    // When the statement has no result with columns, the Statement is freed at once: atEnd is
    // true, the column list is empty, and fetch returns 0.
    FetchedRows(std::unique_ptr<Statement> st, const QString& table) : st_(std::move(st)), table_(table)
    {
        if (!st_->describe(columns_))
            st_.reset();
    }
    const QVector<ResultColumn>& columns() const override { return columns_; }
    QString table() const override { return table_; }
    bool atEnd() const override { return !st_; }
    int fetch(int count, ResultSet& into) override
    {
        if (!st_)
            return 0;
        const qsizetype before = into.rows.size();
        // The Statement is released as soon as its fetch reports the end, so atEnd turns true.
        // This can happen in a call that still appended rows.
        if (!st_->fetch(count, into.rows, spare_))
            st_.reset();
        // The count is of rows appended to `into` in this call, not of its total.
        return static_cast<int>(into.rows.size() - before);
    }

private:
    std::unique_ptr<Statement> st_;
    QVector<ResultColumn> columns_;
    QString table_;
};

class MssqlBackend : public Backend {
public:
    // If open throws, the destructor never runs on a partly built object, so release has to free
    // the handles here.
    explicit MssqlBackend(const MssqlSettings& s)
    {
        try {
            open(s);
        } catch (...) {
            release(); // a failed attempt keeps no ODBC handle
            throw;
        }
    }
    ~MssqlBackend() override { release(); }

    void open(const MssqlSettings& s)
    {
        // ODBC 3 behaviour has to be set on the environment before a connection handle is
        // allocated from it.
        check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_);
        // Login and connection timeouts are set to 300 seconds. Their results are not checked.
        SQLSetConnectAttrW(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(300), 0);
        SQLSetConnectAttrW(dbc_, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(300), 0);
        // PORT is a plain number and is never braced. The other values are braced only when
        // braced() requires it.
        const QString connect = QStringLiteral("DRIVER=%1;SERVER=%2;PORT=%3;DATABASE=%4;UID=%5;PWD=%6;ClientCharset=UTF-8")
                                    .arg(braced(s.driver), braced(s.server), QString::number(s.port),
                                         braced(s.database), braced(s.user), braced(s.password));
        const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, wide(connect), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            // Name where it tried, so that the administrator knows what to check.
            QString why = diagnostics(SQL_HANDLE_DBC, dbc_);
            // The error text names the server, user and driver, so the password is replaced
            // wherever the driver's messages repeat it.
            if (!s.password.isEmpty())
                why.replace(s.password, QStringLiteral("(password)"));
            throw DbError(QStringLiteral("Cannot connect to SQL Server %1, port %2 (database %3, user %4, ODBC driver %5):\n%6")
                              .arg(s.server, QString::number(s.port), s.database, s.user, s.driver, why));
        }
        connected_ = true;
    }

    // Frees in order of dependence: disconnect, then the connection handle, then the environment.
    // Each handle is reset afterwards, so a second call does nothing.
    void release()
    {
        if (connected_)
            SQLDisconnect(dbc_);
        if (dbc_ != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        if (env_ != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
        connected_ = false;
        dbc_ = SQL_NULL_HDBC;
        env_ = SQL_NULL_HENV;
    }

    QString kind() const override { return QStringLiteral("mssql"); }

    // Returns the row count of the batch's first result, as SQLRowCount reports it.
    qint64 execute(const QString& sql, int timeoutSeconds) override
    {
        Statement st(dbc_, timeoutSeconds);
        st.execDirect(sql);
        SQLLEN changed = 0;
        check(SQLRowCount(st.handle(), &changed), SQL_HANDLE_STMT, st.handle());
        // Drain every result so that errors of later statements of a batch surface.
        SQLRETURN rc;
        // On SQL Server, an error in a later statement of a batch is reported only when its result
        // is reached.
        while ((rc = SQLMoreResults(st.handle())) != SQL_NO_DATA)
            check(rc, SQL_HANDLE_STMT, st.handle());
        return changed;
    }

    ResultSet query(const QString& sql, int timeoutSeconds) override
    {
        Statement st(dbc_, timeoutSeconds);
        st.execDirect(sql);
        ResultSet rs = st.readRows();
        // The table an edit would address is worked out from the statement text by editableTable.
        rs.table = editableTable(sql);
        return rs;
    }

    std::unique_ptr<RowCursor> open(const QString& sql, int timeoutSeconds) override
    {
        // The Statement's ownership passes to the cursor, which reads its rows later on the same
        // connection.
        auto st = std::make_unique<Statement>(dbc_, timeoutSeconds);
        st->execDirect(sql);
        return std::make_unique<FetchedRows>(std::move(st), editableTable(sql));
    }

    // Character values are sent as national text, cut to their parameter's
    // size; whole numbers as whole numbers.
    QString procedureCallStatement(const QString& name, const QVector<ProcParam>& params) const override
    {
        QStringList parts;
        for (const ProcParam& p : params) {
            QVariant v = p.value;
            // A text longer than its parameter's size is cut. Size 4 with "abcdef" sends "abcd",
            // and a size of 0 or less keeps the whole text. An Int or SmallInt value such as "3"
            // is sent as the number 3.
            if (p.type == ProcParam::Char && v.isValid() && !v.isNull())
                v = v.toString().left(p.size > 0 ? p.size : -1);
            else if ((p.type == ProcParam::Int || p.type == ProcParam::SmallInt) && v.isValid() && !v.isNull())
                v = v.toLongLong();
            // For example, this gives "EXEC P @Flag=3, @Name=N" followed by Sql::literal of
            // "abcd". The N prefix makes the server read the literal as national (Unicode) text.
            parts << p.name + QLatin1Char('=') + (p.type == ProcParam::Char ? QStringLiteral("N") : QString())
                    + Sql::literal(v);
        }
        return QStringLiteral("EXEC ") + name + QLatin1Char(' ') + parts.join(QStringLiteral(", "));
    }

    void callProcedure(const QString& name, const QVector<ProcParam>& params, int timeoutSeconds) override
    {
        // Goes through execute, so every result of the procedure is drained and an error raised
        // late in its body still throws.
        execute(procedureCallStatement(name, params), timeoutSeconds);
    }

    QString updateRowStatement(const QString& table, const QVariant&, const QVector<ResultColumn>& columns,
                               const QVector<QVariant>& original, const QStringList& assignments) const override
    {
        // The key argument is ignored. The row is matched by all of its original values, and top
        // (1) changes only one row even when several rows hold the same values.
        return QStringLiteral("update top (1) ") + table + QStringLiteral(" set ") + assignments.join(QLatin1Char(','))
            + QStringLiteral(" where ") + originalValues(columns, original);
    }

    QString deleteRowStatement(const QString& table, const QVariant&, const QVector<ResultColumn>& columns,
                               const QVector<QVariant>& original) const override
    {
        return QStringLiteral("delete top (1) from ") + table + QStringLiteral(" where ") + originalValues(columns, original);
    }

    // No inserted key is reported on this server, so callers always get an invalid QVariant.
    QVariant lastInsertKey() override { return {}; }

    // Nested transactions join the outer one, as on the embedded database.
    QString beginTransaction() override
    {
        // The returned text is the statement that was sent, or empty when nothing was sent. Begin,
        // begin, commit, commit returns "begin transaction", "", "", "commit transaction".
        if (transactionDepth_++ > 0)
            return {};
        return sent(QStringLiteral("begin transaction"));
    }

    QString commitTransaction() override
    {
        if (--transactionDepth_ > 0)
            return {};
        return sent(QStringLiteral("commit transaction"));
    }

    QString rollbackTransaction() override
    {
        // An inner rollback only lowers the depth, and the server transaction stays open until the
        // outermost call. The @@trancount test keeps the rollback from failing when the server has
        // already ended the transaction.
        if (--transactionDepth_ > 0)
            return {};
        return sent(QStringLiteral("if @@trancount > 0 rollback transaction"));
    }

private:
    QString sent(const QString& sql)
    {
        execute(sql, Connection::kStatementTimeout);
        return sql;
    }

    // This counts open begins. Only the step from 0 to 1 and the step from 1 to 0 reach the
    // server.
    int transactionDepth_ = 0;
    // The server has no row address we can rely on in every shared table, so
    // a row is found again by all the values it was read with.
    static QString originalValues(const QVector<ResultColumn>& columns, const QVector<QVariant>& original)
    {
        // A NULL needs "is null", because "=" never matches it. For columns code and pihao read as
        // ("A1", null), the terms are [code]= followed by the literal, and [pihao] is null. When
        // there are fewer values than columns, original.value gives an invalid QVariant, which is
        // also treated as null.
        QStringList terms;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant& v = original.value(i);
            terms << (v.isNull() || !v.isValid() ? QLatin1Char('[') + columns[i].name + QStringLiteral("] is null")
                                                 : QLatin1Char('[') + columns[i].name + QStringLiteral("]=") + Sql::literal(v));
        }
        return terms.join(QStringLiteral(" and "));
    }

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

} // namespace

// Only server, port, password and driver are read from the [mssql] group; other fields keep their
// defaults. With no file name, the INI file is skipped.
MssqlSettings MssqlSettings::load(const QString& settingsFile)
{
    MssqlSettings s;
    if (!settingsFile.isEmpty()) {
        QSettings ini(settingsFile, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("mssql"));
        s.server = ini.value(QStringLiteral("server"), s.server).toString();
        s.port = ini.value(QStringLiteral("port"), s.port).toInt();
        s.password = ini.value(QStringLiteral("password"), s.password).toString();
        s.driver = ini.value(QStringLiteral("driver"), s.driver).toString();
    }
    // A set environment variable overrides the file. A file port of 1433 with
    // QINGLAN_MSSQL_PORT=1500 gives 1500. Qt's qEnvironmentVariableIntValue turns a value that is
    // not a number into 0.
    if (qEnvironmentVariableIsSet("QINGLAN_MSSQL_SERVER"))
        s.server = qEnvironmentVariable("QINGLAN_MSSQL_SERVER");
    if (qEnvironmentVariableIsSet("QINGLAN_MSSQL_PORT"))
        s.port = qEnvironmentVariableIntValue("QINGLAN_MSSQL_PORT");
    if (qEnvironmentVariableIsSet("QINGLAN_MSSQL_PASSWORD"))
        s.password = qEnvironmentVariable("QINGLAN_MSSQL_PASSWORD");
    if (qEnvironmentVariableIsSet("QINGLAN_MSSQL_DRIVER"))
        s.driver = qEnvironmentVariable("QINGLAN_MSSQL_DRIVER");
    return s;
}

std::unique_ptr<Backend> openMssql(const MssqlSettings& settings)
{
    // The server name is checked before any ODBC handle is allocated.
    if (settings.server.isEmpty())
        throw DbError(QStringLiteral("No SQL Server is configured: set server in the [mssql] group of the settings file or QINGLAN_MSSQL_SERVER"));
    return std::make_unique<MssqlBackend>(settings);
}
