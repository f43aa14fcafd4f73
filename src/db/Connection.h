#pragma once

#include "Backend.h"

#include <QObject>
#include <memory>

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
    // A connection belongs to the thread that opened it: neither SQLite
    // (opened without its own locking) nor ODBC may be used from two threads.
    void requireOwnThread() const;

    std::unique_ptr<Backend> backend_;
};

// Trace text of a procedure call: "EXEC name @A=1, @B='x'".
QString procedureCallText(const QString& name, const QVector<ProcParam>& params);
