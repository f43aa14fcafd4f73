#pragma once

#include "db/Backend.h"

#include <QMap>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
class EmbeddedBackend;

// Body of an embedded stored procedure: the call's values in parameter order.
using ProcedureBody = std::function<void(EmbeddedBackend& db, const QVariantList& args)>;

// One parameter of an embedded procedure, as the procedure's SQL Server script
// declares it: the name with its @, the type and, for nvarchar(n), n.
struct ProcedureParameter {
    QString name;
    ProcParam::Type type = ProcParam::Char;
    int size = 0;
};
using ProcedureParameters = QVector<ProcedureParameter>;

// One value of a call: by position (no name) or by "@name".
struct ProcedureArgument {
    QString name;
    QVariant value;
};

// The embedded database: a SQLite file reached through the T-SQL
// compatibility layer, with the database's procedures implemented in C++.
class EmbeddedBackend : public Backend {
public:
    // Existing: a pharmacy database that must already exist. Before anything
    // is written the file is checked (present, writable, a whole SQLite file,
    // not locked past the busy time-out, holding the pharmacy's tables); a
    // file that fails a check is left exactly as it was and the DbError names
    // it and what to do. Only then WAL mode is switched on, so that several
    // workstations on one machine share it.
    // NewFile: a new, empty file in rollback-journal mode (a database being
    // built, renamed into place when complete); refuses an existing file.
    enum class Open { Existing, NewFile };
    static std::unique_ptr<EmbeddedBackend> open(const QString& path, Open mode = Open::Existing);

    // How long a statement waits for another workstation's write lock before
    // it fails with "database is locked": 30 s, or the milliseconds in the
    // environment variable QINGLAN_BUSY_TIMEOUT_MS.
    static int busyTimeoutMs();
    ~EmbeddedBackend() override;

    QString kind() const override { return QStringLiteral("embedded"); }
    qint64 execute(const QString& sql, int timeoutSeconds) override;
    ResultSet query(const QString& sql, int timeoutSeconds) override;
    std::unique_ptr<RowCursor> open(const QString& sql, int timeoutSeconds) override;
    bool readsBesideCursors() const override { return true; }
    QString procedureCallStatement(const QString& name, const QVector<ProcParam>& params) const override;
    void callProcedure(const QString& name, const QVector<ProcParam>& params, int timeoutSeconds) override;
    QString updateRowStatement(const QString& table, const QVariant& key, const QVector<ResultColumn>& columns,
                               const QVector<QVariant>& original, const QStringList& assignments) const override;
    QString deleteRowStatement(const QString& table, const QVariant& key, const QVector<ResultColumn>& columns,
                               const QVector<QVariant>& original) const override;
    QVariant lastInsertKey() override;
    QString beginTransaction() override;
    QString commitTransaction() override;
    QString rollbackTransaction() override;

    // Procedure registry of this connection; `open` registers the
    // database's procedures (procedures/Procedures.h) with their parameters.
    // A call binds its values as SQL Server does: positional ones first, then
    // by name; an unknown, repeated or missing parameter, too many values or a
    // number that does not fit its parameter's type is refused before the
    // body runs. The body gets one value per parameter, in their order:
    // numbers as qlonglong (int, smallint) or double (float), texts cut to
    // their nvarchar size; a text that is no number goes to a number
    // parameter as it is, for the body to refuse in its own words.
    // A procedure registered without parameters (a stand-in of a test) gets
    // the values as they were written.
    void registerProcedure(const QString& name, ProcedureParameters parameters, ProcedureBody body);
    void registerProcedure(const QString& name, ProcedureBody body);
    bool hasProcedure(const QString& name) const;
    QStringList procedureNames() const;
    ProcedureParameters procedureParameters(const QString& name) const;
    void unregisterProcedure(const QString& name);
    void callProcedure(const QString& name, const QVector<ProcedureArgument>& args);
    void callProcedure(const QString& name, const QVariantList& positional);

    // SQLite's own dialect, no translation: for procedure bodies, the catalog
    // and the compatibility layer. `binds` fill the "?" placeholders in order;
    // a QDateTime or QDate is bound as a stored date-time (Tsql.h).
    ResultSet run(const QString& sqliteSql, const QVariantList& binds = {});
    // One SQLite select stepped as its rows are asked for; with `keyedTable`
    // its first column is each row's rowid (the row's key, not a column).
    // A text of several statements is run at once.
    std::unique_ptr<RowCursor> step(const QString& sqliteSql, const QString& keyedTable = {});

    // For the compatibility layer: the columns of a table (temporary first)
    // with their types as declared, empty when there is no such table; the
    // columns a SQLite statement would return, without running it; whether
    // a table (not a view) of that name exists.
    QVector<ResultColumn> tableColumns(const QString& table);
    QVector<ResultColumn> describe(const QString& sqliteSql);
    bool isTable(const QString& table);

    // One transaction around a procedure body: commits when `body` returns,
    // rolls back and rethrows when it throws.
    void inTransaction(const std::function<void()>& body);

    sqlite3* handle() const { return db_; }

private:
    explicit EmbeddedBackend(sqlite3* db);
    struct Procedure {
        QString name;
        std::optional<ProcedureParameters> parameters;
        ProcedureBody body;
    };
    sqlite3* db_;
    QMap<QString, Procedure> procedures_; // by lower-case name
    QString sent(const QString& sql);

    int transactionDepth_ = 0;
    bool ownsTransaction_ = false;
    bool catalogInstalled_ = false; // sysobjects lists each procedure registered after it
};
