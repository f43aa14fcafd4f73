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

    // A statement without result (the command object's work).
    void execute(const QString& sql);
    // A statement that returns rows.
    ResultSet query(const QString& sql);
    // First column of the first row, or an invalid QVariant without rows.
    QVariant scalar(const QString& sql);

    // "SELECT name FROM sysobjects WHERE  name = '<name>' AND type = 'P'"
    // returns a row.
    bool procedureExists(const QString& name);
    // Call with named, typed parameters; traced as "EXEC name @P=value, ...".
    void callProcedure(const QString& name, const QVector<ProcParam>& params);

    static constexpr int kStatementTimeout = 30;
    static constexpr int kLongProcedureTimeout = 300; // ZHYFAYAOFG

signals:
    void statementSent(const QString& sql);

private:
    std::unique_ptr<Backend> backend_;
};

// Trace text of a procedure call: "EXEC name @A=1, @B='x'".
QString procedureCallText(const QString& name, const QVector<ProcParam>& params);
