#include "Connection.h"

#include "DbError.h"
#include "Sql.h"

#include <QThread>

int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Connection::Connection(std::unique_ptr<Backend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
}

Connection::~Connection() = default;

void Connection::requireOwnThread() const
{
    if (QThread::currentThread() != thread())
        throw DbError(QStringLiteral("The database connection was used from a thread other than the one that opened it."));
}

qint64 Connection::execute(const QString& sql)
{
    requireOwnThread();
    emit statementSent(sql);
    return backend_->execute(sql, kStatementTimeout);
}

ResultSet Connection::query(const QString& sql)
{
    requireOwnThread();
    emit statementSent(sql);
    return backend_->query(sql, kStatementTimeout);
}

QVariant Connection::scalar(const QString& sql)
{
    const ResultSet rs = query(sql);
    if (rs.rows.isEmpty() || rs.columns.isEmpty())
        return {};
    return rs.rows.first().first();
}

bool Connection::procedureExists(const QString& name)
{
    return !query(QStringLiteral("SELECT name FROM sysobjects WHERE  name = '") + Sql::text(name)
                  + QStringLiteral("' AND type = 'P'"))
                .rows.isEmpty();
}

void Connection::callProcedure(const QString& name, const QVector<ProcParam>& params)
{
    requireOwnThread();
    emit statementSent(backend_->procedureCallStatement(name, params));
    const int timeout = name.compare(QLatin1String("ZHYFAYAOFG"), Qt::CaseInsensitive) == 0
        ? kLongProcedureTimeout
        : kStatementTimeout;
    backend_->callProcedure(name, params, timeout);
}

void Connection::traced(const QString& sent)
{
    if (!sent.isEmpty())
        emit statementSent(sent);
}

Connection::Transaction::Transaction(Connection& connection) : connection_(connection)
{
    connection_.requireOwnThread();
    connection_.traced(connection_.backend_->beginTransaction());
}

Connection::Transaction::~Transaction()
{
    if (!open_)
        return;
    try {
        connection_.traced(connection_.backend_->rollbackTransaction());
    } catch (...) {
        // The error that left the scope is the one the pharmacist needs to see.
    }
}

void Connection::Transaction::commit()
{
    open_ = false;
    connection_.traced(connection_.backend_->commitTransaction());
}

QString procedureCallText(const QString& name, const QVector<ProcParam>& params)
{
    QStringList parts;
    for (const ProcParam& p : params) {
        QVariant v = p.value;
        if (p.type == ProcParam::Char && v.isValid() && !v.isNull())
            v = v.toString();
        parts << p.name + QLatin1Char('=') + Sql::literal(v);
    }
    return QStringLiteral("EXEC ") + name + (parts.isEmpty() ? QString() : QLatin1Char(' ') + parts.join(QStringLiteral(", ")));
}
