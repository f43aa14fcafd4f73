/*
 * Carries each statement to the backend after checking it runs on the connection's own thread and
 * tracing its text through statementSent. Open cursors are listed in cursors_. Before another
 * statement goes out, beforeStatement reads the rest of each cursor into its held_ rows and closes
 * it. The exception is a read on a backend that reads beside cursors, sent in the same event-loop
 * pass. A Cursor hands out held rows before live ones and raises a failure met while reading ahead
 * only after them.
 */
#include "Connection.h"

#include "DbError.h"
#include "Sql.h"

#include <QThread>

#include <limits>

int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::unique_ptr<RowCursor> Backend::open(const QString& sql, int timeoutSeconds)
{
    return std::make_unique<ReadRows>(query(sql, timeoutSeconds));
}

int ReadRows::fetch(int count, ResultSet& into)
{
    // A negative count reads nothing; with 10 rows, next_ 8 and count 5, end is 10 and 2 rows are
    // returned.
    const qsizetype end = std::min<qsizetype>(rows_.rows.size(), next_ + std::max(count, 0));
    for (qsizetype r = next_; r < end; ++r) {
        if (spare_ > 0)
            rows_.rows[r].resize(rows_.rows[r].size() + spare_);
        into.rows.push_back(std::move(rows_.rows[r]));
        // Keys exist only for results of a single table, so a keyless result hands out rows alone.
        if (r < rows_.rowKeys.size())
            into.rowKeys.push_back(rows_.rowKeys[r]);
    }
    const int read = static_cast<int>(end - next_);
    next_ = end;
    if (atEnd()) { // nothing more to hand out: the memory goes
        rows_.rows = {};
        rows_.rowKeys = {};
    }
    return read;
}

Connection::Connection(std::unique_ptr<Backend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
}

Connection::~Connection()
{
    // A statement must not outlive its connection.
    for (Cursor* c : std::as_const(cursors_)) {
        // The live statement closes here while backend_ still exists; a cursor destroyed later
        // finds no connection and leaves cursors_ alone.
        c->live_.reset();
        c->connection_ = nullptr;
    }
}

void Connection::requireOwnThread() const
{
    if (QThread::currentThread() != thread())
        throw DbError(QStringLiteral("The database connection was used from a thread other than the one that opened it."));
}

void Connection::beforeStatement(bool writes)
{
    // A read may run beside the open cursors only if every one was opened in this event-loop pass
    // and the backend allows it.
    if (cursors_.isEmpty() || (!writes && cursorsOfThisPass_ && backend_->readsBesideCursors()))
        return;
    // Copied because finish releases each cursor, which removes it from cursors_ during the loop.
    const QVector<Cursor*> open = cursors_;
    for (Cursor* c : open)
        c->finish();
}

std::unique_ptr<Connection::Cursor> Connection::open(const QString& sql)
{
    requireOwnThread();
    beforeStatement(false);
    emit statementSent(sql);
    std::unique_ptr<Cursor> cursor(new Cursor(*this, backend_->open(sql, kStatementTimeout)));
    // A result without rows leaves no live cursor, so it is not listed and holds nothing open.
    if (!cursor->live_)
        return cursor;
    cursors_.push_back(cursor.get());
    if (!cursorsOfThisPass_) {
        cursorsOfThisPass_ = true;
        // One queued call per pass clears the flag when the event loop next runs; statements after
        // that close these cursors first.
        QMetaObject::invokeMethod(this, [this] { cursorsOfThisPass_ = false; }, Qt::QueuedConnection);
    }
    return cursor;
}

Connection::Cursor::Cursor(Connection& connection, std::unique_ptr<RowCursor> live)
    : connection_(&connection), live_(std::move(live)), columns_(live_->columns()), table_(live_->table())
{
    if (live_->atEnd())
        live_.reset();
}

Connection::Cursor::~Cursor()
{
    release();
}

void Connection::Cursor::release()
{
    live_.reset();
    if (connection_)
        connection_->cursors_.removeOne(this);
}

bool Connection::Cursor::atEnd() const
{
    // A pending failure keeps the cursor from reporting its end until fetch has raised it.
    return !live_ && heldAt_ >= held_.rows.size() && !failed_;
}

int Connection::Cursor::fetch(int count, ResultSet& into)
{
    int read = 0;
    // Rows that finish read ahead go out first, keeping the statement's row order.
    if (heldAt_ < held_.rows.size()) {
        const qsizetype end = std::min<qsizetype>(held_.rows.size(), heldAt_ + count);
        for (qsizetype r = heldAt_; r < end; ++r) {
            into.rows.push_back(std::move(held_.rows[r]));
            if (r < held_.rowKeys.size())
                into.rowKeys.push_back(held_.rowKeys[r]);
        }
        read = static_cast<int>(end - heldAt_);
        heldAt_ = end;
        if (heldAt_ >= held_.rows.size()) {
            held_ = {};
            heldAt_ = 0;
        }
    }
    if (read < count && live_) {
        try {
            read += live_->fetch(count - read, into);
        } catch (...) {
            release();
            throw;
        }
        if (live_->atEnd())
            release();
    }
    // The failure is raised only on a call that found no rows, so every row read before it is
    // handed out first.
    if (read == 0 && failed_) {
        const DbError failed = *failed_;
        failed_.reset();
        throw failed;
    }
    return read;
}

void Connection::Cursor::finish()
{
    if (!live_)
        return;
    try {
        // A DbError is kept for fetch to raise; the rows read before it stay in held_.
        live_->fetch(std::numeric_limits<int>::max(), held_);
    } catch (const DbError& e) {
        failed_ = e;
    }
    release();
}

qint64 Connection::execute(const QString& sql)
{
    requireOwnThread();
    beforeStatement(true);
    emit statementSent(sql);
    return backend_->execute(sql, kStatementTimeout);
}

ResultSet Connection::query(const QString& sql)
{
    requireOwnThread();
    beforeStatement(false);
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
    beforeStatement(true);
    emit statementSent(backend_->procedureCallStatement(name, params));
    // Only ZHYFAYAOFG gets the long timeout; the name is compared without regard to case.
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
    connection_.beforeStatement(true);
    connection_.traced(connection_.backend_->beginTransaction());
}

Connection::Transaction::~Transaction()
{
    if (!open_)
        return;
    try {
        connection_.beforeStatement(true);
        connection_.traced(connection_.backend_->rollbackTransaction());
    } catch (...) {
        // The error that left the scope is the one the pharmacist needs to see.
    }
}

void Connection::Transaction::commit()
{
    // Cleared before sending, so a failing commit does not send a rollback from the destructor as
    // well.
    open_ = false;
    connection_.beforeStatement(true);
    connection_.traced(connection_.backend_->commitTransaction());
}

QString procedureCallText(const QString& name, const QVector<ProcParam>& params)
{
    QStringList parts;
    for (const ProcParam& p : params) {
        QVariant v = p.value;
        // Char parameters are traced as text even when given as numbers.
        if (p.type == ProcParam::Char && v.isValid() && !v.isNull())
            v = v.toString();
        parts << p.name + QLatin1Char('=') + Sql::literal(v);
    }
    return QStringLiteral("EXEC ") + name + (parts.isEmpty() ? QString() : QLatin1Char(' ') + parts.join(QStringLiteral(", ")));
}
