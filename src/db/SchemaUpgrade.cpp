/*
 * Brings an older shared database up to the tables and columns the workstation expects, one step
 * at a time, each inside a Connection::Transaction that commits at its end. UpgradeSchema runs the
 * repairs made on every start, then a one-time list of column additions guarded by a marker row,
 * then the reconciliation and ranking steps. The existence checks go through syscolumns,
 * sysobjects and object_id, so the same statements run on both backends. On the embedded database,
 * large ward tables get their identity column in parts, and NumberWardRows numbers their remaining
 * rows in later short steps.
 */
#include "SchemaUpgrade.h"

#include "Clock.h"
#include "Connection.h"
#include "Sql.h"
#include "domain/Status.h"
#include "embedded/EmbeddedBackend.h"
#include "embedded/Tsql.h"

#include <algorithm>

namespace {

// Text of the addfieldjilu row that marks the one-time list as done; changing it makes every
// database run the list again.
const QString kMarker = QStringLiteral("fayang070805");

// "alter table ..." run only while `column` is still missing from `table`:
// a second workstation that checked at the same moment then adds nothing.
void addColumnIfMissing(Connection& db, const QString& table, const QString& column, const QString& alter)
{
    // The check and the alter travel as one statement, matching the column by name within the
    // table's object_id.
    db.execute(QStringLiteral("if(not exists(select name from syscolumns where name='") + column
               + QStringLiteral("' and id=object_id('") + table + QStringLiteral("'))) ") + alter);
}

// One entry of a one-time list: the table, the column, and the type text written after the column
// name in the create or the alter.
struct ColumnDef {
    const char* table;
    const char* column;
    const char* type;
};

// Columns of the one-time list, before the queryset defaults are written.
const ColumnDef kSettingsList[] = {
    {"pandianexample", "admin", "nvarchar(16)  null"},
    {"queryset", "yaofangadmin", "bit null"},
    {"queryset", "yaofangpandian", "bit null"},
    {"queryset", "kufangpandian", "bit null"},
    {"queryset", "yaofangjunjia", "bit null"},
    {"queryset", "typeselect", "bit null"},
    {"queryset", "chukujia", "bit null"},
    {"queryset", "yaofangbaosun", "bit null"},
    {"queryset", "chufangsishe", "bit null"},
    {"queryset", "jiajialu", "bit null"},
    {"queryset", "tuiyao", "bit null"},
    {"queryset", "tuifei", "bit null"},
};

// Columns of the one-time list after the queryset defaults.
const ColumnDef kTransferAndWardList[] = {
    {"weicaioutlog", "status", "nvarchar(10)                  null"},
    {"weicaioutlog", "xiaoqi", "datetime                  null"},
    {"weicaioutlog", "hedui", "nvarchar(10)                  null"},
    {"wardrecipe", "id", "int IDENTITY not null"},
    {"wardrecipetemp1", "id", "int IDENTITY not null"},
    {"wardbalancedetail", "id", "int IDENTITY not null"},
    {"wardbalancetemp1", "id", "int IDENTITY not null"},
    {"wardbalancetemp2", "id", "int IDENTITY not null"},
};

// The ward tables that may need an id identity column; addLargeWardIdentities and NumberWardRows
// both walk them in this order.
const char* const kWardTables[] = {"wardrecipe", "wardrecipetemp1", "wardbalancedetail", "wardbalancetemp1",
                                   "wardbalancetemp2"};

// Null for any backend other than the embedded one, and the embedded-only steps return early on
// it.
EmbeddedBackend* embedded(Connection& db)
{
    return dynamic_cast<EmbeddedBackend*>(&db.backend());
}

// The large ward tables of an embedded database get their identity column
// in parts (WardNumbering); the one-time list then finds it there.
void addLargeWardIdentities(Connection& db, const WardNumbering& numbering)
{
    EmbeddedBackend* backend = embedded(db);
    if (!backend)
        return;
    for (const char* t : kWardTables) {
        const QString table = QLatin1String(t);
        const QVector<ResultColumn> columns = backend->tableColumns(table);
        const bool numbered = std::any_of(columns.begin(), columns.end(),
                                          [](const ResultColumn& c) { return c.name == QLatin1String("id"); });
        // A table the database lacks (no columns) or one that already has id is left alone.
        if (columns.isEmpty() || numbered)
            continue;
        // The highest rowid stands in for the row count: at or below largeTable (100000 by
        // default) the table is left to the one-time list's plain alter, while 150000 takes the
        // in-parts path.
        if (backend->run(QStringLiteral("select max(rowid) from ") + table).rows.value(0).value(0).toLongLong()
            <= numbering.largeTable)
            continue;
        // Without a status column the filter stays empty, so no condition is built on a column the
        // table lacks.
        const bool hasStatus = std::any_of(columns.begin(), columns.end(),
                                           [](const ResultColumn& c) { return c.name == QLatin1String("status"); });
        Tsql::addIdentityInParts(*backend, table, QStringLiteral("id"),
                                 hasStatus ? Status::is(QStringLiteral("status"), Status::charged()) : QString(),
                                 numbering.newest);
    }
}

// Entries run in array order; the first entry for a missing table creates it with that single
// column, and the later entries for that table add theirs.
void ensureColumns(Connection& db, const ColumnDef* begin, const ColumnDef* end)
{
    for (const ColumnDef* c = begin; c != end; ++c)
        EnsureTableColumn(db, QString::fromUtf8(c->table), QString::fromUtf8(c->column),
                          QString::fromUtf8(c->type));
}

} // namespace

void EnsureSettingsColumns(Connection& db)
{
    Connection::Transaction t(db);
    // The workstation reads its settings from the first row: a database
    // made with the tables only gets one, with every switch off.
    db.execute(QStringLiteral("if not exists (select * from queryset) insert into queryset (tongjishi, tongjifen) "
                              "values (0, 0)"));
    // This check finds queryset through sysobjects by name, not through object_id.
    for (const QString& column : {QStringLiteral("is_yfhj"), QStringLiteral("is_yflogin"), QStringLiteral("is_draw")}) {
        db.execute(QStringLiteral("if(not exists(select name from syscolumns where name='") + column
                   + QStringLiteral("' and id in (select id from sysobjects where name='queryset')))")
                   + QStringLiteral(" alter table queryset add ") + column + QStringLiteral(" bit "));
        // The update runs on every start, not only after an add, so a NULL found later is set to 0
        // as well.
        db.execute(QStringLiteral("update queryset set ") + column + QStringLiteral("=0 where ") + column
                   + QStringLiteral(" is NULL"));
    }
    t.commit();
}

void EnsureAdminColumns(Connection& db)
{
    Connection::Transaction t(db);
    // True when syscolumns has no row of that name for that table; a missing table also counts as
    // a missing column.
    const auto missing = [&db](const QString& column, const QString& table) {
        return db.query(QStringLiteral("select * from syscolumns where name='") + column
                        + QStringLiteral("' and id=object_id('") + table + QStringLiteral("') "))
            .rows.isEmpty();
    };
    // The update to 0 runs only in the start that added the column, so values set afterwards are
    // never reset.
    if (missing(QStringLiteral("yaofangadmin"), QStringLiteral("queryset"))) {
        addColumnIfMissing(db, QStringLiteral("queryset"), QStringLiteral("yaofangadmin"),
                           QStringLiteral("ALTER TABLE queryset ADD [yaofangadmin] bit"));
        db.execute(QStringLiteral("update queryset set yaofangadmin=0"));
    }
    for (const QString& table : {QStringLiteral("xiyaofang"), QStringLiteral("zhongyaofang")}) {
        if (missing(QStringLiteral("admin"), table))
            addColumnIfMissing(db, table, QStringLiteral("admin"),
                               QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD [admin] nvarchar(16)"));
    }
    t.commit();
}

void EnsureTableColumn(Connection& db, const QString& table, const QString& column, const QString& type)
{
    // A table created here gets this single column, so the check below finds the column and
    // returns.
    db.execute(QStringLiteral("if not exists (select 1 from  sysobjects where  id = object_id('dbo.") + table
               + QStringLiteral("')  and   type = 'U')   create table dbo.") + table + QLatin1Char('(') + column
               + QLatin1Char(' ') + type + QLatin1Char(')'));
    // Only the column names are needed: reading no rows keeps the first start
    // fast on the large ward tables.
    const ResultSet rs = db.query(QStringLiteral("select * from ") + table + QStringLiteral(" where 1=0"));
    // The compare is exact and case-sensitive; a column spelled in another case fails it, and on
    // the embedded database the guarded alter then finds that column through the no-case
    // syscolumns and adds nothing.
    for (const ResultColumn& c : rs.columns)
        if (c.name == column)
            return;
    addColumnIfMissing(db, table, column,
                       QStringLiteral("alter table dbo.") + table + QStringLiteral("   add ") + column
                           + QLatin1Char(' ') + type);
}

// The repairs of every start and the one-time list.
static void repairAndUpgradeOnce(Connection& db, const WardNumbering& numbering)
{
    Connection::Transaction t(db);
    // On every start, an empty or NULL pihao in the four stock tables becomes '0000'.
    for (const QString& table : {QStringLiteral("xiyaofang"), QStringLiteral("xiyaoku"), QStringLiteral("zhongyaofang"),
                                QStringLiteral("zhongyaoku")})
        db.execute(QStringLiteral("update ") + table + QStringLiteral(" set pihao='0000' where pihao is null or pihao=''"));

    // The marker table is made first, so the lookup below works on a database that never had it.
    db.execute(QStringLiteral("if not exists (select 1 from  sysobjects where  id = object_id('dbo.addfieldjilu')  "
                              "and   type = 'U')   create table dbo.addfieldjilu(jilu nvarchar(30) null)"));
    // With the marker present, the repairs above are committed and the one-time list is skipped.
    if (!db.query(QStringLiteral("select * from addfieldjilu where jilu='") + kMarker + QLatin1Char('\'')).rows.isEmpty()) {
        t.commit();
        return;
    }

    // The settings columns must exist before the update below names them; its "jiajialu is null"
    // condition limits it to rows where that column is new or was never set.
    ensureColumns(db, std::begin(kSettingsList), std::end(kSettingsList));
    db.execute(QStringLiteral("update queryset set chufangsishe=1,yaofangbaosun=0,yaofangpandian=0,kufangpandian=0,"
                              "yaofangjunjia=1,typeselect=0,chukujia=0,jiajialu=0 where jiajialu is null"));
    // Large embedded ward tables get id before the list below, so its id entries find the column
    // there and add nothing.
    addLargeWardIdentities(db, numbering);
    ensureColumns(db, std::begin(kTransferAndWardList), std::end(kTransferAndWardList));
    db.execute(QStringLiteral("update weicaioutlog set ") + Status::is(QStringLiteral("status"), Status::transferUnchecked())
               + QStringLiteral(" where status is null"));
    // Transfer rows without xiaoqi get Clock::now() plus 730 days.
    db.execute(QStringLiteral("update weicaioutlog set xiaoqi='") + Sql::dateTime(Clock::now().addDays(730))
               + QStringLiteral("' where xiaoqi is null"));
    // The guarded insert adds no second marker row if another workstation already wrote one.
    db.execute(QStringLiteral("if not exists (select * from addfieldjilu where jilu='") + kMarker
               + QStringLiteral("') insert into addfieldjilu(jilu) values('") + kMarker + QStringLiteral("')"));
    t.commit();
}

void EnsureChargingWorkingTables(Connection& db)
{
    Connection::Transaction t(db);
    const std::pair<const char*, const char*> tables[] = {
        {"tddatatemp", "todaydata"}, {"tdbalancedetailtemp", "todaybalancedetail"}, {"tdrecipetemp", "todayrecipe"}};
    for (const auto& [work, day] : tables) {
        // Any user table of that name skips the copy, so an existing working table keeps its
        // columns and rows.
        if (!db.query(QStringLiteral("select name from sysobjects where name='%1' and type='U'").arg(QLatin1String(work)))
                 .rows.isEmpty())
            continue;
        // "select into" with "where 1=0" copies the day table's columns and none of its rows.
        db.execute(QStringLiteral("select top 1 * into %1 from %2 where 1=0").arg(QLatin1String(work), QLatin1String(day)));
    }
    t.commit();
}

void EnsureReconciliationTables(Connection& db)
{
    Connection::Transaction t(db);
    // An ALTER on a table the database lacks would fail: a hospital without a
    // finance category list simply has none.
    const auto addOrderColumn = [&db](const QString& table) {
        // px is already there: nothing to do.
        if (!db.query(QStringLiteral("select * from syscolumns where name='px' and id=object_id('") + table
                      + QStringLiteral("') "))
                 .rows.isEmpty())
            return;
        if (db.query(QStringLiteral("select 1 from sysobjects where id=object_id('") + table
                     + QStringLiteral("') and type='U'"))
                .rows.isEmpty())
            return;
        addColumnIfMissing(db, table, QStringLiteral("px"), QStringLiteral("ALTER TABLE ") + table
                                                                 + QStringLiteral(" ADD [px] tinyint"));
    };
    addOrderColumn(QStringLiteral("section"));
    addOrderColumn(QStringLiteral("caiwuliebei"));
    // caiwuhuizong is created before its px check, so a newly made table gets px at once.
    db.execute(QStringLiteral(
        "if not exists (select 1 from  sysobjects where  id = object_id('dbo.caiwuhuizong')  and   type = 'U') "
        "create table dbo.caiwuhuizong(caiwu nvarchar(20) null,menzhen real default(0) null,zhuyuan real default(0) "
        "null,heji real default(0) null) "));
    addOrderColumn(QStringLiteral("caiwuhuizong"));
    t.commit();
}

// The working tables of the prescription rankings, made when missing; the
// ranking tab empties and fills them at each query, and they keep the last
// rankings between starts.
void EnsureRankingTables(Connection& db)
{
    Connection::Transaction t(db);
    db.execute(QStringLiteral("if(not exists(select name from sysobjects where name='kaidanchaxun' and type='U'))\n"
                              " create table kaidanchaxun(medication nvarchar(50),unit nchar(4),totalamount int)"));
    db.execute(QStringLiteral("if(not exists(select name from sysobjects where name='yishipaihang' and type='U'))\n"
                              " create table yishipaihang(doctor nvarchar(10),totalamount int)"));
    t.commit();
}

void UpgradeSchema(Connection& db, const WardNumbering& numbering)
{
    // Each call commits on its own, so a failure in a later step leaves the earlier steps in
    // place; their guarded adds find the work done on the next start.
    repairAndUpgradeOnce(db, numbering);
    EnsureReconciliationTables(db);
    EnsureRankingTables(db);
}

bool NumberWardRows(Connection& db, qlonglong rows)
{
    EmbeddedBackend* backend = embedded(db);
    if (!backend)
        return false;
    // Only tables that already have id take part; the first table whose step reports rows left
    // ends the call with true, and a table with none left passes on to the next.
    for (const char* t : kWardTables) {
        const QString table = QLatin1String(t);
        const QVector<ResultColumn> columns = backend->tableColumns(table);
        if (std::none_of(columns.begin(), columns.end(), [](const ResultColumn& c) { return c.name == QLatin1String("id"); }))
            continue;
        if (Tsql::numberIdentityStep(*backend, table, QStringLiteral("id"), rows))
            return true;
    }
    return false;
}
