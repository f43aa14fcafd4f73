#include "EmbeddedBackend.h"

#include "Catalog.h"
#include "Collation.h"
#include "Tsql.h"
#include "procedures/Procedures.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Sql.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

QString sqliteMessage(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A write the disk had no room for: SQLite's "database or disk is full", or
// an I/O error whose system error is a full disk, a quota or the file size
// limit (growing the -shm index to 32 KB on a nearly full disk fails as an I/O
// error), or any I/O error while the folder's disk has almost no room left.
bool diskFull(sqlite3* db)
{
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_FULL)
        return true;
    if (code != SQLITE_IOERR && code != SQLITE_CANTOPEN)
        return false;
    // The system's error as the last call saw it, and as the file and its
    // journal or log kept it from their last failed write.
    int errors[3] = {sqlite3_system_errno(db), 0, 0};
    sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &errors[1]);
    sqlite3_file* journal = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK && journal
        && journal->pMethods)
        journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &errors[2]);
    for (const int error : errors)
        if (error == ENOSPC || error == EDQUOT || error == EFBIG)
            return true;
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return false;
    const QStorageInfo disk(QFileInfo(QString::fromUtf8(file)).absolutePath());
    return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < 1024 * 1024;
}

// The folder of the database whose disk is full, to be named in the message.
QString databaseFolder(sqlite3* db)
{
    const char* file = sqlite3_db_filename(db, "main");
    return QDir::toNativeSeparators(QFileInfo(QString::fromUtf8(file ? file : "")).absolutePath());
}

QString diskFullMessage(sqlite3* db)
{
    return QStringLiteral("磁盘空间不足：数据库所在的文件夹 %1 所在磁盘已满，无法写入（%2）。请清理该磁盘的空间后重试。")
        .arg(databaseFolder(db), sqliteMessage(db));
}

// The error of the last SQLite call: its own message, or, for a full disk,
// where the room ran out.
DbError sqliteError(sqlite3* db)
{
    return DbError(diskFull(db) ? diskFullMessage(db) : sqliteMessage(db));
}

void bindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& v)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, v.toDouble());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            const QDateTime when = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
            const QByteArray text = Tsql::canonicalDateTime(when).toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        throw sqliteError(db);
}

QVariant columnValue(sqlite3_stmt* stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                   sqlite3_column_bytes(stmt, c)));
    default:
        return QVariant();
    }
}

// The T-SQL name of a declared type: an identity column is reported as the
// integer type it was declared with.
QString tsqlTypeName(const char* decl)
{
    if (!decl)
        return {};
    QString type = QString::fromUtf8(decl);
    const qsizetype identity = type.indexOf(QLatin1String("identity"), 0, Qt::CaseInsensitive);
    if (identity > 0)
        type = type.left(identity).trimmed();
    return type;
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// The values of a stepped row. A text equal to the one above it in the same
// column shares that value's string: statuses, units, names and dates repeat
// down a large result, and each repeat then costs no allocation.
class RowReader {
public:
    explicit RowReader(int columns) : lastText_(columns), lastValue_(columns) {}

    // The row's values from column `from` on, followed by `spare` empty ones.
    QVector<QVariant> row(sqlite3_stmt* stmt, int from = 0, int spare = 0)
    {
        const int columns = static_cast<int>(lastValue_.size());
        QVector<QVariant> row(columns - from + spare);
        for (int c = from; c < columns; ++c)
            row[c - from] = value(stmt, c);
        return row;
    }

    QVariant value(sqlite3_stmt* stmt, int c)
    {
        if (sqlite3_column_type(stmt, c) != SQLITE_TEXT)
            return columnValue(stmt, c);
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        const std::string_view bytes(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
        if (lastValue_[c].isValid() && lastText_[c] == bytes)
            return lastValue_[c];
        lastText_[c].assign(bytes);
        lastValue_[c] = QVariant(QString::fromUtf8(text, static_cast<qsizetype>(bytes.size())));
        return lastValue_[c];
    }

private:
    std::vector<std::string> lastText_; // each buffer is reused from row to row
    QVector<QVariant> lastValue_;
};

// One SQLite statement stepped as its rows are asked for. A keyed statement's
// first column is the rowid, handed out as the row's key.
class SteppedRows : public RowCursor {
public:
    SteppedRows(sqlite3* db, Statement stmt, const QString& keyedTable)
        : db_(db), stmt_(std::move(stmt)), table_(keyedTable), keyed_(!keyedTable.isEmpty()),
          reader_(sqlite3_column_count(stmt_.get()))
    {
        for (int c = keyed_ ? 1 : 0; c < sqlite3_column_count(stmt_.get()); ++c)
            columns_.push_back({QString::fromUtf8(sqlite3_column_name(stmt_.get(), c)),
                                tsqlTypeName(sqlite3_column_decltype(stmt_.get(), c))});
        step(); // the first row, so that an error or an empty result shows at once
    }
    const QVector<ResultColumn>& columns() const override { return columns_; }
    QString table() const override { return table_; }
    bool atEnd() const override { return !stmt_; }

    int fetch(int count, ResultSet& into) override
    {
        int read = 0;
        for (; read < count && stmt_; ++read) {
            if (keyed_)
                into.rowKeys.push_back(columnValue(stmt_.get(), 0));
            into.rows.push_back(reader_.row(stmt_.get(), keyed_ ? 1 : 0, spare_));
            step();
        }
        return read;
    }

private:
    void step()
    {
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW)
            return;
        stmt_.reset(); // done or failed: the statement no longer holds the connection
        if (rc != SQLITE_DONE)
            throw DbError(sqliteMessage(db_));
    }

    sqlite3* db_;
    Statement stmt_;
    QString table_;
    bool keyed_;
    RowReader reader_;
    QVector<ResultColumn> columns_;
};

} // namespace

int EmbeddedBackend::busyTimeoutMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QINGLAN_BUSY_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 30000;
}

namespace {

DbError fileError(const QString& path, const QString& problem, const QString& remedy)
{
    return DbError(QStringLiteral("数据库文件 %1 %2。\n%3").arg(QDir::toNativeSeparators(path), problem, remedy));
}

const QString kRestore = QStringLiteral("文件未作任何修改。请从备份恢复该文件，或联系系统管理员。");

DbError notPharmacyDatabase(const QString& path)
{
    return fileError(path, QStringLiteral("不是药房数据库（其中没有设置表 queryset）"),
                     QStringLiteral("文件未作任何修改。请指定药房数据库文件；新建数据库请用 qinglan-sql --init。"));
}

// The header of a SQLite file as far as it can be judged without opening it:
// an empty file, another kind of file and a file shorter than its own page
// count are refused before SQLite touches them. With a log (-wal) beside it,
// a file shorter than its page count is a workstation killed while it copied
// the log into the file: the first page was written, the later ones are still
// in the log, and SQLite completes the copy when it opens the file.
void checkHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(path, QStringLiteral("无法读取（%1）").arg(file.errorString()),
                        QStringLiteral("请检查文件的访问权限，或联系系统管理员。"));
    const qint64 size = file.size();
    if (size == 0)
        throw fileError(path, QStringLiteral("是空文件，不是药房数据库"),
                        QStringLiteral("文件未作任何修改。请指定正确的数据库文件；新建数据库请用 qinglan-sql --init。"));
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        throw fileError(path, QStringLiteral("已损坏或不是数据库文件"), kRestore);
    const auto byte = [&header](int i) { return static_cast<quint32>(static_cast<uchar>(header[i])); };
    quint32 pageSize = byte(16) << 8 | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
    const bool countValid = header.mid(24, 4) == header.mid(92, 4)
        && QFileInfo(path + QStringLiteral("-wal")).size() == 0;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) || size % pageSize != 0
        || (countValid && static_cast<qint64>(pages) * pageSize > size))
        throw fileError(path, QStringLiteral("不完整（文件被截短或已损坏）"), kRestore);
}

// What a read of the file's table list found.
struct Judgement {
    enum { Ours, NotOurs, Unreadable } verdict = Unreadable;
    int code = SQLITE_OK; // the error of an unreadable file
    QString message;
};

// Reads whether the file at `uri` (opened read-only) holds the settings table
// `queryset`, the mark of a pharmacy database.
Judgement judge(const QString& uri)
{
    Judgement j;
    sqlite3* db = nullptr;
    const auto close = qScopeGuard([&db] { sqlite3_close_v2(db); });
    int rc = sqlite3_open_v2(uri.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "select 1 from main.sqlite_master where type = 'table' and name = 'queryset' "
                                    "collate nocase", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            j.verdict = rc == SQLITE_ROW ? Judgement::Ours : Judgement::NotOurs;
            return j;
        }
    }
    j.code = db ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM;
    j.message = db ? sqliteMessage(db) : QStringLiteral("out of memory");
    return j;
}

QString fileUri(const QString& path, const char* query)
{
    QString absolute = QFileInfo(path).absoluteFilePath();
    if (!absolute.startsWith(QLatin1Char('/')))
        absolute.prepend(QLatin1Char('/')); // a drive letter: file:///C:/...
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(absolute, "/")) + QLatin1Char('?')
        + QLatin1String(query);
}

// Whether the file is a pharmacy database, judged without changing a byte of
// it or of the log (-wal) and index (-shm) another program may have left
// beside it: opening such a file the ordinary way would fold the log into it
// and delete both. First the file's own pages alone (immutable: no lock, no
// log, nothing created). When the table is not there and a log is, the log is
// read too: through its existing index, read-only (no recovery, no
// checkpoint), or, with no index beside it, on a copy of the file and its log.
Judgement judgeFile(const QString& path)
{
    Judgement j = judge(fileUri(path, "immutable=1"));
    if (j.verdict == Judgement::Ours || QFileInfo(path + QStringLiteral("-wal")).size() == 0)
        return j;
    if (QFileInfo::exists(path + QStringLiteral("-shm")))
        return judge(fileUri(path, "mode=ro&readonly_shm=1"));
    QTemporaryDir copy;
    const QString copied = copy.filePath(QStringLiteral("copy.db"));
    if (!copy.isValid() || !QFile::copy(path, copied) || !QFile::copy(path + QStringLiteral("-wal"), copied + QStringLiteral("-wal")))
        return j;
    return judge(fileUri(copied, "mode=ro"));
}

// How long the start-up check waits for another program's lock before it
// refuses the file: a few seconds, not the working time-out, so that a file
// held by another program is named at once.
int startCheckTimeoutMs()
{
    return std::min(EmbeddedBackend::busyTimeoutMs(), 3000);
}

} // namespace

std::unique_ptr<EmbeddedBackend> EmbeddedBackend::open(const QString& path, Open mode)
{
    const bool existing = mode == Open::Existing;
    if (existing) {
        if (!QFileInfo::exists(path))
            throw fileError(path, QStringLiteral("不存在"),
                            QStringLiteral("请检查数据库位置；新建数据库请用 qinglan-sql --init schema --database 文件名。"));
        checkHeader(path);
        const Judgement j = judgeFile(path);
        if (j.verdict == Judgement::NotOurs)
            throw notPharmacyDatabase(path);
        if (j.verdict == Judgement::Unreadable && j.code != SQLITE_BUSY && j.code != SQLITE_LOCKED)
            throw fileError(path, QStringLiteral("已损坏（%1）").arg(j.message), kRestore);
    } else if (QFileInfo::exists(path)) {
        throw DbError(QStringLiteral("%1 already exists; a new database is never written over an existing file").arg(path));
    }
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    // A workstation's connection is used from its GUI thread only: without
    // SQLite's per-call locking, reading a large result costs far less.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (existing ? 0 : SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(file.constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString msg = db ? sqliteMessage(db) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw fileError(path, QStringLiteral("无法打开（%1）").arg(msg),
                        QStringLiteral("请检查文件及其所在文件夹的访问权限，或联系系统管理员。"));
    }
    std::unique_ptr<EmbeddedBackend> backend(new EmbeddedBackend(db));
    sqlite3_busy_timeout(db, existing ? startCheckTimeoutMs() : busyTimeoutMs());
    Collation::install(db);
    if (existing) {
        if (sqlite3_db_readonly(db, "main") == 1 || !QFileInfo(QFileInfo(path).absolutePath()).isWritable())
            throw fileError(path, QStringLiteral("只读，药房工作站无法写入"),
                            QStringLiteral("请让系统管理员给当前用户该文件及其所在文件夹的写权限。"));
        const auto refused = [&](const DbError& e, int code) {
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
                return fileError(path, QStringLiteral("被其他程序锁定，等待 %1 秒后仍无法使用").arg(startCheckTimeoutMs() / 1000.0),
                                 QStringLiteral("文件未作任何修改。请关闭正在使用该文件的其他程序，或等其他工作站的操作完成后重新启动。"));
            if (diskFull(db))
                return fileError(path, QStringLiteral("无法使用：所在磁盘已满（文件夹 %1；%2）").arg(databaseFolder(db), sqliteMessage(db)),
                                 QStringLiteral("请清理该磁盘的空间后重新启动。"));
            return fileError(path, QStringLiteral("已损坏（%1）").arg(e.message()), kRestore);
        };
        const auto errorCode = [&] { return sqlite3_errcode(db) & 0xff; };
        bool ours = false;
        try {
            ours = !backend->run(QStringLiteral("select 1 from main.sqlite_master where type = 'table' "
                                                "and name = 'queryset' collate nocase")).rows.isEmpty();
        } catch (const DbError& e) {
            throw refused(e, errorCode());
        }
        if (!ours)
            throw notPharmacyDatabase(path);
        // A program that holds the write lock past the time-out is named
        // here rather than by the first statement of the start that writes.
        // Workstations starting together take the lock one after another:
        // while another connection commits within the wait, the wait goes on,
        // up to the working time-out.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            std::optional<qlonglong> before;
            try {
                if (backend->run(QStringLiteral("PRAGMA journal_mode")).rows.value(0).value(0).toString().compare(
                        QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                    backend->run(QStringLiteral("PRAGMA journal_mode=WAL"));
                before = backend->run(QStringLiteral("PRAGMA data_version")).rows.value(0).value(0).toLongLong();
                backend->run(QStringLiteral("BEGIN IMMEDIATE"));
                backend->run(QStringLiteral("ROLLBACK"));
                break;
            } catch (const DbError& e) {
                const int code = errorCode();
                bool othersCommitted = false;
                if ((code == SQLITE_BUSY || code == SQLITE_LOCKED) && before && waited.elapsed() < busyTimeoutMs()) {
                    try {
                        othersCommitted = backend->run(QStringLiteral("PRAGMA data_version")).rows.value(0).value(0).toLongLong()
                            != *before;
                    } catch (const DbError&) {
                    }
                }
                if (!othersCommitted)
                    throw refused(e, code);
            }
        }
        sqlite3_busy_timeout(db, busyTimeoutMs());
        // A dispensing, return or charge shown as done must survive a power
        // cut: in WAL mode only FULL syncs the log at each commit (NORMAL may
        // lose the last transactions, though the file stays whole).
        backend->run(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    // A hospital's file is hundreds of megabytes: a page cache of 64 MB
    // holds a query's working set and lets a large sort stay in memory, and
    // the file read through a memory map costs no system call per page.
    backend->run(QStringLiteral("PRAGMA cache_size=-65536"));
    backend->run(QStringLiteral("PRAGMA mmap_size=1073741824"));
    Collation::upgrade(*backend);
    Procedures::registerAll(*backend);
    Catalog::install(*backend);
    backend->catalogInstalled_ = true;
    return backend;
}

EmbeddedBackend::EmbeddedBackend(sqlite3* db) : db_(db) {}

EmbeddedBackend::~EmbeddedBackend()
{
    sqlite3_close_v2(db_);
}

ResultSet EmbeddedBackend::run(const QString& sqliteSql, const QVariantList& binds)
{
    ResultSet result;
    const QByteArray text = sqliteSql.toUtf8();
    const char* tail = text.constData();
    const char* end = tail + text.size();
    int bindIndex = 0;
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &stmt, &tail) != SQLITE_OK)
            throw sqliteError(db_);
        if (!stmt)
            continue; // blank or comment
        Statement guard(stmt, sqlite3_finalize);
        const int params = sqlite3_bind_parameter_count(stmt);
        for (int p = 1; p <= params; ++p)
            bindValue(db_, stmt, p, binds.value(bindIndex++));
        const int columns = sqlite3_column_count(stmt);
        ResultSet rs;
        for (int c = 0; c < columns; ++c)
            rs.columns.push_back({QString::fromUtf8(sqlite3_column_name(stmt, c)),
                                  tsqlTypeName(sqlite3_column_decltype(stmt, c))});
        RowReader reader(columns);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rs.rows.push_back(reader.row(stmt));
        if (rc != SQLITE_DONE)
            throw sqliteError(db_);
        if (columns > 0)
            result = std::move(rs);
    }
    return result;
}

std::unique_ptr<RowCursor> EmbeddedBackend::step(const QString& sqliteSql, const QString& keyedTable)
{
    const QByteArray text = sqliteSql.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, &tail) != SQLITE_OK)
        throw DbError(sqliteMessage(db_));
    Statement guard(stmt, sqlite3_finalize);
    const bool single = stmt && sqlite3_column_count(stmt) > 0 && QByteArray(tail).trimmed().isEmpty();
    if (!single) {
        guard.reset();
        ResultSet rs = run(sqliteSql);
        if (!keyedTable.isEmpty() && !rs.columns.isEmpty() && rs.columns.first().name == QLatin1String("__rowkey")) {
            rs.table = keyedTable;
            rs.columns.removeFirst();
            for (auto& row : rs.rows)
                rs.rowKeys.push_back(row.takeFirst());
        }
        return std::make_unique<ReadRows>(std::move(rs));
    }
    const bool keyed = !keyedTable.isEmpty() && qstrcmp(sqlite3_column_name(stmt, 0), "__rowkey") == 0;
    return std::make_unique<SteppedRows>(db_, std::move(guard), keyed ? keyedTable : QString());
}

QVector<ResultColumn> EmbeddedBackend::describe(const QString& sqliteSql)
{
    const QByteArray text = sqliteSql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK)
        throw sqliteError(db_);
    Statement guard(stmt, sqlite3_finalize);
    QVector<ResultColumn> columns;
    for (int c = 0; stmt && c < sqlite3_column_count(stmt); ++c) {
        const char* decl = sqlite3_column_decltype(stmt, c);
        columns.push_back({QString::fromUtf8(sqlite3_column_name(stmt, c)), decl ? QString::fromUtf8(decl) : QString()});
    }
    return columns;
}

QVector<ResultColumn> EmbeddedBackend::tableColumns(const QString& table)
{
    QVector<ResultColumn> columns;
    for (const auto& row : run(QStringLiteral("select name, type from pragma_table_info(?)"), {table}).rows)
        columns.push_back({row.value(0).toString(), row.value(1).toString()});
    return columns;
}

bool EmbeddedBackend::isTable(const QString& table)
{
    return !run(QStringLiteral("select 1 from main.sqlite_master where type = 'table' and name = ?1 collate nocase "
                               "union all select 1 from temp.sqlite_master where type = 'table' and name = ?1 collate nocase"),
                {table})
                .rows.isEmpty();
}

qint64 EmbeddedBackend::execute(const QString& sql, int)
{
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    Tsql::Engine(*this).run(sql, false);
    return sqlite3_total_changes64(db_) - before;
}

ResultSet EmbeddedBackend::query(const QString& sql, int)
{
    return Tsql::Engine(*this).run(sql, true);
}

std::unique_ptr<RowCursor> EmbeddedBackend::open(const QString& sql, int)
{
    return Tsql::Engine(*this).open(sql);
}

QString EmbeddedBackend::procedureCallStatement(const QString& name, const QVector<ProcParam>& params) const
{
    return procedureCallText(name, params);
}

void EmbeddedBackend::callProcedure(const QString& name, const QVector<ProcParam>& params, int)
{
    QVector<ProcedureArgument> args;
    for (const ProcParam& p : params)
        args.push_back({p.name, p.value});
    callProcedure(name, args);
}

void EmbeddedBackend::callProcedure(const QString& name, const QVariantList& positional)
{
    QVector<ProcedureArgument> args;
    for (const QVariant& v : positional)
        args.push_back({QString(), v});
    callProcedure(name, args);
}

namespace {

[[noreturn]] void overflow(const char* type)
{
    throw DbError(QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                      .arg(QLatin1String(type)));
}

// The number a value holds or a text writes (" 12", "-2.5", "1e19"); nothing
// for any other value. A text beyond a double's range is refused as not
// fitting `type`.
std::optional<QVariant> number(const QVariant& v, const char* type)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QVariant(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return QVariant(v.toDouble());
    case QMetaType::QString: {
        static const QRegularExpression written(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        const QString text = v.toString().trimmed();
        if (!written.match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qlonglong whole = text.toLongLong(&ok);
        if (ok)
            return QVariant(whole);
        const double d = text.toDouble(&ok);
        if (!ok)
            overflow(type);
        return QVariant(d);
    }
    default:
        return std::nullopt;
    }
}

// A value of a call as the parameter's type holds it (see registerProcedure).
QVariant converted(const ProcedureParameter& p, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (p.type == ProcParam::Char)
        return v.toString().left(p.size);
    const char* type = p.type == ProcParam::Float ? "float" : p.type == ProcParam::SmallInt ? "smallint" : "int";
    const auto n = number(v, type);
    if (!n)
        return v;
    if (p.type == ProcParam::Float) {
        const double d = n->toDouble();
        if (!std::isfinite(d))
            overflow(type);
        return d;
    }
    const qlonglong low = p.type == ProcParam::SmallInt ? -32768 : -2147483648LL;
    const qlonglong high = p.type == ProcParam::SmallInt ? 32767 : 2147483647LL;
    if (n->typeId() == QMetaType::LongLong) {
        const qlonglong q = n->toLongLong();
        if (q < low || q > high)
            overflow(type);
        return q;
    }
    // SQL Server drops the fraction to see whether a number fits; the value
    // keeps it, for the body to refuse rather than cut.
    const double d = n->toDouble();
    const double whole = std::trunc(d);
    if (!(whole >= static_cast<double>(low) && whole <= static_cast<double>(high)))
        overflow(type);
    return whole == d ? QVariant(static_cast<qlonglong>(d)) : QVariant(d);
}

} // namespace

void EmbeddedBackend::callProcedure(const QString& name, const QVector<ProcedureArgument>& args)
{
    const auto it = procedures_.constFind(name.toLower());
    if (it == procedures_.cend())
        throw DbError(QStringLiteral("Could not find stored procedure '%1'.").arg(name));
    const Procedure& procedure = *it;
    const auto suppliedTwice = [](const QString& parameter) {
        return DbError(QStringLiteral("Parameter '%1' was supplied multiple times.").arg(parameter));
    };
    QSet<QString> named;
    for (int i = 0; i < args.size(); ++i) {
        const QString n = args[i].name.toLower();
        if (n.isEmpty() && !named.isEmpty())
            throw DbError(QStringLiteral("Must pass parameter number %1 and subsequent parameters as '@name = value'. "
                                         "After the form '@name = value' has been used, all subsequent parameters "
                                         "must be passed in the form '@name = value'.")
                              .arg(i + 1));
        if (!n.isEmpty() && named.contains(n))
            throw suppliedTwice(args[i].name);
        if (!n.isEmpty())
            named.insert(n);
    }
    QVariantList values;
    if (!procedure.parameters) {
        for (const ProcedureArgument& a : args)
            values << a.value;
        procedure.body(*this, values);
        return;
    }
    const ProcedureParameters& parameters = *procedure.parameters;
    QVector<std::optional<QVariant>> given(parameters.size());
    for (int i = 0; i < args.size(); ++i) {
        qsizetype at = i;
        if (args[i].name.isEmpty()) {
            if (i >= parameters.size())
                throw DbError(QStringLiteral("Procedure or function %1 has too many arguments specified.")
                                  .arg(procedure.name));
        } else {
            at = std::find_if(parameters.begin(), parameters.end(),
                              [&](const ProcedureParameter& p) {
                                  return p.name.compare(args[i].name, Qt::CaseInsensitive) == 0;
                              })
                - parameters.begin();
            if (at == parameters.size())
                throw DbError(QStringLiteral("%1 is not a parameter for procedure %2.").arg(args[i].name, procedure.name));
        }
        if (given[at])
            throw suppliedTwice(parameters[at].name);
        given[at] = args[i].value;
    }
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        if (!given[i])
            throw DbError(QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not supplied.")
                              .arg(procedure.name, parameters[i].name));
        values << converted(parameters[i], *given[i]);
    }
    procedure.body(*this, values);
}

void EmbeddedBackend::registerProcedure(const QString& name, ProcedureParameters parameters, ProcedureBody body)
{
    procedures_.insert(name.toLower(), {name, std::move(parameters), std::move(body)});
    if (catalogInstalled_)
        Catalog::procedureAdded(*this, name);
}

void EmbeddedBackend::registerProcedure(const QString& name, ProcedureBody body)
{
    procedures_.insert(name.toLower(), {name, std::nullopt, std::move(body)});
    if (catalogInstalled_)
        Catalog::procedureAdded(*this, name);
}

ProcedureParameters EmbeddedBackend::procedureParameters(const QString& name) const
{
    const auto it = procedures_.constFind(name.toLower());
    return it == procedures_.cend() ? ProcedureParameters() : it->parameters.value_or(ProcedureParameters());
}

bool EmbeddedBackend::hasProcedure(const QString& name) const
{
    return procedures_.contains(name.toLower());
}

QStringList EmbeddedBackend::procedureNames() const
{
    QStringList names;
    for (const auto& p : procedures_)
        names << p.name;
    return names;
}

void EmbeddedBackend::unregisterProcedure(const QString& name)
{
    procedures_.remove(name.toLower());
    Catalog::procedureRemoved(*this, name);
}

// The row by its rowid, and only while its columns still hold the values
// they were read with: a row another workstation changed meanwhile is not
// touched. Computed columns of the statement have no declared type.
static QString sameRow(const QVariant& key, const QVector<ResultColumn>& columns, const QVector<QVariant>& original)
{
    QString where = QStringLiteral(" where rowid=") + QString::number(key.toLongLong());
    for (int i = 0; i < columns.size(); ++i)
        if (!columns[i].declType.isEmpty())
            where += QStringLiteral(" and [") + columns[i].name + QStringLiteral("] is ")
                + Sql::literal(original.value(i));
    return where;
}

QString EmbeddedBackend::updateRowStatement(const QString& table, const QVariant& key,
                                            const QVector<ResultColumn>& columns, const QVector<QVariant>& original,
                                            const QStringList& assignments) const
{
    return QStringLiteral("update ") + table + QStringLiteral(" set ") + assignments.join(QLatin1Char(','))
        + sameRow(key, columns, original);
}

QString EmbeddedBackend::deleteRowStatement(const QString& table, const QVariant& key,
                                            const QVector<ResultColumn>& columns, const QVector<QVariant>& original) const
{
    return QStringLiteral("delete from ") + table + sameRow(key, columns, original);
}

QVariant EmbeddedBackend::lastInsertKey()
{
    return QVariant(static_cast<qlonglong>(sqlite3_last_insert_rowid(db_)));
}

QString EmbeddedBackend::beginTransaction()
{
    // A transaction opened by a statement of the caller counts as the outer
    // one. The write lock is taken at once, so two workstations never both
    // read a row and then find they cannot write it.
    if (transactionDepth_++ > 0 || !sqlite3_get_autocommit(db_))
        return {};
    ownsTransaction_ = true;
    return sent(QStringLiteral("BEGIN IMMEDIATE"));
}

QString EmbeddedBackend::commitTransaction()
{
    if (--transactionDepth_ > 0 || !ownsTransaction_)
        return {};
    ownsTransaction_ = false;
    return sent(QStringLiteral("COMMIT"));
}

QString EmbeddedBackend::rollbackTransaction()
{
    if (--transactionDepth_ > 0 || !ownsTransaction_)
        return {};
    ownsTransaction_ = false;
    return sent(QStringLiteral("ROLLBACK"));
}

QString EmbeddedBackend::sent(const QString& sql)
{
    run(sql);
    return sql;
}

void EmbeddedBackend::inTransaction(const std::function<void()>& body)
{
    beginTransaction();
    try {
        body();
    } catch (...) {
        rollbackTransaction();
        throw;
    }
    commitTransaction();
}
