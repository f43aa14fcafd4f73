#pragma once

#include "Backend.h"
#include "DbError.h"

#include <QObject>
#include <QPointer>
#include <QVector>
#include <memory>
#include <optional>


// The one connection of a workstation. Every statement it sends, procedure
// calls included, passes statementSent first: that is the statement trace.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(std::unique_ptr<Backend> backend, QObject* parent = nullptr);
    ~Connection() override;

    Backend& backend() { return *backend_; }
    bool isEmbedded() const { return backend_->kind() == QLatin1String("embedded"); }

    // A statement without result (the command object's work); the rows it
    // inserted, changed or deleted.
    qint64 execute(const QString& sql);
    // A statement that returns rows.
    ResultSet query(const QString& sql);
    // The rows of a statement read as they are asked for (a Dataset's).
    //
    // An open cursor holds its statement open on the connection. SQL Server
    // (without MARS) runs one statement at a time, and SQLite's cursor holds
    // the snapshot it began in, so before the connection sends any other
    // statement it reads the rest of every open cursor into memory and closes
    // its statement. One exception, on the embedded database: a read sent
    // before the event loop runs again (a detail, a total, in the handler
    // that opened the cursor) runs beside it, on the same snapshot. A write,
    // a transaction, a procedure call or any later statement (a timer's
    // refresh must see newer rows) reads the rest first.
    class Cursor {
    public:
        ~Cursor();
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;
        const QVector<ResultColumn>& columns() const { return columns_; }
        const QString& table() const { return table_; }
        // Appends up to `count` further rows to `into`; returns how many.
        // A failure met while the rest was read for another statement is
        // raised here, once the rows before it are handed out.
        int fetch(int count, ResultSet& into);
        bool atEnd() const;
        // Rows handed out from here on carry `count` empty values after the
        // statement's (RowCursor::setSpareColumns).
        void setSpareColumns(int count)
        {
            if (live_)
                live_->setSpareColumns(count);
        }

    private:
        friend class Connection;
        Cursor(Connection& connection, std::unique_ptr<RowCursor> live);
        void finish(); // the rest into memory, the statement closed
        void release();

        QPointer<Connection> connection_;
        std::unique_ptr<RowCursor> live_;
        QVector<ResultColumn> columns_;
        QString table_;
        ResultSet held_; // rows read for another statement, not yet handed out
        qsizetype heldAt_ = 0;
        std::optional<DbError> failed_;
    };
    std::unique_ptr<Cursor> open(const QString& sql);

    // First column of the first row, or an invalid QVariant without rows.
    QVariant scalar(const QString& sql);

    // "SELECT name FROM sysobjects WHERE  name = '<name>' AND type = 'P'"
    // returns a row.
    bool procedureExists(const QString& name);
    // Call with named, typed parameters; traced as the statement the backend
    // sends ("EXEC name @P=value, ...").
    void callProcedure(const QString& name, const QVector<ProcParam>& params);

    // One database transaction: every statement sent while it is open takes
    // effect together at commit(); leaving the scope in any other way (an
    // error, a refusal) rolls them all back. A transaction opened inside
    // another joins it.
    class Transaction {
    public:
        explicit Transaction(Connection& connection);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Connection& connection_;
        bool open_ = true;
    };

    static constexpr int kStatementTimeout = 30;
    static constexpr int kLongProcedureTimeout = 300; // ZHYFAYAOFG

signals:
    void statementSent(const QString& sql);


private:
    void traced(const QString& sent);
    // Reads the rest of the open cursors that may not stay open beside the
    // next statement (see Cursor).
    void beforeStatement(bool writes);
    // A connection belongs to the thread that opened it: neither SQLite
    // (opened without its own locking) nor ODBC may be used from two threads.
    void requireOwnThread() const;

    std::unique_ptr<Backend> backend_;
    QVector<Cursor*> cursors_; // open, with their statement on the connection
    bool cursorsOfThisPass_ = false; // every open cursor opened since the event loop last ran
};

// Trace text of a procedure call: "EXEC name @A=1, @B='x'".
QString procedureCallText(const QString& name, const QVector<ProcParam>& params);
