#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

// One column of a result: its name and the type it was declared with
// (T-SQL type names such as "nvarchar(50)", "float", "datetime"; empty when
// the backend cannot tell).
struct ResultColumn {
    QString name;
    QString declType;
};

// The rows of one statement. When the statement reads a single table, `table`
// names it and `rowKeys` holds, per row, what the backend needs to address
// that row again (the embedded backend: its rowid).
struct ResultSet {
    QVector<ResultColumn> columns;
    QVector<QVector<QVariant>> rows;
    QString table;
    QVector<QVariant> rowKeys;

    int columnIndex(const QString& name) const; // case-insensitive, -1 when absent
};

// The rows of one statement as the database steps them (SQLite's
// sqlite3_step, ODBC's SQLFetch): the statement stays open until its last row
// is read or the cursor is destroyed. What a cursor holds open on the
// connection is the connection's to manage (Connection::Cursor).
class RowCursor {
public:
    virtual ~RowCursor() = default;
    // Columns, and the table whose rows are keyed (as in ResultSet).
    virtual const QVector<ResultColumn>& columns() const = 0;
    virtual QString table() const = 0;
    // Appends up to `count` further rows (and their keys) to `into`; returns
    // how many. After the last row the statement is closed.
    virtual int fetch(int count, ResultSet& into) = 0;
    virtual bool atEnd() const = 0;
    // Empty values each row is handed with after the statement's own (a
    // dataset's calculated fields): a row is made at its whole width once,
    // not widened row by row after it is read.
    void setSpareColumns(int count) { spare_ = count; }

protected:
    int spare_ = 0;
};

// Parameter of a stored procedure call.
struct ProcParam {
    enum Type { Int, SmallInt, Float, Char };
    QString name; // with the leading @
    Type type = Char;
    int size = 0; // characters, for Char
    QVariant value;
};

// What a database backend offers the connection. Every statement text reaching
// a backend has already passed the connection's trace.
class Backend {
public:
    virtual ~Backend() = default;

    virtual QString kind() const = 0; // "embedded" or "mssql"

    // A statement without result (a result, if any, is discarded). Returns
    // the rows it inserted, changed or deleted.
    virtual qint64 execute(const QString& sql, int timeoutSeconds) = 0;

    // A statement that returns rows. A statement that returns none yields an
    // empty ResultSet without columns.
    virtual ResultSet query(const QString& sql, int timeoutSeconds) = 0;

    // The same statement, its rows read as they are asked for. By default the
    // rows are read at once and handed out from memory.
    virtual std::unique_ptr<RowCursor> open(const QString& sql, int timeoutSeconds);
    // Whether a statement may be sent while a cursor of this connection is
    // still open (SQLite: yes, it reads the cursor's snapshot; SQL Server
    // without MARS: no, one active statement per connection).
    virtual bool readsBesideCursors() const { return false; }

    // The statement text a procedure call sends, for the statement trace.
    virtual QString procedureCallStatement(const QString& name, const QVector<ProcParam>& params) const = 0;
    // Named, typed procedure call.
    virtual void callProcedure(const QString& name, const QVector<ProcParam>& params,
                               int timeoutSeconds) = 0;

    // Statements that change exactly one row read earlier from `table`:
    // `key` is that row's entry of ResultSet::rowKeys, `original` its values as
    // read. `assignments` are "column=literal" pieces. The backend returns the
    // statement text; the connection sends it.
    virtual QString updateRowStatement(const QString& table, const QVariant& key,
                                       const QVector<ResultColumn>& columns,
                                       const QVector<QVariant>& original,
                                       const QStringList& assignments) const = 0;
    virtual QString deleteRowStatement(const QString& table, const QVariant& key,
                                       const QVector<ResultColumn>& columns,
                                       const QVector<QVariant>& original) const = 0;
    // Key of the row the last insert made on this connection.
    virtual QVariant lastInsertKey() = 0;

    // One transaction of the workstation (Connection::Transaction). Nested
    // calls join the outer transaction: only the outermost commit or
    // rollback ends it. Each returns the statement it sent, empty when it
    // sent none, for the statement trace.
    virtual QString beginTransaction() = 0;
    virtual QString commitTransaction() = 0;
    virtual QString rollbackTransaction() = 0;
};

// The rows of a result read at once, handed out as a cursor.
class ReadRows : public RowCursor {
public:
    explicit ReadRows(ResultSet rows) : rows_(std::move(rows)) {}
    const QVector<ResultColumn>& columns() const override { return rows_.columns; }
    QString table() const override { return rows_.table; }
    int fetch(int count, ResultSet& into) override;
    bool atEnd() const override { return next_ >= rows_.rows.size(); }

private:
    ResultSet rows_;
    qsizetype next_ = 0;
};
