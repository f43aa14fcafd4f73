#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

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
